/*
 * Swings scenery with pairs of sine oscillators. The sprite and prop updates turn the two phases
 * in an object's oscillator block into tilts, store those and advance the phases by the frame
 * time. A prop's matrix is built separately from the stored tilts and its pivot, so it shows the
 * state left by the last prop update. The hanging light keeps no phases: it reads the tilts of the
 * object it follows, at the offsets the sprite update writes, and must run after that update to
 * match it.
 */
#include "game/behaviours/block3/room_scenery.h"
#include "game/frame.h"
#include "game/setpieces/handler_fields.h"
#include "game/tables.h"
#include "game/behaviours/common/angles.h"
#include "game/gfx/matrix.h"
#include "game/hud/trig.h"

namespace game {

namespace {

namespace sd = block3_scenery_data;

// The six-float oscillator block; a prop's block goes on with its pivot and tilts.
namespace sway {
constexpr uint32_t phase_a = 0x00, phase_b = 0x04, speed_a = 0x08, speed_b = 0x0C, amplitude_a = 0x10, amplitude_b = 0x14;
constexpr uint32_t pivot = 0x18, tilt_a = 0x24, tilt_b = 0x28;
} // namespace sway

constexpr uint32_t object_tilt_x = 0x20, object_tilt_z = 0x28, object_pivot = 0x38;
constexpr float light_drop = -495.0f;

struct Tilts {
    float a, b;
};

// The tilts from this frame's phases, then the phases advanced.
Tilts oscillate(uint8_t* rdram, recomp_context* ctx, vaddr block) {
    auto f = [&](uint32_t off) { return read_f32(rdram, block + off); };
    const Tilts t{fn::sinf(rdram, ctx, f(sway::phase_a)) * f(sway::amplitude_a),
                  fn::sinf(rdram, ctx, f(sway::phase_b)) * f(sway::amplitude_b)};
    const float dt = read_f32(rdram, sd::frame_time);
    // Wrapping keeps the phase small, so float precision does not fade over a long run: 350 plus a
    // step of 20 becomes 10.
    write_f32(rdram, block + sway::phase_a,
              fn::wrap_angle_360(rdram, ctx, f(sway::phase_a) + f(sway::speed_a) * dt));
    write_f32(rdram, block + sway::phase_b,
              fn::wrap_angle_360(rdram, ctx, f(sway::phase_b) + f(sway::speed_b) * dt));
    return t;
}

// The word at 0x50 shifts the block within the object; with zero there it starts at 0xF8, right
// behind the two matrices prop_sway_matrix fills.
vaddr prop_block(uint8_t* rdram, vaddr o) { return o + read_u32(rdram, o + 0x50) + 0xF8; }

// A float matrix turned by (x, 0, z) degrees and placed at the three floats at `from`.
void placed_rotation(uint8_t* rdram, recomp_context* ctx, vaddr m, float x, float z, vaddr from) {
    fn::mtx_from_angles(rdram, ctx, into(m), x, 0.0f, z);
    // Copying raw words into the fourth row moves the floats across bit for bit.
    for (uint32_t k = 0; k < 3; k++) write_u32(rdram, m + 0x30 + 4 * k, read_u32(rdram, from + 4 * k));
}

} // namespace

RECOMP_FUNC void sprite_sway_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const Tilts t = oscillate(rdram, ctx, o + 0x170);
    write_f32(rdram, o + object_tilt_x, t.a);
    write_f32(rdram, o + object_tilt_z, t.b);
    ctx->r2 = 1;
}

RECOMP_FUNC void prop_sway_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr block = prop_block(rdram, U32(ctx->r4));
    const Tilts t = oscillate(rdram, ctx, block);
    write_f32(rdram, block + sway::tilt_a, t.a);
    write_f32(rdram, block + sway::tilt_b, t.b);
    ctx->r2 = 1;
}

RECOMP_FUNC void prop_sway_matrix(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const vaddr block = prop_block(rdram, o);
    StackFrame frame(rdram, ctx, 64);
    const vaddr m = frame.at(0);
    placed_rotation(rdram, ctx, m, read_f32(rdram, block + sway::tilt_a), read_f32(rdram, block + sway::tilt_b),
                    block + sway::pivot);
    // The parity bit alternates between slots at 0x78 and 0xB8, so writing this frame's matrix
    // leaves the other one intact.
    fn::mtx_to_fixed(rdram, ctx, ptr(m), into(o + 0x78 + 64 * (read_u8(rdram, sd::frame_parity) & 1)));
    ctx->r2 = 1;
}

RECOMP_FUNC void hanging_light_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    const vaddr light = read_u32(rdram, controller + 0x14), followed = read_u32(rdram, controller + 0x18);
    StackFrame frame(rdram, ctx, 64 + 16);
    const vaddr m = frame.at(0), out = frame.at(64);
    // The light swings three times as far as the object tilts.
    placed_rotation(rdram, ctx, m, 3.0f * read_f32(rdram, followed + object_tilt_x),
                    3.0f * read_f32(rdram, followed + object_tilt_z), followed + object_pivot);
    // The light hangs 495 below the pivot. A tilt of 2 degrees about one axis becomes 6, moving it
    // about 52 units sideways.
    fn::mtx_xform_point(rdram, ctx, ptr(m), 0.0f, light_drop, 0.0f, into(out), into(out + 4), into(out + 8));
    for (uint32_t k = 0; k < 3; k++) {
        write_u16(rdram, light + 0x0E + 2 * k, static_cast<uint16_t>(setpieces::trunc(read_f32(rdram, out + 4 * k))));
    }
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(sprite_sway_update, 0x150F23E0, 0),
    GAME_FUNC(prop_sway_update, 0x150F2480, 0),
    GAME_FUNC(prop_sway_matrix, 0x150F2518, 0),
    GAME_FUNC(hanging_light_update, 0x150F25A0, 0),
};
} // namespace

extern const FunctionTable sway_functions = functions;

} // namespace game
