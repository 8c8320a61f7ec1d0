/*
 * Sends lights gliding in straight lines between two edges of an area, with each light kept at the
 * height of the floor beneath it. The emitter's update turns a randomised rate into credit and
 * calls launch while that credit lasts. launch picks a point on both edges, creates a light and
 * copies a motion block into its controller. From then on floor_light_slide works from that
 * controller alone and returns 0 in r2 once the travel time has run out.
 */
#include <cmath>

#include "emitter_kit.h"
#include "game/lights/light_controllers.h"
#include "game/hud/floor_contact.h"
#include "game/kernel/standard_library.h"

namespace game {

namespace {

namespace fl = floor_light_emitter;
namespace fs = floor_slide;
using namespace block3_emitters;

constexpr vaddr contact_start_height = 0x800A1460;  // float, game data
constexpr uint32_t controller_light = 0x14, light_x = 0x0E, light_y = 0x10, light_z = 0x12;

// Truncates toward zero and keeps the low 16 bits, so -3.7 becomes -3 and is stored as 0xFFFD.
uint16_t coord(float f) { return static_cast<uint16_t>(trunc_w_s(f)); }

void launch(uint8_t* rdram, recomp_context* ctx, vaddr o, vaddr block, vaddr light_tpl, vaddr light_pos) {
    const vaddr p = o + 0x28;
    const float s = draw_unit(rdram, ctx) * load(rdram, o, fl::speed_spread) + load(rdram, o, fl::speed);
    // The travel time below is length / s, so a zero speed has to leave before that division.
    if (s == 0.0f) return;
    const float u1 = draw_unit(rdram, ctx);
    // One draw scales both x and z, which keeps the point on its edge: start 10, extent 40 and a
    // draw of 0.25 give 20.
    const float ax = read_f32(rdram, p + 0x00) + u1 * read_f32(rdram, p + 0x10);
    const float az = read_f32(rdram, p + 0x04) + u1 * read_f32(rdram, p + 0x14);
    const float u2 = draw_unit(rdram, ctx);
    const float bx = read_f32(rdram, p + 0x08) + u2 * read_f32(rdram, p + 0x18);
    const float bz = read_f32(rdram, p + 0x0C) + u2 * read_f32(rdram, p + 0x1C);
    const float dx = bx - ax, dz = bz - az;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length == 0.0f) return;
    // The light runs from b to a unless an odd draw swaps the ends. With a = (0, 0), b = (30, 40)
    // and s = 5, length is 50, the velocity is (-3, -4) and the time is 10.
    float x = bx, z = bz, vx = -dx / length * s, vz = -dz / length * s;
    if (draw_u32(rdram, ctx) & 1) {
        x = ax;
        z = az;
        vx = dx / length * s;
        vz = dz / length * s;
    }
    const float y = read_f32(rdram, p + 0x20);
    const Block b(rdram, block, fs::block_size);
    b.f(0x00, x).f(0x04, z).f(0x08, vx).f(0x0C, vz).f(0x10, y).f(0x14, read_f32(rdram, p + 0x24)).f(0x18, length / s);
    b.f(0x1C, f32(rdram, contact_start_height));
    const Block l(rdram, light_tpl, 8);
    l.u8(0, 2).u8(1, 19).u16(2, 300).u8(4, 0);
    write_u32(rdram, light_pos, static_cast<uint32_t>(trunc_w_s(x)));
    write_u32(rdram, light_pos + 4, static_cast<uint32_t>(trunc_w_s(y)));
    write_u32(rdram, light_pos + 8, static_cast<uint32_t>(trunc_w_s(z)));
    const vaddr controller = U32(fn::light_at_position(rdram, ctx, ptr(light_tpl), ptr(light_pos),
                                                       uint32_t{read_u8(rdram, p + 0x3F)},
                                                       uint32_t{read_u8(rdram, p + 0x3C)},
                                                       uint32_t{read_u8(rdram, p + 0x3D)},
                                                       uint32_t{read_u8(rdram, p + 0x3E)}, 255u, 0u, fs::block_size,
                                                       tag_of(rdram, o), group_of(rdram, o)));
    // The block goes just past the light pointer at 0x14. A zero controller leaves nothing to copy
    // into, and the launch is dropped.
    if (controller != 0) fn::memcpy(rdram, ctx, into(controller + 0x18), ptr(block), fs::block_size);
}

} // namespace

RECOMP_FUNC void floor_light_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const float rate = load(rdram, o, fl::rate) + draw_unit(rdram, ctx) * load(rdram, o, fl::rate_spread);
    if (!gain(rdram, o + fl::credit.offset, rate)) return;
    StackFrame frame(rdram, ctx, fs::block_size + 8 + 12);
    do {
        launch(rdram, ctx, o, frame.at(0), frame.at(fs::block_size), frame.at(fs::block_size + 8));
    } while (spend(rdram, o + fl::credit.offset));
}

RECOMP_FUNC void floor_light_slide(uint8_t* rdram, recomp_context* ctx) {
    const vaddr q = U32(ctx->r4);
    const vaddr light = read_u32(rdram, q + controller_light);
    const float f = frame_time(rdram);
    const float x = load(rdram, q, fs::x) + load(rdram, q, fs::vx) * f;
    const float z = load(rdram, q, fs::z) + load(rdram, q, fs::vz) * f;
    store(rdram, q, fs::x, x);
    store(rdram, q, fs::z, z);
    write_u16(rdram, light + light_x, coord(x));
    write_u16(rdram, light + light_z, coord(z));
    StackFrame frame(rdram, ctx, 16);
    const float y = load(rdram, q, fs::y);
    // The probe uses the stored start height each time, not the last floor height found, so one
    // low or high spot does not shift later probes.
    write_vec3(rdram, frame.at(0), {x, y, z});
    const bool found = U32(fn::floor_find_cached(rdram, ctx, ptr(frame.at(0)), 0u, load(rdram, q, fs::lowest), into(q + fs::contact))) != 0;
    // Over a gap the light keeps its start height.
    write_u16(rdram, light + light_y, coord(found ? read_f32(rdram, q + fs::contact) : y));
    const float left = load(rdram, q, fs::time) - f;
    store(rdram, q, fs::time, left);
    ctx->r2 = left > 0.0f ? 1 : 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(floor_light_emitter_update, 0x150EAB10, 0),
    GAME_FUNC(floor_light_slide, 0x150EAE24, 0),
};
} // namespace

extern const FunctionTable floor_light_functions = functions;

} // namespace game
