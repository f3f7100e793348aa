// Fuzz target for the rules file reader: any bytes as a rules file. It is read whole or refused
// with a French message naming a line of the file; what it reads keeps the rules' own invariants;
// line ends do not matter.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "check/BandSection.h"
#include "contest/ContestRules.h"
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

bool SameRules(const torvix::ContestRules& a, const torvix::ContestRules& b) {
    if (a.name != b.name || a.sources != b.sources || a.sections != b.sections ||
        a.modes != b.modes || a.bands.size() != b.bands.size() ||
        a.rings.size() != b.rings.size() || a.toleranceMinutes != b.toleranceMinutes ||
        a.scoring != b.scoring || a.multiplier != b.multiplier ||
        a.pointsBeyondRings != b.pointsBeyondRings || a.bustedPenalty != b.bustedPenalty ||
        a.notInLogPenalty != b.notInLogPenalty ||
        a.duplicateAfterMinutes != b.duplicateAfterMinutes || a.uniquesCount != b.uniquesCount ||
        a.acceptedAfterLogs != b.acceptedAfterLogs ||
        a.portableIsSameStation != b.portableIsSameStation) {
        return false;
    }
    for (std::size_t i = 0; i < a.bands.size(); ++i) {
        if (a.bands[i].band != b.bands[i].band ||
            a.bands[i].startMinute != b.bands[i].startMinute ||
            a.bands[i].durationMinutes != b.bands[i].durationMinutes ||
            a.bands[i].factor != b.bands[i].factor) {
            return false;
        }
    }
    for (std::size_t i = 0; i < a.rings.size(); ++i) {
        if (a.rings[i].ring != b.rings[i].ring || a.rings[i].points != b.rings[i].points) {
            return false;
        }
    }
    return true;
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
    }

    // The same file with LF line ends: the same rules, or the same message.
    std::string lfError;
    const auto lf = torvix::ParseContestRules(torvix::fuzz::LfLineEnds(bytes), lfError);
    TORVIX_FUZZ_CHECK(lf.has_value() == rules.has_value() && lfError == error);
    if (rules) {
        TORVIX_FUZZ_CHECK(SameRules(*rules, *lf));
    }
    return 0;
}
