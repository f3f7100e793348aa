// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/FieldReading.h"

#include <algorithm>
#include <bit>
#include <chrono>

#include "util/Ascii.h"
#include "util/Bits.h"
#include "util/ByteScan.h"

namespace torvix {

// Cuts QSO lines and header claims into trimmed fields and turns their digits into numbers, days
// and minutes. Results are views into the caller's text, which must outlive them. Digits does the
// strict number reading for CalendarDay and MinutesOfDay, which first ask for the exact width; an
// unfit value gives nullopt, not an error.
TrimmedQso TrimQsoLine(std::string_view line) {
    // The fields as SplitQsoLine gives them (field k ends at the k-th ';', the last at the next
    // ';' or the line's end, and text that no ';' ends is dropped unless it is the last field),
    // and every ';' counted, in one walk of a mask of each 64 bytes.
    TrimmedQso out;
    const char* const p = line.data();
    const std::size_t size = line.size();
    std::size_t begin = 0;
    std::size_t k = 0;
    const auto take = [&](std::size_t end) {
        const std::string_view raw(p + begin, end - begin);
        out.fields[k] = TrimBlanks(raw);
        out.hadBlanks = out.hadBlanks || out.fields[k].size() != raw.size();
        begin = end + 1;
        ++k;
    };
    for (std::size_t from = 0; from < size; from += 64) {
        std::uint64_t mask = scan::MatchMask(p + from, std::min<std::size_t>(64, size - from), ';');
        // Counted before the inner loop, which stops once the fields are full, so that ';' past
        // the last field still count.
        out.separators += static_cast<std::size_t>(std::popcount(mask));
        for (; mask != 0 && k < kQsoFieldCount; mask = ClearLowestSetBit(mask)) {
            take(from + LowestSetBit(mask));
        }
    }
    // The last field may end with the line. With fifteen fields, 14 separators leave k at 14 and
    // the tail becomes field 15; with 13 the tail is dropped.
    if (k == kQsoFieldCount - 1) {
        take(size);
    }
    return out;
}

std::optional<std::int64_t> Digits(std::string_view text, std::size_t maxDigits) {
    // Eighteen digits fit in 64 signed bits, so the sum below cannot overflow.
    if (text.empty() || text.size() > std::min<std::size_t>(maxDigits, 18)) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<std::int32_t> CalendarDay(std::string_view yyyymmdd) {
    const auto value = yyyymmdd.size() == 8 ? Digits(yyyymmdd) : std::nullopt;
    return value ? CalendarDayOf(*value) : std::nullopt;
}

std::optional<std::int32_t> CalendarDayOf(std::int64_t value) {
    if (value < 0 || value > 99999999) {
        return std::nullopt;
    }
    // 20240229 splits into 2024, 2 and 29. ok() knows month lengths and leap years, so 20230229 is
    // refused.
    const std::chrono::year_month_day day{
        std::chrono::year{static_cast<int>(value / 10000)},
        std::chrono::month{static_cast<unsigned>(value / 100 % 100)},
        std::chrono::day{static_cast<unsigned>(value % 100)}};
    if (day.year() < std::chrono::year{1900} || !day.ok()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::int64_t DaysFrom2000(std::int32_t yyyymmdd) {
    using namespace std::chrono;
    const year_month_day day{year{yyyymmdd / 10000},
                             month{static_cast<unsigned>(yyyymmdd / 100 % 100)},
                             std::chrono::day{static_cast<unsigned>(yyyymmdd % 100)}};
    // 20000201 gives 31 and 19991231 gives -1. The day must have passed CalendarDay or
    // CalendarDayOf.
    return (sys_days{day} - sys_days{year{2000} / January / 1}).count();
}

std::optional<std::int32_t> MinutesOfDay(std::string_view hhmm) {
    const auto value = hhmm.size() == 4 ? Digits(hhmm) : std::nullopt;
    // "0930" is read as 930, hence 9 hours and 30 minutes: 570.
    if (!value || *value / 100 > 23 || *value % 100 > 59) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value / 100 * 60 + *value % 100);
}

ClaimParts SplitClaim(std::string_view value, char separator) {
    ClaimParts out;
    value = TrimBlanks(value);
    if (value.empty()) {
        return out;
    }
    for (;;) {
        const auto semi = value.find(separator);
        // Parts past the third are counted but not kept; "9;" counts two, the second empty.
        if (out.count < out.parts.size()) {
            out.parts[out.count] = TrimBlanks(value.substr(0, semi));
        }
        ++out.count;
        if (semi == std::string_view::npos) {
            return out;
        }
        value.remove_prefix(semi + 1);
    }
}

std::string_view FirstClaimPart(std::string_view value) {
    return SplitClaim(value).parts[0];
}

} // namespace torvix
