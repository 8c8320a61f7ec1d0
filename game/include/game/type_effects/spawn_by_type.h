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
RECOMP_FUNC void type_spawn_class38(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void spawn_link_update(uint8_t* rdram, recomp_context* ctx);
// (record, first byte, halfword, tag, sp: group).
RECOMP_FUNC void type_spawn_sprite(uint8_t* rdram, recomp_context* ctx);
// (sprite) -> 1; (particle) -> 1.
RECOMP_FUNC void sprite_follow_source(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void particle_follow_source(uint8_t* rdram, recomp_context* ctx);
// (character, lifetime, tag, group).
RECOMP_FUNC void surface_handler_effect(uint8_t* rdram, recomp_context* ctx);
// (position, sprite id, size factor f32 in a2, tag, sp: group).
RECOMP_FUNC void type_spawn_particle_burst(uint8_t* rdram, recomp_context* ctx);
// (spawn record, sprite id, lifetime, tag, sp: group).
RECOMP_FUNC void type_spawn_particle_b(uint8_t* rdram, recomp_context* ctx);

} // namespace game
