// Synthetic EDI contest logs for the benchmarks: a REG1TEST;1 header and QSO lines whose received
// locators spread around the station the way a VHF contest's do. Plain C++, no project code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace torvix::bench {

struct LogParameters {
    std::int32_t qsoCount = 1000;
    std::uint64_t seed = 1;
    std::string call = "F6KXX/P";
    std::string locator = "JN18DQ"; // the station's own, six characters
    std::string band = "144 MHz";
    std::string firstDay = "20260606"; // YYYYMMDD; the contest runs 24 hours from 14:00 UTC
    // Shares of the QSOs, in parts per million.
    std::uint32_t duplicatePpm = 5000; // worked again: flagged "D", no points
    std::uint32_t malformedPpm = 2000; // a received locator typed wrong (empty, cut, lower case...)
};

// Receives the log in chunks of a few tens of kilobytes, in order.
using ChunkSink = std::function<void(std::string_view)>;

// Writes the whole log, CR LF line ends. The same parameters always give the same bytes. The
// header's claims are those of the QSO lines, counted as a contest counts them: QSOs not flagged
// duplicate, points of a kilometre each plus one, distinct four-character squares, countries, best
// DX.
void WriteEdiLog(const LogParameters& params, const ChunkSink& sink);

// The whole log in one string.
std::string EdiLogText(const LogParameters& params);

} // namespace torvix::bench
