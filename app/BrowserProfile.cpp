// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BrowserProfile.h"

#include "app/BrowserLanguage.h"

#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

using namespace Qt::StringLiterals;

namespace torvix {

QWebEngineProfile* MakeBrowserProfile(QObject* parent) {
    // The browser's own pages and messages, and the pages it asks for, in the user's language.
    const QLocale language = UseBrowserLanguage();
    // No storage name: off the record, with the cache and cookies in memory.
    auto* profile = new QWebEngineProfile(parent);
    profile->setHttpAcceptLanguage(AcceptLanguage(language));
    // Off the record still makes its storage folders on disk (under the user's data folder) once
    // a page opens IndexedDB, cache storage or a service worker, and keeps Web SQL there. Below
    // /dev/null no folder can be made: the storage then lives in memory and Web SQL is refused.
    profile->setPersistentStoragePath(u"/dev/null/torvix"_s);
    // The program saves nothing a page offers.
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // A link to a scheme the view does not show is never handed to another program.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    // A page may ask for full screen; the window decides what that shows (TFormZero).
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    return profile;
}

} // namespace torvix
