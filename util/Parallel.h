// SPDX-License-Identifier: GPL-3.0-or-later
// Work on the QSO lines in stretches, side by side on the processors this process may use.
#pragma once

#include <cstddef>
#include <functional>

namespace torvix {

// Whether this build can start threads: a WebAssembly build without pthreads cannot, and there
// every stretch runs on the calling thread, one after the other.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = false;
#else
inline constexpr bool kThreadsAvailable = true;
#endif

// The processors the process may run on (its affinity mask, so `taskset -c 0,1` gives 2); 1 when
// threads are not available.
unsigned UsableProcessors();

// How many stretches `items` make: one per `itemsPerStretch` items, at least one and at most one
// per usable processor. A log of a real contest is one stretch and runs on the calling thread.
std::size_t StretchCount(std::size_t items, std::size_t itemsPerStretch = std::size_t{1} << 16);

// Runs work(i, from, to) for the stretches i = 0 .. count-1 of [0, items), which cover it in
// order, each on a thread of its own but the first, which runs on the calling thread; returns
// when all have ended. An exception thrown by a stretch is thrown again here.
void ForEachStretch(std::size_t items, std::size_t count,
                    const std::function<void(std::size_t, std::size_t, std::size_t)>& work);

} // namespace torvix
