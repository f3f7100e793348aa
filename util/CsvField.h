// SPDX-License-Identifier: GPL-3.0-or-later
// A text as one CSV field: the reports' tables are read by spreadsheets.
#pragma once

#include <string>
#include <string_view>

namespace torvix {

// Whether a spreadsheet would read a cell starting with this text as a formula. A lone "-" (the
// command's name for standard input) is text to every spreadsheet.
inline bool StartsLikeAFormula(std::string_view text) {
    return !text.empty() && text != "-" &&
           std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// The text as it is, or between quotes with its quotes doubled when it holds a comma, a quote or
// a line end. A text a spreadsheet would take for a formula (=, +, -, @, a tab or a carriage
// return first) gets a leading ' that keeps it inert text, as OWASP advises: a call written
// =HYPERLINK(...) in a log must not become a live link in the manager's spreadsheet.
inline std::string CsvField(std::string_view text) {
    std::string out;
    if (StartsLikeAFormula(text)) {
        out += '\'';
    }
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return out.append(text);
    }
    out.insert(0, 1, '"');
    for (const char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    return out + "\"";
}

} // namespace torvix
