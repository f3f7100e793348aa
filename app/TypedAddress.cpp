// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TypedAddress.h"

#include <string>

#include <QDir>

#include "app/AddressPolicy.h"

using namespace Qt::StringLiterals;

namespace torvix {
namespace {

// The parsed address, or nothing when the text is not one.
std::optional<QUrl> ParsedUrl(const QString& text) {
    // A bare name such as "qso-map.example/carte" has no scheme, so it parses as relative and goes
    // on to the completion below.
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && !url.isRelative()) {
        const QString scheme = url.scheme();
        const bool needsHost = scheme == u"http"_s || scheme == u"https"_s || scheme == u"ftp"_s ||
                               scheme == u"ws"_s || scheme == u"wss"_s;
        // Returning here keeps a web address without a host from reaching the completion.
        if (needsHost && url.host().isEmpty()) {
            return std::nullopt;
        }
        return url;
    }
    // Text holding "://" that failed the strict parse is refused, not repaired by the lenient one.
    if (!text.isEmpty() && !text.contains(u"://"_s)) {
        const QUrl completed = QUrl::fromUserInput(text);
        // A local file is accepted only if typed as an absolute path; anything else needs a host.
        if (completed.isValid() &&
            (completed.isLocalFile() ? QDir::isAbsolutePath(text) : !completed.host().isEmpty())) {
            return completed;
        }
    }
    return std::nullopt;
}

// The strings an AddressParts views, kept alive beside it.
struct PartsOf {
    explicit PartsOf(const QUrl& url)
        : scheme(url.scheme().toStdString()), host(url.host(QUrl::EncodeUnicode).toStdString()),
          path(url.path(QUrl::FullyEncoded).toStdString()), parts{scheme, host, path,
                                                                  !url.userInfo().isEmpty() ||
                                                                      url.port() != -1} {}
    // A copy's parts would still view the strings of the object it was copied from.
    PartsOf(const PartsOf&) = delete;
    PartsOf& operator=(const PartsOf&) = delete;
    std::string scheme;
    std::string host;
    std::string path;
    // Stays last: members are initialised in declaration order, and this one views the three
    // strings above.
    AddressParts parts;
};

} // namespace

std::optional<QUrl> NavigableUrl(const QString& typed, const QUrl& mapPage) {
    const QString text = typed.trimmed();
    const std::optional<QUrl> url = ParsedUrl(text);
    if (!url) {
        return std::nullopt;
    }
    const PartsOf parsed(*url);
    const PartsOf page(mapPage);
    if (!MayNavigate(text.toStdString(), parsed.parts, page.parts)) {
        return std::nullopt;
    }
    return url;
}

} // namespace torvix
