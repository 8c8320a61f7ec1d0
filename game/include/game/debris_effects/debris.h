#pragma once
// Flying debris chunks and the range descriptors the burst engines read:
// each random quantity as a (minimum, range) pair, drawn per element.
#include "game/record_view.h"

namespace game {

// Bounds of every element's random direction, byte angles.
namespace angle_record {
inline constexpr uint32_t size = 8;
inline constexpr RecordField<int16_t> yaw_min{0}, yaw_range{2}, pitch_min{4}, pitch_range{6};
} // namespace angle_record

// Read by debris_burst_from_ranges.
namespace debris_ranges {
inline constexpr uint32_t size = 68;
inline constexpr RecordField<float> x{0x00}, y{0x04}, z{0x08};
inline constexpr RecordField<float> scale_min{0x0C}, scale_range{0x10};
inline constexpr RecordField<float> scalar_b_min{0x14}, scalar_b_range{0x18};
inline constexpr RecordField<float> speed_min{0x1C}, speed_range{0x20};
inline constexpr RecordField<int16_t> count_min{0x24}, count_range{0x26};
inline constexpr RecordField<int16_t> history_min{0x28}, history_range{0x2A};
inline constexpr RecordField<int16_t> lifetime_min{0x2C}, lifetime_range{0x2E};
inline constexpr RecordField<int16_t> shade_min{0x30}, shade_range{0x32};
inline constexpr RecordField<uint8_t> material{0x34};
inline constexpr RecordField<float> second_motion_chance{0x38};
inline constexpr RecordField<int16_t> header_1c{0x3C}, header_1e{0x3E};
inline constexpr RecordField<uint32_t> record_18{0x40};
} // namespace debris_ranges

// Read by effect_burst_directed.
namespace effect_ranges {
inline constexpr uint32_t size = 64;
inline constexpr RecordField<float> x{0x00}, y{0x04}, z{0x08};
inline constexpr RecordField<int16_t> count_min{0x0C}, count_range{0x0E};
inline constexpr RecordField<float> speed_min{0x10}, speed_range{0x14};
inline constexpr RecordField<int16_t> lifetime_min{0x18}, lifetime_range{0x1A};
inline constexpr RecordField<float> scalar_q_min{0x1C}, scalar_q_range{0x20};
inline constexpr RecordField<uint8_t> alpha_min{0x24}, alpha_range{0x25};
inline constexpr RecordField<float> size_min{0x28}, size_range{0x2C};
inline constexpr RecordField<uint8_t> unread_30{0x30};
inline constexpr RecordField<uint8_t> material{0x31};
inline constexpr RecordField<float> first_flag_chance{0x34};
inline constexpr RecordField<uint8_t> fixed_byte{0x38};
inline constexpr RecordField<float> bounce_chance{0x3C};
} // namespace effect_ranges

// The bursts of this subsystem fill the two descriptors from these values
// (every chunk also gets the values 16 and 15 and extra word 0).
namespace debris_bursts {

// One burst's random quantities: integer pairs (min, range), float pairs
// min + r x range; a float given by console address is read there.
struct FloatPair {
    float min, range;
};
struct IntPair {
    int16_t min, range;
};
struct AngleBounds {
    IntPair yaw, pitch;
};


struct DebrisBurst {
    AngleBounds angles;
    FloatPair scale, scalar_b, speed;
    IntPair count, history, lifetime, shade;
    uint8_t material;
    float second_motion_chance;
};

struct EffectBurst {
    AngleBounds angles;
    IntPair count;
    FloatPair speed;
    IntPair lifetime;
    FloatPair scalar_q;
    uint8_t alpha_min, alpha_range;
    FloatPair size;
    uint8_t material;
    float first_flag_chance;
    uint8_t fixed_byte;
    float bounce_chance;
};

// Fills the descriptor on the console stack and runs debris_burst_from_ranges
// with the word every chunk keeps; effect_burst_directed with the drops'
// FloorContact (or 0).
void spawn_debris(uint8_t* rdram, recomp_context* ctx, const float position[3], const DebrisBurst& debris, vaddr word,
                  uint32_t tag, uint32_t group);
void spawn_effects(uint8_t* rdram, recomp_context* ctx, const float position[3], const EffectBurst& effects,
                   vaddr floor, uint32_t tag, uint32_t group);

} // namespace debris_bursts

namespace debris_data {
inline constexpr vaddr material_fade_flag = 0x800AB404;    // byte per material: header flag 0x20
inline constexpr vaddr material_bright_flag = 0x800AB330;  // byte per material: header flag 0x80
inline constexpr vaddr material_sprite = 0x800AB3F4;       // byte per material: header +0x19
inline constexpr vaddr header_14 = 0x800AB498;             // float
inline constexpr uint32_t tail_pointer = 0x98;             // LitObject: its payload
inline constexpr uint32_t caller_tail = 0x48;              // in the payload, after the chunk's own data
} // namespace debris_data

// lifetime: the base, 16 ticks fewer than the chunk lives.
GAME_ROUTINE(debris_chunk_spawn, 0x151DA6F8, PtrOrNull(Ptr position, Ptr velocity, float scalar_b, int16_t lifetime, uint8_t shade, float scale, uint8_t history, uint8_t second_motion, float landing_a, float landing_b, uint8_t lit, uint8_t material, PtrOrNull contact, int16_t header_1c, int16_t header_1e, uint32_t creation_word, uint8_t tag, uint32_t group));
// piece: a set-piece record with s16 x, y, z at +0x10. Debris and
// effects around a point on the character's floor.
GAME_ROUTINE(floor_debris_effect_burst, 0x151D69B4, void(Ptr piece, Ptr character));
GAME_ROUTINE(debris_effect_burst_b, 0x151DC260, void(Ptr position, PtrOrNull contact, uint8_t material, uint8_t tag, uint32_t group));

} // namespace game
