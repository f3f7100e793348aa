// The QSO table: the kept fields of each QSO line and the count the log declares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "edi/FileAccess.h"
#include "edi/ReallocBuffer.h"

namespace torvix {

// The kept fields of one QSO line: 1 date, 2 time, 3 call and 10 received locator, and for the
// claims check 11 QSO points and 15 the duplicate flag.
struct QsoRecord {
    std::string_view date;
    std::string_view time;
    std::string_view call;
    std::string_view locator;
    std::string_view points;
    std::string_view duplicate;
};

// The fields of the QSO lines of the last load, in file order, with the declared count. Entries
// from the last line the file held up to the declared count are empty records and take no room.
// The texts live in one buffer that loads reuse, so a load allocates in proportion to its log.
class QsoTable {
public:
    static constexpr std::int32_t kCapacity = 1'000'000;

    std::int32_t DeclaredCount() const { return declaredCount_; }
    void SetDeclaredCount(std::int32_t count) { declaredCount_ = count; }

    std::size_t StoredCount() const { return count_; }
    // The file's line number (from 1) of the first QSO line; the others follow it.
    std::size_t FirstQsoLineNumber() const { return firstLine_; }
    void SetFirstQsoLineNumber(std::size_t line) { firstLine_ = line; }
    QsoRecord Record(std::size_t index) const; // 0-based; empty past the stored lines

    // The stored records' locators in table order, one after the other: what the statistics
    // read, and cheaper than Record for each index.
    class LocatorCursor {
    public:
        std::string_view Next(); // at most StoredCount() times

    private:
        friend class QsoTable;
        explicit LocatorCursor(const char* at) : at_(at) {}
        const char* at_;
    };
    LocatorCursor Locators() const { return LocatorCursor(text_.data()); }

    // The stored records in table order: Record for each index, without finding each one anew.
    class RecordCursor {
    public:
        QsoRecord Next(); // at most StoredCount() times

    private:
        friend class QsoTable;
        explicit RecordCursor(const char* at) : at_(at) {}
        const char* at_;
    };
    RecordCursor Records() const { return RecordCursor(text_.data()); }
    // From the record at `from` on; a cursor with nothing to read past the stored records.
    RecordCursor Records(std::size_t from) const;

    void Clear();
    void Append(const QsoRecord& record);

private:
    static constexpr std::size_t kCheckpointEvery = 16;

    // The record at p, leaving p at the next one.
    static QsoRecord ReadRecord(const char*& p);

    // Each record: the locator's length and bytes, then the lengths of date, time and call and
    // their bytes with one byte between them, then the lengths of points and flag and their
    // bytes. Lengths are in 7-bit groups, one byte under 128, so a real QSO takes about 36
    // bytes. Only every 16th record's place is kept.
    ReallocBuffer<char> text_;
    ReallocBuffer<std::uint64_t> checkpoints_; // where records 0, 16, 32... start in text_
    std::size_t count_ = 0;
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

// Splits one QSO line into its kept fields. Fields 1 to 11 are taken only when a ';' follows
// them; field 15, the last of a QSO line, runs to the next ';' or to the end of the line.
QsoRecord SplitQsoLine(std::string_view line);

// Finds the [QSORecords;N] line, stores N as the declared count and reads N QSO lines into the
// table; when the file has fewer lines the rest are empty records. Throws IoError,
// CountConversionError, NoQsoSectionError or TooManyQsosError; the table is changed only once
// the count has converted and is within the capacity.
void ReadQsoSection(const std::string& path, QsoTable& table,
                    const FileOpener& files = SystemFiles());

} // namespace torvix
