// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PageHandover.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QVariantMap>
#include <QWebEnginePage>

#include "adif/AdifWriter.h"
#include "app/Application.h"
#include "app/Dialogs.h"
#include "app/MapSite.h"
#include "app/MessageBoxes.h"
#include "load/LoadLog.h"

using namespace Qt::StringLiterals;

namespace torvix {
namespace {

// Takes what the map page keeps for the window and acts on it: text goes to the clipboard, a band
// or rules choice to its callback, and a picture or an ADIF export to a file. Take fetches the
// item from the page by its number and sorts it by kind. Both exports end in Save, which runs the
// dialog, writes the file and remembers the folder for the next one. Dialogs and the rules
// callback wait for the event loop, so that they start after the page's answer has been dealt
// with. The ADIF bytes come from the program's side, never from the page.
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// The suffix has no dot, as SafeName adds it; "%1" in the failure text takes the path chosen.
const TSaveKind kPng{u"Images PNG (*.png)"_s, u"png"_s, u"Enregistrer l'image"_s,
                     u"L'image n'a pas pu être enregistrée dans %1."_s};
const TSaveKind kAdif{u"Fichiers ADIF (*.adi)"_s, u"adi"_s, u"Exporter les QSO en ADIF"_s,
                      u"Le fichier ADIF n'a pas pu être enregistré dans %1."_s};

// A name offered in the dialog: the one given, without any folder, with the kind's suffix.
QString SafeName(const QString& name, const TSaveKind& kind) {
    const QString suffix = u"."_s + kind.suffix;
    // Keeps what follows the last slash: "a/b/carte.png" gives "carte.png", and "a/" gives
    // nothing.
    QString base = QFileInfo(name).fileName();
    // Names such as ".." or ".png" are replaced too, by "image.png" or "journal.adi".
    if (base.isEmpty() || base.startsWith(u'.')) {
        base = (kind.suffix == u"png"_s ? u"image"_s : u"journal"_s) + suffix;
    }
    // "carte" becomes "carte.png" and "carte.txt" becomes "carte.txt.png", while "carte.PNG"
    // stays.
    if (!base.endsWith(suffix, Qt::CaseInsensitive)) {
        base += suffix;
    }
    return base;
}

} // namespace

// Gives nothing without a checked log or a last load. Otherwise the name follows the log's:
// "a.b.edi" gives "a.b.adi".
std::optional<TSavedFile> AdifOfLoad(const ProgramData& data) {
    const CheckedLog* log = data.checked.get();
    // The null test must come first, as the later terms read `log`. A missing identifier refuses
    // the export only together with a section line of 0.
    if (log == nullptr || !data.lastLoad ||
        (log->layout.identifier == IdentifierKind::Missing && log->layout.sectionLine.line == 0)) {
        return std::nullopt;
    }
    const AdifFile file = WriteAdifFile(*log, data.lastLoad->codePage.page, TORVIX_VERSION,
                                        QDateTime::currentSecsSinceEpoch());
    // Named as `torvix-stats adif --split` names it: the log's name, its last suffix changed.
    return TSavedFile{QFileInfo(QString::fromStdString(data.lastLoad->path)).completeBaseName() +
                          u".adi"_s,
                      QByteArray::fromStdString(file.text)};
}

TPageHandover::TPageHandover(QWidget* owner, TDialogs& dialogs, TAdifSource adif, QObject* parent)
    : QObject(parent), owner_(owner), dialogs_(dialogs), adif_(std::move(adif)) {}

// The page answers later, through the callback, so `site`, held by reference, must outlive that
// answer.
void TPageHandover::Take(QWebEnginePage& page, const TMapSite& site, qint64 number) {
    if (!site.Serves(page.url())) {
        return;
    }
    // Becomes null if the page is destroyed before it answers.
    const QPointer<QWebEnginePage> asked(&page);
    // The `typeof` test turns a page without the function into a null answer. The number goes in
    // as plain digits, so it needs no quoting.
    page.runJavaScript(
        u"typeof torvixTake === 'function' ? torvixTake(%1) : null"_s.arg(number),
        [this, asked, &site](const QVariant& answer) {
            // The page may have gone elsewhere while it answered.
            if (!asked || !site.Serves(asked->url())) {
                return;
            }
            // An answer that is not an object gives an empty map, hence an empty kind, and nothing
            // happens.
            const QVariantMap item = answer.toMap();
            const QString kind = item.value(u"kind"_s).toString();
            const QString name = item.value(u"name"_s).toString();
            const QString data = item.value(u"data"_s).toString();
            if (kind == u"text"_s) {
                QGuiApplication::clipboard()->setText(data);
            } else if (kind == u"adif"_s) {
                // The page only asks: the file is the window's, of the log it holds.
                QTimer::singleShot(0, this, [this] {
                    TApplication::Instance().RunHandler([this] { SaveAdif(); });
                });
            } else if (kind == u"band"_s) {
                if (bandChosen_) {
                    bandChosen_(data);
                }
            } else if (kind == u"rules"_s) {
                // A shipped name only: the window checks it and loads the log again itself.
                if (rulesChosen_) {
                    // `data` is copied because the callback's locals are gone when the timer
                    // fires. With `this` as context, the call is dropped if this object is
                    // destroyed first.
                    QTimer::singleShot(0, this, [this, data] {
                        TApplication::Instance().RunHandler([&] { rulesChosen_(data); });
                    });
                }
            } else if (kind == u"png"_s) {
                // `data` must be bare Base64. Decoding skips characters it does not know instead
                // of failing, so a "data:" prefix would give wrong bytes, which the signature test
                // then stops.
                QByteArray png = QByteArray::fromBase64(data.toLatin1());
                // The literal takes 9 bytes with its final zero; less 1, the 8 of the signature
                // are compared.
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

void TPageHandover::Prepare(QFileDialog& dialog, const TSaveKind& kind, const QString& name) const {
    // Qt's own dialog, as for opening a log: the desktop's keep lists of recent files.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // In this mode the dialog itself asks before an existing file is replaced; Save does not ask
    // again.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(kind.filter);
    dialog.setDefaultSuffix(kind.suffix);
    dialog.setWindowTitle(kind.title);
    // Empty until a first path is chosen; a folder deleted since is passed over.
    if (!folder_.isEmpty() && QDir(folder_).exists()) {
        dialog.setDirectory(folder_);
    }
    dialog.selectFile(SafeName(name, kind));
}

void TPageHandover::PrepareSaveDialog(QFileDialog& dialog, const QString& suggestedName) const {
    Prepare(dialog, kPng, suggestedName);
}

void TPageHandover::Save(const TSaveKind& kind, const QString& name, const QByteArray& bytes) {
    QFileDialog dialog(owner_);
    Prepare(dialog, kind, name);
    // Cancelling leaves `folder_` as it was.
    if (!dialogs_.RunFileDialog(dialog)) {
        return;
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) {
        return;
    }
    const QString path = files.front();
    // Set before writing, so the next dialog opens there even if this write fails.
    folder_ = QFileInfo(path).absolutePath();
    QSaveFile file(path);
    // QSaveFile writes beside the target and replaces it at commit(): after a failed or short
    // write, an earlier file of that name stays whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        ShowStopBox(dialogs_, QString::fromUtf16(kErrorBoxCaption),
                    kind.failure.arg(QDir::toNativeSeparators(path)));
    }
}

// Writes the bytes as given; Take has checked the signature before.
void TPageHandover::SaveImage(const QString& suggestedName, const QByteArray& png) {
    Save(kPng, suggestedName, png);
}

void TPageHandover::SaveAdif() {
    // Made before the dialog: the file is of the log shown when the user asked.
    const std::optional<TSavedFile> file = adif_ ? adif_() : std::nullopt;
    // Reached both when no source was set and when the source had no log to export; the dialog
    // does not open.
    if (!file) {
        ShowStopBox(dialogs_, QString::fromUtf16(kErrorBoxCaption),
                    u"Aucun journal EDI n'est chargé : il n'y a rien à exporter en ADIF."_s);
        return;
    }
    Save(kAdif, file->name, file->bytes);
}

} // namespace torvix
