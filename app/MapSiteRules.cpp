// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MapSiteRules.h"

#include <QUrlQuery>

#include <string>

#include <QStringView>

#include "app/AddressPolicy.h"

using namespace Qt::StringLiterals;

namespace torvix {
namespace {

// The page's files, built into the program (app/CMakeLists.txt), under the names the page uses.
struct SiteFile {
    // Path within the page's folder, slashes included, as in "map/view.js"; AnswerTo compares it
    // exactly, letter case too.
    QStringView name;
    QStringView resource;
    // Must be right for the file, since SecurityHeaders sends "nosniff" and the browser then does
    // not correct a wrong type.
    const char* type;
};

// The name stays empty because AnswerTo finds the page by its whole path, taken from the site's
// address, and not by a name in the folder.
constexpr SiteFile kPage{u"", u":/torvix/carte/map.html", "text/html"};
// A file the page loads needs its line here as well as its place in the resources: a name that is
// not listed is answered NotFound.
constexpr SiteFile kFiles[] = {
    {u"map.css", u":/torvix/carte/map.css", "text/css"},
    // The page's script and the modules it imports (web/map/), each as JavaScript: a module
    // script of any other type is refused.
    {u"map.js", u":/torvix/carte/map.js", "text/javascript"},
    {u"map/azimuthal.js", u":/torvix/carte/map/azimuthal.js", "text/javascript"},
    {u"map/bands.js", u":/torvix/carte/map/bands.js", "text/javascript"},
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

QString SchemeName() {
    return QString::fromLatin1(MapSiteRules::kScheme);
}

bool IsWebScheme(const QString& scheme) {
    return scheme == u"http"_s || scheme == u"https"_s;
}

// A host as the address policy compares it: its ASCII form.
std::string AsciiHost(const QUrl& url) {
    // EncodeUnicode gives an international name in its "xn--" form, so both spellings of one host
    // compare equal.
    return url.host(QUrl::EncodeUnicode).toStdString();
}

// Names the resource without reading it; the caller opens it.
MapSiteRules::Answer FileAnswer(const SiteFile& file, bool isPage) {
    return {MapSiteRules::Answer::Kind::File, file.resource.toString(), QByteArray(file.type),
            isPage};
}

} // namespace

// `folder_` is cut from `pagePath_`, so it must stay declared after it in the class. It keeps its
// final slash: "/carte/map.html" has its last slash at 6, and the first 7 characters give
// "/carte/". An address without a path gets "/" for both. The paths are held decoded, as AnswerTo
// reads them.
MapSiteRules::MapSiteRules(const QUrl& address)
    : host_(QString::fromStdString(CanonicalHost(AsciiHost(address)))),
      pagePath_(address.path().isEmpty() ? u"/"_s : address.path()),
      folder_(pagePath_.left(pagePath_.lastIndexOf(u'/') + 1)) {}

// Ports are not compared either; RouteOf drops the one a web address carries.
bool MapSiteRules::OnSite(const QUrl& url) const {
    return SameHost(AsciiHost(url), host_.toStdString());
}

// Also the test of who asks: RouteOf and AnswerTo pass it the initiator, and a page of the same
// host under http or https fails it.
bool MapSiteRules::Serves(const QUrl& url) const {
    return url.scheme() == SchemeName() && OnSite(url);
}

QUrl MapSiteRules::PageUrl() const {
    if (host_.isEmpty()) {
        return {};
    }
    // Built from host and path alone, so a port, user name or query in the site's address does not
    // carry over.
    QUrl page;
    page.setScheme(SchemeName());
    page.setHost(host_);
    page.setPath(pagePath_);
    return page;
}

// The order of the tests matters: other hosts leave first, and both refusals come before the
// redirect, so a framed or foreign request is never sent on to the program's scheme.
MapSiteRules::Route MapSiteRules::RouteOf(const QUrl& url, bool inFrame,
                                          const QUrl& initiator) const {
    if (!OnSite(url)) {
        return {Route::Kind::Elsewhere, {}};
    }
    if (inFrame) {
        // No page, the site's own included, shows the site inside a frame.
        return {Route::Kind::Block, {}};
    }
    if (!initiator.isEmpty() && !Serves(initiator)) {
        // A page of another origin gets nothing of the site, not even an answer.
        return {Route::Kind::Block, {}};
    }
    if (IsWebScheme(url.scheme())) {
        // A copy, so the path and query survive the redirect: "map.html?x=1" keeps its "?x=1". The
        // host becomes the canonical one and the user name and port go (-1 is QUrl's "no port"),
        // which leaves the same host as in PageUrl() however the address was written.
        QUrl target = url;
        target.setScheme(SchemeName());
        target.setHost(host_);
        target.setUserInfo({});
        target.setPort(-1);
        return {Route::Kind::Redirect, target};
    }
    if (url.scheme() != SchemeName()) {
        // Web sockets and the like: nothing for the site's host goes out.
        return {Route::Kind::Block, {}};
    }
    return {Route::Kind::Answered, {}};
}

// Decides without producing content: a File answer names a resource, and a Data answer gives just
// the type of a document that TMapSite holds. The tests go from host to method to asker to path,
// so a foreign page is Denied whether or not the name exists.
MapSiteRules::Answer MapSiteRules::AnswerTo(const QUrl& url, const QByteArray& method,
                                            const QUrl& initiator) const {
    if (!OnSite(url)) {
        return {Answer::Kind::NotFound, {}, {}};
    }
    // The comparison is exact: HEAD and POST are both Denied.
    if (method != "GET") {
        return {Answer::Kind::Denied, {}, {}};
    }
    // As the route already saw to: the site's own pages and the user's navigations.
    const bool fromSite = Serves(initiator);
    // An empty initiator passes with `fromSite` false: the user may open the page and its files
    // directly, but not the data document or the ring below.
    if (!fromSite && !initiator.isEmpty()) {
        return {Answer::Kind::Denied, {}, {}};
    }
    // The same replacement as in the constructor, so a request for the bare host finds a page kept
    // at "/".
    const QString path = url.path().isEmpty() ? u"/"_s : url.path();
    if (path == pagePath_) {
        return FileAnswer(kPage, true);
    }
    // The final slash of `folder_` keeps neighbours out: "/carte2/map.css" does not start with
    // "/carte/".
    if (!path.startsWith(folder_)) {
        return {Answer::Kind::NotFound, {}, {}};
    }
    // A view into `path`, which must outlive it. With folder "/carte/", "/carte/map/view.js"
    // leaves "map/view.js".
    const QStringView name = QStringView(path).mid(folder_.size());
    if (name == QStringView(kDataFile)) {
        // The log's data goes to the map page alone.
        if (!fromSite) {
            return {Answer::Kind::Denied, {}, {}};
        }
        return {Answer::Kind::Data, {}, QByteArray("application/json")};
    }
    if (name == QStringView(kAskFile)) {
        // Only the map page rings, with the number of what it keeps.
        bool isNumber = false;
        // `isNumber` ends false for a missing or empty "n", for "12x" and for a number too large
        // for 64 bits; "n=12" gives 12.
        const qint64 number = QUrlQuery(url).queryItemValue(u"n"_s).toLongLong(&isNumber);
        if (!fromSite || !isNumber) {
            return {Answer::Kind::Denied, {}, {}};
        }
        return {Answer::Kind::Ask, {}, QByteArray("text/plain"), false, number};
    }
    for (const SiteFile& file : kFiles) {
        if (name == file.name) {
            return FileAnswer(file, false);
        }
    }
    return {Answer::Kind::NotFound, {}, {}};
}

// Both policies start from "default-src 'none'", so a new sort of content, such as a font, needs
// its own directive in the page's policy. That policy has no 'unsafe-inline' either: scripts and
// styles must come from files of the site.
QMultiMap<QByteArray, QByteArray> MapSiteRules::SecurityHeaders(bool isPage) {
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

} // namespace torvix
