// SPDX-License-Identifier: GPL-3.0-or-later
// Logs shaped like those real contests receive: a ring-scored national activity contest of a few
// hours on a Sunday, or a 24-hour IARU contest scored by the kilometre, each with the faults real
// logs show, chosen by the seed at the rates of a table. Small logs, made in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvix::bench {

enum class LogShape : std::uint8_t {
    // The third Sunday of a month, 08:00 to 11:00 UTC (11:00 included), on 144 MHz: points by the
    // ring of squares around the station's (2 in its own, 3 in the ring around it, one more per
    // ring beyond), times the squares worked, the station's own always one. A Czech or Slovak
    // station; 100 to 600 QSOs.
    National,
    // From 14:00 UTC on a Saturday for 24 hours, on 144 MHz: a point per kilometre, no
    // multiplier. A station anywhere in the region; 80 to 1,000 QSOs.
    Iaru,
};

// "national" or "iaru".
std::optional<LogShape> ParseLogShape(std::string_view name);
// The short name of the shipped rules of the shape's contest: "ok-activity", "iaru-r1-vhf".
std::string_view RulesOfShape(LogShape shape);

// What a log's station or logger got wrong, one kind of fault each.
enum class Fault : std::uint8_t {
    NoContestName,     // TName left empty
    ContestNameTypo,   // TName misspelt
    DatesWrongDay,     // TDate a day off
    DatesWrongMonth,   // TDate of the month before (last month's log as the template)
    ClaimsEmpty,       // some claims written as their semicolons alone ("CWWLs=;;")
    ClaimsCommas,      // a claim's parts separated by commas ("CQSOs=231,1")
    ClockOff,          // a stretch of QSOs logged with a clock some minutes or an hour off
    NearCalls,         // calls copied one letter off (a call nobody has)
    OutsidePeriod,     // a few QSOs just before the start or after the end
    PortableDropped,   // a /P station worked again without its /P, as a new station
    OwnCall,           // the station's own call logged as a QSO
    NewLocatorsMarked, // the logger marks N for each new six-character locator, not square
    ExtraFields,       // every QSO line ends with empty fields past the 15th
    LeadingSection,    // a section of the logger's own before [REG1TEST;1]
    UnmarkedRepeats,   // a station worked again, not marked D, counted again
    KilometreClaims,   // national: points claimed by the IARU kilometre rule (logger set wrong)
    RoundedKilometres, // IARU: the kilometres rounded, not truncated, before the one is added
    HeaderCodePage,    // the address written in the country's code page (bytes past 127)
};
inline constexpr std::size_t kFaultKinds = 18;

struct FaultRow {
    Fault fault;
    std::string_view code; // "clock-off", for the command's listing
    // The chance, in parts per million, that a log of each shape has this fault.
    std::uint32_t nationalPpm, iaruPpm;
};

// One row per fault, in the enumeration's order. The rates are our estimates of what a contest
// manager receives, not counts of any real contest's logs.
std::span<const FaultRow> FaultTable();
std::string_view FaultCode(Fault fault);

struct ShapeParameters {
    LogShape shape = LogShape::National;
    std::uint64_t seed = 1;
    std::int32_t qsoCount = 0; // 0: drawn from the seed, in the shape's range
    // The chance of each fault, by Fault, in parts per million; none: the table's for the shape.
    std::optional<std::array<std::uint32_t, kFaultKinds>> faultPpm;
};

struct ShapedLog {
    std::string text;          // the whole file, CR LF line ends
    std::vector<Fault> faults; // injected, in the enumeration's order
    // The base calls of the log's station and of the stations truly worked, sorted: a MASTER.SCP
    // of the contest's active stations, which holds none of the near calls.
    std::vector<std::string> activeCalls;
};

// The same parameters always give the same log. Throws std::invalid_argument for a QSO count
// out of 1 to 9999.
ShapedLog MakeShapedLog(const ShapeParameters& params);

} // namespace torvix::bench
