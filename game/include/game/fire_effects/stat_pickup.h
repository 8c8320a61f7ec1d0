#pragma once
// A stat pickup placed by the level: once the script progress allows it, a
// lit model that live players collect within reach (adding its value to the
// counted stat and popping up the new count), otherwise only a lit particle.
#include "game/kit.h"

namespace game {

namespace stat_pickup {
inline constexpr vaddr yaw = 0x120, touch = 0x124, value = 0x130, head_copy = 0x134;  // model tail
inline constexpr uint32_t tail_size = 24;
inline constexpr float reach = 43.0f, touch_radius = 39.0f, touch_drop = 40.0f;
inline constexpr vaddr progress_bits = 0x800D2E4C;  // word: the script progress bit set
inline constexpr uint32_t progress_byte = 25;
inline constexpr uint8_t progress_mask = 4;
inline constexpr vaddr looks = 0x800AA8B0, yaw_radians = 0x800AA8DC, model_scale = 0x800AA8E0;
inline constexpr vaddr particle_size = 0x800AA8E4, particle_looks = 0x8008FBC0;
inline constexpr vaddr characters = 0x800CC2D0;
inline constexpr uint32_t character_size = 812, character_count = 26;
inline constexpr vaddr player_index = 0x127, character_type = 0x04;
inline constexpr int32_t hub_room = 7;
inline constexpr uint32_t collect_sound = 1297, add_stat = 3;
} // namespace stat_pickup

// (position, yaw f32, value, flag, variant) -> the model, the particle or 0.
GAME_ROUTINE(stat_pickup_create, 0x151BE850, uint32_t(Ptr pos, float a1, uint32_t value, uint32_t flag, uint32_t variant));
// (effect) -> 1: this frame's model matrix, turned by the yaw and scaled.
GAME_ROUTINE(pickup_transform_update, 0x151BEB20, uint32_t(Ptr e));
// (yaw f32, position, lights, word, variant, flag, region, tag, group) -> the particle or 0.
GAME_ROUTINE(pickup_particle_create, 0x151BEEE0, uint32_t(float yaw, Ptr pos, uint32_t lights, uint32_t word, uint32_t variant, uint32_t flag, uint32_t reg, uint32_t tag, uint32_t group));
// (position): lit pieces and a ring of sparks where it was collected.
GAME_ROUTINE(pickup_collect_burst, 0x151BF0C8, void(Ptr pos));
// (cursor, effect, view, flag*, draw*) -> cursor, draw* set to 1.
GAME_ROUTINE(lit_predraw_always, 0x151BEC94, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4));
// (effect) -> 1 while nobody collected it.
GAME_ROUTINE(pickup_touch_update, 0x151BECB8, uint32_t(Ptr e));
// (character) -> 1 for a live player character.
GAME_ROUTINE(char_is_active_player, 0x151BEE94, uint32_t(Ptr c));

} // namespace game
