// SPDX-License-Identifier: GPL-3.0-or-later
// How torvix-stats writes the panels of one load: as headed text or as one JSON object.
#pragma once

#include "load/LoadLog.h"
#include "util/JsonWriter.h"
#include "util/OutputBuffer.h"

namespace torvix {

// The three panels, each under its heading, one line per panel line.
void WritePanelsText(OutputBuffer& out, const PanelLines& panels);

// The log check of the last load: its claims against the QSO lines and its count of findings
// (`torvix-stats check` lists them).
void WriteCheckText(OutputBuffer& out, const ProgramData& data);

// {"info": [...], "locators": [...], "squares": [...], "error": null or {"kind", "message"},
//  "check": {"claims": {...}, "bestDx": {...}, "errors", "warnings", "notes"} or null when the
//  file could not be read}, on one line. The claims are written as `torvix-stats check` writes
//  them (WriteClaimsJson).
void WritePanelsJson(OutputBuffer& out, const LoadResult& result, const ProgramData& data);

} // namespace torvix
