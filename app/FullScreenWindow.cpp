#include "app/FullScreenWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace torvix {

TFullScreenWindow::TFullScreenWindow(QWidget* view, QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(u"FullScreenWindow"_s);
    setWindowTitle(owner != nullptr ? owner->windowTitle() : QString());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    // Esc ends full screen, whatever the page does with the key.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &TFullScreenWindow::ExitRequested);
    // The screen of the main window; without a window manager that honours full screen, the
    // window is at least given that screen's whole size.
    QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        setGeometry(screen->geometry());
    }
    showFullScreen();
    view->show();
    view->setFocus();
}

void TFullScreenWindow::closeEvent(QCloseEvent* event) {
    // The window goes when full screen ends, not before: the view inside it is the main window's.
    event->ignore();
    Q_EMIT ExitRequested();
}

} // namespace torvix
