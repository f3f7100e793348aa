// SPDX-License-Identifier: GPL-3.0-or-later
// Google Benchmark timings of each step of a load over generated logs of 1,000 to 1,000,000 QSOs,
// with the complexity each step shows, so that a step turning quadratic stands out.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include "bench/ContestGenerator.h"
#include "bench/LogGenerator.h"
#include "check/ContestRules.h"
#include "check/LogCheck.h"
#include "contest/Adjudication.h"
#include "edi/LogHeaderSummary.h"
#include "edi/QsoTable.h"
#include "edi/TextLineReader.h"
#include "load/LoadLog.h"
#include "load/LogStatisticsInput.h"
#include "stats/LocatorList.h"
#include "stats/LogStatistics.h"
#include "support/CraftedContests.h"
#include "support/MemoryFiles.h"

namespace {

using torvix::MemoryFiles;

constexpr char kPath[] = "/bench/log.edi";

// One generated log per size, made on first use and kept for every benchmark that needs it.
const std::string& Log(std::int64_t qsos) {
    static std::map<std::int64_t, std::string> logs;
    auto found = logs.find(qsos);
    if (found == logs.end()) {
        torvix::bench::LogParameters params;
        params.qsoCount = static_cast<std::int32_t>(qsos);
        params.seed = 42;
        found = logs.emplace(qsos, torvix::bench::EdiLogText(params)).first;
    }
    return found->second;
}

MemoryFiles FilesWith(const std::string& log) {
    MemoryFiles files;
    files.Add(kPath, log);
    return files;
}

void Finish(benchmark::State& state, const std::string& log) {
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
}

void BM_TextLineReader(benchmark::State& state) {
    const std::string& log = Log(state.range(0));
    const MemoryFiles files = FilesWith(log);
    for (auto _ : state) {
        const auto source = files.Open(kPath);
        torvix::TextLineReader reader(*source);
        std::string_view line;
        std::size_t lines = 0;
        while (reader.NextLine(line)) {
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    Finish(state, log);
}

void BM_ReadHeader(benchmark::State& state) {
    const std::string& log = Log(state.range(0));
    const MemoryFiles files = FilesWith(log);
    torvix::LogHeaderSummary summary;
    for (auto _ : state) {
        torvix::ReadHeader(kPath, summary, files);
        benchmark::DoNotOptimize(summary);
    }
    Finish(state, log);
}

void BM_ReadQsoSection(benchmark::State& state) {
    const std::string& log = Log(state.range(0));
    const MemoryFiles files = FilesWith(log);
    torvix::QsoTable table;
    for (auto _ : state) {
        torvix::ReadQsoSection(kPath, table, files);
        benchmark::DoNotOptimize(table);
    }
    Finish(state, log);
}

void BM_LocatorStatistics(benchmark::State& state) {
    const std::string& log = Log(state.range(0));
    const MemoryFiles files = FilesWith(log);
    torvix::QsoTable table;
    torvix::ReadQsoSection(kPath, table, files);
    torvix::LocatorList list;
    for (auto _ : state) {
        const torvix::LocatorStatistics& stats = list.Compute(table);
        benchmark::DoNotOptimize(stats.total);
    }
    Finish(state, log);
}

// The whole load as the window and the command run it: header, QSO section, the three panels.
void BM_LoadLog(benchmark::State& state) {
    const std::string& log = Log(state.range(0));
    MemoryFiles files = FilesWith(log);
    torvix::LoadOptions options;
    options.files = &files;
    torvix::ProgramData data;
    for (auto _ : state) {
        const torvix::LoadResult result = torvix::LoadLog(data, kPath, options);
        benchmark::DoNotOptimize(result.panels.squares.size());
    }
    Finish(state, log);
}

// The same load from a real file (in the page cache after the first run).
void BM_LoadLogFromFile(benchmark::State& state) {
    const std::string& log = Log(state.range(0));
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("torvix-bench-" + std::to_string(::getpid()) + ".edi");
    std::ofstream(path, std::ios::binary)
        .write(log.data(), static_cast<std::streamsize>(log.size()));
    torvix::ProgramData data;
    for (auto _ : state) {
        const torvix::LoadResult result = torvix::LoadLog(data, path.string());
        benchmark::DoNotOptimize(result.panels.squares.size());
    }
    std::filesystem::remove(path);
    Finish(state, log);
}

// The log check as the map page and "torvix-stats stats" run it, every QSO kept.
torvix::CheckedLog CheckKeepingQsos(const std::string& log) {
    torvix::ReallocBuffer<char> bytes;
    bytes.Append(log.data(), log.size());
    torvix::CheckSettings settings;
    settings.keepQsos = true;
    return torvix::CheckLog(std::move(bytes), settings);
}

void BM_CheckLog(benchmark::State& state) {
    const std::string& log = Log(state.range(0));
    for (auto _ : state) {
        const torvix::CheckedLog checked = CheckKeepingQsos(log);
        benchmark::DoNotOptimize(checked.qsoList.size());
    }
    Finish(state, log);
}

// The statistics of a checked log alone (without a country table).
void BM_LogStatistics(benchmark::State& state) {
    const std::string& log = Log(state.range(0));
    const torvix::CheckedLog checked = CheckKeepingQsos(log);
    for (auto _ : state) {
        const torvix::LogStatistics stats = torvix::ComputeLogStatistics(checked, nullptr);
        benchmark::DoNotOptimize(stats.counted);
    }
    Finish(state, log);
}

// The cross-check of a crafted contest: N QSOs each looked for as a busted call among the 2 N
// lines naming their log in the same minute (the logs read once, outside the timing).
void BM_BustedCallFlood(benchmark::State& state) {
    const auto qsos = static_cast<std::size_t>(state.range(0));
    const torvix::ContestInput input =
        torvix::testing::ReadContestInMemory(torvix::testing::BustedCallFlood(qsos));
    const torvix::ContestRules rules;
    for (auto _ : state) {
        const torvix::ContestResult result = torvix::Adjudicate(input, rules, nullptr);
        benchmark::DoNotOptimize(result.statistics.qsos);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The cross-check of a generated contest whose calls are near each other (DL1 and three letters
// of eight: most within two edits of many others), every QSO in two hours and every kind of error
// at 1% of the lines: the searches for busts meet many near calls in every window. N: logs of
// about 100 QSOs; the complexity is fitted to the QSO lines.
void BM_NearCallContest(benchmark::State& state) {
    torvix::bench::ContestParameters params;
    params.seed = 3;
    params.logs = static_cast<std::int32_t>(state.range(0));
    params.qsosPerLog = 100;
    params = torvix::bench::WithEveryError(params, 10'000);
    params.nearCalls = true;
    params.activeMinutes = 120;
    const torvix::bench::ContestGenerator contest(params);
    MemoryFiles files;
    std::vector<std::string> paths;
    std::int64_t lines = 0;
    for (std::size_t i = 0; i < contest.LogCount(); ++i) {
        torvix::bench::GeneratedLog log = contest.Log(i);
        lines += static_cast<std::int64_t>(log.qsos.size());
        paths.push_back("/near/" + log.fileName);
        files.Add(paths.back(), std::move(log.text));
    }
    const torvix::ContestInput input = torvix::ReadContestFiles(paths, files, {});
    std::string error;
    const auto rules = torvix::ShippedRules("iaru-r1-vhf", error);
    if (!rules) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        const torvix::ContestResult result = torvix::Adjudicate(input, *rules, nullptr);
        benchmark::DoNotOptimize(result.statistics.qsos);
    }
    state.SetComplexityN(lines);
    state.SetItemsProcessed(state.iterations() * lines);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (const std::int64_t n : {1'000, 3'000, 10'000, 30'000, 100'000, 300'000, 1'000'000}) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond)->Complexity();
}

BENCHMARK(BM_TextLineReader)->Apply(Sizes);
BENCHMARK(BM_ReadHeader)->Apply(Sizes);
BENCHMARK(BM_ReadQsoSection)->Apply(Sizes);
BENCHMARK(BM_LocatorStatistics)->Apply(Sizes);
BENCHMARK(BM_LoadLog)->Apply(Sizes);
BENCHMARK(BM_LoadLogFromFile)->Apply(Sizes);
BENCHMARK(BM_CheckLog)->Apply(Sizes);
BENCHMARK(BM_LogStatistics)->Apply(Sizes);
BENCHMARK(BM_BustedCallFlood)
    ->Arg(2'500)
    ->Arg(5'000)
    ->Arg(10'000)
    ->Arg(20'000)
    ->Arg(40'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_NearCallContest)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1'000)
    ->Arg(2'000)
    ->Arg(4'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
