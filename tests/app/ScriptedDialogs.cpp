// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedDialogs.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace torvix::test {

void TScriptedDialogs::Reset() {
    answers_.clear();
    fileDialogs.clear();
    boxes.clear();
    unanswered = 0;
    inspectFileDialog = nullptr;
    inspectBox = nullptr;
}

bool TScriptedDialogs::RunFileDialog(QFileDialog& dialog) {
    fileDialogs.push_back({dialog.nameFilters(), dialog.defaultSuffix(), dialog.fileMode(),
                           dialog.acceptMode(), dialog.options(), dialog.directory().absolutePath(),
                           dialog.selectedFiles(), dialog.frameGeometry(), dialog.parentWidget()});
    if (inspectFileDialog) {
        inspectFileDialog(dialog);
    }
    if (answers_.empty()) {
        ++unanswered;
        return false;
    }
    const std::optional<QString> answer = answers_.front();
    answers_.pop_front();
    if (!answer) {
        dialog.reject();
        return false;
    }
    // As a user picking the file in its folder, or typing the whole path where the folder does
    // not exist, then pressing the dialog's button: the dialog's own rules (file mode, default
    // suffix) decide whether it closes and with which file.
    if (QFileInfo(*answer).dir().exists()) {
        dialog.selectFile(*answer);
    } else if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        // Typing into the name box drops the file the dialog had selected.
        for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
            view->clearSelection();
        }
        name->setText(*answer);
    }
    static_cast<QDialog&>(dialog).accept();
    return dialog.result() == QDialog::Accepted;
}

void TScriptedDialogs::RunMessageBox(QMessageBox& box) {
    const QAbstractButton* ok = box.button(QMessageBox::Ok);
    boxes.push_back({box.windowTitle(), box.text(), box.icon(), box.textFormat(),
                     static_cast<int>(box.buttons().size()),
                     ok != nullptr && box.buttons().size() == 1 && box.defaultButton() == ok &&
                         box.escapeButton() == ok,
                     box.parentWidget() != nullptr});
    if (inspectBox) {
        inspectBox(box);
    }
}

} // namespace torvix::test
