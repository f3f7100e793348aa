// SPDX-License-Identifier: GPL-3.0-or-later
// The contest's HTML report: one self-contained page holding its style, its scripts and the
// contest's JSON document, written into a folder and read offline in any browser from file:.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace torvix {

// The name of the report's page in its folder.
inline constexpr std::string_view kHtmlReportPage = "index.html";

// Writes the report into `dir`, made if missing (with its parents): the page index.html, whose
// data block holds {"verdicts": (WriteVerdictsJson), "contest": `contestJson`} (the document of
// WriteContestJson). The page is written under a temporary name in `dir`, opened so that it is
// never a link, then renamed over its own name, so that a link planted there is replaced, never
// followed. Other files of `dir` are left as they are; nothing is deleted but the run's own
// temporary file. Returns false on a failure, with `error` in French naming the file or folder
// and the system's reason.
bool WriteHtmlReport(const std::string& dir, std::string_view contestJson, std::string& error);

// The same with the document handed in pieces: `writeDocument` writes it whole into the sink it
// is given, and the page is made as the pieces come, so that the document is never held whole.
using DocumentSink = std::function<void(std::string_view)>;
using DocumentWriter = std::function<void(const DocumentSink&)>;
bool WriteHtmlReport(const std::string& dir, const DocumentWriter& writeDocument,
                     std::string& error);

// The data block's content for a document: the JSON with every '<' written \u003c, so that nothing
// in it can end the block or be read as markup; the page reads it back with JSON.parse.
std::string HtmlReportDataBlock(std::string_view contestJson);

} // namespace torvix
