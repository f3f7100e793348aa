#include "app/BrowserPage.h"

#include "app/AddressPolicy.h"

namespace torvix {

TBrowserPage::TBrowserPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {}

bool TBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // chrome:, devtools:, view-source: and their kin show the browser's internals or end the
    // program; no page of the view is ever one of them.
    if (IsBrowserInternalScheme(url.scheme().toStdString())) {
        Q_EMIT NavigationRefused(url);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

} // namespace torvix
