// SPDX-License-Identifier: GPL-3.0-or-later
// The contest's reports on a small hand-made contest: what other logs hold that a log lacks, the
// loss only against a claim of the same score, files named without their folders, the ODX of
// each station, the countries, and a section that PSect does not name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "check/Callsign.h"
#include "check/CountryTable.h"
#include "contest/Adjudication.h"
#include "contest/ContestReport.h"
#include "geo/Maidenhead.h"
#include "support/CraftedContests.h"
#include "support/Fixtures.h"
#include "support/LogBuilder.h"

namespace torvix {
namespace {

// The constructor takes the path, call, locator, QSOs and an optional section, so that Contest()
// can list its logs as plain braces. The claims are not among its parameters: a test that needs
// some sets them afterwards, as Loss does on logs[0].
struct Log {
    Log(std::string path_, std::string call_, std::string locator_, std::vector<std::string> qsos_,
        std::string section_ = "SINGLE-OP")
        : path(std::move(path_)), call(std::move(call_)), locator(std::move(locator_)),
          qsos(std::move(qsos_)), section(std::move(section_)) {}
    // Given to the reader along with the log's text, and the name by which the reports show the
    // file. The expected rows of the path tests are built from it.
    std::string path;
    std::string call;
    std::string locator;
    std::vector<std::string> qsos; // "HHMM;CALL;sent serial;received serial;locator"
    std::string section;
    std::vector<std::pair<std::string, std::string>> claims; // header keys, as CToSc
};

// Builds one QSO record from the short form of Log::qsos. "1400;DL0XX;001;001;JO50AA" gives
// "260502;1400;DL0XX;1;59;001;59;001;;JO50AA;0;;;;": the date, the mode, both reports and the
// points are fixed, so a case can vary only the five fields. With fewer than five, at() throws;
// any beyond the fifth are dropped.
std::string QsoLine(const std::string& fields) {
    std::vector<std::string> f;
    std::size_t from = 0;
    // The separator's position is assigned in the condition, and the next search starts one past
    // it. Empty fields between two separators are thus kept, and the positions f.at() relies on do
    // not shift.
    for (std::size_t at; (at = fields.find(';', from)) != std::string::npos; from = at + 1) {
        f.push_back(fields.substr(from, at - from));
    }
    // The last field has no separator after it, so the loop leaves it over; here it is the
    // locator.
    f.push_back(fields.substr(from));
    return "260502;" + f.at(0) + ";" + f.at(1) + ";1;59;" + f.at(2) + ";59;" + f.at(3) + ";;" +
           f.at(4) + ";0;;;;";
}

ContestInput Read(const std::vector<Log>& logs) {
    std::vector<testing::ContestFile> files;
    for (const Log& l : logs) {
        testing::LogBuilder text;
        text.Key("TName", "Concours d'essai")
            .Key("TDate", "20260502;20260503")
            .Key("PCall", l.call)
            .Key("PWWLo", l.locator)
            .Key("PBand", "145 MHz")
            .Key("PSect", l.section);
        // The claims are header keys, so they go in before [Remarks] opens another section. Each
        // one pushes the QSO lines down by one; the tests that check line numbers use logs without
        // claims.
        for (const auto& [key, value] : l.claims) {
            text.Key(key, value);
        }
        text.HeaderLine("[Remarks]");
        for (const std::string& qso : l.qsos) {
            text.QsoLine(QsoLine(qso));
        }
        files.push_back({l.path, text.Text()});
    }
    return testing::ReadContestInMemory(files);
}

// F1AAA works DL0XX and OK1ZZZ (both confirm), F6KXX as F6KXX/P (F6KXX's log lacks it) and
// UA3ABC far away (no log: unique). OK1ZZZ works DL0XX, whose log lacks it. F6KXX's PSect names
// no section of the format.
std::vector<Log> Contest() {
    // Two QSOs confirm each other when their fields mirror: F1AAA sends 002 and receives 001 at
    // 1410, OK1ZZZ sends 001 and receives 002. A serial, time or locator changed on one side must
    // be changed on the other too, or the confirmed QSOs the ODX and loss tests count on are lost.
    return {
        {"/concours/f1aaa.edi",
         "F1AAA",
         "JN18DQ",
         {"1400;DL0XX;001;001;JO50AA", "1410;OK1ZZZ;002;001;JO60LA", "1420;F6KXX/P;003;005;JN03TJ",
          "1430;UA3ABC;004;001;KO85UU"}},
        {"/concours/dl0xx.edi", "DL0XX", "JO50AA", {"1400;F1AAA;001;001;JN18DQ"}},
        {"/concours/ok1zzz.edi",
         "OK1ZZZ",
         "JO60LA",
         {"1410;F1AAA;001;002;JN18DQ", "1500;DL0XX;002;007;JO50AA"}},
        {"/concours/sous/f6kxx.edi", "F6KXX", "JN03TJ", {}, "FAMILLE-ÉTÉ"},
    };
}

// The band's name is the same text as the PBand that Read() writes. No multiplier is set here; a
// test that needs one, or another treatment of portable calls, changes its own copy before
// adjudicating.
ContestRules Rules() {
    ContestRules rules;
    rules.name = "Concours d'essai";
    rules.bands.push_back(BandRule{"145 MHz", 14 * 60, 24 * 60, 1});
    return rules;
}

struct Written {
    nlohmann::json json;
    std::string text, csv;
};

// Writes the same result through all three writers, so that a test can compare them. Not every
// option reaches every writer: the JSON gets them all, the text report only the countries, the CSV
// none. A test of fileNamesOnly can therefore look only at the JSON.
Written Write(const ContestInput& input, const ContestResult& result, const ContestRules& rules,
              const ContestJsonOptions& options = {}) {
    Written out;
    std::string json;
    {
        // The inner scope ends the writer and its buffer before the string is parsed, so the
        // document is read only once nothing more can be added to it. The text and CSV blocks
        // likewise end before the strings are returned.
        OutputBuffer buffer([&](std::string_view chunk) { json += chunk; });
        JsonWriter writer(buffer);
        WriteContestJson(writer, input, result, rules, "/regles/essai.rules", {}, options);
    }
    out.json = nlohmann::json::parse(json);
    {
        OutputBuffer buffer([&](std::string_view chunk) { out.text += chunk; });
        WriteContestText(buffer, input, result, rules, {}, {}, ",", options.countries);
    }
    {
        OutputBuffer buffer([&](std::string_view chunk) { out.csv += chunk; });
        WriteContestCsv(buffer, input, result);
    }
    return out;
}

// Looks in the first band only, which is enough as every log of Contest() is on 145 MHz. The
// reference returned points into doc, so the document must outlive its use. ADD_FAILURE is used
// because the fatal assertions cannot stand in a function that returns a value.
const nlohmann::json& StationJson(const nlohmann::json& doc, const std::string& call) {
    for (const nlohmann::json& s : doc["bands"][0]["stations"]) {
        if (s["call"] == call) {
            return s;
        }
    }
    ADD_FAILURE() << "no station " << call;
    return doc;
}

// The same search in the band's ranking rows, which carry the scores, the section and the country;
// StationJson finds the station's own lists instead.
const nlohmann::json& ResultJson(const nlohmann::json& doc, const std::string& call) {
    for (const nlohmann::json& r : doc["bands"][0]["results"]) {
        if (r["call"] == call) {
            return r;
        }
    }
    ADD_FAILURE() << "no result " << call;
    return doc;
}

struct MissingCase {
    const char* name;
    bool portableIsSameStation;
    std::vector<std::string> f6kxx; // the lines of F6KXX's list, as "CALL line text"
    std::vector<std::string> dl0xx;
};

class NotInThisLog : public ::testing::TestWithParam<MissingCase> {};

TEST_P(NotInThisLog, ListsTheOtherSidesLinesThisLogLacks) {
    const MissingCase& c = GetParam();
    const ContestInput input = Read(Contest());
    ContestRules rules = Rules();
    rules.portableIsSameStation = c.portableIsSameStation;
    const ContestResult result = Adjudicate(input, rules);
    const Written out = Write(input, result, rules);
    // Flattens a station's list to "CALL line text", the form of the expected values, so that one
    // comparison checks the other log's call, its line number and the record as written, along
    // with their order.
    const auto lines = [&](const std::string& call) {
        std::vector<std::string> shown;
        for (const nlohmann::json& l : StationJson(out.json, call)["notInThisLog"]) {
            shown.push_back(l["call"].get<std::string>() + " " +
                            std::to_string(l["line"].get<int>()) + " " +
                            l["text"].get<std::string>());
            // rfind from position 0 can match only at the start, so this is a test for a prefix:
            // by default the files keep their whole paths.
            EXPECT_EQ(l["file"].get<std::string>().rfind("/concours/", 0), 0U);
        }
        return shown;
    };
    EXPECT_EQ(lines("F6KXX"), c.f6kxx);
    EXPECT_EQ(lines("DL0XX"), c.dl0xx);
    EXPECT_TRUE(lines("F1AAA").empty());
    EXPECT_TRUE(lines("OK1ZZZ").empty());
    // The text report gives each with the other log's file and line.
    for (const std::string& line : c.dl0xx) {
        // A QSO record holds no space, so the last space of the line is the one before the record,
        // and what follows is the record alone.
        const std::string text = line.substr(line.rfind(' ') + 1);
        EXPECT_NE(out.text.find("    chez OK1ZZZ (/concours/ok1zzz.edi) ligne 11, 20260502 1500"
                                "\u00a0: " +
                                text + "\n"),
                  std::string::npos)
            << out.text;
    }
    // The section's heading is printed when some log has a list to show, and left out otherwise.
    EXPECT_EQ(out.text.find("Absents de ce journal") != std::string::npos,
              !c.f6kxx.empty() || !c.dl0xx.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Suffixes, NotInThisLog,
    ::testing::Values(MissingCase{"PortableIsTheStation",
                                  true,
                                  {"F1AAA 12 260502;1420;F6KXX/P;1;59;003;59;005;;JN03TJ;0;;;;"},
                                  {"OK1ZZZ 11 260502;1500;DL0XX;1;59;002;59;007;;JO50AA;0;;;;"}},
                      // F6KXX/P is then another call, of no log: nothing of F6KXX's.
                      MissingCase{"PortableIsAnotherCall",
                                  false,
                                  {},
                                  {"OK1ZZZ 11 260502;1500;DL0XX;1;59;002;59;007;;JO50AA;0;;;;"}}),
    [](const auto& param) { return std::string(param.param.name); });

struct LossCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> claims;
    bool multiplied;
    std::optional<std::int64_t> claimed; // the claim the checked score is set against
};

class Loss : public ::testing::TestWithParam<LossCase> {};

TEST_P(Loss, IsTakenOnlyFromAClaimOfTheSameScore) {
    const LossCase& c = GetParam();
    std::vector<Log> logs = Contest();
    // logs[0] is F1AAA, the only log with claims. Any loss found in the reports is therefore its
    // own.
    logs[0].claims = c.claims;
    const ContestInput input = Read(logs);
    ContestRules rules = Rules();
    if (c.multiplied) {
        rules.multiplier = Multiplier::Squares;
    }
    const ContestResult result = Adjudicate(input, rules);
    const Written out = Write(input, result, rules);
    const nlohmann::json& row = ResultJson(out.json, "F1AAA");
    const std::int64_t checked = row["checkedScore"].get<std::int64_t>();
    // The checked score must be above zero, or the loss would be 100 % whatever the QSOs gave and
    // the comparison would show little.
    ASSERT_GT(checked, 0);
    const std::size_t at = out.csv.find(",F1AAA,");
    ASSERT_NE(at, std::string::npos) << out.csv;
    // Widens the match to its whole line: back to just after the previous newline, then cut at the
    // next one. If no newline came before, rfind gives npos, and npos + 1 wraps to 0, the start of
    // the text.
    std::string csvRow = out.csv.substr(out.csv.rfind('\n', at) + 1);
    csvRow = csvRow.substr(0, csvRow.find('\n'));
    // position, call, section, claimed QSOs, then the claimed score and after it the loss.
    const auto field = [&csvRow](int n) {
        // Skips n commas, so fields count from 0: in "1,F1AAA,X", field(1) is "F1AAA". For the
        // last field no comma follows, and substr stops at the end of the row. Quotes are not
        // understood, so a value holding a comma would shift the fields after it.
        std::size_t from = 0;
        for (int i = 0; i < n; ++i) {
            from = csvRow.find(',', from) + 1;
        }
        return csvRow.substr(from, csvRow.find(',', from) - from);
    };
    if (c.claimed) {
        // The share of the claim that was lost, in percent, rounded to two decimals. A claim of
        // 5000 checked at 4321 gives 10000 × 679 / 5000 = 1358, then 13.58. A claim below the
        // checked score gives a negative loss, which is expected as it is and not brought up to
        // zero.
        const double lost = std::round(10000.0 * static_cast<double>(*c.claimed - checked) /
                                       static_cast<double>(*c.claimed)) /
                            100.0;
        EXPECT_EQ(row["claimedScore"], *c.claimed);
        EXPECT_DOUBLE_EQ(row["lostPercent"].get<double>(), lost);
        EXPECT_EQ(field(6), std::to_string(*c.claimed));
        char text[32];
        // The CSV is compared as text, so the two decimals must be there even for a round number:
        // 20 is "20.00".
        std::snprintf(text, sizeof text, "%.2f", lost);
        EXPECT_EQ(field(9), text);
    } else {
        // No comparable claim is null in the JSON and an empty field in the CSV, not 0, which
        // would read as a claim of nothing or as a score fully kept.
        EXPECT_TRUE(row["claimedScore"].is_null());
        EXPECT_TRUE(row["lostPercent"].is_null());
        EXPECT_EQ(field(6), "");
        EXPECT_EQ(field(9), "");
        EXPECT_EQ(out.text.find("perte"), std::string::npos) << "no loss in a UBN report";
    }
}

// CToSc is a total and is compared with or without multipliers. CQSOP holds points only, so it
// serves as the claim just when the score is the points alone. A claim of zero counts as none,
// which also keeps the percentage from dividing by zero.
INSTANTIATE_TEST_SUITE_P(
    Claims, Loss,
    ::testing::Values(LossCase{"TotalClaimed", {{"CToSc", "5000"}}, false, 5000},
                      LossCase{"TotalClaimedBelowTheChecked", {{"CToSc", "10"}}, true, 10},
                      LossCase{"PointsClaimedAndNotMultiplied", {{"CQSOP", "3000"}}, false, 3000},
                      // The points alone against points × multipliers: no loss to speak of.
                      LossCase{"PointsClaimedButMultiplied", {{"CQSOP", "3000"}}, true, {}},
                      LossCase{"ZeroClaimed", {{"CToSc", "0"}}, false, {}},
                      LossCase{"NothingClaimed", {}, false, {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ContestReportPaths, APublishedDocumentNamesFilesUnderTheirSharedFolder) {
    ContestInput input = Read(Contest());
    // A note's reason may name another file.
    input.notes.push_back({InputNote::Kind::Unreadable, "/concours/sous/lien.edi",
                           "le même fichier que /concours/f1aaa.edi, atteint par un autre chemin",
                           ""});
    const ContestRules rules = Rules();
    const ContestResult result = Adjudicate(input, rules);
    ContestJsonOptions published;
    // Paths are cut to what follows the folder the inputs share, here /concours:
    // "/concours/sous/f6kxx.edi" becomes "sous/f6kxx.edi". The subfolder stays, so that files of
    // the same name in different folders can be told apart.
    published.fileNamesOnly = true;
    const Written out = Write(input, result, rules, published);
    const std::string dumped = out.json.dump();
    // Searching the whole dumped document catches a folder in any field, free text included. It
    // works on plain text because the JSON library does not escape slashes.
    EXPECT_EQ(dumped.find("/concours"), std::string::npos) << dumped;
    EXPECT_EQ(dumped.find("/regles"), std::string::npos);
    EXPECT_EQ(out.json["rules"]["file"], "essai.rules");
    std::vector<std::string> files;
    for (const nlohmann::json& row : out.json["inputs"]) {
        files.push_back(row["file"]);
    }
    // The rows come in the order of their paths, not in that of Contest(), and the note's file is
    // listed among the logs. That makes it row 4, whose reason is checked next.
    EXPECT_EQ(files, (std::vector<std::string>{"dl0xx.edi", "f1aaa.edi", "ok1zzz.edi",
                                               "sous/f6kxx.edi", "sous/lien.edi"}));
    EXPECT_EQ(out.json["inputs"][4]["reason"],
              "le même fichier que f1aaa.edi, atteint par un autre chemin");
    EXPECT_EQ(StationJson(out.json, "F6KXX")["notInThisLog"][0]["file"], "f1aaa.edi");
    // Without the option, the document is as the command's --json gives it: whole paths.
    EXPECT_EQ(Write(input, result, rules).json["inputs"][0]["file"], "/concours/dl0xx.edi");
}

TEST(ContestReportOdx, EachStationsLongestConfirmedQsoLongestFirst) {
    const ContestInput input = Read(Contest());
    const ContestRules rules = Rules();
    const ContestResult result = Adjudicate(input, rules);
    const Written out = Write(input, result, rules);
    const auto km = [](const char* from, const char* to) {
        // The expected distance comes from the same functions the program offers, between the
        // centres of the two squares, rounded to the nearest kilometre. The optionals are
        // dereferenced unchecked, so only valid locators may be passed.
        return std::llround(DistanceKm(*LocatorCentre(from), *LocatorCentre(to)));
    };
    std::vector<std::string> rows;
    for (const nlohmann::json& odx : out.json["bands"][0]["odx"]) {
        rows.push_back(odx["call"].get<std::string>() + " " + odx["other"].get<std::string>() +
                       " " + std::to_string(odx["km"].get<std::int64_t>()));
    }
    // F1AAA's farther QSOs (UA3ABC, unique; F6KXX/P, not in log) are not confirmed, nor is
    // OK1ZZZ's with DL0XX; F6KXX has no QSO.
    const std::int64_t toOk = km("JN18DQ", "JO60LA"), toDl = km("JO50AA", "JN18DQ");
    // The expected order rests on this: were DL0XX's QSO the longer, its row would come first.
    // F1AAA and OK1ZZZ share one QSO and tie, and F1AAA is expected ahead.
    ASSERT_GT(toOk, toDl);
    EXPECT_EQ(rows, (std::vector<std::string>{"F1AAA OK1ZZZ " + std::to_string(toOk),
                                              "OK1ZZZ F1AAA " + std::to_string(toOk),
                                              "DL0XX F1AAA " + std::to_string(toDl)}));
    EXPECT_NE(out.text.find("\nODX (le plus long QSO confirmé de chaque station)\n"),
              std::string::npos);
    // The distance is set to the right in seven columns: three digits are preceded by four spaces.
    EXPECT_NE(out.text.find("F1AAA        JN18DQ   " +
                            std::string(7 - std::to_string(toOk).size(), ' ') +
                            std::to_string(toOk) + "  OK1ZZZ"),
              std::string::npos)
        << out.text;
}

TEST(ContestReportCountries, EachResultNamesItsCountryFromTheTable) {
    const CheckReferences refs = LoadCheckReferences(testing::FixturePath("ref-cty.dat"),
                                                     testing::FixturePath("ref-master.scp"));
    // Stops here if the table did not load; the null expected for OK1ZZZ would otherwise be met
    // for the wrong reason.
    ASSERT_FALSE(refs.countries.empty()) << refs.countriesNote;
    const ContestInput input = Read(Contest());
    const ContestRules rules = Rules();
    const ContestResult result = Adjudicate(input, rules);
    ContestJsonOptions options;
    options.countries = &refs.countries;
    const Written out = Write(input, result, rules, options);
    // The table of the tests knows no Czech call.
    const std::vector<std::vector<std::string>> expected{{"F1AAA", "France", "F"},
                                                         {"DL0XX", "Fed. Rep. of Germany", "DL"},
                                                         {"F6KXX", "France", "F"},
                                                         {"OK1ZZZ"}};
    // A row with the call alone stands for a station whose country is unknown: both fields must be
    // null.
    for (const std::vector<std::string>& c : expected) {
        const nlohmann::json& row = ResultJson(out.json, c[0]);
        if (c.size() == 1) {
            EXPECT_TRUE(row["country"].is_null()) << c[0];
            EXPECT_TRUE(row["countryPrefix"].is_null()) << c[0];
        } else {
            EXPECT_EQ(row["country"], c[1]) << c[0];
            EXPECT_EQ(row["countryPrefix"], c[2]) << c[0];
        }
    }
    // The text report ranks them by country, then in each section; a call of no known country
    // and the checklogs are left out.
    const auto score = [&out](const char* call) {
        const std::string text =
            std::to_string(ResultJson(out.json, call)["checkedScore"].get<int>());
        // Scores are set to the right in 14 columns, so "4321" gets ten spaces before it.
        return std::string(14 - text.size(), ' ') + text;
    };
    // One match runs from the heading to the blank line, so an extra country or station in between
    // would break it; this is how OK1ZZZ's absence is checked. Both French stations are ranked 1,
    // being in different sections. The section column is 16 characters wide, counted in characters
    // and not bytes: "? FAMILLE-ÉTÉ" is 13 and gets three spaces, though each É takes two bytes in
    // UTF-8.
    EXPECT_NE(out.text.find("\nClassement par pays\n"
                            "  Fed. Rep. of Germany (DL)\n"
                            "      1  DL0XX        SINGLE-OP       " +
                            score("DL0XX") +
                            "\n"
                            "  France (F)\n"
                            "      1  F6KXX        ? FAMILLE-ÉTÉ   " +
                            score("F6KXX") +
                            "\n"
                            "      1  F1AAA        SINGLE-OP       " +
                            score("F1AAA") + "\n\n"),
              std::string::npos)
        << out.text;
    // Without a table, no country.
    EXPECT_TRUE(ResultJson(Write(input, result, rules).json, "F1AAA")["country"].is_null());
}

TEST(ContestReportSections, ASectionPsectDoesNotNameIsShownAsWritten) {
    const ContestInput input = Read(Contest());
    const ContestRules rules = Rules();
    const ContestResult result = Adjudicate(input, rules);
    const Written out = Write(input, result, rules);
    const nlohmann::json& row = ResultJson(out.json, "F6KXX");
    // The two fields keep apart what was recognised and what was written: section is empty, psect
    // holds the log's own text. The text report has one column for both and marks the unrecognised
    // one with "?".
    EXPECT_EQ(row["section"], "");
    EXPECT_EQ(row["psect"], "FAMILLE-ÉTÉ");
    EXPECT_NE(out.text.find("  F6KXX        ? FAMILLE-ÉTÉ   "), std::string::npos) << out.text;
}

} // namespace
} // namespace torvix
