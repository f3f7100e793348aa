// SPDX-License-Identifier: GPL-3.0-or-later
// The page of the map pane's view: the browser's own pages and tools are out of its reach, however
// a navigation to them starts (typed, a link, a redirect, a script).
#pragma once

#include <QUrl>
#include <QWebEnginePage>

class QWebEngineProfile;

namespace torvix {

class TBrowserPage : public QWebEnginePage {
    Q_OBJECT

public:
    TBrowserPage(QWebEngineProfile* profile, QObject* parent);

Q_SIGNALS:
    // A navigation the page refused.
    void NavigationRefused(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

} // namespace torvix
