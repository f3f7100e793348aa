// SPDX-License-Identifier: GPL-3.0-or-later
// The native build's charset detector: uchardet (Debian's libuchardet-dev).
#include "util/CharsetDetector.h"

#include <uchardet/uchardet.h>

namespace torvix {
namespace {

// Streams bytes into one uchardet handle owned for the object's life, then closes the stream and
// names the charset; without a handle, feeding does nothing and the answer is empty.
class Uchardet final : public CharsetDetector {
public:
    Uchardet() = default;
    ~Uchardet() override {
        if (handle_ != nullptr) {
            uchardet_delete(handle_);
        }
    }
    // A copy would hold the same handle, and both destructors would delete it.
    Uchardet(const Uchardet&) = delete;
    Uchardet& operator=(const Uchardet&) = delete;

    void Feed(std::string_view bytes) override {
        if (handle_ != nullptr) {
            uchardet_handle_data(handle_, bytes.data(), bytes.size());
        }
    }

    std::string Answer() override {
        if (handle_ == nullptr) {
            return {};
        }
        // Detection concludes only at the end of data, so this precedes reading the charset.
        uchardet_data_end(handle_);
        const char* answer = uchardet_get_charset(handle_);
        return answer != nullptr ? answer : "";
    }

private:
    uchardet_t handle_ = uchardet_new();
};

} // namespace

std::unique_ptr<CharsetDetector> MakeCharsetDetector() {
    return std::make_unique<Uchardet>();
}

} // namespace torvix
