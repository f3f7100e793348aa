// SPDX-License-Identifier: GPL-3.0-or-later
// A JSON writer that places the commas and escapes the text itself, writing through an output
// buffer: the document is never whole in memory, however large.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/CodePage.h"
#include "util/OutputBuffer.h"

namespace torvix {

class JsonWriter {
public:
    explicit JsonWriter(OutputBuffer& out) : out_(out), buffer_(out.Text()) {}

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view name); // inside an object, before each value

    JsonWriter& String(std::string_view utf8);
    JsonWriter& DisplayString(std::string_view bytes); // log bytes, as DisplayText shows them
    // The code page DisplayString reads log bytes in: their file's, as its load decided it.
    JsonWriter& SetCodePage(CodePage page) {
        codePage_ = page;
        return *this;
    }
    JsonWriter& Integer(std::int64_t value);
    JsonWriter& Integer(std::optional<std::int64_t> value); // null when empty
    JsonWriter& Number(std::optional<double> value); // up to 15 significant digits; null when
                                                     // empty or not finite
    JsonWriter& Bool(bool value);
    JsonWriter& Null();
    JsonWriter& Strings(const std::vector<std::string>& values); // an array of strings

    // The items of the array being written, item i written by write(json, i). A long array is
    // written in blocks, each block's items formatted side by side on several threads, then
    // joined in order: the same bytes as one writer writing them one after the other.
    using ItemWriter = std::function<void(JsonWriter&, std::size_t)>;
    JsonWriter& Items(std::size_t count, const ItemWriter& write);

    // Bytes written as one value, as given: a number formatted already, or the line end that
    // follows a whole document.
    JsonWriter& Verbatim(std::string_view bytes);

private:
    struct ArrayItemsTag {};
    // A writer of array items alone, the first without a comma before it: one block's share.
    JsonWriter(OutputBuffer& out, ArrayItemsTag);

    // Whether a comma goes before the value about to be written (which it counts), the chunk
    // before it handed on when full; BeforeValue writes that comma.
    bool Separator();
    void BeforeValue();
    // A value's bytes; a text's between quotes, with `after` (a key's ':'), when it needs no
    // escape.
    void Put(std::string_view bytes);
    void PutQuoted(std::string_view text, std::string_view after);

    OutputBuffer& out_;
    std::string& buffer_;               // out_'s own, appended to in place
    std::string scratch_;               // the display text of the string being written
    std::vector<std::uint8_t> hasItem_; // per open container: a value was written in it already
    bool afterKey_ = false;
    CodePage codePage_ = CodePage::Utf8;
};

} // namespace torvix
