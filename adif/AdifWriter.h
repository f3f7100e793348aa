// SPDX-License-Identifier: GPL-3.0-or-later
// A checked EDI log written as ADIF 3.1 records (.adi), one per QSO line that counts, and the
// header of the file that holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/LogCheck.h"
#include "util/CodePage.h"

namespace torvix {

// The version of ADIF the records follow, and the name the program signs them with.
inline constexpr std::string_view kAdifVersion = "3.1.5";
inline constexpr std::string_view kAdifProgramId = "torvix-stats";
// The field that keeps the EDI mode code, for a way back without loss (codes 3, 4, 7, 0).
inline constexpr std::string_view kAdifEdiModeField = "APP_TORVIX-STATS_EDI_MODE";

// Appends "<NAME:L>value": L counts the value's characters (it is UTF-8).
void AppendAdifField(std::string& out, std::string_view name, std::string_view value);

// "YYYYMMDD HHMMSS" of a time in seconds since 1970 (UTC).
std::string AdifTimestamp(std::int64_t secondsSince1970);

struct AdifHeaderFacts {
    std::string programVersion;
    std::int64_t created = 0;              // seconds since 1970, UTC
    std::vector<std::string> contestNames; // the logs' TName, UTF-8, each once
};

// The header: its free text naming the contests, then ADIF_VER, PROGRAMID, PROGRAMVERSION,
// CREATED_TIMESTAMP and <EOH>.
std::string AdifHeader(const AdifHeaderFacts& facts);

// One record, and when its QSO was (minutes since 2000), so that the logs of several bands can be
// put in time order.
struct AdifRecordText {
    std::int64_t minute = 0;
    std::string text;
};

// What the records of one log left out.
struct AdifTally {
    std::size_t written = 0;
    std::size_t duplicates = 0; // worked before on the band, marked D or not
    std::size_t errors = 0;     // logged in error: call ERROR
    std::size_t unreadable = 0; // no call, or no valid date or time: ADIF needs all three
    bool bandKnown = false;     // PBand is one of the format's bands
};

// The records of a log checked with CheckSettings::keepQsos, its text read in `page`.
AdifTally AppendAdifRecords(std::vector<AdifRecordText>& out, const CheckedLog& log, CodePage page);

// The header then the records in time order (a stable sort: the same minute keeps file order).
std::string JoinAdif(const std::string& header, std::vector<AdifRecordText> records);

// The whole .adi file of one log checked with CheckSettings::keepQsos, as `torvix-stats adif`
// writes a single log: the header naming its contest (TName), then its records in time order.
struct AdifFile {
    std::string text;
    AdifTally tally;
};
AdifFile WriteAdifFile(const CheckedLog& log, CodePage page, std::string_view programVersion,
                       std::int64_t created);

} // namespace torvix
