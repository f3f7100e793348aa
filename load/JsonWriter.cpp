/*
 * Builds JSON piece by piece in a buffer, placing the commas itself. Every value passes through
 * BeforeValue, which consults two pieces of state: a stack with one flag per open object or array,
 * and a mark that a key has just been written. Callers must close what they open, in order, and
 * follow each key with one value; nothing here checks this.
 */
#include "load/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace torvix {

void JsonWriter::BeforeValue() {
    out_.FlushIfFull();
    // The comma of a member was settled when its key was written, so the value after the colon
    // gets none.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasItem_.empty()) {
        // In [1,2], the 1 finds the flag false and sets it; the 2 finds it true and writes the
        // comma first.
        if (hasItem_.back()) {
            buffer_.push_back(',');
        }
        hasItem_.back() = true;
    }
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    // The new level is pushed only after BeforeValue, which has to mark this object as an item of
    // its parent.
    buffer_.push_back('{');
    hasItem_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    // Needs an open level: popping an empty stack is undefined behaviour. The parent's flag is
    // then on top again, already set.
    hasItem_.pop_back();
    buffer_.push_back('}');
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    buffer_.push_back('[');
    hasItem_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    hasItem_.pop_back();
    buffer_.push_back(']');
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
    String(name);
    buffer_.push_back(':');
    // Set after String, whose own call to BeforeValue would otherwise use up the mark and leave
    // out the comma before the key.
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    BeforeValue();
    buffer_.push_back('"');
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        // Copies the plain run before the escaped byte; bytes from 80 hex up are passed through as
        // they are, so the text should already be UTF-8.
        buffer_.append(text.substr(plainFrom, i - plainFrom));
        plainFrom = i + 1;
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
    }
    buffer_.append(text.substr(plainFrom));
    buffer_.push_back('"');
    return *this;
}

JsonWriter& JsonWriter::Integer(std::int64_t value) {
    BeforeValue();
    // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    buffer_.append(digits, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::Integer(std::optional<std::int64_t> value) {
    return value ? Integer(*value) : Null();
}

JsonWriter& JsonWriter::Number(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) {
        // Left to Null before BeforeValue runs here, since Null calls it too and a second call
        // could add a stray comma.
        return Null();
    }
    BeforeValue();
    char digits[32];
    const int size = std::snprintf(digits, sizeof digits, "%.15g", *value);
    buffer_.append(digits, static_cast<std::size_t>(size));
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue();
    buffer_.append(value ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    buffer_.append("null");
    return *this;
}

JsonWriter& JsonWriter::Strings(const std::vector<std::string>& values) {
    BeginArray();
    for (const std::string& value : values) {
        String(value);
    }
    return EndArray();
}

// The bytes must form exactly one complete JSON value: they count as one item and are neither
// escaped nor checked.
JsonWriter& JsonWriter::Verbatim(std::string_view bytes) {
    BeforeValue();
    buffer_.append(bytes);
    return *this;
}

} // namespace torvix
