// SPDX-License-Identifier: GPL-3.0-or-later
// Regular-file access with POSIX calls: non-blocking open, then a check that it is a regular file.
#include "edi/FileAccess.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>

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

// A file cut short while it is mapped (a logger writing it again) leaves pages past its new end,
// and touching one raises SIGBUS, which would end the program. The guard's handler puts a page
// of zeros in place of such a page, inside a mapping it knows, and marks that mapping cut: the
// reader goes on over zeros and is told when it asks. A fault anywhere else gets the action the
// program had before, as if there were no guard.
struct GuardSlot {
    std::atomic<bool> taken{false};
    std::atomic<std::uintptr_t> begin{0}, end{0}; // begin 0: no mapping
    std::atomic<bool> cut{false};
};

class BusErrorGuard {
public:
    static constexpr std::size_t kSlots = 64; // mappings held at once; more are read instead

    // A slot for [begin, end), or -1 when every slot is taken.
    static int Watch(const void* begin, std::size_t size) {
        static std::once_flag installed;
        std::call_once(installed, Install);
        if (!installed_) {
            return -1;
        }
        for (int i = 0; i < static_cast<int>(kSlots); ++i) {
            GuardSlot& slot = slots_[i];
            bool free = false;
            if (slot.taken.compare_exchange_strong(free, true, std::memory_order_acq_rel)) {
                slot.cut.store(false, std::memory_order_relaxed);
                slot.end.store(reinterpret_cast<std::uintptr_t>(begin) + size,
                               std::memory_order_relaxed);
                slot.begin.store(reinterpret_cast<std::uintptr_t>(begin),
                                 std::memory_order_release);
                return i;
            }
        }
        return -1;
    }

    static void Forget(int i) {
        slots_[i].begin.store(0, std::memory_order_release);
        slots_[i].end.store(0, std::memory_order_relaxed);
        slots_[i].taken.store(false, std::memory_order_release);
    }

    static bool Cut(int i) { return slots_[i].cut.load(std::memory_order_acquire); }

private:
    static void Install() {
        page_ = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        installed_ = ::sigaction(SIGBUS, &action, &previous_) == 0;
    }

    static void OnBusError(int signal, siginfo_t* info, void* context) {
        const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
        for (GuardSlot& slot : slots_) {
            const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
            if (begin != 0 && address >= begin &&
                address < slot.end.load(std::memory_order_relaxed)) {
                void* page = reinterpret_cast<void*>(address / page_ * page_);
                if (::mmap(page, page_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                           0) != MAP_FAILED) {
                    slot.cut.store(true, std::memory_order_release);
                    return; // the read is made again, over zeros
                }
                break;
            }
        }
        if ((previous_.sa_flags & SA_SIGINFO) != 0 && previous_.sa_sigaction != nullptr) {
            previous_.sa_sigaction(signal, info, context);
        } else if (previous_.sa_handler != SIG_DFL && previous_.sa_handler != SIG_IGN) {
            previous_.sa_handler(signal);
        } else {
            // The default action: the faulting access is made again and ends the program.
            struct sigaction fallback {};
            fallback.sa_handler = SIG_DFL;
            sigemptyset(&fallback.sa_mask);
            ::sigaction(SIGBUS, &fallback, nullptr);
        }
    }

    static inline GuardSlot slots_[kSlots];
    static inline struct sigaction previous_ {};
    static inline std::uintptr_t page_ = 4096;
    static inline bool installed_ = false;
};

// A regular file mapped read-only. Its pages are clean copies of the file's: given back with
// MADV_DONTNEED they leave the process, and a later touch reads them again from the file cache.
class PosixMapping final : public MappedBytes {
public:
    PosixMapping(void* address, std::size_t size, int slot)
        : address_(address), size_(size), slot_(slot) {
        bytes_ = std::string_view(static_cast<const char*>(address), size);
    }
    ~PosixMapping() override {
        BusErrorGuard::Forget(slot_);
        ::munmap(address_, size_);
    }
    bool Cut() const override { return BusErrorGuard::Cut(slot_); }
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
    int slot_;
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
        // Unguarded, a file cut short under the reader would end the program: read it instead.
        const int slot = BusErrorGuard::Watch(address, size);
        if (slot < 0) {
            ::munmap(address, size);
            return nullptr;
        }
        return std::make_shared<const PosixMapping>(address, size, slot);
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
