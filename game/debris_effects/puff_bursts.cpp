/*
 * Makes debris, drops, tinted sprites, flashes and smoke-like puffs at positions given by game
 * code. Most entry points first copy the position through position_of, which logs and refuses an
 * address outside console memory, so a bad one makes nothing at all. Debris and drops are
 * described by native structs for spawn_debris and spawn_effects, while sprites, puffs and ranged
 * particles need a template built in a console stack frame. The puff emitter differs from the
 * rest: it keeps a running debt in its object between calls and pays it off one puff at a time.
 */
#include "game/debris_effects/puff_bursts.h"

#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/random_effects.h"
#include "game/effects/break_pieces.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"
#include "game/attach_effects/bursts.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/menus/flash_overlays.h"

namespace game {

namespace {

using namespace debris_bursts;
namespace pd = puff_burst_data;
namespace pe = puff_emitter;
namespace st = sprite_template;
namespace et = effect_template;
namespace pr = particle_ranges;

// Reads the value as a float, because it goes into float fields or arithmetic; words meant for a
// console block are read with read_u32 instead and keep their bits.
float datum(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }

RefusalLog position_outside_log("burst at a position outside console memory: nothing is made");

// The three floats at a position handed in, or false (logged) when they do
// not lie in console memory.
bool position_of(uint8_t* rdram, vaddr at, float out[3]) {
    // All 12 bytes must fit, so an address whose last float would run past the end is refused too.
    // On refusal out is left unset and must not be used.
    if (!in_ram(at, 12)) {
        position_outside_log.report();
        return false;
    }
    for (uint32_t i = 0; i < 3; i++) out[i] = read_f32(rdram, at + 4 * i);
    return true;
}

constexpr uint8_t tint_sprite = 56;
constexpr uint32_t tint_flags = 0x466C0001;
constexpr uint32_t tint_motion = 11, tint_motion2 = 17;

// The puff's template: what stays the same for every puff of a pass.
constexpr uint32_t puff_flags = 0x0080DE07;
// Both mirror flags together, so that the emitter can clear them in one step before drawing new
// ones.
constexpr uint32_t mirror_bits = effect_flags::mirror_x | effect_flags::mirror_y;
constexpr uint32_t simple_object_end = 0x39;  // the header and the emitter's payload
constexpr uint8_t puff_colour_a[3] = {239, 224, 205}, puff_colour_b[3] = {48, 48, 48};

// Run once per pass, before the first puff. Size, timer, acceleration, the second colour's alpha
// and the mirror flags are left to the emitter's loop, which sets them anew for each puff.
void fill_puff_template(uint8_t* rdram, vaddr t, vaddr object) {
    zero_words(rdram, t, et::size / 4);
    store(rdram, t, et::geometry_set, 0x00200005u);
    store(rdram, t, et::combiner, uint8_t{81});
    store(rdram, t, et::render_mode, uint8_t{3});
    // These are the default colours. They last for the whole pass unless the emitter's colour mode
    // is nonzero, in which case each puff overwrites them.
    for (uint32_t i = 0; i < 3; i++) {
        write_u8(rdram, t + 0x14 + i, puff_colour_a[i]);
        write_u8(rdram, t + 0x18 + i, puff_colour_b[i]);
    }
    store(rdram, t, et::colour_a_alpha, uint8_t{255});
    store(rdram, t, et::intensity, uint8_t{255});
    store(rdram, t, et::animation, uint8_t{108});
    store(rdram, t, et::fade_start, int16_t{40});
    store(rdram, t, et::fade_rate, int16_t{6});
    store(rdram, t, et::resize_start, int16_t{120});
    write_u32(rdram, t + 0x24, read_u32(rdram, pd::puff_floats + 0x0C));
    // The position is read from the emitter once, so all puffs of one pass start at the same
    // point.
    copy_words(rdram, t + et::position, object + pe::position, 3);
    store(rdram, t, et::flags, puff_flags);
    store(rdram, t, et::colour_mode_a, uint8_t{8});
    store(rdram, t, et::colour_mode_b, uint8_t{6});
    store(rdram, t, et::update_callback, int8_t{22});
    store(rdram, t, et::expire_callback, int8_t{-1});
    store(rdram, t, et::draw_callback, int8_t{-1});
}

} // namespace

// The count is taken as a signed 16-bit number and the kind as a byte, so higher bits in those
// registers are ignored. The 0 passed to spawn_debris fills the place where
// debris_and_effect_burst passes its caller's word.
RECOMP_FUNC void type_spawn_debris(uint8_t* rdram, recomp_context* ctx) {
    const vaddr at = U32(ctx->r4);
    const int16_t count = static_cast<int16_t>(ctx->r5);
    const uint8_t kind = static_cast<uint8_t>(ctx->r6);
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    float position[3];
    if (!position_of(rdram, at, position)) return;
    const DebrisBurst debris{{{0, 255}, {-64, 46}},
                             {5.5f, datum(rdram, pd::debris_floats)},
                             {datum(rdram, pd::debris_floats + 4), datum(rdram, pd::debris_floats + 8)},
                             {10.0f, datum(rdram, pd::debris_floats + 12)},
                             {count, 0},
                             {3, 2},
                             {30, 30},
                             {155, 100},
                             kind,
                             0.5f};
    spawn_debris(rdram, ctx, position, debris, 0, tag, group);
}

RECOMP_FUNC void tinted_sprite_spawn(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t colour = U32(ctx->r4) & 0xFF;
    const float size = bits_float(ctx->r5), x_scale = bits_float(ctx->r6);
    const int16_t lifetime = static_cast<int16_t>(ctx->r7);
    const vaddr position = arg_word(rdram, ctx, 4), placement = arg_word(rdram, ctx, 5);
    const uint8_t fade = static_cast<uint8_t>(arg_word(rdram, ctx, 6));
    const bool second_mode = (arg_word(rdram, ctx, 7) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 8) & 0xFF, group = arg_word(rdram, ctx, 9);
    // This function needs the position only as an address to copy from, so it does the range check
    // itself instead of calling position_of.
    if (!in_ram(position, 12)) return position_outside_log.report();
    StackFrame frame(rdram, ctx, st::size);
    const vaddr t = frame.at(0);
    zero_words(rdram, t, st::size / 4);
    store(rdram, t, st::look, tint_sprite);
    write_u8(rdram, t + 0x02, second_mode ? 2 : 1);
    store(rdram, t, st::lifetime, lifetime);
    // One frame is 0x10000 in this fixed-point step, so 0x4000 moves on by one frame every four
    // ticks.
    write_u32(rdram, t + 0x0C, 0x4000);  // a quarter frame per tick
    // Colours are packed three bytes each: colour 4 is read from +12 to +14. The number is masked
    // to a byte but not compared with the table's length, so the caller must pass a colour that
    // exists.
    const vaddr c = pd::tint_colours + 3 * colour;
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, t + 0x10 + i, read_u8(rdram, c + i));
    write_u8(rdram, t + 0x13, 255);
    store(rdram, t, st::width, 1.0f);
    store(rdram, t, st::length, 1.0f);
    copy_words(rdram, t + st::first_point, position, 3);
    // Only the x scale comes from the caller; the other two stay at 1.0, so the sprite can be
    // stretched along one axis.
    write_f32(rdram, t + st::unit_scale, x_scale);
    write_f32(rdram, t + st::unit_scale + 4, 1.0f);
    write_f32(rdram, t + st::unit_scale + 8, 1.0f);
    store(rdram, t, st::flags, tint_flags);
    store(rdram, t, st::fade_level, fade);
    store(rdram, t, st::blend, uint8_t{255});
    store(rdram, t, st::environment_mode, uint8_t{6});
    store(rdram, t, st::view_mask, uint8_t{255});
    store(rdram, t, st::fade_start, int16_t{1});
    store(rdram, t, st::fade_step, int16_t{255});
    // Drawn ahead of the call, in this order, because argument evaluation order is not fixed in
    // C++. The low bits of r1 and r2 are added, giving 0, 1 or 2: odd draws in both give 2, one
    // odd draw gives 1.
    const uint32_t r1 = draw_u32(rdram, ctx), r2 = draw_u32(rdram, ctx), r3 = draw_u32(rdram, ctx);
    // The sum of two bits: one mirror or none, never both at once.
    fn::sprite_effect_create_b(rdram, ctx, ptr(t), ptr(sprite_data::default_colors), tint_motion, tint_motion2, 0u,
                               (r1 & 1) + (r2 & 1), r3 & 0xFF, size, size, nullptr, ptr(placement), 0u, 0u, tag, group);
}

// Makes two bursts at one point that share the caller's kind, word, tag and group. Debris goes
// first, so its random draws come before those of the drops.
RECOMP_FUNC void debris_and_effect_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr at = U32(ctx->r4), word = U32(ctx->r5);
    const uint8_t kind = static_cast<uint8_t>(ctx->r6);
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    float position[3];
    if (!position_of(rdram, at, position)) return;
    const DebrisBurst debris{{{0, 255}, {-64, 40}},
                             {3.0f, 2.0f},
                             {datum(rdram, pd::pair_floats), datum(rdram, pd::pair_floats + 4)},
                             {8.0f, 5.0f},
                             {8, 6},
                             {3, 0},
                             {60, 40},
                             {100, 100},
                             kind,
                             1.0f};
    spawn_debris(rdram, ctx, position, debris, word, tag, group);
    // The drops never bounce.
    const EffectBurst drops{{{0, 255}, {-64, 26}},
                            {12, 6},
                            {7.0f, 3.0f},
                            {35, 15},
                            {datum(rdram, pd::pair_floats + 8), datum(rdram, pd::pair_floats + 12)},
                            155,
                            100,
                            {59.0f, 59.0f},
                            kind,
                            datum(rdram, pd::pair_floats + 16),
                            1,
                            0.0f};
    spawn_effects(rdram, ctx, position, drops, word, tag, group);
}

// Combines a companion sprite, bouncing drops, a light and a screen flash. type_spawn_handler_d
// also calls it when its flash argument is nonzero. The console routines get the address at, while
// spawn_effects gets the copied floats.
RECOMP_FUNC void white_flash_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr at = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    float position[3];
    if (!position_of(rdram, at, position)) return;
    const uint32_t r1 = draw_u32(rdram, ctx), r2 = draw_u32(rdram, ctx);
    const float u = draw_unit(rdram, ctx);
    // The two remainders give 12 to 16 and 200 to 255: r1 = 8 gives 12 + 3 = 15, and r2 = 60 gives
    // 200 + 4 = 204.
    fn::follow_sprite_companion(rdram, ctx, 12 + r1 % 5, 200 + r2 % 56, u * 600.0f + datum(rdram, pd::flash_floats), ptr(at),
                                255u, tag, group);
    // Every drop bounces.
    const EffectBurst drops{{{0, 255}, {-64, 60}},
                            {12, 7},
                            {8.0f, 10.0f},
                            {36, 60},
                            {datum(rdram, pd::flash_floats + 4), datum(rdram, pd::flash_floats + 8)},
                            200,
                            55,
                            {280.0f, 390.0f},
                            12,
                            datum(rdram, pd::flash_floats + 12),
                            1,
                            1.0f};
    spawn_effects(rdram, ctx, position, drops, 0, tag, group);
    fn::light_flash_random_b(rdram, ctx, ptr(at), tag, group);
    // Drawn only now, after the drops and the light, so moving these lines up would change which
    // random numbers each part receives.
    const uint32_t r3 = draw_u32(rdram, ctx), r4 = draw_u32(rdram, ctx);
    // 150 + r3 % 51 stays within 150 to 200, and 8 + r4 % 5 within 8 to 12; r3 = 60 gives 159.
    fn::flash_overlay_create(rdram, ctx, 255u, 255u, 255u, 150 + r3 % 51, 8 + r4 % 5, 0u, tag, group);
}

// The emitter's step. It adds a random rate times the frame time to the debt and makes one puff
// for each unit while the debt is above 1. For example, 0.75 carried over plus 2.5 is 3.25, which
// makes three puffs and leaves 0.25 for the next call.
RECOMP_FUNC void func_151DC97C(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    if (!in_ram(object, simple_object_end)) return;
    // This draw happens on every call that gets past the range check, even when no puff follows.
    const float rate = datum(rdram, pd::puff_floats) + draw_unit(rdram, ctx) * datum(rdram, pd::puff_floats + 4);
    float owed = load(rdram, object, pe::accumulator) + rate * read_f32(rdram, pd::frame_time);
    // Stored before the early return, or the fractions from short frames would be lost and a slow
    // emitter would never reach a puff.
    store(rdram, object, pe::accumulator, owed);
    // A debt of exactly 1.0 waits for a later call. Written with a negation, the test also returns
    // when the value is not a number.
    if (!(owed > 1.0f)) return;
    const bool tabled = load(rdram, object, pe::colour_mode) != 0;
    // Both are single bytes from the object's header, so the puffs carry the emitter's own tag and
    // group.
    const uint32_t tag = read_u8(rdram, object + 0x0C), group = read_u8(rdram, object + 0x01);
    StackFrame frame(rdram, ctx, et::size);
    const vaddr t = frame.at(0);
    fill_puff_template(rdram, t, object);
    while (owed > 1.0f) {
        // Each speed is 4 to 8. These four values are not part of the template; they are held
        // until the puff exists and then written into its tail.
        const uint32_t speed_a = 4 + draw_u32(rdram, ctx) % 5, speed_b = 4 + draw_u32(rdram, ctx) % 5;
        const float tail_a = draw_unit(rdram, ctx) * 50.0f, tail_b = draw_unit(rdram, ctx) * 50.0f;
        store(rdram, t, et::vertical_acceleration,
              draw_unit(rdram, ctx) * datum(rdram, pd::puff_floats + 0x18) + datum(rdram, pd::puff_floats + 0x14));
        // The template is shared by all puffs of the pass, so the old mirror flags must go first;
        // otherwise a flag once set would stay on for every later puff.
        uint32_t flags = load(rdram, t, et::flags) & ~mirror_bits;
        // Two separate draws, y before x, so a puff may be mirrored both ways, one way or not at
        // all.
        if (draw_u32(rdram, ctx) & 1) flags |= effect_flags::mirror_y;
        if (draw_u32(rdram, ctx) & 1) flags |= effect_flags::mirror_x;
        store(rdram, t, et::flags, flags);
        store(rdram, t, et::colour_b_alpha, static_cast<uint8_t>(200 + draw_u32(rdram, ctx) % 56));
        // The remainder is 0 to 35, so the timer runs from 110 to 145: a draw of 40 gives 114.
        store(rdram, t, et::timer, static_cast<int16_t>(110 + draw_u32(rdram, ctx) % 36));
        const float size = draw_unit(rdram, ctx) * 370.0f + datum(rdram, pd::puff_floats + 0x10);
        store(rdram, t, et::width, size);
        store(rdram, t, et::height, size);
        if (tabled) {
            // One row number serves both tables, which keeps the two colours matched. Row 2 takes
            // bytes 6 to 8 of each.
            const uint32_t i = draw_u32(rdram, ctx) % 3;
            for (uint32_t k = 0; k < 3; k++) {
                write_u8(rdram, t + 0x14 + k, read_u8(rdram, pd::puff_colours_a + 3 * i + k));
                write_u8(rdram, t + 0x18 + k, read_u8(rdram, pd::puff_colours_b + 3 * i + k));
            }
        }
        // The template is filled in completely by this point, and tail_size asks for extra room
        // behind the effect for the values written below.
        const vaddr puff = U32(fn::effect_from_template(rdram, ctx, ptr(t), 0u, nullptr, pe::tail_size, tag, group));
        // When no effect could be made, the tail is skipped but the debt is still reduced, so the
        // loop ends instead of retrying.
        if (puff != 0) {
            const vaddr tail = puff + 0xA8;
            fill_block(rdram, tail,
                       {block_byte(0x00, 0), block_byte(0x01, 0), block_byte(0x02, static_cast<int32_t>(speed_a)),
                        block_byte(0x03, static_cast<int32_t>(speed_b)), block_float(0x04, tail_a),
                        block_float(0x08, tail_b), block_word(0x0C, read_u32(rdram, pd::puff_floats + 0x08))});
        }
        owed -= 1.0f;
        // Written back after each puff, so the object's stored debt keeps step with the puffs
        // already made.
        store(rdram, object, pe::accumulator, owed);
    }
}

// Builds a ranges block with the same field offsets as fill_ranged uses for the death burst, but
// with its own numbers, and passes it to the same particle_burst_from_ranges.
RECOMP_FUNC void player_particle_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr at = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    float position[3];
    if (!position_of(rdram, at, position)) return;
    StackFrame frame(rdram, ctx, pr::size);
    const vaddr r = frame.at(0);
    // Clears the block before filling, so any byte that the writes below do not reach is 0 and not
    // left over from earlier stack use.
    zero_words(rdram, r, pr::size / 4);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, r + pr::position + 4 * i, position[i]);
    // Read as a raw word and stored at both +0x30 and +0x34, so those two fields are always equal.
    const uint32_t size = read_u32(rdram, pd::player_floats);
    fill_block(rdram, r,
               {block_word(0x00, 12), block_word(0x04, 5), block_half(0x14, 0), block_half(0x16, 255),
                block_half(0x18, -64), block_half(0x1A, 49), block_float(0x1C, 3.0f), block_float(0x20, 9.0f),
                block_word(0x24, read_u32(rdram, pd::player_floats + 4)),
                block_word(0x28, read_u32(rdram, pd::player_floats + 8)), block_half(0x2C, 25), block_half(0x2E, 20),
                block_word(0x30, size), block_word(0x34, size),
                block_word(0x38, read_u32(rdram, pd::player_floats + 12))});
    fn::particle_burst_from_ranges(rdram, ctx, ptr(r), ptr(pd::player_sprite_ids), ptr(pd::player_sprite_sizes), 1u,
                                   26.0f, 0u, tag, group);
}

namespace {
// Each row ties a function to its console address and byte size; a new entry point in this file
// needs a row here as well as its definition.
const GameFunction functions[] = {
    GAME_FUNC(type_spawn_debris, 0x151DBAA8, 300),
    GAME_FUNC(tinted_sprite_spawn, 0x151DBE80, 436),
    GAME_FUNC(debris_and_effect_burst, 0x151DC484, 540),
    GAME_FUNC(white_flash_burst, 0x151DC6A0, 540),
    GAME_FUNC(func_151DC97C, 0x151DC97C, 1124),
    GAME_FUNC(player_particle_burst, 0x151DCDE0, 272),
};
} // namespace

extern const FunctionTable puff_burst_functions = functions;

} // namespace game
