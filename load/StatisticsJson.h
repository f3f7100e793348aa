// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics of one log as a JSON object, for the map page and the command.
#pragma once

#include "stats/LogStatistics.h"
#include "util/JsonWriter.h"

namespace torvix {

// Times are Unix seconds (UTC), distances in km, bearings in degrees from true north. The texts
// of the log go through DisplayString: the writer's code page must be the log's.
void WriteLogStatistics(JsonWriter& json, const LogStatistics& stats);

// A mode code's name as the statistics show it: the format's name, "non indiqué" for an empty
// field, else the field as written (log bytes, to be shown with the log's code page).
struct ModeLabel {
    std::string_view name; // UTF-8; empty when `written` is the label
    std::string_view written;
};
ModeLabel LabelOfMode(std::string_view field);

} // namespace torvix
