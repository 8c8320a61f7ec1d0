#pragma once
// Model parts that break off: per character slot a 64-bit mask of broken
// joints (a part is a joint of the skeleton), filled from the game's mask
// tables, turned at the next preparation into parts that fly, spin, bounce
// and rest, and whose transforms are written back into the joint matrices
// until the parts are released.
#include "game/record_view.h"

namespace game {

#define GAME_MODEL_PART_RECORD_FIELDS(X)                                      \
    X(parts, 0x0, uint32_t, 1)    /* the part buffer; 0 none */               \
    X(mask_lo, 0x4, uint32_t, 1)  /* parts 0-31 broken off */                \
    X(mask_hi, 0x8, uint32_t, 1)  /* parts 32-63 */                           \
    X(timer, 0xC, int16_t, 1)     /* ticks the parts have left */             \
    X(table, 0xE, uint8_t, 1)     /* the descriptor tables' entry (0..2) */   \
    X(state, 0xF, uint8_t, 1)     /* part_state */

#define GAME_MODEL_PART_FIELDS(X)                                   \
    X(rest_pos, 0x00, float, 3)                                     \
    X(rest_angles, 0x0C, float, 3)                                  \
    X(rest_scale, 0x18, float, 3)                                   \
    X(pos, 0x24, float, 3)      /* world, or relative to the parent */ \
    X(angles, 0x30, float, 3)                                       \
    X(scale, 0x3C, float, 3)                                        \
    X(vel, 0x48, float, 3)      /* per tick */                      \
    X(spin, 0x54, float, 3)     /* degrees per tick */              \
    X(gravity, 0x60, float, 1)  /* 0 once resting */                \
    X(initialised, 0x64, uint8_t, 1)

namespace model_part_record {
inline constexpr uint32_t size = 16;
GAME_MODEL_PART_RECORD_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_MODEL_PART_RECORD_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace model_part_record

namespace model_part {
inline constexpr uint32_t size = 104;
GAME_MODEL_PART_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_MODEL_PART_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace model_part

namespace part_state {
inline constexpr uint8_t idle = 0, active = 1, pending = 2;
} // namespace part_state

namespace model_part_data {
inline constexpr vaddr model_part_records = 0x800C6660;     // one per slot 0..24
inline constexpr vaddr part_init_callbacks = 0x80084430;    // game data: three words each
inline constexpr vaddr parts_start_callbacks = 0x8008443C;
inline constexpr vaddr parts_frame_callbacks = 0x80084448;
inline constexpr vaddr part_parent_lists = 0x80084454;      // signed byte per part
inline constexpr vaddr part_hide_lists = 0x80084460;        // byte per part, or 0
inline constexpr vaddr part_mask_tables = 0x8008446C;       // 8 bytes per entry
inline constexpr vaddr part_counts = 0x80098914;            // byte per table
inline constexpr vaddr launch_factor = 0x80098920;          // floats, game data
inline constexpr vaddr part_gravity = 0x80098924;
inline constexpr vaddr bounce_spin_factor = 0x80098928;
inline constexpr vaddr bounce_speed_factor = 0x8009892C;
inline constexpr uint32_t tables = 3;
inline constexpr uint32_t max_parts = 64;
inline constexpr int8_t not_a_part = -2, free_part = -1;
inline constexpr uint8_t parts_present = 0x80;              // CharacterRecord +0x74
} // namespace model_part_data

GAME_ROUTINE(char_part_mask_add, 0x1503DE70, void(uint32_t character, uint8_t table, int32_t n));
GAME_ROUTINE(char_part_mask_or, 0x1503DF0C, void(uint32_t slot, uint8_t table, uint32_t mask_lo, uint32_t mask_hi));
// The preparation's step while the parts are pending or active.
GAME_ROUTINE(char_parts_update, 0x1503DF48, void(uint32_t slot));
GAME_ROUTINE(char_parts_release, 0x1503E260, void(uint32_t slot));
// -> 1 when broken off
GAME_ROUTINE(char_part_is_masked, 0x1503E1F4, uint32_t(uint32_t part, uint32_t slot));
// -> 1 when every non-zero word of the entry is hit
GAME_ROUTINE(char_part_group_broken, 0x1503EF4C, uint32_t(uint32_t table, uint32_t n, uint32_t slot));
GAME_ROUTINE(char_part_init, 0x1503E3C4, void(uint32_t slot, uint32_t index, uint32_t offset, Out part, uint32_t free_flag));
GAME_ROUTINE(char_parts_integrate, 0x1503EA54, void(uint32_t slot));
GAME_ROUTINE(char_parts_build_matrices, 0x1503E82C, void(uint32_t slot));
GAME_ROUTINE(char_parts_ground, 0x1503ECA0, void(uint32_t slot));
GAME_ROUTINE(char_part_launch, 0x1503EB78, void(Out part, float horizontal, float vertical, uint32_t narrow));

// Callbacks of the game's descriptor tables: (part record, slot) for the
// launches, (slot) for the others.
GAME_ROUTINE(char_part_launch_wide, 0x1503F078, void(Out part));
GAME_ROUTINE(char_part_launch_low, 0x1503F0AC, void(Out part));
GAME_ROUTINE(char_part_launch_high, 0x1503F0D8, void(Out part));
GAME_ROUTINE(char_parts_start_burst, 0x1503EFC4, void(uint32_t slot));
GAME_ROUTINE(char_parts_start_lift, 0x1503F108, void(uint32_t slot));
GAME_ROUTINE(char_parts_start_groups, 0x1503F16C, void(uint32_t slot));
GAME_ROUTINE(char_parts_frame_none, 0x1503EEB8, void());
GAME_ROUTINE(char_parts_frame_remove, 0x1503EEC0, void(uint32_t slot));
GAME_ROUTINE(char_parts_frame_groups, 0x1503F2B0, void(uint32_t slot));

} // namespace game
