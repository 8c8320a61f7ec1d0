// The race cameras: the fly-by along a rail of markers before the start,
// and the trackside camera that watches a finished racer from the chain of
// camera markers.
#include <cmath>

#include "game/kit.h"
#include "game/camera/camera.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/scripting/races.h"
#include "race_kit.h"

namespace game {

using namespace race_kit;
using namespace marker_kit;
namespace cp = camera_placement;

namespace {

// The fly-by reads its camera number from this byte and passes it with take_over and restore_mode.
constexpr uint32_t camera_index = 0x23D;
constexpr uint32_t camera_view_floats = 0x19C;  // four floats
// The argument that goes with a command depends on its kind: take_over and restore_mode carry a
// number, placement and release carry the address of the mover's cam_block.
constexpr uint32_t take_over = 5, restore_mode = 6, placement = 7, release = 10;
constexpr int32_t release_frames = 120;

struct V3 {
    float x, y, z;
};

// Makes no check of n, so callers rule out a missing marker with valid_marker first.
V3 marker_pos(uint8_t* rdram, uint8_t n) {
    return {static_cast<float>(coord(rdram, n, 0)), static_cast<float>(coord(rdram, n, 1)), static_cast<float>(coord(rdram, n, 2))};
}
V3 char_position(uint8_t* rdram, vaddr c) {
    return {read_f32(rdram, c + char_pos), read_f32(rdram, c + char_pos + 4), read_f32(rdram, c + char_pos + 8)};
}

void queue(uint8_t* rdram, recomp_context* ctx, vaddr camera, uint32_t kind, uint32_t argument) {
    fn::camera_queue_command(rdram, ctx, ptr(camera), kind, argument);
}

// Writes the placement's fixed words and points and hands it to the camera.
void place(uint8_t* rdram, recomp_context* ctx, vaddr m, vaddr camera, V3 eye, V3 look) {
    // The block is part of the mover, so two racers with cameras do not share one. It is filled
    // completely before its address is queued at the end.
    const vaddr block = m + pm::cam_block;
    write_u32(rdram, block, 0);
    write_u32(rdram, block + 4, 0);
    const float e[3] = {eye.x, eye.y, eye.z}, l[3] = {look.x, look.y, look.z};
    for (uint32_t a = 0; a < 3; a++) {
        write_f32(rdram, block + cp::eye + 4 * a, e[a]);
        write_f32(rdram, block + cp::look + 4 * a, l[a]);
    }
    write_f32(rdram, block + cp::roll, 0.0f);
    write_f32(rdram, block + cp::near_angle, 30.0f);
    write_f32(rdram, block + cp::far_angle, 30.0f);
    queue(rdram, ctx, camera, placement, block);
}

// Scans in index order, so the lowest matching index wins. Both callers give up on rm::none before
// they change any mover state.
uint8_t first_marker(uint8_t* rdram, uint8_t kind, uint8_t tag) {
    const uint32_t n = marker_count(rdram);
    for (uint32_t i = 0; i < n; i++) {
        if (byte_of(rdram, i, mk::kind) == kind && byte_of(rdram, i, mk::tag) == tag) return static_cast<uint8_t>(i);
    }
    return rm::none;
}

// Passing the marker just left as excluded keeps a walk from turning back: from B with A excluded
// the answer cannot be A. rm::none is passed where there is no previous marker.
uint8_t find_link(uint8_t* rdram, recomp_context* ctx, uint8_t marker, uint8_t kind, uint8_t excluded, uint8_t tag) {
    return fn::marker_find_link(rdram, ctx, marker, kind, excluded, tag);
}

// Squared distance in the x/z plane, height ignored. Points 3 apart in x and 4 in z give 25, so
// any limit compared with it must be squared too.
float horizontal2(V3 a, V3 b) { return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z); }

} // namespace

// Picks one camera routine per racer, and the order of the tests matters. A finished racer gets
// the trackside camera even if the rail flag is still set. Before the start the fly-by runs every
// call. After the start it is called once more with 1, which clears rail_running, so later calls
// fall through all three branches.
RECOMP_FUNC void race_cameras_update(uint8_t* rdram, recomp_context* ctx) {
    // Cleared before the table is tested, so it is reset even in a room without movers;
    // racer_update sets it again.
    write_u8(rdram, rg::movers_ticked, 0);
    if (!has_movers(rdram)) return;
    for (int32_t i = 0; i < racer_count(rdram); i++) {
        const vaddr m = path_mover_at(rdram, static_cast<uint32_t>(i)), c = mover_character(rdram, m);
        if (read_u32(rdram, c + char_camera) == 0) continue;
        if (load(rdram, m, pm::state) >= pm::finished) fn::race_trackside_camera(rdram, ctx, into(m), ptr(c));
        else if (load(rdram, m, pm::race_started) == 0) fn::race_flyby_camera(rdram, ctx, into(m), ptr(c), 0u);
        else if (load(rdram, m, pm::rail_running) != 0) fn::race_flyby_camera(rdram, ctx, into(m), ptr(c), 1u);
    }
}

// Takes the mover in r4, the character in r5 and the release flag in r6. The first call without
// release sets up a window of four linked rail markers; each call then advances t, turns the
// window into four control points for eye and look, and places the camera at the spline's value.
RECOMP_FUNC void race_flyby_camera(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4), c = U32(ctx->r5);
    const bool releasing = U32(ctx->r6) != 0;
    const vaddr camera = read_u32(rdram, c + char_camera);
    if (camera == 0) return;
    const uint32_t index = read_u8(rdram, camera + camera_index);
    const vaddr block = m + pm::cam_block;
    if (releasing) {
        write_u32(rdram, block + cp::release_length, release_frames);
        write_f32(rdram, block + cp::release_value, read_f32(rdram, rg::flyby_release_value));
        queue(rdram, ctx, camera, release, block);
        queue(rdram, ctx, camera, restore_mode, index);
        // Clearing the flag ends the releasing calls and lets a later fly-by set up its window
        // afresh.
        store(rdram, m, pm::rail_running, uint8_t{0});
        return;
    }
    if (load(rdram, m, pm::rail_running) == 0) {
        // The direction selects the rail's tag: reverse 0 looks for tag 1, reverse 1 for tag 2.
        const uint8_t rail = static_cast<uint8_t>(read_s8(rdram, rg::reverse) + 1);
        const uint8_t w0 = first_marker(rdram, mk::rail, rail);
        // A room without this rail has no fly-by: the camera is left alone.
        if (w0 == rm::none) return;
        const uint8_t w1 = find_link(rdram, ctx, w0, mk::rail, rm::none, 0);
        // Each further link excludes the marker two steps back, so the window runs on along the
        // rail instead of bouncing between two neighbours.
        const uint8_t w2 = find_link(rdram, ctx, w1, mk::rail, w0, 0);
        const uint8_t w[4] = {w0, w1, w2, find_link(rdram, ctx, w2, mk::rail, w1, 0)};
        for (uint32_t k = 0; k < 4; k++) store(rdram, m, pm::rail_window[k], w[k]);
        // The start position is kept in the mover, so the closing shot stays fixed even if the
        // character moves during the ride.
        const V3 home = char_position(rdram, c);
        store(rdram, m, pm::rail_home[0], home.x);
        store(rdram, m, pm::rail_home[1], home.y);
        store(rdram, m, pm::rail_home[2], home.z);
        store(rdram, m, pm::rail_t, 0.0f);
        queue(rdram, ctx, camera, take_over, index);
        store(rdram, m, pm::rail_running, uint8_t{1});
    }
    // Scaled by the frame's ticks, so the ride takes the same time at a lower frame rate.
    float t = load(rdram, m, pm::rail_t) + read_f32(rdram, rg::flyby_speed) * static_cast<float>(read_s32(rdram, frame_ticks));
    // Passing 1 shifts the window by one marker and keeps the remainder: 1.04 becomes 0.04 on the
    // next segment. Once the third entry is empty there is nothing to shift to, and t stays at 1,
    // which holds the camera on the last shot.
    if (t >= 1.0f) {
        if (load(rdram, m, pm::rail_window[2]) == rm::none) {
            t = 1.0f;
        } else {
            t -= 1.0f;
            // Both are read before the shift, because the stores below overwrite their slots.
            const uint8_t w2 = load(rdram, m, pm::rail_window[2]), w3 = load(rdram, m, pm::rail_window[3]);
            store(rdram, m, pm::rail_window[0], load(rdram, m, pm::rail_window[1]));
            store(rdram, m, pm::rail_window[1], w2);
            store(rdram, m, pm::rail_window[2], w3);
            store(rdram, m, pm::rail_window[3], find_link(rdram, ctx, w3, mk::rail, w2, 0));
        }
    }
    // Stored before the points are built, so the ride moves on even when a missing look-at link
    // ends this call early.
    store(rdram, m, pm::rail_t, t);

    StackFrame frame(rdram, ctx, 0x20 + 6 * 16);
    // Six arrays of four floats, one array per coordinate; window entry i fills element i of all
    // six.
    const auto array = [&](uint32_t k) { return frame.at(0x20 + 16 * k); };  // eye x, y, z, look x, y, z
    bool seen = false;
    // Example with the window A, B, none, none: A and B come from their markers, the third point
    // is the closing shot behind the character, and the fourth is extended in a straight line.
    // With B at x 100 and the shot at x 300, the fourth is 2 * 300 - 100 = 500.
    for (uint32_t i = 0; i < 4; i++) {
        const uint8_t n = load(rdram, m, pm::rail_window[i]);
        const auto point = [&](uint32_t k) { return into(array(k) + 4 * i); };
        if (valid_marker(rdram, n)) {
            fn::room_marker_position(rdram, ctx, int32_t{n}, point(0), point(1), point(2));
            const uint8_t target = find_link(rdram, ctx, n, mk::side, rm::none, 0);
            // A rail marker without a look-at link gives no placement this frame.
            if (fn::room_marker_position(rdram, ctx, int32_t{target}, point(3), point(4), point(5)) == 0) return;
            seen = true;
            continue;
        }
        V3 eye, look;
        if (seen || i < 2) {  // the first two points never extend from before the window
            const float a = static_cast<float>(read_f32(rdram, c + 0x40) * std::bit_cast<double>(read_u64(rdram, rg::camera_degrees_to_radians)));
            const float s = fn::sinf(rdram, ctx, a), co = fn::cosf(rdram, ctx, a);
            const V3 home{load(rdram, m, pm::rail_home[0]), load(rdram, m, pm::rail_home[1]), load(rdram, m, pm::rail_home[2])};
            // 500 units back from the home position along the angle and 180 up, looking at a point
            // 120 up. At angle 0 that is (x, y + 180, z - 500).
            eye = {home.x - 500.0f * s, home.y + 180.0f, home.z - 500.0f * co};
            look = {home.x, home.y + 120.0f, home.z};
            // Cleared so that the next empty entry is extended from this shot instead of repeating
            // it.
            seen = false;
        } else {
            for (uint32_t k = 0; k < 6; k++) {
                write_f32(rdram, array(k) + 4 * i, 2.0f * read_f32(rdram, array(k) + 4 * (i - 1)) - read_f32(rdram, array(k) + 4 * (i - 2)));
            }
            continue;
        }
        const float values[6] = {eye.x, eye.y, eye.z, look.x, look.y, look.z};
        for (uint32_t k = 0; k < 6; k++) write_f32(rdram, array(k) + 4 * i, values[k]);
    }
    float v[6];
    for (uint32_t k = 0; k < 6; k++) v[k] = fn::catmull_rom_f(rdram, ctx, ptr(array(k)), 0u, t);
    place(rdram, ctx, m, camera, {v[0], v[1], v[2]}, {v[3], v[4], v[5]});
}

// Runs in two stages. In state finished it walks the chain for the nearest marker, takes the
// camera over and moves the state to trackside; from then on it hops along the chain as the racer
// passes, and places the camera on every call.
RECOMP_FUNC void race_trackside_camera(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4), c = U32(ctx->r5);
    const vaddr camera = read_u32(rdram, c + char_camera);
    if (camera == 0) return;
    const uint8_t tag = (read_u16(rdram, rg::option_bits) & 0x40) != 0 ? 1 : 0;
    const V3 here = char_position(rdram, c);
    if (load(rdram, m, pm::state) == pm::finished) {
        const uint8_t s = first_marker(rdram, mk::trackside, 2);
        // Without a chain start the camera is left alone.
        if (s == rm::none) return;
        uint8_t next = s;
        const bool reverse = read_s8(rdram, rg::reverse) != 0;
        for (uint32_t slot = 0; slot < mk::link_slots; slot++) {
            const uint8_t l = link_of(rdram, s, slot);
            if (l == rm::none) continue;
            // Going forward this takes a link with tag 3, in reverse one with another tag. If
            // several slots qualify the last one wins; if none does, next stays the start marker.
            if ((byte_of(rdram, l, mk::tag) == 3) != reverse) next = l;
        }
        // Stored first as the fallback for when no marker on the chain is nearer than the search
        // limit.
        store(rdram, m, pm::cam_anchor, s);
        store(rdram, m, pm::cam_next, next);
        uint8_t a = s, b = next;
        const uint8_t start = b;
        // Compared with squared distances, so this limit is a squared one.
        float best = read_f32(rdram, rg::trackside_search_start);
        // Once round the chain; an open chain or one that never returns
        // ends the walk after as many steps as there are markers.
        for (uint32_t steps = 0; steps <= marker_count(rdram) && valid_marker(rdram, b); steps++) {
            // Looked up before the comparison because the nearest marker is stored together with
            // the one after it, seen in the direction of the walk.
            const uint8_t following = find_link(rdram, ctx, b, 255, a, tag);
            const float d2 = horizontal2(here, marker_pos(rdram, b));
            if (d2 < best) {
                best = d2;
                store(rdram, m, pm::cam_anchor, b);
                store(rdram, m, pm::cam_next, following);
            }
            a = b;
            b = following;
            if (b == start) break;
        }
        queue(rdram, ctx, camera, take_over, 0);
        store(rdram, m, pm::state, pm::trackside);
    }
    uint8_t anchor = load(rdram, m, pm::cam_anchor), next = load(rdram, m, pm::cam_next);
    // Hops at most one marker per call, as soon as the next is nearer than the anchor: distances
    // 300 and 400 compare as 90000 < 160000.
    if (valid_marker(rdram, anchor) && valid_marker(rdram, next) &&
        horizontal2(here, marker_pos(rdram, next)) < horizontal2(here, marker_pos(rdram, anchor))) {
        // The old anchor is excluded here, so this has to run before anchor is overwritten.
        const uint8_t moved = find_link(rdram, ctx, next, 255, anchor, tag);
        anchor = next;
        next = moved;
        store(rdram, m, pm::cam_anchor, anchor);
        store(rdram, m, pm::cam_next, next);
    }
    V3 eye = here;
    if (valid_marker(rdram, anchor)) {
        const V3 p = marker_pos(rdram, anchor);
        const V3 d{here.x - p.x, here.y - p.y, here.z - p.z};
        const float r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // On the marker itself D has no direction: the eye stays on the character.
        if (r > 0.0f) {
            // The eye lies on the line from the character to the marker, at most 1000 units out. A
            // marker 600 away is the eye itself; one 3000 away puts the eye a third of the way
            // towards it.
            const float reach = std::min(r, 1000.0f);
            eye = {here.x - d.x / r * reach, here.y - d.y / r * reach, here.z - d.z / r * reach};
        }
    }
    place(rdram, ctx, m, camera, eye, here);
    for (uint32_t k = 0; k < 4; k++) write_f32(rdram, camera + camera_view_floats + 4 * k, 30.0f);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(race_cameras_update, 0x15087CC0, 0),
    GAME_FUNC(race_trackside_camera, 0x150891E8, 0),
    GAME_FUNC(race_flyby_camera, 0x150896EC, 0),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern makes the table visible to
// other files.
extern const FunctionTable race_camera_functions = functions;

} // namespace game
