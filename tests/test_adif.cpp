// SPDX-License-Identifier: GPL-3.0-or-later
// ADIF both ways: EDI logs written as ADIF records field by field, text of other code pages with
// lengths in characters, the reader's forms, and ADIF logs written as EDI logs the checker passes.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adif/AdifNames.h"
#include "adif/AdifReader.h"
#include "adif/AdifWriter.h"
#include "adif/EdiFromAdif.h"
#include "check/FieldReading.h"
#include "check/LogCheck.h"
#include "support/Fixtures.h"

namespace {

using torvix::AdifLog;
using torvix::AdifRecord;
using torvix::CheckedLog;
using torvix::CodePage;
using torvix::testing::FixturePath;

std::string ReadFixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CheckedLog Check(const std::string& text, const torvix::CheckReferences* refs = nullptr) {
    torvix::ReallocBuffer<char> bytes;
    bytes.Append(text.data(), text.size());
    torvix::CheckSettings settings;
    settings.keepQsos = true;
    settings.references = refs;
    return torvix::CheckLog(std::move(bytes), settings);
}

const torvix::CheckReferences& References() {
    static const torvix::CheckReferences refs =
        torvix::LoadCheckReferences(FixturePath("ref-cty.dat"), FixturePath("ref-master.scp"));
    return refs;
}

struct Converted {
    torvix::AdifTally tally;
    std::string text; // the records, in time order
};

Converted ToAdif(const std::string& edi, CodePage page) {
    const CheckedLog log = Check(edi);
    std::vector<torvix::AdifRecordText> records;
    Converted out;
    out.tally = torvix::AppendAdifRecords(records, log, page);
    out.text = torvix::JoinAdif("", std::move(records));
    return out;
}

// The QSO lines of an EDI log, each as its fields 1 to 15.
std::vector<std::vector<std::string>> QsoFields(const std::string& edi) {
    const CheckedLog log = Check(edi);
    std::vector<std::vector<std::string>> lines;
    for (const torvix::QsoLineSpan& span : log.layout.qsos) {
        const torvix::TrimmedQso q = torvix::TrimQsoLine(log.layout.QsoText(span));
        lines.emplace_back(q.fields.begin(), q.fields.end());
    }
    return lines;
}

// ---- EDI to ADIF ------------------------------------------------------------------------------

// The first record written whole, byte for byte; then the fields that change from line to line,
// the mode codes among them, read back record by record.
TEST(EdiToAdif, WritesEachFieldOfACountedLine) {
    const Converted adif = ToAdif(ReadFixture("adif-log.edi"), CodePage::Utf8);
    const std::string first =
        "<CALL:6>DL1ABC<QSO_DATE:8>20250607<TIME_ON:4>1400<BAND:2>6m<MODE:3>SSB<SUBMODE:3>USB"
        "<RST_SENT:2>59<RST_RCVD:2>59<STX:1>1<SRX:2>14<STX_STRING:2>75<GRIDSQUARE:6>JO30OA"
        "<MY_GRIDSQUARE:6>JN18DQ<DISTANCE:3>385<STATION_CALLSIGN:5>F6KXX<OPERATOR:5>F4ABC"
        "<CONTEST_ID:15>UKSMG-SUMMER-ES<APP_TORVIX-STATS_EDI_MODE:1>1<EOR>\n";
    EXPECT_EQ(adif.text.substr(0, first.size()), first);

    const AdifLog read = torvix::ReadAdif(adif.text, std::nullopt, CodePage::Windows1252);
    ASSERT_EQ(read.records.size(), 6u);
    struct Expected {
        std::string call, date, time, mode, submode, comment, rstSent, rstReceived, stx, srx,
            exchange, grid, km;
    };
    const Expected expected[] = {
        {"DL1ABC", "20250607", "1400", "SSB", "USB", "", "59", "59", "1", "14", "", "JO30OA",
         "385"},
        {"F1AAA", "20250607", "1412", "CW", "", "", "599", "599", "2", "21", "", "JN18EQ", "6"},
        {"G4RFR", "20250607", "1425", "CW", "", "EDI mode 3: TX SSB, RX CW", "59", "599", "3", "7",
         "", "IO80WR", "390"},
        {"F5ZZZ", "20250607", "1447", "SSB", "USB", "EDI mode 4: TX CW, RX SSB", "599", "59", "6",
         "2", "", "JN18AB", "71"},
        {"OE/DL8MEK/P", "20250607", "1502", "RTTY", "", "", "59", "59", "7", "105", "", "JN88EE",
         "1038"},
        {"ON4XX", "20250608", "0010", "FM", "", "", "59", "59", "8", "33", "BXL", "JO20XA", "304"},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const AdifRecord& r = read.records[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.call);
        EXPECT_EQ(r.Value("CALL"), e.call);
        EXPECT_EQ(r.Value("QSO_DATE"), e.date);
        EXPECT_EQ(r.Value("TIME_ON"), e.time);
        EXPECT_EQ(r.Value("BAND"), "6m");
        EXPECT_EQ(r.Value("MODE"), e.mode);
        EXPECT_EQ(r.Value("SUBMODE"), e.submode);
        EXPECT_EQ(r.Value("COMMENT"), e.comment);
        EXPECT_EQ(r.Value("RST_SENT"), e.rstSent);
        EXPECT_EQ(r.Value("RST_RCVD"), e.rstReceived);
        EXPECT_EQ(r.Value("STX"), e.stx);
        EXPECT_EQ(r.Value("SRX"), e.srx);
        EXPECT_EQ(r.Value("SRX_STRING"), e.exchange);
        EXPECT_EQ(r.Value("GRIDSQUARE"), e.grid);
        EXPECT_EQ(r.Value("DISTANCE"), e.km);
        EXPECT_EQ(r.Value("STATION_CALLSIGN"), "F6KXX");
    }
    // Two duplicates (one the same call later on the band, one marked D) and one ERROR line.
    EXPECT_EQ(adif.tally.written, 6u);
    EXPECT_EQ(adif.tally.duplicates, 2u);
    EXPECT_EQ(adif.tally.errors, 1u);
    EXPECT_EQ(adif.tally.unreadable, 0u);
    EXPECT_TRUE(adif.tally.bandKnown);
}

// A Windows-1250 log: its text in UTF-8, each length the count of characters, not of bytes.
TEST(EdiToAdif, TextOfAnotherCodePageIsUtf8WithLengthsInCharacters) {
    const std::string edi = ReadFixture("adif-cp1250.edi");
    const Converted adif = ToAdif(edi, CodePage::Windows1250);
    EXPECT_NE(adif.text.find("<SRX_STRING:6>P\u0158EROV<"), std::string::npos) << adif.text;
    EXPECT_NE(adif.text.find("<SRX_STRING:6>\u010C\u00C1SLAV<"), std::string::npos);
    EXPECT_NE(adif.text.find("<STX_STRING:6>\u017DILINA<"), std::string::npos);
    // The log's code page as the checker decides it, with a Central European user.
    EXPECT_EQ(torvix::DecideCodePage(edi, std::nullopt, CodePage::Windows1250).page,
              CodePage::Windows1250);
    const AdifLog read = torvix::ReadAdif(adif.text, std::nullopt, CodePage::Windows1252);
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[0].Value("SRX_STRING"), "P\u0158EROV");
    EXPECT_EQ(read.byteLengths, 0u);
}

TEST(EdiToAdif, HeaderNamesTheContestsAndTheTimeInUtc) {
    torvix::AdifHeaderFacts facts;
    facts.programVersion = "0.1.0";
    facts.created = 1700000000; // 2023-11-14 22:13:20 UTC
    facts.contestNames = {"Provozn\u00ED aktiv", "a <b>"};
    const std::string header = torvix::AdifHeader(facts);
    EXPECT_NE(header.front(), '<'); // a header opens with free text
    EXPECT_NE(header.find("Concours : Provozn\u00ED aktiv\n"), std::string::npos);
    EXPECT_NE(header.find("Concours : a (b)\n"), std::string::npos);
    EXPECT_NE(header.find("<ADIF_VER:5>3.1.5"), std::string::npos);
    EXPECT_NE(header.find("<PROGRAMID:12>torvix-stats"), std::string::npos);
    EXPECT_NE(header.find("<PROGRAMVERSION:5>0.1.0"), std::string::npos);
    EXPECT_NE(header.find("<CREATED_TIMESTAMP:15>20231114 221320"), std::string::npos);
    EXPECT_EQ(header.substr(header.size() - 6), "<EOH>\n");
    const AdifLog read = torvix::ReadAdif(header, std::nullopt, CodePage::Windows1252);
    ASSERT_EQ(read.header.size(), 4u);
    EXPECT_TRUE(read.records.empty());
    EXPECT_EQ(torvix::AdifTimestamp(0), "19700101 000000");
    EXPECT_EQ(torvix::AdifTimestamp(951782400), "20000229 000000"); // a leap day
}

TEST(AdifNames, BandsModesAndContests) {
    const std::pair<const char*, const char*> bands[] = {
        {"50 MHz", "6m"},     {"70 MHz", "4m"},     {"145 MHz", "2m"},  {"435 MHz", "70cm"},
        {"1,3 GHz", "23cm"},  {"2,3 GHz", "13cm"},  {"3,4 GHz", "9cm"}, {"5,7 GHz", "6cm"},
        {"10 GHz", "3cm"},    {"24 GHz", "1.25cm"}, {"47 GHz", "6mm"},  {"76 GHz", "4mm"},
        {"122 GHz", "2.5mm"}, {"134 GHz", "2mm"},   {"248 GHz", "1mm"},
    };
    for (const auto& [edi, adif] : bands) {
        EXPECT_EQ(torvix::AdifBandOf(edi), adif);
        EXPECT_EQ(torvix::EdiBandOfAdif(adif), edi);
    }
    EXPECT_EQ(torvix::AdifBandOf("144 MHz"), ""); // only the format's own names
    EXPECT_EQ(torvix::EdiBandOfAdif("20M"), "");
    const std::pair<const char*, const char*> modes[] = {
        {"SSB", "1"},  {"CW", "2"},           {"AM", "5"},   {"FM", "6"},
        {"RTTY", "7"}, {"FT8", "7"},          {"MFSK", "7"}, {"SSTV", "8"},
        {"ATV", "9"},  {"DIGITALVOICE", "0"}, {"", ""},
    };
    for (const auto& [mode, code] : modes) {
        EXPECT_EQ(torvix::EdiModeOfAdif(mode, ""), code) << mode;
    }
    // Each code written and read back is itself, but 3 and 4 (the mode received) and 0.
    for (const char* code : {"1", "2", "5", "6", "7", "8", "9"}) {
        const torvix::AdifMode mode = torvix::AdifModeOf(code);
        EXPECT_EQ(torvix::EdiModeOfAdif(mode.mode, mode.submode), code);
    }
    EXPECT_EQ(torvix::AdifContestId("uksmg-summer-es"), "UKSMG-SUMMER-ES");
    EXPECT_EQ(torvix::AdifContestId("IARU Region 1 VHF Contest"), std::nullopt);
}

// ---- the reader ---------------------------------------------------------------------------------

TEST(AdifReader, ReadsTheFormsProgramsWrite) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t records;
        const char* call; // of the last record
        std::size_t byteLengths, unfinished, badTags;
    };
    const Case cases[] = {
        {"no header", "<CALL:5>F1AAA<EOR>", 1, "F1AAA", 0, 0, 0},
        {"header", "text <ADIF_VER:5>3.1.4<EOH><CALL:5>F1AAA<EOR>", 1, "F1AAA", 0, 0, 0},
        {"any case, a type, blanks", "x<eoh>\r\n<call:5:S>F1AAA <Eor>\r\n", 1, "F1AAA", 0, 0, 0},
        {"a length past the end", "<CALL:9>F1AAA", 0, "", 0, 1, 0},
        {"no <EOR> at the end", "<CALL:5>F1AAA<EOR><CALL:5>F2BBB", 1, "F1AAA", 0, 1, 0},
        {"a stray '<'", "<CALL:5>F1AAA< <EOR>", 1, "F1AAA", 0, 0, 1},
        {"a length of characters", "<NAME:4>Jiř\u00ED<CALL:5>OK1AB<EOR>", 1, "OK1AB", 0, 0, 0},
        {"a length of bytes", "<NAME:6>Jiř\u00ED<CALL:5>OK1AB<EOR>", 1, "OK1AB", 1, 0, 0},
        {"empty records", "<EOR><EOR><CALL:0><EOR>", 1, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdifLog log = torvix::ReadAdif(c.bytes, std::nullopt, CodePage::Windows1252);
        ASSERT_EQ(log.records.size(), c.records);
        if (c.records != 0) {
            EXPECT_EQ(log.records.back().Value("CALL"), c.call);
        }
        EXPECT_EQ(log.byteLengths, c.byteLengths);
        EXPECT_EQ(log.unfinished, c.unfinished);
        EXPECT_EQ(log.badTags, c.badTags);
    }
    const AdifLog name =
        torvix::ReadAdif("<NAME:6>Jiř\u00ED<EOR>", std::nullopt, CodePage::Windows1252);
    ASSERT_EQ(name.records.size(), 1u);
    EXPECT_EQ(name.records[0].Value("NAME"), "Jiř\u00ED"); // by bytes: the text runs to the tag
    // A file in Windows-1250: its bytes are its characters.
    const AdifLog cp =
        torvix::ReadAdif("<NAME:4>Ji\xF8\xED<EOR>", CodePage::Windows1250, CodePage::Windows1252);
    ASSERT_EQ(cp.records.size(), 1u);
    EXPECT_EQ(cp.records[0].Value("NAME"), "Ji\u0159\u00ED");
}

// Files in the forms general loggers write, one small fixture each, and what each must give: the
// header's fields and text, each record's calls and one field's values, what was passed over.
TEST(AdifReader, ReadsTheFilesLoggersWrite) {
    struct Case {
        const char* fixture;
        const char* headerText;
        const char* version; // ADIF_VER
        const char* calls;   // of every record, '|' between
        const char* field;
        const char* values; // that field's, of every record
        std::size_t byteLengths, badTags, unfinished;
    };
    const Case cases[] = {
        {"adif-form-lower-typed.adi", "Exported by a general logger", "3.1.4", "F1AAA|DL1ABC",
         "QSO_DATE", "20250607|20250607", 0, 0, 0},
        {"adif-form-header-fields.adi", "", "3.1.0", "F1AAA|G4RFR", "TIME_ON", "1400|1425", 0, 0,
         0},
        {"adif-form-no-header.adi", "", "", "F1AAA|G4RFR", "TIME_ON", "1400|1425", 0, 0, 0},
        {"adif-form-utf8-bytes.adi", "UTF-8 export", "3.1.4", "OK1AB|F1AAA", "NAME",
         "Ji\u0159\u00ED|H\u00E9l\u00E8ne", 3, 0, 0},
        {"adif-form-utf8-characters.adi", "UTF-8 export", "3.1.0", "OK1AB|F1AAA", "NAME",
         "Ji\u0159\u00ED|H\u00E9l\u00E8ne", 0, 0, 0},
        {"adif-form-cp1252.adi", "Export", "2.2", "F1AAA", "QTH", "Fourvi\u00E8re", 0, 0, 0},
        {"adif-form-garbage.adi", "Log", "", "F1AAA|G4RFR|DL1ABC", "QSO_DATE", "20250607|20250607|",
         0, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const AdifLog log =
            torvix::ReadAdif(ReadFixture(c.fixture), std::nullopt, CodePage::Windows1252);
        EXPECT_EQ(log.headerText, c.headerText);
        std::string version;
        for (const torvix::AdifField& f : log.header) {
            if (f.name == "ADIF_VER") {
                version = f.value;
            }
        }
        EXPECT_EQ(version, c.version);
        std::string calls, values;
        for (const AdifRecord& r : log.records) {
            calls.append(calls.empty() ? "" : "|").append(r.Value("CALL"));
            values.append(&r == &log.records.front() ? "" : "|").append(r.Value(c.field));
            for (const torvix::AdifField& f : r.fields) {
                EXPECT_NE(f.name, "ADIF_VER"); // the header's fields stay in the header
            }
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(log.byteLengths, c.byteLengths);
        EXPECT_EQ(log.badTags, c.badTags);
        EXPECT_EQ(log.unfinished, c.unfinished);
    }
}

// A file of nothing but '<' and one '>' at its end, and one of tags that never close: each read in
// one pass (the search for a tag's end is not made again for every '<').
TEST(AdifReader, EndsOnFilesOfStrayBrackets) {
    const std::string opens = std::string(1'000'000, '<') + ">";
    EXPECT_EQ(torvix::ReadAdif(opens, std::nullopt, CodePage::Windows1252).badTags, 1'000'000u);
    const std::string unclosed = std::string(1'000'000, '<') + "<CALL:5>F1AAA<EOR>";
    const AdifLog log = torvix::ReadAdif(unclosed, std::nullopt, CodePage::Windows1252);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].Value("CALL"), "F1AAA");
}

// ---- ADIF to EDI --------------------------------------------------------------------------------

TEST(AdifToEdi, WritesTheBandsQsosInTimeOrderAsTheCheckerCountsThem) {
    const std::string bytes = ReadFixture("adif-log.adi");
    const AdifLog adif = torvix::ReadAdif(bytes, std::nullopt, CodePage::Windows1252);
    torvix::EdiFromAdifSettings settings;
    settings.band = "145 MHz";
    settings.references = &References();
    const torvix::EdiFromAdifResult result = torvix::EdiFromAdif(adif, settings);
    ASSERT_EQ(result.problem, "");
    EXPECT_EQ(result.written, 6u);
    EXPECT_EQ(result.otherBands, 1u); // the 70 cm QSO
    EXPECT_EQ(result.unreadable, 1u); // no QSO_DATE
    EXPECT_EQ(result.dropped, 1u);    // XXXX is no call
    EXPECT_EQ(result.cleared, 3u);    // two FT8 reports in dB, an exchange of seven characters
    EXPECT_EQ(result.duplicates, 1u);

    // Station from the records, band from FREQ where BAND is missing, an eight-character locator
    // cut to six, points by the distance, the first square, exchange and country marked N.
    const std::vector<std::string> lines = {
        "250607;1400;F1AAA;2;599;001;599;021;;JN18EQ;7;;N;N;",
        "250607;1412;G4RFR;7;;;;;;IO80;0;;N;N;",
        "250607;1425;DL1ABC;1;59;003;59;014;;JO30OA;386;;N;N;",
        "250607;1500;DL1ABC;1;59;;59;;;JO30OA;0;;;;D",
        "250607;1502;OE3ABC/P;7;599;004;599;105;WIEN;JN88EE;1039;N;N;N;",
        "250607;1510;OK1KXX;1;59;;59;;;;0;;;;",
    };
    std::string section = "[QSORecords;6]\r\n";
    for (const std::string& line : lines) {
        section.append(line).append("\r\n");
    }
    EXPECT_NE(result.edi.find(section), std::string::npos) << result.edi;
    for (const char* key :
         {"PCall=F6KXX\r\n", "PWWLo=JN18DQ\r\n", "PBand=145 MHz\r\n", "TDate=20250607;20250607\r\n",
          "CQSOs=5;1\r\n", "CQSOP=1432\r\n", "CWWLs=4;0;1\r\n", "CExcs=1;0;1\r\n",
          "CDXCs=4;0;1\r\n", "CToSc=1432\r\n", "CODXC=OE3ABC/P;JN88EE;1038\r\n", "[Remarks]\r\n"}) {
        EXPECT_NE(result.edi.find(key), std::string::npos) << key;
    }

    // The checker passes it: no error, and only the warning on the four-character locator.
    const CheckedLog checked = Check(result.edi, &References());
    EXPECT_EQ(checked.errors, 0u);
    EXPECT_EQ(result.errors, 0u);
    ASSERT_EQ(checked.warnings, 1u);
    for (const torvix::Finding& f : checked.findings) {
        if (f.level() == torvix::Level::Warning) {
            EXPECT_EQ(f.rule, torvix::Rule::LocatorShort);
        }
    }
}

TEST(AdifToEdi, SaysWhyNothingCanBeWritten) {
    const AdifLog adif =
        torvix::ReadAdif(ReadFixture("adif-log.adi"), std::nullopt, CodePage::Windows1252);
    torvix::EdiFromAdifSettings settings;
    EXPECT_EQ(torvix::EdiFromAdif(adif, settings).problem,
              "des QSO de plusieurs bandes (145 MHz, 435 MHz) : --band en choisit une");
    settings.band = "1,3 GHz";
    EXPECT_EQ(torvix::EdiFromAdif(adif, settings).problem, "aucun QSO sur la bande 1,3 GHz");
    settings.band = "145 MHz";
    settings.locator = "JN18";
    EXPECT_EQ(torvix::EdiFromAdif(adif, settings).problem, "locator de la station invalide : JN18");
    const AdifLog anonymous =
        torvix::ReadAdif("<CALL:5>F1AAA<QSO_DATE:8>20250607<TIME_ON:4>1400<BAND:2>2m<EOR>",
                         std::nullopt, CodePage::Windows1252);
    EXPECT_EQ(torvix::EdiFromAdif(anonymous, settings).problem,
              "indicatif de la station inconnu (--call)");
}

// EDI to ADIF and back: the same QSO lines, fields 1 to 15, for every line that counts.
TEST(AdifRoundTrip, GivesBackTheSameQsoLines) {
    const std::string edi = ReadFixture("adif-log.edi");
    std::string adif = torvix::AdifHeader({"0.1.0", 0, {}});
    adif += ToAdif(edi, CodePage::Utf8).text;
    torvix::EdiFromAdifSettings settings;
    settings.band = "50 MHz";
    settings.references = &References();
    const torvix::EdiFromAdifResult back =
        torvix::EdiFromAdif(torvix::ReadAdif(adif, std::nullopt, CodePage::Windows1252), settings);
    ASSERT_EQ(back.problem, "");
    EXPECT_EQ(back.errors, 0u);

    std::vector<std::vector<std::string>> counted;
    for (const auto& fields : QsoFields(edi)) {
        if (fields[14].empty() && fields[2] != "ERROR") {
            counted.push_back(fields);
        }
    }
    ASSERT_EQ(counted.size(), 6u);
    EXPECT_EQ(QsoFields(back.edi), counted);
    EXPECT_NE(back.edi.find("RCall=F4ABC\r\n"), std::string::npos);
    EXPECT_NE(back.edi.find("TName=UKSMG-SUMMER-ES\r\n"), std::string::npos);
}

} // namespace
