// SPDX-License-Identifier: GPL-3.0-or-later
// The program's message boxes: a stop icon, the text as plain text, and one OK button that Enter
// and Esc both press.
#pragma once

#include <QString>

class QMessageBox;

namespace torvix {

class TDialogs;

// The caption of the box that reports a failed read ("Erreur d'E-S fichier.") and its kin.
inline constexpr char16_t kErrorBoxCaption[] = u"Erreur";
// The caption of the box that reports a start-up failure.
inline constexpr char16_t kApplicationErrorCaption[] = u"Erreur d'application";

void PrepareStopBox(QMessageBox& box, const QString& caption, const QString& text);

// Shows a stop box through `dialogs`. It has no owner window, so it opens centred on the screen.
void ShowStopBox(TDialogs& dialogs, const QString& caption, const QString& text);

} // namespace torvix
