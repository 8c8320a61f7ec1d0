/*
 * Spawns two emitters bound to a character and makes the glow effects of their trails. Both
 * spawners take the character and a signed 16-bit lifetime from registers, fill a template in a
 * stack frame and pass it to a create call. The emit functions share one path: glow_template
 * clears and fills the effect template and returns the drawn size, glow_tail scales the extra data
 * by that size, and make_glow creates the effect and copies the tail into it. The wave functions
 * work on the block that type_spawn_class41_b copies into its object.
 */
#include "game/behaviours/block3/ambient_emitters.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/effects/emitters.h"
#include "game/effects/template_effects.h"
#include "game/behaviours/common/angles.h"

namespace game {

namespace {

namespace ef = emitter_frame;
namespace ws = wave_streak;

constexpr uint32_t record_id = 0x3B;
constexpr uint32_t glow_kind = 2;  // class-71 effect objects

// Game data of the puffs and the streak pieces.
constexpr vaddr puff_rate = 0x800A1438, puff_drift = 0x800A143C;
constexpr vaddr puff_tail_a = 0x800A1440, puff_tail_b = 0x800A1444, puff_tail_c = 0x800A1448;
constexpr vaddr puff_tail_d = 0x800A144C, puff_tail_e = 0x800A1450, puff_tail_f = 0x800A1454, puff_spin = 0x800A1458;
constexpr vaddr wave_centre = 0x800A1410, wave_amplitude = 0x800A1414;
constexpr vaddr streak_tail_fade = 0x800A1418, streak_tail_a = 0x800A141C, streak_tail_b = 0x800A1420;
constexpr vaddr streak_tail_c = 0x800A1424, streak_tail_d = 0x800A1428, streak_tail_e = 0x800A142C;
constexpr vaddr streak_tail_f = 0x800A1430, streak_spin = 0x800A1434;

float f32(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// What differs between the two glows. The size is size_spread times a unit draw plus size_base: 62
// and 41 with a draw of 0.5 give 72.
struct GlowLook {
    int32_t life_base, life_range;
    float size_spread, size_base;
    int16_t fade_start, fade_rate;
    uint32_t flags;
};

// The template both glows share; returns s, the size drawn.
float glow_template(uint8_t* rdram, recomp_context* ctx, vaddr t, const GlowLook& look, uint32_t& mirror) {
    // The block lies in a stack frame, so fields not written below would hold leftovers. Callers
    // must write their own fields after this function, or they are wiped.
    zero_words(rdram, t, effect_template::size / 4);
    mirror = 0;
    if (draw_u32(rdram, ctx) & 1) mirror |= 0x40;
    if (draw_u32(rdram, ctx) & 1) mirror |= 0x80;
    const int32_t life = draw_range(rdram, ctx, look.life_base, look.life_range);
    const int32_t alpha = draw_range(rdram, ctx, 100, 100);
    const float s = look.size_spread * draw_unit(rdram, ctx) + look.size_base;
    write_u32(rdram, t + 0x00, 0x00200005);
    write_u16(rdram, t + 0x08, 0x0C01);
    write_u16(rdram, t + 0x0A, static_cast<uint16_t>(life));
    write_u8(rdram, t + 0x1B, static_cast<uint8_t>(alpha));
    write_u8(rdram, t + 0x1C, 255);
    write_u8(rdram, t + 0x1D, 47);
    write_u16(rdram, t + 0x1E, static_cast<uint16_t>(look.fade_start));
    write_u16(rdram, t + 0x20, static_cast<uint16_t>(look.fade_rate));
    write_f32(rdram, t + 0x28, s);
    write_f32(rdram, t + 0x2C, s);
    // Provisional flags without the mirror bits. Both callers write this word again with the bits
    // from the reference added, and a new caller has to do the same.
    write_u32(rdram, t + 0x58, look.flags);
    write_u8(rdram, t + 0x60, 5);
    write_u8(rdram, t + 0x61, 5);
    write_u8(rdram, t + 0x62, 4);
    write_u8(rdram, t + 0x63, 255);
    return s;
}

// The letters are addresses, read when the tail is built, while the two steps are plain values. a
// and b are added to a quarter of a draw; c and e multiply a draw, and d and f are the offsets
// added to it.
struct GlowTail {
    vaddr a, b, c, d, e, f;  // floats of game data
    float step_c;            // +0x10
    float step_d;            // +0x14
};

// The floats at 0x08, 0x0C, 0x1C and 0x20 are multiplied by s, so they grow with the glow. With s
// 72 and a draw of 0.5, the one at 0x08 is 0.125 plus the float at a, times 72.
void glow_tail(uint8_t* rdram, recomp_context* ctx, vaddr tail, float s, const GlowTail& g) {
    zero_words(rdram, tail, joint_glow_tail::size / 4);
    write_f32(rdram, tail + 0x00, s);
    write_u8(rdram, tail + 0x06, static_cast<uint8_t>(draw_range(rdram, ctx, 4, 4)));
    write_u8(rdram, tail + 0x07, static_cast<uint8_t>(draw_range(rdram, ctx, 4, 4)));
    write_f32(rdram, tail + 0x08, (0.25f * draw_unit(rdram, ctx) + f32(rdram, g.a)) * s);
    write_f32(rdram, tail + 0x0C, (0.25f * draw_unit(rdram, ctx) + f32(rdram, g.b)) * s);
    write_f32(rdram, tail + 0x10, g.step_c);
    write_f32(rdram, tail + 0x14, g.step_d);
    write_u8(rdram, tail + 0x1A, static_cast<uint8_t>(draw_range(rdram, ctx, 4, 4)));
    write_u8(rdram, tail + 0x1B, static_cast<uint8_t>(draw_range(rdram, ctx, 4, 4)));
    write_f32(rdram, tail + 0x1C, (draw_unit(rdram, ctx) * f32(rdram, g.c) + f32(rdram, g.d)) * s);
    write_f32(rdram, tail + 0x20, (draw_unit(rdram, ctx) * f32(rdram, g.e) + f32(rdram, g.f)) * s);
}

// A result of 0 means no effect, and the tail is then dropped. The size requested and the size
// copied must stay equal, since the copy fills the extra space asked for.
void make_glow(uint8_t* rdram, recomp_context* ctx, vaddr t, vaddr tail) {
    const vaddr glow = U32(fn::effect_from_template_g255(rdram, ctx, ptr(t), glow_kind, joint_glow_tail::size));
    if (glow != 0) fn::memcpy(rdram, ctx, into(glow + 0xA8), ptr(tail), joint_glow_tail::size);
}

} // namespace

RECOMP_FUNC void type_spawn_joint_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const auto lifetime = static_cast<int16_t>(U32(ctx->r5));
    StackFrame frame(rdram, ctx, joint_emitter::template_size);
    const vaddr t = frame.at(0);
    zero_words(rdram, t, joint_emitter::template_size / 4);
    write_u8(rdram, t + 0x08, read_u8(rdram, character + record_id));
    write_u32(rdram, t + 0x0C, character);
    write_u8(rdram, t + 0x10, 1);
    write_f32(rdram, t + 0x20, 25.0f);
    write_f32(rdram, t + 0x24, f32(rdram, puff_rate));
    // Without a lifetime the effect lives 300 ticks with no limit flag.
    write_u16(rdram, t + 0x28, static_cast<uint16_t>(lifetime == -1 ? 300 : lifetime));
    // The two values differ only in bit 0x04: a lifetime of 90 stores 90 with 0x0E, and -1 stores
    // 300 with 0x0A.
    write_u8(rdram, t + 0x2A, lifetime == -1 ? 0x0A : 0x0E);
    write_u8(rdram, t + 0x2B, 7);
    write_u8(rdram, t + 0x2C, 255);
    write_u8(rdram, t + 0x2D, 6);
    fn::joint_effect_create(rdram, ctx, ptr(t), 0u, 255u, 0u);
}

RECOMP_FUNC void trail_puff_emit(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 p{ctx->f12.fl, ctx->f14.fl, arg_float(rdram, ctx, 2)};
    const float mx = arg_float(rdram, ctx, 3), mz = arg_float(rdram, ctx, 5);
    StackFrame frame(rdram, ctx, effect_template::size + joint_glow_tail::size);
    const vaddr t = frame.at(0), tail = frame.at(effect_template::size);
    uint32_t mirror = 0;
    const float s = glow_template(rdram, ctx, t, {106, 50, 62.0f, 41.0f, 30, 8, 0x3207}, mirror);
    glow_tail(rdram, ctx, tail, s,
              {puff_tail_a, puff_tail_b, puff_tail_c, puff_tail_d, puff_tail_e, puff_tail_f, 4.0f, 0.25f});
    write_f32(rdram, tail + 0x24, 1000.0f);
    // Replaces a zero left by glow_template, so it must come after it. A draw of 0.5 gives 51
    // times the game's factor.
    write_f32(rdram, t + 0x54, (60.0f * draw_unit(rdram, ctx) + 21.0f) * f32(rdram, puff_spin));
    write_u32(rdram, t + 0x58, 0x3207u | mirror);
    write_vec3(rdram, t + 0x30, p);
    // The puff drifts against the joint's horizontal movement.
    const float drift = f32(rdram, puff_drift);
    write_f32(rdram, t + 0x48, -mx * drift);
    write_f32(rdram, t + 0x4C, 0.0f);
    write_f32(rdram, t + 0x50, -mz * drift);
    make_glow(rdram, ctx, t, tail);
}

RECOMP_FUNC void type_spawn_class41_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const auto lifetime = static_cast<int16_t>(U32(ctx->r5));
    StackFrame frame(rdram, ctx, ribbon_emitter::template_size + 4 + ws::block_size);
    // wave is set back by ws::block so that the object's field offsets work on the stack copy: the
    // field at ws::block + 4 lands 4 bytes into the reserved area. Only wave + ws::block is a real
    // start address.
    const vaddr t = frame.at(0), wave = frame.at(ribbon_emitter::template_size + 4) - ws::block;  // by object offsets
    zero_words(rdram, t, (ribbon_emitter::template_size + 4) / 4);
    write_u8(rdram, t + 0x00, read_u8(rdram, character + record_id));
    write_u32(rdram, t + 0x04, character);
    write_u8(rdram, t + 0x08, 8);
    write_vec3(rdram, t + 0x0C, {-9.0f, -14.0f, 27.0f});
    write_vec3(rdram, t + 0x18, {-21.0f, -14.0f, 41.0f});
    write_u8(rdram, t + 0x24, 2);
    write_u16(rdram, t + 0x26, 60);
    write_u16(rdram, t + 0x28, 60);
    // Stored unchanged, -1 included, unlike the joint effect, which replaces -1 with 300.
    write_u16(rdram, t + 0x2A, static_cast<uint16_t>(lifetime));
    write_u8(rdram, t + 0x2E, 2);
    write_u8(rdram, t + 0x2F, 2);
    write_u8(rdram, t + 0x30, 2);
    write_f32(rdram, t + 0x34, 0.5f);
    write_u8(rdram, t + 0x38, 3);
    write_u8(rdram, t + 0x39, 255);
    store(rdram, wave, ws::phase, 0u);
    // The phase has 16 fraction bits and 256 units to a turn, so this step needs 240 ticks for one
    // full wave.
    store(rdram, wave, ws::phase_step, 0x00011111u);
    store(rdram, wave, ws::centre, f32(rdram, wave_centre));
    store(rdram, wave, ws::amplitude, f32(rdram, wave_amplitude));
    const vaddr o = U32(fn::effect_class41_create(rdram, ctx, ptr(t), ws::block_size));
    if (o != 0) fn::memcpy(rdram, ctx, into(o + ws::block), ptr(wave + ws::block), ws::block_size);
    ctx->r2 = reg_of(o);
}

// After this the next wave_value returns the centre, as the sine at phase 0 is zero.
RECOMP_FUNC void wave_phase_reset(uint8_t* rdram, recomp_context* ctx) {
    store(rdram, U32(ctx->r4), ws::phase, 0u);
    ctx->r2 = 1;
}

// Returns the value in f0 and then moves the phase on, so the result belongs to the phase before
// the step. Phase 0x00400000 is unit 64, a quarter turn: the angle becomes 0, the cosine 1 and the
// value centre plus amplitude.
RECOMP_FUNC void wave_value(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const uint32_t phase = load(rdram, o, ws::phase);
    const uint32_t angle = ((phase >> 16) - 64) & 0xFF;
    // The cosine of the phase less a quarter turn: its sine.
    const float c = fn::cos_byte_angle(rdram, ctx, angle);
    const float value = load(rdram, o, ws::centre) + load(rdram, o, ws::amplitude) * c;
    // Unsigned overflow causes no jump in the wave, because 32 bits hold exactly 256 turns.
    store(rdram, o, ws::phase, phase + load(rdram, o, ws::phase_step) * U32(read_s32(rdram, ef::frame_ticks)));
    ctx->f0.fl = value;
}

// The velocity is the step from a to b times k, and the piece starts where that velocity takes it
// after t_due. With a.x 0, b.x 10, k 0.5 and t_due 2, v.x is 5 and the piece starts at x 10.
RECOMP_FUNC void streak_piece_emit(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 a = read_vec3(rdram, U32(ctx->r4)), b = read_vec3(rdram, U32(ctx->r5));
    const float t_due = arg_float(rdram, ctx, 4);
    const vaddr o = arg_word(rdram, ctx, 5);
    const float k = load(rdram, o, ws::value);
    const Vec3 v{(b.x - a.x) * k, (b.y - a.y) * k, (b.z - a.z) * k};
    StackFrame frame(rdram, ctx, effect_template::size + joint_glow_tail::size);
    const vaddr t = frame.at(0), tail = frame.at(effect_template::size);
    uint32_t mirror = 0;
    const float s = glow_template(rdram, ctx, t, {50, 50, 39.0f, 31.0f, 20, 12, 0x1207}, mirror);
    glow_tail(rdram, ctx, tail, s,
              {streak_tail_a, streak_tail_b, streak_tail_c, streak_tail_d, streak_tail_e, streak_tail_f, 3.5f,
               f32(rdram, streak_tail_fade)});
    write_f32(rdram, t + 0x54, (70.0f * draw_unit(rdram, ctx) + 73.0f) * f32(rdram, streak_spin));
    write_u32(rdram, t + 0x58, 0x1207u | mirror);
    write_vec3(rdram, t + 0x30, {a.x + v.x * t_due, a.y + v.y * t_due, a.z + v.z * t_due});
    write_vec3(rdram, t + 0x48, v);
    make_glow(rdram, ctx, t, tail);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(type_spawn_class41_b, 0x150E9FE0, 0),
    GAME_FUNC(wave_phase_reset, 0x150EA10C, 0),
    GAME_FUNC(streak_piece_emit, 0x150EA11C, 0),
    GAME_FUNC(wave_value, 0x150EA490, 0),
    GAME_FUNC(type_spawn_joint_effect, 0x150EA500, 0),
    GAME_FUNC(trail_puff_emit, 0x150EA5CC, 0),
};
} // namespace

// A const at namespace scope is private to its file by default; extern makes the table visible to
// others while the array behind it stays private.
extern const FunctionTable joint_trail_functions = functions;

} // namespace game
