/*
 * Fills parameter blocks for character effects from fixed numbers, game-data floats and random
 * draws, and hands them to the creation routines. Arguments arrive in r4 to r7 and then on the
 * stack, and results go back in r2. The character routines test the record first and build their
 * block in a temporary stack frame. The spray routines meet in the emitter's spread field:
 * spray_rate_routine loads it and spray_chunk_spawn scales a piece's velocity by it, so the field
 * has to be set before a piece is spawned.
 */
#include "game/emitters/char_sprays.h"

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/lit_effects.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/vectors.h"
#include "game/effects/emitters.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"

namespace game {

namespace {

namespace sd = spray_data;

// The lit model pieces: the range-descriptor burst of the piece bursts, and
// the lit matrix effect made with its motion block.
constexpr uint32_t char_id = 0x3B, char_water = 0xAD, char_joints = 0x1D4;

float data_float(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }
// The generator leaves its float in f0, the register for float results, so it is read straight
// after the call, before another call can overwrite it.
float draw_unit(uint8_t* rdram, recomp_context* ctx) {
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}

// The range test stands first because && then skips the read when the address does not hold a
// whole record in RAM. A record whose first word is 0 counts as absent.
bool live(uint8_t* rdram, vaddr c) { return in_ram(c, character_record::size) && read_u32(rdram, c) != 0; }

void zero(uint8_t* rdram, vaddr at, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i++) write_u8(rdram, at + i, 0);
}

} // namespace

RECOMP_FUNC void char_joint_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (!live(rdram, c) || read_u32(rdram, c + char_joints) == 0) return;
    StackFrame frame(rdram, ctx, 0x20 + 120);
    const vaddr d = frame.at(0x20);
    zero(rdram, d, sd::descriptor_size);
    write_u32(rdram, d, 8);
    write_u32(rdram, d + 4, 7);
    fn::joint_translation(rdram, ctx, ptr(read_u32(rdram, c + char_joints)), 10u, into(d + 8));
    write_u16(rdram, d + 0x14, 0);
    write_u16(rdram, d + 0x16, 255);
    // Kept in 16 bits as two's complement, so -33 is stored as 0xFFDF.
    write_u16(rdram, d + 0x18, static_cast<uint16_t>(-33));
    write_u16(rdram, d + 0x1A, 24);
    // Floats from game data, by descriptor offset.
    const struct {
        uint32_t offset;
        vaddr from;
    } floats[] = {{0x1C, 0x800A81C8}, {0x20, 0x800A81CC}, {0x24, 0x800A81D0}, {0x28, 0x800A81D4},
                  {0x2C, 0x800A81D8}, {0x44, 0x800A81DC}, {0x48, 0x800A81E0}, {0x50, 0x800A81C0},
                  {0x58, 0x800A81C0}, {0x5C, 0x800A81C4}, {0x64, 0x800A81C4}};
    // These are read from game memory on each call. 0x800A81C0 feeds both 0x50 and 0x58, and
    // 0x800A81C4 both 0x5C and 0x64, so changing one of those source values changes two fields.
    for (const auto& f : floats) write_f32(rdram, d + f.offset, data_float(rdram, f.from));
    write_u16(rdram, d + 0x30, 40);
    write_u16(rdram, d + 0x32, 35);
    write_u32(rdram, d + 0x34, 160);
    write_u32(rdram, d + 0x38, 19);
    for (uint32_t i = 0; i < 8; i++) write_u8(rdram, d + 0x68 + i, 255);
    write_u8(rdram, d + 0x70, 33);
    write_u8(rdram, d + 0x71, 15);
    write_u16(rdram, d + 0x72, 25);
    write_u16(rdram, d + 0x74, 10);
    fn::func_15152520(rdram, ctx, ptr(d), tag, group);
}

RECOMP_FUNC void effect_class41_wrap(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (!live(rdram, c)) return;
    StackFrame frame(rdram, ctx, 0x20 + sd::class41_template_size);
    const vaddr t = frame.at(0x20);
    // Cleared first so that the offsets not written below go out as 0 and not as old stack
    // contents.
    zero(rdram, t, sd::class41_template_size);
    write_u8(rdram, t, read_u8(rdram, c + char_id));
    write_u32(rdram, t + 4, c);
    write_u8(rdram, t + 8, 0);
    const float points[6] = {-28.0f, 6.0f, 1.0f, -58.0f, -3.0f, -31.0f};
    for (uint32_t i = 0; i < 6; i++) write_f32(rdram, t + 0x0C + 4 * i, points[i]);
    write_u8(rdram, t + 0x24, 2);
    write_u16(rdram, t + 0x26, 30);
    write_u16(rdram, t + 0x28, 25);
    write_u16(rdram, t + 0x2A, 750);
    write_u8(rdram, t + 0x2E, 3);
    write_u8(rdram, t + 0x2F, 3);
    write_u8(rdram, t + 0x30, 0xFF);
    write_f32(rdram, t + 0x34, data_float(rdram, 0x800A81E4));
    write_u8(rdram, t + 0x38, 4);
    write_u8(rdram, t + 0x39, 0xFF);
    fn::effect_class41_create(rdram, ctx, ptr(t), 0u);
}

RECOMP_FUNC void spray_rate_routine(uint8_t* rdram, recomp_context* ctx) {
    write_f32(rdram, U32(ctx->r4) + sd::emitter_spread, data_float(rdram, sd::spray_spread));
    ctx->r2 = 1;
}

// Throws one piece along the line from a to b, but only while the owner has the attachment, its
// water byte is 0 and the attachment's vector is at least the threshold long. The refusals come
// before the first random draw made here.
RECOMP_FUNC void spray_chunk_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), b = U32(ctx->r5);
    const float t = arg_float(rdram, ctx, 4);
    const vaddr e = arg_word(rdram, ctx, 5);
    StackFrame frame(rdram, ctx, 0x40 + sd::piece_template_size + sd::motion_size);
    const vaddr v_out = frame.at(0x38), tmpl = frame.at(0x40), motion = tmpl + sd::piece_template_size;
    const vaddr c = read_u32(rdram, e + sd::emitter_owner);
    if (!in_ram(c, character_record::size) || !in_ram(a, 12) || !in_ram(b, 12)) return;
    write_u32(rdram, v_out, 0);
    if (fn::char_find_attachment_kind22(rdram, ctx, ptr(c), into(v_out)) == 0) return;
    if (read_u8(rdram, c + char_water) != 0) return;
    const vaddr v = read_u32(rdram, v_out);
    // The lookup hands back an address, not the vector itself, so the address is tested before
    // three floats are read through it.
    if (!in_ram(v, 12)) return;
    if (fn::vec3_length(rdram, ctx, ptr(v)) < data_float(rdram, sd::speed_threshold)) return;
    // The remainder runs from 0 to 40, which gives 90 to 130.
    const uint16_t lifetime = static_cast<uint16_t>(90 + U32(fn::rand_u32(rdram, ctx)) % 41);
    zero(rdram, tmpl, sd::piece_template_size + sd::motion_size);
    const uint8_t head[5] = {39, 0, 1, 0xFF, 0xFF};
    for (uint32_t i = 0; i < 5; i++) write_u8(rdram, tmpl + i, head[i]);
    write_u16(rdram, tmpl + 6, lifetime);
    const uint32_t words[] = {160, 19, 0, 0x00220405, 0x00040200, 1, 56, 128, 32};
    for (uint32_t i = 0; i < 9; i++) write_u32(rdram, tmpl + 8 + 4 * i, words[i]);
    write_u8(rdram, tmpl + 0x2D, 8);
    for (uint32_t i = 0; i < 8; i++) write_u8(rdram, tmpl + 0x30 + i, 255);
    write_u32(rdram, tmpl + 0x3C, c);
    write_u8(rdram, tmpl + 0x40, read_u8(rdram, c + char_id));
    write_u8(rdram, tmpl + 0x41, 1);
    const float spread = read_f32(rdram, e + sd::emitter_spread);
    for (uint32_t i = 0; i < 3; i++) {
        const float pa = read_f32(rdram, a + 4 * i);
        // The velocity is the step from a to b times the spread, and the start point is moved
        // along it by t. With a = 10, b = 14, spread 0.5 and t = 2, the velocity is 2 and the
        // piece starts at 14.
        const float vel = (read_f32(rdram, b + 4 * i) - pa) * spread;
        write_f32(rdram, motion + 0x10 + 4 * i, vel);
        write_f32(rdram, tmpl + 0x44 + 4 * i, pa + vel * t);
    }
    write_u16(rdram, tmpl + 0x54, 25);
    write_u16(rdram, tmpl + 0x56, 10);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, motion + 4 * i, draw_unit(rdram, ctx) * 360.0f);
    // The call has to stay: without it each later draw in this routine would take the value meant
    // for the one before.
    draw_unit(rdram, ctx);  // a draw whose value the game does not use
    write_f32(rdram, motion + 0x0C, 340.0f * data_float(rdram, 0x800A81F0));
    // Centres the draw on zero before scaling: 0.5 gives 0 and 0.25 gives -250.
    write_f32(rdram, motion + 0x1C, (draw_unit(rdram, ctx) * 1000.0f - 500.0f) * data_float(rdram, 0x800A81F4));
    write_f32(rdram, motion + 0x20, 0.0f);
    write_f32(rdram, motion + 0x24, (draw_unit(rdram, ctx) * 1000.0f - 500.0f) * data_float(rdram, 0x800A81F8));
    // Here the range is not centred: a draw of 0 gives -135 and a draw of 0.5 gives -74.5, both
    // before scaling.
    write_f32(rdram, motion + 0x28, (draw_unit(rdram, ctx) * 121.0f - 135.0f) * data_float(rdram, 0x800A81FC));
    write_f32(rdram, motion + 0x2C, data_float(rdram, 0x800A8200));
    write_u8(rdram, motion + 0x30, 15);
    const float u = draw_unit(rdram, ctx);
    const float speed = u * data_float(rdram, 0x800A8204) * data_float(rdram, 0x800A8208);
    fn::lit_matrix_motion_create(rdram, ctx, ptr(tmpl), ptr(motion), 0u, speed, 0u, 0u, 0u, uint32_t{read_u8(rdram, e + 0x0C)},
                                 uint32_t{read_u8(rdram, e + 0x01)});
}

RECOMP_FUNC void joint_effect_rearm(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const uint32_t old = read_u32(rdram, e + 0x14);
    // Only the low byte of the old word counts, and its half goes into both halfwords of the new
    // one. An old low byte of 200 gives 0x00640064; an odd 255 rounds down to 127. The untouched
    // old word is the return value.
    const uint32_t half = (old & 0xFF) / 2;
    write_u32(rdram, e + 0x14, half << 16 | half);
    write_u16(rdram, e + 0x38, 300);
    write_u8(rdram, e + 0x3A, 10);
    write_u8(rdram, e + 0x3B, 0);
    ctx->r2 = reg_of(old);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(joint_effect_rearm, 0x151927C0, 64),
    GAME_FUNC(char_joint_effect, 0x15193660, 404),
    GAME_FUNC(effect_class41_wrap, 0x151937F4, 240),
    GAME_FUNC(spray_rate_routine, 0x151938E4, 24),
    GAME_FUNC(spray_chunk_spawn, 0x151938FC, 932),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern lets other sources link to
// this table.
extern const FunctionTable char_spray_functions = functions;

} // namespace game
