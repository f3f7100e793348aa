// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of one contest, read from a rules file that a contest manager can edit: the bands and
// their periods, the sections and modes allowed, the time tolerance of the cross-check, the
// scoring, the penalties, and what counts as a duplicate and a unique.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvix {

// How a confirmed QSO scores.
enum class Scoring {
    Kilometres,  // km by the IARU rule (the log checker's distance points)
    BandFactor,  // those km times the band's factor
    SquareRings, // points by the ring of four-character squares around the station's square
};

// What a QSO found busted or not in the other log costs, beyond losing its own points.
enum class Penalty {
    None,          // the QSO scores 0
    QsoPoints,     // the QSO scores 0 and its points are taken off again
    TwiceQsoPoints // the QSO scores 0 and twice its points are taken off
};

enum class Multiplier { None, Squares, Countries };

// The contest period on one band, relative to the contest's first day (the logs' TDate): from
// `startMinute` minutes after 00:00 UTC of that day, for `durationMinutes`.
struct BandRule {
    std::string band; // the log checker's name of the band: "145 MHz", "1,3 GHz"
    std::int32_t startMinute = 14 * 60;
    std::int32_t durationMinutes = 24 * 60;
    double factor = 1; // for Scoring::BandFactor

    bool operator==(const BandRule&) const = default;
};

// A day that comes back each month: the first to fourth, or the last, of a weekday.
struct MonthlyDay {
    std::int32_t week = 1;    // 1 to 4; 0: the last of the month
    std::int32_t weekday = 6; // 0 Monday … 6 Sunday

    bool operator==(const MonthlyDay&) const = default;
};

// Points of a QSO whose square is `ring` squares away from the station's (0: the same square,
// 1: the eight around it, and so on, counted as the larger of the two square-grid offsets).
struct RingRule {
    std::int32_t ring = 0;
    std::int64_t points = 0;

    bool operator==(const RingRule&) const = default;
};

struct ContestRules {
    std::string name;                 // shown in the reports
    std::vector<std::string> sources; // where each rule comes from, as the file names them
    // Patterns of the TName of the logs these rules are for: '*' any text, '?' one character,
    // compared without letter case, blanks, '-', '_' or '.'. Empty: no log is matched by its name.
    std::vector<std::string> contestNames;
    // The contest's day when it comes back each month; none: the logs' own first day (TDate).
    std::optional<MonthlyDay> monthlyDay;
    bool endMinuteInside = false; // the period's last minute is inside (08:00 to 11:00 incl.)
    std::vector<std::string> callPrefixes; // a QSO counts only with a call starting so; empty: any
    // The country's stations: a log whose call starts otherwise is ranked apart, its section
    // followed by "-DX". Empty: every station in one ranking.
    std::vector<std::string> homeCallPrefixes;
    std::vector<BandRule> bands;       // the bands adjudicated; a log of another band is reported
    std::vector<std::string> sections; // the log checker's section names allowed; empty: any
    std::vector<std::int32_t> modes;   // the mode codes (field 4) allowed; empty: any
    std::int32_t toleranceMinutes = 5;

    Scoring scoring = Scoring::Kilometres;
    std::vector<RingRule> rings;        // for Scoring::SquareRings, by ring
    std::int64_t pointsBeyondRings = 0; // a QSO farther than the last ring
    // When not 0: a QSO farther than the last ring scores the last ring's points and this many
    // more for each ring beyond it (pointsBeyondRings is then not used).
    std::int64_t pointsPerRingBeyond = 0;
    Multiplier multiplier = Multiplier::None;
    bool ownSquareCounts = false; // the station's own square is a multiplier, worked or not

    Penalty bustedPenalty = Penalty::None;
    Penalty notInLogPenalty = Penalty::None;
    // A second QSO with the same call on the band counts when it comes at least this many minutes
    // after the first; none: never.
    std::optional<std::int32_t> duplicateAfterMinutes;
    bool uniquesCount = true;           // a QSO with a call in no other log and no log of its own
    std::int32_t acceptedAfterLogs = 2; // a call without a log, in at least this many logs, counts
    bool portableIsSameStation = true;  // DL1ABC, DL1ABC/P and DL1ABC/M are one station
    bool crossCheck = true; // false: each log scored on its own, every QSO taken as sent
    // The suffixes that fold into the base call when portableIsSameStation: upper case, no '/'.
    // Any other suffix makes another call.
    std::vector<std::string> portableSuffixes{"P", "M"};
    // A QSO without a received report or serial: counted (its empty fields not compared) or
    // refused, whether the other station sent a log or not. By the IARU Region 1 rules a complete
    // QSO includes the exchange of reports and serials: refused.
    bool incompleteQsosCount = false;

    const BandRule* Band(std::string_view band) const;
    // The points of a QSO in ring `ring` (Scoring::SquareRings).
    std::int64_t PointsOfRing(std::int32_t ring) const;
    // Whether these rules name the contest whose TName is given.
    bool NamesContest(std::string_view tname) const;
    // The last minute of the band's period, as minutes after its start, plus one: the end the
    // QSO stamps are compared with (start <= stamp < start + PeriodMinutes).
    std::int32_t PeriodMinutes(const BandRule& band) const {
        return band.durationMinutes + (endMinuteInside ? 1 : 0);
    }
    bool operator==(const ContestRules&) const = default;
};

// A four-character square as grid coordinates, 2° of longitude and 1° of latitude each: the
// longitude's field and digit, the latitude's; none when the text does not start with a square.
std::optional<std::array<int, 2>> SquareCell(std::string_view locator);

// The ring of `locator`'s four-character square around `home`'s: the larger of the two offsets in
// squares, the longitude taken the short way round; none when either is not a square.
std::optional<std::int32_t> SquareRing(std::string_view home, std::string_view locator);

// The first day of the occurrence of a monthly contest day in a month, as days from 1 January 2000.
std::int64_t MonthlyOccurrence(const MonthlyDay& day, int year, int month);

// For rules with a monthly day: the day (days from 2000) of the occurrence whose period on `band`
// holds the moment `stamp` (minutes from 2000), if one does.
std::optional<std::int64_t> OccurrenceHolding(const ContestRules& rules, const BandRule& band,
                                              std::int64_t stamp);

// Reads a rules file's bytes. A mistake stops the reading: nothing, and `error` in French naming
// the line and what is wrong there.
std::optional<ContestRules> ParseContestRules(std::string_view bytes, std::string& error);

// The file a contest's rules were read from, for the reports: its path (absolute) and the very
// bytes parsed, so that a digest of them names what was applied.
struct RulesSource {
    std::string path;
    std::string bytes;
};

// Reads the rules file at `path`; on a mistake, `error` names the file, then the line. `source`,
// when given, receives the file's path and bytes.
std::optional<ContestRules> ReadContestRulesFile(const std::string& path, std::string& error,
                                                 RulesSource* source = nullptr);

// A key of the rules files, as the documentation shows it.
struct RulesKeyText {
    std::string_view section;     // "[concours]", "[bande …]", "[points]", "[contrôle]"
    std::string_view key;         // "pénalité erreur"
    std::string_view value;       // the values it takes: "aucune, points ou double"
    std::string_view byDefault;   // when the file does not give it; empty: no default
    std::string_view description; // what it sets
};

// Every key the reader knows, by section, from the reader's own table.
std::vector<RulesKeyText> RulesKeys();

// The list of every key, as `#` comment lines, that opens each shipped rules file.
std::string RulesKeysDocumentation();

// The rules shipped with the program (files in the rules folder of the installed data, or of the
// source tree when run from a build), by their short name: "iaru-r1-vhf", ...
std::vector<std::string> ShippedRulesNames();
// Only the rules folders are looked in, never the working folder: a name is not a path.
std::optional<ContestRules> ShippedRules(std::string_view name, std::string& error,
                                         RulesSource* source = nullptr);

// The shipped rules that name the contest `tname` (the first by short name), with that short name.
struct NamedRules {
    std::string name;
    ContestRules rules;
    RulesSource source;
};
std::optional<NamedRules> ShippedRulesNaming(std::string_view tname);

// The shipped rules that name contests by TName patterns, by short name: a log whose TName one
// of them names is judged by it (CheckSettings::namedRules). A file that does not read names none.
std::vector<ContestRules> ShippedRulesNamingContests();

} // namespace torvix
