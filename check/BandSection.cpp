// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/BandSection.h"

#include <array>
#include <vector>

#include "util/Ascii.h"

namespace torvix {
namespace {

// One row serves three lookups: ReadBand finds it by wavelength or by frequency, and BandOrder by
// name. The name is also the spelling handed back to callers.
struct Band {
    std::string_view name;
    double lowMHz, highMHz;          // what a frequency in the band may be written as
    // Compared whole with text from Squeezed, so a decimal must be written with a comma ("1,2CM").
    // An empty string marks an unused slot.
    std::string_view wavelengths[2]; // "2M", "70CM": upper case, no blanks
};

// Row order is the order BandOrder reports, from the lowest band up. The ranges include both ends
// and do not overlap, so the first row that fits is the only one; a new row has to keep both
// rules.
constexpr Band kBands[] = {
    {"50 MHz", 50, 54, {"6M", ""}},
    {"70 MHz", 69.9, 71, {"4M", ""}},
    {"145 MHz", 144, 146, {"2M", ""}},
    {"435 MHz", 430, 440, {"70CM", ""}},
    {"1,3 GHz", 1200, 1300, {"23CM", ""}},
    {"2,3 GHz", 2300, 2450, {"13CM", ""}},
    {"3,4 GHz", 3300, 3500, {"9CM", ""}},
    {"5,7 GHz", 5600, 5900, {"6CM", ""}},
    {"10 GHz", 10000, 10500, {"3CM", ""}},
    {"24 GHz", 24000, 24250, {"12MM", "1,2CM"}},
    {"47 GHz", 47000, 47200, {"6MM", ""}},
    {"76 GHz", 75500, 81000, {"4MM", ""}},
    {"122 GHz", 122000, 123000, {"2,5MM", ""}},
    {"134 GHz", 134000, 141000, {"2MM", ""}},
    {"248 GHz", 241000, 250000, {"1MM", ""}},
};

// Brings the spellings to one form: "1.3 GHz" and "1,3ghz" both become "1,3GHZ". The table's
// wavelengths and ReadNumber rely on the comma.
std::string Squeezed(std::string_view s) {
    std::string out;
    for (const char c : s) {
        if (!IsBlank(c)) {
            out.push_back(c == '.' ? ',' : ToUpperAscii(c));
        }
    }
    return out;
}

// A decimal number with ',' as its separator at the start of s, and what follows it.
bool ReadNumber(std::string_view s, double& value, std::string_view& unit) {
    std::size_t i = 0;
    double whole = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        whole = whole * 10 + (s[i] - '0');
    }
    if (i == 0) {
        return false;
    }
    if (i < s.size() && s[i] == ',') {
        double scale = 0.1;
        for (++i; i < s.size() && IsDigit(s[i]); ++i) {
            whole += (s[i] - '0') * scale;
            scale /= 10;
        }
    }
    value = whole;
    unit = s.substr(i);
    return true;
}

} // namespace

// Text that fits no band returns the default reading. A frequency with its unit is Exact wherever
// it lies in the band, so "144,3 MHz" reads as "145 MHz"; wavelengths and bare numbers are only
// Alias.
BandReading ReadBand(std::string_view pband) {
    BandReading out;
    const std::string text = Squeezed(pband);
    if (text.empty()) {
        return out;
    }
    // Wavelengths go first because "70CM" would otherwise be read as the number 70 with an unknown
    // unit and be turned away.
    for (const Band& band : kBands) {
        for (const std::string_view w : band.wavelengths) {
            if (!w.empty() && text == w) {
                out = BandReading{NameMatch::Alias, std::string(band.name)};
                return out;
            }
        }
    }
    double value = 0;
    std::string_view unit;
    if (!ReadNumber(text, value, unit)) {
        return out;
    }
    NameMatch match = NameMatch::Exact;
    if (unit == "GHZ") {
        // The table is in MHz: "1,3GHZ" becomes 1300, which is the upper end of its band and still
        // inside it.
        value *= 1000;
    } else if (unit.empty()) {
        // A bare number is taken as MHz, so "145" finds a band but "10" does not mean 10 GHz and
        // finds none.
        match = NameMatch::Alias; // "145": a number without its unit
    } else if (unit != "MHZ") {
        return out;
    }
    for (const Band& band : kBands) {
        if (value >= band.lowMHz && value <= band.highMHz) {
            out = BandReading{match, std::string(band.name)};
            return out;
        }
    }
    return out;
}

// An unknown name gives the number of bands, so it sorts after all known ones. The name must be
// spelled as ReadBand returns it.
std::size_t BandOrder(std::string_view name) {
    std::size_t i = 0;
    while (i < std::size(kBands) && kBands[i].name != name) {
        ++i;
    }
    return i;
}

// Tries the whole text against the known names first, which gives Exact even for short forms such
// as "SO". Only then does it look at single words, which can give no more than Alias.
SectionReading ReadSection(std::string_view psect) {
    // The format's names, blanks and '_' written as '-'.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kNames = {{
        {"SO", "SINGLE-OP"},
        {"SINGLE", "SINGLE-OP"},
        {"SINGLE-OP", "SINGLE-OP"},
        {"MO", "MULTI-OP"},
        {"MULTI", "MULTI-OP"},
        {"MULTI-OP", "MULTI-OP"},
        {"SO-6H", "SINGLE-OP-6H"},
        {"SINGLE-OP-6H", "SINGLE-OP-6H"},
        {"MO-6H", "MULTI-OP-6H"},
        {"MULTI-OP-6H", "MULTI-OP-6H"},
        {"SO-MGM", "SINGLE-OP-MGM"},
        {"SINGLE-OP-MGM", "SINGLE-OP-MGM"},
        {"MO-MGM", "MULTI-OP-MGM"},
        {"MULTI-OP-MGM", "MULTI-OP-MGM"},
        {"CHECK", "CHECKLOG"},
        {"CHECKLOG", "CHECKLOG"},
    }};
    SectionReading out;
    std::string text;
    for (const char c : TrimBlanks(psect)) {
        // Each blank becomes its own dash, so "Single  Op" with two blanks misses the table and is
        // settled by its words.
        text.push_back(IsBlank(c) || c == '_' ? '-' : ToUpperAscii(c));
    }
    if (text.empty()) {
        return out;
    }
    for (const auto& [written, name] : kNames) {
        if (text == written) {
            out = SectionReading{NameMatch::Exact, std::string(name)};
            return out;
        }
    }
    // Free text such as "Multi operator" or "Single Operator 144": its words say which.
    std::vector<std::string_view> words;
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto dash = rest.find('-');
        const std::string_view word = rest.substr(0, dash);
        // Dashes in a row, or at either end, leave empty words, which are dropped.
        if (!word.empty()) {
            words.push_back(word);
        }
        rest = dash == std::string_view::npos ? std::string_view{} : rest.substr(dash + 1);
    }
    bool single = false, multi = false, sixHours = false, mgm = false, check = false;
    for (const std::string_view w : words) {
        // Short forms must match the whole word, while "SINGLE" may be just its start: "SINGLEOP"
        // counts, but a word that merely begins with "SO" does not.
        single = single || w == "SO" || w.starts_with("SINGLE") || w == "SOLO";
        multi = multi || w == "MO" || w.starts_with("MULTI");
        sixHours = sixHours || w == "6H" || w == "6HOURS" || w == "6HRS";
        mgm = mgm || w == "MGM" || w == "DIGI" || w == "FT8";
        check = check || w.starts_with("CHECK");
    }
    // An operator word outweighs "CHECK": "Check single" falls through to SINGLE-OP.
    if (check && !single && !multi) {
        out = SectionReading{NameMatch::Alias, "CHECKLOG"};
    } else if (single != multi) {
        std::string name = single ? "SINGLE-OP" : "MULTI-OP";
        // No name combines the two suffixes, so six hours wins: "Single 6H FT8" becomes
        // SINGLE-OP-6H.
        if (sixHours) {
            name += "-6H";
        } else if (mgm) {
            name += "-MGM";
        }
        out = SectionReading{NameMatch::Alias, name};
    }
    return out;
}

} // namespace torvix
