#include "app/MapSite.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <QFile>
#include <QIODevice>
#include <QStringView>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

using namespace Qt::StringLiterals;

namespace torvix {
namespace {

// The page's files, built into the program (app/CMakeLists.txt), under the names the page uses.
struct SiteFile {
    QStringView name;
    QStringView resource;
    const char* type;
};

constexpr SiteFile kPage{u"", u":/torvix/carte/map.html", "text/html"};
constexpr SiteFile kFiles[] = {
    {u"map.css", u":/torvix/carte/map.css", "text/css"},
    {u"map.js", u":/torvix/carte/map.js", "text/javascript"},
    {u"topojson-client.min.js", u":/torvix/carte/topojson-client.min.js", "text/javascript"},
    {u"land-50m.json", u":/torvix/carte/land-50m.json", "application/json"},
    {u"licence-world-atlas.txt", u":/torvix/carte/licence-world-atlas.txt", "text/plain"},
    {u"licence-topojson-client.txt", u":/torvix/carte/licence-topojson-client.txt", "text/plain"},
};

// Hands a text to the browser without a second copy of it: the data of a large log runs to tens
// of megabytes.
class TextDevice : public QIODevice {
public:
    TextDevice(std::string text, QObject* parent) : QIODevice(parent), text_(std::move(text)) {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return static_cast<qint64>(text_.size()); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const auto at = static_cast<std::size_t>(pos());
        const std::size_t count =
            std::min(static_cast<std::size_t>(maxSize), text_.size() - std::min(at, text_.size()));
        std::memcpy(data, text_.data() + at, count);
        return static_cast<qint64>(count);
    }
    qint64 writeData(const char* /*data*/, qint64 /*maxSize*/) override { return -1; }

private:
    std::string text_;
};

QString SchemeName() {
    return QString::fromLatin1(TMapSite::kScheme);
}

bool IsWebScheme(const QString& scheme) {
    return scheme == u"http"_s || scheme == u"https"_s;
}

} // namespace

// Sends the profile's requests for the site's host to the program's scheme, before any of them
// can reach the network.
class TMapSite::Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    explicit Interceptor(TMapSite& site) : site_(site) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        const bool forSite =
            !site_.host_.isEmpty() && IsWebScheme(url.scheme()) && url.host() == site_.host_;
        if (forSite) {
            QUrl target = url;
            target.setScheme(SchemeName());
            target.setUserInfo({});
            target.setPort(-1);
            info.redirect(target);
        }
        Q_EMIT site_.RequestSeen(url, forSite);
    }

private:
    TMapSite& site_;
};

// Answers the program's scheme: the page, its files, and the data of the last load.
class TMapSite::Handler : public QWebEngineUrlSchemeHandler {
public:
    explicit Handler(TMapSite& site) : site_(site) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        const bool found = Answer(*job);
        Q_EMIT site_.RequestAnswered(url, found);
    }

private:
    bool Answer(QWebEngineUrlRequestJob& job) const {
        const QUrl url = job.requestUrl();
        if (url.host() != site_.host_) {
            job.fail(QWebEngineUrlRequestJob::UrlNotFound);
            return false;
        }
        if (job.requestMethod() != "GET") {
            job.fail(QWebEngineUrlRequestJob::RequestDenied);
            return false;
        }
        const QString path = url.path().isEmpty() ? u"/"_s : url.path();
        if (path == site_.pagePath_) {
            return Reply(job, kPage);
        }
        if (!path.startsWith(site_.folder_)) {
            job.fail(QWebEngineUrlRequestJob::UrlNotFound);
            return false;
        }
        const QStringView name = QStringView(path).mid(site_.folder_.size());
        if (name == QStringView(kDataFile)) {
            // The log's data goes to the map page alone, never to a page of another origin.
            const QUrl from = job.initiator();
            if (from.scheme() != SchemeName() || from.host() != site_.host_) {
                job.fail(QWebEngineUrlRequestJob::RequestDenied);
                return false;
            }
            job.reply("application/json", new TextDevice(site_.data_(), &job));
            return true;
        }
        for (const SiteFile& file : kFiles) {
            if (name == file.name) {
                return Reply(job, file);
            }
        }
        job.fail(QWebEngineUrlRequestJob::UrlNotFound);
        return false;
    }

    static bool Reply(QWebEngineUrlRequestJob& job, const SiteFile& file) {
        auto* body = new QFile(file.resource.toString(), &job);
        if (!body->open(QIODevice::ReadOnly)) {
            job.fail(QWebEngineUrlRequestJob::UrlNotFound);
            return false;
        }
        job.reply(file.type, body);
        return true;
    }

    TMapSite& site_;
};

void TMapSite::RegisterScheme() {
    if (!QWebEngineUrlScheme::schemeByName(kScheme).name().isEmpty()) {
        return;
    }
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure: the page is a secure context and may load nothing from plain http. CORS-enabled:
    // the page may ask its own origin for its data.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

TMapSite::TMapSite(const QUrl& address, QWebEngineProfile* profile,
                   std::function<std::string()> data, QObject* parent)
    : QObject(parent), host_(address.host()),
      pagePath_(address.path().isEmpty() ? u"/"_s : address.path()),
      folder_(pagePath_.left(pagePath_.lastIndexOf(u'/') + 1)), data_(std::move(data)),
      profile_(profile), interceptor_(std::make_unique<Interceptor>(*this)),
      handler_(std::make_unique<Handler>(*this)) {
    profile->setUrlRequestInterceptor(interceptor_.get());
    profile->installUrlSchemeHandler(kScheme, handler_.get());
}

TMapSite::~TMapSite() {
    if (profile_) {
        profile_->setUrlRequestInterceptor(nullptr);
        profile_->removeUrlSchemeHandler(handler_.get());
    }
}

bool TMapSite::Serves(const QUrl& url) const {
    return !host_.isEmpty() && url.scheme() == SchemeName() && url.host() == host_;
}

void TMapSite::Refresh(QWebEnginePage& page) const {
    if (Serves(page.url())) {
        page.runJavaScript(u"if (typeof torvixRefresh === 'function') { torvixRefresh(); }"_s);
    }
}

} // namespace torvix
