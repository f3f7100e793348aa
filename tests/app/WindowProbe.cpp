// SPDX-License-Identifier: GPL-3.0-or-later
// torvix_window_probe: the program's real start-up in a process of its own, with a script in
// place of the user. The tests run it where the environment must be set before Qt starts, and
// scripts/screenshot.sh makes the README's picture with it.
//
//   torvix_window_probe [--log FILE] [--print-squares] [--navigate URL --title TITLE]
//                       [--navigate URL --print-text] [--screenshot PNG] [--print-map]
//                       [--open FILE --print-panels]
//
// It prints "shown" once the window is on screen, "dialog<TAB>accept<TAB>reject" with the labels
// of the accept and cancel buttons of each file dialog, "box<TAB>caption<TAB>text" for each
// message box, "square<TAB>line" for each line of the square panel, "title<TAB>title" when the
// page's title arrives (with
// --print-text, "text<TAB>text" with the text of the page at URL, or of the browser's error page in
// its place, once loaded), with --print-map
// "map<TAB>state|station" once the map page has drawn, then closes the window. --open gives FILE
// to the start-up as the program's command line does; --print-panels then prints, once it is
// loaded, "info<TAB>line", "locator<TAB>line" and "square<TAB>line" for each line of the three
// panels. Its exit code is the program's (3 on a time-out).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWebEngineView>

#include "ScriptedDialogs.h"
#include "app/Application.h"
#include "app/StartUp.h"
#include "app/UnitZero.h"

namespace {

struct Script {
    QString log;
    bool printSquares = false;
    QString navigate;
    QString title;
    QString screenshot;
    bool printMap = false;
    QString open; // as the command line gives it
    bool printPanels = false;
    bool printText = false;
};

void Print(const QString& kind, const QString& text = {}) {
    QString line = kind;
    if (!text.isNull()) {
        line += u'\t' + QString(text).replace(u'\n', QStringLiteral("\\n"));
    }
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void Finish(torvix::TFormZero& form) {
    form.close();
}

// Runs `then` once the map pane has drawn what it got: the map page tells so in its body's
// state; any other page is taken as it is once loaded.
void WhenDrawn(torvix::TFormZero& form, const std::function<void()>& then) {
    form.WebBrowser1->page()->runJavaScript(
        QStringLiteral("document.body && document.body.dataset.state || ''"),
        [&form, then](const QVariant& state) {
            if (state.toString() == QStringLiteral("loading")) {
                QTimer::singleShot(200, &form, [&form, then] { WhenDrawn(form, then); });
                return;
            }
            QTimer::singleShot(500, &form, then);
        });
}

void Screenshot(torvix::TFormZero& form, const QString& path) {
    const QPixmap shot = form.screen()->grabWindow(form.winId());
    if (!shot.save(path, "PNG")) {
        Print(QStringLiteral("error"), QStringLiteral("cannot write ") + path);
    }
}

void PrintMap(torvix::TFormZero& form) {
    form.WebBrowser1->page()->runJavaScript(
        QStringLiteral("document.body.dataset.state + '|' + "
                       "document.getElementById('station').dataset.locator"),
        [&form](const QVariant& shown) {
            Print(QStringLiteral("map"), shown.toString());
            Finish(form);
        });
}

// Runs `then` once the summary panel names `file`, as every load's first line does.
void WhenLoaded(torvix::TFormZero& form, const QString& file, const std::function<void()>& then) {
    if (form.MemoInfo->toPlainText().section(u'\n', 0, 0) == file) {
        then();
        return;
    }
    QTimer::singleShot(50, &form, [&form, file, then] { WhenLoaded(form, file, then); });
}

void PrintPanel(const QString& kind, const QPlainTextEdit* panel) {
    const QString text = panel->toPlainText();
    if (!text.isEmpty()) {
        for (const QString& line : text.split(u'\n')) {
            Print(kind, QStringLiteral("") + line);
        }
    }
}

void Drive(torvix::TFormZero& form, const Script& script) {
    if (!script.open.isEmpty() && script.printPanels) {
        WhenLoaded(form, script.open, [&form] {
            PrintPanel(QStringLiteral("info"), form.MemoInfo);
            PrintPanel(QStringLiteral("locator"), form.MemoLocators);
            PrintPanel(QStringLiteral("square"), form.MemoWWL);
            Finish(form);
        });
        return;
    }
    const bool waitForMap =
        script.navigate.isEmpty() && (script.printMap || !script.screenshot.isEmpty());
    if (waitForMap) {
        // Connected before the load, which lets the page's own events through while it runs.
        QObject::connect(
            form.WebBrowser1, &QWebEngineView::loadFinished, &form,
            [&form, script] {
                WhenDrawn(form, [&form, script] {
                    if (!script.screenshot.isEmpty()) {
                        // The window as a user sees it once the map pane has shown its page.
                        Screenshot(form, script.screenshot);
                    }
                    if (script.printMap) {
                        PrintMap(form);
                    } else {
                        Finish(form);
                    }
                });
            },
            Qt::SingleShotConnection);
    }
    if (!script.log.isEmpty()) {
        form.Button1->click();
        if (script.printSquares) {
            for (const QString& line : form.MemoWWL->toPlainText().split(u'\n')) {
                Print(QStringLiteral("square"), line);
            }
        }
    }
    if (!script.navigate.isEmpty() && script.printText) {
        // The map page of the start-up may finish loading first: only the address asked counts.
        QObject::connect(form.WebBrowser1, &QWebEngineView::loadFinished, &form, [&form, script] {
            const QUrl asked(script.navigate);
            const QUrl shown = form.WebBrowser1->url();
            if (shown.host() != asked.host() || shown.port() != asked.port()) {
                return;
            }
            form.WebBrowser1->page()->toPlainText([&form](const QString& text) {
                Print(QStringLiteral("text"), text);
                Finish(form);
            });
        });
        form.ComboBoxURL->setEditText(script.navigate);
        form.Button3->click();
    } else if (!script.navigate.isEmpty()) {
        QObject::connect(form.WebBrowser1, &QWebEngineView::titleChanged, &form,
                         [&form, script](const QString& title) {
                             if (title == script.title) {
                                 Print(QStringLiteral("title"), title);
                                 Finish(form);
                             }
                         });
        form.ComboBoxURL->setEditText(script.navigate);
        form.Button3->click();
    } else if (!waitForMap) {
        Finish(form);
    }
}

} // namespace

int main(int argc, char** argv) {
    Script script;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const auto value = [&]() {
            return i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString();
        };
        if (option == "--log") {
            script.log = value();
        } else if (option == "--print-squares") {
            script.printSquares = true;
        } else if (option == "--navigate") {
            script.navigate = value();
        } else if (option == "--title") {
            script.title = value();
        } else if (option == "--screenshot") {
            script.screenshot = value();
        } else if (option == "--print-map") {
            script.printMap = true;
        } else if (option == "--open") {
            // Made absolute as the program's command line makes it.
            script.open = torvix::ParseCommandLine({value()}).files.value(0);
        } else if (option == "--print-panels") {
            script.printPanels = true;
        } else if (option == "--print-text") {
            script.printText = true;
        } else {
            std::fprintf(stderr, "torvix_window_probe: unknown option %s\n", argv[i]);
            return 2;
        }
    }

    torvix::PrepareProcess(geteuid());
    torvix::test::TScriptedDialogs dialogs;
    dialogs.inspectFileDialog = [](QFileDialog& dialog) {
        Print(QStringLiteral("dialog"), dialog.labelText(QFileDialog::Accept) + u'\t' +
                                            dialog.labelText(QFileDialog::Reject));
    };
    dialogs.inspectBox = [](QMessageBox& box) {
        Print(QStringLiteral("box"), box.windowTitle() + u'\t' + box.text());
    };
    if (!script.log.isEmpty()) {
        dialogs.Choose(script.log);
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    torvix::TApplication app(qtArgc, qtArgv, dialogs);
    QTimer::singleShot(120'000, &app, [] {
        Print(QStringLiteral("timeout"));
        QCoreApplication::exit(3);
    });
    return torvix::RunProgram(
        app, torvix::CheckBrowserComponent,
        [&](torvix::TFormZero& form) {
            Print(QStringLiteral("shown"));
            QTimer::singleShot(0, &form, [&form, script] { Drive(form, script); });
        },
        script.open.isEmpty() ? QStringList() : QStringList{script.open});
}
