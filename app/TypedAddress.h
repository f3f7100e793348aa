// SPDX-License-Identifier: GPL-3.0-or-later
// What the navigate action loads for the text of the address box: the address parsed as a
// browser's address bar completes it, then checked against the address policy.
#pragma once

#include <optional>

#include <QString>
#include <QUrl>

namespace torvix {

// The address `typed` as the browser is to load it, or nothing when the navigate action refuses
// it (AddressPolicy's MayNavigate). The blanks around the text are dropped; a full address must
// parse strictly, and a bare host name ("qso-map.example/carte") or an absolute local path gets
// the usual completion of a browser's address bar. `mapPage` is the map page under the program's
// own scheme (empty when the program serves none).
std::optional<QUrl> NavigableUrl(const QString& typed, const QUrl& mapPage);

} // namespace torvix
