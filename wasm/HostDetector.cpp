// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition's charset detector: the lines fed go to the page's detector, a JavaScript
// function the module is given (Module.detectCharset, bytes in, a charset name out).
#include "util/CharsetDetector.h"

#include <cstdlib>

#include <emscripten.h>

namespace torvix {
namespace {

// The host's answer for `size` bytes at `bytes`, as a string the caller frees; null for none.
// clang-format off
EM_JS(char*, torvix_host_detect_charset, (const char* bytes, std::size_t size), {
    if (typeof Module.detectCharset !== "function") {
        return 0;
    }
    const answer = Module.detectCharset(HEAPU8.slice(bytes, bytes + size));
    if (typeof answer !== "string" || answer.length === 0) {
        return 0;
    }
    const length = lengthBytesUTF8(answer) + 1;
    const text = _malloc(length);
    stringToUTF8(answer, text, length);
    return text;
});
// clang-format on

class HostDetector final : public CharsetDetector {
public:
    void Feed(std::string_view bytes) override { fed_.append(bytes); }

    std::string Answer() override {
        char* answer = torvix_host_detect_charset(fed_.data(), fed_.size());
        if (answer == nullptr) {
            return {};
        }
        std::string name(answer);
        std::free(answer);
        return name;
    }

private:
    std::string fed_;
};

} // namespace

std::unique_ptr<CharsetDetector> MakeCharsetDetector() {
    return std::make_unique<HostDetector>();
}

} // namespace torvix
