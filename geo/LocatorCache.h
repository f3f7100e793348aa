// SPDX-License-Identifier: GPL-3.0-or-later
// What the claims check needs of a six-byte locator: whether it is valid and its distance from the
// station. A log repeats its locators many times, so the answers are kept in a small table of
// fixed size, where a locator takes the place of another that lands on the same slot: the memory
// stays the same however many distinct locators a log has.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "geo/Maidenhead.h"

namespace torvix {

class LocatorCache {
public:
    struct Facts {
        bool valid = false;
        double km = 0; // from the station
    };

    // `lines`: how many locators the cache will be asked at most, which sizes it (a log of a few
    // lines does not need the table of a big station's).
    explicit LocatorCache(LatLon station, std::size_t lines = kSlots);

    // The facts of a locator; any text that is not six bytes is not valid.
    Facts Of(std::string_view locator);

private:
    // 256 KiB at most: room for the locators of a big contest station's log, within a core's own
    // cache.
    static constexpr std::size_t kSlots = 16384;

    struct Slot {
        std::uint64_t key = 0; // the six bytes and a tag bit; 0 for a free slot
        double km = 0;         // NaN for a locator that is not valid
    };

    LatLon station_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0; // the slots' count less one: a power of two
};

} // namespace torvix
