// SPDX-License-Identifier: GPL-3.0-or-later
// How the bytes of a log are shown: UTF-8 when they are valid UTF-8, otherwise Windows-1252, with
// every character that could hide, reorder or break the text shown as a visible escape.
#pragma once

#include <string>
#include <string_view>

#include "util/CodePage.h"

namespace torvix {

// Whether `c` is shown as an escape rather than as itself: the C0 controls but the tab, DEL, the
// C1 controls, the direction controls (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) and
// the line and paragraph separators (U+2028, U+2029). None of them shows as a glyph of its own:
// each would hide a character, move the text around it or start a new line in a panel.
bool IsHiddenCharacter(char32_t c);

// `bytes` as UTF-8 text. Valid UTF-8 is kept as it is; anything else is read as Windows-1252.
// Each hidden character (IsHiddenCharacter) becomes the six ASCII characters of its escape,
// "\u202E" for U+202E. When `mayBeCut` is set (the text was cut to a byte limit), an unfinished
// UTF-8 sequence at the very end is dropped instead of turning the whole text into Windows-1252.
std::string DisplayText(std::string_view bytes, bool mayBeCut = false);

// Appends DisplayText(bytes, mayBeCut) to `out`.
void AppendDisplayText(std::string& out, std::string_view bytes, bool mayBeCut = false);

// `bytes` read in the code page decided for their file: with CodePage::Utf8 as above; with an
// 8-bit code page every byte is a character of it, so a cut loses nothing and `mayBeCut` is not
// needed. Hidden characters are escaped either way.
std::string DisplayText(std::string_view bytes, CodePage page, bool mayBeCut = false);
void AppendDisplayText(std::string& out, std::string_view bytes, CodePage page,
                       bool mayBeCut = false);

} // namespace torvix
