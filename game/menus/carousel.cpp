/*
 * Drives a menu camera that stands at a centre marker and turns between stations around it, or
 * flies out along a chain of markers to the current station. Each frame, move turns input into new
 * progress values in the front-end record, place derives the eye and look points from them, and
 * the result goes into the camera record. There are two groups of stations; a completed flight to
 * station 0 swaps them and continues as a flight back in the other group. The switch phase tracks
 * how the view is reversed and then blended during that change. Scenery objects are updated from
 * the same progress values.
 */
#include <algorithm>
#include <array>

#include "../scripting/marker_kit.h"
#include "game/frame.h"
#include "game/menus/frontend.h"
#include "game/kit.h"
#include "game/audio/music_tracks.h"
#include "game/gfx/dbobj.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/scripting/room_markers.h"

namespace game {

namespace fe = frontend;
namespace fr = frontend_record;

namespace {

// marker_ids holds a byte per station, speeds a float, and music two 16-bit tracks. The count
// bounds the station index into these arrays, so it has to match the game data.
struct Group {
    uint8_t centre_id, count;
    vaddr marker_ids, speeds, music;
};
constexpr Group groups[2] = {
    {0, 6, 0x8008FF40, 0x8008FF48, 0x800AB908},
    {16, 8, 0x8008FF88, 0x8008FF90, 0x800AB920},
};

// Game data of group 0 and the carousel's constants.
constexpr vaddr flight_shares = 0x8008FF60;
constexpr vaddr open_thresholds = 0x8008FF78, close_thresholds = 0x8008FF80;
constexpr vaddr scenery_ids = 0x8008FFB0;  // two rows of six
constexpr vaddr turn_back_speed = 0x800ABA64, turn_forward_speed = 0x800ABA68, group1_flight_scale = 0x800ABA6C;
constexpr vaddr turn_ease = 0x800ABA70, flight_ease = 0x800ABA78;  // factor, then offset
constexpr vaddr look_decay = 0x800ABA80, look_threshold = 0x800ABA84, switch_flight = 0x800ABA88;
constexpr vaddr scenery_threshold = 0x800ABA8C;

// The chain of markers the camera flies along: the room data has no cycles
// or chains past this length, and a walk over bad data stops here.
constexpr uint32_t max_chain = 14;

// CameraRecord fields written here.
constexpr uint32_t cam_eye = 0x2F8, cam_look = 0x2A4, cam_look_copy = 0x2BC, cam_yaw = 0x390, cam_follow = 0x3D0;

using Vec = std::array<float, 3>;

Vec add(Vec a, Vec b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec sub(Vec a, Vec b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec mul(Vec a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }

Vec read_vec(uint8_t* rdram, vaddr a) { return {read_f32(rdram, a), read_f32(rdram, a + 4), read_f32(rdram, a + 8)}; }
void write_vec(uint8_t* rdram, vaddr a, Vec v) {
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, a + 4 * i, v[i]);
}

// The marker of an id and a marker's position, through the room's marker
// routines; a marker the room lacks stands at the origin.
uint8_t marker_of_id(uint8_t* rdram, recomp_context* ctx, uint8_t id) {
    return static_cast<uint8_t>(U32(fn::room_marker_index_of_id(rdram, ctx, uint32_t{id})) & 0xFF);
}

Vec marker_pos(uint8_t* rdram, recomp_context* ctx, uint8_t i) {
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr at = frame.at(0x10);
    // Written beforehand, so the read below finds the origin if the routine stores nothing.
    write_vec(rdram, at, {0.0f, 0.0f, 0.0f});
    fn::room_marker_position(rdram, ctx, i, into(at), into(at + 4), into(at + 8));
    return read_vec(rdram, at);
}

// A view onto the record rather than a copy: the accessors go to game memory, so a value set in
// one step is seen by the next. g and group describe the same choice and must be changed together.
struct Carousel {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr r, camera;
    const Group* g;
    uint32_t group;

    int8_t s8(uint32_t f) const { return read_s8(rdram, r + f); }
    void set8(uint32_t f, int32_t v) const { write_u8(rdram, r + f, static_cast<uint8_t>(v)); }
    float f(uint32_t field) const { return read_f32(rdram, r + field); }
    void setf(uint32_t field, float v) const { write_f32(rdram, r + field, v); }
    uint16_t input() const { return read_u16(rdram, r + fr::input); }
    float ticks() const { return static_cast<float>(read_s32(rdram, fe::frame_ticks)); }

    float speed(int32_t st) const { return read_f32(rdram, g->speeds + 4 * static_cast<uint32_t>(st)); }
    uint8_t station_marker(int32_t st) const {
        return marker_of_id(rdram, ctx, read_u8(rdram, g->marker_ids + static_cast<uint32_t>(st)));
    }
    // The remainder of a negative number is negative in C++, hence the second step: with six
    // stations, -1 becomes 5 and 6 becomes 0.
    int32_t wrap(int32_t st) const { return ((st % g->count) + g->count) % g->count; }

    void music(int32_t st, uint32_t which) const {
        const uint16_t track = read_u16(rdram, g->music + 4 * static_cast<uint32_t>(st) + 2 * which);
        // The crossfade needs the track now playing, so the stored track may be replaced only
        // after the call. Slot 0 is used for flying out and slot 1 for going back.
        fn::music_crossfade(rdram, ctx, track, read_u8(rdram, fe::music), 0);
        write_u8(rdram, fe::music, static_cast<uint8_t>(track));
    }

    float sine(float x) const {
        return fn::sinf(rdram, ctx, x);
    }
    float ease(float p, vaddr constants) const {
        // Maps linear progress onto a sine curve so that motion can start and end softly. A factor
        // of 180 and an offset of 90 degrees would take 0 to 0, 0.5 to 0.5 and 1 to 1.
        return 0.5f + 0.5f * sine(p * read_f32(rdram, constants) - read_f32(rdram, constants + 4));
    }
};

// Turning comes before flying, and flying before new requests; the returns ensure that a turn and
// a flight never advance in the same frame.
void move(const Carousel& c) {
    int32_t st = c.s8(fr::station);
    const uint16_t in = c.input();
    if (c.f(fr::turn_speed) != 0.0f) {
        const float p = c.f(fr::turn_progress) + c.f(fr::turn_speed) * c.ticks();
        // Progress runs from the stored station at 0 to the following one at 1. A forward turn
        // therefore moves the station on when it ends, while a backward turn ends at 0 with the
        // station already right.
        if (p <= 0.0f || p >= 1.0f) {
            c.setf(fr::turn_progress, 0.0f);
            c.setf(fr::turn_speed, 0.0f);
            if (p >= 1.0f) c.set8(fr::station, c.wrap(st + 1));
        } else {
            c.setf(fr::turn_progress, p);
        }
        return;
    }
    // A flight parked at its far end has speed 0 but is still nonzero, so it is handled here and
    // waits for back.
    if (c.f(fr::flight_speed) != 0.0f || c.f(fr::flight) != 0.0f) {
        if ((in & menu_input::back) != 0 && (c.group == 0 || st != 0)) {
            c.setf(fr::flight_speed, -c.speed(st));
            c.music(st, 1);
        }
        // During a group change, confirm has no effect at station 0 of group 1, and back sends the
        // flight outwards again.
        if (c.s8(fr::switch_phase) != 0 && c.group == 1 && st == 0) {
            if ((in & menu_input::back) != 0) c.setf(fr::flight_speed, c.speed(0));
        } else if ((in & menu_input::confirm) != 0) {
            c.setf(fr::flight_speed, c.speed(st));
        }
        const float p = c.f(fr::flight) + c.f(fr::flight_speed) * c.ticks();
        if (p >= 1.0f) {
            c.setf(fr::flight, 1.0f);
            c.setf(fr::flight_speed, 0.0f);
        } else if (p < 0.0f) {
            c.setf(fr::flight, 0.0f);
            c.setf(fr::flight_speed, 0.0f);
            // The turn is only requested here; the next call, with the flight at rest, starts it.
            if (c.s8(fr::in_view) == 0 && c.group == 1 && c.s8(fr::turn_after_flight) != 0) {
                c.set8(fr::turn_request, 1);
                c.set8(fr::turn_after_flight, 0);
            }
        } else {
            c.setf(fr::flight, p);
        }
        return;
    }
    if ((in & menu_input::confirm) != 0) {
        c.setf(fr::flight_speed, c.speed(st));
        c.music(st, 0);
        return;
    }
    // The station steps back at once and progress starts at 1, so the view does not jump: from
    // station 0 of six it becomes 5, and 5 plus a full turn is 0 again. The speed has to be
    // negative to run down to 0.
    if ((in & menu_input::left) != 0) {
        st = c.wrap(st - 1);
        c.setf(fr::turn_progress, 1.0f);
        c.setf(fr::turn_speed, read_f32(c.rdram, turn_back_speed));
    }
    // With left and right together, the forward speed replaces the backward one at progress 1, so
    // the next call ends the turn on the station it began from.
    if ((in & menu_input::right) != 0 || c.s8(fr::turn_request) != 0) {
        c.setf(fr::turn_speed, read_f32(c.rdram, turn_forward_speed));
        c.set8(fr::turn_request, 0);
    }
    c.set8(fr::station, c.wrap(st));
}

// The shortened flight only positions the camera and scenery. The record keeps the full value, so
// the tests for reaching 1 still work. A share of 0.5 at brightness 0.5 leaves 0.75 of the flight.
float effective_flight(const Carousel& c) {
    const float flight = c.f(fr::flight);
    const int32_t in_view = c.s8(fr::in_view);
    if (c.group == 0) {
        const float share = read_f32(c.rdram, flight_shares + 4 * static_cast<uint32_t>(in_view & 0xFF));
        return flight * (1.0f - share * read_f32(c.rdram, fe::brightness));
    }
    return in_view != 0 ? flight * read_f32(c.rdram, group1_flight_scale) : flight;
}

void open_scenery(const Carousel& c, float flight) {
    const uint32_t column = static_cast<uint8_t>(c.s8(fr::in_view));
    // The id rows and threshold arrays have six columns, one per station of group 0.
    if (column >= 6) return;
    const int32_t percent = trunc_w_s(flight * 100.0f);
    for (uint32_t row = 0; row < 2; row++) {
        const uint8_t id = read_u8(c.rdram, scenery_ids + 6 * row + column);
        if (id == 0xFF) continue;
        const vaddr object = U32(fn::dbobj_find(c.rdram, c.ctx, id));
        if (object == 0) continue;
        const float speed = c.f(fr::flight_speed);
        // At rest with full brightness neither branch applies and the objects keep their state.
        // With both thresholds at 40, the opening value is written from 41 percent on and the
        // closing value from 40 down.
        if (speed > 0.0f || read_f32(c.rdram, fe::brightness) < 1.0f) {
            if (read_s8(c.rdram, open_thresholds + column) < percent) write_u32(c.rdram, object + 0x80, 1);
        } else if (speed < 0.0f) {
            if (read_s8(c.rdram, close_thresholds + column) >= percent) write_u32(c.rdram, object + 0x80, 0);
        }
    }
}

// Catmull-Rom of each coordinate over the points at segment seg, t.
Vec spline(const Carousel& c, const Vec* points, uint32_t n, int32_t seg, float t) {
    // There is room for max_chain + 2 values, so n must not exceed that.
    StackFrame frame(c.rdram, c.ctx, 0x20 + 4 * (max_chain + 2));
    const vaddr values = frame.at(0x20);
    Vec out{};
    for (uint32_t axis = 0; axis < 3; axis++) {
        for (uint32_t i = 0; i < n; i++) write_f32(c.rdram, values + 4 * i, points[i][axis]);
        // A Catmull-Rom segment uses four neighbouring points and runs from the second to the
        // third, so seg + 3 must be below n.
        fn::catmull_rom_f(c.rdram, c.ctx, ptr(values), seg, t);
        out[axis] = c.ctx->f0.fl;
    }
    return out;
}

// The centre, the station's marker, then the first link of each marker
// that is set and does not lead back.
uint32_t build_chain(const Carousel& c, uint8_t centre, uint8_t station, uint8_t* chain) {
    chain[0] = centre;
    chain[1] = station;
    uint32_t n = 2;
    // Excluding the previous marker keeps the walk from turning round on links that go both ways.
    // The result is between 2 and max_chain markers.
    while (n < max_chain) {
        const uint8_t cur = chain[n - 1], before = chain[n - 2];
        uint8_t next = room_markers::none;
        for (uint32_t s = 0; s < room_marker::link_slots; s++) {
            const uint8_t l = marker_kit::link_of(c.rdram, cur, s);
            if (l != room_markers::none && l != before) {
                next = l;
                break;
            }
        }
        if (next == room_markers::none) break;
        chain[n++] = next;
    }
    return n;
}

void place(const Carousel& c, float flight, float u, float w, Vec& eye, Vec& look) {
    const uint8_t centre = marker_of_id(c.rdram, c.ctx, c.g->centre_id);
    const int32_t st = c.s8(fr::station);
    eye = marker_pos(c.rdram, c.ctx, centre);
    if (flight > 0.0f) {
        uint8_t chain[max_chain];
        const uint32_t n = build_chain(c, centre, c.station_marker(st), chain);
        Vec p[max_chain + 2];
        // Shifted by one to leave p[0] free for the extra point before the start.
        for (uint32_t i = 0; i < n; i++) p[i + 1] = marker_pos(c.rdram, c.ctx, chain[i]);
        if (n >= 4) {
            // The start is extended in a straight line: coordinates 10 and 14 give 6. At the other
            // end the point before last is repeated, which makes the curve's slope 0 there.
            p[0] = sub(mul(p[1], 2.0f), p[2]);
            p[n + 1] = p[n - 1];
            // The look point runs one segment ahead of the eye, so the eye gets only n - 2
            // segments. With five markers, w = 0.5 gives segment 1 at t = 0.5, and the look point
            // uses segment 2.
            const float pos = w * static_cast<float>(n - 2);
            int32_t seg = trunc_w_s(pos);
            float t = pos - static_cast<float>(seg);
            // At w = 1 the segment would be n - 2 and the look point's would need a point past the
            // end. The end of the segment before is the same place.
            if (seg >= static_cast<int32_t>(n) - 2) {
                seg = static_cast<int32_t>(n) - 3;
                t = 1.0f;
            }
            eye = spline(c, p, n + 2, seg, t);
            look = spline(c, p, n + 2, seg + 1, t);
        } else {
            // Too few markers for the curve, so both points move along straight lines. With two
            // markers a third is made by repeating the step between them.
            const Vec p0 = p[1], p1 = p[2], p2 = n == 3 ? p[3] : add(p1, sub(p1, p0));
            eye = add(p0, mul(sub(p1, p0), w));
            look = add(p1, mul(sub(p2, p1), w));
        }
        return;
    }
    Vec around[4];
    // From the station before to the second one after, so u = 0 looks at the current station and u
    // = 1 at the next.
    for (int32_t k = 0; k < 4; k++) around[k] = marker_pos(c.rdram, c.ctx, c.station_marker(c.wrap(st - 1 + k)));
    look = spline(c, around, 4, 0, u);
}

Vec direction(const Carousel& c, int32_t st) {
    const Vec o = marker_pos(c.rdram, c.ctx, marker_of_id(c.rdram, c.ctx, c.g->centre_id));
    const Vec d = sub(marker_pos(c.rdram, c.ctx, c.station_marker(st >= c.g->count ? 0 : st)), o);
    // The sign follows the reversed view of frontend_carousel_update. The result depends on the
    // phase now in the record, so callers must set station and phase before asking.
    return c.s8(fr::switch_phase) != 0 ? mul(d, -1.0f) : d;
}

void group1_look(const Carousel& c) {
    // Taken before the station or phase changes, because record_change stores the old direction
    // minus the new one. Added at weight 1, that difference keeps the view where it was, and it
    // fades as the weight decays.
    const Vec d = direction(c, c.s8(fr::station));
    auto record_change = [&] {
        c.setf(fr::look_weight, 1.0f);
        write_vec(c.rdram, c.r + fr::look_offset, sub(d, direction(c, c.s8(fr::station))));
    };
    const float flight = c.f(fr::flight);
    // Back at the centre leaves group 1 through station 0, but only once an earlier blend has
    // nearly faded and no turn is running.
    if (flight == 0.0f && (c.input() & menu_input::back) != 0 &&
        c.f(fr::look_weight) < read_f32(c.rdram, look_threshold) && c.f(fr::turn_speed) == 0.0f) {
        c.set8(fr::station, 0);
        // With one of the raw stations 2 to 6 in view, the camera makes this flight with its view
        // reversed.
        if (const int8_t raw = c.s8(fr::in_view_raw); raw >= 2 && raw <= 6) c.set8(fr::switch_phase, 2);
        c.setf(fr::flight_speed, c.speed(0));
        c.music(0, 0);
        record_change();
    }
    if (flight < 0.25f && c.s8(fr::switch_phase) == 1) {
        // Station 4 and phase 0 are set only while record_change measures the direction the view
        // will end in. The weight goes back to 0 and the flight continues at station 0 in phase 3,
        // so the order of these lines matters.
        c.set8(fr::station, 4);
        c.set8(fr::switch_phase, 0);
        record_change();
        c.setf(fr::look_weight, 0.0f);
        c.set8(fr::station, 0);
        c.set8(fr::switch_phase, 3);
    }
    // By now the weight has reached -1 and the view already points at station 4, so making that
    // the real station and dropping the offset shows no jump.
    if (flight == 0.0f && c.s8(fr::switch_phase) == 3) {
        c.set8(fr::station, 4);
        c.set8(fr::switch_phase, 0);
        c.setf(fr::look_weight, 0.0f);
    }
}

void scenery_by_group(const Carousel& c) {
    auto find = [&](uint32_t id) { return U32(fn::dbobj_find(c.rdram, c.ctx, id)); };
    if (const vaddr lamp = find(248); lamp != 0) write_u8(c.rdram, lamp + 0x6E, 1);
    const vaddr a = find(246), b = find(247);
    // The two objects are switched as a pair or not at all, so exactly one of them gets 1.
    if (a == 0 || b == 0) return;
    write_u8(c.rdram, a + 0x6E, c.group == 0 ? 0 : 1);
    write_u8(c.rdram, b + 0x6E, c.group == 0 ? 1 : 0);
}

} // namespace

RECOMP_FUNC void frontend_carousel_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = read_u32(rdram, fe::record);
    if (r == 0) return;
    const uint32_t index = U32(ctx->r4) & 0xFF;
    // Any group value other than 1 counts as group 0, which keeps the index into groups valid.
    const uint32_t group = read_s8(rdram, r + fr::group) == 1 ? 1 : 0;
    Carousel c{rdram, ctx, r, read_u32(rdram, fe::camera_records) + 2464 * index, &groups[group], group};

    // Has to come first, so the positions below use this frame's progress. The in_view value read
    // by effective_flight is still the one stored by the previous frame.
    move(c);
    const float flight = effective_flight(c);
    const float u = c.ease(c.f(fr::turn_progress), turn_ease), w = c.ease(flight, flight_ease);
    if (group == 0) open_scenery(c, flight);
    if (const vaddr followed = read_u32(rdram, c.camera + cam_follow); followed != 0) {
        write_u32(rdram, followed + 0x25C, read_u32(rdram, followed + 0x25C) | 0x200);
        write_f32(rdram, followed + 0x18, 1000.0f);
    }
    Vec eye{}, look = read_vec(rdram, c.camera + cam_look);
    place(c, flight, u, w, eye, look);
    // Mirrors the look point through the eye: with the eye at 0, a look point at 5 becomes -5. The
    // offset is added afterwards because direction already reverses its sign.
    if (c.s8(fr::switch_phase) != 0) look = add(eye, sub(eye, look));
    look = add(look, mul(read_vec(rdram, r + fr::look_offset), c.f(fr::look_weight)));
    if (c.s8(fr::switch_phase) != 3) {
        c.setf(fr::look_weight, c.f(fr::look_weight) * read_f32(rdram, look_decay));
    } else {
        // In phase 3 the weight follows the flight instead of decaying: 0.25 gives 0, 0.125 gives
        // -0.5 and 0 gives -1, which swings the view fully to the new direction.
        c.setf(fr::look_weight, 4.0f * (c.f(fr::flight) - 0.25f));
    }
    // Runs after the look point is computed, so its changes to station, phase and weight show from
    // the next frame.
    if (group == 1) group1_look(c);

    // Tests the stored flight, not the shortened one. The new flight runs inwards at the speed of
    // the other group's station 0, and phase 1 reverses the view on entering group 1.
    if (c.f(fr::flight) >= 1.0f && c.s8(fr::station) == 0) {
        const uint32_t other = 1 - group;
        write_u8(rdram, r + fr::group, static_cast<uint8_t>(other));
        c.setf(fr::flight, read_f32(rdram, switch_flight));
        c.setf(fr::flight_speed, -read_f32(rdram, groups[other].speeds));
        c.set8(fr::switch_phase, other == 1 ? 1 : 0);
        c.g = &groups[other];
        c.group = other;
    }
    // Past the halfway point the next station counts as in view: station 5 of six at progress 0.6
    // gives 0.
    const int32_t in_view = c.wrap(c.s8(fr::station) + (c.f(fr::turn_progress) > 0.5f ? 1 : 0));
    c.set8(fr::in_view, in_view);
    // The raw station is kept because group 1 replaces in_view with a screen number, while
    // group1_look tests the station itself.
    c.set8(fr::in_view_raw, in_view);
    if (c.group == 1) c.set8(fr::in_view, read_u8(rdram, fe::group1_screens + static_cast<uint32_t>(in_view)));

    write_vec(rdram, c.camera + cam_eye, eye);
    write_vec(rdram, c.camera + cam_look, look);
    write_vec(rdram, c.camera + cam_look_copy, look);
    write_f32(rdram, c.camera + cam_yaw, 0.0f);
    for (const auto& [offset, value] : {std::pair{0x19Cu, 20.0f}, {0x1A0u, 15.0f}, {0x1A4u, 20.0f}, {0x1A8u, 15.0f}}) {
        write_f32(rdram, c.camera + offset, value);
    }
    // Called after a possible swap, so the objects match the group now stored in the record.
    scenery_by_group(c);
}

RECOMP_FUNC void frontend_scenery_set(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = read_u32(rdram, fe::record);
    if (r == 0) return;
    const bool group0 = read_s8(rdram, r + fr::group) == 0;
    // In group 0 nothing is set until the flight has come far enough; group 1 skips this test and
    // uses column 0.
    if (group0 && read_f32(rdram, r + fr::flight) < read_f32(rdram, scenery_threshold)) return;
    const uint32_t column = group0 ? static_cast<uint8_t>(read_s8(rdram, r + fr::in_view)) : 0;
    if (column >= 6) return;
    for (uint32_t row = 0; row < 2; row++) {
        const uint8_t id = read_u8(rdram, scenery_ids + 6 * row + column);
        const vaddr object = U32(fn::dbobj_find(rdram, ctx, id));
        if (object != 0) write_u32(rdram, object + 0x80, 2);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(frontend_carousel_update, 0x151E6C1C, 0),
    GAME_FUNC(frontend_scenery_set, 0x151E7DC0, 0),
};
} // namespace

extern const FunctionTable carousel_functions = functions;

} // namespace game
