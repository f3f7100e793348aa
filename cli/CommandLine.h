// SPDX-License-Identifier: GPL-3.0-or-later
// torvix-stats's command line read through QCommandLineParser, filled from the chosen command's
// rows. Qt's own messages are English and its help layout is not ours, so the help text and the
// usage errors stay the command's own.
#pragma once

#include <optional>

#include "cli/Command.h"

namespace torvix {

struct CommandLine {
    Command* command = nullptr; // the subcommand named first, else the panels
    CommonRequest request;
};

// Reads the command line into `line`; returns the exit status when it is answered without
// running a command (its help, its version, a usage error).
std::optional<int> ParseCommandLine(int argc, char** argv, CommandLine& line);

// Writes "torvix-stats: MESSAGE" and the hint to standard error; returns 2.
int UsageError(const std::string& message);

} // namespace torvix
