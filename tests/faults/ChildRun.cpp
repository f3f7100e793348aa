// SPDX-License-Identifier: GPL-3.0-or-later
// The child writes each result as length-prefixed strings; the parent polls with a deadline.
#include "faults/ChildRun.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace torvix::testing {
namespace {

// Runs a batch of loads in a forked child and rebuilds their results in the parent from bytes sent
// over a pipe. RunInChild ties it together: the child serialises and writes, while the parent
// collects bytes until end of file or the deadline, reaps the child, then parses. The parsing side
// must read fields in exactly the order the writing side put them, since nothing in the stream
// names them. Sizes travel in native byte order, which suits two processes forked from one
// program.
void PutString(std::string& out, std::string_view s) {
    const std::uint64_t size = s.size();
    out.append(reinterpret_cast<const char*>(&size), sizeof size);
    out.append(s);
}

// The line count goes first, as decimal text in a string of its own. With 8-byte sizes, one line
// "ab" takes 8+1 bytes for "1" and 8+2 for the text, 19 in all.
void PutLines(std::string& out, const std::vector<std::string>& lines) {
    PutString(out, std::to_string(lines.size()));
    for (const std::string& line : lines) {
        PutString(out, line);
    }
}

std::string Serialise(const std::vector<LoadResult>& results) {
    std::string out;
    PutString(out, std::to_string(results.size()));
    for (const LoadResult& r : results) {
        PutLines(out, r.panels.info);
        PutLines(out, r.panels.locators);
        PutLines(out, r.panels.squares);
        // A result without an error still writes two empty strings, so each result has the same
        // sequence of fields.
        PutString(out, r.error ? std::string(LoadErrorKindName(r.error->kind)) : "");
        PutString(out, r.error ? r.error->message : "");
    }
    return out;
}

class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}

    // Returns false when the bytes left cannot hold the size, or the text it announces: a size of
    // 10 with 4 bytes left fails and leaves `s` as it was.
    bool Get(std::string& s) {
        std::uint64_t size = 0;
        if (rest_.size() < sizeof size) {
            return false;
        }
        std::memcpy(&size, rest_.data(), sizeof size);
        rest_.remove_prefix(sizeof size);
        if (rest_.size() < size) {
            return false;
        }
        s.assign(rest_.substr(0, size));
        rest_.remove_prefix(size);
        return true;
    }

    bool GetLines(std::vector<std::string>& lines) {
        std::string count;
        if (!Get(count)) {
            return false;
        }
        lines.resize(std::stoull(count));
        for (std::string& line : lines) {
            if (!Get(line)) {
                return false;
            }
        }
        return true;
    }

private:
    std::string_view rest_;
};

bool Deserialise(std::string_view bytes, std::vector<LoadResult>& results) {
    Reader in(bytes);
    std::string count;
    if (!in.Get(count)) {
        return false;
    }
    results.resize(std::stoull(count));
    for (LoadResult& r : results) {
        std::string kind;
        std::string message;
        if (!in.GetLines(r.panels.info) || !in.GetLines(r.panels.locators) ||
            !in.GetLines(r.panels.squares) || !in.Get(kind) || !in.Get(message)) {
            return false;
        }
        // The kind travels by name and is matched back here; when no name matches, `r.error` stays
        // unset.
        for (const LoadErrorKind k : {LoadErrorKind::Io, LoadErrorKind::Conversion,
                                      LoadErrorKind::NoSection, LoadErrorKind::TooMany}) {
            if (kind == LoadErrorKindName(k)) {
                r.error = LoadError{k, message};
            }
        }
    }
    return true;
}

// A pipe may take only part of the bytes, so each pass drops what was written and offers the rest.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

ChildOutcome RunInChild(const std::function<std::vector<LoadResult>()>& loads,
                        std::chrono::seconds limit) {
    ChildOutcome outcome;
    int fds[2];
    if (::pipe(fds) != 0) {
        outcome.failure = std::string("pipe: ") + std::strerror(errno);
        return outcome;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        outcome.failure = std::string("fork: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return outcome;
    }
    if (child == 0) {
        ::close(fds[0]);
        int status = 0;
        // Catching here keeps an exception from unwinding into the caller's frames, which the
        // child also has after the fork.
        try {
            status = WriteAll(fds[1], Serialise(loads())) ? 0 : 3;
        } catch (const std::exception& e) {
            WriteAll(2, std::string("child: ") + e.what() + "\n");
            status = 4;
        }
        ::_exit(status);
    }

    ::close(fds[1]);
    // Fixed once, so neither arriving chunks nor interrupted calls extend the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string bytes;
    bool timedOut = false;
    // The pipe is drained before waiting for the child, which would otherwise block on a full pipe
    // and never exit.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast truncates, so less than 1 ms left counts as expired.
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            timedOut = true;
            break;
        }
        char chunk[65536];
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // End of file comes only once every write end is closed, hence the parent closing its own
        // copy above.
        if (n <= 0) {
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (timedOut) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Tested first, as a child killed at the deadline would otherwise be reported as dying of a
    // signal.
    if (timedOut) {
        outcome.failure = "the loads did not end within " + std::to_string(limit.count()) + " s";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        outcome.failure =
            WIFSIGNALED(status)
                ? "the child died of signal " + std::to_string(WTERMSIG(status))
                : "the child exited with status " + std::to_string(WEXITSTATUS(status));
    } else if (!Deserialise(bytes, outcome.results)) {
        // `results` may already hold entries read before the cut; `finished` stays false.
        outcome.failure = "the child's results were cut short";
    } else {
        outcome.finished = true;
    }
    return outcome;
}

} // namespace torvix::testing
