// How the bytes of a log are shown: UTF-8 when they are valid UTF-8, otherwise Windows-1252.
#pragma once

#include <string>
#include <string_view>

namespace torvix {

// `bytes` as UTF-8 text. Valid UTF-8 is kept as it is; anything else is read as Windows-1252.
// When `mayBeCut` is set (the text was cut to a byte limit), an unfinished UTF-8 sequence at the
// very end is dropped instead of turning the whole text into Windows-1252.
std::string DisplayText(std::string_view bytes, bool mayBeCut = false);

// Appends DisplayText(bytes, mayBeCut) to `out`.
void AppendDisplayText(std::string& out, std::string_view bytes, bool mayBeCut = false);

} // namespace torvix
