#include "edi/QsoTable.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "edi/StrToInt.h"
#include "edi/TextLineReader.h"

namespace torvix {

namespace {

std::size_t LengthBytes(std::size_t length) {
    std::size_t bytes = 1;
    while (length >= 0x80) {
        length >>= 7;
        ++bytes;
    }
    return bytes;
}

char* PutLength(char* out, std::size_t length) {
    while (length >= 0x80) {
        *out++ = static_cast<char>(0x80 | (length & 0x7F));
        length >>= 7;
    }
    *out++ = static_cast<char>(length);
    return out;
}

std::size_t TakeLength(const char*& in) {
    std::size_t length = 0;
    unsigned shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(*in++);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) {
            return length;
        }
        shift += 7;
    }
}

// Copies the few bytes of a field without a call into the C library.
void CopyShort(char* out, const char* in, std::size_t n) {
    if (n > 32) {
        std::memcpy(out, in, n);
    } else if (n >= 16) {
        std::memcpy(out, in, 16);
        std::memcpy(out + n - 16, in + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(out, in, 4);
        std::memcpy(out + n - 4, in + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = in[i];
        }
    }
}

bool Follows(std::string_view first, std::string_view next) {
    return reinterpret_cast<std::uintptr_t>(first.data()) + first.size() + 1 ==
           reinterpret_cast<std::uintptr_t>(next.data());
}

// One bit for each ';' among the bytes [from, from + 64) of s that exist.
inline std::uint64_t SemicolonMask(std::string_view s, std::size_t from) {
    const char* const base = s.data();
    const std::size_t count = std::min<std::size_t>(64, s.size() - from);
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i semicolon = _mm_set1_epi8(';');
    const auto blockMask = [&](const char* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, semicolon))));
    };
    if (s.size() >= 16) {
        std::size_t i = 0;
        for (; i + 16 <= count; i += 16) {
            mask |= blockMask(base + from + i) << i;
        }
        if (i < count) {
            // The last sixteen bytes of the range, which overlap the blocks already seen.
            const std::size_t rest = count - i;
            mask |= (blockMask(base + from + count - 16) >> (16 - rest)) << i;
        }
        return mask;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) {
        mask |= static_cast<std::uint64_t>(base[from + i] == ';') << i;
    }
    return mask;
}

// Past the lengths and bytes of date, time and call, points and flag.
const char* SkipDateTimeCall(const char* p) {
    const std::size_t dateSize = TakeLength(p);
    const std::size_t timeSize = TakeLength(p);
    const std::size_t callSize = TakeLength(p);
    p += dateSize + 1 + timeSize + 1 + callSize;
    const std::size_t pointsSize = TakeLength(p);
    const std::size_t flagSize = TakeLength(p);
    return p + pointsSize + flagSize;
}

// Fields 11 and 15 of a line whose tenth ';' is at `tenth`.
void TrailingFields(std::string_view line, std::size_t tenth, QsoRecord& r) {
    const auto next = [&line](std::size_t from) {
        return from > line.size() ? std::string_view::npos : line.find(';', from);
    };
    const std::size_t eleventh = next(tenth + 1);
    if (eleventh == std::string_view::npos) {
        return;
    }
    r.points = line.substr(tenth + 1, eleventh - tenth - 1);
    std::size_t at = eleventh;
    for (int field = 12; field <= 14 && at != std::string_view::npos; ++field) {
        at = next(at + 1);
    }
    if (at != std::string_view::npos) {
        const std::size_t end = next(at + 1);
        r.duplicate = line.substr(at + 1, end == std::string_view::npos ? end : end - at - 1);
    }
}

// Past one stored record.
const char* SkipRecord(const char* p) {
    const std::size_t locatorSize = TakeLength(p);
    return SkipDateTimeCall(p + locatorSize);
}

} // namespace

QsoRecord QsoTable::Record(std::size_t index) const {
    if (index >= count_) {
        return {};
    }
    const char* p = text_.data() + checkpoints_[index / kCheckpointEvery];
    for (std::size_t skip = index % kCheckpointEvery; skip > 0; --skip) {
        p = SkipRecord(p);
    }
    return ReadRecord(p);
}

QsoRecord QsoTable::ReadRecord(const char*& p) {
    QsoRecord r;
    const std::size_t locatorSize = TakeLength(p);
    r.locator = std::string_view(p, locatorSize);
    p += locatorSize;
    const std::size_t dateSize = TakeLength(p);
    const std::size_t timeSize = TakeLength(p);
    const std::size_t callSize = TakeLength(p);
    r.date = std::string_view(p, dateSize);
    r.time = std::string_view(p + dateSize + 1, timeSize);
    r.call = std::string_view(p + dateSize + 1 + timeSize + 1, callSize);
    p += dateSize + 1 + timeSize + 1 + callSize;
    const std::size_t pointsSize = TakeLength(p);
    const std::size_t flagSize = TakeLength(p);
    r.points = std::string_view(p, pointsSize);
    r.duplicate = std::string_view(p + pointsSize, flagSize);
    p += pointsSize + flagSize;
    return r;
}

QsoTable::RecordCursor QsoTable::Records(std::size_t from) const {
    if (from >= count_) {
        return RecordCursor(text_.data() + text_.size()); // nothing left to read
    }
    const char* p = text_.data() + checkpoints_[from / kCheckpointEvery];
    for (std::size_t skip = from % kCheckpointEvery; skip > 0; --skip) {
        p = SkipRecord(p);
    }
    return RecordCursor(p);
}

QsoRecord QsoTable::RecordCursor::Next() {
    return ReadRecord(at_);
}

std::string_view QsoTable::LocatorCursor::Next() {
    const std::size_t size = TakeLength(at_);
    const std::string_view locator(at_, size);
    at_ = SkipDateTimeCall(at_ + size);
    return locator;
}

void QsoTable::Clear() {
    text_.clear();
    checkpoints_.clear();
    count_ = 0;
}

void QsoTable::Append(const QsoRecord& record) {
    const std::string_view loc = record.locator;
    const std::string_view date = record.date;
    const std::string_view time = record.time;
    const std::string_view call = record.call;
    const std::string_view points = record.points;
    const std::string_view flag = record.duplicate;
    const std::size_t spanSize = date.size() + 1 + time.size() + 1 + call.size();
    const std::size_t size = LengthBytes(loc.size()) + loc.size() + LengthBytes(date.size()) +
                             LengthBytes(time.size()) + LengthBytes(call.size()) + spanSize +
                             LengthBytes(points.size()) + LengthBytes(flag.size()) + points.size() +
                             flag.size();
    if (count_ % kCheckpointEvery == 0) {
        checkpoints_.push_back(text_.size());
    }
    ++count_;
    if ((loc.size() | date.size() | time.size() | call.size() | points.size() | flag.size()) <
            0x80 &&
        Follows(date, time) && Follows(time, call)) {
        // The usual record, fields cut from one line: one-byte lengths and two copies, the
        // separators between date, time and call coming along.
        char* out = text_.Reserve(size);
        out[0] = static_cast<char>(loc.size());
        CopyShort(out + 1, loc.data(), loc.size());
        out += 1 + loc.size();
        out[0] = static_cast<char>(date.size());
        out[1] = static_cast<char>(time.size());
        out[2] = static_cast<char>(call.size());
        CopyShort(out + 3, date.data(), spanSize);
        out += 3 + spanSize;
        out[0] = static_cast<char>(points.size());
        out[1] = static_cast<char>(flag.size());
        CopyShort(out + 2, points.data(), points.size());
        CopyShort(out + 2 + points.size(), flag.data(), flag.size());
        text_.Commit(size);
        return;
    }
    char* out = text_.Reserve(size);
    out = PutLength(out, loc.size());
    CopyShort(out, loc.data(), loc.size());
    out += loc.size();
    out = PutLength(out, date.size());
    out = PutLength(out, time.size());
    out = PutLength(out, call.size());
    CopyShort(out, date.data(), date.size());
    out[date.size()] = ';';
    CopyShort(out + date.size() + 1, time.data(), time.size());
    out[date.size() + 1 + time.size()] = ';';
    CopyShort(out + date.size() + 1 + time.size() + 1, call.data(), call.size());
    out += spanSize;
    out = PutLength(out, points.size());
    out = PutLength(out, flag.size());
    CopyShort(out, points.data(), points.size());
    CopyShort(out + points.size(), flag.data(), flag.size());
    text_.Commit(size);
}

QsoRecord SplitQsoLine(std::string_view line) {
    const char* const base = line.data();
    const auto view = [base](std::size_t from, std::size_t to) {
        return std::string_view(base + from, to - from);
    };
    if (!line.empty()) {
        // The usual line: its first ten ';' lie in its first 64 bytes.
        std::uint64_t mask = SemicolonMask(line, 0);
        const auto s1 = static_cast<std::size_t>(__builtin_ctzll(mask | (1ULL << 63)));
        mask &= mask - 1;
        const auto s2 = static_cast<std::size_t>(__builtin_ctzll(mask | (1ULL << 63)));
        mask &= mask - 1;
        const auto s3 = static_cast<std::size_t>(__builtin_ctzll(mask | (1ULL << 63)));
        for (int skip = 0; skip < 6; ++skip) {
            mask &= mask - 1;
        }
        if (mask != 0) {
            const auto s9 = static_cast<std::size_t>(__builtin_ctzll(mask));
            mask &= mask - 1;
            if (mask != 0) {
                const auto s10 = static_cast<std::size_t>(__builtin_ctzll(mask));
                QsoRecord r{view(0, s1), view(s1 + 1, s2), view(s2 + 1, s3), view(s9 + 1, s10), {},
                            {}};
                if (line.size() > 64) {
                    TrailingFields(line, s10, r);
                    return r;
                }
                // The mask holds every ';' of the line: fields 11 and 15 come from it too.
                mask &= mask - 1;
                if (mask != 0) {
                    const auto s11 = static_cast<std::size_t>(__builtin_ctzll(mask));
                    r.points = view(s10 + 1, s11);
                    for (int skip = 0; skip < 3; ++skip) {
                        mask &= mask - 1;
                    }
                    if (mask != 0) {
                        const auto s14 = static_cast<std::size_t>(__builtin_ctzll(mask));
                        mask &= mask - 1;
                        const std::size_t end =
                            mask != 0 ? static_cast<std::size_t>(__builtin_ctzll(mask))
                                      : line.size();
                        r.duplicate = view(s14 + 1, end);
                    }
                }
                return r;
            }
        }
    }

    // Positions of the first ten ';': field k lies between separator k-1 and separator k.
    std::size_t separators[10];
    std::size_t found = 0;
    for (std::size_t from = 0; found < 10 && from < line.size(); from += 64) {
        std::uint64_t mask = SemicolonMask(line, from);
        while (mask != 0 && found < 10) {
            separators[found++] = from + static_cast<std::size_t>(__builtin_ctzll(mask));
            mask &= mask - 1;
        }
    }
    const auto field = [&](std::size_t k) -> std::string_view {
        if (found < k) {
            return {};
        }
        return view(k == 1 ? 0 : separators[k - 2] + 1, separators[k - 1]);
    };
    QsoRecord r{field(1), field(2), field(3), field(10), {}, {}};
    if (found == 10) {
        TrailingFields(line, separators[9], r);
    }
    return r;
}

void ReadQsoSection(const std::string& path, QsoTable& table, const FileOpener& files) {
    constexpr std::string_view kSectionStart = "[QSORecords";

    const auto source = files.Open(path);
    TextLineReader reader(*source);
    std::string_view line;
    std::size_t lineNumber = 0;
    do {
        if (!reader.NextLine(line)) {
            throw NoQsoSectionError();
        }
        ++lineNumber;
    } while (!line.starts_with(kSectionStart));

    // "[QSORecords;N]": drop through the first ';', then remove the first ']' that remains.
    const auto semi = line.find(';');
    std::string countText(semi == std::string_view::npos ? line : line.substr(semi + 1));
    if (const auto bracket = countText.find(']'); bracket != std::string::npos) {
        countText.erase(bracket, 1);
    }
    const auto count = StrToInt32(countText);
    if (!count) {
        throw CountConversionError(std::move(countText));
    }
    if (*count > QsoTable::kCapacity) {
        throw TooManyQsosError(*count);
    }

    table.SetDeclaredCount(*count);
    table.Clear();
    table.SetFirstQsoLineNumber(lineNumber + 1);
    if (*count <= 0) {
        return;
    }
    for (std::int32_t k = 0; k < *count && reader.NextLine(line); ++k) {
        table.Append(SplitQsoLine(line));
    }
}

} // namespace torvix
