// How torvix-stats writes the panels of one load: as headed text or as one JSON object.
#pragma once

#include "load/ClaimCheck.h"
#include "util/JsonWriter.h"
#include "load/LoadLog.h"
#include "util/OutputBuffer.h"

namespace torvix {

// The three panels, each under its heading, one line per panel line.
void WritePanelsText(OutputBuffer& out, const PanelLines& panels);

// The claims check: claimed against computed figures, then the QSO lines to look at.
void WriteCheckText(OutputBuffer& out, const ClaimCheck& check);

// {"info": [...], "locators": [...], "squares": [...], "error": null or {"kind", "message"},
//  "check": {...}}, on one line.
void WritePanelsJson(OutputBuffer& out, const LoadResult& result, const ClaimCheck& check);

} // namespace torvix
