#pragma once
// Gunfire of the third behaviour block: the narrow-box hit test of beams and
// streaks, the class-11 streaks (flying bolts and joint-bound guns), the
// class-39 strafing fires that sweep shots across the ground, the stray-shot
// ambience around the camera, and the tracers with their trigger volley.
#include "game/kit.h"

namespace game {

// Game data and work memory of the streaks.
namespace streak_data {
inline constexpr uint32_t object_class = 11, object_size = 256;
inline constexpr vaddr sprite_header_table = 0x8008CA4C;  // SpriteHeader pointers
inline constexpr vaddr player_aim_hits = 0x800D9960;      // 28 bytes per player
inline constexpr uint32_t aim_hit_size = 28;
inline constexpr vaddr multiplayer_flag = 0x800BE616;
} // namespace streak_data

// Payload offsets of a class-11 streak.
namespace streak {
inline constexpr uint32_t vertices = 0x10;  // two buffers of four 16-byte vertices
inline constexpr uint32_t life = 0x90, position = 0x94, pitch = 0xA0, yaw = 0xA4, speed = 0xA8, arrival = 0xAC,
                          target = 0xB0, half_width = 0xBC, length = 0xC0, direction = 0xC4, mode = 0xD0,
                          visible_ticks = 0xD2, pause_ticks = 0xD4, countdown = 0xD6, sprite = 0xD8, owner_id = 0xDA,
                          drawn = 0xDB, owner = 0xDC, required_anim = 0xE0, joint = 0xE2, refresh = 0xE3,
                          muzzle = 0xE4, aim = 0xF0, impact_kind = 0xFC, shots = 0xFD, attacks = 0xFE;
} // namespace streak

// Game data and work memory of the strafing fires.
namespace strafe_data {
inline constexpr uint32_t object_class = 39, object_size = 128, slot_count = 8;
inline constexpr vaddr strafe_slots = 0x800D99D0;  // eight object words; handle h names slot h - 1
inline constexpr vaddr floor_start = 0x800A1030;   // FloorContact height at creation
inline constexpr vaddr shot_rate = 0x800A1034;     // base, spread, scale
inline constexpr vaddr shot_reach = 0x800A1040;
inline constexpr vaddr sprite_rate = 0x800A1044;
inline constexpr vaddr sprite_scale = 0x800A1048;  // base, spread
inline constexpr int16_t unlimited_life = -99;
} // namespace strafe_data

// Payload offsets of a class-39 strafing fire.
namespace strafe {
inline constexpr uint32_t aim = 0x10, target = 0x1C, source = 0x28, speed = 0x34, start_y = 0x38, target_char = 0x3C,
                          attack = 0x40, run_out = 0x44, slot = 0x48, sound = 0x4A, shot_credit = 0x4C,
                          sprite_credit = 0x50, floor = 0x54, vector_target = 0x78, life = 0x7C;
} // namespace strafe

// The stray-shot ambience's words.
namespace stray_shot_data {
inline constexpr vaddr enable = 0x80088A04;     // runs while 1; cleared when a burst dies out
inline constexpr vaddr centre = 0x800D9A04;     // degrees
inline constexpr vaddr spread = 0x800D9A08;     // degrees
inline constexpr vaddr limit = 0x800D9A0C;
inline constexpr vaddr timer = 0x800D9A10;
inline constexpr vaddr intensity = 0x800D9A14;
inline constexpr vaddr point = 0x800D99F0;      // three s16
inline constexpr vaddr no_floor = 0x800A1060;   // float
inline constexpr vaddr angle_scales = 0x800A1170;  // six floats: start scale, x, z; target scale, x, z
} // namespace stray_shot_data

// Tracers: sprite effect objects of 320 bytes (object offsets).
namespace tracer {
inline constexpr uint32_t life = 0x1C, half_width = 0x2C, length = 0x30, position = 0x34, direction = 0x40,
                          speed = 0x50, alpha = 0x5C, vertex_template = 0xC0, scratch_slots = 0x100;
// The hit block at +0x110: flags (bit 0 a hit point is known), hit point,
// triangle, its corner copy, the side sign at spawn, the on-hit index.
inline constexpr uint32_t hit_block = 0x110, hit_point = 0x114, triangle = 0x120, corners = 0x124, side = 0x138,
                          on_hit = 0x13C, hit_block_size = 48;
} // namespace tracer

namespace tracer_data {
inline constexpr vaddr hit_handlers = 0x80088A10;  // routine words
inline constexpr int32_t hit_handler_count = 4;
} // namespace tracer_data

// The trigger volley: presets, routine tables, boxes and constants.
namespace volley_data {
inline constexpr vaddr presets = 0x800A1190;  // 16 bytes per entry
inline constexpr uint32_t preset_count = 22;  // the entries before the rate constants at 0x800A12F8
inline constexpr vaddr source_routines = 0x80088A20, target_routines = 0x80088A2C, sweep_routines = 0x80088A34;
inline constexpr int32_t source_count = 3, target_count = 2, sweep_count = 2;
inline constexpr vaddr boxes = 0x80088A3C;      // two box pointers
inline constexpr vaddr six_boxes = 0x80088A44;  // six box pointers
inline constexpr vaddr volumes = 0x800D9A20;    // two level-entity volume pointers
inline constexpr vaddr rate_scale = 0x800A12F8;  // scale, base
inline constexpr vaddr speed_scale = 0x800A1300, size_scale = 0x800A1304, phase_wrap = 0x800A1308,
                       first_box_chance = 0x800A130C, wide = 0x800A1310, fixed = 0x800A1324;
inline constexpr vaddr cutscene_flag = 0x800C35EA, cutscene_kind = 0x800C35E8;
inline constexpr uint32_t payload_offset = 0x28, payload_size = 68;
} // namespace volley_data

// Payload offsets of a volley object.
namespace volley {
inline constexpr uint32_t base_yaw = 0x00, base_pitch = 0x04, yaw_amplitude = 0x08, pitch_amplitude = 0x0C,
                          yaw_phase = 0x10, pitch_phase = 0x14, yaw_speed = 0x18, pitch_speed = 0x1C, time = 0x20,
                          rate = 0x24, credit = 0x28, source = 0x2C, speed = 0x38, life_base = 0x3C, life_span = 0x3E,
                          test = 0x40;
} // namespace volley

// -> the area attack's result at the nearest character in the box, or 0.
GAME_ROUTINE(area_attack_look, 0x150E1570,
             uint32_t(PtrOrNull attacker, float eye_x, float eye_y, float eye_z, float target_x, float target_y,
                      float target_z, int32_t skip_slot, uint32_t kind));
// A class-11 streak; the muzzle and aim points are in joint space.
GAME_ROUTINE(class11_spawn_facing, 0x150E1AB0,
             void(uint32_t not_read_a, float x, float y, float z, float target_x, float target_y, float target_z,
                  float speed, float arrival_radius, float half_width, float length, int16_t life, uint16_t sprite,
                  int8_t mode, int16_t visible, int16_t pause, PtrOrNull owner, uint8_t owner_id, uint8_t joint,
                  int16_t animation, uint8_t impact, uint8_t attack, float muzzle_x, float muzzle_y, float muzzle_z,
                  float aim_x, float aim_y, float aim_z));
// A gun streak with random bolt speeds.
GAME_ROUTINE(class11_spawn_facing_wrap, 0x150E2DB4,
             void(PtrOrNull owner, uint8_t owner_id, int16_t joint, uint32_t animation, float muzzle_x, float muzzle_y,
                  float muzzle_z, float aim_x, float aim_y, float aim_z, int16_t visible, int16_t pause, uint16_t life,
                  uint8_t attack));
// As the wrap with half-width, length and bolt speed given.
GAME_ROUTINE(class11_spawn_facing_b, 0x150E2EA4,
             void(PtrOrNull owner, uint8_t owner_id, int16_t joint, uint32_t animation, float muzzle_x, float muzzle_y,
                  float muzzle_z, float aim_x, float aim_y, float aim_z, int16_t visible, int16_t pause, uint16_t life,
                  float half_width, float length, uint8_t attack, float speed));
GAME_ROUTINE(streak_update, 0x150E1D14, void(Out streak));
GAME_ROUTINE(streak_draw, 0x150E28DC, Ptr(Out dl, Out streak, int16_t view));
// Code 45 moves the streak to the other character.
GAME_ROUTINE(streak_message, 0x150E2FC0, void(Out streak, Ptr data, uint8_t code));
GAME_ROUTINE(return_first_arg, 0x150E2DA4, uint32_t(uint32_t first));
// Emits nothing: -> dl unchanged.
GAME_ROUTINE(draw_nothing_b, 0x150E2F90, Ptr(Ptr dl, uint32_t not_read_a, uint32_t not_read_b));

// -> the fire or 0.
GAME_ROUTINE(strafe_create, 0x150E3020,
             PtrOrNull(int32_t x, int32_t y, int32_t z, int32_t target_x, int32_t target_y, int32_t target_z,
                       uint32_t attack, float speed, PtrOrNull target, float source_x, float source_y, float source_z,
                       PtrOrNull vector_target, int16_t life));
// Script commands: -> handle 1..8, or 0.
GAME_ROUTINE(strafe_start_line, 0x150E3208,
             uint32_t(int32_t x, int32_t y, int32_t z, int32_t target_x, int32_t target_y, int32_t target_z,
                      uint32_t attack, int32_t duration));
GAME_ROUTINE(strafe_start_homing, 0x150E32D0,
             uint32_t(int32_t x, int32_t y, int32_t z, PtrOrNull target, uint32_t attack, float speed));
GAME_ROUTINE(strafe_start_homing_sound, 0x150E3414,
             uint32_t(int32_t source_x, int32_t source_y, int32_t source_z, int32_t x, int32_t y, int32_t z,
                      PtrOrNull target, uint32_t attack, float speed));
// The start is three integers; -> the fire or 0.
GAME_ROUTINE(strafe_start_vector, 0x150E3340, PtrOrNull(Ptr source, Ptr start, PtrOrNull vector_target, int16_t life));
GAME_ROUTINE(strafe_sound_callback, 0x150E33CC, uint32_t(uint32_t not_read_a, uint32_t not_read_b, Ptr word));
GAME_ROUTINE(strafe_finish, 0x150E3514, void(Out fire));
// A handle of 0 finishes them all.
GAME_ROUTINE(strafe_finish_by_handle, 0x150E35DC, void(uint32_t handle));
GAME_ROUTINE(strafe_aim_by_handle, 0x150E36BC, void(uint32_t handle, OutTo<int32_t> x, OutTo<int32_t> y, OutTo<int32_t> z));
GAME_ROUTINE(strafe_update, 0x150E3738, void(Out fire));

GAME_ROUTINE(stray_shot_ambience, 0x150E5AE0, void());
// The aim point, then intensity / 30 ground impacts.
GAME_ROUTINE(stray_shot_ground_step, 0x150E4514, void(uint32_t intensity));
GAME_ROUTINE(stray_shot_aim_point, 0x150E41C0, void());
GAME_ROUTINE(stray_shot_ground_hits, 0x150E42F8, void(int32_t attempts));

// -> the tracer or 0.
GAME_ROUTINE(tracer_spawn, 0x150E5FD0,
             PtrOrNull(Ptr start, Ptr direction, float speed, float half_width, float length, uint8_t tag, uint32_t group,
                       uint8_t test, uint8_t alpha, int16_t life, int8_t on_hit));
// -> 1 to fly on, else the on-hit routine's result.
GAME_ROUTINE(tracer_move, 0x150E6230, uint32_t(Out tracer));
// -> four vertices or 0.
GAME_ROUTINE(tracer_build_quad, 0x150E63A0, PtrOrNull(Out tracer, int16_t view));
GAME_ROUTINE(tracer_fade_tail, 0x150E679C, uint32_t(Out tracer));  // -> 1
GAME_ROUTINE(tracer_hit_mark, 0x150E67D0, uint32_t(Ptr tracer));   // -> 0
// Trigger action 3, a volley; the second and third words are the viewport
// and the entity.
GAME_ROUTINE(script_handler_object, 0x150E68B0,
             void(Ptr character, uint32_t not_read_a, uint32_t not_read_b, uint8_t preset));
GAME_ROUTINE(tracer_volley_update, 0x150E6B84, void(Out volley));
GAME_ROUTINE(volley_source_two_boxes, 0x150E6E34, void(Out out));
GAME_ROUTINE(volley_source_two_volumes, 0x150E6ED8, void(Out out));
GAME_ROUTINE(volley_source_six_boxes, 0x150E6F18, void(Out out));
GAME_ROUTINE(volley_target_attachment, 0x150E6FAC, void(Out out, Ptr character));
GAME_ROUTINE(volley_target_character, 0x150E70CC, void(Out out, Ptr character));
GAME_ROUTINE(volley_sweep_wide, 0x150E70EC, void(Ptr source, Ptr target, Ptr difference, Out out));
GAME_ROUTINE(volley_sweep_fixed, 0x150E71E4, void(Ptr source, Ptr target, Ptr difference, Out out));

} // namespace game
