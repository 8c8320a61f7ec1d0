#pragma once
// The light-related level entities turned into live lighting at room entry:
// dynamic lights started through the light starter table, ambient requests
// with their ambient handlers, the room's default light colours, and the
// ambient and light zone lists; and the light starters and light behaviour
// handlers of the starter table, one routine per entry address, each a row
// of arguments for one of the light controller creators.
#include "game/kit.h"

namespace game {

namespace entity_light_data {
inline constexpr uint32_t entity_size = 52;
inline constexpr vaddr light_starters = 0x80082BFC;    // game data: word per index 1..88
inline constexpr vaddr ambient_handlers = 0x80082D60;  // game data: word per index 1..5
inline constexpr int32_t starter_count = 88, ambient_handler_count = 5;
inline constexpr uint8_t made_live = 0x04;             // flag of byte +0x16
inline constexpr uint32_t light_kind = 9, ambient_kind = 10, ambient_zone_kind = 15, defaults_kind = 16, light_zone_kind = 24;
// Game-data byte tables the starters read by index.
inline constexpr vaddr plain_ids_a = 0x80082BE0, plain_ids_b = 0x80082BE4;
inline constexpr vaddr follow_ids = 0x80082BEC;        // two rows of three
inline constexpr vaddr scatter_kinds = 0x80095B70;
inline constexpr vaddr cycle_patterns = 0x80095B48, cycle_ids = 0x80095B4C, cycle_tails = 0x80095B50;
inline constexpr vaddr end_kinds = 0x80095B27;
inline constexpr vaddr glow_ids = 0x80095B74;
inline constexpr vaddr follow_find_ids = 0x80082BF4;
inline constexpr uint32_t follow_room = 6;
inline constexpr uint32_t cycle_tail = 0x48;           // byte of the controller
} // namespace entity_light_data

GAME_ROUTINE(level_entity_lights_setup, 0x150092DC, void());
GAME_ROUTINE(light_entity_setup, 0x15009334, void(uint32_t index));
GAME_ROUTINE(light_starter_dispatch, 0x1500A94C, void(Ptr light, uint32_t index));
GAME_ROUTINE(ambient_handler_dispatch, 0x1500AB5C, void(uint32_t index));

} // namespace game
