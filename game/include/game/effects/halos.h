#pragma once
// Halos: sprite effects that glow at a point, face the camera, size and
// fade with the angle and distance they are seen from, fade in and out with
// a depth test against the previous frame, and may drive a screen overlay.
// The caller's HaloTail follows the sprite at +0x110.
#include "game/debris_effects/random_effects.h"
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
// The tail without a kind's block; the kind's own block follows it.
inline constexpr uint32_t fixed_size = 0x60, block = fixed_size;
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
inline constexpr uint32_t overlay_intensity = 0x30;    // byte of an overlay record
} // namespace halo_data

GAME_ROUTINE(halo_create, 0x151407D0, PtrOrNull(Ptr tail_source, uint32_t tail_size, OutTo<sprite_template::record> sprite_template, uint8_t motion, uint8_t motion2, uint8_t end, uint8_t flip, int8_t gate, uint8_t tag, uint32_t group));
// Overlay off, count down, the kind's routine.
GAME_ROUTINE(halo_destroy, 0x151411E4, void(Out sprite));
GAME_ROUTINE(halo_free, 0x15141250, void(Out sprite));
GAME_ROUTINE(sprite_destroy_retire_wrap, 0x151411A4, void(Out sprite));
GAME_ROUTINE(sprite_destroy_free_wrap, 0x151411C4, void(Out sprite));
GAME_ROUTINE(halo_message, 0x151416E8, void(Out sprite, PtrOrNull data, uint8_t message));
// To the halo classes.
GAME_ROUTINE(broadcast_halo_classes, 0x151403A8, void(PtrOrNull data, uint8_t message));
GAME_ROUTINE(broadcast_message3, 0x151403DC, void(Ptr data, uint8_t message));
GAME_ROUTINE(halo_broadcast_byte, 0x151417C4, void(uint8_t value, uint8_t message));
// -> 0.
GAME_ROUTINE(halo_gate_hide, 0x15141818, uint32_t(Ptr sprite, uint32_t view));
// Every sampled halo's depth at its screen positions.
GAME_ROUTINE(halo_depth_sample, 0x151412BC, void());
// The vertex builder -> vertices or 0.
GAME_ROUTINE(halo_quad, 0x151408A4, PtrOrNull(Out sprite, int16_t view));
// Motion handlers -> 1.
GAME_ROUTINE(halo_flicker, 0x15141478, uint32_t(Out sprite));
GAME_ROUTINE(halo_pulse, 0x15141564, uint32_t(Out sprite));
GAME_ROUTINE(halo_flash, 0x151415D4, uint32_t(Out sprite));
GAME_ROUTINE(halo_arm_update, 0x15141928, uint32_t(Out sprite));
GAME_ROUTINE(halo_overlay_follow, 0x1514143C, uint32_t(Ptr sprite));
GAME_ROUTINE(halo_place_on_arm, 0x1514182C, void(Out sprite, Ptr pivot, float arm_length, float facing_scale, float angle_x, float angle_z));

} // namespace game
