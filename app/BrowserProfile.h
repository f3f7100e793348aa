// SPDX-License-Identifier: GPL-3.0-or-later
// The browser profile of the map pane: nothing a page does is kept on disk, nothing is
// downloaded, and local pages reach no other file and no remote address.
#pragma once

class QObject;
class QWebEngineProfile;

namespace torvix {

// An off-the-record profile whose cache, cookies and web storage (local storage, IndexedDB,
// cache storage, service workers) stay in memory and whose Web SQL databases cannot be opened;
// every download is cancelled; pages opened from local files can read neither other local files
// nor remote addresses. Downloads never reach the disk only when PrepareProcess ran first. The
// browser speaks the user's language (UseBrowserLanguage); pages may ask for full screen, which
// the view's owner grants or refuses.
QWebEngineProfile* MakeBrowserProfile(QObject* parent);

} // namespace torvix
