// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/Maidenhead.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace torvix {
namespace {

// The letter's rank from 'A' in either case, or -1 when outside 'A'..last.
int LetterRank(char c, char last) {
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    return c >= 'A' && c <= last ? c - 'A' : -1;
}

int DigitRank(char c) {
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

} // namespace

bool IsValidLocator6(std::string_view l) {
    return l.size() == 6 && LetterRank(l[0], 'R') >= 0 && LetterRank(l[1], 'R') >= 0 &&
           DigitRank(l[2]) >= 0 && DigitRank(l[3]) >= 0 && LetterRank(l[4], 'X') >= 0 &&
           LetterRank(l[5], 'X') >= 0;
}

std::optional<LatLon> LocatorCentre(std::string_view l) {
    if (!IsValidLocator6(l)) {
        return std::nullopt;
    }
    // Fields are 20 by 10 degrees, squares 2 by 1, subsquares 5 by 2.5 minutes.
    const double lon = -180.0 + 20.0 * LetterRank(l[0], 'R') + 2.0 * DigitRank(l[2]) +
                       (2.0 / 24.0) * LetterRank(l[4], 'X') + 1.0 / 24.0;
    const double lat = -90.0 + 10.0 * LetterRank(l[1], 'R') + 1.0 * DigitRank(l[3]) +
                       (1.0 / 24.0) * LetterRank(l[5], 'X') + 1.0 / 48.0;
    return LatLon{lat, lon};
}

double DistanceKm(LatLon a, LatLon b) {
    constexpr double kKmPerDegree = 111.2;
    constexpr double kRad = std::numbers::pi / 180.0;
    // Haversine: well conditioned for the short distances most QSOs have.
    const double dLat = (b.lat - a.lat) * kRad;
    const double dLon = (b.lon - a.lon) * kRad;
    const double h =
        std::sin(dLat / 2) * std::sin(dLat / 2) +
        std::cos(a.lat * kRad) * std::cos(b.lat * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    const double angle = 2.0 * std::asin(std::sqrt(std::min(1.0, h)));
    // Rounded to the millimetre: a distance of exactly whole kilometres (3.75 degrees of arc is
    // 417 km) comes out of the trigonometry a hair below, and the points truncate it.
    return std::round(angle / kRad * kKmPerDegree * 1e6) / 1e6;
}

double InitialBearing(LatLon from, LatLon to) {
    return BearingFrom(from).To(to);
}

namespace {
constexpr double kBearingRad = std::numbers::pi / 180.0;
} // namespace

BearingFrom::BearingFrom(LatLon from)
    : from_(from), sinLat_(std::sin(from.lat * kBearingRad)),
      cosLat_(std::cos(from.lat * kBearingRad)) {}

double BearingFrom::To(LatLon to) const {
    constexpr double kRad = kBearingRad;
    if (to.lat == from_.lat && to.lon == from_.lon) {
        return 0; // no way to go: north, whatever the rounding of the terms below
    }
    const double lat2 = to.lat * kRad;
    const double dLon = (to.lon - from_.lon) * kRad;
    const double y = std::sin(dLon) * std::cos(lat2);
    const double x = cosLat_ * std::sin(lat2) - sinLat_ * std::cos(lat2) * std::cos(dLon);
    if (y == 0 && x == 0) {
        return 0;
    }
    // atan2 gives (-180, 180]; a tiny negative angle plus 360 may round to 360 itself.
    return std::fmod(std::atan2(y, x) / kRad + 360.0, 360.0);
}

double ShownBearing(double degrees) {
    const double shown = std::round(degrees * 1000.0) / 1000.0;
    return shown >= 360.0 ? 0.0 : shown;
}

std::int64_t QsoPoints(double km) {
    return static_cast<std::int64_t>(std::floor(km)) + 1;
}

std::string LocatorOf(LatLon p) {
    double lon = std::clamp(p.lon + 180.0, 0.0, 359.9999);
    double lat = std::clamp(p.lat + 90.0, 0.0, 179.9999);
    std::string loc(6, ' ');
    loc[0] = static_cast<char>('A' + static_cast<int>(lon / 20.0));
    loc[1] = static_cast<char>('A' + static_cast<int>(lat / 10.0));
    lon = std::fmod(lon, 20.0);
    lat = std::fmod(lat, 10.0);
    loc[2] = static_cast<char>('0' + static_cast<int>(lon / 2.0));
    loc[3] = static_cast<char>('0' + static_cast<int>(lat));
    lon = std::fmod(lon, 2.0);
    lat = std::fmod(lat, 1.0);
    loc[4] = static_cast<char>('A' + std::min(23, static_cast<int>(lon * 12.0)));
    loc[5] = static_cast<char>('A' + std::min(23, static_cast<int>(lat * 24.0)));
    return loc;
}

} // namespace torvix
