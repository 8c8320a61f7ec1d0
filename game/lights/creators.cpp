/*
 * Builds light controllers for the game's various lights: a creator gathers its arguments, lays
 * out a parameter block from constants or preset tables, and creates a controller for an existing
 * light or together with a new one. The template, written as flags, kind, lifetime and type,
 * chooses which update and type routines will later run, so block layout and kind have to match.
 * Blocks are copied in only after creation succeeded, and creators return the controller or 0 in
 * r2. The last routine instead switches a room's lights, backdrop and colours between normal and
 * lights-out.
 */
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/lights/controller_kit.h"
#include "game/kit.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/dbobj.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"

namespace game {

using namespace light_kit;
namespace lp = light_presets;
namespace cr = character_record;

namespace {

// A creator's argument words, read before anything is called.
class Args {
public:
    Args(uint8_t* rdram, const recomp_context* ctx, unsigned count) {
        // Reading stops at sixteen words, the size of the array; words that were not asked for
        // stay 0.
        for (unsigned i = 0; i < count && i < 16; i++) words_[i] = arg_word(rdram, ctx, i);
    }
    // From words a routine read itself, where the census is to see them.
    explicit Args(const uint32_t (&words)[16]) {
        for (unsigned i = 0; i < 16; i++) words_[i] = words[i];
    }
    // The narrower readers keep the low bits only. A word of 0xFF gives 255 from byte() but -1
    // from signed_byte(), which as a kind means no update routine.
    uint32_t operator[](unsigned i) const { return words_[i]; }
    uint8_t byte(unsigned i) const { return static_cast<uint8_t>(words_[i]); }
    int8_t signed_byte(unsigned i) const { return static_cast<int8_t>(words_[i]); }
    int16_t half(unsigned i) const { return static_cast<int16_t>(words_[i]); }

private:
    uint32_t words_[16] = {};
};

// There is no range check here, so a creator that takes n from its caller has to compare it with
// the table's length first.
float preset(uint8_t* rdram, vaddr table, uint32_t n) { return read_f32(rdram, table + 4 * n); }

// Creates the controller with the block (plus `extra` bytes the caller
// fills) and copies the block behind its head with memcpy.
vaddr with_block(uint8_t* rdram, recomp_context* ctx, const LightControllerTemplate& t, vaddr light,
                 const LightBlock& block, uint32_t extra, uint32_t tag, uint32_t group) {
    // The object is made large enough for the block and the extra bytes, but only the block is
    // written, so the extra ones start right behind it.
    const vaddr c = create_light_controller(rdram, ctx, t, light, block.size() + extra, tag, group);
    if (c != 0) block.memcpy_to(rdram, ctx, block_of(c));
    return c;
}

vaddr with_new_light(uint8_t* rdram, recomp_context* ctx, const LightControllerTemplate& t, const NewLight& light,
                     const LightBlock& block, uint32_t extra, uint32_t tag, uint32_t group) {
    // A result of 0 means that neither object is left over: light_at_position removes its light
    // again when the controller cannot be made.
    const vaddr c = create_light_with_controller(rdram, ctx, t, light, block.size() + extra, tag, group);
    if (c != 0) block.memcpy_to(rdram, ctx, block_of(c));
    return c;
}

// The same with the caller's template and a position in console memory.
vaddr with_new_light_at(uint8_t* rdram, recomp_context* ctx, vaddr templ, vaddr position, const LightLook& look,
                        const LightBlock& block, uint32_t extra, uint32_t tag, uint32_t group) {
    const vaddr c = create_light_with_controller(rdram, ctx, templ, position, look, block.size() + extra, tag, group);
    if (c != 0) block.memcpy_to(rdram, ctx, block_of(c));
    return c;
}

// The random-flicker block of flicker preset n.
LightBlock flicker_block(uint8_t* rdram, uint32_t n, vaddr smoothing) {
    LightBlock b;
    b.f32(preset(rdram, lp::flicker_middle, n)).f32(preset(rdram, lp::flicker_low, n)).f32(preset(rdram, lp::flicker_high, n));
    // The chained calls return a reference, so a plain return would copy the block; the move hands
    // its bytes over instead.
    return std::move(b.f32(1.0f).f32(0.0f).f32(10.0f).f32(read_f32(rdram, smoothing)).f32(127.0f));
}

LightBlock fixed_flicker(uint8_t* rdram, float middle, float low, float high, vaddr smoothing) {
    // The same eight floats, 32 bytes, in the same order as flicker_block, with the first three
    // given by the creator instead of a preset. The temporary lives until the end of the return
    // expression, long enough to be moved from.
    return std::move(LightBlock().f32(middle).f32(low).f32(high).f32(1.0f).f32(0.0f).f32(10.0f)
                         .f32(read_f32(rdram, smoothing)).f32(127.0f));
}

LightBlock scenery_pulse(uint8_t* rdram, recomp_context* ctx, vaddr phase_scale) {
    // Scenery pulses use entry 6 of the pulse tables, at byte offset 24. The result has the
    // four-float order that light_controller_kind_b writes: base, amplitude, phase, speed.
    const float base = read_f32(rdram, lp::pulse_base + 4 * 6), amplitude = read_f32(rdram, lp::pulse_amplitude + 4 * 6);
    const float phase = draw_unit(rdram, ctx) * read_f32(rdram, phase_scale);
    return std::move(LightBlock().f32(base).f32(amplitude).f32(phase).f32(read_f32(rdram, lp::pulse_speed + 4 * 6)));
}

// The block head of the character-bound kinds.
LightBlock& character_head(uint8_t* rdram, LightBlock& b, vaddr character, uint8_t joint) {
    return b.word(character).byte(load(rdram, character, cr::id)).byte(joint).pad(2);
}

// The three values are read now, so a later change at the source address does not reach the block.
LightBlock& floats_at(uint8_t* rdram, LightBlock& b, vaddr at) {
    return b.f32(read_f32(rdram, at)).f32(read_f32(rdram, at + 4)).f32(read_f32(rdram, at + 8));
}

constexpr NewLight light_at_origin(uint8_t strength, uint8_t r, uint8_t g, uint8_t b) {
    return {0, 0, 0, {strength, r, g, b, 0xFF, 0}};
}

// (light, tag, group) as the routine was called: read before the phase is
// drawn, since the draw is a call after which a0-a3 hold nothing of them.
struct LightArgs {
    vaddr light;
    uint32_t tag, group;
};
LightArgs light_args(const recomp_context* ctx) { return {U32(ctx->r4), U32(ctx->r5), U32(ctx->r6)}; }

void sine_pulse(uint8_t* rdram, recomp_context* ctx, LightArgs a, float base, float amplitude, float phase, vaddr rate) {
    const auto [light, tag, group] = a;
    // With no flag set the lifetime of 300 is not counted down, and the controller lasts until
    // something else ends it. The fixed creators below pass the same 300 with flags of 0.
    ctx->r2 = reg_of(with_block(rdram, ctx, {0, 1, 300, 5}, light,
                                LightBlock().f32(base).f32(amplitude).f32(phase).f32(read_f32(rdram, rate)), 0, tag, group));
}

void fixed_flicker_create(uint8_t* rdram, recomp_context* ctx, float middle, float low, float high, vaddr smoothing) {
    // The argument registers can still be read here because nothing has been called before:
    // building this block only reads memory. The pulse creators that draw a phase have to save
    // their arguments first.
    ctx->r2 = reg_of(with_block(rdram, ctx, {0, 2, 300, 6}, U32(ctx->r4), fixed_flicker(rdram, middle, low, high, smoothing),
                                0, U32(ctx->r5), U32(ctx->r6)));
}

void set_result(recomp_context* ctx, vaddr controller) { ctx->r2 = reg_of(controller); }

} // namespace

RECOMP_FUNC void light_controller_kind_i(uint8_t* rdram, recomp_context* ctx) {
    const LightArgs a = light_args(ctx);
    sine_pulse(rdram, ctx, a, 50.0f, 40.0f, draw_unit(rdram, ctx) * read_f32(rdram, lp::phase_scale_i), lp::rate_i);
}

RECOMP_FUNC void light_controller_kind_l(uint8_t* rdram, recomp_context* ctx) {
    fixed_flicker_create(rdram, ctx, 20.0f, 1.0f, 50.0f, lp::smoothing_l);
}

RECOMP_FUNC void light_controller_on_dbobj(uint8_t* rdram, recomp_context* ctx) {
    // The arguments are saved ahead of dbobj_find, whose own argument goes into the register that
    // brought the light.
    const vaddr light = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5), group = U32(ctx->r6);
    const vaddr object = U32(fn::dbobj_find(rdram, ctx, 249u));
    set_result(ctx, with_block(rdram, ctx, {0, 3, 300, 8}, light, LightBlock().word(object), 0, tag, group));
}

RECOMP_FUNC void light_controller_kind_j(uint8_t* rdram, recomp_context* ctx) {
    // The phase is a constant, so lights of this creator all start at the same point and no random
    // number is used up.
    sine_pulse(rdram, ctx, light_args(ctx), 127.0f, 100.0f, 0.0f, lp::rate_j);
}

RECOMP_FUNC void light_controller_kind_g(uint8_t* rdram, recomp_context* ctx) {
    const LightArgs a = light_args(ctx);
    sine_pulse(rdram, ctx, a, 28.0f, 27.0f, draw_unit(rdram, ctx) * read_f32(rdram, lp::phase_scale_g), lp::rate_g);
}

RECOMP_FUNC void light_controller_kind_c(uint8_t* rdram, recomp_context* ctx) {
    const Args a(rdram, ctx, 6);
    // The comparison is unsigned, so a negative index is refused too: -1 reads as 0xFFFFFFFF. The
    // refusal comes before any object is made.
    if (a[2] >= 9) return set_result(ctx, 0);
    const float peak = preset(rdram, lp::flash_peaks, a[2]);
    // Four floats, a halfword, the caller's byte and one zero make 20 bytes, a whole number of
    // words. The peak goes in twice.
    const LightBlock block = std::move(LightBlock().f32(peak).f32(peak).f32(0.0f).f32(0.0f).half(0).byte(a.byte(1)).pad(1));
    set_result(ctx, with_block(rdram, ctx, {0, 4, 300, a.byte(3)}, a[0], block, 0, a[4], a[5]));
}

RECOMP_FUNC void light_controller_kind_k(uint8_t* rdram, recomp_context* ctx) {
    fixed_flicker_create(rdram, ctx, 22.0f, 15.0f, 45.0f, lp::smoothing_k);
}

RECOMP_FUNC void light_controller_kind_f(uint8_t* rdram, recomp_context* ctx) {
    const Args a(rdram, ctx, 8);
    const uint32_t n = a[1];
    if (n >= 3) return set_result(ctx, 0);
    LightBlock block;
    // Base and amplitude presets are three floats each, so their entries lie 12 bytes apart: n = 2
    // starts at offset 24. The rate table has one float per entry and goes through preset().
    floats_at(rdram, block, lp::colour_base + 12 * n);
    floats_at(rdram, block, lp::colour_amplitude + 12 * n);
    block.f32(0.0f).f32(preset(rdram, lp::colour_rate, n));
    set_result(ctx, with_block(rdram, ctx, {a.byte(3), a.signed_byte(4), a.half(5), a.byte(2)}, a[0], block, 0, a[6], a[7]));
}

RECOMP_FUNC void light_controller_kind_a(uint8_t* rdram, recomp_context* ctx) {
    const Args a(rdram, ctx, 8);
    if (a[1] >= 24) return set_result(ctx, 0);
    // Lifetime is argument 4 and kind argument 5, the reverse of light_controller_kind_f. Swapping
    // them would still compile, since both are plain words.
    set_result(ctx, with_block(rdram, ctx, {a.byte(3), a.signed_byte(5), a.half(4), a.byte(2)}, a[0],
                               flicker_block(rdram, a[1], lp::smoothing_a), 0, a[6], a[7]));
}

RECOMP_FUNC void light_controller_cycle_create(uint8_t* rdram, recomp_context* ctx) {
    const Args a(rdram, ctx, 13);
    const uint32_t n = a[1];
    if (n >= 5) return set_result(ctx, 0);
    const float high = preset(rdram, lp::cycle_high, n), low = preset(rdram, lp::cycle_low, n);
    const float start = preset(rdram, lp::cycle_start, n), ramp = preset(rdram, lp::cycle_ramp_time, n);
    // The four times are running ends of the stages low, rise, high and fall. With a low time of
    // 10, a ramp of 5 and a high time of 20 they are 10, 15, 35 and 40.
    const float t1 = preset(rdram, lp::cycle_low_time, n), t2 = t1 + ramp;
    const float t3 = t2 + preset(rdram, lp::cycle_high_time, n), t4 = t3 + ramp;
    // Picks the stage that contains the start time. With ends of 10, 15, 35 and 40, a start of 12
    // gives 1, one of 36 gives 3, and 40 or later gives 4. Each end belongs to the stage after it.
    const uint8_t phase = start < t1 ? 0 : start < t2 ? 1 : start < t3 ? 2 : start < t4 ? 3 : 4;
    // A ramp of no length gets factor 0 instead of 1/0: the rise is never
    // entered, and the update takes a fall with factor 0 as already done.
    const float factor = ramp == 0.0f ? 0.0f : 1.0f / ramp;
    LightBlock block;
    block.f32(high).f32(low).f32(high - low).f32(start).f32(t1).f32(t2).f32(t3).f32(t4).f32(factor).byte(phase);
    for (unsigned i = 6; i < 10; i++) block.byte(a.byte(i));
    // Nine floats, the phase and four argument bytes come to 41 bytes; seven zeros round them up
    // to 48, where the extra bytes asked for in argument 10 begin.
    block.pad(7);
    set_result(ctx, with_block(rdram, ctx, {a.byte(3), a.signed_byte(5), a.half(4), a.byte(2)}, a[0], block, a[10], a[11],
                               a[12]));
}

RECOMP_FUNC void light_at_position_ex(uint8_t* rdram, recomp_context* ctx) {
    const Args a(rdram, ctx, 11);
    if (a[8] >= 24) return set_result(ctx, 0);
    const LightLook look{0, a.byte(2), a.byte(3), a.byte(4), a.byte(5), a.byte(6)};
    // The template is the caller's, so its kind is not set here, yet the block is always a flicker
    // preset; the caller has to name a kind that reads that layout.
    set_result(ctx, with_new_light_at(rdram, ctx, a[0], a[1], look, flicker_block(rdram, a[8], lp::smoothing_ex), a[7], a[9],
                                      a[10]));
}

RECOMP_FUNC void light_at_character(uint8_t* rdram, recomp_context* ctx) {
    uint32_t words[16];
    for (unsigned i = 0; i < 16; i++) words[i] = arg_word(rdram, ctx, i);
    const Args a(words);
    const vaddr character = U32(ctx->r4), offset = U32(ctx->r6);
    // Tested before the block is built, because character_head reads the id through this address.
    if (character == 0) return set_result(ctx, 0);
    LightBlock block;
    character_head(rdram, block, character, a.byte(1));
    // Head, offset, two argument bytes and two zeros come to 24 bytes. char_light_random counts on
    // this size when it writes behind the block.
    floats_at(rdram, block, offset).byte(a.byte(11)).byte(a.byte(13)).pad(2);
    set_result(ctx, with_new_light(rdram, ctx, {a.byte(3), 5, a.half(4), 16},
                                   light_at_origin(a.byte(5), a.byte(6), a.byte(7), a.byte(8)), block, a[12], a[14],
                                   a[15]));
}

RECOMP_FUNC void light_follow_create(uint8_t* rdram, recomp_context* ctx) {
    uint32_t words[16];
    for (unsigned i = 0; i < 16; i++) words[i] = arg_word(rdram, ctx, i);
    const Args a(words);
    const vaddr character = U32(ctx->r4), start = U32(ctx->r6), aim = U32(ctx->r7);
    if (character == 0) return set_result(ctx, 0);
    LightBlock block;
    character_head(rdram, block, character, a.byte(1));
    floats_at(rdram, block, start);
    floats_at(rdram, block, aim).word(a[4]);
    // Two arguments are packed into one byte: argument 11 sets bit 0 and argument 13 sets bit 1,
    // so both nonzero give 3. Only the low byte of each is tested, so 0x100 counts as zero.
    block.byte(static_cast<uint8_t>((a.byte(11) != 0 ? 1 : 0) | (a.byte(13) != 0 ? 2 : 0))).byte(a.byte(12)).pad(2);
    set_result(ctx, with_new_light(rdram, ctx, {a.byte(5), 6, a.half(6), 17},
                                   light_at_origin(a.byte(7), a.byte(8), a.byte(9), a.byte(10)), block, 0, a[14],
                                   a[15]));
}

RECOMP_FUNC void light_at_position_c(uint8_t* rdram, recomp_context* ctx) {
    const Args a(rdram, ctx, 10);
    const vaddr character = U32(ctx->r4);
    if (character == 0) return set_result(ctx, 0);
    LightBlock block;
    block.word(character).byte(load(rdram, character, cr::id)).byte(a.byte(1)).pad(2);
    NewLight light = light_at_origin(a.byte(4), a.byte(5), a.byte(6), a.byte(7));
    // This light starts at the character's current position, while light_at_character and
    // light_follow_create start theirs at the origin. Light positions are whole numbers, so
    // fractions are cut off: 10.7 becomes 10.
    light.x = trunc_w_s(load(rdram, character, cr::pos[0]));
    light.y = trunc_w_s(load(rdram, character, cr::pos[1]));
    light.z = trunc_w_s(load(rdram, character, cr::pos[2]));
    set_result(ctx, with_new_light(rdram, ctx, {a.byte(2), 10, a.half(3), 21}, light, block, 0, a[8], a[9]));
}

RECOMP_FUNC void type_spawn_light(uint8_t* rdram, recomp_context* ctx) {
    const Args a(rdram, ctx, 4);
    // The block is a single word, the caller's first argument, stored without a check.
    set_result(ctx, with_new_light(rdram, ctx, {3, 9, a.half(1), 20}, light_at_origin(255, 255, 255, 255),
                                   LightBlock().word(a[0]), 0, a[2], a[3]));
}

RECOMP_FUNC void light_controller_kind_e(uint8_t* rdram, recomp_context* ctx) {
    const Args a(rdram, ctx, 8);
    // Only the low byte counts: 0x102 is taken as 2 and accepted, while -1 becomes 255 and is
    // refused.
    const uint32_t v = a[1] & 0xFF;
    if (v >= 3) return set_result(ctx, 0);
    // Nine preset tables of three entries, in the block's field order.
    const auto p = [&](uint32_t table) { return read_u32(rdram, lp::burst + 12 * table + 4 * v); };
    LightBlock block;
    // The order of these thirteen words is the block's layout, 52 bytes in all; the zeros hold the
    // places of fields that have no preset.
    block.f32(0.0f).word(p(0)).f32(0.0f).word(p(1)).word(p(2)).word(0).word(p(3)).word(p(4)).f32(0.0f);
    block.word(p(5)).word(p(6)).word(p(7)).word(p(8));
    set_result(ctx, with_block(rdram, ctx, {a.byte(3), a.signed_byte(5), a.half(4), a.byte(2)}, a[0], block, 0, a[6], a[7]));
}

RECOMP_FUNC void light_controller_kind_b(uint8_t* rdram, recomp_context* ctx) {
    const Args a(rdram, ctx, 8);
    const uint32_t v = a[1] & 0xFF;
    if (v >= 14) return set_result(ctx, 0);
    // The draw is a call, but the arguments are already held in a, so they survive it.
    const float phase = draw_unit(rdram, ctx) * read_f32(rdram, lp::phase_scale_b);
    LightBlock block;
    block.f32(preset(rdram, lp::pulse_base, v)).f32(preset(rdram, lp::pulse_amplitude, v)).f32(phase);
    block.f32(preset(rdram, lp::pulse_speed, v));
    // The kind is fixed at 1, as in sine_pulse, because the block has the same four floats. The
    // type still comes from the caller.
    set_result(ctx, with_block(rdram, ctx, {a.byte(4), 1, a.half(3), a.byte(2)}, a[0], block, 0, a[6], a[7]));
}

RECOMP_FUNC void light_controller_plain_create(uint8_t* rdram, recomp_context* ctx) {
    const Args a(rdram, ctx, 4);
    // Kind -1 makes the update return early, so there is no block to fill. The controller still
    // takes messages for its light, and with flags of 0 it neither times out nor owns the light.
    set_result(ctx, create_light_controller(rdram, ctx, {0, -1, 300, a.byte(1)}, a[0], 0, a[2], a[3]));
}

RECOMP_FUNC void light_controller_kind_d(uint8_t* rdram, recomp_context* ctx) {
    const Args a(rdram, ctx, 8);
    // Argument 5 is the size of the block, which is reserved but not written here; filling it is
    // left to the caller.
    set_result(ctx, create_light_controller(rdram, ctx, {a.byte(1), a.signed_byte(2), a.half(3), a.byte(4)}, a[0], a[5],
                                            a[6], a[7]));
}

RECOMP_FUNC void light_controller_kind_h(uint8_t* rdram, recomp_context* ctx) {
    const Args a(rdram, ctx, 4);
    set_result(ctx, with_block(rdram, ctx, {0, 20, 300, 39}, a[0], std::move(LightBlock().f32(0.0f).byte(a.byte(1)).pad(3)),
                               0, a[2], a[3]));
}

RECOMP_FUNC void light_follow_coords_create(uint8_t* rdram, recomp_context* ctx) {
    const Args a(rdram, ctx, 15);
    const vaddr x = U32(ctx->r5), y = U32(ctx->r6), z = U32(ctx->r7);
    StackFrame frame(rdram, ctx, 12);
    const vaddr coords[3] = {x, y, z};
    // The light needs a whole-number position now, so the current coordinates are truncated into a
    // frame. The block keeps the three addresses instead of the values.
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, frame.at(4 * i), U32(trunc_w_s(read_f32(rdram, coords[i]))));
    const LightLook look{a.byte(6), a.byte(7), a.byte(8), a.byte(9), a.byte(10), a.byte(11)};
    // The block's last two bytes are not set: only its first fourteen are copied.
    const LightBlock block = std::move(LightBlock().word(x).word(y).word(z).byte(a.byte(4)).byte(a.byte(5)));
    // The 2 rounds the fourteen copied bytes up to sixteen, so the caller's extra bytes begin on a
    // word boundary.
    set_result(ctx, with_new_light_at(rdram, ctx, a[0], frame.at(0), look, block, 2 + a[12], a[13], a[14]));
}

RECOMP_FUNC void dbobj_light_create(uint8_t* rdram, recomp_context* ctx) {
    const Args a(rdram, ctx, 3);
    const vaddr object = U32(fn::dbobj_find(rdram, ctx, uint32_t{a.byte(0)}));
    // Leaving here, before the random draw and the creation, means that a missing object costs
    // nothing and makes no light.
    if (object == 0) return set_result(ctx, 0);
    LightBlock block = scenery_pulse(rdram, ctx, lp::phase_scale_dbobj);
    // The object's position is three signed halfwords. The starting strength is the pulse base of
    // entry 6, the same value scenery_pulse puts in the block, cut to a whole number and then to a
    // byte.
    const NewLight light{read_s16(rdram, object + 0x10), read_s16(rdram, object + 0x12), read_s16(rdram, object + 0x14),
                         {static_cast<uint8_t>(trunc_w_s(read_f32(rdram, lp::pulse_base + 4 * 6))), 0, 255, 0, 255, 0}};
    // The object's address is appended behind the four pulse floats, at block offset 16.
    set_result(ctx, with_new_light(rdram, ctx, {2, 17, 300, 5}, light, block.word(object), 0, a[1], a[2]));
}

RECOMP_FUNC void char_light_random(uint8_t* rdram, recomp_context* ctx) {
    const Args a(rdram, ctx, 3);
    // The 16 is argument 12, the extra size: it reserves room for the four pulse floats that are
    // written once the controller exists.
    const vaddr c = U32(fn::light_at_character(rdram, ctx, ptr(a[0]), 1u, ptr(lp::char_light_offset), 2u, 300u, 100u, 0u, 255u,
                                               0u, 0u, 0u, 0u, 16u, 1u, a[1], a[2]));
    if (c == 0) return set_result(ctx, 0);
    const LightBlock pulse = scenery_pulse(rdram, ctx, lp::phase_scale_char);
    // The pulse goes into the extra bytes behind light_at_character's 24-byte block. The offset is
    // fixed, so it has to change along with that block or the controller's head.
    pulse.memcpy_to(rdram, ctx, c + 0x30);
    set_result(ctx, c);
}

namespace {

// What a room's lights-out switch changes: the off state of owner 10's lights
// (-1: untouched), the backdrop variant (0: untouched) and which colours.
struct RoomLook {
    int lights;
    uint32_t backdrop;
    // With none, neither set of colours is touched. The other two write both the ambient colour
    // and the three level bytes: lights_out takes both from presets, normal takes the ambient from
    // a preset and sets the level bytes to 255.
    enum Colours { none, normal, lights_out } colours;
};

struct RoomLooks {
    int32_t room;
    RoomLook out, normal;
};

// Room 6 uses everything: lights-out turns owner 10's lights off, selects backdrop 4 and darkens
// the colours, and normal undoes it with backdrop 6. Room 41 does nothing on lights-out and only
// selects backdrop 1 on normal.
constexpr RoomLooks room_looks[] = {
    {6, {1, 4, RoomLook::lights_out}, {0, 6, RoomLook::normal}},
    {7, {-1, 0, RoomLook::none}, {-1, 6, RoomLook::normal}},
    {11, {-1, 4, RoomLook::none}, {-1, 6, RoomLook::none}},
    {12, {-1, 0, RoomLook::none}, {-1, 6, RoomLook::normal}},
    {41, {-1, 0, RoomLook::none}, {-1, 1, RoomLook::none}},
    {57, {-1, 0, RoomLook::lights_out}, {-1, 6, RoomLook::normal}},
};

// This address holds a pointer to the level info, which has to be followed; the next holds the
// room number itself.
inline constexpr vaddr level_info_header = 0x800B0DF0;
inline constexpr vaddr current_room = 0x800BE9F0;

} // namespace

RECOMP_FUNC void room_light_groups_setup(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t out = static_cast<uint8_t>(ctx->r4);
    // The switch is stored for any room, including those missing from the table, where nothing
    // else happens.
    write_u8(rdram, light_globals::room_lights_out, out);
    const int32_t room = read_s32(rdram, current_room);
    for (const RoomLooks& r : room_looks) {
        if (r.room != room) continue;
        const RoomLook& look = out != 0 ? r.out : r.normal;
        // The value is the off state, so 1 darkens the lights and 0 lights them. The test is for
        // at least 0 because 0 is a real setting and only -1 means untouched.
        if (look.lights >= 0) fn::light_set_by_owner(rdram, ctx, 10u, static_cast<uint32_t>(look.lights));
        if (look.backdrop != 0) fn::backdrop_select(rdram, ctx, look.backdrop);
        if (look.colours == RoomLook::none) return;
        const bool dark = look.colours == RoomLook::lights_out;
        // The pointer is read after the calls above, just before it is used.
        const vaddr info = read_u32(rdram, level_info_header);
        for (uint32_t c = 0; c < 3; c++) {
            write_u8(rdram, light_globals::ambient_color + c,
                     read_u8(rdram, (dark ? lp::lights_out_ambient : lp::normal_ambient) + c));
            // The level colour sits in bytes 5 to 7 of the level info.
            write_u8(rdram, info + 5 + c, dark ? read_u8(rdram, lp::lights_out_level + c) : 255);
        }
        // A room is listed only once, so the search ends at its entry.
        return;
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(light_at_character, 0x15160A58, 284),
    GAME_FUNC(light_follow_create, 0x15160CDC, 340),
    GAME_FUNC(light_controller_kind_i, 0x1516127C, 184),
    GAME_FUNC(light_controller_kind_l, 0x15161334, 212),
    GAME_FUNC(light_controller_on_dbobj, 0x15161408, 140),
    GAME_FUNC(light_controller_kind_j, 0x15161494, 172),
    GAME_FUNC(light_controller_kind_g, 0x15161540, 184),
    GAME_FUNC(light_controller_kind_c, 0x151615F8, 216),
    GAME_FUNC(type_spawn_light, 0x151619A0, 200),
    GAME_FUNC(light_at_position_c, 0x15161E24, 264),
    GAME_FUNC(light_controller_kind_k, 0x15162034, 220),
    GAME_FUNC(light_controller_kind_f, 0x151623F4, 284),
    GAME_FUNC(light_controller_kind_a, 0x15162740, 268),
    GAME_FUNC(light_at_position_ex, 0x1516284C, 272),
    GAME_FUNC(light_controller_cycle_create, 0x1516295C, 460),
    GAME_FUNC(light_controller_kind_e, 0x15162FAC, 328),
    GAME_FUNC(light_follow_coords_create, 0x15163414, 240),
    GAME_FUNC(light_controller_kind_b, 0x15163604, 256),
    GAME_FUNC(light_controller_plain_create, 0x1516381C, 96),
    GAME_FUNC(light_controller_kind_d, 0x1516387C, 100),
    GAME_FUNC(dbobj_light_create, 0x15163A60, 312),
    GAME_FUNC(char_light_random, 0x15163BE8, 232),
    GAME_FUNC(light_controller_kind_h, 0x15164208, 148),
    GAME_FUNC(room_light_groups_setup, 0x151645C4, 2376),
};
} // namespace

extern const FunctionTable light_creator_functions = functions;

} // namespace game
