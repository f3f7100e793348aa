// SPDX-License-Identifier: GPL-3.0-or-later
// Where each part of a log lies, read as the file really is: the header under its identifier line
// (or a near-miss of it), the remarks, and the QSO lines from the section line up to the next line
// starting with '[' or the end of the file, blank lines skipped, whatever count the section
// line declares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "edi/FileAccess.h"

namespace torvix {

struct HeaderEntry {
    std::string_view key, value; // without the blanks around them
    std::size_t line = 0;
};

struct NumberedLine {
    std::size_t line = 0;
    std::string_view text;
};

// A QSO line: its bytes, without the line end, and its line number.
struct QsoLineSpan {
    std::uint64_t begin = 0;
    std::uint32_t size = 0;
    std::uint32_t line = 0;
};

enum class IdentifierKind {
    Exact,    // "[REG1TEST;1]"
    Misspelt, // a near-miss such as "[REGITEST;1]": the header is read under it all the same
    Missing,  // none: the key lines before the first section are read as the header
};

// Counts of the lines of one kind, and the first of them.
struct LineTally {
    std::size_t count = 0;
    std::size_t first = 0; // its line number, 0 when count is 0
    std::size_t longest = 0;

    void Add(std::size_t line, std::size_t size = 0) {
        if (count++ == 0) {
            first = line;
        }
        longest = std::max(longest, size);
    }
    void Join(const LineTally& later) {
        if (later.count != 0 && count == 0) {
            first = later.first;
        }
        count += later.count;
        longest = std::max(longest, later.longest);
    }
};

struct LogLayout {
    std::string_view bytes; // the log up to its end or a Ctrl-Z
    bool byteOrderMark = false;
    std::size_t lineCount = 0;

    IdentifierKind identifier = IdentifierKind::Missing;
    NumberedLine identifierLine;     // when not Missing
    NumberedLine leadingSection;     // another section before the identifier (a logger's own)
    NumberedLine firstLine;          // the first line that is not blank, after a byte-order mark
    std::vector<HeaderEntry> header; // in file order, repeated keys included
    std::vector<NumberedLine> malformedHeader; // header lines that are not Key=value
    std::size_t remarksLine = 0;               // 0 when there is no [Remarks]

    NumberedLine sectionLine;   // [QSORecords;N]; line 0 when there is none
    bool sectionExact = false;  // written "[QSORecords" at the line's start, as readers want it
    std::string_view countText; // N as written, without blanks
    std::optional<std::int64_t> declared; // N, when it is digits
    std::vector<QsoLineSpan> qsos;
    std::vector<NumberedLine> otherSections; // section lines of no known name

    // The header and section lines' own faults; the QSO lines' are the check's to count.
    LineTally longLines, badBytes, otherLineEnds;

    std::string_view QsoText(const QsoLineSpan& span) const {
        return bytes.substr(span.begin, span.size);
    }
};

// The longest line the format allows.
inline constexpr std::size_t kMaxLineLength = 75;

// Whether a byte is in the format's character set: LF, CR and codes 32 to 127.
constexpr bool IsFormatByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == 10 || b == 13 || (b >= 32 && b <= 127);
}

// Whether every byte of a line is in the format's character set.
bool AllFormatBytes(std::string_view line);

// `mapped`, when the bytes are a mapped file's, gets back the pages the scan has passed over. The
// QSO section is read in `stretches` side by side (0: by the processors and the size), joined in
// file order: the result is the same for any number of them.
LogLayout ReadLogLayout(std::string_view bytes, const MappedBytes* mapped = nullptr,
                        std::size_t stretches = 0);

// How a line ends at `end` (where its line end starts): false unless it is CR LF.
bool EndsWithCrLf(std::string_view bytes, std::size_t end);

} // namespace torvix
