// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowTest.h"

#include <unistd.h>

#include <memory>
#include <optional>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>

#include "app/Application.h"
#include "app/StartUp.h"
#include "tests/support/LogBuilder.h"

namespace torvix::test {

TScriptedDialogs& SharedDialogs() {
    static TScriptedDialogs dialogs;
    return dialogs;
}

QString FixturePath(const char* name) {
    return QDir::cleanPath(QStringLiteral(TORVIX_TEST_DATA "/") + QString::fromUtf8(name));
}

QString WriteFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

QByteArray EdiLog(const QByteArray& countText, const QList<QByteArray>& locators) {
    testing::LogBuilder log;
    log.Key("TName", "Essai du panneau").Key("TDate", "20250906;20250907").Key("PCall", "F6KXX");
    log.Key("PWWLo", "JN18DQ").Key("CQSOs", "2;1").Key("CODXC", "G4RFR;IO80WR;612");
    log.Count(countText.toStdString());
    int serial = 1;
    for (const QByteArray& locator : locators) {
        const std::string number = std::to_string(serial);
        log.Qso({.date = "250906",
                 .time = "1412",
                 .sentSerial = number,
                 .receivedSerial = number,
                 .locator = locator.toStdString(),
                 .tail = ";"});
        ++serial;
    }
    return QByteArray::fromStdString(log.Text());
}

QVariant Evaluate(QWebEnginePage& page, const QString& script) {
    const auto result = std::make_shared<std::optional<QVariant>>();
    page.runJavaScript(script, [result](const QVariant& value) { *result = value; });
    if (!QTest::qWaitFor([&result] { return result->has_value(); }, 60'000)) {
        qWarning("no answer from the page to %s", qPrintable(script.left(60)));
    }
    return result->value_or(QVariant());
}

bool RunUntil(const std::function<bool()>& done, int timeout) {
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    check.start(20);
    loop.exec();
    return done();
}

bool RunUntilScript(QWebEnginePage& page, const QString& script,
                    const std::function<bool(const QVariant&)>& accept, int timeout) {
    const auto accepted = std::make_shared<bool>(false);
    const auto asking = std::make_shared<bool>(false);
    QTimer ask;
    QObject::connect(&ask, &QTimer::timeout, &page, [&, accepted, asking] {
        if (*asking || *accepted) {
            return;
        }
        *asking = true;
        page.runJavaScript(script, [accept, accepted, asking](const QVariant& value) {
            *asking = false;
            *accepted = *accepted || accept(value);
        });
    });
    ask.start(100);
    return RunUntil([&accepted] { return *accepted; }, timeout);
}

QStringList LinesOf(const QPlainTextEdit* panel) {
    const QString text = panel->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

QStringList AsQt(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& line : lines) {
        out << QString::fromStdString(line);
    }
    return out;
}

int RunWindowTest(int argc, char** argv,
                  const std::function<std::unique_ptr<QObject>()>& makeTest) {
    // The tests make their temporary files where the user's are made; the program itself makes
    // none, and its start-up points TMPDIR where none can be made.
    const QByteArray temporaryFolder = qgetenv("TMPDIR");
    const bool hasTemporaryFolder = qEnvironmentVariableIsSet("TMPDIR");
    PrepareProcess(geteuid());
    if (hasTemporaryFolder) {
        qputenv("TMPDIR", temporaryFolder);
    } else {
        qunsetenv("TMPDIR");
    }
    TApplication app(argc, argv, SharedDialogs());
    const std::unique_ptr<QObject> test = makeTest();
    return QTest::qExec(test.get(), argc, argv);
}

} // namespace torvix::test
