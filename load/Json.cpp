/*
 * Appends single JSON values to the caller's string, leaving what it already holds. Separators
 * between values are the caller's business, except inside the array of strings.
 */
#include "load/Json.h"

#include <cmath>
#include <cstdio>

namespace torvix {

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    // Start of the run not yet copied. Plain bytes are appended in runs: for a"b, the quote first
    // copies a, then its escape, and b goes out after the loop.
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(text.substr(plainFrom, i - plainFrom));
        plainFrom = i + 1;
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            out.append("\\u00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    out.append(text.substr(plainFrom));
    out.push_back('"');
}

void AppendJsonStrings(std::string& out, const std::vector<std::string>& lines) {
    out.push_back('[');
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            out.push_back(',');
        }
        AppendJsonString(out, lines[i]);
    }
    out.push_back(']');
}

void AppendJsonInteger(std::string& out, std::optional<std::int64_t> value) {
    out.append(value ? std::to_string(*value) : std::string("null"));
}

void AppendJsonNumber(std::string& out, std::optional<double> value) {
    // JSON has no literal for infinity or NaN, so both become null.
    if (!value || !std::isfinite(*value)) {
        out.append("null");
        return;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", *value);
    out.append(buffer);
}

} // namespace torvix
