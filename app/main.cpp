// SPDX-License-Identifier: GPL-3.0-or-later
// Torvix_Statistiques: the program's entry. It reads its command line (a log to load, or its
// help or version, answered without a window), starts the application, shows the main window and
// runs the event loop until the window is closed.
#include <unistd.h>

#include <cstdio>

#include <QFile>
#include <QGuiApplication>

#include "app/Application.h"
#include "app/ScreenDialogs.h"
#include "app/StartUp.h"

namespace {

bool Print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream) ==
               static_cast<std::size_t>(bytes.size()) &&
           std::fflush(stream) == 0;
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QFile::decodeName(argv[i]);
    }
    const torvix::CommandLine command = torvix::ParseCommandLine(arguments);
    switch (command.action) {
    case torvix::CommandLine::Action::Help:
        return Print(stdout, torvix::HelpText()) ? 0 : 1;
    case torvix::CommandLine::Action::Version:
        return Print(stdout, torvix::VersionText()) ? 0 : 1;
    case torvix::CommandLine::Action::UsageError:
        Print(stderr, QStringLiteral("Torvix_Statistiques: ") + command.error +
                          QStringLiteral("\nEssayez « Torvix_Statistiques --help ».\n"));
        return 2;
    case torvix::CommandLine::Action::Run:
        break;
    }

    torvix::PrepareProcess(geteuid());
    // Qt and its browser get the program's name alone: the command line is the program's.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    torvix::TScreenDialogs dialogs;
    torvix::TApplication app(qtArgc, qtArgv, dialogs);
    // The desktop entry this window belongs to (Wayland's application id, the task bar's icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("torvix-statistiques"));
    return torvix::RunProgram(app, torvix::CheckBrowserComponent, {}, command.files);
}
