#pragma once
// Area emitters: handler objects (kind 34) that scatter effects over a
// circle or a level entity's shape at a steady average rate, each spawn
// dropped to the floor below and handed to a spawn handler; culled by their
// collision region, switched by messages, stopped by a condition handler.
// The presets: a message-switched decal emitter on an entity, and the lit
// prop (sprites over an area with an optional light). Also the floor
// scatter that strews points of a disc onto the floor for a handler.
#include "game/hud/floor_contact.h"
#include "game/record_view.h"

namespace game {

// The 40-byte emitter block, as the object holds it (block offset + 0x28).
#define GAME_AREA_EMITTER_FIELDS(X)                                              \
    X(flags, 0x28, uint8_t, 1)                                                   \
    X(entity, 0x2C, uint32_t, 1)       /* LevelEntity followed, or 0 */          \
    X(rate_base, 0x30, float, 1)       /* spawns per frame-time unit and area */ \
    X(rate_range, 0x34, float, 1)                                                \
    X(centre, 0x38, float, 3)                                                    \
    X(bottom, 0x44, float, 1)          /* lowest height of the floor search */   \
    X(radius, 0x48, float, 1)                                                    \
    X(message_mode, 0x4C, uint8_t, 1)  /* 1: switched by messages 23 and 24 */   \
    X(condition, 0x4D, int8_t, 1)      /* -1 none */                             \
    X(spawn, 0x4E, int8_t, 1)          /* -1 none */                             \
    X(accumulator, 0x50, float, 1)                                               \
    X(contact, 0x54, uint8_t, 36)      /* FloorContact cache */                  \
    X(region, 0x78, uint32_t, 1)                                                 \
    X(area, 0x7C, float, 1)                                                      \
    X(switch_id, 0x80, uint8_t, 1)     /* the first extra byte */

namespace area_emitter {
inline constexpr uint32_t block_size = 40, payload_size = 88, block_at = 0x28, extra = 0x80;
inline constexpr uint8_t kind = 34, update_handler = 37;
inline constexpr uint8_t on = 0x01, follows_entity = 0x02, culled = 0x04, at_bottom = 0x08;
inline constexpr uint8_t switched = 1, switch_on = 23, switch_off = 24;
inline constexpr int16_t unlimited_life = 300;
GAME_AREA_EMITTER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AREA_EMITTER_FIELDS(GAME_RECORD_FIELD_INFO)};
// At most this many spawns a frame: a rate game data makes endless (or a
// budget grown past counting) cannot hold the frame for ever.
inline constexpr uint32_t spawn_limit = 4096;
} // namespace area_emitter

// The lit prop's sprite parameters (44 bytes at the emitter's extra bytes).
#define GAME_AREA_SPRITE_FIELDS(X)                 \
    X(size_base, 0x00, float, 2)                   \
    X(size_range, 0x08, float, 2)                  \
    X(life_base, 0x10, int16_t, 1)                 \
    X(life_range, 0x12, int16_t, 1)                \
    X(value_base, 0x14, int16_t, 1)                \
    X(value_range, 0x16, int16_t, 1)               \
    X(alpha_base, 0x18, int16_t, 1)                \
    X(alpha_range, 0x1A, int16_t, 1)               \
    X(fade_window, 0x1C, int16_t, 1)               \
    X(fade_step, 0x1E, int16_t, 1)                 \
    X(float_base, 0x20, float, 1)                  \
    X(float_range, 0x24, float, 1)                 \
    X(flags, 0x28, uint8_t, 1)

namespace area_sprite_params {
inline constexpr uint32_t size = 44;
inline constexpr uint8_t own_sprite = 0x01, class28 = 0x02;
GAME_AREA_SPRITE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AREA_SPRITE_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace area_sprite_params

// Game data of the emitters, presets and the scatter.
namespace area_emitter_data {
inline constexpr vaddr spawn_handlers = 0x8008F970, condition_handlers = 0x8008F980;
inline constexpr uint32_t spawn_entries = 4, condition_entries = 1;
inline constexpr vaddr contact_start_height = 0x800A8F50, circle_area = 0x800A8F54;
inline constexpr vaddr event_routines = 0x8008F984;  // eight (entity, index) routines or 0
inline constexpr uint32_t event_entries = 8;
inline constexpr vaddr odd_rate_base = 0x800A8F58, even_rate_base = 0x800A8F5C;
inline constexpr vaddr odd_rate_range = 0x800A8F60, even_rate_range = 0x800A8F64;
inline constexpr vaddr decal_ids = 0x8008F9A4;    // three signed 16-bit
inline constexpr vaddr lit_prop_kinds = 0x8008F9AC;  // nine 20-byte records
inline constexpr uint32_t lit_prop_kind_size = 20, lit_prop_kind_count = 9;
inline constexpr vaddr scatter_handlers = 0x8008FA60;
inline constexpr vaddr scatter_start_height = 0x800A8F68, scatter_angle_scale = 0x800A8F6C;
} // namespace area_emitter_data

// life -1: none; extra: bytes behind the payload.
GAME_ROUTINE(region_handler_object, 0x151A8B20, PtrOrNull(Ptr params, int16_t life, uint32_t extra, uint8_t tag, uint32_t group));
// Update handler 37.
GAME_ROUTINE(area_emitter_update, 0x151A8CEC, void(Out emitter));
// A random point of the area, with its start and bottom heights.
GAME_ROUTINE(area_pick_in_entity, 0x151A8F1C, void(Ptr emitter, Out point, Out start, Out bottom));
GAME_ROUTINE(area_pick_in_circle, 0x151A8F6C, void(Ptr emitter, Out point, Out start, Out bottom));
// Kind 34's message routine and the switch.
GAME_ROUTINE(area_emitter_message, 0x151A9024, void(Out emitter, Ptr data, uint8_t code));
GAME_ROUTINE(area_emitter_switch, 0x151A931C, void(Out emitter, Ptr data, uint8_t code));

// -> 1: the entity's flag bit 2 and the event routine of its index.
GAME_ROUTINE(entity_emitter_event, 0x151A9060, uint32_t(Out entity));
// A decal emitter switched on by message 23 with the index.
GAME_ROUTINE(entity_emitter_switchable, 0x151A90C0, void(Ptr entity, uint32_t index));
// Spawn handlers 0 and 1; they read the emitter and the point only.
GAME_ROUTINE(area_spawn_decal, 0x151A91AC, uint32_t(Ptr emitter, Ptr point, float not_read_a, uint8_t not_read_b));
GAME_ROUTINE(area_spawn_sprite, 0x151A9634, uint32_t(Ptr emitter, Ptr point, float not_read_a, uint8_t not_read_b));
// life -1: none.
GAME_ROUTINE(lit_prop_with_light, 0x151A9390, void(uint8_t mode, uint8_t kind, PtrOrNull entity, PtrOrNull position, float bottom, float radius, int16_t life, uint8_t tag, uint32_t group));

// word: the handler's argument.
GAME_ROUTINE(scatter_on_floor, 0x151A9834, void(Ptr centre, float bottom, float radius, OutToOrNull<floor_contact::record> contact, uint32_t count, uint8_t handler, uint32_t word, uint8_t tag, uint32_t group));

} // namespace game
