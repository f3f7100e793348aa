#include "stats/LocatorCache.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace torvix {

LocatorCache::Facts LocatorCache::Of(std::string_view locator) {
    if (locator.size() != 6) {
        return {};
    }
    // The six bytes, with bit 63 set so that no key is zero.
    std::uint64_t key = 1ULL << 63;
    std::memcpy(&key, locator.data(), 6);
    const auto [km, isNew] = km_.Insert(key);
    if (isNew) {
        const std::optional<LatLon> where = LocatorCentre(locator);
        *km = where ? DistanceKm(station_, *where) : std::numeric_limits<double>::quiet_NaN();
    }
    return std::isnan(*km) ? Facts{} : Facts{true, *km};
}

} // namespace torvix
