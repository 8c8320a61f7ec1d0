#pragma once
// The character frame pass: every live character record in slot order gets
// its frame timing, the level's character hooks and its kind routine; the
// brain pass for two types; keeping a carried level object at its carrier;
// and the small routines the kind table reaches.
#include "game/gfx/dbobj.h"
#include "game/kit.h"

namespace game {

namespace frame_pass_data {
inline constexpr vaddr pass_byte = 0x800BE9EC;         // cleared at every pass
inline constexpr vaddr char_update_count = 0x800D1548;
inline constexpr vaddr tick_counter = 0x800CC250;
inline constexpr vaddr char_update_slot = 0x800D35DC;  // slot + 1 while a record's routines run
inline constexpr vaddr input_block_flags = 0x800CC2BC;
inline constexpr vaddr update_parity = 0x800CC2B8;     // byte, toggled every pass
inline constexpr vaddr saved_frame_ticks = 0x800CC2BA; // u16
inline constexpr vaddr current_pad = 0x800CC284;
inline constexpr vaddr pad_table = 0x800BE728;         // word: four per-port pad pointers
inline constexpr vaddr camera_yaw16 = 0x800CC280;      // s32
inline constexpr vaddr floor_kind = 0x800CC27C;        // byte
inline constexpr vaddr stats_report_off = 0x800D18A8;  // byte: no health report to the stats
inline constexpr vaddr level_info = 0x800B0DF0;        // word: the level-info header
inline constexpr uint32_t level_hook_before = 0x49;    // level-info bytes
inline constexpr uint32_t level_hook_after = 0x4A;
inline constexpr vaddr char_frame_routines = 0x80086004;  // one table read at three offsets
inline constexpr vaddr hooks_after = 0x8008600C;
inline constexpr vaddr kind_routines = 0x80086014;     // word per class word
inline constexpr vaddr hang_objects = 0x800CBDA0;      // u16 per player: DbObject index + 1
inline constexpr vaddr dbobj_hang_masks = 0x800DBF94;  // word: a word per DbObject
inline constexpr vaddr yaw_unset = 0x800991A8;         // floats of the camera-yaw conversion
inline constexpr vaddr yaw_scale = 0x800991AC;
inline constexpr vaddr swing_yaw_scale = 0x800991B0;
inline constexpr vaddr random_sounds = 0x8009919C;     // six u16 sound ids, game data
} // namespace frame_pass_data

GAME_ROUTINE(player_frame_update, 0x1504A730, void());
// -> 0 skip, 1 run, 2 run with the skipped ticks
GAME_ROUTINE(player_update_gate, 0x1504C8BC, uint32_t(Ptr character));
GAME_ROUTINE(chars_brain_pass, 0x1504ADD0, void());
GAME_ROUTINE(char_release_platform, 0x1504AF10, void(Out character, uint32_t release, uint32_t drop));
// -> 0
GAME_ROUTINE(dbobj_link_resolve, 0x1504AEF4, uint32_t(uint32_t link, OutOrNull out));

// Empty frame routines of the per-kind table: the character record is not read.
GAME_ROUTINE(char_update_idle, 0x15052458, void(Ptr not_read_a));
GAME_ROUTINE(char_update_idle_b, 0x150548D8, void(Ptr not_read_a));
GAME_ROUTINE(char_update_facing_a, 0x150536E8, void(Out character));
GAME_ROUTINE(char_update_facing_b, 0x1505371C, void(Out character));
GAME_ROUTINE(char_reset_to_anim0, 0x15052EF0, void(Out character));
GAME_ROUTINE(sound_random_at, 0x15055A2C, void(uint32_t not_read_a, float x, float y, float z, uint32_t flag));

} // namespace game
