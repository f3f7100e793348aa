// SPDX-License-Identifier: GPL-3.0-or-later
// The 22 lines of the summary panel that follow the file name and its empty line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "edi/LogHeaderSummary.h"

namespace torvix {

// Each line is its fixed text followed by its header field, cut to 255 bytes; the last one gives
// the declared QSO count.
std::vector<std::string> SummaryLines(const LogHeaderSummary& header, std::int32_t declaredCount);

} // namespace torvix
