/*
 * Applies the end-of-life ramps of an effect from its remaining time t: alpha and colour become t
 * times a stored step, so they fall with t, while both sizes grow. Both entry points run the
 * shared fade and growth first. The dark one then waits until t is below the colour start before
 * it swaps hook, flags and template word and begins to colour.
 */
#include "game/spray_effects/puff_end_ramps.h"

namespace game {

namespace {

namespace pr = puff_end_ramp;

constexpr vaddr frame_ticks = 0x800BE9E4;

void set_colour(uint8_t* rdram, vaddr p, int32_t t) {
    // Only the low 8 bits are kept, so a product of 256 would come out as 0.
    const auto c = static_cast<uint8_t>(t * load(rdram, p, pr::colour_step));
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, p + pr::second_colour.offset + i, c);
}

// The fade and the growth both ramps share; t is the remaining time.
void fade_and_grow(uint8_t* rdram, vaddr p, int32_t t) {
    if (t < load(rdram, p, pr::fade_start)) store(rdram, p, pr::alpha, static_cast<uint8_t>(t * load(rdram, p, pr::fade_step)));
    if (t < load(rdram, p, pr::growth_start)) {
        // Scaling by the frame's ticks keeps the growth the same per tick however long the frame
        // took.
        const int32_t step = load(rdram, p, pr::growth) * read_s32(rdram, frame_ticks);
        for (uint32_t i = 0; i < 2; i++) {
            const vaddr s = p + pr::sizes.offset + 2 * i;
            write_u16(rdram, s, static_cast<uint16_t>(read_s16(rdram, s) + step));
        }
    }
}

} // namespace

RECOMP_FUNC void effect_end_ramp_dark(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    if (!in_ram(p, pr::end)) return;
    const int32_t t = load(rdram, p, pr::remaining);
    fade_and_grow(rdram, p, t);
    if (t >= load(rdram, p, pr::colour_start)) return;
    store(rdram, p, pr::hook, pr::dark_hook);
    store(rdram, p, pr::flags, static_cast<uint16_t>(load(rdram, p, pr::flags) | 0x201));
    store(rdram, p, pr::template_word4, 0x000C000Fu);
    set_colour(rdram, p, t);
}

RECOMP_FUNC void effect_end_ramp(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    if (!in_ram(p, pr::end)) return;
    const int32_t t = load(rdram, p, pr::remaining);
    fade_and_grow(rdram, p, t);
    set_colour(rdram, p, t);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(effect_end_ramp_dark, 0x151A77C0, 188),
    GAME_FUNC(effect_end_ramp, 0x151A787C, 140),
};
} // namespace

extern const FunctionTable puff_end_ramp_functions = functions;

} // namespace game
