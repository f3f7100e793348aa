#include "app/MapSite.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <QFile>
#include <QIODevice>
#include <QStringView>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "app/AddressPolicy.h"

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
    // The page's script and the modules it imports (web/map/), each as JavaScript: a module
    // script of any other type is refused.
    {u"map.js", u":/torvix/carte/map.js", "text/javascript"},
    {u"map/azimuthal.js", u":/torvix/carte/map/azimuthal.js", "text/javascript"},
    {u"map/check.js", u":/torvix/carte/map/check.js", "text/javascript"},
    {u"map/data.js", u":/torvix/carte/map/data.js", "text/javascript"},
    {u"map/dom.js", u":/torvix/carte/map/dom.js", "text/javascript"},
    {u"map/export.js", u":/torvix/carte/map/export.js", "text/javascript"},
    {u"map/format.js", u":/torvix/carte/map/format.js", "text/javascript"},
    {u"map/layout.js", u":/torvix/carte/map/layout.js", "text/javascript"},
    {u"map/locatormap.js", u":/torvix/carte/map/locatormap.js", "text/javascript"},
    {u"map/maidenhead.js", u":/torvix/carte/map/maidenhead.js", "text/javascript"},
    {u"map/model.js", u":/torvix/carte/map/model.js", "text/javascript"},
    {u"map/statistics.js", u":/torvix/carte/map/statistics.js", "text/javascript"},
    {u"map/tooltips.js", u":/torvix/carte/map/tooltips.js", "text/javascript"},
    {u"map/view.js", u":/torvix/carte/map/view.js", "text/javascript"},
    {u"topojson-client.min.js", u":/torvix/carte/topojson-client.min.js", "text/javascript"},
    {u"land-50m.json", u":/torvix/carte/land-50m.json", "application/json"},
    {u"licence-world-atlas.txt", u":/torvix/carte/licence-world-atlas.txt", "text/plain"},
    {u"licence-topojson-client.txt", u":/torvix/carte/licence-topojson-client.txt", "text/plain"},
    {u"uPlot.iife.min.js", u":/torvix/carte/uPlot.iife.min.js", "text/javascript"},
    {u"uPlot.min.css", u":/torvix/carte/uPlot.min.css", "text/css"},
    {u"licence-uplot.txt", u":/torvix/carte/licence-uplot.txt", "text/plain"},
};

// Hands the data document to the browser from the one copy that every request of a load shares:
// the data of a large log runs to tens of megabytes.
class SharedTextDevice : public QIODevice {
public:
    SharedTextDevice(std::shared_ptr<const std::string> text, QObject* parent)
        : QIODevice(parent), text_(std::move(text)) {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return static_cast<qint64>(text_->size()); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const auto at = static_cast<std::size_t>(pos());
        const std::size_t count = std::min(static_cast<std::size_t>(maxSize),
                                           text_->size() - std::min(at, text_->size()));
        std::memcpy(data, text_->data() + at, count);
        return static_cast<qint64>(count);
    }
    qint64 writeData(const char* /*data*/, qint64 /*maxSize*/) override { return -1; }

private:
    std::shared_ptr<const std::string> text_;
};

QString SchemeName() {
    return QString::fromLatin1(TMapSite::kScheme);
}

bool IsWebScheme(const QString& scheme) {
    return scheme == u"http"_s || scheme == u"https"_s;
}

// A host as the address policy compares it: its ASCII form.
std::string AsciiHost(const QUrl& url) {
    return url.host(QUrl::EncodeUnicode).toStdString();
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
// What every answer says about itself: no type guessing, never inside a frame, and to be read by
// its own origin alone. Qt before 6.6 gives a scheme handler no way to add headers; there the
// interceptor and the handler refuse what the headers would forbid.
QMultiMap<QByteArray, QByteArray> SecurityHeaders(bool isPage) {
    QMultiMap<QByteArray, QByteArray> headers;
    headers.insert("X-Content-Type-Options", "nosniff");
    headers.insert("Cross-Origin-Resource-Policy", "same-origin");
    headers.insert("Content-Security-Policy",
                   isPage ? "default-src 'none'; script-src 'self'; style-src 'self'; "
                            "connect-src 'self'; img-src 'self'; base-uri 'none'; "
                            "form-action 'none'; frame-ancestors 'none'"
                          : "default-src 'none'; frame-ancestors 'none'");
    return headers;
}
#endif

} // namespace

// Sends the profile's requests for the site's host to the program's scheme, before any of them
// can reach the network; stops those of other origins' pages, and keeps every part of the site
// out of frames.
class TMapSite::Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    explicit Interceptor(TMapSite& site) : site_(site) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        bool keptInside = false;
        if (site_.OnSite(url)) {
            keptInside = true;
            const auto type = info.resourceType();
            // A request that a page makes names the page's origin; a navigation that the user
            // starts (the address box, the history, a reload) names none.
            const QUrl from = info.initiator();
            if (type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame ||
                type == QWebEngineUrlRequestInfo::ResourceTypeObject) {
                // No page, the site's own included, shows the site inside a frame.
                info.block(true);
            } else if (!from.isEmpty() && !site_.Serves(from)) {
                // A page of another origin gets nothing of the site, not even an answer.
                info.block(true);
            } else if (IsWebScheme(url.scheme())) {
                QUrl target = url;
                target.setScheme(SchemeName());
                target.setHost(site_.host_);
                target.setUserInfo({});
                target.setPort(-1);
                info.redirect(target);
            } else if (url.scheme() != SchemeName()) {
                // Web sockets and the like: nothing for the site's host goes out.
                info.block(true);
            }
        }
        Q_EMIT site_.RequestSeen(url, keptInside);
    }

private:
    TMapSite& site_;
};

// Answers the program's scheme: the page, its files, and the data of the last load; to the site's
// own pages and to the user's own navigations, and to nothing else.
class TMapSite::Handler : public QWebEngineUrlSchemeHandler {
public:
    explicit Handler(TMapSite& site) : site_(site) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        const bool found = Answer(*job);
        Q_EMIT site_.RequestAnswered(url, found);
    }

private:
    bool Answer(QWebEngineUrlRequestJob& job) {
        const QUrl url = job.requestUrl();
        if (!site_.OnSite(url)) {
            job.fail(QWebEngineUrlRequestJob::UrlNotFound);
            return false;
        }
        if (job.requestMethod() != "GET") {
            job.fail(QWebEngineUrlRequestJob::RequestDenied);
            return false;
        }
        // As the interceptor already saw to: the site's own pages and the user's navigations.
        const QUrl from = job.initiator();
        const bool fromSite = site_.Serves(from);
        if (!fromSite && !from.isEmpty()) {
            job.fail(QWebEngineUrlRequestJob::RequestDenied);
            return false;
        }
        const QString path = url.path().isEmpty() ? u"/"_s : url.path();
        if (path == site_.pagePath_) {
            return Reply(job, kPage, true);
        }
        if (!path.startsWith(site_.folder_)) {
            job.fail(QWebEngineUrlRequestJob::UrlNotFound);
            return false;
        }
        const QStringView name = QStringView(path).mid(site_.folder_.size());
        if (name == QStringView(kDataFile)) {
            // The log's data goes to the map page alone.
            if (!fromSite) {
                job.fail(QWebEngineUrlRequestJob::RequestDenied);
                return false;
            }
            AddHeaders(job, false);
            job.reply("application/json", new SharedTextDevice(site_.Data(), &job));
            return true;
        }
        if (name == QStringView(kAskFile)) {
            // Only the map page rings, with the number of what it keeps.
            bool isNumber = false;
            const qint64 number = QUrlQuery(url).queryItemValue(u"n"_s).toLongLong(&isNumber);
            if (!fromSite || !isNumber) {
                job.fail(QWebEngineUrlRequestJob::RequestDenied);
                return false;
            }
            AddHeaders(job, false);
            job.reply("text/plain", new SharedTextDevice(std::make_shared<const std::string>(),
                                                         &job));
            Q_EMIT site_.PageAsked(number);
            return true;
        }
        for (const SiteFile& file : kFiles) {
            if (name == file.name) {
                return Reply(job, file, false);
            }
        }
        job.fail(QWebEngineUrlRequestJob::UrlNotFound);
        return false;
    }

    static void AddHeaders([[maybe_unused]] QWebEngineUrlRequestJob& job,
                           [[maybe_unused]] bool isPage) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        job.setAdditionalResponseHeaders(SecurityHeaders(isPage));
#endif
    }

    static bool Reply(QWebEngineUrlRequestJob& job, const SiteFile& file, bool isPage) {
        auto* body = new QFile(file.resource.toString(), &job);
        if (!body->open(QIODevice::ReadOnly)) {
            job.fail(QWebEngineUrlRequestJob::UrlNotFound);
            return false;
        }
        AddHeaders(job, isPage);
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
    // the page may ask its own origin for its data. The host syntax gives the site an origin of
    // its own, so that the page's module scripts, fetched in CORS mode, are same-origin requests.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

TMapSite::TMapSite(const QUrl& address, QWebEngineProfile* profile,
                   std::function<std::string()> data, QObject* parent)
    : QObject(parent), host_(QString::fromStdString(CanonicalHost(AsciiHost(address)))),
      pagePath_(address.path().isEmpty() ? u"/"_s : address.path()),
      folder_(pagePath_.left(pagePath_.lastIndexOf(u'/') + 1)), makeData_(std::move(data)),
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

bool TMapSite::OnSite(const QUrl& url) const {
    return SameHost(AsciiHost(url), host_.toStdString());
}

bool TMapSite::Serves(const QUrl& url) const {
    return url.scheme() == SchemeName() && OnSite(url);
}

QUrl TMapSite::PageUrl() const {
    if (host_.isEmpty()) {
        return {};
    }
    QUrl page;
    page.setScheme(SchemeName());
    page.setHost(host_);
    page.setPath(pagePath_);
    return page;
}

std::shared_ptr<const std::string> TMapSite::Data() {
    if (!data_) {
        data_ = std::make_shared<const std::string>(makeData_());
        Q_EMIT DataMade(static_cast<qsizetype>(data_->size()));
    }
    return data_;
}

void TMapSite::DataChanged() {
    data_.reset();
}

void TMapSite::Refresh(QWebEnginePage& page) const {
    if (Serves(page.url())) {
        page.runJavaScript(u"if (typeof torvixRefresh === 'function') { torvixRefresh(); }"_s);
    }
}

void TMapSite::TellFreeHeight(QWebEnginePage& page, double fraction) const {
    if (Serves(page.url())) {
        page.runJavaScript(u"if (typeof torvixLayout === 'function') { torvixLayout(%1); }"_s.arg(
            fraction, 0, 'f', 6));
    }
}

} // namespace torvix
