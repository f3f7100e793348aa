#include "edi/QsoTable.h"

#include <algorithm>
#include <cstring>

#include "edi/Bits.h"
#include "edi/ByteScan.h"
#include "edi/StrToInt.h"
#include "edi/TextLineReader.h"

namespace torvix {

std::array<std::string_view, kQsoFieldCount> SplitQsoLine(std::string_view line) {
    std::array<std::string_view, kQsoFieldCount> fields{};
    const char* const p = line.data();
    const std::size_t size = line.size();
    // Field k ends at the k-th ';'. A usual line has its separators in its first 64 bytes: one
    // mask of them, walked bit by bit.
    std::size_t begin = 0;
    std::size_t k = 0;
    for (std::size_t from = 0; from < size; from += 64) {
        std::uint64_t mask = scan::MatchMask(p + from, std::min<std::size_t>(64, size - from), ';');
        for (; mask != 0; mask = ClearLowestSetBit(mask)) {
            const std::size_t separator = from + LowestSetBit(mask);
            fields[k] = std::string_view(p + begin, separator - begin);
            begin = separator + 1;
            if (++k == kQsoFieldCount - 1) {
                // The last field runs to the next ';' or to the end of the line.
                const std::string_view rest(p + begin, size - begin);
                fields[k] = rest.substr(0, rest.find(';'));
                return fields;
            }
        }
    }
    return fields;
}

std::string_view QsoField(std::string_view line, std::size_t k) {
    const char* const p = line.data();
    const std::size_t size = line.size();
    std::size_t begin = 0;
    std::size_t seen = 0; // separators passed
    for (std::size_t from = 0; from < size; from += 64) {
        std::uint64_t mask = scan::MatchMask(p + from, std::min<std::size_t>(64, size - from), ';');
        // Skips the separators before field k's start without looking at each.
        for (; mask != 0 && seen + 1 < k; mask = ClearLowestSetBit(mask), ++seen) {
            begin = from + LowestSetBit(mask) + 1;
        }
        if (mask != 0) {
            const std::size_t end = from + LowestSetBit(mask);
            return std::string_view(p + begin, end - begin);
        }
    }
    if (k == kQsoFieldCount && seen + 1 == k) {
        return std::string_view(p + begin, size - begin); // the last field needs no ';' after it
    }
    return {};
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
    // Room for the whole file at once when its size is known, so that growing never copies.
    bytes_.Reserve(std::max(buffered.size(), source.SizeHint()));
    ends_.Reserve(count - ends_.size());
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
        // Into the room there is, or a new chunk; the chunks grow so that a file of unknown size
        // takes few reads.
        const std::size_t room = bytes_.capacity() - bytes_.size();
        const std::size_t wanted = room >= 4096 ? room : chunk;
        char* into = bytes_.Reserve(wanted);
        const std::size_t got = source.ReadLarge(into, wanted);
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
