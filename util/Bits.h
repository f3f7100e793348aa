// SPDX-License-Identifier: GPL-3.0-or-later
// Named bit operations for the byte-scanning masks and the hash keys.
#pragma once

#include <bit>
#include <cstdint>

namespace torvix {

// The index of the lowest set bit of a nonzero mask: where the first match of a scan lies.
constexpr unsigned LowestSetBit(std::uint64_t mask) {
    return static_cast<unsigned>(std::countr_zero(mask));
}

// The mask without its lowest set bit: steps to the next match.
constexpr std::uint64_t ClearLowestSetBit(std::uint64_t mask) {
    return mask & (mask - 1);
}

// The bytes of a 64-bit value in reverse order: turns a little-endian load into a number whose
// order is the byte order of the text.
constexpr std::uint64_t ReverseBytes(std::uint64_t value) {
    return __builtin_bswap64(value);
}

// Spreads the bits of a key over the whole word (the finaliser of MurmurHash3), so that keys that
// differ in a few bytes land far apart in a hash table.
constexpr std::uint64_t MixBits(std::uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return key;
}

} // namespace torvix
