// SPDX-License-Identifier: GPL-3.0-or-later
// The band (PBand) and the section (PSect) of a log, read from the many ways logs write them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvix {

enum class NameMatch {
    Exact, // a name the format gives, or a frequency in the band written in MHz or GHz
    Alias, // understood (a wavelength such as "2m", a bare number such as "145"), not the format's
    Unknown, // not understood
};

struct BandReading {
    NameMatch match = NameMatch::Unknown;
    std::string name; // the format's name of the band: "145 MHz", "1,3 GHz"
};

BandReading ReadBand(std::string_view pband);

// A band's place in the format's list, by its name ("50 MHz" first, then up in frequency); past
// the list for a name that is not one of the format's.
std::size_t BandOrder(std::string_view name);

struct SectionReading {
    NameMatch match = NameMatch::Unknown;
    std::string name; // the format's name: "SINGLE-OP", "MULTI-OP-6H", "CHECKLOG", ...
};

SectionReading ReadSection(std::string_view psect);

} // namespace torvix
