// SPDX-License-Identifier: GPL-3.0-or-later
// ASCII helpers for log text: blanks, digits, letter case and comparisons. Log bytes are 8-bit
// and of no known code page, so only the ASCII range is ever folded.
#pragma once

#include <string_view>

namespace torvix {

// A blank as the log format means it: a space or a tab.
constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr char ToUpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char ToLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// s without the blanks at either end.
constexpr std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Equal bytes once ASCII letters are folded to one case.
constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// Equal once trimmed and folded: how a checker compares a call or a flag.
constexpr bool SameWord(std::string_view a, std::string_view b) {
    return EqualsIgnoringCase(TrimBlanks(a), TrimBlanks(b));
}

} // namespace torvix
