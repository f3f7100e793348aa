// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics' input from a checked log: its QSO lines as the checker read them, and the
// country names of the references it was checked with. The only place that knows both.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "check/CountryTable.h"
#include "check/LogCheck.h"
#include "stats/LogStatistics.h"
#include "stats/StatisticsInput.h"

namespace torvix {

// A log checked with CheckSettings::keepQsos, seen as the statistics' input. `refs` are the
// references it was checked with, for the countries' names; none, or an empty country table,
// leaves the countries unknown. Both must outlive it.
class CheckedLogStatisticsInput final : public StatisticsInput {
public:
    CheckedLogStatisticsInput(const CheckedLog& log, const CheckReferences* refs);

    std::size_t LineCount() const override;
    std::unique_ptr<StatisticsLineReader> NewReader() const override;
    std::optional<LatLon> Station() const override { return log_.station; }
    std::size_t CountryCount() const override;
    StatisticsCountry Country(std::uint32_t index) const override;

private:
    const CheckedLog& log_;
    const CheckReferences* refs_;
    int century_;
};

// The statistics of a checked log, through the input above.
LogStatistics ComputeLogStatistics(const CheckedLog& log, const CheckReferences* refs);

// The Unix time (seconds, UTC) of a QSO's date and time fields: a date of six digits YYMMDD in
// `century`, or of eight YYYYMMDD, and a time HHMM; none when either is not valid.
std::optional<std::int64_t> QsoUnixTime(std::string_view date, std::string_view time, int century);

// The century of the log's six-digit dates, from TDate's first day as the checker reads it (20
// when TDate has no valid day).
int LogCentury(const CheckedLog& log);

} // namespace torvix
