// A text as one CSV field: the reports' tables are read by spreadsheets.
#pragma once

#include <string>
#include <string_view>

namespace torvix {

// The text as it is, or between quotes with its quotes doubled when it holds a comma, a quote or
// a line end.
inline std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    return out + "\"";
}

} // namespace torvix
