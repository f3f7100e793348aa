// SPDX-License-Identifier: GPL-3.0-or-later
// Synthetic EDI contest logs for the benchmarks: a REG1TEST;1 header and QSO lines, either
// realistic (a pool of stations around the log's own) or the worst case for the command's output.
// Plain C++, no project code.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace torvix::bench {

enum class LogMode {
    // A pool of stations, each with its call and locator, worked with Zipf-like weights; most
    // within 300 km, a tail to 1,500 km and a few beyond. The header claims what the QSO lines
    // give by the distance rule; a few lines are duplicates ("D", no points) and a few carry a
    // locator typed wrong, cut or in lower case.
    Realistic,
    // Every received locator distinct and valid, every line's claimed points wrong (and so the
    // header's), no duplicates: a checker lists every QSO line.
    Worst,
};

// "realistic" or "worst".
std::optional<LogMode> ParseLogMode(std::string_view name);

struct LogParameters {
    LogMode mode = LogMode::Realistic;
    std::int32_t qsoCount = 1000;
    std::uint64_t seed = 1;
    std::string call = "F6KXX/P";
    std::string locator = "JN18DQ"; // the station's own, six characters
    std::string band = "144 MHz";
    std::string firstDay = "20260606";  // YYYYMMDD; the contest runs 24 hours from 14:00 UTC
    std::int32_t stationCount = 40'000; // the pool of stations worked, 1 to kMaxStations
    // Shares of the QSOs of the realistic mode, in parts per million.
    std::uint32_t duplicatePpm = 5000; // worked again: flagged "D", no points
    std::uint32_t malformedPpm = 2000; // a received locator typed wrong, cut or in lower case
};

inline constexpr std::int32_t kMaxStations = 100'000;

// Receives the log in chunks of a few tens of kilobytes, in order.
using ChunkSink = std::function<void(std::string_view)>;

// Writes the whole log, CR LF line ends. The same parameters always give the same bytes. Throws
// std::invalid_argument for parameters out of range.
//
// Realistic: the header's claims are those a checker computes from the QSO lines: CQSOs the lines
// not flagged duplicate, CQSOP and CToSc the sum of their points by the distance rule (whole
// kilometres between the locators' centres at 111.2 km per degree, plus one) over the valid
// six-character locators in either case, CWWLs their distinct squares, CDXCs the countries of
// their calls, CODXC the farthest of them (the first of equals). Field 13 flags a square's first
// line and field 14 a country's; field 11 holds the points by the rule, or 0 where the logger
// could not place the locator (the malformed ones, lower case included).
void WriteEdiLog(const LogParameters& params, const ChunkSink& sink);

// The whole log in one string.
std::string EdiLogText(const LogParameters& params);

} // namespace torvix::bench
