#pragma once
// Handler objects that emit along a polyline moving with an owner: joint 9
// of a character (kind 26) or a DbObject (kind 27), through emission and
// per-frame callbacks the game's data names by index; the twin-nozzle jets
// on joint 9 (kind 28); and the emission callbacks of the polylines.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// Kind 26 (payload offsets).
namespace polyline_joint_emitter {
inline constexpr uint8_t kind = 26;
inline constexpr int8_t update_index = 26;
inline constexpr uint32_t payload_size = 20;
inline constexpr RecordField<uint32_t> owner{0x00};
inline constexpr RecordField<uint8_t> owner_check{0x04};
inline constexpr RecordField<float> accum{0x08}, rate{0x0C};
inline constexpr RecordField<int8_t> frame_cb{0x10}, emit_cb{0x11};
} // namespace polyline_joint_emitter

// Kind 27.
namespace scenery_emitter {
inline constexpr uint8_t kind = 27;
inline constexpr int8_t update_index = 27;
inline constexpr uint32_t payload_size = 16;
inline constexpr RecordField<uint32_t> owner{0x00};
inline constexpr RecordField<float> accum{0x04}, rate{0x08};
inline constexpr RecordField<int8_t> frame_cb{0x0C}, emit_cb{0x0D};
} // namespace scenery_emitter

// Kind 28.
namespace twin_jet_emitter {
inline constexpr uint8_t kind = 28;
inline constexpr int8_t update_index = 28;
inline constexpr uint32_t payload_size = 20;
inline constexpr RecordField<uint32_t> owner{0x00};
inline constexpr RecordField<uint8_t> owner_check{0x04};
inline constexpr RecordField<float> accum{0x08}, rate{0x0C}, rate_random{0x10};
} // namespace twin_jet_emitter

namespace polyline_data {
inline constexpr vaddr weights = 0x800A2504;  // six floats, then the total at 0x800A251C
inline constexpr vaddr total_weight = 0x800A251C;
inline constexpr uint32_t segments = 6;
inline constexpr vaddr joint_points = 0x800A24B0, joint_targets = 0x800A2520;
inline constexpr vaddr scenery_points = 0x800A2568, scenery_targets = 0x800A25BC;
inline constexpr vaddr emit_callbacks = 0x80088C64, frame_callbacks = 0x80088C60;
inline constexpr uint32_t joint = 9, joint_matrix_offset = 0x240;
inline constexpr vaddr nozzles = 0x800A2604, aims = 0x800A261C;  // two points each
inline constexpr vaddr jet_rate = 0x800A2684, jet_rate_random = 0x800A2688, jet_tail = 0x800A268C;
inline constexpr vaddr jet_grow = 0x800A2690, jet_speed = 0x800A2694;
inline constexpr vaddr piece_speed = 0x800A2634;  // range, base, scale
inline constexpr vaddr piece_floats = 0x800A2640;  // two min/range float pairs
inline constexpr vaddr particle_floats = 0x800A2650;  // four (range, base, scale) triples, then the gravity scale
} // namespace polyline_data

// -> the emitter or 0.
GAME_ROUTINE(type_spawn_handler_e, 0x15109410,
             PtrOrNull(PtrOrNull owner, int16_t lifetime, int8_t frame_cb, int8_t emit_cb, float rate, int32_t extra,
                       uint8_t tag, int32_t group));
GAME_ROUTINE(type_spawn_handler_f, 0x15109ED4,
             PtrOrNull(PtrOrNull owner, int16_t lifetime, int8_t frame_cb, int8_t emit_cb, float rate, int32_t extra,
                       uint8_t tag, int32_t group));
GAME_ROUTINE(func_151094FC, 0x151094FC, void(Out emitter));
GAME_ROUTINE(scenery_emitter_update, 0x15109FB8, void(Out emitter));
// Message 45 moves the owner.
GAME_ROUTINE(emitter_swap_message, 0x1510A870, void(Out emitter, Ptr record, uint8_t code));
GAME_ROUTINE(emitter_swap_message_b, 0x1510A8CC, void(Out emitter, Ptr record, uint8_t code));
// -> the emitter or 0.
GAME_ROUTINE(type_spawn_handler_c, 0x1510A344, PtrOrNull(PtrOrNull owner, int16_t lifetime, uint8_t tag, int32_t group));
GAME_ROUTINE(twin_jet_emitter_update, 0x1510A40C, void(Out emitter));
// Emission callbacks; the start, end and target points are not read.
GAME_ROUTINE(emit_cb_effect_pieces, 0x15109848,
             void(Ptr emitter, Ptr point, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, Ptr direction));
GAME_ROUTINE(emit_cb_particle, 0x15109C20,
             void(Ptr emitter, Ptr point, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, Ptr direction));

} // namespace game
