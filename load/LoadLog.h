// One load of one log without a window: what each panel shows afterwards and which box, if any,
// ends it. The window and the command both call LoadLog, so they cannot disagree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edi/FileAccess.h"
#include "edi/LogHeaderSummary.h"
#include "edi/QsoTable.h"
#include "stats/LocatorList.h"

namespace torvix {

enum class LoadErrorKind {
    Io,         // the "Erreur" box: the file cannot be opened or read
    Conversion, // the application's standard error box: the QSO count is not an integer
    NoSection,  // the "Erreur" box: no [QSORecords;N] line
    TooMany,    // the "Erreur" box: more QSOs declared than the table holds
};

// "io", "conversion", "no-section", "too-many".
std::string_view LoadErrorKindName(LoadErrorKind kind);

struct LoadError {
    LoadErrorKind kind;
    std::string message; // the exact text of the box, UTF-8
};

// The lines of the three panels, as UTF-8 display text.
struct PanelLines {
    std::vector<std::string> info;     // the summary panel
    std::vector<std::string> locators; // the distinct locators
    std::vector<std::string> squares;  // the square tally and its total
};

struct LoadResult {
    PanelLines panels;
    std::optional<LoadError> error;
};

// What is known of the last load once it has ended.
struct LoadFacts {
    std::string path;           // its file, as display text
    bool tableIsItsOwn = false; // it reached the statistics: the table and the list are its own
};

// The data areas that live for the whole program and that every load reuses.
struct ProgramData {
    LogHeaderSummary header;
    QsoTable qsos;
    LocatorList locators;

    HeaderClaims claims;               // the header's claims that the summary does not show
    std::optional<LoadFacts> lastLoad; // none before the first load
};

struct LoadOptions {
    std::string decimalSeparator = "."; // the user's, as UTF-8
    const FileOpener* files = &SystemFiles();
};

// Loads the log at `path` (shown as given on the summary's first line). Every panel starts empty.
// An input/output error, a missing QSO section or too many QSOs are reported and the load goes on
// as for an empty QSO section; a count that does not convert ends the load with the file name
// alone in the summary.
LoadResult LoadLog(ProgramData& data, const std::string& path, const LoadOptions& options = {});

} // namespace torvix
