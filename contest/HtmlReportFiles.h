// SPDX-License-Identifier: GPL-3.0-or-later
// The contest report's static files (its page, script, style, the table library and its licence),
// held in the program: a source generated at build time defines them.
#pragma once

#include <span>
#include <string_view>

namespace torvix {

struct EmbeddedFile {
    std::string_view name;  // its name in the report's folder
    std::string_view bytes; // its content
};

// The files in the order they are written.
std::span<const EmbeddedFile> HtmlReportFiles();

} // namespace torvix
