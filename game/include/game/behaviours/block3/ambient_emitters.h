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
namespace spark_emitter {
inline constexpr RecordField<uint32_t> region{0x28};
inline constexpr RecordField<float> rate{0x2C}, rate_spread{0x30}, scale{0x34}, scale_spread{0x38}, credit{0x3C};
} // namespace spark_emitter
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

// Joint puffs and the wave streak.
RECOMP_FUNC void type_spawn_joint_effect(uint8_t* rdram, recomp_context* ctx);  // (character, lifetime, tag, group)
RECOMP_FUNC void trail_puff_emit(uint8_t* rdram, recomp_context* ctx);          // (x, y, z, mx, sp: my, mz, object)
RECOMP_FUNC void type_spawn_class41_b(uint8_t* rdram, recomp_context* ctx);     // (character, lifetime, tag, group)
RECOMP_FUNC void wave_phase_reset(uint8_t* rdram, recomp_context* ctx);         // (object) -> 1
RECOMP_FUNC void wave_value(uint8_t* rdram, recomp_context* ctx);               // (object) -> f0
RECOMP_FUNC void streak_piece_emit(uint8_t* rdram, recomp_context* ctx);        // (A, B, -, -, sp: t, object)

// Region, point and volume emitters: (object).
RECOMP_FUNC void region_emitter_update_a(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void region_emitter_update_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void puff_cloud_emitter_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void falling_piece_emitter_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void falling_piece_land(uint8_t* rdram, recomp_context* ctx);  // (particle) -> 0 ends it
RECOMP_FUNC void flash_cloud_emitter_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void flash_cloud_wobble(uint8_t* rdram, recomp_context* ctx);  // (effect, -) -> 1
RECOMP_FUNC void volume_emitter_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void point_emitter_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void region_spark_emitter_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void lit_spark_burst(uint8_t* rdram, recomp_context* ctx);  // (position, velocity, scale f32, tag, sp: group)
RECOMP_FUNC void vent_object_spawn(uint8_t* rdram, recomp_context* ctx);  // (vent, tag, group) -> object or 0
RECOMP_FUNC void vent_emitter_update(uint8_t* rdram, recomp_context* ctx);

// Helix particles and the view-crossing emitter.
// (start, end, sprite, speed f32, sp: time factor, size, fade, sound, tag, group)
RECOMP_FUNC void helix_particle_spawn(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void helix_particle_update(uint8_t* rdram, recomp_context* ctx);      // (particle) -> 0 ends it
RECOMP_FUNC void helix_particle_fade_sound(uint8_t* rdram, recomp_context* ctx);  // (particle) -> 1
RECOMP_FUNC void helix_particle_message(uint8_t* rdram, recomp_context* ctx);     // (particle, data, code)
RECOMP_FUNC void view_crossing_emitter_create(uint8_t* rdram, recomp_context* ctx);  // (camera, gate, preset, tag, sp: group)
RECOMP_FUNC void view_crossing_emitter_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void crossing_gate_open(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void crossing_gate_take(uint8_t* rdram, recomp_context* ctx);  // () -> 1 once per open
RECOMP_FUNC void surface_ambient_sound_update(uint8_t* rdram, recomp_context* ctx);

// Sliding floor lights.
RECOMP_FUNC void floor_light_emitter_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void floor_light_slide(uint8_t* rdram, recomp_context* ctx);  // (controller) -> 0 at the end

} // namespace game
