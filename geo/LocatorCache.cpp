// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/LocatorCache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "util/Bits.h"

namespace torvix {

LocatorCache::LocatorCache(LatLon station, std::size_t lines) : station_(station) {
    // Twice the lines, so that few of them land on the same slot; 64 slots at least.
    const std::size_t wanted = std::clamp<std::size_t>(lines, 32, kSlots / 2) * 2;
    slots_.resize(std::bit_ceil(wanted));
    mask_ = slots_.size() - 1;
}

LocatorCache::Facts LocatorCache::Of(std::string_view locator) {
    if (locator.size() != 6) {
        return {};
    }
    // The six bytes, with bit 63 set so that no key is zero.
    std::uint64_t key = 1ULL << 63;
    std::memcpy(&key, locator.data(), 6);
    Slot& slot = slots_[MixBits(key) & mask_];
    if (slot.key != key) {
        const std::optional<LatLon> where = LocatorCentre(locator);
        slot.key = key;
        slot.km = where ? DistanceKm(station_, *where) : std::numeric_limits<double>::quiet_NaN();
    }
    return std::isnan(slot.km) ? Facts{} : Facts{true, slot.km};
}

} // namespace torvix
