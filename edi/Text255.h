// SPDX-License-Identifier: GPL-3.0-or-later
// Text255: a text of at most 255 bytes, and the "first k characters" helper it is built on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace torvix {

inline constexpr std::size_t kText255Capacity = 255;

// The first k bytes of s; all of s when it is shorter.
constexpr std::string_view FirstChars(std::string_view s, std::size_t k) {
    return s.substr(0, std::min(k, s.size()));
}

// A text that keeps only its first 255 bytes when given a longer one.
class Text255 {
public:
    Text255() = default;
    explicit Text255(std::string_view s) : text_(FirstChars(s, kText255Capacity)) {}

    Text255& operator=(std::string_view s) {
        text_.assign(FirstChars(s, kText255Capacity));
        return *this;
    }

    const std::string& str() const { return text_; }
    std::string_view view() const { return text_; }
    bool operator==(std::string_view other) const { return text_ == other; }

private:
    std::string text_;
};

} // namespace torvix
