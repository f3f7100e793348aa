// SPDX-License-Identifier: GPL-3.0-or-later
// The adjudication against the contest generator's truth: contests with every kind of error
// injected at known rates, written to a folder, read and cross-checked; every QSO line must get
// the verdict the generator recorded for it, the injected errors found and classed right and
// nothing else called wrong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "bench/ContestGenerator.h"
#include "check/ContestRules.h"
#include "contest/Adjudication.h"
#include "contest/ContestInput.h"
#include "contest/ContestReport.h"
#include "contest/HtmlReport.h"
#include "contest/Verdict.h"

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
                          std::uint32_t ppm, std::int32_t checklogs, bool nearCalls = false) {
    ContestParameters p;
    p.nearCalls = nearCalls;
    if (nearCalls) {
        p.activeMinutes = 120; // every QSO in two hours: near calls share their minutes
    }
    p.seed = seed;
    p.logs = logs;
    p.qsosPerLog = qsos;
    p.checklogs = checklogs;
    p.tdateTypos = 2; // TDate a day early: the logs still join the contest, their lines unchanged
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
    ASSERT_EQ(input.groups.size(), 1U) << "the TDate typos in a contest of their own";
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
            EXPECT_EQ(log.dateDiffers, expected->second.tdateTypo) << file;
            EXPECT_EQ(input.groups[band.group].date, params.firstDay) << file;
            ASSERT_EQ(station.qsos.size(), lines.size()) << file;
            // A clock far off is found, near what it was set to (the partners' own clocks are off
            // by a little); the others' are within the tolerance and not reported.
            const std::int32_t clock = expected->second.clockMinutes;
            if (std::abs(clock) > params.toleranceMinutes) {
                ASSERT_TRUE(station.clockOffsetMinutes) << file;
                EXPECT_LE(std::abs(*station.clockOffsetMinutes - clock), params.clockMinutes)
                    << file;
            } else {
                EXPECT_FALSE(station.clockOffsetMinutes) << file;
            }
            for (std::size_t k = 0; k < lines.size(); ++k) {
                const torvix::AdjudicatedQso& got = station.qsos[k];
                const std::size_t line = log.QsoLine(k);
                ++compared;
                if (line != lines[k].line || got.verdict != lines[k].verdict) {
                    if (++mismatches <= 20) {
                        first << "  " << file << " line " << line << ": expected "
                              << torvix::VerdictCode(lines[k].verdict) << " ("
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
                    OracleCase{"dense", Contest(4, 50, 150, 10'000, 1)},
                    // Calls within two edits of many others, all worked in two hours.
                    OracleCase{"nearCalls", Contest(6, 150, 60, 10'000, 2, true)}),
    [](const testing::TestParamInfo<OracleCase>& p) { return p.param.name; });

// The verdict table walked: each row a code of its own and French labels, and each verdict, met
// in a generated contest, reaching every report through its row (the HTML page's labels from
// its data block). CW is not allowed here, so that every verdict is met.
TEST(VerdictTable, EveryVerdictReachesTheReportsThroughItsRow) {
    std::set<std::string_view> codes;
    for (std::size_t v = 0; v < torvix::kVerdictCount; ++v) {
        const torvix::VerdictInfo& row = torvix::kVerdicts[v];
        EXPECT_EQ(&torvix::InfoOf(row.verdict), &row);
        EXPECT_TRUE(codes.insert(row.code).second) << "code used twice: " << row.code;
        EXPECT_FALSE(row.code.empty());
        EXPECT_FALSE(row.label.empty()) << row.code;
        EXPECT_FALSE(row.countLabel.empty()) << row.code;
        EXPECT_EQ(row.listed, row.verdict != Verdict::Confirmed) << row.code;
    }

    const ContestGenerator contest(Contest(5, 40, 60, 20'000, 1));
    TempFolder folder("verdicts");
    torvix::bench::WriteContest(contest, folder.Path().string());
    std::string error;
    auto rules = torvix::ShippedRules("iaru-r1-vhf", error);
    ASSERT_TRUE(rules) << error;
    rules->modes = {1};
    const torvix::ContestInput input = torvix::ReadContest({folder.Path().string()}, {});
    const torvix::ContestResult result = torvix::Adjudicate(input, *rules);

    std::string json, text, csv;
    {
        torvix::OutputBuffer out([&json](std::string_view chunk) { json += chunk; });
        torvix::JsonWriter writer(out);
        torvix::WriteContestJson(writer, input, result, *rules);
    }
    {
        torvix::OutputBuffer out([&text](std::string_view chunk) { text += chunk; });
        torvix::WriteContestText(out, input, result, *rules);
    }
    {
        torvix::OutputBuffer out([&csv](std::string_view chunk) { csv += chunk; });
        torvix::WriteContestCsv(out, input, result);
    }
    const std::string data = torvix::HtmlReportDataBlock("{}");
    const std::string titles = csv.substr(0, csv.find('\n'));
    std::size_t lastInData = 0;
    for (const torvix::VerdictInfo& row : torvix::kVerdicts) {
        const std::string code(row.code);
        EXPECT_GT(result.statistics.Count(row.verdict), 0U) << "no " << code << " met";
        EXPECT_NE(
            json.find("\"" + code + "\":" + std::to_string(result.statistics.Count(row.verdict))),
            std::string::npos)
            << code << " counted in the document";
        if (row.listed) {
            EXPECT_NE(json.find("\"verdict\":\"" + code + "\""), std::string::npos)
                << code << " in a UBN list";
        }
        EXPECT_NE(text.find(std::string(row.countLabel) + "\u00a0: " +
                            std::to_string(result.statistics.Count(row.verdict)) + "\n"),
                  std::string::npos)
            << row.countLabel << " in the text report's statistics";
        if (row.detailed) {
            const std::string shown = "\u00a0: " + std::string(row.label);
            EXPECT_TRUE(text.find(shown + "\n") != std::string::npos ||
                        text.find(shown + ", ") != std::string::npos)
                << row.label << " on a line of a UBN report";
        }
        EXPECT_NE(titles.find("," + code), std::string::npos) << code << " a CSV title";
        const std::string inData = "{\"code\":\"" + code + "\",\"label\":\"" +
                                   std::string(row.label) + "\",\"countLabel\":\"" +
                                   std::string(row.countLabel) + "\"}";
        const std::size_t at = data.find(inData);
        EXPECT_NE(at, std::string::npos) << inData << " in the page's data";
        EXPECT_GE(at, lastInData) << code << " in the table's order in the page's data";
        lastInData = at == std::string::npos ? lastInData : at;
    }
}

} // namespace
