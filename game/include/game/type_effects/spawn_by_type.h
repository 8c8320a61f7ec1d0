#pragma once
// What the spawn-by-type dispatcher runs for some types: a timed link that
// feeds a spawn record's first value to an attached emitter's scale, a
// sprite and a particle that follow a spawn record, a floor mark flagged by
// the surface under a character, and a particle spray from a point.
#include "game/record_view.h"

namespace game {

#define GAME_SPAWN_LINK_FIELDS(X)                                      \
    X(flags, 0x10, uint32_t, 1)    /* bit 0 counting down */           \
    X(word_14, 0x14, uint32_t, 1)                                      \
    X(block_a, 0x18, uint32_t, 1)  /* SpawnRecord +0x30: a float first */ \
    X(block_b, 0x1C, uint32_t, 1)  /* SpawnRecord +0x20 */             \
    X(ticks, 0x20, int16_t, 1)                                         \
    X(owner, 0x24, uint32_t, 1)    /* an attached emitter */           \
    X(keep, 0x28, uint8_t, 1)      /* 0: clear the owner's link at the end */

namespace spawn_link {
inline constexpr uint32_t object_class = 38;
inline constexpr uint32_t size = 44;
inline constexpr uint32_t owner_link = 0x30;  // the owner's word that points back here
GAME_SPAWN_LINK_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_SPAWN_LINK_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace spawn_link

namespace spawn_by_type_data {
inline constexpr vaddr default_animation = 0x800A4AA0;
inline constexpr vaddr particle_follow_scale = 0x800A8CD8;  // float
inline constexpr vaddr particle_b_scale = 0x800A8CD4;       // float
inline constexpr vaddr burst_floats = 0x800A8CC0;           // five floats of the burst's ranges
inline constexpr vaddr still_velocity = 0x800A5480;         // three words
inline constexpr vaddr cutscene_flag = 0x800C35EA;
} // namespace spawn_by_type_data

// (ticks, owner, keep, block A, sp: block B, tag, group) -> link or 0.
GAME_ROUTINE(type_spawn_class38, 0x1519E970, uint32_t(uint32_t ticks, uint32_t owner, uint32_t keep, uint32_t block_a, uint32_t block_b, uint32_t tag, uint32_t group));
GAME_ROUTINE(spawn_link_update, 0x1519EA04, void(Out link));
// (record, first byte, halfword, tag, sp: group).
GAME_ROUTINE(type_spawn_sprite, 0x1519ED84, uint32_t(Ptr record, uint32_t first, uint32_t half, uint32_t tag, uint32_t group));
// (sprite) -> 1; (particle) -> 1.
GAME_ROUTINE(sprite_follow_source, 0x1519EF04, uint32_t(Out sprite));
GAME_ROUTINE(particle_follow_source, 0x1519ED24, uint32_t(Out particle));
// (character, lifetime, tag, group).
GAME_ROUTINE(surface_handler_effect, 0x151A0A10, void(Ptr c, uint32_t lifetime, uint32_t tag, uint32_t group));
// (position, sprite id, size factor f32 in a2, tag, sp: group).
GAME_ROUTINE(type_spawn_particle_burst, 0x1519EA78, void(Ptr position, uint32_t sprite, uint32_t size, uint32_t tag, uint32_t group));
// (spawn record, sprite id, lifetime, tag, sp: group).
GAME_ROUTINE(type_spawn_particle_b, 0x1519EB8C, uint32_t(Ptr record, uint32_t sprite, uint32_t life, uint32_t tag, uint32_t group));

} // namespace game
