// SPDX-License-Identifier: GPL-3.0-or-later
#include "edi/QsoTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "edi/StrToInt.h"
#include "edi/TextLineReader.h"
#include "util/Bits.h"
#include "util/ByteScan.h"
#include "util/Parallel.h"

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
    const std::string_view bytes = Bytes();
    if (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n') {
        return end + 2;
    }
    return end + 1;
}

std::string_view QsoTable::Line(std::size_t index) const {
    if (index >= StoredCount()) {
        return {};
    }
    const std::size_t begin = index == 0 ? firstStart_ : NextLineStart(End(index - 1));
    return Bytes().substr(begin, End(index) - begin);
}

void QsoTable::Release(std::size_t first, std::size_t last) const {
    last = std::min(last, StoredCount());
    if (mapped_ && first < last) {
        const std::size_t begin = first == 0 ? firstStart_ : NextLineStart(End(first - 1));
        mapped_->Release(begin, End(last - 1));
    }
}

void QsoTable::Own() {
    if (mapped_) {
        const std::string_view bytes = Bytes();
        bytes_.clear();
        bytes_.Append(bytes.data(), bytes.size());
        mapped_.reset();
        mappedSize_ = 0;
    }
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
    mapped_.reset();
    mappedSize_ = 0;
    narrowEnds_.clear();
    wideEnds_.clear();
    wide_ = false;
    base_ = 0;
    firstStart_ = 0;
    firstLine_ = firstLine;
}

void QsoTable::AppendLine(std::string_view line) {
    Own();
    if (StoredCount() == 0) {
        firstStart_ = bytes_.size();
    }
    bytes_.Append(line.data(), line.size());
    FitSpan(bytes_.size());
    PushEnd(bytes_.size());
    bytes_.push_back('\n');
}

void QsoTable::PushEnd(std::size_t end) {
    if (wide_) {
        wideEnds_.push_back(end);
    } else {
        narrowEnds_.push_back(static_cast<std::uint32_t>(end - base_));
    }
}

void QsoTable::Widen() {
    wideEnds_.clear();
    wideEnds_.ReserveExactly(std::max(narrowEnds_.capacity(), narrowEnds_.size()));
    std::uint64_t* out = wideEnds_.Reserve(narrowEnds_.size());
    for (std::size_t i = 0; i < narrowEnds_.size(); ++i) {
        out[i] = base_ + narrowEnds_[i];
    }
    wideEnds_.Commit(narrowEnds_.size());
    narrowEnds_ = ReallocBuffer<std::uint32_t>();
    wide_ = true;
}

namespace {

// Where a scan of lines stopped.
struct LineScan {
    std::size_t lineStart = 0; // where the next line begins, or the Ctrl-Z that ended the file
    bool skipLf = false;       // the last line ended with CR: an LF at lineStart belongs to it
    bool ended = false;        // a Ctrl-Z at lineStart ended the file
};

// Notes where each line of [from, to) ends, as a line reader splits them, until `ends` holds
// `limit` lines; each end is noted less `offset`. `firstStart`, when given, follows an LF passed
// over before the first line. `release`, when given, gets back the pages the scan has passed over.
template <typename Offset>
LineScan ScanLines(const char* base, std::size_t from, std::size_t to, bool skipLf,
                   std::size_t limit, ReallocBuffer<Offset>& ends, std::size_t offset,
                   std::size_t* firstStart, const MappedBytes* release) {
    const auto note = [&](std::size_t end) { ends.push_back(static_cast<Offset>(end - offset)); };
    std::size_t lineStart = from;
    ReleaseBehind behind(release, from);
    while (ends.size() < limit) {
        behind.At(lineStart);
        if (skipLf && lineStart < to) {
            skipLf = false;
            if (base[lineStart] == '\n') {
                ++lineStart;
                if (firstStart != nullptr && ends.empty()) {
                    *firstStart = lineStart;
                }
            }
        }
        const char* hit = scan::FindLineEnd(base + lineStart, base + to);
        if (hit == base + to) {
            break;
        }
        const auto end = static_cast<std::size_t>(hit - base);
        if (*hit == kCtrlZ) {
            if (end > lineStart) {
                note(end);
            }
            return {end, false, true};
        }
        note(end);
        skipLf = *hit == '\r';
        lineStart = end + 1;
    }
    behind.End(std::min(lineStart, to));
    return {lineStart, skipLf, false};
}

// Just after the first line end at or after `from` in [from, to), or `to`; a CR LF counts
// whole, even when `from` falls between its two bytes. A Ctrl-Z is a place of its own.
std::size_t AfterLineEnd(const char* base, std::size_t from, std::size_t to) {
    const char* hit = scan::FindLineEnd(base + from, base + to);
    if (hit == base + to || *hit == kCtrlZ) {
        return static_cast<std::size_t>(hit - base);
    }
    const auto at = static_cast<std::size_t>(hit - base);
    if (*hit == '\r') {
        return at + 1 < to && base[at + 1] == '\n' ? at + 2 : at + 1;
    }
    return at + 1; // an LF, alone or the second byte of a CR LF
}

} // namespace

QsoTable::HeldScan QsoTable::ScanHeld(std::string_view held, std::size_t& lineStart, bool& skipLf,
                                      std::size_t count) {
    FitSpan(held.size());
    return wide_ ? ScanHeldInto(wideEnds_, 0, held, lineStart, skipLf, count)
                 : ScanHeldInto(narrowEnds_, base_, held, lineStart, skipLf, count);
}

template <typename Offset>
QsoTable::HeldScan QsoTable::ScanHeldInto(ReallocBuffer<Offset>& ends, std::size_t offset,
                                          std::string_view held, std::size_t& lineStart,
                                          bool& skipLf, std::size_t count) {
    // Scans of this many bytes or more are shared out among threads.
    constexpr std::size_t kSideBySide = std::size_t{16} << 20;
    constexpr std::size_t kBytesPerStretch = std::size_t{4} << 20;
    const char* const base = held.data();
    const std::size_t size = held.size();
    const MappedBytes* const release = mapped_.get();
    if (size - lineStart >= kSideBySide && count - ends.size() > 1) {
        // Stretches that begin right after a line end, scanned side by side and joined in
        // order: the same line ends as one scan. The pending LF is dealt with first.
        if (skipLf) {
            skipLf = false;
            if (base[lineStart] == '\n') {
                ++lineStart;
                if (ends.empty()) {
                    firstStart_ = lineStart;
                }
            }
        }
        const std::size_t stretches = StretchCount(size - lineStart, kBytesPerStretch);
        std::vector<std::size_t> bounds(stretches + 1, size);
        bounds[0] = lineStart;
        for (std::size_t i = 1; i < stretches; ++i) {
            const std::size_t nominal = lineStart + (size - lineStart) / stretches * i;
            bounds[i] = std::max(bounds[i - 1], AfterLineEnd(base, nominal, size));
        }
        std::vector<ReallocBuffer<Offset>> parts(stretches);
        std::vector<LineScan> scans(stretches);
        ForEachStretch(stretches, stretches, [&](std::size_t i, std::size_t, std::size_t) {
            scans[i] = ScanLines(base, bounds[i], bounds[i + 1], false, SIZE_MAX, parts[i], offset,
                                 nullptr, release);
        });
        for (std::size_t i = 0; i < stretches; ++i) {
            if (bounds[i] == bounds[i + 1]) {
                continue; // an empty stretch changes nothing
            }
            if (lineStart < bounds[i]) {
                // A stretch begins inside a line only at a Ctrl-Z: the line ends there, and the
                // file with it.
                ends.push_back(static_cast<Offset>(bounds[i] - offset));
                return {true, bounds[i]};
            }
            const std::size_t take = std::min(parts[i].size(), count - ends.size());
            ends.Append(parts[i].data(), take);
            parts[i] = ReallocBuffer<Offset>(); // joined piece by piece: none held twice
            if (ends.size() >= count) {
                return {true};
            }
            if (scans[i].ended) {
                return {true, scans[i].lineStart}; // the file ends here
            }
            lineStart = scans[i].lineStart;
            skipLf = scans[i].skipLf;
        }
        return {false};
    }
    const LineScan scan =
        ScanLines(base, lineStart, size, skipLf, count, ends, offset, &firstStart_, release);
    if (scan.ended) {
        return {true, scan.lineStart}; // the file ends here
    }
    lineStart = scan.lineStart;
    skipLf = scan.skipLf;
    return {ends.size() >= count};
}

void QsoTable::ReadLines(std::string_view buffered, bool skipLf, ByteSource& source,
                         std::size_t count) {
    if (StoredCount() >= count) {
        return;
    }
    Own();
    // The lines are found as the bytes come, so that nothing past the last line wanted (or a
    // Ctrl-Z) is read: a read that would fail there is never made, as with a line reader.
    const std::size_t stored = StoredCount();
    std::size_t lineStart = stored == 0 ? bytes_.size() : NextLineStart(End(stored - 1));
    if (stored == 0) {
        firstStart_ = lineStart;
    }
    // Room for the whole file at once when its size is known, so that growing never copies.
    bytes_.Reserve(std::max(buffered.size(), source.SizeHint()));
    if (wide_) {
        wideEnds_.Reserve(count - stored);
    } else {
        narrowEnds_.Reserve(count - stored);
    }
    bytes_.Append(buffered.data(), buffered.size());
    std::size_t chunk = std::size_t{1} << 20;
    for (;;) {
        const HeldScan scan = ScanHeld({bytes_.data(), bytes_.size()}, lineStart, skipLf, count);
        if (scan.cut != SIZE_MAX) {
            bytes_.Shrink(scan.cut);
        }
        if (scan.done) {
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
                FitSpan(bytes_.size());
                PushEnd(bytes_.size()); // a last line without a line end
            }
            return;
        }
        bytes_.Commit(got);
        chunk = std::min<std::size_t>(chunk * 2, std::size_t{64} << 20);
    }
}

void QsoTable::ViewLines(std::shared_ptr<const MappedBytes> file, std::size_t from, bool skipLf,
                         std::size_t count) {
    Clear(firstLine_);
    const std::string_view bytes = file->Bytes();
    mapped_ = std::move(file);
    mappedSize_ = bytes.size();
    firstStart_ = from;
    base_ = from;
    if (count == 0) {
        return;
    }
    FitSpan(bytes.size());
    if (wide_) {
        wideEnds_.Reserve(count);
    } else {
        narrowEnds_.Reserve(count);
    }
    std::size_t lineStart = from;
    const HeldScan scan = ScanHeld(bytes, lineStart, skipLf, count);
    if (scan.cut != SIZE_MAX) {
        mappedSize_ = scan.cut;
    } else if (!scan.done && lineStart < bytes.size()) {
        PushEnd(bytes.size()); // a last line without a line end
    }
}

namespace {

// Finds the [QSORecords;N] line and converts N, with the checks of ReadQsoSection; the table is
// cleared for the lines after it. False when there are none to read.
bool FindQsoSection(TextLineReader& reader, QsoTable& table) {
    constexpr std::string_view kSectionStart = "[QSORecords";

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
    return *count > 0;
}

} // namespace

void ReadQsoSection(const std::string& path, QsoTable& table, const FileOpener& files) {
    const auto source = files.Open(path);
    TextLineReader reader(*source);
    if (!FindQsoSection(reader, table)) {
        return;
    }
    std::string_view rest;
    bool skipLf = false;
    if (reader.TakeRest(rest, skipLf)) {
        table.ReadLines(rest, skipLf, *source, static_cast<std::size_t>(table.DeclaredCount()));
    }
}

void ReadQsoSection(std::shared_ptr<const MappedBytes> file, QsoTable& table) {
    HeldBytes source(file->Bytes());
    TextLineReader reader(source);
    if (!FindQsoSection(reader, table)) {
        return;
    }
    std::string_view rest;
    bool skipLf = false;
    if (reader.TakeRest(rest, skipLf)) {
        // The reader's bytes not given as lines are the file's just before the source's position.
        table.ViewLines(std::move(file), source.Position() - rest.size(), skipLf,
                        static_cast<std::size_t>(table.DeclaredCount()));
    }
}

} // namespace torvix
