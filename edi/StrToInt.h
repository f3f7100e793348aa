// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion of the QSO count text to a signed 32-bit integer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace torvix {

// Leading blanks, then one optional sign and decimal digits, or a hexadecimal form after "$",
// "x" or "0x" (no sign, value read as 32 bits so $FFFFFFFF is -1). Nothing may follow the digits.
// Gives nothing for an empty text, any other character, or a value outside the 32-bit range.
std::optional<std::int32_t> StrToInt32(std::string_view text);

} // namespace torvix
