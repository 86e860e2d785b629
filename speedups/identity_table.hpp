// Objects by identity: the representer's `represented_objects`, keyed by
// address as it keys them by id(). Open addressing over a power-of-two
// table, never more than half full.
#pragma once

#include <cstdint>
#include <vector>

#include "../module/ref.hpp"

namespace ymod {

class IdentityTable {
public:
    // The number stored for `key`, or -1 after storing `value` for it.
    int find_or_insert(PyObject* key, int value) {
        if (2 * (count_ + 1) > slots_.size()) grow();
        size_t mask = slots_.size() - 1;
        for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.key == key) return slot.value;
            if (!slot.key) {
                slot.key = key;
                slot.value = value;
                ++count_;
                return -1;
            }
        }
    }

private:
    struct Slot {
        PyObject* key = nullptr;
        int value = 0;
    };

    static size_t hash(PyObject* key) noexcept {
        // Objects are at least 16-byte aligned: the low bits say nothing.
        uint64_t h = reinterpret_cast<uintptr_t>(key) >> 4;
        return static_cast<size_t>(h * 0x9E3779B97F4A7C15ull >> 16);
    }

    void grow() {
        std::vector<Slot> old(slots_.empty() ? 64 : 2 * slots_.size());
        old.swap(slots_);
        size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (!slot.key) continue;
            size_t i = hash(slot.key) & mask;
            while (slots_[i].key) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

}  // namespace ymod
