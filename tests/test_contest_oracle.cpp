// The adjudication against the contest generator's truth: contests with every kind of error
// injected at known rates, written to a folder, read and cross-checked; every QSO line must get
// the verdict the generator recorded for it, the injected errors found and classed right and
// nothing else called wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "bench/ContestGenerator.h"
#include "contest/Adjudication.h"
#include "contest/ContestInput.h"
#include "contest/ContestRules.h"

namespace {

using torvix::Verdict;
using torvix::bench::ContestGenerator;
using torvix::bench::ContestParameters;
using torvix::bench::GeneratedLog;
using torvix::bench::Injected;

class TempFolder {
public:
    explicit TempFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("torvix-oracle-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct OracleCase {
    std::string name;
    ContestParameters params;
};

std::ostream& operator<<(std::ostream& out, const OracleCase& c) {
    return out << c.name;
}

ContestParameters Contest(std::uint64_t seed, std::int32_t logs, std::int32_t qsos,
                          std::uint32_t ppm, std::int32_t checklogs) {
    ContestParameters p;
    p.seed = seed;
    p.logs = logs;
    p.qsosPerLog = qsos;
    p.checklogs = checklogs;
    return torvix::bench::WithEveryError(p, ppm);
}

class ContestOracle : public testing::TestWithParam<OracleCase> {};

TEST_P(ContestOracle, EveryLineGetsTheGeneratedVerdict) {
    const ContestParameters& params = GetParam().params;
    const ContestGenerator contest(params);
    TempFolder folder(GetParam().name);
    const auto counts = torvix::bench::WriteContest(contest, folder.Path().string());
    // Every kind of error is in the contest, or the comparison below proves little.
    for (std::size_t k = 1; k < counts.injected.size(); ++k) {
        EXPECT_GT(counts.injected[k], 0U)
            << "no " << torvix::bench::InjectedCode(static_cast<Injected>(k));
    }

    std::map<std::string, GeneratedLog> truth;
    for (std::size_t i = 0; i < contest.LogCount(); ++i) {
        GeneratedLog log = contest.Log(i);
        std::string name = log.fileName;
        truth.emplace(std::move(name), std::move(log));
    }

    std::string error;
    const auto rules = torvix::ShippedRules("iaru-r1-vhf", error);
    ASSERT_TRUE(rules) << error;
    const torvix::ContestInput input = torvix::ReadContest({folder.Path().string()}, {});
    for (const torvix::InputNote& note : input.notes) {
        ADD_FAILURE() << "input note on " << note.path << ": " << note.reason;
    }
    ASSERT_EQ(input.logs.size(), contest.LogCount());
    const torvix::ContestResult result = torvix::Adjudicate(input, *rules);

    std::size_t compared = 0, mismatches = 0;
    std::ostringstream first;
    for (const torvix::BandResult& band : result.bands) {
        for (const torvix::StationResult& station : band.stations) {
            const torvix::ContestLog& log = input.logs[station.log];
            const std::string file = std::filesystem::path(log.path).filename().string();
            const auto expected = truth.find(file);
            if (expected == truth.end()) {
                ADD_FAILURE() << "a log the generator did not write: " << log.path;
                continue;
            }
            const auto& lines = expected->second.qsos;
            ASSERT_EQ(station.qsos.size(), lines.size()) << file;
            for (std::size_t k = 0; k < lines.size(); ++k) {
                const torvix::AdjudicatedQso& got = station.qsos[k];
                const std::size_t line = log.QsoLine(k);
                ++compared;
                if (line != lines[k].line || got.verdict != lines[k].verdict) {
                    if (++mismatches <= 20) {
                        first << "  " << file << " line " << line << ": expected "
                              << torvix::bench::TruthCode(lines[k].verdict) << " ("
                              << torvix::bench::InjectedCode(lines[k].injected) << "), got "
                              << torvix::VerdictCode(got.verdict) << "\n";
                    }
                }
            }
        }
    }
    EXPECT_EQ(compared, counts.lines) << "every QSO line adjudicated once";
    EXPECT_EQ(mismatches, 0U) << "first of the lines whose verdicts differ:\n" << first.str();
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, ContestOracle,
    testing::Values(OracleCase{"seed1", Contest(1, 80, 40, 15'000, 2)},
                    OracleCase{"seed2", Contest(2, 60, 60, 20'000, 0)},
                    OracleCase{"seed3", Contest(3, 100, 30, 12'000, 3)},
                    // Logs of many QSOs among few stations: errors close together in time.
                    OracleCase{"dense", Contest(4, 50, 150, 10'000, 1)}),
    [](const testing::TestParamInfo<OracleCase>& p) { return p.param.name; });

} // namespace
