// SPDX-License-Identifier: GPL-3.0-or-later
// The QSO table: every QSO line of the last load as the log's own bytes, split into its fields on
// demand, with the count the log declares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "edi/FileAccess.h"
#include "util/ReallocBuffer.h"

namespace torvix {

// The fields of a QSO line, in the format's order.
inline constexpr std::size_t kQsoFieldCount = 15;

// One QSO line and its ';'-separated fields, as views into the table's bytes. Field k (1 to 14)
// is the text before the k-th ';' and is taken only when that ';' is there; field 15, the last of
// a QSO line, runs to the next ';' or to the end of the line. Missing fields are empty.
struct QsoRecord {
    std::string_view line;    // the whole line, without its line end
    std::size_t lineNumber{}; // in the file, from 1
    std::array<std::string_view, kQsoFieldCount> fields{};

    std::string_view Field(std::size_t k) const { return fields[k - 1]; } // k from 1
    std::string_view date() const { return fields[0]; }
    std::string_view time() const { return fields[1]; }
    std::string_view call() const { return fields[2]; }
    std::string_view mode() const { return fields[3]; }
    std::string_view locator() const { return fields[9]; }
    std::string_view points() const { return fields[10]; }
    std::string_view duplicate() const { return fields[14]; }
};

// Splits one QSO line into its fields.
std::array<std::string_view, kQsoFieldCount> SplitQsoLine(std::string_view line);

// Field k (1 to 15) of a QSO line, as SplitQsoLine gives it, without splitting the others.
std::string_view QsoField(std::string_view line, std::size_t k);

// The QSO lines of the last load, in file order, with the declared count. The lines that the
// file did not hold up to the declared count are not stored: they read as empty lines. The bytes
// live in one buffer that loads reuse, so a load allocates in proportion to its log.
class QsoTable {
public:
    static constexpr std::int32_t kCapacity = 1'000'000;
    // Line ends are kept in 4 bytes, counted from the section's start, while the section spans
    // at most this many bytes, and in 8 past it.
    static constexpr std::size_t kNarrowSpan = UINT32_MAX;

    // `narrowSpan` below kNarrowSpan lets a test reach the 8-byte form with a small log.
    explicit QsoTable(std::size_t narrowSpan = kNarrowSpan) : narrowSpan_(narrowSpan) {}

    std::int32_t DeclaredCount() const { return declaredCount_; }
    void SetDeclaredCount(std::int32_t count) { declaredCount_ = count; }

    // The lines stored: the declared count, or fewer when the file ended first.
    std::size_t StoredCount() const { return wide_ ? wideEnds_.size() : narrowEnds_.size(); }
    // The file's line number (from 1) of the first QSO line; the others follow it.
    std::size_t FirstQsoLineNumber() const { return firstLine_; }

    std::string_view Line(std::size_t index) const; // 0-based; empty past the stored lines
    QsoRecord Record(std::size_t index) const;      // Line(index) split into its fields

    // Forgets the lines; the next lines read are numbered from `firstLine`.
    void Clear(std::size_t firstLine = 0);

    // Stores one more line, its bytes copied; it must hold no line end.
    void AppendLine(std::string_view line);

    // Reads QSO lines after the ones stored until `count` are stored or the source ends (its end
    // or a Ctrl-Z byte). `buffered` are bytes already read from the source; `skipLf` says that
    // the line before them ended with CR, so an LF right after it belongs to that line end.
    void ReadLines(std::string_view buffered, bool skipLf, ByteSource& source, std::size_t count);

    // As ReadLines from the start of the table, for a whole file mapped: the QSO lines from
    // byte `from` on stay where they are, the table keeping the mapping, and the pages the scan
    // passed over are given back.
    void ViewLines(std::shared_ptr<const MappedBytes> file, std::size_t from, bool skipLf,
                   std::size_t count);

    // Gives back the pages of the lines [first, last) when the table views a mapped file (their
    // views stay valid); nothing otherwise.
    void Release(std::size_t first, std::size_t last) const;

private:
    // Where a scan of the held bytes stopped.
    struct HeldScan {
        bool done = false;          // the lines wanted are stored
        std::size_t cut = SIZE_MAX; // a Ctrl-Z ended the file here
    };

    std::string_view Bytes() const {
        return mapped_ ? mapped_->Bytes().substr(0, mappedSize_)
                       : std::string_view(bytes_.data(), bytes_.size());
    }
    // Where the line after the one ending at `end` begins: past CR, LF or CR LF.
    std::size_t NextLineStart(std::size_t end) const;
    // Notes the line ends of the bytes held from `lineStart` on, until `count` are stored.
    HeldScan ScanHeld(std::string_view held, std::size_t& lineStart, bool& skipLf,
                      std::size_t count);
    template <typename Offset>
    HeldScan ScanHeldInto(ReallocBuffer<Offset>& ends, std::size_t offset, std::string_view held,
                          std::size_t& lineStart, bool& skipLf, std::size_t count);
    // Where line `index` ends in the bytes.
    std::size_t End(std::size_t index) const {
        return wide_ ? static_cast<std::size_t>(wideEnds_[index]) : base_ + narrowEnds_[index];
    }
    void PushEnd(std::size_t end);
    // Moves to 8-byte line ends once the bytes held reach past the narrow span.
    void FitSpan(std::size_t size) {
        if (!wide_ && size - base_ > narrowSpan_) {
            Widen();
        }
    }
    void Widen();
    // Copies the viewed lines into the table's own buffer, for a change to them.
    void Own();

    ReallocBuffer<char> bytes_;                 // the QSO section's bytes, from its first line on
    std::shared_ptr<const MappedBytes> mapped_; // or the file they are in, when viewed
    std::size_t mappedSize_ = 0;                // the viewed file's bytes up to a Ctrl-Z
    ReallocBuffer<std::uint32_t> narrowEnds_;   // where each line ends, from base_ on
    ReallocBuffer<std::uint64_t> wideEnds_;     // or in the bytes, when wide_
    bool wide_ = false;
    std::size_t base_ = 0; // where the section starts in the bytes
    std::size_t narrowSpan_;
    std::size_t firstStart_ = 0; // where the first line begins in bytes_
    std::size_t firstLine_ = 0;
    std::int32_t declaredCount_ = 0;
};

// The section line holds a count that is not a 32-bit integer.
class CountConversionError : public std::runtime_error {
public:
    explicit CountConversionError(std::string text)
        : std::runtime_error("count is not an integer"), text_(std::move(text)) {}
    const std::string& text() const { return text_; } // the offending bytes, as read
private:
    std::string text_;
};

// The file ends before any line starting with "[QSORecords".
class NoQsoSectionError : public std::runtime_error {
public:
    NoQsoSectionError() : std::runtime_error("no QSO section") {}
};

// The declared count is above the table's capacity.
class TooManyQsosError : public std::runtime_error {
public:
    explicit TooManyQsosError(std::int32_t count)
        : std::runtime_error("too many QSOs"), count_(count) {}
    std::int32_t count() const { return count_; }

private:
    std::int32_t count_;
};

// Finds the [QSORecords;N] line, stores N as the declared count and reads N QSO lines into the
// table; when the file has fewer lines the rest read as empty lines. Throws IoError,
// CountConversionError, NoQsoSectionError or TooManyQsosError; the table is changed only once
// the count has converted and is within the capacity.
void ReadQsoSection(const std::string& path, QsoTable& table,
                    const FileOpener& files = SystemFiles());

// The same from a whole file mapped: the lines are views into it, which the table keeps.
void ReadQsoSection(std::shared_ptr<const MappedBytes> file, QsoTable& table);

} // namespace torvix
