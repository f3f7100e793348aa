// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "util/ByteScan.h"
#include "util/DisplayText.h"
#include "util/Parallel.h"

namespace torvix {

// Writes JSON into the text of an output buffer, placing commas from two pieces of state:
// hasItem_, a stack with one flag per open container, and afterKey_, set by Key and used up by the
// value after it. Keys and values pass through Separator, which also lets a full chunk go to the
// sink before more is appended. Begin and End calls must pair up, as each End pops the flag its
// Begin pushed. Items formats a long array through separate writers and joins their bytes here.
bool JsonWriter::Separator() {
    out_.FlushIfFull();
    if (afterKey_) {
        afterKey_ = false;
        return false;
    }
    if (hasItem_.empty()) {
        return false;
    }
    const bool comma = hasItem_.back() != 0;
    hasItem_.back() = 1;
    return comma;
}

void JsonWriter::BeforeValue() {
    if (Separator()) {
        buffer_.push_back(',');
    }
}

// Each piece of a value is appended in one step, its comma with it: the string's own appends are
// calls into the C++ library, one per push.
void JsonWriter::Put(std::string_view bytes) {
    const bool comma = Separator();
    const std::size_t at = buffer_.size();
    // `comma` adds 0 or 1 to the size. The write pointer is taken after the resize, which may move
    // the storage.
    buffer_.resize(at + comma + bytes.size());
    char* out = buffer_.data() + at;
    if (comma) {
        *out++ = ',';
    }
    std::copy(bytes.begin(), bytes.end(), out);
}

void JsonWriter::PutQuoted(std::string_view text, std::string_view after) {
    const bool comma = Separator();
    const std::size_t at = buffer_.size();
    buffer_.resize(at + comma + text.size() + 2 + after.size());
    char* out = buffer_.data() + at;
    if (comma) {
        *out++ = ',';
    }
    *out++ = '"';
    out = std::copy(text.begin(), text.end(), out);
    *out++ = '"';
    std::copy(after.begin(), after.end(), out);
}

JsonWriter& JsonWriter::BeginObject() {
    Put("{");
    // Pushed after Put, so that the brace counts as an item of the enclosing container and the new
    // one starts with none.
    hasItem_.push_back(0);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    // The enclosing container counted this object when it opened, so the closing brace goes
    // straight to the buffer, without Separator.
    hasItem_.pop_back();
    buffer_.push_back('}');
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    Put("[");
    hasItem_.push_back(0);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    hasItem_.pop_back();
    buffer_.push_back(']');
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
    if (scan::FindJsonEscape(name.data(), name.data() + name.size()) == name.data() + name.size()) {
        PutQuoted(name, ":");
    } else {
        String(name);
        buffer_.push_back(':');
    }
    // Set once the name is out: set earlier, the name itself would use it up and lose its comma.
    // In {"a":1,"b":2} the names set and read the container's flag, and the values leave it alone.
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (scan::FindJsonEscape(text.data(), text.data() + text.size()) == text.data() + text.size()) {
        PutQuoted(text, {});
        return *this;
    }
    BeforeValue();
    buffer_.push_back('"');
    const char* plain = text.data();
    const char* const end = text.data() + text.size();
    for (;;) {
        // Plain runs are copied whole between escapes: for a, line feed, b, the first pass appends
        // a and \n, the second appends b and leaves the loop.
        const char* special = scan::FindJsonEscape(plain, end);
        buffer_.append(plain, special);
        if (special == end) {
            break;
        }
        const auto c = static_cast<unsigned char>(*special);
        switch (c) {
        case '"':
            buffer_.append("\\\"");
            break;
        case '\\':
            buffer_.append("\\\\");
            break;
        case '\n':
            buffer_.append("\\n");
            break;
        case '\r':
            buffer_.append("\\r");
            break;
        case '\t':
            buffer_.append("\\t");
            break;
        default:
            buffer_.append("\\u00");
            buffer_.push_back(kHex[c >> 4]);
            buffer_.push_back(kHex[c & 0xF]);
        }
        plain = special + 1;
    }
    buffer_.push_back('"');
    return *this;
}

JsonWriter& JsonWriter::DisplayString(std::string_view bytes) {
    // Printable ASCII shows as itself in every code page and needs no escape: the usual call,
    // locator or report is written as it is.
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; })) {
        PutQuoted(bytes, {});
        return *this;
    }
    // Cleared, not replaced, so its storage serves the next string. String only reads it while
    // appending to buffer_.
    scratch_.clear();
    AppendDisplayText(scratch_, bytes, codePage_);
    return String(scratch_);
}

JsonWriter& JsonWriter::Integer(std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars has room for every
    // input.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    Put({digits, static_cast<std::size_t>(result.ptr - digits)});
    return *this;
}

JsonWriter& JsonWriter::Integer(std::optional<std::int64_t> value) {
    return value ? Integer(*value) : Null();
}

JsonWriter& JsonWriter::Number(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) {
        return Null();
    }
    char digits[32];
    const int size = std::snprintf(digits, sizeof digits, "%.15g", *value);
    Put({digits, static_cast<std::size_t>(size)});
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    Put(value ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::Null() {
    Put("null");
    return *this;
}

JsonWriter& JsonWriter::Strings(const std::vector<std::string>& values) {
    BeginArray();
    Items(values.size(), [&values](JsonWriter& json, std::size_t i) { json.String(values[i]); });
    return EndArray();
}

// Its single flag stands for the array that the calling writer has open, so no bracket is written
// here.
JsonWriter::JsonWriter(OutputBuffer& out, ArrayItemsTag) : out_(out), buffer_(out.Text()) {
    hasItem_.push_back(false);
}

// From kSideBySide items on, `write` may run on several threads at once, so it must write through
// the writer it is given and share no unguarded state. 40,000 items make blocks of 32,768 and
// 7,232, the second in at most 3 stretches.
JsonWriter& JsonWriter::Items(std::size_t count, const ItemWriter& write) {
    constexpr std::size_t kSideBySide = 1024; // fewer items are written here, in order
    constexpr std::size_t kBlock = 1U << 15;  // items formatted before they are joined
    constexpr std::size_t kItemsPerThread = 2048;
    if (count < kSideBySide) {
        for (std::size_t i = 0; i < count; ++i) {
            write(*this, i);
        }
        return *this;
    }
    std::vector<std::string> parts;
    for (std::size_t block = 0; block < count; block += kBlock) {
        const std::size_t size = std::min(kBlock, count - block);
        const std::size_t stretches = StretchCount(size, kItemsPerThread);
        parts.resize(stretches);
        ForEachStretch(size, stretches, [&](std::size_t i, std::size_t from, std::size_t to) {
            parts[i].clear();
            OutputBuffer partOut(AppendTo(parts[i]));
            JsonWriter part(partOut, ArrayItemsTag{});
            // A new writer starts at the default code page, which would make DisplayString read
            // the bytes differently from this one.
            part.codePage_ = codePage_;
            for (std::size_t k = from; k < to; ++k) {
                write(part, block + k);
            }
            // Flushed here, since the destructor would swallow an exception from the append and
            // the part would silently lack text.
            partOut.Flush();
        });
        for (const std::string& part : parts) {
            if (!part.empty()) {
                // One comma joins each part to what precedes it, the last block's included. An
                // empty part is passed over, or it would leave a stray comma.
                BeforeValue();
                buffer_.append(part);
            }
        }
    }
    return *this;
}

// The bytes are neither checked nor escaped, and inside an array they still get their comma.
JsonWriter& JsonWriter::Verbatim(std::string_view bytes) {
    BeforeValue();
    buffer_.append(bytes);
    return *this;
}

} // namespace torvix
