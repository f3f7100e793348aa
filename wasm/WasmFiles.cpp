// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition's files: the embedded reference files under their Debian paths, and the log the
// page hands over, in memory. SystemFiles() of this build is this opener.
#include "wasm/WasmFiles.h"

#include <algorithm>
#include <cstring>

#include "wasm/ReferenceFiles.h"

namespace torvix {

WasmFiles& WasmFiles::Instance() {
    static WasmFiles files;
    return files;
}

void WasmFiles::SetLog(std::string path, std::string_view bytes) {
    logPath_ = std::move(path);
    log_ = bytes;
}

void WasmFiles::AddContestLog(const std::string& path, std::string_view bytes) {
    const auto [at, added] = contest_.insert_or_assign(path, std::string(bytes));
    if (added) {
        contestPaths_.push_back(path);
    }
}

void WasmFiles::ClearContest() {
    contest_.clear();
    contestPaths_.clear();
}

std::unique_ptr<ByteSource> WasmFiles::Open(const std::string& path) const {
    if (!logPath_.empty() && path == logPath_) {
        return std::make_unique<HeldBytes>(log_);
    }
    if (const auto log = contest_.find(path); log != contest_.end()) {
        return std::make_unique<HeldBytes>(log->second);
    }
    for (const EmbeddedFile& file : ReferenceFiles()) {
        if (file.name == path) {
            return std::make_unique<HeldBytes>(file.bytes);
        }
    }
    throw IoError(path + ": No such file or directory");
}

const FileOpener& SystemFiles() {
    return WasmFiles::Instance();
}

} // namespace torvix
