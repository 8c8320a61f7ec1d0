/*
 * Supplies the steps that lit effects share: finding a callback, emitting colours and render
 * state, advancing motion and building matrices. It keeps no state of its own; everything is read
 * from and written to game memory at addresses the caller gives. Routines that add to a display
 * list return its new end, which the caller must carry on from.
 */
#include "game/attach_effects/lit_kit.h"

#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/lit_effects.h"
#include "game/attach_effects/textured_quad.h"
#include "game/frame.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/gfx/matrix.h"
#include "game/behaviours/common/sprite_colours.h"

namespace game::lit_kit {

namespace mb = effect_motion_block;

// Only -1 stands for no callback and gives 0; other indexes must lie inside the table. Index 3
// reads the word at table + 12.
vaddr callback_at(uint8_t* rdram, vaddr table, int8_t index) {
    return index == -1 ? 0 : read_u32(rdram, table + 4 * static_cast<uint32_t>(int32_t{index}));
}

// Takes two colours of four bytes each and writes four 16-bit results, so out needs 8 bytes.
void blend(uint8_t* rdram, recomp_context* ctx, Blend which, vaddr out, vaddr first, vaddr second, uint32_t level,
           int32_t mode) {
    auto byte = [&](vaddr at) { return uint32_t{read_u8(rdram, at)}; };
    const auto run = [&](const auto& routine) {
        routine(rdram, ctx, into(out), into(out + 2), into(out + 4), into(out + 6), byte(first), byte(first + 1),
                byte(first + 2), byte(first + 3), byte(second), byte(second + 1), byte(second + 2), byte(second + 3),
                level, static_cast<uint32_t>(mode));
    };
    which == Blend::prim ? run(fn::func_151441A4) : run(fn::func_151442FC);
}

vaddr emit_draw_state(uint8_t* rdram, recomp_context* ctx, vaddr list, const DrawState& s, vaddr changed) {
    StackFrame frame(rdram, ctx, 16);
    const vaddr prim = frame.at(0), env = frame.at(8);
    auto colour = [&](vaddr at) { return static_cast<uint32_t>(int32_t{read_s16(rdram, at)}); };
    // Each call gets the list end returned by the one before; using an older value would overwrite
    // commands.
    list = U32(fn::rs_set_geometry_mode(rdram, ctx, into(list), s.geometry_set, s.geometry_clear));
    blend(rdram, ctx, Blend::prim, prim, s.first_colour, s.second_colour, 255, s.prim_mode);
    blend(rdram, ctx, Blend::env, env, s.first_colour, s.second_colour, 255, s.env_mode);
    list = U32(fn::rs_set_env_color(rdram, ctx, into(list), colour(env), colour(env + 2), colour(env + 4),
                                    colour(env + 6), into(changed)));
    list = U32(fn::rs_set_prim_color(rdram, ctx, into(list), 0u, 0u, colour(prim), colour(prim + 2), colour(prim + 4),
                                     colour(prim + 6), into(changed)));
    list = U32(fn::rs_set_combine(rdram, ctx, into(list), uint32_t{s.combine}, into(changed)));
    // Each render mode is a pair of words, 8 bytes apart, which are ORed into one: mode 2 reads
    // offsets 16 and 20.
    const vaddr pair = textured_quad_data::render_mode_pairs + 8 * s.render_mode;
    return U32(fn::rs_set_othermode(rdram, ctx, into(list), s.high | 0x00080000u | 0x2C00u,
                                    read_u32(rdram, pair) | read_u32(rdram, pair + 4), into(changed)));
}

// Drag and gravity count only when the moves flag is set as well; spin is independent.
void motion_step(uint8_t* rdram, vaddr block, vaddr position, uint8_t flags) {
    const float dt = read_f32(rdram, attach_at::frame_time);
    if (flags & mb::moves) {
        const Vec3 old = read_vec3(rdram, block + mb::velocity);
        Vec3 v = old;
        if (flags & mb::drags) {
            const float drag = load(rdram, block, mb::drag);
            // Drag is applied once per tick, so 0.9 over a 3-tick frame leaves 0.729 of the speed.
            // Vertical speed is not dragged.
            for (int32_t i = 0, ticks = read_s32(rdram, attach_at::frame_ticks); i < ticks; i++) {
                v.x *= drag;
                v.z *= drag;
            }
        }
        float g = 0.0f;
        if (flags & mb::falls) {
            g = load(rdram, block, mb::gravity);
            v.y += g * dt;
        }
        write_vec3(rdram, block + mb::velocity, v);
        const float recip = read_f32(rdram, attach_at::frame_time_inv);
        // Recovers the mean acceleration from the change in speed, which needs frame_time_inv to
        // be 1 / frame_time. Going from 10 to 8 in 0.5 gives -4, and the step is (10 - 1) * 0.5 =
        // 4.5, the average speed times the time.
        const float ax = (v.x - old.x) * recip, az = (v.z - old.z) * recip;
        const Vec3 p = read_vec3(rdram, position);
        write_vec3(rdram, position,
                   {p.x + (old.x + 0.5f * ax * dt) * dt, p.y + (old.y + 0.5f * g * dt) * dt,
                    p.z + (old.z + 0.5f * az * dt) * dt});
    }
    if (flags & mb::spins) {
        const Vec3 a = read_vec3(rdram, block + mb::angles), w = read_vec3(rdram, block + mb::spin);
        write_vec3(rdram, block + mb::angles, {a.x + w.x * dt, a.y + w.y * dt, a.z + w.z * dt});
    }
}

FloatMatrix posed(uint8_t* rdram, recomp_context* ctx, vaddr angles, const Vec3& position,
                  const float (&row_scale)[3]) {
    StackFrame frame(rdram, ctx, 64);
    const vaddr local = frame.at(0);
    fn::mtx_from_angles(rdram, ctx, into(local), read_f32(rdram, angles), read_f32(rdram, angles + 4),
                        read_f32(rdram, angles + 8));
    FloatMatrix m = read_float_matrix(rdram, local);
    m.at(3, 0) = position.x;
    m.at(3, 1) = position.y;
    m.at(3, 2) = position.z;
    // Row r carries the model's own axis r, so each factor stretches the model along that axis
    // before it is turned. Row 3, the position, is left out.
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) m.at(r, c) *= row_scale[r];
    }
    return m;
}

// The conversion routine works on addresses, so the matrix passes through a 64-byte stack slot
// first.
void to_fixed(uint8_t* rdram, recomp_context* ctx, const FloatMatrix& m, vaddr out) {
    StackFrame frame(rdram, ctx, 64);
    write_float_matrix(rdram, frame.at(0), m);
    fn::mtx_to_fixed(rdram, ctx, ptr(frame.at(0)), into(out));
}

} // namespace game::lit_kit
