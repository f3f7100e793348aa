// The log's claims (QSO count, squares, QSO points, best DX) against what its QSO lines give, and
// what the check works out of every QSO line on the way: the figures only, no output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "load/LoadLog.h"
#include "geo/Maidenhead.h"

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

// A QSO line to look at: its place in the QSO table, whose record gives its line number, call,
// locator and claimed points (field 11). Small, as a log may have a million of them.
struct CheckedLine {
    std::uint32_t index = 0; // in the QSO table
    bool badLocator = false; // not a valid six-character locator
    bool badPoints = false;  // claimed points differ from the computed ones
    std::optional<std::int64_t> computedPoints;
};

// What the check works out of one QSO line.
struct QsoScore {
    std::optional<LatLon> where;        // the centre of a valid six-character locator
    std::optional<double> km;           // from the station, when both locators are valid
    std::optional<std::int64_t> points; // whole kilometres plus one, likewise
    bool duplicate = false;             // flagged "D"
};

enum class CheckDetail {
    Figures,  // the figures and the lines to look at
    EveryQso, // and the score of every QSO line, for the map page
};

struct ClaimCheck {
    const QsoTable* table = nullptr;    // the table checked, which the lines below point into
    CodePage codePage = CodePage::Utf8; // the load's: how the lines' texts are shown
    std::string station;                // PWWLo
    bool stationValid = false;
    std::optional<LatLon> stationCentre; // when valid
    ClaimedFigure qsos;                  // CQSOs against the QSO lines not flagged duplicate ("D")
    ClaimedFigure squares;               // CWWLs against the distinct squares of valid locators
    ClaimedFigure points;                // CQSOP against the sum of the computed QSO points
    std::string claimedDxCall, claimedDxLocator, claimedDxKm; // CODXC
    std::optional<DxQso> farthest;            // the farthest QSO not flagged duplicate
    std::optional<std::size_t> farthestIndex; // its index in the QSO table
    bool dxDiffers = false;
    std::vector<CheckedLine> lines; // lines with a bad locator or bad points, in file order
    std::vector<QsoScore> scores;   // with CheckDetail::EveryQso: every QSO line, in file order
};

// The QSO lines the last load read into the table (none when it stopped before the statistics).
std::size_t LoadedQsoLines(const ProgramData& data);

// Field 15 of a QSO line says the QSO is a duplicate.
bool IsDuplicateFlag(std::string_view flag);

// The check of the last load of `data`. QSO lines flagged duplicate count for nothing. Large logs
// are checked in stretches on several threads and joined in file order: the same result.
ClaimCheck CheckClaims(const ProgramData& data, CheckDetail detail = CheckDetail::Figures);

} // namespace torvix
