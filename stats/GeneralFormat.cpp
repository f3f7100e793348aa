// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/GeneralFormat.h"

namespace torvix {

// Divides two integers by long division, one decimal digit at a time, so the remainder stays exact
// for the rounding. 10 / 6 gives 1, then fourteen sixes with 4 left over; the next digit would be
// 6, so the result is 1.66666666666667.
std::string FormatGeneral(std::uint64_t numerator, std::uint64_t denominator,
                          std::string_view decimalSeparator) {
    constexpr std::size_t kSignificant = 15;
    if (numerator == 0 || denominator == 0) {
        return "0";
    }
    std::uint64_t whole = numerator / denominator;
    std::uint64_t rest = numerator % denominator;

    std::string fraction;
    std::size_t significant = whole == 0 ? 0 : std::to_string(whole).size();
    while (significant < kSignificant && rest != 0) {
        rest *= 10;
        const auto digit = static_cast<char>('0' + rest / denominator);
        rest %= denominator;
        fraction.push_back(digit);
        // Zeros before the first nonzero digit do not count: 1 / 60 gives 0.0166666666666667.
        if (significant > 0 || digit != '0') {
            ++significant;
        }
    }

    // Half up on the exact value: the next digit alone decides, since what follows only adds.
    if (rest != 0 && (rest * 10) / denominator >= 5) {
        std::size_t i = fraction.size();
        while (i > 0 && fraction[i - 1] == '9') {
            fraction[--i] = '0';
        }
        // The carry passed every fraction digit, or there were none: 1999999999999999 / 1E15
        // becomes 2.
        if (i == 0) {
            ++whole;
        } else {
            ++fraction[i - 1];
        }
    }
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }

    std::string out = std::to_string(whole);
    if (!fraction.empty()) {
        out.append(decimalSeparator).append(fraction);
    }
    return out;
}

} // namespace torvix
