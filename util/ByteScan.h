// SPDX-License-Identifier: GPL-3.0-or-later
// The byte-scanning kernels of the readers: each SSE2 kernel stands beside its scalar twin, which
// gives the same answers, and the one choice between them is made at the end of this file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/Bits.h"

namespace torvix {

// A Ctrl-Z byte ends a text file as its physical end does.
inline constexpr char kCtrlZ = 26;

constexpr bool IsLineEnd(char c) {
    return c == '\r' || c == '\n' || c == kCtrlZ;
}

namespace scalar {

// Bit i set where at[i] == byte, for i < count (count at most 64).
inline std::uint64_t MatchMask(const char* at, std::size_t count, char byte) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < count; ++i) {
        mask |= static_cast<std::uint64_t>(at[i] == byte) << i;
    }
    return mask;
}

// The first CR, LF or Ctrl-Z in [first, last), or last.
inline const char* FindLineEnd(const char* first, const char* last) {
    return std::find_if(first, last, IsLineEnd);
}

// The first `wanted` byte or Ctrl-Z in [first, last), or last.
inline const char* FindByteOrCtrlZ(const char* first, const char* last, char wanted) {
    return std::find_if(first, last, [wanted](char c) { return c == wanted || c == kCtrlZ; });
}

// Whether a byte cannot stand as itself inside a JSON string: a control, '"' or '\\'.
constexpr bool NeedsJsonEscape(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
}

// The first byte in [first, last) that a JSON string must escape, or last.
inline const char* FindJsonEscape(const char* first, const char* last) {
    // (a lambda, not the function's address, so that the test is inlined)
    return std::find_if(first, last, [](char c) { return NeedsJsonEscape(c); });
}

} // namespace scalar

#if defined(__SSE2__)
namespace sse2 {

// One bit per byte of the 16 at `at` that equals the byte broadcast in `byte`.
inline std::uint64_t BlockMatches(const char* at, __m128i byte) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, byte)));
}

inline std::uint64_t MatchMask(const char* at, std::size_t count, char byte) {
    if (count < 16) {
        return scalar::MatchMask(at, count, byte);
    }
    const __m128i wanted = _mm_set1_epi8(byte);
    std::uint64_t mask = 0;
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        mask |= BlockMatches(at + i, wanted) << i;
    }
    if (i < count) {
        // The last sixteen bytes of the range, overlapping the blocks already seen: only their
        // new bits are kept, so nothing past `count` is read.
        const std::size_t rest = count - i;
        mask |= (BlockMatches(at + count - 16, wanted) >> (16 - rest)) << i;
    }
    return mask;
}

inline const char* FindLineEnd(const char* first, const char* last) {
    // Every byte from 0 to 26 is a candidate (two instructions a block); the rare ones that are
    // not line ends, such as a tab, are passed over.
    const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
    while (last - first >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
        std::uint64_t mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, ctrlZ), v)));
        for (; mask != 0; mask = ClearLowestSetBit(mask)) {
            const char* hit = first + LowestSetBit(mask);
            if (IsLineEnd(*hit)) {
                return hit;
            }
        }
        first += 16;
    }
    return scalar::FindLineEnd(first, last);
}

inline const char* FindByteOrCtrlZ(const char* first, const char* last, char wanted) {
    const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
    const __m128i byte = _mm_set1_epi8(wanted);
    while (last - first >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, byte), _mm_cmpeq_epi8(v, ctrlZ)));
        if (mask != 0) {
            return first + LowestSetBit(static_cast<unsigned>(mask));
        }
        first += 16;
    }
    return scalar::FindByteOrCtrlZ(first, last, wanted);
}

inline const char* FindJsonEscape(const char* first, const char* last) {
    // Bytes below 0x20 are those where min(v, 0x1F) == v; '"' and '\\' are compared directly.
    const __m128i control = _mm_set1_epi8(0x1F);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (last - first >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
        const __m128i hits =
            _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, control), v),
                         _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0) {
            return first + LowestSetBit(static_cast<unsigned>(mask));
        }
        first += 16;
    }
    return scalar::FindJsonEscape(first, last);
}

} // namespace sse2
#endif

// The kernels the readers use: SSE2 where the target has it (every x86-64), else the scalar ones.
#if defined(__SSE2__)
namespace scan = sse2;
#else
namespace scan = scalar;
#endif

} // namespace torvix
