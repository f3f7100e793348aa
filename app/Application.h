// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: the event loop, the application title made from the executable's
// name, and the standard error box that shows any error escaping an event handler.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include <QApplication>
#include <QString>

namespace torvix {

class TDialogs;

// The executable's file name without its folder, cut at its first ".", with every character after
// the first in lower case: "Torvix_statistiques" for .../Torvix_Statistiques.
QString ApplicationTitle(const QString& executablePath);

// What an error says, as UTF-8: the message of a standard exception, or a fixed text otherwise.
std::string ErrorMessage(const std::exception_ptr& error);

class TApplication : public QApplication {
public:
    // `dialogs` runs the standard error box; it must outlive the application. Qt's own dialogs
    // speak the user's language when Qt's translations for it are installed.
    TApplication(int& argc, char** argv, TDialogs& dialogs);

    // The running application; the window needs one.
    static TApplication& Instance();

    TDialogs& Dialogs() const { return dialogs_; }
    const QString& Title() const { return title_; }

    // The standard error box: stop icon, one OK button, the title as caption, and the message
    // (UTF-8) with a full stop when its last byte sorts above ".".
    void ShowException(std::string_view message);

    // Runs an event handler. An error escaping it goes to the standard error box and the event
    // loop goes on.
    template <class Handler> void RunHandler(Handler&& handler) noexcept {
        try {
            handler();
        } catch (...) {
            ShowCurrentException();
        }
    }

    // The same net for errors escaping Qt's event handlers of the program's widgets.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void ShowCurrentException() noexcept;

    TDialogs& dialogs_;
    QString title_;
};

} // namespace torvix
