// Files held in memory behind the file seam, read a few bytes at a time so that every buffer
// boundary of the readers gets crossed.
#pragma once

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "edi/FileAccess.h"

namespace torvix::testing {

class MemoryFiles final : public FileOpener {
public:
    explicit MemoryFiles(std::size_t bytesPerRead = 4096) : bytesPerRead_(bytesPerRead) {}

    void Add(const std::string& path, std::string bytes) { files_[path] = std::move(bytes); }

    std::unique_ptr<ByteSource> Open(const std::string& path) const override {
        const auto found = files_.find(path);
        if (found == files_.end()) {
            throw IoError("no such file: " + path);
        }
        return std::make_unique<Source>(found->second, bytesPerRead_);
    }

private:
    class Source final : public ByteSource {
    public:
        Source(const std::string& bytes, std::size_t step) : bytes_(bytes), step_(step) {}
        std::size_t Read(char* buffer, std::size_t capacity) override {
            const std::size_t n = std::min({capacity, step_, bytes_.size() - at_});
            std::memcpy(buffer, bytes_.data() + at_, n);
            at_ += n;
            return n;
        }

    private:
        const std::string& bytes_;
        std::size_t step_;
        std::size_t at_ = 0;
    };

    std::size_t bytesPerRead_;
    std::map<std::string, std::string> files_;
};

// The bytes of a fixture in tests/data/.
inline std::string FixtureBytes(const std::string& name) {
    std::ifstream in(std::string(TORVIX_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::string FixturePath(const std::string& name) {
    return std::string(TORVIX_TEST_DATA) + "/" + name;
}

} // namespace torvix::testing
