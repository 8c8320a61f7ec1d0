#pragma once
// The stream of templated puffs a point handler object emits at a random
// rate proportional to the frame time: the two point emitters of the block
// differ only in these numbers, so they share one routine.
#include "game/kit.h"

namespace game::block1_puffs {

inline constexpr uint32_t point = 0x28, accumulator = 0x34;  // handler-object offsets

struct PuffLook {
    // Rate per frame-time unit: (base + R x range) x scale; an address of 0
    // takes the value beside it.
    vaddr rate_base_at;
    float rate_base;
    vaddr rate_range, rate_scale_at;
    uint32_t effect_kind;
    uint8_t colours[7];
    int16_t fade_start, fade_rate, size_start;
    vaddr size_factor;
    uint32_t flags;
    float tail_spread;
    vaddr tail_float;
    vaddr gravity_range, gravity_base;
    int32_t life_base, life_range;
    // Size: R x range + base, from game data when the address is not 0.
    vaddr size_range_at, size_base_at;
    float size_range, size_base;
    // The tail goes into each puff with memcpy (else word by word).
    bool tail_by_memcpy = false;
};

// One update of the handler object `o` (payload: point, then accumulator).
void emit_point_puffs(uint8_t* rdram, recomp_context* ctx, vaddr o, const PuffLook& look);

} // namespace game::block1_puffs
