// SPDX-License-Identifier: GPL-3.0-or-later
// A contest as the manager receives it: the EDI logs of one or more folders, read as the log
// checker reads their layout and header, grouped by band and contest date, one log kept per call
// and band, every file that was left out reported with its reason.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/ContestRules.h"
#include "check/CountryTable.h"
#include "check/LogCheck.h"
#include "edi/FileAccess.h"
#include "util/CodePage.h"

namespace torvix {

// Where each QSO line of a log lies, kept small: its start, its size in a byte (the longer
// lines' sizes aside), and its line number as a step from its index, one step per gap.
struct QsoPlaces {
    std::vector<std::uint32_t> begins;
    std::vector<std::uint8_t> sizes;                                // kLongLine: in longSizes
    std::vector<std::pair<std::uint32_t, std::uint32_t>> longSizes; // (index, size) by index
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lineSteps; // (first index, line - index)
    static constexpr std::uint8_t kLongLine = 255;
};

// Fields 1 to 10 of a QSO line without the blanks around them, as TrimQsoLine gives them: all
// a contest reads of a line.
struct QsoFields {
    std::array<std::string_view, 10> fields{};
    std::string_view Field(std::size_t k) const { return fields[k - 1]; } // k from 1
};

QsoFields FieldsOfQso(std::string_view line);

struct ContestLog {
    std::string path; // as shown: absolute
    // The log as a contest reads it: its bytes, its layout and header, the station's call and
    // locator, and the claims as written (their `computed` unset: the checker's work on the lines,
    // its findings and figures, is not done). Once compacted (as ReadContest leaves every log),
    // its QSO lines' places are in `places` only: read them through QsoCount, QsoText and QsoLine.
    CheckedLog checked;
    QsoPlaces places;
    bool compact = false;
    CodePage codePage = CodePage::Utf8; // the texts' code page, as decided for the file
    std::string call;                   // PCall, upper case, blanks dropped
    std::string band;    // the checker's name of the band ("145 MHz"); empty when not understood
    std::string section; // the checker's name of the section
    std::string date;    // the log's first day, YYYYMMDD, from TDate (else its first QSO's)
    bool dateDiffers = false; // that day is not its group's: a finding of the log
    bool checklog = false;    // sent for confirmation only: kept for the cross-check, not ranked

    std::size_t QsoCount() const;
    std::string_view QsoText(std::size_t qso) const; // without its line end
    QsoFields QsoFieldsOf(std::size_t qso) const { return FieldsOfQso(QsoText(qso)); }
    std::size_t QsoLine(std::size_t qso) const; // its line number in the file
};

// Keeps of a checked log what a contest reads: the QSO lines' places made small, the findings
// and the kept QSO list dropped. Its views stay right: the bytes do not move.
void CompactContestLog(ContestLog& log);

// A file that is not adjudicated, or a choice made between files.
struct InputNote {
    enum class Kind {
        Unreadable,  // the system's reason
        NotEdi,      // no header, no QSO section
        NoBand,      // PBand not understood, or a band the rules do not have
        Loop,        // a symbolic link loop, or a folder seen twice
        Replaced,    // a resubmission: an older log of the same call and band
        SameContent, // the same bytes as the kept log
    };
    Kind kind = Kind::Unreadable;
    std::string path;
    std::string reason; // French
    std::string kept;   // for Replaced and SameContent: the path of the log kept
};

// The logs of one band and one contest date: the day of the rules' monthly occurrence holding
// most of each log's QSOs; without a monthly day in the rules, logs whose QSOs overlap in time
// are one contest, of the day most of their TDates give.
struct BandGroup {
    std::string band;
    std::string date;              // YYYYMMDD
    std::vector<std::size_t> logs; // indexes in ContestInput::logs, by call
};

struct ContestInput {
    std::vector<ContestLog> logs; // only the logs kept
    std::vector<InputNote> notes;
    std::vector<BandGroup> groups; // by band in the format's order, then by date
    bool tooManyFiles = false;     // more files than ContestReadOptions::maxFiles: none read
    // What the reports say at their top (French): a log whose TDate is not its contest's day.
    std::vector<std::string> warnings;
};

struct ContestReadOptions {
    std::optional<CodePage> codePage;    // --encoding: every log's; detected otherwise
    std::size_t maxFiles = 100'000;      // ReadContest reads none when the folders hold more
    const ContestRules* rules = nullptr; // their monthly day groups the logs; none: by overlap
};

// Reads every file whose name ends in ".edi" in any letter case in the folders and their
// subfolders (a file named directly is read too). The same call's resubmissions on a band are
// resolved: the latest by the date written in the log, then by content, never by the file's time.
ContestInput ReadContest(const std::vector<std::string>& folders,
                         const ContestReadOptions& options);

// The same for files already found, opened through `files`, each path taken as a log whatever its
// name: the tests and the fuzz targets read contests held in memory through it. Without the walk,
// its notes are the reading's: unreadable, not EDI, no band, replaced, same content.
ContestInput ReadContestFiles(const std::vector<std::string>& paths, const FileOpener& files,
                              const ContestReadOptions& options);

// Leaves out the groups of bands the rules do not have (none when the rules name no band), each
// of their logs noted as NoBand.
void DropBandsOutsideRules(ContestInput& input, const ContestRules& rules);

} // namespace torvix
