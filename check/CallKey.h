// SPDX-License-Identifier: GPL-3.0-or-later
// 64-bit keys for short texts such as calls, prefixes and exchanges, for the hash tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "util/Ascii.h"
#include "util/Bits.h"

namespace torvix {

// The exact key of up to twelve callsign characters (A-Z, 0-9, '/'): the text in base 38, 0 being
// no character, so two texts share a key only when they are equal. Below 38^12, bit 63 is clear.
constexpr std::optional<std::uint64_t> ExactCallKey(std::string_view text) {
    if (text.empty() || text.size() > 12) {
        return std::nullopt;
    }
    std::uint64_t key = 0;
    for (const char c : text) {
        const int code = c >= 'A' && c <= 'Z' ? c - 'A' + 1
                         : IsDigit(c)         ? c - '0' + 27
                         : c == '/'           ? 37
                                              : -1;
        if (code < 0) {
            return std::nullopt;
        }
        key = key * 38 + static_cast<std::uint64_t>(code);
    }
    return key;
}

// A key for any other text: FNV-1a, mixed, with bit 63 set so that it meets no exact key and is
// never zero. Different texts may share one.
constexpr std::uint64_t HashedKey(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL; // the FNV offset basis
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL; // the FNV prime
    }
    return MixBits(hash) | (1ULL << 63);
}

// The exact key when there is one, else the hashed key.
constexpr std::uint64_t TextKey(std::string_view text) {
    const auto exact = ExactCallKey(text);
    return exact ? *exact : HashedKey(text);
}

} // namespace torvix
