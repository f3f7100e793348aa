// SPDX-License-Identifier: GPL-3.0-or-later
// What the statistics of one log are made of: each QSO line as the statistics read it, the
// station's position and the names of the countries the lines point to. Whoever read the log
// fills it (load/LogStatisticsInput for a checked log); the statistics know nothing of the checker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "geo/Maidenhead.h"

namespace torvix {

// One QSO line. For a counted one every field is set; a duplicate, an invalid line or one outside
// the period is only counted as such.
struct StatisticsLine {
    enum class Kind : std::uint8_t {
        Counted,
        Duplicate,   // marked or worked before
        Invalid,     // no valid date and time, ERROR, no six-character locator or no distance
        OutOfPeriod, // outside the period of the contest's rules
    };
    Kind kind = Kind::Invalid;
    std::int64_t t = 0;                   // Unix seconds, UTC
    std::string_view call, locator, mode; // the fields without blanks; locator: a valid one
    double km = 0;                        // from the station
    std::int64_t points = 0;              // by the distance rule
    std::uint32_t country = 0;            // the index of its country plus one; 0 for none
    std::size_t line = 0;                 // in the file, from 1
};

// Reads the lines of one stretch in file order: it may keep what lines that follow each other
// share (a date read once). Each thread has its own.
class StatisticsLineReader {
public:
    virtual ~StatisticsLineReader() = default;
    virtual StatisticsLine Read(std::size_t index) = 0;
};

struct StatisticsCountry {
    std::string_view name, prefix;
};

class StatisticsInput {
public:
    virtual ~StatisticsInput() = default;
    virtual std::size_t LineCount() const = 0;
    virtual std::unique_ptr<StatisticsLineReader> NewReader() const = 0;
    // The station's position; the bearings are taken from (0, 0) without it.
    virtual std::optional<LatLon> Station() const = 0;
    // The countries the lines' indexes point to; none when they are not known.
    virtual std::size_t CountryCount() const = 0;
    virtual StatisticsCountry Country(std::uint32_t index) const = 0;
};

} // namespace torvix
