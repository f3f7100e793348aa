// SPDX-License-Identifier: GPL-3.0-or-later
// The generators' map of the region: its countries as boxes, with the prefixes their stations use,
// and the point a bearing and a distance reach from another.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <string_view>

#include "geo/Maidenhead.h"

namespace torvix::bench {

inline constexpr double kEarthRadiusKm = 6371.0;
inline constexpr double kRadian = std::numbers::pi / 180.0;

inline LatLon Destination(LatLon from, double bearing, double km) {
    const double d = km / kEarthRadiusKm;
    const double lat1 = from.lat * kRadian;
    const double lat2 =
        std::asin(std::sin(lat1) * std::cos(d) + std::cos(lat1) * std::sin(d) * std::cos(bearing));
    const double lon2 =
        from.lon * kRadian + std::atan2(std::sin(bearing) * std::sin(d) * std::cos(lat1),
                                        std::cos(d) - std::sin(lat1) * std::sin(lat2));
    return {lat2 / kRadian, lon2 / kRadian};
}

// What a station of a country sends as its exchange, when it sends one.
enum class Exchange : std::uint8_t { None, Department, Dok };

// A country of the region (a DXCC entity), as a box on the map, the prefixes its stations use
// (each ends with the call's digit) and the prefix a visitor puts before a home call.
struct Country {
    double latMin, latMax, lonMin, lonMax;
    std::array<std::string_view, 6> prefixes;
    std::string_view visitor;
    Exchange exchange = Exchange::None;
};

inline constexpr std::array<Country, 37> kCountries{{
    {35.8, 36.1, 14.2, 14.6, {"9H1", "9H1", "9H5", "9H1", "9H4", "9H1"}, "9H/"},
    {49.4, 50.2, 5.7, 6.5, {"LX1", "LX2", "LX1", "LX2", "LX1", "LX2"}, "LX/"},
    {54.0, 55.3, -8.2, -5.4, {"GI4", "GI0", "MI0", "GI6", "GI8", "2I0"}, "GI/"},
    {45.4, 46.9, 13.4, 16.6, {"S51", "S52", "S53", "S56", "S57", "S59"}, "S5/"},
    {51.4, 53.4, -5.3, -2.7, {"GW4", "GW8", "MW0", "GW0", "GW3", "2W0"}, "GW/"},
    {45.8, 47.8, 6.0, 10.5, {"HB9", "HB9", "HB3", "HB9", "HB9", "HB9"}, "HB9/"},
    {49.5, 51.5, 2.5, 6.4, {"ON4", "ON5", "ON7", "ON4", "ON6", "OO8"}, "ON/"},
    {42.6, 45.3, 15.7, 19.6, {"E71", "E73", "E74", "E77", "E70", "E75"}, "E7/"},
    {57.5, 59.7, 21.8, 28.2, {"ES1", "ES2", "ES5", "ES6", "ES8", "ES4"}, "ES/"},
    {51.3, 53.6, 3.3, 7.2, {"PA0", "PA3", "PE1", "PD0", "PA2", "PH0"}, "PA/"},
    {54.5, 57.8, 8.0, 12.7, {"OZ1", "OZ5", "OZ7", "OZ2", "OZ9", "OU2"}, "OZ/"},
    {47.7, 49.6, 16.8, 22.6, {"OM3", "OM5", "OM1", "OM7", "OM2", "OM8"}, "OM/"},
    {53.9, 56.4, 21.0, 26.8, {"LY1", "LY2", "LY3", "LY4", "LY5", "LY2"}, "LY/"},
    {55.7, 58.1, 21.0, 28.2, {"YL2", "YL3", "YL2", "YL3", "YL2", "YL2"}, "YL/"},
    {46.4, 49.0, 9.5, 17.0, {"OE1", "OE3", "OE5", "OE6", "OE8", "OE2"}, "OE/"},
    {54.6, 58.7, -7.5, -1.8, {"GM4", "GM8", "MM0", "GM3", "GM0", "2M0"}, "GM/"},
    {42.2, 46.2, 18.8, 23.0, {"YU1", "YT1", "YU7", "YU2", "YT2", "YU1"}, "YU/"},
    {42.4, 46.5, 13.5, 19.4, {"9A1", "9A2", "9A3", "9A4", "9A5", "9A7"}, "9A/"},
    {48.6, 51.0, 12.0, 18.8, {"OK1", "OK2", "OL5", "OK1", "OK2", "OK1"}, "OK/"},
    {45.7, 48.6, 16.1, 22.9, {"HA1", "HA5", "HA8", "HG1", "HA3", "HA6"}, "HA/"},
    {41.2, 44.2, 22.4, 28.6, {"LZ1", "LZ2", "LZ3", "LZ4", "LZ5", "LZ2"}, "LZ/"},
    {51.4, 55.4, -10.5, -6.0, {"EI2", "EI3", "EI5", "EI7", "EI9", "EI4"}, "EI/"},
    {37.0, 42.0, -9.5, -6.2, {"CT1", "CT2", "CS7", "CT1", "CT7", "CT1"}, "CT/"},
    {49.9, 55.8, -5.8, 1.8, {"G4", "G0", "G8", "M0", "2E0", "G3"}, "G/"},
    {51.3, 56.2, 23.2, 32.8, {"EU1", "EW1", "EU6", "EW8", "EU4", "EW6"}, "EU/"},
    {35.0, 41.7, 19.4, 28.2, {"SV1", "SV2", "SV3", "SV5", "SV8", "SZ1"}, "SV/"},
    {43.6, 48.3, 20.3, 29.7, {"YO2", "YO3", "YO5", "YO6", "YO8", "YO9"}, "YO/"},
    {49.0, 54.8, 14.1, 24.0, {"SP1", "SP3", "SP6", "SQ9", "SP9", "SQ5"}, "SP/"},
    {47.3, 55.0, 6.0, 15.0, {"DL1", "DK2", "DJ9", "DF7", "DG4", "DB6"}, "DL/", Exchange::Dok},
    {42.3, 51.1, -4.8, 7.6, {"F1", "F4", "F5", "F6", "F8", "F0"}, "F/", Exchange::Department},
    {36.0, 43.8, -9.3, 3.3, {"EA1", "EA2", "EA3", "EB5", "EA4", "EC2"}, "EA/"},
    {36.6, 47.0, 6.6, 18.5, {"I1", "IK2", "IZ5", "IW3", "I4", "IK1"}, "I/"},
    {63.3, 66.6, -24.5, -13.5, {"TF1", "TF3", "TF8", "TF2", "TF3", "TF1"}, "TF/"},
    {44.4, 52.4, 22.1, 40.2, {"UR5", "UT1", "US0", "UR3", "UT7", "UX1"}, "UR/"},
    {55.3, 69.0, 11.0, 24.0, {"SM0", "SM5", "SM6", "SA2", "SM7", "SM3"}, "SM/"},
    {59.8, 70.0, 20.5, 31.5, {"OH1", "OH2", "OH3", "OH6", "OH8", "OH5"}, "OH/"},
    {58.0, 71.0, 4.5, 31.0, {"LA1", "LA3", "LA6", "LA9", "LB2", "LA8"}, "LA/"},
}};

inline constexpr std::size_t kNoCountry = kCountries.size();

// The country whose box holds a point, smaller boxes first (the table's order), or kNoCountry at
// sea and far away.
inline std::size_t CountryAt(LatLon p) {
    for (std::size_t i = 0; i < kCountries.size(); ++i) {
        const Country& c = kCountries[i];
        if (p.lat >= c.latMin && p.lat <= c.latMax && p.lon >= c.lonMin && p.lon <= c.lonMax) {
            return i;
        }
    }
    return kNoCountry;
}

// The country whose box centre is nearest.
inline std::size_t NearestCountry(LatLon p) {
    std::size_t best = 0;
    double bestKm = 1e9;
    for (std::size_t i = 0; i < kCountries.size(); ++i) {
        const Country& c = kCountries[i];
        const double km = DistanceKm(p, {(c.latMin + c.latMax) / 2, (c.lonMin + c.lonMax) / 2});
        if (km < bestKm) {
            bestKm = km;
            best = i;
        }
    }
    return best;
}

} // namespace torvix::bench
