// SPDX-License-Identifier: GPL-3.0-or-later
// The graded report of a checked log, written as JSON or as text: errors first, each finding with
// its level, stable code, line, field and French message. The log's texts are shown in the code
// page decided for its file.
#pragma once

#include <string>
#include <string_view>

#include "check/LogCheck.h"
#include "util/CodePage.h"
#include "util/JsonWriter.h"
#include "util/OutputBuffer.h"

namespace torvix {

// The French message of a finding, as UTF-8.
std::string FindingMessage(const Finding& finding, const CheckedLog& log, CodePage page);

// One finding as the JSON report writes it: level, code, line, field and message.
void WriteFindingJson(JsonWriter& out, const Finding& f, const CheckedLog& log, CodePage page);

// {"errors": 1, "warnings": 2, "notes": 0,
//  "findings": [{"level": "error", "code": "qso.time.invalid", "line": 57, "field": "time",
//                "message": "..."}, ...]}
// "line" is null for a finding of the whole file, "field" null when it names no field: a header
// key as the log writes it, or a QSO field's name (QsoFieldName).
void WriteReportJson(JsonWriter& json, const CheckedLog& log, CodePage page);

// One line per finding: "erreur ligne 57, champ 2 (time) [qso.time.invalid] : message".
void WriteReportText(OutputBuffer& out, const CheckedLog& log, CodePage page);

// The French name of a level: "erreur", "avertissement", "note".
std::string_view LevelLabel(Level level);

} // namespace torvix
