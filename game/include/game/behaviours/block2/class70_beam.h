#pragma once
// Class 70: a textured beam drawn between two points as a camera-facing
// quad, its far end following a character (its position or a point on a
// joint), its length and texture repeat following the distance. Beams are
// registered on their character as attachment kind 21.
#include "game/record_view.h"

namespace game {

namespace class70_beam {
inline constexpr uint8_t object_class = 70;
inline constexpr uint32_t descriptor = 0x18, descriptor_size = 36;
inline constexpr RecordField<uint32_t> active{0x10}, reserved{0x14};
inline constexpr uint32_t end_a = 0x18, end_b = 0x24;
inline constexpr RecordField<int8_t> follower{0x30};  // -1 = none
inline constexpr RecordField<float> repeat{0x34};
inline constexpr RecordField<uint8_t> kind{0x38};
inline constexpr uint32_t vertices = 0x40;  // four per frame parity
inline constexpr RecordField<float> length{0xC0};
inline constexpr uint32_t tail = 0xC8;
inline constexpr RecordField<uint32_t> owner{0xC8};
inline constexpr RecordField<uint8_t> id{0xCC}, joint{0xCD};
inline constexpr uint32_t local_offset = 0xD0;
} // namespace class70_beam

namespace class70_beam_data {
inline constexpr uint32_t attachment_kind = 21;
inline constexpr uint32_t kind_tables = 2;  // entries of each per-kind table
// Game data.
inline constexpr vaddr followers = 0x80088760;
inline constexpr vaddr kind_calls_a = 0x800887B8, kind_calls_b = 0x800887C0, kind_messages = 0x800887C8;
inline constexpr vaddr half_width = 0x800A0400;
inline constexpr vaddr texture = 0x80090DE8;
inline constexpr vaddr render_mode_a = 0x800A4AD0, render_mode_b = 0x800A4AD4;
inline constexpr vaddr env_colours = 0x800D9B78, prim_colours = 0x800D9B68;  // three bytes per view
} // namespace class70_beam_data

GAME_ROUTINE(class70_effect_create, 0x150C5370, PtrOrNull(Ptr descriptor, uint32_t extra));
// The class routines.
GAME_ROUTINE(beam_update, 0x150C5568, void(Out beam));
GAME_ROUTINE(beam_draw, 0x150C56A4, Ptr(Out dl, Out beam, uint32_t view));
GAME_ROUTINE(beam_message, 0x150C5D0C, void(Out beam, Ptr data, uint8_t message));
GAME_ROUTINE(beam_destroy_retire, 0x150C5510, void(Out beam));
GAME_ROUTINE(beam_destroy_free, 0x150C553C, void(Out beam));
GAME_ROUTINE(beam_retire, 0x150C5430, void(Out beam));
GAME_ROUTINE(beam_unlink_free, 0x150C5450, void(Out beam));
// Followers -> 0 when the owner is gone, else 1 with B moved.
GAME_ROUTINE(beam_follow_char, 0x150C5B88, uint32_t(Out beam));
GAME_ROUTINE(beam_follow_joint, 0x150C5BD4, uint32_t(Out beam));
// Per beam kind; the calls give their routine's result.
GAME_ROUTINE(beam_kind_message, 0x150C5CC4, void(Out beam, Ptr data, uint8_t message));
GAME_ROUTINE(beam_kind_call_a, 0x150C5470, uint32_t(Ptr beam, uint32_t further_a, uint32_t further_b));
GAME_ROUTINE(beam_kind_call_b, 0x150C54C0, uint32_t(Ptr beam, uint32_t further_a, uint32_t further_b));
// -> 0 or 1: operation 1 or 2 sent to its kind-21 attachments.
GAME_ROUTINE(attach_kind_test_21b, 0x150C5C74, uint32_t(Ptr character));
GAME_ROUTINE(attach_kind_test_21, 0x150C5C9C, uint32_t(Ptr character));

} // namespace game
