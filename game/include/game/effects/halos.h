#pragma once
// Halos: sprite effects that glow at a point, face the camera, size and
// fade with the angle and distance they are seen from, fade in and out with
// a depth test against the previous frame, and may drive a screen overlay.
// The caller's HaloTail follows the sprite at +0x110.
#include "game/record_view.h"

namespace game {

// The HaloTail (tail offsets).
namespace halo_tail {
inline constexpr RecordField<float> width_face{0x00}, height_face{0x04}, width_edge{0x08}, height_edge{0x0C};
inline constexpr RecordField<float> pull_face{0x10}, pull_edge{0x14};
inline constexpr RecordField<float> opacity_face{0x18}, opacity_edge{0x1C};
inline constexpr RecordField<float> fade_rate{0x20};
inline constexpr RecordField<int32_t> screen_x{0x24}, screen_y{0x34};  // per viewport, -1 unplaced
inline constexpr RecordField<uint32_t> overlay{0x44};
inline constexpr RecordField<float> size{0x48};
inline constexpr RecordField<uint16_t> depth_sample{0x4C};  // per viewport
inline constexpr RecordField<uint8_t> visibility{0x54};     // per viewport
inline constexpr RecordField<uint8_t> kind{0x58};
inline constexpr RecordField<int8_t> gate{0x59};
inline constexpr uint32_t block = 0x60;  // the kind's own block
inline constexpr uint8_t behaviour_kind = 3;
} // namespace halo_tail

// Bits of the sprite flags word halos use.
namespace halo_flags {
inline constexpr uint32_t may_draw = 0x2;
inline constexpr uint32_t facing_set = 0x4;
inline constexpr uint32_t depth_tested = 0x10;
inline constexpr uint32_t sampled = 0x2000;
inline constexpr uint32_t from_behind = 0x10000;
inline constexpr uint32_t at_creation = 0x40400000;  // behaviour kind in use, load mode 0x3E
} // namespace halo_flags

namespace halo_data {
inline constexpr vaddr halo_count = 0x800DC9F0;
inline constexpr vaddr halo_classes = 0x800A5168;    // four class words
inline constexpr vaddr halo_classes_b = 0x800A5178;  // three
inline constexpr vaddr halo_classes_c = 0x8008A074;  // two
inline constexpr vaddr halo_gates = 0x80089F90;
inline constexpr vaddr halo_kind_destroy = 0x80089F9C;
inline constexpr vaddr halo_kind_free = 0x80089FE4;
inline constexpr vaddr halo_kind_messages = 0x8008A02C;
inline constexpr vaddr depth_buffer = 0x800BE9C4;      // 16-bit depth image of the last frame
inline constexpr vaddr proximity_limit = 0x800A51F8;
inline constexpr vaddr facing_scale = 0x800A51FC;
inline constexpr vaddr flare_destroy = 0x1517E134;     // (overlay record): off the list and freed
inline constexpr uint32_t overlay_intensity = 0x30;    // byte of an overlay record
} // namespace halo_data

// (tail source, tail size, template, motion, motion 2, end kinds, flip,
// gate, tag, group) -> halo or 0.
RECOMP_FUNC void halo_create(uint8_t* rdram, recomp_context* ctx);
// (sprite): overlay off, count down, the kind's routine.
RECOMP_FUNC void halo_destroy(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void halo_free(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_destroy_retire_wrap(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_destroy_free_wrap(uint8_t* rdram, recomp_context* ctx);
// (sprite, data, message).
RECOMP_FUNC void halo_message(uint8_t* rdram, recomp_context* ctx);
// (data, message) to the halo classes; (value byte, message).
RECOMP_FUNC void broadcast_halo_classes(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void broadcast_message3(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void halo_broadcast_byte(uint8_t* rdram, recomp_context* ctx);
// (sprite, viewport) -> 0.
RECOMP_FUNC void halo_gate_hide(uint8_t* rdram, recomp_context* ctx);
// (): every sampled halo's depth at its screen positions.
RECOMP_FUNC void halo_depth_sample(uint8_t* rdram, recomp_context* ctx);
// The vertex builder: (sprite, viewport) -> vertices or 0.
RECOMP_FUNC void halo_quad(uint8_t* rdram, recomp_context* ctx);
// Motion handlers: (sprite) -> 1.
RECOMP_FUNC void halo_flicker(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void halo_pulse(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void halo_flash(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void halo_arm_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void halo_overlay_follow(uint8_t* rdram, recomp_context* ctx);
// (sprite, pivot, arm length, facing scale, angle x, angle z; floats as bits).
RECOMP_FUNC void halo_place_on_arm(uint8_t* rdram, recomp_context* ctx);

} // namespace game
