// SPDX-License-Identifier: GPL-3.0-or-later
// The window that holds the map pane's view while its page is shown in full screen: the main
// window keeps its fixed design, and the view comes back to it when full screen ends.
#pragma once

#include <QWidget>

class QCloseEvent;
class QShowEvent;

namespace torvix {

class TFullScreenWindow : public QWidget {
    Q_OBJECT

public:
    // A top-level window owned by `owner`, shown on the whole screen, holding `view` alone.
    TFullScreenWindow(QWidget* view, QWidget* owner);

Q_SIGNALS:
    // Esc was pressed, or the window was asked to close: full screen should end.
    void ExitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Nothing is dropped on the view while it is here: the main window alone loads dropped files.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

} // namespace torvix
