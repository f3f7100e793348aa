// SPDX-License-Identifier: GPL-3.0-or-later
// The document `torvix-stats stats --json` writes for each log, shared with the web edition.
#pragma once

#include <string>

#include "check/LogCheck.h"
#include "stats/LogStatistics.h"
#include "util/CodePage.h"
#include "util/OutputBuffer.h"

namespace torvix {

// {"file", "error": null, "call", "band", "statistics"} on one line.
void WriteStatsJson(OutputBuffer& out, const std::string& file, const CheckedLog& log,
                    const LogStatistics& stats, CodePage page);

} // namespace torvix
