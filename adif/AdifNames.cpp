// SPDX-License-Identifier: GPL-3.0-or-later
#include "adif/AdifNames.h"

#include <array>
#include <string>
#include <utility>

#include "util/Ascii.h"

namespace torvix {
namespace {

// The format's bands beside ADIF's names of the same ranges (the ADIF Band enumeration).
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kBands = {{
    {"50 MHz", "6m"},
    {"70 MHz", "4m"},
    {"145 MHz", "2m"},
    {"435 MHz", "70cm"},
    {"1,3 GHz", "23cm"},
    {"2,3 GHz", "13cm"},
    {"3,4 GHz", "9cm"},
    {"5,7 GHz", "6cm"},
    {"10 GHz", "3cm"},
    {"24 GHz", "1.25cm"},
    {"47 GHz", "6mm"},
    {"76 GHz", "4mm"},
    {"122 GHz", "2.5mm"},
    {"134 GHz", "2mm"},
    {"248 GHz", "1mm"},
}};

// ADIF modes that the format's code 7 (RTTY and the machine-generated modes) covers.
constexpr std::string_view kDataModes[] = {
    "RTTY",  "FT8",    "FT4",  "MFSK",  "JT65",   "JT9",      "JT4",    "JT6M",  "JT44", "MSK144",
    "ISCAT", "FSK441", "JTMS", "PSK",   "OLIVIA", "CONTESTI", "DOMINO", "HELL",  "PKT",  "Q15",
    "ROS",   "THOR",   "THRB", "OPERA", "PAX",    "T10",      "MT63",   "PSK2K", "CHIP", "CLO",
};

// The letters and digits of a name, in upper case: "UKSMG Summer Es" and "uksmg-summer-es" meet.
std::string Squeezed(std::string_view s) {
    std::string out;
    for (const char c : s) {
        const char u = ToUpperAscii(c);
        if ((u >= 'A' && u <= 'Z') || IsDigit(u)) {
            out.push_back(u);
        }
    }
    return out;
}

struct Contest {
    std::string_view id;       // ADIF's Contest_ID
    std::string_view names[2]; // how TName writes it, besides the ID itself
};

// Only contests whose ADIF ID is sure: the UKSMG's 6 m events, held in IARU Region 1. ADIF's
// enumeration names no IARU Region 1 VHF/UHF contest that this table could rely on.
constexpr Contest kContests[] = {
    {"UKSMG-SUMMER-ES", {"UKSMG Summer Es Contest", "UKSMG Summer Es"}},
    {"UKSMG-6M-MARATHON", {"UKSMG 6m Marathon", "UKSMG 6 m Marathon"}},
};

} // namespace

std::string_view AdifBandOf(std::string_view ediBand) {
    for (const auto& [edi, adif] : kBands) {
        if (edi == ediBand) {
            return adif;
        }
    }
    return {};
}

std::string_view EdiBandOfAdif(std::string_view adifBand) {
    for (const auto& [edi, adif] : kBands) {
        if (EqualsIgnoringCase(adif, TrimBlanks(adifBand))) {
            return edi;
        }
    }
    return {};
}

AdifMode AdifModeOf(std::string_view ediMode) {
    const std::string_view code = TrimBlanks(ediMode);
    if (code.size() != 1) {
        return {};
    }
    switch (code[0]) {
    case '1':
        return {"SSB", "USB", ""}; // SSB on VHF and up is upper sideband
    case '2':
        return {"CW", "", ""};
    case '3':
        return {"CW", "", "EDI mode 3: TX SSB, RX CW"};
    case '4':
        return {"SSB", "USB", "EDI mode 4: TX CW, RX SSB"};
    case '5':
        return {"AM", "", ""};
    case '6':
        return {"FM", "", ""};
    case '7':
        return {"RTTY", "", ""};
    case '8':
        return {"SSTV", "", ""};
    case '9':
        return {"ATV", "", ""};
    default:
        return {};
    }
}

std::string_view EdiModeOfAdif(std::string_view mode, std::string_view submode) {
    const std::string name = Squeezed(mode);
    if (name.empty()) {
        return Squeezed(submode).empty() ? std::string_view{} : "0";
    }
    if (name == "SSB") {
        return "1";
    }
    if (name == "CW") {
        return "2";
    }
    if (name == "AM") {
        return "5";
    }
    if (name == "FM") {
        return "6";
    }
    if (name == "SSTV") {
        return "8";
    }
    if (name == "ATV") {
        return "9";
    }
    for (const std::string_view data : kDataModes) {
        if (name == data) {
            return "7";
        }
    }
    return "0";
}

std::optional<std::string_view> AdifContestId(std::string_view contestName) {
    const std::string name = Squeezed(contestName);
    if (name.empty()) {
        return std::nullopt;
    }
    for (const Contest& contest : kContests) {
        if (name == Squeezed(contest.id)) {
            return contest.id;
        }
        for (const std::string_view written : contest.names) {
            if (!written.empty() && name == Squeezed(written)) {
                return contest.id;
            }
        }
    }
    return std::nullopt;
}

} // namespace torvix
