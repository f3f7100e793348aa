// SPDX-License-Identifier: GPL-3.0-or-later
// The graded findings of a log check: each rule one row of a table (its level, stable code, field
// and French message template), and one finding per fault found, with its line and its values.
// The message is written from the row's template when the report is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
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
    IdentifierAfterSection,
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
    ClaimEmpty,
    ClaimCommas,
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
    PeriodOutside,
    TimeInvalid,
    TimeOrder,
    CallInvalid,
    CallError,
    CallOwn,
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
    PointsRounded,
    FlagInvalid,
    NewExchangeFlag,
    NewSquareFlag,
    NewLocatorFlag,
    NewCountryFlag,
    FlagUnused,
    DuplicateUnmarked,
    DuplicateNotDuplicate,
    DuplicatePoints,
    // The reference files.
    CountriesUnavailable,
    CallListUnavailable,
};

// What a finding's field names: a fixed QSO field (1 to 15), none, the header key it is about, or
// the QSO field the detection gives (fields 5 and 7, 6 and 8, 12 to 15).
inline constexpr std::int8_t kNoField = 0;
inline constexpr std::int8_t kKeyField = -1;
inline constexpr std::int8_t kGivenField = -2;

// One row of the rules' table (check/Finding.cpp): everything a finding's code is but its
// detection. The message is a French template whose `{name}` placeholders are the finding's
// named values (check/MessageTemplate.h); `otherMessage`, when not empty, is the form a
// finding marked `otherForm` takes.
struct RuleInfo {
    Rule rule;
    Level level;
    std::string_view code; // stable: scripts and the page key on it
    std::int8_t field;
    std::string_view message;
    std::string_view otherMessage = {};
};

const RuleInfo& InfoOf(Rule rule);

// The whole table, in the order of the enumeration.
std::span<const RuleInfo> RuleTable();

// The values a finding's message names, as the detection gives them; which placeholder takes
// which is the vocabulary of check/MessageTemplate.h.
struct FindingValues {
    std::string_view text{};      // log bytes: {value}, {written}, {claimed}, {call}
    std::int64_t number = 0;      // {lines}, {computed}, {declared}, {fields}, {earlierLine}...
    std::int32_t otherNumber = 0; // {longest}, {found}
    std::uint8_t field = 0;       // for a row of kGivenField
    bool otherForm = false;       // the row's otherMessage
};

// One fault found. Kept small, as a log can have a million: the texts it names beyond the one it
// quotes are held by the check (CheckedLog::KeyOf, DetailOf).
struct Finding {
    Rule rule{};
    std::uint8_t field = 0;  // the QSO field it is about, 1 to 15; 0 for none
    bool otherForm = false;  // its message is the row's otherMessage
    std::uint32_t line = 0;  // 0: the file as a whole
    std::string_view text;   // log bytes the message quotes, shown in the log's code page
    std::int64_t number = 0; // numbers the message gives
    std::int32_t otherNumber = 0;
    std::uint32_t key = 0;    // the header key it is about, as the file writes it: a text's
                              // number plus one, 0 for none
    std::uint32_t detail = 0; // any other text of the message (UTF-8), likewise

    Level level() const { return InfoOf(rule).level; }
};

// The finding of `rule` at `line` with these values; its field is the row's when fixed.
Finding MakeFinding(Rule rule, std::size_t line, const FindingValues& values = {},
                    std::uint32_t key = 0, std::uint32_t detail = 0);

// "date", "time", "call", ... for QSO field k (1 to 15).
std::string_view QsoFieldName(std::size_t k);

// The order of the report: errors first, then warnings, then notes; in file order within each;
// then by rule and field, so that the order does not depend on how the check was split.
bool ComesBefore(const Finding& x, const Finding& y);

// Within one level and one line: by rule, then field.
bool ComesBeforeOnItsLine(const Finding& x, const Finding& y);

void SortFindings(std::vector<Finding>& findings);

} // namespace torvix
