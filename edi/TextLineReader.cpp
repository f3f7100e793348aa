// Buffered line splitting; the scan for line ends is the hot loop of a load.
#include "edi/TextLineReader.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace torvix {
namespace {

constexpr char kCtrlZ = 26;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n' || c == kCtrlZ;
}

// The first CR, LF or Ctrl-Z in [first, last), or last.
const char* FindLineBreak(const char* first, const char* last) {
#if defined(__SSE2__)
    // Every byte from 0 to 26 is a candidate (two instructions a block); the rare ones that are
    // not line ends, such as a tab, are passed over.
    const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
    while (last - first >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
        auto mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, ctrlZ), v)));
        while (mask != 0) {
            const char* hit = first + __builtin_ctz(mask);
            if (IsLineEnd(*hit)) {
                return hit;
            }
            mask &= mask - 1;
        }
        first += 16;
    }
#endif
    while (first != last && !IsLineEnd(*first)) {
        ++first;
    }
    return first;
}

// The first `wanted` byte or Ctrl-Z in [first, last), or last.
const char* FindByteOrEnd(const char* first, const char* last, char wanted) {
#if defined(__SSE2__)
    const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
    const __m128i byte = _mm_set1_epi8(wanted);
    while (last - first >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, byte), _mm_cmpeq_epi8(v, ctrlZ)));
        if (mask != 0) {
            return first + __builtin_ctz(static_cast<unsigned>(mask));
        }
        first += 16;
    }
#endif
    while (first != last && *first != wanted && *first != kCtrlZ) {
        ++first;
    }
    return first;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

TextLineReader::TextLineReader(ByteSource& source, std::size_t chunkSize)
    : source_(source), buffer_(chunkSize == 0 ? 1 : chunkSize) {}

bool TextLineReader::Fill(std::size_t& scanFrom) {
    if (begin_ > 0) {
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
        end_ -= begin_;
        scanFrom -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) {
        buffer_.resize(buffer_.size() * 2); // a line longer than the buffer: keep it whole
    }
    const std::size_t got = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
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
        const char* base = buffer_.data();
        const char* hit = FindByteOrEnd(base + scanFrom, base + end_, first);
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
        const char* base = buffer_.data();
        const char* hit = FindLineBreak(base + scanFrom, base + end_);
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
            line = std::string_view(buffer_.data() + begin_, end_ - begin_);
            begin_ = end_;
            return true;
        }
    }
}

} // namespace torvix
