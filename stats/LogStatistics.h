// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics a contester reads after a contest, from the QSO lines as StatisticsInput gives
// them: rates and breaks, distances, directions, squares, countries and modes. Compute only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stats/StatisticsInput.h"

namespace torvix {

// One time slot of the activity (an hour or ten minutes), from `t` in Unix seconds, UTC.
struct ActivitySlot {
    std::int64_t t = 0;
    std::int64_t qsos = 0;
    std::int64_t points = 0;
    std::int64_t score = 0;   // points up to the slot's end (hours only)
    std::int64_t squares = 0; // distinct squares up to the slot's end (hours only)
};

// No QSO for kBreakMinutes or more: from the QSO before to the QSO after.
struct OperatingBreak {
    std::int64_t from = 0, to = 0; // Unix seconds
    std::int64_t minutes = 0;
};

// The sixty minutes from `t` with the most QSOs (the most points among equals, then the
// earliest).
struct BestHour {
    std::int64_t t = 0;
    std::int64_t qsos = 0;
    std::int64_t points = 0;
};

// A counted QSO as the lists show it; the texts are the input's.
struct StatisticsQso {
    std::string_view call, locator, mode; // mode: field 4 as written
    double km = 0;
    double bearing = 0;
    std::int64_t t = 0; // Unix seconds
    std::size_t line = 0;
};

struct DistanceBand {
    std::int64_t fromKm = 0; // the band is [fromKm, fromKm + 100)
    std::int64_t qsos = 0;
};

struct RoseSector {
    int sector = 0;     // 0 is centred on north, then clockwise
    double fromDeg = 0; // the sector is [fromDeg, toDeg), across north for sector 0
    double toDeg = 0;
    std::int64_t qsos = 0;
    std::int64_t points = 0;
    std::optional<StatisticsQso> best; // its farthest QSO
};

struct SquareCount {
    std::string name; // upper case: "JN18"
    std::int64_t qsos = 0;
    std::int64_t locators = 0; // distinct six-character locators
};

struct CountryCount {
    std::string_view name, prefix; // the country table's
    std::int64_t qsos = 0;
};

struct ModeCount {
    std::optional<int> code;  // the digit of field 4, when it is one
    std::string_view written; // field 4 as written (for a code the format does not name)
    std::int64_t qsos = 0;
};

struct LogStatistics {
    std::int64_t counted = 0;     // the QSOs the figures are made of
    std::int64_t duplicates = 0;  // marked or worked before
    std::int64_t invalid = 0;     // no valid date and time, ERROR, no locator or no distance
    std::int64_t outOfPeriod = 0; // outside the period of the contest's rules
    std::int64_t points = 0;      // of the counted QSOs, by the distance rule
    std::optional<std::int64_t> first, last; // Unix seconds
    std::int64_t operatingMinutes = 0;       // first to last QSO, breaks taken off
    std::vector<OperatingBreak> breaks;
    std::vector<ActivitySlot> hours, tenMinutes; // in time order; see kEverySlotDays
    std::optional<BestHour> best60;

    std::optional<double> meanKm, medianKm;
    std::vector<DistanceBand> histogram; // from 0 to the farthest QSO's band
    std::vector<StatisticsQso> bestDx;   // the farthest first, at most kBestDxCount
    std::array<RoseSector, 16> rose{};

    std::vector<SquareCount> squares;    // by name
    bool countriesKnown = false;         // the country table was there
    std::vector<CountryCount> countries; // by QSOs, then name
    std::vector<ModeCount> modes;        // by code, then the unnamed ones as written

    // The time of each square's first counted QSO, in time order (Unix seconds).
    std::vector<std::int64_t> squareTimes;
};

inline constexpr std::int64_t kBreakMinutes = 30;
inline constexpr std::size_t kBestDxCount = 10;
// Up to this span from the first QSO to the last, every slot is listed, empty ones included;
// beyond it (a log with stray dates) only the slots that hold QSOs.
inline constexpr std::int64_t kEverySlotDays = 31;

// The figures of a log's lines, in stretches side by side: the same on one thread as on many.
// Without countries in the input, the countries are unknown.
LogStatistics ComputeLogStatistics(const StatisticsInput& input);

// The 100 km band of a distance: 0 for [0, 100), 1 for [100, 200), ...
std::int64_t DistanceBandOf(double km);

// The name of a mode code of field 4 ("SSB", "CW", ...), empty for a code the format does not
// name.
std::string_view ModeName(std::optional<int> code);

// The sector of the rose a bearing falls in: sector 0 from 348.75° to 11.25°.
int RoseSectorOf(double bearing);

} // namespace torvix
