// Logs held in memory behind the readers' file seam, so the benchmarks time the reading and not
// the disk.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "edi/FileAccess.h"

namespace torvix::bench {

class MemoryFiles final : public FileOpener {
public:
    void Put(const std::string& path, std::string_view bytes) { files_[path] = bytes; }

    std::unique_ptr<ByteSource> Open(const std::string& path) const override {
        const auto found = files_.find(path);
        if (found == files_.end()) {
            throw IoError("no such file: " + path);
        }
        return std::make_unique<Source>(found->second);
    }

private:
    class Source final : public ByteSource {
    public:
        explicit Source(std::string_view bytes) : rest_(bytes) {}
        std::size_t Read(char* buffer, std::size_t capacity) override {
            const std::size_t n = std::min(capacity, rest_.size());
            if (n > 0) {
                std::memcpy(buffer, rest_.data(), n);
            }
            rest_.remove_prefix(n);
            return n;
        }

    private:
        std::string_view rest_;
    };

    std::map<std::string, std::string_view, std::less<>> files_; // the bytes live elsewhere
};

} // namespace torvix::bench
