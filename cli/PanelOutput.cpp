#include "cli/PanelOutput.h"

namespace torvix {
namespace {

void AppendLines(std::string& out, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        out.append(line).push_back('\n');
    }
}

void AppendJsonArray(std::string& out, const std::vector<std::string>& lines) {
    out.push_back('[');
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            out.push_back(',');
        }
        AppendJsonString(out, lines[i]);
    }
    out.push_back(']');
}

} // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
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

void AppendPanelsText(std::string& out, const PanelLines& panels) {
    out.append("=== Résumé ===\n");
    AppendLines(out, panels.info);
    out.append("=== LOCATORS ===\n");
    AppendLines(out, panels.locators);
    out.append("=== WWL ===\n");
    AppendLines(out, panels.squares);
}

void AppendPanelsJson(std::string& out, const LoadResult& result) {
    out.append("{\"info\":");
    AppendJsonArray(out, result.panels.info);
    out.append(",\"locators\":");
    AppendJsonArray(out, result.panels.locators);
    out.append(",\"squares\":");
    AppendJsonArray(out, result.panels.squares);
    out.append(",\"error\":");
    if (result.error) {
        out.append("{\"kind\":");
        AppendJsonString(out, LoadErrorKindName(result.error->kind));
        out.append(",\"message\":");
        AppendJsonString(out, result.error->message);
        out.push_back('}');
    } else {
        out.append("null");
    }
    out.append("}\n");
}

} // namespace torvix
