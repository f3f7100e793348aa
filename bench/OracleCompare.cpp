// SPDX-License-Identifier: GPL-3.0-or-later
// torvix-oracle-compare: times the locator statistics against the all-pairs reference passes on
// one log, and checks that both give the same panel lines.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "edi/QsoTable.h"
#include "stats/GeneralFormat.h"
#include "stats/LocatorList.h"
#include "support/AllPairsPasses.h"

namespace {

using Clock = std::chrono::steady_clock;

// Turns the statistics into the same text panels the reference passes give, so main can compare
// them line by line. After the squares come an empty line and the total line.
torvix::oracle::Panels FastPanels(torvix::LocatorList& list, const torvix::QsoTable& table) {
    const torvix::LocatorStatistics& stats = list.Compute(table);
    torvix::oracle::Panels panels;
    panels.locators.assign(stats.locators.begin(), stats.locators.end());
    for (const torvix::SquareTally& square : stats.squares) {
        panels.squares.push_back(torvix::FormatGeneral(square.mergedLength, 6, ".") + " x " +
                                 std::string(square.label));
    }
    panels.squares.emplace_back();
    panels.squares.push_back(torvix::TotalLine(stats.total));
    return panels;
}

// Sorts its own copy, so the caller's times keep their order. An even count gives the mean of the
// middle two: 1, 2, 4, 9 give 3. It needs at least one value, since an empty list would be indexed
// out of bounds.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

template <typename F> double Seconds(F&& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "Usage: torvix-oracle-compare FILE [FAST_RUNS [ORACLE_RUNS]]\n");
        return 2;
    }
    // atoi gives 0 for text that is no number. Raising it to 1 keeps a time in the list for
    // Median.
    const int fastRuns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    const int oracleRuns = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    try {
        torvix::QsoTable table;
        torvix::ReadQsoSection(argv[1], table);
        // Copied out before any clock starts, so the reference's time does not include reading the
        // table.
        std::vector<std::string> locators;
        for (std::size_t k = 0; k < table.StoredCount(); ++k) {
            locators.emplace_back(table.Record(k).locator());
        }

        torvix::LocatorList list;
        torvix::oracle::Panels fast;
        std::vector<double> fastTimes;
        for (int i = 0; i < fastRuns; ++i) {
            // The timed part includes formatting the panel lines as well as the statistics.
            fastTimes.push_back(Seconds([&] { fast = FastPanels(list, table); }));
        }
        torvix::oracle::Panels reference;
        std::vector<double> oracleTimes;
        for (int i = 0; i < oracleRuns; ++i) {
            oracleTimes.push_back(
                Seconds([&] { reference = torvix::oracle::Run(locators, table.DeclaredCount()); }));
        }
        const bool equal = fast.locators == reference.locators && fast.squares == reference.squares;
        // The 2 taken off are the empty line and the total line that FastPanels appends.
        std::printf("qsos=%d fast_seconds=%.6f oracle_seconds=%.6f equal=%s locators=%zu "
                    "squares=%zu\n",
                    table.DeclaredCount(), Median(fastTimes), Median(oracleTimes),
                    equal ? "yes" : "no", fast.locators.size(), fast.squares.size() - 2);
        // Status 0 means equal panels, 1 a difference or an exception, 2 wrong usage.
        return equal ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvix-oracle-compare: %s\n", e.what());
        return 1;
    }
}
