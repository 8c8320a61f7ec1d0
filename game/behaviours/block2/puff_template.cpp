/*
 * Fills a puff template in game memory from a Look and draws its random mirror bits. write clears
 * the whole template, so the fields that vary per puff must be stored after it.
 */
#include "puff_template.h"

#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"

namespace game::puff_template {

namespace et = effect_template;

void write(uint8_t* rdram, vaddr t, const Look& look) {
    // Anything not stored below stays 0, draw_offset included when the look gives none.
    zero_words(rdram, t, et::size / 4);
    store(rdram, t, et::geometry_set, 0x00200005u);
    store(rdram, t, et::combiner, 0x22);
    store(rdram, t, et::render_mode, 0x03);
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, t + et::colour_a.offset + i, 255);
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, t + et::colour_b.offset + i, 255);
    store(rdram, t, et::intensity, 255);
    store(rdram, t, et::animation, look.animation);
    store(rdram, t, et::fade_start, look.fade_start);
    store(rdram, t, et::fade_rate, look.fade_rate);
    store(rdram, t, et::resize_start, 1);
    store(rdram, t, et::resize_factor, 1.0f);
    if (look.draw_offset != 0) copy_words(rdram, t + et::draw_offset, look.draw_offset, 3);
    store(rdram, t, et::colour_mode_a, look.colour_mode_a);
    store(rdram, t, et::colour_mode_b, look.colour_mode_b);
    store(rdram, t, et::update_callback, -1);
    store(rdram, t, et::expire_callback, -1);
    store(rdram, t, et::draw_callback, -1);
    store(rdram, t, et::viewport_mask, 255);
}

uint32_t mirrored(uint8_t* rdram, recomp_context* ctx, uint32_t flags) {
    // Old mirror bits are dropped first, so the same flags word can be passed in again for the
    // next puff. Two draws are made whatever comes out: odd then even gives 0x80 alone.
    flags &= ~0xC0u;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
    return flags;
}

} // namespace game::puff_template
