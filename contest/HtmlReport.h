// SPDX-License-Identifier: GPL-3.0-or-later
// The contest's HTML report: static files and the contest's JSON document written into a folder,
// read offline in a browser from file://.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace torvix {

// The name of the report's data file; it sets window.torvixContest to the document, and
// window.torvixVerdicts to the verdicts' codes and French labels (WriteVerdictsJson).
inline constexpr std::string_view kHtmlReportData = "data.js";

// Writes the report into `dir`, made if missing (with its parents): index.html, report.js,
// report.css, the table library with its licence, and data.js holding `contestJson` (the
// document of WriteContestJson). Each file is written under a temporary name in `dir`, opened so
// that it is never a link, then renamed over its own name, so that a link planted at one of those
// names is replaced, never followed. Other files of `dir` are left as they are; nothing is
// deleted but the run's own temporary files. Returns false on the first failure, with `error`
// in French naming the file or folder and the system's reason.
bool WriteHtmlReport(const std::string& dir, std::string_view contestJson, std::string& error);

// The same with the document handed in pieces: `writeDocument` writes it whole into the sink it
// is given, and data.js is made as the pieces come, so that the document is never held whole.
using DocumentSink = std::function<void(std::string_view)>;
using DocumentWriter = std::function<void(const DocumentSink&)>;
bool WriteHtmlReport(const std::string& dir, const DocumentWriter& writeDocument,
                     std::string& error);

// data.js's text for a document: the JSON held as a JavaScript string and parsed by the page, so
// that no byte of it can be read as code.
std::string HtmlReportDataScript(std::string_view contestJson);

} // namespace torvix
