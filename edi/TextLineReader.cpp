// SPDX-License-Identifier: GPL-3.0-or-later
// Buffered line splitting; the scan for line ends is the hot loop of a load.
#include "edi/TextLineReader.h"

#include <algorithm>

#include "util/Ascii.h"
#include "util/ByteScan.h"
#include "util/Portable.h"

namespace torvix {

namespace {

// A source smaller than a chunk, whose size is known, is read into a buffer its size (and a byte
// to see its end): a reader is made for every load, and a few lines need no 64 KiB cleared.
std::size_t BufferSize(const ByteSource& source, std::size_t chunkSize) {
    const std::size_t hint = source.SizeHint();
    const std::size_t chunk = std::max<std::size_t>(chunkSize, 1);
    return hint == 0 ? chunk : std::min(chunk, std::max<std::size_t>(hint + 1, 256));
}

} // namespace

TextLineReader::TextLineReader(ByteSource& source, std::size_t chunkSize)
    : source_(source), capacity_(BufferSize(source, chunkSize)) {
    buffer_ = MakeUniqueForOverwrite<char>(capacity_);
}

bool TextLineReader::Fill(std::size_t& scanFrom) {
    if (begin_ > 0) {
        std::copy(buffer_.get() + begin_, buffer_.get() + end_, buffer_.get());
        end_ -= begin_;
        scanFrom -= begin_;
        begin_ = 0;
    }
    if (end_ == capacity_) { // a line longer than the buffer: keep it whole
        std::unique_ptr<char[]> bigger = MakeUniqueForOverwrite<char>(capacity_ * 2);
        std::copy(buffer_.get(), buffer_.get() + end_, bigger.get());
        buffer_ = std::move(bigger);
        capacity_ *= 2;
    }
    const std::size_t got = source_.Read(buffer_.get() + end_, capacity_ - end_);
    end_ += got;
    return got > 0;
}

bool TextLineReader::NextLineStartingWith(char first, std::string_view& line) {
    std::size_t scanFrom = begin_;
    while (!ended_) {
        if (skipLf_ && begin_ < end_) {
            skipLf_ = false;
            if (buffer_[begin_] == '\n') {
                ++begin_;
            }
            scanFrom = std::max(scanFrom, begin_);
        }
        const char* base = buffer_.get();
        const char* hit = scan::FindByteOrCtrlZ(base + scanFrom, base + end_, first);
        if (hit != base + end_) {
            if (*hit == kCtrlZ) {
                ended_ = true; // no line before it starts with `first`
                return false;
            }
            // Blanks alone between the line's start (or begin_, a line start) and the hit.
            const char* start = hit;
            while (start != base + begin_ && IsBlank(start[-1])) {
                --start;
            }
            if (start == base + begin_ || start[-1] == '\r' || start[-1] == '\n') {
                begin_ = static_cast<std::size_t>(start - base);
                return NextLine(line);
            }
            scanFrom = static_cast<std::size_t>(hit - base) + 1;
            continue;
        }
        // Nothing here: drop the whole lines scanned, keep the one in progress.
        std::size_t lastEnd = end_;
        while (lastEnd > begin_ && buffer_[lastEnd - 1] != '\r' && buffer_[lastEnd - 1] != '\n') {
            --lastEnd;
        }
        if (lastEnd > begin_) {
            skipLf_ = buffer_[lastEnd - 1] == '\r';
            begin_ = lastEnd;
        }
        scanFrom = end_;
        if (!Fill(scanFrom)) {
            ended_ = true;
        }
    }
    return false;
}

bool TextLineReader::TakeRest(std::string_view& rest, bool& skipLf) {
    if (ended_) {
        return false;
    }
    rest = std::string_view(buffer_.get() + begin_, end_ - begin_);
    skipLf = skipLf_;
    ended_ = true;
    begin_ = end_;
    return true;
}

bool TextLineReader::NextLine(std::string_view& line) {
    if (ended_) {
        return false;
    }
    std::size_t scanFrom = begin_;
    for (;;) {
        if (skipLf_ && begin_ < end_) {
            skipLf_ = false;
            if (buffer_[begin_] == '\n') {
                ++begin_;
            }
            scanFrom = begin_;
        }
        const char* base = buffer_.get();
        const char* hit = scan::FindLineEnd(base + scanFrom, base + end_);
        if (hit != base + end_) {
            const auto at = static_cast<std::size_t>(hit - base);
            line = std::string_view(base + begin_, at - begin_);
            if (*hit == kCtrlZ) {
                ended_ = true;
                return at > begin_;
            }
            skipLf_ = *hit == '\r';
            begin_ = at + 1;
            return true;
        }
        scanFrom = end_;
        if (!Fill(scanFrom)) {
            ended_ = true;
            if (begin_ == end_) {
                return false;
            }
            line = std::string_view(buffer_.get() + begin_, end_ - begin_);
            begin_ = end_;
            return true;
        }
    }
}

} // namespace torvix
