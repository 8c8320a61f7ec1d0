#pragma once
// Spray emitters placed in rooms: at random intervals, or at once on their
// message, an emitter starts a short-lived source that throws ribbons
// between a fixed point of its shape and a point swinging around it. Each
// ribbon is a sprite that fades over its life, scrolls its texture with two
// sine wobbles and faces the camera from its middle.
#include "game/record_view.h"

namespace game {

namespace spray_emitter {
inline constexpr RecordField<uint32_t> shape{0x28};
inline constexpr RecordField<int32_t> interval_base{0x2C}, interval_range{0x30}, countdown{0x34};
inline constexpr uint32_t matrix = 0x38;
inline constexpr RecordField<uint8_t> flags{0x78}, id{0x79};
inline constexpr uint8_t armed = 0x01;
inline constexpr uint32_t start_message = 52;
} // namespace spray_emitter

namespace spray_source {
inline constexpr uint32_t payload = 0x28, payload_size = 96;
inline constexpr RecordField<uint32_t> shape{0x28};
inline constexpr RecordField<float> angle{0x2C}, rate{0x30}, inverse_rate{0x34}, step{0x38};
inline constexpr RecordField<float> accumulator{0x3C}, age{0x40};
inline constexpr uint32_t matrix = 0x44, colour = 0x84;
inline constexpr uint8_t update_handler = 50;
inline constexpr float emitting_age = 22.0f;
} // namespace spray_source

// The ribbon: a sprite effect (template at +0x18) with a 48-byte tail.
namespace spray_ribbon {
inline constexpr RecordField<float> half_width{0x2C};
inline constexpr uint32_t end_p = 0x34, end_q = 0x40;
inline constexpr RecordField<uint8_t> alpha{0x5C};
inline constexpr uint32_t base_quad = 0xC0, scratch_slots = 0x100, tail = 0x110, tail_size = 48;
inline constexpr RecordField<float> offset_a{0x110}, offset_b{0x114}, centre_a{0x118}, centre_b{0x11C};
inline constexpr RecordField<float> amplitude_a{0x120}, amplitude_b{0x124}, phase_a{0x128}, phase_b{0x12C};
inline constexpr RecordField<float> phase_rate_a{0x130}, phase_rate_b{0x134}, life{0x138}, alpha_factor{0x13C};
inline constexpr uint8_t update_callback = 38, vertex_callback = 31;
} // namespace spray_ribbon

namespace spray_emitter_data {
inline constexpr vaddr colours = 0x800A0990;  // three 3-byte colours
inline constexpr vaddr half_turn = 0x800A099C;
inline constexpr vaddr rate_range = 0x800A09A0, rate_base = 0x800A09A4;
inline constexpr vaddr step_range = 0x800A09A8, step_base = 0x800A09AC;
inline constexpr vaddr phase_scale_a = 0x800A09B0, phase_scale_b = 0x800A09B4;
inline constexpr vaddr animation = 0x800A4AA0;
} // namespace spray_emitter_data

// The emitter's handlers.
GAME_ROUTINE(spray_emitter_update, 0x150D26F0, void(Out emitter));
GAME_ROUTINE(spray_emitter_message, 0x150D32FC, void(Ptr emitter, Ptr data, uint8_t message));
// One source.
GAME_ROUTINE(spray_source_spawn, 0x150D278C, void(Ptr shape, Ptr matrix, uint8_t tag, uint32_t group));
// The ribbons its rate owes.
GAME_ROUTINE(spray_source_update, 0x150D2924, void(Out source));
// The ribbon's sprite callbacks: the update gives 0 to end it, the vertices
// this frame's four or 0.
GAME_ROUTINE(spray_ribbon_update, 0x150D317C, uint32_t(Out ribbon));
GAME_ROUTINE(spray_ribbon_vertices, 0x150D2D6C, PtrOrNull(Out ribbon, int16_t view));

} // namespace game
