// SPDX-License-Identifier: GPL-3.0-or-later
// The graded findings of a log check: each rule one row of a table (its level, stable code, field
// and French message template), and one finding per fault found, with its line and its values.
// The message is written from the row's template when the report is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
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
    PointsKilometres,
    FlagInvalid,
    NewExchangeFlag,
    NewSquareFlag,
    NewLocatorFlag,
    NewCountryFlag,
    FlagUnused,
    DuplicateUnmarked,
    DuplicatesRepeated,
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

// The values of a finding that do not fit in it: its text when not the log's own bytes, its
// numbers when out of its range, its key and detail. Few findings have them: those of the file,
// the header and the joins, or a line's with an outsized field or number.
struct FindingAside {
    std::string_view text;
    std::int64_t number = 0;
    std::int32_t otherNumber = 0;
    std::uint32_t key = 0;    // the header key it is about, as the file writes it: a text's
                              // number plus one, 0 for none (CheckedLog::KeyOf)
    std::uint32_t detail = 0; // any other text of the message (UTF-8), likewise
};

// One fault found, in 16 bytes, as a log can have a million: the text it quotes as a place in the
// log's bytes, its number within it, and any value that does not fit kept aside by the check
// (CheckedLog::TextOf, NumberOf, ...).
struct Finding {
    Rule rule{};
    std::uint8_t field : 4 = 0;     // the QSO field it is about, 1 to 15; 0 for none
    std::uint8_t otherForm : 1 = 0; // its message is the row's otherMessage
    std::uint8_t aside : 1 = 0;     // `value` is the place of its FindingAside
    std::uint16_t textSize = 0;
    std::uint32_t line = 0;   // 0: the file as a whole
    std::uint32_t textAt = 0; // where its text starts in the log's bytes
    std::uint32_t value = 0;  // its number, or the place of its values kept aside

    Level level() const { return InfoOf(rule).level; }
};
static_assert(sizeof(Finding) == 16);

// Makes the findings of one check: a text inside `bytes` and a number from 0 to 2^32 - 1 are held
// in the finding, anything else in `asides`. Safe to call from the stretches' threads at once.
class FindingMaker {
public:
    FindingMaker(std::string_view bytes, std::vector<FindingAside>& asides)
        : bytes_(bytes), asides_(asides) {}
    Finding Make(Rule rule, std::size_t line, const FindingValues& values = {},
                 std::uint32_t key = 0, std::uint32_t detail = 0) const;

private:
    std::string_view bytes_;
    std::vector<FindingAside>& asides_;
    mutable std::mutex mutex_; // for asides_, rarely taken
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
