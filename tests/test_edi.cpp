// SPDX-License-Identifier: GPL-3.0-or-later
// Reading one log: the line model, the header key lookup and shaping, the count conversion and
// the QSO section reader.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "edi/Fields.h"
#include "edi/FileAccess.h"
#include "edi/IniFile.h"
#include "edi/LogHeaderSummary.h"
#include "edi/QsoTable.h"
#include "edi/StrToInt.h"
#include "edi/TextLineReader.h"
#include "faults/TempDir.h"
#include "support/Fixtures.h"
#include "support/MemoryFiles.h"

namespace torvix {
namespace {

// TakeField gives the text before the first ';' and DropField the text after it. With no ';'
// nothing is taken and the whole text stays: "abc" gives "" and "abc". A caller thus cannot take a
// last, unterminated piece with TakeField; it must use what DropField leaves.
TEST(Fields, TakeAndDropStopAtTheFirstSeparator) {
    struct Case {
        std::string_view s, take, drop;
    };
    for (const Case& c : {Case{"a;b;c", "a", "b;c"}, Case{";x", "", "x"}, Case{"abc", "", "abc"},
                          Case{"", "", ""}, Case{"a;", "a", ""}}) {
        EXPECT_EQ(TakeField(c.s), c.take) << c.s;
        EXPECT_EQ(DropField(c.s), c.drop) << c.s;
    }
}

// ---- Line model ------------------------------------------------------------------------------

struct LineCase {
    const char* name;
    // A std::string rather than a C string, because one case holds a NUL byte that would end a C
    // string early.
    std::string bytes;
    std::vector<std::string> lines;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase. Without it a failure would print the raw bytes of the struct instead of the case's
// name.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class LineModel : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineModel, SplitsAsExpectedWhateverTheReadSizes) {
    const LineCase& c = GetParam();
    // Reads of 1 byte, of a few bytes and of a whole buffer, and a buffer smaller than a line.
    for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
        // A 2-byte buffer splits a CR LF across two fills: "a\r\nbb\r\n" comes as "a\r", then
        // "\nb". The reader has to remember the CR, or the LF would count as a second line end and
        // give an empty line.
        for (const std::size_t chunk : {std::size_t{2}, std::size_t{65536}}) {
            MemoryFiles files(step);
            files.Add("f", c.bytes);
            const auto source = files.Open("f");
            TextLineReader reader(*source, chunk);
            std::vector<std::string> got;
            std::string_view line;
            while (reader.NextLine(line)) {
                // The line is copied, so the comparison below does not depend on how long the view
                // stays valid once the next line is read.
                got.emplace_back(line);
            }
            EXPECT_EQ(got, c.lines) << "step " << step << ", chunk " << chunk;
            // This matters most after a Ctrl-Z, where bytes are still left in the source: in
            // "a\r\n\x1a" "b\r\n" a second call must not go on and give "b".
            EXPECT_FALSE(reader.NextLine(line)) << "the end stays the end";
        }
    }
}

// CR LF is one line end, while a lone CR or LF is one each, so LF CR makes two and leaves an empty
// line between them. Ctrl-Z (0x1A) ends the text: what stands before it on its line is still given
// ("ab"), but no empty line is given when it comes first on a line. The literals are split after
// \x1a because a following "b" or "c" would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Edi, LineModel,
    ::testing::Values(
        LineCase{"CrLf", "a\r\nbb\r\n", {"a", "bb"}}, LineCase{"Lf", "a\nbb\n", {"a", "bb"}},
        LineCase{"Cr", "a\rbb\r", {"a", "bb"}},
        LineCase{"Mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        LineCase{"LfCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
        LineCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
        LineCase{"EmptyLinesKept", "\r\n\r\nx\r\n", {"", "", "x"}},
        LineCase{"NoFinalLineEnd", "a\r\nlast", {"a", "last"}}, LineCase{"Empty", "", {}},
        LineCase{"CtrlZBetweenLines",
                 "a\r\n\x1a"
                 "b\r\n",
                 {"a"}},
        LineCase{"CtrlZInsideALine",
                 "ab\x1a"
                 "cd\r\ne",
                 {"ab"}},
        LineCase{"CtrlZFirst",
                 "\x1a"
                 "abc",
                 {}},
        LineCase{"NulIsOrdinary", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
        LineCase{"LongLine", std::string(100000, 'x') + "\ny", {std::string(100000, 'x'), "y"}}),
    [](const ::testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

// Passing over lines to the next one that starts with a byte must find exactly the lines that
// splitting every line would, on hand-made and on random inputs, across buffer and read sizes.
TEST(LineModel, NextLineStartingWithAgreesWithNextLine) {
    // A bracket counts only as the first byte after blanks: "a[b" is passed over, while "  [d" is
    // found and comes back with its blanks. "[after" stands behind a Ctrl-Z, so it must not be
    // found. The lines of 70000 bytes span thousands of 8-byte buffers, one of them made of
    // brackets alone.
    std::vector<std::string> inputs = {
        "a[b\n[c\n  [d\r\n\t[e\rx\n[",
        "[first\r\nq\x1a[after",
        "ab\r\n[cd\r\n",
        std::string(70000, 'x') + "\n [long\n" + std::string(70000, '[') + "\r",
        "  \n[\r\n[\r\r\n[",
        "",
        "no bracket at all\n",
    };
    // The seed is fixed and the standard defines the generator's sequence, so each run tries the
    // same inputs and a failure can be repeated.
    std::mt19937 rng(7);
    const std::string alphabet = "[ \t\r\na\x1a";
    for (int i = 0; i < 2000; ++i) {
        std::string bytes(static_cast<std::size_t>(rng() % 40), ' ');
        for (char& c : bytes) {
            // Ctrl-Z is the last character of the alphabet, and only one input in ten may draw it.
            // As it ends the text, drawing it everywhere would leave much of the random bytes
            // unread.
            c = alphabet[rng() % (i % 10 == 0 ? alphabet.size() : alphabet.size() - 1)];
        }
        inputs.push_back(std::move(bytes));
    }
    for (const std::string& bytes : inputs) {
        for (const std::size_t step : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 20}) {
            if (step == 1 && bytes.size() > 1000) {
                continue; // the long lines cross every buffer size with larger reads too
            }
            MemoryFiles files(step);
            files.Add("f", bytes);
            std::vector<std::string> expected;
            {
                const auto source = files.Open("f");
                // With a buffer of 8 bytes even the random inputs, at most 39 bytes long, run over
                // its edges.
                TextLineReader reader(*source, 8);
                std::string_view line;
                while (reader.NextLine(line)) {
                    // This is the rule under test, written out the slow way: split every line,
                    // skip spaces and tabs, look at the next byte. A line that is empty or all
                    // blanks gives npos and is left out.
                    const auto at = line.find_first_not_of(" \t");
                    if (at != std::string_view::npos && line[at] == '[') {
                        expected.emplace_back(line);
                    }
                }
            }
            const auto source = files.Open("f");
            TextLineReader reader(*source, 8);
            std::vector<std::string> got;
            std::string_view line;
            while (reader.NextLineStartingWith('[', line)) {
                got.emplace_back(line);
            }
            // ASSERT rather than EXPECT, so that one broken rule stops at its first input instead
            // of reporting thousands. PrintToString shows the control characters of that input as
            // escapes.
            ASSERT_EQ(got, expected)
                << "step " << step << " input " << ::testing::PrintToString(bytes);
        }
    }
}

// ---- Key lookup ------------------------------------------------------------------------------

TEST(IniFile, FindsKeysOfTheSectionOnly) {
    // Reads of 5 bytes make section names, keys and values fall across several reads.
    MemoryFiles files(5);
    // The section comes back as "[reg1test;1]", so section names match in any case. Its lines
    // count as more of the same section: PAdr1 is found there, but its TName loses to the TNAME
    // given earlier.
    files.Add("log", "\xEF\xBB\xBF[REG1TEST;1]\r\n"
                     "TNAME=Coupe\r\n"
                     "  pcall  =  F6KXX  \r\n"
                     "PClub=\"REF 75\"\r\n"
                     "; PBand=comment\r\n"
                     "PWWLo=JN18DQ\r\n"
                     "PWWLo=JN18AA\r\n"
                     "NoEquals\r\n"
                     "[Remarks]\r\n"
                     "PBand=not here\r\n"
                     "[reg1test;1]\n"
                     "PAdr1=second part\n"
                     "TName=ignored\n"
                     "[QSORecords;1]\r\n"
                     "SAnte=in QSO section\r\n");
    const IniFile ini("log", files);
    const auto read = [&](std::string_view key) { return ini.ReadString("REG1TEST;1", key); };
    EXPECT_EQ(read("Tname"), "Coupe");       // key case ignored; BOM skipped
    EXPECT_EQ(read("PCall"), "F6KXX");       // blanks around key and value ignored
    EXPECT_EQ(read("PClub"), "REF 75");      // one pair of quotes removed
    EXPECT_EQ(read("PWWLo"), "JN18DQ");      // first occurrence wins
    EXPECT_EQ(read("PBand"), "");            // comment line, and another section
    EXPECT_EQ(read("PAdr1"), "second part"); // a section given twice; LF line ends
    EXPECT_EQ(read("SAnte"), "");            // a key of the QSO section
    EXPECT_EQ(read("Missing"), "");
    EXPECT_EQ(ini.ReadString("REG1TEST", "TName"), ""); // section matched whole, ';' included
}

// Opening a file that is not there must not throw: the constructor succeeds and each lookup gives
// the default, which is empty when the caller names none.
TEST(IniFile, MissingOrUnreadableFileGivesTheDefault) {
    MemoryFiles files;
    const IniFile ini("absent", files);
    EXPECT_EQ(ini.ReadString("REG1TEST;1", "TName"), "");
    EXPECT_EQ(ini.ReadString("REG1TEST;1", "TName", "dflt"), "dflt");
}

// The limit counts the bytes of the value alone: "CODXC=" is not part of the 2047, and the rest of
// the long value is dropped without an error.
TEST(IniFile, ValueIsCutAt2047Bytes) {
    MemoryFiles files;
    files.Add("log", "[REG1TEST;1]\nCODXC=" + std::string(3000, 'v') + "\n");
    EXPECT_EQ(IniFile("log", files).ReadString("REG1TEST;1", "CODXC"), std::string(2047, 'v'));
}

// ---- Header summary --------------------------------------------------------------------------

LogHeaderSummary HeaderOf(const std::string& keys) {
    MemoryFiles files;
    files.Add("log", "[REG1TEST;1]\r\n" + keys + "[QSORecords;0]\r\n");
    LogHeaderSummary summary;
    summary.call = "previous load"; // every field is overwritten
    ReadHeader("log", summary, files);
    return summary;
}

// The date is cut at fixed positions, year from the first four characters, month from the next
// two, day from what is left. A short "2023050" therefore gives day "0", and an empty date leaves
// just the slashes. Unlike a field taken with TakeField, a first date with no ';' after it is
// kept.
TEST(HeaderShaping, Dates) {
    struct Case {
        std::string_view tdate, shaped;
    };
    for (const Case& c : {Case{"20230506;20230507", "06/05/2023 - 07/05/2023"}, Case{"", "// - //"},
                          Case{"20230506", "06/05/2023 - //"}, Case{"2023050", "0/05/2023 - //"},
                          Case{"20230506;2023051", "06/05/2023 - 1/05/2023"},
                          Case{"20230506;20230507;x", "06/05/2023 - 07/05/2023"}}) {
        EXPECT_EQ(ShapeContestDates(c.tdate), c.shaped) << c.tdate;
    }
}

// Call and locator are each taken up to a ';', and the rest is the distance. So "642" has no call
// or locator and falls through to the distance, "A;B" gives call A and distance B, and in
// "A;B;C;D" the rest "C;D" stays whole.
TEST(HeaderShaping, BestDx) {
    struct Case {
        std::string_view codxc, shaped;
    };
    for (const Case& c : {Case{"G4ABC;JN18DQ;642", "G4ABC en JN18DQ a 642 Km."},
                          Case{"642", " en  a 642 Km."}, Case{"", " en  a  Km."},
                          Case{"A;B;C;D", "A en B a C;D Km."}, Case{"A;B", "A en  a B Km."}}) {
        EXPECT_EQ(ShapeBestDx(c.codxc), c.shaped) << c.codxc;
    }
}

// CQSOs, CWWLs and CDXCs keep only what stands before their first ';', so "50;0;1" gives "50",
// while CToSc is taken whole. The two address lines and the two operator lines are joined with one
// blank.
TEST(HeaderShaping, EveryFieldFromItsKeys) {
    const LogHeaderSummary h =
        HeaderOf("TName=Coupe\r\nTDate=20230506;20230507\r\nPCall=F6KXX\r\n"
                 "PWWLo=JN18DQ\r\nPAdr1=Rue\r\nPAdr2=Paris\r\nPBand=432 MHz\r\n"
                 "PClub=REF\r\nMOpe1=F1A\r\nMOpe2=F1B\r\nSAnte=Yagi\r\n"
                 "CQSOs=412;1\r\nCWWLs=50;0;1\r\nCDXCs=7;0;1\r\n"
                 "CToSc=12345\r\nCODXC=G4ABC;IO91WM;642\r\n");
    EXPECT_EQ(h.contestName, "Coupe");
    EXPECT_EQ(h.contestDates, "06/05/2023 - 07/05/2023");
    EXPECT_EQ(h.call, "F6KXX");
    EXPECT_EQ(h.ownLocator, "JN18DQ");
    EXPECT_EQ(h.place, "Rue Paris");
    EXPECT_EQ(h.band, "432 MHz");
    EXPECT_EQ(h.club, "REF");
    EXPECT_EQ(h.operators, "F1A F1B");
    EXPECT_EQ(h.antennas, "Yagi");
    EXPECT_EQ(h.validQsos, "412");
    EXPECT_EQ(h.locatorsClaimed, "50");
    EXPECT_EQ(h.dxccClaimed, "7");
    EXPECT_EQ(h.totalPoints, "12345");
    EXPECT_EQ(h.bestDx, "G4ABC en IO91WM a 642 Km.");
}

TEST(HeaderShaping, MissingKeysLeaveOnlyTheFixedShapes) {
    const LogHeaderSummary h = HeaderOf("PAdr1=Rue\r\nMOpe2=F1B\r\nCQSOs=412\r\n");
    // HeaderOf had put "previous load" here, so an empty call shows that a missing key clears the
    // field and nothing of an earlier log remains.
    EXPECT_EQ(h.call, "");
    EXPECT_EQ(h.contestDates, "// - //");
    EXPECT_EQ(h.place, "Rue ");
    // The joining blank is there even when one side is missing, as in "Rue " above.
    EXPECT_EQ(h.operators, " F1B");
    EXPECT_EQ(h.validQsos, ""); // no ';' in the value
    EXPECT_EQ(h.bestDx, " en  a  Km.");
}

TEST(HeaderShaping, FieldsAreCutTo255Bytes) {
    const LogHeaderSummary h =
        HeaderOf("TName=" + std::string(300, 'n') + "\r\nPAdr1=" + std::string(254, 'a') +
                 "\r\nPAdr2=bcd\r\nCODXC=" + std::string(250, 'c') + ";JN18DQ;9\r\n");
    EXPECT_EQ(h.contestName, std::string(255, 'n'));
    // The cut comes after the parts are joined: 254 bytes and the blank make 255, so nothing of
    // PAdr2 remains.
    EXPECT_EQ(h.place, std::string(254, 'a') + " ");
    // 250 bytes of call, 4 of " en " and one of the locator make 255. The distance and the "Km."
    // are lost.
    EXPECT_EQ(h.bestDx, std::string(250, 'c') + " en J");
}

// ---- Count conversion ------------------------------------------------------------------------

TEST(StrToInt32, ConvertsLikeTheCountTextExpects) {
    struct Case {
        std::string_view text;
        std::optional<std::int32_t> value;
    };
    const Case cases[] = {
        {"45", 45},
        {"  45", 45},
        {"+7", 7},
        {"-2", -2},
        {"007", 7},
        {"0", 0},
        {"$1F", 31},
        {"x1f", 31},
        {"X10", 16},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$FFFFFFFF", -1},
        {"$7FFFFFFF", 2147483647},
        {"$00000000FF", 255},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"45 ", {}},
        {"", {}},
        {" ", {}},
        {"4 5", {}},
        {"45x", {}},
        {"+", {}},
        {"-", {}},
        {"--1", {}},
        {"-$1", {}},
        {"+0x1", {}},
        {"$", {}},
        {"0x", {}},
        {"$100000000", {}},
        {"$G", {}},
        {"2147483648", {}},
        {"-2147483649", {}},
        {"99999999999999999999", {}},
        {"\t45", {}},
        {"1.5", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrToInt32(c.text), c.value) << '"' << c.text << '"';
    }
}

// ---- QSO section -----------------------------------------------------------------------------

QsoTable ReadSection(const std::string& bytes) {
    MemoryFiles files(7);
    files.Add("log", bytes);
    QsoTable table;
    ReadQsoSection("log", table, files);
    return table;
}

// The declared count decides where reading stops: the fourth line, EXTRA, is well formed but lies
// beyond the 3 declared.
TEST(QsoSection, ReadsTheDeclaredNumberOfLines) {
    const QsoTable t = ReadSection("[REG1TEST;1]\r\nTName=x\r\n[QSORecords;3]\r\n"
                                   "250906;1402;DL1ABC;1;59;001;59;012;;JO30OA;412;;N;N;\r\n"
                                   "250906;1405;F1AAA;1;59;002;59;044;;JN18EQ;12;;N;N;\r\n"
                                   "250906;1410;G4RFR;1;59;003;59;101;;IO80WR;612;;N;N;\r\n"
                                   "250906;1412;EXTRA;1;59;004;59;045;;JN18AA;12;;N;N;\r\n");
    EXPECT_EQ(t.DeclaredCount(), 3);
    ASSERT_EQ(t.StoredCount(), 3U);
    EXPECT_EQ(t.Record(0).date(), "250906");
    EXPECT_EQ(t.Record(0).time(), "1402");
    EXPECT_EQ(t.Record(0).call(), "DL1ABC");
    EXPECT_EQ(t.Record(0).locator(), "JO30OA");
    EXPECT_EQ(t.Record(2).locator(), "IO80WR");
}

// The declared count stays 5 though two lines are stored. Record may be asked for the indexes
// between the two and gives an empty record, so a loop over the declared count needs no check of
// its own.
TEST(QsoSection, FewerLinesThanDeclaredGiveEmptyRecords) {
    const QsoTable t = ReadSection("[QSORecords;5]\na;b;c;;;;;;;JN18AA;\nd;e;f;;;;;;;JN18AB;\n");
    EXPECT_EQ(t.DeclaredCount(), 5);
    EXPECT_EQ(t.Record(1).locator(), "JN18AB");
    for (std::size_t k = 2; k < 5; ++k) {
        const QsoRecord r = t.Record(k);
        EXPECT_TRUE(r.date().empty() && r.time().empty() && r.call().empty() &&
                    r.locator().empty());
    }
}

TEST(QsoSection, FieldsAreTakenOnlyWhenASeparatorFollows) {
    struct Case {
        std::string line;
        std::string_view date, time, call, locator, points, duplicate;
    };
    const std::string exchange(70, 'x'); // pushes the tenth ';' past the first 64 bytes
    // Fields 1 to 14 need a ';' behind them: in the first case "11" is the eleventh field but ends
    // the line, so points is empty. In "a;b;c;d;e;f;g;h;i;j;k;l" the k has its ';' and is taken,
    // the l is not.
    const Case cases[] = {
        {"d;t;c;4;5;6;7;8;9;LOC;11", "d", "t", "c", "LOC", "", ""},
        {"d;t;c;4;5;6;7;8;9;LOC", "d", "t", "c", "", "", ""}, // nine ';': no tenth field
        {"d;t;c", "d", "t", "", "", "", ""},
        {"no separator", "", "", "", "", "", ""},
        {"", "", "", "", "", "", ""},
        {";;;;;;;;;;", "", "", "", "", "", ""},
        {"a;b;c;d;e;f;g;h;i;j;k;l", "a", "b", "c", "j", "k", ""},
        // Field 15, the last, runs to the end of the line or to a ';' after it.
        {"d;t;c;4;5;6;7;8;9;LOC;412;;N;N;D", "d", "t", "c", "LOC", "412", "D"},
        {"d;t;c;4;5;6;7;8;9;LOC;412;;N;N;", "d", "t", "c", "LOC", "412", ""},
        {"d;t;c;4;5;6;7;8;9;LOC;412;;N;N;D;extra", "d", "t", "c", "LOC", "412", "D"},
        {"d;t;c;4;5;6;7;8;9;LOC;412;;N", "d", "t", "c", "LOC", "412", ""},
        {"d;t;c;4;5;6;7;8;" + exchange + ";LOC;9;;N;N;D", "d", "t", "c", "LOC", "9", "D"},
    };
    for (const Case& c : cases) {
        QsoRecord r;
        // Only the split fields are set, not the record's line, so the accessors below must work
        // from the fields alone.
        r.fields = SplitQsoLine(c.line);
        for (std::size_t k = 1; k <= kQsoFieldCount; ++k) {
            // There are two ways to a field, looking for one in the line and splitting the whole
            // line once. They must agree on every field number, counted from 1, or callers would
            // see different values for the same log.
            EXPECT_EQ(QsoField(c.line, k), r.Field(k)) << c.line << " field " << k;
        }
        EXPECT_EQ(r.date(), c.date) << c.line;
        EXPECT_EQ(r.time(), c.time) << c.line;
        EXPECT_EQ(r.call(), c.call) << c.line;
        EXPECT_EQ(r.locator(), c.locator) << c.line;
        EXPECT_EQ(r.points(), c.points) << c.line;
        EXPECT_EQ(r.duplicate(), c.duplicate) << c.line;
    }
}

TEST(QsoSection, LinesComeBackAsStoredWhateverTheirSizes) {
    // Short lines, an empty one, and fields of 128 bytes and more that push the separators past
    // the first 64 bytes of the line.
    const std::string longCall(200, 'C');
    const std::string longLocator(300, 'L');
    const std::vector<std::string> lines = {
        "250906;1402;DL1ABC;1;59;001;59;012;;JO30OA;412;;N;N;D",
        "",
        "d;t;" + longCall + ";;;;;;;" + longLocator + ";p;;;;flag",
        "250906;1405;F1AAA;1;59;002;59;044;;JN18EQ;12;;N;N;",
    };
    QsoTable table;
    // The argument is the file line number of the first stored line, so record k has line number 7
    // + k.
    table.Clear(7);
    for (int round = 0; round < 10; ++round) {
        for (const std::string& line : lines) {
            table.AppendLine(line);
        }
    }
    ASSERT_EQ(table.StoredCount(), 40U);
    for (std::size_t k = 0; k < table.StoredCount(); ++k) {
        const QsoRecord got = table.Record(k);
        EXPECT_EQ(got.line, lines[k % lines.size()]) << k;
        EXPECT_EQ(got.lineNumber, 7 + k);
        EXPECT_EQ(got.fields, SplitQsoLine(lines[k % lines.size()])) << k;
    }
    EXPECT_EQ(table.Record(2).call(), longCall);
    EXPECT_EQ(table.Record(2).locator(), longLocator);
    EXPECT_EQ(table.Record(2).duplicate(), "flag");
    // The index just past the 40 stored lines gives an empty record rather than a failure.
    EXPECT_TRUE(table.Record(40).line.empty());
}

TEST(QsoSection, KnowsTheLineNumberOfTheFirstQsoLine) {
    // Line ends of every kind before the section line: it is line 5 here.
    const QsoTable t =
        ReadSection("[REG1TEST;1]\r\nTName=x\nPCall=y\r\r\n[QSORecords;1]\r\nq;;;\r\n");
    EXPECT_EQ(t.FirstQsoLineNumber(), 6U);
}

TEST(QsoSection, SectionLineConversion) {
    struct Case {
        std::string_view line;
        std::optional<std::int32_t> count; // nothing: the conversion fails on `text`
        std::string_view text;
    };
    // The section line loses its first ']' and what follows the ';' goes through the rules of
    // StrToInt32, which is why "$10" gives 16 and "4]5" gives 45. With no ';' the whole rest is
    // the text that fails, "[QSORecords3". A negative count converts and is kept as declared.
    const Case cases[] = {
        {"[QSORecords;3]", 3, ""},       {"[QSORecords; 45]", 45, ""},
        {"[QSORecords;0]", 0, ""},       {"[QSORecords;-2]", -2, ""},
        {"[QSORecords;$10]", 16, ""},    {"[QSORecords;4]5", 45, ""}, // the first ']' goes
        {"[QSORecords;45 ]", {}, "45 "}, {"[QSORecords;45]abc", {}, "45abc"},
        {"[QSORecords;]", {}, ""},       {"[QSORecords3]", {}, "[QSORecords3"},
        {"[QSORecords;1;2]", {}, "1;2"}, {"[QSORecords;2147483648]", {}, "2147483648"},
    };
    for (const Case& c : cases) {
        const std::string bytes = std::string(c.line) + "\r\n";
        if (c.count) {
            EXPECT_EQ(ReadSection(bytes).DeclaredCount(), *c.count) << c.line;
        } else {
            try {
                ReadSection(bytes);
                // Reached only when nothing was thrown. An exception of another type is not caught
                // below and fails the test as well.
                ADD_FAILURE() << "no conversion error for " << c.line;
            } catch (const CountConversionError& e) {
                EXPECT_EQ(e.text(), c.text) << c.line;
            }
        }
    }
}

TEST(QsoSection, NegativeAndZeroCountsReadNoLine) {
    for (const char* line : {"[QSORecords;0]", "[QSORecords;-2]"}) {
        const QsoTable t = ReadSection(std::string(line) + "\na;b;c;;;;;;;JN18AA;\n");
        EXPECT_EQ(t.StoredCount(), 0U) << line;
    }
}

TEST(QsoSection, OnlyTheExactSectionNameMatches) {
    // The name is matched with its case and its opening bracket: the first line differs in case,
    // the second lacks the final s, the third has a blank for the bracket.
    EXPECT_THROW(ReadSection("[qsorecords;3]\r\n[QSORecord;3]\r\n QSORecords;3]\r\n"),
                 NoQsoSectionError);
    EXPECT_THROW(ReadSection(""), NoQsoSectionError);
    EXPECT_THROW(ReadSection("[QSORecords"), CountConversionError); // found, then not a number
}

TEST(QsoSection, TooManyIsRefusedBeforeTheTableChanges) {
    MemoryFiles files;
    files.Add("small", "[QSORecords;1]\na;b;c;;;;;;;JN18AA;\n");
    files.Add("huge", "[QSORecords;1000001]\na;b;c;;;;;;;JN18AB;\n");
    files.Add("limit", "[QSORecords;1000000]\na;b;c;;;;;;;JN18AC;\n");
    // The three reads share this table and their order matters: "small" leaves the contents that
    // the refused "huge" must not touch, and "limit" then replaces them.
    QsoTable table;
    ReadQsoSection("small", table, files);
    try {
        ReadQsoSection("huge", table, files);
        ADD_FAILURE() << "a count above the capacity was accepted";
    } catch (const TooManyQsosError& e) {
        EXPECT_EQ(e.count(), 1000001);
    }
    EXPECT_EQ(table.DeclaredCount(), 1);
    EXPECT_EQ(table.Record(0).locator(), "JN18AA");

    ReadQsoSection("limit", table, files);
    EXPECT_EQ(table.DeclaredCount(), 1000000);
    EXPECT_EQ(table.StoredCount(), 1U); // the missing lines take no room
    EXPECT_EQ(table.Record(999999).locator(), "");
}

// A section of tens of megabytes is scanned in stretches side by side: the lines must be those a
// line reader gives, whatever line ends fall on the stretches' edges.
TEST(QsoSection, LargeSectionsGiveTheLinesOfALineReader) {
    struct Case {
        const char* what;
        std::vector<std::string> lineEnds; // drawn at random for each line
        std::size_t ctrlZAt;               // from the end of the file; 0 for none
        bool fewerDeclared;
        std::size_t lastLine = 0; // bytes of a last line without a line end
    };
    const Case cases[] = {
        {"CR LF", {"\r\n"}, 0, false},
        {"LF", {"\n"}, 0, false},
        {"CR", {"\r"}, 0, false},
        {"mixed, LF CR and empty lines", {"\r\n", "\n", "\r", "\n\r", "\r\r\n"}, 0, false},
        {"a Ctrl-Z near the end", {"\r\n", "\r"}, 1000, false},
        {"fewer lines declared than there are", {"\r\n", "\n"}, 0, true},
        {"a Ctrl-Z in a last line of megabytes", {"\r\n"}, 1000, false, std::size_t{30} << 20},
    };
    // A fixed seed, and the expected lines come from the same generated text, so the exact lengths
    // drawn do not matter.
    std::mt19937 rng(20261222);
    for (const Case& c : cases) {
        std::string body;
        body.reserve(std::size_t{42} << 20);
        std::uniform_int_distribution<std::size_t> length(0, 90), end(0, c.lineEnds.size() - 1);
        // The body comes to about 40 MiB in each case, a long last line included. With CR LF a
        // line averages some 55 bytes, which makes about 760,000 lines: fewer than the 1,000,000
        // declared, more than the 300,000 of the case that declares too few.
        while (body.size() < (std::size_t{40} << 20) - c.lastLine) {
            body.append(length(rng), 'q').append(";JN18DQ;").append(c.lineEnds[end(rng)]);
        }
        body.append("a last line without its end").append(c.lastLine, 'x');
        if (c.ctrlZAt != 0) {
            // One byte is overwritten, so the size stays the same. Nothing from here on may be
            // given, and in the case of the long last line the Ctrl-Z falls inside that line,
            // which must come back cut at this point.
            body[body.size() - c.ctrlZAt] = 26;
        }
        const std::string log = "[REG1TEST;1]\r\n[QSORecords;" +
                                std::to_string(c.fewerDeclared ? 300'000 : 1'000'000) + "]\r\n" +
                                body;

        // The reference: the lines a line reader gives after the section line.
        MemoryFiles referenceFiles;
        referenceFiles.Add("log", log);
        const auto source = referenceFiles.Open("log");
        TextLineReader reader(*source);
        std::string_view line;
        // Passes over the header line and the section line, so that the next line read is the
        // first QSO line.
        ASSERT_TRUE(reader.NextLine(line) && reader.NextLine(line));
        std::vector<std::string> expected;
        // The count is tested before the next line is read, so the reference stops at the declared
        // number just as the table must.
        while (expected.size() < (c.fewerDeclared ? 300'000U : 1'000'000U) &&
               reader.NextLine(line)) {
            expected.emplace_back(line);
        }

        // Whole reads, so that tens of megabytes wait to be scanned at once; and the file
        // mapped. Each with line ends in 4 bytes, and in 8 from a span small enough for the
        // lines to pass it (as a section of over 4 GiB does), on the way for the reads.
        MemoryFiles files;
        files.Add("log", log);
        const testing::TempDir dir;
        const std::string path = dir.File("log.edi");
        // The stream is a temporary, closed at the end of this statement, so the whole text is in
        // the file before it is mapped below.
        std::ofstream(path, std::ios::binary) << log;
        for (const bool mapped : {false, true}) {
            // The text of about 40 MiB passes the span of 20 MiB roughly halfway, so the lines
            // before and after the change of width are both checked.
            for (const std::size_t span : {QsoTable::kNarrowSpan, std::size_t{20} << 20}) {
                const std::string how = std::string(mapped ? "mapped" : "read") +
                                        (span == QsoTable::kNarrowSpan ? "" : ", 8-byte ends");
                QsoTable table(span);
                if (mapped) {
                    // The opened file is a temporary and the pointer ends with this block, yet the
                    // lines are compared after it. The mapping must outlive the file object, and
                    // the table must keep the mapped bytes alive or hold its own.
                    const std::shared_ptr<const MappedBytes> file = SystemFiles().Open(path)->Map();
                    ASSERT_NE(file, nullptr);
                    ReadQsoSection(file, table);
                } else {
                    ReadQsoSection("log", table, files);
                }
                // The sizes must agree before the loop, which indexes the table by the expected
                // lines. The loop asserts too, as one shifted line would make every later one
                // differ.
                ASSERT_EQ(table.StoredCount(), expected.size()) << c.what << ", " << how;
                for (std::size_t k = 0; k < expected.size(); ++k) {
                    ASSERT_EQ(table.Line(k), expected[k])
                        << c.what << ", " << how << ", line " << k;
                }
            }
        }
    }
}

// The same table takes the larger log first, so a record or count left over from it would show in
// the smaller one.
TEST(QsoSection, ASecondSmallerLogReplacesTheFirst) {
    MemoryFiles files;
    files.Add("big", "[QSORecords;3]\na;;;;;;;;;L1;\nb;;;;;;;;;L2;\nc;;;;;;;;;L3;\n");
    files.Add("small", "[QSORecords;1]\nd;;;;;;;;;L4;\n");
    QsoTable table;
    ReadQsoSection("big", table, files);
    ReadQsoSection("small", table, files);
    EXPECT_EQ(table.DeclaredCount(), 1);
    EXPECT_EQ(table.Record(0).locator(), "L4");
}

} // namespace
} // namespace torvix
