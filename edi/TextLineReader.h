// SPDX-License-Identifier: GPL-3.0-or-later
// Line-by-line reading of a log file as 8-bit text.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "edi/FileAccess.h"

namespace torvix {

// Splits a byte source into lines. A line ends at CR, LF or CR LF; a Ctrl-Z byte (26) ends the
// file as the physical end does. Lines may be of any length and are given whole, without their
// line end; a last line without a line end is still a line. Read failures surface as IoError.
class TextLineReader {
public:
    explicit TextLineReader(ByteSource& source, std::size_t chunkSize = 1U << 16);

    // The next line, or false once the file has ended. The view is valid until the next call.
    bool NextLine(std::string_view& line);

    // The next line whose first byte after blanks (spaces, tabs) is `first`, passing over the
    // lines before it; false once the file has ended. As NextLine called until such a line comes,
    // but without splitting the lines passed over.
    bool NextLineStartingWith(char first, std::string_view& line);

    // The bytes read from the source but not given as lines yet, for a reader that takes the rest
    // of the file itself; skipLf says that an LF at their start belongs to the last line's end.
    // False once the file has ended (its end or a Ctrl-Z): nothing more is to be read then. The
    // reader gives no line afterwards; the view is valid as long as the reader.
    bool TakeRest(std::string_view& rest, bool& skipLf);

private:
    // Reads more bytes after the kept ones, moving them to the front first; false at the end.
    bool Fill(std::size_t& scanFrom);

    ByteSource& source_;
    // Left uninitialised: only the bytes read are ever looked at.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0; // first byte of the line in progress
    std::size_t end_ = 0;   // one past the last byte read
    bool ended_ = false;    // no line is left
    bool skipLf_ = false;   // the previous line ended with CR: an LF right after belongs to it
};

} // namespace torvix
