// SPDX-License-Identifier: GPL-3.0-or-later
// The soak test: 1,000 loads in a row through one set of program data, logs of every size and
// kind, with the memory in use sampled after each; it must stay flat once every kind was seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "faults/FaultLogs.h"
#include "faults/ResidentMemory.h"
#include "faults/TempDir.h"
#include "load/LoadLog.h"

#if defined(__SANITIZE_ADDRESS__)
#define TORVIX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TORVIX_ASAN 1
#endif
#endif
#if defined(TORVIX_ASAN)
// From the sanitizer runtime (GCC ships no header for it): the bytes the program holds.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace torvix {
namespace {

using torvix::testing::ResidentBytes;

// Under AddressSanitizer freed blocks wait in a quarantine of a few hundred megabytes, so the
// resident size grows for a while by design; the bytes the program still holds are what matter.
std::size_t HeldBytes() {
#if defined(TORVIX_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#else
    return ResidentBytes();
#endif
}

TEST(Soak, ThousandLoadsKeepMemoryFlat) {
    testing::TempDir dir;
    std::vector<std::string> paths;
    const auto add = [&](const std::string& name, const std::string& bytes) {
        paths.push_back(dir.File(name));
        std::ofstream(paths.back(), std::ios::binary) << bytes;
    };
    add("vide.edi", testing::MakeRandomLog(0, 1));
    add("petit.edi", testing::MakeRandomLog(12, 2));
    add("moyen.edi", testing::MakeRandomLog(800, 3));
    add("grand.edi", testing::MakeRandomLog(20000, 4));
    add("longs-locators.edi", testing::MakeRandomLog(300, 5, std::string(400, 'x')));
    add("cr-seul.edi", [] {
        std::string log = testing::MakeRandomLog(500, 6);
        std::erase(log, '\n');
        return log;
    }());
    add("moins-de-lignes.edi", [] {
        std::string log = testing::MakeRandomLog(50, 7);
        return log.replace(log.find("[QSORecords;50]"), 15, "[QSORecords;9000]");
    }());
    add("conversion.edi", "[REG1TEST;1]\r\nPCall=F1BAD\r\n[QSORecords;12 ]\r\n");
    add("sans-section.edi", "[REG1TEST;1]\r\nPCall=F1NOQ\r\n");
    add("trop.edi", "[REG1TEST;1]\r\n[QSORecords;2000000]\r\n");
    add("cp1252.edi", "[REG1TEST;1]\r\nPAdr1=Orl\xE9"
                      "ans\r\n[QSORecords;2]\r\n"
                      ";;;;;;;;;JN18\xE9"
                      "A;\r\n;;;;;;;;;JN18AB;\r\n");
    paths.push_back(dir.File("absent.edi"));
    paths.push_back(dir.path().string()); // a directory

    // Every block of loads takes each log once, in an order of its own.
    constexpr int kLoads = 1000;
    std::mt19937 random(2026);
    std::vector<std::size_t> order;
    ProgramData data;
    std::size_t heldAt100 = 0;
    std::size_t residentAt100 = 0;
    std::map<std::string, LoadResult> firstResults; // each log's panels, the first time
    for (int load = 1; load <= kLoads; ++load) {
        if (order.empty()) {
            order.resize(paths.size());
            for (std::size_t k = 0; k < order.size(); ++k) {
                order[k] = k;
            }
            std::shuffle(order.begin(), order.end(), random);
        }
        const std::string& path = paths[order.back()];
        order.pop_back();
        {
            // Whatever came before, a log always shows the same panels and the same box.
            LoadResult result = LoadLog(data, path, LoadOptions{","});
            const auto first = firstResults.find(path);
            if (first == firstResults.end()) {
                firstResults.emplace(path, std::move(result));
            } else {
                const LoadResult& expected = first->second;
                ASSERT_EQ(result.panels.info, expected.panels.info) << "load " << load;
                ASSERT_EQ(result.panels.locators, expected.panels.locators) << "load " << load;
                ASSERT_EQ(result.panels.squares, expected.panels.squares) << "load " << load;
                ASSERT_EQ(result.error.has_value(), expected.error.has_value()) << "load " << load;
                if (result.error) {
                    ASSERT_EQ(result.error->message, expected.error->message) << "load " << load;
                }
            }
        }
        if (load == 100) {
            heldAt100 = HeldBytes();
            residentAt100 = ResidentBytes();
        }
    }
    const std::size_t heldAt1000 = HeldBytes();
    const std::size_t residentAt1000 = ResidentBytes();

    std::printf("resident memory: %zu KiB after load 100, %zu KiB after load 1000\n",
                residentAt100 / 1024, residentAt1000 / 1024);
#if defined(TORVIX_ASAN)
    std::printf("heap held: %zu KiB after load 100, %zu KiB after load 1000\n", heldAt100 / 1024,
                heldAt1000 / 1024);
#endif
    RecordProperty("rss_kib_at_100", std::to_string(residentAt100 / 1024));
    RecordProperty("rss_kib_at_1000", std::to_string(residentAt1000 / 1024));
    std::size_t failing = 0;
    for (const auto& [path, result] : firstResults) {
        failing += result.error ? 1U : 0U;
    }
    EXPECT_EQ(failing, 5U) << "the conversion, no-section, too-many and two input/output cases";

    // A load that kept even a tenth of its smallest panel would add megabytes over 900 loads.
    constexpr std::size_t kNoise = 4U << 20;
    EXPECT_LE(heldAt1000, heldAt100 + kNoise)
        << "memory held grew from " << heldAt100 << " to " << heldAt1000 << " bytes";
}

} // namespace
} // namespace torvix
