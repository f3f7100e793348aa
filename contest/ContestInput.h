// A contest as the manager receives it: the EDI logs of one or more folders, read with the log
// checker, grouped by band and contest date, one log kept per call and band, every file that was
// left out reported with its reason.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "check/CountryTable.h"
#include "check/LogCheck.h"
#include "edi/FileAccess.h"
#include "load/CodePage.h"

namespace torvix {

struct ContestLog {
    std::string path;   // as shown: absolute
    CheckedLog checked; // the log as the checker read it: bytes, header, QSO lines, findings
    CodePage codePage = CodePage::Utf8; // the texts' code page, as decided for the file
    std::string call;                   // PCall, upper case, blanks dropped
    std::string band;      // the checker's name of the band ("145 MHz"); empty when not understood
    std::string section;   // the checker's name of the section
    std::string date;      // the contest's first day, YYYYMMDD, from TDate
    bool checklog = false; // sent for confirmation only: kept for the cross-check, not ranked
};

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

// The logs of one band and one contest date.
struct BandGroup {
    std::string band;
    std::string date;
    std::vector<std::size_t> logs; // indexes in ContestInput::logs, by call
};

struct ContestInput {
    std::vector<ContestLog> logs; // only the logs kept
    std::vector<InputNote> notes;
    std::vector<BandGroup> groups; // by band in the format's order, then by date
};

struct ContestReadOptions {
    std::optional<CodePage> codePage;            // --encoding: every log's; detected otherwise
    const CheckReferences* references = nullptr; // for the checker; Debian's files when null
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

} // namespace torvix
