#include "edi/QsoTable.h"

#include <algorithm>
#include <cstring>

#include "edi/Bits.h"
#include "edi/ByteScan.h"
#include "edi/StrToInt.h"
#include "edi/TextLineReader.h"

namespace torvix {

std::array<std::string_view, kQsoFieldCount> SplitQsoLine(std::string_view line) {
    // Where the first fifteen ';' lie: field k ends at separator k. A usual line has them all in
    // its first 64 bytes, one mask.
    std::size_t separators[kQsoFieldCount];
    std::size_t found = 0;
    for (std::size_t from = 0; found < kQsoFieldCount && from < line.size(); from += 64) {
        const std::size_t count = std::min<std::size_t>(64, line.size() - from);
        for (std::uint64_t mask = scan::MatchMask(line.data() + from, count, ';');
             mask != 0 && found < kQsoFieldCount; mask = ClearLowestSetBit(mask)) {
            separators[found++] = from + LowestSetBit(mask);
        }
    }
    std::array<std::string_view, kQsoFieldCount> fields{};
    std::size_t begin = 0;
    for (std::size_t k = 0; k < std::min(found, kQsoFieldCount - 1); ++k) {
        fields[k] = line.substr(begin, separators[k] - begin);
        begin = separators[k] + 1;
    }
    if (found >= kQsoFieldCount - 1) {
        const std::size_t end =
            found == kQsoFieldCount ? separators[kQsoFieldCount - 1] : line.size();
        fields[kQsoFieldCount - 1] = line.substr(begin, end - begin);
    }
    return fields;
}

std::size_t QsoTable::NextLineStart(std::size_t end) const {
    const std::size_t size = bytes_.size();
    if (end + 1 < size && bytes_[end] == '\r' && bytes_[end + 1] == '\n') {
        return end + 2;
    }
    return end + 1;
}

std::string_view QsoTable::Line(std::size_t index) const {
    if (index >= ends_.size()) {
        return {};
    }
    const std::size_t begin = index == 0 ? firstStart_ : NextLineStart(ends_[index - 1]);
    return {bytes_.data() + begin, ends_[index] - begin};
}

QsoRecord QsoTable::Record(std::size_t index) const {
    QsoRecord record;
    record.line = Line(index);
    record.lineNumber = firstLine_ + index;
    record.fields = SplitQsoLine(record.line);
    return record;
}

void QsoTable::Clear(std::size_t firstLine) {
    bytes_.clear();
    ends_.clear();
    firstStart_ = 0;
    firstLine_ = firstLine;
}

void QsoTable::AppendLine(std::string_view line) {
    if (ends_.empty()) {
        firstStart_ = bytes_.size();
    }
    bytes_.Append(line.data(), line.size());
    ends_.push_back(bytes_.size());
    bytes_.push_back('\n');
}

void QsoTable::ReadLines(std::string_view buffered, bool skipLf, ByteSource& source,
                         std::size_t count) {
    if (ends_.size() >= count) {
        return;
    }
    // The lines are found as the bytes come, so that nothing past the last line wanted (or a
    // Ctrl-Z) is read: a read that would fail there is never made, as with a line reader.
    std::size_t lineStart = ends_.empty() ? bytes_.size() : NextLineStart(ends_[ends_.size() - 1]);
    if (ends_.empty()) {
        firstStart_ = lineStart;
    }
    bytes_.Append(buffered.data(), buffered.size());
    std::size_t chunk = std::size_t{1} << 20;
    for (;;) {
        const char* const base = bytes_.data();
        const std::size_t size = bytes_.size();
        while (ends_.size() < count) {
            if (skipLf && lineStart < size) {
                skipLf = false;
                if (base[lineStart] == '\n') {
                    ++lineStart;
                    if (ends_.empty()) {
                        firstStart_ = lineStart;
                    }
                }
            }
            const char* hit = scan::FindLineEnd(base + lineStart, base + size);
            if (hit == base + size) {
                break;
            }
            const auto end = static_cast<std::size_t>(hit - base);
            if (*hit == kCtrlZ) {
                if (end > lineStart) {
                    ends_.push_back(end);
                }
                bytes_.Shrink(end); // the file ends here
                return;
            }
            ends_.push_back(end);
            skipLf = *hit == '\r';
            lineStart = end + 1;
        }
        if (ends_.size() >= count) {
            return;
        }
        char* into = bytes_.Reserve(chunk);
        const std::size_t got = source.Read(into, chunk);
        if (got == 0) {
            if (lineStart < bytes_.size()) {
                ends_.push_back(bytes_.size()); // a last line without a line end
            }
            return;
        }
        bytes_.Commit(got);
        chunk = std::min<std::size_t>(chunk * 2, std::size_t{64} << 20);
    }
}

void ReadQsoSection(const std::string& path, QsoTable& table, const FileOpener& files) {
    constexpr std::string_view kSectionStart = "[QSORecords";

    const auto source = files.Open(path);
    TextLineReader reader(*source);
    std::string_view line;
    std::size_t lineNumber = 0;
    do {
        if (!reader.NextLine(line)) {
            throw NoQsoSectionError();
        }
        ++lineNumber;
    } while (!line.starts_with(kSectionStart));

    // "[QSORecords;N]": drop through the first ';', then remove the first ']' that remains.
    const auto semi = line.find(';');
    std::string countText(semi == std::string_view::npos ? line : line.substr(semi + 1));
    if (const auto bracket = countText.find(']'); bracket != std::string::npos) {
        countText.erase(bracket, 1);
    }
    const auto count = StrToInt32(countText);
    if (!count) {
        throw CountConversionError(std::move(countText));
    }
    if (*count > QsoTable::kCapacity) {
        throw TooManyQsosError(*count);
    }

    table.SetDeclaredCount(*count);
    table.Clear(lineNumber + 1);
    if (*count <= 0) {
        return;
    }
    std::string_view rest;
    bool skipLf = false;
    if (reader.TakeRest(rest, skipLf)) {
        table.ReadLines(rest, skipLf, *source, static_cast<std::size_t>(*count));
    }
}

} // namespace torvix
