// SPDX-License-Identifier: GPL-3.0-or-later
// The text reports' numbers and columns: fixed decimals as printf rounds them, with the separator
// asked for, and padding by the characters shown.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "util/NumberText.h"

namespace torvix {
namespace {

std::string Printf(double value, int digits) {
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

TEST(NumberText, FixedRoundsAsPrintfDoes) {
    struct Case {
        double value;
        int digits;
        const char* separator;
        const char* text;
    };
    // Halves that are not halves in binary, exact halves (to even), carries, signs and the
    // extremes of the figures shown (percentages, km, degrees).
    const Case cases[] = {
        {2.675, 2, ",", "2,67"},
        {0.125, 2, ".", "0.12"},
        {0.375, 2, ",", "0,38"},
        {0.05, 1, ",", "0,1"},
        {99.995, 2, ",", "100,00"},
        {9.96, 1, ".", "10.0"},
        {-0.0, 1, ",", "-0,0"},
        {-1.25, 1, ",", "-1,2"},
        {348.75, 2, ",", "348,75"},
        {20015.087, 1, ",", "20015,1"},
        {359.6, 0, ",", "360"},
        {0.5, 0, ",", "0"},
        {1.5, 0, ",", "2"},
        {1e21, 1, ".", "1000000000000000000000.0"},
        {90.25, 2, " et ", "90 et 25"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FixedText(c.value, c.digits, c.separator), c.text) << c.value;
    }
}

TEST(NumberText, FixedMatchesPrintfOnManyValues) {
    std::mt19937_64 random(20250906);
    std::uniform_real_distribution<double> km(0, 20100);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int k = 0; k < 200'000; ++k) {
        // Distances and, through raw bits, any finite double.
        double value = k % 2 == 0 ? km(random) : std::bit_cast<double>(bits(random));
        if (!std::isfinite(value) || std::abs(value) > 1e30) {
            value = static_cast<double>(k) / 8.0; // exact eighths: ties of every kind
        }
        const int digits = k % 4;
        ASSERT_EQ(FixedText(value, digits, "."), Printf(value, digits)) << value;
    }
}

TEST(NumberText, PaddingCountsTheCharactersShown) {
    EXPECT_EQ(PadRight("F6KXX", 8), "F6KXX   ");
    EXPECT_EQ(PadLeft("F6KXX", 8), "   F6KXX");
    EXPECT_EQ(PadRight("Côte d'Ivoire", 15), "Côte d'Ivoire  ");
    EXPECT_EQ(PadLeft("–", 3), "  –");
    // One character each, whatever its width on a terminal.
    EXPECT_EQ(PadRight("日本", 4), "日本  ");
    EXPECT_EQ(PadRight("toolong", 3), "toolong");
    EXPECT_EQ(PadLeft("toolong", 3), "toolong");
    EXPECT_EQ(PadLeft(std::int64_t{-42}, 6), "   -42");
    EXPECT_EQ(PadLeft(std::numeric_limits<std::int64_t>::min(), 3), "-9223372036854775808");
    EXPECT_EQ(ShownWidth("é°→"), 3U);
}

} // namespace
} // namespace torvix
