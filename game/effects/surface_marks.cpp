// Pieces and stains left on the ground: a randomly chosen flat sprite laid
// on the surface under a point, a dark stain decal, and the motion
// routines that grow them and fade them over their last 32 ticks.
#include "game/characters/character_frame.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/decals.h"
#include "game/effects/sprite_effects.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/gfx/leaf_maths.h"

namespace game {

namespace {

namespace sm = surface_marks;

uint32_t random_bits(uint8_t* rdram, recomp_context* ctx) {
    return U32(fn::rand_u32(rdram, ctx));
}

// A lifetime of −1 means no countdown: life 300, untimed; otherwise the
// fade's 32 ticks come on top of the lifetime.
struct Life {
    // The tick count and whether it is to run down travel together, because the callers store the
    // count in life and turn the flag into their own timed bit.
    int16_t ticks;
    bool timed;
};
Life life_of(uint32_t lifetime_word) {
    const auto lifetime = static_cast<int16_t>(lifetime_word);
    // Only the low 16 bits are compared, so 0xFFFF counts as -1. The 300 is well above the fade
    // range, so fade_out leaves an object holding that life at full level.
    if (lifetime == -1) return {300, false};
    // A lifetime of 100 gives 132 ticks: 100 at full level, then the fade. Above 32735 the sum no
    // longer fits the signed 16 bits.
    return {static_cast<int16_t>(lifetime + sm::fade_ticks), true};
}

// Over the last 32 ticks the level follows life × 8 (a life already below
// 0 counts as 0); `raise` lets it climb back up to that value.
void fade_out(uint8_t* rdram, vaddr level_at, int16_t life, bool raise) {
    // Leaving at 32 and above also keeps the value within a byte, as the largest life that gets
    // past is 31, giving 248.
    if (life >= sm::fade_ticks) return;
    const int32_t value = life < 0 ? 0 : life * 8;
    // From a level of 100 without raise, nothing changes until life 12 gives 96. With raise, the
    // level jumps to 248 at life 31 and falls from there.
    if (raise || value < read_u8(rdram, level_at)) write_u8(rdram, level_at, static_cast<uint8_t>(value));
}

} // namespace

RECOMP_FUNC void scatter_sprites_random(uint8_t* rdram, recomp_context* ctx) {
    namespace se = sprite_effect;
    // The two floats take up the first two argument slots, so the integers begin at r6 and
    // arg_word continues from index 4.
    const float size = ctx->f12.fl, growth = ctx->f14.fl;
    const uint32_t alpha = U32(ctx->r6) & 0xFF, grey = U32(ctx->r7) & 0xFF;
    const Life life = life_of(arg_word(rdram, ctx, 4));
    const vaddr packed = arg_word(rdram, ctx, 5), position = arg_word(rdram, ctx, 6);
    const bool textured_choice = (arg_word(rdram, ctx, 7) & 0xFF) != 0, lit = (arg_word(rdram, ctx, 8) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 9), group = arg_word(rdram, ctx, 10);

    StackFrame frame(rdram, ctx, sprite_template::size);
    const vaddr t = frame.at(0);
    // The frame's memory may hold old data, and the fields not set below must reach the spawn as
    // 0.
    zero_words(rdram, t, sprite_template::size / 4);
    // This is not a real object: the address is moved back so that an object offset lands in the
    // template. Only offsets from template_at up to the template's size may be used with it.
    const vaddr as_object = t - se::template_at;  // the template's fields by their object offsets
    // Picks one of four table words and takes the byte at offset 3, the low byte of a big-endian
    // word.
    store(rdram, as_object, se::sprite, read_u8(rdram, sm::sprite_choices + 4 * (random_bits(rdram, ctx) & 3) + 3));
    store(rdram, as_object, se::combiner, 3);
    store(rdram, as_object, se::render_mode, textured_choice ? 2 : 1);
    store(rdram, as_object, se::life, life.ticks);
    store(rdram, as_object, se::flags, life.timed ? sprite_flags::timed : 0u);
    store(rdram, as_object, se::colour_alpha, 255);
    store(rdram, as_object, se::half_width, size);
    store(rdram, as_object, se::half_height, size);
    copy_words(rdram, as_object + se::position, position, 3);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, as_object + se::scales + 4 * i, 1.0f);
    store(rdram, as_object, se::alpha_level, static_cast<uint8_t>(alpha));
    store(rdram, as_object, se::grey_level, static_cast<uint8_t>(grey));

    // The sum of two random bits gives 0, 1 or 2, with 1 twice as likely as either of the others;
    // 3 cannot occur.
    const uint32_t flip = (random_bits(rdram, ctx) & 1) + (random_bits(rdram, ctx) & 1);
    const uint32_t angle = random_bits(rdram, ctx) & 0xFF;
    // The mode argument of 0 selects the axes made from the packed triangle alone, which is why
    // the pointer can be null. Without a triangle no axes can be made and the result is 0. The 4
    // after the mode asks for four more tail bytes behind the axes, for the growth.
    const vaddr sprite = U32(fn::sprite_spawn_at(rdram, ctx, ptr(t), ptr(sprite_data::default_colors), 0u,
                                                 uint32_t{sm::sprite_motion}, 0u, flip, angle, 500.0f,
                                                 500.0f, nullptr, ptr(packed), lit ? 3u : 0u, lit ? 255u : 0u, 0u, 4u,
                                                 tag, group));
    // Stores the growth right behind the two axes. sprite_grow_fade finds it through growth_at, so
    // both expressions must name the same four bytes. The test matters because a failed spawn has
    // no object to write to.
    if (sprite != 0) write_f32(rdram, surface_sprite::first_axis + surface_sprite::axes_size + sprite, growth);
    ctx->r2 = reg_of(sprite);
}

// The growth is this routine's own: a replaced growth handler of the sprite
// motions does not reach the scattered sprites.
RECOMP_FUNC void sprite_grow_fade(uint8_t* rdram, recomp_context* ctx) {
    namespace se = sprite_effect;
    const vaddr sprite = U32(ctx->r4);
    // Without raise, a sprite made with a low alpha keeps it until the fade falls below: alpha 80
    // holds through life 10 (80) and drops to 72 at life 9.
    fade_out(rdram, sprite + se::alpha_level.offset, load(rdram, sprite, se::life), false);
    const float step = read_f32(rdram, sprite + se::tail + sm::growth_at) * read_f32(rdram, character_frame::frame_time);
    store(rdram, sprite, se::half_width, load(rdram, sprite, se::half_width) + step);
    store(rdram, sprite, se::half_height, load(rdram, sprite, se::half_height) + step);
    ctx->r2 = 1;
}

// Fills a decal template on the stack and hands it over with the triangle and the point. Unlike
// scatter_sprites_random it passes no result back to the caller. The single float takes one slot,
// so the integers begin at r5.
RECOMP_FUNC void decal_mark_fading(uint8_t* rdram, recomp_context* ctx) {
    namespace dc = decal;
    const float size = ctx->f12.fl;
    const uint32_t alpha = U32(ctx->r5) & 0xFF, grey = U32(ctx->r6) & 0xFF;
    const Life life = life_of(U32(ctx->r7));
    const uint32_t angle = arg_word(rdram, ctx, 4), packed = arg_word(rdram, ctx, 5);
    const vaddr position = arg_word(rdram, ctx, 6);
    const uint32_t tag = arg_word(rdram, ctx, 7), group = arg_word(rdram, ctx, 8);

    StackFrame frame(rdram, ctx, dc::template_size);
    const vaddr t = frame.at(0);
    zero_words(rdram, t, dc::template_size / 4);
    const vaddr as_object = t - dc::template_at;  // the template's fields by their object offsets
    // The two own-mode bits accompany the prim_mode and env_mode values stored below; the timed
    // bit is left out for a lifetime of -1.
    store(rdram, as_object, dc::flags,
          decal_flags::own_prim_mode | decal_flags::own_env_mode | (life.timed ? decal_flags::timed : 0u));
    store(rdram, as_object, dc::life, life.ticks);
    store(rdram, as_object, dc::sprite, sm::stain_sprite);
    store(rdram, as_object, dc::alpha_level, static_cast<uint8_t>(alpha));
    store(rdram, as_object, dc::grey_level, static_cast<uint8_t>(grey));
    store(rdram, as_object, dc::prim_mode, 1);
    store(rdram, as_object, dc::env_mode, 1);
    store(rdram, as_object, dc::render_word, 0x00280001u);  // combiner 0x28, render mode 1
    // The position goes over as three separate floats, and size is given twice for equal extents.
    fn::decal_on_surface_at(rdram, ctx, ptr(t), uint32_t{sm::stain_motion}, 0u, ptr(packed), read_f32(rdram, position),
                            read_f32(rdram, position + 4), read_f32(rdram, position + 8), size,
                            size, angle, 0u, 0u, tag, group);
}

// Ties the alpha level directly to the remaining life during the fade, whatever level the decal
// had, so a faint one first brightens to 248 at life 31.
RECOMP_FUNC void decal_fade_set(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    fade_out(rdram, object + decal::alpha_level.offset, load(rdram, object, decal::life), true);
    ctx->r2 = 1;
}

// Lets the alpha level only fall, so a faint decal stays as it is until the fade value drops
// beneath it.
RECOMP_FUNC void decal_fade_min(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    fade_out(rdram, object + decal::alpha_level.offset, load(rdram, object, decal::life), false);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(decal_fade_set, 0x1513416C, 0),
    GAME_FUNC(scatter_sprites_random, 0x15136698, 0),
    GAME_FUNC(sprite_grow_fade, 0x151368A8, 0),
    GAME_FUNC(decal_mark_fading, 0x15136918, 0),
    GAME_FUNC(decal_fade_min, 0x15136A1C, 0),
};
} // namespace

extern const FunctionTable surface_mark_functions = functions;

} // namespace game
