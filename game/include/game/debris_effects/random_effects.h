#pragma once
// Single effects with part of their look drawn at random: a burst sprite of
// a material, a templated effect with a colour set that may drag and
// wobble, a plain templated effect of a material and a flat splat sprite
// that may grow; and the two per-frame steps of the last two kinds.
#include "game/debris_effects/drops.h"
#include "game/record_view.h"

namespace game {

// The sprite template the effect system's sprite creators copy (88 bytes,
// to the sprite at +0x18).
namespace sprite_template {
inline constexpr uint32_t size = 88;
using record = RecordBlock<size>;
inline constexpr RecordField<uint8_t> look{0x00};
inline constexpr RecordField<uint16_t> draw_word{0x02};
inline constexpr RecordField<int16_t> lifetime{0x04};
inline constexpr RecordField<uint8_t> colour{0x10};  // red, green, blue, alpha
inline constexpr RecordField<float> width{0x14}, length{0x18};
inline constexpr uint32_t first_point = 0x1C, second_point = 0x28, unit_scale = 0x34;
inline constexpr RecordField<uint32_t> flags{0x40};
inline constexpr RecordField<uint8_t> fade_level{0x44}, blend{0x45}, primitive_mode{0x46}, environment_mode{0x47};
inline constexpr RecordField<uint8_t> view_mask{0x4C};
inline constexpr RecordField<int16_t> fade_start{0x54}, fade_step{0x56};
} // namespace sprite_template

// A burst sprite's own 12 bytes at +0x110.
namespace burst_sprite_tail {
inline constexpr uint32_t object_offset = 0x110, size = 12;
inline constexpr RecordField<uint8_t> pace{0x01};
inline constexpr RecordField<float> scalar_a{0x04}, scalar_b{0x08};
} // namespace burst_sprite_tail

// A randomised templated effect's own 28 bytes at +0xA8.
namespace wobble_tail {
inline constexpr uint32_t object_offset = 0xA8, size = 28;
inline constexpr RecordField<uint8_t> flags{0x00};  // bit 0 wobbles, bit 1 drags
inline constexpr RecordField<float> drag{0x04};
inline constexpr RecordField<uint8_t> phase{0x08};  // x, y, z
inline constexpr RecordField<int8_t> speed{0x0B};   // x, y, z
inline constexpr RecordField<float> amplitude{0x10};
} // namespace wobble_tail

// A splat sprite's own 28 bytes at +0x128, after the placement block.
namespace splat_sprite_tail {
inline constexpr uint32_t object_offset = 0x128, size = 28;
inline constexpr RecordField<uint8_t> pace_a{0x02}, pace_b{0x03};
inline constexpr RecordField<float> drift_a{0x04}, drift_b{0x08};
inline constexpr RecordField<float> current_size{0x10}, growth{0x14};
inline constexpr RecordField<uint8_t> material{0x18};
} // namespace splat_sprite_tail

namespace random_effect_data {
inline constexpr vaddr sprite_motion = 0x800A4AA0;      // the burst sprite's animation table
inline constexpr vaddr burst_tail_factors = 0x800AB4A0;  // 4 floats
inline constexpr vaddr wobble_amplitudes = 0x800AB4B4;   // 3 floats
inline constexpr vaddr splat_drift_factors = 0x800AB470;  // 4 floats
inline constexpr vaddr material_effect_looks = 0x800AB320;  // byte per material
inline constexpr vaddr bright_material = drop_data::bright_kind;
inline constexpr vaddr still_vector = drop_data::draw_offset;  // 3 floats
} // namespace random_effect_data

GAME_ROUTINE(sprite_burst_random, 0x151DAB58,
             void(uint8_t material, float size, uint8_t shade, Ptr position, uint8_t bright, uint8_t tag, uint32_t group));
// scalar_d: the resize factor, scalar_e the vertical acceleration, value_f
// and value_g the fade start and rate; drag 1.0: none. -> the effect or 0.
GAME_ROUTINE(effect_burst_random, 0x151DB5D0, PtrOrNull(uint8_t colour_set, Ptr position, Ptr velocity, float size, float scalar_d, float drag, float scalar_e, int16_t lifetime, uint8_t alpha, int16_t value_f, int16_t value_g, uint8_t wobble, uint8_t tag, uint32_t group));
// -> 1: its drag and wobble for the frame's ticks.
GAME_ROUTINE(effect_random_wobble_step, 0x151DB97C, uint32_t(Out effect));
GAME_ROUTINE(effect_template_random_b, 0x151DC034, PtrOrNull(Ptr position, float size, uint8_t alpha, int16_t lifetime, uint8_t material, uint8_t tag, uint32_t group));
GAME_ROUTINE(splat_sprite_create, 0x151DA08C, PtrOrNull(uint8_t material, float size, float growth, uint8_t shade, int16_t lifetime, PtrOrNull triangle, Ptr position));
// -> 1: its size grows for the frame's ticks.
GAME_ROUTINE(splat_sprite_grow_step, 0x151DA6A8, uint32_t(Out sprite));

} // namespace game
