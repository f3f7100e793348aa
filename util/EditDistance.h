// SPDX-License-Identifier: GPL-3.0-or-later
// The edit distance of short texts such as calls and section names: a character inserted,
// dropped or changed, or two adjacent characters swapped, is one edit each (optimal string
// alignment: no part of the text is edited twice).
#pragma once

#include <cstddef>
#include <string_view>

namespace torvix {

// The edits from `a` to `b`, ASCII letters compared without their case (section names come in
// either case; calls are compared once upper-cased). Any distance above `limit` is given as
// limit + 1, found as soon as every alignment of a prefix of `a` is past it.
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit);

} // namespace torvix
