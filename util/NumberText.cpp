// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/NumberText.h"

#include <algorithm>

#include <fmt/format.h>

namespace torvix {

std::string FixedText(double value, int digits, std::string_view separator) {
    std::string out = fmt::format("{:.{}f}", value, digits);
    if (const auto dot = out.find('.'); dot != std::string::npos) {
        out.replace(dot, 1, separator);
    }
    return out;
}

std::size_t ShownWidth(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// fmt pads by its own display width (two columns for East Asian wide characters), so the padding
// is counted here and fmt only writes it.
std::string PadRight(std::string_view text, std::size_t width) {
    const std::size_t shown = ShownWidth(text);
    return fmt::format("{}{:{}}", text, "", width > shown ? width - shown : 0);
}

std::string PadLeft(std::string_view text, std::size_t width) {
    const std::size_t shown = ShownWidth(text);
    return fmt::format("{:{}}{}", "", width > shown ? width - shown : 0, text);
}

std::string PadLeft(std::int64_t n, std::size_t width) {
    return fmt::format("{:>{}}", n, width);
}

} // namespace torvix
