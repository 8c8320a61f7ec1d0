#pragma once
// Scenery that breaks in eight stages while characters work at it: eight
// DbObjects, one switched on at a time, with sounds, a view shake, rumble
// and four debris streams on a half ring; a script jumps a pair to the end.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// The SimpleObject payload of kind 56.
namespace stage_break {
inline constexpr uint8_t kind = 56;
inline constexpr RecordField<uint32_t> key{0x00};
inline constexpr RecordField<uint8_t> id{0x04}, options{0x05};
inline constexpr RecordField<int16_t> stage_timer{0x06};
inline constexpr RecordField<uint8_t> stage{0x08};
inline constexpr uint32_t stages = 0x0C, stage_count = 8, last_stage = 7;
inline constexpr RecordField<float> bursts{0x2C}, pieces{0x30}, particles{0x34}, flashes{0x38};
inline constexpr RecordField<int16_t> rumble_timer{0x3C};
inline constexpr RecordField<float> centre_x{0x40}, centre_z{0x44}, radius{0x48};
inline constexpr uint32_t pulse = 63, finish = 66;
inline constexpr uint8_t worker_type = 152;
inline constexpr uint16_t worker_animation = 491;
} // namespace stage_break

namespace stage_break_data {
inline constexpr vaddr pair_ids = 0x800A1C40;  // two id bytes per pair
inline constexpr vaddr flash_rate = 0x800A1C70, flash_range = 0x800A1C74, particle_range = 0x800A1C78;
inline constexpr vaddr particle_scale = 0x800A1C7C;  // p, q, spin E, F, gravity H, G
inline constexpr vaddr piece_rate = 0x800A1C94, piece_range = 0x800A1C98, piece_gravity = 0x800A1C9C;
inline constexpr vaddr burst_rate = 0x800A1CA4, burst_range = 0x800A1CA8, burst_floats = 0x800A1CAC;
inline constexpr uint32_t dbobj_switch = 0x6E;  // byte: 1 off, 0 on
} // namespace stage_break_data

// Message 63 with the key.
GAME_ROUTINE(stage_break_pulse_send, 0x150F884C, void(uint32_t not_read_a, uint32_t key));
GAME_ROUTINE(stage_break_message, 0x150F887C, void(Out object, Ptr data, uint8_t code));
GAME_ROUTINE(stage_break_step, 0x150F892C, void(Out object));
// Message 66 to both objects of the pair.
GAME_ROUTINE(stage_break_finish_command, 0x150F9720, void(uint8_t pair));
GAME_ROUTINE(stage_break_release, 0x150F9788, void());
GAME_ROUTINE(stage_break_destroy_retire, 0x150F9794, void(Out object));
GAME_ROUTINE(stage_break_destroy_free, 0x150F97C0, void(Out object));

} // namespace game
