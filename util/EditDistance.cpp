// SPDX-License-Identifier: GPL-3.0-or-later
// The edit distance by one table of three rows, left as soon as a row is past the limit.
#include "util/EditDistance.h"

#include <algorithm>
#include <array>
#include <vector>

#include "util/Ascii.h"

namespace torvix {
namespace {

template <typename Same>
std::size_t Distance(std::string_view a, std::string_view b, std::size_t limit, Same same) {
    const std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    if (gap > limit) {
        return limit + 1; // as many edits at least, whatever the characters
    }
    // Three rows of the table: the row before last (for a swap), the last, the one being made.
    const std::size_t width = b.size() + 1;
    constexpr std::size_t kSmall = 64;
    std::array<std::size_t, 3 * kSmall> small;
    std::vector<std::size_t> large;
    std::size_t* cells = small.data();
    if (width > kSmall) {
        large.resize(3 * width);
        cells = large.data();
    }
    std::size_t* twoBack = cells;
    std::size_t* back = cells + width;
    std::size_t* row = cells + 2 * width;
    for (std::size_t j = 0; j < width; ++j) {
        back[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        std::size_t least = i;
        for (std::size_t j = 1; j < width; ++j) {
            std::size_t d = std::min(
                {back[j] + 1, row[j - 1] + 1, back[j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1])) {
                d = std::min(d, twoBack[j - 2] + 1);
            }
            row[j] = d;
            least = std::min(least, d);
        }
        // No row holds less than the one before it (a swap costs as much as the change it
        // follows), so past the limit here is past it for good.
        if (least > limit) {
            return limit + 1;
        }
        std::size_t* const spare = twoBack;
        twoBack = back;
        back = row;
        row = spare;
    }
    return std::min(back[b.size()], limit + 1);
}

} // namespace

std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit) {
    return Distance(a, b, limit, [](char x, char y) { return ToUpperAscii(x) == ToUpperAscii(y); });
}

} // namespace torvix
