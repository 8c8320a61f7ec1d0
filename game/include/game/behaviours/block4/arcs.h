#pragma once
// Electric arcs: a jagged ribbon along a cubic Bezier curve between two
// points, its inner points pushed sideways at random and drawn afresh every
// few ticks, with a glow at each end (class 64). Arc chains run arcs one
// after the other along a line split at random; character arcs keep their
// start on a character's body or one of its joints.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// The 80-byte creation record callers fill (usually on their stack); the
// object holds it at +0x10.
namespace arc_params {
inline constexpr uint32_t size = 80;
inline constexpr RecordField<int16_t> lifetime{0x00};
inline constexpr RecordField<uint8_t> flags{0x02};  // bit 0: the lifetime counts down
inline constexpr uint32_t p0 = 0x04, p1 = 0x10, p2 = 0x1C, p3 = 0x28;
inline constexpr RecordField<int8_t> frame_cb{0x34};  // per-frame callback index, -1 none
inline constexpr RecordField<int32_t> samples{0x38};
inline constexpr RecordField<float> jitter{0x3C};
inline constexpr RecordField<float> half_width{0x40};
inline constexpr RecordField<int16_t> rejitter_min{0x44};
inline constexpr RecordField<int16_t> rejitter_range{0x46};
inline constexpr uint32_t color = 0x48;  // r, g, b, a
inline constexpr RecordField<uint8_t> kind{0x4C};
inline constexpr uint8_t counts_down = 0x01;
} // namespace arc_params

// The class-64 object (offsets from the object).
namespace arc_effect {
inline constexpr uint32_t object_class = 64;
inline constexpr uint32_t params = 0x10;
inline constexpr RecordField<int16_t> lifetime{0x10};
inline constexpr RecordField<uint8_t> flags{0x12};
inline constexpr uint32_t p0 = 0x14, p1 = 0x20, p2 = 0x2C, p3 = 0x38;
inline constexpr RecordField<int8_t> frame_cb{0x44};
inline constexpr RecordField<int32_t> samples{0x48};
inline constexpr RecordField<float> jitter{0x4C};
inline constexpr RecordField<float> half_width{0x50};
inline constexpr RecordField<int16_t> rejitter_min{0x54};
inline constexpr RecordField<int16_t> rejitter_range{0x56};
inline constexpr uint32_t color = 0x58;
inline constexpr RecordField<uint8_t> kind{0x5C};
inline constexpr RecordField<uint32_t> extra{0x60};
inline constexpr RecordField<float> t_step{0x64};
inline constexpr RecordField<int16_t> rejitter_timer{0x68};
inline constexpr RecordField<uint32_t> start_glow{0x6C};
inline constexpr RecordField<uint32_t> end_glow{0x70};
inline constexpr uint32_t scratch = 0x74;  // four frame-scratch slots
inline constexpr RecordField<int32_t> vertex_bytes{0x84};
inline constexpr uint32_t first_sample = 0x88;
inline constexpr uint32_t sample_size = 52, point_size = 12, vertex_bytes_per_point = 48;
constexpr uint32_t size(uint32_t n, uint32_t extra_size) {
    return first_sample + sample_size * n + point_size * (n + 2) + extra_size;
}
} // namespace arc_effect

// One curve sample (52 bytes).
namespace arc_sample {
inline constexpr RecordField<float> t{0x00};
inline constexpr uint32_t pos = 0x04, tangent = 0x10, perp1 = 0x1C, perp2 = 0x28;
} // namespace arc_sample

// Game data the arcs read.
namespace arc_data {
inline constexpr vaddr frame_callbacks = 0x80088C10;    // (arc, resample*) -> keep
inline constexpr vaddr release_callbacks = 0x80088C18;  // by kind: (arc)
inline constexpr vaddr message_callbacks = 0x80088C28;  // by kind: (arc, data, code)
inline constexpr vaddr glow_max_size = 0x800A2410;
inline constexpr vaddr glow_size_scale = 0x800A2414;
inline constexpr vaddr first_point_threshold = 0x800A2418;
inline constexpr vaddr later_point_threshold = 0x800A241C;
inline constexpr vaddr control_fraction_1 = 0x800A2420;
inline constexpr vaddr control_fraction_2 = 0x800A2424;
inline constexpr vaddr glow_offset = 0x800A5480;     // 3 floats: the glows' draw offset and velocity
inline constexpr vaddr ribbon_texture = 0x80090D70;  // entry 44 of the effect texture table
inline constexpr uint32_t ribbon_texture_index = 44;
inline constexpr vaddr render_modes = 0x800A4AC8;    // 8-byte entries; the ribbon takes entry 1
inline constexpr vaddr texture_tlut_mode = 0x800D2C9C;
inline constexpr uint32_t kind_ground_strike = 0, kind_chain_link = 1, kind_char_body = 2, kind_char_joint = 3;
} // namespace arc_data

// The arc chain: a SimpleObject of kind 48 (payload offsets).
namespace arc_chain {
inline constexpr uint8_t kind = 48;
inline constexpr int8_t update_index = 62;
inline constexpr RecordField<int32_t> point_count{0x00};
inline constexpr RecordField<int32_t> segment{0x04};
inline constexpr RecordField<uint32_t> current_arc{0x08};
inline constexpr RecordField<uint32_t> points{0x0C};
inline constexpr uint32_t ranges = 0x10, ranges_size = 48;
inline constexpr RecordField<uint8_t> sub_kind{0x40};
inline constexpr uint32_t first_point = 0x48;
inline constexpr vaddr message_callbacks = 0x80088C38;  // by sub-kind: (chain, data, code)
} // namespace arc_chain

// ArcChainRanges (48 bytes).
namespace arc_chain_ranges {
inline constexpr RecordField<float> width_min{0x00}, width_range{0x04}, jitter{0x08}, arm_min{0x0C}, arm_range{0x10};
inline constexpr RecordField<int16_t> arm_pitch_spread{0x14}, rejitter_min{0x16}, rejitter_range{0x18},
    life_min{0x1A}, life_range{0x1C};
inline constexpr RecordField<int32_t> samples_min{0x20}, samples_range{0x24};
inline constexpr uint32_t rgb = 0x28;
inline constexpr RecordField<uint8_t> alpha_min{0x2B}, alpha_range{0x2C};
} // namespace arc_chain_ranges

// The extra blocks of character arcs: {character, id byte, yaw, pitch} for
// body arcs, {character, id byte, offset, joint} for joint arcs.
namespace char_arc_anchor {
inline constexpr uint32_t size = 12;
inline constexpr RecordField<uint32_t> character{0x00};
inline constexpr RecordField<uint8_t> id{0x04};
inline constexpr RecordField<int16_t> yaw{0x06}, pitch{0x08};
} // namespace char_arc_anchor
namespace joint_arc_anchor {
inline constexpr uint32_t size = 24;
inline constexpr RecordField<uint32_t> character{0x00};
inline constexpr RecordField<uint8_t> id{0x04};
inline constexpr uint32_t offset = 0x08;
inline constexpr RecordField<uint8_t> joint{0x14};
} // namespace joint_arc_anchor

// -> the arc or 0.
GAME_ROUTINE(arc_create, 0x15105CE0, PtrOrNull(Ptr params, int32_t extra_size, uint8_t tag, int32_t group));
// Class 64's update.
GAME_ROUTINE(arc_update, 0x1510608C, void(Out arc));
// -> the first sample; the first polyline point.
GAME_ROUTINE(arc_samples, 0x151061E0, Ptr(Ptr arc));
GAME_ROUTINE(arc_points, 0x151061EC, Ptr(Ptr arc));
// The samples from the four control points; the jittered polyline.
GAME_ROUTINE(arc_sample_curve, 0x15106214, void(Out arc));
GAME_ROUTINE(arc_jitter_points, 0x15106610, void(Out arc));
// The Bernstein weights and their derivatives.
GAME_ROUTINE(bezier_b0, 0x151064B4, float(FloatReg t));
GAME_ROUTINE(bezier_b1, 0x151064DC, float(FloatReg t));
GAME_ROUTINE(bezier_b2, 0x15106510, float(FloatReg t));
GAME_ROUTINE(bezier_b3, 0x15106540, float(FloatReg t));
GAME_ROUTINE(bezier_d0, 0x15106558, float(FloatReg t));
GAME_ROUTINE(bezier_d1, 0x15106584, float(FloatReg t));
GAME_ROUTINE(bezier_d2, 0x151065BC, float(FloatReg t));
GAME_ROUTINE(bezier_d3, 0x151065EC, float(FloatReg t));
GAME_ROUTINE(arc_draw, 0x151067B8, Ptr(Out dl, Out arc, int16_t view));
// The kind's release, both glows, the scratch; then retire or free.
GAME_ROUTINE(arc_release, 0x15106E78, void(Out arc));
GAME_ROUTINE(arc_destroy_retire, 0x15106EF8, void(Out arc));
GAME_ROUTINE(arc_destroy_free, 0x15106F24, void(Out arc));
// To the kind's message callback.
GAME_ROUTINE(arc_message, 0x15106F50, void(Out arc, Ptr data, uint8_t code));

// -> the chain or 0; it has 2^depth segments.
GAME_ROUTINE(arc_chain_create, 0x15106F98,
             PtrOrNull(Ptr start, Ptr end, int32_t depth, Ptr ranges, float spread, uint8_t sub_kind, uint8_t tag,
                       int32_t group));
GAME_ROUTINE(arc_chain_subdivide, 0x151070F8, void(Ptr chain, int16_t low, int16_t high, float spread));
GAME_ROUTINE(arc_chain_update, 0x151072BC, void(Out chain));
// The kind-1 release: the chain shows its next segment.
GAME_ROUTINE(arc_chain_arc_ended, 0x15107604, void(Ptr arc));
GAME_ROUTINE(arc_chain_release, 0x1510761C, void(Out chain));
GAME_ROUTINE(arc_chain_destroy_retire, 0x1510764C, void(Out chain));
GAME_ROUTINE(arc_chain_destroy_free, 0x15107678, void(Out chain));
GAME_ROUTINE(arc_chain_message, 0x151076A4, void(Out chain, Ptr data, uint8_t code));

// -> the arc or 0; a lifetime of -1 lives until a callback or a message ends it.
GAME_ROUTINE(char_type_effect_block4, 0x15107700,
             PtrOrNull(Ptr character, int16_t yaw, int16_t pitch, int16_t lifetime, int32_t samples, float jitter,
                       float half_width, int16_t rejitter_min, int16_t rejitter_range, Ptr colour, uint8_t tag,
                       int32_t group));
GAME_ROUTINE(char_arc_message, 0x151078E4, void(Out arc, Ptr data, uint8_t code));
// -> 0 end, 1 keep.
GAME_ROUTINE(char_arc_follow, 0x15107924, uint32_t(Out arc, Out resample));
GAME_ROUTINE(char_bounds_point, 0x15107A20, void(Ptr character, int16_t yaw, int16_t pitch, Out out, OutToOrNull<float[3]> centre));
GAME_ROUTINE(arc_control_points, 0x15107AE0, void(Ptr p0, Ptr p3, Out p1, Out p2));
GAME_ROUTINE(char_flash_burst, 0x15107B78, void(Ptr character, int16_t yaw, int16_t pitch, uint8_t tag, int32_t group));
// -> the arc or 0.
GAME_ROUTINE(char_joint_arc, 0x15107C1C,
             PtrOrNull(Ptr character, uint8_t joint, Ptr offset, int16_t yaw, int16_t pitch, int16_t lifetime,
                       int32_t samples, float jitter, float half_width, int16_t rejitter_min, int16_t rejitter_range,
                       Ptr colour, uint8_t tag, int32_t group));
GAME_ROUTINE(char_joint_arc_follow, 0x15107E48, uint32_t(Out arc, Out resample));
GAME_ROUTINE(char_joint_point, 0x15107F54, void(Ptr character, uint8_t joint, Ptr offset, Out out));
GAME_ROUTINE(char_joint_arc_message, 0x15107F98, void(Out arc, Ptr data, uint8_t code));

} // namespace game
