// How torvix-stats writes the panels of one load: as headed text or as one JSON object.
#pragma once

#include <string>
#include <string_view>

#include "load/LoadLog.h"

namespace torvix {

// The three panels, each under its heading, one line per panel line.
void AppendPanelsText(std::string& out, const PanelLines& panels);

// {"info": [...], "locators": [...], "squares": [...], "error": null or {"kind", "message"}},
// on one line.
void AppendPanelsJson(std::string& out, const LoadResult& result);

// `text` (valid UTF-8) as a JSON string literal.
void AppendJsonString(std::string& out, std::string_view text);

} // namespace torvix
