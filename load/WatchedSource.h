// SPDX-License-Identifier: GPL-3.0-or-later
// The first open of a load's file, watched as the header reader reads it: that reader passes over
// the whole file, so its bytes decide the file's code page and, when the load asks for the log
// check, are kept for it. The file is opened no more often than before.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "edi/FileAccess.h"
#include "util/CodePage.h"
#include "util/ReallocBuffer.h"

namespace torvix {

// What the watch saw once the reader is done.
struct WatchedBytes {
    CodePageSniffer sniffer;
    bool keep = false;         // keep the bytes in `bytes`
    ReallocBuffer<char> bytes; // the bytes read, when kept
    std::size_t seen = 0;      // the bytes read, kept or not
    bool ended = false;        // the source was read to its end
    std::string failure;       // the read error that stopped it, if any
};

class WatchedSource final : public ByteSource {
public:
    WatchedSource(std::unique_ptr<ByteSource> inner, WatchedBytes& watch)
        : inner_(std::move(inner)), watch_(watch) {}

    std::size_t Read(char* buffer, std::size_t capacity) override;
    std::size_t SizeHint() const override { return inner_->SizeHint(); }

private:
    std::unique_ptr<ByteSource> inner_;
    WatchedBytes& watch_;
};

} // namespace torvix
