#pragma once
// The vector unit's lane arithmetic as the synthesis uses it, one value at a
// time: every working value of a synthesis step lives in a single lane, so
// scalar forms give the same results as the vector operations.
#include <algorithm>
#include <cstdint>

#include "game/rsp/dmem.h"

namespace game::synthesis {

inline int16_t clamp16(int64_t v) { return (int16_t)std::clamp<int64_t>(v, -32768, 32767); }

// VADD and VSUB with the carry clear; negation is 0 - a.
inline int16_t add(int16_t a, int16_t b) { return clamp16((int32_t)a + b); }
inline int16_t sub(int16_t a, int16_t b) { return clamp16((int32_t)a - b); }
inline int16_t neg(int16_t a) { return sub(0, a); }
inline int16_t twice(int16_t a) { return add(a, a); }
inline int16_t four_times(int16_t a) { return add(twice(a), twice(a)); }

// floor(a * k / 65536) for an unsigned factor (VMUDM's middle slice).
inline int16_t mul(int16_t a, uint16_t k) { return (int16_t)(((int64_t)a * k) >> 16); }

// a times the signed 16.16 value (k:l), saturated (VMUDM with l, VMADH with k).
inline int16_t mul_fixed(int16_t a, int16_t k, uint16_t l) {
    return clamp16((int64_t)a * k + (((int64_t)a * l) >> 16));
}

// VMULF: 2ab rounded at bit 15, saturated.
inline int16_t mulf(int16_t a, int16_t b) { return clamp16((2 * (int64_t)a * b + 0x8000) >> 16); }

inline int16_t load(uint32_t address) { return (int16_t)dmem_load_s16(address, 0); }
inline uint16_t load_unsigned(uint32_t address) { return (uint16_t)dmem_load_u16(address, 0); }
inline void store(uint32_t address, int16_t value) { dmem_store_u16(address, 0, (uint16_t)value); }

} // namespace game::synthesis
