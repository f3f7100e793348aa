// SPDX-License-Identifier: GPL-3.0-or-later
// The reports of an adjudicated contest, written from the computed result: the JSON document, the
// French text report, the results table as CSV, and each station's UBN report (text and JSON).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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
//        {"position": 1, "call": "F1AAA", "section": "SINGLE-OP", "file": "/abs/path.edi",
//         "claimedQsos": 400, "claimedScore": 95000, "checkedQsos": 392, "checkedScore": 93010,
//         "multipliers": 0, "lostPercent": 2.09, "checklog": false}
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
// "no-log" for the verdict Verdict::NoLogAccepted.
// `rulesFile` is the path of the rules file read and `rulesSha256` the SHA-256 of its bytes in
// hexadecimal ("file" and "sha256" of "rules"); empty: null.
void WriteContestJson(JsonWriter& json, const ContestInput& input, const ContestResult& result,
                      const ContestRules& rules, std::string_view rulesFile = {},
                      std::string_view rulesSha256 = {});

// One station's object of "stations" above: band `band` of the result, station `station` of it.
void WriteStationJson(JsonWriter& json, const ContestInput& input, const ContestResult& result,
                      std::size_t band, std::size_t station);

// The French text report: per band the results table, then each station's UBN report with both
// sides of each QSO, then the contest's error statistics.
// `rulesFile` and `rulesSha256` as for the JSON document: a line "Règles" when given. Numbers
// are written with the user's `decimalSeparator`, as every text output of the program.
void WriteContestText(OutputBuffer& out, const ContestInput& input, const ContestResult& result,
                      const ContestRules& rules, std::string_view rulesFile = {},
                      std::string_view rulesSha256 = {}, std::string_view decimalSeparator = ",");

// One station's UBN report in French: uniques, busted and not-in-log QSOs, and the other lines it
// found fault with, each with the line of both logs and the values on both sides; the QSOs with a
// call that sent no log but counts are only counted.
void WriteStationText(OutputBuffer& out, const ContestInput& input, const ContestResult& result,
                      std::size_t band, std::size_t station,
                      std::string_view decimalSeparator = ",");

// The results table as CSV: band, date, position, call, section, claimed QSOs, claimed score,
// checked QSOs, checked score, lost percentage, then the count of each verdict.
void WriteContestCsv(OutputBuffer& out, const ContestInput& input, const ContestResult& result);

// The verdict table as the HTML page reads its labels, in the order of the counts:
// [{"code": "confirmed", "label": "confirmé", "countLabel": "confirmés"}, …]
void WriteVerdictsJson(JsonWriter& json);

// The "YYYYMMDD HHMM" time of a QSO line, from its fields 1 and 2 as written.
std::string QsoTimeText(const ContestLog& log, std::size_t qso);

} // namespace torvix
