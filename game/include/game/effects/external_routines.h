#pragma once
// Console addresses of routines other subsystems own that the effect system
// reaches through the function registry.
#include "game/kit.h"

namespace game::effects_at {

// Object lists.
inline constexpr vaddr object_create = 0x15167A68;  // (class, group, size, align mode, sp: tag, owner)
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr object_retire = 0x15169804;
inline constexpr vaddr object_unlink_free = 0x15169824;
inline constexpr vaddr object_broadcast_classes = 0x15169260;  // (classes, count, data, message)

// World queries.
inline constexpr vaddr floor_find_cached = 0x15046C80;    // (point, exclude, lowest height, FloorContact) -> found
inline constexpr vaddr pos_in_world_bounds = 0x1514672C;  // (point) -> 1 inside

} // namespace game::effects_at

namespace game::effects_at {

// Assets, display lists and lights.
inline constexpr vaddr asset_download = 0x1502B6BC;        // (size out, relocations, count out, n, path...)
inline constexpr vaddr gfx_dl_load_textures = 0x1510CE60;  // (list, flag, add reference, retention, sp: ids out)
inline constexpr vaddr gfx_dl_relocate = 0x15168E54;       // (display list, base)
inline constexpr vaddr texture_release_list = 0x1510D630;  // (id list)
inline constexpr vaddr light_array_alloc = 0x1515D480;     // (count) -> array
inline constexpr vaddr light_state_alloc = 0x1515D440;     // () -> record

} // namespace game::effects_at
