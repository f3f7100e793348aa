// SPDX-License-Identifier: GPL-3.0-or-later
// The document `torvix-stats check --json` writes for each log, shared with the web edition.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "check/LogCheck.h"
#include "util/CodePage.h"
#include "util/OutputBuffer.h"

namespace torvix {

// An input that could not be checked.
struct InputFailure {
    std::string_view kind; // "io", "not-edi" or "loop"
    std::string message;   // French, naming the reason
};

// The failure of a file that is not an EDI log (neither [REG1TEST;1] nor [QSORecords;N]); none for
// a log.
std::optional<InputFailure> NotEdiFailure(const CheckedLog& log);

// {"file", "error": {"kind", "message"}} on one line: what `check --json` and `stats --json` write
// of an input they could not read.
void WriteFailureJson(OutputBuffer& out, const std::string& file, const InputFailure& failure);

// {"file", "error": null, "encoding", "call", "locator", "band", "section", "header", "qsoLines",
//  "declaredQsoLines", the claims, "report"} of a checked log, or {"file", "error": {"kind",
//  "message"}} of a failure (`log` and `decision` are then null), on one line.
void WriteCheckJson(OutputBuffer& out, const std::string& file, const CheckedLog* log,
                    const CodePageDecision* decision, const InputFailure* failure);

} // namespace torvix
