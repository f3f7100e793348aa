// The web edition's files: the embedded reference files under their Debian paths, and the log the
// page hands over, in memory. SystemFiles() of this build is this opener.
#include "wasm/WasmFiles.h"

#include <algorithm>
#include <cstring>

#include "wasm/ReferenceFiles.h"

namespace torvix {
namespace {

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t Read(char* buffer, std::size_t capacity) override {
        const std::size_t n = std::min(capacity, bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }
    std::size_t SizeHint() const override { return bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

} // namespace

WasmFiles& WasmFiles::Instance() {
    static WasmFiles files;
    return files;
}

void WasmFiles::SetLog(std::string path, std::string_view bytes) {
    logPath_ = std::move(path);
    log_ = bytes;
}

std::unique_ptr<ByteSource> WasmFiles::Open(const std::string& path) const {
    if (!logPath_.empty() && path == logPath_) {
        return std::make_unique<MemorySource>(log_);
    }
    for (const EmbeddedFile& file : ReferenceFiles()) {
        if (file.name == path) {
            return std::make_unique<MemorySource>(file.bytes);
        }
    }
    throw IoError(path + ": No such file or directory");
}

const FileOpener& SystemFiles() {
    return WasmFiles::Instance();
}

} // namespace torvix
