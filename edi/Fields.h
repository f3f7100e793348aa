// SPDX-License-Identifier: GPL-3.0-or-later
// The ';'-separated field helpers shared by the header shaping and the QSO line reading.
#pragma once

#include <string_view>

namespace torvix {

// The bytes of s before its first ';'; empty when s holds no ';'.
constexpr std::string_view TakeField(std::string_view s) {
    const auto pos = s.find(';');
    return pos == std::string_view::npos ? std::string_view{} : s.substr(0, pos);
}

// s without everything up to and including its first ';'; s unchanged when it holds no ';'.
constexpr std::string_view DropField(std::string_view s) {
    const auto pos = s.find(';');
    return pos == std::string_view::npos ? s : s.substr(pos + 1);
}

} // namespace torvix
