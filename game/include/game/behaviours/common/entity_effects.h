#pragma once
// Effects that level entities start at room entry: handler objects that
// carry an entity's geometry to their update routines (a set of scenery
// objects with a partner circle, a turned axis with its sound, a volume
// with a parameter row), a ground sprite sized from the entity, a column
// along the entity's turned axis and a region handler object.
#include "game/kit.h"

namespace game {

namespace entity_effect_data {
// Game data.
inline constexpr vaddr dbobj_set_ids = 0x800A1C00;        // 8 rows of 8 ids, by variant
inline constexpr uint32_t set_rows = 8, set_variants = 8;
inline constexpr vaddr volume_params = 0x80095FA0;        // 56-byte rows, by parameter A
inline constexpr uint32_t volume_row_size = 56;
inline constexpr vaddr axis_constants = 0x80096640;       // two floats
inline constexpr vaddr footprint_round = 0x80096648;
inline constexpr vaddr volume_payload_constant = 0x8009664C;
inline constexpr vaddr ground_sizes = 0x80096654;         // radius and height factors
inline constexpr vaddr ground_tail = 0x8009665C;          // three floats
inline constexpr vaddr ground_extents = 0x80096668;       // five factors: a, a, b, b, b
inline constexpr vaddr region_constants = 0x80096530;     // two floats
// Kinds, sounds and routines the objects take.
inline constexpr uint8_t dbobj_set_kind = 56, axis_kind = 23, volume_kind = 10;
inline constexpr int8_t axis_update = 25, volume_update = 6;
inline constexpr uint32_t axis_sound = 1660, volume_sound = 77;
inline constexpr uint32_t dbobj_set_payload = 76, axis_payload = 52, volume_payload = 112;
inline constexpr uint32_t ground_descriptor = 72, column_block = 36, region_block = 40;
} // namespace entity_effect_data

// Init routines -> 1.
GAME_ROUTINE(entity_dbobj_set_object, 0x15011D60, uint32_t(Ptr entity));
GAME_ROUTINE(entity_axis_object, 0x15013778, uint32_t(Ptr entity));
GAME_ROUTINE(entity_volume_object, 0x150139AC, uint32_t(Out entity));
GAME_ROUTINE(entity_ground_sprite, 0x15013DE8, uint32_t(Out entity));
GAME_ROUTINE(entity_column_effect, 0x150156F4, uint32_t(Ptr entity));
// -> the region handler object or 0.
GAME_ROUTINE(entity_region_object, 0x15012020, PtrOrNull(Ptr entity, uint32_t not_read_a));

} // namespace game
