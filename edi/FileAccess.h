// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between the log readers and the files they read: a source of bytes and a way to open
// one. The real implementation reads regular files; tests put failing sources behind it.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "util/ReallocBuffer.h"

namespace torvix {

// An input/output failure: the file cannot be opened, is not a regular file, or a read failed.
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to `capacity` bytes into `buffer`; returns 0 at the end. Throws IoError.
    virtual std::size_t Read(char* buffer, std::size_t capacity) = 0;
    // How many bytes the whole source holds, when known (0 otherwise): lets a reader that keeps
    // everything allocate once.
    virtual std::size_t SizeHint() const { return 0; }
    // As Read, for a buffer of megabytes: a source may fill it with several reads side by side.
    virtual std::size_t ReadLarge(char* buffer, std::size_t capacity) {
        return Read(buffer, capacity);
    }
};

// Bytes held in memory, read in place: they must outlive the source.
class HeldBytes final : public ByteSource {
public:
    explicit HeldBytes(std::string_view bytes) : bytes_(bytes) {}
    std::size_t Read(char* buffer, std::size_t capacity) override;
    std::size_t SizeHint() const override { return bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

class FileOpener {
public:
    virtual ~FileOpener() = default;
    // Opens `path` for reading. Throws IoError when it cannot be opened or is not a regular file.
    virtual std::unique_ptr<ByteSource> Open(const std::string& path) const = 0;
};

// Regular files of the local file system, opened without ever blocking on a pipe or a device.
const FileOpener& SystemFiles();

// Reads the whole of a source into memory. Throws IoError.
ReallocBuffer<char> ReadAll(ByteSource& source);

} // namespace torvix
