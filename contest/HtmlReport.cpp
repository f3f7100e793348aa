// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the contest's HTML report: each file under a temporary name opened without following
// links, then renamed into place.
#include "contest/HtmlReport.h"

#include <atomic>
#include <cerrno>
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

void AppendHex4(std::string& out, unsigned value) {
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += digits[(value >> shift) & 0xFu];
    }
}

// data.js's text, made as the document comes in pieces and handed to `sink` in pieces of about
// a mebibyte, so that a large document is never held; stops at the first piece `sink` refuses.
class DataScript {
public:
    explicit DataScript(std::function<bool(std::string_view)> sink) : sink_(std::move(sink)) {
        out_.reserve(kPiece + 16);
        out_ += "// The contest's data for index.html, written by Torvix Statistiques.\n"
                "window.torvixVerdicts = ";
        {
            OutputBuffer text([this](std::string_view chunk) { out_ += chunk; });
            JsonWriter json(text);
            WriteVerdictsJson(json); // the labels the page shows, from the reports' own table
        }
        out_ += ";\nwindow.torvixContest = JSON.parse(\"";
    }

    void Add(std::string_view json) {
        if (!carry_.empty()) { // the start of a line separator cut at the last piece's end
            std::string joined = carry_;
            joined.append(json);
            carry_.clear();
            Escape(joined, false);
        } else {
            Escape(json, false);
        }
    }

    // Ends the script; false when the sink refused a piece.
    bool Finish() {
        const std::string rest = std::move(carry_);
        carry_.clear();
        Escape(rest, true);
        out_ += "\");\n";
        Emit();
        return ok_;
    }

private:
    static constexpr std::size_t kPiece = std::size_t{1} << 20;

    void Escape(std::string_view json, bool last) {
        for (std::size_t i = 0; i < json.size() && ok_; ++i) {
            const auto byte = static_cast<unsigned char>(json[i]);
            if (byte == '"' || byte == '\\') {
                out_ += '\\';
                out_ += static_cast<char>(byte);
            } else if (byte < 0x20 || byte == 0x7F) {
                AppendHex4(out_, byte);
            } else if (byte == 0xE2 && !last && i + 2 >= json.size() &&
                       (i + 1 == json.size() || static_cast<unsigned char>(json[i + 1]) == 0x80)) {
                carry_.assign(json.substr(i)); // decided with the next piece
                return;
            } else if (byte == 0xE2 && i + 2 < json.size() &&
                       static_cast<unsigned char>(json[i + 1]) == 0x80 &&
                       (static_cast<unsigned char>(json[i + 2]) & 0xFEu) == 0xA8) {
                // U+2028 and U+2029 end a line in older JavaScript readers, even inside a string.
                AppendHex4(out_, 0x2000u + static_cast<unsigned char>(json[i + 2]) - 0x80u);
                i += 2;
            } else {
                out_ += static_cast<char>(byte);
            }
            if (out_.size() >= kPiece) {
                Emit();
            }
        }
    }

    void Emit() {
        if (ok_ && !out_.empty()) {
            ok_ = sink_(out_);
        }
        out_.clear();
    }

    std::function<bool(std::string_view)> sink_;
    std::string out_;
    std::string carry_;
    bool ok_ = true;
};

} // namespace

std::string HtmlReportDataScript(std::string_view contestJson) {
    std::string script;
    DataScript data([&script](std::string_view piece) {
        script += piece;
        return true;
    });
    data.Add(contestJson);
    data.Finish();
    return script;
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
    for (const EmbeddedFile& file : HtmlReportFiles()) {
        const BodyWriter body = [&file](int fd) { return WriteAll(fd, file.bytes); };
        if (!WriteOne(folder.Fd(), dir, std::string(file.name), body, error)) {
            return false;
        }
    }
    const BodyWriter data = [&writeDocument](int fd) {
        DataScript script([fd](std::string_view piece) { return WriteAll(fd, piece); });
        writeDocument([&script](std::string_view piece) { script.Add(piece); });
        return script.Finish();
    };
    return WriteOne(folder.Fd(), dir, std::string(kHtmlReportData), data, error);
}

} // namespace torvix
