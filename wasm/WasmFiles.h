// SPDX-License-Identifier: GPL-3.0-or-later
// The files the web edition can open: the reference files held in the module and the one log
// being read.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "edi/FileAccess.h"

namespace torvix {

class WasmFiles final : public FileOpener {
public:
    static WasmFiles& Instance();

    // The log that `path` opens until the next call; its bytes stay the caller's.
    void SetLog(std::string path, std::string_view bytes);

    std::unique_ptr<ByteSource> Open(const std::string& path) const override;

private:
    std::string logPath_;
    std::string_view log_;
};

} // namespace torvix
