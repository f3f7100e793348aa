// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the boxes a load can end with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvix {

inline constexpr std::string_view kIoErrorText = "Erreur d'E-S fichier.";

// The text of the application's standard error box: the message, with a full stop added when its
// last byte sorts above '.'.
std::string StandardErrorBoxText(std::string_view message);

// The message of a count that does not convert; `text` is already display text.
std::string CountConversionMessage(std::string_view text);

std::string NoSectionMessage();
std::string TooManyQsosMessage(std::int32_t declared);

} // namespace torvix
