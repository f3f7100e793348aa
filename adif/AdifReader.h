// SPDX-License-Identifier: GPL-3.0-or-later
// Reading an ADIF log (.adi): its header and its records, each field's text in UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/CodePage.h"

namespace torvix {

struct AdifField {
    std::string name;  // upper case
    std::string value; // UTF-8
};

struct AdifRecord {
    std::vector<AdifField> fields;

    // The first field of that name (upper case), empty when there is none.
    std::string_view Value(std::string_view name) const;
};

struct AdifLog {
    CodePageDecision codePage;
    std::string headerText;        // the free text before the header's first field
    std::vector<AdifField> header; // ADIF_VER, PROGRAMID, ...
    std::vector<AdifRecord> records;
    std::size_t byteLengths = 0; // fields whose length counts bytes where it should count
                                 // characters: read as they were written all the same
    std::size_t unfinished = 0;  // fields after the last <EOR>, left out
    std::size_t badTags = 0;     // '<' that opens no field nor <EOH>, <EOR>: skipped
};

// Reads the bytes of an .adi file. The code page is decided as for a log (DecideCodePage): `given`
// when set, else UTF-8 for ASCII or valid UTF-8, else the detected 8-bit one, else `locale`.
// In UTF-8, a field's length counts characters; a length that counts bytes (as some programs
// write) is taken when it ends where the next field or the end of the file starts and the count
// in characters does not, or runs on over blanks and line ends alone.
AdifLog ReadAdif(std::string_view bytes, std::optional<CodePage> given, CodePage locale);

// The characters of UTF-8 text: its bytes that do not continue a sequence.
std::size_t Utf8Characters(std::string_view text);

} // namespace torvix
