#pragma once
// A room's character placements: 48-byte RoomPlacement records that say
// which character stands where and whether it may come back, the per-room
// tables beside them, the spawning pass that tries them, and placement ids.
#include "game/record_view.h"

namespace game {

#define GAME_ROOM_PLACEMENT_FIELDS(X)                                                             \
    X(flags, 0x00, uint16_t, 1)        /* 0x01 respawns, 0x06 fades in, 0x20 request only */      \
    X(spawn_rules, 0x01, uint8_t, 1)   /* bits 1-2 keep-away distance, bit 3 only out of view */ \
    X(spawn_state, 0x02, uint8_t, 1)   /* 1: never spawned automatically */                      \
    X(class_byte, 0x03, uint8_t, 1)                                                               \
    X(type, 0x04, uint8_t, 1)          /* 255 a character without a type */                      \
    X(x, 0x06, int16_t, 1)             /* 0x7FFF never spawned automatically */                   \
    X(y, 0x08, int16_t, 1)                                                                        \
    X(z, 0x0A, int16_t, 1)                                                                        \
    X(yaw, 0x0C, uint8_t, 1)           /* 256 steps a turn */                                     \
    X(default_key, 0x0D, uint8_t, 1)                                                              \
    X(life, 0x0E, uint8_t, 1)          /* low nibble; bit 7 no fall damage */                     \
    X(turn_rate, 0x0F, uint8_t, 1)                                                                \
    X(draw_flags, 0x10, uint8_t, 1)    /* low two bits also the model copy mode */                \
    X(byte_11, 0x11, uint8_t, 1)                                                                  \
    X(platform, 0x13, uint8_t, 1)                                                                 \
    X(value_14, 0x14, int16_t, 1)                                                                 \
    X(flag_word, 0x18, uint32_t, 1)                                                               \
    X(attack_reach, 0x1C, uint8_t, 1)                                                             \
    X(sight_reach, 0x1D, uint8_t, 1)                                                              \
    X(scale_x, 0x20, float, 1)                                                                    \
    X(scale_y, 0x24, float, 1)                                                                    \
    X(id, 0x28, uint8_t, 1)            /* 0 none */                                               \
    X(attach_set, 0x29, uint8_t, 1)    /* 0 none */                                               \
    X(activation_radius, 0x2A, uint16_t, 1)                                                       \
    X(start_value, 0x2C, uint16_t, 1)  /* 0 the type's default, 1 zero */                         \
    X(hold_time, 0x2E, uint8_t, 1)     /* units of 30 frames; 255 the whole room */               \
    X(light_count, 0x2F, uint8_t, 1)   /* 0 the default */

namespace room_placement {
inline constexpr uint32_t size = 48;
inline constexpr uint16_t respawns = 0x01;
inline constexpr uint16_t fades_in = 0x06;
inline constexpr uint16_t request_only = 0x20;
inline constexpr uint8_t never_spawned = 1;
inline constexpr int16_t no_spawn_x = 0x7FFF;
GAME_ROOM_PLACEMENT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_ROOM_PLACEMENT_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace room_placement

namespace placement_data {
inline constexpr vaddr room_placements = 0x800D20FC;   // word: the array
inline constexpr vaddr placement_count = 0x800D2100;   // byte
inline constexpr vaddr shared_count = 0x800D2101;      // byte: the common set at the start
inline constexpr vaddr placement_states = 0x800D210C;  // word: a byte per placement
inline constexpr vaddr respawn_delays = 0x800D2110;    // word: a u16 per placement
inline constexpr uint8_t spent = 0x80;                 // in a state byte; bits 0-6 hold slot + 1
inline constexpr vaddr active_players = 0x800D2340;    // u16: bit n while player n takes part
inline constexpr vaddr keep_away_distances = 0x8009CC30;  // 3 squared distances, game data
inline constexpr vaddr out_of_view_far = 0x8009CC3C;   // float, game data
inline constexpr uint32_t first_guarded = 5;           // placements below keep no distance
} // namespace placement_data

constexpr vaddr placement_of(vaddr placements, uint32_t index) { return placements + room_placement::size * index; }

// shared_group nonzero: the shared placements, zero: the room's own.
GAME_ROUTINE(room_spawn_placements, 0x1508295C, void(int32_t not_read_a, uint32_t word, uint32_t shared_group));
// -> slot + 1 or 0
GAME_ROUTINE(room_placement_try_spawn, 0x150825C0, uint32_t(int32_t index, uint32_t not_read_a));
// -> the smallest id no placement holds, 255 when none
GAME_ROUTINE(room_placement_free_id, 0x15083DA0, uint8_t());
// -> placement index or -1
GAME_ROUTINE(room_placement_index, 0x15083E0C, int32_t(uint8_t id));

} // namespace game
