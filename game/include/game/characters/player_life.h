#pragma once
// A player's life in a room: placement at a numbered entrance (redirects and
// the multiplayer spawn choice), the death sequence with its phases, iris and
// fades, the loss of a life and its outcomes (respawn in place, a waiting
// player, a room change back to the remembered entrance, game over), and
// what a character's type does when it dies.
#include "game/record_view.h"

namespace game {

// RoomEntrance: 24 bytes each, in the array the word entrances points to.
#define GAME_ROOM_ENTRANCE_FIELDS(X)                                         \
    X(pos, 0x00, int16_t, 3)                                                 \
    X(pitch, 0x06, uint8_t, 1)      /* 256 steps a turn */                  \
    X(yaw, 0x07, uint8_t, 1)                                                 \
    X(look, 0x08, float, 3)         /* where the player's camera looks */   \
    X(kind, 0x14, uint8_t, 1)                                                \
    X(player_byte, 0x15, int8_t, 1) /* below -1: the used entrance redirects */ \
    X(redirect, 0x16, int8_t, 1)    /* 0 or -1 none */

namespace room_entrance {
inline constexpr uint32_t size = 24;
GAME_ROOM_ENTRANCE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_ROOM_ENTRANCE_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace room_entrance

namespace player_life_data {
inline constexpr vaddr entrance_count = 0x800D2128;     // word
inline constexpr vaddr entrances = 0x800D212C;          // word: the array, 0 none
inline constexpr vaddr team_spawns = 0x800D2120;        // word: bit e, entrance e spawns team 0
inline constexpr vaddr other_team_spawns = 0x800D2124;  // word: the other teams'
inline constexpr vaddr respawn_pending = 0x800D18A8;    // byte: from a life lost until placed
inline constexpr vaddr mp_setup = 0x8008FDD4;           // word: the multiplayer set-up record
inline constexpr uint32_t mp_setup_option = 0x42;       // s8 in it
inline constexpr vaddr mp_option_byte = 0x800E0BE3;
inline constexpr vaddr redirect_none_mark = 0x800DDE38;  // byte: 2 when a followed entrance had no redirect
inline constexpr vaddr spawn_score_start = 0x8009D960;  // float (game data)
inline constexpr vaddr spread_yaw_scale = 0x8009D964;   // float (game data)

inline constexpr vaddr player_count = 0x8008FD8C;      // s8
inline constexpr vaddr last_view_index = 0x80082FA0;   // s32: players up to it have a view
inline constexpr vaddr game_paused = 0x800BEAC0;
inline constexpr vaddr pressed_per_port = 0x800BE710;  // four halfwords
inline constexpr vaddr current_room = 0x800BE9F0;      // s32
inline constexpr vaddr pending_room = 0x800BE9F4;      // s32
inline constexpr vaddr eliminated = 0x800D18A0;        // u16: bit v, player v is out
inline constexpr vaddr overlay_closing = 0x800D18A2;   // u16: bit v, view v's overlay closes
inline constexpr vaddr overlay_size = 0x800D18A4;      // byte per view: 0..60
inline constexpr vaddr death_category = 0x800D18A9;    // byte, read by script conditions
inline constexpr vaddr mp_death_counts = 0x800E0AD0;   // u16 per player slot
inline constexpr vaddr shake_scale = 0x8009B6D4;       // float (game data)
inline constexpr vaddr shake_offset = 0x8009B6D8;      // float (game data)
inline constexpr vaddr full_life = 0x8008726C;         // s8 (game data)
inline constexpr vaddr start_lives = 0x80087260;       // s8 (game data)
inline constexpr vaddr save_slot = 0x8008FDA8;         // s8: -1 none
inline constexpr vaddr players_left = 0x8008FD94;      // s8
inline constexpr vaddr players_in_play = 0x800BE618;   // s8
inline constexpr vaddr mp_wait = 0x800E0C20;           // s8: players with lives left wait (state 10)
inline constexpr vaddr remembered_room = 0x800BE3DF;   // s8
inline constexpr vaddr remembered_entrance = 0x800BE3E0;
inline constexpr vaddr level_exit_request = 0x800D2E43;
inline constexpr vaddr progress_bits = 0x800D2E4C;     // word: the script progress bit set
inline constexpr vaddr entry_scene_busy = 0x800C3671;  // byte
inline constexpr vaddr entry_scene_started = 0x800C3670;
inline constexpr vaddr overlay_setup_dl = 0x80086B80;  // game data display list
inline constexpr vaddr room_marks = 0x800D2110;        // word: a u16 per room placement
inline constexpr vaddr play_options = 0x8008FDBC;      // u16

// Play options (u16 0x8008FDBC).
inline constexpr uint16_t option_endless_lives = 0x0001;
inline constexpr uint16_t option_team_scoring = 0x0020;
inline constexpr uint16_t option_hold_continue = 0x0080;
} // namespace player_life_data

// Death phases of PlayerState +0x120.
namespace death_phase {
inline constexpr uint8_t alive = 0, carried = 1, pause = 2, iris_closing = 3, iris_hold = 4, waiting = 5,
                         closing_further = 6, countdown = 7, body_fading = 8, over = 9, out = 10, black_requested = 11,
                         fading_black = 12;
} // namespace death_phase

// Entrances.
// (character, entrance or -1, unused)
RECOMP_FUNC void player_place_at_entry(uint8_t* rdram, recomp_context* ctx);
// (player or 255, entrance, follow redirects, position out (3 s16), sp: look out
// (3 floats), pitch out, yaw out, kind out (word), player byte out (word), unused,
// redirect flag out (word) or 0) -> 1 when the room has no entrances
RECOMP_FUNC void room_entrance_select(uint8_t* rdram, recomp_context* ctx);
// (player character, byte): its saved entrance
RECOMP_FUNC void player_mode_byte_set(uint8_t* rdram, recomp_context* ctx);

// The death sequence.
// (character, death kind)
RECOMP_FUNC void func_1507CD64(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void players_death_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_death_iris_start(uint8_t* rdram, recomp_context* ctx);
// (player character, value)
RECOMP_FUNC void player_mark_dying(uint8_t* rdram, recomp_context* ctx);

// Lives and respawn.
// (player slot)
RECOMP_FUNC void player_lose_life(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_respawn(uint8_t* rdram, recomp_context* ctx);
// (entrance, unused)
RECOMP_FUNC void player_respawn_at_entry(uint8_t* rdram, recomp_context* ctx);
// (pending entrance*, not read) -> 0, or the remembered entrance's redirect flag + 1
RECOMP_FUNC void players_room_transfer(uint8_t* rdram, recomp_context* ctx);
// (display list, view) -> display list after the commands
RECOMP_FUNC void eliminated_overlay_draw(uint8_t* rdram, recomp_context* ctx);

// Death by type.
// (character) -> 0 remove, 1 remains, 2 keep
RECOMP_FUNC void func_1507D754(uint8_t* rdram, recomp_context* ctx);
// (character, mask table)
RECOMP_FUNC void char_parts_mask_all(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_empty_routine(uint8_t* rdram, recomp_context* ctx);

} // namespace game
