// SPDX-License-Identifier: GPL-3.0-or-later
// The resident memory of the running test, for the soak tests.
#pragma once

#include <cstddef>
#include <fstream>

#include <malloc.h>
#include <unistd.h>

namespace torvix::testing {

// Resident memory of this process, from /proc/self/statm.
inline std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Bytes the process holds from malloc (blocks in use in every arena, and blocks mapped on their
// own). Unlike the resident size, this does not move with how the allocator's free lists happen
// to be fragmented, so it shows what a leak keeps.
inline std::size_t HeapInUseBytes() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace torvix::testing
