// Torvix_Statistiques: the program's entry. It starts the application, shows the main window and
// runs the event loop until the window is closed.
#include <unistd.h>

#include "app/Application.h"
#include "app/ScreenDialogs.h"
#include "app/StartUp.h"

int main(int /*argc*/, char** argv) {
    torvix::PrepareProcess(geteuid());
    // The program reads no command line: Qt and its browser get the program's name alone.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    torvix::TScreenDialogs dialogs;
    torvix::TApplication app(qtArgc, qtArgv, dialogs);
    return torvix::RunProgram(app);
}
