#pragma once
// Block 4's model-node callbacks driven by the character's animation, the
// level-entity message and small forwarding handlers, the light-group
// switch commands with the sprite flag message, and the character watch
// object.
#include "game/kit.h"

namespace game {

namespace level_entity_handler_data {
inline constexpr vaddr frame_ticks = 0x800BE9E4;       // s32
inline constexpr vaddr level_entities = 0x800D3098;    // word: 52-byte records
inline constexpr vaddr frame_table = 0x80090274;       // nine words, game data
inline constexpr vaddr frame_floats = 0x800A1B3C;      // K1..K5, game data
inline constexpr vaddr message_entities = 0x800A1AB0;  // 17 entity indices, game data
inline constexpr uint32_t message_entity_count = 17;
inline constexpr uint32_t event_entity = 25;
} // namespace level_entity_handler_data

// The watch object's payload.
namespace char_watch {
inline constexpr uint8_t kind = 59, update_handler = 78, end_event = 72;
inline constexpr uint32_t character = 0x28, id = 0x2C, countdown = 0x2E;
} // namespace char_watch

// -> 0.
GAME_ROUTINE(node_texture_frame_by_anim, 0x150F56B0, uint32_t(Out node, Ptr character));
GAME_ROUTINE(node_texture_scroll_by_anim, 0x150F5A54, uint32_t(Out node, Ptr character));

GAME_ROUTINE(light_group_message, 0x150F5340, void());
GAME_ROUTINE(positional_sound_pair_tick, 0x150F5310, void(uint32_t not_read_a));
GAME_ROUTINE(weather_system_tick, 0x150F568C, void(uint32_t not_read_a));
GAME_ROUTINE(release_nothing, 0x150F6478, void(uint32_t not_read_a));
GAME_ROUTINE(plain_sprite_destroy_retire, 0x150F6484, void(Out sprite));
GAME_ROUTINE(plain_sprite_destroy_free, 0x150F64B0, void(Out sprite));

GAME_ROUTINE(light_groups_toggle_event, 0x150FAD28, void());
GAME_ROUTINE(light_groups_toggle_event_b, 0x150FAD78, void());
GAME_ROUTINE(sprite_flag_message, 0x150FADC8, void(Out object, uint32_t argument, uint8_t code));

GAME_ROUTINE(broadcast_event_code72, 0x15100180, void(Ptr character));
GAME_ROUTINE(char_draw_handler_object_b, 0x151001B4, void(Ptr character));
GAME_ROUTINE(char_watch_message, 0x15100230, void(Out object, Ptr data, uint8_t code));
GAME_ROUTINE(char_watch_update, 0x151002BC, void(Out object));

} // namespace game
