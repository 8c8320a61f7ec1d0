// Swaying billboards: two phase angles sway the object, and each view gets
// an upright quad across its line of sight, built in this frame's half of a
// per-view scratch slot (the other half keeps the last frame's for drawing).
#include "game/scripting/billboards.h"

#include "game/frame.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/gfx/matrix.h"
#include "game/hud/trig.h"
#include "game/behaviours/common/matrix_builders.h"

namespace game {

using namespace billboards;

namespace {

// The sway offsets sit 8 bytes apart (0x20 and 0x28), the phases 4 apart (0x178 and 0x17C). The
// base is three floats from 0x34, and scratch_slots holds one word per view.
constexpr uint32_t sway = 0x20, half_width = 0x2C, height = 0x30, base = 0x34, vertex_template = 0xC0,
                   scratch_slots = 0x100, placement = 0x160, phases = 0x178;

// The placement's matrix fields in the order the matrix routine takes them.
constexpr uint32_t placement_fields[8] = {0x18, 0x1C, 0x20, 0x24, 0x28, 0x38, 0x3C, 0x40};

// Truncates towards zero and keeps the low 16 bits, so -3.7 becomes 0xFFFD, the signed halfword a
// vertex coordinate needs.
uint32_t truncated16(float v) { return static_cast<uint16_t>(trunc_w_s(v)); }

} // namespace

RECOMP_FUNC void sway_offsets_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const float t = read_f32(rdram, frame_time);
    for (uint32_t k = 0; k < 2; k++) {
        const vaddr phase = o + phases + 4 * k;
        const float moved = read_f32(rdram, phase) + read_f32(rdram, sway_rates + 4 * k) * t;
        write_f32(rdram, phase, fn::wrap_angle_360(rdram, ctx, moved));
    }
    // Reads back the wrapped phases stored above. The second offset goes to 0x28, so the word at
    // 0x24 between the two is left alone.
    for (uint32_t k = 0; k < 2; k++) {
        const float s = fn::sinf(rdram, ctx, read_f32(rdram, o + phases + 4 * k));
        write_f32(rdram, o + sway + 8 * k, s * read_f32(rdram, sway_sizes + 4 * k));
    }
    ctx->r2 = 1;
}

// contract: 1 word -> v0
RECOMP_FUNC void object_callback_true(uint8_t*, recomp_context* ctx) { ctx->r2 = 1; }

namespace {

// Gives the address of the view's quad, or 0 when the view is out of range, the scratch has no
// usable block or the placement lies outside RAM.
vaddr quad_vertices(uint8_t* rdram, recomp_context* ctx, vaddr o, int32_t n) {
    if (n < 0 || U32(n) >= view_count) return 0;
    // The called routines return results through guest addresses, so these locals live on the
    // guest stack: two words, a 64-byte matrix at 8 and three floats at 72.
    StackFrame frame(rdram, ctx, 8 + 64 + 16);
    const vaddr q_at = frame.at(0), fresh_at = frame.at(4), matrix = frame.at(8), point = frame.at(72);
    // Cleared first, so that a call which stores nothing is seen as no quad and not fresh.
    write_u32(rdram, q_at, 0);
    write_u8(rdram, fresh_at, 0);
    fn::frame_scratch_get(rdram, ctx, into(o + scratch_slots), U32(n), quad_bytes, into(q_at), into(fresh_at));
    const vaddr q = read_u32(rdram, q_at);
    if (q == 0 || !in_ram(q, quad_bytes)) return 0;
    // A new slot gets the template's coordinates and colours in both halves.
    const vaddr slot_block = read_u32(rdram, o + scratch_slots + 4 * U32(n));
    // Both halves need the fill because the writes below touch only the first 8 bytes of each
    // vertex in one half. The remaining bytes come from the template alone.
    if (read_u8(rdram, fresh_at) != 0 && in_ram(slot_block, 2 * quad_bytes)) {
        for (uint32_t k = 0; k < quad_bytes; k++) {
            const uint8_t v = read_u8(rdram, o + vertex_template + k);
            write_u8(rdram, slot_block + k, v);
            write_u8(rdram, slot_block + quad_bytes + k, v);
        }
    }
    const vaddr p = read_u32(rdram, o + placement);
    // 0x44 covers the last placement field read, the float at 0x40.
    if (!in_ram(p, 0x44)) return 0;
    const auto field = [&](uint32_t k) { return read_f32(rdram, p + placement_fields[k]); };
    fn::rotation_from_angles_wrap(rdram, ctx, into(matrix), field(0), field(1), field(2), field(3), field(4), field(5),
                                  field(6), field(7));
    fn::mtx_xform_point(rdram, ctx, ptr(matrix), read_f32(rdram, o + base), read_f32(rdram, o + base + 4),
                        read_f32(rdram, o + base + 8), into(point), into(point + 4), into(point + 8));
    const float px = read_f32(rdram, point), py = read_f32(rdram, point + 4), pz = read_f32(rdram, point + 8);
    const float w = read_f32(rdram, o + half_width), h = read_f32(rdram, o + height);
    // Half the width along the view's horizontal axis. With cosine 1, sine 0, w 10 and h 40, a
    // point at (100, 0, 50) gives x of 110 and 90, y of 0 and 40, and z of 50 throughout.
    const float a = read_f32(rdram, view_yaw_cos + 4 * U32(n)) * w, b = read_f32(rdram, view_yaw_sin + 4 * U32(n)) * w;
    const float corners[4][3] = {{px + a, py, pz - b}, {px - a, py, pz + b}, {px - a, py + h, pz + b}, {px + a, py + h, pz - b}};
    for (uint32_t v = 0; v < 4; v++) {
        const vaddr at_v = q + v * dl_vertex::size;
        for (uint32_t k = 0; k < 3; k++) write_u16(rdram, at_v + 2 * k, static_cast<uint16_t>(truncated16(corners[v][k])));
        write_u16(rdram, at_v + 6, 0);
    }
    return q;
}

} // namespace

RECOMP_FUNC void billboard_quad_vertices(uint8_t* rdram, recomp_context* ctx) {
    // The view number is narrowed to a signed halfword, so 0xFFFF arrives as -1 and gives 0.
    ctx->r2 = quad_vertices(rdram, ctx, U32(ctx->r4), static_cast<int16_t>(U32(ctx->r5)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(sway_offsets_update, 0x150AE2A0, 0),
    GAME_FUNC(object_callback_true, 0x150AE35C, 0),
    GAME_FUNC(billboard_quad_vertices, 0x150AE36C, 0),
};
} // namespace

extern const FunctionTable billboard_functions = functions;

} // namespace game
