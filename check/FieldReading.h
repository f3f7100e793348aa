// SPDX-License-Identifier: GPL-3.0-or-later
// Fields as a checker reads them: blanks around them dropped, numbers and dates read strictly,
// every header claim split the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "edi/QsoTable.h"

namespace torvix {

// The fields of a QSO line without the blanks around each, how many ';' the line holds, and
// whether any field had blanks around it.
struct TrimmedQso {
    std::array<std::string_view, kQsoFieldCount> fields{};
    std::size_t separators = 0;
    bool hadBlanks = false;

    std::string_view Field(std::size_t k) const { return fields[k - 1]; } // k from 1
};

TrimmedQso TrimQsoLine(std::string_view line);

// Digits alone, at most `maxDigits` of them (at most 18): their value.
std::optional<std::int64_t> Digits(std::string_view text, std::size_t maxDigits = 18);

// A calendar day written YYYYMMDD, as the number YYYYMMDD, when the day exists.
std::optional<std::int32_t> CalendarDay(std::string_view yyyymmdd);

// The same of a number YYYYMMDD of at most eight digits.
std::optional<std::int32_t> CalendarDayOf(std::int64_t yyyymmdd);

// Days from 1 January 2000 to a valid YYYYMMDD day (negative before it).
std::int64_t DaysFrom2000(std::int32_t yyyymmdd);

// Minutes of an HHMM time from 0000 to 2359.
std::optional<std::int32_t> MinutesOfDay(std::string_view hhmm);

// A header claim "N;B;M" split at its ';' with the blanks around each part dropped. Every claim is
// read the same way: its first part is the text before the first ';', or the whole value when it
// holds none.
struct ClaimParts {
    std::array<std::string_view, 3> parts{};
    std::size_t count = 0; // parts written (0 for an empty value); more than 3 are counted
};

// `separator` is ';' but for a claim written with commas (9,2).
ClaimParts SplitClaim(std::string_view value, char separator = ';');

// The first part of a claim, read as above.
std::string_view FirstClaimPart(std::string_view value);

} // namespace torvix
