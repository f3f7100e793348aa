// SPDX-License-Identifier: GPL-3.0-or-later
// Maidenhead locators on the globe: validity, centres, distances and the points of a QSO.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvix {

struct LatLon {
    double lat; // degrees, north positive
    double lon; // degrees, east positive
};

// A six-character locator: field letters A to R, square digits, subsquare letters A to X. Letters
// are taken in either case, as loggers write subsquares both ways.
bool IsValidLocator6(std::string_view locator);

// The centre of a valid six-character locator.
std::optional<LatLon> LocatorCentre(std::string_view locator);

// The great-circle distance, at 111.2 km per degree of arc, rounded to the millimetre (so that a
// distance of whole kilometres is not a hair below them).
double DistanceKm(LatLon a, LatLon b);

// The six-character locator of the subsquare holding `p` (upper case, "JN18DQ"); a latitude or
// longitude past the grid's edge is taken at the edge.
std::string LocatorOf(LatLon p);

// The initial great-circle bearing from `from` to `to`, in degrees clockwise from true north, in
// [0, 360); 0 when the two points are the same.
double InitialBearing(LatLon from, LatLon to);

// The same from one point to many: the point's own terms worked out once, the results the same.
class BearingFrom {
public:
    explicit BearingFrom(LatLon from);
    double To(LatLon to) const;

private:
    LatLon from_;
    double sinLat_, cosLat_;
};

// A bearing as the statistics documents give it: to the thousandth of a degree (about 20 m at
// 1,000 km), in [0, 360). The last bit of the trigonometry differs between C libraries (glibc's,
// the web edition's) and would show in a fifteenth digit; rounded, both write the same.
double ShownBearing(double degrees);

// QSO points: whole kilometres, truncated, plus one.
std::int64_t QsoPoints(double km);

} // namespace torvix
