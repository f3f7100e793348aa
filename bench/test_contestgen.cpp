// SPDX-License-Identifier: GPL-3.0-or-later
// The contest generator on its own: its logs pass the log checker with no finding but those the
// injected duplicates make, the same seed gives the same files, the errors come at their rates,
// and the folder it writes holds the logs and the truth it keeps in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "bench/ContestGenerator.h"
#include "check/LogCheck.h"

namespace {

using torvix::Verdict;
using torvix::bench::ContestGenerator;
using torvix::bench::ContestParameters;
using torvix::bench::GeneratedLog;
using torvix::bench::Injected;

ContestParameters EveryError(std::uint64_t seed, std::int32_t logs, std::int32_t qsos,
                             std::uint32_t ppm) {
    ContestParameters p;
    p.seed = seed;
    p.logs = logs;
    p.qsosPerLog = qsos;
    p.checklogs = 2;
    return torvix::bench::WithEveryError(p, ppm);
}

torvix::CheckedLog Check(const std::string& text) {
    torvix::ReallocBuffer<char> bytes;
    bytes.Append(text.data(), text.size());
    return torvix::CheckLog(std::move(bytes));
}

// The checker's errors and warnings are those of the lines made wrong on purpose: a station that
// did not see it worked the other before leaves the duplicate unmarked, a locator cut short is not
// one, and a call copied as a text that is no callsign is not one either.
TEST(ContestGenerator, LogsPassTheCheckerSaveTheInjectedFaults) {
    const ContestGenerator contest(EveryError(7, 80, 60, 15'000));
    std::size_t injected = 0;
    for (std::size_t i = 0; i < contest.LogCount(); ++i) {
        const GeneratedLog log = contest.Log(i);
        const torvix::CheckedLog checked = Check(log.text);
        std::map<std::uint32_t, std::string_view> allowed; // line, the finding it may have
        bool notCall = false; // the checker's farthest QSO may be one with no callsign
        for (const auto& q : log.qsos) {
            notCall = notCall || q.injected == Injected::NotCallsign;
            if (q.verdict == Verdict::Duplicate) {
                allowed[q.line] = "qso.duplicate.unmarked";
            } else if (q.verdict == Verdict::Invalid) {
                allowed[q.line] = "qso.locator.invalid";
            } else if (q.injected == Injected::NotCallsign) {
                allowed[q.line] = "qso.call.invalid";
            }
        }
        EXPECT_EQ(checked.qsoLines, log.qsos.size()) << log.fileName;
        for (const torvix::Finding& f : checked.findings) {
            const std::string_view code = torvix::InfoOf(f.rule).code;
            if (f.level() == torvix::Level::Note) {
                continue;
            }
            const auto it = allowed.find(f.line);
            const bool expected = (it != allowed.end() && it->second == code) ||
                                  (notCall && code == "claim.best-dx.differs");
            EXPECT_TRUE(expected) << log.fileName << " line " << f.line << ": " << code;
            injected += expected ? 1U : 0U;
        }
        EXPECT_EQ(checked.section == "CHECKLOG", log.checklog) << log.fileName;
        EXPECT_EQ(checked.band, "145 MHz");
    }
    EXPECT_GT(injected, 0U) << "the contest should hold faults the checker sees";
}

TEST(ContestGenerator, TheSameSeedGivesTheSameLogs) {
    const ContestParameters params = EveryError(11, 30, 40, 20'000);
    const ContestGenerator a(params), b(params);
    ContestParameters other = params;
    other.seed = 12;
    const ContestGenerator c(other);
    ASSERT_EQ(a.LogCount(), b.LogCount());
    bool differs = false;
    for (std::size_t i = 0; i < a.LogCount(); ++i) {
        EXPECT_EQ(a.Log(i).text, b.Log(i).text);
        differs = differs || a.Log(i).text != c.Log(i).text;
    }
    EXPECT_TRUE(differs) << "another seed, another contest";
}

// Each kind at 1% of the lines: a busted call, a QSO left out and a time written wrong land on a
// QSO between two logs, kept apart in time from the stations' other errors, and so fall somewhat
// short of the rate.
TEST(ContestGenerator, ErrorsComeAtTheirRates) {
    constexpr std::uint32_t kPpm = 10'000;
    const ContestGenerator contest(EveryError(3, 300, 60, kPpm));
    torvix::bench::TruthCounts counts;
    for (std::size_t i = 0; i < contest.LogCount(); ++i) {
        for (const auto& q : contest.Log(i).qsos) {
            ++counts.lines;
            ++counts.injected[static_cast<std::size_t>(q.injected)];
            ++counts.verdicts[static_cast<std::size_t>(q.verdict)];
        }
    }
    const double expected = static_cast<double>(counts.lines) * kPpm / 1e6;
    for (const Injected kind :
         {Injected::BustedCall, Injected::BustedLocator, Injected::BustedSerial,
          Injected::BustedReport, Injected::LeftOut, Injected::Duplicate, Injected::Unique,
          Injected::TimeOff, Injected::OutOfPeriod, Injected::Invalid, Injected::NotCallsign,
          Injected::ErrorCall, Injected::OtherSuffix, Injected::Incomplete}) {
        const auto n = static_cast<double>(counts.injected[static_cast<std::size_t>(kind)]);
        EXPECT_GT(n, 0.5 * expected) << torvix::bench::InjectedCode(kind);
        EXPECT_LT(n, 1.5 * expected) << torvix::bench::InjectedCode(kind);
    }
    // A time written wrong leaves the other station's line not in log too, a busted call (of any
    // kind but a double bust) leaves it confirmed; duplicates and QSOs out of the period are in
    // both logs.
    const auto injected = [&](Injected kind) {
        return counts.injected[static_cast<std::size_t>(kind)];
    };
    EXPECT_EQ(injected(Injected::CallBustedThere),
              injected(Injected::BustedCall) + injected(Injected::NotCallsign) +
                  injected(Injected::ErrorCall) + injected(Injected::OtherSuffix));
    EXPECT_EQ(injected(Injected::DoubleBust) % 2, 0U); // both lines of the QSO
    EXPECT_GT(injected(Injected::DoubleBust), 0U);
    EXPECT_EQ(injected(Injected::TimeOffThere), injected(Injected::TimeOff));
    EXPECT_EQ(counts.verdicts[static_cast<std::size_t>(Verdict::NotInLog)],
              injected(Injected::LeftOut) + injected(Injected::TimeOff) +
                  injected(Injected::TimeOffThere));
    EXPECT_EQ(injected(Injected::Duplicate) % 2, 0U);
    EXPECT_EQ(injected(Injected::OutOfPeriod) % 2, 0U);
    EXPECT_GT(counts.verdicts[static_cast<std::size_t>(Verdict::NoLogAccepted)], 0U);
}

// A TDate typo changes that line alone: the same QSO lines, the same truth, the first day a day
// early (across a month's end here).
TEST(ContestGenerator, TDateTyposChangeTheHeaderAlone) {
    ContestParameters params = EveryError(9, 30, 40, 10'000);
    params.firstDay = "20260701";
    ContestParameters typos = params;
    typos.tdateTypos = 3;
    const ContestGenerator plain(params), typed(typos);
    std::size_t typedLogs = 0;
    for (std::size_t i = 0; i < plain.LogCount(); ++i) {
        const GeneratedLog a = plain.Log(i), b = typed.Log(i);
        ASSERT_EQ(a.call, b.call);
        const auto body = [](const std::string& text) {
            return text.substr(text.find("TDate=") + 14);
        };
        EXPECT_EQ(body(a.text), body(b.text)) << b.fileName;
        ASSERT_EQ(a.qsos.size(), b.qsos.size());
        for (std::size_t k = 0; k < a.qsos.size(); ++k) {
            EXPECT_EQ(a.qsos[k].verdict, b.qsos[k].verdict);
        }
        EXPECT_NE(a.text.find("TDate=20260701;20260702\r\n"), std::string::npos);
        if (b.tdateTypo) {
            ++typedLogs;
            EXPECT_NE(b.text.find("TDate=20260630;20260702\r\n"), std::string::npos) << b.fileName;
        } else {
            EXPECT_EQ(a.text, b.text);
        }
    }
    EXPECT_EQ(typedLogs, 3U);
}

TEST(ContestGenerator, TheFolderHoldsTheLogsAndTheirTruth) {
    const ContestGenerator contest(EveryError(5, 25, 30, 20'000));
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("torvix-contestgen-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const auto counts = torvix::bench::WriteContest(contest, folder.string());

    std::ostringstream expected;
    expected << "file\tline\tverdict\terror\n";
    std::size_t lines = 0;
    for (std::size_t i = 0; i < contest.LogCount(); ++i) {
        const GeneratedLog log = contest.Log(i);
        std::ifstream in(folder / log.fileName, std::ios::binary);
        const std::string written{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(written, log.text) << log.fileName;
        for (const auto& q : log.qsos) {
            expected << log.fileName << '\t' << q.line << '\t' << torvix::VerdictCode(q.verdict)
                     << '\t' << torvix::bench::InjectedCode(q.injected) << '\n';
            ++lines;
        }
    }
    std::ifstream in(folder / "truth.tsv", std::ios::binary);
    const std::string truth{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(truth, expected.str());
    EXPECT_EQ(counts.lines, lines);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++files;
    }
    EXPECT_EQ(files, contest.LogCount() + 1) << "the logs and truth.tsv, nothing else";
    std::filesystem::remove_all(folder);
}

struct BadParameters {
    std::string name;
    ContestParameters params;
};

std::ostream& operator<<(std::ostream& out, const BadParameters& b) {
    return out << b.name;
}

class ContestGeneratorRefuses : public testing::TestWithParam<BadParameters> {};

TEST_P(ContestGeneratorRefuses, ParametersOutOfRange) {
    EXPECT_THROW(ContestGenerator{GetParam().params}, std::invalid_argument);
}

ContestParameters With(void (*change)(ContestParameters&)) {
    ContestParameters p;
    change(p);
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContestGeneratorRefuses,
    testing::Values(
        BadParameters{"OneLog", With([](ContestParameters& p) { p.logs = 1; })},
        BadParameters{"NoQso", With([](ContestParameters& p) { p.qsosPerLog = 0; })},
        BadParameters{"MoreChecklogsThanLogs",
                      With([](ContestParameters& p) { p.checklogs = 61; })},
        BadParameters{"EveryStationWithoutLog",
                      With([](ContestParameters& p) { p.noLogPermille = 1000; })},
        BadParameters{"ClocksBeyondTheTolerance",
                      With([](ContestParameters& p) { p.clockMinutes = 3; })},
        BadParameters{"ErrorsBeyondOnePerQso", With([](ContestParameters& p) {
                          p = torvix::bench::WithEveryError(p, 150'000);
                      })},
        BadParameters{"NoDate", With([](ContestParameters& p) { p.firstDay = "2026-06-06"; })},
        BadParameters{"NoSuchMonth", With([](ContestParameters& p) { p.firstDay = "20261306"; })}),
    [](const testing::TestParamInfo<BadParameters>& p) { return p.param.name; });

} // namespace
