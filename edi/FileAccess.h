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

// A whole file's bytes mapped into memory: its pages are read as they are first touched, and the
// pages given back with Release leave the process (the system's file cache keeps them; touched
// again, they come back with the same bytes). The views it gives are valid as long as it lives.
class MappedBytes {
public:
    virtual ~MappedBytes() = default;
    std::string_view Bytes() const { return bytes_; }
    // Gives back the pages of [from, to) of Bytes(), done with for now, but the one holding `to`
    // (the next bytes, still wanted); the one holding `from` goes too, so that a scan giving back
    // [a, b) then [b, c) leaves no page behind. Touching them again is always safe.
    virtual void Release(std::size_t from, std::size_t to) const = 0;
    // True once a page past the file's end was touched: the file was cut short while mapped, and
    // the bytes it lost read as zeros. A reader of the mapping asks when it is done, and gives
    // its result up as a failed read if so.
    virtual bool Cut() const { return false; }

protected:
    std::string_view bytes_;
};

// Gives back a mapped file's pages behind a scan that moves forward, a step of a megabyte at a
// time; without a file it does nothing, so that a scan of bytes held in memory calls it all the
// same.
class ReleaseBehind {
public:
    ReleaseBehind(const MappedBytes* file, std::size_t from) : file_(file), from_(from) {}
    // The scan is at `offset`: the bytes before it are done with.
    void At(std::size_t offset) {
        if (file_ != nullptr && offset >= from_ + kStep) {
            file_->Release(from_, offset);
            from_ = offset;
        }
    }
    // The scan has ended at `offset`.
    void End(std::size_t offset) {
        if (file_ != nullptr && offset > from_) {
            file_->Release(from_, offset);
            from_ = offset;
        }
    }

private:
    static constexpr std::size_t kStep = std::size_t{1} << 20;
    const MappedBytes* file_;
    std::size_t from_;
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
    // The whole source mapped, for a reader that takes it at once instead of reading it; null
    // when it cannot be (a source in memory, a pipe, a build without the system's mapping), and
    // the source is then read as before. The mapping does not move the source's position.
    virtual std::shared_ptr<const MappedBytes> Map() { return nullptr; }
};

// Bytes held in memory, read in place: they must outlive the source.
class HeldBytes final : public ByteSource {
public:
    explicit HeldBytes(std::string_view bytes) : bytes_(bytes) {}
    std::size_t Read(char* buffer, std::size_t capacity) override;
    std::size_t SizeHint() const override { return bytes_.size(); }
    std::size_t Position() const { return at_; } // the bytes read so far

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// A mapped file read as a source: each read copies the next bytes out and gives back the pages
// before them, so that a reader passing over the whole file holds little of it at once.
class MappedSource final : public ByteSource {
public:
    explicit MappedSource(std::shared_ptr<const MappedBytes> file) : file_(std::move(file)) {}
    std::size_t Read(char* buffer, std::size_t capacity) override;
    std::size_t SizeHint() const override { return file_->Bytes().size(); }

private:
    std::shared_ptr<const MappedBytes> file_;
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
