#include "edi/QsoTable.h"

#include <cstring>

#include "edi/StrToInt.h"
#include "edi/TextLineReader.h"

namespace torvix {

QsoRecord QsoTable::Record(std::size_t index) const {
    if (index >= entries_.size()) {
        return {};
    }
    const Entry& e = entries_[index];
    const char* p = text_.data() + e.offset;
    QsoRecord r;
    r.date = std::string_view(p, e.dateSize);
    p += e.dateSize;
    r.time = std::string_view(p, e.timeSize);
    p += e.timeSize;
    r.call = std::string_view(p, e.callSize);
    p += e.callSize;
    r.locator = std::string_view(p, e.locatorSize);
    return r;
}

void QsoTable::Clear() {
    text_.clear();
    entries_.clear();
}

void QsoTable::Append(const QsoRecord& record) {
    entries_.push_back(Entry{text_.size(), record.date.size(), record.time.size(),
                             record.call.size(), record.locator.size()});
    text_.append(record.date).append(record.time).append(record.call).append(record.locator);
}

QsoRecord SplitQsoLine(std::string_view line) {
    // Positions of the first ten ';': field k lies between separator k-1 and separator k.
    std::size_t separators[10];
    std::size_t found = 0;
    const char* const base = line.data();
    const char* p = base;
    const char* const end = base + line.size();
    while (found < 10 && p != end) {
        const void* hit = std::memchr(p, ';', static_cast<std::size_t>(end - p));
        if (hit == nullptr) {
            break;
        }
        const char* semi = static_cast<const char*>(hit);
        separators[found++] = static_cast<std::size_t>(semi - base);
        p = semi + 1;
    }
    const auto field = [&](std::size_t k) -> std::string_view {
        if (found < k) {
            return {};
        }
        const std::size_t from = k == 1 ? 0 : separators[k - 2] + 1;
        return line.substr(from, separators[k - 1] - from);
    };
    return QsoRecord{field(1), field(2), field(3), field(10)};
}

void ReadQsoSection(const std::string& path, QsoTable& table, const FileOpener& files) {
    constexpr std::string_view kSectionStart = "[QSORecords";

    const auto source = files.Open(path);
    TextLineReader reader(*source);
    std::string_view line;
    do {
        if (!reader.NextLine(line)) {
            throw NoQsoSectionError();
        }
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
    table.Clear();
    if (*count <= 0) {
        return;
    }
    for (std::int32_t k = 0; k < *count && reader.NextLine(line); ++k) {
        table.Append(SplitQsoLine(line));
    }
}

} // namespace torvix
