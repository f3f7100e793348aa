// SPDX-License-Identifier: GPL-3.0-or-later
// The reports of an adjudicated contest, written from the computed result: the JSON document, the
// French text report, the results table as CSV, and each station's UBN report (text and JSON).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/ContestRules.h"
#include "contest/Adjudication.h"
#include "contest/ContestInput.h"
#include "util/JsonWriter.h"
#include "util/OutputBuffer.h"

namespace torvix {

// The JSON document. One UTF-8 object; times are "YYYYMMDD HHMM" strings as in the logs; log
// texts pass through JsonWriter::DisplayString with the log's code page. Fields may be added;
// these names stay.
//
// {
//   "rules": {"name": "IARU Région 1 VHF", "file": "/…/iaru-r1-vhf.rules",
//             "sha256": "…", "toleranceMinutes": 5},
//   "inputs": [   // every file read, in path order, and what became of it
//     {"file": "/abs/path.edi", "call": "F1AAA", "band": "145 MHz", "date": "20260502",
//      "status": "kept" | "checklog" | "replaced" | "same-content" | "unreadable" | "not-edi"
//                | "no-band" | "loop",
//      "reason": "…French…" | null, "kept": "/abs/other.edi" | null}
//   ],
//   "bands": [
//     {"band": "145 MHz", "date": "20260502", "logs": 120, "checklogs": 3,
//      "results": [   // ranked: by section, then checked score
//        {"position": 1, "call": "F1AAA", "section": "SINGLE-OP", "psect": "Single",
//         "file": "/abs/path.edi",
//         "claimedQsos": 400, "claimedScore": 95000 | null, "checkedQsos": 392,
//         "checkedScore": 93010, "multipliers": 0, "lostPercent": 2.09 | null, "checklog": false,
//         "country": "France" | null, "countryPrefix": "F" | null}
//      ],
//      "odx": [   // each ranked station's longest confirmed QSO, longest first
//        {"call": "F1AAA", "locator": "JN18DQ", "km": 812, "other": "DL0XX",
//         "otherLocator": "JO50AA", "line": 12, "time": "20260502 1503"}
//      ],
//      "stations": [   // one per log of the band (checklogs included), in the order of "results"
//        {"call": "F1AAA", "file": "/abs/path.edi",
//         "counts": {"confirmed": 380, "busted-call": 2, "busted-locator": 1, "busted-serial": 1,
//                    "busted-report": 0, "not-in-log": 3, "no-log": 4, "unique": 1,
//                    "duplicate": 1, "invalid": 0, "out-of-period": 0, "mode-not-allowed": 0},
//         "qsos": [   // the QSOs that are not "confirmed" only (the UBN list), in file order
//           {"line": 57, "time": "20260502 1503", "call": "DL0XX", "locator": "JO50AA",
//            "verdict": "busted-locator", "points": 0, "penalty": 0,
//            "copied": "JO50AA", "expected": "JO50AB",
//            "other": {"file": "/abs/dl0xx.edi", "line": 88, "time": "20260502 1504",
//                      "call": "F1AAA", "locator": "JN18DQ", "sentRst": "59",
//                      "sentSerial": "012", "receivedRst": "59", "receivedSerial": "031"} | null}
//         ],
//         "notInThisLog": [   // lines of other logs judged not in log against this station
//           {"file": "/abs/dl0xx.edi", "call": "DL0XX", "line": 40, "time": "20260502 1510",
//            "text": "260502;1510;F1AAA;1;59;020;59;011;;JN18DQ;812;;;;"}
//         ]}
//      ]}
//   ],
//   "statistics": {"logs": 123, "checklogs": 3, "qsos": 48000, "confirmed": 46000,
//                  "not-in-log": 500, "busted-call": 200, "busted-locator": 150,
//                  "busted-serial": 100, "busted-report": 20, "no-log": 700, "unique": 90,
//                  "duplicate": 40, "invalid": 10, "out-of-period": 5, "mode-not-allowed": 0,
//                  "perBand": [{"band": "145 MHz", "date": "20260502", "logs": 120,
//                               "checklogs": 3, "qsos": 46000, "confirmed": …}]}
// }
//
// A checklog's "position" is null. "copied" and "expected" are null but for a bust. A duplicate's
// "other" is the earlier QSO of the same log that it repeats. "counts" and the statistics count
// "no-log" for the verdict Verdict::NoLogAccepted. "section" is the section as understood, empty
// when PSect names none; "psect" is PSect as written. "claimedScore" and "lostPercent" are null
// where the log claims no score to set against the checked one (ClaimedScoreOf). "country" is
// null without a country table, or for a call of no known country.
// `rulesFile` is the path of the rules file read and `rulesSha256` the SHA-256 of its bytes in
// hexadecimal ("file" and "sha256" of "rules"); empty: null.
struct ContestJsonOptions {
    // Every path as a name under the folder all the contest's files share, the rules file by its
    // name alone: a document to publish says nothing of the disk it was made on.
    bool fileNamesOnly = false;
    const CountryTable* countries = nullptr; // for "country"; none: null
};
void WriteContestJson(JsonWriter& json, const ContestInput& input, const ContestResult& result,
                      const ContestRules& rules, std::string_view rulesFile = {},
                      std::string_view rulesSha256 = {}, const ContestJsonOptions& options = {});

// For each station of a band, the lines of the band's other logs judged not in log against it:
// the QSOs that other logs hold with it and its own log lacks. A line names a station by its call
// as the cross-check reads it (with /P and /M folded when the rules say so).
class NotInLogIndex {
public:
    NotInLogIndex(const ContestInput& input, const ContestResult& result, std::size_t band,
                  bool portableIsSameStation);
    std::span<const QsoRef> Of(std::size_t station) const { return byStation_[station]; }

private:
    std::vector<std::vector<QsoRef>> byStation_; // as the band's stations, in file order
};

// One station's object of "stations" above: band `band` of the result, station `station` of it;
// "notInThisLog" is empty without `notInLog` (the band's index).
void WriteStationJson(JsonWriter& json, const ContestInput& input, const ContestResult& result,
                      std::size_t band, std::size_t station,
                      const NotInLogIndex* notInLog = nullptr);

// The score a log claims that its checked score can be set against: CToSc when given, else the
// points claimed (CQSOP) when the station's score is not multiplied; none otherwise.
std::optional<std::int64_t> ClaimedScoreOf(const ContestInput& input, const StationResult& s);
// What the check took off the claim, in percent of it: (claimed − checked) / claimed; none
// without a claim.
std::optional<double> LostPercentOf(const ContestInput& input, const StationResult& s);

// The French text report: per band the results table, the ODX table, then each station's UBN
// report with both sides of each QSO, then the contest's error statistics.
// `rulesFile` and `rulesSha256` as for the JSON document: a line "Règles" when given. Numbers
// are written with the user's `decimalSeparator`, as every text output of the program.
// With `countries`, each band's ranked stations follow by country, a place in each section.
void WriteContestText(OutputBuffer& out, const ContestInput& input, const ContestResult& result,
                      const ContestRules& rules, std::string_view rulesFile = {},
                      std::string_view rulesSha256 = {}, std::string_view decimalSeparator = ",",
                      const CountryTable* countries = nullptr);

// One station's UBN report in French: uniques, busted and not-in-log QSOs, and the other lines it
// found fault with, each with the line of both logs and the values on both sides; the QSOs with a
// call that sent no log but counts are only counted. With `notInLog` (the band's index), the
// lines of other logs that this log lacks follow, each with the other side's line.
void WriteStationText(OutputBuffer& out, const ContestInput& input, const ContestResult& result,
                      std::size_t band, std::size_t station,
                      std::string_view decimalSeparator = ",",
                      const NotInLogIndex* notInLog = nullptr);

// The results table as CSV: band, date, position, call, section, claimed QSOs, claimed score,
// checked QSOs, checked score, lost percentage, then the count of each verdict. The claimed
// score and the lost percentage are empty where there is no claim (ClaimedScoreOf).
void WriteContestCsv(OutputBuffer& out, const ContestInput& input, const ContestResult& result);

// The verdict table as the HTML page reads its labels, in the order of the counts:
// [{"code": "confirmed", "label": "confirmé", "countLabel": "confirmés"}, …]
void WriteVerdictsJson(JsonWriter& json);

// The "YYYYMMDD HHMM" time of a QSO line, from its fields 1 and 2 as written.
std::string QsoTimeText(const ContestLog& log, std::size_t qso);

} // namespace torvix
