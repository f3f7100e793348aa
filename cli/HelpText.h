// SPDX-License-Identifier: GPL-3.0-or-later
// What torvix-stats says of itself, made from its commands' rows: the general help, each
// subcommand's own help, the bash completion and the manual page's synopsis.
#pragma once

#include <string>

#include "cli/Command.h"

namespace torvix {

// torvix-stats --help: every command's usage, text and options, then the common ones.
std::string GeneralHelp();

// torvix-stats NAME --help: that command's usage, text, options and exit status alone.
std::string CommandHelp(const Command& command);

// The bash completion script of packaging/torvix-stats.bash-completion.
std::string BashCompletion();

// The SYNOPSIS section of the manual page, for help2man's include file: one roff line per
// command, options in bold and the words that stand for values in italics.
std::string ManSynopsis();

} // namespace torvix
