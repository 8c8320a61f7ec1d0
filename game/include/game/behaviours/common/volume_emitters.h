#pragma once
// Volume emitters: at room start, a level entity's volume filled once with
// slowly drifting particles, template-effect sprites or lit sprites, as
// many as its volume times a density rate, each at a random place in the
// middle half of the volume's height band. Reached through the set-up
// handlers' parameter table (`level_entity_setup::param_handlers`) with
// (entity, rate f32 bits).
#include "game/kit.h"

namespace game {

namespace volume_emitter_data {
// The floats of each emitter (game data): count factor, random scale and
// the motion factors (velocity x, two of velocity z, then spins).
inline constexpr vaddr mixed_particles = 0x80096120;   // count, random, five motion
inline constexpr vaddr mixed_sprite_ids = 0x800960F0;  // nine u16
inline constexpr vaddr single_particles = 0x8009616C;  // count, random, five motion
inline constexpr vaddr fill_particles = 0x80096188;    // count, random, five motion, sprite-57 scale
inline constexpr vaddr fill_sprite_ids = 0x80096104;   // fourteen u16
inline constexpr vaddr lit_sprites = 0x8009613C;       // count, payload base, random, size factor, three motion
inline constexpr vaddr red_sprites = 0x800961A8;       // count, payload base, payload factor, random, three motion
inline constexpr vaddr fill_sprites = 0x80096158;      // count, random, three payload factors
inline constexpr vaddr fill_sprite_colours = 0x800A4AA0;  // QuadColors
inline constexpr uint32_t element_life = 300;
} // namespace volume_emitter_data

// Particles.
GAME_ROUTINE(volume_particles_mixed, 0x1500C2F0, void(Ptr entity, float rate));
GAME_ROUTINE(volume_particles_single, 0x1500D3AC, void(Ptr entity, float rate));
GAME_ROUTINE(entity_fill_lit_particles, 0x1500D8C8, void(Ptr entity, float rate));
// Template-effect sprites coloured by the lights or red.
GAME_ROUTINE(volume_sprites_lit, 0x1500C8D0, void(Ptr entity, float rate));
GAME_ROUTINE(volume_sprites_red, 0x1500DE88, void(Ptr entity, float rate));
// Lit sprite effects.
GAME_ROUTINE(entity_fill_lit_sprites, 0x1500CE4C, void(Ptr entity, float rate));

} // namespace game
