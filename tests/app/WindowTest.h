// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's test programs share: their main (the process set up as the program's own,
// with boxes going to one scripted TDialogs), the fixtures, logs made on the fly, and the panels'
// lines as the tests compare them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "ScriptedDialogs.h"

class QPlainTextEdit;
class QVariant;
class QWebEnginePage;

namespace torvix::test {

// The dialogs of the test program's application.
TScriptedDialogs& SharedDialogs();

// A fixture of tests/data.
QString FixturePath(const char* name);

// Writes `bytes` into `folder` under `name` and returns the file's path.
QString WriteFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes);

// A small EDI log with CR LF line ends: the header of the fixtures' station, the QSO count line
// "[QSORecords;<countText>]", then one QSO line per locator.
QByteArray EdiLog(const QByteArray& countText, const QList<QByteArray>& locators);

// The value of `script` run in `page`, once the page answers (an invalid value after a minute, with
// a warning).
QVariant Evaluate(QWebEnginePage& page, const QString& script);

// Runs the event loop until `done` holds (checked every 20 ms) or `timeout` ms have passed, and
// returns whether it holds. Unlike QTest::qWaitFor it never sleeps: the browser's work on this
// thread, which a page's frames and requests wait for in turn, goes on at its own pace.
bool RunUntil(const std::function<bool()>& done, int timeout);

// Runs `script` in `page` every 100 ms, the event loop running meanwhile, until `accept` takes
// its value or `timeout` ms have passed; returns whether it took one.
bool RunUntilScript(QWebEnginePage& page, const QString& script,
                    const std::function<bool(const QVariant&)>& accept, int timeout);

// A panel's lines, and lines from the load layer in the same form. An empty panel has none.
QStringList LinesOf(const QPlainTextEdit* panel);
QStringList AsQt(const std::vector<std::string>& lines);

// Sets up the process as the program does (but for TMPDIR, which the tests' temporary files
// need), creates the application with SharedDialogs(), then makes the Qt Test object and runs it.
int RunWindowTest(int argc, char** argv, const std::function<std::unique_ptr<QObject>()>& makeTest);

} // namespace torvix::test

#define TORVIX_WINDOW_TEST_MAIN(TestClass)                                                         \
    int main(int argc, char** argv) {                                                              \
        return torvix::test::RunWindowTest(argc, argv,                                             \
                                           [] { return std::make_unique<TestClass>(); });          \
    }
