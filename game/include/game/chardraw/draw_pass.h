#pragma once
// The character draw pass: once a frame every live character of slots
// 0..24 is prepared (culled per view, posed, its level of detail and
// variant applied, face and tint stepped) in owner order, its ground shadow
// kept, and once per view and draw mode the characters of that mode are
// drawn. Slot 25, the scratch attacker, never takes part.
#include "game/kit.h"

namespace game {

namespace draw_pass_data {
inline constexpr vaddr room_cast_only = 0x800C3638;       // byte: only the room's cast is drawn
inline constexpr vaddr room_cast_override = 0x800C3656;   // byte
inline constexpr vaddr cutscene_keeps_fades = 0x800C3660; // byte: distance fades stay in cutscenes
inline constexpr vaddr afterimage_matrices = 0x800DF7C0;  // word: mode 4's matrices
inline constexpr vaddr afterimage_alpha = 0x800DF7C4;     // byte: mode 4's alpha / 256
inline constexpr vaddr sprite_setup_list = 0x800873D0;    // game data display lists
inline constexpr vaddr sprite_restore_list = 0x80087408;
inline constexpr vaddr sprite_table = 0x8008CA4C;         // SpriteHeader per sprite index, game data
inline constexpr vaddr model_part_states = 0x800C666F;    // byte per slot, 16 apart
inline constexpr vaddr cull_far_distance = 0x80096F00;    // float, game data
inline constexpr vaddr lod_distance_1 = 0x80096DE0;       // floats, game data
inline constexpr vaddr lod_distance_2 = 0x80096DE4;
inline constexpr uint32_t run_phase_chars = 0x01000000;   // DRAW_CHARS, slot in the detail
inline constexpr uint32_t run_phase_attachments = 0x01FFFFFF;
inline constexpr uint32_t sprite_index_limit = 70;
inline constexpr uint32_t fallback_sprite = 11;
} // namespace draw_pass_data

// Character life states as the draw pass reads them (CharacterRecord +0x05).
namespace life_state {
inline constexpr uint8_t normal = 0, translucent = 1, sprite = 2, hidden = 3, single_matrix = 5, overlay = 7;
} // namespace life_state

GAME_ROUTINE(chars_prepare_all, 0x1502BEE4, void());
GAME_ROUTINE(char_draw_prepare, 0x1502BD84, void(Out character, uint32_t slot));
GAME_ROUTINE(chars_shadows_update, 0x1502C1A4, void());
GAME_ROUTINE(chars_draw_all, 0x1502BAD0, Ptr(Out dl, uint32_t mode, int16_t view));
GAME_ROUTINE(char_draw_in_view, 0x1502C974, Ptr(Out dl, uint32_t slot, int16_t view, uint32_t mode, uint32_t setup));
GAME_ROUTINE(char_draw_sprite, 0x1502C408, Ptr(Out dl, uint32_t slot, int16_t view));
GAME_ROUTINE(char_sprite_advance, 0x1502C608, void(uint32_t slot));
// -> the sprite index, 11 for indices of 70 and above
GAME_ROUTINE(char_sprite_index, 0x1502C3BC, uint32_t(uint32_t slot));

GAME_ROUTINE(char_view_cull, 0x1502E4C4, void(uint32_t slot));
// Does nothing.
GAME_ROUTINE(char_cull_depth_stub, 0x1502E9FC, void(Ptr character, uint32_t depth));

GAME_ROUTINE(char_lod_select, 0x1502C6E8, void(uint32_t slot, int16_t view));
GAME_ROUTINE(char_variant_apply, 0x1502FBE8, void(Out character));

} // namespace game
