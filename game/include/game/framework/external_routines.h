#pragma once
// Console addresses of routines other subsystems own that the framework's
// routines call through the function registry.
#include "game/kit.h"

namespace game::framework_at {

// Routines of other subsystems that the room change, the transition set-up
// and the level set-up steps call.
inline constexpr vaddr sound_play_at_position = 0x1000FA64;
inline constexpr vaddr sound_positional_set_by_owner = 0x1001001C;
inline constexpr vaddr sound_play_3d_impl = 0x10010E78;
inline constexpr vaddr sound_stop = 0x100111C8;
inline constexpr vaddr sound_release = 0x1001123C;
inline constexpr vaddr sound_handle_state = 0x1001147C;
inline constexpr vaddr texture_slots_reset = 0x150034B4;
inline constexpr vaddr col_surface_table_set = 0x150039BC;
inline constexpr vaddr mtx_rotate_axis_f = 0x15048190;
inline constexpr vaddr col_update_dynamic_meshes = 0x150A44F0;
inline constexpr vaddr gfx_dl_load_textures = 0x1510CE60;
inline constexpr vaddr asset_load_inflate = 0x1510D0EC;
inline constexpr vaddr col_probe_surfaces = 0x1510E7A4;
inline constexpr vaddr col_select_set = 0x1510F800;
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr voice_stream_set_reader = 0x151F3C34;

} // namespace game::framework_at
