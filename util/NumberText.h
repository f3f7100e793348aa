// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers and padding of the text reports, in one place: fixed decimals with the user's decimal
// separator, and columns padded by the characters a terminal shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvix {

// `value` with `digits` decimals, rounded as printf's "%.*f" does, the separator between the whole
// part and the decimals given: the front end's (the user's locale), or "." for CSV.
std::string FixedText(double value, int digits, std::string_view separator);

// The characters of UTF-8 text as a terminal shows them: the bytes that start a character.
std::size_t ShownWidth(std::string_view text);

// Text padded with spaces after it (left-aligned) or before it (right-aligned) to `width`
// characters; text as wide or wider is left whole.
std::string PadRight(std::string_view text, std::size_t width);
std::string PadLeft(std::string_view text, std::size_t width);
std::string PadLeft(std::int64_t n, std::size_t width);

} // namespace torvix
