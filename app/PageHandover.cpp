// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PageHandover.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QVariantMap>
#include <QWebEnginePage>

#include "app/Application.h"
#include "app/Dialogs.h"
#include "app/MapSite.h"
#include "app/MessageBoxes.h"

using namespace Qt::StringLiterals;

namespace torvix {
namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// A name offered in the dialog: the page's, without any folder, as a PNG file.
QString SafeName(const QString& name) {
    QString base = QFileInfo(name).fileName();
    if (base.isEmpty() || base.startsWith(u'.')) {
        base = u"image.png"_s;
    }
    if (!base.endsWith(u".png"_s, Qt::CaseInsensitive)) {
        base += u".png"_s;
    }
    return base;
}

} // namespace

TPageHandover::TPageHandover(QWidget* owner, TDialogs& dialogs, QObject* parent)
    : QObject(parent), owner_(owner), dialogs_(dialogs) {}

void TPageHandover::Take(QWebEnginePage& page, const TMapSite& site, qint64 number) {
    if (!site.Serves(page.url())) {
        return;
    }
    const QPointer<QWebEnginePage> asked(&page);
    page.runJavaScript(
        u"typeof torvixTake === 'function' ? torvixTake(%1) : null"_s.arg(number),
        [this, asked, &site](const QVariant& answer) {
            // The page may have gone elsewhere while it answered.
            if (!asked || !site.Serves(asked->url())) {
                return;
            }
            const QVariantMap item = answer.toMap();
            const QString kind = item.value(u"kind"_s).toString();
            const QString name = item.value(u"name"_s).toString();
            const QString data = item.value(u"data"_s).toString();
            if (kind == u"text"_s) {
                QGuiApplication::clipboard()->setText(data);
            } else if (kind == u"band"_s) {
                if (bandChosen_) {
                    bandChosen_(data);
                }
            } else if (kind == u"png"_s) {
                QByteArray png = QByteArray::fromBase64(data.toLatin1());
                if (!png.startsWith(QByteArray(kPngSignature, sizeof kPngSignature - 1))) {
                    return;
                }
                // The dialog runs once the page's answer is over.
                QTimer::singleShot(0, this, [this, name, png = std::move(png)] {
                    TApplication::Instance().RunHandler([&] { SaveImage(name, png); });
                });
            }
        });
}

void TPageHandover::PrepareSaveDialog(QFileDialog& dialog, const QString& suggestedName) const {
    // Qt's own dialog, as for opening a log: the desktop's keep lists of recent files.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(u"Images PNG (*.png)"_s);
    dialog.setDefaultSuffix(u"png"_s);
    dialog.setWindowTitle(u"Enregistrer l'image"_s);
    if (!folder_.isEmpty() && QDir(folder_).exists()) {
        dialog.setDirectory(folder_);
    }
    dialog.selectFile(SafeName(suggestedName));
}

void TPageHandover::SaveImage(const QString& suggestedName, const QByteArray& png) {
    QFileDialog dialog(owner_);
    PrepareSaveDialog(dialog, suggestedName);
    if (!dialogs_.RunFileDialog(dialog)) {
        return;
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) {
        return;
    }
    const QString path = files.front();
    folder_ = QFileInfo(path).absolutePath();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        ShowStopBox(
            dialogs_, QString::fromUtf16(kErrorBoxCaption),
            u"L'image n'a pas pu être enregistrée dans %1."_s.arg(QDir::toNativeSeparators(path)));
    }
}

} // namespace torvix
