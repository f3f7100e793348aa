// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/FieldReading.h"

#include <algorithm>
#include <chrono>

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
    const std::chrono::year_month_day day{
        std::chrono::year{static_cast<int>(*value / 10000)},
        std::chrono::month{static_cast<unsigned>(*value / 100 % 100)},
        std::chrono::day{static_cast<unsigned>(*value % 100)}};
    if (day.year() < std::chrono::year{1900} || !day.ok()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

std::int64_t DaysFrom2000(std::int32_t yyyymmdd) {
    using namespace std::chrono;
    const year_month_day day{year{yyyymmdd / 10000},
                             month{static_cast<unsigned>(yyyymmdd / 100 % 100)},
                             std::chrono::day{static_cast<unsigned>(yyyymmdd % 100)}};
    return (sys_days{day} - sys_days{year{2000} / January / 1}).count();
}

std::optional<std::int32_t> MinutesOfDay(std::string_view hhmm) {
    const auto value = hhmm.size() == 4 ? Digits(hhmm) : std::nullopt;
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
