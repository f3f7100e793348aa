// SPDX-License-Identifier: GPL-3.0-or-later
// The locator statistics: the distinct locators worked and the tally of their squares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "edi/QsoTable.h"
#include "util/U64HashMap.h"

namespace torvix {

// One line of the square tally, "v x LABEL" with v = mergedLength / 6 in the general format: the
// locators of one square merged into one text.
struct SquareTally {
    std::string label;          // the first five bytes of the merged text
    bool labelCut = false;      // the merged text was longer than its label
    std::uint64_t mergedLength; // bytes of all the square's locators together
    std::size_t first = 0;      // the square's locators in LocatorStatistics::locators
    std::size_t count = 0;
};

struct LocatorStatistics {
    // Distinct locators in ascending byte order; views into the list, valid until its next Compute.
    std::vector<std::string_view> locators;
    std::vector<SquareTally> squares;
    std::int32_t total = 0; // the number of squares, or the declared count when it is 0 or less
};

// The work list of the statistics, kept between loads so that its storage is reused.
//
// A locator is taken cut to 255 bytes. Distinct locators: an entry of six bytes or fewer is
// dropped when an earlier entry (in file order) has it as its first six bytes; longer entries are
// all kept. Squares: the sorted entries of four bytes or more that share their first four bytes
// form one square; a shorter entry is a square of its own. Sorting is by unsigned bytes, a prefix
// first. Costs O(n log n) in the number of QSOs.
class LocatorList {
public:
    const LocatorStatistics& Compute(const QsoTable& table);
    const LocatorStatistics& Result() const { return result_; } // of the last Compute

    struct SortItem {
        std::uint64_t prefix; // the first eight bytes, big-endian, zero-padded
        std::string_view text;
    };

private:
    struct Entry {
        std::uint64_t key; // the entry's first six bytes and their length
        SortItem item;
    };

    std::string sortedText_; // the distinct locators' bytes, in order
    LocatorStatistics result_;
};

// "Total : N".
std::string TotalLine(std::int32_t total);

} // namespace torvix
