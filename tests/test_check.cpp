// SPDX-License-Identifier: GPL-3.0-or-later
// The log checker: one fixture per rule, the section read as it really is, the fields as a
// checker reads them, calls and countries, the report's order and forms, the code pages of the
// shown text, and the check's part in a load and in the map page's data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "check/BandSection.h"
#include "check/Callsign.h"
#include "check/CountryTable.h"
#include "check/FieldReading.h"
#include "check/LogCheck.h"
#include "check/ReportOutput.h"
#include "edi/QsoTable.h"
#include "load/LoadLog.h"
#include "load/MapPage.h"
#include "support/Fixtures.h"
#include "support/LogBuilder.h"
#include "support/MemoryFiles.h"
#include "util/Ascii.h"
#include "util/CodePage.h"
#include "util/DisplayText.h"

namespace torvix {
namespace {

using testing::FixturePath;

// Reads the fixture in binary, so its CR, LF and byte order mark reach the checker unchanged. A
// function that returns a value can't use ASSERT_TRUE, so a missing fixture is recorded as a
// failure and the test goes on with an empty string.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies the text into the buffer type that CheckLog takes. A call makes a new buffer, so a test
// can check the same string several times, with other settings or another number of stretches.
ReallocBuffer<char> Bytes(std::string_view text) {
    ReallocBuffer<char> bytes;
    bytes.Append(text.data(), text.size());
    return bytes;
}

// The fixtures' country file and call list.
const CheckReferences& FixtureReferences() {
    // A function-local static: the two files are read on the first call and shared by the tests
    // after it. The object lives until the program ends, so its address can be kept in
    // CheckSettings and LoadOptions without thought for its lifetime.
    static const CheckReferences refs =
        LoadCheckReferences(FixturePath("ref-cty.dat"), FixturePath("ref-master.scp"));
    return refs;
}

// Checks a text with the settings most tests want: the QSO list kept for inspection and the active
// calls looked up. The default references are the shared fixture ones; pass nullptr for a check
// with no country table and no call list, as CountsDuplicatesAndOrder does.
CheckedLog Check(std::string_view text, const CheckReferences* refs = &FixtureReferences()) {
    CheckSettings settings;
    settings.references = refs;
    settings.keepQsos = true;
    settings.activeCalls = true;
    return CheckLog(Bytes(text), settings);
}

// The codes in the order of the report, repeats included. Tests compare the whole list when no
// other finding is allowed, and print it when an expected finding is absent.
std::vector<std::string> Codes(const CheckedLog& log) {
    std::vector<std::string> codes;
    for (const Finding& f : log.findings) {
        codes.emplace_back(InfoOf(f.rule).code);
    }
    return codes;
}

bool Has(const CheckedLog& log, std::string_view code, std::size_t line) {
    return std::any_of(log.findings.begin(), log.findings.end(), [&](const Finding& f) {
        return InfoOf(f.rule).code == code && f.line == line;
    });
}

// ---- One fixture per rule -----------------------------------------------------------------------

TEST(CheckRules, TheCleanFixtureHasNoFinding) {
    // The other rule fixtures are this log with one fault, so a finding here would blur what they
    // show. The totals below are what those tests build on: six QSOs, 2200 points, five squares
    // and five countries.
    const CheckedLog log = Check(ReadFixture("check-clean.edi"));
    EXPECT_TRUE(log.findings.empty()) << ::testing::PrintToString(Codes(log));
    EXPECT_EQ(log.qsos.computed, 6);
    EXPECT_EQ(log.points.computed, 2200);
    EXPECT_EQ(log.squares.computed, 5);
    EXPECT_EQ(log.countries.computed, 5);
    ASSERT_TRUE(log.farthest.has_value());
    EXPECT_EQ(log.farthest->call, "OE/DL8MEK/P");
}

// The fixture that makes each rule's finding: the clean log with one fault, checked with the
// fixtures' reference files unless the fault is in them, or with a read that stopped early.
struct RuleCase {
    const char* fixture; // tests/data/check-<fixture>.edi
    // Compared with the code in the rules' table, both when the fixture is checked and when the
    // table is searched for rules without a fixture.
    const char* code;
    std::size_t line; // 0: the file as a whole
    // The members from here on have defaults, so a row names them just when its fault needs them.
    // Initialisation goes by position: a row that sets readFailure or rules must write out the
    // reference files before it, as qso-period-outside does.
    const char* cty = "ref-cty.dat";
    const char* master = "ref-master.scp";
    const char* readFailure = ""; // why the read stopped; empty for a whole file
    const char* rules = "";       // the shipped rules the log is judged by; empty: none
};

// GoogleTest finds this by argument-dependent lookup and prints the case with it in listings and
// failures; without it the structure would be shown as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.fixture << " " << c.code;
}

// Carries one row of kRuleCases into the test body; it needs no set-up of its own, since the body
// builds the references and the settings from the row.
class CheckRules : public ::testing::TestWithParam<RuleCase> {};

// Runs one row: loads the row's reference files, sets up the check, and looks for the row's code
// at the row's line. Further findings are accepted, because one fault can rightly cause others,
// for example a claim that no longer adds up.
TEST_P(CheckRules, FindTheirFault) {
    const RuleCase& c = GetParam();
    // Loaded for the row and not taken from FixtureReferences, because in the last two rows the
    // fault lies in the reference file itself. The settings take its address, so it has to stay in
    // scope until CheckLog has returned.
    const CheckReferences refs = LoadCheckReferences(FixturePath(c.cty), FixturePath(c.master));
    CheckSettings settings;
    settings.references = &refs;
    settings.readFailure = c.readFailure;
    settings.activeCalls = true; // the list of active calls is looked up only when asked
    // Declared outside the block below because settings.rules points into it: the rules must still
    // exist when CheckLog runs.
    std::optional<ContestRules> rules;
    // An empty name leaves settings.rules as it was built, and the log is judged without contest
    // rules.
    if (*c.rules != '\0') {
        std::string error;
        rules = ShippedRules(c.rules, error);
        // ShippedRules gives an empty optional and fills the error when it can't supply the rules;
        // the assertion stops the test before the optional is dereferenced.
        ASSERT_TRUE(rules) << error;
        settings.rules = &*rules;
    }
    // The row holds the middle of the file name: "file-bom" becomes "check-file-bom.edi". The rows
    // called "clean" thus read the clean log and get their finding from the reference file.
    const CheckedLog log =
        CheckLog(Bytes(ReadFixture(std::string("check-") + c.fixture + ".edi")), settings);
    EXPECT_TRUE(Has(log, c.code, c.line))
        << c.code << " at line " << c.line << " not among " << ::testing::PrintToString(Codes(log));
}

const RuleCase kRuleCases[] = {
    RuleCase{"file-bom", "file.bom", 1},
    RuleCase{"file-line-end", "file.line-end", 1},
    RuleCase{"file-line-length", "file.line-length", 12},
    RuleCase{"file-characters", "file.characters", 7},
    RuleCase{"header-identifier-missing", "header.identifier.missing", 0},
    RuleCase{"header-identifier-misspelt", "header.identifier.misspelt", 1},
    RuleCase{"header-identifier-not-first", "header.identifier.not-first", 2},
    RuleCase{"header-identifier-after-section", "header.identifier.after-section", 3},
    RuleCase{"header-remarks-missing", "header.remarks.missing", 0},
    RuleCase{"header-line-malformed", "header.line.malformed", 12},
    RuleCase{"header-key-repeated", "header.key.repeated", 12},
    RuleCase{"header-key-unknown", "header.key.unknown", 12},
    RuleCase{"header-key-missing", "header.key.missing", 0},
    RuleCase{"header-tdate-malformed", "header.tdate.malformed", 3},
    RuleCase{"header-tdate-range", "header.tdate.range", 3},
    RuleCase{"header-pcall-invalid", "header.pcall.invalid", 4},
    RuleCase{"header-pwwlo-invalid", "header.pwwlo.invalid", 5},
    RuleCase{"header-pband-unknown", "header.pband.unknown", 10},
    RuleCase{"header-pband-alias", "header.pband.alias", 10},
    RuleCase{"header-psect-unknown", "header.psect.unknown", 9},
    RuleCase{"header-psect-free-text", "header.psect.free-text", 9},
    RuleCase{"header-claim-malformed", "header.claim.malformed", 21},
    RuleCase{"header-claim-empty", "header.claim.empty", 22},
    RuleCase{"header-claim-commas", "header.claim.commas", 18},
    RuleCase{"claim-qsos-differs", "claim.qsos.differs", 18},
    RuleCase{"claim-points-differs", "claim.points.differs", 19},
    RuleCase{"claim-squares-differs", "claim.squares.differs", 20},
    RuleCase{"claim-square-bonus-differs", "claim.square-bonus.differs", 21},
    RuleCase{"claim-exchanges-differs", "claim.exchanges.differs", 22},
    RuleCase{"claim-exchange-bonus-differs", "claim.exchange-bonus.differs", 23},
    RuleCase{"claim-countries-differs", "claim.countries.differs", 24},
    RuleCase{"claim-country-bonus-differs", "claim.country-bonus.differs", 25},
    RuleCase{"claim-total-differs", "claim.total.differs", 26},
    RuleCase{"claim-best-dx-differs", "claim.best-dx.differs", 27},
    RuleCase{"section-qso-missing", "section.qso.missing", 0},
    RuleCase{"section-qso-misspelt", "section.qso.misspelt", 30},
    RuleCase{"section-qso-count-invalid", "section.qso.count-invalid", 30},
    RuleCase{"section-qso-count-fewer", "section.qso.count", 36},
    RuleCase{"section-qso-count-more", "section.qso.count", 30},
    RuleCase{"section-unknown", "section.unknown", 37},
    RuleCase{"qso-fields-count", "qso.fields.count", 33},
    RuleCase{"qso-fields-extra", "qso.fields.extra", 33},
    RuleCase{"qso-fields-blanks", "qso.fields.blanks", 31},
    RuleCase{"qso-date-invalid", "qso.date.invalid", 31},
    RuleCase{"qso-date-outside", "qso.date.outside", 36},
    RuleCase{"qso-period-outside", "qso.period.outside", 36, "ref-cty.dat", "ref-master.scp", "",
             "iaru-r1-vhf"},
    RuleCase{"qso-time-invalid", "qso.time.invalid", 31},
    RuleCase{"qso-time-order", "qso.time.order", 33},
    RuleCase{"qso-call-invalid", "qso.call.invalid", 35},
    RuleCase{"qso-call-error", "qso.call.error", 35},
    RuleCase{"qso-call-error-points", "qso.call.error-points", 35},
    RuleCase{"qso-call-own", "qso.call.own", 35},
    RuleCase{"qso-call-not-listed", "qso.call.not-listed", 35},
    RuleCase{"qso-call-no-country", "qso.call.no-country", 35},
    RuleCase{"qso-mode-invalid", "qso.mode.invalid", 31},
    RuleCase{"qso-report-invalid", "qso.report.invalid", 31},
    RuleCase{"qso-serial-invalid", "qso.serial.invalid", 31},
    RuleCase{"qso-serial-form", "qso.serial.form", 31},
    RuleCase{"qso-exchange-invalid", "qso.exchange.invalid", 31},
    RuleCase{"qso-locator-invalid", "qso.locator.invalid", 32},
    RuleCase{"qso-locator-short", "qso.locator.short", 32},
    RuleCase{"qso-points-invalid", "qso.points.invalid", 31},
    RuleCase{"qso-points-differs", "qso.points.differs", 31},
    RuleCase{"qso-points-rounded", "qso.points.rounded", 31},
    RuleCase{"qso-points-kilometres", "qso.points.kilometres", 15, "ref-cty.dat", "ref-master.scp",
             "", "ok-activity"},
    RuleCase{"qso-flag-invalid", "qso.flag.invalid", 31},
    RuleCase{"qso-new-exchange-differs", "qso.new-exchange.differs", 32},
    RuleCase{"qso-new-square-differs", "qso.new-square.differs", 31},
    RuleCase{"qso-new-square-locator", "qso.new-square.locator", 35},
    RuleCase{"qso-new-country-differs", "qso.new-country.differs", 35},
    RuleCase{"qso-flag-unused", "qso.flag.unused", 0},
    RuleCase{"qso-duplicate-unmarked", "qso.duplicate.unmarked", 35},
    RuleCase{"qso-duplicate-repeated", "qso.duplicate.repeated", 37},
    RuleCase{"qso-duplicate-not-duplicate", "qso.duplicate.not-duplicate", 35},
    RuleCase{"qso-duplicate-points", "qso.duplicate.points", 37},
    RuleCase{"file-read", "file.read", 0, "ref-cty.dat", "ref-master.scp",
             "lecture arrêtée avant la fin du fichier"},
    RuleCase{"clean", "countries.unavailable", 0, "ref-cty-truncated.dat"},
    RuleCase{"clean", "calls.unavailable", 0, "ref-cty.dat", "ref-master-empty.scp"},
};

// Every row of the rules' table has a fixture above that makes its finding.
TEST(CheckRules, EveryRuleHasAFixture) {
    // Walks the rules' table, not the fixtures, so adding a rule without a row fails here. The
    // reverse mistake, a row whose code no rule has, fails in FindTheirFault, because no finding
    // can match it.
    for (const RuleInfo& row : RuleTable()) {
        EXPECT_TRUE(std::any_of(std::begin(kRuleCases), std::end(kRuleCases),
                                [&](const RuleCase& c) { return c.code == row.code; }))
            << row.code << " has no fixture in kRuleCases";
    }
}

// The fixture's name; the code's when the fault is in a reference file.
std::string RuleCaseName(const ::testing::TestParamInfo<RuleCase>& p) {
    // GoogleTest needs names that are unique and made of letters, digits and underscores. Two rows
    // share the fixture "clean" and would collide, so they take their code:
    // "countries.unavailable" becomes "countries_unavailable". Two rows may share a code, as
    // section.qso.count does, because their fixtures differ.
    std::string name = std::strcmp(p.param.fixture, "clean") == 0 ? p.param.code : p.param.fixture;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '.' || c == '-'; }, '_');
    return name;
}

// Turns each row into a test of its own, so one failing rule doesn't hide the others and can be
// run alone by its name.
INSTANTIATE_TEST_SUITE_P(Fixtures, CheckRules, ::testing::ValuesIn(kRuleCases), RuleCaseName);

// ---- The contest's rules ----------------------------------------------------------------------

// A log of the Czech activity contest of 17/05/2026 (third Sunday, 08:00 to 11:00 UTC with 11:00
// inside) from JO70AA, its claims by those rules: 2 + 3 + 5 = 10 points (own square, rings 1 and
// 3), three squares with its own, 10 × 3 = 30. The last QSO, line 17, is a minute past the
// period: it is found, and not counted.
constexpr std::string_view kActivityLog =
    "[REG1TEST;1]\r\nTName=OK-Activity 05/2026\r\nTDate=20260517;20260517\r\nPCall=OK1AAA\r\n"
    "PWWLo=JO70AA\r\nPBand=144 MHz\r\nPSect=SO\r\nCQSOs=3;1\r\nCQSOP=10\r\nCWWLs=3;0;1\r\n"
    "CToSc=30\r\n[Remarks]\r\n[QSORecords;4]\r\n"
    "260517;0800;OK2BBB;1;59;001;59;001;;JO70MM;2;;N;;\r\n"
    "260517;0930;OK1CCC;1;59;002;59;001;;JO71AA;3;;N;;\r\n"
    "260517;1100;DL1DDD;1;59;003;59;003;;JO73AA;5;;N;;\r\n"
    "260517;1101;OK9XYZ;1;59;004;59;001;;JO72AA;4;;N;;\r\n";

// One way of choosing the rules for kActivityLog, with what the check must then compute. The log's
// text stays the same but for its TName, so differences between the cases come from the rules
// applied.
struct RulesCase {
    std::string name;
    // Rules named here are passed as settings.rules, the caller's own choice, and win over what
    // the log's TName says.
    std::string given;     // the shipped rules given; empty: none
    // When true, all shipped rules are passed as settings.namedRules, from which the log's TName
    // may pick one. When false, a TName that names a contest has no effect.
    bool named;            // the shipped rules that name contests are offered (as check does)
    std::string tname;     // replaces the log's TName when not empty
    std::string rulesName; // the rules the log is judged by; empty: none
    // The expected computed values. The log claims 10 points and a total of 30, so a value other
    // than those also means that the claim must be flagged as different.
    std::int64_t points, total;
    std::size_t pointsDiffer; // lines whose points differ from the rules'
    std::string period;       // the message of the finding outside the period; empty: none
};

void PrintTo(const RulesCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture class for RulesCase; the body builds the log and the settings from the case, so no
// state passes from one case to the next.
class ContestRulesOfALog : public ::testing::TestWithParam<RulesCase> {};

// Puts the case's TName into the log, offers the rules by one or both ways, and then checks in
// turn which rules were used, the computed points and total, the lines whose points differ, and
// the wording of the period finding.
TEST_P(ContestRulesOfALog, JudgeItsPointsPeriodAndClaims) {
    const RulesCase& c = GetParam();
    std::string text(kActivityLog);
    if (!c.tname.empty()) {
        // 19 is the length of "OK-Activity 05/2026", so the whole value is replaced and the line
        // end after it stays.
        text.replace(text.find("OK-Activity 05/2026"), 19, c.tname);
    }
    std::string error;
    // Holds the given rules for as long as settings.rules points at them; it stays empty when the
    // case gives none, and the pointer is then null.
    std::optional<ContestRules> given;
    if (!c.given.empty()) {
        given = ShippedRules(c.given, error);
        ASSERT_TRUE(given) << error;
    }
    // Filled before it is handed to the settings and kept in scope through the check. Empty when
    // the case offers no named rules.
    std::vector<ContestRules> named;
    if (c.named) {
        for (const std::string& name : ShippedRulesNames()) {
            named.push_back(*ShippedRules(name, error));
        }
    }
    CheckSettings settings;
    settings.rules = given ? &*given : nullptr;
    settings.namedRules = named;
    const CheckedLog log = CheckLog(Bytes(text), settings);
    // The name of the rules in use, as shown to the user; it is empty when neither the caller nor
    // the TName gave rules, and the points are then by the kilometre.
    EXPECT_EQ(log.rules, c.rulesName);
    EXPECT_EQ(log.points.computed, c.points);
    // The flag must follow from the comparison with the claim: 10 claimed and 10 computed gives no
    // difference, 760 computed gives one.
    EXPECT_EQ(log.points.differs, c.points != 10);
    EXPECT_EQ(log.total.computed, c.total);
    EXPECT_EQ(log.total.differs, c.total != 30);
    // By the contest's rings the lines declare the right 2, 3, 5 and 4 points, so none differs. By
    // the kilometre they should be 91, 112, 334 and 223, so all four do. The cast matches the
    // signed type that count_if returns.
    EXPECT_EQ(std::count_if(log.findings.begin(), log.findings.end(),
                            [](const Finding& f) { return f.rule == Rule::PointsDiffer; }),
              static_cast<std::ptrdiff_t>(c.pointsDiffer));
    const auto period =
        std::find_if(log.findings.begin(), log.findings.end(),
                     [](const Finding& f) { return f.rule == Rule::PeriodOutside; });
    // Compares presence with expectation in both directions, and stops the test on a mismatch so
    // that the iterator is not dereferenced below when there is no finding.
    ASSERT_EQ(period != log.findings.end(), !c.period.empty())
        << ::testing::PrintToString(Codes(log));
    if (!c.period.empty()) {
        // Compares the whole sentence, because it carries the period's bounds, the number of lines
        // and their list; a change of any of them shows here.
        EXPECT_EQ(FindingMessage(*period, log, CodePage::Utf8), c.period);
    }
}

// By km from JO70AA (kilometres plus one): JO70MM 91, JO71AA 112, JO73AA 334, JO72AA 223, 760
// in all and as the total, which no claim multiplies; none of them within the IARU period.
const std::string kOkPeriod = "QSO hors de la période du concours (du 17/05/2026 08:00 au "
                              "17/05/2026 11:00 UTC compris) ; 1 ligne(s) en tout : 17.";
// The cases cover the order of choice: rules named by the TName, rules given where the TName names
// none, rules given against a TName that names others, a TName that names no contest, and a naming
// TName with no rules offered. In the last two the log has no rules and its four lines are scored
// by the kilometre, 760 in all.
INSTANTIATE_TEST_SUITE_P(
    CheckRules, ContestRulesOfALog,
    ::testing::Values(
        RulesCase{"NamedByItsTName", "", true, "", "OK Activity Contest", 10, 30, 0, kOkPeriod},
        RulesCase{"Given", "ok-activity", false, "Essai", "OK Activity Contest", 10, 30, 0,
                  kOkPeriod},
        // 14:00 to 14:00 UTC from TDate's first day holds none of the lines; the period that
        // starts the day before holds them all, so they are judged in it, by the kilometre.
        RulesCase{"GivenOverTheTName", "iaru-r1-vhf", true, "",
                  "Concours VHF/UHF/SHF de l'IARU Région 1", 760, 760, 4, ""},
        RulesCase{"NoneNamesIt", "", true, "IARU R1 VHF", "", 760, 760, 4, ""},
        RulesCase{"NoneOffered", "", false, "", "", 760, 760, 4, ""}),
    [](const auto& test) { return test.param.name; });

// Rules without a monthly day hold the QSOs to the period from TDate's first day, unless another
// day's period holds more of them: a TDate a day early or of another month must not leave every
// QSO outside the period (the dates outside TDate are still an error).
struct TDateCase {
    // The name of the test, passed through by the lambda of the instantiation; it must be unique
    // and hold letters, digits and underscores.
    std::string name;
    // Put into the header as it is: the first and the last day as YYYYMMDD with a semicolon
    // between them.
    std::string tdate;
    // The QSOs that count once the period is chosen. It is three in the four cases, since the
    // period chosen must be the same whatever TDate says.
    std::int64_t counted;
    std::size_t outsidePeriod; // lines of the period finding; 0: none
    bool datesOutside;         // the finding of QSO dates outside TDate
};

void PrintTo(const TDateCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture class for TDateCase; the log and the rules are built in the body.
class ContestDayOfALog : public ::testing::TestWithParam<TDateCase> {};

// Checks one log of four QSOs under different TDate values. With TDate a day late, the period from
// its first day, 07/09 14:00 to 08/09 14:00, holds one line, the one at 14:05; the period a day
// before holds three, so that one is used.
TEST_P(ContestDayOfALog, IsTheDayWhosePeriodHoldsMostOfItsQsos) {
    const TDateCase& c = GetParam();
    // Just TDate varies. The QSO lines stay at 06/09 and 07/09/2026, so a case changes what the
    // header says about the contest and not what was worked.
    const std::string text = "[REG1TEST;1]\r\nTName=IARU R1 VHF\r\nTDate=" + c.tdate +
                             "\r\nPCall=F6ZZZ\r\nPWWLo=JN18DQ\r\nPBand=144 MHz\r\nPSect=SINGLE\r\n"
                             "[Remarks]\r\n[QSORecords;4]\r\n"
                             "260906;1412;F1AAA;1;59;001;59;001;;JN18EQ;7;;N;N;\r\n"
                             "260906;1530;F4BBB;1;59;002;59;001;;JN19AA;42;;N;;\r\n"
                             "260907;0930;F5CCC;1;59;003;59;001;;JN28AA;150;;N;;\r\n"
                             "260907;1405;F8DDD;1;59;004;59;001;;JN28AB;150;;N;;\r\n";
    std::string error;
    const std::optional<ContestRules> rules = ShippedRules("iaru-r1-vhf", error);
    ASSERT_TRUE(rules) << error;
    CheckSettings settings;
    settings.rules = &*rules;
    const CheckedLog log = CheckLog(Bytes(text), settings);
    // The fourth line, 07/09 at 14:05, is five minutes past the end of the period and is not
    // counted, which leaves three.
    EXPECT_EQ(log.qsos.computed, c.counted);
    const auto period =
        std::find_if(log.findings.begin(), log.findings.end(),
                     [](const Finding& f) { return f.rule == Rule::PeriodOutside; });
    // The finding is made once for the rule and its number is the count of lines outside the
    // period, so an absent finding is read as 0.
    EXPECT_EQ(period == log.findings.end() ? 0 : log.NumberOf(*period),
              static_cast<std::int64_t>(c.outsidePeriod));
    // Choosing a better period doesn't excuse the header: QSO dates outside TDate are still found,
    // apart from the period. For TDate 05/09 to 06/09, the two QSOs of 07/09 are outside it.
    EXPECT_EQ(std::any_of(log.findings.begin(), log.findings.end(),
                          [](const Finding& f) { return f.rule == Rule::DateOutside; }),
              c.datesOutside)
        << ::testing::PrintToString(Codes(log));
}

// The period of 06/09 14:00 to 07/09 14:00 holds the first three lines; the fourth is after it.
INSTANTIATE_TEST_SUITE_P(CheckRules, ContestDayOfALog,
                         ::testing::Values(TDateCase{"Right", "20260906;20260907", 3, 1, false},
                                           TDateCase{"ADayEarly", "20260905;20260906", 3, 1, true},
                                           TDateCase{"AnotherMonth", "20260806;20260807", 3, 1,
                                                     true},
                                           TDateCase{"ADayLate", "20260907;20260908", 3, 1, true}),
                         [](const auto& test) { return test.param.name; });

// A station worked on both sides of the period's edge: only the lines in the period are judged
// for duplicates, so the one inside counts whichever comes first, as the adjudication has it.
struct EdgeCase {
    // The name of the test, which tells where the repeated QSOs lie relative to the period.
    std::string name;
    // Times as HHMM. The number of entries also sets the declared QSO count and the larger number
    // of stretches in the test.
    std::vector<std::string> times;    // of OK2BBB's QSOs, in file order
    // One letter for each entry of times, in the same order, so a failure shows at a glance which
    // line was judged differently.
    std::string verdicts;              // c counted, d duplicate, o outside the period
    std::vector<std::size_t> unmarked; // the lines found as duplicates not marked D
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture class for EdgeCase; the body writes the QSO lines from the case's times.
class PeriodEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(PeriodEdge, OnlyTheLinesInThePeriodCountOrRepeat) {
    const EdgeCase& c = GetParam();
    // Takes the header of kActivityLog up to its QSO section. The section line is then written
    // anew so that its count agrees with the case's lines.
    std::string text(kActivityLog.substr(0, kActivityLog.find("[QSORecords")));
    text += "[QSORecords;" + std::to_string(c.times.size()) + "]\r\n";
    for (std::size_t k = 0; k < c.times.size(); ++k) {
        // The lines differ in time and serial number alone, and their D field is left empty so
        // that a duplicate is found as unmarked. The "00" in front gives three digits as long as a
        // case has fewer than ten lines.
        text += "260517;" + c.times[k] + ";OK2BBB;1;59;00" + std::to_string(k + 1) +
                ";59;001;;JO70MM;2;;;;\r\n";
    }
    std::string error;
    const std::optional<ContestRules> rules = ShippedRules("ok-activity", error);
    ASSERT_TRUE(rules) << error;
    CheckSettings settings;
    settings.rules = &*rules;
    settings.keepQsos = true;
    // Runs the check in one stretch and then in as many as there are QSOs. With the lines spread
    // over stretches, the station's earlier QSO can lie in another stretch than its repeat, and
    // the verdicts must still come out the same.
    for (const std::size_t stretches : {std::size_t{1}, c.times.size()}) {
        const CheckedLog log = CheckLogInStretches(Bytes(text), settings, stretches);
        std::string verdicts;
        for (const CheckedQso& q : log.qsoList) {
            // Spells each verdict as a letter, in file order. Any verdict other than the three
            // named becomes 'i', which no case expects, so it shows up as a mismatch.
            verdicts += q.verdict == QsoVerdict::Counted       ? 'c'
                        : q.verdict == QsoVerdict::Duplicate   ? 'd'
                        : q.verdict == QsoVerdict::OutOfPeriod ? 'o'
                                                               : 'i';
        }
        EXPECT_EQ(verdicts, c.verdicts) << stretches << " stretches";
        // The computed QSO count must agree with the verdicts: lines judged duplicate or out of
        // the period add nothing to it.
        EXPECT_EQ(log.qsos.computed, std::count(verdicts.begin(), verdicts.end(), 'c'));
        std::vector<std::size_t> unmarked;
        for (const Finding& f : log.findings) {
            if (f.rule == Rule::DuplicateUnmarked) {
                unmarked.push_back(f.line);
            }
        }
        // A line outside the period must not be found as a duplicate, and a line inside must not
        // be one because of a contact outside: "0759" then "0800" gives an empty list.
        EXPECT_EQ(unmarked, c.unmarked) << stretches << " stretches";
    }
}

// The QSO lines start at line 14; the period is 08:00 to 11:00 UTC, 11:00 inside.
INSTANTIATE_TEST_SUITE_P(
    CheckRules, PeriodEdge,
    ::testing::Values(EdgeCase{"BeforeThenInside", {"0759", "0800"}, "oc", {}},
                      EdgeCase{"InsideThenAfter", {"1100", "1101"}, "co", {}},
                      EdgeCase{"TwiceBeforeThenInside", {"0700", "0730", "0900"}, "ooc", {}},
                      EdgeCase{"InsideAfterInside", {"0800", "1105", "1000"}, "cod", {16}},
                      EdgeCase{"TwiceInside", {"0800", "0900"}, "cd", {15}}),
    [](const auto& test) { return test.param.name; });

// ---- The section as it is -----------------------------------------------------------------------

TEST(CheckSection, QsoLinesRunToTheNextSectionWhateverTheCount) {
    const std::string log = "[REG1TEST;1]\r\nPWWLo=JN18DQ\r\n[Remarks]\r\n[QSORecords;2]\r\n"
                            "250906;1400;F1AAA;1;59;001;59;001;;JN18EQ;7;;;;\r\n"
                            "\r\n"
                            "250906;1401;F5ZZZ;1;59;002;59;002;;JN18AB;72;;;;\r\n"
                            "   \r\n"
                            "250906;1402;ON4XX;1;59;003;59;003;;JO20XA;305;;;;\r\n"
                            "[END;Logger 1.0]\r\n"
                            "250906;1403;G4RFR;1;59;004;59;004;;IO80WR;391;;;;\r\n";
    const CheckedLog checked = Check(log);
    ASSERT_EQ(checked.qsoLines, 3U); // blank lines skipped, nothing after [END;...]
    EXPECT_EQ(checked.layout.qsos[2].line, 9U);
    const auto count =
        std::find_if(checked.findings.begin(), checked.findings.end(),
                     [](const Finding& f) { return f.rule == Rule::QsoCountDiffers; });
    ASSERT_NE(count, checked.findings.end());
    EXPECT_EQ(count->line, 9U); // the first line past the declared count
    EXPECT_EQ(checked.DetailOf(*count), "9");
    // The declared count doesn't limit the scoring: the third QSO is computed although the header
    // announced two.
    EXPECT_EQ(checked.qsos.computed, 3);
}

TEST(CheckSection, HeaderReadUnderANearMissOfItsIdentifier) {
    struct Case {
        const char* identifier;
        bool misspelt;
    };
    const Case cases[] = {{"[REG1TEST;1]", false}, {"[REGITEST;1]", true}, {"[reg1test;1]", true},
                          {"[REG1TEST;2]", true},  {"[REG1TST;1]", true},  {"REG1TEST;1", true}};
    for (const Case& c : cases) {
        const CheckedLog log = Check(std::string(c.identifier) +
                                     "\r\nPWWLo=KN16SS\r\n[Remarks]\r\n[QSORecords;0]\r\n");
        // The station and its locator come from the PWWLo line below the identifier, so having
        // them proves that the header was read under that spelling.
        EXPECT_TRUE(log.station.has_value()) << c.identifier;
        EXPECT_EQ(log.locator, "KN16SS") << c.identifier;
        EXPECT_EQ(Has(log, "header.identifier.misspelt", 1), c.misspelt) << c.identifier;
    }
    // Another section's name is not taken for the identifier.
    const CheckedLog other = Check("[Remarks]\r\nPWWLo=KN16SS\r\n[QSORecords;0]\r\n");
    EXPECT_EQ(other.layout.identifier, IdentifierKind::Missing);
}

TEST(CheckSection, ReadInStretchesAsInOne) {
    // Blank lines of every kind, lone CR and LF ends, a section that ends the QSO lines midway
    // and lines after it: wherever the stretches start, the layout is the same.
    std::string log = "[REG1TEST;1]\r\nPWWLo=JN18DQ\r\n[Remarks]\r\n[QSORecords;40]\r\n";
    for (int k = 0; k < 60; ++k) {
        // Mixes the three line ends: LF alone when k leaves 3 on division by 7, CR alone when it
        // leaves 5 on division by 11, and CR LF otherwise. A stretch may start next to any of
        // them, and line numbers must still agree.
        const std::string end = k % 7 == 3 ? "\n" : k % 11 == 5 ? "\r" : "\r\n";
        log += "250906;14" + std::to_string(10 + k % 50) + ";F1AAA;1;59;001;59;001;;JN18EQ;7;;;;" +
               end;
        if (k % 5 == 0) {
            // Adds a line of three blanks or one of eighty tabs. The tabs make a line that is
            // blank, so it is no QSO, and yet longer than any other here; it is what fills the
            // tally of long lines checked below.
            log += k % 10 == 0 ? "   \r\n" : std::string(80, '\t') + "\n";
        }
        if (k == 13) {
            // A line with one byte outside ASCII. It isn't blank, so it is taken as a QSO line,
            // and it gives the tally of bad bytes something to agree on.
            log += " \xE9\r\n";
        }
        if (k == 40) {
            // A section name after leading blanks still ends the QSO lines. What follows, k from
            // 41 to 59, must not be taken as QSOs by a stretch that starts among those lines and
            // doesn't see the section's start.
            log += "  [Other;1]\r\n";
        }
    }
    log += "[END;Logger]"; // no line end
    // The reading in one stretch is the reference for all the others. The assertions below first
    // make sure that it holds what the test is about: QSOs, another section and long lines.
    const LogLayout one = ReadLogLayout(log, nullptr, 1);
    ASSERT_EQ(one.qsos.size(), 42U); // 41 up to the section, and the line of a bad byte
    ASSERT_EQ(one.otherSections.size(), 1U);
    ASSERT_NE(one.longLines.count, 0U);
    // Compares a tally by its count, its first line and its longest length. The first line is the
    // delicate one: a stretch knows its own lines, and the result must be the earliest in the
    // whole file.
    const auto same = [](const LineTally& a, const LineTally& b) {
        return a.count == b.count && a.first == b.first && a.longest == b.longest;
    };
    // With up to 24 stretches on about 75 lines, the boundaries fall in many places: near blank
    // lines, after lone CR or LF ends, and close to the section that ends the QSOs.
    for (std::size_t stretches = 2; stretches <= 24; ++stretches) {
        const LogLayout many = ReadLogLayout(log, nullptr, stretches);
        ASSERT_EQ(many.qsos.size(), one.qsos.size()) << stretches;
        for (std::size_t k = 0; k < one.qsos.size(); ++k) {
            // The place, the length and the line number must all agree. The line number depends on
            // the line ends in the stretches before, so it would show a CR LF counted twice at a
            // boundary.
            EXPECT_TRUE(many.qsos[k].begin == one.qsos[k].begin &&
                        many.qsos[k].size == one.qsos[k].size &&
                        many.qsos[k].line == one.qsos[k].line)
                << stretches << " stretches, QSO " << k;
        }
        EXPECT_EQ(many.lineCount, one.lineCount) << stretches;
        EXPECT_TRUE(same(many.longLines, one.longLines)) << stretches;
        EXPECT_TRUE(same(many.badBytes, one.badBytes)) << stretches;
        EXPECT_TRUE(same(many.otherLineEnds, one.otherLineEnds)) << stretches;
        ASSERT_EQ(many.otherSections.size(), 1U) << stretches;
        EXPECT_EQ(many.otherSections[0].line, one.otherSections[0].line) << stretches;
    }
}

TEST(CheckSection, EndsAtTheFirstCtrlZWhateverTheStretches) {
    // Megabytes of lines, so that the search for the end is split: a Ctrl-Z in the second and
    // another in the third megabyte; the log ends at the first.
    std::string log = "[REG1TEST;1]\r\nPWWLo=JN18DQ\r\n[Remarks]\r\n[QSORecords;1]\r\n";
    // 49 bytes with its line end. The loop below repeats it up to 3.5 MiB.
    const std::string line = "250906;1400;F1AAA;1;59;001;59;001;;JN18EQ;7;;;;\r\n";
    while (log.size() < (std::size_t{7} << 19)) {
        log += line;
    }
    // Rounds 1.5 MiB down to a multiple of the line's length: 1,572,864 becomes 1,572,851, so the
    // first Ctrl-Z goes to byte 1,572,855, in the second megabyte.
    const std::size_t first = (std::size_t{3} << 19) / line.size() * line.size();
    log[first + 4] = '\x1A';
    // The second mark, at 2.5 MiB. A stretch that starts after the first mark finds this one and
    // must not win, even if it finishes its search sooner.
    log[(std::size_t{5} << 19)] = '\x1A';
    const LogLayout one = ReadLogLayout(log, nullptr, 1);
    // The log's bytes end just before the mark, so their number equals the mark's position and the
    // Ctrl-Z itself is left out.
    EXPECT_EQ(one.bytes.size(), first + 4);
    // For each number of stretches, both the end of the bytes and the number of QSOs must match
    // the reading in one stretch, so no line after the mark may slip in.
    for (const std::size_t stretches : {2U, 3U, 7U}) {
        const LogLayout many = ReadLogLayout(log, nullptr, stretches);
        EXPECT_EQ(many.bytes.size(), one.bytes.size()) << stretches;
        EXPECT_EQ(many.qsos.size(), one.qsos.size()) << stretches;
    }
}

// ---- Fields, calls, bands, sections -------------------------------------------------------------

TEST(CheckFields, TrimmedAsSplitWhereverTheSeparatorsFall) {
    // Against SplitQsoLine's fields and a plain count, on lines whose ';' fall on both sides of
    // 64 bytes, short of fifteen fields and past them.
    const std::string wide(60, 'A');
    // Places the separators around the 64-byte blocks: two fields of 60 letters put a ';' at bytes
    // 60 and 121; 63 and then 64 letters put one on byte 63, the last of a block, and one on byte
    // 128, the first of another; 64 separators fill a block exactly. Blanks stand inside fields,
    // at the line's end and past the fifteenth field, and two lines have no separator at all.
    const std::string lines[] = {
        "250906;1400;F1AAA;1;59;001;59;001;;JN18EQ;7;;;;",
        " 250906 ; 1400;F1AAA ;1;59;001;59;001;;JN18EQ;7;;;;",
        "250906;1400;F1AAA;1;59",
        "250906;1400;F1AAA;1;59;001;59;001;;JN18EQ;7;;;; ",
        "250906;1400;F1AAA;1;59;001;59;001;;JN18EQ;7;;;;D;;extra; ",
        wide + ";" + wide + ";B;C;D;E;F;G;H;I;J;K;L;M;N ;O;P",
        std::string(63, 'x') + ";" + std::string(64, 'y') + ";;;;;;;;;;;;; z ",
        std::string(64, ';'),
        std::string(130, ';'),
        "",
        "   ",
    };
    for (const std::string& line : lines) {
        const TrimmedQso q = TrimQsoLine(line);
        const auto raw = SplitQsoLine(line);
        bool blanks = false;
        // Goes through the fields of the format and no further. A blank in an extra field, as at
        // the end of the line with "extra", does not set the flag, while a blank in the last
        // regular field does.
        for (std::size_t k = 0; k < kQsoFieldCount; ++k) {
            EXPECT_EQ(q.fields[k], TrimBlanks(raw[k])) << line << " field " << k + 1;
            blanks = blanks || raw[k].size() != TrimBlanks(raw[k]).size();
        }
        // All separators of the line are counted, also those past the last regular field: a line
        // of 130 gives 130. That is how too few and extra fields can be told apart.
        EXPECT_EQ(q.separators, static_cast<std::size_t>(std::count(line.begin(), line.end(), ';')))
            << line;
        EXPECT_EQ(q.hadBlanks, blanks) << line;
    }
}

// A logger's own section before the identifier: the header under it is read all the same.
TEST(CheckSection, HeaderReadAfterALeadingSection) {
    // The fixture has a section of its own before the identifier. Call, locator, QSOs and points
    // must be those of the clean log, with the misplaced identifier as the one finding.
    const CheckedLog log = Check(ReadFixture("check-header-identifier-after-section.edi"));
    EXPECT_EQ(log.call, "F6KXX");
    EXPECT_EQ(log.locator, "JN18DQ");
    EXPECT_EQ(log.qsos.computed, 6);
    EXPECT_EQ(log.points.computed, 2200);
    EXPECT_EQ(Codes(log), std::vector<std::string>{"header.identifier.after-section"});
    // Without an identifier after it, the section is one of no known name, as before.
    const CheckedLog none = Check("[Logger]\r\nPWWLo=JN18DQ\r\n[QSORecords;0]\r\n");
    // The leading section is forgiven just when an identifier follows. Here none does, so PWWLo
    // under [Logger] is not taken as the station's locator and the section is reported as unknown.
    EXPECT_EQ(none.layout.identifier, IdentifierKind::Missing);
    EXPECT_TRUE(Has(none, "section.unknown", 1));
    EXPECT_FALSE(none.station.has_value());
}

// What counts and what is a duplicate or out of order, line by line, on small logs of JN18DQ.
TEST(CheckQsoLines, CountsDuplicatesAndOrder) {
    // A small log given by its QSO lines, with the totals and the complete list of findings
    // expected on those lines.
    struct Case {
        const char* name;
        std::vector<const char*> lines; // QSO lines
        std::int64_t counted, points;
        // In the order of the report. Within a case the findings share one rule, so this is the
        // order of the lines.
        std::vector<std::pair<const char*, std::size_t>> findings; // code, line: all of them
    };
    // The QSO lines start at line 7.
    const std::vector<Case> cases = {
        {"an empty call does not count",
         {"250906;1400;;1;59;001;59;001;;JN18EQ;7;;;;",
          "250906;1401;F1AAA;1;59;002;59;002;;JN18EQ;7;;;;"},
         1,
         7,
         {{"qso.call.invalid", 7}}},
        {"fixed then portable is one station",
         {"250906;1400;F1ABC/P;1;59;001;59;001;;JN18EQ;7;;;;",
          "250906;1401;F1ABC;1;59;002;59;002;;JN18EQ;7;;;;",
          "250906;1402;f1abc/m;1;59;003;59;003;;JN18EQ;7;;;;"},
         1,
         7,
         {{"qso.duplicate.unmarked", 8}, {"qso.duplicate.unmarked", 9}}},
        // More lines repeat a station than there are stations: one cause, once the repeats are
        // more than the five lines a group names; one marked D is not among them.
        {"five repeats of one station are listed one by one",
         {"250906;1400;F1ABC;1;59;001;59;001;;JN18EQ;7;;;;",
          "250906;1401;F1ABC;1;59;002;59;002;;JN18EQ;0;;;;",
          "250906;1402;F1ABC;1;59;003;59;003;;JN18EQ;0;;;;",
          "250906;1403;F1ABC;1;59;004;59;004;;JN18EQ;0;;;;",
          "250906;1404;F1ABC;1;59;005;59;005;;JN18EQ;0;;;;",
          "250906;1405;F1ABC;1;59;006;59;006;;JN18EQ;0;;;;"},
         1,
         7,
         {{"qso.duplicate.unmarked", 8},
          {"qso.duplicate.unmarked", 9},
          {"qso.duplicate.unmarked", 10},
          {"qso.duplicate.unmarked", 11},
          {"qso.duplicate.unmarked", 12}}},
        {"six repeats of one station are one cause",
         {"250906;1400;F1ABC;1;59;001;59;001;;JN18EQ;7;;;;",
          "250906;1401;F1ABC;1;59;002;59;002;;JN18EQ;0;;;;D",
          "250906;1402;F1ABC;1;59;003;59;003;;JN18EQ;0;;;;",
          "250906;1403;F1ABC;1;59;004;59;004;;JN18EQ;0;;;;",
          "250906;1404;F1ABC;1;59;005;59;005;;JN18EQ;0;;;;",
          "250906;1405;F1ABC;1;59;006;59;006;;JN18EQ;0;;;;",
          "250906;1406;F1ABC;1;59;007;59;007;;JN18EQ;0;;;;"},
         1,
         7,
         {{"qso.duplicate.repeated", 9}}},
        {"as many repeats as stations are listed one by one",
         {"250906;1400;F1ABC;1;59;001;59;001;;JN18EQ;7;;;;",
          "250906;1401;F1ABD;1;59;002;59;002;;JN18EQ;7;;;;",
          "250906;1402;F1ABE;1;59;003;59;003;;JN18EQ;7;;;;",
          "250906;1403;F1ABF;1;59;004;59;004;;JN18EQ;7;;;;",
          "250906;1404;F1ABG;1;59;005;59;005;;JN18EQ;7;;;;",
          "250906;1405;F1ABH;1;59;006;59;006;;JN18EQ;7;;;;",
          "250906;1406;F1ABC;1;59;007;59;007;;JN18EQ;0;;;;",
          "250906;1407;F1ABD;1;59;008;59;008;;JN18EQ;0;;;;",
          "250906;1408;F1ABE;1;59;009;59;009;;JN18EQ;0;;;;",
          "250906;1409;F1ABF;1;59;010;59;010;;JN18EQ;0;;;;",
          "250906;1410;F1ABG;1;59;011;59;011;;JN18EQ;0;;;;",
          "250906;1411;F1ABH;1;59;012;59;012;;JN18EQ;0;;;;"},
         6,
         42,
         {{"qso.duplicate.unmarked", 13},
          {"qso.duplicate.unmarked", 14},
          {"qso.duplicate.unmarked", 15},
          {"qso.duplicate.unmarked", 16},
          {"qso.duplicate.unmarked", 17},
          {"qso.duplicate.unmarked", 18}}},
        {"other suffixes are other stations",
         {"250906;1400;F1ABC;1;59;001;59;001;;JN18EQ;7;;;;",
          "250906;1401;F1ABC/MM;1;59;002;59;002;;JN18EQ;7;;;;",
          "250906;1402;F1ABC/P/QRP;1;59;003;59;003;;JN18EQ;7;;;;"},
         3,
         21,
         {}},
        {"the own call does not count",
         {"250906;1400;F6KXX/M;1;59;001;59;001;;JN18EQ;7;;;;",
          "250906;1401;F1AAA;1;59;002;59;002;;JN18EQ;7;;;;"},
         1,
         7,
         {{"qso.call.own", 7}}},
        {"time order against the latest time so far",
         {"250906;1400;F1AAA;1;59;001;59;001;;JN18EQ;7;;;;",
          "250906;1500;F1AAB;1;59;002;59;002;;JN18EQ;7;;;;",
          "250906;1430;F1AAC;1;59;003;59;003;;JN18EQ;7;;;;",
          "250906;1440;F1AAD;1;59;004;59;004;;JN18EQ;7;;;;",
          "250906;1500;F1AAE;1;59;005;59;005;;JN18EQ;7;;;;"},
         5,
         35,
         {{"qso.time.order", 9}, {"qso.time.order", 10}}},
        {"exactly whole kilometres",
         {"250906;1400;S51AA;1;59;001;59;001;;JN99LC;418;;;;"},
         1,
         418,
         {}},
    };
    for (const Case& c : cases) {
        // The whole-kilometre case needs a station of its own: JN95LI and JN99LC have the same
        // longitude and lie 3.75 degrees of latitude apart. The expected 418 is 417 kilometres
        // plus one, so the distance must not slip below 417 through rounding. The string_view
        // makes this a comparison of text and not of addresses.
        const std::string_view pwwlo =
            c.name == std::string_view("exactly whole kilometres") ? "JN95LI" : "JN18DQ";
        std::string log = "[REG1TEST;1]\r\nTDate=20250906;20250906\r\nPCall=F6KXX\r\nPWWLo=" +
                          std::string(pwwlo) + "\r\n[Remarks]\r\n[QSORecords;" +
                          std::to_string(c.lines.size()) + "]\r\n";
        for (const char* line : c.lines) {
            log.append(line).append("\r\n");
        }
        const CheckedLog checked = Check(log, nullptr); // no call list, no countries
        EXPECT_EQ(checked.qsos.computed, c.counted) << c.name;
        EXPECT_EQ(checked.points.computed, c.points) << c.name;
        std::vector<std::pair<std::string, std::size_t>> lineFindings, expected;
        for (const Finding& f : checked.findings) {
            if (f.line >= 7) {
                lineFindings.emplace_back(InfoOf(f.rule).code, f.line);
            }
        }
        for (const auto& [code, line] : c.findings) {
            expected.emplace_back(code, line);
        }
        // Compares the complete lists, so an unexpected finding on a QSO line fails the case just
        // as a missing one does.
        EXPECT_EQ(lineFindings, expected) << c.name;
        if (c.name == std::string_view("time order against the latest time so far")) {
            for (const Finding& f : checked.findings) {
                if (f.rule == Rule::TimeOrder) {
                    EXPECT_EQ(checked.NumberOf(f), 8) << "the latest time's line";
                }
            }
        }
    }
}

// One cause, one finding: the clean log with one change, and every finding it then gives.
// In a contest whose rules multiply the points, a total off by the points' difference times
// the multiplier follows from the points: told once, on the points. Off by more, it is told.
TEST(CheckClaims, ATotalThatFollowsMultipliedPointsIsToldOnThePoints) {
    std::string error;
    const std::optional<ContestRules> rules = ShippedRules("ok-activity", error);
    ASSERT_TRUE(rules) << error;
    CheckSettings settings;
    settings.rules = &*rules;
    // 537 points claimed for 10 by the rings, three squares: 1611 claimed for 30.
    const std::string log = ReadFixture("check-qso-points-kilometres.edi");
    // The points are off by 537 - 10 = 527 and the total by 1611 - 30 = 1581, which is 527 × 3.
    // The total is explained by the points and gets no finding of its own.
    const CheckedLog follows = CheckLog(Bytes(log), settings);
    EXPECT_TRUE(Has(follows, "claim.points.differs", 9));
    EXPECT_FALSE(Has(follows, "claim.total.differs", 11))
        << ::testing::PrintToString(Codes(follows));
    std::string more = log;
    // One more than the points explain: the difference is now 1582, no longer 527 × 3, so the
    // total has an error of its own and must be told.
    more.replace(more.find("CToSc=1611"), 10, "CToSc=1612");
    const CheckedLog off = CheckLog(Bytes(more), settings);
    EXPECT_TRUE(Has(off, "claim.total.differs", 11)) << ::testing::PrintToString(Codes(off));
}

TEST(CheckClaims, OneFindingPerCause) {
    struct Case {
        const char* name;
        // Pairs of text to find and text to put in its place, applied in order to all their
        // occurrences. A pair with equal sides changes nothing; it just shows a line whose points
        // were already right.
        std::vector<std::pair<const char*, const char*>> changes; // in the clean log's text
        std::vector<std::string> codes;
        // For a finding that stands for several lines, the number of those lines: 2 for the
        // rounded points, 6 for a fault on each QSO. Zero means that the number is not checked.
        std::int64_t number = 0; // the first finding's number
    };
    const std::vector<Case> cases = {
        {"TDate a day off",
         {{"TDate=20250906;20250907", "TDate=20250907;20250908"}},
         {"qso.date.outside"},
         6},
        {"extra fields on every line",
         {{";N;N;\r\n", ";N;N;;\r\n"}, {";;;;\r\n", ";;;;;\r\n"}},
         {"qso.fields.extra"},
         6},
        {"rounded points",
         {{"JO30OA;386;", "JO30OA;387;"},
          {"JN18EQ;7;", "JN18EQ;7;"},
          {"JO20XA;305;", "JO20XA;305;"},
          {"JN88EE;1039;", "JN88EE;1040;"}},
         {"qso.points.rounded"},
         2},
        {"the total off by the points' own difference",
         {{"CQSOP=2200", "CQSOP=2300"}, {"CToSc=2200", "CToSc=2300"}},
         {"claim.points.differs"}},
        {"the total off by more",
         {{"CQSOP=2200", "CQSOP=2300"}, {"CToSc=2200", "CToSc=2400"}},
         {"claim.points.differs", "claim.total.differs"}},
        {"commas", {{"CQSOs=6;1", "CQSOs=6,1"}}, {"header.claim.commas"}},
        {"commas, a wrong count",
         {{"CQSOs=6;1", "CQSOs=7,1"}},
         {"header.claim.commas", "claim.qsos.differs"}},
        {"empty claims",
         {{"CExcs=0;0;1", "CExcs=;;"}, {"CDXCs=5;0;1", "CDXCs=;;"}},
         {"header.claim.empty", "header.claim.empty"}},
    };
    const std::string clean = ReadFixture("check-clean.edi");
    for (const Case& c : cases) {
        // Starts again from the clean text, so the changes of one case don't reach the next.
        std::string log = clean;
        for (const auto& [from, to] : c.changes) {
            // Goes on searching after the replacement, not at its start. Four semicolons and a
            // line end are also found inside the five that replace them, and a search from the
            // same place would match again without end.
            for (auto at = log.find(from); at != std::string::npos;
                 at = log.find(from, at + std::strlen(to))) {
                log.replace(at, std::strlen(from), to);
            }
        }
        const CheckedLog checked = Check(log);
        // The whole list must agree: a second finding that merely follows from the first cause
        // would be one too many.
        EXPECT_EQ(Codes(checked), c.codes) << c.name;
        if (c.number != 0 && !checked.findings.empty()) {
            EXPECT_EQ(checked.NumberOf(checked.findings[0]), c.number) << c.name;
        }
    }
}

TEST(CheckFields, BlanksAroundFieldsAndLocatorCase) {
    // Padded fields and a lower-case locator: the QSO is scored, and the blanks reported once.
    const std::string log = "[REG1TEST;1]\r\nPWWLo=JN18DQ\r\nCQSOs=2;1\r\n[Remarks]\r\n"
                            "[QSORecords;2]\r\n"
                            "250906;1400;F1AAA ;1;59;001;59;001;;jn18eq ;7;;;;\r\n"
                            "250906;1401; F5ZZZ;1;59;002;59;002;;JN18AB;72 ;;;;\r\n";
    // Expected are 7 + 72 = 79 points and one square, as JN18EQ, written in lower case with a
    // blank, and JN18AB both lie in JN18.
    const CheckedLog checked = Check(log);
    EXPECT_EQ(checked.points.computed, 79);
    EXPECT_EQ(checked.squares.computed, 1);
    const std::vector<std::string> codes = Codes(checked);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "qso.fields.blanks"), 1);
    for (const Finding& f : checked.findings) {
        if (f.line >= 6) { // the QSO lines; the header lacks keys a whole log has
            // Blanks and letter case may be remarked on but must not make an error, since the
            // fields can still be read without doubt.
            EXPECT_NE(f.level(), Level::Error) << InfoOf(f.rule).code << " line " << f.line;
        }
        if (f.rule == Rule::FieldBlanks) {
            EXPECT_EQ(checked.NumberOf(f), 2); // the lines with blanks
        }
    }
}

TEST(CheckFields, EveryClaimReadTheSameWay) {
    struct Case {
        // The claim's value as written after the equals sign, with blanks and missing parts as
        // loggers leave them.
        const char* value;
        std::string_view first;
        std::size_t count;
    };
    // An empty value has no parts at all, while "5;;" has three of which two are empty, and a
    // fourth part is counted too. The caller can thus tell an absent part from an empty one and
    // from one too many.
    const Case cases[] = {{"2", "2", 1}, {"2;1", "2", 2}, {" 12 ; 0 ;1 ", "12", 3},
                          {"", "", 0},   {"5;;", "5", 3}, {"1;2;3;4", "1", 4}};
    for (const Case& c : cases) {
        const ClaimParts parts = SplitClaim(c.value);
        // The first part comes without the blanks around it: " 12 ; 0 ;1 " gives "12".
        EXPECT_EQ(parts.parts[0], c.first) << c.value;
        EXPECT_EQ(parts.count, c.count) << c.value;
    }
    // A QSO count claimed without its multiplier is read whole, as CQSOP is.
    const CheckedLog log = Check("[REG1TEST;1]\r\nCQSOs=1\r\nCWWLs=1\r\n[QSORecords;1]\r\n"
                                 "250906;1400;F1AAA;1;59;001;59;001;;JN18EQ;7;;;;\r\n");
    // With no semicolon the whole value is the claim, for the QSOs as for the squares. One QSO is
    // claimed and one computed, so nothing differs.
    EXPECT_EQ(log.qsos.claimed, "1");
    EXPECT_FALSE(log.qsos.differs);
    EXPECT_EQ(log.squares.claimed, "1");
}

TEST(CheckFields, DatesAndTimes) {
    // 29 February exists in 2024 and not in 2023. A thirteenth month and a text of seven digits
    // give no day either, so a reader of the result doesn't have to check the date again.
    EXPECT_EQ(CalendarDay("20240229"), 20240229);
    EXPECT_FALSE(CalendarDay("20230229"));
    EXPECT_FALSE(CalendarDay("20251301"));
    EXPECT_FALSE(CalendarDay("2025090"));
    // Day 0 is 1 January 2000. The next line crosses the end of August: from 31/08 to 06/09 is six
    // days, which a plain difference of the two numbers would not give.
    EXPECT_EQ(DaysFrom2000(20000101), 0);
    EXPECT_EQ(DaysFrom2000(20250906) - DaysFrom2000(20250831), 6);
    // 23 × 60 + 59 = 1439 is the last minute of a day. 2400 is no time, and three digits are
    // refused instead of being read as 09:60 or 9:60.
    EXPECT_EQ(MinutesOfDay("2359"), 23 * 60 + 59);
    EXPECT_FALSE(MinutesOfDay("2400"));
    EXPECT_FALSE(MinutesOfDay("960"));
}

TEST(CheckCalls, PlausibleCallsAndTheirParts) {
    // A call as written and its reading: whether it can be a call at all, the station's own call
    // without additions, and the prefix or suffix that tells where it was.
    struct Case {
        const char* call;
        bool plausible;
        const char* base;
        const char* location;
    };
    // The location is found on either side of the call: OE/DL8MEK/P and DL8MEK/OE both give OE.
    // Suffixes such as P, M, MM and QRP are no location. Refused are a repeated /P, an empty part
    // between two slashes, an unknown last part after /P, a call with no digit or ending in one,
    // and one of fifteen characters.
    const Case cases[] = {
        {"DL8MEK", true, "DL8MEK", ""},
        {"OE/DL8MEK/P", true, "DL8MEK", "OE"},
        {"dl8mek/p", true, "DL8MEK", ""},
        {"DL8MEK/OE", true, "DL8MEK", "OE"},
        {"2E0ABC", true, "2E0ABC", ""},
        {"9A1A", true, "9A1A", ""},
        {"HB0/DL1ABC/MM", true, "DL1ABC", "HB0"},
        {"DL8MEK/P/QRP", true, "DL8MEK", ""},
        {"F1ABC/M/QRP", true, "F1ABC", ""},
        {"F6KXX/P/P", false, "", ""},
        {"ABC", false, "", ""},
        {"F6", false, "", ""},
        {"F6KX1", false, "", ""},
        {"OE/DL8MEK/P/X", false, "", ""},
        {"DL8MEK//P", false, "", ""},
        {"DL8MEKABCDEFGHI", false, "", ""},
        {"ERROR", false, "", ""},
    };
    for (const Case& c : cases) {
        const CallParts parts = ReadCall(c.call);
        EXPECT_EQ(parts.plausible, c.plausible) << c.call;
        // The parts are compared just for plausible calls; for the others the cases make no
        // statement on what base and location hold.
        if (c.plausible) {
            EXPECT_EQ(parts.base, c.base) << c.call;
            EXPECT_EQ(parts.location, c.location) << c.call;
        }
    }
    // The word is recognised in lower case and with blanks around it. ReadCall refuses it as a
    // call in the list above, so the two answers fit together.
    EXPECT_TRUE(IsErrorCall(" error "));
}

TEST(CheckBands, FormatNamesAliasesAndUnknowns) {
    // A band as a logger may write it, how well it matches, and the one name under which the check
    // then knows it.
    struct Case {
        const char* written;
        NameMatch match;
        const char* name;
    };
    // Exact and alias both lead to a band; an alias is understood but is not a form to write in
    // the file. "144 MHz" and "145 MHz" are both exact and give the same name, so two logs can be
    // compared by it. An unknown band gives an empty name.
    const Case cases[] = {
        {"144 MHz", NameMatch::Exact, "145 MHz"},
        {"145 MHz", NameMatch::Exact, "145 MHz"},
        {"432 MHz", NameMatch::Exact, "435 MHz"},
        {"1,3 GHz", NameMatch::Exact, "1,3 GHz"},
        {"1296 MHz", NameMatch::Exact, "1,3 GHz"},
        {"1.3 GHz", NameMatch::Exact, "1,3 GHz"},
        {"10 GHz", NameMatch::Exact, "10 GHz"},
        {"2m", NameMatch::Alias, "145 MHz"},
        {"70cm", NameMatch::Alias, "435 MHz"},
        {"145", NameMatch::Alias, "145 MHz"},
        {"11 m", NameMatch::Unknown, ""},
        {"28 MHz", NameMatch::Unknown, ""},
        {"", NameMatch::Unknown, ""},
    };
    for (const Case& c : cases) {
        const BandReading band = ReadBand(c.written);
        EXPECT_EQ(band.match, c.match) << c.written;
        EXPECT_EQ(band.name, c.name) << c.written;
    }
}

TEST(CheckSections, FormatNamesFreeTextAndUnknowns) {
    // A section as written, how well it matches, and the format's full name for it.
    struct Case {
        const char* written;
        NameMatch match;
        const char* name;
    };
    // Short and full names match exactly in any letter case: "SO" gives SINGLE-OP. Free text that
    // still tells the section, even with the band after it, is an alias. "QRP" alone says nothing
    // of the number of operators and stays unknown.
    const Case cases[] = {
        {"SO", NameMatch::Exact, "SINGLE-OP"},
        {"multi-op-6h", NameMatch::Exact, "MULTI-OP-6H"},
        {"SO-MGM", NameMatch::Exact, "SINGLE-OP-MGM"},
        {"Checklog", NameMatch::Exact, "CHECKLOG"},
        {"Multi operator", NameMatch::Alias, "MULTI-OP"},
        {"Single Operator 144", NameMatch::Alias, "SINGLE-OP"},
        {"QRP", NameMatch::Unknown, ""},
    };
    for (const Case& c : cases) {
        const SectionReading section = ReadSection(c.written);
        EXPECT_EQ(section.match, c.match) << c.written;
        EXPECT_EQ(section.name, c.name) << c.written;
    }
}

// ---- Countries and the call list ----------------------------------------------------------------

TEST(CheckCountries, CountryOfEachCall) {
    // Taken by reference from the shared fixtures. The next assertion stops the test if the file
    // did not load, since in an empty table the cases that expect no country would pass for the
    // wrong reason.
    const CountryTable& table = FixtureReferences().countries;
    ASSERT_FALSE(table.empty());
    struct Case {
        const char* call;
        const char* prefix; // the country's main prefix; empty for none
    };
    // The location decides before the call itself: OE/DL8MEK/P is in OE and HB0/DL8MEK in HB0.
    // HB9XYZ goes to HB0 while HB9ABC goes to HB, so a single call can be listed against its
    // prefix, with or without /P. A station at sea, /MM, has no country, and a lone digit,
    // K1ABC/5, doesn't change it.
    const Case cases[] = {
        {"DL8MEK", "DL"}, {"OE/DL8MEK/P", "OE"}, {"DL8MEK/OE", "OE"}, {"F6KXX/P", "F"},
        {"2E0ABC", "G"},  {"GB2XYZ", "G"},       {"HB9XYZ", "HB0"},   {"HB9XYZ/P", "HB0"},
        {"HB9ABC", "HB"}, {"HB0/DL8MEK", "HB0"}, {"IT9ABC", "I"},     {"DL8MEK/MM", ""},
        {"3V8ZZ", ""},    {"K1ABC/5", "K"},
    };
    for (const Case& c : cases) {
        // Find gives an index into the table, or nothing when no country matches; At turns the
        // index into the row.
        const auto found = table.Find(ReadCall(c.call));
        if (std::strlen(c.prefix) == 0) {
            EXPECT_FALSE(found.has_value()) << c.call;
        } else {
            ASSERT_TRUE(found.has_value()) << c.call;
            EXPECT_EQ(table.At(*found).prefix, c.prefix) << c.call;
        }
    }
    // The row marked '*' is no entity of its own.
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        EXPECT_NE(table.At(i).name, "Sicily");
    }
}

// Loads good, missing, truncated and malformed reference files, and checks that a bad one costs
// just the part of the check that needs it.
TEST(CheckCountries, BadReferenceFilesLeaveTheCheckWithoutThem) {
    struct Case {
        const char* cty;
        const char* master;
        const char* countriesNote; // a part of the note, empty for none
        const char* callsNote;
    };
    const Case cases[] = {
        {"ref-cty.dat", "ref-master.scp", "", ""},
        {"ref-cty-missing.dat", "ref-master.scp", "absent ou illisible", ""},
        {"ref-cty-truncated.dat", "ref-master.scp", "tronqué", ""},
        {"ref-cty-malformed.dat", "ref-master.scp", "ligne 8", ""},
        {"ref-cty.dat", "ref-master-missing.scp", "", "absente ou illisible"},
    };
    const std::string clean = ReadFixture("check-clean.edi");
    for (const Case& c : cases) {
        const CheckReferences refs = LoadCheckReferences(FixturePath(c.cty), FixturePath(c.master));
        // A country file with a fault is dropped whole: the table is empty, not filled up to the
        // fault, so no call gets a country from half a list.
        EXPECT_EQ(refs.countries.empty(), std::strlen(c.countriesNote) != 0) << c.cty;
        // Searching for an empty text succeeds in any string, so these two lines test the wording
        // of a note that is there. Whether one is there at all follows from the findings below.
        EXPECT_NE(refs.countriesNote.find(c.countriesNote), std::string::npos)
            << refs.countriesNote;
        EXPECT_NE(refs.MasterCallsNote().find(c.callsNote), std::string::npos)
            << refs.MasterCallsNote();
        const CheckedLog log = Check(clean, &refs);
        EXPECT_EQ(Has(log, "countries.unavailable", 0), std::strlen(c.countriesNote) != 0);
        EXPECT_EQ(Has(log, "calls.unavailable", 0), std::strlen(c.callsNote) != 0);
        EXPECT_EQ(log.countriesKnown, refs.countriesNote.empty());
        // A missing reference file is no fault of the log, so it must count as neither error nor
        // warning; it is told as a note.
        EXPECT_EQ(log.errors + log.warnings, 0U) << c.cty << " " << c.master;
        EXPECT_EQ(log.points.computed, 2200); // the rest of the check goes on
    }
}

TEST(CheckCountries, DebiansFilesReadWhole) {
    // Reads the files installed on the machine, so the test is skipped where they are absent.
    const CheckReferences& refs = DefaultCheckReferences();
    if (!refs.countriesNote.empty()) {
        GTEST_SKIP() << refs.countriesNote; // hamradio-files is not installed here
    }
    // Lower bounds and no exact numbers, because the installed files change with the package. They
    // are high enough to show that reading did not stop early.
    EXPECT_GT(refs.countries.size(), 300U);
    EXPECT_GT(refs.MasterCalls().size(), 10000U);
    // The part before the slash decides in the real file too: the country found has the prefix OE,
    // not DL.
    const auto germany = refs.countries.Find(ReadCall("OE/DL8MEK/P"));
    ASSERT_TRUE(germany.has_value());
    EXPECT_EQ(refs.countries.At(*germany).prefix, "OE");
}

// ---- The report ---------------------------------------------------------------------------------

TEST(CheckReport, ErrorsFirstThenWarningsThenNotesEachInFileOrder) {
    // A date out of the contest, a seventh line past the count, a bad time, a duplicate.
    std::string source = ReadFixture("check-qso-date-outside.edi");
    source.insert(source.find("[END"), "250906;9999;F1AAA;1;59;007;59;001;;JN18EQ;7;;;;\r\n");
    const CheckedLog log = Check(source);
    ASSERT_GT(log.findings.size(), 2U);
    for (std::size_t i = 1; i < log.findings.size(); ++i) {
        const Finding& a = log.findings[i - 1];
        const Finding& b = log.findings[i];
        EXPECT_TRUE(a.level() < b.level() || (a.level() == b.level() && a.line <= b.line))
            << InfoOf(a.rule).code << " before " << InfoOf(b.rule).code;
    }
    std::string out;
    {
        // The inner block ends the writer and the buffer before the text is parsed below. Anything
        // still held in them would otherwise be missing from it.
        OutputBuffer buffer(AppendTo(out));
        JsonWriter json(buffer);
        WriteReportJson(json, log, CodePage::Utf8);
    }
    const nlohmann::json report = nlohmann::json::parse(out);
    EXPECT_EQ(report["errors"], log.errors);
    // The JSON must hold the findings one for one, and since errors come first, its first entry
    // has to be an error.
    EXPECT_EQ(report["findings"].size(), log.findings.size());
    EXPECT_EQ(report["findings"][0]["level"], "error");
    const auto outside =
        std::find_if(report["findings"].begin(), report["findings"].end(),
                     [](const auto& f) { return f["code"] == "qso.date.outside"; });
    ASSERT_NE(outside, report["findings"].end());
    // Line and field are separate values in the JSON, with the line as a number, so that a reader
    // need not take them from the sentence.
    EXPECT_EQ((*outside)["line"], 36);
    EXPECT_EQ((*outside)["field"], "date");
    EXPECT_EQ((*outside)["message"],
              "Date « 250910 » hors des dates du concours (TDate) ; 1 ligne(s) en tout : 36.");

    std::string text;
    {
        // Again a block of its own, so that the buffer is finished before the text is searched.
        OutputBuffer buffer(AppendTo(text));
        WriteReportText(buffer, log, CodePage::Utf8);
    }
    // The text form puts level, line, field number, field name and code before the same message,
    // here for field 1, the date.
    EXPECT_NE(text.find("erreur ligne 36, champ 1 (date) [qso.date.outside] : Date « 250910 »"),
              std::string::npos)
        << text;
}

// A finding holds its text as a place in the log of at most 65,535 bytes and its number up to
// 2^32 - 1; past that, from the stretches' threads too, the values are kept aside and come out
// whole.
TEST(CheckReport, ValuesTooLargeForAFindingComeOutWhole) {
    // 70,000 bytes, more than the 65,535 that a finding can describe as a place in the log.
    const std::string exchange(70000, 'X');
    const std::string log = "[REG1TEST;1]\r\nPWWLo=JN18DQ\r\nCQSOs=2;5000000000\r\n[Remarks]\r\n"
                            "[QSORecords;2]\r\n"
                            "250906;1400;F1AAA;1;59;001;59;001;" +
                            exchange +
                            ";JN18EQ;7;;;;\r\n"
                            "250906;1401;F5ZZZ;1;59;002;59;002;;JN18EQ;100;;;;\r\n";
    // The multiplier of 5,000,000,000 claimed in CQSOs is above 2^32 - 1, which is 4,294,967,295.
    // JN18EQ is worth 7 kilometre points, so the computed value is 7 × 5,000,000,000 =
    // 35,000,000,000.
    CheckSettings settings;
    settings.references = &FixtureReferences();
    // With two QSO lines, two stretches put each line in its own. The second round thus covers
    // large values that are gathered apart and brought together at the end.
    for (const std::size_t stretches : {std::size_t{1}, std::size_t{2}}) {
        const CheckedLog checked = CheckLogInStretches(Bytes(log), settings, stretches);
        std::map<std::string, std::string> messages;
        for (const Finding& f : checked.findings) {
            // A later finding with the same code replaces an earlier one. The points message
            // compared below is therefore that of the second QSO, which declares 100.
            messages[std::string(InfoOf(f.rule).code)] = FindingMessage(f, checked, CodePage::Utf8);
        }
        EXPECT_EQ(messages["qso.exchange.invalid"],
                  "Échange reçu « " + exchange + " » de plus de 6 caractères.")
            << stretches;
        EXPECT_EQ(messages["qso.points.differs"], "Points déclarés « 100 », calculés 35000000000.")
            << stretches;
    }
}

TEST(CheckReport, SameResultInAnyNumberOfStretches) {
    // A generated log with faults everywhere: duplicates across stretches, times going back,
    // squares and countries first met in late stretches, flags right and wrong.
    std::mt19937 random(7);
    // Two random letters are added to one of these seven beginnings, which makes 4732 possible
    // calls. Over 3000 lines some of them repeat, often far apart, so duplicates are found across
    // stretches.
    const char* calls[] = {"F1AAA", "DL1ABC", "G4RFR", "ON4XX", "OE3ABC", "PA0XYZ", "HB9ZZ"};
    std::string log = "[REG1TEST;1]\r\nPWWLo=JN18DQ\r\nTDate=20250906;20250907\r\n"
                      "PBand=144 MHz\r\n[Remarks]\r\n[QSORecords;3000]\r\n";
    for (int k = 0; k < 3000; ++k) {
        const int minute = 600 + k / 3 - static_cast<int>(random() % 4);
        std::string call = calls[random() % 7];
        call += static_cast<char>('A' + random() % 26);
        call += static_cast<char>('A' + random() % 26);
        // Nine squares, JN10 to JN18, with a random subsquare from A to X. Squares repeat often,
        // so the flags for new ones are mostly settled early, in the first stretches.
        const std::string locator = std::string("JN") + std::to_string(10 + random() % 9) +
                                    static_cast<char>('A' + random() % 24) +
                                    static_cast<char>('A' + random() % 24);
        // Adding 10000 and dropping the first digit keeps the leading zeros: minute 605 gives 10 ×
        // 100 + 5 + 10000 = 11005, and so "1005". The serial number is made in the same way with
        // 1000. The declared points and the flags are random, so many of them are wrong.
        log += "250906;" + std::to_string(minute / 60 * 100 + minute % 60 + 10000).substr(1) + ";" +
               call + ";1;59;" + std::to_string(k % 1000 + 1000).substr(1) + ";59;001;;" + locator +
               ";" + std::to_string(random() % 900) + ";;" + (random() % 3 == 0 ? "N" : "") + ";" +
               (random() % 5 == 0 ? "N" : "") + ";" + (random() % 9 == 0 ? "D" : "") + "\r\n";
    }
    // Without rules, and by rules whose period (from 14:00) leaves out the lines before it,
    // stations worked on both sides among them.
    std::string error;
    const std::optional<ContestRules> iaru = ShippedRules("iaru-r1-vhf", error);
    ASSERT_TRUE(iaru) << error;
    // The cast gives both entries one pointer type, without which the braced list has no type to
    // loop over.
    for (const ContestRules* rules : {static_cast<const ContestRules*>(nullptr), &*iaru}) {
        CheckSettings settings;
        settings.references = &FixtureReferences();
        settings.keepQsos = true;
        settings.rules = rules;
        // The check in one stretch is the reference. The assertion after it makes sure that there
        // are many findings to compare, so that the loop doesn't pass on a log with hardly a
        // fault.
        const CheckedLog one = CheckLogInStretches(Bytes(log), settings, 1);
        ASSERT_GT(one.findings.size(), 1000U);
        for (const std::size_t stretches : {2U, 5U, 16U}) {
            const CheckedLog many = CheckLogInStretches(Bytes(log), settings, stretches);
            // Stops on a different number of findings, before the loop below uses one index for
            // both lists.
            ASSERT_EQ(many.findings.size(), one.findings.size()) << stretches;
            for (std::size_t i = 0; i < one.findings.size(); ++i) {
                const Finding& a = one.findings[i];
                const Finding& b = many.findings[i];
                // Texts, numbers and details are read through the log each finding belongs to,
                // since the finding itself may hold just a place in that log's bytes. Comparing
                // the raw members would compare places and not what the user reads.
                ASSERT_TRUE(a.rule == b.rule && a.line == b.line && a.field == b.field &&
                            one.TextOf(a) == many.TextOf(b) &&
                            one.NumberOf(a) == many.NumberOf(b) &&
                            one.OtherNumberOf(a) == many.OtherNumberOf(b) &&
                            a.otherForm == b.otherForm && one.DetailOf(a) == many.DetailOf(b))
                    << stretches << " stretches, finding " << i << ": " << InfoOf(b.rule).code;
            }
            EXPECT_EQ(many.qsos.computed, one.qsos.computed);
            EXPECT_EQ(many.points.computed, one.points.computed);
            EXPECT_EQ(many.squares.computed, one.squares.computed);
            EXPECT_EQ(many.countries.computed, one.countries.computed);
            // The line and not just the distance: when two QSOs are equally far, the same one must
            // be chosen however the log was divided.
            EXPECT_EQ(many.farthest->line, one.farthest->line);
            for (std::size_t k = 0; k < one.qsoList.size(); ++k) {
                // The findings may agree while a line is judged differently, so the verdicts are
                // compared one by one as well.
                ASSERT_EQ(many.qsoList[k].verdict, one.qsoList[k].verdict) << stretches << " " << k;
            }
        }
        if (rules != nullptr) {
            // Makes sure that the rules did leave lines out, since otherwise this round would
            // repeat the one without rules.
            EXPECT_TRUE(
                std::any_of(one.qsoList.begin(), one.qsoList.end(), [](const CheckedQso& q) {
                    return q.verdict == QsoVerdict::OutOfPeriod;
                }));
        }
    }
}

TEST(CheckReport, LineWithoutTimeSeparatorSetsNoLatestTimeInAnyStretch) {
    // Line 8 ends after its time, with no ';': its time field is empty, as for every field that no
    // ';' ends, so line 9 holds the latest time and line 10 is told against it, even when line 8
    // ends the first of two stretches.
    const std::string log = "[REG1TEST;1]\r\nPWWLo=JN18DQ\r\nTDate=20250906;20250907\r\n"
                            "PBand=144 MHz\r\n[Remarks]\r\n[QSORecords;4]\r\n"
                            "250906;1000;F1AAA;1;59;001;59;001;;JN18EQ;10;;N;N;\r\n"
                            "250906;1100\r\n"
                            "250906;1100;DL1ABC;1;59;002;59;002;;JO31AA;400;;N;N;\r\n"
                            "250906;1030;G4RFR;1;59;003;59;003;;IO91AA;500;;N;N;\r\n";
    for (const std::size_t stretches : {1U, 2U}) {
        const CheckedLog checked = CheckLogInStretches(Bytes(log), CheckSettings{}, stretches);
        std::vector<std::pair<std::size_t, std::int64_t>> order;
        for (const Finding& f : checked.findings) {
            if (f.rule == Rule::TimeOrder) {
                order.emplace_back(f.line, checked.NumberOf(f));
            }
        }
        EXPECT_EQ(order, (std::vector<std::pair<std::size_t, std::int64_t>>{{10, 9}}))
            << stretches << " stretches";
    }
}

// ---- Code pages ---------------------------------------------------------------------------------

struct CodePageCase {
    const char* name;
    // Written with hexadecimal escapes, so the bytes don't depend on the encoding of this source
    // file.
    std::string bytes; // the place, as the log's code page writes it
    std::string shown; // the same in UTF-8
    CodePage page;
};

void PrintTo(const CodePageCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture class for CodePageCase; the log is made from the case's bytes in the test body.
class CodePages : public ::testing::TestWithParam<CodePageCase> {};

// Builds a small log with the place in PAdr1. The rest is ASCII, so the place's bytes are all the
// detector has to go by.
std::string PlaceLog(const std::string& place) {
    return testing::LogBuilder()
        .Key("TName", "Concours")
        .Key("PCall", "F6KXX")
        .Key("PAdr1", place)
        .QsoLine("250906;1400;F1AAA;1;59;001;59;001;;JN18EQ;7;;;;")
        .Text();
}

// Loads a log through the whole load path with no file on disk. The options are taken by value
// because they are completed here; the caller's keep no pointer to the local MemoryFiles, which
// ends with this function.
LoadResult LoadFromMemory(ProgramData& data, const std::string& bytes, LoadOptions options = {}) {
    MemoryFiles files;
    files.Add("/log.edi", bytes);
    options.files = &files;
    // A fixed locale code page unless the test sets one, so the result doesn't depend on the
    // language of the machine that runs it.
    if (!options.localeCodePage) {
        options.localeCodePage = CodePage::Windows1252;
    }
    // The fixtures' references in place of the installed ones, for the same result on any machine.
    options.references = &FixtureReferences();
    return LoadLog(data, "/log.edi", options);
}

// Loads the place in one code page and checks that the page is recognised and that the panel,
// DisplayText and the checked log's header value show the same text.
TEST_P(CodePages, TheWholeFileIsShownInItsOwn) {
    const CodePageCase& c = GetParam();
    ProgramData data;
    const LoadResult r = LoadFromMemory(data, PlaceLog(c.bytes));
    ASSERT_FALSE(r.error.has_value());
    EXPECT_EQ(data.lastLoad->codePage.page, c.page) << data.lastLoad->codePage.detected;
    // Guards the index used next; the place is the seventh line of the information panel.
    ASSERT_GT(r.panels.info.size(), 6U);
    EXPECT_EQ(r.panels.info[6], "Lieu   : " + c.shown + " ");
    EXPECT_EQ(DisplayText(c.bytes, c.page), c.shown);
    // The map page's data shows the load's texts in the same code page.
    const std::string page = MapPageJson(data);
    // Parsing is a test in itself: the data must be valid JSON, and so valid UTF-8, whatever bytes
    // the log holds.
    EXPECT_EQ(nlohmann::json::parse(page)["file"], "/log.edi");
    const CheckedLog& log = *data.checked;
    // The checked log keeps the header value in the file's own bytes; it becomes UTF-8 when shown,
    // with the code page that the load decided on.
    EXPECT_EQ(DisplayText(log.HeaderValue("PAdr1"), data.lastLoad->codePage.page), c.shown);
}

// Close relatives are told apart by single bytes: š is 9A in Windows-1250 and B9 in ISO 8859-2,
// and 80 is the euro sign in Windows-1252 but no printable character in ISO 8859-1. The long
// string literals are split where a hexadecimal escape would otherwise swallow the letters after
// it.
INSTANTIATE_TEST_SUITE_P(
    Load, CodePages,
    ::testing::Values(CodePageCase{"Windows1250", "Radho\x9At\xECm u Fren\x9At\xE1tu, Beskydy",
                                   "Radhoštěm u Frenštátu, Beskydy", CodePage::Windows1250},
                      CodePageCase{"Windows1251",
                                   "\xCF\xEB\xEE\xE2\xE4\xE8\xE2, \xC1\xFA\xEB\xE3\xE0\xF0\xE8\xFF",
                                   "Пловдив, България", CodePage::Windows1251},
                      CodePageCase{"Windows1252", "Fourvi\xE8re, pr\xE8s de la Basilique \x80",
                                   "Fourvière, près de la Basilique €", CodePage::Windows1252},
                      CodePageCase{"Iso8859_1", "Besan\xE7on, pr\xE8s de la Citadelle",
                                   "Besançon, près de la Citadelle", CodePage::Iso8859_1},
                      CodePageCase{"Iso8859_2",
                                   "Radho\xB9t\xECm u Fren\xB9t\xE1tu, Beskydy, \xC8"
                                   "esk\xE1 republika",
                                   "Radhoštěm u Frenštátu, Beskydy, Česká republika",
                                   CodePage::Iso8859_2},
                      CodePageCase{"Iso8859_5",
                                   "\xBF\xDB\xDE\xD2\xD4\xD8\xD2, \xB1\xEA\xDB\xD3\xD0\xE0\xD8\xEF",
                                   "Пловдив, България", CodePage::Iso8859_5},
                      CodePageCase{"Utf8", "Radhoštěm, Пловдив, Fourvière",
                                   "Radhoštěm, Пловдив, Fourvière", CodePage::Utf8}),
    [](const ::testing::TestParamInfo<CodePageCase>& p) { return std::string(p.param.name); });

TEST(CodePageDecision, TheUsersChoiceThenTheDetectorThenTheLocale) {
    // Czech text in Windows-1250, long enough for the detector. The user's choice and the locale
    // given below are both other pages, so the result shows which source decided.
    const std::string czech = PlaceLog("Radho\x9At\xECm u Fren\x9At\xE1tu, Beskydy");
    // The user's choice wins over the detector.
    EXPECT_EQ(DecideCodePage(czech, CodePage::Windows1252, CodePage::Windows1251).page,
              CodePage::Windows1252);
    // With no choice by the user, the detector is asked before the locale, though the locale names
    // a page of its own.
    EXPECT_EQ(DecideCodePage(czech, std::nullopt, CodePage::Windows1252).source,
              CodePageSource::Detected);
    // One short word: the detector names a Baltic code page, none of the six; the locale decides.
    const std::string unsure = PlaceLog("Radho\xB9t\xECm");
    const CodePageDecision decision = DecideCodePage(unsure, std::nullopt, CodePage::Windows1250);
    EXPECT_EQ(decision.source, CodePageSource::Locale) << decision.detected;
    EXPECT_EQ(decision.page, CodePage::Windows1250);
    // Here the word is written in Windows-1250, with 9A for š, to show that the page taken from
    // the locale is the one that reads it rightly.
    EXPECT_EQ(DisplayText("Radho\x9At\xECm", decision.page), "Radhoštěm");
    // ASCII and UTF-8 files are UTF-8 whatever the locale.
    EXPECT_EQ(DecideCodePage(PlaceLog("Paris"), std::nullopt, CodePage::Windows1250).page,
              CodePage::Utf8);
    EXPECT_EQ(DecideCodePage(PlaceLog("Пловдив"), std::nullopt, CodePage::Windows1250).page,
              CodePage::Utf8);
    // UTF-8 cut by a chunk boundary is still UTF-8.
    CodePageSniffer sniffer;
    // Each of these Cyrillic letters takes two bytes in UTF-8, so a cut after three bytes falls in
    // the middle of the second letter. The sniffer has to carry the open sequence over to the next
    // piece.
    const std::string word = "Пловдив";
    sniffer.Feed(std::string_view(word).substr(0, 3));
    sniffer.Feed(std::string_view(word).substr(3));
    EXPECT_EQ(sniffer.Decide(std::nullopt, CodePage::Windows1250).page, CodePage::Utf8);
}

// When the detector is unsure, the country of the log's call decides before the user's locale.
TEST(CodePageDecision, TheCallsCountryBeforeTheLocale) {
    // Makes a log from a call and a place. The call is what varies between most of the cases, so a
    // different result comes from the call.
    const auto log = [](const char* call, const std::string& place) {
        return "[REG1TEST;1]\r\nTName=Concours\r\nPCall=" + std::string(call) +
               "\r\nPAdr1=" + place +
               "\r\n[QSORecords;1]\r\n250906;1400;F1AAA;1;59;001;59;001;;JN18EQ;7;;;;\r\n";
    };
    struct Case {
        const char* call;
        std::string place;
        CodePage page;
        CodePageSource source;
    };
    // "Jindřichův Hradec" in Windows-1250: the detector names a Mac code page, none of the six.
    const std::string czech = "Jind\xF8ich\xF9v Hradec";
    // The call is read as in the check: lower case and /p don't matter, and OK/DL1ABC is placed by
    // OK, not by DL. Where the country names no code page the locale decides. The last case has
    // ASCII text, which is settled as UTF-8 before the call is looked at.
    const Case cases[] = {
        {"OK1KHL", czech, CodePage::Windows1250, CodePageSource::Call},
        {"om3kff/p", czech, CodePage::Windows1250, CodePageSource::Call},
        {"OK/DL1ABC", czech, CodePage::Windows1250, CodePageSource::Call},
        {"LZ1ABC", czech, CodePage::Windows1251, CodePageSource::Call},
        {"UR5ABC", czech, CodePage::Windows1251, CodePageSource::Call},
        {"F6KXX", czech, CodePage::Windows1252, CodePageSource::Locale},
        {"UN7ABC", czech, CodePage::Windows1252, CodePageSource::Locale}, // Kazakhstan: none
        {"OK1KHL", "Paris", CodePage::Utf8, CodePageSource::Utf8},
    };
    for (const Case& c : cases) {
        // The locale stays at Windows-1252 for all cases, so 1250 or 1251 can come just from the
        // call, and the source tells the same.
        const CodePageDecision decision =
            DecideCodePage(log(c.call, c.place), std::nullopt, CodePage::Windows1252);
        EXPECT_EQ(decision.page, c.page) << c.call << " " << decision.detected;
        EXPECT_EQ(decision.source, c.source) << c.call << " " << decision.detected;
    }
    const std::string ok = log("OK1KHL", czech);
    // Read with the page the call led to, F8 is ř and F9 is ů. Under the locale's Windows-1252
    // they would be ø and ù.
    EXPECT_EQ(DisplayText(czech, DecideCodePage(ok, std::nullopt, CodePage::Windows1252).page),
              "Jindřichův Hradec");
    // The user's choice stays above all.
    EXPECT_EQ(DecideCodePage(ok, CodePage::Windows1252, CodePage::Windows1252).page,
              CodePage::Windows1252);
}

TEST(CodePageDecision, LocalesAndNames) {
    struct Case {
        const char* locale;
        CodePage page;
    };
    // The language decides, with or without the encoding after the dot. For Serbian the modifier
    // counts too: plain sr_RS is Cyrillic, @latin is not. A locale that says nothing, "C" or
    // empty, gives Windows-1252.
    const Case cases[] = {
        {"cs_CZ.UTF-8", CodePage::Windows1250}, {"pl_PL", CodePage::Windows1250},
        {"bg_BG.UTF-8", CodePage::Windows1251}, {"sr_RS", CodePage::Windows1251},
        {"sr_RS@latin", CodePage::Windows1250}, {"fr_FR.UTF-8", CodePage::Windows1252},
        {"C", CodePage::Windows1252},           {"", CodePage::Windows1252}};
    for (const Case& c : cases) {
        EXPECT_EQ(LocaleCodePage(c.locale), c.page) << c.locale;
    }
    // Names are accepted in either letter case and under common short forms. A code page that the
    // program doesn't offer gives nothing, so the caller can refuse it.
    EXPECT_EQ(CodePageFromName("windows-1250"), CodePage::Windows1250);
    EXPECT_EQ(CodePageFromName("CP1251"), CodePage::Windows1251);
    EXPECT_EQ(CodePageFromName("latin2"), CodePage::Iso8859_2);
    EXPECT_EQ(CodePageFromName("utf8"), CodePage::Utf8);
    EXPECT_FALSE(CodePageFromName("koi8-r").has_value());
}

// A text cut at 255 bytes keeps its last byte when the file is not UTF-8, and so does a square
// label cut at five; a UTF-8 file still loses the unfinished sequence at the cut.
TEST(CodePageDecision, CutsDropAnUnfinishedSequenceOnlyInUtf8Files) {
    // "Lieu   : " takes 9 bytes, and with 245 letters the line has 254. Byte 255 is the last that
    // fits, and it falls on the é, which is one byte in Windows-1252 and two in UTF-8.
    const std::string place(245, 'a');
    ProgramData data;
    // The locator is the tenth field, hence nine separators before it. The first one has the byte
    // E9 in fifth place, where the square's label is cut.
    LoadResult r = LoadFromMemory(data, "[REG1TEST;1]\r\nPAdr1=" + place +
                                            "\xE9\r\n[QSORecords;2]\r\n"
                                            ";;;;;;;;;JN18\xE9X;\r\n;;;;;;;;;JO20XA;\r\n");
    ASSERT_NE(data.lastLoad->codePage.page, CodePage::Utf8);
    EXPECT_EQ(r.panels.info[6], "Lieu   : " + place + "é"); // 255 bytes: the blank is cut
    // The label is compared from " x " on, which leaves out what comes before it in the panel's
    // line.
    EXPECT_EQ(r.panels.squares[0].substr(r.panels.squares[0].find(" x ")), " x JN18é");

    // Loads into the same ProgramData, so the code page of the first log must not linger: this
    // file is UTF-8 and has to be decided anew.
    r = LoadFromMemory(data, "[REG1TEST;1]\r\nPAdr1=" + place + "é\r\n[QSORecords;0]\r\n");
    ASSERT_EQ(data.lastLoad->codePage.page, CodePage::Utf8);
    EXPECT_EQ(r.panels.info[6], "Lieu   : " + place); // é's second byte is past 255
}

// ---- The check in a load and in the map page's data ---------------------------------------------

TEST(CheckInALoad, MapPageGetsTheReportAndTheLogAsItIs) {
    ProgramData data;
    // Under a mistyped identifier, with a 14th line under [QSORecords;13]: the page reads both.
    std::string log = "[REGITEST;1]\r\nTDate=20250906;20250907\r\nPBand=144 MHz\r\nPSect=SO\r\n"
                      "PCall=F6KXX\r\nPWWLo=KN16SS\r\nCQSOs=13;1\r\n[Remarks]\r\n"
                      "[QSORecords;13]\r\n";
    for (int k = 0; k < 14; ++k) {
        log += "250906;14" + std::to_string(10 + k) + ";F" + std::to_string(k) +
               "AAA;1;59;001;59;001;;KN16TS;7;;;;\r\n";
    }
    const LoadResult r = LoadFromMemory(data, log);
    ASSERT_FALSE(r.error.has_value());
    // The page's data is made from what the load left in ProgramData, without the LoadResult.
    const nlohmann::json page = nlohmann::json::parse(MapPageJson(data));
    EXPECT_EQ(page["call"], "F6KXX");
    EXPECT_EQ(page["station"]["locator"], "KN16SS");
    EXPECT_TRUE(page["check"]["stationValid"].get<bool>());
    // Fourteen are computed and fourteen listed although both the section and the claim say 13, as
    // the page goes by the checked log.
    EXPECT_EQ(page["check"]["claims"]["qsos"]["computed"], 14);
    EXPECT_EQ(page["qsos"]["count"], 14);
    // The failure is null after a load that succeeded; the next test shows the other side.
    EXPECT_TRUE(page["failure"].is_null());
    const auto& findings = page["report"]["findings"];
    ASSERT_GE(findings.size(), 2U);
    EXPECT_EQ(findings[0]["code"], "header.identifier.misspelt");
    EXPECT_EQ(findings[0]["line"], 1);
    EXPECT_EQ(findings[1]["code"], "section.qso.count");
    EXPECT_EQ(findings[1]["line"], 23); // the 14th QSO line
    // The panels keep their own reading: the summary of [REG1TEST;1] alone, 13 lines.
    EXPECT_EQ(r.panels.info[5], "Locator : ");
}

TEST(CheckInALoad, AfterAFailedLoadThePageSaysWhatFailed) {
    struct Case {
        const char* fixture;
        // The short name of the failure's kind, by which a reader of the JSON can tell the cases
        // apart without reading the French statement.
        const char* kind;
        const char* statement; // a part of it
    };
    const Case cases[] = {
        {"error-no-section.edi", "no-section", "pas de section [QSORecords;N]"},
        {"error-count-blank.edi", "conversion", "n'est pas un nombre entier"},
        {"error-too-many.edi", "too-many", "au-delà de la limite"},
        {"absent.edi", "io", "n'a pas pu être lu (open "},
    };
    for (const Case& c : cases) {
        // New for each case, so a failure or report left by one load can't be taken for that of
        // the next.
        ProgramData data;
        LoadOptions options;
        options.references = &FixtureReferences();
        // The result is not used: what the test is about is what the page can say afterwards from
        // the ProgramData alone.
        LoadLog(data, FixturePath(c.fixture), options);
        const nlohmann::json page = nlohmann::json::parse(MapPageJson(data));
        EXPECT_TRUE(page["check"].is_null()) << c.fixture;
        EXPECT_EQ(page["failure"]["kind"], c.kind);
        EXPECT_NE(page["failure"]["statement"].get<std::string>().find(c.statement),
                  std::string::npos)
            << page["failure"]["statement"];
        // Where the file was read but could not be loaded, there is still a report to show. Just
        // the file that could not be opened has none.
        EXPECT_EQ(page["report"].is_null(), std::string(c.kind) == "io") << c.fixture;
    }
}

// A source that hands out its bytes up to a point, then fails.
class BreakingFiles final : public FileOpener {
public:
    // The break must not lie past the end of the bytes, since Read copies up to that point without
    // asking for the size.
    BreakingFiles(std::string bytes, std::size_t breakAt)
        : bytes_(std::move(bytes)), at_(breakAt) {}
    // Opens the same bytes from the start whatever the path. The source refers to bytes_ without a
    // copy, so the BreakingFiles object must outlive the sources it hands out.
    std::unique_ptr<ByteSource> Open(const std::string&) const override {
        class Source final : public ByteSource {
        public:
            Source(const std::string& bytes, std::size_t breakAt) : bytes_(bytes), end_(breakAt) {}
            std::size_t Read(char* buffer, std::size_t capacity) override {
                // Once the bytes before the break have been given out, the next call throws. It
                // doesn't return 0, so the reader sees a failed read and not the end of the file.
                if (read_ == end_) {
                    throw IoError("read: Input/output error");
                }
                // Limited by the caller's buffer and by what is left before the break, so the
                // bytes before it arrive whole however small the buffer is.
                const std::size_t n = std::min(capacity, end_ - read_);
                std::memcpy(buffer, bytes_.data() + read_, n);
                read_ += n;
                return n;
            }

        private:
            const std::string& bytes_;
            // end_ is the place of the break and read_ the number of bytes already given out;
            // read_ grows up to end_ and no further.
            std::size_t end_, read_ = 0;
        };
        return std::make_unique<Source>(bytes_, at_);
    }

private:
    std::string bytes_;
    std::size_t at_;
};

TEST(CheckInALoad, AReadFailureIsInTheReport) {
    const std::string log = ReadFixture("check-clean.edi");
    // Breaks just before the QSO section, so the header is complete and the section is missing
    // from what was read.
    const BreakingFiles files(log, log.find("[QSORecords"));
    ProgramData data;
    LoadOptions options;
    options.files = &files;
    options.references = &FixtureReferences();
    const LoadResult r = LoadLog(data, "/journal.edi", options);
    ASSERT_TRUE(r.error.has_value());
    // The text of the IoError reaches the result unchanged, so the user is told the system's own
    // reason.
    EXPECT_EQ(r.error->reason, "read: Input/output error");
    // A read that fails midway still leaves a checked log, unlike a file that can't be opened. The
    // assertion stops the test before the pointer is used.
    ASSERT_NE(data.checked, nullptr);
    EXPECT_TRUE(Has(*data.checked, "file.read", 0));
    EXPECT_TRUE(Has(*data.checked, "section.qso.missing", 0)); // what was read is checked
}

} // namespace
} // namespace torvix
