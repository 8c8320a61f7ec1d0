#pragma once
// Console address to native routine: an open-addressing table with linear
// probing, so that a lookup is one multiply, one mask and usually one probe,
// with no lock and no allocation.
#include <cstdint>
#include <vector>

#include "recomp.h"

namespace recomp::overlays {

class FunctionMap {
public:
    FunctionMap() { rehash(initial_capacity); }

    recomp_func_t* find(uint32_t vram) const {
        for (size_t i = slot_of(vram);; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.func == nullptr) {
                return nullptr;
            }
            if (slot.vram == vram) {
                return slot.func;
            }
        }
    }

    void set(uint32_t vram, recomp_func_t* func);
    void erase(uint32_t vram);
    void clear();
    size_t size() const { return count_; }

private:
    struct Slot {
        uint32_t vram;
        recomp_func_t* func;
    };
    static constexpr size_t initial_capacity = 1024;

    size_t slot_of(uint32_t vram) const {
        return static_cast<size_t>((vram * 0x9E3779B97F4A7C15ULL) >> shift_);
    }
    void rehash(size_t capacity);

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    unsigned shift_ = 0;
    size_t count_ = 0;
};

} // namespace recomp::overlays
