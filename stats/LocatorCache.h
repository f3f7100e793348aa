// What the claims check needs of each distinct six-byte locator, worked out once: whether it is
// valid and its distance from the station. A log repeats its locators many times.
#pragma once

#include <string_view>

#include "edi/U64HashMap.h"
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
    LatLon station_;
    U64HashMap<double> km_; // NaN for a locator that is not valid
};

} // namespace torvix
