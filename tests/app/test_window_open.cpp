// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a log without the file dialog: a file on the program's command line and a file dropped
// on the window load as the load command does after the file's choice (the same panels, the same
// boxes); and the command line itself: the file, help, version, usage errors.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include "WindowTest.h"
#include "app/Application.h"
#include "app/MapSite.h"
#include "app/OpenDialog.h"
#include "app/StartUp.h"
#include "app/StartingLoad.h"
#include "app/UnitZero.h"
#include "load/ErrorText.h"
#include "load/LoadLog.h"

using namespace Qt::StringLiterals;

namespace torvix::test {
namespace {

// What the load layer itself gives for `path`, on data areas of its own.
LoadResult Expected(const QString& path) {
    ProgramData data;
    LoadOptions options;
    options.decimalSeparator = QLocale::system().decimalPoint().toStdString();
    return LoadLog(data, QFile::encodeName(path).toStdString(), options);
}

// What a load left on the screen: the three panels and the boxes it ran.
struct Shown {
    QStringList info, locators, squares, boxes;
    bool operator==(const Shown&) const = default;
};

Shown ShownBy(const TFormZero& form, const TScriptedDialogs& dialogs) {
    Shown shown{LinesOf(form.MemoInfo), LinesOf(form.MemoLocators), LinesOf(form.MemoWWL), {}};
    for (const TScriptedDialogs::BoxSeen& box : dialogs.boxes) {
        shown.boxes << box.caption + u'\t' + box.text;
    }
    return shown;
}

char* toString(const Shown& shown) {
    return QTest::toString(QStringList{shown.info.join(u'|'), shown.locators.join(u'|'),
                                       shown.squares.join(u'|'), shown.boxes.join(u'|')}
                               .join(u"\n  "_s));
}

// Drag data as a file manager offers it: the files' URLs, and their paths as text.
std::unique_ptr<QMimeData> FileDrag(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    QStringList paths;
    for (const QUrl& url : urls) {
        paths << url.toString();
    }
    data->setText(paths.join(u'\n'));
    return data;
}

constexpr Qt::DropActions kActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

constexpr int kPageTimeout = 60'000; // only to stop a hang

// Opens files as the system does, but only once let: a load waits at its first file until then.
class GatedFiles final : public FileOpener {
public:
    void Let() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        let_.notify_all();
    }
    std::unique_ptr<ByteSource> Open(const std::string& path) const override {
        std::unique_lock lock(mutex_);
        let_.wait(lock, [this] { return open_; });
        return SystemFiles().Open(path);
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable let_;
    bool open_ = false;
};

// What the map page shows of its log, once it shows one (or says it has none).
constexpr char16_t kPageShows[] =
    uR"JS(document.body.dataset.state === 'loading' ? '' : [document.body.dataset.state,
    document.getElementById('station-call').textContent,
    document.getElementById('log-file').textContent,
    document.querySelectorAll('#squares .square').length].join('|'))JS";

QString PageShows(QWebEnginePage& page) {
    QString shows;
    RunUntilScript(
        page, QString::fromUtf16(kPageShows),
        [&shows](const QVariant& value) {
            shows = value.toString();
            return !shows.isEmpty();
        },
        kPageTimeout);
    return shows;
}

} // namespace

class TestWindowOpen : public QObject {
    Q_OBJECT

private:
    TScriptedDialogs& dialogs_ = SharedDialogs();
    std::unique_ptr<TFormZero> form_;
    QTemporaryDir folder_;

    // A drag of `data` over the window to `point` (in the window's coordinates), then dropped
    // there, delivered to the window as the window system delivers it, so that Qt picks the
    // widget that gets it. Returns the action the drop was taken as, IgnoreAction when refused.
    Qt::DropAction Drop(const QMimeData& data, QPoint point, Qt::DropActions actions = kActions) {
        QWindow* window = form_->windowHandle();
        QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        if (enter.isAccepted()) {
            QCoreApplication::sendEvent(window, &move);
        }
        if (!enter.isAccepted() || !move.isAccepted()) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(window, &leave);
            return Qt::IgnoreAction;
        }
        QDropEvent drop(QPointF(point), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }

    QPoint CentreOf(const QWidget* widget) const {
        return widget->mapTo(form_.get(), widget->rect().center());
    }

    // Runs the probe (the program's real start-up) with a file on its command line, in
    // `folder`; returns what it printed.
    QString RunWithFile(const QString& file, const QString& folder) {
        QProcess probe;
        probe.setWorkingDirectory(folder);
        probe.start(QStringLiteral(TORVIX_WINDOW_PROBE), {u"--open"_s, file, u"--print-panels"_s});
        if (!probe.waitForFinished(120'000) || probe.exitCode() != 0) {
            qWarning("the probe failed: %s", probe.readAllStandardError().constData());
            return {};
        }
        return QString::fromUtf8(probe.readAllStandardOutput());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(folder_.isValid()); }
    void init() {
        dialogs_.Reset();
        form_ = std::make_unique<TFormZero>(dialogs_);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    void cleanup() {
        QCOMPARE(dialogs_.unanswered, 0);
        form_.reset();
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("error");
        const int run = int(CommandLine::Action::Run);
        const int help = int(CommandLine::Action::Help);
        const int version = int(CommandLine::Action::Version);
        const int usage = int(CommandLine::Action::UsageError);
        const QString here = QDir::currentPath();
        const QStringList none;
        QTest::newRow("nothing") << QStringList() << run << none << QString();
        QTest::newRow("absolute file")
            << QStringList{u"/logs/a.edi"_s} << run << QStringList{u"/logs/a.edi"_s} << QString();
        QTest::newRow("relative file, made absolute")
            << QStringList{u"logs/../a.EDI"_s} << run << QStringList{here + u"/a.EDI"_s}
            << QString();
        QTest::newRow("a file that starts with a dash, after --")
            << QStringList{u"--"_s, u"-a.edi"_s} << run << QStringList{here + u"/-a.edi"_s}
            << QString();
        QTest::newRow("-h") << QStringList{u"-h"_s} << help << none << QString();
        QTest::newRow("--help after a file")
            << QStringList{u"a.edi"_s, u"--help"_s} << help << none << QString();
        QTest::newRow("--version") << QStringList{u"--version"_s} << version << none << QString();
        QTest::newRow("the bands of one station, in their order")
            << QStringList{u"b.edi"_s, u"/logs/a.edi"_s} << run
            << QStringList{here + u"/b.edi"_s, u"/logs/a.edi"_s} << QString();
        QTest::newRow("unknown option") << QStringList{u"--json"_s, u"a.edi"_s} << usage << none
                                        << u"option inconnue : --json"_s;
        QTest::newRow("standard input")
            << QStringList{u"-"_s} << usage << none << u"option inconnue : -"_s;
        QTest::newRow("an option for Qt") << QStringList{u"-platform"_s, u"xcb"_s} << usage << none
                                          << u"option inconnue : -platform"_s;
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QStringList, files);
        QFETCH(QString, error);
        const CommandLine command = ParseCommandLine(arguments);
        QCOMPARE(int(command.action), action);
        QCOMPARE(command.files, files);
        QCOMPARE(command.error, error);
    }

    // The program itself answers --help, --version and usage errors before any window, as a
    // command does: on its output, with its exit status.
    void programAnswersItsCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << HelpText() << QString();
        QTest::newRow("--version") << QStringList{u"--version"_s} << 0
                                   << u"Torvix_Statistiques " TORVIX_VERSION "\n"_s << QString();
        QTest::newRow("an unknown option")
            << QStringList{u"a.edi"_s, u"--json"_s} << 2 << QString()
            << u"Torvix_Statistiques: option inconnue : --json\nEssayez « Torvix_Statistiques "
               "--help ».\n"_s;
    }
    void programAnswersItsCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"DISPLAY"_s); // none is needed
        environment.remove(u"WAYLAND_DISPLAY"_s);
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TORVIX_PROGRAM), arguments);
        QVERIFY(program.waitForFinished(60'000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), status);
        QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), out);
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()), err);
    }

    // LoadFile, which the command line and a drop use, gives what the load command gives after
    // the same file's choice in the dialog, boxes included, and the dialog starts from it.
    void loadFileIsTheLoadCommand_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("log") << FixturePath("log-crlf.edi");
        QTest::newRow("Windows-1252") << FixturePath("log-cp1252.edi");
        QTest::newRow("no QSO section") << FixturePath("error-no-section.edi");
        QTest::newRow("too many QSOs") << FixturePath("error-too-many.edi");
        QTest::newRow("count not a number") << FixturePath("error-count-blank.edi");
        QTest::newRow("no such file") << folder_.filePath(u"absent.edi"_s);
    }
    void loadFileIsTheLoadCommand() {
        QFETCH(QString, path);
        dialogs_.Choose(path);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        const Shown chosen = ShownBy(*form_, dialogs_);
        QVERIFY(!chosen.info.isEmpty());

        dialogs_.Reset();
        TFormZero other(dialogs_);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        TApplication::Instance().RunHandler([&] { other.LoadFile(path); });
        QCOMPARE(ShownBy(other, dialogs_), chosen);
        QCOMPARE(other.OpenDialogEDI->FileName(), path);
        QVERIFY(dialogs_.fileDialogs.empty());
    }

    // The real start-up with a file on the command line, relative or not: once the window
    // shows, the file's panels, or its box and the panels it leaves.
    void fileOnTheCommandLine_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("box");
        const QString fixtures = QFileInfo(FixturePath("log-crlf.edi")).absolutePath();
        QTest::newRow("absolute") << FixturePath("log-crlf.edi") << folder_.path() << QString();
        QTest::newRow("relative") << u"log-cp1252.edi"_s << fixtures << QString();
        QTest::newRow("no QSO section")
            << u"error-no-section.edi"_s << fixtures
            << u"Erreur\t"_s + QString::fromStdString(NoSectionMessage());
        QTest::newRow("no such file")
            << u"absent.edi"_s << folder_.path() << u"Erreur\t"_s + QString::fromUtf8(kIoErrorText);
    }
    void fileOnTheCommandLine() {
        QFETCH(QString, file);
        QFETCH(QString, folder);
        QFETCH(QString, box);
        const QString out = RunWithFile(file, folder);
        const QString path = QDir(folder).absoluteFilePath(file);
        const PanelLines panels = Expected(path).panels;
        QString expected = u"shown\n"_s;
        if (!box.isEmpty()) {
            expected += u"box\t"_s + box + u'\n';
        }
        for (const auto& [kind, lines] :
             {std::pair{u"info"_s, &panels.info}, std::pair{u"locator"_s, &panels.locators},
              std::pair{u"square"_s, &panels.squares}}) {
            for (const QString& line : AsQt(*lines)) {
                expected += kind + u'\t' + line + u'\n';
            }
        }
        QCOMPARE(out, expected);
    }

    // The command line's logs load while the window and its page start, and show as LoadFiles
    // shows them: the panels, the boxes, the map page. The page, which asks for its data before
    // the load ends, waits for that load's document, made once, and needs not ask again; a load
    // that ends before the window is made shows alike.
    void startingLoadShowsAsLoadFiles_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("endsFirst");
        QTest::newRow("a log") << QStringList{FixturePath("log-crlf.edi")} << 0 << false;
        QTest::newRow("a log, its load ended before the window")
            << QStringList{FixturePath("log-crlf.edi")} << 0 << true;
        QTest::newRow("a station's bands")
            << QStringList{FixturePath("station-144.edi"), FixturePath("station-432.edi")} << 0
            << false;
        QTest::newRow("two logs of one band")
            << QStringList{FixturePath("log-crlf.edi"), FixturePath("log-lf.edi")} << 1 << false;
        QTest::newRow("no QSO section")
            << QStringList{FixturePath("error-no-section.edi")} << 1 << false;
        QTest::newRow("count not a number")
            << QStringList{FixturePath("error-count-blank.edi")} << 1 << false;
        QTest::newRow("no such file")
            << QStringList{folder_.filePath(u"absent.edi"_s)} << 1 << false;
    }
    void startingLoadShowsAsLoadFiles() {
        QFETCH(QStringList, paths);
        QFETCH(int, boxes);
        QFETCH(bool, endsFirst);
        form_.reset();
        GatedFiles files;
        const auto let = qScopeGuard([&files] { files.Let(); }); // a failure must not hang
        std::unique_ptr<TStartingLoad> load = TFormZero::StartLoading(paths, files);
        if (endsFirst) {
            files.Let();
            QVERIFY(RunUntil([&load] { return load->Done(); }, kPageTimeout));
        }
        TFormZero form(dialogs_);
        int dataAsked = 0;
        connect(&form.MapSite(), &TMapSite::RequestAnswered, &form,
                [&dataAsked](const QUrl& url, bool) {
                    dataAsked += url.path().endsWith(u"/donnees.json"_s) ? 1 : 0;
                });
        QSignalSpy made(&form.MapSite(), &TMapSite::DataMade);
        form.show();
        form.ShowWhenLoaded(std::move(load));
        if (!endsFirst) {
            QVERIFY(RunUntil([&dataAsked] { return dataAsked == 1; }, kPageTimeout));
            // Meanwhile the window is busy: the load command does nothing, the page waits.
            QTest::mouseClick(form.Button1, Qt::LeftButton);
            QVERIFY(dialogs_.fileDialogs.empty());
            QCOMPARE(LinesOf(form.MemoInfo), QStringList());
            QCOMPARE(
                Evaluate(*form.WebBrowser1->page(), u"document.body.dataset.state"_s).toString(),
                u"loading"_s);
            files.Let();
        }
        const QString pageShows = PageShows(*form.WebBrowser1->page());
        QVERIFY(
            RunUntil([&] { return dialogs_.boxes.size() == std::size_t(boxes); }, kPageTimeout));
        QTest::qWait(200); // a second request would come by now
        const Shown shown = ShownBy(form, dialogs_);
        QCOMPARE(dataAsked, 1);
        QCOMPARE(made.size(), 1);

        dialogs_.Reset();
        TFormZero other(dialogs_);
        other.show();
        TApplication::Instance().RunHandler([&] { other.LoadFiles(paths); });
        QCOMPARE(ShownBy(other, dialogs_), shown);
        QCOMPARE(PageShows(*other.WebBrowser1->page()), pageShows);
        QCOMPARE(form.OpenDialogEDI->FileName(), other.OpenDialogEDI->FileName());
    }

    // A log dropped anywhere on the window, even on the map pane or a panel that takes text,
    // loads as if chosen; the map pane does not open the file itself.
    void dropOnTheWindow_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("summary panel") << u"MemoInfo"_s;
        QTest::newRow("square panel") << u"MemoWWL"_s;
        QTest::newRow("map pane") << u"WebBrowser1"_s;
        QTest::newRow("address box") << u"ComboBoxURL"_s;
        QTest::newRow("logo") << u"Image1"_s;
    }
    void dropOnTheWindow() {
        QFETCH(QString, where);
        const QString path = FixturePath("log-crlf.edi");
        const auto* target = form_->findChild<QWidget*>(where);
        QVERIFY(target != nullptr);
        const QUrl mapPage = form_->WebBrowser1->url();
        const QString address = form_->ComboBoxURL->currentText();
        QCOMPARE(Drop(*FileDrag({QUrl::fromLocalFile(path)}), CentreOf(target)), Qt::CopyAction);
        QTRY_COMPARE(LinesOf(form_->MemoInfo).value(0), path);
        const PanelLines panels = Expected(path).panels;
        QCOMPARE(ShownBy(*form_, dialogs_),
                 (Shown{AsQt(panels.info), AsQt(panels.locators), AsQt(panels.squares), {}}));
        QCOMPARE(form_->OpenDialogEDI->FileName(), path);
        QCOMPARE(form_->WebBrowser1->url(), mapPage);
        QCOMPARE(form_->ComboBoxURL->currentText(), address);
        QVERIFY(dialogs_.fileDialogs.empty());
    }

    // A log that fails gives its box, as after the dialog; a later drop replaces it.
    void droppedLogThatFailsShowsItsBox() {
        QCOMPARE(Drop(*FileDrag({QUrl::fromLocalFile(FixturePath("log-crlf.edi"))}),
                      CentreOf(form_->MemoLocators)),
                 Qt::CopyAction);
        QTRY_VERIFY(!LinesOf(form_->MemoLocators).isEmpty());
        const QString bad = FixturePath("error-no-section.edi");
        QCOMPARE(Drop(*FileDrag({QUrl::fromLocalFile(bad)}), CentreOf(form_->MemoLocators)),
                 Qt::CopyAction);
        QTRY_COMPARE(dialogs_.boxes.size(), std::size_t{1});
        QCOMPARE(dialogs_.boxes.front().caption, u"Erreur"_s);
        QCOMPARE(dialogs_.boxes.front().text, QString::fromStdString(NoSectionMessage()));
        QCOMPARE(LinesOf(form_->MemoInfo), AsQt(Expected(bad).panels.info));
        QCOMPARE(LinesOf(form_->MemoLocators), QStringList());
    }

    // Only local files are taken: not a folder, even beside a log, a web address or text.
    void dropsThatAreRefused_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        const QUrl log = QUrl::fromLocalFile(FixturePath("log-crlf.edi"));
        QTest::newRow("a log and a folder")
            << QList<QUrl>{log, QUrl::fromLocalFile(folder_.path())} << QString();
        QTest::newRow("a folder") << QList<QUrl>{QUrl::fromLocalFile(folder_.path())} << QString();
        QTest::newRow("a web address")
            << QList<QUrl>{QUrl(u"http://qso-map.localhost/journal.edi"_s)} << QString();
        QTest::newRow("text") << QList<QUrl>() << FixturePath("log-crlf.edi");
    }
    void dropsThatAreRefused() {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        std::unique_ptr<QMimeData> data = FileDrag(urls);
        if (urls.isEmpty()) {
            data->setText(text);
        }
        // On the logo, which takes no drop of its own.
        QCOMPARE(Drop(*data, CentreOf(form_->Image1)), Qt::IgnoreAction);
        QTest::qWait(100);
        QCOMPARE(LinesOf(form_->MemoInfo), QStringList());
        QVERIFY(dialogs_.boxes.empty());
    }

    // Files that are not one log, dropped on a panel that takes text or on the map pane, leave
    // every panel as it was: their names are not pasted in.
    void refusedDropsLeaveThePanelsAlone_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("target");
        const QList<QUrl> two{QUrl::fromLocalFile(FixturePath("log-crlf.edi")),
                              QUrl::fromLocalFile(folder_.path())};
        const QList<QUrl> folder{QUrl::fromLocalFile(folder_.path())};
        for (const char* target : {"MemoInfo", "MemoLocators", "MemoWWL", "WebBrowser1"}) {
            QTest::addRow("a log and a folder on %s", target) << two << QString::fromLatin1(target);
            QTest::addRow("a folder on %s", target) << folder << QString::fromLatin1(target);
        }
    }
    void refusedDropsLeaveThePanelsAlone() {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, target);
        const QList<QPlainTextEdit*> panels{form_->MemoInfo, form_->MemoLocators, form_->MemoWWL};
        for (QPlainTextEdit* panel : panels) {
            panel->setPlainText(panel->objectName());
        }
        const std::unique_ptr<QMimeData> data = FileDrag(urls);
        const auto* widget = form_->findChild<QWidget*>(target);
        QVERIFY(widget != nullptr);
        QCOMPARE(Drop(*data, CentreOf(widget)), Qt::IgnoreAction);
        QTest::qWait(100);
        for (const QPlainTextEdit* panel : panels) {
            QCOMPARE(panel->toPlainText(), panel->objectName());
        }
        QVERIFY(dialogs_.boxes.empty());
    }

    // Two logs dropped together are taken as the bands of one station; two of one band are not,
    // and their box names them, wherever they are dropped, the panels left as they were.
    void twoLogsOfOneBandAreRefusedInABox_data() {
        QTest::addColumn<QString>("target");
        for (const char* target : {"MemoInfo", "MemoWWL", "WebBrowser1"}) {
            QTest::newRow(target) << QString::fromLatin1(target);
        }
    }
    void twoLogsOfOneBandAreRefusedInABox() {
        QFETCH(QString, target);
        const QList<QPlainTextEdit*> panels{form_->MemoInfo, form_->MemoLocators, form_->MemoWWL};
        for (QPlainTextEdit* panel : panels) {
            panel->setPlainText(panel->objectName());
        }
        const std::unique_ptr<QMimeData> data =
            FileDrag({QUrl::fromLocalFile(FixturePath("log-crlf.edi")),
                      QUrl::fromLocalFile(FixturePath("log-lf.edi"))});
        QCOMPARE(Drop(*data, CentreOf(form_->findChild<QWidget*>(target))), Qt::CopyAction);
        QTRY_COMPARE(dialogs_.boxes.size(), std::size_t{1});
        QCOMPARE(dialogs_.boxes.front().caption, u"Erreur"_s);
        const QString text = dialogs_.boxes.front().text;
        QVERIFY2(text.contains(u"• log-crlf.edi : F6KXX, 06/09/2025, 145 MHz"_s) &&
                     text.contains(u"• log-lf.edi : F6KXX, 06/09/2025, 145 MHz"_s),
                 qPrintable(text));
        for (const QPlainTextEdit* panel : panels) {
            QCOMPARE(panel->toPlainText(), panel->objectName());
        }
    }

    // The file is read, never moved: a drop as a move would have the file manager delete it.
    void dropIsACopyOrALinkNeverAMove_data() {
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("taken");
        QTest::newRow("copy or move")
            << int(Qt::CopyAction | Qt::MoveAction) << int(Qt::CopyAction);
        QTest::newRow("link or move")
            << int(Qt::LinkAction | Qt::MoveAction) << int(Qt::LinkAction);
        QTest::newRow("move only") << int(Qt::MoveAction) << int(Qt::IgnoreAction);
    }
    void dropIsACopyOrALinkNeverAMove() {
        QFETCH(int, offered);
        QFETCH(int, taken);
        const QString path = FixturePath("log-crlf.edi");
        QCOMPARE(int(Drop(*FileDrag({QUrl::fromLocalFile(path)}), CentreOf(form_->MemoInfo),
                          Qt::DropActions(offered))),
                 taken);
        if (taken != int(Qt::IgnoreAction)) {
            QTRY_COMPARE(LinesOf(form_->MemoInfo).value(0), path);
        } else {
            QTest::qWait(100);
            QCOMPARE(LinesOf(form_->MemoInfo), QStringList());
        }
    }

    // A drag of text, not of a file, still goes where it would: into the address box.
    void textStillDropsIntoTheAddressBox() {
        QMimeData data;
        data.setText(u"http://example.invalid/"_s);
        form_->ComboBoxURL->setEditText(QString());
        QVERIFY(Drop(data, CentreOf(form_->ComboBoxURL->lineEdit())) != Qt::IgnoreAction);
        QCOMPARE(form_->ComboBoxURL->currentText(), u"http://example.invalid/"_s);
        QCOMPARE(LinesOf(form_->MemoInfo), QStringList());
    }
};

} // namespace torvix::test

TORVIX_WINDOW_TEST_MAIN(torvix::test::TestWindowOpen)
#include "test_window_open.moc"
