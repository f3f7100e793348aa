// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics of one log: rates and breaks across midnight, the best sixty minutes, distances,
// bearings and the rose, squares, countries and modes, what is left out, and their JSON.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <sched.h>

#include <nlohmann/json.hpp>

#include "check/CountryTable.h"
#include "check/FieldReading.h"
#include "check/LogCheck.h"
#include "geo/Maidenhead.h"
#include "load/LogStatisticsInput.h"
#include "load/StatisticsJson.h"
#include "stats/LogStatistics.h"
#include "support/Fixtures.h"
#include "support/LogBuilder.h"
#include "util/JsonWriter.h"

namespace torvix {
namespace {

using testing::FixturePath;

// Loads the reference files on the first call and hands the same object to the callers after it.
// Check stores its address in the settings and the tests pass it on to ComputeLogStatistics, so it
// must be a static that outlives them, not a value returned by copy.
const CheckReferences& FixtureReferences() {
    static const CheckReferences refs =
        LoadCheckReferences(FixturePath("ref-cty.dat"), FixturePath("ref-master.scp"));
    return refs;
}

// Runs a log's text through the checker as the tests need it: the bytes are copied into a buffer
// that CheckLog takes over, so the caller's string stays its own. keepQsos is set because
// ComputeLogStatistics is given the CheckedLog and not the text.
CheckedLog Check(const std::string& text) {
    ReallocBuffer<char> bytes;
    bytes.Append(text.data(), text.size());
    CheckSettings settings;
    settings.references = &FixtureReferences();
    settings.keepQsos = true;
    return CheckLog(std::move(bytes), settings);
}

std::string Log(const std::string& station, const std::vector<std::string>& lines) {
    testing::LogBuilder log;
    log.Key("TDate", "20250906;20250907")
        .Key("PCall", "F6KXX")
        .Key("PWWLo", station)
        .Key("PBand", "144 MHz")
        .Key("PSect", "SINGLE")
        .HeaderLine("[Remarks]");
    for (const std::string& line : lines) {
        log.QsoLine(line);
    }
    return log.Text() + "[END;Torvix]\r\n"; // a section after the QSO lines, as loggers write
}

// Expected distances come from DistanceKm itself, so the tests that use this helper check sums,
// order and bands rather than the formula, which the Distance test holds to fixed figures. The
// locator must be one LocatorCentre accepts, since its result is dereferenced unchecked.
double Km(std::string_view locator) {
    return DistanceKm(*LocatorCentre("JN18DQ"), *LocatorCentre(locator));
}

constexpr std::int64_t k2300 = 1757199600; // 1925-09-06 23:00 UTC

// Station JN18DQ. The points (whole km plus one) are those of the checker's clean fixture:
// JN18EQ 7, JO30OA 386, IO80WR 391, JO20XA 305, JN88EE 1039, JN18AB 72.
const std::vector<std::string> kMidnight = {
    "250906;2300;F1AAA;1;59;001;59;001;;JN18EQ;7;;N;N;",            // line 9
    "250906;2310;DL1ABC;2;599;002;599;002;;JO30OA;386;;N;N;",       // 10
    "250906;2315;F1AAA;1;59;003;59;003;;JN18EQ;0;;;;D",             // 11 marked duplicate
    "250906;2335;G4RFR;1;59;004;59;004;;IO80WR;391;;N;N;",          // 12
    "250907;0040;ON4XX;6;59;005;59;005;;JO20XA;305;;N;N;",          // 13, after a 65-minute break
    "250907;0045;ERROR;;;006;;;;;0;;;;",                            // 14 logged in error
    "250907;0050;F5ZZZ;1;59;007;59;007;;JN18;0;;;;",                // 15 four characters
    "250907;0105;OE/DL8MEK/P;7;599;008;599;008;;JN88EE;1039;;N;N;", // 16
    "250907;9999;PA1XX;1;59;009;59;009;;JO22AA;1;;N;N;",            // 17 no valid time
    "250907;0110;F6ABC;X;59;010;59;010;;JN18AB;72;;;;",             // 18 unknown mode
    "250907;0115;DL1ABC;2;599;011;599;011;;JO30OA;0;;;;",           // 19 worked before
};

TEST(LogStatistics, ActivityAcrossMidnightWithABreak) {
    const CheckedLog log = Check(Log("JN18DQ", kMidnight));
    const LogStatistics s = ComputeLogStatistics(log, &FixtureReferences());
    EXPECT_EQ(s.counted, 6);
    EXPECT_EQ(s.duplicates, 2);
    EXPECT_EQ(s.invalid, 3);
    EXPECT_EQ(s.points, 2200);
    EXPECT_EQ(s.first, k2300);
    // The last counted QSO is at 01:10, 130 minutes after 23:00; the duplicate at 01:15 does not
    // extend the activity.
    EXPECT_EQ(s.last, k2300 + 130 * 60);
    ASSERT_EQ(s.breaks.size(), 1U);
    // The break runs from 23:35 to 00:40, the times of the counted QSOs on either side of it. The
    // gaps of 25 minutes, from 23:10 and from 00:40, are not breaks. Operating time is the whole
    // span less the break: 130 - 65 = 65 minutes.
    EXPECT_EQ(s.breaks[0].from, k2300 + 35 * 60);
    EXPECT_EQ(s.breaks[0].to, k2300 + 100 * 60);
    EXPECT_EQ(s.breaks[0].minutes, 65);
    EXPECT_EQ(s.operatingMinutes, 65);

    // Within an hour, qsos and points are that hour's own, while score and squares run on from the
    // hours before.
    struct Hour {
        std::int64_t qsos, points, score, squares;
    };
    // At 01:00 the points are 1039 + 72 = 1111 and the score 1089 + 1111 = 2200. Squares go from 4
    // to 5 only, JN88 being new and JN18 already worked at 23:00.
    const std::vector<Hour> hours = {{3, 784, 784, 3}, {1, 305, 1089, 4}, {2, 1111, 2200, 5}};
    ASSERT_EQ(s.hours.size(), hours.size());
    for (std::size_t k = 0; k < hours.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s.hours[k].t, k2300 + static_cast<std::int64_t>(k) * 3600);
        EXPECT_EQ(s.hours[k].qsos, hours[k].qsos);
        EXPECT_EQ(s.hours[k].points, hours[k].points);
        EXPECT_EQ(s.hours[k].score, hours[k].score);
        EXPECT_EQ(s.hours[k].squares, hours[k].squares);
    }
    // Every ten minutes from 23:00 to 01:10, the empty ones included.
    const std::vector<std::int64_t> tens = {1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1};
    // Fourteen slots. The duplicate at 23:15 adds nothing to the second, and the slot from 00:50
    // stays at 0 because its only line has a four-character locator.
    ASSERT_EQ(s.tenMinutes.size(), tens.size());
    for (std::size_t k = 0; k < tens.size(); ++k) {
        EXPECT_EQ(s.tenMinutes[k].t, k2300 + static_cast<std::int64_t>(k) * 600) << k;
        EXPECT_EQ(s.tenMinutes[k].qsos, tens[k]) << k;
    }
    // 23:00 and 00:40 both open windows of three QSOs: the one of more points wins.
    ASSERT_TRUE(s.best60);
    // The window from 00:40 holds 305 + 1039 + 72 = 1416 points against 7 + 386 + 391 = 784 for
    // the one from 23:00. It takes in QSOs of two clock hours.
    EXPECT_EQ(s.best60->t, k2300 + 100 * 60);
    EXPECT_EQ(s.best60->qsos, 3);
    EXPECT_EQ(s.best60->points, 305 + 1039 + 72);
}

// The window's end is excluded: from 10:40 it reaches 11:39 but not 11:40, which would have made
// five QSOs.
TEST(LogStatistics, BestSixtyMinutesIsASlidingWindow) {
    // Clock hours hold three QSOs; the windows from 10:40 and from 10:59 hold four, of as many
    // points: the earlier is taken.
    const CheckedLog log = Check(Log("JN18DQ", {
                                                   "250906;1000;F1AAA;1;;;;;;JN18EQ;7;;;;",
                                                   "250906;1040;F1AAB;1;;;;;;JN18EQ;7;;;;",
                                                   "250906;1059;F1AAC;1;;;;;;JN18EQ;7;;;;",
                                                   "250906;1100;F1AAD;1;;;;;;JN18EQ;7;;;;",
                                                   "250906;1139;F1AAE;1;;;;;;JN18EQ;7;;;;",
                                                   "250906;1140;F1AAF;1;;;;;;JN18EQ;7;;;;",
                                               }));
    const LogStatistics s = ComputeLogStatistics(log, nullptr);
    ASSERT_TRUE(s.best60);
    // k2300 less 13 hours is 10:00 of the same day, and 40 minutes more give the window's start.
    // At 7 points a QSO, four make the 28 below.
    EXPECT_EQ(s.best60->t, k2300 - 13 * 3600 + 40 * 60);
    EXPECT_EQ(s.best60->qsos, 4);
    EXPECT_EQ(s.best60->points, 28);
    ASSERT_EQ(s.breaks.size(), 2U); // 10:00 to 10:40, 11:00 to 11:39
    EXPECT_EQ(s.breaks[0].minutes, 40);
    EXPECT_EQ(s.breaks[1].minutes, 39);
    ASSERT_EQ(s.hours.size(), 2U);
    EXPECT_EQ(s.hours[0].qsos, 3);
}

// The six counted QSOs of kMidnight only: neither the duplicates nor the invalid lines may enter
// the mean, the median, the histogram or the list.
TEST(LogStatistics, DistancesAndBestDx) {
    const CheckedLog log = Check(Log("JN18DQ", kMidnight));
    const LogStatistics s = ComputeLogStatistics(log, &FixtureReferences());
    const double km[] = {Km("JN18EQ"), Km("JO30OA"), Km("IO80WR"),
                         Km("JO20XA"), Km("JN88EE"), Km("JN18AB")};
    double sum = 0;
    for (const double d : km) {
        sum += d;
    }
    ASSERT_TRUE(s.meanKm && s.medianKm);
    // The tolerance leaves room for distances added up in another order than the loop above.
    EXPECT_NEAR(*s.meanKm, sum / 6, 1e-6);
    // Six distances: the median is the mean of the third and fourth (JO20XA 304, JO30OA 385).
    EXPECT_NEAR(*s.medianKm, (Km("JO20XA") + Km("JO30OA")) / 2, 1e-9);
    // Bands of 100 km from 0 to the farthest's (1038 km), empty ones included.
    const std::vector<std::int64_t> bands = {2, 0, 0, 3, 0, 0, 0, 0, 0, 0, 1};
    // Band 0 holds JN18EQ and JN18AB, band 3 JO20XA, JO30OA and IO80WR, band 10 JN88EE. The size
    // is checked first because the loop indexes both vectors.
    ASSERT_EQ(s.histogram.size(), bands.size());
    for (std::size_t b = 0; b < bands.size(); ++b) {
        EXPECT_EQ(s.histogram[b].fromKm, static_cast<std::int64_t>(b) * 100);
        EXPECT_EQ(s.histogram[b].qsos, bands[b]) << b;
    }
    const std::vector<std::string_view> order = {"OE/DL8MEK/P", "G4RFR", "DL1ABC",
                                                 "ON4XX",       "F6ABC", "F1AAA"};
    // Farthest first. With fewer than ten QSOs the list is as long as the log has counted ones,
    // here six.
    ASSERT_EQ(s.bestDx.size(), order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        EXPECT_EQ(s.bestDx[k].call, order[k]);
    }
    EXPECT_EQ(s.bestDx[0].locator, "JN88EE");
    // The QSO keeps its place in the file, its time (01:05, 125 minutes after 23:00) and its mode
    // field as written. The mode's name is only put in by the JSON, as TheDocumentsShape shows.
    EXPECT_EQ(s.bestDx[0].line, 16U);
    EXPECT_EQ(s.bestDx[0].t, k2300 + 125 * 60);
    EXPECT_EQ(s.bestDx[0].mode, "7");
    EXPECT_NEAR(s.bestDx[0].bearing,
                InitialBearing(*LocatorCentre("JN18DQ"), *LocatorCentre("JN88EE")), 1e-12);
}

TEST(LogStatistics, BandEdges) {
    const std::vector<std::pair<double, std::int64_t>> cases = {
        {0, 0}, {99.999, 0}, {100, 1}, {199.999, 1}, {200, 2}, {1038.99, 10}};
    for (const auto& [km, band] : cases) {
        EXPECT_EQ(DistanceBandOf(km), band) << km;
    }
}

TEST(LogStatistics, MoreThanTenQsosKeepTheTenFarthest) {
    std::vector<std::string> lines;
    // Eleven QSOs going north one square at a time from JN18 (about 111 km each), written
    // nearest last; two share the farthest distance, the earlier line coming first.
    for (int k = 11; k >= 1; --k) {
        // The square's last digit wraps past 9 and the field then changes from JN to JO: k = 1
        // gives JN19, k = 2 gives JO10 and k = 11 gives JO19. The fourth letter of the call
        // follows k, from B for 1 to L for 11.
        const char row = static_cast<char>('0' + (8 + k) % 10);
        const char field = k + 8 >= 10 ? 'O' : 'N';
        lines.push_back("250906;1000;F1A" + std::string(1, static_cast<char>('A' + k)) +
                        "A;1;;;;;;J" + std::string(1, field) + "1" + std::string(1, row) +
                        "DQ;1;;;;");
    }
    // Same locator as the line for k = 11, so the two distances are equal and only the order of
    // the lines can part them.
    lines.push_back("250906;1001;F1ZZZ;1;;;;;;JO19DQ;1;;;;");
    const CheckedLog log = Check(Log("JN18DQ", lines));
    const LogStatistics s = ComputeLogStatistics(log, nullptr);
    ASSERT_EQ(s.counted, 12);
    ASSERT_EQ(s.bestDx.size(), kBestDxCount);
    // F1ALA (k = 11) and F1ZZZ take the first two places, then k = 10 down to 3 the other eight,
    // which puts F1ADA last. The lines for k = 2 and k = 1 are dropped.
    EXPECT_EQ(s.bestDx[0].call, "F1ALA");
    EXPECT_EQ(s.bestDx[0].locator, "JO19DQ");
    EXPECT_EQ(s.bestDx[1].call, "F1ZZZ");
    EXPECT_EQ(s.bestDx[9].call, "F1ADA");
    for (std::size_t k = 1; k < s.bestDx.size(); ++k) {
        EXPECT_GE(s.bestDx[k - 1].km, s.bestDx[k].km);
    }
}

// Bearings are in degrees clockwise from north, from 0 up to but not including 360: a negative
// angle gets 360 added, as -27.7604 becomes 332.2396. Two equal points give 0 by convention. The
// pair across the date line is 20 degrees apart eastwards, not 340 westwards, and its bearing is a
// little under 90 because the great circle first bends north.
TEST(Bearing, CardinalPointsAndAKnownPair) {
    struct Case {
        LatLon from, to;
        double bearing;
    };
    const std::vector<Case> cases = {
        {{0, 0}, {10, 0}, 0},
        {{0, 0}, {0, 10}, 90},
        {{0, 0}, {-10, 0}, 180},
        {{0, 0}, {0, -10}, 270},
        {{48, 2}, {48, 2}, 0},
        {{10, 170}, {10, -170}, 88.2462}, // across the date line, eastwards
        // JN18DQ (48.6875 N, 2.291667 E) to IO91WM (51.520833 N, 0.125 W): by hand,
        // y = sin(-2.416667°) cos(51.520833°) = -0.026240, x = cos(48.6875°) sin(51.520833°) -
        // sin(48.6875°) cos(51.520833°) cos(-2.416667°) = 0.049912, atan2(y, x) = -27.7604°.
        {*LocatorCentre("JN18DQ"), *LocatorCentre("IO91WM"), 332.2396},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(InitialBearing(c.from, c.to), c.bearing, 1e-3)
            << c.from.lat << "," << c.from.lon << " -> " << c.to.lat << "," << c.to.lon;
    }
}

// A locator to itself is zero km at bearing 0, whatever the rounding of its centre's terms.
TEST(Bearing, ZeroKilometresIsNorth) {
    // Counts the locators tried, so that loops which ended early or never ran could not pass for
    // success.
    std::size_t checked = 0;
    for (const char* field : {"JN", "IO", "KP", "AA", "RR", "LG"}) {
        for (int square = 0; square < 100; square += 7) {
            // From A in steps of five: A, F, K, P and U, the next step falling beyond X. With the
            // fifteen squares 00, 07 to 98 and six fields, that makes the 450 expected below.
            for (char sub = 'A'; sub <= 'X'; sub = static_cast<char>(sub + 5)) {
                const std::string locator = std::string(field) + std::to_string(square / 10) +
                                            std::to_string(square % 10) + sub + sub;
                const LatLon at = *LocatorCentre(locator);
                // Compared exactly, without a tolerance: when both terms given to atan2 ought to
                // be zero, the smallest residue of rounding can turn into any direction, 180 for
                // instance. InitialBearing and BearingFrom are both held to this.
                EXPECT_EQ(InitialBearing(at, at), 0.0) << locator;
                EXPECT_EQ(BearingFrom(at).To(at), 0.0) << locator;
                EXPECT_EQ(DistanceKm(at, at), 0.0) << locator;
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 6U * 15U * 5U);
}

// Distances of exactly whole kilometres keep them: JN95LI and JN99LC share their meridian
// (18.958333 E) and lie 3.75 degrees of latitude apart, 3.75 x 111.2 = 417 km, 418 points.
TEST(Distance, WholeKilometresAreNotTruncatedOneBelow) {
    // Points are the whole kilometres plus one, so a distance computed as 416.9999999 instead of
    // 417 would lose a point. The cases of 222.4 and 444.8 km check that fractions are still cut
    // off and not rounded up: 444.8 gives 445 points, not 446.
    struct Case {
        const char *from, *to;
        std::int64_t points;
    };
    const Case cases[] = {
        {"JN95LI", "JN99LC", 418}, // 3.75 degrees: 417 km
        {"JN99LC", "JN95LI", 418}, // both ways
        {"JN18DQ", "JN18DQ", 1},   // the same locator
        {"JO20AA", "JO22AA", 223}, // 2 degrees: 222.4 km
        {"JN45AA", "JN49AA", 445}, // 4 degrees: 444.8 km
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QsoPoints(DistanceKm(*LocatorCentre(c.from), *LocatorCentre(c.to))), c.points)
            << c.from << "-" << c.to;
    }
    // The distance itself must be exactly 417, not merely close to it.
    EXPECT_EQ(DistanceKm(*LocatorCentre("JN95LI"), *LocatorCentre("JN99LC")), 417.0);
}

TEST(Rose, SectorEdges) {
    const std::vector<std::pair<double, int>> cases = {
        {0, 0},        {348.75, 0},  {348.7499, 15}, {359.999, 0}, {11.2499, 0},
        {11.25, 1},    {33.75, 2},   {90, 4},        {180, 8},     {191.25, 9},
        {191.2499, 8}, {326.25, 15}, {326.2499, 14}};
    for (const auto& [bearing, sector] : cases) {
        EXPECT_EQ(RoseSectorOf(bearing), sector) << bearing;
    }
}

TEST(Rose, SectorsHoldTheirQsosAndTheirFarthest) {
    const CheckedLog log = Check(Log("JN18DQ", kMidnight));
    const LogStatistics s = ComputeLogStatistics(log, &FixtureReferences());
    // Bearings: JN18EQ 90.0, JN88EE 87.8 (sector 4); JO30OA 65.5, JO20XA 59.4 (3); JN18AB 195.0
    // (9); IO80WR 307.2 (14).
    const std::vector<std::tuple<std::size_t, std::int64_t, std::int64_t, std::string_view>> cases =
        {{3, 2, 386 + 305, "DL1ABC"},
         {4, 2, 7 + 1039, "OE/DL8MEK/P"},
         {9, 1, 72, "F6ABC"},
         {14, 1, 391, "G4RFR"}};
    // The sum over the rose must come back to the counted QSOs, so none is lost or taken twice,
    // and a sector has a farthest QSO exactly when it has QSOs.
    std::int64_t total = 0;
    for (const RoseSector& sector : s.rose) {
        total += sector.qsos;
        EXPECT_EQ(sector.qsos == 0, !sector.best.has_value()) << sector.sector;
    }
    EXPECT_EQ(total, s.counted);
    for (const auto& [sector, qsos, points, best] : cases) {
        const RoseSector& r = s.rose[sector];
        EXPECT_EQ(r.qsos, qsos) << sector;
        EXPECT_EQ(r.points, points) << sector;
        ASSERT_TRUE(r.best) << sector;
        EXPECT_EQ(r.best->call, best);
        // Sector 3, for example, starts at 22.5 x 3 - 11.25 = 56.25. Sector 0 would come out at
        // -11.25 here, which is why it is checked apart below, where it runs from 348.75 over
        // north to 11.25.
        EXPECT_NEAR(r.fromDeg, 22.5 * static_cast<double>(sector) - 11.25, 1e-9);
    }
    EXPECT_DOUBLE_EQ(s.rose[0].fromDeg, 348.75);
    EXPECT_DOUBLE_EQ(s.rose[0].toDeg, 11.25);
}

TEST(LogStatistics, SquaresCountriesAndModes) {
    const CheckedLog log = Check(Log("JN18DQ", kMidnight));
    const LogStatistics with = ComputeLogStatistics(log, &FixtureReferences());
    ASSERT_EQ(with.squares.size(), 5U);
    EXPECT_EQ(with.squares[0].name, "IO80");
    // Looked up by name, so that this check does not hang on the square's place in the list.
    const SquareCount* jn18 = nullptr;
    for (const SquareCount& square : with.squares) {
        if (square.name == "JN18") {
            jn18 = &square;
        }
    }
    ASSERT_NE(jn18, nullptr);
    EXPECT_EQ(jn18->qsos, 2); // JN18EQ and JN18AB; the four-character JN18 line is left out
    // Different six-character locators, not QSOs: here the two figures happen to agree.
    EXPECT_EQ(jn18->locators, 2);

    EXPECT_TRUE(with.countriesKnown);
    // Most QSOs first, then by name. OE/DL8MEK/P goes to Austria by the prefix before its first
    // slash, and F5ZZZ is absent because its line does not count.
    const std::vector<std::pair<std::string, std::int64_t>> countries = {
        {"France", 2}, {"Austria", 1}, {"Belgium", 1}, {"England", 1}, {"Fed. Rep. of Germany", 1}};
    ASSERT_EQ(with.countries.size(), countries.size());
    for (std::size_t k = 0; k < countries.size(); ++k) {
        EXPECT_EQ(with.countries[k].name, countries[k].first);
        EXPECT_EQ(with.countries[k].qsos, countries[k].second);
    }
    EXPECT_EQ(with.countries[0].prefix, "F");

    const LogStatistics without = ComputeLogStatistics(log, nullptr);
    EXPECT_FALSE(without.countriesKnown);
    EXPECT_TRUE(without.countries.empty());
    // References with nothing loaded must behave like a null pointer: countries unknown, rather
    // than known and none worked.
    const CheckReferences none;
    EXPECT_FALSE(ComputeLogStatistics(log, &none).countriesKnown);

    // A mode is either a code or, where the field is no known code, the text written in the log;
    // the other member is then empty.
    struct Mode {
        std::optional<int> code;
        std::string_view written;
        std::int64_t qsos;
    };
    // Most QSOs first, then by code, with the unnamed X after the codes.
    const std::vector<Mode> modes = {{1, "", 2}, {2, "", 1}, {6, "", 1}, {7, "", 1}, {{}, "X", 1}};
    ASSERT_EQ(with.modes.size(), modes.size());
    for (std::size_t k = 0; k < modes.size(); ++k) {
        EXPECT_EQ(with.modes[k].code, modes[k].code) << k;
        EXPECT_EQ(with.modes[k].written, modes[k].written) << k;
        EXPECT_EQ(with.modes[k].qsos, modes[k].qsos) << k;
    }
}

// The names are the French ones shown in reports, and an empty field has a name of its own. Text
// that is no known code, such as 12, gets an empty name and is kept in written, so that it can
// still be shown.
TEST(LogStatistics, ModeNames) {
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"0", "Autre"},  {"1", "SSB"}, {"2", "CW"},        {"3", "SSB/CW"},
        {"4", "CW/SSB"}, {"5", "AM"},  {"6", "FM"},        {"7", "RTTY/MGM"},
        {"8", "SSTV"},   {"9", "ATV"}, {"", "non indiqué"}};
    for (const auto& [field, name] : cases) {
        EXPECT_EQ(LabelOfMode(field).name, name) << field;
    }
    EXPECT_TRUE(LabelOfMode("12").name.empty());
    EXPECT_EQ(LabelOfMode("12").written, "12");
}

// Each line falls into one of three groups: counted, duplicate or invalid. In the last case the
// first five lines are invalid, the eight-digit date counts and the line marked D is the
// duplicate.
TEST(LogStatistics, WhatCannotBeCounted) {
    struct Case {
        std::string station;
        std::vector<std::string> lines;
        std::int64_t counted, duplicates, invalid;
    };
    const std::vector<Case> cases = {
        {"JN18DQ", {}, 0, 0, 0},
        // No station locator: no distance, nothing counted.
        {"", {"250906;1000;F1AAA;1;;;;;;JN18EQ;7;;;;"}, 0, 0, 1},
        {"JN18DQ",
         {"250931;1000;F1AAA;1;;;;;;JN18EQ;7;;;;",   // no 31 September
          "250906;2400;F1AAB;1;;;;;;JN18EQ;7;;;;",   // no 24:00
          "250906;1000;F1AAC;1;;;;;;JN18;7;;;;",     // a square only
          "250906;1000;F1AAD;1;;;;;;;0;;;;",         // no locator
          "250906;1000;error;1;;;;;;JN18EQ;0;;;;",   // ERROR in any case
          "20250906;1000;F1AAE;1;;;;;;JN18EQ;7;;;;", // eight-digit date: counted
          "250906;1001;F1AAE;1;;;;;;JN18EQ;0;;;;D"},
         1,
         1,
         5},
    };
    for (const Case& c : cases) {
        const LogStatistics s = ComputeLogStatistics(Check(Log(c.station, c.lines)), nullptr);
        // The number of lines (0, 1 or 7) tells in a failure message which case it was.
        EXPECT_EQ(s.counted, c.counted) << c.lines.size();
        EXPECT_EQ(s.duplicates, c.duplicates) << c.lines.size();
        EXPECT_EQ(s.invalid, c.invalid) << c.lines.size();
        // With nothing counted there are no hours and no best window, rather than entries full of
        // zeros.
        EXPECT_EQ(s.hours.empty(), c.counted == 0);
        EXPECT_EQ(s.best60.has_value(), c.counted != 0);
    }
}

// One wrong year would otherwise stretch the lists over 365 days, or 8760 hours and 52560 slots of
// ten minutes, nearly all empty. Over a short span such as kMidnight's the empty slots are listed.
// The score still runs on across the gap: 7 + 7 = 14.
TEST(LogStatistics, StrayDatesListOnlyTheSlotsThatHoldQsos) {
    const CheckedLog log = Check(Log("JN18DQ", {"250906;1000;F1AAA;1;;;;;;JN18EQ;7;;;;",
                                                "260906;1000;F1AAB;1;;;;;;JN18EQ;7;;;;"}));
    const LogStatistics s = ComputeLogStatistics(log, nullptr);
    ASSERT_EQ(s.hours.size(), 2U);
    EXPECT_EQ(s.hours[1].t - s.hours[0].t, 365 * 86400);
    EXPECT_EQ(s.hours[1].score, 14);
    EXPECT_EQ(s.tenMinutes.size(), 2U);
}

// The file has 11:00 before 10:00. The running figures must follow the clock: 7 points and one
// square first, then 7 + 386 = 393 and two squares. Taken in file order, the break of 60 minutes
// would come out negative.
TEST(LogStatistics, QsosOutOfOrderAreTakenInTimeOrder) {
    const CheckedLog log = Check(Log("JN18DQ", {"250906;1100;F1AAA;1;;;;;;JO30OA;386;;;;",
                                                "250906;1000;F1AAB;1;;;;;;JN18EQ;7;;;;"}));
    const LogStatistics s = ComputeLogStatistics(log, nullptr);
    ASSERT_EQ(s.hours.size(), 2U);
    EXPECT_EQ(s.hours[0].points, 7);
    EXPECT_EQ(s.hours[1].score, 393);
    EXPECT_EQ(s.hours[0].squares, 1);
    EXPECT_EQ(s.hours[1].squares, 2);
    ASSERT_EQ(s.breaks.size(), 1U);
    EXPECT_EQ(s.breaks[0].minutes, 60);
}

// The Unix times of QSO dates and times at the calendar's edges, the century of six-digit dates
// included; the expected values are those of the C library's timegm.
TEST(QsoTimes, CalendarEdges) {
    // The century completes six-digit dates only: 991231 is 1999 with 19 and 2099 with 20, while
    // an eight-digit date ignores it. The year 1900 is the earliest accepted. A date that does not
    // exist, a time past 23:59, a wrong length or a letter among the digits gives no time at all.
    struct Case {
        const char* date;
        const char* time;
        int century;
        std::optional<std::int64_t> t;
    };
    const Case cases[] = {
        {"20000101", "0000", 20, 946684800},    {"000101", "0000", 20, 946684800},
        {"000229", "1200", 20, 951825600},      {"000229", "1200", 19, std::nullopt},
        {"19000301", "0000", 20, -2203891200},  {"000301", "0000", 19, -2203891200},
        {"19000101", "0000", 20, -2208988800},  {"18991231", "2359", 20, std::nullopt},
        {"991231", "2359", 19, 946684740},      {"991231", "2359", 20, 4102444740},
        {"21000229", "0000", 20, std::nullopt}, {"21000301", "0000", 20, 4107542400},
        {"20240229", "0000", 20, 1709164800},   {"20230229", "0000", 20, std::nullopt},
        {"20231301", "0000", 20, std::nullopt}, {"20230100", "0000", 20, std::nullopt},
        {"99991231", "2359", 20, 253402300740}, {"250906", "2300", 20, 1757199600},
        {"250906", "2400", 20, std::nullopt},   {"250906", "2360", 20, std::nullopt},
        {"2509060", "2300", 20, std::nullopt},  {"25096", "2300", 20, std::nullopt},
        {"25O906", "2300", 20, std::nullopt},   {"250906", "230", 20, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QsoUnixTime(c.date, c.time, c.century), c.t) << c.date << " " << c.time;
    }
    // Days from 2000 on either side of it, to the last day a date field can hold.
    EXPECT_EQ(DaysFrom2000(19000101), -36524);
    // The day before 2000-01-01, which is day 0.
    EXPECT_EQ(DaysFrom2000(19991231), -1);
    // 31 days of January and 29 of February, 2000 being a leap year.
    EXPECT_EQ(DaysFrom2000(20000301), 60);
    EXPECT_EQ(DaysFrom2000(20991231), 36524);
    // 2000 to 2099 have 36525 days; 31 + 28 more lead to 1 March, since 2100 is not a leap year.
    EXPECT_EQ(DaysFrom2000(21000301), 36584);
    EXPECT_EQ(DaysFrom2000(99991231), 2921939);
}

// Writes the statistics as JSON into a string. The buffer holds bytes back, so it has to be
// flushed before the text is returned or the end of the document could be missing. The code page
// is set before anything is written.
std::string StatisticsText(const LogStatistics& s, CodePage page = CodePage::Utf8) {
    std::string text;
    OutputBuffer buffer(AppendTo(text));
    JsonWriter json(buffer);
    json.SetCodePage(page);
    WriteLogStatistics(json, s);
    buffer.Flush();
    return text;
}

// Computes the same log with the processors the process may use and then with one, by narrowing
// the calling thread's affinity. With a single processor both runs would be the same, so the test
// is skipped.
TEST(LogStatistics, OneThreadAndManyGiveTheSameFigures) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2) {
        GTEST_SKIP() << "one processor: nothing to compare";
    }
    // Enough lines for several stretches, with what makes joining them delicate: the same
    // locators, squares and countries in every stretch, the farthest QSOs and the best of a
    // sector in several, times out of order and across midnight, duplicates, invalid lines and
    // an unnamed mode.
    constexpr std::size_t kLines = 200'000;
    const char* const locators[] = {"JN18EQ", "jo30oa", "IO80WR", "JO20XA", "JN88EE", "JN18AB",
                                    "KN16SS", "JN18",   "",       "IO91WM", "JN88EE", "JO30OB"};
    const char* const prefixes[] = {"F", "DL", "G", "ON", "OE", "HB9", "PA", "I"};
    std::vector<std::string> lines;
    lines.reserve(kLines);
    for (std::size_t k = 0; k < kLines; ++k) {
        // Times advance by 7 minutes over two days and start again, and one line in 13 is moved by
        // 900 minutes, so the file is far from time order.
        std::size_t minute = (k * 7 + (k % 13 == 0 ? 900 : 0)) % 2880;
        // Minutes 600 to 659 of the first day move an hour later (602 becomes 662), which leaves
        // the gap that the check on breaks needs.
        minute += minute >= 600 && minute < 660 ? 60 : 0; // no QSO from 10:00 to 10:59
        char time[16];
        // Minute 1500, for example, is written as 250907;0100: 1500 / 1440 adds one day and the 60
        // minutes left are one o'clock.
        std::snprintf(time, sizeof time, "2509%02zu;%02zu%02zu", 6 + minute / 1440,
                      minute % 1440 / 60, minute % 60);
        // The digit and three letters make 9 x 26 x 26 x 26 = 158184 combinations, and the prefix
        // repeats in step with them. Lines from that number on therefore bring back earlier calls,
        // giving duplicates besides those marked D.
        const std::string call = prefixes[k % 8] + std::to_string(k % 9) + "A" +
                                 std::string(1, static_cast<char>('A' + k / 9 % 26)) +
                                 std::string(1, static_cast<char>('A' + k / 234 % 26)) +
                                 std::string(1, static_cast<char>('A' + k / 6084 % 26));
        // Steps of 5 through twelve locators meet each of them in any twelve lines of the same
        // thousand, and k / 1000 shifts the pattern from one thousand to the next. The
        // four-character and the empty locator supply the invalid lines, Z the unnamed mode.
        lines.push_back(std::string(time) + ";" + call + ";" + (k % 101 == 0 ? "Z" : "1") +
                        ";59;001;59;001;;" + locators[(k * 5 + k / 1000) % 12] + ";1;;;;" +
                        (k % 301 == 0 ? "D" : ""));
    }
    const CheckedLog log = Check(Log("JN18DQ", lines));

    const LogStatistics many = ComputeLogStatistics(log, &FixtureReferences());
    cpu_set_t one;
    CPU_ZERO(&one);
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    // The full mask is kept in all and put back right after the second run, before the
    // comparisons, so that a failing check does not leave later tests on one processor.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const LogStatistics single = ComputeLogStatistics(log, &FixtureReferences());
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);

    // Comparing the documents covers the figures the JSON carries, lists and their order included,
    // without naming them one by one.
    EXPECT_EQ(StatisticsText(many), StatisticsText(single));
    EXPECT_GT(many.counted, 100'000); // the log is what it means to be
    EXPECT_GT(many.duplicates, 0);
    EXPECT_GT(many.invalid, 0);
    EXPECT_FALSE(many.breaks.empty());
    EXPECT_EQ(many.modes.back().written, "Z");
}

// Squares and their distinct locators counted over many squares, on logs either side of the
// size from which every square's and locator's table is used instead of small ones, against a
// count made here.
TEST(LogStatistics, SquaresOfSmallAndLargeLogs) {
    // At 40 lines each square is met once. From 2400 lines on, all 400 squares have all six of
    // their locators, so the three larger logs differ in the QSOs per square and in the way of
    // counting.
    for (const std::size_t size :
         {std::size_t{40}, std::size_t{4095}, std::size_t{4096}, std::size_t{70'000}}) {
        SCOPED_TRACE(size);
        std::vector<std::string> lines;
        std::map<std::string, std::pair<std::int64_t, std::set<std::string>>> expected;
        for (std::size_t k = 0; k < size; ++k) {
            // 400 squares from JA00 on, six subsquares each, met again and again; every line
            // counts (a call of its own, no duplicate).
            const std::size_t square = k * 7919 % 400, sub = k / 400 % 6;
            // For k = 1 the square is 7919 mod 400 = 319, which gives JD19, and sub 0 makes it
            // JD19aA. The six subsquares are aA, bD, cG, dJ, eM and fP, in mixed case on purpose:
            // the log may write them so.
            std::string locator = "J";
            locator += static_cast<char>('A' + square / 100 % 18);
            locator += static_cast<char>('0' + square / 10 % 10);
            locator += static_cast<char>('0' + square % 10);
            locator += static_cast<char>('a' + sub);
            locator += static_cast<char>('A' + sub * 3);
            char time[24];
            std::snprintf(time, sizeof time, "250906;%02zu%02zu", k / 60 % 24, k % 60);
            lines.push_back(std::string(time) + ";F" + std::to_string(k) + "A;1;59;001;59;001;;" +
                            locator + ";1;;;;");
            std::string name = locator.substr(0, 4);
            std::string six = locator;
            // The expected locators are kept in capitals, so that case alone could not make two of
            // one. The cast is there because toupper must not be given a negative char.
            for (char& c : six) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            ++expected[name].first;
            expected[name].second.insert(six);
        }
        const LogStatistics s =
            ComputeLogStatistics(Check(Log("JN18DQ", lines)), &FixtureReferences());
        ASSERT_EQ(s.counted, static_cast<std::int64_t>(size));
        // The map yields its squares by name and got keeps the order of the statistics, so the
        // comparison also requires the squares to be sorted by name.
        std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> got, want;
        for (const SquareCount& square : s.squares) {
            got.emplace_back(square.name, square.qsos, square.locators);
        }
        for (const auto& [name, figures] : expected) {
            want.emplace_back(name, figures.first,
                              static_cast<std::int64_t>(figures.second.size()));
        }
        EXPECT_EQ(got, want);
    }
}

TEST(StatisticsJson, TheDocumentsShape) {
    const CheckedLog log = Check(Log("JN18DQ", kMidnight));
    const LogStatistics s = ComputeLogStatistics(log, &FixtureReferences());
    // Text that is not valid JSON makes parse throw, which fails the test before any figure is
    // compared.
    const nlohmann::json doc = nlohmann::json::parse(StatisticsText(s));
    EXPECT_EQ(doc["counted"], 6);
    EXPECT_EQ(doc["duplicates"], 2);
    EXPECT_EQ(doc["invalid"], 3);
    EXPECT_EQ(doc["first"], k2300);
    EXPECT_EQ(doc["operatingMinutes"], 65);
    // 1757201700 is 23:35 and 1757205600 is 00:40, 3900 seconds or 65 minutes apart.
    EXPECT_EQ(doc["breaks"][0], nlohmann::json::parse(R"({"from": 1757201700, "to": 1757205600,
                                                          "minutes": 65})"));
    EXPECT_EQ(doc["hours"][2], nlohmann::json::parse(R"({"t": 1757206800, "qsos": 2,
                                                         "points": 1111, "score": 2200,
                                                         "squares": 5})"));
    EXPECT_EQ(doc["tenMinutes"].size(), 14U);
    EXPECT_EQ(doc["best60"], nlohmann::json::parse(R"({"t": 1757205600, "qsos": 3,
                                                       "points": 1416})"));
    const nlohmann::json& best = doc["distance"]["best"][0];
    EXPECT_EQ(best["call"], "OE/DL8MEK/P");
    // The document carries the mode's name, where the statistics hold the field's 7.
    EXPECT_EQ(best["mode"], "RTTY/MGM");
    EXPECT_EQ(best["line"], 16);
    EXPECT_EQ(best["t"], k2300 + 125 * 60);
    EXPECT_NEAR(best["km"].get<double>(), Km("JN88EE"), 1e-9);
    EXPECT_EQ(doc["distance"]["histogram"][10],
              nlohmann::json::parse(R"({"fromKm":1000,"qsos":1})"));
    ASSERT_EQ(doc["rose"].size(), 16U);
    // A sector without QSOs stays in the list with a null best, so that readers can rely on
    // sixteen entries.
    EXPECT_EQ(doc["rose"][0]["best"], nullptr);
    EXPECT_EQ(doc["rose"][4]["best"]["locator"], "JN88EE");
    EXPECT_EQ(doc["squares"]["count"], 5);
    EXPECT_EQ(doc["squares"]["list"][0], nlohmann::json::parse(R"({"name":"IO80","qsos":1,
                                                                   "locators":1})"));
    EXPECT_EQ(doc["countries"]["known"], true);
    EXPECT_EQ(doc["countries"]["count"], 5);
    EXPECT_EQ(doc["countries"]["list"][0], nlohmann::json::parse(R"({"name":"France",
                                                                     "prefix":"F","qsos":2})"));
    EXPECT_EQ(doc["modes"][0], nlohmann::json::parse(R"({"code":1,"name":"SSB","qsos":2})"));
    // An unnamed mode has a null code and its written text as the name.
    EXPECT_EQ(doc["modes"][4], nlohmann::json::parse(R"({"code":null,"name":"X","qsos":1})"));

    // An empty log gives null for figures that do not exist and empty lists for those that hold
    // nothing. The count of countries is null too, not 0, because without references it is
    // unknown.
    const nlohmann::json none = nlohmann::json::parse(
        StatisticsText(ComputeLogStatistics(Check(Log("JN18DQ", {})), nullptr)));
    EXPECT_EQ(none["first"], nullptr);
    EXPECT_EQ(none["best60"], nullptr);
    EXPECT_EQ(none["distance"]["meanKm"], nullptr);
    EXPECT_EQ(none["countries"]["known"], false);
    EXPECT_EQ(none["countries"]["count"], nullptr);
    EXPECT_TRUE(none["hours"].empty());
}

} // namespace
} // namespace torvix
