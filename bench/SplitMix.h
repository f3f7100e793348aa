// SPDX-License-Identifier: GPL-3.0-or-later
// The generators' random numbers: splitmix64, small, fast and the same stream on every platform,
// unlike the standard library's distributions.
#pragma once

#include <cstdint>

namespace torvix::bench {

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, bound): the top 32 bits scaled, without a division.
    std::uint32_t Below(std::uint32_t bound) {
        return static_cast<std::uint32_t>(((Next() >> 32) * bound) >> 32);
    }
    // Uniform in [0, 1): the top 53 bits, as many as a double holds.
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    // Uniform in (0, 1], for logarithms.
    double OpenUnit() { return 1.0 - Unit(); }
    bool Chance(std::uint32_t ppm) { return Below(1'000'000) < ppm; }

private:
    std::uint64_t state_;
};

} // namespace torvix::bench
