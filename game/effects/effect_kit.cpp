/*
 * Ages effects, manages their lights and prepares their quads for drawing, all on records the
 * caller owns and addresses in rdram; nothing is kept here between calls. The frame and life steps
 * store the new value first and return true when the effect is to end. Light words holding 0 mean
 * nothing to release. For drawing, each state setter takes the display-list position and returns
 * the next one, so the calls form a chain.
 */
#include "effect_kit.h"

#include "game/behaviours/common/sprite_colours.h"
#include "game/debris_effects/console_blocks.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/effects/particles.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/kernel/standard_library.h"
#include "game/lights/lights.h"

namespace game::effect_kit {

namespace {
// 32-bit non-negative remainder, as the frame cycle needs it.
int32_t cycle_mod(int64_t value, int64_t limit) {
    // C++ gives a remainder the sign of the value, so -3 with limit 10 is first -3, then 7. The
    // limit must not be 0.
    const int64_t r = value % limit;
    return static_cast<int32_t>(r < 0 ? r + limit : r);
}

int32_t last_view(uint8_t* rdram) { return read_s32(rdram, particle_globals::last_view_index); }
} // namespace

bool step_frame_cycle(uint8_t* rdram, vaddr position_at, vaddr speed_at, uint32_t frames, int32_t ticks,
                      FrameCycle cycle) {
    const int32_t speed = read_s32(rdram, speed_at);
    int32_t position = low32(int64_t{read_s32(rdram, position_at)} + low32(int64_t{speed} * ticks));
    // Stored before the range tests, so when the cycle ends the effect the position stays outside
    // its range.
    write_u32(rdram, position_at, U32(position));
    if (frames == 0) return false;
    // The last valid position, 262143 for 4 frames, which is also the modulus below. A position
    // equal to it is left alone.
    const int32_t limit = static_cast<int32_t>(frames * 65536 - 1);
    const auto stop_at = [&](int32_t held) {
        write_u32(rdram, position_at, U32(held));
        write_u32(rdram, speed_at, 0);
        return false;
    };
    if (position > limit) {
        // The flags are tried in this order, so ending beats stopping and stopping beats
        // ping-pong; with none set the position loops.
        if (cycle.end_past_last) return true;
        if (cycle.stop_on_last) return stop_at(limit);
        if (cycle.ping_pong) {
            // Mirrors the overshoot: with limit 262143, position 262153 is 10 too far and becomes
            // 262133. The turned speed then carries it down.
            position = limit - cycle_mod(position, limit);
            write_u32(rdram, speed_at, U32(low32(-int64_t{speed})));
        } else {
            // Taking 1 off before and adding it after maps onto 1..limit: with limit 262143,
            // 262144 becomes 1 and 524286 becomes 262143, where a plain remainder would give 0.
            position = cycle_mod(int64_t{position} - 1, limit) + 1;  // the repeated subtraction's result
        }
    } else if (position < 0) {
        if (cycle.end_below_first) return true;
        if (cycle.stop_on_first) return stop_at(0);
        if (cycle.ping_pong) {
            // Mirrored at 0, so -5 becomes 5 and the speed changes sign.
            position = cycle_mod(-int64_t{position}, limit);
            write_u32(rdram, speed_at, U32(low32(-int64_t{speed})));
        } else {
            position = cycle_mod(position, limit);  // the repeated addition's result
        }
    }
    write_u32(rdram, position_at, U32(position));
    return false;
}

bool count_life_down(uint8_t* rdram, vaddr life_at, int32_t ticks) {
    // A life of exactly 0 still counts as alive: 2 less 2 ticks gives 0 and false, the next 2
    // ticks give -2 and true.
    const auto life = static_cast<int16_t>(read_s16(rdram, life_at) - ticks);
    write_u16(rdram, life_at, static_cast<uint16_t>(life));
    return life < 0;
}

uint32_t sprite_frame_count(uint8_t* rdram, uint32_t sprite) {
    return read_u8(rdram, effect_data::effect_sprites + effect_data::sprite_size * sprite + effect_data::sprite_frames);
}

void fade_level(uint8_t* rdram, vaddr level_at, int32_t life, int16_t start, int16_t factor) {
    if (life >= start) return;
    // With start 16 and factor 16, life 10 gives 160: a level of 200 drops to 160, a level of 100
    // stays.
    const int32_t value = low32(int64_t{life} * factor);
    if (value < read_u8(rdram, level_at)) write_u8(rdram, level_at, static_cast<uint8_t>(value));
}

float byte_angle_cos(uint8_t* rdram, recomp_context* ctx, uint32_t angle) {
    fn::cos_byte_angle(rdram, ctx, angle & 0xFF);
    return ctx->f0.fl;
}

void alloc_light_arrays(uint8_t* rdram, recomp_context* ctx, vaddr arrays, vaddr state_at, uint32_t count) {
    if (count == 0) return;
    // The index is inclusive, and the second test keeps the writes inside the four words. Words of
    // viewports past it stay untouched.
    for (int32_t v = 0; v <= last_view(rdram) && v < 4; v++) {
        write_u32(rdram, arrays + 4 * U32(v), U32(fn::light_array_alloc(rdram, ctx, count)));
    }
    write_u32(rdram, state_at, U32(fn::light_state_alloc(rdram, ctx)));
}

void release_light_arrays(uint8_t* rdram, recomp_context* ctx, vaddr arrays, vaddr state_at) {
    for (int32_t v = 0; v <= last_view(rdram) && v < 4; v++) {
        const vaddr array = read_u32(rdram, arrays + 4 * U32(v));
        // A word of 0 is skipped, so an effect that allocated nothing must hold 0 here. The words
        // are not cleared afterwards.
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

bool owner_matches(uint8_t* rdram, vaddr owner_at, vaddr id_at, vaddr data) {
    return read_u32(rdram, owner_at) == read_u32(rdram, data) || read_u8(rdram, id_at) == read_u8(rdram, data + 4);
}

} // namespace game::effect_kit

namespace game::effect_kit {

vaddr quad_vertex_block(uint8_t* rdram, recomp_context* ctx, vaddr sprite, int16_t view) {
    StackFrame frame(rdram, ctx, 8);
    const vaddr result = frame.at(0), fresh = frame.at(4);
    fn::frame_scratch_get(rdram, ctx, into(sprite + sprite_effect::scratch), static_cast<uint32_t>(int32_t{view}), 64u,
                          into(result), into(fresh));
    const vaddr half = read_u32(rdram, result);
    if (half == 0) return 0;
    if (read_u8(rdram, fresh) != 0) {
        const vaddr block = read_u32(rdram, sprite + sprite_effect::scratch + 4 * static_cast<uint32_t>(view));
        // put_quad_corners rewrites only position and flag, so the rest of each vertex has to come
        // from this copy. With both 64-byte halves filled, either can be handed out later.
        fn::memcpy(rdram, ctx, into(block), ptr(sprite + sprite_effect::quad), 64u);
        fn::memcpy(rdram, ctx, into(block + 64), ptr(sprite + sprite_effect::quad), 64u);
    }
    return half;
}

SlopeLeg along_slope(float d, float slope) {
    // Without this test 0 / √0 would give NaN. For d = 3 and slope 4/3, e is 4 and k is 0.6:
    // offset 1.8 and rise 2.4, again 3 long.
    if (d == 0.0f) return {0.0f, 0.0f};
    const float e = d * slope;
    const float k = std::fabs(d) / std::sqrt(d * d + e * e);
    return {d * k, k * e};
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

namespace game::effect_kit {

namespace {
constexpr vaddr sprite_tlut_mode = 0x800D2C9C;  // 0x8000 after a palette texture
} // namespace

vaddr emit_quad_look(uint8_t* rdram, recomp_context* ctx, vaddr dl, const QuadLook& look) {
    StackFrame frame(rdram, ctx, 24);
    const vaddr sync = frame.at(0), prim = frame.at(8), env = frame.at(16);
    // One flag byte is passed by address to the setters from the texture on, so they share its
    // state.
    write_u8(rdram, sync, 1);
    // The second colour is white with the alpha level as its alpha.
    const auto colour_by_mode = [&](const auto& routine, vaddr out, uint32_t mode) {
        routine(rdram, ctx, into(out), into(out + 2), into(out + 4), into(out + 6),
                uint32_t{read_u8(rdram, look.colour)}, uint32_t{read_u8(rdram, look.colour + 1)},
                uint32_t{read_u8(rdram, look.colour + 2)}, uint32_t{read_u8(rdram, look.colour + 3)}, 255u, 255u, 255u,
                look.alpha_level, look.grey_level, mode);
    };
    colour_by_mode(fn::func_151441A4, prim, look.prim_mode);
    colour_by_mode(fn::func_151442FC, env, look.env_mode);
    const auto word = [&](vaddr at) { return static_cast<uint32_t>(int32_t{read_s16(rdram, at)}); };

    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), look.geometry, 0x600u));
    uint32_t high = look.other_high;
    if (look.sprite != sprite_effect::untextured) {
        dl = U32(fn::rs_set_texture(rdram, ctx, into(dl),
                                    ptr(effect_data::effect_sprites + effect_data::sprite_size * look.sprite),
                                    static_cast<uint32_t>(look.frame_position), look.texture_parameter, 0u, 0u,
                                    uint32_t{look.sprite}, 0u, nullptr, into(sync), look.load_mode));
        // Read after rs_set_texture, since the word tells the palette state of the texture set
        // last.
        high |= read_u32(rdram, sprite_tlut_mode);
    }
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), word(env), word(env + 2), word(env + 4), word(env + 6),
                                  into(sync)));
    dl = U32(fn::rs_set_prim_color(rdram, ctx, into(dl), look.prim_min_level, 0u, word(prim), word(prim + 2),
                                   word(prim + 4), word(prim + 6), into(sync)));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), look.combiner, into(sync)));
    // Each table entry is two words, merged into the low word of the other modes.
    const vaddr mode = effect_data::effect_render_modes + 8 * look.render_mode;
    return U32(fn::rs_set_othermode(rdram, ctx, into(dl), high, read_u32(rdram, mode) | read_u32(rdram, mode + 4),
                                    into(sync)));
}

} // namespace game::effect_kit
