// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the whole load: any bytes as the chosen log, the three panels and the error
// checked against what each kind of ending must leave, and the statistics against their rule.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "edi/Text255.h"
#include "fuzz/FuzzCheck.h"
#include "load/ErrorText.h"
#include "load/LoadLog.h"
#include "stats/GeneralFormat.h"
#include "support/AllPairsPasses.h"
#include "support/MemoryFiles.h"
#include "util/DisplayText.h"

namespace {

using torvix::LoadErrorKind;
using torvix::LoadResult;
using torvix::ProgramData;

constexpr std::string_view kPath = "/fuzz/log.edi";
constexpr std::string_view kSeparator = ",";
constexpr std::int32_t kOracleLimit = 300; // the all-pairs passes are quadratic

// One input in eight, picked from its bytes, is loaded as the window loads it, with the map page's
// statistics; the others as the default command does, without them: those statistics take most
// of a load's time, and fuzz_check checks the map page's load on its own. Of those others, half
// leave the log check out too, as the panels do not depend on it and fuzz_check checks it in
// every form; so does the second load, in the data areas kept from the last input.
LoadResult Load(ProgramData& data, std::string_view bytes, bool check = true) {
    torvix::MemoryFiles files;
    files.Add(std::string(kPath), std::string(bytes));
    torvix::LoadOptions options;
    options.decimalSeparator = std::string(kSeparator);
    options.files = &files;
    const std::uint64_t pick = torvix::fuzz::Pick(bytes);
    options.mapPage = check && pick % 8 == 0;
    options.checkLog = options.mapPage || (check && (pick >> 4) % 2 == 0);
    return torvix::LoadLog(data, std::string(kPath), options);
}

// Whether a line before the first Ctrl-Z starts with "[QSORecords".
bool HasSectionLine(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\x1A'));
    for (auto at = bytes.find("[QSORecords"); at != std::string_view::npos;
         at = bytes.find("[QSORecords", at + 1)) {
        if (at == 0 || bytes[at - 1] == '\r' || bytes[at - 1] == '\n') {
            return true;
        }
    }
    return false;
}

bool SameResult(const LoadResult& a, const LoadResult& b) {
    const auto& pa = a.panels;
    const auto& pb = b.panels;
    if (pa.info != pb.info || pa.locators != pb.locators || pa.squares != pb.squares) {
        return false;
    }
    if (a.error.has_value() != b.error.has_value()) {
        return false;
    }
    return !a.error || (a.error->kind == b.error->kind && a.error->message == b.error->message);
}

// The distinct locators by their rule, in file order: every entry longer than six bytes, and an
// entry of six bytes or fewer unless an earlier entry starts with it.
std::vector<std::string_view> DistinctByRule(const torvix::QsoTable& table) {
    std::vector<std::string_view> kept;
    std::set<std::string_view> firstSix;
    const auto count = static_cast<std::size_t>(table.DeclaredCount());
    // Entries past the stored lines are all empty: the first of them is the one that matters.
    const std::size_t last = std::min(count, table.StoredCount() + 1);
    for (std::size_t k = 0; k < last; ++k) {
        const std::string_view entry = torvix::FirstChars(table.Record(k).locator(), 255);
        const bool isNew = firstSix.insert(torvix::FirstChars(entry, 6)).second;
        if (entry.size() > 6 || isNew) {
            kept.push_back(entry);
        }
    }
    return kept;
}

void CheckStatistics(ProgramData& data, const torvix::PanelLines& panels) {
    const torvix::QsoTable& table = data.qsos;
    const torvix::LocatorStatistics& stats = data.locators.Compute(table);
    const std::vector<std::string_view>& locators = stats.locators;

    // Sorted by unsigned bytes and distinct, except that longer locators may repeat.
    for (std::size_t k = 1; k < locators.size(); ++k) {
        TORVIX_FUZZ_CHECK(locators[k - 1] <= locators[k]);
        TORVIX_FUZZ_CHECK(locators[k - 1] != locators[k] || locators[k].size() > 6);
    }
    if (table.DeclaredCount() > 0) {
        std::vector<std::string_view> expected = DistinctByRule(table);
        std::sort(expected.begin(), expected.end());
        TORVIX_FUZZ_CHECK(expected == locators);
    } else {
        TORVIX_FUZZ_CHECK(locators.empty());
    }

    // Squares: runs of sorted locators of four bytes or more sharing their first four bytes.
    std::size_t at = 0;
    std::uint64_t allBytes = 0;
    for (const torvix::SquareTally& square : stats.squares) {
        TORVIX_FUZZ_CHECK(at < locators.size());
        const std::string_view first = locators[at];
        std::uint64_t merged = 0;
        std::string label; // the first five bytes of the square's locators merged in order
        do {
            merged += locators[at].size();
            label.append(torvix::FirstChars(locators[at], 5 - label.size()));
            ++at;
        } while (at < locators.size() && first.size() >= 4 && locators[at].size() >= 4 &&
                 locators[at].substr(0, 4) == first.substr(0, 4));
        TORVIX_FUZZ_CHECK(square.label == label);
        TORVIX_FUZZ_CHECK(square.mergedLength == merged);
        allBytes += merged;
    }
    TORVIX_FUZZ_CHECK(at == locators.size());
    TORVIX_FUZZ_CHECK(stats.total == (table.DeclaredCount() > 0
                                          ? static_cast<std::int32_t>(stats.squares.size())
                                          : table.DeclaredCount()));

    // The panels show exactly these statistics.
    TORVIX_FUZZ_CHECK(panels.locators.size() == locators.size());
    for (std::size_t k = 0; k < locators.size(); ++k) {
        TORVIX_FUZZ_CHECK(panels.locators[k] == torvix::DisplayText(locators[k],
                                                                    data.lastLoad->codePage.page,
                                                                    locators[k].size() == 255));
    }
    TORVIX_FUZZ_CHECK(panels.squares.size() == stats.squares.size() + 2);
    TORVIX_FUZZ_CHECK(panels.squares[panels.squares.size() - 2].empty());
    TORVIX_FUZZ_CHECK(panels.squares.back() == "Total : " + std::to_string(stats.total));

    // With six-byte locators only, each square line starts with a whole count and the counts add
    // up to the number of locators.
    const bool allSix = std::all_of(locators.begin(), locators.end(),
                                    [](std::string_view s) { return s.size() == 6; });
    if (allSix) {
        std::uint64_t sum = 0;
        for (std::size_t k = 0; k + 2 < panels.squares.size(); ++k) {
            const std::string& line = panels.squares[k];
            const std::size_t digits = line.find_first_not_of("0123456789");
            TORVIX_FUZZ_CHECK(digits > 0 && digits != std::string::npos);
            TORVIX_FUZZ_CHECK(line.compare(digits, 3, " x ") == 0);
            sum += std::stoull(line.substr(0, digits));
        }
        TORVIX_FUZZ_CHECK(sum == locators.size());
        TORVIX_FUZZ_CHECK(allBytes == 6 * sum);
    }

    // Below "zzzz" the statistics are those of the all-pairs passes with their marker.
    const std::int32_t declared = table.DeclaredCount();
    if (declared > kOracleLimit) {
        return;
    }
    std::vector<std::string> fields;
    bool belowMarker = true;
    for (std::size_t k = 0; k < table.StoredCount(); ++k) {
        fields.emplace_back(table.Record(k).locator());
        belowMarker = belowMarker && torvix::FirstChars(fields.back(), 255) < "zzzz";
    }
    if (!belowMarker) {
        return;
    }
    const torvix::oracle::Panels reference = torvix::oracle::Run(fields, declared);
    TORVIX_FUZZ_CHECK(std::equal(locators.begin(), locators.end(), reference.locators.begin(),
                                 reference.locators.end()));
    TORVIX_FUZZ_CHECK(reference.squares.size() == stats.squares.size() + 2);
    for (std::size_t k = 0; k < stats.squares.size(); ++k) {
        const torvix::SquareTally& square = stats.squares[k];
        std::string line = torvix::FormatGeneral(square.mergedLength, 6, ".");
        line.append(" x ").append(square.label);
        TORVIX_FUZZ_CHECK(line == reference.squares[k]);
    }
    TORVIX_FUZZ_CHECK(reference.squares.back() == panels.squares.back());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    torvix::fuzz::StayOnOneProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The program's data areas live on from one load to the next; a fresh set must see the same.
    // Half of the inputs, picked from their bytes apart from the map page's, are loaded the second
    // time: that load costs most of what the first does.
    static ProgramData reused;
    ProgramData fresh;
    const LoadResult result = Load(fresh, bytes);
    if ((torvix::fuzz::Pick(bytes) >> 3) % 2 == 0) {
        TORVIX_FUZZ_CHECK(SameResult(Load(reused, bytes, false), result));
    }

    const torvix::PanelLines& panels = result.panels;
    for (const auto* panel : {&panels.info, &panels.locators, &panels.squares}) {
        for (const std::string& line : *panel) {
            TORVIX_FUZZ_CHECK(torvix::fuzz::IsValidUtf8(line));
        }
    }
    TORVIX_FUZZ_CHECK(panels.info.size() >= 2 && panels.info[0] == kPath && panels.info[1].empty());

    if (result.error && result.error->kind == LoadErrorKind::Conversion) {
        // The load stops at the section line: the file name and an empty line, nothing else.
        const std::string& message = result.error->message;
        TORVIX_FUZZ_CHECK(panels.info.size() == 2);
        TORVIX_FUZZ_CHECK(panels.locators.empty() && panels.squares.empty());
        TORVIX_FUZZ_CHECK(message.starts_with("'"));
        TORVIX_FUZZ_CHECK(message.ends_with("' n'est pas une valeur entière correcte."));
        // At most 255 bytes of the count text, each shown in at most six bytes (a hidden
        // character's escape), and a mark.
        TORVIX_FUZZ_CHECK(message.size() <= 6 * 255 + 3 + 64);
        TORVIX_FUZZ_CHECK(torvix::fuzz::IsValidUtf8(message));
        return 0;
    }

    TORVIX_FUZZ_CHECK(panels.info.size() == 24);
    const std::int32_t declared = fresh.qsos.DeclaredCount();
    TORVIX_FUZZ_CHECK(panels.info.back() == "Nombre de Contact : " + std::to_string(declared));
    if (result.error) {
        // Every other error leaves the panels of an empty QSO section.
        switch (result.error->kind) {
        case LoadErrorKind::Io:
            TORVIX_FUZZ_CHECK(result.error->message == torvix::kIoErrorText);
            break;
        case LoadErrorKind::NoSection:
            TORVIX_FUZZ_CHECK(result.error->message == torvix::NoSectionMessage());
            TORVIX_FUZZ_CHECK(!HasSectionLine(bytes));
            break;
        case LoadErrorKind::TooMany:
            TORVIX_FUZZ_CHECK(result.error->message.find("1 000 000") != std::string::npos);
            break;
        case LoadErrorKind::Conversion:
            break;
        }
        TORVIX_FUZZ_CHECK(declared == 0);
        TORVIX_FUZZ_CHECK(panels.locators.empty());
        TORVIX_FUZZ_CHECK(panels.squares == (std::vector<std::string>{"", "Total : 0"}));
    }
    CheckStatistics(fresh, panels);
    return 0;
}
