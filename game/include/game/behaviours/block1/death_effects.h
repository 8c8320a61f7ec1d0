#pragma once
// The block's one-shot effects: the death effects the character-type
// dispatcher runs, the lit piece bursts at characters and shot impacts, the
// per-point callbacks the ring and line spawners find in the table at
// 0x8008AA00, and the particles' floor and wall handlers. None keeps state
// of its own: each fills a template or descriptor on the stack and hands it
// to the effect services, which make (or refuse) the objects.
#include "game/camera/camera_record.h"
#include "game/kit.h"

namespace game {

// Game data the effects read (tables, floats and sound words of the cartridge).
namespace death_effect_data {
inline constexpr vaddr camera_records = 0x800DBFF0;      // word: the first camera record
inline constexpr vaddr shake_camera_index = 0x800BE9E8;  // word
// Joint chunk death burst.
inline constexpr vaddr death_joint_table = 0x800886E0;  // {count, entries} records, entry {joint, -, life s16}
inline constexpr vaddr joint_chunk_speed = 0x8009F774;
inline constexpr vaddr joint_chunk_motion = 0x8009F778;  // M1k, M1b, M2k, M2b
inline constexpr vaddr puff_sprite = 0x8008CB14;
// Death ring and particle burst.
inline constexpr vaddr ring_particle_floats = 0x8009F7DC;  // size factor, size, gravity x2, payload, particle floats
inline constexpr vaddr ring_particle_sprites = 0x8009F790, ring_particle_scales = 0x8009F7A4;
// Character chunk burst: nothing but the cosine table.
// Lit piece bursts.
inline constexpr vaddr lit_piece_floats = 0x8009FCA0;  // small size range, float +0x10 pair, large pairs
inline constexpr vaddr burst_probabilities = 0x8009FC98;
inline constexpr vaddr burst_joint_offset = 0x8009FC30;
// Ring callbacks of the particle fling, the tuned particles and class-83 pairs.
inline constexpr vaddr fling_floats = 0x8009FB8C;   // restitution, gravity range, gravity base, size base
inline constexpr vaddr tuned_floats = 0x8009FB9C;   // G0, G1 factors, size factors, restitution, radius factor
inline constexpr vaddr joint_ring_offset = 0x8009FBC0;
inline constexpr vaddr pair_floats = 0x8009FBCC;    // speed, second factor, size: range and base each
inline constexpr vaddr chunk_shard_floats = 0x8009FBF0;
// Death joint burst and the wall splat.
inline constexpr vaddr body_offsets = 0x8009FD30;   // three vec3
inline constexpr vaddr joint_burst_floats = 0x8009FD54;  // squash, gravity, K3, motion 2 pair
inline constexpr vaddr sphere_floats = 0x8009FD68;       // F4, F3, F0, F1, F2, F5, F6, F7
inline constexpr vaddr bounds_flash_size = 0x8009FD88;
inline constexpr vaddr glow_payload = 0x8009FD8C;        // glow puff floats up to 0x8009FDA0
inline constexpr vaddr wall_splat_floats = 0x8009FDBC;   // sprite size, payload, spray x4
inline constexpr vaddr splat_animation = 0x800A4AA0;
inline constexpr vaddr hit_sounds = 0x80087734;          // two words: the wall splat's hit sounds
inline constexpr vaddr splash_sounds = 0x80088734;       // two words: the floor splash's, before the slide and the kick
inline constexpr vaddr slide_sound = 0x8008873C;
// Sparks, shed particles, shatters.
inline constexpr vaddr spark_floats = 0x8009FE7C;   // squash, K6, K7, K4, K5
inline constexpr vaddr shed_floats = 0x8009FE94;    // K8..K12
inline constexpr vaddr shatter_floats = 0x8009FEA8;  // up to 0x8009FEF4
inline constexpr vaddr bounce_rest_factor = 0x8009FEF8;
inline constexpr vaddr splash_floats = 0x8009FDB0;   // sprite size, tail, chunk motion 2
inline constexpr vaddr kick_floats = 0x8009FDE0;     // reach, kick x and z factors, sprite and tail, chunk floats, ease
inline constexpr vaddr kick_sound = 0x80088740;
inline constexpr vaddr kick_target_char = 0x80088730;  // word: the record of the character with id 1
inline constexpr vaddr player_ref_reset = 0x80088720;  // word: the same for the facing, reset with the room
inline constexpr vaddr kick_face_point = 0x80088724;   // three floats
// Streak, debris ring, floor-hit bursts, sprays and sparkles.
inline constexpr vaddr streak_floats = 0x8009FFD0;
inline constexpr vaddr debris_ring_floats = 0x800A0134;   // to 0x800A0148
inline constexpr vaddr floor_ring_floats = 0x800A014C;    // to 0x800A016C
inline constexpr vaddr floor_ring_sprite = 0x800A0100, floor_ring_scale = 0x800A0104;
inline constexpr vaddr dir_burst_floats = 0x800A0170;     // to 0x800A01B0
inline constexpr vaddr dir_burst_scales = 0x800A0108;     // two floats: wrap, shatter
inline constexpr vaddr sparkle_floats = 0x800A01D0;       // to 0x800A0200
inline constexpr vaddr splash_size_double = 0x800A0228;
inline constexpr vaddr chunk_ring_yaw = 0x800A0270;       // directed burst floats follow
inline constexpr vaddr impact_spray_floats = 0x800A0288;
inline constexpr vaddr spray_floats = 0x8009F810;         // sprite, scale tables and floats up to 0x8009F85C
inline constexpr vaddr line_offsets = 0x8009FF40;         // three tables of four vec3
inline constexpr vaddr class83_spark_floats = 0x8009F900;
inline constexpr vaddr templated_spark_floats = 0x8009FE74;
} // namespace death_effect_data

// Death effects of character types.
GAME_ROUTINE(type_death_handler, 0x150AEB9C, void(Ptr character));
GAME_ROUTINE(joint_chunk_burst_expire, 0x150AE790, void(Ptr object));  // (handler object)
GAME_ROUTINE(type_death_ring_particles, 0x150B0348, void(Ptr character, uint8_t tag, uint32_t group));
GAME_ROUTINE(chunk_burst_sin, 0x150AEEB0, void(PtrOrNull character, uint8_t tag));           // (character or 0, tag)
GAME_ROUTINE(type_death_joint_burst, 0x150B7B40, void(PtrOrNull character, uint8_t tag, uint32_t group));
GAME_ROUTINE(death_bounds_flash, 0x150B85C0,
             void(Ptr centre, Ptr height, Ptr radius, uint8_t tag,
                  uint32_t group)); // (centre, Hb*, Rb*, tag, sp: group)
GAME_ROUTINE(type_death_debris_ring, 0x150BFFE0, void(Ptr character));
GAME_ROUTINE(char_death_spray_burst, 0x150B06B0,
             void(Ptr victim, Ptr source, uint8_t tag, uint32_t group)); // (victim, source, tag, group)
GAME_ROUTINE(lit_piece_sphere_burst, 0x150B82D0,
             void(Ptr centre, uint32_t not_read_a, Ptr radius,
                  Ptr height_scale)); // (centre, -, radius*, height scale*)
GAME_ROUTINE(char_joint_line_spawns, 0x150BD740,
             void(PtrOrNull character, uint8_t tag, uint32_t not_read_a)); // (character or 0, tag)
GAME_ROUTINE(type_spawn_flash_ring, 0x150B2494,
             void(Ptr character, uint32_t not_read_a, uint32_t not_read_b)); // (character)
// Type-32 shatters and the shed particle. They leave 1 in v0 for another
// type, which no caller reads.
GAME_ROUTINE(type_death_shatter, 0x150BBB5C, void(Ptr character));
GAME_ROUTINE(type_death_shatter_b, 0x150BC488, void(Ptr character));
GAME_ROUTINE(type_shatter_chip, 0x150BCBBC, void(Ptr character));
GAME_ROUTINE(char_shed_particle, 0x150BB760, void(PtrOrNull character));
// Lit piece bursts.
GAME_ROUTINE(char_lit_piece_burst, 0x150B5C38, void(Ptr position, uint8_t tag, uint32_t group));
GAME_ROUTINE(lit_piece_burst_small, 0x150B5A3C, void(Ptr position, uint8_t tag, uint32_t group));
GAME_ROUTINE(burst_flash_effect, 0x150B5E34, void(Ptr position, uint8_t tag, uint32_t group));
GAME_ROUTINE(burst_light, 0x150B6000, void(Ptr position, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_burst_joint_point, 0x150B60E0, void(Ptr character, OutTo<float[3]> out));  // (character, out)
GAME_ROUTINE(char_lit_burst_update, 0x150B5950, void(Out object));   // (handler object)
GAME_ROUTINE(shot_impact_flash, 0x150B6754, void(uint8_t tag, uint32_t group));       // (tag, group)
// Character rings.
GAME_ROUTINE(char_joint_ring_burst, 0x150B3AB0, void(PtrOrNull character, uint8_t tag));
GAME_ROUTINE(char_joint_sparkle, 0x150C1260, void(PtrOrNull character, uint32_t variant));
// Ring-spawn callbacks -> 1.
GAME_ROUTINE(ring_cb_particle_fling, 0x150B2EB4,
             uint32_t(uint32_t mode, uint32_t piece, float x, float y, float z, float centre_x, float centre_y,
                      float centre_z, uint8_t angle, int16_t first_angle, float radius, uint32_t word_a, float value,
                      uint32_t word_b, uint8_t tag));
GAME_ROUTINE(ring_cb_particle_tuned, 0x150B3188,
             uint32_t(uint32_t mode, uint32_t piece, float x, float y, float z, float centre_x, float centre_y,
                      float centre_z, uint8_t angle, int16_t first_angle, float radius, uint32_t word_a, float value,
                      uint32_t word_b, uint8_t tag));
GAME_ROUTINE(ring_cb_class83_pair, 0x150B3C0C,
             uint32_t(uint32_t mode, uint32_t piece, float x, float y, float z, float centre_x, float centre_y,
                      float centre_z, uint8_t angle, int16_t first_angle, float radius, uint32_t word_a, float value,
                      uint32_t word_b, uint8_t tag));
GAME_ROUTINE(ring_cb_glow_puff, 0x150B879C,
             uint32_t(uint32_t mode, uint32_t piece, float x, float y, float z, float centre_x, float centre_y,
                      float centre_z, uint8_t angle, int16_t first_angle, float radius, uint32_t word_a, float value,
                      uint32_t word_b, uint8_t tag));
GAME_ROUTINE(ring_cb_particle_spark, 0x150BB498,
             uint32_t(uint32_t mode, uint32_t piece, float x, float y, float z, float centre_x, float centre_y,
                      float centre_z, uint8_t angle, int16_t first_angle, float radius, uint32_t word_a, float value,
                      uint32_t word_b, uint8_t tag));
GAME_ROUTINE(ring_cb_lit_streak, 0x150BD954,
             uint32_t(uint32_t mode, uint32_t piece, float x, float y, float z, float centre_x, float centre_y,
                      float centre_z, uint8_t angle, int16_t first_angle, float radius, uint32_t word_a, float value,
                      uint32_t word_b, uint8_t tag));
GAME_ROUTINE(ring_cb_lit_chunk, 0x150C16C0,
             uint32_t(uint32_t mode, uint32_t piece, float x, float y, float z, float centre_x, float centre_y,
                      float centre_z, uint8_t angle, int16_t first_angle, float radius, uint32_t word_a, float value,
                      uint32_t word_b, uint8_t tag));
GAME_ROUTINE(ring_cb_tmpl56_splash, 0x150C1E34,
             uint32_t(uint32_t mode, uint32_t piece, float x, float y, float z, float centre_x, float centre_y,
                      float centre_z, uint8_t angle, int16_t first_angle, float radius, uint32_t word_a, float value,
                      uint32_t word_b, uint8_t tag));
GAME_ROUTINE(ring_cb_chunk_ring, 0x150C2558,
             uint32_t(uint32_t mode, uint32_t piece, float x, float y, float z, float centre_x, float centre_y,
                      float centre_z, uint8_t angle, int16_t first_angle, float radius, uint32_t word_a, float value,
                      uint32_t word_b, uint8_t tag));
GAME_ROUTINE(ring_cb_directed_burst, 0x150C2700,
             uint32_t(uint32_t mode, uint32_t piece, float x, float y, float z, float centre_x, float centre_y,
                      float centre_z, uint8_t angle, int16_t first_angle, float radius, uint32_t word_a, float value,
                      uint32_t word_b, uint8_t tag));
GAME_ROUTINE(ring_cb_class83_spark, 0x150B2570,
             uint32_t(uint32_t mode, uint32_t piece, float x, float y, float z, float centre_x, float centre_y,
                      float centre_z, uint8_t angle, int16_t first_angle, float radius, uint32_t word_a, float value,
                      uint32_t word_b, uint8_t tag));
GAME_ROUTINE(ring_cb_templated_spark, 0x150BAFEC,
             uint32_t(uint32_t mode, uint32_t piece, float x, float y, float z, float centre_x, float centre_y,
                      float centre_z, uint8_t angle, int16_t first_angle, float radius, uint32_t word_a, float value,
                      uint32_t word_b, uint8_t tag));
// Small table entries: lit-chunk fades -> 1, the pose entries of type 33
// -> out + 8, and two do-nothing entries.
GAME_ROUTINE(lit_chunk_fade_cap_x8, 0x150BDB3C, uint32_t(Ptr chunk));
GAME_ROUTINE(lit_chunk_fade_by_life, 0x150C1978, uint32_t(Ptr chunk));
GAME_ROUTINE(lit_chunk_fade_by_life_b, 0x150C251C, uint32_t(Ptr chunk));
GAME_ROUTINE(type33_pose_entries, 0x150BE438, Ptr(Out out, uint32_t slot));
GAME_ROUTINE(empty_table_entry, 0x150BEF70, void());
GAME_ROUTINE(handler_return_7, 0x150C1A2C, uint32_t(uint32_t not_read_a, uint32_t not_read_b));
// Particle contact handlers, floor hits from the position before the step
// and the wall hit; 0 ends the particle.
GAME_ROUTINE(particle_floor_settle_bounce, 0x150B36AC, uint32_t(Out particle, float x, float y, float z, float floor));
GAME_ROUTINE(particle_floor_hit_ring_burst, 0x150C01DC,
             uint32_t(Ptr particle, float not_read_a, float not_read_b, float not_read_c, float floor,
                      uint32_t not_read_d));
GAME_ROUTINE(particle_floor_hit_shatter, 0x150C0648,
             uint32_t(Out particle, float x, float y, float z, float floor, Ptr floor_data));
GAME_ROUTINE(particle_floor_hit_splash, 0x150B89E0,
             uint32_t(Out particle, float x, float y, float z, float floor, Ptr triangle));
GAME_ROUTINE(particle_floor_hit_bounce, 0x150BCFB8, uint32_t(Out particle, float x, float y, float z, float floor));
GAME_ROUTINE(particle_wall_splat, 0x150B8F44, uint32_t(Out particle, Ptr probe, float x, float y, float z));
// The lying piece's hook -> 0 when it bursts.
GAME_ROUTINE(particle_player_kick_update, 0x150B963C, uint32_t(Out particle));
// Particle bursts; the impact spray -> the effect or 0.
GAME_ROUTINE(particle_burst_dir_wrap, 0x150C04C0,
             void(Ptr origin, PtrOrNull floor, uint32_t sprite, uint8_t lit, uint8_t tag, uint32_t group));
GAME_ROUTINE(impact_spray_effect, 0x150C2898,
             PtrOrNull(FloatReg x, FloatReg y, float z, float dx, float dy, float dz, Ptr object));

} // namespace game
