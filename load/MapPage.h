// SPDX-License-Identifier: GPL-3.0-or-later
// What the map page shows of the last load, as the JSON document the page reads.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "load/LoadLog.h"
#include "util/JsonWriter.h"

namespace torvix {

// The page's data after the last load of `data`, as one JSON object (UTF-8):
//
// Before any load:  {"loaded": false}
// After a load:
// {
//   "loaded": true,
//   "file": "/path/of/the/log.edi",
//   "call": "F6KXX",                                   // PCall
//   "station": {"locator": "JN18DQ", "lat": 48.69, "lon": 2.31},  // lat/lon null when invalid
//   "qsos": {"count": 2,                               // the QSO lines whose locator is a valid
//            "line": [41, 3],                          // six-character one, in file order, as
//            "call": [0, 1], "locator": [0, 0],        // columns: "line" the first line number,
//            "points": [642, null], "flags": [0, 1],   // then each one's step from the one
//            "tBase": 1714658400, "t": [0, 120],       // before; "call", "locator" and "mode"
//            "mode": [0, null],                        // indexes into "calls", "locators" and
//            "calls": ["G4ABC", "G4ABD"],              // "modes" (field 4's names; null when
//            "modes": ["SSB"],                         // empty); "points" null when the
//            "locators": {"text": ["IO91WM"],          // station's locator is not valid;
//                         "lat": [51.52], "lon": [-0.96],  // "flags" 1 a duplicate, 2 outside
//                         "km": [641.83],              // the rules' period; "t" seconds after
//                         "bearing": [301.2]}},        // "tBase" (null when not valid); each
//                                                      // locator as written once, with its centre,
//                                                      // km and bearing from the station (null
//                                                      // when its locator is not valid)
//   "farthest": 12,                                    // index in "qsos" of the farthest QSO
//                                                      // not flagged duplicate, or null
//   "statistics": { ... },                             // WriteLogStatistics's object when the
//                                                      // load made the log check, else null
//   "squareTimes": [1714658400, ...],                  // each counted square's first QSO, in
//                                                      // time order (empty without statistics)
//   "check": {"stationValid": true,                    // null after a failed load; the claims
//             "claims": {...}, "bestDx": {...},        // as WriteClaimsJson writes them for
//             "lines": [{"line": 57, "call": "F1AAA",  // every output, then the QSO lines
//                        "locator": "JN18", "problems": ["locator"],  // whose locator or
//                        "claimedPoints": "12", "computedPoints": null}],  // points are wrong,
//             "lineCount": 1,                          // the first kListedLines, and their count
//             "shippedRules": [{"name": "ok-activity",  // only when the host offers to judge
//                               "title": "OK Activity Contest"}]}  // the log again: the
//                                                      // shipped rules files, by short name
//   "failure": null,                                   // after a failed load: {"kind": "io",
//                                                      // "message": the box's text,
//                                                      // "statement": what failed, plainly}
//   "report": {"errors": 1, "warnings": 0, "notes": 2, // the log checker's report (see
//              "findings": [{"level": "error",         // WriteReportJson): errors first, each
//                            "code": "qso.time.invalid",  // with its line, the first
//                            "line": 57, "field": "time", // kTextsPerCode of each code alone;
//                            "message": "..."}],       // "codes" each code's count, in the order
//              "codes": [{"code": "qso.time.invalid",  // of its first finding; null when the
//                         "count": 1}]}                // load made no check
//   "lineTexts": [{"line": 57, "text": "..."}]         // the lines the first kTextsPerCode
//                                                      // findings of each code name, as written
//                                                      // (cut at 255 bytes), in line order
// }
//
// After a load of several logs of one station (LoadBands), one document holds them all:
// {
//   "loaded": true,
//   "call": "F6KXX", "date": "20250906",               // the station's, TDate's first day
//   "bands": [ {...}, ... ],                           // each log's document as above, as a
//                                                      // load of its file alone writes it
//   "table": {"station", "date", "bands", "total"}     // the station's table, as
// }                                                    // `torvix-stats stats --json` writes it
//
// Everything comes from the log check (LoadOptions::checkLog): the header read also under a
// near-miss of its identifier, every QSO line of the section whatever count it declares, blanks
// around fields dropped, duplicates by call. A load that failed, or made no check, shows its
// failure, the header's call and locator, and no QSO.
//
// `offered`: the shipped rules the page may ask to judge a log of one file by again, written as
// "check"'s "shippedRules"; none writes no such key (nor does a document of several bands).
struct OfferedRules {
    std::string name;  // the file's short name: "iaru-r1-vhf"
    std::string title; // its contest's name, as CheckedLog::rules holds it
};
void WriteMapPage(JsonWriter& json, const ProgramData& data,
                  std::span<const OfferedRules> offered = {});

// The findings of one code that the document gives with their lines' texts; the page lists as
// many.
inline constexpr std::size_t kTextsPerCode = 100;

// The QSO lines at fault that the document lists; the page lists as many.
inline constexpr std::size_t kListedLines = 500;

// The same document in one string, for the page's requests to share.
std::string MapPageJson(const ProgramData& data, std::span<const OfferedRules> offered = {});

} // namespace torvix
