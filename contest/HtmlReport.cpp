// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the contest's HTML report: its page under a temporary name opened without following
// links, then renamed into place.
#include "contest/HtmlReport.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "contest/ContestReport.h"
#include "contest/HtmlReportFiles.h"
#include "util/JsonWriter.h"
#include "util/OutputBuffer.h"

namespace torvix {
namespace {

std::string Quoted(const std::string& text) {
    return "« " + text + " »";
}

std::string Reason(int error) {
    return std::strerror(error);
}

class Folder {
public:
    explicit Folder(int fd) : fd_(fd) {}
    ~Folder() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

// Makes a temporary file of the run beside `name`, never over an existing file or link.
int OpenTemporary(int folder, const std::string& name, std::string& temporary) {
    static std::atomic<unsigned> counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary =
            "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::openat(folder, temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Writes a file's bytes to `fd`, returning false with errno set on a failure.
using BodyWriter = std::function<bool(int fd)>;

bool WriteOne(int folder, const std::string& dir, const std::string& name,
              const BodyWriter& writeBody, std::string& error) {
    const std::string path = (std::filesystem::path(dir) / name).string();
    std::string temporary;
    const int fd = OpenTemporary(folder, name, temporary);
    if (fd < 0) {
        error = "Impossible d’écrire " + Quoted(name) + " dans le dossier " + Quoted(dir) + " : " +
                Reason(errno);
        return false;
    }
    bool written = writeBody(fd);
    int failure = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (written && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        written = false;
        failure = errno;
        error = "Impossible de mettre " + Quoted(path) + " en place : " + Reason(failure);
    } else if (!written) {
        error = "Impossible d’écrire " + Quoted(path) + " : " + Reason(failure);
    }
    if (!written) {
        ::unlinkat(folder, temporary.c_str(), 0);
    }
    return written;
}

// The data block's content, made as the document comes in pieces and handed to `sink` in pieces
// of about a mebibyte, so that a large document is never held; stops at the first piece `sink`
// refuses. Only '<' can end a script's data or open markup in it; in JSON it stands inside a
// string, where \u003c reads the same.
class DataBlock {
public:
    explicit DataBlock(std::function<bool(std::string_view)> sink) : sink_(std::move(sink)) {
        out_.reserve(kPiece + 16);
        out_ += "{\"verdicts\": ";
        {
            OutputBuffer text([this](std::string_view chunk) { Add(chunk); });
            JsonWriter json(text);
            WriteVerdictsJson(json); // the labels the page shows, from the reports' own table
        }
        out_ += ",\n\"contest\": ";
    }

    void Add(std::string_view json) {
        for (std::size_t i = 0; i < json.size() && ok_; ++i) {
            if (json[i] == '<') {
                out_ += "\\u003c";
            } else {
                out_ += json[i];
            }
            if (out_.size() >= kPiece) {
                Emit();
            }
        }
    }

    // Ends the object; false when the sink refused a piece.
    bool Finish() {
        out_ += "}";
        Emit();
        return ok_;
    }

private:
    static constexpr std::size_t kPiece = std::size_t{1} << 20;

    void Emit() {
        if (ok_ && !out_.empty()) {
            ok_ = sink_(out_);
        }
        out_.clear();
    }

    std::function<bool(std::string_view)> sink_;
    std::string out_;
    bool ok_ = true;
};

const EmbeddedFile& PagePiece(std::string_view name) {
    for (const EmbeddedFile& piece : HtmlReportPagePieces()) {
        if (piece.name == name) {
            return piece;
        }
    }
    std::abort(); // the build makes both pieces
}

} // namespace

std::string HtmlReportDataBlock(std::string_view contestJson) {
    std::string block;
    DataBlock data([&block](std::string_view piece) {
        block += piece;
        return true;
    });
    data.Add(contestJson);
    data.Finish();
    return block;
}

bool WriteHtmlReport(const std::string& dir, std::string_view contestJson, std::string& error) {
    return WriteHtmlReport(
        dir, [contestJson](const DocumentSink& sink) { sink(contestJson); }, error);
}

bool WriteHtmlReport(const std::string& dir, const DocumentWriter& writeDocument,
                     std::string& error) {
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    if (made) {
        error = "Impossible de créer le dossier " + Quoted(dir) + " : " + made.message();
        return false;
    }
    Folder folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Fd() < 0) {
        error = "Impossible d’ouvrir le dossier " + Quoted(dir) + " : " + Reason(errno);
        return false;
    }
    const BodyWriter page = [&writeDocument](int fd) {
        if (!WriteAll(fd, PagePiece("head").bytes)) {
            return false;
        }
        DataBlock data([fd](std::string_view piece) { return WriteAll(fd, piece); });
        writeDocument([&data](std::string_view piece) { data.Add(piece); });
        return data.Finish() && WriteAll(fd, PagePiece("tail").bytes);
    };
    return WriteOne(folder.Fd(), dir, std::string(kHtmlReportPage), page, error);
}

} // namespace torvix
