// SPDX-License-Identifier: GPL-3.0-or-later
// The general number format used for the square tally: at most 15 significant digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvix {

// numerator / denominator written with at most 15 significant digits, rounded half up, trailing
// zeros dropped, `decimalSeparator` only when a fraction remains, and 0 for zero. Exact: the
// quotient is never rounded through a floating-point value. For quotients below 1E15 and
// denominators below 1E17, which the tally's lengths divided by 6 always are.
std::string FormatGeneral(std::uint64_t numerator, std::uint64_t denominator,
                          std::string_view decimalSeparator);

} // namespace torvix
