// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/LocatorList.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "edi/Text255.h"
#include "util/Bits.h"
#include "util/Parallel.h"

namespace torvix {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the keys are built from little-endian loads");

// The first min(8, size) bytes of s as a little-endian number, zero above them; two overlapping
// loads instead of a byte loop, as locators are short.
std::uint64_t LoadLittle(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = std::min<std::size_t>(8, s.size());
    if (n >= 4) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        return low | (static_cast<std::uint64_t>(high) << ((n - 4) * 8));
    }
    if (n == 0) {
        return 0;
    }
    return p[0] | (static_cast<std::uint64_t>(p[n / 2]) << (n / 2 * 8)) |
           (static_cast<std::uint64_t>(p[n - 1]) << ((n - 1) * 8));
}

// A text of at most six bytes as one nonzero key: its bytes in bits 0 to 47, its length in bits
// 48 to 55, and bit 63 set so that even the empty text has a key that is not zero.
std::uint64_t ShortKey(std::string_view s) {
    constexpr std::uint64_t kNonzero = 1ULL << 63;
    return LoadLittle(s) | (static_cast<std::uint64_t>(s.size()) << 48) | kNonzero;
}

// The first eight bytes, big-endian and zero-padded: comparing two prefixes compares the texts'
// first eight bytes in byte order, a shorter text first.
std::uint64_t SortPrefix(std::string_view s) {
    return ReverseBytes(LoadLittle(s));
}

// Texts of at most eight bytes are their prefix and their size: no need to look at the bytes.
bool SameText(const LocatorList::SortItem& a, const LocatorList::SortItem& b) {
    return a.prefix == b.prefix && a.text.size() == b.text.size() &&
           (a.text.size() <= 8 || a.text == b.text);
}

bool ItemBefore(const LocatorList::SortItem& a, const LocatorList::SortItem& b) {
    if (a.prefix != b.prefix) {
        return a.prefix < b.prefix;
    }
    return !SameText(a, b) && a.text < b.text;
}

// Byte order of the texts: a stable radix sort on the prefixes, one pass per byte that differs
// among them, then the runs of equal prefixes (texts that share eight bytes) by their text.
void SortItems(std::vector<LocatorList::SortItem>& items) {
    if (items.size() < 256) {
        std::sort(items.begin(), items.end(), ItemBefore);
        return;
    }
    std::size_t counts[8][256] = {};
    for (const LocatorList::SortItem& item : items) {
        for (unsigned byte = 0; byte < 8; ++byte) {
            ++counts[byte][(item.prefix >> (8 * byte)) & 0xFF];
        }
    }
    std::vector<LocatorList::SortItem> scratch(items.size());
    for (unsigned byte = 0; byte < 8; ++byte) {
        std::size_t* count = counts[byte];
        if (count[(items.front().prefix >> (8 * byte)) & 0xFF] == items.size()) {
            continue; // the same byte everywhere: nothing to order
        }
        std::size_t next = 0;
        for (std::size_t digit = 0; digit < 256; ++digit) {
            const std::size_t c = count[digit];
            count[digit] = next;
            next += c;
        }
        for (const LocatorList::SortItem& item : items) {
            scratch[count[(item.prefix >> (8 * byte)) & 0xFF]++] = item;
        }
        items.swap(scratch);
    }
    for (std::size_t i = 0; i < items.size();) {
        std::size_t j = i + 1;
        while (j < items.size() && items[j].prefix == items[i].prefix) {
            ++j;
        }
        if (j - i > 1) {
            std::sort(items.begin() + static_cast<std::ptrdiff_t>(i),
                      items.begin() + static_cast<std::ptrdiff_t>(j), ItemBefore);
        }
        i = j;
    }
}

// A stretch gives back the pages of its lines this many at a time (a megabyte or so).
constexpr std::size_t kLinesPerRelease = 1U << 14;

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

    // An entry of six bytes or fewer is dropped where an earlier entry (in file order) has it
    // as its first six bytes; longer entries all stay. First each stretch of the table keeps the
    // entries new to it, side by side with the others.
    const std::size_t stored = std::min(n, table.StoredCount());
    const std::size_t stretches = StretchCount(stored);
    // The work areas are the call's own, freed when it returns: only the result stays.
    std::vector<std::vector<Entry>> found(stretches);
    ForEachStretch(stored, stretches, [&](std::size_t i, std::size_t from, std::size_t to) {
        // A vector of the thread's own while it grows: those of `found` sit side by side. Room
        // for every line: untouched, it costs no memory, and filled it is never copied.
        std::vector<Entry> mine;
        mine.reserve(to - from);
        U64HashSet seen;
        std::size_t passed = from; // the lines whose pages a mapped table may give back
        for (std::size_t k = from; k < to; ++k) {
            if (k - passed == kLinesPerRelease) {
                table.Release(passed, k);
                passed = k;
            }
            const std::string_view entry =
                FirstChars(QsoField(table.Line(k), 10), kText255Capacity);
            const std::uint64_t key = ShortKey(FirstChars(entry, 6));
            if (seen.Insert(key).second || entry.size() > 6) {
                mine.push_back(Entry{key, SortItem{SortPrefix(entry), entry}});
            }
        }
        table.Release(passed, to);
        found[i].swap(mine);
    });
    if (stored < n) {
        // The entries past the stored lines are all empty; the first of them is taken.
        found.emplace_back(1, Entry{ShortKey({}), SortItem{0, {}}});
    }
    // Then the keys are shared out by their hash: each share walks every stretch's entries in
    // file order and keeps those of its keys as one pass over the file would. A key's entries
    // all fall in one share, so the shares need not meet.
    std::size_t entries = 0;
    for (const std::vector<Entry>& part : found) {
        entries += part.size();
    }
    std::vector<std::vector<SortItem>> kept(stretches);
    ForEachStretch(stretches, stretches, [&](std::size_t share, std::size_t, std::size_t) {
        std::vector<SortItem> mine;
        U64HashSet seen;
        seen.Reserve(entries / stretches);
        for (const std::vector<Entry>& part : found) {
            for (const Entry& entry : part) {
                // The high half of the mix: the table's slots take the low one.
                if ((MixBits(entry.key) >> 32) % stretches == share &&
                    (seen.Insert(entry.key).second || entry.item.text.size() > 6)) {
                    mine.push_back(entry.item);
                }
            }
        }
        kept[share].swap(mine);
    });
    std::vector<std::vector<Entry>>().swap(found); // the stretches' entries are done with
    std::vector<SortItem> items;
    {
        std::size_t total = 0;
        for (const std::vector<SortItem>& share : kept) {
            total += share.size();
        }
        items.reserve(total);
        for (std::vector<SortItem>& share : kept) {
            items.insert(items.end(), share.begin(), share.end());
            std::vector<SortItem>().swap(share);
        }
    }
    SortItems(items);

    // The sorted locators go into one buffer of the list's own, so that the steps after this one
    // read them in order instead of all over the QSO table; up to eight bytes come straight from
    // the sort prefix.
    std::size_t textSize = 0;
    for (const SortItem& item : items) {
        textSize += item.text.size();
    }
    sortedText_.resize(textSize + 8); // room for an eight-byte store at the end
    char* out = sortedText_.data();
    result_.locators.reserve(items.size());
    for (const SortItem& item : items) {
        const std::size_t size = item.text.size();
        if (size <= 8) {
            const std::uint64_t bytes = ReverseBytes(item.prefix);
            std::memcpy(out, &bytes, 8);
        } else {
            std::memcpy(out, item.text.data(), size);
        }
        result_.locators.emplace_back(out, size);
        out += size;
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
        result_.squares.push_back(SquareTally{std::move(label), merged > 5, merged, i, j - i});
        i = j;
    }
    result_.total = static_cast<std::int32_t>(result_.squares.size());
    return result_;
}

std::string TotalLine(std::int32_t total) {
    return "Total : " + std::to_string(total);
}

} // namespace torvix
