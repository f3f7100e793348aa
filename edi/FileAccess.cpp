// Regular-file access with POSIX calls: non-blocking open, then a check that it is a regular file.
#include "edi/FileAccess.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvix {
namespace {

std::string ErrnoText(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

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
