#pragma once
// Ribbon trails: a lit object that leaves a ring of points behind an
// emitter and draws the live ones as a textured strip facing the camera.
#include "game/record_view.h"

namespace game {

// The trail object's fields (a lit object).
namespace ribbon_trail {
inline constexpr uint32_t emitter = 0x10;  // 3 floats
inline constexpr RecordField<uint16_t> flags{0x1E};  // 0x2: the strip starts at the emitter
inline constexpr RecordField<uint8_t> ring_size{0x25};
inline constexpr RecordField<int8_t> live{0x2C}, oldest{0x2D}, write{0x2E};
inline constexpr uint32_t scratch_slots = 0x84;
inline constexpr RecordField<uint32_t> ring{0x94}, tail{0x98};
inline constexpr uint16_t from_emitter = 0x2;
inline constexpr uint32_t max_ring_size = 127;
} // namespace ribbon_trail

// One point of the ring (36 bytes).
namespace ribbon_point {
inline constexpr uint32_t size = 36;
inline constexpr uint32_t position = 0x00, velocity = 0x0C;
inline constexpr RecordField<float> half_width{0x18};
inline constexpr RecordField<int16_t> alpha{0x1C}, life{0x1E};
inline constexpr RecordField<uint8_t> coordinate{0x20};
} // namespace ribbon_point

// The trail's tail: its parameters (the first 64 bytes), then running fields.
namespace ribbon_tail {
inline constexpr uint32_t size = 88, params_size = 64;
inline constexpr uint32_t emission = 0x00;  // 3 floats, scaled by the current speed scale
inline constexpr RecordField<float> lift{0x0C};  // added to the points' y velocity
inline constexpr RecordField<uint8_t> phase_range{0x10};
inline constexpr RecordField<float> scale_base{0x14}, scale_amplitude{0x18};
inline constexpr RecordField<uint8_t> flags{0x1C};  // bit 0 stopped, bit 1 fade-in, bit 2 fade-out
inline constexpr RecordField<float> rate{0x20};     // points per unit of frame time
inline constexpr RecordField<float> growth{0x28}, new_half_width{0x2C};
inline constexpr RecordField<uint8_t> coordinate_step{0x30}, coordinate_range{0x31};
inline constexpr RecordField<int16_t> new_life{0x36};
inline constexpr RecordField<uint8_t> shed_record{0x38};  // entry of the shedding records
inline constexpr RecordField<float> spark_rate{0x3C}, scale{0x40}, owed{0x44};
inline constexpr RecordField<uint8_t> coordinate{0x48};
inline constexpr RecordField<float> target_scale{0x4C};
inline constexpr RecordField<uint8_t> phase{0x50};
inline constexpr RecordField<float> sparks_owed{0x54};
inline constexpr uint8_t stopped = 0x1;
inline constexpr RecordField<uint8_t> grey{0x24};
inline constexpr RecordField<int16_t> alpha_scale{0x26};
inline constexpr RecordField<uint8_t> fade_in_count{0x32}, fade_in_step{0x33};
inline constexpr RecordField<uint8_t> fade_out_count{0x34}, fade_out_step{0x35};
} // namespace ribbon_tail

namespace ribbon_trail_data {
inline constexpr vaddr sprite = 0x80091238;            // the strip's texture (game data)
inline constexpr vaddr sprite_tlut_mode = 0x800D2C9C;  // palette bits of the sprite texture loaded last
inline constexpr uint32_t combiner = 77;
inline constexpr uint32_t othermode_high = 0x00082CA0, othermode_low = 0x005049D8;
inline constexpr uint32_t geometry_set = 0x1, geometry_clear = 0x00160600;
} // namespace ribbon_trail_data

// The chunk-shedding records (36 bytes each, game data), picked by the
// tail's byte +0x38.
namespace ribbon_shed_record {
inline constexpr uint32_t size = 36;
inline constexpr RecordField<float> spread{0x00}, speed_base{0x04}, speed_range{0x08};
inline constexpr RecordField<float> width_base{0x0C}, width_range{0x10}, gravity_base{0x14}, gravity_range{0x18};
inline constexpr RecordField<int16_t> life_base{0x1C}, life_range{0x1E}, length_base{0x20}, length_range{0x22};
} // namespace ribbon_shed_record

namespace ribbon_trail_routines {
inline constexpr uint32_t sound = 545, sound_key = 4000;
} // namespace ribbon_trail_routines

namespace ribbon_trail_data {
inline constexpr vaddr shed_records = 0x8009FBF0;
inline constexpr int32_t kind = 9;  // the lit objects' per-kind destroy and message routines
inline constexpr uint8_t hooks = 7;  // its entry in the update and draw tables
inline constexpr uint32_t tag = 0xFF, group = 1;
} // namespace ribbon_trail_data

// The three presets' values (game data); each table holds variants 0..2.
namespace ribbon_preset_data {
inline constexpr uint32_t variants = 3;
inline constexpr vaddr origin = 0x8009FCCC;     // 3 floats: variant 0's spot, before the 150-unit step back
inline constexpr vaddr positions = 0x8009FC3C;  // 3 floats per variant (variants 1 and 2)
inline constexpr vaddr lift = 0x8009FC60, growth = 0x8009FC6C, half_width = 0x8009FC78;  // a float per variant
inline constexpr vaddr life = 0x8009FC84;       // s16 per variant
inline constexpr vaddr ring_size = 0x8009FC8E;  // u16, 4 bytes apart
inline constexpr vaddr scale_base = 0x8009FCD8, scale_amplitude = 0x8009FCDC, rate = 0x8009FCE0;
inline constexpr vaddr shed_rate = 0x8009FCE4;
} // namespace ribbon_preset_data

// -> 1: the points owed at the trail's rate, spread over the frame.
GAME_ROUTINE(ribbon_trail_emit, 0x150B4294, uint32_t(Out trail));
// -> 0 once a stopped trail has fewer than two points, else 1.
GAME_ROUTINE(ribbon_trail_age, 0x150B40E8, uint32_t(Out trail));
// A 64-byte parameter block; -> the trail or 0: a lit object of kind 9 with
// no points, its looping sound started there.
GAME_ROUTINE(ribbon_emitter_create, 0x150B3F5C, PtrOrNull(Ptr params, Ptr position, uint8_t capacity));
// A trail from the preset tables; variants above 2 do nothing.
GAME_ROUTINE(ribbon_trail_preset, 0x150B648C, void(uint8_t variant));
// The looping sound stopped where it started, then retired or freed.
GAME_ROUTINE(ribbon_trail_destroy_retire, 0x150B3E74, void(Ptr trail));
GAME_ROUTINE(ribbon_emitter_destroy_free, 0x150B3EE8, void(Ptr trail));
// Message 5 stops the trail, others are ignored.
GAME_ROUTINE(ribbon_trail_message, 0x150B538C, void(Out trail, PtrOrNull data, uint8_t message));
// No more points; the strip leaves the emitter and the trail ends
// once fewer than two points are left.
GAME_ROUTINE(ribbon_emitter_stop, 0x150B5060, void(Out trail));
// One lit chunk per whole unit of the shed accumulator.
GAME_ROUTINE(ribbon_emitter_shed_chunks, 0x150B5088, void(Ptr trail));

// -> the display list after the strip.
GAME_ROUTINE(ribbon_trail_draw, 0x150B4710, Ptr(Out trail, Out list, int16_t viewport));

} // namespace game
