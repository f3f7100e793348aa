// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a whole source into memory, and bytes in memory as a source: the part of the file seam
// that every build has (the POSIX opener, edi/FileAccess.cpp, is the native build's alone).
#include "edi/FileAccess.h"

#include <algorithm>
#include <cstring>

namespace torvix {

std::size_t HeldBytes::Read(char* buffer, std::size_t capacity) {
    const std::size_t n = std::min(capacity, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
}

std::size_t MappedSource::Read(char* buffer, std::size_t capacity) {
    const std::string_view bytes = file_->Bytes();
    const std::size_t n = std::min(capacity, bytes.size() - at_);
    std::memcpy(buffer, bytes.data() + at_, n);
    file_->Release(at_, at_ + n);
    at_ += n;
    return n;
}

ReallocBuffer<char> ReadAll(ByteSource& source) {
    ReallocBuffer<char> bytes;
    // A file of known length gets a buffer of its size (one byte more, so that its end is seen
    // without growing): a contest keeps every log's bytes.
    const std::size_t hint = source.SizeHint();
    if (hint > 0) {
        bytes.ReserveExactly(hint + 1);
    } else {
        bytes.Reserve(std::size_t{1} << 16);
    }
    for (;;) {
        // The room left, so that a file of the size announced ends without growing the buffer.
        const std::size_t left = bytes.capacity() - bytes.size();
        const std::size_t room = left > 0 ? left : std::size_t{1} << 16;
        char* into = bytes.Reserve(room);
        const std::size_t got = source.ReadLarge(into, room);
        if (got == 0) {
            return bytes;
        }
        bytes.Commit(got);
    }
}

} // namespace torvix
