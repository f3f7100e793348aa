// SPDX-License-Identifier: GPL-3.0-or-later
// torvix-stats check: the graded report of each log named, for a contest manager.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "util/CodePage.h"
#include "util/OutputBuffer.h"

namespace torvix {

struct CheckRequest {
    enum class Format { Text, Json, Csv };
    Format format = Format::Text;
    std::optional<CodePage> codePage; // --encoding
    std::string ctyPath, masterScpPath;
    bool activeCalls = false;           // look the calls up in the list of active calls
    std::vector<std::string> arguments; // files, folders, "-"
    std::size_t maxFiles = 100'000;     // --max-logs
    std::string rules;                  // --rules: a file or a shipped name; empty: by TName
};

// Checks every log the arguments name, writing each report to `out` and each log that cannot be
// checked to standard error by name. Returns the exit status: 1 when some input could not be read
// or is not an EDI log, else 3 when some log has an error, else 0.
int RunCheck(const CheckRequest& request, OutputBuffer& out);

// The subcommand's options and text, and its run.
class CheckCommand final : public Command {
public:
    const CommandInfo& Info() const override;
    std::optional<std::string> TakeOptions(const ParsedOptions& options) override;
    int Run(const CommonRequest& request, OutputBuffer& out) override;

private:
    CheckRequest request_;
};

} // namespace torvix
