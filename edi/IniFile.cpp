// SPDX-License-Identifier: GPL-3.0-or-later
// One pass over the file collects the keys of the asked section.
#include "edi/IniFile.h"

#include "edi/TextLineReader.h"
#include "util/Ascii.h"

namespace torvix {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = ToLowerAscii(c);
    }
    return out;
}

// The order of the steps matters: blanks outside the quotes go, blanks inside them stay, and the
// limit counts only what is left. So ` " a " ` gives ` a ` with its blanks. The size check keeps a
// lone quote character from being taken as its own closing quote. The result is a view into `raw`.
std::string_view ShapeValue(std::string_view raw) {
    std::string_view value = TrimBlanks(raw);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    value = value.substr(0, value.find('\0'));
    return value.substr(0, IniFile::kValueCapacity);
}

} // namespace

IniFile::IniFile(std::string path, const FileOpener& files)
    : path_(std::move(path)), files_(files) {}

IniFile::IniFile(std::string path, std::unique_ptr<ByteSource> opened, const FileOpener& files)
    : path_(std::move(path)), files_(files), opened_(std::move(opened)) {}

// A key that is present with nothing after its '=' gives an empty text; the default stands in only
// for a key that was not found.
std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    LoadSection(section);
    const auto found = values_.find(LowerAscii(TrimBlanks(key)));
    return found == values_.end() ? std::string(defaultValue) : found->second;
}

void IniFile::LoadSection(std::string_view section) const {
    std::string wanted = LowerAscii(TrimBlanks(section));
    if (loadedSection_ == wanted) {
        return;
    }
    // Noted before the file is read, so that a failed read is remembered as an empty section and
    // later lookups in it do not try the file again.
    loadedSection_ = wanted;
    values_.clear();
    try {
        // Moving `opened_` out leaves it null: it serves one load only, and a load of another
        // section goes to `path_`.
        const auto source = opened_ ? std::move(opened_) : files_.Open(path_);
        TextLineReader reader(*source);
        std::string_view line;
        // The first line is taken whatever it starts with, since a byte-order mark may stand
        // before its '['.
        bool first = true;
        bool inSection = false;
        // Outside the section only a section line can matter, so the reader passes over the
        // rest without splitting it: most of a log is its QSO lines.
        while (first || inSection ? reader.NextLine(line)
                                  : reader.NextLineStartingWith('[', line)) {
            if (first && line.starts_with(kUtf8Bom)) {
                line.remove_prefix(kUtf8Bom.size());
            }
            first = false;
            const std::string_view text = TrimBlanks(line);
            if (text.empty() || text.front() == ';') {
                continue;
            }
            if (text.front() == '[') {
                // For `[REG1TEST;1]` the ']' is at 11, so the ten characters from 1 are the name.
                // Text after the ']' is ignored, and a line without one leaves `inSection` as it
                // was.
                const auto close = text.find(']');
                if (close != std::string_view::npos) {
                    inSection = LowerAscii(TrimBlanks(text.substr(1, close - 1))) == wanted;
                }
                continue;
            }
            if (!inSection) {
                continue;
            }
            const auto equals = text.find('=');
            if (equals == std::string_view::npos) {
                continue;
            }
            std::string name = LowerAscii(TrimBlanks(text.substr(0, equals)));
            if (!name.empty()) {
                // try_emplace leaves a key already stored alone, which makes the first occurrence
                // win, also across two parts of the section.
                values_.try_emplace(std::move(name), ShapeValue(text.substr(equals + 1)));
            }
        }
    } catch (const IoError&) {
        values_.clear(); // an unreadable file reads as one without the section
    }
}

} // namespace torvix
