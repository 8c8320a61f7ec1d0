#pragma once
// A stat pickup placed by the level: once the script progress allows it, a
// lit model that live players collect within reach (adding its value to the
// counted stat and popping up the new count), otherwise only a lit particle.
#include "game/characters/character_record.h"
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
inline constexpr uint32_t character_count = 26;
inline constexpr vaddr player_index = 0x127, character_type = 0x04;
inline constexpr int32_t hub_room = 7;
inline constexpr uint32_t collect_sound = 1297, add_stat = 3;
} // namespace stat_pickup

GAME_ROUTINE(stat_pickup_create, 0x151BE850, PtrOrNull(Ptr position, float yaw, uint8_t value, uint8_t flag, uint8_t variant, uint8_t not_read_a, uint32_t not_read_b));
// -> 1: this frame's model matrix, turned by the yaw and scaled.
GAME_ROUTINE(pickup_transform_update, 0x151BEB20, uint32_t(Out effect));
GAME_ROUTINE(pickup_particle_create, 0x151BEEE0, PtrOrNull(float yaw, Ptr position, uint32_t lights, uint8_t word, uint8_t variant, uint8_t flag, uint32_t region, uint8_t tag, uint32_t group));
// Lit pieces and a ring of sparks where it was collected.
GAME_ROUTINE(pickup_collect_burst, 0x151BF0C8, void(Ptr position));
// Sets the draw byte to 1 and gives the cursor back.
GAME_ROUTINE(lit_predraw_always, 0x151BEC94, Ptr(uint32_t cursor, Ptr effect, int16_t view, Ptr flag, Out draw));
// -> 1 while nobody collected it.
GAME_ROUTINE(pickup_touch_update, 0x151BECB8, uint32_t(Ptr effect));
// -> 1 for a live player character.
GAME_ROUTINE(char_is_active_player, 0x151BEE94, uint32_t(Ptr character));

} // namespace game
