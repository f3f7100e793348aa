// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs on the user's screen: each one runs modally until the user closes it.
#pragma once

#include "app/Dialogs.h"

namespace torvix {

class TScreenDialogs final : public TDialogs {
public:
    bool RunFileDialog(QFileDialog& dialog) override;
    void RunMessageBox(QMessageBox& box) override;
};

} // namespace torvix
