// SPDX-License-Identifier: GPL-3.0-or-later
// The bands of one station's contest: what the table of its bands keeps of each log, and their
// total. `torvix-stats stats` and the window's load of several logs both add them up here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/LogCheck.h"
#include "stats/LogStatistics.h"
#include "util/CodePage.h"
#include "util/JsonWriter.h"

namespace torvix {

// The band a log's statistics show: the band as read, else its PBand as written.
std::string StatisticsBand(const CheckedLog& log, CodePage page);

// What the table of one station's bands keeps of each log.
struct LogSummary {
    std::string file, call, band; // display text
    std::string path;             // as given, to read the log again
    std::string callKey, date;    // upper-case call, TDate's first day (YYYYMMDD); for grouping
    std::size_t qsoLines = 0;     // for the choice between logs of one band
    std::int64_t latest = -1;     // the latest QSO's moment, for that choice
    std::int64_t counted = 0, duplicates = 0, invalid = 0, points = 0, operatingMinutes = 0;
    std::int64_t outOfPeriod = 0; // outside the period of the contest's rules
    double kmSum = 0;
    std::optional<double> meanKm, medianKm;
    std::optional<double> bestKm;      // the farthest QSO's
    std::string bestCall, bestLocator; // display text
    std::int64_t squares = 0;
    bool countriesKnown = false;
    std::vector<std::string> countries;
};

// The row of the log read from `file` (shown as given), with its statistics.
LogSummary Summarize(const std::string& file, const CheckedLog& log, const LogStatistics& s,
                     CodePage page);

// Whether two logs are bands of one station's contest: the same call, whatever its case, and the
// same first day of TDate, both known.
bool SameStation(const LogSummary& a, const LogSummary& b);

// The bands of one station's contest added up: QSOs (those out of the period too), points,
// squares (each band's own) and the operating time are sums; the mean is over every QSO; the
// countries are those of any band. The band is "total" and there is no file. `bands` holds one log
// at least.
LogSummary StationTotal(const std::vector<const LogSummary*>& bands);

// One row as a JSON object: {"file", "band" (with `withFile` only), "counted", "duplicates",
// "invalid", "outOfPeriod" (only when not zero), "points", "meanKm", "bestDx": {"call", "locator",
// "km"} or null, "squares", "countries" (null when not known), "operatingMinutes"}.
void WriteSummaryJson(JsonWriter& json, const LogSummary& b, bool withFile);

// The station's table: {"station", "date", "bands": [each band's row], "total": the total row}.
void WriteStationJson(JsonWriter& json, const std::vector<const LogSummary*>& bands);
// The same members, inside an object the caller opened and closes.
void WriteStationMembers(JsonWriter& json, const std::vector<const LogSummary*>& bands);

} // namespace torvix
