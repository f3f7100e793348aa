// SPDX-License-Identifier: GPL-3.0-or-later
#include "load/WatchedSource.h"

namespace torvix {

// Passes each read on to the inner source and records the outcome in the caller's watch,
// rethrowing a read error once its text is noted.
std::size_t WatchedSource::Read(char* buffer, std::size_t capacity) {
    std::size_t got = 0;
    try {
        got = inner_->Read(buffer, capacity);
    } catch (const IoError& e) {
        watch_.failure = e.what();
        throw;
    }
    if (got == 0) {
        watch_.ended = true;
        return 0;
    }
    watch_.seen += got;
    watch_.sniffer.Feed({buffer, got});
    if (watch_.keep) {
        // Reserves once, before the first kept bytes.
        if (watch_.bytes.capacity() == 0) {
            watch_.bytes.Reserve(inner_->SizeHint() + 1);
        }
        watch_.bytes.Append(buffer, got);
    }
    return got;
}

} // namespace torvix
