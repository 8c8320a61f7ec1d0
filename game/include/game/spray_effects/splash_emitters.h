#pragma once
// Splash emitters (class 7): for a short while, every frame a spray of
// droplets (class-5 sprites) leaves a ring around a fixed or followed point;
// the droplets shrink or wobble, fade as they fall and end when they land,
// plain ones leaving a mark and now and then a splash sound.
#include "game/record_view.h"

namespace game {

#define GAME_SPLASH_EMITTER_FIELDS(X)      \
    X(followed, 0x10, uint32_t, 1)         /* 3 floats, or 0 for the fixed point */ \
    X(preset, 0x14, uint8_t, 1)            \
    X(variant, 0x15, uint8_t, 1)           \
    X(fixed, 0x16, int16_t, 3)             \
    X(vertical_base, 0x1C, int16_t, 1)     \
    X(vertical_range, 0x1E, int16_t, 1)    \
    X(horizontal_base, 0x20, int16_t, 1)   \
    X(horizontal_range, 0x22, int16_t, 1)  \
    X(end_size, 0x24, int16_t, 1)          \
    X(size, 0x26, int16_t, 1)              \
    X(per_frame, 0x28, int16_t, 1)         \
    X(lifetime, 0x2A, int16_t, 1)

namespace splash_emitter {
GAME_SPLASH_EMITTER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_SPLASH_EMITTER_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t object_class = 7, object_size = 44;
inline constexpr int32_t fast_droplets = 4, start_radius = 15;
} // namespace splash_emitter

// A droplet's own fields in its class-5 sprite object (object offsets; the
// class's fields are sprite_object's).
namespace splash_droplet {
inline constexpr RecordField<int16_t> end_size{0x14};
inline constexpr RecordField<int16_t> ground{0x16};
inline constexpr RecordField<uint32_t> variant{0x18};
inline constexpr RecordField<int16_t> wobble_size{0x2A};
inline constexpr RecordField<uint8_t> wobble_phase{0x3B};
inline constexpr RecordField<uint8_t> alpha{0x3F};
inline constexpr uint32_t wobbles = 1, brown = 2, marks = 0;
inline constexpr uint32_t end = 0x50;
} // namespace splash_droplet

namespace splash_data {
inline constexpr vaddr sprite_entries = 0x8008CA4C;  // a word per preset
inline constexpr vaddr degree_factor = 0x800AA580, wobble_decay = 0x800AA584, wobble_scale_a = 0x800AA588,
                       wobble_scale_b = 0x800AA58C;
inline constexpr uint32_t splash_sound = 112;
} // namespace splash_data

// x, y, z: fixed point. -> the emitter or 0.
GAME_ROUTINE(effect_class7_create, 0x151B9BF0, PtrOrNull(uint8_t preset, uint8_t variant, int16_t x, int16_t y, int16_t z, int16_t vertical_base, int16_t vertical_range, int16_t horizontal_base, int16_t horizontal_range, int16_t end_size, int16_t size, int16_t per_frame, int16_t lifetime, PtrOrNull followed, uint8_t tag, uint32_t group));
// Class-7 update.
GAME_ROUTINE(splash_emitter_update, 0x151B9CB0, void(Out emitter));
// direction: in degrees; direction_range must not be 0. -> the droplet or 0.
GAME_ROUTINE(splash_droplet_spawn, 0x151B9690, PtrOrNull(uint8_t preset, uint8_t variant, int16_t x, int16_t y, int16_t z, uint32_t not_read_a, float direction, int16_t direction_range, int16_t vertical_base, int16_t vertical_range, int16_t horizontal_base, int16_t horizontal_range, int16_t start_radius, int16_t end_size, int16_t size, uint8_t tag, uint32_t group));
// Class-5 per-frame callback 0.
GAME_ROUTINE(splash_droplet_update, 0x151B9964, void(Out droplet));

} // namespace game
