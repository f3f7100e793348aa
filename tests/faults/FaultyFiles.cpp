// SPDX-License-Identifier: GPL-3.0-or-later
// Byte sources that break after a given number of bytes, as a failing drive or network share does.
#include "faults/FaultyFiles.h"

#include <algorithm>

namespace torvix::testing {
namespace {

class FailingSource final : public ByteSource {
public:
    FailingSource(std::unique_ptr<ByteSource> inner, std::size_t failAt)
        : inner_(std::move(inner)), left_(failAt) {}

    std::size_t Read(char* buffer, std::size_t capacity) override {
        if (left_ == 0) {
            throw IoError("read: injected input/output error");
        }
        const std::size_t got = inner_->Read(buffer, std::min(capacity, left_));
        left_ -= got;
        return got;
    }

private:
    std::unique_ptr<ByteSource> inner_;
    std::size_t left_;
};

// The file as it reads, never mapped: the faults are those of reads and of each open.
class ReadOnlySource final : public ByteSource {
public:
    explicit ReadOnlySource(std::unique_ptr<ByteSource> inner) : inner_(std::move(inner)) {}
    std::size_t Read(char* buffer, std::size_t capacity) override {
        return inner_->Read(buffer, capacity);
    }
    std::size_t SizeHint() const override { return inner_->SizeHint(); }
    std::size_t ReadLarge(char* buffer, std::size_t capacity) override {
        return inner_->ReadLarge(buffer, capacity);
    }

private:
    std::unique_ptr<ByteSource> inner_;
};

} // namespace

std::unique_ptr<ByteSource> FaultyFiles::Open(const std::string& path) const {
    const int number = ++opens_;
    if (beforeOpen_ && beforeOpenNumber_ == number) {
        beforeOpen_(path);
    }
    std::unique_ptr<ByteSource> source = inner_.Open(path);
    if (failOffset_ && (failOnOpen_ == 0 || failOnOpen_ == number)) {
        return std::make_unique<FailingSource>(std::move(source), *failOffset_);
    }
    return std::make_unique<ReadOnlySource>(std::move(source));
}

} // namespace torvix::testing
