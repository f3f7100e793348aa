// SPDX-License-Identifier: GPL-3.0-or-later
// torvix-stats stats: the statistics of each log named (activity, distances, directions,
// squares, countries, modes) and, for several bands of one station's contest, a table per band.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "util/CodePage.h"
#include "util/OutputBuffer.h"

namespace torvix {

struct StatsRequest {
    enum class Format { Text, Json, Csv };
    Format format = Format::Text;
    std::optional<CodePage> codePage; // --encoding
    std::string ctyPath;
    std::string decimalSeparator = ","; // of the text's numbers; CSV and JSON write '.'
    std::vector<std::string> arguments; // files, folders, "-"
    std::size_t maxFiles = 100'000;     // --max-logs
    std::string rules;                  // --rules: a file or a shipped name; empty: by TName
};

// Writes the statistics of every log the arguments name to `out`, and each input that cannot be
// read or is not an EDI log to standard error by name. Returns 1 when some input failed, else 0.
int RunStats(const StatsRequest& request, OutputBuffer& out);

// The subcommand's options and text, and its run.
class StatsCommand final : public Command {
public:
    const CommandInfo& Info() const override;
    std::optional<std::string> TakeOptions(const ParsedOptions& options) override;
    int Run(const CommonRequest& request, OutputBuffer& out) override;

private:
    StatsRequest request_;
};

} // namespace torvix
