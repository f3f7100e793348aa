// SPDX-License-Identifier: GPL-3.0-or-later
// The header summary of a log: sixteen keys of its [REG1TEST;1] section shaped into fourteen texts.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "edi/FileAccess.h"
#include "edi/Text255.h"

namespace torvix {

struct LogHeaderSummary {
    Text255 contestName;     // Tname
    Text255 contestDates;    // TDate, as DD/MM/YYYY - DD/MM/YYYY
    Text255 call;            // PCall
    Text255 ownLocator;      // PWWLo
    Text255 place;           // PAdr1 + " " + PAdr2
    Text255 band;            // PBand
    Text255 club;            // PClub
    Text255 operators;       // MOpe1 + " " + MOpe2
    Text255 antennas;        // SAnte
    Text255 validQsos;       // first field of CQSOs
    Text255 locatorsClaimed; // first field of CWWLs
    Text255 dxccClaimed;     // first field of CDXCs
    Text255 totalPoints;     // CToSc
    Text255 bestDx;          // CODXC, as "CALL en LOCATOR a DISTANCE Km."
};

// Raw header texts that the claims check compares with the QSO lines.
struct HeaderClaims {
    std::string qsoPoints;             // CQSOP
    std::string bestDx;                // CODXC, unshaped: CALL;LOCATOR;DISTANCE
    std::string qsoCount, squareCount; // CQSOs and CWWLs, unshaped
};

// Overwrites every field of `summary` (and of `claims`, when given) from the header of the file
// at `path`. Reports no error: a missing file, section or key gives empty texts.
void ReadHeader(const std::string& path, LogHeaderSummary& summary,
                const FileOpener& files = SystemFiles(), HeaderClaims* claims = nullptr);

// The same from the file opened already (`opened` reads it from its start).
void ReadHeader(std::unique_ptr<ByteSource> opened, LogHeaderSummary& summary,
                HeaderClaims* claims = nullptr);

// "YYYYMMDD;YYYYMMDD" to "DD/MM/YYYY - DD/MM/YYYY", piece by piece, without checking dates.
std::string ShapeContestDates(std::string_view tdate);

// "CALL;LOCATOR;DISTANCE" to "CALL en LOCATOR a DISTANCE Km.".
std::string ShapeBestDx(std::string_view codxc);

} // namespace torvix
