// SPDX-License-Identifier: GPL-3.0-or-later
// A synthetic contest on one band: stations placed over Europe work each other, each log written
// as its station would have logged it, then errors of every kind injected at given rates, with the
// verdict the cross-check must give to every QSO line of every log.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "contest/Adjudication.h"

namespace torvix::bench {

// What was done to a QSO line, or to the line the other station should have written.
enum class Injected : std::uint8_t {
    None,
    BustedCall,    // a character of the other station's call typed wrong: a call nobody has
    BustedLocator, // the other station's locator typed wrong, still a valid locator
    BustedSerial,  // the serial received typed wrong
    BustedReport,  // the report received typed wrong
    LeftOut,       // the line is missing from this log: the other station's line is not in log
    Duplicate,     // the same station worked again later (both logs hold the second QSO)
    Unique,        // a QSO with a station heard by this log alone, which sends no log
    // The other station busted this log's call: this line, copied right, stays confirmed, as a
    // busted call costs only the station that copied it.
    CallBustedThere,
    TimeOff,      // the time written wrong by more than the tolerance: no QSO in the other log then
    TimeOffThere, // the other station wrote the time wrong: this line is not in log either
    OutOfPeriod,  // a QSO before the start or after the end, in both logs
    Invalid,      // the other station's locator written cut short: a line the checker rejects
    // The other station's /P or /M left out: the same station by the IARU rules, so confirmed.
    SuffixDropped,
    NotCallsign, // the other station's call copied as a text that is no callsign (DLIABC)
    ErrorCall,   // the call written ERROR, the rest of the line right
    DoubleBust,  // both stations copied the other's call wrong, each a call nobody has
    OtherSuffix, // the other station's call copied with a suffix that is not /P or /M
    Incomplete,  // no received report nor serial: refused by the IARU rules
};
inline constexpr std::size_t kInjectedKinds = 19;

// "none", "busted-call", ..., "busted-call-there", for the truth file and messages.
std::string_view InjectedCode(Injected kind);

struct ContestParameters {
    std::uint64_t seed = 1;
    std::int32_t logs = 60;            // stations that send a log, checklogs included
    std::int32_t qsosPerLog = 40;      // about how many QSOs a log holds
    std::int32_t checklogs = 0;        // of the logs, sent as checklogs
    std::uint32_t noLogPermille = 150; // of the stations worked by the logs, those sending none
    std::string firstDay = "20260606"; // YYYYMMDD; the contest runs 24 hours from 14:00 UTC
    std::string band = "145 MHz";
    std::int32_t clockMinutes = 2; // each station's clock is off by at most this, either way
    // Of the logs that are not checklogs, the first this many have a clock off by
    // farOffClockMinutes, beyond the tolerance: their QSOs stay confirmed all the same.
    std::int32_t farOffClocks = 0;
    std::int32_t farOffClockMinutes = 9;
    // Calls drawn near each other (DL1 and three letters of eight, many within two edits), and
    // the QSOs within the first activeMinutes of the period, so that near calls share minutes.
    bool nearCalls = false;
    std::int32_t activeMinutes = 24 * 60;
    // Of the logs that are not checklogs (after the far-off clocks), this many write TDate's
    // first day a day early, their QSOs unchanged: still logs of the same contest, whose lines
    // keep their verdicts once a contest is not grouped by each log's TDate.
    std::int32_t tdateTypos = 0;
    // The cross-check's time tolerance: a call busted or a QSO left out is kept farther than twice
    // this from the station's other errors and from its QSOs with stations without a log whose
    // calls are within two edits of the other station's, so that the lines they leave without a
    // partner are paired with nothing else.
    std::int32_t toleranceMinutes = 5;
    // Rates of each error, in parts per million of the QSO lines.
    std::uint32_t bustedCallPpm = 0, bustedLocatorPpm = 0, bustedSerialPpm = 0, bustedReportPpm = 0,
                  leftOutPpm = 0, duplicatePpm = 0, uniquePpm = 0, timeOffPpm = 0,
                  outOfPeriodPpm = 0, invalidPpm = 0, suffixDroppedPpm = 0, notCallsignPpm = 0,
                  errorCallPpm = 0, doubleBustPpm = 0, otherSuffixPpm = 0, incompletePpm = 0;
};

// The same parameters with every error kind at `ppm`, and one log's clock far off.
ContestParameters WithEveryError(ContestParameters params, std::uint32_t ppm);

// One QSO line of a written log and what the cross-check must say of it.
struct TruthLine {
    std::uint32_t line = 0; // in the file, from 1
    Verdict verdict = Verdict::Confirmed;
    // The error that makes the verdict: this line's own bust, duplicate or unique, or LeftOut
    // when the other station's log misses the QSO; None for a line that is right.
    Injected injected = Injected::None;
};

struct GeneratedLog {
    std::string fileName; // the call in lower case, '/' as '_', ".edi" (a few ".EDI")
    std::string call;
    bool checklog = false;
    std::int32_t clockMinutes = 0; // how far its clock is off
    bool tdateTypo = false;        // TDate's first day written a day early
    std::string text;              // the whole file, CR LF line ends
    std::vector<TruthLine> qsos;   // every QSO line, in file order
};

// A contest, simulated once; each log is written when asked, so that a large one need not be held.
class ContestGenerator {
public:
    // Throws std::invalid_argument for parameters out of range.
    explicit ContestGenerator(const ContestParameters& params);
    ~ContestGenerator();
    ContestGenerator(const ContestGenerator&) = delete;
    ContestGenerator& operator=(const ContestGenerator&) = delete;

    std::size_t LogCount() const;
    // Any order, from any thread: the same log for the same index.
    GeneratedLog Log(std::size_t index) const;
    // The stations of the contest that send no log, worked by the logs (the uniques included).
    std::size_t NoLogStations() const;

private:
    struct Simulation;
    std::unique_ptr<Simulation> sim_;
};

// Verdicts and injections counted over logs.
struct TruthCounts {
    std::size_t lines = 0;
    std::array<std::size_t, kVerdictCount> verdicts{};
    std::array<std::size_t, kInjectedKinds> injected{}; // by TruthLine::injected
};

// The whole contest written into `folder` (made when missing): one file per log and truth.tsv
// (file, line, verdict by VerdictCode, error injected), whose lines are in the logs' order. Throws
// std::runtime_error when a file cannot be written. Logs are written on several threads.
TruthCounts WriteContest(const ContestGenerator& contest, const std::string& folder);

} // namespace torvix::bench
