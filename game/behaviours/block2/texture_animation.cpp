/*
 * Drives animated textures and a coloured tint on objects. The step and tick routines advance
 * stored state by the frame's ticks, while the load and tile routines turn that state into display
 * list commands, taking the write address in r4 and returning the address after the last command
 * in r2. The oscillators sit in an array reached through one pointer word, and routines that use
 * them do nothing to it while that word is 0. The tint handlers stand apart and react to a single
 * message number.
 */
#include <cstdlib>

#include "game/behaviours/block2/ambient_effects.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/gfx/asset_loader.h"

namespace game {

namespace {

namespace af = ambient_frame;
namespace to = texture_oscillator;
namespace td = texture_animation_data;
namespace tt = tinted_object;

constexpr uint32_t move_word_segment = 0xDB060000;  // G_MOVEWORD on the segment table
constexpr uint32_t frames = 5;

// One G_MOVEWORD pointing segment s at address.
vaddr bind_segment(uint8_t* rdram, vaddr dl, uint32_t segment, vaddr address) {
    // The segment number becomes a byte offset into a table of words, so segment 2 gives
    // 0xDB060008. The returned address is where the next command goes, and callers must carry it
    // on or the command is overwritten.
    write_u32(rdram, dl, move_word_segment | (4 * segment));
    write_u32(rdram, dl + 4, address);
    return dl + 8;
}

// The address of an animated frame, kept loaded at level 3; a failed load
// gives the loader's failure address, which is bound all the same.
vaddr frame_asset(uint8_t* rdram, recomp_context* ctx, uint32_t asset) {
    StackFrame frame(rdram, ctx, 8);
    return U32(fn::asset_load_inflate(rdram, ctx, asset, into(frame.at(0)), td::asset_keep_level, 0u));
}

// Moves the speed 16 per tick towards the target and lands on it once less than a step away. With
// 2 ticks a speed of 100 and a target of 200 give 132, and a speed of -100 gives -132, because the
// target is mirrored first.
int16_t eased_speed(int16_t speed, int16_t target, int32_t ticks) {
    if (speed == target) return speed;
    // The target takes the sign of the current speed.
    const int32_t t = speed >= 0 ? target : -target;
    const int32_t step = 16 * ticks;
    const int32_t d = t - speed;
    if (std::abs(d) < step) return static_cast<int16_t>(t);
    return static_cast<int16_t>(d >= 0 ? speed + step : speed - step);
}

// Moves one value back and forth between 0 and the limit, the limit itself excluded. The speed is
// eased first, so a new target already counts in this step. An overshoot is reflected rather than
// cut: landing 30 past the limit gives the limit less 30, with the direction turned.
void oscillator_step(uint8_t* rdram, vaddr e, int32_t ticks, int32_t steps) {
    const int16_t speed = eased_speed(load(rdram, e, to::speed), load(rdram, e, to::target), ticks);
    store(rdram, e, to::speed, speed);
    int8_t direction = load(rdram, e, to::direction);
    auto value = static_cast<int16_t>(load(rdram, e, to::value) + low32(int64_t{speed} * direction * steps));
    if (value >= to::value_limit) {
        value = static_cast<int16_t>(2 * to::value_limit - value);
        direction = static_cast<int8_t>(-direction);
        // Landing exactly on the limit reflects onto the limit again, which is outside the range,
        // so it is pulled in by one.
        if (value >= to::value_limit) value = to::value_limit - 1;
    } else if (value < 0) {
        value = static_cast<int16_t>(-value);
        direction = static_cast<int8_t>(-direction);
        // Negating -32768 does not fit in 16 bits and stays negative, so this catches the one
        // value that the reflection cannot turn round.
        if (value < 0) value = 0;
    }
    store(rdram, e, to::value, value);
    store(rdram, e, to::direction, direction);
}

// The flag is merged with OR so that the object's other flag bits survive.
void tint(uint8_t* rdram, vaddr object, uint8_t red, uint8_t green) {
    write_u8(rdram, object + tt::colour, red);
    write_u8(rdram, object + tt::colour + 1, green);
    write_u8(rdram, object + tt::colour + 2, 0);
    store(rdram, object, tt::flags, load(rdram, object, tt::flags) | tt::tint_shown);
}

enum class Tint : uint8_t { off, red, green };

// The three handlers differ only in which states show which colour.
void tint_message(uint8_t* rdram, recomp_context* ctx, const Tint (&by_state)[4]) {
    const vaddr object = U32(ctx->r4), data = U32(ctx->r5);
    // Only the low byte of r6 is the message number. Other messages leave both the colour and the
    // flag as they were.
    if ((U32(ctx->r6) & 0xFF) != tt::tint_message) return;
    const uint8_t state = read_u8(rdram, data);
    // A state of 4 or more has no entry in the table and counts as off.
    const Tint t = state < 4 ? by_state[state] : Tint::off;
    if (t == Tint::red) {
        tint(rdram, object, 255, 0);
    } else if (t == Tint::green) {
        tint(rdram, object, 0, 255);
    } else {
        // Only the flag is cleared; the colour bytes keep their last value until the next red or
        // green state.
        store(rdram, object, tt::flags, load(rdram, object, tt::flags) & ~tt::tint_shown);
    }
}

} // namespace

RECOMP_FUNC void texture_oscillators_update(uint8_t* rdram, recomp_context* ctx) {
    (void)ctx;
    const vaddr array = read_u32(rdram, td::texture_oscillators);
    if (array == 0) return;
    // Ticks drive the easing of the speed, while the separate step count multiplies the distance
    // moved.
    const int32_t ticks = read_s32(rdram, af::frame_ticks);
    const int32_t steps = read_u8(rdram, af::frame_steps);
    for (uint32_t k = 0; k < to::count; k++) oscillator_step(rdram, array + to::size * k, ticks, steps);
}

RECOMP_FUNC void texture_oscillators_tick(uint8_t* rdram, recomp_context* ctx) {
    // A non-zero argument skips the update, so the oscillators hold still for that call.
    if (U32(ctx->r4) == 0) fn::texture_oscillators_update(rdram, ctx);
}

// Passes the level on to the ambient object and draws a new target speed for each oscillator. The
// speeds themselves are untouched here and ease over in later updates. While there is no
// oscillator array the ambient object is not told either.
RECOMP_FUNC void ambient_level_set(uint8_t* rdram, recomp_context* ctx) {
    const int32_t level = static_cast<int32_t>(U32(ctx->r4));
    const vaddr array = read_u32(rdram, td::texture_oscillators);
    if (array == 0) return;
    fn::ambient_object_level_set(rdram, ctx, static_cast<uint32_t>(level));
    // The level is a fraction of 256: at 256 the low bound is 300 and the range 100, at 128 they
    // are 150 and 75, and at 0 they are 0 and 50.
    const int32_t low = low32(int64_t{300} * level) >> 8;
    const int32_t range = (low32(int64_t{50} * level) >> 8) + 50;
    for (uint32_t k = 0; k < to::count; k++) {
        // A range of 0 (levels -256 .. -251) yields the low bound.
        store(rdram, array + to::size * k, to::target, static_cast<int16_t>(draw_range(rdram, ctx, low, range - 1)));
    }
}

RECOMP_FUNC void block2_assets_load_b(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const vaddr array = read_u32(rdram, td::texture_oscillators);
    // The list address is returned unchanged, so the caller can go on writing from the same place.
    if (array == 0) {
        ctx->r2 = reg_of(dl);
        return;
    }
    for (uint32_t k = 0; k < to::count; k++) {
        const vaddr e = array + to::size * k;
        // The high byte of the value is the frame, so 700 shows frame 2. The clamp keeps the index
        // within the five frames, 0 to 4.
        int32_t frame = load(rdram, e, to::value) >> 8;
        if (frame < 0) frame = 0;
        if (frame > 4) frame = 4;
        uint8_t set = load(rdram, e, to::frame_set);
        // An unknown frame set falls back to set 0, and the correction is written back so that it
        // lasts.
        if (set >= 2) {
            set = 0;
            store(rdram, e, to::frame_set, set);
        }
        const vaddr table = read_u32(rdram, td::oscillator_frame_tables + 4 * set);
        const vaddr address = frame_asset(rdram, ctx, read_u32(rdram, table + 4 * static_cast<uint32_t>(frame)));
        // Oscillator 0 goes to segment 1, oscillator 1 to segment 2 and so on; segment 0 is left
        // alone.
        dl = bind_segment(rdram, dl, k + 1, address);
    }
    ctx->r2 = reg_of(dl);
}

RECOMP_FUNC void texture_scroll_step(uint8_t* rdram, recomp_context* ctx) {
    (void)ctx;
    const int32_t t = read_s32(rdram, af::frame_ticks);
    const vaddr w = td::texture_scroll_offsets;
    // With 2 ticks the first word gains 52 and the next two lose 56, while the fourth is not moved
    // here. The sums may wrap at 32 bits without a jump on screen, since the tile routine reads
    // only bits well below the top.
    write_u32(rdram, w + 0, static_cast<uint32_t>(low32(int64_t{read_s32(rdram, w + 0)} + int64_t{26} * t)));
    write_u32(rdram, w + 4, static_cast<uint32_t>(low32(int64_t{read_s32(rdram, w + 4)} - int64_t{28} * t)));
    write_u32(rdram, w + 8, static_cast<uint32_t>(low32(int64_t{read_s32(rdram, w + 8)} - int64_t{28} * t)));
}

RECOMP_FUNC void texture_scroll_tiles(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dl = U32(ctx->r4), w = td::texture_scroll_offsets;
    // Only bits 7 to 18 of a word reach the upper-left corner; the
    // lower-right corner stays put, so the tile keeps its size.
    const auto f = [&](uint32_t i) { return static_cast<uint32_t>(read_s32(rdram, w + 4 * i) >> 7) & 0xFFF; };
    // An offset of 1280 becomes corner 10, and one of -128 becomes 4095 through the mask. Words 0
    // and 1 place the first tile, words 2 and 3 the second.
    write_u32(rdram, dl, 0xF2000000u | f(0) << 12 | f(1));
    write_u32(rdram, dl + 4, 0x0047E47Eu);
    write_u32(rdram, dl + 8, 0xF2000000u | f(2) << 12 | f(3));
    write_u32(rdram, dl + 12, 0x0147E47Eu);
    ctx->r2 = reg_of(dl + 16);
}

RECOMP_FUNC void block2_assets_load(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const vaddr tables[2] = {read_u32(rdram, td::segment_tables), read_u32(rdram, td::segment_tables + 4)};
    const uint32_t p = read_u16(rdram, td::segment_anim_phase) >> 8;
    for (uint32_t i = 0; i < 6; i++) {
        const vaddr table = tables[i < 4 ? 0 : 1];
        // The spacing of 13 is 3 modulo five frames, which keeps neighbouring segments out of
        // step: with p at 0 the six segments show frames 0, 3, 1, 4, 2 and 0. The first four read
        // one table and the last two the other.
        const uint32_t frame = (p + 13 * i) % frames;
        dl = bind_segment(rdram, dl, 2 + i, frame_asset(rdram, ctx, read_u32(rdram, table + 4 * frame)));
    }
    ctx->r2 = reg_of(dl);
}

RECOMP_FUNC void segment_phase_tick(uint8_t* rdram, recomp_context* ctx) {
    if (U32(ctx->r4) != 0) return;
    // The loader above uses the high byte as its frame count, so at 64 per tick a frame lasts 4
    // ticks. The 16-bit store lets the phase wrap.
    const uint32_t phase = read_u16(rdram, td::segment_anim_phase) + U32(read_s32(rdram, af::frame_ticks)) * 64;
    write_u16(rdram, td::segment_anim_phase, static_cast<uint16_t>(phase));
}

// The state tables of the three handlers agree on green for state 3. Red starts at state 1 here
// and at state 2 in the next, and the last one has no red.
RECOMP_FUNC void tint_message_a(uint8_t* rdram, recomp_context* ctx) {
    static constexpr Tint states[4] = {Tint::off, Tint::red, Tint::red, Tint::green};
    tint_message(rdram, ctx, states);
}
RECOMP_FUNC void tint_message_b(uint8_t* rdram, recomp_context* ctx) {
    static constexpr Tint states[4] = {Tint::off, Tint::off, Tint::red, Tint::green};
    tint_message(rdram, ctx, states);
}
RECOMP_FUNC void tint_message_c(uint8_t* rdram, recomp_context* ctx) {
    static constexpr Tint states[4] = {Tint::off, Tint::off, Tint::off, Tint::green};
    tint_message(rdram, ctx, states);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(texture_oscillators_update, 0x150C8350, 0),
    GAME_FUNC(texture_oscillators_tick, 0x150C84F4, 0),
    GAME_FUNC(ambient_level_set, 0x150C851C, 0),
    GAME_FUNC(block2_assets_load_b, 0x150C8600, 0),
    GAME_FUNC(texture_scroll_step, 0x150CF578, 0),
    GAME_FUNC(texture_scroll_tiles, 0x150CF5E8, 0),
    GAME_FUNC(tint_message_a, 0x150D7420, 0),
    GAME_FUNC(tint_message_b, 0x150D74DC, 0),
    GAME_FUNC(tint_message_c, 0x150D758C, 0),
    GAME_FUNC(segment_phase_tick, 0x150D7630, 0),
    GAME_FUNC(block2_assets_load, 0x150D765C, 0),
};
} // namespace

extern const FunctionTable block2_texture_functions = functions;

} // namespace game
