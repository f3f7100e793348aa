// SPDX-License-Identifier: GPL-3.0-or-later
// What the program's map site answers, apart from the browser that asks: which requests it keeps
// inside the program, which files it serves under which names and types, with which headers, and
// what it refuses. TMapSite applies these rules to the browser's requests.
#pragma once

#include <QByteArray>
#include <QMultiMap>
#include <QString>
#include <QUrl>

namespace torvix {

class MapSiteRules {
public:
    // The scheme the program answers itself; no request for it ever reaches the network.
    static constexpr char kScheme[] = "torvix-map";
    // The page's data document, next to the page.
    static constexpr char16_t kDataFile[] = u"donnees.json";
    // The map page's ring, next to the page: "demande?n=<number>" says that the page keeps an
    // item for the window under that number (web/map/export.js). Answered empty.
    static constexpr char16_t kAskFile[] = u"demande";

    // What becomes of a request of the browser before it is sent.
    struct Route {
        enum class Kind {
            Elsewhere, // not for the site: let through
            Answered,  // for the site, already under the program's scheme
            Redirect,  // for the site under http or https: to `target` under the program's scheme
            Block,     // for the site, and stopped
        };
        Kind kind;
        QUrl target;
    };

    // What the program answers a request under its scheme.
    struct Answer {
        enum class Kind {
            File,     // the built-in `resource`, of MIME `type`
            Data,     // the data document of the last load, of MIME `type`
            Ask,      // the map page rings for the item it keeps under `number`: answered empty
            NotFound, // nothing of that name on the site
            Denied,   // not to that asker, or not by that method
        };
        Kind kind;
        QString resource;
        QByteArray type;
        bool isPage = false; // the page itself, whose headers differ from its files'
        qint64 number = 0;   // of an Ask
    };

    // The site of `address`'s host, in every form a browser writes it (letter case, a final dot,
    // IDN): the page at the address's path and its files beside it. Without a host, none.
    explicit MapSiteRules(const QUrl& address);

    // Whether `url`'s host is the site's, whatever its scheme.
    bool OnSite(const QUrl& url) const;
    // Whether `url` is on the site, as a view sees it once its request was sent to the scheme.
    bool Serves(const QUrl& url) const;
    // The map page under the program's scheme; empty when the site serves nothing.
    QUrl PageUrl() const;

    // The route of a request for `url` made by a page at `initiator` (empty for a navigation the
    // user starts); `inFrame` for a frame's or an embedded object's request.
    Route RouteOf(const QUrl& url, bool inFrame, const QUrl& initiator) const;

    // The answer to a request under the program's scheme for `url`, by `method`, from a page at
    // `initiator` (empty for the user's own navigation).
    Answer AnswerTo(const QUrl& url, const QByteArray& method, const QUrl& initiator) const;

    // What every answer says about itself: no type guessing, never inside a frame, and to be read
    // by its own origin alone; the page's policy names what it may load.
    static QMultiMap<QByteArray, QByteArray> SecurityHeaders(bool isPage);

private:
    QString host_; // canonical: lower case, no final dot
    QString pagePath_;
    QString folder_;
};

} // namespace torvix
