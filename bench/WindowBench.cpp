// SPDX-License-Identifier: GPL-3.0-or-later
// torvix-window-bench: times the window's load command from the file's choice to the filled
// panels, driving TFormZero through the dialog seam its tests use: the file dialog is answered at
// once, and the clock starts when it closes on the chosen file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QString>
#include <QTextDocument>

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

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "Usage: torvix-window-bench RUNS FILE...\n"
                             "Prints, for each file: QSOs, seconds to filled panels, seconds to "
                             "panels shown (events processed), medians of RUNS loads.\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    std::vector<QString> files;
    for (int i = 2; i < argc; ++i) {
        files.push_back(QFile::decodeName(argv[i]));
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
