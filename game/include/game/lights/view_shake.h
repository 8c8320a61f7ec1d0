#pragma once
// View shakes (class 57): six sine channels, three moving a viewport's eye
// and three turning its view, that add into view_shake_offsets every frame
// and stop softly at their half-wave boundaries; the eight presets whose
// envelope swells, holds and fades them, and the falloff with distance.
#include "game/record_view.h"

namespace game {

namespace view_shake {
inline constexpr uint32_t object_class = 57;
inline constexpr uint32_t head_size = 104;
inline constexpr uint32_t channels = 6;
inline constexpr uint32_t params_at = 0x10, params_size = 56;  // the ViewShakeParams block
inline constexpr RecordField<uint8_t> flags{0x10};
inline constexpr RecordField<int8_t> continue_routine{0x11};  // -1 none
inline constexpr RecordField<int8_t> scale_routine{0x12};     // -1 none
inline constexpr RecordField<int16_t> countdown{0x14};
inline constexpr RecordField<uint8_t> viewport{0x16};
inline constexpr RecordField<float> amplitude{0x18};  // [channel]
inline constexpr RecordField<float> speed{0x30};      // [channel]
inline constexpr RecordField<float> phase{0x48};      // [channel]
inline constexpr RecordField<uint8_t> first_half{0x60};  // [channel]
inline constexpr uint32_t payload = 0x68;

// Bits of flags.
inline constexpr uint8_t counted = 1, stopping = 2, scaled = 4;

inline constexpr vaddr continue_table = 0x8008B390;
inline constexpr vaddr scale_table = 0x8008B394;
inline constexpr uint32_t continue_routines = 1, scale_routines = 2;
inline constexpr vaddr half_thresholds = 0x800A6B20;  // six floats
inline constexpr vaddr offsets = 0x800DCDE0;           // four viewports of six floats
inline constexpr uint32_t viewports = 4, offsets_stride = 24;

// The camera state during which no shake is made.
inline constexpr uint32_t camera_stride = 2464;
inline constexpr RecordField<uint32_t> camera_followed{0x3D0};
inline constexpr RecordField<uint8_t> player_no_shake{0x198};
} // namespace view_shake

// The envelope of the preset shakes, behind the shake's head.
namespace view_shake_envelope_block {
inline constexpr uint32_t at = 0x68, size = 160;
inline constexpr uint32_t values = 12;  // amplitudes 0-5, then speeds 0-5
inline constexpr RecordField<float> ramp_in_rate{0x68};
inline constexpr RecordField<float> ramp_out_rate{0x98};  // stored in the order 3-5, 0-2, 9-11, 6-8
inline constexpr RecordField<float> full{0xC8};
inline constexpr RecordField<float> ramp_in{0xF8};
inline constexpr RecordField<float> hold{0xFC};
inline constexpr RecordField<float> ramp_out{0x100};
inline constexpr RecordField<float> elapsed{0x104};
// The ViewShakeSource of kinds 5 and 6: point, near, span, factor.
inline constexpr uint32_t source_at = 0x108, source_size = 24;
inline constexpr RecordField<float> near{0x114};
inline constexpr RecordField<float> span{0x118};
inline constexpr RecordField<float> factor{0x11C};
} // namespace view_shake_envelope_block

GAME_ROUTINE(view_shake_create, 0x15164780, PtrOrNull(Ptr params, uint32_t extra, uint8_t tag, uint32_t group));
GAME_ROUTINE(view_shake_stop, 0x15164888, void(Out shake));
GAME_ROUTINE(view_shake_update, 0x1516489C, void(Out shake));
GAME_ROUTINE(view_shake_offsets_clear, 0x15164EE4, void());
GAME_ROUTINE(func_15164F0C, 0x15164F0C, PtrOrNull(uint8_t kind, uint8_t viewport, PtrOrNull source, uint8_t tag, uint32_t group));
GAME_ROUTINE(view_shake_from_preset, 0x15165628, PtrOrNull(Ptr preset, uint8_t viewport, int8_t scale, uint32_t extra, uint8_t tag, uint32_t group));
// -> 1 going on, 0 over
GAME_ROUTINE(view_shake_envelope, 0x151658DC, uint32_t(Out shake));
GAME_ROUTINE(view_shake_distance_scale, 0x15165B80, float(Ptr shake));
GAME_ROUTINE(distance_falloff, 0x15165BB0, float(Ptr shake, Ptr point, float near, float span, float factor));

} // namespace game
