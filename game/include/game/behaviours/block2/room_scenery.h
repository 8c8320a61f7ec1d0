#pragma once
// Block 2's level-object and room routines: rocking and texture-scrolling
// objects, the room decal slots, cutscene-aware attachment handlers, one
// room's wheel-driven scenery and music zone, the hazard room with its split
// pulses and beam sparks, and the small room and level-object handlers.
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
inline constexpr uint32_t camera_record_size = 2464, camera_eye = 0x2F8;
inline constexpr vaddr pulse_float = 0x800A0890;        // game data
inline constexpr vaddr beam_floats = 0x800A0894;        // five floats, game data
inline constexpr vaddr wheel_floats = 0x800A0830;       // angle scale, entity z, angle factor; game data
inline constexpr vaddr damping_floats = 0x800A08B0;     // three floats, game data
inline constexpr vaddr ambient_sound_countdown = 0x800D98F0;  // u8
inline constexpr vaddr level_entities = 0x800D3098;     // word: 52-byte records
inline constexpr uint32_t scroll_asset_running = 0x2C1, scroll_asset_stopped = 0x1C0;
} // namespace room_scenery_data

// (DbObject)
RECOMP_FUNC void dbobj_rocking_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dbobj_scroll_texture_update(uint8_t* rdram, recomp_context* ctx);
// (): the four decal objects of the room's set-up destroyed, the slots emptied.
RECOMP_FUNC void room_decals_clear(uint8_t* rdram, recomp_context* ctx);
// () -> 1 while cutscene 11, 12 or 13 runs.
RECOMP_FUNC void cutscene_kind_test(uint8_t* rdram, recomp_context* ctx);
// (object) -> 0 in those cutscenes, else the game-data routine's result.
RECOMP_FUNC void attach_call_unless_cutscene(uint8_t* rdram, recomp_context* ctx);
// (object) -> 1: hidden in those cutscenes.
RECOMP_FUNC void attach_hide_in_cutscene(uint8_t* rdram, recomp_context* ctx);

// (DbObject): the wheel room's pieces.
RECOMP_FUNC void dbobj_sound_loop_behaviour(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dbobj_counter_spin(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dbobj_co_spin(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dbobj_event_speed_byte(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dbobj_texture_scroll_from_height(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dbobj_follow_character12(uint8_t* rdram, recomp_context* ctx);
// (view index)
RECOMP_FUNC void camera_zone_music_and_spawns(uint8_t* rdram, recomp_context* ctx);

// (unused): the hazard room's frame.
RECOMP_FUNC void hazard_room_update(uint8_t* rdram, recomp_context* ctx);
// (character, side byte)
RECOMP_FUNC void split_half_pulse(uint8_t* rdram, recomp_context* ctx);
// (effect) -> 1
RECOMP_FUNC void beam_spark_scale_init(uint8_t* rdram, recomp_context* ctx);
// (end A, end B, velocity A, velocity B, sp: t bits, effect)
RECOMP_FUNC void beam_spark_emit(uint8_t* rdram, recomp_context* ctx);

// Room and level-object handlers.
RECOMP_FUNC void wheel_entity_follow(uint8_t* rdram, recomp_context* ctx);
// (p, q) -> f0: the angle of (p, q) about the wheel's centre.
RECOMP_FUNC void wheel_angle_of_point(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dbobj_switch_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room_ambient_sounds_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_overhead_handler_spawn(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_motion_damping_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dbobj249_pause_for_player(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dbobj249_disable(uint8_t* rdram, recomp_context* ctx);

} // namespace game
