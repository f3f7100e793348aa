// SPDX-License-Identifier: GPL-3.0-or-later
// Small texts the generators write: the next calendar day and zero-padded numbers.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace torvix::bench {

inline bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// YYYYMMDD of the next day; throws for a text that is no date.
inline std::string NextDay(std::string_view day) {
    if (day.size() != 8 ||
        !std::all_of(day.begin(), day.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw std::invalid_argument("the first day must be YYYYMMDD");
    }
    int year = std::stoi(std::string(day.substr(0, 4)));
    int month = std::stoi(std::string(day.substr(4, 2)));
    int date = std::stoi(std::string(day.substr(6, 2)));
    if (month < 1 || month > 12 || date < 1 || date > 31) {
        throw std::invalid_argument("the first day must be YYYYMMDD");
    }
    constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int monthDays = kDays[static_cast<std::size_t>(month - 1)] + (month == 2 && IsLeap(year));
    if (++date > monthDays) {
        date = 1;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    char out[48];
    std::snprintf(out, sizeof out, "%04d%02d%02d", year, month, date);
    return out;
}

// The decimal digits of `value`, zero-padded on the left to `width`.
inline void AppendNumber(std::string& out, std::uint64_t value, int width = 0) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    for (auto n = end - digits; n < width; ++n) {
        out.push_back('0');
    }
    out.append(digits, end);
}

} // namespace torvix::bench
