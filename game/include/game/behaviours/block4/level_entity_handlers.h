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

// (node, character) -> 0
RECOMP_FUNC void node_texture_frame_by_anim(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void node_texture_scroll_by_anim(uint8_t* rdram, recomp_context* ctx);

RECOMP_FUNC void light_group_message(uint8_t* rdram, recomp_context* ctx);
// (object)
RECOMP_FUNC void positional_sound_pair_tick(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void weather_system_tick(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void release_nothing(uint8_t* rdram, recomp_context* ctx);
// (sprite)
RECOMP_FUNC void plain_sprite_destroy_retire(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void plain_sprite_destroy_free(uint8_t* rdram, recomp_context* ctx);

// ()
RECOMP_FUNC void light_groups_toggle_event(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_groups_toggle_event_b(uint8_t* rdram, recomp_context* ctx);
// (sprite, argument, code)
RECOMP_FUNC void sprite_flag_message(uint8_t* rdram, recomp_context* ctx);

// (character)
RECOMP_FUNC void broadcast_event_code72(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_draw_handler_object_b(uint8_t* rdram, recomp_context* ctx);
// (object, data, code)
RECOMP_FUNC void char_watch_message(uint8_t* rdram, recomp_context* ctx);
// (object)
RECOMP_FUNC void char_watch_update(uint8_t* rdram, recomp_context* ctx);

} // namespace game
