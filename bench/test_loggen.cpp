// SPDX-License-Identifier: GPL-3.0-or-later
// The log generator against the scoring rule of the program's own geometry: the realistic logs
// claim what their lines give and hold only a few bad lines; the worst logs have every locator
// distinct and every claimed point wrong. The shaped logs, read by the checker with their
// contest's rules, show each injected fault as the findings it should give, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "bench/LogGenerator.h"
#include "bench/ShapedLog.h"
#include "check/ContestRules.h"
#include "check/CountryTable.h"
#include "check/LogCheck.h"
#include "geo/Maidenhead.h"
#include "support/MemoryFiles.h"

namespace {

using torvix::bench::LogMode;
using torvix::bench::LogParameters;

// Each test reads a generated text back through this form, so the checks rest on the bytes written
// and not on the generator's own counts. The element at index k in lines and the one in fields
// describe the same QSO; Parse fills both together.
struct ParsedLog {
    // The transparent comparator allows lookups by string_view. A key that appears twice before
    // the QSO records keeps its last value.
    std::map<std::string, std::string, std::less<>> header;
    std::vector<std::string> lines;               // the QSO lines, without their CR LF
    std::vector<std::vector<std::string>> fields; // each QSO line's fields
};

// Yields one part more than there are separators, so empty fields survive: "a;;b;" gives "a", "",
// "b" and "". That keeps field numbers fixed when optional fields are blank. An empty text gives
// one empty part.
std::vector<std::string> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find(separator, at);
        // On the last part end is npos, so the length is far too big and substr cuts it at the end
        // of the text.
        parts.emplace_back(text.substr(at, end - at));
        if (end == std::string_view::npos) {
            return parts;
        }
        at = end + separator.size();
    }
}

// Reads in two states: key=value header lines until the QSO section opens, then every remaining
// line as a QSO. Header lines without '=' are passed over, section names among them.
ParsedLog Parse(const std::string& text) {
    ParsedLog log;
    std::vector<std::string> lines = Split(text, "\r\n");
    EXPECT_EQ(lines.back(), "") << "the last line ends with CR LF";
    // A text ending in CR LF splits into its lines plus one empty part, which must go or it would
    // count as a QSO with a single field.
    lines.pop_back();
    bool inQsos = false;
    for (const std::string& line : lines) {
        if (inQsos) {
            log.lines.push_back(line);
            log.fields.push_back(Split(line, ";"));
        } else if (line.starts_with("[QSORecords;")) {
            inQsos = true;
        } else if (const auto eq = line.find('='); eq != std::string::npos) {
            // Splits at the first '=' only, so a value may itself hold one.
            log.header[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return log;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Changes only the ASCII letters, whatever the locale: 'j' (106) becomes 'J' (74). Other bytes,
// such as those of a header in another code page, pass through unchanged.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return s;
}

// What the checker computes of one QSO line: points by the rule when its locator is valid.
struct Scored {
    bool duplicate;
    // Set together with points or not at all: both stay empty when the locator gives no centre, so
    // testing either one is enough.
    std::optional<double> km;
    std::optional<std::int64_t> points;
};

// Needs the 15 fields of a well-formed QSO line, since it reads up to f[14]; callers assert the
// count first. A duplicate is still scored, and it is for the caller to leave it out of the sums.
Scored Score(const std::vector<std::string>& f, torvix::LatLon station) {
    Scored s{f[14] == "D", std::nullopt, std::nullopt};
    if (const auto where = torvix::LocatorCentre(f[9])) {
        s.km = torvix::DistanceKm(station, *where);
        s.points = torvix::QsoPoints(*s.km);
    }
    return s;
}

struct RealisticCase {
    std::int32_t qsos;
    std::uint64_t seed;
    std::int32_t stations;
    const char* locator;
};

std::ostream& operator<<(std::ostream& out, const RealisticCase& c) {
    return out << c.qsos << " QSOs, seed " << c.seed << ", " << c.stations << " stations around "
               << c.locator;
}

// One log is generated per case and test, and each test judges it from a different side: the
// claims, the form of the lines, and the mix of stations.
class RealisticLog : public testing::TestWithParam<RealisticCase> {
protected:
    void SetUp() override {
        params_.qsoCount = GetParam().qsos;
        params_.seed = GetParam().seed;
        params_.stationCount = GetParam().stations;
        params_.locator = GetParam().locator;
        log_ = Parse(torvix::bench::EdiLogText(params_));
        station_ = *torvix::LocatorCentre(params_.locator);
        // A fatal failure here keeps the test body from running, so the tests may index fields 0
        // to 14 without checking again.
        ASSERT_EQ(log_.lines.size(), static_cast<std::size_t>(params_.qsoCount));
        for (const auto& f : log_.fields) {
            ASSERT_EQ(f.size(), 15U);
        }
    }

    LogParameters params_;
    ParsedLog log_;
    torvix::LatLon station_{};
};

// Recounts the log line by line as a checker would, then compares the sums with the header claims.
// Squares, points and the best distance are worked out afresh; countries are only the sum of the
// lines' own "N" marks, so for them the test shows that header and lines agree, not that the marks
// are right.
TEST_P(RealisticLog, ClaimsAreWhatTheLinesGiveByTheRuleAndFewLinesAreBad) {
    std::int64_t counted = 0, points = 0, countries = 0, bad = 0;
    std::set<std::string> squares;
    std::optional<std::size_t> farthest;
    double farthestKm = 0;
    std::set<std::string> callsSoFar;
    for (std::size_t k = 0; k < log_.fields.size(); ++k) {
        const auto& f = log_.fields[k];
        const Scored s = Score(f, station_);
        // A duplicate must claim zero points and carry no new-square or new-country mark. It skips
        // the rest so that it adds to no total.
        if (s.duplicate) {
            EXPECT_EQ(f[10], "0") << log_.lines[k];
            EXPECT_EQ(f[12] + f[13], "") << log_.lines[k];
            EXPECT_TRUE(callsSoFar.count(f[2])) << "a duplicate repeats an earlier call: " << f[2];
            continue;
        }
        // Filled only from lines that are not duplicates, so a repeat has to follow a counted QSO
        // with the same call.
        callsSoFar.insert(f[2]);
        ++counted;
        // Comes before the locator check on purpose: a QSO with a malformed locator still counts
        // as a QSO and for its country, but gives no points, no square and no distance.
        countries += f[13] == "N" ? 1 : 0;
        if (!s.points) {
            ++bad;
            continue;
        }
        points += *s.points;
        // A valid locator with a wrong claim is bad too. The total still takes the points by the
        // rule, so such a line would also upset the CQSOP comparison below.
        bad += f[10] != std::to_string(*s.points) ? 1 : 0;
        // The first four characters name the square, so "JN18DQ" and "jn18aa" both fall in JN18,
        // and only the first of them may be marked "N".
        const bool newSquare = squares.insert(Upper(f[9].substr(0, 4))).second;
        EXPECT_EQ(f[12], newSquare ? "N" : "") << "line " << k << ": " << log_.lines[k];
        // The strict comparison keeps the earliest QSO when two are equally far, which decides the
        // call expected in CODXC.
        if (!farthest || *s.km > farthestKm) {
            farthest = k;
            farthestKm = *s.km;
        }
    }
    EXPECT_EQ(log_.header["CQSOs"], std::to_string(counted) + ";1");
    EXPECT_EQ(log_.header["CQSOP"], std::to_string(points));
    EXPECT_EQ(log_.header["CToSc"], std::to_string(points));
    EXPECT_EQ(log_.header["CWWLs"], std::to_string(squares.size()) + ";0;1");
    EXPECT_EQ(log_.header["CDXCs"], std::to_string(countries) + ";0;1");
    ASSERT_TRUE(farthest);
    const auto& dx = log_.fields[*farthest];
    // The distance is cut to whole kilometres, not rounded: 812.9 is claimed as 812.
    EXPECT_EQ(log_.header["CODXC"],
              dx[2] + ";" + dx[9] + ";" + std::to_string(static_cast<std::int64_t>(farthestKm)));
    // The malformed locators (0.2 % by default) are the only lines a checker lists.
    EXPECT_GT(bad, 0);
    // With 4000 QSOs, 0.2 % is about 8 bad lines against a limit of about 20, which leaves room
    // for chance from seed to seed.
    EXPECT_LT(bad, counted / 200);
    EXPECT_GT(counted, params_.qsoCount * 99 / 100) << "duplicates are a few";
}

// Checks each field's width and character set apart from its meaning, so lines with malformed
// locators and duplicates must pass as well.
TEST_P(RealisticLog, LinesAreWellFormedAndInTimeOrder) {
    const std::vector<std::string> days = Split(log_.header["TDate"], ";");
    ASSERT_EQ(days.size(), 2U);
    std::string previous;
    for (std::size_t k = 0; k < log_.fields.size(); ++k) {
        const auto& f = log_.fields[k];
        const std::string& line = log_.lines[k];
        EXPECT_LE(line.size(), 75U) << line;
        // TDate gives days with eight digits while QSO lines use six, so the century is dropped:
        // "20260606" is compared as "260606".
        EXPECT_TRUE(f[0] == days[0].substr(2) || f[0] == days[1].substr(2)) << line;
        // Fatal because the next two checks cut the time into hours and minutes at fixed places.
        ASSERT_EQ(f[1].size(), 4U) << line;
        EXPECT_LT(std::stoi(f[1].substr(0, 2)), 24) << line;
        EXPECT_LT(std::stoi(f[1].substr(2)), 60) << line;
        // Date and time have fixed widths, so comparing them as text compares the moments, also
        // across midnight: "2606062359" sorts before "2606070000". Equal minutes are allowed.
        const std::string when = f[0] + f[1];
        EXPECT_GE(when, previous) << "times go back at " << line;
        previous = when;
        EXPECT_GE(f[2].size(), 3U) << line;
        EXPECT_LE(f[2].size(), 14U) << line;
        EXPECT_TRUE(f[3] == "1" || f[3] == "2" || f[3] == "6") << line;
        EXPECT_EQ(f[4], f[3] == "2" ? "599" : "59") << line;
        EXPECT_EQ(f[6], f[4]) << line;
        for (const int n : {5, 7}) {
            const std::string& serial = f[static_cast<std::size_t>(n)];
            EXPECT_TRUE(serial.size() == 3 || serial.size() == 4) << line;
            EXPECT_TRUE(std::all_of(serial.begin(), serial.end(), IsDigit)) << line;
        }
        EXPECT_LE(f[8].size(), 6U) << line;
        EXPECT_TRUE(!f[10].empty() && f[10].size() <= 6 &&
                    std::all_of(f[10].begin(), f[10].end(), IsDigit))
            << line;
        EXPECT_EQ(f[11], "") << line;
    }
}

// Judges the spread of stations by shares of the worked QSOs. Lines with malformed locators stay
// in that total but not in the distance counts, so the limits leave some slack for them.
TEST_P(RealisticLog, StationsComeFromThePoolAroundTheLogsOwn) {
    std::map<std::string, std::set<std::string>> locatorsOfCall;
    std::int64_t worked = 0, within300 = 0, beyond1500 = 0;
    for (const auto& f : log_.fields) {
        if (f[14] == "D") {
            continue;
        }
        ++worked;
        const Scored s = Score(f, station_);
        // A locator with lower-case letters is left out even if it has a centre, since the set
        // below would otherwise hold two spellings for one call.
        if (!s.km || f[9] != Upper(f[9])) {
            continue; // a malformed locator
        }
        locatorsOfCall[f[2]].insert(f[9]);
        within300 += *s.km <= 300 ? 1 : 0;
        beyond1500 += *s.km > 1500 ? 1 : 0;
    }
    for (const auto& [call, locators] : locatorsOfCall) {
        EXPECT_EQ(locators.size(), 1U) << call << " keeps its locator";
    }
    const auto calls = static_cast<std::int64_t>(locatorsOfCall.size());
    // The first two cases (4000 and 30,000 QSOs, 40,000 stations) come here and may lose 1 % of
    // their calls to malformed locators. The third, 50,000 QSOs over 2000 stations, must reach
    // every station.
    if (params_.qsoCount <= params_.stationCount) {
        EXPECT_GT(calls, worked * 99 / 100)
            << "a log shorter than the pool works each station once";
    } else {
        EXPECT_EQ(calls, params_.stationCount) << "a longer log works the whole pool";
    }
    EXPECT_GT(within300, worked * 70 / 100);
    EXPECT_GT(beyond1500, 0);
    EXPECT_LT(beyond1500, worked * 5 / 100);
}

// The sizes lie on both sides of the pool size, so both branches of the pool test run. Changing
// the counts can leave one of them untested.
INSTANTIATE_TEST_SUITE_P(Sizes, RealisticLog,
                         testing::Values(RealisticCase{4000, 1, 40'000, "JN18DQ"},
                                         RealisticCase{30'000, 7, 40'000, "JO62QM"},
                                         RealisticCase{50'000, 3, 2000, "IN78VB"}));

TEST(WorstLog, EveryLocatorDistinctAndValidAndEveryClaimedPointWrong) {
    LogParameters params;
    params.mode = LogMode::Worst;
    params.qsoCount = 40'000;
    params.seed = 5;
    ParsedLog log = Parse(torvix::bench::EdiLogText(params));
    ASSERT_EQ(log.lines.size(), 40'000U);
    const torvix::LatLon station = *torvix::LocatorCentre(params.locator);
    std::set<std::string> locators;
    std::int64_t rulePoints = 0;
    for (const auto& f : log.fields) {
        ASSERT_EQ(f.size(), 15U);
        const Scored s = Score(f, station);
        // Fatal, because the points are read from the optional just below.
        ASSERT_TRUE(s.points) << f[9];
        EXPECT_FALSE(s.duplicate);
        EXPECT_NE(f[10], std::to_string(*s.points));
        // Upper case makes two locators that differ only in case count as one, so the generator
        // cannot reach 40,000 by changing case.
        locators.insert(Upper(f[9]));
        rulePoints += *s.points;
    }
    EXPECT_EQ(locators.size(), 40'000U);
    EXPECT_EQ(log.header["CQSOs"], "40000;1");
    // The claims are wrong line by line, and this makes sure the errors do not cancel out in the
    // sum.
    EXPECT_NE(log.header["CQSOP"], std::to_string(rulePoints));
}

// Results can be compared between runs only if the seed alone decides the content. Both modes are
// tried, and the last check needs a default seed other than 2.
TEST(LogGenerator, SameParametersGiveTheSameBytesAndAnotherSeedOthers) {
    for (const LogMode mode : {LogMode::Realistic, LogMode::Worst}) {
        LogParameters params;
        params.mode = mode;
        params.qsoCount = 3000;
        const std::string first = torvix::bench::EdiLogText(params);
        EXPECT_EQ(torvix::bench::EdiLogText(params), first);
        params.seed = 2;
        EXPECT_NE(torvix::bench::EdiLogText(params), first);
    }
}

TEST(LogGenerator, RejectsParametersOutOfRange) {
    // Starts from the defaults each time, so the one value changed is what causes the exception,
    // not something left by an earlier call.
    const auto rejects = [](auto change) {
        LogParameters params;
        change(params);
        EXPECT_THROW(torvix::bench::EdiLogText(params), std::invalid_argument);
    };
    rejects([](LogParameters& p) { p.locator = "JN18"; });
    rejects([](LogParameters& p) { p.stationCount = 0; });
    rejects([](LogParameters& p) { p.firstDay = "2026066"; });
    rejects([](LogParameters& p) {
        p.mode = LogMode::Worst;
        // Two letters from A to R, two digits and two letters from A to X give 18 * 18 * 10 * 10 *
        // 24 * 24 = 18,662,400 locators. Worst mode needs a different one for each QSO, so one
        // more cannot be met.
        p.qsoCount = 18'662'401; // one more than there are six-character locators
    });
}

// ---- The shaped logs against the checker.

using torvix::bench::Fault;
using torvix::bench::LogShape;

using Codes = std::vector<std::string_view>;
// What the claims show when a fault changes what counts: the logger counted what the rules do not.
const Codes kClaims = {"claim.qsos.differs",      "claim.points.differs", "claim.squares.differs",
                       "claim.countries.differs", "claim.total.differs",  "claim.best-dx.differs"};
// A line that no longer counts moves a square's or a country's first QSO, or a repeat's first.
const Codes kFirsts = {"qso.new-square.differs", "qso.new-country.differs",
                       "qso.duplicate.not-duplicate"};

// A row states both what a fault must show and what it may show. The codes in allOf and anyOf are
// permitted without being repeated in allowed, and a code in none of the three lists fails the
// test unless another fault of the same log permits it.
struct FaultCase {
    std::optional<Fault> fault; // none: a log without faults
    Codes allOf;                // every one found
    Codes anyOf;                // at least one found, when given
    std::vector<Codes> allowed; // what else the fault may give
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c) {
    return out << (c.fault ? torvix::bench::FaultCode(*c.fault) : "no fault");
}

// Each fault the generator can inject needs a row, or ExpectFindingsOfFaults stops at it. An empty
// row is a strict claim: the fault must give no finding at all. DatesWrongDay, for example, must
// give qso.date.outside, and may also move QSOs out of the period and so upset the claims and the
// first-QSO marks. The table copies kClaims and kFirsts when it is built, so those have to stay
// above it.
const std::vector<FaultCase> kFaultCases = {
    {std::nullopt, {}, {}, {}},
    // The rules are given: a contest's name is not needed to judge its log.
    {Fault::NoContestName, {}, {}, {}},
    {Fault::ContestNameTypo, {}, {}, {}},
    {Fault::DatesWrongDay, {"qso.date.outside"}, {}, {{"qso.period.outside"}, kClaims, kFirsts}},
    {Fault::DatesWrongMonth, {"qso.date.outside"}, {}, {{"qso.period.outside"}, kClaims, kFirsts}},
    {Fault::ClaimsEmpty, {"header.claim.empty"}, {}, {}},
    {Fault::ClaimsCommas, {"header.claim.commas"}, {}, {}},
    {Fault::ClockOff, {}, {"qso.time.order", "qso.period.outside"}, {kClaims, kFirsts}},
    // Read with a call list of the contest's active stations.
    {Fault::NearCalls, {"qso.call.not-listed"}, {}, {}},
    {Fault::OutsidePeriod, {"qso.period.outside"}, {}, {kClaims, kFirsts}},
    {Fault::PortableDropped, {"qso.duplicate.unmarked"}, {}, {kClaims}},
    {Fault::OwnCall, {"qso.call.own"}, {}, {kClaims, kFirsts}},
    {Fault::NewLocatorsMarked, {"qso.new-square.locator"}, {}, {}},
    {Fault::ExtraFields, {"qso.fields.extra"}, {}, {{"file.line-length"}}},
    {Fault::LeadingSection, {"header.identifier.after-section"}, {}, {}},
    {Fault::UnmarkedRepeats, {"qso.duplicate.unmarked"}, {}, {kClaims}},
    {Fault::KilometreClaims, {"qso.points.kilometres", "claim.points.differs"}, {}, {kClaims}},
    {Fault::RoundedKilometres, {"qso.points.rounded"}, {}, {kClaims}},
    {Fault::HeaderCodePage, {"file.characters"}, {}, {}},
};

// The log checked as a contest manager checks it: by its contest's shipped rules, with Debian's
// country file and a call list of the stations truly active.
std::set<std::string> FindingCodes(LogShape shape, const torvix::bench::ShapedLog& log) {
    std::string error;
    const auto rules = torvix::ShippedRules(torvix::bench::RulesOfShape(shape), error);
    EXPECT_TRUE(rules) << error;
    torvix::MemoryFiles files;
    std::ifstream cty{std::string(torvix::kDebianCtyPath), std::ios::binary};
    // A stream that failed to open reads as empty here, with no error of its own.
    files.Add("cty.dat", {std::istreambuf_iterator<char>(cty), std::istreambuf_iterator<char>()});
    std::string calls;
    for (const std::string& call : log.activeCalls) {
        // The call list holds one call per line, under the same name that is passed to
        // LoadCheckReferences below.
        calls.append(call).append("\n");
    }
    files.Add("MASTER.SCP", calls);
    const torvix::CheckReferences refs =
        torvix::LoadCheckReferences("cty.dat", "MASTER.SCP", files);
    EXPECT_EQ(refs.countriesNote, "");
    torvix::CheckSettings settings;
    // The settings hold plain pointers to refs and rules, so both locals must outlive the call to
    // CheckLog.
    settings.references = &refs;
    settings.activeCalls = true;
    // The check on rules above is not fatal, so this line can be reached without any and must not
    // dereference an empty optional.
    settings.rules = rules ? &*rules : nullptr;
    torvix::ReallocBuffer<char> bytes;
    bytes.Append(log.text.data(), log.text.size());
    const torvix::CheckedLog checked = torvix::CheckLog(std::move(bytes), settings);
    std::set<std::string> codes;
    for (const torvix::Finding& f : checked.findings) {
        codes.emplace(torvix::InfoOf(f.rule).code);
    }
    return codes;
}

// Every finding explained by a fault of the log, every fault shown by its findings.
void ExpectFindingsOfFaults(LogShape shape, const torvix::bench::ShapedLog& log,
                            const std::string& what) {
    // Works in both directions: first each fault's required codes are looked up among the
    // findings, then each finding among the codes the faults explain. A log without faults
    // explains nothing, so any finding fails it.
    const std::set<std::string> codes = FindingCodes(shape, log);
    std::set<std::string> explained;
    for (const Fault fault : log.faults) {
        const auto c = std::find_if(kFaultCases.begin(), kFaultCases.end(),
                                    [&](const FaultCase& r) { return r.fault == fault; });
        // Leaves only this function, since a fatal assertion returns from where it stands; the
        // calling test goes on with its next seed.
        ASSERT_NE(c, kFaultCases.end());
        for (const std::string_view code : c->allOf) {
            EXPECT_TRUE(codes.contains(std::string(code)))
                << what << ": " << *c << " should give " << code;
        }
        if (!c->anyOf.empty()) {
            EXPECT_TRUE(
                std::any_of(c->anyOf.begin(), c->anyOf.end(),
                            [&](std::string_view x) { return codes.contains(std::string(x)); }))
                << what << ": " << *c << " shows in none of its findings";
        }
        for (const Codes* list : {&c->allOf, &c->anyOf}) {
            explained.insert(list->begin(), list->end());
        }
        // The explained codes are joined over all faults of the log, so in a mixed log a finding
        // passes when any one of its faults permits it.
        for (const Codes& list : c->allowed) {
            explained.insert(list.begin(), list.end());
        }
    }
    for (const std::string& code : codes) {
        EXPECT_TRUE(explained.contains(code)) << what << ": " << code << " explained by no fault";
    }
}

class ShapedLogFaults : public testing::TestWithParam<std::tuple<LogShape, FaultCase>> {};

// Each fault alone, over a few seeds (the shape's own faults only).
TEST_P(ShapedLogFaults, EachFaultAloneShowsAsItsFindings) {
    const auto& [shape, c] = GetParam();
    // The row without a fault holds an empty optional, which equals no Fault, so it runs for both
    // shapes.
    if ((c.fault == Fault::KilometreClaims && shape != LogShape::National) ||
        (c.fault == Fault::RoundedKilometres && shape != LogShape::Iaru)) {
        GTEST_SKIP() << "not a fault of this contest's logs";
    }
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        // Rates are in parts per million. The empty braces set all of them to zero, and the one
        // under test is then raised to 1,000,000, which makes it certain. The enum value serves as
        // the index into the array.
        torvix::bench::ShapeParameters params{
            .shape = shape,
            .seed = seed,
            .qsoCount = 0,
            .faultPpm = std::array<std::uint32_t, torvix::bench::kFaultKinds>{}};
        if (c.fault) {
            (*params.faultPpm)[static_cast<std::size_t>(*c.fault)] = 1'000'000;
        }
        const auto log = torvix::bench::MakeShapedLog(params);
        // Guards the test itself: if the fault were not injected, a row with empty lists would
        // pass without having tested anything.
        ASSERT_EQ(log.faults.size(), c.fault ? 1U : 0U);
        ExpectFindingsOfFaults(shape, log, "seed " + std::to_string(seed));
    }
}

// Pairs each shape with each row, including the two pairs that the test skips. ValuesIn reads
// kFaultCases while the suite is registered, so the table must be defined earlier in this file.
INSTANTIATE_TEST_SUITE_P(Faults, ShapedLogFaults,
                         testing::Combine(testing::Values(LogShape::National, LogShape::Iaru),
                                          testing::ValuesIn(kFaultCases)));

// The faults mixed at the table's rates, as the findings report draws them; the same seed gives
// the same log, and the shape's QSO count and contest hold.
TEST(ShapedLog, FaultsAtTheirRatesShowAsTheirFindings) {
    for (const LogShape shape : {LogShape::National, LogShape::Iaru}) {
        std::size_t faults = 0;
        for (std::uint64_t seed = 1; seed <= 60; ++seed) {
            const torvix::bench::ShapeParameters params{
                .shape = shape, .seed = seed, .qsoCount = 0, .faultPpm = std::nullopt};
            const auto log = torvix::bench::MakeShapedLog(params);
            // Compares a second run with the same parameters, so a failing seed can be reproduced
            // from its number alone.
            EXPECT_EQ(torvix::bench::MakeShapedLog(params).text, log.text);
            const ParsedLog parsed = Parse(log.text);
            const std::size_t qsos = parsed.lines.size();
            EXPECT_GE(qsos, shape == LogShape::National ? 100U : 80U);
            EXPECT_LE(qsos, shape == LogShape::National ? 600U : 1000U);
            // The at() calls throw when a key is absent, so PCall and TName must stand in the
            // header of each national log, also when the contest name is the fault.
            const std::string pcall = Upper(parsed.header.at("PCall"));
            // Only a log whose name was left intact can be expected to lead to its rules; a
            // missing or mistyped name is excused from the lookup.
            const bool named = std::none_of(log.faults.begin(), log.faults.end(), [](Fault f) {
                return f == Fault::NoContestName || f == Fault::ContestNameTypo;
            });
            if (shape == LogShape::National) {
                EXPECT_TRUE(pcall.starts_with("OK") || pcall.starts_with("OL") ||
                            pcall.starts_with("OM"))
                    << pcall;
                // A TName as the contest's logs write it names the contest's shipped rules.
                const auto rules = torvix::ShippedRulesNaming(parsed.header.at("TName"));
                if (named) {
                    EXPECT_TRUE(rules && rules->name == "ok-activity") << parsed.header.at("TName");
                }
            }
            faults += log.faults.size();
            ExpectFindingsOfFaults(shape, log, "seed " + std::to_string(seed));
        }
        // Summed over the 60 seeds of one shape, so the average must be above one fault per log.
        // Without this the test could pass on logs that hold almost none.
        EXPECT_GT(faults, 60U); // most logs have some fault
    }
}

} // namespace
