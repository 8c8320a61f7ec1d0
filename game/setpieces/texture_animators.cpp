/*
 * Animates the texture coordinates of an object's vertices, carrying them round an ellipse or
 * rotating them about a centre. The first run copies the model's coordinates into a level block;
 * later runs work from that copy and write to the vertex buffer in use, so rounding does not build
 * up in the coordinates. The two routines use the same fields differently: for the circle, state
 * points at a small block and angle is an integer accumulator, while for the spin, state is the
 * copy itself and angle is a float. An object must not switch routines with these fields set.
 */
#include "game/setpieces/texture_animators.h"

#include <bit>

#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/kernel/heap.h"
#include "game/setpieces/external_routines.h"
#include "game/setpieces/handler_fields.h"
#include "game/setpieces/texture_frames.h"
#include "game/hud/angles.h"
#include "game/hud/projection.h"

namespace game {

namespace {

namespace ta = texture_animator;
namespace at = setpiece_at;

// In an N64 vertex, x, y and z are 16-bit values at offsets 0, 2 and 4, and s and t are at 8 and
// 10.
constexpr uint32_t vertex_bytes = 16;
constexpr vaddr frame_parity = 0x800BE9C0;

// An object has two vertex buffers; a nonzero parity byte selects the second.
vaddr this_frames_buffer(uint8_t* rdram, vaddr object) {
    return read_u32(rdram, object + dbobj::vertex_buffers + 4 * (read_u8(rdram, frame_parity) != 0 ? 1 : 0));
}

// The model's (s, t) of each vertex, less `offset`, in a new level block.
vaddr base_list(uint8_t* rdram, recomp_context* ctx, vaddr object, int16_t offset) {
    const uint32_t n = read_u16(rdram, object + dbobj::vertex_count);
    // Four bytes per vertex: s, then t.
    const vaddr list = heap::alloc(rdram, ctx, {4 * n, heap::Owner::level});
    if (list == 0) return 0;
    const vaddr model = read_u32(rdram, object + dbobj::source_vertices);
    for (uint32_t i = 0; i < n; i++) {
        const vaddr v = model + vertex_bytes * i;
        write_u16(rdram, list + 4 * i, static_cast<uint16_t>(read_s16(rdram, v + 8) - offset));
        write_u16(rdram, list + 4 * i + 2, static_cast<uint16_t>(read_s16(rdram, v + 10) - offset));
    }
    return list;
}

} // namespace

RECOMP_FUNC void texture_circle_scroll_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    vaddr state = read_u32(rdram, object + ta::state);
    if (state == 0) {
        state = heap::alloc(rdram, ctx, {ta::circle_state_size, heap::Owner::level});
        if (state == 0) return;
        write_u32(rdram, state + ta::circle_cache, 0);
        write_u32(rdram, state + ta::circle_frames, 0);
        // If this copy cannot be made the field stays 0. The state block exists by then, so the
        // copy is not tried again; the scroll is skipped while the texture frames still advance.
        write_u32(rdram, state + ta::circle_base, base_list(rdram, ctx, object, 0));
        write_u32(rdram, object + ta::state, state);
    }
    // The low 12 bits are the s radius, the next 12 the t radius and the top byte the angle speed.
    // 0x10020040 means radii of 64 and 32 and a speed of 16.
    const uint32_t word = read_u32(rdram, object + dbobj::routine_params);
    const uint32_t accumulator = read_u32(rdram, object + ta::angle);
    // Sixteen accumulator units make one of 256 angle steps, so a speed of 16 takes 256 ticks for
    // a full turn.
    const uint32_t a = (accumulator >> 4) & 0xFF;
    fn::byte_angle_sinf(rdram, ctx, a);
    // Both routines return in f0, so the sine must be saved before the cosine is asked for.
    const float sn = ctx->f0.fl;
    fn::byte_angle_cosf(rdram, ctx, a);
    const float cs = ctx->f0.fl;
    write_u32(rdram, object + ta::angle, accumulator + (word >> 24) * U32(read_s32(rdram, at::frame_ticks)));
    const int16_t so = static_cast<int16_t>(setpieces::trunc(static_cast<float>(word & 0xFFF) * cs));
    const int16_t to = static_cast<int16_t>(setpieces::trunc(static_cast<float>((word >> 12) & 0xFFF) * sn));

    const uint32_t n = read_u16(rdram, object + dbobj::vertex_count);
    const vaddr out = this_frames_buffer(rdram, object), base = read_u32(rdram, state + ta::circle_base);
    if (base != 0 && in_ram(out, n * vertex_bytes)) {
        for (uint32_t i = 0; i < n; i++) {
            write_u16(rdram, out + vertex_bytes * i + 8, static_cast<uint16_t>(read_s16(rdram, base + 4 * i) + so));
            write_u16(rdram, out + vertex_bytes * i + 10, static_cast<uint16_t>(read_s16(rdram, base + 4 * i + 2) + to));
        }
    }
    fn::dbobj_texture_frames_step(rdram, ctx, ptr(object), into(state + ta::circle_cache), into(state + ta::circle_frames));
}

RECOMP_FUNC void texture_spin_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint32_t n = read_u16(rdram, object + dbobj::vertex_count);
    vaddr base = read_u32(rdram, object + ta::state);
    if (base == 0) {
        // Taking the centre off the coordinates makes the rotation turn about it instead of about
        // (0, 0).
        base = base_list(rdram, ctx, object, ta::spin_centre);
        if (base == 0) return;
        write_u32(rdram, object + ta::state, base);
        const vaddr model = read_u32(rdram, object + dbobj::source_vertices);
        // Positions are placed once, as model plus object position, and in both buffers, because
        // the frames after this choose between them.
        for (uint32_t b = 0; b < 2; b++) {
            const vaddr out = read_u32(rdram, object + dbobj::vertex_buffers + 4 * b);
            if (!in_ram(out, n * vertex_bytes)) continue;
            for (uint32_t i = 0; i < n; i++) {
                for (uint32_t k = 0; k < 3; k++) {
                    const int32_t v = read_s16(rdram, model + vertex_bytes * i + 2 * k) +
                                      read_s16(rdram, object + dbobj::pos + 2 * k);
                    write_u16(rdram, out + vertex_bytes * i + 2 * k, static_cast<uint16_t>(v));
                }
            }
        }
    }
    const uint32_t word = read_u32(rdram, object + dbobj::routine_params);
    const double scale = std::bit_cast<double>(read_u64(rdram, ta::spin_rate_scale));
    // The low half of the word is a signed rate, so 0xFFFE turns backwards at 2 units. The product
    // is formed in double and narrowed afterwards.
    const float rate = static_cast<float>(static_cast<double>(static_cast<int16_t>(word)) * scale);
    const float angle = read_f32(rdram, object + ta::angle) + rate * static_cast<float>(read_s32(rdram, at::frame_ticks));
    // Stored before the buffer check, so the spin keeps time even when nothing can be drawn into.
    write_f32(rdram, object + ta::angle, angle);
    const vaddr out = this_frames_buffer(rdram, object);
    if (!in_ram(out, n * vertex_bytes)) return;
    fn::vtx2d_rotate(rdram, ctx, into(out), ptr(base), n, angle,
                     static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(word >> 24))), (word >> 16) & 0xFF);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(texture_circle_scroll_update, 0x1511D7BC, 552),
    GAME_FUNC(texture_spin_update, 0x1511D9E4, 480),
};
} // namespace

extern const FunctionTable texture_animator_functions = functions;

} // namespace game
