// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up: its command line, the process settings that must come before Qt
// starts, the check that the browser component can be created, and the main window made before
// the event loop runs.
#pragma once

#include <exception>
#include <functional>
#include <stdexcept>

#include <QString>
#include <QStringList>

namespace torvix {

class TApplication;
class TFormZero;

// The browser component cannot be created.
class BrowserUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the program's command line asks for: "Torvix_Statistiques [FICHIER...]", or its help or
// version.
struct CommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    // The logs to load once the window shows, absolute and clean as the file dialog gives them:
    // none, one, or the bands of one station's contest.
    QStringList files;
    // What the usage error is, in the user's language.
    QString error;
};

// Reads the program's arguments, its name left out. -h or --help, then --version, answer
// whatever else is given; "--" ends the options; any other option (Qt's own too: the program
// passes none to Qt) is a usage error. Needs no application object.
CommandLine ParseCommandLine(const QStringList& arguments);

// What --help and --version print; the manual page is written from them.
QString HelpText();
QString VersionText();

// Call before the application object exists and before any other thread starts: the sandbox as
// ChooseSandbox says, nothing the libraries would keep on disk (shader caches, the file dialog's
// history, the start of a download) is written or read, and the map page's URL scheme is
// registered. It points XDG_DATA_HOME and TMPDIR at a path that cannot exist.
void PrepareProcess(unsigned effectiveUserId);

// Chromium's sandbox stays on for every user but root (`effectiveUserId` 0), where it cannot run;
// a variable left in the environment to switch it off is dropped. Takes effect when the browser
// first starts.
void ChooseSandbox(unsigned effectiveUserId);

// Throws BrowserUnavailable when Qt WebEngine's helper process is missing, which would otherwise
// abort the program inside Qt.
void CheckBrowserComponent();

// The text of the "Erreur d'application" box for an error that ended the start-up: the error's
// class, the module and the message.
QString ApplicationErrorText(const std::exception_ptr& error, const QString& module);

// Creates the main window, shows it and runs the event loop; returns the program's exit code.
// When `checkBrowser` or the window's creation fails, no window shows: the "Erreur d'application"
// box names the error and the result is 1. `started` (for tests and tools) runs once the window
// is shown, before the event loop. The `files` of the command line are loaded as
// TFormZero::LoadFiles loads them, from before the window is made (TFormZero::StartLoading), and
// shown once the event loop runs and their load has ended.
int RunProgram(TApplication& app, const std::function<void()>& checkBrowser = CheckBrowserComponent,
               const std::function<void(TFormZero&)>& started = {}, const QStringList& files = {});

} // namespace torvix
