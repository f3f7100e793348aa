// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between the window and the user: the window prepares each dialog and message box, and a
// TDialogs runs it, on the user's screen or in a test's script.
#pragma once

class QFileDialog;
class QMessageBox;

namespace torvix {

class TDialogs {
public:
    virtual ~TDialogs() = default;
    // Runs the prepared file dialog modally; true when the user accepted a file.
    virtual bool RunFileDialog(QFileDialog& dialog) = 0;
    // Runs the prepared message box modally until the user closes it.
    virtual void RunMessageBox(QMessageBox& box) = 0;
};

} // namespace torvix
