// SPDX-License-Identifier: GPL-3.0-or-later
// The load command as the user runs it: the file dialog, the three panels after each kind of log,
// the boxes each failure shows and the panels it leaves, and the wait cursor.
#include <memory>
#include <string>

#include <QFileSystemModel>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "WindowTest.h"
#include "app/Application.h"
#include "app/OpenDialog.h"
#include "app/UnitZero.h"
#include "load/ErrorText.h"
#include "load/LoadLog.h"

using namespace Qt::StringLiterals;

namespace torvix::test {
namespace {

// What the load layer itself gives for `path`, on data areas of its own.
LoadResult Expected(const QString& path) {
    // Fresh data areas keep the expected result free of anything an earlier load left, so a window
    // that carried old entries over would differ from it.
    ProgramData data;
    LoadOptions options;
    // The square lines can hold fractions, so the expected text must use the same system separator
    // as the window.
    options.decimalSeparator = QLocale::system().decimalPoint().toStdString();
    return LoadLog(data, QFile::encodeName(path).toStdString(), options);
}

// Records the cursor the user sees each time a log file is opened.
class CursorWatchingFiles final : public FileOpener {
public:
    std::unique_ptr<ByteSource> Open(const std::string& path) const override {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        // With no override cursor set, the user sees the normal arrow; recording it makes a
        // missing wait cursor fail the comparison instead of going unnoticed.
        shapes.push_back(cursor != nullptr ? cursor->shape() : Qt::ArrowCursor);
        return SystemFiles().Open(path);
    }
    // Open() is const in the interface, so the record it adds to has to be mutable.
    mutable std::vector<Qt::CursorShape> shapes;
};

} // namespace

// Drives the load command through its button, with a scripted object standing in for the user at
// the dialogs. A test first tells dialogs_ which path to choose, then clicks; the command has run
// to its end when the click returns, so the panels and the recorded boxes can be read at once.
// Expected() gives the panels to compare with, from a separate load of the same file. The boxes
// and file dialogs recorded in dialogs_ add up over all loads of one test.
class TestWindowLoad : public QObject {
    Q_OBJECT

private:
    // The window is built on this same object, so what it shows during a click can be read here
    // afterwards.
    TScriptedDialogs& dialogs_ = SharedDialogs();
    std::unique_ptr<TFormZero> form_;
    // One folder serves the whole run, and files written by one test stay for the next. The names
    // used as missing files, such as absent.edi and inconnu, must therefore not be written by any
    // test.
    QTemporaryDir folder_;

    // Chooses `path` in the file dialog and clicks "Charger fichier EDI".
    void Load(const QString& path) {
        // The answer must be in place before the click, because the dialog opens and is answered
        // inside it.
        dialogs_.Choose(path);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
    }

    // A failing QCOMPARE returns from this helper only. The failure is recorded, but the calling
    // test goes on with its next line.
    void ComparePanels(const PanelLines& expected) {
        QCOMPARE(LinesOf(form_->MemoInfo), AsQt(expected.info));
        QCOMPARE(LinesOf(form_->MemoLocators), AsQt(expected.locators));
        QCOMPARE(LinesOf(form_->MemoWWL), AsQt(expected.squares));
    }

    QStringList AllPanels() const {
        return {form_->MemoInfo->toPlainText(), form_->MemoLocators->toPlainText(),
                form_->MemoWWL->toPlainText()};
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(folder_.isValid()); }
    void init() {
        // The dialogs outlive each window, so the answers and records of the previous test are
        // cleared before the new window is made.
        dialogs_.Reset();
        form_ = std::make_unique<TFormZero>(dialogs_);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    void cleanup() {
        // Checked while the count still belongs to this test; the next init() resets it.
        QCOMPARE(dialogs_.unanswered, 0);
        form_.reset();
    }

    void loadShowsWhatTheLoadLayerGives_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("lastSummaryLine");
        QTest::addColumn<QString>("firstLocator");
        QTest::newRow("crlf") << FixturePath("log-crlf.edi") << u"Nombre de Contact : 6"_s
                              << u"IO80WR"_s;
        QTest::newRow("utf8") << FixturePath("log-bom-utf8.edi") << u"Nombre de Contact : 6"_s
                              << u"IO80WR"_s;
        QTest::newRow("cp1252") << FixturePath("log-cp1252.edi") << u"Nombre de Contact : 6"_s
                                << u"IO80WR"_s;
        // The null last column tells the test to skip the first-locator check for this row.
        QTest::newRow("sample") << FixturePath("../../samples/exemple.edi")
                                << u"Nombre de Contact : 24"_s << QString();
    }
    void loadShowsWhatTheLoadLayerGives() {
        QFETCH(QString, path);
        QFETCH(QString, lastSummaryLine);
        QFETCH(QString, firstLocator);
        Load(path);
        QVERIFY(dialogs_.boxes.empty());
        ComparePanels(Expected(path).panels);

        const QStringList info = LinesOf(form_->MemoInfo);
        // The summary has the same 24 lines for logs of 6 and of 24 contacts: the path comes
        // first, an empty line second and the contact count last.
        QCOMPARE(info.size(), 24);
        QCOMPARE(info.front(), path);
        QCOMPARE(info.at(1), QString());
        QCOMPARE(info.back(), lastSummaryLine);
        if (!firstLocator.isNull()) {
            QCOMPARE(LinesOf(form_->MemoLocators).front(), firstLocator);
        }
        QVERIFY(LinesOf(form_->MemoWWL).back().startsWith(u"Total : "_s));
        QCOMPARE(form_->OpenDialogEDI->FileName(), path);
    }

    // Non-ASCII header text reaches the panel as the characters the log means.
    void textIsShownDecoded() {
        Load(FixturePath("log-cp1252.edi"));
        const QString cp1252 = form_->MemoInfo->toPlainText();
        Load(FixturePath("log-bom-utf8.edi"));
        const QString utf8 = form_->MemoInfo->toPlainText();
        QVERIFY(!cp1252.contains(QChar::ReplacementCharacter));
        QVERIFY(!utf8.contains(QChar::ReplacementCharacter));
        // This catches the opposite mistake to a replacement character: UTF-8 bytes read as a
        // one-byte code page. "é" would then arrive as "Ã©", which holds none of the three
        // letters.
        QVERIFY(cp1252.contains(u'é') || cp1252.contains(u'è') || cp1252.contains(u'ç'));
        QVERIFY(utf8.contains(u'é') || utf8.contains(u'è') || utf8.contains(u'ç'));
    }

    void cancellingLeavesThePanelsAsTheyWere() {
        Load(FixturePath("log-crlf.edi"));
        // The extra line marks the panel. A command that reloaded the old file after Cancel would
        // wipe it, and the comparison below would fail.
        form_->MemoLocators->appendPlainText(u"typed by the user"_s);
        const QStringList before = AllPanels();
        dialogs_.Cancel();
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QCOMPARE(dialogs_.fileDialogs.size(), std::size_t{2});
        QCOMPARE(AllPanels(), before);
        QVERIFY(dialogs_.boxes.empty());
        // A cancelled dialog must not clear the remembered path.
        QCOMPARE(form_->OpenDialogEDI->FileName(), FixturePath("log-crlf.edi"));
    }

    void aSecondSmallerLogReplacesTheFirst() {
        // The locators are written out of order, JO20XA before JN18AB, so the sorted panel below
        // cannot be a mere copy of the file's order.
        const QString small = WriteFile(folder_, u"small.edi"_s, EdiLog("2", {"JO20XA", "JN18AB"}));
        Load(FixturePath("log-crlf.edi"));
        form_->MemoInfo->appendPlainText(u"typed by the user"_s);
        form_->MemoWWL->appendPlainText(u"typed by the user"_s);
        Load(small);
        ComparePanels(Expected(small).panels);
        QCOMPARE(LinesOf(form_->MemoInfo).back(), u"Nombre de Contact : 2"_s);
        QCOMPARE(LinesOf(form_->MemoLocators), (QStringList{u"JN18AB"_s, u"JO20XA"_s}));
        // Each square is the first five characters of a locator: JN18AB counts for JN18A and
        // JO20XA for JO20X. An empty line separates the squares from the total, 1 + 1 = 2.
        QCOMPARE(LinesOf(form_->MemoWWL),
                 (QStringList{u"1 x JN18A"_s, u"1 x JO20X"_s, QString(), u"Total : 2"_s}));
    }

    // The "Erreur" box: a failed read, a file without QSO section, too many QSOs. Each load comes
    // after a good one, so the panels show that nothing of the earlier log is left.
    void errorBoxAndThePanelsItLeaves_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("io: no such file")
            << folder_.filePath(u"absent.edi"_s) << QString::fromUtf8(kIoErrorText);
        // A missing folder must give the same text as a missing file.
        QTest::newRow("io: no such folder")
            << folder_.filePath(u"absent/journal.edi"_s) << QString::fromUtf8(kIoErrorText);
        QTest::newRow("no-section")
            << FixturePath("error-no-section.edi") << QString::fromStdString(NoSectionMessage());
        QTest::newRow("too-many") << FixturePath("error-too-many.edi")
                                  << QString::fromStdString(TooManyQsosMessage(1'000'001));
    }
    void errorBoxAndThePanelsItLeaves() {
        QFETCH(QString, path);
        QFETCH(QString, text);
        Load(FixturePath("log-crlf.edi"));
        Load(path);
        // The count covers both loads, so it also shows that the good load raised no box.
        QCOMPARE(dialogs_.boxes.size(), std::size_t{1});
        const TScriptedDialogs::BoxSeen& box = dialogs_.boxes.front();
        QCOMPARE(box.caption, u"Erreur"_s);
        QCOMPARE(box.text, text);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.textFormat, Qt::PlainText);
        QVERIFY(box.onlyOk);
        QVERIFY(!box.hasOwner);

        // LoadLog returns panels along with a failure, so the window is held to the same content
        // after an error as after a success.
        ComparePanels(Expected(path).panels);
        const QStringList info = LinesOf(form_->MemoInfo);
        QCOMPARE(info.front(), path);
        QCOMPARE(info.back(), u"Nombre de Contact : 0"_s);
        QCOMPARE(LinesOf(form_->MemoLocators), QStringList());
        // Even with no contact the square panel keeps its closing lines, the empty one and the
        // total of 0.
        QCOMPARE(LinesOf(form_->MemoWWL), (QStringList{QString(), u"Total : 0"_s}));
    }

    // Enter and Esc both close the box with its one button.
    void errorBoxClosesWithEnterAndEsc_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void errorBoxClosesWithEnterAndEsc() {
        QFETCH(int, key);
        bool closedByOk = false;
        dialogs_.inspectBox = [&](QMessageBox& box) {
            // exec() blocks, so the key press is queued first and delivered once the box runs its
            // own event loop. With the box as context, the call is dropped if the box is destroyed
            // before.
            QTimer::singleShot(0, &box,
                               [&box, key] { QTest::keyClick(&box, static_cast<Qt::Key>(key)); });
            box.exec();
            // Qt treats the only button of a message box as its escape button, so Esc reports the
            // same clicked button as Enter.
            closedByOk = box.clickedButton() == box.button(QMessageBox::Ok);
        };
        Load(folder_.filePath(u"absent.edi"_s));
        QVERIFY(closedByOk);
    }

    // A count that does not convert escapes the load command and reaches the application's
    // standard error box; the event loop goes on and the next load works.
    void badCountReachesTheStandardErrorBox_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("blank before the bracket")
            << FixturePath("error-count-blank.edi")
            << u"'45 ' n'est pas une valeur entière correcte."_s;
        // The brackets reach the message as part of the count. A box that read its text as rich
        // text would show a bold 9 without the tags.
        QTest::newRow("markup is shown as it is")
            << WriteFile(folder_, u"markup.edi"_s, EdiLog("<b>9</b>", {"JN18AB"}))
            << u"'<b>9</b>' n'est pas une valeur entière correcte."_s;
    }
    void badCountReachesTheStandardErrorBox() {
        QFETCH(QString, path);
        QFETCH(QString, text);
        Load(FixturePath("log-crlf.edi"));
        Load(path);
        QCOMPARE(dialogs_.boxes.size(), std::size_t{1});
        const TScriptedDialogs::BoxSeen& box = dialogs_.boxes.front();
        // The caption is the application's title and not "Erreur", which tells this box from the
        // one the load command shows itself.
        QCOMPARE(box.caption, ApplicationTitle(QCoreApplication::applicationFilePath()));
        QCOMPARE(box.caption, u"test_window_load"_s);
        QCOMPARE(box.text, text);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.textFormat, Qt::PlainText);
        QVERIFY(box.onlyOk);

        // The command stops at the count, after the path and the empty line are in the panel.
        // Unlike the "Erreur" cases, no contact line and no total follow.
        QCOMPARE(LinesOf(form_->MemoInfo), (QStringList{path, QString()}));
        QCOMPARE(LinesOf(form_->MemoLocators), QStringList());
        QCOMPARE(LinesOf(form_->MemoWWL), QStringList());
        // The wait cursor must be taken back on this way out too, although the error leaves the
        // command early.
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);

        Load(FixturePath("log-crlf.edi"));
        QCOMPARE(dialogs_.boxes.size(), std::size_t{1});
        ComparePanels(Expected(FixturePath("log-crlf.edi")).panels);
    }

    void waitCursorWhileTheLogIsRead() {
        // Declared before the window that reads through it, so it is destroyed after that window.
        CursorWatchingFiles files;
        TFormZero form(dialogs_, files);
        // One log loads and the other ends in an error, so the cursor is checked on both ways out
        // of the command.
        for (const char* fixture : {"log-crlf.edi", "error-count-blank.edi"}) {
            files.shapes.clear();
            dialogs_.Choose(FixturePath(fixture));
            // This second window is not shown, so the button is clicked directly and not through a
            // mouse event.
            form.Button1->click();
            // Without this check the loop below would pass on an empty list, when no file was
            // opened at all.
            QVERIFY(!files.shapes.empty());
            for (const Qt::CursorShape shape : files.shapes) {
                QCOMPARE(shape, Qt::WaitCursor);
            }
            QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        }
    }

    void fileDialogIsPreparedAndRemembersTheLastPath() {
        Load(FixturePath("log-crlf.edi"));
        dialogs_.Cancel();
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        Load(FixturePath("log-lf.edi"));
        QCOMPARE(dialogs_.fileDialogs.size(), std::size_t{3});

        for (const TScriptedDialogs::FileDialogSeen& seen : dialogs_.fileDialogs) {
            QCOMPARE(seen.nameFilters, QStringList{u"Fichiers .EDI (*.EDI)"_s});
            QCOMPARE(seen.defaultSuffix, u"Edi"_s);
            QCOMPARE(seen.acceptMode, QFileDialog::AcceptOpen);
            // AnyFile lets the user accept a name that does not exist; the load then reports the
            // failure, not the dialog.
            QCOMPARE(seen.fileMode, QFileDialog::AnyFile);
            // Qt's own dialog is used, which is what lets the other tests reach its file model and
            // its French button texts.
            QVERIFY(seen.options.testFlag(QFileDialog::DontUseNativeDialog));
            QVERIFY(seen.options.testFlag(QFileDialog::HideNameFilterDetails));
            QVERIFY(seen.owner == form_.get());
            const QRect area = form_->screen()->availableGeometry();
            QCOMPARE(seen.frame.center().x(), area.center().x());
            // The dialog leaves a third of the free height above it: with 1000 pixels available
            // and a height of 400, its top is at 200. One pixel is allowed for rounding.
            QVERIFY(qAbs(seen.frame.top() - (area.height() - seen.frame.height()) / 3) <= 1);
        }
        // The first run offers no file; later runs offer the last file chosen, in its folder,
        // also after a cancelled run.
        const QFileInfo first(FixturePath("log-crlf.edi"));
        // value(0) gives an empty string when nothing is selected, so an empty selection passes
        // without an index error.
        QVERIFY(dialogs_.fileDialogs[0].selectedBefore.value(0) != first.absoluteFilePath());
        // Run 1 follows the first load and run 2 follows the cancelled one. Both must offer
        // log-crlf.edi, since log-lf.edi is chosen only as the answer to run 2.
        for (const std::size_t run : {std::size_t{1}, std::size_t{2}}) {
            QCOMPARE(dialogs_.fileDialogs[run].selectedBefore,
                     QStringList{first.absoluteFilePath()});
            QCOMPARE(dialogs_.fileDialogs[run].directory, first.absolutePath());
        }
    }

    void fileDialogShowsEdiFilesInAnyCase() {
        QTemporaryDir logs;
        // Three names differ in the case of their suffix and must be listed. The others have
        // another suffix, ".edi" in the middle only, or none.
        for (const char* name : {"a.edi", "b.EDI", "c.Edi", "d.txt", "e.edi.bak", "f"}) {
            WriteFile(logs, QString::fromUtf8(name), "[REG1TEST;1]\r\n");
        }
        bool inspected = false;
        // The hook runs while the dialog is open, inside the click below, so the local variables
        // it refers to are still alive.
        dialogs_.inspectFileDialog = [&](QFileDialog& dialog) {
            dialog.setDirectory(logs.path());
            auto* model = dialog.findChild<QFileSystemModel*>();
            QVERIFY(model != nullptr);
            const QModelIndex root = model->index(logs.path());
            // The folder is read in the background; the list settles on the matching files.
            const auto shown = [&] {
                QStringList names;
                for (int row = 0; row < model->rowCount(root); ++row) {
                    names << model->index(row, 0, root).data().toString();
                }
                // Sorting makes the comparison independent of the order in which the model lists
                // the files.
                names.sort();
                return names;
            };
            QTRY_COMPARE(shown(), (QStringList{u"a.edi"_s, u"b.EDI"_s, u"c.Edi"_s}));
            inspected = true;
        };
        dialogs_.Cancel();
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        // A failed check inside the hook leaves the hook only, and a hook that is not called
        // checks nothing; the flag catches both.
        QVERIFY(inspected);
    }

    // A name typed without extension gets ".Edi"; a name that does not exist is still taken,
    // and the load reports that it cannot read it.
    void typedNamesAreTakenAsTheDialogCompletesThem() {
        // The file is named with the exact suffix the dialog adds. On a file system that tells
        // letter case apart, journal.edi would not be found.
        const QString journal = WriteFile(folder_, u"journal.Edi"_s, EdiLog("1", {"JN18AB"}));
        Load(folder_.filePath(u"journal"_s));
        QVERIFY(dialogs_.boxes.empty());
        QCOMPARE(LinesOf(form_->MemoInfo).front(), journal);
        QCOMPARE(LinesOf(form_->MemoLocators), QStringList{u"JN18AB"_s});

        Load(folder_.filePath(u"inconnu"_s));
        // The first load raised no box, so this one belongs to the missing file.
        QCOMPARE(dialogs_.boxes.size(), std::size_t{1});
        QCOMPARE(dialogs_.boxes.front().text, QString::fromUtf8(kIoErrorText));
        QCOMPARE(LinesOf(form_->MemoInfo).front(), folder_.filePath(u"inconnu.Edi"_s));
    }

    // The square panel's decimal separator is the user's, read from the locale at start-up; Qt's
    // own dialogs speak French, as the program does, whatever the locale.
    void userSettingsAreTheUsers_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("squareLine");
        // The value is five thirds in 15 significant digits. Only a fraction shows the separator;
        // a whole number would read the same in both locales.
        QTest::newRow("French") << u"fr_FR.UTF-8"_s << u"1,66666666666667 x JN18J"_s;
        QTest::newRow("C") << u"C"_s << u"1.66666666666667 x JN18J"_s;
    }
    void userSettingsAreTheUsers() {
        QFETCH(QString, lang);
        QFETCH(QString, squareLine);
        const QString log = WriteFile(folder_, u"four.edi"_s, EdiLog("2", {"JN18", "JN18AB"}));
        // The locale is read when the program starts, so each one needs a process of its own.
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL and LC_NUMERIC take precedence over LANG. Left in place, either could decide the
        // separator and hide the value under test.
        environment.remove(u"LC_ALL"_s);
        environment.remove(u"LC_NUMERIC"_s);
        environment.insert(u"LANG"_s, lang);
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(TORVIX_WINDOW_PROBE), {u"--log"_s, log, u"--print-squares"_s});
        // Waits up to two minutes; a probe that could not be started fails here as well.
        QVERIFY(probe.waitForFinished(120'000));
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        QCOMPARE(probe.exitCode(), 0);
        // The prefix and the line end make this match a whole line, so a number with more digits
        // does not pass as a part of it.
        QVERIFY2(out.contains(u"square\t"_s + squareLine + u'\n'), qPrintable(out));
        QVERIFY2(out.contains(u"square\tTotal : 1\n"_s), qPrintable(out));
        // The same French button texts are expected in both rows, under the C locale too.
        QVERIFY2(out.contains(u"dialog\t&Ouvrir\tAnnuler\n"_s), qPrintable(out));
    }
};

} // namespace torvix::test

TORVIX_WINDOW_TEST_MAIN(torvix::test::TestWindowLoad)
#include "test_window_load.moc"
