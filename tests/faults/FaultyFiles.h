// SPDX-License-Identifier: GPL-3.0-or-later
// A file opener that passes through to another one and fails on demand: a read that breaks at a
// chosen byte, or something done to the file just before a chosen open. Its files are read, never
// mapped, as a load reads a file the system cannot map.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "edi/FileAccess.h"

namespace torvix::testing {

class FaultyFiles final : public FileOpener {
public:
    explicit FaultyFiles(const FileOpener& inner = SystemFiles()) : inner_(inner) {}

    // Sources opened by the listed opens (1 for the first Open, 2 for the second, ...; 0 for all)
    // hand out the bytes before `offset`, then every further read throws IoError.
    void FailReadsAt(std::size_t offset, int onOpen = 0) {
        failOffset_ = offset;
        failOnOpen_ = onOpen;
    }

    // Runs `action` with the path right before the open numbered `onOpen`.
    void BeforeOpen(int onOpen, std::function<void(const std::string&)> action) {
        beforeOpenNumber_ = onOpen;
        beforeOpen_ = std::move(action);
    }

    // Forgets the faults and counts the opens from 1 again.
    void Reset() {
        failOffset_.reset();
        beforeOpen_ = nullptr;
        opens_ = 0;
    }

    int OpenCount() const { return opens_; }

    std::unique_ptr<ByteSource> Open(const std::string& path) const override;

private:
    const FileOpener& inner_;
    std::optional<std::size_t> failOffset_;
    int failOnOpen_ = 0;
    int beforeOpenNumber_ = 0;
    std::function<void(const std::string&)> beforeOpen_;
    mutable int opens_ = 0;
};

} // namespace torvix::testing
