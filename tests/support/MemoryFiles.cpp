// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/MemoryFiles.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace torvix {
namespace {

// Serves stored strings as byte sources. Each Open returns a source with its own position, a view
// into the map's string that shrinks as Read copies from it, so the MemoryFiles must outlive its
// sources.
class MemorySource final : public ByteSource {
public:
    MemorySource(std::string_view bytes, std::size_t maxRead) : rest_(bytes), maxRead_(maxRead) {}

    std::size_t Read(char* buffer, std::size_t capacity) override {
        // With maxRead 3, seven bytes come as 3, 3, 1, then 0 at the end.
        const std::size_t n = std::min({capacity, maxRead_, rest_.size()});
        if (n > 0) {
            std::memcpy(buffer, rest_.data(), n);
        }
        rest_.remove_prefix(n);
        return n;
    }

private:
    std::string_view rest_;
    std::size_t maxRead_;
};

} // namespace

// At least 1, since a limit of 0 would make every read look like the end.
MemoryFiles::MemoryFiles(std::size_t maxRead) : maxRead_(std::max<std::size_t>(1, maxRead)) {}

void MemoryFiles::Add(const std::string& path, std::string bytes) {
    files_.insert_or_assign(path, std::move(bytes));
}

std::unique_ptr<ByteSource> MemoryFiles::Open(const std::string& path) const {
    const auto found = files_.find(path);
    if (found == files_.end()) {
        throw IoError("open " + path + ": no such file in memory");
    }
    return std::make_unique<MemorySource>(found->second, maxRead_);
}

} // namespace torvix
