// SPDX-License-Identifier: GPL-3.0-or-later
// The verdicts of the cross-check, one row each: the code the documents use, the French labels
// the reports and the HTML page show, and how a QSO of that verdict scores by the rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check/ContestRules.h"

namespace torvix {

// In the order of the reports' counts.
enum class Verdict : std::uint8_t {
    Confirmed,     // in the other log, within the tolerance, every copied value right
    BustedCall,    // the other log has the QSO, but this log copied its call wrong
    BustedLocator, // ... its locator wrong
    BustedSerial,  // ... its serial wrong
    BustedReport,  // ... its report wrong
    NotInLog,      // the other station sent a log without this QSO
    NoLogAccepted, // no log from the other call, which is in enough other logs
    Unique,        // no log from the other call, which is in no other log
    Duplicate,     // the same station worked before on the band, by the rules
    Invalid,       // a line the checker rejects (date, time, call, locator), or an ERROR call
    OutOfPeriod,   // outside the band's contest period
    ModeNotAllowed,
    Incomplete, // no received report or serial, and the rules refuse such QSOs
};

// What a QSO of a verdict scores.
enum class VerdictScore : std::uint8_t {
    Counts,            // its points
    CountsIfUniquesDo, // its points when the rules count uniques (ContestRules::uniquesCount)
    Penalized,         // nothing, and the penalty the row's rules key sets is taken off
    NotCrossChecked,   // nothing: it never reached the cross-check (a line check, a duplicate)
};

struct VerdictInfo {
    Verdict verdict;
    std::string_view code;       // in the JSON document, the CSV titles and the HTML page
    std::string_view label;      // French, one QSO's verdict: "indicatif erroné"
    std::string_view countLabel; // French, the counts of the text reports: "indicatifs erronés"
    VerdictScore score;
    // For a penalized verdict, the rules' penalty it costs beyond its points; else null.
    Penalty ContestRules::*penalty;
    bool listed;   // in the UBN list of a station (the document's "qsos"): all but confirmed
    bool detailed; // written in the text UBN report with both sides, not only counted
};

namespace verdict_table {
constexpr VerdictScore C = VerdictScore::Counts;
constexpr VerdictScore U = VerdictScore::CountsIfUniquesDo;
constexpr VerdictScore P = VerdictScore::Penalized;
constexpr VerdictScore N = VerdictScore::NotCrossChecked;
constexpr Penalty ContestRules::*kBusted = &ContestRules::bustedPenalty;
constexpr Penalty ContestRules::*kNotInLog = &ContestRules::notInLogPenalty;
} // namespace verdict_table

// One row per verdict, in the order of the enumeration.
inline constexpr std::array kVerdicts{
    // clang-format off
    VerdictInfo{Verdict::Confirmed, "confirmed", "confirmé", "confirmés",
                verdict_table::C, nullptr, false, false},
    VerdictInfo{Verdict::BustedCall, "busted-call", "indicatif erroné", "indicatifs erronés",
                verdict_table::P, verdict_table::kBusted, true, true},
    VerdictInfo{Verdict::BustedLocator, "busted-locator", "locator erroné", "locators erronés",
                verdict_table::P, verdict_table::kBusted, true, true},
    VerdictInfo{Verdict::BustedSerial, "busted-serial", "numéro erroné", "numéros erronés",
                verdict_table::P, verdict_table::kBusted, true, true},
    VerdictInfo{Verdict::BustedReport, "busted-report", "report erroné", "reports erronés",
                verdict_table::P, verdict_table::kBusted, true, true},
    VerdictInfo{Verdict::NotInLog, "not-in-log", "absent du journal", "absents du journal",
                verdict_table::P, verdict_table::kNotInLog, true, true},
    VerdictInfo{Verdict::NoLogAccepted, "no-log", "sans journal, accepté", "sans journal, acceptés",
                verdict_table::C, nullptr, true, false},
    VerdictInfo{Verdict::Unique, "unique", "unique", "uniques",
                verdict_table::U, nullptr, true, true},
    VerdictInfo{Verdict::Duplicate, "duplicate", "doublon", "doublons",
                verdict_table::N, nullptr, true, true},
    VerdictInfo{Verdict::Invalid, "invalid", "ligne invalide", "lignes invalides",
                verdict_table::N, nullptr, true, true},
    VerdictInfo{Verdict::OutOfPeriod, "out-of-period", "hors période", "hors période",
                verdict_table::N, nullptr, true, true},
    VerdictInfo{Verdict::ModeNotAllowed, "mode-not-allowed", "mode non autorisé",
                "modes non autorisés", verdict_table::N, nullptr, true, true},
    VerdictInfo{Verdict::Incomplete, "incomplete", "QSO incomplet", "QSO incomplets",
                verdict_table::N, nullptr, true, true},
    // clang-format on
};
inline constexpr std::size_t kVerdictCount = kVerdicts.size();

constexpr bool VerdictTableInOrder() {
    for (std::size_t i = 0; i < kVerdictCount; ++i) {
        if (static_cast<std::size_t>(kVerdicts[i].verdict) != i ||
            (kVerdicts[i].score == VerdictScore::Penalized) != (kVerdicts[i].penalty != nullptr)) {
            return false;
        }
    }
    return true;
}
static_assert(VerdictTableInOrder(),
              "a row per verdict in the enumeration's order; a penalty for penalized ones only");

constexpr const VerdictInfo& InfoOf(Verdict verdict) {
    return kVerdicts[static_cast<std::size_t>(verdict)];
}

// "confirmed", "busted-call", ... as the documents write them.
constexpr std::string_view VerdictCode(Verdict verdict) {
    return InfoOf(verdict).code;
}

// Whether a verdict costs a penalty by the rules: a bust or not in log, which never count.
constexpr bool IsPenalized(Verdict verdict) {
    return InfoOf(verdict).score == VerdictScore::Penalized;
}

} // namespace torvix
