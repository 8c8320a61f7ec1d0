// The condition evaluator's questions about where a character is: distances
// and directions to other characters and points, packed positions, route
// points, the room marker graph, line of sight and the level entities.
#include <cmath>

#include "game/scripting/room_markers.h"
#include "game/scripting/script_vm.h"
#include "game/behaviours/common/angles.h"
#include "game/characters/turning.h"
#include "game/scripting/entity_volumes.h"
#include "game/collision/segment_test.h"
#include "script_condition_kit.h"

namespace game::script_condition_kit {

using namespace script_conditions;

namespace {

constexpr uint32_t placement_index = 0x13F;
// The bytes at 0x20F and 0x211 are the ones the placement actions fill as route_marker and
// route_target. They hold marker indices, not ids.
constexpr uint32_t route_marker = 0x20F, second_marker = 0x211, step_marker = 0x213;
constexpr uint32_t route_bias = 0x216;  // s16 added to the route distance
constexpr uint8_t no_marker = room_markers::none;
// Leaves as 0xFFFFFFFF, since answers are unsigned.
constexpr int32_t no_answer = -1;

// Only b needs the mask: without it, the sign bits of a negative b would overwrite a. For example,
// packed(-2, 5) is 0xFFFE0005.
uint32_t packed(int32_t a, int32_t b) { return (U32(a) << 16) | (U32(b) & 0xFFFF); }
// Multiplies in 64 bits and keeps the low 32, so a large value wraps in a defined way: 50000 gives
// -1794967296.
int32_t sq(int32_t v) { return low32(int64_t{v} * v); }
float hypot2(float a, float b) { return std::sqrt(a * a + b * b); }
float hypot3(float a, float b, float c) { return std::sqrt(a * a + b * b + c * c); }

struct Point {
    float x, y, z;
};

Point position(uint8_t* rdram, vaddr c) {
    return {read_f32(rdram, c + 0x14), read_f32(rdram, c + 0x18), read_f32(rdram, c + 0x1C)};
}

// Returns an angle in which 65536 is a full turn. The deltas are placed in f12 and f14, the float
// argument registers, as well as passed as arguments, so both routes carry the same values.
uint16_t yaw_to(const Question& q, float a, float b) {
    q.ctx->f12.fl = a;
    q.ctx->f14.fl = b;
    return static_cast<uint16_t>(fn::yaw16_from_delta(q.rdram, q.ctx, a, b));
}

float wrap360(const Question& q, float degrees) {
    return fn::wrap_angle_360b(q.rdram, q.ctx, degrees);
}

// Turns an index into the id scripts use. The index must be a real one: callers rule out no_marker
// first, as it would read at entry 255.
uint8_t marker_id(uint8_t* rdram, uint32_t index) {
    return read_u8(rdram, read_u32(rdram, room_markers::table) + room_markers::record_size * index + room_marker::id);
}

// A marker's position, or nothing when the room has no such marker.
std::optional<Point> marker_position(const Question& q, uint32_t index) {
    StackFrame frame(q.rdram, q.ctx, 16);
    // A zero return means the words were not filled in for a marker, so they must not be read.
    if (fn::room_marker_position(q.rdram, q.ctx, index, into(frame.at(0)), into(frame.at(4)), into(frame.at(8))) == 0) {
        return std::nullopt;
    }
    return Point{read_f32(q.rdram, frame.at(0)), read_f32(q.rdram, frame.at(4)), read_f32(q.rdram, frame.at(8))};
}

// Gives the larger of two distances: to the first marker plus the bias, and to the second marker.
// With 300 and a bias of 50 against 400, the answer is 400. An unset marker gives 0, and a first
// marker without a position gives -1.
uint32_t route_distance(const Question& q, const Point& p) {
    const uint8_t a = q.u8(route_marker), b = q.u8(second_marker);
    if (a == no_marker || b == no_marker) return 0;
    const auto ma = marker_position(q, a);
    if (!ma) return U32(no_answer);
    const int32_t v = trunc_w_s(hypot3(ma->x - p.x, ma->y - p.y, ma->z - p.z)) + read_s16(q.rdram, q.rec + route_bias);
    // When both fields name the same marker a second measurement adds nothing, and the biased
    // distance stands.
    if (b == a) return U32(v);
    const auto mb = marker_position(q, b);
    if (!mb) return U32(v);
    const int32_t w = trunc_w_s(hypot3(mb->x - p.x, mb->y - p.y, mb->z - p.z));
    return U32(v < w ? w : v);
}

// Answers with the id of the marker already set, or else searches for one from the character's
// position and remembers it in step_marker.
uint32_t next_route_marker(const Question& q, const Point& p) {
    const uint8_t m = q.u8(route_marker);
    if (m != no_marker) return marker_id(q.rdram, m);
    // The previous result is handed over as a hint and must be in place before the search below
    // reads it.
    write_u8(q.rdram, room_markers::nearest_hint, q.u8(step_marker));
    StackFrame frame(q.rdram, q.ctx, 8);
    // The list count passed is 0, and the same byte serves as list and result, so it starts out as
    // no_marker.
    write_u8(q.rdram, frame.at(0), no_marker);
    q.ctx->f12.fl = p.x;
    q.ctx->f14.fl = p.y;
    const uint8_t n = static_cast<uint8_t>(fn::marker_route_step(q.rdram, q.ctx, p.x, p.y, p.z, 0u, 0u, ptr(frame.at(0)),
                                                                 ptr(frame.at(0))));
    write_u8(q.rdram, q.rec + step_marker, n);
    return n == no_marker ? no_marker : marker_id(q.rdram, n);
}

// Gives the distance to the other character when nothing is in the way. Both a missing character
// and a blocked line answer 0.
uint32_t visible_distance(const Question& q, const Point& p) {
    const vaddr o = q.character(1);
    if (o == 0) return 0;
    const Point op = position(q.rdram, o);
    const float dx = op.x - p.x, dy = op.y - p.y, dz = op.z - p.z;
    const float s = hypot3(dx, dy, dz);
    StackFrame frame(q.rdram, q.ctx, 16);
    // The start is raised by 100 while the delta is unchanged, so the far end is raised by 100 as
    // well and the line runs parallel to the one between the two positions.
    const float y = p.y + 100.0f;
    q.ctx->f12.fl = p.x;
    q.ctx->f14.fl = y;
    const bool hit = fn::col_segment_test(q.rdram, q.ctx, p.x, y, p.z, dx, dy,
                                          dz, nullptr, nullptr, into(frame.at(0)), into(frame.at(4)), into(frame.at(8)), into(frame.at(12)),
                                          nullptr, nullptr, 0.0f) != 0;
    // With no hit the distance is returned at once, and the barrier test is not made.
    if (!hit) return U32(trunc_w_s(s));
    // Compares the distance with the last word the test filled in; reaching it counts as blocked.
    // Otherwise the marker barriers still have a say.
    if (s >= read_f32(q.rdram, frame.at(12))) return 0;
    q.ctx->f12.fl = p.x;
    q.ctx->f14.fl = p.y;
    fn::marker_barrier_crossing(q.rdram, q.ctx, p.x, p.y, p.z, dx, dz);
    // The crossing result is taken from f0, the float return register, so no other call may come
    // between.
    return q.ctx->f0.fl > 0.0f ? 0 : U32(trunc_w_s(s));
}

// Folds degrees into -180..180, or 0..180 when the mode asks for the size.
uint32_t signed_degrees(float d, int32_t mode) {
    // Expects 0..360: 270 becomes -90, or 90 in mode 1. The final truncation is towards zero, so
    // -0.9 gives 0.
    if (d > 180.0f) d -= 360.0f;
    if (mode == 1 && d < 0.0f) d = -d;
    return U32(trunc_w_s(d));
}

// The turn, in degrees, between the character's own heading at 0x40 and the direction to the other
// one.
uint32_t turn_to_face(const Question& q, const Point& p, vaddr o) {
    const Point op = position(q.rdram, o);
    // Adding the quarter turn can go past 65535, as the sum is not cut to 16 bits: 0xE000 gives
    // 0x12000, or 405 degrees, which wrap360 brings back to 45.
    const float a = static_cast<float>((yaw_to(q, op.x - p.x, p.z - op.z) + 0x4000) * 360) / 65536.0f;
    // The difference is wrapped again because it can be negative: a heading of 10 and a direction
    // of 350 give -340, then 20.
    const float d = wrap360(q, wrap360(q, q.f(0x40)) - wrap360(q, a));
    return signed_degrees(d, q.op(2));
}

uint32_t elevation(const Question& q, const Point& p, vaddr o) {
    const Point op = position(q.rdram, o);
    // Uses the flat distance as one side and the height difference as the other, so the result is
    // a vertical angle. 0xE000 is 315 degrees and is reported as -45.
    const uint16_t v = yaw_to(q, hypot2(op.x - p.x, op.z - p.z), op.y - p.y);
    return signed_degrees(wrap360(q, static_cast<float>(v * 360u) / 65536.0f), q.op(2));
}

// Takes a count in op1 and marker ids from op2 onwards, and answers with the id of the marker that
// the route search reached, or -1.
uint32_t marker_towards_list(const Question& q, const Point& p) {
    const int32_t given = static_cast<int32_t>(read_s32(q.rdram, script_vm::arg_count)) - 3;
    // The count is capped by the arguments present: an argument count of 6 leaves 3 ids, even if
    // op1 says 5. A count of 0 or less skips the loop and ends in -1.
    const int32_t n = q.op(1) < given ? q.op(1) : given;
    StackFrame frame(q.rdram, q.ctx, 8 + room_markers::max_markers);
    const vaddr result = frame.at(0), list = frame.at(8);
    uint32_t k = 0;
    for (int32_t i = 0; i < n && k < room_markers::max_markers; i++) {
        const uint8_t m = static_cast<uint8_t>(fn::room_marker_index_of_id(q.rdram, q.ctx, U32(q.op(2 + U32(i)))));
        // Unknown ids are left out and the list stays packed, so k can be smaller than n. The
        // searches must be given k.
        if (m != no_marker) write_u8(q.rdram, list + k++, m);
    }
    if (k == 0) return U32(no_answer);
    write_u8(q.rdram, result, 0);
    q.ctx->f12.fl = p.x;
    q.ctx->f14.fl = p.y;
    const uint8_t s = static_cast<uint8_t>(fn::marker_route_step(q.rdram, q.ctx, p.x, p.y, p.z, k, 0u, ptr(list), ptr(result)));
    // Cleared after the step search and before the route search, so a leftover value cannot pass
    // for an answer when the second search is skipped or sets nothing.
    write_u8(q.rdram, room_markers::route_reached, no_marker);
    if (s != no_marker) {
        fn::marker_route_find(q.rdram, q.ctx, uint32_t{s}, k, uint32_t{read_u8(q.rdram, result)}, ptr(list), ptr(result));
    }
    const uint8_t r = read_u8(q.rdram, room_markers::route_reached);
    return r == no_marker ? U32(no_answer) : marker_id(q.rdram, r);
}

Route route_of(const Question& q) { return placement_route(q.rdram, q.u8(placement_index)); }

// Route point op1 of the placement, or 0 past its points.
vaddr route_point(const Question& q) {
    const Route r = route_of(q);
    // A negative op1 becomes a large unsigned value and fails the count test.
    const uint32_t i = U32(q.op(1));
    return i < r.count ? r.points + route_point_size * i : 0;
}

// Index of the route point nearest the other character, within optional inner and outer limits, or
// -1. Heights are ignored, and the route is that of the character being asked about.
uint32_t nearest_in_ring(const Question& q, vaddr o) {
    const Route r = route_of(q);
    if (r.count == 0) return U32(no_answer);
    const Point op = position(q.rdram, o);
    const int32_t cx = trunc_w_s(op.x), cz = trunc_w_s(op.z);
    const int32_t args = read_s32(q.rdram, script_vm::arg_count);
    // Distances are compared as squares, so the limits are squared too. Without an inner limit, -1
    // lets a point at distance 0 pass.
    const int32_t low = args >= 4 ? sq(q.op(2)) : -1;
    // The default is 10000 squared.
    int32_t best = args >= 5 ? sq(q.op(3)) : 100000000;
    int32_t found = no_answer;
    for (uint32_t i = 0; i < r.count; i++) {
        const vaddr p = r.points + route_point_size * i;
        const int32_t d = low32(int64_t{sq(read_s16(q.rdram, p) - cx)} + sq(read_s16(q.rdram, p + 4) - cz));
        // Both limits are exclusive, and on a tie the earlier point wins. With limits 100 and 500,
        // a point 300 away has 90000, between 10000 and 250000, and becomes the new upper limit.
        if (d < best && low < d) {
            found = static_cast<int32_t>(i);
            best = d;
        }
    }
    return U32(found);
}

// Inside the circle the character's own position is the answer; outside, it is pulled straight
// towards the centre onto the rim. Around 0, 0 with radius 100, a character at 300, 400 gets a
// factor of 0.2 and the answer 60, 80.
uint32_t clamp_into_circle(const Question& q, const Point& p) {
    const float cx = static_cast<float>(q.op(1)), cz = static_cast<float>(q.op(2)), r = static_cast<float>(q.op(3));
    const float ex = p.x - cx, ez = p.z - cz, sq_dist = ex * ex + ez * ez;
    if (sq_dist <= r * r) return packed(trunc_w_s(p.x), trunc_w_s(p.z));
    // The root cannot be zero here, because the squared distance has just been found greater than
    // r * r.
    const float f = r / std::sqrt(sq_dist);
    return packed(trunc_w_s(ex * f + cx), trunc_w_s(ez * f + cz));
}

uint32_t behind_point(const Question& q, const Point& p) {
    // Adding 0x8000 turns the yaw by half a circle; the mask keeps it within one turn.
    const uint32_t yaw = (read_u16(q.rdram, q.rec + 0x7A) + 0x8000u) & 0xFFFF;
    StackFrame frame(q.rdram, q.ctx, 16);
    fn::vec_from_yaw16_pitch(q.rdram, q.ctx, yaw, static_cast<float>(q.op(1)), 0.0f, into(frame.at(0)), into(frame.at(4)),
                             into(frame.at(8)));
    const float a = read_f32(q.rdram, frame.at(0)), b = read_f32(q.rdram, frame.at(4));
    // The position is cut to a whole 16-bit value before the offset is added, which can change the
    // last unit: 120.9 with -50.5 gives 69, not 70.
    const auto base = [](float v) { return static_cast<float>(static_cast<int16_t>(trunc_w_s(v))); };
    return packed(trunc_w_s(base(p.x) + a), trunc_w_s(base(p.z) + b));
}

} // namespace

// An empty result means the code is not a position question. Answers of 0 and -1 are real ones and
// must be kept apart from it.
std::optional<uint32_t> position_answer(const Question& q) {
    uint8_t* const rdram = q.rdram;
    const Point p = position(rdram, q.rec);
    // The questions about another character answer these without one.
    const auto with_other = [&](uint32_t missing, auto answer) -> uint32_t {
        const vaddr o = q.character(1);
        return o != 0 ? answer(o, position(rdram, o)) : missing;
    };
    switch (q.code) {
    case 151: return packed(trunc_w_s(p.x), trunc_w_s(p.z));
    // Cut to 16 bits and then sign-extended, so a height of -5 is returned as 0xFFFFFFFB.
    case 152: return U32(int32_t{static_cast<int16_t>(trunc_w_s(p.y))});
    case 153:
        return with_other(0, [&](vaddr, Point o) {
            const float dx = p.x - o.x, dz = p.z - o.z;
            // Compares squares to avoid a root; a distance exactly equal to op2 counts as not
            // near.
            return dx * dx + dz * dz < static_cast<float>(sq(q.op(2))) ? 1u : 0u;
        });
    case 154:
    case 189:
        return with_other(far_away, [&](vaddr, Point o) { return U32(trunc_w_s(hypot2(p.x - o.x, p.z - o.z))); });
    case 155:
        return U32(trunc_w_s(hypot2(p.x - static_cast<float>(q.op(1)), p.z - static_cast<float>(q.op(2)))));
    case 156:
        // Multiplying by 360 gives degrees in units of 1/65536: 0x4000 becomes 5898240, which is
        // 90 * 65536.
        return with_other(0, [&](vaddr, Point o) { return (yaw_to(q, o.x - p.x, p.z - o.z) + 0x4000u) * 360u; });
    case 157: {
        const uint16_t v = yaw_to(q, static_cast<float>(q.op(1)) - p.x, p.z - static_cast<float>(q.op(2)));
        return ((v - 0x4000u) & 0xFFFF) * 360u;
    }
    case 158: {
        // Works on truncated coordinates, unlike code 153, so fractions of a unit do not count.
        const int32_t dx = low32(int64_t{trunc_w_s(p.x)} - q.op(1)), dz = low32(int64_t{trunc_w_s(p.z)} - q.op(2));
        return low32(int64_t{sq(dx)} + sq(dz)) < sq(q.op(3)) ? 1 : 0;
    }
    case 172: {
        // The count of remaining arguments is held at 0 or above, since a negative one would turn
        // into a huge unsigned count.
        const int32_t n = read_s32(rdram, script_vm::arg_count) - 2;
        const int32_t r = S32(fn::entity_list_test_for_player(rdram, q.ctx, U32(q.slot()), U32(n > 0 ? n : 0),
                                                              ptr(q.op_address(1))));
        // The extra bit tells a result of 0 from no match: 0 comes back as 0x4000, and -1 as 0.
        return r == -1 ? 0 : U32(r) | 0x4000;
    }
    case 185:
    case 186: {
        const vaddr point = route_point(q);
        if (point == 0) return 0u;
        if (q.code == 186) return U32(int32_t{read_s16(rdram, point + 2)});
        return packed(read_s16(rdram, point), read_s16(rdram, point + 4));
    }
    case 200: return route_distance(q, p);
    case 201:
        q.ctx->f12.fl = p.y;
        return U32(fn::marker_layer_of_height(rdram, q.ctx, p.y));
    case 202: return next_route_marker(q, p);
    case 203: return visible_distance(q, p);
    case 204: {
        const uint32_t e = U32(fn::entity_find_at_point(rdram, q.ctx, 3u, 11u, U32(trunc_w_s(p.x)), U32(trunc_w_s(p.y)),
                                                        U32(trunc_w_s(p.z))));
        // Turns the entity's address into its index: the offset from the start of the table
        // divided by the entry size.
        return e == 0 ? U32(no_answer) : (e - read_u32(rdram, level_entities)) / level_entity::size;
    }
    case 205: return with_other(0, [&](vaddr o, Point) { return turn_to_face(q, p, o); });
    case 206: return with_other(0, [&](vaddr o, Point) { return elevation(q, p, o); });
    case 207: return marker_towards_list(q, p);
    case 208: {
        // The lookup result is not tested here; a marker without a position comes back empty and
        // gives marker_far_away.
        const uint32_t m = U32(fn::room_marker_index_of_id(rdram, q.ctx, U32(q.op(1)))) & 0xFF;
        const auto mp = marker_position(q, m);
        return mp ? U32(trunc_w_s(hypot2(mp->x - p.x, mp->z - p.z))) : U32(marker_far_away);
    }
    case 219: {
        const uint8_t m = q.u8(q.op(1) == 1 ? route_marker : second_marker);
        return m == no_marker ? no_marker : marker_id(rdram, m);
    }
    case 231: return with_other(U32(no_answer), [&](vaddr o, Point) { return nearest_in_ring(q, o); });
    case 235: return clamp_into_circle(q, p);
    case 238: return behind_point(q, p);
    default: return std::nullopt;
    }
}

// Finds the points and count for one placement. Bad pointers give a count of 0, so callers that
// test an index against the count need no separate check of the address.
Route placement_route(uint8_t* rdram, uint32_t placement_index) {
    const vaddr lists = read_u32(rdram, route_point_lists), counts = read_u32(rdram, route_point_counts);
    if (!in_ram(lists) || !in_ram(counts)) return {0, 0};
    const vaddr points = read_u32(rdram, lists + 4 * placement_index);
    return in_ram(points) ? Route{points, read_u8(rdram, counts + placement_index)} : Route{0, 0};
}

} // namespace game::script_condition_kit
