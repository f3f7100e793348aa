// What the claims check needs of a six-byte locator: whether it is valid and its distance from the
// station. A log repeats its locators many times, so the answers are kept in a small table of
// fixed size, where a locator takes the place of another that lands on the same slot: the memory
// stays the same however many distinct locators a log has.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "stats/Maidenhead.h"

namespace torvix {

class LocatorCache {
public:
    struct Facts {
        bool valid = false;
        double km = 0; // from the station
    };

    explicit LocatorCache(LatLon station) : station_(station) {}

    // The facts of a locator; any text that is not six bytes is not valid.
    Facts Of(std::string_view locator);

private:
    static constexpr std::size_t kSlots = 4096; // 64 KiB, within a core's own cache

    struct Slot {
        std::uint64_t key = 0; // the six bytes and a tag bit; 0 for a free slot
        double km = 0;         // NaN for a locator that is not valid
    };

    LatLon station_;
    std::array<Slot, kSlots> slots_{};
};

} // namespace torvix
