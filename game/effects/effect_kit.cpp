#include "effect_kit.h"

#include "game/debris_effects/console_blocks.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/effects/particles.h"
#include "game/effects/sprite_effects.h"
#include "game/frame.h"

namespace game::effect_kit {

namespace {
// 32-bit non-negative remainder, as the frame cycle needs it.
int32_t cycle_mod(int64_t value, int64_t limit) {
    const int64_t r = value % limit;
    return static_cast<int32_t>(r < 0 ? r + limit : r);
}

int32_t last_view(uint8_t* rdram) { return read_s32(rdram, particle_globals::last_view_index); }
} // namespace

bool step_frame_cycle(uint8_t* rdram, vaddr position_at, vaddr speed_at, uint32_t frames, int32_t ticks,
                      FrameCycle cycle) {
    const int32_t speed = read_s32(rdram, speed_at);
    int32_t position = low32(int64_t{read_s32(rdram, position_at)} + low32(int64_t{speed} * ticks));
    write_u32(rdram, position_at, U32(position));
    if (frames == 0) return false;
    const int32_t limit = static_cast<int32_t>(frames * 65536 - 1);
    if (position > limit) {
        if (cycle.end_past_last) return true;
        if (cycle.ping_pong) {
            position = limit - cycle_mod(position, limit);
            write_u32(rdram, speed_at, U32(low32(-int64_t{speed})));
        } else {
            position = cycle_mod(int64_t{position} - 1, limit) + 1;  // the repeated subtraction's result
        }
    } else if (position < 0) {
        if (cycle.end_below_first) return true;
        if (cycle.ping_pong) {
            position = cycle_mod(-int64_t{position}, limit);
            write_u32(rdram, speed_at, U32(low32(-int64_t{speed})));
        } else {
            position = cycle_mod(position, limit);  // the repeated addition's result
        }
    }
    write_u32(rdram, position_at, U32(position));
    return false;
}

void alloc_light_arrays(uint8_t* rdram, recomp_context* ctx, vaddr arrays, vaddr state_at, uint32_t count) {
    if (count == 0) return;
    for (int32_t v = 0; v <= last_view(rdram) && v < 4; v++) {
        write_u32(rdram, arrays + 4 * U32(v), U32(call_address(rdram, ctx, effects_at::light_array_alloc, count)));
    }
    write_u32(rdram, state_at, U32(call_address(rdram, ctx, effects_at::light_state_alloc)));
}

void release_light_arrays(uint8_t* rdram, recomp_context* ctx, vaddr arrays, vaddr state_at) {
    for (int32_t v = 0; v <= last_view(rdram) && v < 4; v++) {
        const vaddr array = read_u32(rdram, arrays + 4 * U32(v));
        if (array != 0) heap::set_tag(rdram, ctx, array, heap::Owner::three_frames);
    }
    const vaddr state = read_u32(rdram, state_at);
    if (state != 0) heap::set_tag(rdram, ctx, state, heap::Owner::three_frames);
}

} // namespace game::effect_kit

namespace game::effect_kit {

void follow_exchanged_owner(uint8_t* rdram, vaddr owner_at, vaddr id_at, vaddr data) {
    const vaddr owner = read_u32(rdram, owner_at);
    for (uint32_t side = 0; side < 2; side++) {
        if (owner == read_u32(rdram, data + 4 * side)) {
            write_u32(rdram, owner_at, read_u32(rdram, data + 4 * (1 - side)));
            write_u8(rdram, id_at, read_u8(rdram, data + 9 - side));
            return;
        }
    }
}

} // namespace game::effect_kit

namespace game::effect_kit {

vaddr quad_vertex_block(uint8_t* rdram, recomp_context* ctx, vaddr sprite, int16_t view) {
    StackFrame frame(ctx, 8);
    const vaddr result = frame.at(0), fresh = frame.at(4);
    call(rdram, ctx, frame_scratch_get, sprite + sprite_effect::scratch, static_cast<uint32_t>(int32_t{view}), 64u,
         result, fresh);
    const vaddr half = read_u32(rdram, result);
    if (half == 0) return 0;
    if (read_u8(rdram, fresh) != 0) {
        const vaddr block = read_u32(rdram, sprite + sprite_effect::scratch + 4 * static_cast<uint32_t>(view));
        copy_words(rdram, block, sprite + sprite_effect::quad, 16);
        copy_words(rdram, block + 64, sprite + sprite_effect::quad, 16);
    }
    return half;
}

void put_quad_corners(uint8_t* rdram, vaddr vertices, const QuadCorners& corners) {
    namespace qv = quad_vertex;
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr v = vertices + qv::size * i;
        store(rdram, v, qv::x, static_cast<int16_t>(trunc_w_s(corners[i].x)));
        store(rdram, v, qv::y, static_cast<int16_t>(trunc_w_s(corners[i].y)));
        store(rdram, v, qv::z, static_cast<int16_t>(trunc_w_s(corners[i].z)));
        store(rdram, v, qv::flag, 0);
    }
}

} // namespace game::effect_kit
