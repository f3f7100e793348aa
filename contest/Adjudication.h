// SPDX-License-Identifier: GPL-3.0-or-later
// The adjudication of a contest: each QSO of each log cross-checked against the other station's
// log, classed, scored by the contest's rules, and the results table of each band.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/ContestRules.h"
#include "contest/ContestInput.h"
#include "contest/Verdict.h"

namespace torvix {

struct QsoRef {
    std::size_t log = 0; // in ContestInput::logs
    std::size_t qso = 0; // in that log's QSO lines
};

// One QSO line's judgement, kept small: a contest holds one per line. The line is its index in
// StationResult::qsos; the other QSO is read through ContestResult::OtherOf, and the values of a
// bust through StationResult::CopiedOf and ExpectedOf.
struct AdjudicatedQso {
    static constexpr std::uint32_t kNoOther = 0xFFFFFFFF;
    // What it scores when it counts, or the penalty it costs when its verdict is penalized (a
    // QSO that counts costs nothing, a penalized one scores nothing).
    std::int32_t amount = 0;
    std::uint32_t other = kNoOther; // the other QSO's number in the contest, when there is one
    Verdict verdict = Verdict::Confirmed;

    std::int32_t Points() const { return IsPenalized(verdict) ? 0 : amount; }  // 0 unless it counts
    std::int32_t Penalty() const { return IsPenalized(verdict) ? amount : 0; } // taken off besides
};
static_assert(sizeof(AdjudicatedQso) <= 12, "a contest holds one for each of its QSO lines");

// For a bust: what this log wrote and what the other log says it should be.
// A busted line's values, in StationResult::bustText: what was copied, then what the other log
// says (a few bytes each, held in one text per station rather than two strings per bust).
struct BustValues {
    std::uint32_t qso = 0; // in the log's QSO lines
    std::uint32_t at = 0, copiedSize = 0, expectedSize = 0;
};

struct StationResult {
    std::size_t log = 0;                            // in ContestInput::logs
    std::vector<AdjudicatedQso> qsos;               // every QSO line of the log, in file order
    std::vector<BustValues> busts;                  // the busted lines' values, by line
    std::string bustText;                           // their values, one after the other
    std::int64_t claimedQsos = 0, claimedScore = 0; // from the header (0 when not claimed)
    std::int64_t checkedQsos = 0, checkedScore = 0; // after the cross-check
    std::int64_t multipliers = 0;
    double lostPercent = 0;   // of the claimed score (of the score of the lines when none claimed)
    std::size_t position = 0; // in its section, from 1; 0 for a checklog
    // The longest confirmed QSO from the station's locator, first of equal ones (km < 0: none,
    // or the station's locator is not a valid one).
    std::uint32_t odxQso = 0;
    double odxKm = -1;
    // The log's clock against its partners' (their median difference), taken off before its
    // QSOs were paired; set only when beyond the rules' tolerance.
    std::optional<std::int32_t> clockOffsetMinutes;

    // Empty but for a bust.
    std::string_view CopiedOf(std::size_t qso) const;
    std::string_view ExpectedOf(std::size_t qso) const;
    // Line `qso`'s values, after those of the busts added before it (busts sorted by line after).
    void AddBust(std::size_t qso, std::string_view copied, std::string_view expected);
};

struct BandResult {
    std::size_t group = 0;               // in ContestInput::groups
    std::vector<StationResult> stations; // ranked: by section, then by checked score
};

struct ContestStatistics {
    std::size_t logs = 0, checklogs = 0;
    std::size_t qsos = 0;                              // QSO lines checked
    std::array<std::size_t, kVerdictCount> verdicts{}; // the lines of each verdict

    std::size_t Count(Verdict verdict) const { return verdicts[static_cast<std::size_t>(verdict)]; }
};

struct ContestResult {
    std::vector<BandResult> bands; // as ContestInput::groups
    ContestStatistics statistics;
    std::vector<ContestStatistics> perBand; // as bands
    std::vector<std::size_t> firstQso;      // by log of the input: the number of its first QSO line
    // What the reports say at their top (French): a band most of whose QSO lines fall outside
    // the rules' period, with the numbers.
    std::vector<std::string> warnings;

    // The other log's QSO of a judged line (a duplicate's: the earlier QSO it repeats).
    std::optional<QsoRef> OtherOf(const AdjudicatedQso& qso) const;
    std::uint32_t NumberOf(std::size_t log, std::size_t qso) const {
        return static_cast<std::uint32_t>(firstQso[log] + qso);
    }
};

// Cross-checks and scores every group of the input by the rules. Bands are worked side by side
// on several threads; the result does not depend on how many.
ContestResult Adjudicate(const ContestInput& input, const ContestRules& rules);

// The same with the country table that multipliers per country read (none: no country counts).
// The form above reads Debian's country file when the rules multiply by countries.
ContestResult Adjudicate(const ContestInput& input, const ContestRules& rules,
                         const CheckReferences* references);

} // namespace torvix
