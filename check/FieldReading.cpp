#include "check/FieldReading.h"

#include <algorithm>

#include "util/Ascii.h"

namespace torvix {

TrimmedQso TrimQsoLine(std::string_view line) {
    TrimmedQso out;
    const auto raw = SplitQsoLine(line);
    out.separators = static_cast<std::size_t>(std::count(line.begin(), line.end(), ';'));
    for (std::size_t k = 0; k < kQsoFieldCount; ++k) {
        out.fields[k] = TrimBlanks(raw[k]);
        out.hadBlanks = out.hadBlanks || out.fields[k].size() != raw[k].size();
    }
    return out;
}

std::optional<std::int64_t> Digits(std::string_view text, std::size_t maxDigits) {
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
    if (!value) {
        return std::nullopt;
    }
    const auto year = static_cast<int>(*value / 10000);
    const auto month = static_cast<int>(*value / 100 % 100);
    const auto day = static_cast<int>(*value % 100);
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (year < 1900 || month < 1 || month > 12 || day < 1 ||
        day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

std::int64_t DaysFrom2000(std::int32_t yyyymmdd) {
    // Days from the civil calendar's epoch (Howard Hinnant's days_from_civil), less those of 2000.
    std::int64_t y = yyyymmdd / 10000;
    const std::int64_t m = yyyymmdd / 100 % 100;
    const std::int64_t d = yyyymmdd % 100;
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    constexpr std::int64_t k2000 = 10957; // 1 January 2000, in days from 1 January 1970
    return era * 146097 + doe - 719468 - k2000;
}

std::optional<std::int32_t> MinutesOfDay(std::string_view hhmm) {
    const auto value = hhmm.size() == 4 ? Digits(hhmm) : std::nullopt;
    if (!value || *value / 100 > 23 || *value % 100 > 59) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value / 100 * 60 + *value % 100);
}

ClaimParts SplitClaim(std::string_view value) {
    ClaimParts out;
    value = TrimBlanks(value);
    if (value.empty()) {
        return out;
    }
    for (;;) {
        const auto semi = value.find(';');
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
