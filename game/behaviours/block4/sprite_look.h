#pragma once
// The SpriteTemplate records block 4's sprite makers fill on their stacks:
// every field a maker sets, the rest 0. A template field lies 0x18 below its
// place in the sprite object.
#include "game/effects/sprite_effects.h"
#include "game/gfx/matrix.h"

namespace game::block4_sprites {

struct SpriteLook {
    uint8_t texture, kind, combine, render;
    uint32_t colour;  // r, g, b, a
    float half_width, half_height;
    Vec3 pos, scale;
    uint32_t flags;
    uint8_t alpha, env_mode, view_mask;
    int16_t fade_start, fade_rate;
};

inline constexpr vaddr zero_angles = 0x800A5480;  // three floats, game data

constexpr uint32_t template_offset(uint32_t object_offset) { return object_offset - sprite_effect::template_at; }

// pos and angle from `angles_from` when `pos_from` is set; the shared zero
// angles otherwise.
inline void fill_sprite_template(uint8_t* rdram, vaddr t, const SpriteLook& l, vaddr pos_from = 0) {
    namespace se = sprite_effect;
    const auto at = [t](uint32_t object_offset) { return t + template_offset(object_offset); };
    for (uint32_t i = 0; i < sprite_template::size; i += 4) write_u32(rdram, t + i, 0);
    write_u8(rdram, at(se::sprite.offset), l.texture);
    write_u8(rdram, at(se::behaviour_kind.offset), l.kind);
    write_u8(rdram, at(se::combiner.offset), l.combine);
    write_u8(rdram, at(se::render_mode.offset), l.render);
    write_u16(rdram, at(se::life.offset), 300);
    write_u32(rdram, at(se::colour.offset), l.colour);
    write_f32(rdram, at(se::half_width.offset), l.half_width);
    write_f32(rdram, at(se::half_height.offset), l.half_height);
    if (pos_from != 0) {
        for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, at(se::position) + i, read_u32(rdram, pos_from + i));
    } else {
        write_vec3(rdram, at(se::position), l.pos);
    }
    for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, at(se::angles) + i, read_u32(rdram, zero_angles + i));
    write_vec3(rdram, at(se::scales), l.scale);
    write_u32(rdram, at(se::flags.offset), l.flags);
    write_u8(rdram, at(se::alpha_level.offset), l.alpha);
    write_u8(rdram, at(se::grey_level.offset), 255);
    write_u8(rdram, at(se::env_mode.offset), l.env_mode);
    write_u8(rdram, at(se::view_mask.offset), l.view_mask);
    write_u16(rdram, at(se::fade_start.offset), static_cast<uint16_t>(l.fade_start));
    write_u16(rdram, at(se::fade_factor.offset), static_cast<uint16_t>(l.fade_rate));
}

} // namespace game::block4_sprites
