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

GAME_ROUTINE(type_spawn_class38, 0x1519E970, PtrOrNull(int16_t ticks, uint32_t owner, uint8_t keep, uint32_t block_a, uint32_t block_b, uint8_t tag, uint32_t group));
GAME_ROUTINE(spawn_link_update, 0x1519EA04, void(Out link));
GAME_ROUTINE(type_spawn_sprite, 0x1519ED84, void(Ptr record, uint8_t first, int16_t half, uint8_t tag, uint32_t group));
// Each gives 1.
GAME_ROUTINE(sprite_follow_source, 0x1519EF04, uint32_t(Out sprite));
GAME_ROUTINE(particle_follow_source, 0x1519ED24, uint32_t(Out particle));
GAME_ROUTINE(surface_handler_effect, 0x151A0A10, void(PtrOrNull character, int16_t lifetime, uint8_t tag, uint32_t group));
GAME_ROUTINE(type_spawn_particle_burst, 0x1519EA78, void(Ptr position, uint16_t sprite, float size, uint8_t tag, uint32_t group));
GAME_ROUTINE(type_spawn_particle_b, 0x1519EB8C, void(Ptr record, uint16_t sprite, int16_t life, uint8_t tag, uint32_t group));

} // namespace game
