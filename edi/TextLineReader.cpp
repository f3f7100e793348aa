// Buffered line splitting; the scan for line ends is the hot loop of a load.
#include "edi/TextLineReader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace torvix {
namespace {

constexpr char kCtrlZ = 26;

// The first CR, LF or Ctrl-Z in [first, last), or last.
const char* FindLineBreak(const char* first, const char* last) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i eof = _mm_set1_epi8(kCtrlZ);
    while (last - first >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                         _mm_cmpeq_epi8(v, eof));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0) {
            return first + __builtin_ctz(static_cast<unsigned>(mask));
        }
        first += 16;
    }
#endif
    while (first != last && *first != '\r' && *first != '\n' && *first != kCtrlZ) {
        ++first;
    }
    return first;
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
