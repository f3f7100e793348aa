// SPDX-License-Identifier: GPL-3.0-or-later
// The file-open dialog component of the window: its filter and default extension, and the path
// chosen last time, kept in memory only, that the next run starts from.
#pragma once

#include <QObject>
#include <QString>

class QFileDialog;
class QWidget;

namespace torvix {

class TDialogs;

class TOpenDialog : public QObject {
public:
    // `filter` in Qt's form, "Description (*.pattern)"; `defaultExt` without its dot.
    TOpenDialog(QString filter, QString defaultExt, QObject* parent);

    // Runs the dialog over `owner` through `dialogs`; true when a file was chosen, which
    // FileName() then gives. A cancelled run keeps the earlier FileName().
    bool Execute(QWidget* owner, TDialogs& dialogs);

    const QString& FileName() const { return fileName_; }
    // A file chosen without the dialog (given on the command line, dropped on the window), which
    // the next run then starts from.
    void SetFileName(const QString& fileName) { fileName_ = fileName; }

    // Sets up `dialog` for the next run: filter, default extension, last path, position.
    void Prepare(QFileDialog& dialog, const QWidget* owner) const;

private:
    QString filter_;
    QString defaultExt_;
    QString fileName_;
};

} // namespace torvix
