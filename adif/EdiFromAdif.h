// SPDX-License-Identifier: GPL-3.0-or-later
// An EDI log of one band written from an ADIF log: its QSOs in time order, the points, the flags
// of first squares, exchanges and countries, duplicates and the claims as the log checker works
// them out, so that the log written passes the check.
#pragma once

#include <cstddef>
#include <string>

#include "adif/AdifReader.h"
#include "check/CountryTable.h"

namespace torvix {

struct EdiFromAdifSettings {
    std::string band;    // the format's name ("145 MHz"), as ReadBand gives it; empty: the band of
                         // every record, when they are all of one
    std::string call;    // PCall; empty: the records' STATION_CALLSIGN, else OPERATOR
    std::string locator; // PWWLo; empty: the records' MY_GRIDSQUARE
    std::string section = "SINGLE";              // PSect
    std::string contestName;                     // TName; empty: the records' CONTEST_ID
    const CheckReferences* references = nullptr; // the countries, for field 14 and CDXCs
};

struct EdiFromAdifResult {
    std::string edi;            // the log, lines ending in CR LF; empty when it cannot be written
    std::string problem;        // why not (French), empty when written
    std::size_t written = 0;    // QSO lines
    std::size_t otherBands = 0; // records of another band, or of none
    std::size_t unreadable = 0; // records without a call, a valid QSO_DATE or TIME_ON
    std::size_t duplicates = 0; // lines marked D
    std::size_t dropped = 0;    // records whose call the check refuses
    std::size_t cleared = 0;    // fields the check refuses (a report, serial, exchange or
                                // locator of another form), written empty
    std::size_t errors = 0, warnings = 0; // the check of the log written
};

EdiFromAdifResult EdiFromAdif(const AdifLog& adif, const EdiFromAdifSettings& settings);

} // namespace torvix
