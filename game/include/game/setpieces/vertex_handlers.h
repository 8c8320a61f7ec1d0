#pragma once
// Level-object handlers that never move their object as a whole: empty
// handlers, a per-frame texture-coordinate step, the one-shot start of a
// texture scroll on the object's display list, and a key-frame vertex
// animation read from the cartridge.
#include "game/gfx/display_list.h"
#include "game/kit.h"

namespace game {

namespace vertex_morph_data {
inline constexpr vaddr table = 0x80089320;       // 2-byte rows: file number, key-frame count (game data)
inline constexpr vaddr rom_files = 0x8002AAD0;   // 8-byte rows {start, end} by file number
inline constexpr vaddr position_scale = 0x800A2FD4;  // float, game data
inline constexpr vaddr frame_parity = 0x800BE9C0;
inline constexpr uint32_t key_vertex_bytes = 6;
} // namespace vertex_morph_data

// Fields of the DbObject these handlers keep.
namespace vertex_morph_state {
inline constexpr uint32_t target = 0x7C;    // s32 target frame position; event_start_update: the started record
inline constexpr uint32_t frames = 0x80;    // loaded key-frame block, 0 until loaded
inline constexpr uint32_t position = 0x84;  // s32 current frame position
} // namespace vertex_morph_state

GAME_ROUTINE(dbobj_handler_unset, 0x151150B0, void(Ptr object));
GAME_ROUTINE(dbobj_handler_empty, 0x1511529C, void(Ptr object));
GAME_ROUTINE(dbobj_handler_empty_b, 0x15116924, void(Ptr object));
// s += high half of +0x3C, t += low half, from the other frame's buffer.
GAME_ROUTINE(texture_scroll_update, 0x15116058, void(Ptr object));
// Once: tex_scroll_add_dbobj with the fields of +0x3C.
GAME_ROUTINE(event_start_update, 0x15116110, void(Out object));
GAME_ROUTINE(vertex_morph_update, 0x15116EA4, void(Out object));

} // namespace game
