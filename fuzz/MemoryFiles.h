// Files held in memory behind the file seam, so the fuzz targets feed bytes without touching disk.
#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "edi/FileAccess.h"

namespace torvix::fuzz {

// Serves the bytes put under each path; opening any other path throws IoError as a missing file
// does. Each read hands out at most `maxRead` bytes, so short reads split lines at every place.
// The bytes are not copied: they must outlive every source opened on them.
class MemoryFiles final : public FileOpener {
public:
    explicit MemoryFiles(std::size_t maxRead = std::numeric_limits<std::size_t>::max());

    void Put(const std::string& path, std::string_view bytes);

    std::unique_ptr<ByteSource> Open(const std::string& path) const override;

private:
    std::size_t maxRead_;
    std::map<std::string, std::string_view, std::less<>> files_;
};

} // namespace torvix::fuzz
