// SPDX-License-Identifier: GPL-3.0-or-later
// The adjudication of small hand-made contests: each verdict, the portable suffixes both ways,
// duplicates after a time, the scorings, multipliers and penalties, the ranking, and the reports
// written from the result.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "check/Callsign.h"
#include "check/CountryTable.h"
#include "check/LogCheck.h"
#include "contest/Adjudication.h"
#include "contest/ContestReport.h"
#include "geo/Maidenhead.h"
#include "support/CraftedContests.h"
#include "support/Fixtures.h"
#include "support/LogBuilder.h"
#include "support/MemoryFiles.h"
#include "util/EditDistance.h"

namespace torvix {
namespace {

// One QSO line: the fields a test changes, the rest as a plain contest QSO.
struct Line {
    // Takes the fields in the order in which the tests vary them, not the order in which a log
    // line holds them: the received report comes before the sent one, and the mode and the date
    // come last because few cases change them. What is left out gives serial 001 both ways,
    // reports of 59, mode 1 and the contest's first day. The strings are taken by value and moved
    // in.
    Line(std::string time_, std::string call_, std::string sentSerial_ = "001",
         std::string receivedSerial_ = "001", std::string locator_ = "",
         std::string receivedRst_ = "59", std::string sentRst_ = "59", std::string mode_ = "1",
         std::string date_ = "260502")
        : time(std::move(time_)), call(std::move(call_)), sentSerial(std::move(sentSerial_)),
          receivedSerial(std::move(receivedSerial_)), locator(std::move(locator_)),
          receivedRst(std::move(receivedRst_)), sentRst(std::move(sentRst_)),
          mode(std::move(mode_)), date(std::move(date_)) {}

    std::string time;
    std::string call;
    std::string sentSerial;
    std::string receivedSerial;
    std::string locator;
    std::string receivedRst;
    std::string sentRst;
    std::string mode;
    std::string date;
    // Set after construction, as QsoX does, because the constructor takes no argument for it. It
    // ends the line, and an empty value leaves the last field empty.
    std::string dupe;

    // Puts the fields in the fifteen places of an EDI QSO record. The ninth place and three near
    // the end stay empty, and the claimed points are always 0. Line{"1400", "DL0XX", "001", "005",
    // "JO50AA"} becomes "260502;1400;DL0XX;1;59;001;59;005;;JO50AA;0;;;;". An empty member keeps
    // its separators, so a case without a serial or a report still has the right number of fields.
    std::string Text() const {
        return date + ";" + time + ";" + call + ";" + mode + ";" + sentRst + ";" + sentSerial +
               ";" + receivedRst + ";" + receivedSerial + ";;" + locator + ";0;;;;" + dupe;
    }
};

// One log of a contest made by hand. A station without lines still sends a log, and that matters
// to the verdicts: a QSO with a station whose log is empty is not in its log, while a QSO with a
// call that sent no log can be a unique. Many contests below list OK1ZZZ with no lines for this
// reason.
struct Station {
    Station(std::string call_, std::string locator_, std::vector<Line> lines_ = {})
        : call(std::move(call_)), locator(std::move(locator_)), lines(std::move(lines_)) {}

    std::string call;
    std::string locator;
    std::vector<Line> lines;
    std::string section = "SINGLE-OP";
    // MakeContest copies this flag to the log as it stands and does not work it out from the
    // section, so a test that wants a checklog sets it here, whatever `section` says.
    bool checklog = false;
    // Kept as text so that a claim which is not a number, such as "abc", can be written too. When
    // it is empty the header has no CToSc line, which is not the same as claiming 0.
    std::string claimedScore; // CToSc, when given
};

std::string LogText(const Station& s) {
    testing::LogBuilder log;
    log.Key("TName", "Concours d'essai")
        .Key("TDate", "20260502;20260503")
        .Key("PCall", s.call)
        .Key("PWWLo", s.locator)
        .Key("PBand", "145 MHz")
        .Key("PSect", s.section);
    if (!s.claimedScore.empty()) {
        log.Key("CToSc", s.claimedScore);
    }
    log.HeaderLine("[Remarks]");
    for (const Line& line : s.lines) {
        log.QsoLine(line.Text());
    }
    return log.Text();
}

// A contest of one band and one date, the logs in the order given.
ContestInput MakeContest(const std::vector<Station>& stations) {
    // Builds directly what the adjudication takes in, with no file to read. The text of each log
    // still goes through CheckLog, so the QSO lines are parsed and checked, while the call, the
    // section, the band, the date and the checklog flag are set from the Station and not read back
    // from the header.
    ContestInput input;
    // The group holds indexes into input.logs, not logs. It starts empty and is filled as the logs
    // are added.
    BandGroup group{"145 MHz", "20260502", {}};
    for (const Station& s : stations) {
        const std::string text = LogText(s);
        // CheckLog is handed the bytes to keep, so each log gets a buffer of its own, copied from
        // a text that lasts for one turn of the loop.
        ReallocBuffer<char> bytes;
        bytes.Append(text.data(), text.size());
        ContestLog log;
        std::string name = s.call;
        // A slash in a call would read as a directory in the path: DL0XX/P becomes
        // /concours/DL0XX-P.edi. The call set on the log below keeps its slash, and that is the
        // one the tests compare.
        std::replace(name.begin(), name.end(), '/', '-');
        log.path = "/concours/" + name + ".edi";
        log.checked = CheckLog(std::move(bytes));
        log.call = s.call;
        log.band = "145 MHz";
        log.section = s.section;
        log.date = "20260502";
        log.checklog = s.checklog;
        // Comes once the log's fields are filled and before the log is moved into the input, as
        // `log` must not be read after the move.
        CompactContestLog(log);
        // The size before the push is the index the log is about to get. With the two lines
        // swapped each index would be one too high, and the last would point past the end.
        group.logs.push_back(input.logs.size());
        input.logs.push_back(std::move(log));
    }
    // The group is copied into the input, so it has to be complete by now: an index added to
    // `group` after this line would not reach the contest.
    input.groups.push_back(group);
    return input;
}

// The rules most tests start from: one band, from 14:00 for 24 hours, both given in minutes. The
// period runs from 14:00 on 2 May to 14:00 on 3 May, and the verdict table expects a line at 13:59
// on the first day or at 14:00 on the second to be outside. Everything else stays at the defaults
// of ContestRules, and the expected verdicts lean on them, for instance on the tolerance of 5
// minutes.
ContestRules TestRules() {
    ContestRules rules;
    rules.name = "Concours d'essai";
    rules.bands.push_back(BandRule{"145 MHz", 14 * 60, 24 * 60, 1});
    return rules;
}

// Finds a station by the call of its log, since the stations come in ranking order and not in the
// order of the input. Only the first band is searched; BandsApart indexes the second one itself.
// The reference points into `result`, which has to outlive it, so a temporary must not be passed.
const StationResult& StationOf(const ContestResult& result, const ContestInput& input,
                               std::string_view call) {
    for (const StationResult& s : result.bands.at(0).stations) {
        if (input.logs[s.log].call == call) {
            return s;
        }
    }
    // Marks the test as failed but lets it go on, so something must be returned: the first station
    // stands in. If the band has no station at all, at(0) throws.
    ADD_FAILURE() << "no station " << call;
    return result.bands.at(0).stations.at(0);
}

// The distance points of a QSO from `from`, by the IARU rule; from F1AAA's by default.
std::int64_t Km(const char* from, const char* to) {
    // Both locators are dereferenced unchecked, so they must be ones LocatorCentre can read. The
    // expected kilometres come from the geo functions and are not written as numbers: the score
    // tests pin down which QSOs count and with what sign or factor, not the distance itself.
    return QsoPoints(DistanceKm(*LocatorCentre(from), *LocatorCentre(to)));
}
std::int64_t Km(const char* locator) {
    // The locator is written out because kA is declared further down. If F1AAA's home moves, both
    // have to change together.
    return Km("JN18DQ", locator);
}

// The three stations of most cases: F1AAA is judged, DL0XX and OK1ZZZ sent logs.
constexpr const char* kA = "JN18DQ";
constexpr const char* kX = "JO50AA";
// In another square than kX, so a line copied from DL0XX cannot agree with OK1ZZZ's locator by
// chance, nor the other way round.
constexpr const char* kZ = "JO60LA";

// One row of the verdict table: F1AAA's single QSO, the two logs it is checked against, and what
// must come out. The last four arguments have defaults and are positional, so a row that sets a
// late one spells out those before it: NoLogInThreeWanted writes true, "DL0XX" and {} just to
// reach the 3. The constructor initialises every member, so the defaults that apply are those of
// its signature.
struct VerdictCase {
    VerdictCase(const char* name_, Line a_, std::vector<Line> x_, std::vector<Line> z_,
                Verdict verdict_, std::string copied_, std::string expected_, bool fold_ = true,
                std::string xCall_ = "DL0XX", std::vector<std::int32_t> modes_ = {},
                std::int32_t acceptedAfterLogs_ = 2)
        : name(name_), a(std::move(a_)), x(std::move(x_)), z(std::move(z_)), verdict(verdict_),
          copied(std::move(copied_)), expected(std::move(expected_)), fold(fold_),
          xCall(std::move(xCall_)), modes(std::move(modes_)),
          acceptedAfterLogs(acceptedAfterLogs_) {}

    // Becomes part of the GoogleTest test name, so it has to be unique within the table and made
    // of letters, digits and underscores.
    const char* name;
    Line a;              // F1AAA's QSO
    std::vector<Line> x; // DL0XX's log
    std::vector<Line> z; // OK1ZZZ's log
    Verdict verdict;
    // What F1AAA wrote and what the other log shows it should have written. Both are empty in the
    // rows whose verdict is not a busted one.
    std::string copied, expected;
    bool fold = true;            // /P and /M the same station
    std::string xCall = "DL0XX"; // DL0XX's call as its log writes it
    std::vector<std::int32_t> modes{};
    std::int32_t acceptedAfterLogs = 2;
};

class VerdictTest : public ::testing::TestWithParam<VerdictCase> {};

// Runs the adjudication on three logs and looks at F1AAA's one QSO: its verdict, the two texts
// that explain a bust, and the line of another log it was paired with. The three logs are sent in
// every row, even when a row gives DL0XX or OK1ZZZ no lines, so a call can be missing from a log
// without the log being missing.
TEST_P(VerdictTest, ClassesTheQso) {
    const VerdictCase& c = GetParam();
    const ContestInput input =
        MakeContest({{"F1AAA", kA, {c.a}}, {c.xCall, kX, c.x}, {"OK1ZZZ", kZ, c.z}});
    // The switches a row sets are written over the shared rules each time, defaults included, so
    // no row depends on what ContestRules itself starts with for them.
    ContestRules rules = TestRules();
    rules.portableIsSameStation = c.fold;
    rules.modes = c.modes;
    rules.acceptedAfterLogs = c.acceptedAfterLogs;
    const ContestResult result = Adjudicate(input, rules);
    const StationResult& a = StationOf(result, input, "F1AAA");
    const AdjudicatedQso& q = a.qsos.at(0);
    // The codes are compared rather than the enum values, so a failure prints words such as
    // "busted-call" and not numbers.
    EXPECT_EQ(VerdictCode(q.verdict), VerdictCode(c.verdict));
    EXPECT_EQ(a.CopiedOf(0), c.copied);
    EXPECT_EQ(a.ExpectedOf(0), c.expected);
    // These are the verdicts in this table that come from comparing two lines, so they must name
    // the other line. The rest, such as not in log, unique, invalid or out of period, must name
    // none. A duplicate does refer to a line as well, but one of its own log; DuplicateTest covers
    // that.
    const bool paired = c.verdict == Verdict::Confirmed || c.verdict == Verdict::BustedCall ||
                        c.verdict == Verdict::BustedLocator || c.verdict == Verdict::BustedSerial ||
                        c.verdict == Verdict::BustedReport;
    const std::optional<QsoRef> other = result.OtherOf(q);
    EXPECT_EQ(other.has_value(), paired);
    // The check above does not stop the test when it fails, so `other` is looked at again before
    // it is dereferenced.
    if (paired && other) {
        // The partner is in DL0XX's log except where the right call is OK1ZZZ. It is compared with
        // the call as that log writes it, so in the portable rows DL0XX/P is expected here even
        // though F1AAA logged DL0XX.
        EXPECT_EQ(input.logs[other->log].call,
                  c.verdict == Verdict::BustedCall && c.expected == "OK1ZZZ" ? "OK1ZZZ" : c.xCall);
    }
}

// DL0XX's QSO with F1AAA at `time`, serials as DL0XX sent and received them.
Line X(std::string time, std::string sent = "005", std::string received = "001",
       std::string call = "F1AAA") {
    // Seen from DL0XX: the serial it sent comes first, then the one it received. X("1401") sends
    // 005 and receives 001, the mirror of F1AAA's {"1400", "DL0XX", "001", "005", kX}, so the two
    // agree unless a row changes a value. The locator is F1AAA's, as DL0XX should have copied it.
    return Line{std::move(time), std::move(call), std::move(sent), std::move(received), kA};
}

// In BustedCallToALog F1AAA writes OK1ZZX at 14:00 with serial 005, and OK1ZZZ has a line with
// F1AAA at 14:02 that sent 005. One letter differs, the time is within tolerance and the values
// agree, so the copy is OK1ZZX and the expected call OK1ZZZ. HB9QQ sends no log in its rows: named
// by F1AAA and DL0XX it is in two logs, enough when 2 are wanted (NoLogAccepted) and too few when
// 3 are (Unique).
INSTANTIATE_TEST_SUITE_P(
    Cases, VerdictTest,
    ::testing::Values(
        VerdictCase{"Confirmed",
                    {"1400", "DL0XX", "001", "005", kX},
                    {X("1401")},
                    {},
                    Verdict::Confirmed,
                    "",
                    ""},
        VerdictCase{"AtTheTolerance",
                    {"1400", "DL0XX", "001", "005", kX},
                    {X("1405")},
                    {},
                    Verdict::Confirmed,
                    "",
                    ""},
        VerdictCase{"PastTheTolerance",
                    {"1400", "DL0XX", "001", "005", kX},
                    {X("1406")},
                    {},
                    Verdict::NotInLog,
                    "",
                    ""},
        VerdictCase{"AcrossMidnight",
                    {"2358", "DL0XX", "001", "005", kX, "59", "59", "1", "260502"},
                    {Line{"0001", "F1AAA", "005", "001", kA, "59", "59", "1", "260503"}},
                    {},
                    Verdict::Confirmed,
                    "",
                    ""},
        VerdictCase{"SerialsByValue",
                    {"1400", "DL0XX", "1", "5", kX},
                    {X("1400", "0005", "01")},
                    {},
                    Verdict::Confirmed,
                    "",
                    ""},
        VerdictCase{"LowerCaseCopies",
                    {"1400", "dl0xx", "001", "005", "jo50aa"},
                    {X("1400")},
                    {},
                    Verdict::Confirmed,
                    "",
                    ""},
        VerdictCase{"BustedLocator",
                    {"1400", "DL0XX", "001", "005", "JO50AB"},
                    {X("1400")},
                    {},
                    Verdict::BustedLocator,
                    "JO50AB",
                    "JO50AA"},
        VerdictCase{"BustedSerial",
                    {"1400", "DL0XX", "001", "006", kX},
                    {X("1400")},
                    {},
                    Verdict::BustedSerial,
                    "006",
                    "005"},
        VerdictCase{"BustedReport",
                    {"1400", "DL0XX", "001", "005", kX, "57"},
                    {X("1400")},
                    {},
                    Verdict::BustedReport,
                    "57",
                    "59"},
        // Values past a few characters, serials past 65,533 or of letters, are compared as
        // written, by the same rules.
        VerdictCase{"LargeSerialsByValue",
                    {"1400", "DL0XX", "001", "0070000", kX},
                    {X("1400", "70000")},
                    {},
                    Verdict::Confirmed,
                    "",
                    ""},
        VerdictCase{"SerialsOfLettersIgnoringCase",
                    {"1400", "DL0XX", "001", "a5", kX},
                    {X("1400", "A5")},
                    {},
                    Verdict::Confirmed,
                    "",
                    ""},
        VerdictCase{"BustedSerialOfLetters",
                    {"1400", "DL0XX", "001", "A5", kX},
                    {X("1400", "A6")},
                    {},
                    Verdict::BustedSerial,
                    "A5",
                    "A6"},
        VerdictCase{"NineteenDigitsAreAText",
                    {"1400", "DL0XX", "001", "0000000000000000005", kX},
                    {X("1400", "5")},
                    {},
                    Verdict::BustedSerial,
                    "0000000000000000005",
                    "5"},
        VerdictCase{"LongReports",
                    {"1400", "DL0XX", "001", "005", kX, "5999"},
                    {Line{"1400", "F1AAA", "005", "001", kA, "59", "5999"}},
                    {},
                    Verdict::Confirmed,
                    "",
                    ""},
        VerdictCase{"BustedLongReport",
                    {"1400", "DL0XX", "001", "005", kX, "5998"},
                    {Line{"1400", "F1AAA", "005", "001", kA, "59", "5999"}},
                    {},
                    Verdict::BustedReport,
                    "5998",
                    "5999"},
        VerdictCase{"ReportLettersIgnoringCase",
                    {"1400", "DL0XX", "001", "005", kX, "59a"},
                    {Line{"1400", "F1AAA", "005", "001", kA, "59", "59A"}},
                    {},
                    Verdict::Confirmed,
                    "",
                    ""},
        // The other station's own copying error is its own: F1AAA's QSO stands.
        VerdictCase{"OtherSideCopiedWrong",
                    {"1400", "DL0XX", "001", "005", kX},
                    {X("1400", "005", "009")},
                    {},
                    Verdict::Confirmed,
                    "",
                    ""},
        VerdictCase{"NotInLog",
                    {"1400", "DL0XX", "001", "005", kX},
                    {X("1200", "001", "001", "OK1ZZZ")},
                    {},
                    Verdict::NotInLog,
                    "",
                    ""},
        VerdictCase{"BustedCallNoLog",
                    {"1400", "DL0XY", "001", "005", kX},
                    {X("1400")},
                    {},
                    Verdict::BustedCall,
                    "DL0XY",
                    "DL0XX"},
        // The bust is found in whichever log holds the QSO.
        VerdictCase{"BustedCallToALog",
                    {"1400", "OK1ZZX", "001", "005", kZ},
                    {},
                    {Line{"1402", "F1AAA", "005", "001", kA}},
                    Verdict::BustedCall,
                    "OK1ZZX",
                    "OK1ZZZ"},
        // A bust only where the other line sent what was copied: the serial, and the locator or
        // the report.
        VerdictCase{"NoBustWhenTheSerialDisagrees",
                    {"1400", "OK1ZZX", "001", "005", kZ},
                    {},
                    {Line{"1402", "F1AAA", "007", "001", kA}},
                    Verdict::Unique,
                    "",
                    ""},
        VerdictCase{"BustWhenTheReportAgrees",
                    {"1400", "OK1ZZX", "001", "005", "JO60LB"},
                    {},
                    {Line{"1402", "F1AAA", "005", "001", kA}},
                    Verdict::BustedCall,
                    "OK1ZZX",
                    "OK1ZZZ"},
        VerdictCase{"NoBustWhenLocatorAndReportDisagree",
                    {"1400", "OK1ZZX", "001", "005", "JO60LB", "55"},
                    {},
                    {Line{"1402", "F1AAA", "005", "001", kA}},
                    Verdict::Unique,
                    "",
                    ""},
        VerdictCase{"TooFarForABust",
                    {"1400", "DK0AB", "001", "005", kX},
                    {X("1400")},
                    {},
                    Verdict::Unique,
                    "",
                    ""},
        // Two neighbours swapped and a character changed: two edits, a busted call.
        VerdictCase{"SwapAndChangeIsABust",
                    {"1400", "LD0XY", "001", "005", kX},
                    {X("1400")},
                    {},
                    Verdict::BustedCall,
                    "LD0XY",
                    "DL0XX"},
        VerdictCase{"UniqueCall",
                    {"1400", "HB9QQ", "001", "005", "JN36AA"},
                    {},
                    {},
                    Verdict::Unique,
                    "",
                    ""},
        VerdictCase{"NoLogInTwoLogs",
                    {"1400", "HB9QQ", "001", "005", "JN36AA"},
                    {Line{"1200", "HB9QQ", "001", "001", "JN36AA"}},
                    {},
                    Verdict::NoLogAccepted,
                    "",
                    ""},
        VerdictCase{"NoLogInThreeWanted",
                    {"1400", "HB9QQ", "001", "005", "JN36AA"},
                    {Line{"1200", "HB9QQ", "001", "001", "JN36AA"}},
                    {},
                    Verdict::Unique,
                    "",
                    "",
                    true,
                    "DL0XX",
                    {},
                    3},
        VerdictCase{"BadTime",
                    {"1478", "DL0XX", "001", "005", kX},
                    {X("1400")},
                    {},
                    Verdict::Invalid,
                    "",
                    ""},
        VerdictCase{"BadDate",
                    {"1400", "DL0XX", "001", "005", kX, "59", "59", "1", "260231"},
                    {X("1400")},
                    {},
                    Verdict::Invalid,
                    "",
                    ""},
        // A copy that is not a callsign, or ERROR, is a busted call of the log holding the QSO
        // (an ERROR line by the time and the values alone); invalid when no log does.
        VerdictCase{"BadCall",
                    {"1400", "DL0", "001", "005", kX},
                    {X("1400")},
                    {},
                    Verdict::BustedCall,
                    "DL0",
                    "DL0XX"},
        VerdictCase{"NotACallsign",
                    {"1400", "DLOXX", "001", "005", kX},
                    {X("1400")},
                    {},
                    Verdict::BustedCall,
                    "DLOXX",
                    "DL0XX"},
        VerdictCase{"BadCallNobodyHolds",
                    {"1400", "DL0", "001", "005", kX},
                    {},
                    {},
                    Verdict::Invalid,
                    "",
                    ""},
        VerdictCase{"ErrorCall",
                    {"1400", "ERROR", "001", "005", kX},
                    {X("1400")},
                    {},
                    Verdict::BustedCall,
                    "ERROR",
                    "DL0XX"},
        VerdictCase{"ErrorCallOtherValues",
                    {"1400", "ERROR", "001", "009", kX},
                    {X("1400")},
                    {},
                    Verdict::Invalid,
                    "",
                    ""},
        VerdictCase{"ShortLocator",
                    {"1400", "DL0XX", "001", "005", "JO50"},
                    {X("1400")},
                    {},
                    Verdict::Invalid,
                    "",
                    ""},
        VerdictCase{"BeforeTheStart",
                    {"1359", "DL0XX", "001", "005", kX},
                    {X("1359")},
                    {},
                    Verdict::OutOfPeriod,
                    "",
                    ""},
        VerdictCase{"AfterTheEnd",
                    {"1400", "DL0XX", "001", "005", kX, "59", "59", "1", "260503"},
                    {X("1400")},
                    {},
                    Verdict::OutOfPeriod,
                    "",
                    ""},
        VerdictCase{"ModeNotAllowed",
                    {"1400", "DL0XX", "001", "005", kX, "59", "59", "6"},
                    {X("1400")},
                    {},
                    Verdict::ModeNotAllowed,
                    "",
                    "",
                    true,
                    "DL0XX",
                    {1, 2}},
        VerdictCase{"ModeAllowed",
                    {"1400", "DL0XX", "001", "005", kX, "59", "59", "2"},
                    {X("1400")},
                    {},
                    Verdict::Confirmed,
                    "",
                    "",
                    true,
                    "DL0XX",
                    {1, 2}},
        // /P on either side: one station when the rules say so, a busted call otherwise.
        VerdictCase{"PortableLoggedBare",
                    {"1400", "DL0XX", "001", "005", kX},
                    {X("1400")},
                    {},
                    Verdict::Confirmed,
                    "",
                    "",
                    true,
                    "DL0XX/P"},
        VerdictCase{"PortableLoggedBareNotFolded",
                    {"1400", "DL0XX", "001", "005", kX},
                    {X("1400")},
                    {},
                    Verdict::BustedCall,
                    "DL0XX",
                    "DL0XX/P",
                    false,
                    "DL0XX/P"},
        VerdictCase{"BareLoggedPortable",
                    {"1400", "DL0XX/P", "001", "005", kX},
                    {X("1400")},
                    {},
                    Verdict::Confirmed,
                    "",
                    ""},
        VerdictCase{"BareLoggedPortableNotFolded",
                    {"1400", "DL0XX/P", "001", "005", kX},
                    {X("1400")},
                    {},
                    Verdict::BustedCall,
                    "DL0XX/P",
                    "DL0XX",
                    false},
        // Only the suffixes the rules name fold: another one is another call, a bust here.
        VerdictCase{"OtherSuffixIsABust",
                    {"1400", "DL0XX/C", "001", "005", kX},
                    {X("1400")},
                    {},
                    Verdict::BustedCall,
                    "DL0XX/C",
                    "DL0XX/P",
                    true,
                    "DL0XX/P"},
        VerdictCase{"OtherLoggedUsPortable",
                    {"1400", "DL0XX", "001", "005", kX},
                    {X("1400", "005", "001", "F1AAA/M")},
                    {},
                    Verdict::Confirmed,
                    "",
                    ""},
        // DL0XX busted the call here (F1AAA/M is another station): that costs DL0XX alone.
        VerdictCase{"OtherLoggedUsPortableNotFolded",
                    {"1400", "DL0XX", "001", "005", kX},
                    {X("1400", "005", "001", "F1AAA/M")},
                    {},
                    Verdict::Confirmed,
                    "",
                    "",
                    false}),
    [](const ::testing::TestParamInfo<VerdictCase>& row) { return std::string(row.param.name); });

// The distance a busted call is measured by: a swap of neighbours is one edit, and no part of a
// text is edited twice ("CA" to "ABC" is three edits, not a swap and an insertion).
TEST(EditDistance, CountsASwapOfNeighboursAsOneEdit) {
    // The expected distance stops at one more than the limit. "ABCDEFGH" and "ABC" are five
    // deletions apart, yet with a limit of 2 the answer is 3, meaning too far; "AAAAAA" and
    // "BBBBBB" give 3 under a limit of 2 and the true 6 under a limit of 9. A caller can only take
    // a result up to its limit as a distance.
    struct Case {
        std::string a, b;
        std::size_t limit, distance;
    };
    // Three texts of 100 characters: one of A alone, one with a B at index 70, and one with that B
    // moved to index 71. The last two differ by one swap of neighbours, while the first and the
    // last differ by one changed character, so both pairs are at distance 1.
    const std::string longA(100, 'A');
    std::string longSwapped = longA;
    longSwapped[70] = 'B';
    std::string longB = longSwapped;
    std::swap(longB[70], longB[71]);
    for (const Case& c : std::vector<Case>{
             {"DL0XX", "DL0XX", 2, 0},
             {"DL0XX", "DL0XY", 2, 1},
             {"DL0XX", "LD0XX", 2, 1},
             {"LD0XY", "DL0XX", 2, 2},
             {"DL0XX", "DL0X", 2, 1},
             {"DL0X", "DL0XXX", 2, 2},
             {"CA", "ABC", 3, 3},
             {"remarks", "REMARKS", 2, 0},
             {"REG1TSET", "REG1TEST", 2, 1},
             {"", "ABC", 2, 3},
             {"ABCDEFGH", "ABC", 2, 3},
             {"AAAAAA", "BBBBBB", 2, 3},
             {"AAAAAA", "BBBBBB", 9, 6},
             {longSwapped, longB, 2, 1}, // past the table's small rows
             {longA, longB, 2, 1},
         }) {
        // Each pair is measured both ways round, as the distance must not depend on which text is
        // given first. The pairs of unequal length, and "CA" with "ABC", are where the order could
        // matter. Case is ignored: "remarks" and "REMARKS" are at distance 0.
        EXPECT_EQ(EditDistance(c.a, c.b, c.limit), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(EditDistance(c.b, c.a, c.limit), c.distance) << c.b << " / " << c.a;
    }
}

// A bust is not taken from a QSO the log has under its right call already.
TEST(Adjudication, BustedCallNeedsAnUnpairedQso) {
    // DL0XY is one edit from DL0XX, but DL0XX has a single line and F1AAA's first QSO is its
    // partner under the right call. The second QSO is left without a line to be a bust of, and as
    // no other log names DL0XY it ends as a unique.
    const ContestInput input = MakeContest(
        {{"F1AAA", kA, {{"1400", "DL0XX", "001", "005", kX}, {"1401", "DL0XY", "002", "007", kX}}},
         {"DL0XX", kX, {X("1400")}},
         {"OK1ZZZ", kZ, {}}});
    const ContestResult result = Adjudicate(input, TestRules());
    const StationResult& a = StationOf(result, input, "F1AAA");
    EXPECT_EQ(a.qsos[0].verdict, Verdict::Confirmed);
    EXPECT_EQ(a.qsos[1].verdict, Verdict::Unique);
}

// Each line pairs one line of the other log, the one whose values agree before the nearer in
// time: DL0XX's second line (a duplicate there) does not judge F1AAA's QSO.
TEST(Adjudication, PairsOneToOneByTheValuesThenByTime) {
    // DL0XX's two lines are each one minute from 14:01, so time cannot decide. F1AAA received 014,
    // which is what the line at 14:00 sent; the one at 14:02 sent 015. Pairing with the second
    // would turn a good QSO into a busted serial.
    const ContestInput input = MakeContest({{"F1AAA", kA, {{"1401", "DL0XX", "001", "014", kX}}},
                                            {"DL0XX", kX, {X("1400", "014"), X("1402", "015")}},
                                            {"OK1ZZZ", kZ, {}}});
    const ContestResult result = Adjudicate(input, TestRules());
    const StationResult& a = StationOf(result, input, "F1AAA");
    const StationResult& x = StationOf(result, input, "DL0XX");
    EXPECT_EQ(a.qsos[0].verdict, Verdict::Confirmed);
    // The index counts lines within the partner's log, so 0 is DL0XX's line at 14:00.
    EXPECT_EQ(result.OtherOf(a.qsos[0])->qso, 0U);
    EXPECT_EQ(x.qsos[0].verdict, Verdict::Confirmed);
    // The line left over is the second QSO with F1AAA in DL0XX's log, so it is judged a duplicate
    // there and not a QSO missing from F1AAA's log.
    EXPECT_EQ(x.qsos[1].verdict, Verdict::Duplicate);
}

// Each side copied the other's call wrong, the time and the serials agreeing: both busted, each
// the other's partner, neither a unique that counts.
TEST(Adjudication, DoubleBustIsBustedOnBothSides) {
    // Neither log names the other station's real call, so no lookup by call joins the two lines.
    // What joins them is the rest: the times are a minute apart, F1AAA sent 001 and received 005,
    // DL0XX sent 005 and received 001, and both copied the right locator. Each wrong call is one
    // edit from the right one.
    const ContestInput input = MakeContest({{"F1AAA", kA, {{"1400", "DL0XY", "001", "005", kX}}},
                                            {"DL0XX", kX, {X("1401", "005", "001", "F1AAB")}},
                                            {"OK1ZZZ", kZ, {}}});
    const ContestResult result = Adjudicate(input, TestRules());
    const StationResult& a = StationOf(result, input, "F1AAA");
    const StationResult& x = StationOf(result, input, "DL0XX");
    // These stop the test on failure because the partners are dereferenced further down, and a
    // line without a bust may have none.
    ASSERT_EQ(a.qsos[0].verdict, Verdict::BustedCall);
    ASSERT_EQ(x.qsos[0].verdict, Verdict::BustedCall);
    EXPECT_EQ(a.CopiedOf(0), "DL0XY");
    EXPECT_EQ(a.ExpectedOf(0), "DL0XX");
    EXPECT_EQ(x.CopiedOf(0), "F1AAB");
    EXPECT_EQ(x.ExpectedOf(0), "F1AAA");
    // QsoRef::log and StationResult::log are both indexes into input.logs, so they can be compared
    // directly. The link must hold in both directions.
    EXPECT_EQ(result.OtherOf(a.qsos[0])->log, x.log);
    EXPECT_EQ(result.OtherOf(x.qsos[0])->log, a.log);
    // The one QSO of each log is busted and earns nothing, for either side.
    EXPECT_EQ(a.checkedScore, 0);
    EXPECT_EQ(x.checkedScore, 0);
}

// Neither call names the other's station: the report (59 on most lines) is no evidence, a wrong
// locator leaves both lines unique.
TEST(Adjudication, DoubleBustNeedsTheLocatorsToo) {
    // The same contest as the double bust above but for one letter: F1AAA copied JO50AB where
    // DL0XX is in JO50AA. The times, the serials and the reports still agree, and that is not
    // enough to join two lines when both calls are wrong.
    const ContestInput input =
        MakeContest({{"F1AAA", kA, {{"1400", "DL0XY", "001", "005", "JO50AB"}}},
                     {"DL0XX", kX, {X("1401", "005", "001", "F1AAB")}},
                     {"OK1ZZZ", kZ, {}}});
    const ContestResult result = Adjudicate(input, TestRules());
    EXPECT_EQ(StationOf(result, input, "F1AAA").qsos[0].verdict, Verdict::Unique);
    EXPECT_EQ(StationOf(result, input, "DL0XX").qsos[0].verdict, Verdict::Unique);
}

// A log whose clock runs 9 minutes ahead of six partners: its QSOs are paired with the offset
// taken off, and the offset is reported; the partners' clocks are right.
TEST(Adjudication, ClockOffsetIsTakenOffAndReported) {
    // F1AAA stays at index 0 and is reached by that index throughout the loop. A reference to it
    // would dangle as soon as adding a partner made the vector reallocate.
    std::vector<Station> stations{{"F1AAA", kA, {}}};
    const std::vector<std::string> calls{"DL1AA", "DL2BB", "DL3CC", "DL4DD", "DL5EE", "DL6FF"};
    // The index gives the tens digit of the minutes: partner 0 is logged at 14:00 and by F1AAA at
    // 14:09, partner 5 at 14:50 and 14:59. A seventh call would give 14:60, which is no time. Nine
    // minutes is past the tolerance of 5, so without the correction no pair would be found.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const std::string serial = "00" + std::to_string(i + 1);
        const int minute = 10 * static_cast<int>(i);
        const std::string right = "14" + std::to_string(minute / 10) + "0";
        const std::string late = "14" + std::to_string(minute / 10) + "9";
        // F1AAA sends the running serial and receives 001 from each partner, whose line holds the
        // same two values the other way round. With the values in agreement, the clock is the one
        // thing that sets the logs apart.
        stations[0].lines.push_back(Line{late, calls[i], serial, "001", kX});
        stations.push_back({calls[i], kX, {Line{right, "F1AAA", "001", serial, kA}}});
    }
    const ContestInput input = MakeContest(stations);
    const ContestResult result = Adjudicate(input, TestRules());
    const StationResult& a = StationOf(result, input, "F1AAA");
    for (std::size_t k = 0; k < calls.size(); ++k) {
        EXPECT_EQ(a.qsos[k].verdict, Verdict::Confirmed) << k;
        EXPECT_EQ(StationOf(result, input, calls[k]).qsos[0].verdict, Verdict::Confirmed) << k;
        // No offset at all is expected here, not an offset of 0. Each partner sees F1AAA nine
        // minutes away just as F1AAA sees each of them, and the result must still put the error on
        // the one log that disagrees with six.
        EXPECT_FALSE(StationOf(result, input, calls[k]).clockOffsetMinutes) << k;
    }
    // Positive for a clock that runs ahead: 14:09 written for 14:00 is +9, and the French report
    // below says "en avance".
    EXPECT_EQ(a.clockOffsetMinutes, 9);
    std::string text;
    {
        // Nothing flushes the buffer here, so the text is read only after the block has ended the
        // buffer's life. The other blocks around an OutputBuffer in these tests are there for the
        // same reason.
        OutputBuffer out([&](std::string_view chunk) { text += chunk; });
        WriteContestText(out, input, result, TestRules());
    }
    EXPECT_NE(text.find("horloge en avance de 9 minutes"), std::string::npos) << text;
    // The JSON document gives it in the station's result, null for a clock within the tolerance.
    std::string json;
    {
        // The writer is declared after the buffer it writes to, so it is destroyed first, while
        // the buffer still exists.
        OutputBuffer out([&](std::string_view chunk) { json += chunk; });
        JsonWriter writer(out);
        WriteContestJson(writer, input, result, TestRules());
    }
    // Counts the rows seen, so that an empty or short array cannot pass by giving the loop nothing
    // to check. Seven are expected: F1AAA and the six partners.
    std::size_t rows = 0;
    const nlohmann::json doc = nlohmann::json::parse(json);
    for (const nlohmann::json& row : doc["bands"].at(0)["results"]) {
        ++rows;
        if (row["call"] == "F1AAA") {
            EXPECT_EQ(row["clockOffsetMinutes"], 9);
        } else {
            // A key left out and a key that is null are different things to a reader of the
            // document. The key must be there, and then its value must be null.
            EXPECT_TRUE(row.contains("clockOffsetMinutes")) << row["call"];
            EXPECT_TRUE(row["clockOffsetMinutes"].is_null()) << row["call"];
        }
    }
    EXPECT_EQ(rows, calls.size() + 1);
}

// A QSO without a received report or serial: one rule whether the other station sent a log or
// not, and its partner's line judged by it all the same.
struct IncompleteCase {
    const char* name;
    // Goes to rules.incompleteQsosCount: whether a QSO lacking a received report or serial can
    // still score.
    bool counted;
    // When false DL0XX is not in the contest at all, rather than there with an empty log. Its call
    // is then known from F1AAA's line alone, which makes a counted QSO a unique.
    bool otherSendsLog;
    Line a;
    Verdict verdict;
};

class IncompleteTest : public ::testing::TestWithParam<IncompleteCase> {};

// F1AAA logs DL0XX with something missing, under a rule that refuses or accepts it, and DL0XX
// either sends a log or does not. Refused, the verdict must be the same in both situations;
// accepted, it follows from the usual comparison or the lack of one.
TEST_P(IncompleteTest, OneRuleForEveryCase) {
    const IncompleteCase& c = GetParam();
    std::vector<Station> stations{{"F1AAA", kA, {c.a}}, {"OK1ZZZ", kZ, {}}};
    if (c.otherSendsLog) {
        stations.push_back({"DL0XX", kX, {X("1400")}});
    }
    const ContestInput input = MakeContest(stations);
    ContestRules rules = TestRules();
    rules.incompleteQsosCount = c.counted;
    const ContestResult result = Adjudicate(input, rules);
    EXPECT_EQ(VerdictCode(StationOf(result, input, "F1AAA").qsos[0].verdict),
              VerdictCode(c.verdict));
    // DL0XX copied F1AAA rightly, and F1AAA's gaps are not its error. So DL0XX's line is confirmed
    // even in the rows that refuse F1AAA's own line as incomplete: refusing a line must not take
    // it away from its partner.
    if (c.otherSendsLog) {
        EXPECT_EQ(StationOf(result, input, "DL0XX").qsos[0].verdict, Verdict::Confirmed);
    }
}

// The empty strings are the received serial and, where a seventh value is given, the received
// report. In CountedWithLog both are missing and the QSO is confirmed, so an empty value is not
// held against the line. In CountedStillCompared the serial is missing, but the locator JO50AB is
// there and does not match JO50AA, so the line is busted for it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IncompleteTest,
    ::testing::Values(
        IncompleteCase{"RefusedWithLog",
                       false,
                       true,
                       {"1400", "DL0XX", "001", "", kX, ""},
                       Verdict::Incomplete},
        IncompleteCase{"RefusedWithoutLog",
                       false,
                       false,
                       {"1400", "DL0XX", "001", "", kX, ""},
                       Verdict::Incomplete},
        IncompleteCase{
            "NoSerialRefused", false, true, {"1400", "DL0XX", "001", "", kX}, Verdict::Incomplete},
        IncompleteCase{
            "CountedWithLog", true, true, {"1400", "DL0XX", "001", "", kX, ""}, Verdict::Confirmed},
        IncompleteCase{"CountedWithoutLog",
                       true,
                       false,
                       {"1400", "DL0XX", "001", "", kX, ""},
                       Verdict::Unique},
        IncompleteCase{"CountedStillCompared",
                       true,
                       true,
                       {"1400", "DL0XX", "001", "", "JO50AB"},
                       Verdict::BustedLocator}),
    [](const ::testing::TestParamInfo<IncompleteCase>& row) {
        return std::string(row.param.name);
    });

// The other side of a busted call: judged on its own copying against what the copier sent.
struct OtherSideCase {
    const char* name;
    Line x; // DL0XX's QSO with F1AAA, who logged DL0XY
    Verdict verdict;
    // Seen from DL0XX this time: what it wrote and what F1AAA in fact sent.
    std::string copied, expected;
};

class OtherSideTest : public ::testing::TestWithParam<OtherSideCase> {};

// F1AAA's line is fixed: it logs DL0XY and is busted in every row. What varies is DL0XX's line,
// which must be compared with that same line of F1AAA's although the call there is wrong. If the
// bust broke the link, DL0XX would be told its QSO is not in F1AAA's log and lose points for
// another's mistake.
TEST_P(OtherSideTest, JudgedOnItsOwnCopying) {
    const OtherSideCase& c = GetParam();
    const ContestInput input =
        MakeContest({{"F1AAA", kA, {{"1400", "DL0XY", "001", "005", kX}}}, {"DL0XX", kX, {c.x}}});
    ContestRules rules = TestRules();
    // A busted QSO costs its own points here. Yet the scores expected below are 0 and not
    // negative: F1AAA has no points to lose, and the same goes for DL0XX in the rows where it
    // copied wrong. A penalty does not take a score below zero.
    rules.bustedPenalty = Penalty::QsoPoints;
    const ContestResult result = Adjudicate(input, rules);
    const StationResult& a = StationOf(result, input, "F1AAA");
    const StationResult& x = StationOf(result, input, "DL0XX");
    EXPECT_EQ(a.qsos[0].verdict, Verdict::BustedCall);
    EXPECT_EQ(a.checkedScore, 0);
    const AdjudicatedQso& q = x.qsos.at(0);
    EXPECT_EQ(VerdictCode(q.verdict), VerdictCode(c.verdict));
    EXPECT_EQ(x.CopiedOf(0), c.copied);
    EXPECT_EQ(x.ExpectedOf(0), c.expected);
    const std::optional<QsoRef> other = result.OtherOf(q);
    // Stops here if there is no partner, as the lines below dereference it.
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->log, a.log);
    EXPECT_EQ(other->qso, 0U);
    const bool counts = c.verdict == Verdict::Confirmed;
    EXPECT_EQ(x.checkedQsos, counts ? 1 : 0);
    // DL0XX's points are reckoned from its own home to F1AAA's, so the two-argument Km is used.
    // The default would measure from F1AAA's side.
    EXPECT_EQ(x.checkedScore, counts ? Km(kX, kA) : 0);
}

// In SerialWrongToo F1AAA sent 001 and DL0XX wrote 002; in LocatorWrongToo DL0XX wrote JN18DR for
// JN18DQ. Each is a bust of DL0XX's own, on top of F1AAA's busted call and apart from it.
INSTANTIATE_TEST_SUITE_P(
    Cases, OtherSideTest,
    ::testing::Values(OtherSideCase{"CopiedRight", X("1401"), Verdict::Confirmed, "", ""},
                      OtherSideCase{"SerialWrongToo", X("1401", "005", "002"),
                                    Verdict::BustedSerial, "002", "001"},
                      OtherSideCase{"LocatorWrongToo",
                                    Line{"1401", "F1AAA", "005", "001", "JN18DR"},
                                    Verdict::BustedLocator, "JN18DR", "JN18DQ"}),
    [](const ::testing::TestParamInfo<OtherSideCase>& row) { return std::string(row.param.name); });

struct DuplicateCase {
    const char* name;
    // Minutes after which the same station may be worked again for points. Without a value a
    // second QSO is a duplicate however late it comes.
    std::optional<std::int32_t> after;
    bool fold;
    std::vector<Line> lines; // F1AAA's, each with DL0XX
    // One verdict for each of the lines above, in the same order. The test stops if the counts
    // differ, since it indexes both by the same number.
    std::vector<Verdict> verdicts;
};

class DuplicateTest : public ::testing::TestWithParam<DuplicateCase> {};

// F1AAA works DL0XX several times, and DL0XX's log is made to hold a matching line for each. A
// line that is no duplicate therefore has a partner to be confirmed by, and the verdict depends on
// the duplicate rules alone.
TEST_P(DuplicateTest, ByTheRules) {
    const DuplicateCase& c = GetParam();
    std::vector<Line> x;
    for (const Line& line : c.lines) {
        // Only the time is taken over. DL0XX's side has F1AAA's plain call and right values even
        // where F1AAA's own line is marked, portable or invalid.
        x.push_back(X(line.time));
    }
    const ContestInput input = MakeContest({{"F1AAA", kA, c.lines}, {"DL0XX", kX, x}});
    ContestRules rules = TestRules();
    rules.duplicateAfterMinutes = c.after;
    rules.portableIsSameStation = c.fold;
    const ContestResult result = Adjudicate(input, rules);
    const StationResult& a = StationOf(result, input, "F1AAA");
    ASSERT_EQ(a.qsos.size(), c.verdicts.size());
    for (std::size_t i = 0; i < c.verdicts.size(); ++i) {
        EXPECT_EQ(VerdictCode(a.qsos[i].verdict), VerdictCode(c.verdicts[i])) << "QSO " << i;
        if (a.qsos[i].verdict == Verdict::Duplicate) {
            // The reference of a duplicate stays within its own log and points back to an earlier
            // line, unlike the references of the other verdicts, which lead to the partner's log.
            // Code that follows OtherOf has to allow for both.
            const std::optional<QsoRef> other = result.OtherOf(a.qsos[i]);
            ASSERT_TRUE(other.has_value());
            EXPECT_EQ(other->log, a.log);
            EXPECT_LT(other->qso, i);
        }
    }
}

// F1AAA's side of what X writes for DL0XX: it sent 001, received 005 and copied the right locator.
// `dupe` is the mark the operator's own program put on the line.
Line QsoX(std::string time, std::string call = "DL0XX", std::string dupe = "") {
    Line line{std::move(time), std::move(call), "001", "005", kX};
    line.dupe = std::move(dupe);
    return line;
}

// With 60 minutes, 14:59 comes 59 minutes after 14:00 and is a duplicate, while 15:00 comes
// exactly 60 after and counts. 15:30 is then measured from 15:00, the last QSO that counted, and
// 30 minutes is too soon; measured from 14:00 it would have counted. The mark D decides nothing: a
// marked first QSO is confirmed and an unmarked second is a duplicate. When portable is another
// station, DL0XX/P is a busted call for DL0XX's line at 15:00 and not a duplicate.
INSTANTIATE_TEST_SUITE_P(
    Cases, DuplicateTest,
    ::testing::Values(
        DuplicateCase{"Never",
                      std::nullopt,
                      true,
                      {QsoX("1400"), QsoX("1600"), QsoX("2000")},
                      {Verdict::Confirmed, Verdict::Duplicate, Verdict::Duplicate}},
        DuplicateCase{
            "AfterAnHour",
            60,
            true,
            {QsoX("1400"), QsoX("1459"), QsoX("1500"), QsoX("1530")},
            {Verdict::Confirmed, Verdict::Duplicate, Verdict::Confirmed, Verdict::Duplicate}},
        DuplicateCase{"MarkedButFirst",
                      std::nullopt,
                      true,
                      {QsoX("1400", "DL0XX", "D")},
                      {Verdict::Confirmed}},
        DuplicateCase{"UnmarkedSecond",
                      std::nullopt,
                      true,
                      {QsoX("1400", "DL0XX", "D"), QsoX("1500")},
                      {Verdict::Confirmed, Verdict::Duplicate}},
        DuplicateCase{"PortableIsTheSame",
                      std::nullopt,
                      true,
                      {QsoX("1400"), QsoX("1500", "DL0XX/P")},
                      {Verdict::Confirmed, Verdict::Duplicate}},
        DuplicateCase{"PortableIsAnother",
                      std::nullopt,
                      false,
                      {QsoX("1400"), QsoX("1500", "DL0XX/P")},
                      {Verdict::Confirmed, Verdict::BustedCall}},
        // A line the checker rejects is not a first QSO that makes the next a duplicate.
        DuplicateCase{"AfterAnInvalidLine",
                      std::nullopt,
                      true,
                      {Line{"1400", "DL0XX", "001", "005", "JO50"}, QsoX("1500")},
                      {Verdict::Invalid, Verdict::Confirmed}}),
    [](const ::testing::TestParamInfo<DuplicateCase>& row) { return std::string(row.param.name); });

// F1AAA's QSOs: one confirmed with DL0XX, one not in OK1ZZZ's log, one busted locator with
// OK1ZZZ... each scored by the rules of a row.
struct ScoreCase {
    const char* name;
    Scoring scoring;
    Multiplier multiplier;
    // Set separately because the rules treat the two errors apart: RingsPenalties takes the points
    // once for the busted locator and twice for the QSO not in the log.
    Penalty busted, notInLog;
    bool uniquesCount;
    // What F1AAA must end with. `qsos` is the number of QSOs that count, not of lines, and
    // `multipliers` is 0 when the rules use none.
    std::int64_t score, qsos, multipliers;
};

// Square rings around JN18: JN18 is ring 0, JN29 ring 1, JN38 and JO10 ring 2, JN58 ring 4.
std::vector<Station> ScoredContest() {
    // Five logs and eight lines, shared by the scoring, ranking and report tests. Those change
    // stations by index, so the order is relied on: F1AAA 0, F1BBB 1, F1CCC 2, DL0XX 3, OK1ZZZ 4.
    // OK1ZZZ sends an empty log and HB9QQ none, which makes one QSO not in the log and the other a
    // unique. DL0XX is in JO10AA here and not in kX. JO10 is ring 2 because JN19 lies between it
    // and JN18.
    return {
        {"F1AAA",
         "JN18DQ",
         {
             {"1400", "F1BBB", "001", "005", "JN18EE"},  // confirmed, ring 0
             {"1410", "F1CCC", "002", "005", "JN29AA"},  // confirmed, ring 1
             {"1420", "DL0XX", "003", "005", "JO10AB"},  // busted locator (ring 2)
             {"1430", "OK1ZZZ", "004", "005", "JN38AA"}, // not in log (ring 2)
             {"1440", "HB9QQ", "005", "005", "JN58AA"},  // unique, ring 4
         }},
        {"F1BBB", "JN18EE", {Line{"1400", "F1AAA", "005", "001", "JN18DQ"}}},
        {"F1CCC", "JN29AA", {Line{"1410", "F1AAA", "005", "002", "JN18DQ"}}},
        {"DL0XX", "JO10AA", {Line{"1420", "F1AAA", "005", "003", "JN18DQ"}}},
        {"OK1ZZZ", "JN38AA", {}},
    };
}

class ScoreTest : public ::testing::TestWithParam<ScoreCase> {};

// Scores the same five QSOs of F1AAA under the rules of each row. The rings, the points beyond
// them and the band factor are set every time, whatever the scoring, so a row also shows that a
// scoring leaves alone the settings that are not its own: the kilometre rows must not be tripled
// by the factor.
TEST_P(ScoreTest, ScoresTheLog) {
    const ScoreCase& c = GetParam();
    const ContestInput input = MakeContest(ScoredContest());
    ContestRules rules = TestRules();
    rules.scoring = c.scoring;
    rules.bands[0].factor = 3;
    // Pairs of a ring and its points. The list ends at ring 3, so HB9QQ in ring 4 takes the 10
    // points set for what lies beyond.
    rules.rings = {{0, 2}, {1, 3}, {2, 4}, {3, 6}};
    rules.pointsBeyondRings = 10;
    rules.multiplier = c.multiplier;
    rules.bustedPenalty = c.busted;
    rules.notInLogPenalty = c.notInLog;
    rules.uniquesCount = c.uniquesCount;
    const ContestResult result = Adjudicate(input, rules);
    const StationResult& a = StationOf(result, input, "F1AAA");
    ASSERT_EQ(a.qsos.size(), 5U);
    // The same verdicts in every row: scoring comes after judging and must not change it. HB9QQ
    // stays a unique even where uniques earn nothing.
    EXPECT_EQ(a.qsos[2].verdict, Verdict::BustedLocator);
    EXPECT_EQ(a.qsos[3].verdict, Verdict::NotInLog);
    EXPECT_EQ(a.qsos[4].verdict, Verdict::Unique);
    EXPECT_EQ(a.checkedScore, c.score);
    EXPECT_EQ(a.checkedQsos, c.qsos);
    EXPECT_EQ(a.multipliers, c.multipliers);
}

// Rings: 2 for F1BBB, 3 for F1CCC and 10 for HB9QQ make 15. RingsPenalties takes off 4 for the
// busted locator and 2 × 4 for the QSO not in the log, which leaves 3 with three QSOs still
// counted. RingsBySquares multiplies 15 by JN18, JN29 and JN58; the squares of the two lost QSOs
// bring nothing. KilometresPenalty takes off the distance to JO10AB, the locator as F1AAA copied
// it, not to the JO10AA that was sent.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreTest,
    ::testing::Values(
        ScoreCase{"Rings", Scoring::SquareRings, Multiplier::None, Penalty::None, Penalty::None,
                  true, 2 + 3 + 10, 3, 0},
        ScoreCase{"RingsUniquesLeftOut", Scoring::SquareRings, Multiplier::None, Penalty::None,
                  Penalty::None, false, 2 + 3, 2, 0},
        ScoreCase{"RingsPenalties", Scoring::SquareRings, Multiplier::None, Penalty::QsoPoints,
                  Penalty::TwiceQsoPoints, true, 2 + 3 + 10 - 4 - 2 * 4, 3, 0},
        ScoreCase{"RingsBySquares", Scoring::SquareRings, Multiplier::Squares, Penalty::None,
                  Penalty::None, true, (2 + 3 + 10) * 3, 3, 3},
        ScoreCase{"Kilometres", Scoring::Kilometres, Multiplier::None, Penalty::None, Penalty::None,
                  true, Km("JN18EE") + Km("JN29AA") + Km("JN58AA"), 3, 0},
        ScoreCase{"KilometresPenalty", Scoring::Kilometres, Multiplier::None, Penalty::QsoPoints,
                  Penalty::None, false, Km("JN18EE") + Km("JN29AA") - Km("JO10AB"), 2, 0},
        ScoreCase{"BandFactor", Scoring::BandFactor, Multiplier::None, Penalty::None, Penalty::None,
                  true, 3 * (Km("JN18EE") + Km("JN29AA") + Km("JN58AA")), 3, 0}),
    [](const ::testing::TestParamInfo<ScoreCase>& row) { return std::string(row.param.name); });

TEST(Adjudication, CountryMultipliers) {
    const CheckReferences refs = LoadCheckReferences(testing::FixturePath("ref-cty.dat"),
                                                     testing::FixturePath("ref-master.scp"));
    // Stops if the country table did not load and prints the loader's note, since a missing
    // fixture would otherwise look like a fault in the multipliers.
    ASSERT_FALSE(refs.countries.empty()) << refs.countriesNote;
    const ContestInput input = MakeContest(ScoredContest());
    ContestRules rules = TestRules();
    rules.scoring = Scoring::SquareRings;
    // Every ring is worth 1 point and so is anything beyond, which makes the score the number of
    // counted QSOs times the multipliers. F1BBB, F1CCC and HB9QQ count, so 3 × 2 = 6 if the table
    // has two countries for them.
    rules.rings = {{0, 1}, {1, 1}, {2, 1}, {3, 1}};
    rules.pointsBeyondRings = 1;
    rules.multiplier = Multiplier::Countries;
    const ContestResult result = Adjudicate(input, rules, &refs);
    const StationResult& a = StationOf(result, input, "F1AAA");
    // F1BBB, F1CCC and HB9QQ count: two countries if the table knows F and HB9.
    const auto f = refs.countries.Find(ReadCall("F1BBB"));
    const auto hb = refs.countries.Find(ReadCall("HB9QQ"));
    // Both lookups must succeed, as the results are dereferenced on the next line.
    ASSERT_TRUE(f && hb);
    // Worked out from the table that was loaded, so the expectation follows the fixture instead of
    // assuming that the two prefixes are listed apart.
    EXPECT_EQ(a.multipliers, *f == *hb ? 1 : 2);
    EXPECT_EQ(a.checkedScore, 3 * a.multipliers);
}

// Puts the shared contest into two sections and a checklog, then checks the order, the places, the
// loss against the claim and the totals in one pass.
TEST(Adjudication, RanksBySectionAndReportsClaims) {
    std::vector<Station> stations = ScoredContest();
    stations[0].claimedScore = "100";
    stations[1].section = "MULTI-OP";
    // A claim that is no number counts as no claim: F1CCC's claimed score is expected to be 0
    // further down.
    stations[2].claimedScore = "abc";
    // The flag and the section are both set. The flag is what marks the log as a checklog, and the
    // section is one the rules do not list.
    stations[4].checklog = true;
    stations[4].section = "CHECKLOG";
    const ContestInput input = MakeContest(stations);
    ContestRules rules = TestRules();
    rules.scoring = Scoring::SquareRings;
    rules.rings = {{0, 2}, {1, 3}, {2, 4}};
    // The rings stop at 2 here, so HB9QQ in ring 4 brings 5 and F1AAA totals 2 + 3 + 5 = 10.
    rules.pointsBeyondRings = 5;
    // The order of this list is the order of the sections in the result. SINGLE-OP comes first, so
    // DL0XX with 4 points stands before F1BBB, and F1BBB is first of MULTI-OP with 2.
    rules.sections = {"SINGLE-OP", "MULTI-OP"};
    const ContestResult result = Adjudicate(input, rules);
    const auto& ranked = result.bands.at(0).stations;
    std::vector<std::string> order;
    std::vector<std::size_t> positions;
    for (const StationResult& s : ranked) {
        order.push_back(input.logs[s.log].call);
        positions.push_back(s.position);
    }
    // SINGLE-OP: F1AAA 2+3+5, F1CCC 3, DL0XX 4; then MULTI-OP: F1BBB; then the checklog.
    EXPECT_EQ(order, (std::vector<std::string>{"F1AAA", "DL0XX", "F1CCC", "F1BBB", "OK1ZZZ"}));
    // Places start again at 1 in each section, and 0 means not ranked, which is what the checklog
    // gets at the end of the list.
    EXPECT_EQ(positions, (std::vector<std::size_t>{1, 2, 3, 1, 0}));
    const StationResult& a = StationOf(result, input, "F1AAA");
    EXPECT_EQ(a.claimedScore, 100);
    EXPECT_EQ(a.checkedScore, 10);
    // Claimed 100 and checked 10: 90 of the 100 are lost.
    EXPECT_DOUBLE_EQ(a.lostPercent, 90.0);
    // No claim: the loss is against the score of the lines as written.
    const StationResult& c = StationOf(result, input, "F1CCC");
    EXPECT_EQ(c.claimedScore, 0);
    // F1CCC's one line is worth 3 points as written and 3 after checking, so nothing is lost.
    EXPECT_DOUBLE_EQ(c.lostPercent, 0.0);

    // The checklog is among the 5 logs and is counted again as a checklog. The 8 QSOs are F1AAA's
    // five and one each from F1BBB, F1CCC and DL0XX. Confirmed are two of F1AAA's and those three;
    // DL0XX's stays confirmed although F1AAA copied its locator wrong.
    EXPECT_EQ(result.statistics.logs, 5U);
    EXPECT_EQ(result.statistics.checklogs, 1U);
    EXPECT_EQ(result.statistics.qsos, 8U);
    EXPECT_EQ(result.statistics.Count(Verdict::Confirmed), 5U);
    EXPECT_EQ(result.statistics.Count(Verdict::BustedLocator), 1U);
    EXPECT_EQ(result.statistics.Count(Verdict::NotInLog), 1U);
    EXPECT_EQ(result.statistics.Count(Verdict::Unique), 1U);
}

TEST(Adjudication, TiesShareTheirPlace) {
    // The one QSO is confirmed on both sides and the distance is the same either way, so the two
    // scores are equal. Both stations take place 1, and OK1ZZZ, with nothing, is third and not
    // second.
    const ContestInput input = MakeContest({{"F1AAA", kA, {{"1400", "DL0XX", "001", "001", kX}}},
                                            {"DL0XX", kX, {{"1400", "F1AAA", "001", "001", kA}}},
                                            {"OK1ZZZ", kZ, {}}});
    const ContestResult result = Adjudicate(input, TestRules());
    std::vector<std::size_t> positions;
    for (const StationResult& s : result.bands.at(0).stations) {
        positions.push_back(s.position);
    }
    EXPECT_EQ(positions, (std::vector<std::size_t>{1, 1, 3}));
}

// Each band is cross-checked on its own, and counted on its own.
TEST(Adjudication, BandsApart) {
    // On 145 MHz F1AAA logs DL0XX, whose log for that band lacks the QSO. The matching line is put
    // into DL0XX's 435 MHz log below, where it must not help.
    ContestInput input = MakeContest({{"F1AAA", kA, {{"1400", "DL0XX", "001", "005", kX}}},
                                      {"DL0XX", kX, {X("1200", "001", "001", "OK1ZZZ")}}});
    // MakeContest knows one band, so the second band's logs are built as 145 MHz ones and
    // relabelled in the loop. Only the logs are taken over; the group that comes with them indexes
    // the wrong vector and is replaced by `group`.
    ContestInput uhf = MakeContest({{"DL0XX", kX, {X("1400")}}, {"OK1ZZZ", kZ, {}}});
    BandGroup group{"435 MHz", "20260502", {}};
    for (ContestLog& log : uhf.logs) {
        log.band = "435 MHz";
        // DL0XX has a log in both bands, and both would otherwise be called /concours/DL0XX.edi.
        log.path += ".435";
        // As in MakeContest, the index is read before the push. These logs come after the two of
        // the first band, so they get 2 and 3.
        group.logs.push_back(input.logs.size());
        input.logs.push_back(std::move(log));
    }
    input.groups.push_back(group);
    ContestRules rules = TestRules();
    // The added band needs a rule of its own, since the shared rules know 145 MHz alone.
    rules.bands.push_back(BandRule{"435 MHz", 14 * 60, 24 * 60, 1});
    const ContestResult result = Adjudicate(input, rules);
    ASSERT_EQ(result.bands.size(), 2U);
    ASSERT_EQ(result.perBand.size(), 2U);
    const StationResult& a = StationOf(result, input, "F1AAA");
    EXPECT_EQ(a.qsos.at(0).verdict, Verdict::NotInLog);
    // StationOf searches the first band only, so the second is indexed directly. DL0XX stands
    // first there: its unique counts, and OK1ZZZ has no lines.
    const StationResult& x = result.bands[1].stations.at(0);
    EXPECT_EQ(input.logs[x.log].call, "DL0XX");
    EXPECT_EQ(x.qsos.at(0).verdict, Verdict::Unique); // F1AAA sent no 435 MHz log
    EXPECT_EQ(result.perBand[0].logs, 2U);
    EXPECT_EQ(result.perBand[0].qsos, 2U);
    EXPECT_EQ(result.perBand[1].logs, 2U);
    EXPECT_EQ(result.perBand[1].qsos, 1U);
    // The totals are the sums over the bands: 2 + 2 logs and 2 + 1 QSOs.
    EXPECT_EQ(result.statistics.logs, 4U);
    EXPECT_EQ(result.statistics.qsos, 3U);
    EXPECT_EQ(result.statistics.Count(Verdict::NotInLog), 1U);
    EXPECT_EQ(result.statistics.Count(Verdict::Unique), 1U);
    EXPECT_EQ(result.statistics.Count(Verdict::OutOfPeriod), 1U); // DL0XX's QSO at 12:00
}

// Many logs, every station working every other at times and with errors that vary: the result
// on one processor is the result on all of them.
TEST(Adjudication, SameOnOneThread) {
    // Forty stations work each other in a fixed pattern with no random numbers, so a failure can
    // be repeated. The same input is then adjudicated twice, first with the processors the process
    // has and then with one, and the two results are compared line by line.
    std::vector<Station> stations;
    const int count = 40;
    // Gives a different call for each index: 23 becomes F3ACA, with the units as the digit and the
    // tens as a letter. locatorOf does the same with the square, so 23 is in JN32AA.
    const auto callOf = [](int i) {
        return "F" + std::to_string(i % 10) + "A" +
               std::string(1, static_cast<char>('A' + i / 10)) + "A";
    };
    const auto locatorOf = [](int i) {
        return std::string("JN") + static_cast<char>('0' + i % 10) +
               static_cast<char>('0' + i / 10) + "AA";
    };
    for (int i = 0; i < count; ++i) {
        Station s{callOf(i), locatorOf(i), {}};
        for (int j = 0; j < count; ++j) {
            // The second test is not symmetrical, and that is its use. For i = 1 and j = 4, 7 + 4
            // = 11 is left out of station 1's log, while for i = 4 and j = 1, 28 + 1 = 29 stays in
            // station 4's, which then has a QSO the other log lacks.
            if (j == i || (i * 7 + j) % 11 == 0) {
                continue; // some QSOs are missing from one side
            }
            // The smaller and the larger index are used, not i and j, so both sides of a QSO come
            // to the same minute. Stations 1 and 4 give 1 × 40 + 4 = 44, so 14:44. The remainder
            // by 600 keeps the time between 14:00 and 23:59, inside the period and on the line's
            // default date.
            const int minute = 14 * 60 + (std::min(i, j) * count + std::max(i, j)) % 600;
            // Four characters for HHMM. 14:44 is minute 884: 884 / 600 is 1, 14 % 10 is 4, 44 / 10
            // is 4 and 884 % 10 is 4. The last works on the whole minute count because 60 is a
            // multiple of 10.
            const std::string time = {
                static_cast<char>('0' + minute / 600), static_cast<char>('0' + minute / 60 % 10),
                static_cast<char>('0' + minute % 60 / 10), static_cast<char>('0' + minute % 10)};
            Line line{time, callOf(j), "001", "001", locatorOf(j)};
            if ((i + j) % 13 == 0) {
                // The sixth character of the locator: a copy ending in AB where the station is in
                // AA, so a wrong locator. i + j is the same from both sides, so both copies are
                // wrong when both lines exist.
                line.locator[5] = 'B';
            }
            if ((i * j) % 17 == 0) {
                // Every station sends 001, so 002 is a wrong copy. A product of 0 passes the test
                // too, so each QSO that station 0 takes part in has a wrong serial.
                line.receivedSerial = "002";
            }
            s.lines.push_back(line);
        }
        stations.push_back(s);
    }
    const ContestInput input = MakeContest(stations);
    const ContestResult all = Adjudicate(input, TestRules());

    // Processor affinity is a Linux call and acts here on the calling thread; threads it starts
    // afterwards inherit the mask. The old mask is kept so that it can be put back.
    cpu_set_t saved, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    CPU_ZERO(&one);
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        // The first processor the process may already use is taken, not number 0: in a container
        // or under a restricted mask number 0 may not be allowed, and the call would fail.
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const ContestResult single = Adjudicate(input, TestRules());
    // Put back before anything is compared. A failed ASSERT leaves the function at once, and the
    // tests that follow in this process would then run on one processor.
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);

    ASSERT_EQ(all.bands[0].stations.size(), single.bands[0].stations.size());
    std::size_t notConfirmed = 0;
    for (std::size_t s = 0; s < all.bands[0].stations.size(); ++s) {
        const StationResult& x = all.bands[0].stations[s];
        const StationResult& y = single.bands[0].stations[s];
        // The order of the stations must be the same too, not just their scores, and the
        // comparisons below would mix two logs if it were not.
        ASSERT_EQ(x.log, y.log);
        EXPECT_EQ(x.checkedScore, y.checkedScore);
        ASSERT_EQ(x.qsos.size(), y.qsos.size());
        for (std::size_t q = 0; q < x.qsos.size(); ++q) {
            EXPECT_EQ(x.qsos[q].verdict, y.qsos[q].verdict);
            notConfirmed += x.qsos[q].verdict != Verdict::Confirmed ? 1U : 0U;
        }
    }
    // Both kinds must occur. If the pattern gave no errors, or nothing but errors, equal results
    // would say little about the search that is being compared.
    EXPECT_GT(notConfirmed, 0U);
    EXPECT_GT(all.statistics.Count(Verdict::Confirmed), 0U);
}

// A log whose every QSO is looked for as a busted call among thousands of lines naming it in one
// minute, from two logs: the verdicts of any contest (the time it takes is the benchmark's).
TEST(Adjudication, BustedCallFloodKeepsItsVerdicts) {
    const std::size_t n = 1500;
    const ContestInput input = testing::ReadContestInMemory(testing::BustedCallFlood(n));
    // No note means that no file was set aside when the contest was read, so the counts below
    // apply to the whole flood.
    ASSERT_TRUE(input.notes.empty());
    const ContestResult result = Adjudicate(input, TestRules());
    // Counts one verdict in a station's lines. std::count_if gives a signed count, hence the casts
    // of the expectations made from `n`.
    const auto count = [](const StationResult& s, Verdict v) {
        return std::count_if(s.qsos.begin(), s.qsos.end(),
                             [&](const AdjudicatedQso& q) { return q.verdict == v; });
    };
    const StationResult& a = StationOf(result, input, "F1AAA");
    const StationResult& b = StationOf(result, input, "OK1AB");
    const StationResult& c = StationOf(result, input, "OK1AC");
    // One line in fifty finds a free partner: k = 0, 50, up to 1250, which is 26 lines. The other
    // 1,474 remain uniques.
    EXPECT_EQ(count(a, Verdict::BustedCall), 26);
    EXPECT_EQ(count(a, Verdict::Unique), static_cast<std::ptrdiff_t>(n - 26));
    for (std::size_t k = 0; k < 26 * 50; k += 50) {
        ASSERT_EQ(a.qsos[k].verdict, Verdict::BustedCall) << k;
        const auto other = result.OtherOf(a.qsos[k]);
        ASSERT_TRUE(other) << k;
        EXPECT_EQ(input.logs[other->log].call, "OK1AB") << k; // one edit, the nearer of the two
        EXPECT_EQ(other->qso, k / 50) << k; // one line of the other log each, the first free
        // The copied calls have one letter more than the right one, a new letter each time: OK1ABA
        // at k = 0, OK1ABB at k = 50. OK1ABA is one edit from OK1AB and two from OK1AC.
        EXPECT_EQ(a.CopiedOf(k), "OK1AB" + std::string(1, static_cast<char>('A' + k / 50)));
        EXPECT_EQ(a.ExpectedOf(k), "OK1AB");
    }
    EXPECT_EQ(b.qsos[0].verdict, Verdict::Confirmed); // judged on its own copying
    EXPECT_EQ(c.qsos[0].verdict, Verdict::NotInLog);
    // After its first line each of the two logs repeats the same QSO, so the rest are duplicates:
    // 1,499 in each. This holds for OK1AB's lines that serve as partners of busted calls, and for
    // OK1AC's although its first line is in no other log.
    EXPECT_EQ(count(b, Verdict::Duplicate), static_cast<std::ptrdiff_t>(n - 1));
    EXPECT_EQ(count(c, Verdict::Duplicate), static_cast<std::ptrdiff_t>(n - 1));
}

// Among many lines of one log naming the copier, those paired already are passed over: each busted
// call takes a free line of its own, the nearest in time (the earlier when as near).
TEST(Adjudication, BustedCallPassesOverPairedLinesOfOneLog) {
    std::vector<Line> x(6, X("1400"));
    x.push_back(X("1406"));
    x.push_back(X("1409"));
    const ContestInput input = MakeContest({{"F1AAA",
                                             kA,
                                             {{"1400", "DL0XX", "001", "005", kX},
                                              {"1403", "DL0XY", "002", "005", kX},
                                              {"1404", "DL0XZ", "003", "005", kX}}},
                                            {"DL0XX", kX, x},
                                            {"OK1ZZZ", kZ, {}}});
    const ContestResult result = Adjudicate(input, TestRules());
    const StationResult& a = StationOf(result, input, "F1AAA");
    EXPECT_EQ(a.qsos[0].verdict, Verdict::Confirmed);
    EXPECT_EQ(result.OtherOf(a.qsos[0])->qso, 0U);
    // 14:03: 14:00's first free line and 14:06 as near; 14:04: 14:06.
    for (const auto& [k, expected] : {std::pair<std::size_t, std::size_t>{1, 1}, {2, 6}}) {
        ASSERT_EQ(a.qsos[k].verdict, Verdict::BustedCall) << k;
        const auto other = result.OtherOf(a.qsos[k]);
        ASSERT_TRUE(other) << k;
        EXPECT_EQ(other->qso, expected) << k;
    }
}

// ---- The reports.

ContestInput ReportedContest() {
    std::vector<Station> stations = ScoredContest();
    stations[0].claimedScore = "100";
    return MakeContest(stations);
}

// Rules whose period leaves out most QSO lines of a band are said at the report's top, with the
// numbers; half the lines out is not most.
TEST(Adjudication, APeriodLeavingOutMostLinesIsSaid) {
    // Runs a contest of one log and hands back its warnings by value, so nothing refers to the
    // temporary contest or result afterwards.
    const auto warnings = [](std::vector<Line> lines) {
        return Adjudicate(MakeContest({Station("F1AAA", kA, std::move(lines))}), TestRules())
            .warnings;
    };
    // 08:00 and 09:00 come before the start at 14:00, so two lines of three are outside. The
    // contest further down has one of two, exactly half, and must give no warning.
    const std::vector<std::string> most =
        warnings({Line("0800", "DL0XX", "001", "001", kX), Line("0900", "OK1ZZZ", "002", "001", kX),
                  Line("1400", "G4AAA", "003", "001", kX)});
    ASSERT_EQ(most.size(), 1U);
    // The whole sentence is compared, with the no-break spaces of French typography, so any change
    // to the wording has to be made here as well.
    EXPECT_EQ(most[0], "Bande 145 MHz du 02/05/2026\u00a0: 2 lignes de QSO sur 3 hors de la "
                       "période des règles «\u00a0Concours d'essai\u00a0» (début 14:00 UTC, "
                       "durée 24:00)\u00a0: ces règles sont-elles celles de ce concours\u00a0?");
    EXPECT_TRUE(
        warnings({Line("0800", "DL0XX", "001", "001", kX), Line("1400", "G4AAA", "002", "001", kX)})
            .empty());
}

// The Czech activity contest's shipped rules on a hand-made contest of 17/05/2026, the third
// Sunday of May, 08:00 to 11:00 UTC with 11:00 inside. Squares: JO70 is the home of OK1AAA and
// OK2BBB, JO71 (ring 1, 3 points) of OK1CCC, JO73 (ring 3: 2 + 1 + 1 + 1 = 5 points) of DL1DDD,
// ranked apart as a foreign station. Each case changes one rule and gives the figures by hand.
struct ActivityCase {
    std::string name;
    // A plain function pointer: the lambdas in the rows convert to it because they capture
    // nothing.
    void (*change)(ContestRules&);
    // Per station: its verdicts in line order, its score, its multipliers, its section, its place.
    std::vector<
        std::tuple<std::string, std::string, std::int64_t, std::int64_t, std::string, std::size_t>>
        stations;
};

// GoogleTest finds this by its name and namespace and prints the case by it. Without it a failure
// would show the raw bytes of the struct.
void PrintTo(const ActivityCase& c, std::ostream* os) {
    *os << c.name;
}

class ActivityContest : public ::testing::TestWithParam<ActivityCase> {};

// The QSO strings leave out what is the same on each line: the date goes in front, and the claimed
// points with the empty fields go behind. The header date is a parameter because one log gives the
// wrong one.
std::string ActivityLog(const std::string& call, const std::string& locator,
                        const std::string& tdate, const std::vector<std::string>& qsos) {
    testing::LogBuilder log;
    log.Key("TName", "OK Activity 2026/05")
        .Key("TDate", tdate)
        .Key("PCall", call)
        .Key("PWWLo", locator)
        .Key("PBand", "144 MHz")
        .Key("PSect", "SO");
    log.HeaderLine("[Remarks]");
    for (const std::string& qso : qsos) {
        log.QsoLine("260517;" + qso + ";0;;;;");
    }
    return log.Text();
}

// Covers the whole way from files to ranking: the shipped rules are loaded, changed by the row,
// used to read four logs from memory, and used again to adjudicate them. The expected figures are
// written by hand in the rows, not computed by the program's own functions.
TEST_P(ActivityContest, FiguresWorkedOutByHand) {
    std::string error;
    std::optional<ContestRules> rules = ShippedRules("ok-activity", error);
    ASSERT_TRUE(rules) << error;
    // Comes before the files are read, since the reading is given the same rules. A change made
    // between reading and judging would reach only half of the work.
    GetParam().change(*rules);
    MemoryFiles files;
    // time;call;mode;sent RST;sent serial;received RST;received serial;;locator
    files.Add("/c/ok1aaa.edi", ActivityLog("OK1AAA", "JO70AA", "20260517;20260517",
                                           {"0800;OK2BBB;1;59;001;59;001;;JO70MM",
                                            "0930;OK1CCC;1;59;002;59;001;;JO71AA",
                                            "0945;OK3EEE;1;59;003;;005;;JO70CC",   // no report
                                            "1100;DL1DDD;1;59;004;59;003;;JO73AA", // last minute
                                            "1101;OK9XYZ;1;59;005;59;001;;JO70AA"}));
    files.Add(
        "/c/ok2bbb.edi",
        ActivityLog("OK2BBB", "JO70MM", "20260517;20260517",
                    {"0800;OK1AAA;1;59;001;59;001;;JO70AA", "1000;DL1DDD;1;59;002;59;002;;JO73AA",
                     "1030;OK1AAA;2;599;003;599;006;;JO70AA"})); // CW: the same station
    // TDate a day early: its QSOs still put it in the contest of the 17th.
    files.Add("/c/ok1ccc.edi", ActivityLog("OK1CCC", "JO71AA", "20260516;20260516",
                                           {"0930;OK1AAA;1;59;001;59;002;;JO70AA",
                                            "0950;OK2BBB;1;59;002;59;004;;JO70MM"}));
    files.Add("/c/dl1ddd.edi", ActivityLog("DL1DDD", "JO73AA", "20260517;20260517",
                                           {"0759;OK1CCC;1;59;001;59;001;;JO71AA", // too early
                                            "1000;OK2BBB;1;59;002;59;002;;JO70MM",
                                            "1100;OK1AAA;1;59;003;59;004;;JO70AA"}));
    ContestReadOptions options;
    // A pointer to the local rules, which therefore have to stay alive and unchanged until the
    // reading is done.
    options.rules = &*rules;
    const ContestInput input = ReadContestFiles(
        {"/c/dl1ddd.edi", "/c/ok1aaa.edi", "/c/ok1ccc.edi", "/c/ok2bbb.edi"}, files, options);
    // A single group although OK1CCC's header says the 16th: its QSO lines are of the 17th, and
    // they decide. The mismatch must show up as one warning and in the log's dateDiffers.
    ASSERT_EQ(input.groups.size(), 1U);
    EXPECT_EQ(input.groups[0].date, "20260517");
    ASSERT_EQ(input.warnings.size(), 1U);
    EXPECT_NE(input.warnings[0].find("ok1ccc.edi (OK1CCC"), std::string::npos) << input.warnings[0];
    const ContestResult result = Adjudicate(input, *rules);
    EXPECT_TRUE(result.warnings.empty());
    for (const auto& [call, verdicts, score, multipliers, section, place] : GetParam().stations) {
        const StationResult& station = StationOf(result, input, call);
        const ContestLog& log = input.logs[station.log];
        // The verdicts of a station are joined into one text with spaces between them, so a row
        // can state them in one string and a failure shows the whole sequence.
        std::string judged;
        for (const AdjudicatedQso& q : station.qsos) {
            judged += (judged.empty() ? "" : " ") + std::string(VerdictCode(q.verdict));
        }
        EXPECT_EQ(judged, verdicts) << call;
        EXPECT_EQ(station.checkedScore, score) << call;
        EXPECT_EQ(station.multipliers, multipliers) << call;
        // The logs say SO. The names expected here come from the reading with the rules, which
        // also put the German station in a section of its own.
        EXPECT_EQ(log.section, section) << call;
        EXPECT_EQ(station.position, place) << call;
        EXPECT_EQ(log.dateDiffers, call == "OK1CCC") << call;
    }
}

// Logs worked on the second Sunday of May, 08:00 to 11:00, are no round of a third-Sunday
// contest: grouped by their TDate, every line is outside the period, and the report says so.
TEST(Adjudication, AMonthlyContestOnAnotherDayIsOutOfPeriod) {
    // Both logs are good in themselves and agree with each other, at 09:00, an hour inside the
    // contest's hours. The day is what is wrong, so the verdict must come from the calendar rule
    // and not from the time.
    std::string error;
    const std::optional<ContestRules> rules = ShippedRules("ok-activity", error);
    ASSERT_TRUE(rules) << error;
    MemoryFiles files;
    const auto log = [](const std::string& call, const std::string& locator,
                        const std::string& other) {
        testing::LogBuilder text;
        text.Key("TName", "OK Activity")
            .Key("TDate", "20260510;20260510")
            .Key("PCall", call)
            .Key("PWWLo", locator)
            .Key("PBand", "144 MHz")
            .Key("PSect", "SO");
        text.HeaderLine("[Remarks]");
        text.QsoLine("260510;0900;" + other + ";1;59;001;59;001;;JO70AA;2;;;;");
        return text.Text();
    };
    files.Add("/c/a.edi", log("OK1AAA", "JO70AA", "OK2BBB"));
    files.Add("/c/b.edi", log("OK2BBB", "JO70AA", "OK1AAA"));
    ContestReadOptions options;
    options.rules = &*rules;
    const ContestInput input = ReadContestFiles({"/c/a.edi", "/c/b.edi"}, files, options);
    ASSERT_EQ(input.groups.size(), 1U);
    // The group keeps the date of the logs. It is not moved to the nearest third Sunday.
    EXPECT_EQ(input.groups[0].date, "20260510");
    const ContestResult result = Adjudicate(input, *rules);
    EXPECT_EQ(result.statistics.Count(Verdict::OutOfPeriod), 2U);
    ASSERT_EQ(result.warnings.size(), 1U);
    EXPECT_NE(result.warnings[0].find("2 lignes de QSO sur 2"), std::string::npos)
        << result.warnings[0];
}

// A row checks the stations it lists and no others, so one left out is not pinned down there. In
// OwnSquareNotCounted DL1DDD loses its own JO73 as well: (5 + 5) × {JO70} = 10.
// IncompleteQsosCounted takes 2 + 3 + 2 + 5 = 12 points by three squares, as OK3EEE brings points
// but no new square.
INSTANTIATE_TEST_SUITE_P(
    ContestRulesFile, ActivityContest,
    ::testing::Values(
        // OK1AAA: 2 + 3 + 5 = 10 points × {JO70, JO71, JO73} = 30. OK2BBB: 2 + 5 = 7 × {JO70,
        // JO73} = 14. OK1CCC: 3 × {JO70, its own JO71} = 6. DL1DDD: 5 + 5 × {JO70, JO73} = 20.
        ActivityCase{"AsShipped",
                     [](ContestRules&) {},
                     {{"OK1AAA", "confirmed confirmed incomplete confirmed out-of-period", 30, 3,
                       "SINGLE-OP", 1},
                      {"OK2BBB", "confirmed confirmed duplicate", 14, 2, "SINGLE-OP", 2},
                      {"OK1CCC", "confirmed not-in-log", 6, 2, "SINGLE-OP", 3},
                      {"DL1DDD", "out-of-period confirmed confirmed", 20, 2, "SINGLE-OP-DX", 1}}},
        // 11:00 outside: OK1AAA 2 + 3 = 5 × {JO70, JO71} = 10; DL1DDD 5 × {JO70, JO73} = 10,
        // ranked first of its own section all the same.
        ActivityCase{
            "EndMinuteOutside",
            [](ContestRules& r) { r.endMinuteInside = false; },
            {{"OK1AAA", "confirmed confirmed incomplete out-of-period out-of-period", 10, 2,
              "SINGLE-OP", 2},
             {"OK2BBB", "confirmed confirmed duplicate", 14, 2, "SINGLE-OP", 1},
             {"OK1CCC", "confirmed not-in-log", 6, 2, "SINGLE-OP", 3},
             {"DL1DDD", "out-of-period confirmed out-of-period", 10, 2, "SINGLE-OP-DX", 1}}},
        // The own square not counted: OK1CCC 3 × {JO70} = 3; the others worked their own.
        ActivityCase{"OwnSquareNotCounted",
                     [](ContestRules& r) { r.ownSquareCounts = false; },
                     {{"OK1AAA", "confirmed confirmed incomplete confirmed out-of-period", 30, 3,
                       "SINGLE-OP", 1},
                      {"OK1CCC", "confirmed not-in-log", 3, 1, "SINGLE-OP", 3},
                      {"DL1DDD", "out-of-period confirmed confirmed", 10, 1, "SINGLE-OP-DX", 1}}},
        // Incomplete QSOs counted: OK1AAA's line with OK3EEE (unique, JO70: 2) scores:
        // 12 × 3 = 36.
        ActivityCase{"IncompleteQsosCounted",
                     [](ContestRules& r) { r.incompleteQsosCount = true; },
                     {{"OK1AAA", "confirmed confirmed unique confirmed out-of-period", 36, 3,
                       "SINGLE-OP", 1}}},
        // No cross-check: OK1CCC's QSO with OK2BBB (JO70, ring 1) counts as written,
        // 3 + 3 = 6 × {JO70, JO71} = 12; and
        // OK1AAA's with OK3EEE stays refused, its report missing.
        ActivityCase{"NoCrossCheck",
                     [](ContestRules& r) { r.crossCheck = false; },
                     {{"OK1AAA", "confirmed confirmed incomplete confirmed out-of-period", 30, 3,
                       "SINGLE-OP", 1},
                      {"OK1CCC", "confirmed confirmed", 12, 2, "SINGLE-OP", 3}}},
        // Only OK calls count: DL1DDD's QSOs with OK stations still count, OK1AAA's and
        // OK2BBB's with DL1DDD are refused: OK1AAA 2 + 3 = 5 × 2 = 10, OK2BBB 2 × 1 = 2, ranked
        // after OK1CCC's 6.
        ActivityCase{"OnlyOkCallsCount",
                     [](ContestRules& r) { r.callPrefixes = {"OK"}; },
                     {{"OK1AAA", "confirmed confirmed incomplete invalid out-of-period", 10, 2,
                       "SINGLE-OP", 1},
                      {"OK1CCC", "confirmed not-in-log", 6, 2, "SINGLE-OP", 2},
                      {"OK2BBB", "confirmed invalid duplicate", 2, 1, "SINGLE-OP", 3},
                      {"DL1DDD", "out-of-period confirmed confirmed", 20, 2, "SINGLE-OP-DX", 1}}}),
    [](const auto& test) { return test.param.name; });

// Reads the written document back with another JSON library, so its syntax is checked along with
// its values. Each band has two lists in ranking order: `results` with the figures of each
// station, and `stations` with the counts and the QSOs that need explaining.
TEST(ContestReport, JsonDocument) {
    const ContestInput input = ReportedContest();
    ContestRules rules = TestRules();
    const ContestResult result = Adjudicate(input, rules);
    std::string text;
    {
        OutputBuffer out([&](std::string_view chunk) { text += chunk; });
        JsonWriter json(out);
        WriteContestJson(json, input, result, rules, "/regles/essai.rules");
    }
    const nlohmann::json doc = nlohmann::json::parse(text);
    EXPECT_EQ(doc["rules"]["name"], "Concours d'essai");
    EXPECT_EQ(doc["rules"]["file"], "/regles/essai.rules");
    // The shared rules do not set it, so this is the default the verdict table relies on when
    // 14:05 is accepted and 14:06 is not.
    EXPECT_EQ(doc["rules"]["toleranceMinutes"], 5);
    const auto& band = doc["bands"].at(0);
    EXPECT_EQ(band["band"], "145 MHz");
    EXPECT_EQ(band["date"], "20260502");
    EXPECT_EQ(band["logs"], 5);
    ASSERT_EQ(band["results"].size(), 5U);
    ASSERT_EQ(band["stations"].size(), 5U);
    const auto& first = band["results"][0];
    EXPECT_EQ(first["call"], "F1AAA");
    EXPECT_EQ(first["position"], 1);
    EXPECT_EQ(first["claimedScore"], 100);
    EXPECT_EQ(first["checklog"], false);
    const auto& station = band["stations"][0];
    EXPECT_EQ(station["call"], "F1AAA");
    EXPECT_EQ(station["counts"]["confirmed"], 2);
    EXPECT_EQ(station["counts"]["busted-locator"], 1);
    EXPECT_EQ(station["counts"]["not-in-log"], 1);
    EXPECT_EQ(station["counts"]["unique"], 1);
    ASSERT_EQ(station["qsos"].size(), 3U); // the confirmed ones are left out
    const auto& bust = station["qsos"][0];
    // The line number counts from the top of the file, header included, so that the operator can
    // find the line in the log.
    EXPECT_EQ(bust["line"], 13);
    EXPECT_EQ(bust["time"], "20260502 1420");
    EXPECT_EQ(bust["call"], "DL0XX");
    EXPECT_EQ(bust["verdict"], "busted-locator");
    EXPECT_EQ(bust["copied"], "JO10AB");
    EXPECT_EQ(bust["expected"], "JO10AA");
    // The partner's line as its own log holds it, so the call is the one DL0XX logged, F1AAA, and
    // not DL0XX's own. DL0XX sent 005 and received 003, the reverse of F1AAA's line.
    EXPECT_EQ(bust["other"]["call"], "F1AAA");
    EXPECT_EQ(bust["other"]["line"], 10);
    EXPECT_EQ(bust["other"]["sentSerial"], "005");
    EXPECT_EQ(bust["other"]["receivedSerial"], "003");
    EXPECT_EQ(bust["other"]["locator"], "JN18DQ");
    // A QSO not in the other log has no line to show, so the key is null.
    EXPECT_TRUE(station["qsos"][1]["other"].is_null());
    EXPECT_EQ(station["qsos"][1]["verdict"], "not-in-log");
    EXPECT_EQ(doc["statistics"]["qsos"], 8);
    EXPECT_EQ(doc["statistics"]["perBand"].size(), 1U);
    EXPECT_EQ(doc["statistics"]["perBand"][0]["confirmed"], 5);
}

// Every file read is listed in path order with what became of it; a log of a band left out is
// listed once, by its note.
TEST(ContestReport, InputsInPathOrder) {
    // The notes are added by hand, as the reading of files would leave them: a kind, a path, a
    // reason and, for a replaced log, the path of the one kept in its place.
    ContestInput input = ReportedContest();
    input.notes.push_back({InputNote::Kind::Replaced, "/concours/A-ancien.edi",
                           "envoi plus ancien du même indicatif", "/concours/F1AAA.edi"});
    input.notes.push_back(
        {InputNote::Kind::Unreadable, "/concours/Z.edi", "Permission non accordée", ""});
    input.notes.push_back(
        {InputNote::Kind::NoBand, "/concours/OK1ZZZ.edi", "bande hors règles", ""});
    // Takes the last index out of the group. The log itself stays in input.logs, so this also
    // checks that a log no group refers to is not listed a second time as kept.
    input.groups[0].logs.pop_back(); // OK1ZZZ's log, left out of its band
    const ContestRules rules = TestRules();
    const ContestResult result = Adjudicate(input, rules);
    std::string text;
    {
        OutputBuffer out([&](std::string_view chunk) { text += chunk; });
        JsonWriter json(out);
        WriteContestJson(json, input, result, rules);
    }
    const nlohmann::json doc = nlohmann::json::parse(text);
    EXPECT_TRUE(doc["rules"]["file"].is_null());
    std::vector<std::string> rows;
    for (const auto& row : doc["inputs"]) {
        rows.push_back(row["file"].get<std::string>() + " " + row["status"].get<std::string>() +
                       " " + (row["call"].is_null() ? "-" : row["call"].get<std::string>()));
    }
    // The replaced file is listed with F1AAA although its note gives no call: the note's last
    // field leads to the log that was kept. The two files without a usable log have a null call,
    // written "-" here.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "/concours/A-ancien.edi replaced F1AAA", "/concours/DL0XX.edi kept DL0XX",
                        "/concours/F1AAA.edi kept F1AAA", "/concours/F1BBB.edi kept F1BBB",
                        "/concours/F1CCC.edi kept F1CCC", "/concours/OK1ZZZ.edi no-band -",
                        "/concours/Z.edi unreadable -"}));
    EXPECT_EQ(doc["inputs"][0]["kept"], "/concours/F1AAA.edi");
    EXPECT_EQ(doc["inputs"][6]["reason"], "Permission non accordée");
    // One log fewer than was read, as the log left out of the group no longer counts for the band.
    EXPECT_EQ(doc["bands"][0]["logs"], 4);
    // OK1ZZZ sent no log that counts: F1AAA's QSO with it is now a QSO with a call without a log.
    EXPECT_EQ(doc["bands"][0]["stations"][0]["qsos"][1]["verdict"], "unique");
}

TEST(ContestReport, CsvAndText) {
    const ContestInput input = ReportedContest();
    const ContestRules rules = TestRules();
    const ContestResult result = Adjudicate(input, rules);
    std::string csv, text;
    {
        OutputBuffer out([&](std::string_view chunk) { csv += chunk; });
        WriteContestCsv(out, input, result);
    }
    {
        OutputBuffer out([&](std::string_view chunk) { text += chunk; });
        WriteContestText(out, input, result, rules);
    }
    const auto firstLineEnd = csv.find('\n');
    ASSERT_NE(firstLineEnd, std::string::npos);
    EXPECT_EQ(csv.substr(0, csv.find(',', 0)), "band");
    // The second line of the table, between the first two line ends: the first station after the
    // column names.
    const std::string row =
        csv.substr(firstLineEnd + 1, csv.find('\n', firstLineEnd + 1) - firstLineEnd - 1);
    // The place and the call must follow the date directly. If ",1,F1AAA," is not found, the whole
    // row is compared and the check fails, with the row in the message.
    EXPECT_EQ(row.substr(0, row.find(",1,F1AAA,")), "145 MHz,20260502");
    EXPECT_NE(row.find(",100,"), std::string::npos);
    // One line of column names and five stations, the last line ended like the others.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 6);

    EXPECT_NE(text.find("F1AAA"), std::string::npos);
    EXPECT_NE(text.find("JO10AB"), std::string::npos);
    EXPECT_NE(text.find("locator erroné"), std::string::npos);
    EXPECT_NE(text.find("absent du journal"), std::string::npos);
    EXPECT_NE(text.find("ligne 13"), std::string::npos);
    // Plurals and dates as the rest of the French writes them.
    EXPECT_NE(text.find("=== 145 MHz, 02/05/2026 : "), std::string::npos) << text;
    // The space in front makes this look for the number 1 alone, since a count such as 21 rightly
    // takes the plural.
    EXPECT_EQ(text.find(" 1 journaux"), std::string::npos);
    EXPECT_NE(text.find("journaux reçus"), std::string::npos);
}

} // namespace
} // namespace torvix
