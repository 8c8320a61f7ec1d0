/*
 * Builds the bursts, flashes and lights that go with lit pieces, mostly by filling a template in a
 * stack frame with fixed values and random draws and handing it to an effect call. The large and
 * small bursts share one routine, which follows the pieces with a flash and a light at the same
 * position. A per-character update fires small bursts at random until its character is gone.
 * Position, tag and group pass down unchanged through these calls.
 */
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/common/joints.h"
#include "game/effects/template_effects.h"
#include "game/lights/light_controllers.h"
#include "game/menus/flash_overlays.h"
#include "burst_records.h"

namespace game {

namespace {

using namespace block1_bursts;
namespace dd = death_effect_data;

// The two sizes of the lit piece burst; everything else is alike.
struct PieceBurst {
    // Each count, speed and pitch comes as a base followed by its range, and lit_pieces copies
    // both into the descriptor side by side.
    uint32_t count, count_range;
    float size;  // the large burst's size base comes from data too
    bool size_from_data;
    uint32_t floats;  // offset of the burst's floats from lit_piece_floats
    float speed, speed_range;
    int16_t pitch, pitch_range, life_range;
    uint8_t blue;
};

// The small burst reads three floats starting at 0x00 and the large one four starting at 0x0C, so
// the two sets sit back to back without overlapping.
constexpr PieceBurst small_burst{5, 5, 20.0f, false, 0x00, 39.0f, 35.0f, -31, 80, 30, 255};
// The 0.0f is never used, because size_from_data makes lit_pieces take the size from the first
// float. With blue at 180 the pieces' colour bytes lean towards yellow, where 255 leaves them
// white.
constexpr PieceBurst large_burst{13, 8, 0.0f, true, 0x0C, 152.0f, 100.0f, -20, 50, 15, 180};

void lit_pieces(uint8_t* rdram, recomp_context* ctx, const PieceBurst& kind) {
    // The arguments are copied out of the registers before any call, since calls reuse those
    // registers and all three values are needed again at the end.
    const vaddr position = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const auto k = [&](uint32_t i) { return dd::lit_piece_floats + kind.floats + 4 * i; };
    {
        StackFrame frame(rdram, ctx, 0x98);
        const Fill d(rdram, frame.at(0x18), 116);
        d.w(0x00, kind.count);
        d.w(0x04, kind.count_range);
        d.v3(0x08, read_vec3(rdram, position));
        if (kind.size_from_data) {
            // With the size in the data, the floats for 0x18 to 0x20 move up by one: k(1) to k(3)
            // here, k(0) to k(2) in the other branch.
            d.copy(0x14, k(0));
            d.copy(0x18, k(1));
            d.copy(0x1C, k(2));
            d.copy(0x20, k(3));
        } else {
            d.f(0x14, kind.size);
            d.copy(0x18, k(0));
            d.copy(0x1C, k(1));
            d.copy(0x20, k(2));
        }
        d.f(0x24, kind.speed);
        d.f(0x28, kind.speed_range);
        d.h(0x2C, 0);
        d.h(0x2E, 255);
        d.h(0x30, kind.pitch);
        d.h(0x32, kind.pitch_range);
        d.w(0x34, 3);
        d.w(0x38, 2);
        d.h(0x3C, 20);
        d.h(0x3E, kind.life_range);
        d.h(0x40, 1);
        d.bytes(0x42, {4, 2, 3, 255, 255, kind.blue, 255});
        d.bytes(0x4D, {255, 255, kind.blue, 255});
        d.bytes(0x55, {255, 0, 3, 36});
        d.w(0x5C, 0x00200005);
        d.w(0x60, 0x00060600);
        d.h(0x64, 8);
        d.h(0x66, 31);
        d.h(0x68, 1);
        d.f(0x6C, 1.0f);
        d.bytes(0x70, {255, 0, 255, 255});
        fn::lit_piece_burst(rdram, ctx, ptr(d.base), tag, group);
    }
    // The descriptor's frame has gone out of scope by now; the flash and the light each open their
    // own.
    fn::burst_flash_effect(rdram, ctx, ptr(position), tag, group);
    fn::burst_light(rdram, ctx, ptr(position), tag, group);
}

} // namespace

RECOMP_FUNC void char_lit_piece_burst(uint8_t* rdram, recomp_context* ctx) { lit_pieces(rdram, ctx, large_burst); }

RECOMP_FUNC void lit_piece_burst_small(uint8_t* rdram, recomp_context* ctx) { lit_pieces(rdram, ctx, small_burst); }

RECOMP_FUNC void burst_flash_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 0x98);
    const Fill t(rdram, frame.at(0x20), effect_template::size);
    t.words(0x00, {0x00200005, 0x00020000});
    t.h(0x08, 0x4403);
    // Gives 4 to 10: a draw of 20 leaves 6 after the modulo and so 10.
    t.h(0x0A, 4 + static_cast<int32_t>(draw_u32(rdram, ctx) % 7));
    t.bytes(0x14, {255, 255, 255, 255, 255, 255, 255, 255, 255, 43});
    t.h(0x1E, 3);
    t.h(0x20, 85);
    t.h(0x22, 1);
    t.f(0x24, 1.0f);
    // One draw serves both size fields, which keeps the flash as wide as it is high, from 500 up
    // to 1000.
    const float s = draw_unit(rdram, ctx) * 500.0f + 500.0f;
    t.f(0x28, s);
    t.f(0x2C, s);
    t.v3(0x30, read_vec3(rdram, position));
    uint32_t flags = 0xC201;
    // Two separate coin flips choose among four combinations of bits 0x40 and 0x80, neither of
    // which is in the base value. The draws are made even when a bit stays clear, so the number of
    // draws is the same for every flash.
    if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
    t.w(0x58, flags);
    t.bytes(0x60, {6, 6, 255, 255, 255, 4});
    fn::effect_from_template(rdram, ctx, ptr(t.base), 1u, nullptr, 0u, tag, group);
}

// A white light of range 55..255 that goes out after 3 to 11 ticks.
RECOMP_FUNC void burst_light(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 p = read_vec3(rdram, U32(ctx->r4));
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 0x58);
    const Fill controller(rdram, frame.at(0x30), 8);
    controller.b(0x00, 3);
    controller.b(0x01, 255);
    // Drawn before the range, in a statement of its own, so the order of the two draws is fixed.
    controller.h(0x02, 3 + static_cast<int32_t>(draw_u32(rdram, ctx) % 9));
    const Fill at(rdram, frame.at(0x38), 12);
    // The light takes whole coordinates as integer words, so the fraction is cut off: 12.9 becomes
    // 12.
    at.w(0x0, static_cast<uint32_t>(trunc32(p.x)));
    at.w(0x4, static_cast<uint32_t>(trunc32(p.y)));
    at.w(0x8, static_cast<uint32_t>(trunc32(p.z)));
    const uint32_t range = 55 + draw_u32(rdram, ctx) % 201;
    fn::light_at_position(rdram, ctx, ptr(controller.base), ptr(at.base), range, 255u, 255u, 255u, 255u, 0u, 0u, tag, group);
}

// Turns a fixed offset from the data into a world point, using the matrix 0x140 bytes into the
// character's joints. The joints pointer is not tested here, so the caller has to know it is set.
RECOMP_FUNC void char_burst_joint_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), out = U32(ctx->r5);
    fn::joint_point_to_world(rdram, ctx, ptr(dd::burst_joint_offset), into(out), ptr(load(rdram, c, ch::joints) + 0x140));
}

// While its character lives: small bursts at random on it and at a joint.
RECOMP_FUNC void char_lit_burst_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr h = U32(ctx->r4), c = read_u32(rdram, h + 0x28);
    // The stored id byte catches a record that was emptied and then taken by another character,
    // which the in-use word alone would miss.
    if (load(rdram, c, ch::word) == 0 || load(rdram, c, ch::id) != read_u8(rdram, h + 0x2C)) {
        write_u16(rdram, h + 0x0E, 0xFFFF);
        return;
    }
    // Without joints this update is skipped, but the object goes on and tries again next time.
    if (load(rdram, c, ch::joints) == 0) return;
    const uint32_t tag = read_u8(rdram, h + 0x0C), group = read_u8(rdram, h + 0x01);
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr p = frame.at(0x18);
    // The two tests draw separately, so one update can make no burst, one or two.
    if (draw_unit(rdram, ctx) < read_f32(rdram, dd::burst_probabilities)) {
        fn::lit_piece_burst_small(rdram, ctx, ptr(c + ch::position), tag, group);
    }
    if (draw_unit(rdram, ctx) < read_f32(rdram, dd::burst_probabilities + 4)) {
        fn::char_burst_joint_point(rdram, ctx, ptr(c), into(p));
        fn::lit_piece_burst_small(rdram, ctx, ptr(p), tag, group);
    }
}

// A pale blue overlay of level 200..255 for 15..25 ticks.
RECOMP_FUNC void shot_impact_flash(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t tag = U32(ctx->r4) & 0xFF, group = U32(ctx->r5);
    // Drawn in two statements because C++ does not fix the order in which call arguments are
    // evaluated; inside the call the level and the duration could swap draws.
    const uint32_t first = draw_u32(rdram, ctx), second = draw_u32(rdram, ctx);
    fn::flash_overlay_create(rdram, ctx, 0xCCu, 0xCCu, 0xFFu, (200 + first % 56) & 0xFF, 15 + second % 11, 0u, tag,
                             group);
}

} // namespace game
