#pragma once
// Spray bursts (tumbling particles with streaks that bounce, rest and
// fade) and their particle and trail callbacks; a character type's death
// burst; debris bursts out of a character by debris class, ground splash
// bursts, joint debris and debris under a foot; and a random timed
// surface mark.
#include "game/record_view.h"

namespace game {

// The spray parameter record a caller builds (90 bytes, read only), laid and
// cleared in whole words.
namespace spray_params {
inline constexpr uint32_t size = 0x5A, laid_size = (size + 3) & ~3u;
inline constexpr RecordField<int16_t> count{0x00};
inline constexpr uint32_t centre = 0x04;  // 3 floats
inline constexpr RecordField<int16_t> life{0x10};
inline constexpr RecordField<float> radius{0x14};
inline constexpr RecordField<int16_t> yaw{0x18}, yaw_range{0x1A}, pitch{0x1C}, pitch_range{0x1E};
inline constexpr RecordField<float> speed{0x20}, speed_range{0x24}, rise{0x28}, rise_range{0x2C};
inline constexpr uint32_t vector = 0x30;  // 3 floats
inline constexpr RecordField<float> size_base{0x3C}, size_range{0x40};
inline constexpr RecordField<float> gravity{0x44}, gravity_range{0x48};
inline constexpr RecordField<float> spin{0x4C}, spin_range{0x50};
inline constexpr RecordField<uint8_t> ring{0x54}, ring_option{0x55};
inline constexpr RecordField<int16_t> ring_life{0x56}, ring_life_range{0x58};
} // namespace spray_params

// The 16 bytes a spray particle carries behind its fixed part.
namespace spray_particle {
inline constexpr uint32_t tail_size = 16;
inline constexpr RecordField<float> rest_threshold{0x170};
inline constexpr RecordField<uint32_t> trail{0x174};
inline constexpr RecordField<uint8_t> ring{0x178}, ring_option{0x179};
inline constexpr RecordField<int16_t> ring_life{0x17A}, ring_life_range{0x17C};
inline constexpr RecordField<float> trail_size{0x40};  // in the trail piece
} // namespace spray_particle

namespace spray_burst_data {
inline constexpr vaddr bounce = 0x800A8DC0;
inline constexpr vaddr trail_rate = 0x800A8DC4;
inline constexpr vaddr droplet_speed = 0x800A8DC8;
inline constexpr vaddr droplet_lift = 0x800A8DCC;   // and its scale at +4
inline constexpr vaddr death_size = 0x800A8DB0;
inline constexpr vaddr class_bytes = 0x800A3FE6;    // 16 bytes a debris class
inline constexpr vaddr burst_offset = 0x800AA120;   // joint 6's point
inline constexpr vaddr burst_floats = 0x800AA2A0;   // 5 floats
inline constexpr vaddr splash_floats = 0x800A9DA8;  // 9 floats
inline constexpr vaddr wide_floats = 0x800AA2B4;    // 11 floats
inline constexpr vaddr joint_debris = 0x800A9DF0;   // 27 rows of 28 bytes
inline constexpr vaddr joint_debris_size = 0x800AA0E4;
inline constexpr vaddr foot_joints = 0x800A8F70;    // joint byte per side
inline constexpr vaddr foot_floats = 0x800A8FCC;    // 5 floats: size range, motion, speed
inline constexpr uint32_t joint_debris_rows = 27, joint_debris_row = 28;
inline constexpr uint8_t sprite = 27, callback_tick = 1, callback_spin = 5, callback_floor = 4, callback_removed = 1;
inline constexpr uint8_t trail_callback = 1;
} // namespace spray_burst_data

// mode: the velocity mode 0..3.
GAME_ROUTINE(spray_burst_spawn, 0x151A6F00, void(Ptr record, uint8_t mode, uint8_t tag, uint32_t group));
// Particle callbacks -> 1.
GAME_ROUTINE(spray_particle_tick, 0x151A73EC, uint32_t(Out particle));
GAME_ROUTINE(spray_particle_floor_contact, 0x151A743C, uint32_t(Out particle, float x, float not_read_a, float z, float floor_height, Ptr not_read_b));
GAME_ROUTINE(spray_particle_removed, 0x151A7908, void(Out particle));
// The trail piece's emission callback.
GAME_ROUTINE(spray_trail_droplet, 0x151A7610, void(FloatReg x, FloatReg y, float z, float dx, float dy, float dz, Ptr piece));

GAME_ROUTINE(type_death_spray_explosion, 0x151A6C90, void(PtrOrNull character, uint8_t tag, uint32_t group));
// second: the character whose debris class picks the look, or 0.
GAME_ROUTINE(char_burst_by_class, 0x151B01B8, void(Ptr character, PtrOrNull second));
GAME_ROUTINE(char_ground_splash_burst, 0x151AECA0, void(Ptr character, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_ground_splash_burst_wide, 0x151B03B8, void(Ptr character, uint8_t tag, uint32_t group));
// Chunks and marks on the floor under one foot joint.
GAME_ROUTINE(char_ground_debris, 0x151AABC4, void(Ptr character, uint8_t side));
GAME_ROUTINE(type_spawn_joint_debris, 0x151AF4D0, void(Ptr character, uint8_t index, uint8_t tag, uint32_t group));

// -> the decal or 0.
GAME_ROUTINE(random_decal_b, 0x151A5D58, PtrOrNull(FloatReg size, uint8_t shade, PtrOrNull surface, Ptr position, int16_t lifetime, uint8_t alternate, uint8_t mode, uint8_t tag, uint32_t group));

} // namespace game
