// SPDX-License-Identifier: GPL-3.0-or-later
// The files the web edition can open: the reference files held in the module, the one log being
// read, and a contest's logs.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "edi/FileAccess.h"

namespace torvix {

class WasmFiles final : public FileOpener {
public:
    static WasmFiles& Instance();

    // The log that `path` opens until the next call; its bytes stay the caller's.
    void SetLog(std::string path, std::string_view bytes);

    // A contest's log, its bytes copied, opened by `path` until ClearContest(); the paths in the
    // order added.
    void AddContestLog(const std::string& path, std::string_view bytes);
    void ClearContest();
    const std::vector<std::string>& ContestPaths() const { return contestPaths_; }

    std::unique_ptr<ByteSource> Open(const std::string& path) const override;

private:
    std::string logPath_;
    std::string_view log_;
    std::map<std::string, std::string, std::less<>> contest_;
    std::vector<std::string> contestPaths_;
};

} // namespace torvix
