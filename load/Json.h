// The little JSON the command and the map page write: strings, numbers, arrays of lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvix {

// `text` (valid UTF-8) as a JSON string literal.
void AppendJsonString(std::string& out, std::string_view text);

// ["line", "line", ...]
void AppendJsonStrings(std::string& out, const std::vector<std::string>& lines);

// A whole number, or null.
void AppendJsonInteger(std::string& out, std::optional<std::int64_t> value);

// A number with up to 15 significant digits, or null.
void AppendJsonNumber(std::string& out, std::optional<double> value);

} // namespace torvix
