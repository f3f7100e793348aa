// SPDX-License-Identifier: GPL-3.0-or-later
// Output handed to a sink in chunks as it is written, so that a large output never stands whole
// in memory. The JSON writer and the command's text output both write through one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace torvix {

class OutputBuffer {
public:
    // Receives the output in order, in chunks of about `chunkSize` bytes and at Flush.
    using Sink = std::function<void(std::string_view)>;

    explicit OutputBuffer(Sink sink, std::size_t chunkSize = std::size_t{1} << 16)
        : sink_(std::move(sink)), chunkSize_(chunkSize) {
        buffer_.reserve(chunkSize_ + 256);
    }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    ~OutputBuffer() {
        try {
            Flush();
        } catch (...) {
            // A sink that fails says so on an explicit Flush; a destructor cannot.
        }
    }

    OutputBuffer& Append(std::string_view bytes) {
        buffer_.append(bytes);
        FlushIfFull();
        return *this;
    }
    OutputBuffer& Push(char c) {
        buffer_.push_back(c);
        return *this;
    }
    // The buffer itself, to append to in place; FlushIfFull after.
    std::string& Text() { return buffer_; }
    void FlushIfFull() {
        if (buffer_.size() >= chunkSize_) {
            Flush();
        }
    }
    void Flush() {
        if (!buffer_.empty()) {
            sink_(buffer_);
            buffer_.clear();
        }
    }

private:
    Sink sink_;
    std::size_t chunkSize_;
    std::string buffer_;
};

// A sink that appends to a string.
inline OutputBuffer::Sink AppendTo(std::string& out) {
    return [&out](std::string_view chunk) { out.append(chunk); };
}

} // namespace torvix
