/*
 * Lays out the race state in console memory and declares the routines that work on it.
 * race_track_setup, in room_markers.h, lays the movers on the chain; after that racer_update steps
 * one racer by index and race_cameras_update serves the cameras. A mover holds its place as four
 * marker numbers in window plus t, and marker_chain_next supplies the following marker as the
 * window moves along. The routines name their subject in three ways, by mover address, by mover
 * index or by character, so check which one a signature expects.
 */
#pragma once
// Races over a closed chain of route-node markers: a PathMover per racer
// and spare movers for projectiles that follow the track, each a window of
// four chain markers with a parameter along the middle segment and a
// lateral position; the racer step that projects characters onto the track
// spline, drives computer racers and ranks everyone; and the race cameras
// (the fly-by rail before the start, the trackside camera after the finish).
#include "game/record_view.h"

namespace game {

namespace race_globals {
// A pointer word, not the array itself: path_mover_at reads it on each call, and it must be
// non-zero before any mover is reached.
inline constexpr vaddr movers = 0x800872A0;        // PathMover array, 0 for none
inline constexpr vaddr racer_count = 0x800D2398;   // s8
inline constexpr vaddr spare_count = 0x800D2399;   // s8
inline constexpr vaddr spare_mask = 0x800D2394;    // u32
inline constexpr vaddr next_finish_place = 0x800D239A;
// Three floats fill 0x800D239C to 0x800D23A7, and reverse starts at the very next byte, so writing
// a fourth component would overwrite it.
inline constexpr vaddr goal = 0x800D239C;          // float[3]
inline constexpr vaddr movers_ticked = 0x800D23A9; // s8
inline constexpr vaddr reverse = 0x800D23A8;       // s8
inline constexpr vaddr speed_zone = 0x800D2390;    // s8
// Also the last of the eight match_commands::setup_bytes, 0x800E0BE0 + 7, so writing either one
// changes the other.
inline constexpr vaddr lap_count = 0x800E0BE7;     // s8
// Slot n is at 0x800E0C10 + 2n. Four slots fit before total_time begins at 0x800E0C18; a fifth
// would overlap it.
inline constexpr vaddr best_lap = 0x800E0C10;      // s16 per human slot
inline constexpr vaddr total_time = 0x800E0C18;    // s32 per human slot
inline constexpr vaddr multiplayer_mode = 0x800BE616;
inline constexpr vaddr human_players = 0x8008FD90; // s8
inline constexpr vaddr players_out = 0x800D18A0;   // u16
// The same halfword as match_commands::game_option_bits.
inline constexpr vaddr option_bits = 0x8008FDBC;   // u16
// Stays below 32767, the largest value of the s16 best_lap entries, so a capped lap can be stored
// there without turning negative.
inline constexpr int32_t lap_time_cap = 32000;
// Too large for 16 bits, which is why total_time uses s32 entries.
inline constexpr int32_t race_time_cap = 360000;
// Game data.
inline constexpr vaddr lateral_step_max = 0x8009D9E0;
inline constexpr vaddr lateral_step_min = 0x8009D9E4;
inline constexpr vaddr projection_error_start = 0x8009D9E8;
// Takes eight bytes, up to finished_bonus at 0x8009D9F8. Load it as a double; a four-byte float
// load would pick up only half of it.
inline constexpr vaddr degrees_to_radians = 0x8009D9F0;  // double
inline constexpr vaddr finished_bonus = 0x8009D9F8;
inline constexpr vaddr out_penalty = 0x8009D9FC;
inline constexpr vaddr rival_range = 0x8009DA00;
inline constexpr vaddr degrees_to_angle16 = 0x8009DA04;
inline constexpr vaddr trackside_search_start = 0x8009DA08;
inline constexpr vaddr flyby_release_value = 0x8009DA0C;
inline constexpr vaddr flyby_speed = 0x8009DA10;
inline constexpr vaddr camera_degrees_to_radians = 0x8009DA18;  // double
} // namespace race_globals

// Each entry gives name, byte offset, type and element count. The list is expanded twice below,
// for the field accessors and for the fields table, so an edit here reaches both. The offsets are
// written by hand and leave no gaps: window takes 0x2B to 0x2E and route follows at 0x2F. A
// changed type or count therefore means moving every later offset.
#define GAME_PATH_MOVER_FIELDS(X)          \
    X(lateral, 0x00, float, 1)             \
    X(lateral_target, 0x04, float, 1)      \
    X(t, 0x08, float, 1)                   \
    X(back_x, 0x0C, float, 1)              \
    X(back_z, 0x10, float, 1)              \
    X(speed, 0x14, float, 1)               \
    X(lap_start, 0x18, int32_t, 1)         \
    X(clock, 0x1C, int32_t, 1)             \
    X(last_lap, 0x20, int32_t, 1)          \
    X(markers_passed, 0x24, int16_t, 1)    \
    X(markers_per_lap, 0x26, int8_t, 1)    \
    X(lap, 0x27, int8_t, 1)                \
    X(laps_done, 0x28, int8_t, 1)          \
    X(place, 0x29, int8_t, 1)              \
    X(finish_place, 0x2A, int8_t, 1)       \
    X(window, 0x2B, uint8_t, 4)            \
    X(route, 0x2F, int8_t, 1)              \
    X(state, 0x30, int8_t, 1)              \
    X(char_slot, 0x31, int8_t, 1)          \
    X(prev_ticks, 0x32, int8_t, 1)         \
    X(ticks, 0x33, int8_t, 1)              \
    X(rail_t, 0x34, float, 1)              \
    X(rail_home, 0x38, float, 3)           \
    X(rail_window, 0x44, uint8_t, 4)       \
    X(race_started, 0x48, uint8_t, 1)      \
    X(rail_running, 0x49, uint8_t, 1)      \
    X(cam_anchor, 0x4A, uint8_t, 1)        \
    X(cam_next, 0x4B, uint8_t, 1)          \
    X(cam_block, 0x4C, uint32_t, 14)

namespace path_mover {
// Must equal the end of the last field: cam_block starts at 0x4C and holds 14 words, 0x4C + 56 =
// 132. It is also the array stride.
inline constexpr uint32_t size = 132;
GAME_PATH_MOVER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_PATH_MOVER_FIELDS(GAME_RECORD_FIELD_INFO)};
using record = RecordBlock<size, fields>;
// human is 0, so a state byte that has merely been cleared reads as a human racer.
inline constexpr int8_t human = 0, computer = 1, finished = 2, trackside = 3;
// The largest int8_t value, so an unfinished racer compares behind any real finishing place.
inline constexpr int8_t not_finished = 127;
} // namespace path_mover

// CameraPlacement offsets inside cam_block.
namespace camera_placement {
// Add these to cam_block's offset, not to the mover directly: eye is at 0x4C + 0x14 = 0x60 in the
// mover. eye and look take 12 bytes each.
inline constexpr uint32_t release_value = 0x0C, release_length = 0x10, eye = 0x14, look = 0x20;
inline constexpr uint32_t roll = 0x2C, near_angle = 0x30, far_angle = 0x34;
} // namespace camera_placement

// Checks neither the pointer nor the index. Mover 3 is 396 bytes in, but a -1 from
// path_mover_of_char converts to 0xFFFFFFFF and wraps to 132 bytes before the array, so test for
// -1 first.
inline vaddr path_mover_at(uint8_t* rdram, uint32_t i) { return read_u32(rdram, race_globals::movers) + path_mover::size * i; }

GAME_ROUTINE(path_mover_init, 0x15088824, void(Out mover));
// -> spare index, -1
GAME_ROUTINE(path_mover_start, 0x1508868C, int32_t(Ptr character));
// Takes the character, not the index that path_mover_start returned.
GAME_ROUTINE(path_mover_stop, 0x15088780, void(Ptr character));
// -> index, -1
GAME_ROUTINE(path_mover_of_char, 0x1508855C, int32_t(Ptr character));
// Movers by index
GAME_ROUTINE(path_mover_define, 0x150885EC, void(int32_t source, int32_t destination));
// -> next chain marker, 255
GAME_ROUTINE(marker_chain_next, 0x150888A8, uint8_t(uint8_t previous, uint8_t current, int8_t route));
// -> linked marker, 255
GAME_ROUTINE(marker_find_link, 0x1508907C, uint8_t(uint8_t marker, uint8_t kind, uint8_t excluded, uint8_t tag));
GAME_ROUTINE(path_mover_control_points, 0x15088F30, void(Ptr mover, Out xs, Out ys, Out zs));
// -> -1, 0, +1
GAME_ROUTINE(path_mover_advance, 0x15088A08, int32_t(OutTo<path_mover::record> mover, float delta));
GAME_ROUTINE(path_mover_place_char, 0x15088D58, void(Out character));

GAME_ROUTINE(racer_update, 0x15087350, void(int32_t index, int32_t started, float look_ahead));
// Takes addresses and an 8-bit key, while racer_finish takes an index and a 32-bit key; a key of
// 256 would arrive here as 0.
GAME_ROUTINE(racer_finish_char, 0x1508802C, int32_t(Out mover, Out character, uint8_t move_key));
GAME_ROUTINE(racer_finish, 0x150880F8, int32_t(int32_t index, int32_t move_key));
// The mover's route field is an int8_t, so the value must fit -128 to 127; 200 would read back as
// -56.
GAME_ROUTINE(racer_set_route, 0x15087DCC, void(int32_t index, int32_t route));
GAME_ROUTINE(racer_set_lateral_target, 0x15087FEC, void(int32_t index, int32_t value));
GAME_ROUTINE(racer_set_char, 0x15087FC4, void(int32_t index, int32_t slot));
// Returns an integer although lateral is a float in the record, so don't use the result as the raw
// field value.
GAME_ROUTINE(racer_get_lateral, 0x150881CC, int32_t(int32_t index));
GAME_ROUTINE(racer_get_progress, 0x15088218, int32_t(int32_t index));
GAME_ROUTINE(racer_get_speed, 0x15088270, int32_t(int32_t index));
GAME_ROUTINE(racer_get_lap, 0x150882B0, int32_t(int32_t index));
GAME_ROUTINE(racer_gap_to_place, 0x150882E4, int32_t(int32_t index, int32_t offset));
GAME_ROUTINE(race_flyby_done, 0x150887F8, int32_t());
// Can return null when there is no racer to report, so test the result before using it or the two
// outputs.
GAME_ROUTINE(racer_find_nearest_along, 0x150883B0, PtrOrNull(int32_t index, int32_t direction, OutTo<float> lateral, OutTo<uint32_t> route));
GAME_ROUTINE(racer_clamp_char_yaw, 0x15087E54, void(int32_t index, Out character));
GAME_ROUTINE(path_mover_set_char_yaw, 0x15087EF0, void(int32_t index, Out character));

GAME_ROUTINE(race_cameras_update, 0x15087CC0, void());
GAME_ROUTINE(race_flyby_camera, 0x150896EC, void(Out mover, Ptr character, int32_t release));
// The character is input only; the mover is writable, as its cam_ fields keep the camera's state
// between calls.
GAME_ROUTINE(race_trackside_camera, 0x150891E8, void(Out mover, Ptr character));

} // namespace game
