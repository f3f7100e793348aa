// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the QSO section reader: any bytes as a log, read into a table that outlives
// the inputs (as the program's does), checked against a plain reading of the line model.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edi/Fields.h"
#include "edi/QsoTable.h"
#include "edi/StrToInt.h"
#include "fuzz/FuzzCheck.h"
#include "support/MemoryFiles.h"

namespace {

using torvix::MemoryFiles;
using torvix::QsoRecord;
using torvix::QsoTable;

constexpr std::string_view kPath = "/fuzz/log.edi";

enum class Outcome { Read, Conversion, NoSection, TooMany };

// The lines of the text, one byte at a time: CR, LF and CR LF end a line, Ctrl-Z or the end of
// the bytes end the file, and an unfinished last line counts only when it holds something.
TORVIX_FUZZ_UNTRACED std::vector<std::string_view> PlainLines(std::string_view s) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    for (; i < s.size() && s[i] != '\x1A'; ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            lines.push_back(s.substr(start, i - start));
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (i > start) {
        lines.push_back(s.substr(start, i - start));
    }
    return lines;
}

// A QSO line's fields through the field helpers, one field at a time: fields 1 to 14 are taken
// only when a ';' follows them, the last runs to the next ';' or to the end of the line.
QsoRecord PlainSplit(std::string_view line) {
    QsoRecord r;
    r.line = line;
    const auto separators = std::count(line.begin(), line.end(), ';');
    for (std::size_t k = 0; k + 1 < torvix::kQsoFieldCount; ++k) {
        r.fields[k] = torvix::TakeField(line);
        line = torvix::DropField(line);
    }
    if (separators >= static_cast<std::ptrdiff_t>(torvix::kQsoFieldCount - 1)) {
        r.fields[torvix::kQsoFieldCount - 1] = line.substr(0, line.find(';'));
    }
    return r;
}

bool SameRecord(const QsoRecord& a, const QsoRecord& b) {
    return a.line == b.line && a.fields == b.fields;
}

bool SameTable(const QsoTable& a, const QsoTable& b) {
    if (a.DeclaredCount() != b.DeclaredCount() || a.StoredCount() != b.StoredCount()) {
        return false;
    }
    for (std::size_t k = 0; k < a.StoredCount(); ++k) {
        if (!SameRecord(a.Record(k), b.Record(k))) {
            return false;
        }
    }
    return true;
}

Outcome Read(std::string_view bytes, std::size_t maxRead, QsoTable& table) {
    MemoryFiles files(maxRead);
    files.Add(std::string(kPath), std::string(bytes));
    try {
        torvix::ReadQsoSection(std::string(kPath), table, files);
        return Outcome::Read;
    } catch (const torvix::CountConversionError&) {
        return Outcome::Conversion;
    } catch (const torvix::NoQsoSectionError&) {
        return Outcome::NoSection;
    } catch (const torvix::TooManyQsosError& e) {
        TORVIX_FUZZ_CHECK(e.count() > QsoTable::kCapacity);
        return Outcome::TooMany;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // What the reader must do, from the plain line model.
    const std::vector<std::string_view> lines = PlainLines(bytes);
    std::size_t section = 0;
    while (section < lines.size() && !lines[section].starts_with("[QSORecords")) {
        ++section;
    }
    Outcome expected = Outcome::NoSection;
    std::int32_t count = 0;
    if (section < lines.size()) {
        std::string text(torvix::DropField(lines[section]));
        if (const auto bracket = text.find(']'); bracket != std::string::npos) {
            text.erase(bracket, 1);
        }
        const std::optional<std::int32_t> converted = torvix::StrToInt32(text);
        count = converted.value_or(0);
        expected = !converted                    ? Outcome::Conversion
                   : count > QsoTable::kCapacity ? Outcome::TooMany
                                                 : Outcome::Read;
    }

    // The table lives on between inputs; a refused section leaves it as it was.
    static QsoTable table;
    const QsoTable before = table;
    const Outcome outcome = Read(bytes, SIZE_MAX, table);
    TORVIX_FUZZ_CHECK(outcome == expected);
    if (outcome != Outcome::Read) {
        TORVIX_FUZZ_CHECK(SameTable(table, before));
    } else {
        TORVIX_FUZZ_CHECK(table.DeclaredCount() == count);
        const std::size_t available = lines.size() - section - 1;
        const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
        TORVIX_FUZZ_CHECK(table.StoredCount() == std::min(wanted, available));
        for (std::size_t k = 0; k < table.StoredCount(); ++k) {
            const QsoRecord plain = PlainSplit(lines[section + 1 + k]);
            TORVIX_FUZZ_CHECK(SameRecord(table.Record(k), plain));
            for (std::size_t f = 1; f <= torvix::kQsoFieldCount; ++f) {
                TORVIX_FUZZ_CHECK(torvix::QsoField(plain.line, f) == plain.Field(f));
            }
        }
        TORVIX_FUZZ_CHECK(SameRecord(table.Record(table.StoredCount()), QsoRecord{}));
    }

    // Short reads, or LF-only line ends, give the same table and the same outcome: one of the two
    // per input, picked from its bytes, as each costs a reading.
    QsoTable again = before;
    if (torvix::fuzz::Pick(bytes) % 2 == 0) {
        TORVIX_FUZZ_CHECK(Read(bytes, torvix::fuzz::ShortReadSize(bytes), again) == outcome);
    } else {
        TORVIX_FUZZ_CHECK(Read(torvix::fuzz::LfLineEnds(bytes), SIZE_MAX, again) == outcome);
    }
    TORVIX_FUZZ_CHECK(SameTable(again, table));
    return 0;
}
