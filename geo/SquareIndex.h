// SPDX-License-Identifier: GPL-3.0-or-later
// The four-character square of a Maidenhead locator as a number, for tables of the grid's squares.
#pragma once

#include <cstdint>
#include <string_view>

#include "util/Ascii.h"

namespace torvix {

// The grid's 18 x 18 fields of 10 x 10 squares.
inline constexpr std::uint32_t kSquareCount = 18 * 18 * 10 * 10;

// The square of a locator whose first four characters are a square (field letters A to R in
// either case, then two digits), from 0 to kSquareCount - 1: by longitude field, latitude field,
// longitude digit, latitude digit. Nothing is checked: the caller knows the locator is valid.
constexpr std::uint32_t SquareIndex(std::string_view locator) {
    const auto letter = [](char c) { return static_cast<std::uint32_t>(ToUpperAscii(c) - 'A'); };
    const auto digit = [](char c) { return static_cast<std::uint32_t>(c - '0'); };
    return ((letter(locator[0]) * 18 + letter(locator[1])) * 10 + digit(locator[2])) * 10 +
           digit(locator[3]);
}
static_assert(SquareIndex("AA00") == 0 && SquareIndex("rr99") == kSquareCount - 1);
static_assert(SquareIndex("JN18dq") == SquareIndex("jn18") &&
              SquareIndex("JO18") == (9 * 18 + 14) * 100 + 18);

} // namespace torvix
