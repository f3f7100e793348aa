// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the rules file reader: any bytes as a rules file. It is read whole or refused
// with a French message naming a line of the file; what it reads keeps the rules' own invariants;
// line ends do not matter.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "check/BandSection.h"
#include "check/ContestRules.h"
#include "fuzz/FuzzCheck.h"

namespace {

std::size_t LineCount(std::string_view s) {
    std::size_t lines = 1;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' || (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'))) {
            ++lines;
        }
    }
    return lines;
}

// The number after "ligne " at the message's start, 0 when there is none.
std::size_t MessageLine(const std::string& error) {
    std::size_t line = 0;
    for (std::size_t i = 6; i < error.size() && error[i] >= '0' && error[i] <= '9'; ++i) {
        line = line * 10 + static_cast<std::size_t>(error[i] - '0');
    }
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::string error;
    const auto rules = torvix::ParseContestRules(bytes, error);
    TORVIX_FUZZ_CHECK(rules.has_value() == error.empty());
    if (!rules) {
        TORVIX_FUZZ_CHECK(error.starts_with("ligne "));
        const std::size_t line = MessageLine(error);
        TORVIX_FUZZ_CHECK(line >= 1 && line <= LineCount(bytes));
        TORVIX_FUZZ_CHECK(torvix::fuzz::IsValidUtf8(error));
    } else {
        TORVIX_FUZZ_CHECK(!rules->name.empty() && !rules->bands.empty());
        std::set<std::string> bands;
        std::size_t lastOrder = 0;
        for (const torvix::BandRule& band : rules->bands) {
            TORVIX_FUZZ_CHECK(bands.insert(band.band).second);
            TORVIX_FUZZ_CHECK(rules->Band(band.band) == &band);
            const std::size_t order = torvix::BandOrder(band.band);
            TORVIX_FUZZ_CHECK(order >= lastOrder);
            lastOrder = order;
            TORVIX_FUZZ_CHECK(band.startMinute >= 0 && band.durationMinutes > 0);
            TORVIX_FUZZ_CHECK(band.factor > 0);
        }
        TORVIX_FUZZ_CHECK(rules->toleranceMinutes >= 0 && rules->toleranceMinutes <= 24 * 60);
        TORVIX_FUZZ_CHECK(rules->acceptedAfterLogs >= 1);
        TORVIX_FUZZ_CHECK((rules->scoring == torvix::Scoring::SquareRings) != rules->rings.empty());
        for (std::size_t i = 0; i < rules->rings.size(); ++i) {
            TORVIX_FUZZ_CHECK(rules->rings[i].ring == static_cast<std::int32_t>(i));
            TORVIX_FUZZ_CHECK(rules->rings[i].points >= 0);
        }
        for (const std::int32_t mode : rules->modes) {
            TORVIX_FUZZ_CHECK(mode >= 0 && mode <= 9);
        }
        TORVIX_FUZZ_CHECK(torvix::fuzz::IsValidUtf8(rules->name));
        if (rules->monthlyDay) {
            TORVIX_FUZZ_CHECK(rules->monthlyDay->week >= 0 && rules->monthlyDay->week <= 4);
            TORVIX_FUZZ_CHECK(rules->monthlyDay->weekday >= 0 && rules->monthlyDay->weekday <= 6);
            // Its occurrence in any month is a day of that month: a moment of the band's period
            // there finds it back.
            const torvix::BandRule& band = rules->bands.front();
            const std::int64_t day = torvix::MonthlyOccurrence(*rules->monthlyDay, 2026, 5);
            TORVIX_FUZZ_CHECK(day >= 9617 && day <= 9617 + 30); // 1 May 2026 is day 9617 of 2000
            TORVIX_FUZZ_CHECK(
                torvix::OccurrenceHolding(*rules, band, day * 1440 + band.startMinute) == day);
        }
        for (const auto* prefixes : {&rules->callPrefixes, &rules->homeCallPrefixes}) {
            for (const std::string& prefix : *prefixes) {
                TORVIX_FUZZ_CHECK(!prefix.empty());
                for (const char c : prefix) {
                    TORVIX_FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/');
                }
            }
        }
        TORVIX_FUZZ_CHECK(rules->pointsPerRingBeyond >= 0);
    }

    // The same file with LF line ends: the same rules, or the same message.
    std::string lfError;
    const auto lf = torvix::ParseContestRules(torvix::fuzz::LfLineEnds(bytes), lfError);
    TORVIX_FUZZ_CHECK(lf.has_value() == rules.has_value() && lfError == error);
    if (rules) {
        TORVIX_FUZZ_CHECK(*rules == *lf);
    }
    return 0;
}
