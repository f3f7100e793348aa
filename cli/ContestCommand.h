// SPDX-License-Identifier: GPL-3.0-or-later
// torvix-stats contest: a folder of logs adjudicated by a contest's rules, for its manager.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "util/CodePage.h"
#include "util/OutputBuffer.h"

namespace torvix {

struct ContestRequest {
    enum class Format { Text, Json, Csv };
    Format format = Format::Text;
    std::optional<CodePage> codePage;    // --encoding
    std::string rules = "iaru-r1-vhf";   // --rules: a file, or a shipped rules' name
    std::optional<int> toleranceMinutes; // --tolerance, over the rules' own
    std::optional<std::string> ctyPath;  // --cty; Debian's file when not given
    std::string htmlDir;                 // --html: the report's folder, empty for none
    std::string ubnDir;                  // --ubn: one UBN report per station, empty for none
    std::vector<std::string> folders;    // folders and files
    std::size_t maxFiles = 100'000;      // --max-logs
    std::string decimalSeparator = ",";  // of the text reports' numbers: the user's language's
};

// The exit statuses of the command.
inline constexpr int kContestDone = 0;         // adjudicated
inline constexpr int kContestInputFaults = 1;  // some file unreadable, not EDI, a loop, no band;
                                               // or a report could not be written
inline constexpr int kContestRulesError = 2;   // the rules file has a mistake, or is missing
inline constexpr int kContestTooManyFiles = 2; // more files than --max-logs allows: none read

// Reads the contest, adjudicates it by the rules and writes the report asked for to `out`; each
// file left out for a fault of its own goes to standard error by name with its reason.
int RunContest(const ContestRequest& request, OutputBuffer& out);

// The subcommand's options and text, and its run.
class ContestCommand final : public Command {
public:
    const CommandInfo& Info() const override;
    std::optional<std::string> TakeOptions(const ParsedOptions& options) override;
    int Run(const CommonRequest& request, OutputBuffer& out) override;

private:
    ContestRequest request_;
};

} // namespace torvix
