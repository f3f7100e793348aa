// SPDX-License-Identifier: GPL-3.0-or-later
// Regular-file access with POSIX calls: non-blocking open, then a check that it is a regular file.
#include "edi/FileAccess.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "util/Parallel.h"

namespace torvix {
namespace {

std::string ErrnoText(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// A regular file mapped read-only. Its pages are clean copies of the file's: given back with
// MADV_DONTNEED they leave the process, and a later touch reads them again from the file cache.
class PosixMapping final : public MappedBytes {
public:
    PosixMapping(void* address, std::size_t size) : address_(address), size_(size) {
        bytes_ = std::string_view(static_cast<const char*>(address), size);
    }
    ~PosixMapping() override { ::munmap(address_, size_); }
    PosixMapping(const PosixMapping&) = delete;
    PosixMapping& operator=(const PosixMapping&) = delete;

    void Release(std::size_t from, std::size_t to) const override {
        static const auto kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        to = std::min(to, size_);
        const std::size_t first = from / kPage * kPage;
        const std::size_t last =
            to == size_ ? (to + kPage - 1) / kPage * kPage : to / kPage * kPage;
        if (first < last) {
            ::madvise(static_cast<char*>(address_) + first, last - first, MADV_DONTNEED);
        }
    }

private:
    void* address_;
    std::size_t size_;
};

class PosixFile final : public ByteSource {
public:
    PosixFile(int fd, std::size_t size) : fd_(fd), size_(size) {}
    ~PosixFile() override { ::close(fd_); }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    std::size_t Read(char* buffer, std::size_t capacity) override {
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, capacity);
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                throw IoError(ErrnoText("read", errno));
            }
        }
    }

    std::size_t SizeHint() const override { return size_; }

    std::shared_ptr<const MappedBytes> Map() override {
        // The size now, not at the open: the mapping must not reach past the file's end.
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || info.st_size <= 0) {
            return nullptr; // an empty file is read, as it always was
        }
        const auto size = static_cast<std::size_t>(info.st_size);
        void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (address == MAP_FAILED) {
            return nullptr;
        }
        return std::make_shared<const PosixMapping>(address, size);
    }

    // Positional reads of stretches of the buffer on several threads: a single read of tens of
    // megabytes into fresh memory spends most of its time taking page faults one after another.
    std::size_t ReadLarge(char* buffer, std::size_t capacity) override {
        constexpr std::size_t kStretch = std::size_t{8} << 20;
        const off_t start = ::lseek(fd_, 0, SEEK_CUR);
        if (capacity < 2 * kStretch || start < 0) {
            return Read(buffer, capacity);
        }
        const std::size_t stretches = StretchCount(capacity, kStretch);
        std::vector<std::size_t> got(stretches);
        std::vector<std::size_t> bounds(stretches + 1);
        ForEachStretch(capacity, stretches, [&](std::size_t i, std::size_t from, std::size_t to) {
            bounds[i] = from;
            bounds[i + 1] = to;
            while (got[i] < to - from) {
                const ssize_t n = ::pread(fd_, buffer + from + got[i], to - from - got[i],
                                          start + static_cast<off_t>(from + got[i]));
                if (n > 0) {
                    got[i] += static_cast<std::size_t>(n);
                } else if (n == 0) {
                    break; // the end of the file
                } else if (errno != EINTR) {
                    throw IoError(ErrnoText("read", errno));
                }
            }
        });
        // The bytes up to the first stretch that ended early: the file ended there.
        std::size_t total = 0;
        for (std::size_t i = 0; i < stretches; ++i) {
            total += got[i];
            if (got[i] < bounds[i + 1] - bounds[i]) {
                break;
            }
        }
        if (::lseek(fd_, start + static_cast<off_t>(total), SEEK_SET) < 0) {
            throw IoError(ErrnoText("read", errno));
        }
        return total;
    }

private:
    int fd_;
    std::size_t size_;
};

class PosixFileOpener final : public FileOpener {
public:
    std::unique_ptr<ByteSource> Open(const std::string& path) const override {
        // O_NONBLOCK so that a named pipe or a device never holds the caller; the file type is
        // checked before anything is read.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            throw IoError(ErrnoText("open " + path, errno));
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            throw IoError("not a regular file: " + path);
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) {
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        }
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        return std::make_unique<PosixFile>(fd, static_cast<std::size_t>(info.st_size));
    }
};

} // namespace

const FileOpener& SystemFiles() {
    static const PosixFileOpener opener;
    return opener;
}

} // namespace torvix
