// SPDX-License-Identifier: GPL-3.0-or-later
// Dialogs answered by a script instead of a user: each file dialog takes the next answer (a path
// to choose, or a cancel) and each message box is recorded, then closed with its OK button.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QFileDialog>
#include <QMessageBox>
#include <QRect>
#include <QString>
#include <QStringList>

#include "app/Dialogs.h"

namespace torvix::test {

class TScriptedDialogs final : public TDialogs {
public:
    // How a file dialog was prepared when it was run.
    struct FileDialogSeen {
        QStringList nameFilters;
        QString defaultSuffix;
        QFileDialog::FileMode fileMode;
        QFileDialog::AcceptMode acceptMode;
        QFileDialog::Options options;
        QString directory;
        QStringList selectedBefore; // what the dialog offered before the answer
        QRect frame;
        const QWidget* owner;
    };

    // How a message box was prepared when it was run.
    struct BoxSeen {
        QString caption;
        QString text;
        QMessageBox::Icon icon;
        Qt::TextFormat textFormat;
        int buttonCount;
        bool onlyOk;   // its one button is OK, and both Enter and Esc press it
        bool hasOwner; // a box without owner opens centred on the screen
    };

    void Choose(const QString& path) { answers_.emplace_back(path); }
    void Cancel() { answers_.emplace_back(std::nullopt); }
    void Reset();

    // Run on each dialog or box before it is answered, to look at it more closely.
    std::function<void(QFileDialog&)> inspectFileDialog;
    std::function<void(QMessageBox&)> inspectBox;

    std::vector<FileDialogSeen> fileDialogs;
    std::vector<BoxSeen> boxes;
    int unanswered = 0; // file dialogs run with no answer left (they are cancelled)

    bool RunFileDialog(QFileDialog& dialog) override;
    void RunMessageBox(QMessageBox& box) override;

private:
    std::deque<std::optional<QString>> answers_;
};

} // namespace torvix::test
