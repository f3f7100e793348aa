// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets share: the check that aborts on a broken invariant, and small helpers
// that state an invariant without going through the code under test.
#pragma once

#include <sched.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Aborts with the failed condition, so libFuzzer keeps the input as a crash.
#define TORVIX_FUZZ_CHECK(condition)                                                               \
    ((condition) ? static_cast<void>(0) : ::torvix::fuzz::FailCheck(#condition, __FILE__, __LINE__))

// Leaves a helper of the targets out of the coverage that leads the fuzzer: its branches tell
// nothing of the code under test, and its comparisons on every byte would each cost a call into
// the fuzzer's bookkeeping on every input.
#if defined(__clang__)
#define TORVIX_FUZZ_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define TORVIX_FUZZ_UNTRACED
#endif

namespace torvix::fuzz {

[[noreturn]] inline void FailCheck(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

// Well-formed UTF-8: no overlong form, no surrogate, nothing above U+10FFFF, nothing cut.
TORVIX_FUZZ_UNTRACED inline bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t length = 1;
        char32_t c = b;
        if (b >= 0x80) {
            if ((b & 0xE0) == 0xC0) {
                length = 2;
                c = b & 0x1FU;
            } else if ((b & 0xF0) == 0xE0) {
                length = 3;
                c = b & 0x0FU;
            } else if ((b & 0xF8) == 0xF0) {
                length = 4;
                c = b & 0x07U;
            } else {
                return false;
            }
            if (s.size() - i < length) {
                return false;
            }
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(s[i + k]);
                if ((next & 0xC0) != 0x80) {
                    return false;
                }
                c = (c << 6) | (next & 0x3FU);
            }
            const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
            if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// The same text with every line end (CR LF, CR alone, LF alone) written as LF alone: the readers
// must see exactly the same lines in both.
TORVIX_FUZZ_UNTRACED inline std::string LfLineEnds(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < s.size() && s[i + 1] == '\n') {
                ++i;
            }
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Keeps the process on the one processor it runs on, for targets whose code works in stretches on
// threads: the core then makes one stretch wherever it chooses the count itself (the result does
// not depend on it), and the threads a target asks for explicitly share that processor, so that
// no input pays for starting threads on others and their memory maps' updates there.
inline void StayOnOneProcessor() {
    const int cpu = sched_getcpu();
    if (cpu >= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(static_cast<unsigned>(cpu), &set);
        sched_setaffinity(0, sizeof set, &set);
    }
}

// A number picked from the input's bytes (FNV-1a), the same for the same input: a target that
// checks one of several variants per input, to stay fast, picks it from this, so that every
// variant is reached and a saved input replays the variant that failed.
TORVIX_FUZZ_UNTRACED inline std::uint64_t Pick(std::string_view s) {
    std::uint64_t h = 0xcbf29ce484222325U;
    for (const char c : s) {
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3U;
    }
    return h ^ (h >> 29);
}

// A read size between 1 and 16 picked from the input, for the short-read variant of a run.
inline std::size_t ShortReadSize(std::string_view s) {
    return 1 + s.size() % 16;
}

} // namespace torvix::fuzz
