// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/AdifFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace torvix {

// Delivers a finished text to a caller's buffer or to a file, according to whether the path is
// empty. The file case goes through a temporary name in the same folder, then a rename; both
// functions return nullopt on success.
std::optional<std::string> ReplaceFile(const std::string& path, std::string_view text) {
    std::random_device random;
    std::string temporary;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 8 && file == nullptr; ++attempt) {
        temporary = path + ".tmp-" + std::to_string(random() % 1000000);
        file = std::fopen(temporary.c_str(), "wbx"); // "x": never a file that already exists
        // Only a name already taken deserves another draw; other errors would most likely return.
        if (file == nullptr && errno != EEXIST) {
            break;
        }
    }
    if (file == nullptr) {
        return "écriture impossible de " + path + " (" + std::strerror(errno) + ")";
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Closing flushes buffered bytes, so a full disk may show only here.
    const bool closed = std::fclose(file) == 0;
    std::error_code error;
    if (written && closed) {
        std::filesystem::rename(temporary, path, error);
        if (!error) {
            return std::nullopt;
        }
    }
    std::filesystem::remove(temporary, error);
    return "écriture impossible de " + path;
}

std::optional<std::string> WriteOutput(const std::string& path, std::string_view text,
                                       OutputBuffer& out) {
    if (path.empty()) {
        out.Append(text);
        return std::nullopt;
    }
    return ReplaceFile(path, text);
}

} // namespace torvix
