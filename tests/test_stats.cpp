// SPDX-License-Identifier: GPL-3.0-or-later
// The locator statistics: the number format, the worked examples, the all-pairs reference on
// random logs, and the entries that a deletion marker would have mishandled.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "edi/QsoTable.h"
#include "geo/Maidenhead.h"
#include "stats/GeneralFormat.h"
#include "stats/LocatorList.h"
#include "support/AllPairsPasses.h"

namespace torvix {
namespace {

// Checks two areas: the statistics built from a log's locators, and the Maidenhead geometry behind
// distances and points. The statistics tests pass plain strings through TableOf into a QsoTable,
// let LocatorList compute on it, and compare the result as lines of text, so number formatting,
// grouping, order and total are checked together. Hand-worked cases fix the rules one by one, and
// the random test then compares the same text with an independent reference. The Maidenhead tests
// share nothing with these helpers; they call the geometry functions directly with literal
// locators.
TEST(GeneralFormat, FifteenSignificantDigitsHalfUp) {
    struct Case {
        std::uint64_t num, den;
        std::string_view text;
    };
    // The limit is on significant digits, not decimals: 6000001/6 keeps seven whole digits and so
    // only eight decimals, while 1/3000 has eighteen decimals because its three leading zeros
    // don't count. In the last row the value 123456789012345.6 has no room for a decimal and
    // rounds up to a whole number.
    const Case cases[] = {
        {0, 6, "0"},
        {6, 6, "1"},
        {300, 6, "50"},
        {3, 6, "0.5"},
        {10, 6, "1.66666666666667"},
        {4, 6, "0.666666666666667"},
        {1, 6, "0.166666666666667"},
        {7, 6, "1.16666666666667"},
        {6000001, 6, "1000000.16666667"},
        {1, 8, "0.125"},
        {1, 3000, "0.000333333333333333"},         // leading zeros are not significant
        {1999999999999999, 1000000000000000, "2"}, // the carry reaches the whole part
        {1234567890123456, 10, "123456789012346"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatGeneral(c.num, c.den, "."), c.text) << c.num << "/" << c.den;
    }
    EXPECT_EQ(FormatGeneral(10, 6, ","), "1,66666666666667");
    // A whole quotient prints neither separator nor trailing zeros.
    EXPECT_EQ(FormatGeneral(12, 6, ","), "2");
}

// ---- Panels from locators --------------------------------------------------------------------

struct Panels {
    // The squares panel holds one line per square, then an empty line, then the total, so even a
    // log without squares gives two lines.
    std::vector<std::string> locators, squares;
};

// Nine semicolons put the locator in the tenth field of the line and leave the earlier ones empty.
// The declared count is set apart from the number of lines, so that a test can make the two
// disagree. A locator holding ';' would be split into further fields.
QsoTable TableOf(const std::vector<std::string>& locators, std::int32_t declared) {
    QsoTable table;
    table.SetDeclaredCount(declared);
    for (const std::string& locator : locators) {
        table.AppendLine(";;;;;;;;;" + locator + ";");
    }
    return table;
}

// Runs the statistics as a caller would and turns them into text. The separator affects only the
// square counts.
Panels Compute(const std::vector<std::string>& locators, std::int32_t declared, char separator) {
    const QsoTable table = TableOf(locators, declared);
    LocatorList list;
    const LocatorStatistics& stats = list.Compute(table);
    Panels out;
    // The locators are copied into strings because the table and the list are locals, gone when
    // this function returns.
    for (const std::string_view l : stats.locators) {
        out.locators.emplace_back(l);
    }
    const std::string sep(1, separator);
    for (const SquareTally& s : stats.squares) {
        // A square's count is the summed length of its entries divided by six, not a number of
        // entries. Two six-byte locators give 12/6 = 2, but "JN18" with "JN18AB" gives 10/6 =
        // 1.66666666666667, and an empty locator gives 0.
        out.squares.push_back(FormatGeneral(s.mergedLength, 6, sep) + " x " + std::string(s.label));
    }
    out.squares.emplace_back();
    out.squares.push_back(TotalLine(stats.total));
    return out;
}

// Declares exactly as many QSOs as there are strings, so no entry is left out and no empty one is
// added.
Panels Compute(const std::vector<std::string>& locators) {
    return Compute(locators, static_cast<std::int32_t>(locators.size()), '.');
}

using Lines = std::vector<std::string>;

TEST(LocatorStatistics, WorkedExamples) {
    struct Case {
        const char* what;
        Lines locators;
        Lines expectedLocators, expectedSquares;
    };
    std::vector<std::string> fifty;
    // Yields JN18AA to JN18EJ, fifty different locators already in byte order and all in one
    // square.
    for (int i = 0; i < 50; ++i) {
        fifty.push_back(std::string("JN18") + static_cast<char>('A' + i / 10) +
                        static_cast<char>('A' + i % 10));
    }
    // Two rules are easy to miss in the expected text. The label is the first five bytes of the
    // square's entries joined in order, so "JN18" followed by "JN18AB" is labelled "JN18J". The
    // total counts squares, not locators, and the square of the empty locator is one of them.
    const Case cases[] = {
        {"duplicates and two squares",
         {"JN18DQ", "JN18AB", "JN18DQ", "JO20XA"},
         {"JN18AB", "JN18DQ", "JO20XA"},
         {"2 x JN18A", "1 x JO20X", "", "Total : 2"}},
        {"one locator throughout",
         {"JN18DQ", "JN18DQ", "JN18DQ"},
         {"JN18DQ"},
         {"1 x JN18D", "", "Total : 1"}},
        {"empty locators collapse and sort first",
         {"", "JN18DQ", "", ""},
         {"", "JN18DQ"},
         {"0 x ", "1 x JN18D", "", "Total : 2"}},
        {"a square name absorbs its locators",
         {"JN18AB", "JN18"},
         {"JN18", "JN18AB"},
         {"1.66666666666667 x JN18J", "", "Total : 1"}},
        {"case-sensitive",
         {"jn18dq", "JN18DQ"},
         {"JN18DQ", "jn18dq"},
         {"1 x JN18D", "1 x jn18d", "", "Total : 2"}},
        {"one QSO", {"IO91WM"}, {"IO91WM"}, {"1 x IO91W", "", "Total : 1"}},
        {"short entries stand alone",
         {"JN1", "JN1", "JN"},
         {"JN", "JN1"},
         {"0.333333333333333 x JN", "0.5 x JN1", "", "Total : 2"}},
        // An entry of six bytes goes when an earlier one starts with it; a later one does not.
        {"prefix of an earlier long entry",
         {"JN18DQXX", "JN18DQ"},
         {"JN18DQXX"},
         {"1.33333333333333 x JN18D", "", "Total : 1"}},
        {"prefix of a later long entry",
         {"JN18DQ", "JN18DQXX"},
         {"JN18DQ", "JN18DQXX"},
         {"2.33333333333333 x JN18D", "", "Total : 1"}},
        {"long entries repeat",
         {"JN18DQXX", "JN18DQXX"},
         {"JN18DQXX", "JN18DQXX"},
         {"2.66666666666667 x JN18D", "", "Total : 1"}},
    };
    for (const Case& c : cases) {
        const Panels p = Compute(c.locators);
        EXPECT_EQ(p.locators, c.expectedLocators) << c.what;
        EXPECT_EQ(p.squares, c.expectedSquares) << c.what;
    }
    const Panels p = Compute(fifty);
    EXPECT_EQ(p.locators.size(), 50U);
    // Fifty entries of six bytes make 300/6 = 50, while the total stays at one square.
    EXPECT_EQ(p.squares, (Lines{"50 x JN18A", "", "Total : 1"}));
}

TEST(LocatorStatistics, DeclaredCountGovernsTheEntries) {
    // No QSO: the total is the count itself.
    for (const std::int32_t declared : {0, -2}) {
        // The table does hold a line here, but a count of zero or less keeps it from being read,
        // and a negative count appears unchanged in the total.
        const Panels p = Compute({"JN18DQ"}, declared, '.');
        EXPECT_TRUE(p.locators.empty());
        EXPECT_EQ(p.squares, (Lines{"", "Total : " + std::to_string(declared)}));
    }
    // Fewer lines than declared: the missing ones are empty locators.
    const Panels p = Compute({"JN18DQ", "JN18AB"}, 5, '.');
    // Three of the five declared entries are missing; as empty locators they collapse into one,
    // which sorts first.
    EXPECT_EQ(p.locators, (Lines{"", "JN18AB", "JN18DQ"}));
    // Entries above the count are not read.
    EXPECT_EQ(Compute({"JN18DQ", "JO20XA"}, 1, '.').locators, Lines{"JN18DQ"});
}

TEST(LocatorStatistics, LocatorsAreCutTo255Bytes) {
    const std::string longer = "JN18" + std::string(300, 'A');
    // The second locator is 256 bytes long, so the cut removes just its final 'B', the one byte
    // that would tell it from the first.
    const Panels p = Compute({longer, "JN18" + std::string(251, 'A') + "B"});
    const std::string cut = "JN18" + std::string(251, 'A');
    EXPECT_EQ(p.locators, (Lines{cut, cut})); // both cut to the same text; long ones may repeat
    // Both entries count with their cut length: 2 x 255 = 510, and 510/6 = 85.
    EXPECT_EQ(p.squares.front(), "85 x JN18A");
}

// ---- The all-pairs reference -----------------------------------------------------------------

// Random small logs in the shapes real logs have and worse: letters of both cases, digits,
// empty, four-character, long and repeated locators, prefixes of one another, all below "zzzz".
std::vector<std::string> RandomLocators(std::mt19937& rng) {
    // No ';': a field of a QSO line cannot hold one.
    const std::string alphabet = "ABJKNOabjknoz0189 -_yx";
    // Kinds 1 to 3 derive an entry from an earlier one; the other seven in ten, and the first
    // entry of a log, are drawn afresh.
    std::uniform_int_distribution<int> count(0, 40), kind(0, 9), pick(0, 1 << 20);
    std::vector<std::string> out;
    const int n = count(rng);
    // The loop runs on accepted entries, so a string turned down at the end is drawn again and the
    // log still reaches n.
    while (static_cast<int>(out.size()) < n) {
        std::string s;
        const int k = kind(rng);
        if (k == 0 || out.empty() || k > 3) {
            // Repeated sizes act as weights: six bytes come up four times in twelve, four bytes
            // twice.
            const int sizes[] = {0, 2, 4, 4, 5, 6, 6, 6, 6, 7, 8, 12};
            const int size = sizes[pick(rng) % 12];
            for (int i = 0; i < size; ++i) {
                s.push_back(alphabet[static_cast<std::size_t>(pick(rng)) % alphabet.size()]);
            }
        } else {
            // This reference points into the vector, which may reallocate when it grows. It is
            // used only to build s, a separate string, before the push_back.
            const std::string& earlier = out[static_cast<std::size_t>(pick(rng)) % out.size()];
            if (k == 1) {
                s = earlier; // a repeat
            } else if (k == 2) {
                // The prefix is zero to six bytes long, so it may be empty or, for a short entry,
                // the whole of it.
                s = earlier.substr(0, static_cast<std::size_t>(pick(rng)) % 7); // a prefix of it
            } else {
                // Adds two letters, which makes the earlier entry a prefix of the new one.
                s = earlier + alphabet.substr(static_cast<std::size_t>(pick(rng)) % 5, 2);
            }
        }
        if (s < "zzzz") {
            out.push_back(s);
        }
    }
    return out;
}

TEST(LocatorStatistics, EqualsTheAllPairsPassesOnRandomLogs) {
    // One generator with a fixed seed serves all the rounds, so a failing round can be reached
    // again only by running those before it.
    std::mt19937 rng(20261222);
    for (int round = 0; round < 5000; ++round) {
        const std::vector<std::string> locators = RandomLocators(rng);
        const auto size = static_cast<std::int32_t>(locators.size());
        // Every tenth round declares three QSOs more than there are lines, which brings in the
        // missing entries that read as empty locators.
        const std::int32_t declared = round % 10 == 0 ? size + 3 : size;
        const oracle::Panels expected = oracle::Run(locators, declared, ',');
        const Panels got = Compute(locators, declared, ',');
        // ASSERT rather than EXPECT: the first round that differs ends the test instead of
        // flooding the output.
        ASSERT_EQ(got.locators, expected.locators) << "round " << round;
        ASSERT_EQ(got.squares, expected.squares) << "round " << round;
    }
}

// ---- No deletion marker in the data ----------------------------------------------------------

TEST(LocatorStatistics, EntriesAtOrAboveTheOldMarkerAreOrdinary) {
    struct Case {
        const char* what;
        Lines locators;
        Lines expectedLocators, expectedSquares;
    };
    // Order and grouping go by unsigned byte value, so '{' and '~' sort after 'z' and 0xFF comes
    // last. Labels are cut by bytes, not characters: the five bytes of the accented label are
    // three characters in UTF-8. "zzzzzz" and "zzzzzzA" share a square and give 13/6 =
    // 2.16666666666667.
    const Case cases[] = {
        {"zzzzzz is a locator like any other",
         {"zzzzzz", "JN18AB", "zzzzzz"},
         {"JN18AB", "zzzzzz"},
         {"1 x JN18A", "1 x zzzzz", "", "Total : 2"}},
        {"entries sorting after zzzzzz stay",
         {"{abc", "zzzzzz", "JN18AB", "JN18DQ", "~~~~AA", "zzzzzzA"},
         {"JN18AB", "JN18DQ", "zzzzzz", "zzzzzzA", "{abc", "~~~~AA"},
         {"2 x JN18A", "2.16666666666667 x zzzzz", "0.666666666666667 x {abc", "1 x ~~~~A", "",
          "Total : 4"}},
        {"bytes above 0x7F",
         {"\xC3\xA9t\xC3\xA9!", "JN18AB", "\xFF\xFF"},
         {"JN18AB", "\xC3\xA9t\xC3\xA9!", "\xFF\xFF"},
         {"1 x JN18A", "1 x \xC3\xA9t\xC3\xA9", "0.333333333333333 x \xFF\xFF", "", "Total : 3"}},
        {"a log of markers only", {"zzzzzz", "zzzzzz"}, {"zzzzzz"}, {"1 x zzzzz", "", "Total : 1"}},
    };
    for (const Case& c : cases) {
        const Panels p = Compute(c.locators);
        EXPECT_EQ(p.locators, c.expectedLocators) << c.what;
        EXPECT_EQ(p.squares, c.expectedSquares) << c.what;
    }
}

} // namespace
} // namespace torvix

namespace torvix {
namespace {

TEST(Maidenhead, DistanceAndPoints) {
    struct Case {
        const char *a, *b;
        double km;
        std::int64_t points;
    };
    // Points are the whole kilometres plus one: 43.171 km gives 44, and a distance of zero still
    // gives 1. The antimeridian pair lies at about +179.96 and -179.96 degrees of longitude, so a
    // plain difference of nearly 360 degrees must still come out as some 9 km.
    const Case cases[] = {
        {"JO55WW", "JO65FR", 43.171, 44},
        {"KN37GR", "KN27FH", 163.160, 164},
        {"JN18DQ", "JN18DQ", 0.0, 1},    // the same locator
        {"JN99AX", "JO90AA", 4.633, 5},  // across a field edge
        {"RJ99XA", "AJ09AA", 9.152, 10}, // across the antimeridian
        {"JN18DQ", "IO91WM", 359.085, 360},
        {"jn18dq", "io91wm", 359.085, 360}, // letters in either case
        {"AA00AA", "RR99XX", 20011.367, 20012},
    };
    for (const Case& c : cases) {
        const auto a = LocatorCentre(c.a);
        const auto b = LocatorCentre(c.b);
        // Must stop the test on failure, since both optionals are dereferenced next.
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        const double km = DistanceKm(*a, *b);
        EXPECT_NEAR(km, c.km, 0.001) << c.a << " " << c.b;
        // The distance must not depend on which station is named first.
        EXPECT_NEAR(DistanceKm(*b, *a), km, 1e-9);
        EXPECT_EQ(QsoPoints(km), c.points) << c.a << " " << c.b;
    }
}

TEST(Maidenhead, OnlySixCharacterLocatorsInRangeAreValid) {
    for (const char* valid : {"JN18DQ", "AA00AA", "RR99XX", "jn18dq", "Jn18Dq"}) {
        EXPECT_TRUE(IsValidLocator6(valid)) << valid;
    }
    // Besides wrong lengths, these step just outside each range: the first pair of letters ends at
    // R, so S fails in either place, and the last pair ends at X, so Y fails. The rest put a
    // digit, letter or blank where another kind belongs.
    for (const char* invalid : {"", "JN18", "JN18D", "JN18DQ1", "JS18AA", "SN18AA", "JN18AY",
                                "JN1ADQ", "1N18DQ", "JN18D9", "JN 8DQ"}) {
        EXPECT_FALSE(IsValidLocator6(invalid)) << invalid;
        EXPECT_FALSE(LocatorCentre(invalid).has_value()) << invalid;
    }
    const LatLon centre = *LocatorCentre("JN18DQ");
    // J and N start at 0 degrees east and 40 north, and the digits 1 and 8 add 2 and 8 degrees. D
    // is the fourth letter, adding 3 steps of 2/24 degree, and Q adds 16 steps of 1/24. The last
    // term is half a step, from the corner to the centre, giving about 2.2917 east and 48.6875
    // north.
    EXPECT_NEAR(centre.lon, 2.0 + 3 * 2.0 / 24 + 1.0 / 24, 1e-12);
    EXPECT_NEAR(centre.lat, 48.0 + 16.0 / 24 + 1.0 / 48, 1e-12);
}

} // namespace
} // namespace torvix
