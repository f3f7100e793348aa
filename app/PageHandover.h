// SPDX-License-Identifier: GPL-3.0-or-later
// What the map page hands to the window (web/map/export.js): an image to save where the user
// chooses, in a save dialog run through the window's dialog seam, or a text for the clipboard.
#pragma once

#include <functional>
#include <utility>

#include <QByteArray>
#include <QObject>
#include <QString>

class QFileDialog;
class QWebEnginePage;
class QWidget;

namespace torvix {

class TDialogs;
class TMapSite;

class TPageHandover : public QObject {
public:
    // Dialogs and boxes over `owner`, through `dialogs`; both must outlive the handover.
    TPageHandover(QWidget* owner, TDialogs& dialogs, QObject* parent);

    // Takes the item the page of `page` keeps under `number`, when that page is `site`'s map
    // page (any other page is not asked), and acts on it once it comes.
    void Take(QWebEnginePage& page, const TMapSite& site, qint64 number);

    // Saves the PNG image `png` where the user chooses, starting from `suggestedName` in the
    // folder chosen last. A refused choice writes nothing; a failed write shows its box.
    void SaveImage(const QString& suggestedName, const QByteArray& png);

    // Sets up `dialog` to save a PNG image named `suggestedName`.
    void PrepareSaveDialog(QFileDialog& dialog, const QString& suggestedName) const;

    // What to do when the page says which band of a station the user chose: its index as text,
    // or "all".
    void SetBandChosen(std::function<void(const QString&)> bandChosen) {
        bandChosen_ = std::move(bandChosen);
    }

private:
    QWidget* owner_;
    TDialogs& dialogs_;
    QString folder_; // of the last image saved
    std::function<void(const QString&)> bandChosen_;
};

} // namespace torvix
