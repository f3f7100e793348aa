// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of a callsign as a contest robot reads them: the station's own call, and the portable
// prefix or suffix around it (OE/DL8MEK/P).
#pragma once

#include <string>
#include <string_view>

namespace torvix {

// Upper-case ASCII copy.
std::string UpperCall(std::string_view call);

struct CallParts {
    bool plausible = false; // the whole call has the form of a callsign
    std::string whole;      // upper case
    std::string base;       // the station's own call: DL8MEK
    std::string location;   // the prefix that says where it is worked from: OE; empty when none
    std::string suffix;     // trailing modifiers such as P, M, MM, AM, QRP or a call area digit,
                            // '/' between two (P/QRP)
    bool noEntity = false;  // maritime or aeronautical mobile: in no country
};

// Reads a call of 3 to 14 characters: letters, digits and at most two '/', one part of which is a
// callsign (a prefix holding a letter, a digit, then a suffix ending in a letter); the others are a
// portable prefix (OE/) or suffix (/P, /M, /MM, /AM, /QRP, /LH, a call area digit, another prefix).
CallParts ReadCall(std::string_view call);

// A call as one station, from its upper-case text: without a trailing /P or /M, as a station is
// one whether it works fixed, portable or mobile; other suffixes make other calls.
constexpr std::string_view StationCall(std::string_view upper) {
    if (upper.size() > 2 && upper[upper.size() - 2] == '/' &&
        (upper.back() == 'P' || upper.back() == 'M')) {
        upper.remove_suffix(2);
    }
    return upper;
}

// Whether a call is written "ERROR": a QSO logged in error, kept for the numbering.
bool IsErrorCall(std::string_view call);

} // namespace torvix
