// SPDX-License-Identifier: GPL-3.0-or-later
// The name of a table test's case as GoogleTest shows it: the case's own words, made of the
// letters, digits and underscores a test name may hold, so that a run lists what each case is.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace torvix {

// `text` with every run of other characters as one underscore, then "_" and the case's index
// when `index` is given (texts of two cases may fold to one name).
inline std::string CaseName(std::string_view text, std::size_t index = std::string::npos) {
    std::string name;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 && byte < 0x80) {
            name.push_back(c);
        } else if (!name.empty() && name.back() != '_') {
            name.push_back('_');
        }
    }
    if (index != std::string::npos) {
        name.append(name.empty() || name.back() == '_' ? "" : "_").append(std::to_string(index));
    }
    return name.empty() ? std::string("empty") : name;
}

} // namespace torvix
