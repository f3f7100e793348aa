// SPDX-License-Identifier: GPL-3.0-or-later
// One whole load: the panels after each kind of log and each failure, how bytes are shown, and
// the claims check and map page data drawn from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/MemoryFiles.h"
#include <sched.h>

#include "check/ClaimsOutput.h"
#include "check/ContestRules.h"
#include "faults/TempDir.h"
#include "load/ErrorText.h"
#include "load/LoadBands.h"
#include "load/LoadLog.h"
#include "load/MapPage.h"
#include "support/Fixtures.h"
#include "support/MapPageQsos.h"
#include "util/DisplayText.h"

namespace torvix {
namespace {

using Lines = std::vector<std::string>;
using testing::FixturePath;

// The summary of the fixtures' shared header, after the file name and its empty line.
Lines FixtureSummary(const std::string& count, const std::string& place = "Butte de Montmartre",
                     const std::string& club = "REF-75") {
    return {"Nom  : IARU R1 VHF",
            "Date : 06/09/2025 - 07/09/2025",
            "Call : F6KXX",
            "Locator : JN18DQ",
            "Lieu   : " + place + " Paris",
            "Bande  : 144 MHz",
            " --------------------------",
            "Radio Club : " + club,
            "Operateurs : F4ABC;F5XYZ F1AAA",
            "Antennes   : 4 x 9 el.",
            "",
            " Les Contacts : ",
            " --------------------------",
            "Qso Valides : 6",
            "Points  : 1880",
            "Locators Contactes : 4",
            "DXCC Contates : 3",
            " ---------------------------",
            "Meilleur DX : G4RFR en IO80WR a 612 Km.",
            "",
            " ---------------------------",
            "Nombre de Contact : " + count};
}

// The summary of a file whose header gave nothing.
Lines EmptySummary(const std::string& count) {
    return {"Nom  : ",
            "Date : // - //",
            "Call : ",
            "Locator : ",
            "Lieu   :  ",
            "Bande  : ",
            " --------------------------",
            "Radio Club : ",
            "Operateurs :  ",
            "Antennes   : ",
            "",
            " Les Contacts : ",
            " --------------------------",
            "Qso Valides : ",
            "Points  : ",
            "Locators Contactes : ",
            "DXCC Contates : ",
            " ---------------------------",
            "Meilleur DX :  en  a  Km.",
            "",
            " ---------------------------",
            "Nombre de Contact : " + count};
}

Lines WithPath(const std::string& path, const Lines& summary) {
    Lines out{path, ""};
    out.insert(out.end(), summary.begin(), summary.end());
    return out;
}

const Lines kFixtureLocators{"IO80WR", "JN18AB", "JN18EQ", "JO20XA", "JO30OA"};
const Lines kFixtureSquares{"1 x IO80W", "2 x JN18A", "1 x JO20X", "1 x JO30O", "", "Total : 4"};

struct FixtureCase {
    const char* file;
    Lines summary, locators, squares;
};

void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.file;
}

class FixtureLoad : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureLoad, GivesThePanels) {
    const FixtureCase& c = GetParam();
    ProgramData data;
    const std::string path = FixturePath(c.file);
    const LoadResult r = LoadLog(data, path);
    EXPECT_FALSE(r.error.has_value());
    EXPECT_EQ(r.panels.info, WithPath(path, c.summary));
    EXPECT_EQ(r.panels.locators, c.locators);
    EXPECT_EQ(r.panels.squares, c.squares);
}

INSTANTIATE_TEST_SUITE_P(
    Load, FixtureLoad,
    ::testing::Values(
        FixtureCase{"log-crlf.edi", FixtureSummary("6"), kFixtureLocators, kFixtureSquares},
        FixtureCase{"log-lf.edi", FixtureSummary("6"), kFixtureLocators, kFixtureSquares},
        FixtureCase{"log-cr.edi", FixtureSummary("6"), kFixtureLocators, kFixtureSquares},
        FixtureCase{"log-bom-utf8.edi", FixtureSummary("6", "Fourvière"), kFixtureLocators,
                    kFixtureSquares},
        FixtureCase{"log-cp1252.edi", FixtureSummary("6", "Fourvière €", "Radio-Club de l'Étang"),
                    kFixtureLocators, kFixtureSquares},
        // Two QSO lines before the Ctrl-Z; the four declared after it read as empty lines.
        FixtureCase{"log-ctrlz.edi",
                    FixtureSummary("6"),
                    {"", "JN18EQ", "JO30OA"},
                    {"0 x ", "1 x JN18E", "1 x JO30O", "", "Total : 3"}}),
    [](const ::testing::TestParamInfo<FixtureCase>& p) {
        std::string name = p.param.file;
        name = name.substr(0, name.find('.'));
        for (char& ch : name) {
            if (ch == '-') {
                ch = '_';
            }
        }
        return name;
    });

// ---- Failures --------------------------------------------------------------------------------

struct FailureCase {
    const char* what;
    std::string path;
    LoadErrorKind kind;
    std::string message;
    Lines summary; // after the path and its empty line; empty for the conversion error
    Lines squares;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.what;
}

class FailedLoad : public ::testing::TestWithParam<FailureCase> {};

// Every failing load comes after a good one: nothing of the earlier log may remain in any panel.
TEST_P(FailedLoad, ShowsItsBoxAndNothingOfTheEarlierLog) {
    const FailureCase& c = GetParam();
    ProgramData data;
    ASSERT_FALSE(LoadLog(data, FixturePath("log-crlf.edi")).error.has_value());

    const LoadResult r = LoadLog(data, c.path, LoadOptions{","});
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.error->kind, c.kind);
    EXPECT_EQ(r.error->message, c.message);
    EXPECT_EQ(r.panels.info, WithPath(c.path, c.summary));
    EXPECT_TRUE(r.panels.locators.empty());
    EXPECT_EQ(r.panels.squares, c.squares);
}

const Lines kEmptySection{"", "Total : 0"};

INSTANTIATE_TEST_SUITE_P(
    Load, FailedLoad,
    ::testing::Values(
        FailureCase{"missing_file", FixturePath("no-such-log.edi"), LoadErrorKind::Io,
                    "Erreur d'E-S fichier.", EmptySummary("0"), kEmptySection},
        FailureCase{"directory", std::string(TORVIX_TEST_DATA), LoadErrorKind::Io,
                    "Erreur d'E-S fichier.", EmptySummary("0"), kEmptySection},
        FailureCase{"no_section", FixturePath("error-no-section.edi"), LoadErrorKind::NoSection,
                    "Section [QSORecords] introuvable : ce fichier n'est pas un journal EDI "
                    "complet.",
                    FixtureSummary("0"), kEmptySection},
        FailureCase{"too_many", FixturePath("error-too-many.edi"), LoadErrorKind::TooMany,
                    "Le journal déclare 1000001 QSO, au-delà de la limite de 1 000 000 QSO : "
                    "chargement refusé.",
                    FixtureSummary("0"), kEmptySection},
        FailureCase{"conversion",
                    FixturePath("error-count-blank.edi"),
                    LoadErrorKind::Conversion,
                    "'45 ' n'est pas une valeur entière correcte.",
                    {},
                    {}}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.what); });

TEST(Load, ErrorKindNames) {
    EXPECT_EQ(LoadErrorKindName(LoadErrorKind::Io), "io");
    EXPECT_EQ(LoadErrorKindName(LoadErrorKind::Conversion), "conversion");
    EXPECT_EQ(LoadErrorKindName(LoadErrorKind::NoSection), "no-section");
    EXPECT_EQ(LoadErrorKindName(LoadErrorKind::TooMany), "too-many");
}

TEST(Load, ConversionMessageShowsTheCountTextAsText) {
    MemoryFiles files;
    files.Add("latin", "[QSORecords;d\xE9j\xE0]\r\n");
    files.Add("bare", "[QSORecords]\r\n");
    ProgramData data;
    LoadOptions options;
    options.files = &files;
    EXPECT_EQ(LoadLog(data, "latin", options).error->message,
              "'déjà' n'est pas une valeur entière correcte.");
    EXPECT_EQ(LoadLog(data, "bare", options).error->message,
              "'[QSORecords' n'est pas une valeur entière correcte.");
}

// ---- Further loads and options ---------------------------------------------------------------

TEST(Load, ASecondSmallerLogReplacesEverything) {
    MemoryFiles files;
    files.Add("small", "[REG1TEST;1]\nPCall=F1ZZZ\n[QSORecords;1]\n"
                       "250906;1402;DL1ABC;1;59;001;59;012;;JN18;1;;N;N;\n");
    ProgramData data;
    LoadLog(data, FixturePath("log-crlf.edi"));
    LoadOptions options{","};
    options.files = &files;
    const LoadResult r = LoadLog(data, "small", options);
    ASSERT_FALSE(r.error.has_value());
    Lines summary = EmptySummary("1");
    summary[2] = "Call : F1ZZZ";
    EXPECT_EQ(r.panels.info, WithPath("small", summary));
    EXPECT_EQ(r.panels.locators, Lines{"JN18"});
    EXPECT_EQ(r.panels.squares, (Lines{"0,666666666666667 x JN18", "", "Total : 1"}));
}

TEST(Load, LinesCutTo255BytesStayUtf8) {
    // A field of 'a' and two-byte letters: the line's cut at 255 bytes falls inside a letter.
    std::string name = "a";
    for (int i = 0; i < 200; ++i) {
        name += "\xC3\xA9";
    }
    MemoryFiles files;
    files.Add("log", "[REG1TEST;1]\nTName=" + name + "\n[QSORecords;1]\n;;;;;;;;;" + name + ";\n");
    ProgramData data;
    LoadOptions options;
    options.files = &files;
    const LoadResult r = LoadLog(data, "log", options);
    std::string expected = "Nom  : a";
    for (int i = 0; i < 123; ++i) {
        expected += "é";
    }
    EXPECT_EQ(r.panels.info[2], expected); // 7 + 1 + 123 * 2 = 254 bytes: the cut half dropped
    std::string locator = "a";
    for (int i = 0; i < 127; ++i) {
        locator += "é";
    }
    EXPECT_EQ(r.panels.locators, Lines{locator});
    EXPECT_EQ(r.panels.squares.front(), "42.5 x aéé");
}

TEST(DisplayText, Utf8WhenValidOtherwiseWindows1252) {
    struct Case {
        std::string bytes;
        bool mayBeCut;
        std::string shown;
    };
    const Case cases[] = {
        {"JN18DQ", false, "JN18DQ"},
        {"", false, ""},
        {"Fourvi\xC3\xA8re", false, "Fourvière"},
        {"\xF0\x9F\x93\xBB radio", false, "\xF0\x9F\x93\xBB radio"},
        {"Fourvi\xE8re", false, "Fourvière"},
        {"\x80 \x8C \x9F", false, "€ Œ Ÿ"},
        {"\x81\x8D\x8F\x90\x9D", false, "\\u0081\\u008D\\u008F\\u0090\\u009D"},
        {"\xC3(", false, "Ã("},                    // a lead byte without its continuation
        {"\xC0\xAF", false, "À¯"},                 // an overlong form
        {"\xED\xA0\x80", false, "í\xC2\xA0€"},     // a surrogate
        {"\xF4\x90\x80\x80", false, "ô\\u0090€€"}, // above U+10FFFF
        {"caf\xC3\xA9\xC3", true, "café"},         // cut inside the last letter
        {"caf\xC3\xA9\xC3", false, "cafÃ©Ã"},
        {"caf\xE9", true, "caf"}, // at a cut, a last byte that opens a sequence is taken as cut
        {"caf\xE2\x82", true, "caf"},
        {"\xC3(\xC3", true, "Ã(Ã"}, // invalid before the end: Windows-1252 all the same
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayText(c.bytes, c.mayBeCut), c.shown) << c.bytes;
    }
}

// ---- The load's check and map page data --------------------------------------------------------

// tests/data/log-check.edi, worked out by hand from the station JN18DQ: JO30OA 385.7 km (386
// points), JN18EQ 6.1 km (7), IO80WR 390.3 km (391), JN18EQ again flagged duplicate, JN18 not a
// six-character locator, JO20XA 304.1 km (305, claimed 280).
TEST(LoadCheck, ClaimsAgainstTheQsoLines) {
    ProgramData data;
    ASSERT_FALSE(LoadLog(data, FixturePath("log-check.edi")).error);
    ASSERT_NE(data.checked, nullptr);
    const CheckedLog& c = *data.checked;
    EXPECT_EQ(c.locator, "JN18DQ");
    EXPECT_TRUE(c.station.has_value());
    EXPECT_EQ(c.qsos.claimed, "5");
    EXPECT_EQ(c.qsos.computed, 5); // the duplicate does not count
    EXPECT_FALSE(c.qsos.differs);
    EXPECT_EQ(c.squares.claimed, "3");
    EXPECT_EQ(c.squares.computed, 4); // JO30, JN18, IO80, JO20
    EXPECT_TRUE(c.squares.differs);
    EXPECT_EQ(c.points.computed, 386 + 7 + 391 + 305);
    EXPECT_FALSE(c.points.differs);
    ASSERT_TRUE(c.farthest.has_value());
    EXPECT_EQ(c.farthest->call, "G4RFR");
    EXPECT_EQ(c.farthest->locator, "IO80WR");
    EXPECT_NEAR(c.farthest->km, 390.299, 0.001);
    EXPECT_EQ(c.farthest->points, 391);
    EXPECT_FALSE(c.dxDiffers); // claimed 390 km: the whole kilometres
    std::vector<std::size_t> badLocator, badPoints;
    for (std::size_t k = 0; k < c.qsoList.size(); ++k) {
        if (c.qsoList[k].badLocator) {
            badLocator.push_back(c.layout.qsos[k].line);
        }
        if (c.qsoList[k].badPoints) {
            badPoints.push_back(c.layout.qsos[k].line);
            EXPECT_EQ(c.qsoList[k].expectedPoints, 305);
        }
    }
    EXPECT_EQ(badLocator, std::vector<std::size_t>{13});
    EXPECT_EQ(badPoints, std::vector<std::size_t>{14});
}

TEST(LoadCheck, WithoutAUsableStationOrQsos) {
    MemoryFiles files;
    files.Add("nostation", "[REG1TEST;1]\nPWWLo=JN18\nCQSOs=2;1\nCQSOP=10\nCODXC=X;JO20XA;5\n"
                           "[QSORecords;2]\n;;A;;;;;;;JO20XA;5;;;;\n;;B;;;;;;;JN18EQ;7;;;;\n");
    files.Add("badcount", "[REG1TEST;1]\nPWWLo=JN18DQ\n[QSORecords;x]\n");
    LoadOptions options;
    options.files = &files;
    ProgramData data;
    LoadLog(data, "nostation", options);
    ASSERT_NE(data.checked, nullptr);
    const CheckedLog& c = *data.checked;
    EXPECT_FALSE(c.station.has_value());
    EXPECT_EQ(c.qsos.computed, 2);
    EXPECT_FALSE(c.qsos.differs);
    EXPECT_FALSE(c.points.computed.has_value());
    EXPECT_FALSE(c.farthest.has_value());
    for (const CheckedQso& qso : c.qsoList) {
        EXPECT_FALSE(qso.badPoints); // points cannot be checked without the station
    }

    // A count that does not convert: the check reads the log as it is, with no QSO line.
    LoadLog(data, "badcount", options);
    ASSERT_NE(data.checked, nullptr);
    EXPECT_EQ(data.checked->qsos.computed, 0);
    EXPECT_EQ(data.checked->squares.computed, 0);
}

// A log large enough to be checked in stretches side by side: the joined figures must be those
// of one pass in file order.
TEST(LoadCheck, LargeLogsGiveTheSameFiguresInStretches) {
    constexpr std::size_t kLines = 600'000;
    std::string log = "[REG1TEST;1]\nPWWLo=JN18DQ\nCODXC=G4RFR;IO80WR;390\n[QSORecords;600000]\n";
    log.reserve(kLines * 40);
    for (std::size_t k = 0; k < kLines; ++k) {
        const char* locator = k % 7 == 0 ? "JO20XA" : "JN18EQ"; // 305 and 7 points
        const char* points = k % 7 == 0 ? "305" : "7";
        const bool duplicate = k % 1000 == 999;
        if (k == 449'998 || k == 450'000) {
            locator = "IO80WR"; // the farthest, twice, across stretches: the first one counts
            points = "391";
        } else if (k == 123'456) {
            locator = "JN18YY"; // not a valid six-character locator
        } else if (k == 500'000) {
            points = "8"; // wrong points
        }
        // A duplicate works the call of the line before again, with no points.
        log += ";;C" + std::to_string(duplicate ? k - 1 : k) + ";;;;;;;" + locator + ";" +
               (duplicate ? "0" : points) + ";;;;" + (duplicate ? "D" : "") + "\n";
    }
    MemoryFiles files;
    files.Add("big", std::move(log));
    LoadOptions options;
    options.files = &files;
    ProgramData data;
    ASSERT_FALSE(LoadLog(data, "big", options).error);
    ASSERT_NE(data.checked, nullptr);
    const CheckedLog& c = *data.checked;

    std::int64_t counted = 0, points = 0;
    for (std::size_t k = 0; k < kLines; ++k) {
        if (k % 1000 == 999) {
            continue;
        }
        ++counted;
        if (k == 123'456) {
            continue;
        }
        points += (k == 449'998 || k == 450'000) ? 391 : (k % 7 == 0 ? 305 : 7);
    }
    EXPECT_EQ(c.qsos.computed, counted);
    EXPECT_EQ(c.points.computed, points);
    EXPECT_EQ(c.squares.computed, 3); // JO20, JN18, IO80
    ASSERT_TRUE(c.farthest.has_value());
    EXPECT_EQ(c.farthest->call, "C449998");
    EXPECT_TRUE(c.dxDiffers); // the claimed call is another
    std::vector<std::size_t> badLocator, badPoints;
    for (std::size_t k = 0; k < c.qsoList.size(); ++k) {
        if (c.qsoList[k].badLocator) {
            badLocator.push_back(k);
        }
        if (c.qsoList[k].badPoints) {
            badPoints.push_back(k);
        }
    }
    EXPECT_EQ(badLocator, std::vector<std::size_t>{123'456});
    EXPECT_EQ(badPoints, std::vector<std::size_t>{500'000});
}

// Everything a load shows (the panels, the check, the map page's data), computed once on every
// processor the test may use and once on a single one.
struct LoadOutput {
    PanelLines panels;
    std::string check, map;
};

LoadOutput LoadEverything(const FileOpener& files) {
    LoadOptions options;
    options.files = &files;
    ProgramData data;
    LoadOutput out;
    out.panels = LoadLog(data, "big", options).panels;
    OutputBuffer buffer(AppendTo(out.check));
    JsonWriter json(buffer);
    WriteClaimsJson(json, *data.checked, data.lastLoad->codePage.page);
    buffer.Flush();
    out.map = MapPageJson(data);
    return out;
}

TEST(Load, OneThreadAndManyGiveTheSameOutput) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2) {
        GTEST_SKIP() << "one processor: nothing to compare";
    }
    // Enough lines for several stretches, with what makes joining them delicate: the same
    // locators across stretches, long entries sharing their first six bytes with short ones met
    // later and earlier, bad locators and points, duplicates, lines longer than 64 bytes, and the
    // farthest QSO twice.
    constexpr std::size_t kLines = 400'000;
    std::string log = "[REG1TEST;1]\r\nPWWLo=JN18DQ\r\nCQSOs=5;1\r\n[QSORecords;400003]\r\n";
    const char* const locators[] = {"JN18EQ", "JO20XA", "jn18eq", "JN18",     "JN18EQXY",
                                    "IO91WM", "KN16SS", "",       "JN18EQ12", "ZZ99ZZ"};
    const std::string exchange(60, 'x');
    for (std::size_t k = 0; k < kLines; ++k) {
        const std::size_t pick = (k * 7919 + k / 1000) % 10;
        const std::string locator = k % 50'000 == 17 ? "IO80WR" : locators[pick];
        log += "260606;" + std::to_string(1000 + k % 1000) + ";C" + std::to_string(k % 5000) +
               ";1;59;001;59;002;" + (k % 97 == 0 ? exchange : std::string()) + ";" + locator +
               ";" + std::to_string(k % 400) + ";;N;;" + (k % 301 == 0 ? "D" : "") + "\r\n";
    }
    MemoryFiles files;
    files.Add("big", std::move(log));

    const LoadOutput many = LoadEverything(files);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const LoadOutput single = LoadEverything(files);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);

    EXPECT_EQ(many.panels.info, single.panels.info);
    EXPECT_EQ(many.panels.locators, single.panels.locators);
    EXPECT_EQ(many.panels.squares, single.panels.squares);
    EXPECT_EQ(many.check, single.check);
    EXPECT_EQ(many.map, single.map);
    EXPECT_GT(many.panels.locators.size(), 5U); // the log is what it means to be
    EXPECT_NE(many.map.find("\"lines\":[{"), std::string::npos);
}

// A file the system maps is read once, in place; a source in memory is read as it always was.
// Both give the same panels, box, check and map page for the line ends, Ctrl-Z bytes and counts
// that make the QSO table's scan delicate, and for a log large enough for its stretches.
struct MappedCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const MappedCase& c, std::ostream* os) {
    *os << c.name;
}

std::string LargeLogForStretches() {
    // More than the 16 MiB the table's scan shares out, CR line ends, a Ctrl-Z after the lines.
    std::string log = "[REG1TEST;1]\rPWWLo=JN18DQ\r[QSORecords;300000]\r";
    for (std::size_t k = 0; k < 300'000; ++k) {
        log += "260606;" + std::to_string(1000 + k % 1000) + ";C" + std::to_string(k % 7000) +
               ";1;59;001;59;002;" + std::string(k % 13, 'x') + ";JN" +
               std::to_string(10 + k % 80) + "EQ;" + std::to_string(k % 400) + ";;N;;\r";
    }
    return log + "\x1A[REG1TEST;1]\rPCall=F9ZZZ\r";
}

class MappedLoad : public ::testing::TestWithParam<MappedCase> {};

TEST_P(MappedLoad, GivesWhatAReadFileGives) {
    const testing::TempDir dir;
    const std::string path = dir.File("log.edi");
    {
        std::ofstream file(path, std::ios::binary);
        file << GetParam().bytes;
    }
    // The case is what it means to be: the file really is mapped.
    ASSERT_NE(SystemFiles().Open(path)->Map(), nullptr);
    MemoryFiles memory;
    memory.Add(path, GetParam().bytes);
    for (const bool mapPage : {false, true}) {
        SCOPED_TRACE(mapPage ? "with the map page" : "panels and claims");
        const auto load = [&](const FileOpener& files) {
            LoadOptions options;
            options.files = &files;
            options.mapPage = mapPage;
            ProgramData data;
            const LoadResult result = LoadLog(data, path, options);
            std::vector<std::string> out = result.panels.info;
            out.insert(out.end(), result.panels.locators.begin(), result.panels.locators.end());
            out.insert(out.end(), result.panels.squares.begin(), result.panels.squares.end());
            out.push_back(result.error ? result.error->message : "no box");
            std::string check;
            OutputBuffer buffer(AppendTo(check));
            JsonWriter json(buffer);
            WriteClaimsJson(json, *data.checked, data.lastLoad->codePage.page);
            buffer.Flush();
            out.push_back(check);
            out.push_back(MapPageJson(data));
            return out;
        };
        EXPECT_EQ(load(SystemFiles()), load(memory));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Load, MappedLoad,
    ::testing::Values(
        MappedCase{"CrLf", "[REG1TEST;1]\r\nPWWLo=JN18DQ\r\nCQSOs=2;1\r\n[QSORecords;2]\r\n"
                           "260606;1000;F1AB;1;59;001;59;002;;JO20XA;300;;N;;\r\n"
                           "260606;1001;F1AC;1;59;002;59;003;;JN18EQ;7;;N;;\r\n"},
        MappedCase{"CrAloneAndNoLastLineEnd", "[REG1TEST;1]\rPWWLo=JN18DQ\r[QSORecords;2]\r"
                                              "260606;1000;F1AB;1;59;001;59;002;;JO20XA;300;;N;;\r"
                                              "260606;1001;F1AC;1;59;002;59;003;;JN18EQ;7;;N;;"},
        MappedCase{"LfThenCrIsTwoEnds", "[REG1TEST;1]\n\rPWWLo=JN18DQ\n\r[QSORecords;3]\n\r"
                                        "260606;1000;F1AB;1;59;001;59;002;;JO20XA;3;;N;;\n\r"
                                        "260606;1001;F1AC;1;59;002;59;003;;IO80WR;7;;N;;\n\r"},
        MappedCase{"CtrlZInTheQsoLines", "[REG1TEST;1]\nPWWLo=JN18DQ\n[QSORecords;3]\n"
                                         "260606;1000;F1AB;1;59;001;59;002;;JO20XA;300;;N;;\n"
                                         "260606;1001;F1AC;1;59;002;59;003;;JN18\x1A"
                                         "EQ;7;;N;;\n"
                                         "260606;1002;F1AD;1;59;002;59;003;;IO80WR;7;;N;;\n"},
        MappedCase{"CtrlZRightAfterCrThenNotUtf8",
                   "[REG1TEST;1]\r\nPWWLo=JN18DQ\r\n[QSORecords;2]\r\n"
                   "260606;1000;F1AB;1;59;001;59;002;;JO20XA;300;;N;;\r\x1A\n"
                   "PCall=\xC9T\xC9\r\n"},
        MappedCase{"FewerLinesThanDeclaredAndLinesAfterThem",
                   "\xEF\xBB\xBF[REG1TEST;1]\nPWWLo=JN18DQ\n[QSORecords;5]\n"
                   "260606;1000;F1AB;1;59;001;59;002;;JO20XA;300;;N;;\n\n[END;x]\n"},
        MappedCase{"MoreLinesThanDeclared", "[REG1TEST;1]\nPWWLo=JN18DQ\n[QSORecords;1]\n"
                                            "260606;1000;F1AB;1;59;001;59;002;;JO20XA;3;;N;;\n"
                                            "260606;1001;F1AC;1;59;002;59;003;;IO80WR;7;;N;;\n"},
        MappedCase{"CountThatDoesNotConvert", "[REG1TEST;1]\nPCall=F1AB\n[QSORecords;1x]\nx\n"},
        MappedCase{"TooMany", "[REG1TEST;1]\nPCall=F1AB\n[QSORecords;1000001]\nx\n"},
        MappedCase{"NoSection", "[REG1TEST;1]\nPCall=F1AB\nPWWLo=JN18DQ\n"},
        MappedCase{"LargeWithStretches", LargeLogForStretches()}),
    [](const ::testing::TestParamInfo<MappedCase>& c) { return std::string(c.param.name); });

// Opens files as the system does, and cuts each one to `keep` bytes once it is mapped: a logger
// writing the file again while it is loaded.
class CutWhenMapped final : public FileOpener {
public:
    explicit CutWhenMapped(std::size_t keep) : keep_(keep) {}
    std::unique_ptr<ByteSource> Open(const std::string& path) const override {
        class Source final : public ByteSource {
        public:
            Source(std::unique_ptr<ByteSource> file, std::string path, std::size_t keep)
                : file_(std::move(file)), path_(std::move(path)), keep_(keep) {}
            std::size_t Read(char* buffer, std::size_t capacity) override {
                return file_->Read(buffer, capacity);
            }
            std::size_t SizeHint() const override { return file_->SizeHint(); }
            std::shared_ptr<const MappedBytes> Map() override {
                auto mapped = file_->Map();
                std::filesystem::resize_file(path_, keep_);
                return mapped;
            }

        private:
            std::unique_ptr<ByteSource> file_;
            std::string path_;
            std::size_t keep_;
        };
        return std::make_unique<Source>(SystemFiles().Open(path), path, keep_);
    }

private:
    std::size_t keep_;
};

// A file cut short while mapped reads as zeros past its new end, and says so, where an unguarded
// mapping would end the program; the load gives up what it read as a failed read.
TEST(MappedLoad, AFileCutShortWhileMappedIsAFailedRead) {
    const testing::TempDir dir;
    const std::string path = dir.File("log.edi");
    const std::string bytes = LargeLogForStretches();
    ASSERT_GT(bytes.size(), std::size_t{1} << 20);
    const auto write = [&] {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << bytes;
    };

    write();
    {
        const auto mapped = CutWhenMapped(4096).Open(path)->Map();
        ASSERT_NE(mapped, nullptr);
        EXPECT_FALSE(mapped->Cut());
        const std::string_view seen = mapped->Bytes();
        EXPECT_EQ(seen.substr(0, 4096), std::string_view(bytes).substr(0, 4096));
        EXPECT_EQ(seen.find_first_not_of('\0', 8192), std::string_view::npos);
        EXPECT_TRUE(mapped->Cut());
    }
    write();
    {
        // Untouched past the end, a mapping is not cut: the guard answers for its own pages.
        const auto mapped = CutWhenMapped(4096).Open(path)->Map();
        const auto other = SystemFiles().Open(FixturePath("log-check.edi"))->Map();
        ASSERT_NE(other, nullptr);
        EXPECT_NE(other->Bytes().find("[QSORecords"), std::string_view::npos);
        EXPECT_FALSE(mapped->Cut());
        EXPECT_FALSE(other->Cut());
    }

    for (const bool mapPage : {false, true}) {
        SCOPED_TRACE(mapPage ? "with the map page" : "panels and claims");
        write();
        const CutWhenMapped files(bytes.size() / 2);
        LoadOptions options;
        options.files = &files;
        options.mapPage = mapPage;
        ProgramData data;
        const LoadResult result = LoadLog(data, path, options);
        ASSERT_TRUE(result.error.has_value());
        EXPECT_EQ(result.error->kind, LoadErrorKind::Io);
        EXPECT_EQ(result.error->message, kIoErrorText);
        EXPECT_EQ(result.error->reason, "le fichier a raccourci pendant sa lecture");
        EXPECT_EQ(data.checked, nullptr);
        EXPECT_EQ(data.qsos.StoredCount(), 0U);
        EXPECT_EQ(result.panels.locators, Lines{});
    }
    // The same file whole loads as ever.
    write();
    ProgramData data;
    EXPECT_FALSE(LoadLog(data, path).error.has_value());
}

TEST(MapPage, DataOfTheLastLoad) {
    ProgramData data;
    EXPECT_EQ(nlohmann::json::parse(MapPageJson(data)),
              nlohmann::json::parse(R"({"loaded":false})"));

    LoadLog(data, FixturePath("log-check.edi"));
    const nlohmann::json page = nlohmann::json::parse(MapPageJson(data));
    EXPECT_TRUE(page["loaded"].get<bool>());
    EXPECT_EQ(page["file"], FixturePath("log-check.edi"));
    EXPECT_EQ(page["call"], "F6KXX");
    EXPECT_EQ(page["station"]["locator"], "JN18DQ");
    EXPECT_NEAR(page["station"]["lat"].get<double>(), 48.6875, 1e-9);
    EXPECT_NEAR(page["station"]["lon"].get<double>(), 2.2916667, 1e-6);

    // The panels' square tally is the panels' alone: the page takes its squares from the check.
    EXPECT_FALSE(page.contains("squares"));

    // Every line with a valid locator, the duplicate flagged; the farthest is IO80WR.
    const nlohmann::json qsos = testing::MapPageQsos(page);
    ASSERT_EQ(qsos.size(), 5U);
    EXPECT_EQ(qsos[3]["line"], 12);
    EXPECT_TRUE(qsos[3]["duplicate"].get<bool>());
    EXPECT_EQ(qsos[4]["locator"], "JO20XA");
    EXPECT_EQ(qsos[4]["points"], 305);
    EXPECT_EQ(page["farthest"], 2);
    EXPECT_EQ(qsos[2]["call"], "G4RFR");
    // The claims as `torvix-stats check` writes them, and the two faulty lines.
    EXPECT_EQ(page["check"]["claims"]["squares"]["computed"], 4);
    EXPECT_EQ(page["check"]["claims"]["squares"]["key"], "CWWLs");
    EXPECT_TRUE(page["check"]["claims"]["squares"]["differs"].get<bool>());
    EXPECT_TRUE(page["check"]["stationValid"].get<bool>());
    EXPECT_EQ(page["check"]["lines"].size(), 2U);
}

TEST(MapPage, StatisticsAndEachQsosTimeModeAndBearing) {
    const CheckReferences refs =
        LoadCheckReferences(FixturePath("ref-cty.dat"), FixturePath("ref-master.scp"));
    LoadOptions options;
    options.references = &refs;
    ProgramData data;
    LoadLog(data, FixturePath("log-check.edi"), options);
    const nlohmann::json page = nlohmann::json::parse(MapPageJson(data));
    // Four QSOs count; the duplicate of F1AAA and the four-character JN18 are left out.
    const nlohmann::json& stats = page["statistics"];
    EXPECT_EQ(stats["counted"], 4);
    EXPECT_EQ(stats["duplicates"], 1);
    EXPECT_EQ(stats["invalid"], 1);
    EXPECT_EQ(stats["first"], 1757167320); // 2025-09-06 14:02 UTC
    EXPECT_EQ(stats["last"], 1757168400);  // 14:20
    EXPECT_EQ(stats["hours"].size(), 1U);
    EXPECT_EQ(stats["squares"]["count"], 4);
    EXPECT_EQ(stats["countries"]["count"], 4);
    EXPECT_EQ(stats["distance"]["best"][0]["call"], "G4RFR");

    const nlohmann::json qsos = testing::MapPageQsos(page);
    ASSERT_EQ(qsos.size(), 5U);
    EXPECT_EQ(qsos[0]["t"], 1757167320);
    EXPECT_EQ(qsos[0]["mode"], "SSB");
    EXPECT_NEAR(qsos[0]["bearing"].get<double>(), 65.544, 1e-3);  // JN18DQ to JO30OA
    EXPECT_NEAR(qsos[2]["bearing"].get<double>(), 307.228, 1e-3); // to IO80WR
    EXPECT_EQ(qsos[3]["t"], 1757167920);                          // the duplicate, 14:12

    // Without the log check, no statistics.
    options.checkLog = false;
    LoadLog(data, FixturePath("log-check.edi"), options);
    EXPECT_EQ(nlohmann::json::parse(MapPageJson(data))["statistics"], nullptr);
}

// The page's texts of the lines its findings name: a header line and a QSO line as written, a
// line past 255 bytes cut, only the first findings of a code; and each square's first time.
TEST(MapPage, LineTextsOfTheFirstFindingsAndTheSquaresFirstTimes) {
    constexpr int kLines = static_cast<int>(kListedLines) + 3; // past every bound of the page
    std::string log = "[REG1TEST;1]\nPCall=F6KXX\nPWWLo=JN18DQ\nTDate=20250906;20250906\n"
                      "  CWWLs = 9;0;1\n[QSORecords;" +
                      std::to_string(kLines) + "]\n";
    const char* const locators[] = {"JN18EQ", "JN19AA", "JN28AA"};
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) {
        const int minute = 14 * 60 + i;
        std::string call = "F1A";
        call += static_cast<char>('A' + i / 26);
        call += static_cast<char>('A' + i % 26);
        const auto two = [](int n) {
            return std::string(1, static_cast<char>('0' + n / 10)) +
                   static_cast<char>('0' + n % 10);
        };
        const std::string time = two(minute / 60) + two(minute % 60);
        // Every claim of points is 1: one finding of qso.points.differs per line.
        lines.push_back("250906;" + time + ";" + call + ";1;59;" + std::to_string(i + 1) + ";59;" +
                        std::to_string(i + 1) + ";" +
                        (i == 0 ? std::string(300, 'x') : std::string()) + ";" +
                        locators[std::min(i, 2)] + ";1;;;;");
        log += lines.back() + "\n";
    }
    MemoryFiles files;
    files.Add("log", log);
    ProgramData data;
    LoadOptions options;
    options.files = &files;
    LoadLog(data, "log", options);
    const nlohmann::json page = nlohmann::json::parse(MapPageJson(data));

    std::map<std::int64_t, std::string> texts;
    for (const auto& line : page["lineTexts"]) {
        texts[line["line"].get<std::int64_t>()] = line["text"].get<std::string>();
    }
    EXPECT_EQ(texts.at(5), "  CWWLs = 9;0;1");
    EXPECT_EQ(texts.at(7), lines[0].substr(0, 255) + "…");
    EXPECT_EQ(texts.at(8), lines[1]);
    std::vector<std::int64_t> pointsLines;
    for (const auto& f : page["report"]["findings"]) {
        if (f["code"] == "qso.points.differs") {
            pointsLines.push_back(f["line"].get<std::int64_t>());
        }
    }
    // The first kTextsPerCode findings of the code alone, with their lines' texts, and the count
    // of them all.
    ASSERT_EQ(pointsLines.size(), kTextsPerCode);
    EXPECT_EQ(pointsLines.front(), 7);
    EXPECT_EQ(pointsLines.back(), 7 + static_cast<std::int64_t>(kTextsPerCode) - 1);
    EXPECT_TRUE(texts.contains(pointsLines.back()));
    EXPECT_FALSE(texts.contains(pointsLines.back() + 1));
    std::map<std::string, std::int64_t> counts;
    for (const auto& code : page["report"]["codes"]) {
        counts[code["code"].get<std::string>()] = code["count"].get<std::int64_t>();
    }
    EXPECT_EQ(counts.at("qso.points.differs"), kLines);
    EXPECT_EQ(page["report"]["warnings"].get<std::int64_t>() +
                  page["report"]["errors"].get<std::int64_t>() +
                  page["report"]["notes"].get<std::int64_t>(),
              std::accumulate(counts.begin(), counts.end(), std::int64_t{0},
                              [](std::int64_t sum, const auto& c) { return sum + c.second; }));
    // The lines at fault, every one with wrong points: the first kListedLines listed.
    EXPECT_EQ(page["check"]["lineCount"], kLines);
    EXPECT_EQ(page["check"]["lines"].size(), kListedLines);
    EXPECT_EQ(page["check"]["lines"].back()["line"], 7 + static_cast<int>(kListedLines) - 1);

    // JN18, JN19 and JN28, first worked at 14:00, 14:01 and 14:02.
    EXPECT_EQ(page["squareTimes"], nlohmann::json::parse("[1757167200, 1757167260, 1757167320]"));
    EXPECT_EQ(page["statistics"]["squares"]["count"], 3);
}

// The three bands of F6KXX in one contest (tests/data/station-*.edi), worked out by hand: 145 MHz
// two QSOs counted and a duplicate, 386 + 7 points, squares JO30 and JN18; 435 MHz 305 + 1039
// points, JO20 and JN88; 1,3 GHz one QSO of 391 points in IO80.
const std::vector<std::string> kStationBands = {"station-144.edi", "station-432.edi",
                                                "station-1296.edi"};

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(LoadBands, EachBandAsALoadOfItsFileAloneAndTheStationsTotal) {
    const CheckReferences refs =
        LoadCheckReferences(FixturePath("ref-cty.dat"), FixturePath("ref-master.scp"));
    LoadOptions options;
    options.references = &refs;
    std::vector<std::string> paths;
    for (const std::string& name : kStationBands) {
        paths.push_back(FixturePath(name));
    }
    ProgramData data;
    const BandsLoadResult result = LoadBands(data, paths, options);
    ASSERT_FALSE(result.refusal) << *result.refusal;
    const nlohmann::json page = nlohmann::json::parse(MapPageJson(data));
    EXPECT_EQ(page["call"], "F6KXX");
    EXPECT_EQ(page["date"], "20250906");
    ASSERT_EQ(page["bands"].size(), 3U);
    for (std::size_t k = 0; k < paths.size(); ++k) {
        ProgramData alone;
        const LoadResult single = LoadLog(alone, paths[k], options);
        EXPECT_EQ(page["bands"][k], nlohmann::json::parse(MapPageJson(alone))) << paths[k];
        if (k == 0) {
            EXPECT_EQ(result.first.panels.info, single.panels.info);
            EXPECT_EQ(result.first.panels.squares, single.panels.squares);
        }
    }

    const nlohmann::json& table = page["table"];
    EXPECT_EQ(table["station"], "F6KXX");
    ASSERT_EQ(table["bands"].size(), 3U);
    EXPECT_EQ(table["bands"][0]["band"], "145 MHz");
    EXPECT_EQ(table["bands"][0]["points"], 386 + 7);
    EXPECT_EQ(table["bands"][1]["band"], "435 MHz");
    EXPECT_EQ(table["bands"][2]["band"], "1,3 GHz");
    const nlohmann::json& total = table["total"];
    EXPECT_EQ(total["counted"], 5);
    EXPECT_EQ(total["duplicates"], 1);
    EXPECT_EQ(total["points"], 386 + 7 + 305 + 1039 + 391);
    EXPECT_EQ(total["squares"], 5);   // each band's own, added
    EXPECT_EQ(total["countries"], 5); // DL, F, ON, OE, G
    EXPECT_EQ(total["bestDx"]["call"], "OE/DL8MEK/P");

    // A load of one log afterwards is a load of one log again.
    LoadLog(data, paths[1], options);
    EXPECT_FALSE(nlohmann::json::parse(MapPageJson(data)).contains("bands"));
}

// The QSOs out of the rules' period in the station's table: each row's own, only when not zero,
// and the total's. OK1KXX's two bands of the activity contest (tests/data/ok-activity-*.edi),
// judged by the rules naming it: 145 MHz has a QSO at 11:05, after the period, 435 MHz none;
// F6KXX's bands are judged without a period.
TEST(LoadBands, QsosOutOfThePeriodInEachRowAndTheTotal) {
    struct Case {
        std::vector<std::string> logs;
        std::vector<int> outside; // each band's, then the total's; 0: not said
        std::vector<int> counted;
    };
    const Case cases[] = {
        {{"ok-activity-144.edi", "ok-activity-432.edi"}, {1, 0, 1}, {3, 2, 5}},
        {kStationBands, {0, 0, 0, 0}, {2, 2, 1, 5}},
    };
    const std::vector<ContestRules> named = ShippedRulesNamingContests();
    LoadOptions options;
    options.namedRules = named;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logs.front());
        std::vector<std::string> paths;
        for (const std::string& name : c.logs) {
            paths.push_back(FixturePath(name));
        }
        ProgramData data;
        const BandsLoadResult result = LoadBands(data, paths, options);
        ASSERT_FALSE(result.refusal) << *result.refusal;
        const nlohmann::json table = nlohmann::json::parse(MapPageJson(data))["table"];
        ASSERT_EQ(table["bands"].size(), c.logs.size());
        for (std::size_t k = 0; k <= c.logs.size(); ++k) {
            const nlohmann::json& row = k < c.logs.size() ? table["bands"][k] : table["total"];
            EXPECT_EQ(row["counted"], c.counted[k]) << k;
            EXPECT_EQ(row.contains("outOfPeriod"), c.outside[k] != 0) << row.dump();
            EXPECT_EQ(row.value("outOfPeriod", 0), c.outside[k]) << k;
        }
    }
}

TEST(LoadBands, LogsNotOfOneStationAreRefusedAndLeaveTheDataAsItWas) {
    MemoryFiles files;
    const std::string band144 = FileBytes(FixturePath("station-144.edi"));
    const std::string band432 = FileBytes(FixturePath("station-432.edi"));
    const auto changed = [](std::string bytes, const std::string& from, const std::string& to) {
        bytes.replace(bytes.find(from), from.size(), to);
        return bytes;
    };
    files.Add("/logs/f6kxx-144.edi", band144);
    files.Add("/logs/f6kxx-432.edi", band432);
    files.Add("/logs/lower-case.edi", changed(band432, "PCall=F6KXX", "PCall=f6kxx"));
    files.Add("/logs/other-call.edi", changed(band432, "PCall=F6KXX", "PCall=F1ZZZ"));
    files.Add("/logs/other-date.edi", changed(band432, "TDate=20250906", "TDate=20250913"));
    files.Add("/logs/no-date.edi", changed(band432, "TDate=20250906;20250907", "TDate="));
    files.Add("/logs/earlier.edi", FileBytes(FixturePath("log-check.edi")));
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::vector<std::string> said; // the box's lines for the logs; none: taken
    };
    const Case cases[] = {
        {"one station, its call in any case", {"/logs/f6kxx-144.edi", "/logs/lower-case.edi"}, {}},
        {"another call",
         {"/logs/f6kxx-144.edi", "/logs/other-call.edi"},
         {"• f6kxx-144.edi : F6KXX, 06/09/2025, 145 MHz",
          "• other-call.edi : F1ZZZ, 06/09/2025, 435 MHz"}},
        {"another date",
         {"/logs/f6kxx-432.edi", "/logs/f6kxx-144.edi", "/logs/other-date.edi"},
         {"• f6kxx-432.edi : F6KXX, 06/09/2025, 435 MHz",
          "• other-date.edi : F6KXX, 13/09/2025, 435 MHz"}},
        {"no date", {"/logs/f6kxx-144.edi", "/logs/no-date.edi"}, {"date inconnue"}},
        {"one band twice",
         {"/logs/f6kxx-432.edi", "/logs/f6kxx-432.edi"},
         {"• f6kxx-432.edi : F6KXX, 06/09/2025, 435 MHz"}},
        {"a log not read",
         {"/logs/f6kxx-144.edi", "/logs/absent.edi"},
         {"• absent.edi : " + std::string(kIoErrorText)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadOptions options;
        options.files = &files;
        ProgramData data;
        LoadLog(data, "/logs/earlier.edi", options);
        const std::string before = MapPageJson(data);
        const BandsLoadResult result = LoadBands(data, c.paths, options);
        if (c.said.empty()) {
            EXPECT_FALSE(result.refusal);
            EXPECT_EQ(data.bands.size(), c.paths.size());
            continue;
        }
        ASSERT_TRUE(result.refusal);
        EXPECT_TRUE(result.refusal->starts_with("Ces journaux ne sont pas les bandes d'une même "
                                                "station dans un même concours"));
        for (const std::string& line : c.said) {
            EXPECT_NE(result.refusal->find(line), std::string::npos) << *result.refusal;
        }
        EXPECT_TRUE(result.first.panels.info.empty());
        EXPECT_EQ(MapPageJson(data), before);
        EXPECT_TRUE(data.bands.empty());
    }
}

} // namespace
} // namespace torvix
