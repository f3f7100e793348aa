// The graded findings of a log check: each rule with its level and stable code, and one finding
// per fault found, with its line and field. The French message is written from the finding when
// the report is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvix {

enum class Level : std::uint8_t { Error, Warning, Note };

// "error", "warning", "note".
std::string_view LevelName(Level level);

enum class Rule : std::uint8_t {
    // The file as a whole.
    FileByteOrderMark,
    FileLineEnds,
    FileLineLength,
    FileCharacters,
    FileRead,
    // The header.
    IdentifierMissing,
    IdentifierMisspelt,
    IdentifierNotFirst,
    RemarksMissing,
    HeaderLineMalformed,
    KeyRepeated,
    KeyUnknown,
    KeyMissing,
    DatesMalformed,
    DatesNotARange,
    StationCallInvalid,
    StationLocatorInvalid,
    BandUnknown,
    BandAlias,
    SectionUnknown,
    SectionFreeText,
    ClaimMalformed,
    // The claims against the QSO lines.
    ClaimQsos,
    ClaimPoints,
    ClaimSquares,
    ClaimSquareBonus,
    ClaimExchanges,
    ClaimExchangeBonus,
    ClaimCountries,
    ClaimCountryBonus,
    ClaimTotal,
    ClaimBestDx,
    // The QSO section.
    QsoSectionMissing,
    QsoSectionMisspelt,
    QsoCountInvalid,
    QsoCountDiffers,
    OtherSection,
    // Each QSO line.
    FieldCount,
    FieldsExtra,
    FieldBlanks,
    DateInvalid,
    DateOutside,
    TimeInvalid,
    TimeOrder,
    CallInvalid,
    CallError,
    ErrorWithPoints,
    CallNotListed,
    CallNoCountry,
    ModeInvalid,
    ReportInvalid,
    SerialInvalid,
    SerialForm,
    ExchangeInvalid,
    LocatorInvalid,
    LocatorShort,
    PointsInvalid,
    PointsDiffer,
    FlagInvalid,
    NewExchangeFlag,
    NewSquareFlag,
    NewCountryFlag,
    FlagUnused,
    DuplicateUnmarked,
    DuplicateNotDuplicate,
    DuplicatePoints,
    // The reference files.
    CountriesUnavailable,
    CallListUnavailable,
};

struct RuleInfo {
    Level level;
    std::string_view code; // stable: scripts and the page key on it
};

const RuleInfo& InfoOf(Rule rule);

// Every rule, in the order of the enumeration.
std::vector<Rule> AllRules();

// One fault found. Kept small, as a log can have a million: the texts it names beyond the one it
// quotes are held by the check (CheckedLog::KeyOf, DetailOf).
struct Finding {
    Rule rule{};
    std::uint8_t field = 0; // the QSO field it is about, 1 to 15; 0 for none
    std::uint32_t line = 0; // 0: the file as a whole
    std::string_view text;  // log bytes the message quotes, shown in the log's code page
    std::int64_t a = 0;     // numbers the message gives
    std::int32_t b = 0;
    std::uint32_t key = 0;    // the header key it is about, as the file writes it: a text's
                              // number plus one, 0 for none
    std::uint32_t detail = 0; // any other text of the message (UTF-8), likewise

    Level level() const { return InfoOf(rule).level; }
};

// "date", "time", "call", ... for QSO field k (1 to 15).
std::string_view QsoFieldName(std::size_t k);

// The order of the report: errors first, then warnings, then notes; in file order within each;
// then by rule and field, so that the order does not depend on how the check was split.
bool ComesBefore(const Finding& x, const Finding& y);

// Within one level and one line: by rule, then field.
bool ComesBeforeOnItsLine(const Finding& x, const Finding& y);

void SortFindings(std::vector<Finding>& findings);

} // namespace torvix
