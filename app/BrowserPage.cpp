// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BrowserPage.h"

#include "app/AddressPolicy.h"

#include <QAction>

namespace torvix {

namespace {

// The French texts of the actions the view's context menu may show; Qt WebEngine has no French
// translation of its own.
struct ActionText {
    QWebEnginePage::WebAction action;
    const char* text;
};

constexpr ActionText kActionTexts[] = {
    {QWebEnginePage::Back, "Précédent"},
    {QWebEnginePage::Forward, "Suivant"},
    {QWebEnginePage::Stop, "Arrêter"},
    {QWebEnginePage::Reload, "Actualiser"},
    {QWebEnginePage::ReloadAndBypassCache, "Actualiser sans le cache"},
    {QWebEnginePage::Cut, "Couper"},
    {QWebEnginePage::Copy, "Copier"},
    {QWebEnginePage::Paste, "Coller"},
    {QWebEnginePage::PasteAndMatchStyle, "Coller sans la mise en forme"},
    {QWebEnginePage::Undo, "Annuler"},
    {QWebEnginePage::Redo, "Rétablir"},
    {QWebEnginePage::SelectAll, "Tout sélectionner"},
    {QWebEnginePage::Unselect, "Désélectionner"},
    {QWebEnginePage::OpenLinkInThisWindow, "Ouvrir le lien"},
    {QWebEnginePage::CopyLinkToClipboard, "Copier l'adresse du lien"},
    {QWebEnginePage::CopyImageToClipboard, "Copier l'image"},
    {QWebEnginePage::CopyImageUrlToClipboard, "Copier l'adresse de l'image"},
    {QWebEnginePage::CopyMediaUrlToClipboard, "Copier l'adresse du média"},
    {QWebEnginePage::ToggleMediaControls, "Afficher les commandes"},
    {QWebEnginePage::ToggleMediaLoop, "En boucle"},
    {QWebEnginePage::ToggleMediaPlayPause, "Lecture / pause"},
    {QWebEnginePage::ToggleMediaMute, "Couper le son"},
    {QWebEnginePage::ExitFullScreen, "Quitter le plein écran"},
};

// What the menu never offers: the program saves nothing a page offers, opens no other window
// and shows no browser tool.
constexpr QWebEnginePage::WebAction kHiddenActions[] = {
    QWebEnginePage::SavePage,
    QWebEnginePage::DownloadLinkToDisk,
    QWebEnginePage::DownloadImageToDisk,
    QWebEnginePage::DownloadMediaToDisk,
    QWebEnginePage::ViewSource,
    QWebEnginePage::InspectElement,
    QWebEnginePage::OpenLinkInNewWindow,
    QWebEnginePage::OpenLinkInNewTab,
    QWebEnginePage::OpenLinkInNewBackgroundTab,
};

} // namespace

TBrowserPage::TBrowserPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
    for (const ActionText& entry : kActionTexts) {
        action(entry.action)->setText(QString::fromUtf8(entry.text));
    }
    for (const WebAction hidden : kHiddenActions) {
        QAction* a = action(hidden);
        a->setVisible(false);
        a->setEnabled(false);
    }
    // A page gets no camera, microphone, screen, location or notification: the request is
    // refused before any device is opened.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
}

bool TBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // chrome:, devtools:, view-source: and their kin show the browser's internals or end the
    // program; no page of the view is ever one of them.
    // Nor does any scheme the view does not show itself: the desktop would start another program
    // with it (a mail client for mailto:, a terminal for ssh:).
    const std::string scheme = url.scheme().toStdString();
    if (IsBrowserInternalScheme(scheme) || !IsViewScheme(scheme)) {
        Q_EMIT NavigationRefused(url);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

} // namespace torvix
