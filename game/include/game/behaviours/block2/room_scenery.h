#pragma once
// Block 2's level-object and room routines: rocking and texture-scrolling
// objects, the room decal slots, cutscene-aware attachment handlers, one
// room's wheel-driven scenery and music zone, the hazard room with its split
// pulses and beam sparks, and the small room and level-object handlers.
#include "game/camera/camera_record.h"
#include "game/kit.h"

namespace game {

namespace room_scenery_data {
inline constexpr vaddr frame_ticks = 0x800BE9E4;        // s32
inline constexpr vaddr frame_parity = 0x800BE9C0;       // u8
inline constexpr vaddr cutscene_flag = 0x800C35EA;      // u8
inline constexpr vaddr cutscene_kind = 0x800C35E8;      // u8
inline constexpr vaddr room_decal_slots = 0x800D98D0;   // four object pointers
inline constexpr uint32_t room_decal_count = 4;
inline constexpr vaddr attach_routine = 0x8008ADA8;     // word, game data: (object) -> result
inline constexpr vaddr rocking_floats = 0x800A03F0;     // pull-back, push, damping; game data
inline constexpr vaddr zone_music_inside = 0x800887F4;  // word: 1 while the eye is inside
inline constexpr vaddr drifter_origin = 0x800A04D0;     // x, z floats, game data
inline constexpr vaddr progress_bits = 0x800D2E4C;      // word: the script progress bit set
inline constexpr vaddr camera_records = 0x800DBFF0;     // word: 2,464-byte records
inline constexpr uint32_t camera_eye = 0x2F8;
inline constexpr vaddr pulse_float = 0x800A0890;        // game data
inline constexpr vaddr beam_floats = 0x800A0894;        // five floats, game data
inline constexpr vaddr wheel_floats = 0x800A0830;       // angle scale, entity z, angle factor; game data
inline constexpr vaddr damping_floats = 0x800A08B0;     // three floats, game data
inline constexpr vaddr ambient_sound_countdown = 0x800D98F0;  // u8
inline constexpr vaddr level_entities = 0x800D3098;     // word: 52-byte records
inline constexpr uint32_t scroll_asset_running = 0x2C1, scroll_asset_stopped = 0x1C0;
} // namespace room_scenery_data

GAME_ROUTINE(dbobj_rocking_update, 0x150C4D20, void(Out dbobj));
GAME_ROUTINE(dbobj_scroll_texture_update, 0x150C4E9C, void(Out dbobj));
// The four decal objects of the room's set-up destroyed, the slots emptied.
GAME_ROUTINE(room_decals_clear, 0x150C522C, void());
// -> 1 while cutscene 11, 12 or 13 runs.
GAME_ROUTINE(cutscene_kind_test, 0x150C5280, uint32_t());
// -> 0 in those cutscenes, else the game-data routine's result.
GAME_ROUTINE(attach_call_unless_cutscene, 0x150C52CC, uint32_t(Ptr object));
// -> 1: hidden in those cutscenes.
GAME_ROUTINE(attach_hide_in_cutscene, 0x150C5310, uint32_t(Out object));

// The wheel room's pieces.
GAME_ROUTINE(dbobj_sound_loop_behaviour, 0x150C7870, void(Out dbobj));
GAME_ROUTINE(dbobj_counter_spin, 0x150C78E0, void(Out dbobj));
GAME_ROUTINE(dbobj_co_spin, 0x150C7930, void(Out dbobj));
GAME_ROUTINE(dbobj_event_speed_byte, 0x150C7968, void(Out dbobj));
GAME_ROUTINE(dbobj_texture_scroll_from_height, 0x150C7C90, void(Out dbobj));
GAME_ROUTINE(dbobj_follow_character12, 0x150C7D7C, void(Out dbobj));
GAME_ROUTINE(camera_zone_music_and_spawns, 0x150C79BC, void(uint32_t view));

// The hazard room's frame.
GAME_ROUTINE(hazard_room_update, 0x150D0E90, void(uint32_t not_read_a));
GAME_ROUTINE(split_half_pulse, 0x150D10E4, void(Ptr character, uint8_t side));
GAME_ROUTINE(beam_spark_scale_init, 0x150D11B4, uint32_t(Out effect));  // -> 1
GAME_ROUTINE(beam_spark_emit, 0x150D1204,
             void(Ptr end_a, Ptr end_b, Ptr velocity_a, Ptr velocity_b, float t, Ptr effect));

// Room and level-object handlers.
GAME_ROUTINE(wheel_entity_follow, 0x150CEF60, void(uint32_t not_read_a));
// -> the angle of (p, q) about the wheel's centre.
GAME_ROUTINE(wheel_angle_of_point, 0x150CF040, float(int32_t p, int32_t q));
GAME_ROUTINE(dbobj_switch_update, 0x150CF0A0, void(Out dbobj));
GAME_ROUTINE(room_ambient_sounds_update, 0x150D0730, void(uint32_t argument));
GAME_ROUTINE(player_overhead_handler_spawn, 0x150CF530, void(uint32_t not_read_a));
GAME_ROUTINE(char_motion_damping_update, 0x150D13A0, void(Out character));
GAME_ROUTINE(dbobj249_pause_for_player, 0x150D1410, void(Ptr character));
GAME_ROUTINE(dbobj249_disable, 0x150D146C, void(uint32_t not_read_a));

} // namespace game
