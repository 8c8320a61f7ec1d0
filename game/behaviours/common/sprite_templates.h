#pragma once
// The 88-byte sprite template the beam and glow builders write on the
// console stack before they hand it to a sprite creator.
#include <array>

#include "game/debris_effects/random_effects.h"
#include "game/gfx/matrix.h"

namespace game::sprite_templates {

inline constexpr uint32_t sprite_tail = 0x110;  // where a sprite keeps its creator's tail

struct SpriteTemplate {
    uint8_t look = 0;                  // +0x00: the sprite index
    uint8_t behaviour = 0;             // +0x01
    uint16_t draw_word = 0;            // +0x02
    int16_t lifetime = 300;            // +0x04
    std::array<uint8_t, 4> rgba{};     // +0x10
    float width = 0.0f, length = 0.0f; // +0x14, +0x18
    Vec3 start{}, end{};               // +0x1C, +0x28
    uint32_t flags = 0;                // +0x40
    std::array<uint8_t, 4> modes{};    // +0x44 .. +0x47
    vaddr region = 0;                  // +0x48
};

// The template at `at`, every byte not named zero and the scales +0x34 ..
// +0x3C 1.0.
void write_sprite_template(uint8_t* rdram, vaddr at, const SpriteTemplate& t);

} // namespace game::sprite_templates
