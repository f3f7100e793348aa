// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FullScreenWindow.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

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

void TFullScreenWindow::showEvent(QShowEvent* event) {
    // As the main window does: its drag events come before Qt hands them to the view, which
    // would open a dropped file itself.
    if (QWindow* window = windowHandle(); window != nullptr) {
        window->installEventFilter(this);
    }
    QWidget::showEvent(event);
}

bool TFullScreenWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == windowHandle() &&
        (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)) {
        static_cast<QDropEvent*>(event)->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFullScreenWindow::closeEvent(QCloseEvent* event) {
    // The window goes when full screen ends, not before: the view inside it is the main window's.
    event->ignore();
    Q_EMIT ExitRequested();
}

} // namespace torvix
