#include "stats/LocatorCache.h"

#include <cstdint>
#include <cstring>

namespace torvix {

LocatorCache::Facts LocatorCache::Of(std::string_view locator) {
    if (locator.size() != 6) {
        return {};
    }
    // The six bytes, with bit 63 set so that no key is zero.
    std::uint64_t key = 1ULL << 63;
    std::memcpy(&key, locator.data(), 6);
    const auto [facts, isNew] = facts_.Insert(key);
    if (isNew) {
        facts->where = LocatorCentre(locator);
        facts->km = facts->where ? DistanceKm(station_, *facts->where) : 0.0;
    }
    return *facts;
}

} // namespace torvix
