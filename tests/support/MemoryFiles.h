// SPDX-License-Identifier: GPL-3.0-or-later
// Files held in memory behind the file seam: the tests, the fuzz targets and the benchmarks feed
// logs to the readers without touching the disk.
#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "edi/FileAccess.h"

namespace torvix {

// Serves the bytes added under each path; opening any other path throws IoError as a missing
// file does. Each read hands out at most `maxRead` bytes, so that short reads split lines at
// every place. A source reads the bytes in place: a path is not to be added again while a source
// opened on it is in use.
class MemoryFiles final : public FileOpener {
public:
    explicit MemoryFiles(std::size_t maxRead = std::numeric_limits<std::size_t>::max());

    void Add(const std::string& path, std::string bytes);

    std::unique_ptr<ByteSource> Open(const std::string& path) const override;

private:
    std::size_t maxRead_;
    std::map<std::string, std::string, std::less<>> files_;
};

} // namespace torvix
