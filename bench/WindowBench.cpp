// SPDX-License-Identifier: GPL-3.0-or-later
// torvix-window-bench: times the window. Its load command, from the file's choice to the filled
// panels, driving TFormZero through the dialog seam its tests use: the file dialog is answered at
// once, and the clock starts when it closes on the chosen file. And, with --map-page, the map
// page from the program's launch with the log on its command line to the page drawn, each run a
// process of its own, with the peak resident memory of the browser's renderer.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QString>
#include <QTextDocument>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

#include "app/Application.h"
#include "app/Dialogs.h"
#include "app/StartUp.h"
#include "app/UnitZero.h"

namespace {

using Clock = std::chrono::steady_clock;

class TBenchDialogs final : public torvix::TDialogs {
public:
    QString path;
    Clock::time_point chosen;
    int boxes = 0;

    bool RunFileDialog(QFileDialog& dialog) override {
        dialog.selectFile(path);
        static_cast<QDialog&>(dialog).accept();
        chosen = Clock::now();
        return dialog.result() == QDialog::Accepted;
    }
    void RunMessageBox(QMessageBox&) override { ++boxes; }
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A line of /proc/<pid>/status ("VmHWM:") in bytes; 0 when the process or the line is gone.
qint64 StatusBytes(const QString& pid, const QByteArray& key) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return 0;
}

// The command line of a process, its arguments joined by NULs.
QByteArray CommandLineOf(const QString& pid) {
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return command.open(QIODevice::ReadOnly) ? command.readAll() : QByteArray();
}

// The peak resident memory of the largest renderer among the processes this one started: the
// browser's zygote forks each renderer, which keeps the zygote's command line.
qint64 RendererPeakBytes() {
    QList<QString> family{QString::number(::getpid())};
    QList<bool> zygote{false};
    qint64 peak = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (qsizetype i = 0; i < family.size(); ++i) {
        for (const QString& pid : pids) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() < 2 || QString::fromLatin1(fields[1]) != family[i]) {
                continue;
            }
            const QByteArray command = CommandLineOf(pid);
            if (zygote[i] || command.contains("--type=renderer")) {
                peak = std::max(peak, StatusBytes(pid, "VmHWM:"));
            }
            family.append(pid);
            zygote.append(command.contains("--type=zygote") && !zygote[i]);
        }
    }
    return peak;
}

// The program as its launch runs it, the log on its command line; prints "shown PEAK MS" once the
// map page has drawn that log (two frames after it says so), MS the milliseconds from the page's
// data request to the log shown, then quits.
int RunLaunched(char* program, const QString& file) {
    torvix::PrepareProcess(::geteuid());
    TBenchDialogs dialogs;
    int qtArgc = 1;
    char* qtArgv[] = {program, nullptr};
    torvix::TApplication app(qtArgc, qtArgv, dialogs);
    QTimer poll;
    const auto started = [&](torvix::TFormZero& form) {
        QObject::connect(&poll, &QTimer::timeout, &form, [&form, &file, &dialogs] {
            if (dialogs.boxes != 0) {
                std::printf("box\n");
                std::fflush(stdout);
                QCoreApplication::exit(1);
                return;
            }
            form.WebBrowser1->page()->runJavaScript(
                QStringLiteral(
                    "(() => { const shown = document.body && document.body.dataset.state === "
                    "'shown' && document.getElementById('log-file').textContent === %1; "
                    "if (shown && window.benchFrames === undefined) { window.benchFrames = 0; "
                    "requestAnimationFrame(() => requestAnimationFrame(() => { "
                    "window.benchFrames = 2; })); } return shown && window.benchFrames === 2 ? "
                    "String(window.torvixTimings.sinceRequest) : ''; "
                    "})()")
                    .arg(QString::fromUtf8(
                             QJsonDocument(QJsonArray{file}).toJson(QJsonDocument::Compact)) +
                         QStringLiteral("[0]")),
                [](const QVariant& drawn) {
                    if (!drawn.toString().isEmpty()) {
                        std::printf("shown %lld %s\n", static_cast<long long>(RendererPeakBytes()),
                                    qPrintable(drawn.toString()));
                        std::fflush(stdout);
                        QCoreApplication::exit(0);
                    }
                });
        });
        poll.start(10);
    };
    return torvix::RunProgram(app, torvix::CheckBrowserComponent, started, {file});
}

// RUNS launches of the program for each file: the medians of the time from launch to the map page
// drawn, of the renderer's peak memory, and of the page's part from its data request on.
int MeasureMapPage(char* self, int runs, const std::vector<QString>& files) {
    for (const QString& file : files) {
        std::vector<double> times;
        std::vector<double> peaks;
        std::vector<double> pageTimes;
        for (int run = 0; run <= runs; ++run) { // the first run warms the caches
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const Clock::time_point launched = Clock::now();
            child.start(QFile::decodeName(self), {QStringLiteral("--launched"), file});
            QByteArray line;
            while (!line.endsWith('\n') && child.waitForReadyRead(600'000)) {
                line += child.readAllStandardOutput();
            }
            const double seconds = Since(launched);
            child.waitForFinished(60'000);
            if (!line.startsWith("shown ")) {
                std::fprintf(stderr, "torvix-window-bench: the map page of %s was not drawn\n",
                             qPrintable(file));
                return 1;
            }
            if (run > 0) {
                const QList<QByteArray> figures = line.mid(6).trimmed().split(' ');
                times.push_back(seconds);
                peaks.push_back(figures.value(0).toDouble());
                pageTimes.push_back(figures.value(1).toDouble() / 1000);
            }
        }
        std::printf("%s %.6f %.0f %.6f\n", qPrintable(file), Median(times), Median(peaks),
                    Median(pageTimes));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--launched") == 0) {
        return RunLaunched(argv[0], QFile::decodeName(argv[2]));
    }
    const bool mapPage = argc > 1 && std::strcmp(argv[1], "--map-page") == 0;
    const int first = mapPage ? 2 : 1;
    if (argc < first + 2) {
        std::fprintf(stderr,
                     "Usage: torvix-window-bench RUNS FILE...\n"
                     "Prints, for each file: QSOs, seconds to filled panels, seconds to panels "
                     "shown (events processed), medians of RUNS loads.\n"
                     "       torvix-window-bench --map-page RUNS FILE...\n"
                     "Prints, for each file: its path, seconds from the program's launch with "
                     "the file to its map page drawn, the renderer's peak resident bytes, seconds "
                     "from the page's data request to the log shown, medians of RUNS launches.\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[first]));
    std::vector<QString> files;
    for (int i = first + 1; i < argc; ++i) {
        files.push_back(QFile::decodeName(argv[i]));
    }
    if (mapPage) {
        QCoreApplication app(argc, argv);
        return MeasureMapPage(argv[0], runs, files);
    }

    torvix::PrepareProcess(::geteuid());
    TBenchDialogs dialogs;
    int qtArgc = 1;
    torvix::TApplication app(qtArgc, argv, dialogs);
    torvix::TFormZero form(dialogs);
    form.show();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 500);

    for (const QString& file : files) {
        dialogs.path = file;
        std::vector<double> filled;
        std::vector<double> shown;
        for (int run = 0; run <= runs; ++run) { // the first run warms the caches
            form.Button1Click();
            const double toFilled = Since(dialogs.chosen);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            const double toShown = Since(dialogs.chosen);
            if (run > 0) {
                filled.push_back(toFilled);
                shown.push_back(toShown);
            }
        }
        if (dialogs.boxes != 0 || form.MemoWWL->document()->isEmpty()) {
            std::fprintf(stderr, "torvix-window-bench: the load of %s did not fill the panels\n",
                         argv[2 + (&file - files.data())]);
            return 1;
        }
        std::printf("%d %.6f %.6f\n", torvix::UnitZeroData().qsos.DeclaredCount(), Median(filled),
                    Median(shown));
        std::fflush(stdout);
    }
    return 0;
}
