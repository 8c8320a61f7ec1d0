// Script actions that put the character somewhere or point it somewhere:
// positions, room markers, facing, marker targets, route points, random
// spots near the camera or on a ring, room entrances and the look target.
#include "game/collision/probe.h"
#include "game/framework/room_warps.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "game/hud/hud_draw.h"
#include "game/hud/trig.h"
#include "game/scripting/room_markers.h"
#include "script_action_kit.h"
#include "script_condition_kit.h"

namespace game::script_action_kit {

namespace {

using namespace script_actions;

// The floats x, y and z sit four bytes apart, and code 8 depends on it: it reaches each one as x +
// 4 * i.
constexpr uint32_t x = 0x14, y = 0x18, z = 0x1C;
constexpr uint32_t yaw = 0x7A, yaw_shown = 0x76, pitch = 0x78;
constexpr uint32_t route_target = 0x211, route_marker = 0x20F, far_target = 0x212;
constexpr uint32_t flags = 0x25C, placement_index = 0x13F;
// Stored in a marker field to mean unset, and also compared with the result of marker_index to
// detect an id that was not found.
constexpr uint8_t no_marker = 0xFF;
constexpr int32_t keep_coordinate = keep;

uint32_t marker_index(const Action& a, uint32_t id) {
    return U32(fn::room_marker_index_of_id(a.rdram, a.ctx, id)) & 0xFF;
}

// A negative op1 clears the field without a lookup. An id whose lookup yields 0xFF ends up storing
// the same value, so an unknown id also clears it.
void set_marker_target(const Action& a, uint32_t offset) {
    a.byte(offset, a.op(1) < 0 ? no_marker : marker_index(a, a.uop(1)));
}

// Writes both angles together so they agree at once. Values are cut to 16 bits, where 65536 would
// be a full turn, so overflow simply wraps.
void set_facing(const Action& a, uint32_t v) {
    write_u16(a.rdram, a.rec + yaw, static_cast<uint16_t>(v));
    write_u16(a.rdram, a.rec + yaw_shown, static_cast<uint16_t>(v));
}

// Point op1 + 1 of the character's route, or 0 past its points.
vaddr route_point_after(const Action& a) {
    const auto route = script_condition_kit::placement_route(a.rdram, read_u8(a.rdram, a.rec + placement_index));
    // The sum is unsigned, so op1 = -1 wraps to 0 and is refused below. With four points, op1 = 2
    // gives point 3 and op1 = 3 gives 0.
    const uint32_t i = a.uop(1) + 1;
    return i != 0 && i < route.count ? route.points + script_conditions::route_point_size * i : 0;
}

// Stores three consecutive 16-bit values, the layout shared by route points and the look target.
// Only the low 16 bits survive: 70000 is stored as 4464.
void write_point(uint8_t* rdram, vaddr p, int32_t px, int32_t py, int32_t pz) {
    write_u16(rdram, p, static_cast<uint16_t>(px));
    write_u16(rdram, p + 2, static_cast<uint16_t>(py));
    write_u16(rdram, p + 4, static_cast<uint16_t>(pz));
}

// Moves a route point onto a marker. Nothing is written unless both the point and the marker
// exist.
void marker_to_point(const Action& a) {
    const vaddr p = route_point_after(a);
    const uint32_t m = marker_index(a, a.uop(2));
    if (p == 0 || m == no_marker) return;
    // The marker's position arrives as floats, while a route point holds 16-bit integers, so it
    // passes through scratch words and is truncated towards zero: -12.7 becomes -12.
    StackFrame frame(a.rdram, a.ctx, 16);
    fn::room_marker_position(a.rdram, a.ctx, m, into(frame.at(0)), into(frame.at(4)), into(frame.at(8)));
    write_point(a.rdram, p, trunc_w_s(read_f32(a.rdram, frame.at(0))), trunc_w_s(read_f32(a.rdram, frame.at(4))),
                trunc_w_s(read_f32(a.rdram, frame.at(8))));
}

uint32_t draw(const Action& a) { return U32(fn::rand_u32(a.rdram, a.ctx)); }

// v reflected once into [low, high].
int32_t reflect(int32_t v, int32_t low, int32_t high) {
    // With a range of 0 to 100, -30 gives 30 and 130 gives 70. An overshoot wider than the range
    // passes the far end: 250 gives -50.
    if (v < low) return low + (low - v);
    if (high < v) return high + (high - v);
    return v;
}

// Picks a point 1800 units from the camera along its yaw, jitters it, reflects it into the bounds
// op1..op2 for x and op3..op4 for z, then probes for the height there.
void spot_before_camera(const Action& a) {
    uint8_t* const rdram = a.rdram;
    const vaddr cam = read_u32(rdram, hud_radar::camera_records);
    // 0x3A4 reaches just past the last field read, the four-byte yaw at 0x3A0.
    if (!in_ram(cam, 0x3A4)) return;
    const float cam_yaw = read_f32(rdram, cam + 0x3A0), cam_y = read_f32(rdram, cam + 0x2FC);
    const float x0 = static_cast<float>(trunc_w_s(read_f32(rdram, cam + 0x2F8)));
    const float z0 = static_cast<float>(trunc_w_s(read_f32(rdram, cam + 0x300)));
    // At yaw 0 the sine is 0 and the cosine 1, so a camera at x 100, z 500 gives 100, -1300.
    int32_t sx = trunc_w_s(x0 - fn::sinf(rdram, a.ctx, cam_yaw) * 1800.0f);
    int32_t sz = trunc_w_s(z0 - fn::cosf(rdram, a.ctx, cam_yaw) * 1800.0f);
    // The jitter runs from -400 to 399. Adding in 64 bits keeps the unsigned draw from turning a
    // negative sum into a large positive one.
    sx = low32(int64_t{sx} + draw(a) % 800 - 400);
    sz = low32(int64_t{sz} + draw(a) % 800 - 400);
    // Reflection follows the jitter, since jittering afterwards could push the spot out of bounds
    // again.
    sx = reflect(sx, a.op(1), a.op(2));
    sz = reflect(sz, a.op(3), a.op(4));
    StackFrame frame(a.rdram, a.ctx, 8);
    // Seeds the result word with the camera's height, so that is the height used if the probe
    // leaves the word alone.
    write_f32(rdram, frame.at(0), cam_y);
    const float fx = static_cast<float>(sx), fz = static_cast<float>(sz);
    fn::col_probe_surfaces(a.rdram, a.ctx, nullptr, nullptr, into(frame.at(0)), nullptr, nullptr, nullptr, fx, cam_y, fz,
                           cam_y, 0u, nullptr, read_f32(rdram, probe_extent_a), read_f32(rdram, probe_extent_b));
    write_f32(rdram, a.rec + x, fx);
    write_f32(rdram, a.rec + z, fz);
    write_f32(rdram, a.rec + y, static_cast<float>(a.op(5)) + read_f32(rdram, frame.at(0)));
}

// Picks a random spot around the centre op1, op2, with the radius starting at op3 and the angle,
// in degrees, at op5. The height is not touched.
void spot_on_ring(const Action& a) {
    uint8_t* const rdram = a.rdram;
    if (a.op(5) >= a.op(6)) {
        // Both values are copied out before either write, so the exchange loses neither. The
        // writes go to the argument block in memory and outlast this call.
        const uint32_t lo = a.uop(6), hi = a.uop(5);
        write_u32(rdram, a.block + 4 * 6, lo);
        write_u32(rdram, a.block + 4 * 7, hi);
    }
    const uint32_t span = U32(fn::angle_delta_int_deg(a.rdram, a.ctx, a.uop(5), a.uop(6)));
    const uint32_t width = a.uop(4) - a.uop(3);
    // An empty span or width would divide by zero: the ring has no room and
    // the character stays where it is.
    if (span == 0 || width == 0) return;
    // With op5 = 30 and a span of 60 the angle falls in 30..89, so the upper end is excluded. The
    // angle is drawn before the radius; swapping the draws would change the spot for a given
    // random sequence.
    const int32_t angle = low32(int64_t{draw(a) % span} + a.op(5));
    const int32_t r = low32(int64_t{draw(a) % width} + a.op(3));
    const float t = static_cast<float>(angle) * read_f32(rdram, radians_per_degree);
    const float fr = static_cast<float>(r);
    write_f32(rdram, a.rec + x, static_cast<float>(a.op(1)) - fr * fn::sinf(rdram, a.ctx, t));
    write_f32(rdram, a.rec + z, static_cast<float>(a.op(2)) - fr * fn::cosf(rdram, a.ctx, t));
}

} // namespace

// Returns true for every code listed here, even when a missing marker or point meant nothing
// changed. False means only that the code is not one of these.
bool placement_action(const Action& a) {
    uint8_t* const rdram = a.rdram;
    const vaddr rec = a.rec;
    switch (a.code) {
    case 8:
        for (uint32_t i = 0; i < 3; i++) {
            if (a.op(i + 1) != keep_coordinate) write_f32(rdram, rec + x + 4 * i, static_cast<float>(a.op(i + 1)));
        }
        break;
    case 9: {
        const uint32_t m = marker_index(a, a.uop(1));
        // An unknown marker leaves the character where it is.
        if (m != no_marker) fn::room_marker_position(a.rdram, a.ctx, m, into(rec + x), into(rec + y), into(rec + z));
        break;
    }
    case 16:
        // Takes a quarter turn off the converted angle: 0x4000 becomes 0, and 0 becomes 0xC000
        // once cut to 16 bits.
        set_facing(a, truncation_to_unsigned(a.fixed(1) * read_f32(rdram, angle16_per_degree)) - 0x4000);
        break;
    // The factor is 1/256, so op1 = 0x400000 gives 0x4000. Unlike code 16, no quarter turn is
    // taken off.
    case 17: set_facing(a, truncation_to_unsigned(static_cast<float>(a.op(1)) * 0.00390625f)); break;
    case 18:
        write_u16(rdram, rec + pitch, static_cast<uint16_t>(truncation_to_unsigned(static_cast<float>(a.op(1)) * 0.00390625f)));
        break;
    case 52: spot_before_camera(a); break;
    case 67:
        if (const vaddr p = route_point_after(a)) write_point(rdram, p, a.op(2), a.op(3), a.op(4));
        break;
    case 68: marker_to_point(a); break;
    case 90: fn::room_place_character_now(a.rdram, a.ctx, into(rec), 0xFFFFFFFFu); break;
    case 91: set_marker_target(a, route_target); break;
    case 92: set_marker_target(a, route_marker); break;
    case 93: set_marker_target(a, far_target); break;
    case 96:
        // The marker fields, the flag and the byte at 0x232 are all set before start_move, which
        // therefore runs on the updated record.
        set_marker_target(a, route_target);
        a.byte(route_marker, no_marker);
        a.word_bits(flags, false, 0x800);
        a.byte(0x232, a.uop(2));
        start_move(a, a.uop(2) & 0xFF);
        break;
    case 113: spot_on_ring(a); break;
    case 119: write_point(rdram, look_target, a.op(1), a.op(2), a.op(3)); break;
    default: return false;
    }
    return true;
}

} // namespace game::script_action_kit
