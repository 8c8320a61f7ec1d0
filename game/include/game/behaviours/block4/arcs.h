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

// (params*, extra size, tag, group) -> the arc or 0.
RECOMP_FUNC void arc_create(uint8_t* rdram, recomp_context* ctx);
// (arc): class 64's update.
RECOMP_FUNC void arc_update(uint8_t* rdram, recomp_context* ctx);
// (arc) -> the first sample; the first polyline point.
RECOMP_FUNC void arc_samples(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void arc_points(uint8_t* rdram, recomp_context* ctx);
// (arc): the samples from the four control points; the jittered polyline.
RECOMP_FUNC void arc_sample_curve(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void arc_jitter_points(uint8_t* rdram, recomp_context* ctx);
// (f12 t) -> f0: the Bernstein weights and their derivatives.
RECOMP_FUNC void bezier_b0(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bezier_b1(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bezier_b2(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bezier_b3(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bezier_d0(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bezier_d1(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bezier_d2(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bezier_d3(uint8_t* rdram, recomp_context* ctx);
// (list, arc, view) -> list.
RECOMP_FUNC void arc_draw(uint8_t* rdram, recomp_context* ctx);
// (arc): the kind's release, both glows, the scratch; then retire or free.
RECOMP_FUNC void arc_release(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void arc_destroy_retire(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void arc_destroy_free(uint8_t* rdram, recomp_context* ctx);
// (arc, data, code): to the kind's message callback.
RECOMP_FUNC void arc_message(uint8_t* rdram, recomp_context* ctx);

// (start*, end*, depth, ranges*, sp: spread f, sub-kind, tag, group) -> chain or 0.
RECOMP_FUNC void arc_chain_create(uint8_t* rdram, recomp_context* ctx);
// (chain, low, high, spread f in a3).
RECOMP_FUNC void arc_chain_subdivide(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void arc_chain_update(uint8_t* rdram, recomp_context* ctx);
// (arc): the kind-1 release: the chain shows its next segment.
RECOMP_FUNC void arc_chain_arc_ended(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void arc_chain_release(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void arc_chain_destroy_retire(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void arc_chain_destroy_free(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void arc_chain_message(uint8_t* rdram, recomp_context* ctx);

// (character, yaw, pitch, lifetime, sp: n, jitter f, half width f, re-jitter
// min, range, colour*, tag, group) -> arc or 0.
RECOMP_FUNC void char_type_effect_block4(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_arc_message(uint8_t* rdram, recomp_context* ctx);
// (arc, resample*) -> 0 end, 1 keep.
RECOMP_FUNC void char_arc_follow(uint8_t* rdram, recomp_context* ctx);
// (character, yaw, pitch, out*, centre* or 0).
RECOMP_FUNC void char_bounds_point(uint8_t* rdram, recomp_context* ctx);
// (p0*, p3*, p1 out, p2 out).
RECOMP_FUNC void arc_control_points(uint8_t* rdram, recomp_context* ctx);
// (character, yaw, pitch, tag, sp: group).
RECOMP_FUNC void char_flash_burst(uint8_t* rdram, recomp_context* ctx);
// (character, joint, offset*, yaw, sp: pitch, lifetime, n, jitter f, half
// width f, re-jitter min, range, colour*, tag, group) -> arc or 0.
RECOMP_FUNC void char_joint_arc(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_joint_arc_follow(uint8_t* rdram, recomp_context* ctx);
// (character, joint, offset*, out*).
RECOMP_FUNC void char_joint_point(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_joint_arc_message(uint8_t* rdram, recomp_context* ctx);

} // namespace game
