/*
 * Emits small drops around a point on a surface, and separately sets off a burst of lit pieces
 * from an object. The emitter update keeps a fractional debt of drops and requests one ring spawn
 * for each whole drop, passing its surface and tag along. The drop spawn works from its own call
 * arguments, draws a launch direction and speed, and builds a 56-byte template on the console
 * stack. The piece burst shares no state with the drops; it fills a descriptor from the object's
 * position and size.
 */
#include "game/type_effects/surface_drops.h"

#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/angles.h"
#include "game/modes/sprite_objects.h"
#include "game/attach_effects/spawn_patterns.h"

namespace game {

namespace {

namespace se = surface_drop_emitter;
namespace sd = surface_drop_data;

constexpr vaddr frame_time = 0x800BE9A4;
constexpr uint32_t template_size = 56, burst_size = 116;
// One past the last byte read from each structure, so a single range check at the top of a
// function covers its later reads.
constexpr uint32_t emitter_end = 0x3C, object_end = 0x6C;

float table_angle(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::cos_byte_angle(rdram, ctx, a & 0xFF);
    return ctx->f0.fl;
}

// The low 8 bits of a coordinate's 8.8 fixed-point form.
uint8_t fraction(float v) { return static_cast<uint8_t>(trunc_w_s(v * 256.0f)); }

} // namespace

RECOMP_FUNC void surface_drop_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    if (!in_ram(e, emitter_end)) return;
    // With 0.8 owed and 1.3 added this frame the debt is 2.1, so two drops are requested and 0.1
    // is kept.
    float owed = load(rdram, e, se::owed) + read_f32(rdram, sd::rate) * read_f32(rdram, frame_time);
    const Vec3 p = read_vec3(rdram, e + se::position.offset);
    const uint32_t tag = read_u8(rdram, e + 0x0C);
    while (owed > 1.0f) {
        // The ring's radius is drawn anew for each drop, from 15 up to 40.
        const float radius = 15.0f + 25.0f * draw_unit(rdram, ctx);
        fn::ring_spawn_callback(rdram, ctx, p.x, p.y, p.z, radius, 0u, 255u, 5u, uint32_t{sd::ring_kind},
                                uint32_t{load(rdram, e, se::surface)}, 0.0f, 0u, tag);
        owed -= 1.0f;
    }
    store(rdram, e, se::owed, owed);
}

RECOMP_FUNC void surface_drop_spawn(uint8_t* rdram, recomp_context* ctx) {
    // Arguments are fetched before anything else because later calls reuse the argument registers,
    // and those past the fourth word lie on the caller's stack.
    const Vec3 p{arg_float(rdram, ctx, 2), arg_float(rdram, ctx, 3), arg_float(rdram, ctx, 4)};
    const uint32_t a = arg_word(rdram, ctx, 8) & 0xFF, surface = arg_word(rdram, ctx, 11);
    const uint32_t tag = arg_word(rdram, ctx, 14) & 0xFF;
    // r2 carries the return value, so a drop refused for its surface reports 1 as well, before any
    // random number is drawn.
    ctx->r2 = 1;
    // Only the two surfaces the emitter knows have a drop picture.
    if (surface > 1) return;
    // A draw of -63 becomes 193 after the mask, one step short of a quarter turn back. The lookups
    // below split the speed into a vertical part and a horizontal part, which a then divides
    // between x and z.
    const uint32_t pitch = U32(draw_range(rdram, ctx, -63, 14)) & 0xFF;
    const float sp = table_angle(rdram, ctx, pitch), cp = table_angle(rdram, ctx, pitch - 64);
    const float sa = table_angle(rdram, ctx, a), ca = table_angle(rdram, ctx, a - 64);
    const float v = draw_unit(rdram, ctx) * read_f32(rdram, sd::speed_range) + read_f32(rdram, sd::speed_base);
    const int32_t gravity = draw_range(rdram, ctx, -130, 40);
    const int32_t fade = draw_range(rdram, ctx, 6, 2);
    const int32_t size = draw_range(rdram, ctx, 250, 450);
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr t = frame.at(0x18);
    for (uint32_t i = 0; i < template_size; i += 4) write_u32(rdram, t + i, 0);
    write_u32(rdram, t + 0x00, sd::sprites[surface]);
    write_u16(rdram, t + 0x10, static_cast<uint16_t>(trunc_w_s(p.x)));
    write_u16(rdram, t + 0x12, static_cast<uint16_t>(trunc_w_s(p.y)));
    write_u16(rdram, t + 0x14, static_cast<uint16_t>(trunc_w_s(p.z)));
    write_u16(rdram, t + 0x16, static_cast<uint16_t>(trunc_w_s(v * sp * ca)));
    write_u16(rdram, t + 0x18, static_cast<uint16_t>(trunc_w_s(v * sp * sa)));
    write_u8(rdram, t + 0x1C, fraction(p.x));
    write_u8(rdram, t + 0x1D, fraction(p.z));
    write_u8(rdram, t + 0x1E, fraction(p.y));
    write_u8(rdram, t + 0x1F, 0xFF);
    write_u16(rdram, t + 0x20, static_cast<uint16_t>(trunc_w_s(-v * cp)));
    write_u16(rdram, t + 0x22, static_cast<uint16_t>(gravity));
    write_u16(rdram, t + 0x24, static_cast<uint16_t>(size));
    // Both dimensions take the same draw, so the picture keeps its proportions.
    write_u16(rdram, t + 0x26, static_cast<uint16_t>(size));
    write_u16(rdram, t + 0x28, 200);
    write_u8(rdram, t + 0x2A, static_cast<uint8_t>(fade));
    const uint8_t grey = read_u8(rdram, sd::greys + surface);
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, t + 0x2C + i, grey);
    write_u8(rdram, t + 0x2F, 255);
    fn::object_create_from_template56(rdram, ctx, ptr(t), 0u, 0u, 0xFFFFFFFFu, tag, 1u);
    // The create call leaves its own result in r2, so the 1 has to be set again. The caller gets 1
    // even when no object was made.
    ctx->r2 = 1;
}

RECOMP_FUNC void object_lit_piece_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    if (!in_ram(o, object_end)) return;
    Vec3 origin = read_vec3(rdram, o + 0x40);
    // The offset at 0x4C counts only when this flag bit is set; otherwise the burst starts at the
    // position itself.
    if ((read_u32(rdram, o + 0x68) & 0x1000) != 0) {
        const Vec3 off = read_vec3(rdram, o + 0x4C);
        origin = {origin.x + off.x, origin.y + off.y, origin.z + off.z};
    }
    // The mean of the object's two scale values sizes the pieces: 2 and 4 give 3. The third size
    // word is copied below without scaling.
    const float m = (read_f32(rdram, o + 0x38) + read_f32(rdram, o + 0x3C)) * 0.5f;
    StackFrame frame(rdram, ctx, 0x90);
    const vaddr d = frame.at(0x18);
    for (uint32_t i = 0; i < burst_size; i += 4) write_u32(rdram, d + i, 0);
    write_u32(rdram, d + 0x00, 8);
    write_u32(rdram, d + 0x04, 6);
    write_vec3(rdram, d + 0x08, origin);
    write_f32(rdram, d + 0x14, m * read_f32(rdram, sd::piece_sizes));
    write_f32(rdram, d + 0x18, m * read_f32(rdram, sd::piece_sizes + 4));
    write_u32(rdram, d + 0x1C, read_u32(rdram, sd::piece_sizes + 8));
    write_f32(rdram, d + 0x24, 8.0f);
    write_f32(rdram, d + 0x28, 10.0f);
    const int16_t halves[] = {0, 255, -64, 86};
    for (uint32_t i = 0; i < 4; i++) write_u16(rdram, d + 0x2C + 2 * i, static_cast<uint16_t>(halves[i]));
    write_u32(rdram, d + 0x34, 3);
    write_u32(rdram, d + 0x38, 1);
    write_u16(rdram, d + 0x3C, 17);
    write_u16(rdram, d + 0x3E, 18);
    write_u16(rdram, d + 0x40, 1);
    constexpr uint8_t bytes[] = {4,   2,   3,   255, 200, 200, 255, 0,   55,  55,  0,   255, 255,
                                 255, 255, 0,   0,   0,   0,   255, 0,   1,   36};
    // These 23 bytes fill 0x42 to 0x58, and 0x59 to 0x5B stay 0 from the clearing loop before the
    // next word at 0x5C.
    for (uint32_t i = 0; i < sizeof bytes; i++) write_u8(rdram, d + 0x42 + i, bytes[i]);
    write_u32(rdram, d + 0x5C, 0x00200005);
    write_u32(rdram, d + 0x60, 0x00060600);
    write_u16(rdram, d + 0x64, 7);
    write_u16(rdram, d + 0x66, 36);
    write_u16(rdram, d + 0x68, 1);
    write_f32(rdram, d + 0x6C, 1.0f);
    write_u8(rdram, d + 0x70, 0xFF);
    write_u8(rdram, d + 0x72, 255);
    write_u8(rdram, d + 0x73, 255);
    fn::lit_piece_burst(rdram, ctx, ptr(d), uint32_t{read_u8(rdram, o + 0x0C)}, uint32_t{read_u8(rdram, o + 0x01)});
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(surface_drop_emitter_update, 0x151A0AF8, 276),
    GAME_FUNC(surface_drop_spawn, 0x151A0C0C, 564),
    GAME_FUNC(object_lit_piece_burst, 0x151A2F0C, 580),
};
} // namespace

extern const FunctionTable surface_drop_functions = functions;

} // namespace game
