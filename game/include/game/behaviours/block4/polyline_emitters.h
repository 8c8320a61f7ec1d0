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

// (owner, lifetime, frame_cb, emit_cb, sp: rate bits, extra bytes, tag, group) -> emitter or 0.
RECOMP_FUNC void type_spawn_handler_e(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void type_spawn_handler_f(uint8_t* rdram, recomp_context* ctx);
// (emitter).
RECOMP_FUNC void func_151094FC(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void scenery_emitter_update(uint8_t* rdram, recomp_context* ctx);
// (emitter, data, code): message 45 moves the owner.
RECOMP_FUNC void emitter_swap_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void emitter_swap_message_b(uint8_t* rdram, recomp_context* ctx);
// (owner, lifetime, tag, group) -> emitter or 0.
RECOMP_FUNC void type_spawn_handler_c(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void twin_jet_emitter_update(uint8_t* rdram, recomp_context* ctx);
// (emitter, point*, start*, end*, sp: target*, direction*).
RECOMP_FUNC void emit_cb_effect_pieces(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void emit_cb_particle(uint8_t* rdram, recomp_context* ctx);

} // namespace game
