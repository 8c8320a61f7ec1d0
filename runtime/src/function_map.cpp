#include "function_map.h"

#include <bit>

namespace recomp::overlays {

void FunctionMap::rehash(size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{0, nullptr});
    mask_ = capacity - 1;
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
    count_ = 0;
    for (const Slot& slot : old) {
        if (slot.func != nullptr) {
            set(slot.vram, slot.func);
        }
    }
}

void FunctionMap::set(uint32_t vram, recomp_func_t* func) {
    if (func == nullptr) {
        erase(vram);
        return;
    }
    // Keep the table at most half full so that probe runs stay short.
    if ((count_ + 1) * 2 > slots_.size()) {
        rehash(slots_.size() * 2);
    }
    for (size_t i = slot_of(vram);; i = (i + 1) & mask_) {
        Slot& slot = slots_[i];
        if (slot.func == nullptr) {
            slot = Slot{vram, func};
            ++count_;
            return;
        }
        if (slot.vram == vram) {
            slot.func = func;
            return;
        }
    }
}

void FunctionMap::erase(uint32_t vram) {
    size_t i = slot_of(vram);
    while (slots_[i].func != nullptr && slots_[i].vram != vram) {
        i = (i + 1) & mask_;
    }
    if (slots_[i].func == nullptr) {
        return;
    }
    // Shift later members of the probe run back into the hole, so that no
    // lookup ever stops early at an empty slot.
    size_t hole = i;
    for (size_t j = (i + 1) & mask_; slots_[j].func != nullptr; j = (j + 1) & mask_) {
        size_t home = slot_of(slots_[j].vram);
        bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
        if (movable) {
            slots_[hole] = slots_[j];
            hole = j;
        }
    }
    slots_[hole] = Slot{0, nullptr};
    --count_;
}

void FunctionMap::clear() {
    slots_.clear();
    rehash(initial_capacity);
}

} // namespace recomp::overlays
