// The log's claims (QSO count, squares, QSO points, best DX) against what its QSO lines give.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "load/LoadLog.h"

namespace torvix {

struct ClaimedFigure {
    std::string claimed;                  // the header's text, as display text
    std::optional<std::int64_t> computed; // null when it cannot be computed
    bool differs = false;                 // claimed is not the computed whole number
};

struct DxQso {
    std::string call, locator;
    double km = 0;           // great-circle distance from the station
    std::int64_t points = 0; // whole kilometres plus one
};

// A QSO line to look at. The texts are the line's bytes in the QSO table, valid until the next
// load; DisplayText shows them.
struct CheckedLine {
    std::size_t line = 0; // 1-based line number in the file
    std::string_view call, locator;
    std::string_view claimedPoints; // field 11
    std::optional<std::int64_t> computedPoints;
    bool badLocator = false; // not a valid six-character locator
    bool badPoints = false;  // claimed points differ from the computed ones
};

struct ClaimCheck {
    std::string station; // PWWLo
    bool stationValid = false;
    ClaimedFigure qsos;    // CQSOs against the QSO lines not flagged duplicate ("D")
    ClaimedFigure squares; // CWWLs against the distinct squares of valid locators
    ClaimedFigure points;  // CQSOP against the sum of the computed QSO points
    std::string claimedDxCall, claimedDxLocator, claimedDxKm; // CODXC
    std::optional<DxQso> farthest; // the farthest QSO not flagged duplicate
    bool dxDiffers = false;
    std::vector<CheckedLine> lines; // lines with a bad locator or bad points, in file order
};

// The QSO lines the last load read into the table (none when it stopped before the statistics).
std::size_t LoadedQsoLines(const ProgramData& data);

// Field 15 of a QSO line says the QSO is a duplicate.
bool IsDuplicateFlag(std::string_view flag);

// The check of the last load of `data`. QSO lines flagged duplicate count for nothing.
ClaimCheck CheckClaims(const ProgramData& data);

// {"station": "JN18DQ", "stationValid": true,
//  "qsos": {"claimed": "6", "computed": 5, "differs": true}, "squares": {...}, "points": {...},
//  "bestDx": {"claimed": {"call", "locator", "km"}, "computed": {"call", "locator", "km",
//             "points"} or null, "differs": bool},
//  "lines": [{"line": 57, "call": "F1AAA", "locator": "JN18", "problems": ["locator"],
//             "claimedPoints": "12", "computedPoints": null}]}
void AppendClaimCheckJson(std::string& out, const ClaimCheck& check);

} // namespace torvix
