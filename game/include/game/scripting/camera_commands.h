#pragma once
// Script camera commands, the three scripted camera shots they start, the
// camera queries, and the script routines that make sure a placed character
// is present or take it out of the room.
#include "game/characters/placements.h"
#include "game/record_view.h"

namespace game {

namespace camera_commands {
inline constexpr vaddr camera_shots = 0x800D2DC0;       // CameraShot[3]
inline constexpr uint32_t shot_count = 3;
inline constexpr vaddr camera_shot_active = 0x800D2DB4;  // s32 (the camera's freeze_block)
inline constexpr vaddr camera_shot_saved = 0x800D2DB8;   // f32: the camera's +0x2C0 at the shot's start
inline constexpr vaddr restore_yaw_copy = 0x800D2DB0;    // f32
inline constexpr vaddr camera_shot_speeds = 0x800D2E30;  // s32 per shot
inline constexpr vaddr camera_shot_block = 0x800C3600;   // 44 bytes sent with camera command 7
inline constexpr vaddr camera_points = 0x800DC020;       // word: 24-byte preset records
inline constexpr uint32_t point_size = 24;
inline constexpr vaddr last_view_index = 0x80082FA0;     // s32
inline constexpr vaddr command_hold = 0x80089520;        // s32: the command processor's hold counter
inline constexpr vaddr camera_timers = 0x800DBFF4;       // u8 per camera
inline constexpr vaddr shake_records = 0x800DC2C0;       // 104 bytes per camera, s32 state at +0x50
inline constexpr uint32_t shake_size = 104;
inline constexpr int32_t shake_stopped = 5;
inline constexpr vaddr facing_offset = 0x8009DF4C;       // f32 game data: query 33's angle offset
inline constexpr vaddr placements = 0x800D20FC;          // word: 48-byte room placement records
inline constexpr vaddr placement_count = 0x800D2100;     // u8
inline constexpr int32_t removed_answer = 999999;
// The player's flag bit while a shot holds the character.
inline constexpr uint32_t held_by_shot = 0x200;
} // namespace camera_commands

#define GAME_CAMERA_SHOT_FIELDS(X)                                                  \
    X(state, 0x00, uint8_t, 1)   /* 0 idle, 1 to start, 2 running */                \
    X(camera, 0x01, uint8_t, 1)                                                     \
    X(point, 0x02, uint8_t, 1)                                                      \
    X(time, 0x04, int16_t, 1)    /* steps left */                                   \
    X(flags, 0x0C, uint32_t, 1)  /* 1: leave the character alone, 2: no end command */ \
    X(speed, 0x10, float, 1)                                                        \
    X(restore_yaw, 0x20, float, 1)
namespace camera_shot {
inline constexpr uint32_t size = 36;
GAME_CAMERA_SHOT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_CAMERA_SHOT_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace camera_shot

// -> 0 or 1.
GAME_ROUTINE(func_15096D78, 0x15096D78, int32_t(int32_t camera, int32_t operation, Ptr block));
// -> 1 when one of shots 0..n-1 is not idle.
GAME_ROUTINE(camera_shots_busy, 0x150969A0, int32_t(int32_t count));
GAME_ROUTINE(camera_shots_clear, 0x15096970, void());
GAME_ROUTINE(camera_shots_update, 0x15096D08, void());
// -> 1 while the shot keeps the camera, 0 when it has just ended.
GAME_ROUTINE(camera_shot_step, 0x15096A68, int32_t(int32_t slot));
// Dollies the camera towards its point during a shot.
GAME_ROUTINE(camera_dir_to_target, 0x15097798, void(int32_t camera));
// -> the answer.
GAME_ROUTINE(func_1509759C, 0x1509759C, uint32_t(int32_t camera, int32_t query, Ptr block));
// -> placement reference, 0 or -1.
GAME_ROUTINE(char_ensure_present, 0x15097910, int32_t(int32_t id, uint32_t not_read_a));
// -> 999999 when a character went, else 0.
GAME_ROUTINE(script_char_remove, 0x150979CC, int32_t(int32_t index, Ptr block));

} // namespace game
