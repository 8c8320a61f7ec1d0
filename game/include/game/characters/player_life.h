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
GAME_ROUTINE(player_place_at_entry, 0x15085430, void(Out character, int32_t entrance, uint32_t not_read_a));
// player 255: none; position three s16, look three floats, the bytes as words
// -> 1 when the room has no entrances
GAME_ROUTINE(room_entrance_select, 0x15084D70, uint32_t(uint8_t player, uint32_t entrance, uint32_t follow, OutTo<int16_t[3]> position, OutTo<float[3]> look, OutTo<uint8_t> pitch, OutTo<uint8_t> yaw, OutTo<uint32_t> byte_14, OutTo<uint32_t> byte_15, uint32_t not_read_a, OutToOrNull<uint32_t> redirect));
// Its saved entrance
GAME_ROUTINE(player_mode_byte_set, 0x15085410, void(Ptr character, uint8_t value));

// The death sequence.
GAME_ROUTINE(func_1507CD64, 0x1507CD64, void(Out character, int32_t kind));
GAME_ROUTINE(players_death_update, 0x1507C8FC, void());
GAME_ROUTINE(player_death_iris_start, 0x1507CD0C, void(Ptr character));
GAME_ROUTINE(player_mark_dying, 0x1507C8E0, void(Ptr character, uint32_t value));

// Lives and respawn.
GAME_ROUTINE(player_lose_life, 0x1507D4F8, void(int16_t slot));
GAME_ROUTINE(player_respawn, 0x1507D1D8, void(Out character));
GAME_ROUTINE(player_respawn_at_entry, 0x1507DFE4, void(int32_t entrance, uint32_t not_read_a));
// -> 0, or the remembered entrance's redirect flag + 1
GAME_ROUTINE(players_room_transfer, 0x1507E114, uint32_t(Ptr not_read_a));
// -> display list after the commands
GAME_ROUTINE(eliminated_overlay_draw, 0x1507DB6C, Ptr(Out dl, int32_t view));

// Death by type.
// -> 0 remove, 1 remains, 2 keep
GAME_ROUTINE(func_1507D754, 0x1507D754, uint32_t(Out character));
GAME_ROUTINE(char_parts_mask_all, 0x1507DB44, void(Ptr character, uint32_t table));
GAME_ROUTINE(char_empty_routine, 0x1507DB64, void());

} // namespace game
