#include "cli/InputFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "util/Ascii.h"

namespace torvix {
namespace {

class StandardInput final : public ByteSource {
public:
    std::size_t Read(char* buffer, std::size_t capacity) override {
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, buffer, capacity);
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                throw IoError(std::string("lecture de l'entrée standard : ") +
                              std::strerror(errno));
            }
        }
    }
};

// Bytes held in memory, read in place.
class HeldBytes final : public ByteSource {
public:
    explicit HeldBytes(const ReallocBuffer<char>& bytes) : bytes_(bytes) {}
    std::size_t Read(char* buffer, std::size_t capacity) override {
        const std::size_t n = std::min(capacity, bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }
    std::size_t SizeHint() const override { return bytes_.size(); }

private:
    const ReallocBuffer<char>& bytes_;
    std::size_t at_ = 0;
};

bool HasEdiExtension(const std::filesystem::path& path) {
    return EqualsIgnoringCase(path.extension().string(), ".edi");
}

// The ".edi" files of a folder and of its subfolders; a folder that cannot be listed is an input
// of its own, with the reason.
void ListFolder(const std::filesystem::path& folder, std::vector<CheckInput>& found) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    std::vector<fs::path> subfolders;
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->is_symlink(typeError)) {
            if (HasEdiExtension(it->path()) && !it->is_directory(typeError)) {
                found.push_back(CheckInput{ShownPath(it->path().string()), {}});
            }
        } else if (it->is_directory(typeError)) { // a linked folder is not followed: no loops
            subfolders.push_back(it->path());
        } else if (HasEdiExtension(it->path())) {
            found.push_back(CheckInput{ShownPath(it->path().string()), {}});
        }
    }
    if (error) {
        found.push_back(CheckInput{ShownPath(folder.string()), error.message()});
    }
    for (const fs::path& subfolder : subfolders) {
        ListFolder(subfolder, found);
    }
}

} // namespace

const ReallocBuffer<char>& StandardInputBytes() {
    static const ReallocBuffer<char> bytes = [] {
        StandardInput input;
        return ReadAll(input);
    }();
    return bytes;
}

ReallocBuffer<char> ReadInputBytes(const std::string& path) {
    if (path == kStandardInput) {
        return StandardInputBytes();
    }
    return ReadAll(*SystemFiles().Open(path));
}

std::unique_ptr<ByteSource> CommandFiles::Open(const std::string& path) const {
    if (path == kStandardInput) {
        return std::make_unique<HeldBytes>(StandardInputBytes());
    }
    return SystemFiles().Open(path);
}

std::string ShownPath(const std::string& argument) {
    if (argument == kStandardInput) {
        return argument;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(argument, error);
    return error ? argument : absolute.lexically_normal().string();
}

std::vector<CheckInput> ListCheckInputs(const std::vector<std::string>& arguments) {
    std::vector<CheckInput> inputs;
    for (const std::string& argument : arguments) {
        std::error_code error;
        if (argument == kStandardInput || !std::filesystem::is_directory(argument, error)) {
            inputs.push_back(CheckInput{ShownPath(argument), {}});
            continue;
        }
        std::vector<CheckInput> found;
        ListFolder(argument, found);
        std::sort(found.begin(), found.end(),
                  [](const CheckInput& a, const CheckInput& b) { return a.path < b.path; });
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    return inputs;
}

} // namespace torvix
