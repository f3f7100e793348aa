// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OpenDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "app/Dialogs.h"

namespace torvix {

TOpenDialog::TOpenDialog(QString filter, QString defaultExt, QObject* parent)
    : QObject(parent), filter_(std::move(filter)), defaultExt_(std::move(defaultExt)) {}

void TOpenDialog::Prepare(QFileDialog& dialog, const QWidget* owner) const {
    // Qt's own dialog everywhere: the desktop's dialogs (GTK, portals) keep a list of recent
    // files on disk, and the program writes nothing.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The file, and even its folder, need not exist: the load reports what it cannot read.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(filter_);
    dialog.setDefaultSuffix(defaultExt_);
    dialog.setSizeGripEnabled(true);
    // The last path chosen, when its folder is still there to open.
    const QFileInfo last(fileName_);
    if (!fileName_.isEmpty() && last.dir().exists()) {
        dialog.setDirectory(last.absolutePath());
        dialog.selectFile(fileName_);
    }

    // Centred across the owner's screen, one third of the way down.
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        dialog.resize(dialog.sizeHint());
        const QRect area = screen->availableGeometry();
        const QSize size = dialog.frameGeometry().size();
        dialog.move(area.x() + (area.width() - size.width()) / 2,
                    area.y() + (area.height() - size.height()) / 3);
    }
}

bool TOpenDialog::Execute(QWidget* owner, TDialogs& dialogs) {
    QFileDialog dialog(owner);
    Prepare(dialog, owner);
    if (!dialogs.RunFileDialog(dialog)) {
        return false;
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) {
        return false;
    }
    fileName_ = files.front();
    return true;
}

} // namespace torvix
