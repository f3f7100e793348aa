// SPDX-License-Identifier: GPL-3.0-or-later
// Where the ADIF commands write: standard output, or a file replaced whole at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/OutputBuffer.h"

namespace torvix {

// Writes `text` to `path` under a temporary name beside it, then renames it over `path`: a reader
// never sees half a file, and a failed run leaves the old file as it was. Returns the reason of a
// failure (French).
std::optional<std::string> ReplaceFile(const std::string& path, std::string_view text);

// `text` to `out` when `path` is empty, else to the file. Returns the reason of a failure.
std::optional<std::string> WriteOutput(const std::string& path, std::string_view text,
                                       OutputBuffer& out);

} // namespace torvix
