// SPDX-License-Identifier: GPL-3.0-or-later
// The map page served inside the program: a browser profile's requests for the map address's host
// go to a URL scheme of the program's own, answered from the page's resources and the last load,
// and only to the program's own pages.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QUrl>

#include "app/MapSiteRules.h"

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineUrlRequestJob;

namespace torvix {

class TMapSite : public QObject {
    Q_OBJECT

public:
    // The scheme the program answers itself; no request for it ever reaches the network.
    static constexpr auto& kScheme = MapSiteRules::kScheme;
    // The page's data document, next to the page.
    static constexpr auto& kDataFile = MapSiteRules::kDataFile;
    static constexpr auto& kAskFile = MapSiteRules::kAskFile;

    // Makes the scheme known to the browser; must run before the application object exists.
    static void RegisterScheme();

    // Serves `address`'s host, in every form a browser writes it (letter case, a final dot, IDN),
    // for the views of `profile`: the page at the address's path, its files beside it, and the
    // data document, which `data` makes the first time the page asks for it after each
    // DataChanged. An address without a host serves nothing. `profile` must not be given another
    // interceptor.
    TMapSite(const QUrl& address, QWebEngineProfile* profile, std::function<std::string()> data,
             QObject* parent = nullptr);
    ~TMapSite() override;

    // Whether `url` is on the site, as a view sees it once its request was sent to the scheme.
    bool Serves(const QUrl& url) const;

    // The map page under the program's scheme; empty when the site serves nothing.
    QUrl PageUrl() const;

    // The data changed (a load ended): the next request for the data document makes it again.
    // Requests under way finish with the document they started with.
    void DataChanged();
    // A load runs off this thread: until DataReady, requests for the data document wait for its
    // document instead of getting the one of the data as it is.
    void DataComing();
    // That load ended with `document`, its data document (null: made from the data when first
    // asked, as after DataChanged), which the waiting requests get, and every later one. Returns
    // whether a page may still show an older document: one was asked for before DataComing.
    bool DataReady(std::shared_ptr<const std::string> document);

    // Asks `page` to show the current data again when it shows the map page; nothing otherwise.
    // `again`: the data is the log shown, judged again, which the page shows on the tab it is on.
    void Refresh(QWebEnginePage& page, bool again = false) const;

    // Tells `page`, when it shows the map page, which part of the view's height (0 to 1, from
    // the top) no control of the window covers; nothing otherwise.
    void TellFreeHeight(QWebEnginePage& page, double fraction) const;

Q_SIGNALS:
    // Every request of the profile's views, whether or not it is for the site, and whether it was
    // kept inside the program (sent to the program's scheme, or blocked) rather than let through.
    void RequestSeen(const QUrl& url, bool keptInside);
    // Every request the program answered itself, with whether it had what was asked.
    void RequestAnswered(const QUrl& url, bool found);
    // The data document was made, `size` bytes long.
    void DataMade(qsizetype size);
    // The map page rang: it keeps an item for the window under `number`.
    void PageAsked(qint64 number);

private:
    class Interceptor;
    class Handler;

    std::shared_ptr<const std::string> Data();
    void AnswerData(QWebEngineUrlRequestJob& job, const QByteArray& type);

    MapSiteRules rules_;
    std::function<std::string()> makeData_;
    std::shared_ptr<const std::string> data_;
    bool coming_ = false;
    bool answered_ = false;       // a data request was answered
    bool answeredBefore_ = false; // one was answered before the coming document
    // The requests waiting for the coming document, with the type to answer them with.
    std::vector<std::pair<QPointer<QWebEngineUrlRequestJob>, QByteArray>> waiting_;
    QPointer<QWebEngineProfile> profile_;
    std::unique_ptr<Interceptor> interceptor_;
    std::unique_ptr<Handler> handler_;
};

} // namespace torvix
