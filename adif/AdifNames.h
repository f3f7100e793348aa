// SPDX-License-Identifier: GPL-3.0-or-later
// The names ADIF and EDI give the same things: bands, modes and the contests ADIF enumerates.
#pragma once

#include <optional>
#include <string_view>

namespace torvix {

// ADIF's band ("2m", "70cm", "1.25cm") of a band named as the EDI format names it ("145 MHz");
// empty for a name that is not one of the format's.
std::string_view AdifBandOf(std::string_view ediBand);

// The EDI format's band name of an ADIF band, in any letter case; empty when the format has none.
std::string_view EdiBandOfAdif(std::string_view adifBand);

// What ADIF writes for an EDI mode code (field 4).
struct AdifMode {
    std::string_view mode;    // empty: no MODE field
    std::string_view submode; // empty: no SUBMODE field
    std::string_view comment; // why the mode is the one received, for codes 3 and 4
};

AdifMode AdifModeOf(std::string_view ediMode);

// The EDI mode code of an ADIF mode and submode (any letter case): "1" for SSB, "7" for RTTY and
// the machine-generated modes, "0" for a mode of none of the codes, empty when no mode is given.
std::string_view EdiModeOfAdif(std::string_view mode, std::string_view submode);

// ADIF's contest ID of a contest name (TName), when the name is one of the few in the table.
std::optional<std::string_view> AdifContestId(std::string_view contestName);

} // namespace torvix
