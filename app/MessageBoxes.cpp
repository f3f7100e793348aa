// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

#include "app/Dialogs.h"

namespace torvix {

void PrepareStopBox(QMessageBox& box, const QString& caption, const QString& text) {
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(caption);
    // Messages quote bytes of the log; they must never be read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
}

void ShowStopBox(TDialogs& dialogs, const QString& caption, const QString& text) {
    QMessageBox box;
    PrepareStopBox(box, caption, text);
    dialogs.RunMessageBox(box);
}

} // namespace torvix
