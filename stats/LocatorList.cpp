#include "stats/LocatorList.h"

#include <algorithm>
#include <cstring>

#include "edi/Text255.h"

namespace torvix {
namespace {

// A text of at most six bytes as one nonzero key: its bytes, its length and a tag bit.
std::uint64_t ShortKey(std::string_view s) {
    std::uint64_t key = 0;
    if (!s.empty()) {
        std::memcpy(&key, s.data(), s.size());
    }
    return key | (static_cast<std::uint64_t>(s.size()) << 48) | (1ULL << 63);
}

std::uint64_t SortPrefix(std::string_view s) {
    unsigned char bytes[8] = {};
    if (!s.empty()) {
        std::memcpy(bytes, s.data(), std::min<std::size_t>(8, s.size()));
    }
    std::uint64_t prefix = 0;
    for (unsigned char b : bytes) {
        prefix = (prefix << 8) | b;
    }
    return prefix;
}

std::size_t Slot(std::uint64_t key, std::size_t mask) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return static_cast<std::size_t>(key) & mask;
}

void Place(std::vector<std::uint64_t>& set, std::uint64_t key) {
    const std::size_t mask = set.size() - 1;
    std::size_t i = Slot(key, mask);
    while (set[i] != 0) {
        i = (i + 1) & mask;
    }
    set[i] = key;
}

// Inserts key into the set; true when it was not there yet. The set doubles when half full, so
// it stays the size of the distinct keys and small enough to live in the cache.
bool Insert(std::vector<std::uint64_t>& set, std::size_t& used, std::uint64_t key) {
    if (2 * (used + 1) > set.size()) {
        std::vector<std::uint64_t> bigger(set.size() * 2, 0);
        for (const std::uint64_t old : set) {
            if (old != 0) {
                Place(bigger, old);
            }
        }
        set.swap(bigger);
    }
    const std::size_t mask = set.size() - 1;
    for (std::size_t i = Slot(key, mask);; i = (i + 1) & mask) {
        if (set[i] == key) {
            return false;
        }
        if (set[i] == 0) {
            set[i] = key;
            ++used;
            return true;
        }
    }
}

} // namespace

const LocatorStatistics& LocatorList::Compute(const QsoTable& table) {
    result_.locators.clear();
    result_.squares.clear();
    const std::int32_t count = table.DeclaredCount();
    if (count <= 0) {
        result_.total = count;
        return result_;
    }
    const auto n = static_cast<std::size_t>(count);

    seen_.assign(1024, 0);
    std::size_t seenCount = 0;
    items_.clear();
    for (std::size_t k = 0; k < n; ++k) {
        const std::string_view entry = FirstChars(table.Locator(k), kText255Capacity);
        const bool isNew = Insert(seen_, seenCount, ShortKey(FirstChars(entry, 6)));
        if (entry.size() > 6 || isNew) {
            items_.push_back(SortItem{SortPrefix(entry), entry});
        }
        if (k >= table.StoredCount()) {
            break; // the remaining entries are empty too, and the first empty one is taken
        }
    }
    std::sort(items_.begin(), items_.end(), [](const SortItem& a, const SortItem& b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : a.text < b.text;
    });

    result_.locators.reserve(items_.size());
    for (const SortItem& item : items_) {
        result_.locators.push_back(item.text);
    }

    const auto& locators = result_.locators;
    for (std::size_t i = 0; i < locators.size();) {
        const std::string_view first = locators[i];
        std::uint64_t merged = first.size();
        std::size_t j = i + 1;
        if (first.size() >= 4) {
            while (j < locators.size() && locators[j].size() >= 4 &&
                   locators[j].substr(0, 4) == first.substr(0, 4)) {
                merged += locators[j].size();
                ++j;
            }
        }
        // The label is cut from the merged text: a four-byte square name takes the first byte of
        // the locator after it.
        std::string label(FirstChars(first, 5));
        if (label.size() < 5 && j > i + 1) {
            label.append(FirstChars(locators[i + 1], 5 - label.size()));
        }
        result_.squares.push_back(SquareTally{std::move(label), merged > 5, merged});
        i = j;
    }
    result_.total = static_cast<std::int32_t>(result_.squares.size());
    return result_;
}

std::string TotalLine(std::int32_t total) {
    return "Total : " + std::to_string(total);
}

} // namespace torvix
