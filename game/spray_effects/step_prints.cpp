/*
 * Puts a print sprite on the floor under a character's foot, then widens and fades it as its life
 * runs down. The spawn gets the foot's world point and the floor contact below it, builds a sprite
 * template in a stack frame, and after creation copies two values into the sprite's tail: the life
 * at which growth stops and the growth rate. The sprite hook reads them back from that tail, so
 * both sides must agree on its layout. A ring of dust is spawned along with the print.
 */
#include "game/spray_effects/step_prints.h"

#include "game/behaviours/block2/ground_tint.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/random_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/behaviours/common/joints.h"
#include "game/effects/sprite_effects.h"
#include "game/hud/floor_contact.h"
#include "game/attach_effects/spawn_patterns.h"

namespace game {

namespace {

namespace pd = step_print_data;
namespace cr = character_record;

constexpr vaddr current_room = 0x800BE9F0, frame_time = 0x800BE9A4;

// Sprite object fields the hook reads.
constexpr RecordField<int16_t> s_life{0x1C};
constexpr RecordField<float> s_width{0x2C}, s_height{0x30};
constexpr RecordField<uint32_t> s_flags{0x58};
constexpr RecordField<uint8_t> s_alpha{0x5C};
// The tail is eight bytes, with a half word at 0 and a float at 4. footprint_spawn writes the same
// layout, so the two change together.
constexpr RecordField<int16_t> s_growth_end{pd::tail};
constexpr RecordField<float> s_growth{pd::tail + 4};

// The fade both hooks share: over the last 32 ticks the alpha falls to
// 8 a tick, never rising.
template <typename Alpha>
void fade(uint8_t* rdram, vaddr o, int32_t life, Alpha alpha) {
    // At life 10 the ceiling is 80: an alpha of 200 drops to 80, while one of 60 stays. The
    // largest value from a life below 32 is 8 * 31 = 248, which still fits the byte.
    if (life < 32 && 8 * life < load(rdram, o, alpha)) store(rdram, o, alpha, static_cast<uint8_t>(8 * life));
}

} // namespace

// Answers 1 when the foot's world point is in out and, if a contact was asked for, a floor was
// found as well; otherwise 0. Side must be 1 or 2 because side - 1 indexes the joint and offset
// tables. With a zero contact the floor search is skipped and the point alone is enough.
RECOMP_FUNC void func_151AF5C0(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), c = U32(ctx->r5), contact = U32(ctx->r6);
    const uint32_t side = U32(ctx->r7) & 0xFF;
    ctx->r2 = 0;
    if ((side != 1 && side != 2) || !in_ram(out, 12) || !in_ram(c, character_record::size)) return;
    const vaddr joints = load(rdram, c, cr::joints);
    const uint32_t j = pd::foot_joints[side - 1];
    if (joints == 0 || !in_ram(joints + character_record::joint_matrix_size * j, character_record::joint_matrix_size)) return;
    fn::joint_point_to_world(rdram, ctx, ptr(pd::foot_offsets[side - 1]), into(out), ptr(joints + character_record::joint_matrix_size * j));
    if (contact == 0) {
        ctx->r2 = 1;
        return;
    }
    if (!in_ram(contact, floor_contact::size)) {
        ctx->r2 = 0;
        return;
    }
    const Vec3 foot = read_vec3(rdram, out);
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr probe = frame.at(0x18);
    // The probe starts 100 above the foot, so a foot that has sunk a little into the floor still
    // starts from above it. For a foot at y 40 the search gets a probe at 140 and a second height
    // of -460.
    write_vec3(rdram, probe, {foot.x, foot.y + 100.0f, foot.z});
    const gpr found = fn::floor_find_cached(rdram, ctx, ptr(probe), 0u, foot.y - 500.0f, into(contact));
    ctx->r2 = found != 0 ? 1 : 0;
}

RECOMP_FUNC void footprint_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t side = U32(ctx->r5) & 0xFF;
    if (!in_ram(c, character_record::size) || load(rdram, c, cr::joints) == 0) return;
    StackFrame frame(rdram, ctx, 0x120);
    const vaddr foot = frame.at(0x18), contact = frame.at(0x28), t = frame.at(0x50), anim = frame.at(0xA8);
    const vaddr tint = frame.at(0xD0), tail = frame.at(0xE0);
    if (fn::func_151AF5C0(rdram, ctx, into(foot), ptr(c), into(contact), side) == 0) return;
    const Vec3 f = read_vec3(rdram, foot);
    const float floor = read_f32(rdram, contact);

    GroundTint rgb{255, 255, 255};
    if (read_s32(rdram, current_room) == pd::tinted_room) rgb = ground_tint_bytes(rdram, ctx, f.z, tint);
    // The writes below cover just part of the template, so the rest has to be zero rather than old
    // stack contents.
    for (uint32_t i = 0; i < sprite_template::size; i += 4) write_u32(rdram, t + i, 0);
    const int32_t life = draw_range(rdram, ctx, 88, 60);
    const float s = (91.0f + 21.0f * draw_unit(rdram, ctx)) * read_f32(rdram, pd::size_scale);
    write_u8(rdram, t + 0x00, 80);
    write_u16(rdram, t + 0x02, 0x2502);
    write_u16(rdram, t + 0x04, static_cast<uint16_t>(life));
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, t + 0x10 + i, 255);
    write_f32(rdram, t + 0x14, s);
    write_f32(rdram, t + 0x18, s);
    // The height comes from the floor contact and not from the foot joint, so the print lies on
    // the ground even while the foot is above it.
    write_vec3(rdram, t + 0x1C, {f.x, floor, f.z});
    write_vec3(rdram, t + 0x34, {1.0f, 1.0f, 1.0f});
    write_u32(rdram, t + 0x40, 0x401C0001);
    write_u8(rdram, t + 0x44, static_cast<uint8_t>(draw_range(rdram, ctx, 80, 40)));
    write_u8(rdram, t + 0x45, 255);
    write_u8(rdram, t + 0x46, 0);
    write_u8(rdram, t + 0x47, 6);
    // Four identical rows of five half words, 10 bytes a row. The 40 bytes fill the frame from
    // anim exactly up to where tint begins.
    for (uint32_t row = 0; row < 4; row++) {
        const uint16_t values[] = {rgb.r, rgb.g, rgb.b, 180, 0};
        for (uint32_t i = 0; i < 5; i++) write_u16(rdram, anim + 10 * row + 2 * i, values[i]);
    }
    write_u32(rdram, tail, 0);
    // Growth stops 8 to 13 ticks below the starting life. With a life of 100 and a remainder of 3
    // the end is 89, so the print widens while its life is above 89. The word was cleared first
    // because this fills half of it and the whole word is copied later.
    write_u16(rdram, tail, static_cast<uint16_t>(life - static_cast<int32_t>(draw_u32(rdram, ctx) % 6) - 8));
    write_f32(rdram, tail + 4, (51.0f + 40.0f * draw_unit(rdram, ctx)) * s * read_f32(rdram, pd::growth_scale));

    const int32_t yaw8 = load(rdram, c, cr::yaw) >> 8;
    // The yaw is cut to 256 steps a turn and the print is turned 10 steps one way or the other by
    // side. The mask wraps it: 250 + 10 gives 4, and 3 - 10 gives 249.
    const uint32_t angle = U32(side == 1 ? yaw8 + 10 : yaw8 - 10) & 0xFF;
    const vaddr sprite = U32(fn::sprite_effect_create_b(rdram, ctx, ptr(t), ptr(anim), 0u, uint32_t{pd::hook}, 0u, 0u, angle,
                                                        500.0f, 500.0f, nullptr, ptr(contact + 4), 1u, 8u, 255u, 0u));
    // The tail exists once the sprite does, so it is filled after creation, and skipped when no
    // usable address came back.
    if (in_ram(sprite, pd::tail + 8)) {
        write_u32(rdram, sprite + pd::tail, read_u32(rdram, tail));
        write_u32(rdram, sprite + pd::tail + 4, read_u32(rdram, tail + 4));
    }
    // The dust comes whether or not the print was made.
    const float radius = 29.0f + 17.0f * draw_unit(rdram, ctx);
    const int32_t count = draw_range(rdram, ctx, 5, 10);
    fn::ring_spawn_callback(rdram, ctx, f.x, f.y, f.z, radius, 0u, 255u, U32(count), uint32_t{pd::dust_ring_kind}, 0u,
                            0.0f, 0u, 255u);
}

// Answers 1 on all paths, including those where the sprite is left alone because bit 0 of its
// flags is clear.
RECOMP_FUNC void footprint_sprite_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    ctx->r2 = 1;
    if (!in_ram(p, pd::tail + 8) || (load(rdram, p, s_flags) & 1) == 0) return;
    const int32_t life = load(rdram, p, s_life);
    fade(rdram, p, life, s_alpha);
    if (life > load(rdram, p, s_growth_end)) {
        // The rate is multiplied by the frame time, so growth follows elapsed time rather than the
        // number of calls. Width and height get the same step, which keeps a square print square.
        const float step = load(rdram, p, s_growth) * read_f32(rdram, frame_time);
        store(rdram, p, s_width, load(rdram, p, s_width) + step);
        store(rdram, p, s_height, load(rdram, p, s_height) + step);
    }
}

// The same fade for an object whose alpha byte sits at 0x28, which is why a smaller range check is
// enough here.
RECOMP_FUNC void effect_fade_hook_a(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    ctx->r2 = 1;
    if (!in_ram(o, 0x2C)) return;
    fade(rdram, o, load(rdram, o, s_life), RecordField<uint8_t>{0x28});
}

RECOMP_FUNC void handler_const_12(uint8_t*, recomp_context* ctx) { ctx->r2 = 12; }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_151AF5C0, 0x151AF5C0, 256),
    GAME_FUNC(handler_const_12, 0x151AF6C0, 20),
    GAME_FUNC(footprint_spawn, 0x151AF6D4, 1280),
    GAME_FUNC(effect_fade_hook_a, 0x151AFBD4, 52),
    GAME_FUNC(footprint_sprite_hook, 0x151AFC08, 128),
};
} // namespace

extern const FunctionTable step_print_functions = functions;

} // namespace game
