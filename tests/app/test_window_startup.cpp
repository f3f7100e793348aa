// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and the application's boxes: the application title, the standard error box for errors
// escaping event handlers, the start-up failure, the sandbox choice, and a whole run of the
// program that must leave no file behind.
#include <memory>
#include <optional>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "PageServer.h"
#include "WindowTest.h"
#include "app/Application.h"
#include "app/StartUp.h"
#include "app/UnitZero.h"

using namespace Qt::StringLiterals;

namespace torvix::test {
namespace {

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedVariable {
public:
    // Members are initialised in declaration order, so the old value is saved before Set()
    // overwrites it. qgetenv() alone returns an empty array both for a variable that is unset and
    // for one set to nothing. qEnvironmentVariableIsSet() tells them apart, and nullopt records
    // "was not set".
    ScopedVariable(const char* name, const std::optional<QByteArray>& value)
        : name_(name),
          old_(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                               : std::nullopt) {
        Set(value);
    }
    // Restoring in the destructor also covers the tests' early exits: a failed QVERIFY or QCOMPARE
    // returns from the test function, and the old value still comes back.
    ~ScopedVariable() { Set(old_); }
    // A copy would restore the old value a second time, at the end of its own life, perhaps over a
    // value set since.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // nullopt removes the variable, while an empty array leaves it set to an empty value.
    void Set(const std::optional<QByteArray>& value) {
        if (value) {
            qputenv(name_, *value);
        } else {
            qunsetenv(name_);
        }
    }
    // The pointer is kept, not the text, so the name must outlive the object. The tests pass
    // string literals.
    const char* name_;
    std::optional<QByteArray> old_;
};

// An object whose handler of user events fails, as a widget's event handler might.
class FailingHandler : public QObject {
public:
    explicit FailingHandler(std::function<void()> fail) : fail_(std::move(fail)) {}
    // With a function from Throwing(), fail_ leaves event() by its exception and the return after
    // it is not reached. Events of other types get QObject's usual handling.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            fail_();
            return true;
        }
        return QObject::event(event);
    }

private:
    std::function<void()> fail_;
};

// The kind "std" throws a std::exception that carries the message. Another kind throws an int,
// which no handler for std::exception catches, and the message is ignored. The lambda holds its
// own copy of the message because it runs after this function has returned.
std::function<void()> Throwing(const QString& kind, const QString& message) {
    if (kind == u"std"_s) {
        return [message] { throw std::runtime_error(message.toStdString()); };
    }
    return [] { throw 42; };
}

} // namespace

// Tests of single functions call them in this process. Those that need a whole start-up, with its
// own environment or user, run the TORVIX_WINDOW_PROBE program and read what it prints.
class TestWindowStartup : public QObject {
    Q_OBJECT

private:
    TScriptedDialogs& dialogs_ = SharedDialogs();

private Q_SLOTS:
    // QtTest calls init() before each data row too, so the boxes counted in a test are those of
    // its current row.
    void init() { dialogs_.Reset(); }

    // The rows fix the rule: take the name after the last slash, cut it at its first dot, then
    // lower every letter but the first. For /opt/torvix.d/TORVIX.bin.old the folder's dot does not
    // count, TORVIX is left, and the title is Torvix.
    void applicationTitleComesFromTheExecutableName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("program") << u"/usr/bin/Torvix_Statistiques"_s << u"Torvix_statistiques"_s;
        QTest::newRow("cut at the first dot") << u"/opt/torvix.d/TORVIX.bin.old"_s << u"Torvix"_s;
        QTest::newRow("first letter kept") << u"torvix-Stats"_s << u"torvix-stats"_s;
        QTest::newRow("non-ASCII") << u"/x/ÉCOLE.exe"_s << u"École"_s;
        // The cut at the first dot leaves nothing here. QString's comparison treats a null string
        // and an empty one as equal, so either passes.
        QTest::newRow("dot first") << u"/x/.Cache"_s << QString();
    }
    void applicationTitleComesFromTheExecutableName() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(ApplicationTitle(path), title);
    }

    // An error escaping an event handler shows the standard error box, and the event loop goes
    // on: through the window's handlers (RunHandler) and through any other event handler.
    void errorEscapingAHandlerShowsTheStandardErrorBox_data() {
        // The rows for a full stop lie on both sides of a boundary in character order: a slash
        // comes just after the full stop and gets one added, as letters do, while a blank and a
        // closing bracket come before it and are left alone. An empty message stays empty.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("full stop added") << u"std"_s << u"abc"_s << u"abc."_s;
        QTest::newRow("full stop kept") << u"std"_s << u"abc."_s << u"abc."_s;
        QTest::newRow("after a blank") << u"std"_s << u"abc "_s << u"abc "_s;
        QTest::newRow("after a bracket") << u"std"_s << u"(abc)"_s << u"(abc)"_s;
        QTest::newRow("after a slash") << u"std"_s << u"a/"_s << u"a/."_s;
        QTest::newRow("after non-ASCII") << u"std"_s << u"entière"_s << u"entière."_s;
        QTest::newRow("empty") << u"std"_s << QString() << QString();
        QTest::newRow("not a standard error")
            << u"other"_s << QString() << u"Exception inconnue."_s;
    }
    void errorEscapingAHandlerShowsTheStandardErrorBox() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(QString, text);
        TApplication& app = TApplication::Instance();
        // First path: the handler runs inside this call, so its box has already been recorded when
        // the call returns.
        app.RunHandler(Throwing(kind, message));

        FailingHandler handler(Throwing(kind, message));
        bool loopWentOn = false;
        // Second path: the event is delivered by the event loop. postEvent() takes ownership of
        // the event, so it must be made with new.
        QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
        // The flag is set only if the loop is still turning after the failure. QTRY_VERIFY runs
        // that loop until the flag is set or its time is up.
        QTimer::singleShot(0, &handler, [&] { loopWentOn = true; });
        QTRY_VERIFY(loopWentOn);

        // One box from each path. Both are then held to the same caption, text and icon, so the
        // two paths cannot drift apart.
        QCOMPARE(dialogs_.boxes.size(), std::size_t{2});
        for (const TScriptedDialogs::BoxSeen& box : dialogs_.boxes) {
            QCOMPARE(box.caption, u"test_window_startup"_s);
            QCOMPARE(box.caption, app.Title());
            QCOMPARE(box.text, text);
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.textFormat, Qt::PlainText);
            QVERIFY(box.onlyOk);
        }
    }

    void startUpFailureShowsTheApplicationErrorBox() {
        // The function given to RunProgram throws before it makes a window, as a missing browser
        // component would. The error must come back as exit code 1 and not as an exception.
        const int code = RunProgram(TApplication::Instance(),
                                    [] { throw BrowserUnavailable("composant absent"); });
        QCOMPARE(code, 1);
        QCOMPARE(dialogs_.boxes.size(), std::size_t{1});
        const TScriptedDialogs::BoxSeen& box = dialogs_.boxes.front();
        QCOMPARE(box.caption, u"Erreur d'application"_s);
        // The text names the exception's type with its namespace, then the executable, then the
        // message. Moving or renaming BrowserUnavailable therefore changes what the user reads.
        QCOMPARE(box.text, u"Exception torvix::BrowserUnavailable dans le module "
                           "test_window_startup.\ncomposant absent."_s);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY(box.onlyOk);
        QVERIFY(!box.hasOwner);
        // topLevelWidgets() lists hidden windows as well, so a main window that was made but never
        // shown would also be found.
        for (const QWidget* widget : QApplication::topLevelWidgets()) {
            QVERIFY(qobject_cast<const TFormZero*>(widget) == nullptr);
        }
    }

    void browserCheckLooksWhereQtWebEngineLooks_data() {
        QTest::addColumn<std::optional<QByteArray>>("processPath");
        QTest::addColumn<bool>("found");
        QTest::newRow("installed") << std::optional<QByteArray>() << true;
        QTest::newRow("missing") << std::optional<QByteArray>("/nonexistent/QtWebEngineProcess")
                                 << false;
        // A folder usually has the execute permission, which there means it may be entered, so
        // testing that permission alone would accept this row.
        QTest::newRow("a folder") << std::optional<QByteArray>("/") << false;
        QTest::newRow("not executable")
            << std::optional<QByteArray>(QFile::encodeName(FixturePath("README.md"))) << false;
    }
    void browserCheckLooksWhereQtWebEngineLooks() {
        QFETCH(std::optional<QByteArray>, processPath);
        QFETCH(bool, found);
        const ScopedVariable variable("QTWEBENGINEPROCESS_PATH", processPath);
        std::optional<QString> error;
        try {
            CheckBrowserComponent();
        } catch (const BrowserUnavailable& e) {
            error = QString::fromUtf8(e.what());
        }
        // QCOMPARE returns when it fails, so the dereference of processPath below is reached only
        // in the rows that expect an error, and each of those has a path.
        QCOMPARE(!error.has_value(), found);
        if (error) {
            QVERIFY2(error->contains(QString::fromLocal8Bit(*processPath)), qPrintable(*error));
        }
    }

    // The real start-up in a fresh process: no window, the box, exit code 1.
    void startUpFailsBeforeAnyWindowInAFreshProcess() {
        QProcess probe;
        // The probe starts from this process's environment, which holds what it needs to reach the
        // display. Only the browser's path is replaced.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QTWEBENGINEPROCESS_PATH"_s, u"/nonexistent/QtWebEngineProcess"_s);
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(TORVIX_WINDOW_PROBE), QStringList());
        QVERIFY(probe.waitForFinished(120'000));
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 1);
        // The whole output is compared, so a line saying that the window was shown would fail the
        // test. The break inside the box's text is printed as a backslash and an n, which keeps
        // each box on one line.
        QCOMPARE(out, u"box\tErreur d'application\tException torvix::BrowserUnavailable dans le "
                      "module torvix_window_probe.\\nLe processus du navigateur intégré est "
                      "introuvable : /nonexistent/QtWebEngineProcess.\n"_s);
    }

    // The user alone decides, whatever the variable held: root ends with "1" even from "0", and an
    // ordinary user ends with the variable removed, not set to "0".
    void sandboxIsOffOnlyForRoot_data() {
        QTest::addColumn<unsigned>("user");
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::addColumn<std::optional<QByteArray>>("after");
        QTest::newRow("root") << 0u << std::optional<QByteArray>()
                              << std::optional<QByteArray>("1");
        QTest::newRow("root, asked on")
            << 0u << std::optional<QByteArray>("0") << std::optional<QByteArray>("1");
        QTest::newRow("user") << 1000u << std::optional<QByteArray>()
                              << std::optional<QByteArray>();
        QTest::newRow("user, asked off")
            << 1000u << std::optional<QByteArray>("1") << std::optional<QByteArray>();
    }
    void sandboxIsOffOnlyForRoot() {
        QFETCH(unsigned, user);
        QFETCH(std::optional<QByteArray>, before);
        QFETCH(std::optional<QByteArray>, after);
        // Later tests copy this process's environment for their probes, which would inherit the
        // row's value if it were not put back.
        const ScopedVariable variable("QTWEBENGINE_DISABLE_SANDBOX", before);
        ChooseSandbox(user);
        QCOMPARE(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), after.has_value());
        if (after) {
            QCOMPARE(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), *after);
        }
    }

    // For an ordinary user the browser runs inside Chromium's sandbox. As root (CI), the probe
    // runs as the user nobody, on the same display.
    void browserRunsSandboxedForAnOrdinaryUser() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString home = folder.filePath(u"home"_s);
        QVERIFY(QDir().mkdir(home));
        QVERIFY(chmod(QFile::encodeName(home).constData(), 0700) ==
                0); // as a runtime folder must be
        QStringList command = {QStringLiteral(TORVIX_WINDOW_PROBE)};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (geteuid() == 0) {
            const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
            if (setpriv.isEmpty()) {
                QSKIP("setpriv is missing: no way to run the probe as an ordinary user");
            }
            constexpr unsigned kNobody = 65534;
            // QTemporaryDir makes its folder for its owner alone. Mode 0711 lets the user nobody
            // pass through to the home folder inside it without listing what else is there.
            QVERIFY(chmod(QFile::encodeName(folder.path()).constData(), 0711) == 0);
            QVERIFY(chown(QFile::encodeName(home).constData(), kNobody, kNobody) == 0);
            if (const QString cookie = qEnvironmentVariable("XAUTHORITY"); !cookie.isEmpty()) {
                // The display's cookie file usually belongs to root and is closed to others.
                // QFile::copy keeps the permissions, so the copy must also change owner before the
                // probe can read it.
                const QString copy = folder.filePath(u"Xauthority"_s);
                QVERIFY(QFile::copy(cookie, copy));
                QVERIFY(chown(QFile::encodeName(copy).constData(), kNobody, kNobody) == 0);
                environment.insert(u"XAUTHORITY"_s, copy);
            }
            command = QStringList{setpriv, u"--reuid=65534"_s, u"--regid=65534"_s,
                                  u"--clear-groups"_s, u"--"_s} +
                      command;
            QProcess reach;
            // mid(1, 4) takes the two id options, the group option and the closing "--" without
            // the program's name. The same change of user then runs "test -x" on the probe, which
            // fails when a folder on the way is closed to nobody.
            reach.start(setpriv,
                        command.mid(1, 4) + QStringList{u"test"_s, u"-x"_s, command.last()});
            QVERIFY(reach.waitForFinished(30'000));
            if (reach.exitCode() != 0) {
                QSKIP("the build folder is closed to other users");
            }
        }
        for (const QString& name :
             {u"HOME"_s, u"XDG_CONFIG_HOME"_s, u"XDG_CACHE_HOME"_s, u"XDG_DATA_HOME"_s,
              u"XDG_STATE_HOME"_s, u"XDG_RUNTIME_DIR"_s}) {
            environment.insert(name, home);
        }
        // Flags inherited from the caller could turn the sandbox off and make the result say
        // nothing about the program's own choice.
        environment.remove(u"QTWEBENGINE_CHROMIUM_FLAGS"_s);

        TPageServer server;
        QProcess probe;
        probe.setProcessEnvironment(environment);
        // The page server answers from this process's event loop, which waitForFinished() would
        // block. The spy's wait() keeps it turning, and the spy is made before the start so that a
        // quick exit is not missed.
        QSignalSpy finished(&probe, &QProcess::finished);
        probe.start(command.front(),
                    command.mid(1) + QStringList{u"--navigate"_s, server.Url().toString(),
                                                 u"--title"_s, QString::fromUtf16(server.kTitle)});
        QVERIFY(finished.wait(120'000));
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        const QString errors = QString::fromUtf8(probe.readAllStandardError());
        if (probe.exitCode() != 0 && errors.contains(u"No usable sandbox"_s)) {
            QSKIP("this machine gives ordinary users no sandbox (user namespaces are off)");
        }
        QVERIFY2(probe.exitCode() == 0, qPrintable(errors));
        QVERIFY2(out.contains(u"title\t"_s + QString::fromUtf16(server.kTitle)), qPrintable(out));
        QVERIFY2(!errors.contains(u"Sandboxing disabled"_s), qPrintable(errors));
        // Programs usually put their settings in folders whose names start with a dot, so hidden
        // entries are listed too.
        QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // With HOME, the XDG folders and the working folder all in one empty folder, a whole run
    // (start, load a log through the real file dialog, then navigate to a page or let the map
    // page show the log, close) leaves it empty.
    void aWholeRunWritesNothing_data() {
        QTest::addColumn<bool>("showsMapPage");
        QTest::newRow("navigating to a page") << false;
        QTest::newRow("the map page of the log") << true;
    }
    void aWholeRunWritesNothing() {
        QFETCH(bool, showsMapPage);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        TPageServer server;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name :
             {u"HOME"_s, u"XDG_CONFIG_HOME"_s, u"XDG_CACHE_HOME"_s, u"XDG_DATA_HOME"_s,
              u"XDG_STATE_HOME"_s, u"XDG_RUNTIME_DIR"_s}) {
            environment.insert(name, home.path());
        }
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.setWorkingDirectory(home.path());
        QSignalSpy finished(&probe, &QProcess::finished);
        const QString title = QString::fromUtf16(server.kTitle);
        probe.start(QStringLiteral(TORVIX_WINDOW_PROBE),
                    showsMapPage
                        ? QStringList{u"--log"_s, FixturePath("map-check.edi"), u"--print-map"_s}
                        : QStringList{u"--log"_s, FixturePath("log-crlf.edi"), u"--navigate"_s,
                                      server.Url().toString(), u"--title"_s, title});
        // The server answers while the test waits.
        QVERIFY(finished.wait(120'000));
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        QCOMPARE(probe.exitCode(), 0);
        // The window showed, the file dialog ran, no box came up, the page arrived.
        const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
        // Each line the probe prints is one event, so an unexpected box would add a fourth line
        // and fail here.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], u"shown"_s);
        QVERIFY2(lines[1].startsWith(u"dialog\t"_s), qPrintable(out));
        QCOMPARE(lines[2], showsMapPage ? u"map\tshown|JO55WW"_s : u"title\t"_s + title);
        // QDir::System adds sockets and pipes, which a browser may leave behind and which the
        // other filters would not list.
        QCOMPARE(
            QDir(home.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
    }
};

} // namespace torvix::test

TORVIX_WINDOW_TEST_MAIN(torvix::test::TestWindowStartup)
#include "test_window_startup.moc"
