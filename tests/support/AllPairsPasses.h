// SPDX-License-Identifier: GPL-3.0-or-later
// The locator statistics as the plain all-pairs passes over a fixed work list with a deletion
// marker: slow (quadratic) on purpose, the reference the fast statistics must equal whenever every
// locator sorts below "zzzz".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace torvix::oracle {

inline constexpr std::string_view kMarker = "zzzzzz";

struct Panels {
    std::vector<std::string> locators;
    std::vector<std::string> squares; // raw lines, the last two being "" and "Total : N"
};

// Unsigned byte order, a prefix first.
inline bool SortsBefore(std::string_view a, std::string_view b) {
    return a.compare(b) < 0;
}

inline void ExchangeSort(std::vector<std::string>& list, std::int64_t n) {
    for (std::int64_t i = 1; i <= n; ++i) {
        for (std::int64_t j = 1; j <= n; ++j) {
            auto& a = list[static_cast<std::size_t>(i)];
            auto& b = list[static_cast<std::size_t>(j)];
            if (SortsBefore(a, b)) {
                a.swap(b);
            }
        }
    }
}

inline void TrimMarkers(const std::vector<std::string>& list, std::int64_t& n) {
    for (std::int64_t s = n; s >= 2; --s) {
        if (list[static_cast<std::size_t>(s)] == kMarker) {
            --n;
        }
    }
}

inline std::string First(std::string_view s, std::size_t k) {
    return std::string(s.substr(0, k));
}

// Lengths divided by 6 in the general format, through the floating-point value: 15 significant
// digits, trailing zeros dropped.
inline std::string GeneralFormat(std::size_t length, char separator) {
    if (length == 0) {
        return "0";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", static_cast<double>(length) / 6.0);
    std::string out = buffer;
    for (char& c : out) {
        if (c == '.') {
            c = separator;
        }
    }
    return out;
}

// `locators` are the tenth fields of the QSO lines, in file order; `declared` the declared count.
inline Panels Run(const std::vector<std::string>& locators, std::int32_t declared,
                  char separator = '.') {
    Panels out;
    std::int64_t n = declared;
    std::vector<std::string> list(1); // 1-based: slot 0 unused
    for (std::int64_t k = 1; k <= declared; ++k) {
        const auto index = static_cast<std::size_t>(k - 1);
        list.push_back(index < locators.size() ? First(locators[index], 255) : std::string());
    }
    const auto at = [&list](std::int64_t i) -> std::string& {
        return list[static_cast<std::size_t>(i)];
    };

    for (std::int64_t i = 1; i <= n; ++i) {
        for (std::int64_t j = i + 1; j <= n; ++j) {
            if (at(j) != kMarker && at(j) == First(at(i), 6)) {
                at(j) = kMarker;
            }
        }
    }
    ExchangeSort(list, n);
    TrimMarkers(list, n);
    for (std::int64_t k = 1; k <= n; ++k) {
        out.locators.push_back(at(k));
    }

    for (std::int64_t i = 1; i <= n; ++i) {
        for (std::int64_t j = i + 1; j <= n; ++j) {
            if (at(j) != kMarker && First(at(i), 4) == First(at(j), 4)) {
                at(i) += at(j);
                at(j) = kMarker;
            }
        }
    }
    ExchangeSort(list, n);
    TrimMarkers(list, n);
    for (std::int64_t k = 1; k <= n; ++k) {
        out.squares.push_back(GeneralFormat(at(k).size(), separator) + " x " + First(at(k), 5));
    }
    out.squares.emplace_back();
    out.squares.push_back("Total : " + std::to_string(n));
    return out;
}

} // namespace torvix::oracle
