// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MapSite.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <QFile>
#include <QIODevice>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

using namespace Qt::StringLiterals;

namespace torvix {
namespace {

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

} // namespace

// Sends the profile's requests for the site's host to the program's scheme, before any of them
// can reach the network; stops those of other origins' pages, and keeps every part of the site
// out of frames.
class TMapSite::Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    explicit Interceptor(TMapSite& site) : site_(site) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        const auto type = info.resourceType();
        // A request that a page makes names the page's origin; a navigation that the user starts
        // (the address box, the history, a reload) names none.
        const MapSiteRules::Route route =
            site_.rules_.RouteOf(url,
                                 type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame ||
                                     type == QWebEngineUrlRequestInfo::ResourceTypeObject,
                                 info.initiator());
        switch (route.kind) {
        case MapSiteRules::Route::Kind::Block:
            info.block(true);
            break;
        case MapSiteRules::Route::Kind::Redirect:
            info.redirect(route.target);
            break;
        case MapSiteRules::Route::Kind::Elsewhere:
        case MapSiteRules::Route::Kind::Answered:
            break;
        }
        Q_EMIT site_.RequestSeen(url, route.kind != MapSiteRules::Route::Kind::Elsewhere);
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
        const MapSiteRules::Answer answer =
            site_.rules_.AnswerTo(job.requestUrl(), job.requestMethod(), job.initiator());
        switch (answer.kind) {
        case MapSiteRules::Answer::Kind::NotFound:
            job.fail(QWebEngineUrlRequestJob::UrlNotFound);
            return false;
        case MapSiteRules::Answer::Kind::Denied:
            job.fail(QWebEngineUrlRequestJob::RequestDenied);
            return false;
        case MapSiteRules::Answer::Kind::Data:
            if (site_.coming_) {
                site_.waiting_.emplace_back(&job, answer.type);
            } else {
                site_.AnswerData(job, answer.type);
            }
            return true;
        case MapSiteRules::Answer::Kind::Ask:
            AddHeaders(job, false);
            job.reply(answer.type,
                      new SharedTextDevice(std::make_shared<const std::string>(), &job));
            Q_EMIT site_.PageAsked(answer.number);
            return true;
        case MapSiteRules::Answer::Kind::File:
            break;
        }
        auto* body = new QFile(answer.resource, &job);
        if (!body->open(QIODevice::ReadOnly)) {
            job.fail(QWebEngineUrlRequestJob::UrlNotFound);
            return false;
        }
        AddHeaders(job, answer.isPage);
        job.reply(answer.type, body);
        return true;
    }

public:
    static void AddHeaders([[maybe_unused]] QWebEngineUrlRequestJob& job,
                           [[maybe_unused]] bool isPage) {
        // Qt before 6.6 gives a scheme handler no way to add headers; there the interceptor and
        // the handler refuse what the headers would forbid.
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        job.setAdditionalResponseHeaders(MapSiteRules::SecurityHeaders(isPage));
#endif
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
    : QObject(parent), rules_(address), makeData_(std::move(data)), profile_(profile),
      interceptor_(std::make_unique<Interceptor>(*this)),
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
    return rules_.Serves(url);
}

QUrl TMapSite::PageUrl() const {
    return rules_.PageUrl();
}

std::shared_ptr<const std::string> TMapSite::Data() {
    if (!data_) {
        data_ = std::make_shared<const std::string>(makeData_());
        Q_EMIT DataMade(static_cast<qsizetype>(data_->size()));
    }
    return data_;
}

void TMapSite::AnswerData(QWebEngineUrlRequestJob& job, const QByteArray& type) {
    answered_ = true;
    Handler::AddHeaders(job, false);
    job.reply(type, new SharedTextDevice(Data(), &job));
}

void TMapSite::DataChanged() {
    data_.reset();
}

void TMapSite::DataComing() {
    coming_ = true;
    answeredBefore_ = answered_;
}

bool TMapSite::DataReady(std::shared_ptr<const std::string> document) {
    coming_ = false;
    data_ = std::move(document);
    if (data_) {
        Q_EMIT DataMade(static_cast<qsizetype>(data_->size()));
    }
    for (const auto& [job, type] : std::exchange(waiting_, {})) {
        if (job) { // the browser drops a request whose page went away
            AnswerData(*job, type);
        }
    }
    return answeredBefore_;
}

void TMapSite::Refresh(QWebEnginePage& page, bool again) const {
    if (Serves(page.url())) {
        page.runJavaScript(u"if (typeof torvixRefresh === 'function') { torvixRefresh(%1); }"_s.arg(
            again ? u"'again'"_s : QString()));
    }
}

void TMapSite::TellFreeHeight(QWebEnginePage& page, double fraction) const {
    if (Serves(page.url())) {
        page.runJavaScript(u"if (typeof torvixLayout === 'function') { torvixLayout(%1); }"_s.arg(
            fraction, 0, 'f', 6));
    }
}

} // namespace torvix
