// SPDX-License-Identifier: GPL-3.0-or-later
// The contest report's page, held in the program: made one file at build time (its style sheet,
// its scripts and the table library's licence inside), cut where its data goes. A source
// generated at build time defines it.
#pragma once

#include <span>
#include <string_view>

namespace torvix {

struct EmbeddedFile {
    std::string_view name;  // "head" or "tail"
    std::string_view bytes; // its content
};

// The page before its data block's content, then the page after it: two pieces.
std::span<const EmbeddedFile> HtmlReportPagePieces();

} // namespace torvix
