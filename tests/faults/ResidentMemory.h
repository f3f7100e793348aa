// The resident memory of the running test, for the soak tests.
#pragma once

#include <cstddef>
#include <fstream>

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

} // namespace torvix::testing
