#pragma once
// Ambient emitters of block 3: puffs behind a joint and a wave-swollen
// streak, region and point emitters with their clouds, falling pieces and
// sparks, vent puffs, helix particles crossing the view, an ambient surface
// sound and lights sliding over the floor. Every emitter turns rate x frame
// time into whole items, one per unit while its credit is above 1.0.
#include "game/record_view.h"

namespace game {

namespace emitter_frame {
inline constexpr vaddr frame_ticks = 0x800BE9E4;   // word
inline constexpr vaddr frame_time = 0x800BE9A4;    // float
inline constexpr vaddr last_view_index = 0x80082FA0;
inline constexpr vaddr shake_view = 0x800BE9E8;    // viewport of camera-relative emitters
inline constexpr vaddr cutscene_flag = 0x800C35EA;
} // namespace emitter_frame

// The class-41 wave block at object +0x80 and its value at +0x74.
namespace wave_streak {
inline constexpr RecordField<float> value{0x74};
inline constexpr RecordField<uint32_t> phase{0x80}, phase_step{0x84};
inline constexpr RecordField<float> centre{0x88}, amplitude{0x8C};
inline constexpr uint32_t block = 0x80, block_size = 16;
} // namespace wave_streak

// The region list a room registers at entry.
namespace emitter_regions {
inline constexpr vaddr head = 0x800DCDC4, weight_sum = 0x800DCD90;
inline constexpr uint32_t record_size = 16;
inline constexpr RecordField<uint32_t> volume{0x00}, next{0x0C};
inline constexpr RecordField<float> weight{0x08};
} // namespace emitter_regions

// Payload words of the emitters (SimpleObject payload at +0x28).
namespace rate_emitter {
inline constexpr RecordField<float> rate_base{0x28}, rate_spread{0x2C}, credit{0x30};
} // namespace rate_emitter
namespace point_cloud_emitter {
inline constexpr uint32_t position = 0x28;
inline constexpr RecordField<float> rate_base{0x34}, rate_spread{0x38}, credit{0x3C};
} // namespace point_cloud_emitter
namespace fixed_point_emitter {  // flash clouds and point emitters: position, credit
inline constexpr uint32_t position = 0x28;
inline constexpr RecordField<float> credit{0x34};
} // namespace fixed_point_emitter
namespace volume_emitter {
inline constexpr RecordField<uint32_t> volume{0x28}, view_record{0x30};
inline constexpr RecordField<float> rate{0x2C}, credit{0x34};
inline constexpr uint8_t piece_update = 90;
} // namespace volume_emitter
namespace region_spark_emitter {
inline constexpr RecordField<uint32_t> region{0x28};
inline constexpr RecordField<float> rate{0x2C}, rate_spread{0x30}, scale{0x34}, scale_spread{0x38}, credit{0x3C};
} // namespace region_spark_emitter
namespace vent {
inline constexpr RecordField<uint8_t> number{0x28};
inline constexpr RecordField<uint32_t> object{0x2C}, leaf{0x30};
inline constexpr RecordField<float> credit{0x34};
inline constexpr uint8_t update_handler = 31, kind = 31;
inline constexpr vaddr ids = 0x800A0FE0, nozzles = 0x800A0FE4, second_points = 0x800A0FFC;
} // namespace vent
namespace crossing_emitter {
inline constexpr RecordField<uint32_t> camera{0x28};
inline constexpr RecordField<float> credit{0x2C};
inline constexpr RecordField<int8_t> gate{0x30};
inline constexpr RecordField<uint8_t> preset{0x31};
inline constexpr uint8_t update_handler = 86;
inline constexpr vaddr presets = 0x80088B20, gate_routines = 0x80088B38;
inline constexpr vaddr crossing_gate = 0x80088B40, surface_sound_timer = 0x80088B44;
// Only the one-shot gate stands in the gate table; its presets are as many
// as the words between the preset table and the gate table allow.
inline constexpr uint32_t preset_size = 12, preset_count = 2, gate_count = 2;
} // namespace crossing_emitter
namespace floor_light_emitter {
inline constexpr RecordField<float> rate{0x50}, rate_spread{0x54}, credit{0x58}, speed{0x5C}, speed_spread{0x60};
} // namespace floor_light_emitter
// The slide block of a floor light's controller (+0x18).
namespace floor_slide {
inline constexpr RecordField<float> x{0x18}, z{0x1C}, vx{0x20}, vz{0x24}, y{0x28}, lowest{0x2C}, time{0x30};
inline constexpr uint32_t contact = 0x34, block_size = 64;
} // namespace floor_slide
// The helix block of a helix particle (+0x170).
namespace helix {
inline constexpr RecordField<float> life{0x170};
inline constexpr uint32_t path = 0x174;
inline constexpr RecordField<float> angle{0x180}, rate{0x184}, plane_cos{0x188}, plane_sin{0x18C}, radius{0x190};
inline constexpr RecordField<uint8_t> flags{0x194};
inline constexpr RecordField<uint8_t> alpha{0x70}, motion{0x71};
inline constexpr RecordField<uint32_t> sound{0x88};
inline constexpr uint32_t rotation = 0x20, position = 0x38, velocity = 0x44, spin = 0x50, block_size = 40;
inline constexpr uint8_t fade = 1, with_sound = 2, muted = 4, motion_routine = 22;
} // namespace helix

// Joint puffs and the wave streak. Both lay their glows with a 40-byte tail,
// copied to the class-71 effect at +0xA8.
namespace joint_glow_tail {
inline constexpr uint32_t size = 40;
} // namespace joint_glow_tail
GAME_ROUTINE(type_spawn_joint_effect, 0x150EA500,
             void(Ptr character, int16_t lifetime, uint32_t not_read_a, uint32_t not_read_b));
GAME_ROUTINE(trail_puff_emit, 0x150EA5CC,
             void(FloatReg x, FloatReg y, float z, float mx, float not_read_a, float mz, uint32_t not_read_b));
GAME_ROUTINE(type_spawn_class41_b, 0x150E9FE0,
             PtrOrNull(Ptr character, int16_t lifetime, uint32_t not_read_a, uint32_t not_read_b));
GAME_ROUTINE(wave_phase_reset, 0x150EA10C, uint32_t(Out object));  // -> 1
GAME_ROUTINE(wave_value, 0x150EA490, float(Out object));
GAME_ROUTINE(streak_piece_emit, 0x150EA11C,
             void(Ptr a, Ptr b, uint32_t not_read_a, uint32_t not_read_b, float t, Ptr object));

// Region, point and volume emitters.
GAME_ROUTINE(region_emitter_update_a, 0x150E8B1C, void(Out object));
GAME_ROUTINE(region_emitter_update_b, 0x150E9178, void(Out object));
GAME_ROUTINE(puff_cloud_emitter_update, 0x150E8D5C, void(Out object));
GAME_ROUTINE(falling_piece_emitter_update, 0x150E93DC, void(Out object));
GAME_ROUTINE(falling_piece_land, 0x150E971C, uint32_t(Out piece));  // -> 0 ends it
GAME_ROUTINE(flash_cloud_emitter_update, 0x150E8470, void(Out object));
GAME_ROUTINE(flash_cloud_wobble, 0x150E8824, uint32_t(Out effect, uint32_t not_read_a));  // -> 1
GAME_ROUTINE(volume_emitter_update, 0x150EC520, void(Out object));
GAME_ROUTINE(point_emitter_update, 0x150EC6B0, void(Out object));
GAME_ROUTINE(region_spark_emitter_update, 0x150E9E34, void(Out object));
GAME_ROUTINE(lit_spark_burst, 0x150E9890, void(Ptr position, Ptr velocity, float scale, uint8_t tag, uint32_t group));
GAME_ROUTINE(vent_object_spawn, 0x150E1060, PtrOrNull(uint8_t vent, uint8_t tag, uint32_t group));
GAME_ROUTINE(vent_emitter_update, 0x150E114C, void(Out vent));

// Helix particles and the view-crossing emitter.
GAME_ROUTINE(helix_particle_spawn, 0x150F4570,
             void(Ptr start, Ptr end, uint8_t sprite, float speed, float time_factor, float size, uint8_t fade,
                  uint32_t sound, uint8_t tag, uint32_t group));
GAME_ROUTINE(helix_particle_update, 0x150F48D0, uint32_t(Out particle));      // -> 0 ends it
GAME_ROUTINE(helix_particle_fade_sound, 0x150F4A38, uint32_t(Out particle));  // -> 1
GAME_ROUTINE(helix_particle_message, 0x150F4CFC, void(Out particle, uint32_t not_read_a, uint8_t code));
GAME_ROUTINE(view_crossing_emitter_create, 0x150F4D5C,
             void(Ptr camera, int8_t gate, uint8_t preset, uint8_t tag, uint32_t group));
GAME_ROUTINE(view_crossing_emitter_update, 0x150F4DEC, void(Out object));
GAME_ROUTINE(crossing_gate_open, 0x150F51A0, void(uint32_t not_read_a, uint32_t not_read_b));
GAME_ROUTINE(crossing_gate_take, 0x150F51BC, uint32_t());  // -> 1 once per open
GAME_ROUTINE(surface_ambient_sound_update, 0x150F51E8, void(uint32_t not_read_a));

// Sliding floor lights.
GAME_ROUTINE(floor_light_emitter_update, 0x150EAB10, void(Out object));
GAME_ROUTINE(floor_light_slide, 0x150EAE24, uint32_t(Out controller));  // -> 0 at the end

} // namespace game
