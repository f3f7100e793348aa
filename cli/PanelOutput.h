// How torvix-stats writes the panels of one load: as headed text or as one JSON object.
#pragma once

#include <string>
#include <string_view>

#include "load/ClaimCheck.h"
#include "load/LoadLog.h"

namespace torvix {

// The three panels, each under its heading, one line per panel line.
void AppendPanelsText(std::string& out, const PanelLines& panels);

// The claims check: claimed against computed figures, then the QSO lines to look at.
void AppendCheckText(std::string& out, const ClaimCheck& check);

// {"info": [...], "locators": [...], "squares": [...], "error": null or {"kind", "message"},
//  "check": {...}}, on one line.
void AppendPanelsJson(std::string& out, const LoadResult& result, const ClaimCheck& check);

} // namespace torvix
