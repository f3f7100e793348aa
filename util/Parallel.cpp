// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/Parallel.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>
#include <version>

namespace torvix {

// Divides a range of items into contiguous stretches and runs them on threads. StretchCount picks
// a number bounded by the usable processors, and ForEachStretch runs that many, joins the helpers,
// then reports a failure.
unsigned UsableProcessors() {
    if constexpr (!kThreadsAvailable) {
        return 1;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
    return std::max(1U, std::thread::hardware_concurrency());
}

// The division rounds down: 7,232 items at 2,048 each make 3 stretches, and no items still make
// one.
std::size_t StretchCount(std::size_t items, std::size_t itemsPerStretch) {
    // Asked each time (a system call of a microsecond): the affinity may change while we run.
    return std::clamp<std::size_t>(items / std::max<std::size_t>(1, itemsPerStretch), 1,
                                   UsableProcessors());
}

void ForEachStretch(std::size_t items, std::size_t count,
                    const std::function<void(std::size_t, std::size_t, std::size_t)>& work) {
    count = std::max<std::size_t>(1, count);
    // Spreads the remainder: 10 items in 4 stretches start at 0, 2, 5 and 7. Dividing first keeps
    // items * i from overflowing.
    const auto bound = [&](std::size_t i) { return items / count * i + items % count * i / count; };
    std::vector<std::exception_ptr> errors(count);
    const auto run = [&](std::size_t i) {
        try {
            work(i, bound(i), bound(i + 1));
        } catch (...) {
            // An exception leaving a thread's function would end the process. Each stretch has its
            // own slot, so no lock is needed.
            errors[i] = std::current_exception();
        }
    };
    if constexpr (!kThreadsAvailable) {
        for (std::size_t i = 0; i < count; ++i) {
            run(i);
        }
    } else {
#if defined(__cpp_lib_jthread)
        std::vector<std::jthread> helpers;
#else
        // std::thread joined on leaving, as std::jthread would be.
        struct Joining : std::thread {
            using std::thread::thread;
            Joining(Joining&&) = default;
            ~Joining() {
                if (joinable()) {
                    join();
                }
            }
        };
        std::vector<Joining> helpers;
#endif
        helpers.reserve(count - 1);
        for (std::size_t i = 1; i < count; ++i) {
            helpers.emplace_back(run, i);
        }
        run(0);
    }
    // The helpers were joined on leaving the block above, so every slot is final; the lowest
    // failing stretch wins.
    for (const std::exception_ptr& error : errors) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
}

} // namespace torvix
