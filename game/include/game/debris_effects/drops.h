#pragma once
// Falling drops: templated sprite effects that wobble their size while they
// fly and leave a mark where they land, and the emitter that drips them.
#include "game/debris_effects/pickers.h"
#include "game/effects/template_effects.h"
#include "game/record_view.h"

namespace game {

// A drop's own 28 bytes at effect object +0xA8.
namespace drop_tail {
inline constexpr uint32_t object_offset = 0xA8;
inline constexpr uint32_t size = 28;
inline constexpr RecordField<float> base_size{0x00};
inline constexpr RecordField<uint8_t> phase1{0x04}, phase2{0x05};
inline constexpr RecordField<int8_t> speed1{0x06}, speed2{0x07};
inline constexpr RecordField<float> width_amplitude{0x08}, height_amplitude{0x0C};
inline constexpr RecordField<float> splat_scale{0x10}, splash_scale{0x14};
inline constexpr RecordField<uint8_t> kind{0x18};
inline constexpr RecordField<uint8_t> flags{0x19};  // bit 0 no wobble, bit 1 bounces
} // namespace drop_tail

namespace drop_data {
inline constexpr vaddr look_pickers = picker_tables::sprite_looks;  // routine per kind
inline constexpr uint32_t look_picker_count = picker_tables::look_count;
inline constexpr vaddr bright_kind = 0x800AB330;   // byte per kind: flag bit 23
inline constexpr vaddr draw_offset = 0x800A5480;   // 3 floats
inline constexpr vaddr max_screen_size = 0x800AB43C;
inline constexpr vaddr large_look_factor = 0x800AB440;  // animations 64 and 103
inline constexpr vaddr width_amplitude = 0x800AB444;
inline constexpr vaddr height_amplitude = 0x800AB448;
inline constexpr vaddr emitter_fall_scale = 0x800AB464;
inline constexpr vaddr emitter_fall_offset = 0x800AB468;
inline constexpr int16_t untimed = -99;
} // namespace drop_data

// lifetime -99: no time limit.
GAME_ROUTINE(drop_effect_create, 0x151D9014,
             PtrOrNull(Ptr position, Ptr velocity, uint8_t kind, float acceleration, int16_t lifetime, uint8_t alpha, float size,
                       uint8_t callback, float splat_scale, float splash_scale, uint8_t lit, PtrOrNull contact, uint8_t wobble,
                       uint8_t bounce, uint8_t tag, uint32_t group));
// Effect update callback -> 1 keeps it.
GAME_ROUTINE(drop_effect_update, 0x151D93F4, uint32_t(Out drop, Ptr previous));
// The second word, the effect's position before this frame's move, is not read.
GAME_ROUTINE(drop_wobble_step, 0x151D9450, uint32_t(Out drop, Ptr not_read_a));
// SimpleObject update handler: a drop every 30 to 140 ticks.
GAME_ROUTINE(drop_emitter_update, 0x151D9EB0, void(Out object));

} // namespace game
