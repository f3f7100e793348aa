// SPDX-License-Identifier: GPL-3.0-or-later
// What the map page hands to the window (web/map/export.js): an image to save where the user
// chooses, in a save dialog run through the window's dialog seam, or a text for the clipboard;
// and what it asks the window for: the loaded log's QSOs as an ADIF file, written by the window
// from the log it holds, saved the same way; the log judged again by other shipped rules.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QObject>
#include <QString>

class QFileDialog;
class QWebEnginePage;
class QWidget;

namespace torvix {

struct ProgramData;
class TDialogs;
class TMapSite;

// A file the window writes for the page, and the name offered for it.
struct TSavedFile {
    QString name;
    QByteArray bytes;
};

// The ADIF file of the log loaded; none when no log is.
using TAdifSource = std::function<std::optional<TSavedFile>()>;

// The ADIF file of the last load of `data`, as `torvix-stats adif` writes that log, named after
// it; none when the load checked no EDI log.
std::optional<TSavedFile> AdifOfLoad(const ProgramData& data);

// What a save dialog offers: its file type, and the box's text when the write fails (%1 the path).
struct TSaveKind {
    QString filter, suffix, title, failure;
};

class TPageHandover : public QObject {
public:
    // Dialogs and boxes over `owner`, through `dialogs`; both must outlive the handover. `adif`
    // makes the loaded log's ADIF file when the page asks for it.
    TPageHandover(QWidget* owner, TDialogs& dialogs, TAdifSource adif, QObject* parent);

    // Takes the item the page of `page` keeps under `number`, when that page is `site`'s map
    // page (any other page is not asked), and acts on it once it comes.
    void Take(QWebEnginePage& page, const TMapSite& site, qint64 number);

    // Saves the PNG image `png` where the user chooses, starting from `suggestedName` in the
    // folder chosen last. A refused choice writes nothing; a failed write shows its box.
    void SaveImage(const QString& suggestedName, const QByteArray& png);

    // Saves the loaded log's ADIF file where the user chooses, as SaveImage does.
    void SaveAdif();

    // Sets up `dialog` to save a PNG image named `suggestedName`.
    void PrepareSaveDialog(QFileDialog& dialog, const QString& suggestedName) const;

    // What to do when the page says which band of a station the user chose: its index as text,
    // or "all".
    void SetBandChosen(std::function<void(const QString&)> bandChosen) {
        bandChosen_ = std::move(bandChosen);
    }
    // What to do when the page asks for the log to be judged again by other rules: the shipped
    // name the user chose, as the page gives it (empty: the checker's own rule). It runs once the
    // page's answer is over.
    void SetRulesChosen(std::function<void(const QString&)> rulesChosen) {
        rulesChosen_ = std::move(rulesChosen);
    }

private:
    void Save(const TSaveKind& kind, const QString& name, const QByteArray& bytes);
    void Prepare(QFileDialog& dialog, const TSaveKind& kind, const QString& name) const;

    QWidget* owner_;
    TDialogs& dialogs_;
    TAdifSource adif_;
    QString folder_; // of the last file saved
    std::function<void(const QString&)> bandChosen_;
    std::function<void(const QString&)> rulesChosen_;
};

} // namespace torvix
