// SPDX-License-Identifier: GPL-3.0-or-later
// An open-addressing hash table keyed by nonzero 64-bit values: the distinct-locator set of the
// statistics and the locator cache of the claims check. It doubles when three quarters full, so
// it stays the size of the distinct keys and most look-ups touch memory once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "util/Bits.h"

namespace torvix {

struct NoValue {};

template <typename Value> class U64HashMap {
public:
    // A few slots to start with: a table is made for every stretch of a log, and most hold a
    // few keys; one that fills up doubles.
    explicit U64HashMap(std::size_t slots = 16) { Clear(slots); }

    // Empties the table, keeping `slots` (a power of two) to start with.
    void Clear(std::size_t slots = 16) {
        slots_.assign(slots, Slot{});
        used_ = 0;
    }

    std::size_t size() const { return used_; }

    // Makes room for `keys` keys in all, so that putting them in never grows the table.
    void Reserve(std::size_t keys) {
        std::size_t slots = slots_.size();
        while (4 * keys > 3 * slots) {
            slots *= 2;
        }
        if (slots != slots_.size()) {
            std::vector<Slot> old;
            old.swap(slots_);
            slots_.assign(slots, Slot{});
            for (const Slot& slot : old) {
                if (slot.key != 0) {
                    Find(slots_, slot.key) = slot;
                }
            }
        }
    }

    // The value stored under `key` (nonzero), and true when the key was put in by this call, its
    // value then being Value{}.
    std::pair<Value*, bool> Insert(std::uint64_t key) {
        if (4 * (used_ + 1) > 3 * slots_.size()) {
            Grow();
        }
        Slot& slot = Find(slots_, key);
        if (slot.key == key) {
            return {&slot.value, false};
        }
        slot.key = key;
        ++used_;
        return {&slot.value, true};
    }

    // The value stored under `key`, or null. It changes nothing, so threads may look up at once.
    const Value* Find(std::uint64_t key) const {
        const std::size_t mask = slots_.size() - 1;
        for (auto i = static_cast<std::size_t>(MixBits(key)) & mask; slots_[i].key != 0;
             i = (i + 1) & mask) {
            if (slots_[i].key == key) {
                return &slots_[i].value;
            }
        }
        return nullptr;
    }

private:
    struct Slot {
        std::uint64_t key = 0; // 0 marks a free slot
        [[no_unique_address]] Value value{};
    };

    // The slot holding `key`, or the free slot where it goes.
    static Slot& Find(std::vector<Slot>& slots, std::uint64_t key) {
        const std::size_t mask = slots.size() - 1;
        for (auto i = static_cast<std::size_t>(MixBits(key)) & mask;; i = (i + 1) & mask) {
            if (slots[i].key == key || slots[i].key == 0) {
                return slots[i];
            }
        }
    }

    void Grow() {
        std::vector<Slot> bigger(slots_.size() * 2);
        for (const Slot& slot : slots_) {
            if (slot.key != 0) {
                Find(bigger, slot.key) = slot;
            }
        }
        slots_.swap(bigger);
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

using U64HashSet = U64HashMap<NoValue>;

} // namespace torvix
