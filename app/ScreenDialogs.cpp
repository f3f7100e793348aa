// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ScreenDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace torvix {

// Blocks in the dialog's own event loop; cancelling or closing it gives false, so only acceptance
// counts.
bool TScreenDialogs::RunFileDialog(QFileDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

void TScreenDialogs::RunMessageBox(QMessageBox& box) {
    box.exec();
}

} // namespace torvix
