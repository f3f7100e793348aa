// SPDX-License-Identifier: GPL-3.0-or-later
// One load of one log without a window: what each panel shows afterwards and which box, if any,
// ends it. The window and the command both call LoadLog, so they cannot disagree.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/ContestRules.h"
#include "check/LogCheck.h"
#include "edi/FileAccess.h"
#include "edi/LogHeaderSummary.h"
#include "edi/QsoTable.h"
#include "load/StationBands.h"
#include "stats/LocatorList.h"
#include "stats/LogStatistics.h"
#include "util/CodePage.h"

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
    std::string message;  // the exact text of the box, UTF-8
    std::string reason{}; // an input/output error's cause as the system gives it, else empty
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
    std::string path;            // its file, as display text
    bool tableIsItsOwn = false;  // it reached the statistics: the table and the list are its own
    CodePageDecision codePage{}; // how its texts are shown, decided once for the whole file
    std::optional<LoadError> error{}; // the box it ended with, if any
};

// One log of a load of several (LoadBands): what a load of its file alone left.
struct LoadedBand {
    LogHeaderSummary header;
    LoadFacts facts;
    std::shared_ptr<const CheckedLog> checked;
    std::shared_ptr<const LogStatistics> statistics;
    PanelLines panels;
    LogSummary summary; // its row of the station's table
};

// The data areas that live for the whole program and that every load reuses.
struct ProgramData {
    LogHeaderSummary header;
    QsoTable qsos;
    LocatorList locators;

    HeaderClaims claims;               // the header's claims that the summary does not show
    std::optional<LoadFacts> lastLoad; // none before the first load
    // The log checker's report of the last load, for the map page: null when the load did not
    // ask for it. Read as the file really is, so it may see more than the panels do.
    std::shared_ptr<const CheckedLog> checked;
    // The statistics of `checked`, made once per load beside it; null when it is.
    std::shared_ptr<const LogStatistics> statistics;
    // After a load of several logs of one station, each of them in the order given (the fields
    // above are then those of the last one); empty after a load of one log.
    std::vector<LoadedBand> bands;
};

struct LoadOptions {
    std::string decimalSeparator = "."; // the user's, as UTF-8
    const FileOpener* files = &SystemFiles();
    std::optional<CodePage> codePage{};       // the user's choice; detected per file otherwise
    std::optional<CodePage> localeCodePage{}; // when detection is unsure; else the environment's
    bool checkLog = true;                     // make ProgramData::checked
    bool mapPage = true; // keep what the map page shows: each QSO's figures, the statistics
    const CheckReferences* references = nullptr; // for the check; Debian's files when null
    // The rules a log is judged by when one of them names its contest (TName), as `check` does.
    std::span<const ContestRules> namedRules{};
    // The rules the log is judged by whatever its TName names, as `check --rules` judges it;
    // none: `namedRules`. Must outlive the load.
    const ContestRules* rules = nullptr;
};

// Loads the log at `path` (shown as given on the summary's first line). Every panel starts empty.
// An input/output error, a missing QSO section or too many QSOs are reported and the load goes on
// as for an empty QSO section; a count that does not convert ends the load with the file name
// alone in the summary.
LoadResult LoadLog(ProgramData& data, const std::string& path, const LoadOptions& options = {});

} // namespace torvix
