// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/MessageBoxes.h"
#include "load/ErrorText.h"

using namespace Qt::StringLiterals;

namespace torvix {

// Sets up the Qt application and turns exceptions that escape event handlers into an error box, so
// that the event loop goes on. When notify or RunHandler catches one, ShowCurrentException fetches
// it, ErrorMessage makes it text and ShowException shows it through dialogs_, with title_ as the
// caption.
QString ApplicationTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        name.truncate(dot);
    }
    return name.left(1) + name.mid(1).toLower();
}

std::string ErrorMessage(const std::exception_ptr& error) {
    try {
        // Throwing it again is how the type is found; `error` must not be null.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Exception inconnue";
    }
}

TApplication::TApplication(int& argc, char** argv, TDialogs& dialogs)
    : QApplication(argc, argv), dialogs_(dialogs),
      title_(ApplicationTitle(QCoreApplication::applicationFilePath())) {
    // The program speaks French whatever the user's locale, and so do Qt's own dialogs and
    // buttons; the locale still gives the figures' decimal separator.
    auto* translator = new QTranslator(this);
    // When Qt's French catalogue is not found, nothing is installed and Qt's texts stay
    // untranslated.
    if (translator->load(QLocale(QLocale::French, QLocale::France), u"qtbase"_s, u"_"_s,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(translator);
    }
}

TApplication& TApplication::Instance() {
    // Null when no application exists yet or it is of another class; qFatal then ends the program.
    auto* app = dynamic_cast<TApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        qFatal("TApplication::Instance: the window needs a TApplication");
    }
    return *app;
}

void TApplication::ShowException(std::string_view message) {
    const std::string text = StandardErrorBoxText(message);
    ShowStopBox(dialogs_, title_,
                QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// Call it only from a catch block, where there is a current exception to fetch.
void TApplication::ShowCurrentException() noexcept {
    try {
        ShowException(ErrorMessage(std::current_exception()));
    } catch (...) {
        // Nothing is left to show an error that happens while showing one.
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        // The event is reported as not handled, and the exception never unwinds through Qt's event
        // loop.
        return false;
    }
}

} // namespace torvix
