// The racer step (projection onto the track, speed, lateral position,
// computer racers' goals, the race clock, ranking), finishing, the race
// commands and queries, and steering a character's facing along the track.
#include <algorithm>
#include <cmath>

#include "game/kit.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/hud/text_queue.h"
#include "game/hud/trig.h"
#include "game/kernel/standard_library.h"
#include "race_kit.h"
#include "game/characters/turning.h"

namespace game {

using namespace race_kit;
using namespace marker_kit;

namespace {

constexpr vaddr current_char = 0x800D154C;
constexpr vaddr current_char_slot = 0x800C3E78;
// Holds a pointer to a table of record pointers, so computer_goal dereferences twice and tests
// both for 0.
constexpr vaddr placement_records = 0x800D2104;
constexpr uint32_t player_state = 0x31C;
constexpr uint32_t finish_started = 0x84, finish_blocked = 0x120;
constexpr uint32_t finish_move_key = 13;
// Bounds the search in project; if no pass gets within tolerance, the last t reached is kept.
constexpr int32_t max_passes = 11;

// One bit per slot: slot 3 tests 0x0008. A slot outside 0 to 15 has no bit and counts as still in
// the match.
bool out_of_match(uint8_t* rdram, int32_t slot) {
    return slot >= 0 && slot < 16 && ((read_u16(rdram, rg::players_out) >> slot) & 1) != 0;
}

float f32_at(uint8_t* rdram, vaddr c, uint32_t offset) { return read_f32(rdram, c + offset); }

// Moves t until the spline point lies beside the character along the track.
void project(uint8_t* rdram, recomp_context* ctx, vaddr m, Spline& spline, float cx, float cz) {
    // The first step corrects three quarters of the error. The gain is halved whenever the error
    // grew since the pass before, which damps a search that overshoots.
    float gain = 0.75f, previous = read_f32(rdram, rg::projection_error_start), length = 1.0f;
    bool rebuild = true;
    for (int32_t pass = 0; pass < max_passes; pass++) {
        // The control points need building again only when the advance reports a change through
        // its result; otherwise just t has moved.
        if (rebuild) {
            spline.build(m);
            // Elements 1 and 2 of the four control points are the ends of the segment t runs over;
            // their distance turns an error in units into a step of t.
            const float lx = read_f32(rdram, spline.axis(0) + 8) - read_f32(rdram, spline.axis(0) + 4);
            const float lz = read_f32(rdram, spline.axis(2) + 8) - read_f32(rdram, spline.axis(2) + 4);
            length = fn::sqrtf(rdram, ctx, lx * lx + lz * lz);
        }
        const float t = load(rdram, m, pm::t);
        float dx = 0.0f, dz = 0.0f;
        const float px = spline.value(0, t, dx), pz = spline.value(2, t, dz);
        const float len = fn::sqrtf(rdram, ctx, dx * dx + dz * dz);
        // A spline without a direction here keeps the mover's last one.
        if (len > 0.0f) {
            // The stored unit vector points against growing t. Other methods rely on that sign:
            // forward is its negative.
            store(rdram, m, pm::back_x, -dx / len);
            store(rdram, m, pm::back_z, -dz / len);
        }
        // Positive when the character is behind the spline point. On a track along +x the back
        // vector is (-1, 0); a character at 400 and a point at 500 give 100. With gain 0.75 and a
        // segment of 1000 the step is 0.075, and t goes back by that much.
        const float err = load(rdram, m, pm::back_x) * (cx - px) + load(rdram, m, pm::back_z) * (cz - pz);
        // Within 50 units either way counts as beside the character.
        if (-50.0f <= err && err <= 50.0f) return;
        if (std::fabs(err) > previous) gain *= 0.5f;
        previous = std::fabs(err);
        // Over a segment of no length the step is as large as the limit
        // lets it be (the quotient would be an infinity of err's sign).
        const float step = length != 0.0f ? std::clamp(err * gain / length, -0.5f, 0.5f) : (err < 0.0f ? -0.5f : 0.5f);
        rebuild = fn::path_mover_advance(rdram, ctx, into(m), -step) != 0;
    }
}

// Finds the point a computer racer should head for, writes it to the global goal and the
// character's placement record, and sets the character's speed for the current zone.
void computer_goal(uint8_t* rdram, recomp_context* ctx, uint32_t index, int32_t started, float look_ahead, vaddr m, vaddr c) {
    StackFrame frame(rdram, ctx, 0x20 + pm::size);
    const vaddr copy = frame.at(0x20);
    // The look-ahead runs on a copy in the stack frame, so advancing it leaves the racer's own t
    // and window alone.
    fn::bcopy(rdram, ctx, ptr(m), into(copy), pm::size);
    fn::path_mover_advance(rdram, ctx, into(copy), 2.0f * look_ahead);
    {
        Spline spline(rdram, ctx);
        spline.build(copy);
        const float t = load(rdram, copy, pm::t);
        for (uint32_t a = 0; a < 3; a++) write_f32(rdram, rg::goal + 4 * a, spline.value(a, t));
    }
    if (static_cast<int32_t>(index) >= racer_count(rdram)) return;
    // Before the start the goal is 300 units from the racer's own position, along the angle of the
    // character in slot 0. Waiting racers therefore share one direction.
    if (started == 0) {
        const float a = static_cast<float>(f32_at(rdram, character_at(0), 0x40) * std::bit_cast<double>(read_u64(rdram, rg::degrees_to_radians)));
        const float s = fn::sinf(rdram, ctx, a), co = fn::cosf(rdram, ctx, a);
        write_f32(rdram, rg::goal, f32_at(rdram, c, char_pos) + 300.0f * s);
        write_f32(rdram, rg::goal + 4, f32_at(rdram, c, char_pos + 4));
        write_f32(rdram, rg::goal + 8, f32_at(rdram, c, char_pos + 8) + 300.0f * co);
    }
    const vaddr records = read_u32(rdram, placement_records);
    const vaddr record = records != 0 ? read_u32(rdram, records + 4 * read_u8(rdram, c + 0x13F)) : 0;
    if (record != 0) {
        // The record holds 16-bit integers, so fractions are cut towards zero: 120.9 is stored as
        // 120.
        for (uint32_t a = 0; a < 3; a++) write_u16(rdram, record + 0x08 + 2 * a, static_cast<uint16_t>(trunc_w_s(read_f32(rdram, rg::goal + 4 * a))));
    }
    write_f32(rdram, c + 0x44, static_cast<float>(started));
    const int8_t zone = read_s8(rdram, rg::speed_zone);
    // Zones 1, 2 and 3 set 75, 55 and 65; any other value leaves the speed as it is. racer_update
    // clears the zone before it projects, so a value seen here was set since then.
    if (zone >= 1 && zone <= 3) write_f32(rdram, c + 0x20, zone == 1 ? 75.0f : zone == 2 ? 55.0f : 65.0f);
    write_u8(rdram, c + 0x21E, 0);
}

// Sorts the racers by a key of markers passed plus t, so 12 markers and t 0.5 give 12.5. Finished
// racers get a bonus less 1000 per finishing place, which keeps them in finishing order while
// their progress differs by less than 1000. Racers out of the match lose a penalty.
void rank(uint8_t* rdram) {
    // The cap matches the size of the two local arrays.
    const int32_t n = std::min(racer_count(rdram), 128);
    if (n <= 0) return;
    float key[128];
    int32_t order[128];
    for (int32_t i = 0; i < n; i++) {
        const vaddr m = path_mover_at(rdram, static_cast<uint32_t>(i));
        key[i] = load(rdram, m, pm::t) + static_cast<float>(load(rdram, m, pm::markers_passed));
        const int8_t finish = load(rdram, m, pm::finish_place);
        if (finish != pm::not_finished) key[i] += read_f32(rdram, rg::finished_bonus) - 1000.0f * static_cast<float>(finish);
        if (out_of_match(rdram, load(rdram, m, pm::char_slot))) key[i] -= read_f32(rdram, rg::out_penalty);
        order[i] = i;
    }
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int32_t j = 0; j + 1 < n; j++) {
            // The strict comparison leaves equal keys in index order, and it is also what lets the
            // loop end when keys are tied.
            if (key[order[j]] < key[order[j + 1]]) {
                std::swap(order[j], order[j + 1]);
                swapped = true;
            }
        }
    }
    for (int32_t k = 0; k < n; k++) store(rdram, path_mover_at(rdram, static_cast<uint32_t>(order[k])), pm::place, static_cast<int8_t>(k + 1));
}

// Progress in sixteenths of a segment: 12 markers and t 0.53 give 192 + 8 = 200.
int32_t progress(uint8_t* rdram, vaddr m) {
    return load(rdram, m, pm::markers_passed) * 16 + static_cast<int32_t>(trunc_w_s(load(rdram, m, pm::t) * 16.0f));
}

// Built from the back vector; both callers add about a quarter turn, 0x4000, to get a facing from
// it.
uint16_t track_yaw(uint8_t* rdram, recomp_context* ctx, vaddr m) {
    return static_cast<uint16_t>(fn::yaw16_from_delta(rdram, ctx, load(rdram, m, pm::back_z), load(rdram, m, pm::back_x)));
}

// The mover of a racer index, 0 when there is no table.
vaddr mover_of(uint8_t* rdram, recomp_context* ctx) {
    // On the 0 the setters do nothing and the queries answer 0.
    return has_movers(rdram) ? path_mover_at(rdram, U32(ctx->r4)) : 0;
}

} // namespace

// One step for the racer in r4, with the started flag in r5 and the bits of the look-ahead float
// in r6. Lateral is settled first because the spline depends on it; projection then gives t and
// the track direction, and speed, a human's measured lateral and a computer racer's goal all build
// on those two. The clock, the finishing move and the ranking come last.
RECOMP_FUNC void racer_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = U32(ctx->r4);
    const int32_t started = S32(ctx->r5);
    const float look_ahead = bits_float(ctx->r6);
    if (!has_movers(rdram)) return;
    const vaddr m = path_mover_at(rdram, index), c = mover_character(rdram, m);
    const float cx = f32_at(rdram, c, char_pos), cz = f32_at(rdram, c, char_pos + 8);
    write_u8(rdram, rg::speed_zone, 0);
    const int8_t state = load(rdram, m, pm::state);
    if (state == pm::human) {
        // A human is projected onto the middle line; the real lateral is measured further down,
        // once t is known.
        store(rdram, m, pm::lateral, 0.5f);
    } else {
        const float lateral = load(rdram, m, pm::lateral);
        // Covers an eighth of the remaining gap per step, within the two limits. From 0 to a
        // target of 1 the unlimited step is 0.125.
        float step = (load(rdram, m, pm::lateral_target) - lateral) * 0.125f;
        step = std::min(step, read_f32(rdram, rg::lateral_step_max));
        step = std::max(step, read_f32(rdram, rg::lateral_step_min));
        store(rdram, m, pm::lateral, lateral + step);
    }
    {
        Spline spline(rdram, ctx);
        project(rdram, ctx, m, spline, cx, cz);
        fn::text_set_flags(rdram, ctx, 0x80u);
        // Has to come before the next store, which overwrites the old count.
        store(rdram, m, pm::prev_ticks, load(rdram, m, pm::ticks));
        store(rdram, m, pm::ticks, static_cast<int8_t>(read_u32(rdram, frame_ticks)));
        // The character's movement since the position kept at 0x2C and 0x34, measured along the
        // track; driving the wrong way makes it negative.
        const float moved = -load(rdram, m, pm::back_x) * (cx - f32_at(rdram, c, 0x2C)) - load(rdram, m, pm::back_z) * (cz - f32_at(rdram, c, 0x34));
        const int8_t prev_ticks = load(rdram, m, pm::prev_ticks);
        // A count of 0 is taken as 1 to avoid dividing by zero. 30 units over 2 ticks give a speed
        // of 60.
        store(rdram, m, pm::speed, 4.0f * moved / static_cast<float>(prev_ticks != 0 ? prev_ticks : 1));
        if (state == pm::human) {
            const float t = load(rdram, m, pm::t);
            // Lateral 0 and then 1 are stored in turn to get both edges of the track at the same
            // t, since build takes the lateral from the mover.
            store(rdram, m, pm::lateral, 0.0f);
            spline.build(m);
            const float lx = spline.value(0, t), lz = spline.value(2, t);
            store(rdram, m, pm::lateral, 1.0f);
            spline.build(m);
            const float wx = spline.value(0, t) - lx, wz = spline.value(2, t) - lz;
            const float w = fn::sqrtf(rdram, ctx, wx * wx + wz * wz);
            // The share of the width at which the character stands: 100 units from the first edge
            // of a track 400 wide is 100 * 400 / 160000 = 0.25. It is not clamped, so beyond the
            // edges it is below 0 or above 1. A width of 1 or less gives 0.
            store(rdram, m, pm::lateral, w > 1.0f ? ((cx - lx) * wx + (cz - lz) * wz) / (w * w) : 0.0f);
        }
    }
    if (state != pm::human) computer_goal(rdram, ctx, index, started, look_ahead, m, c);
    // race_cameras_update reads this flag to choose between running the fly-by and releasing it.
    store(rdram, m, pm::race_started, static_cast<uint8_t>(started));
    write_u8(rdram, rg::movers_ticked, 1);
    // The clock runs for human racers only, from the start until they finish or leave the match.
    if (state == pm::human && load(rdram, m, pm::race_started) != 0 && !out_of_match(rdram, load(rdram, m, pm::char_slot))) {
        store(rdram, m, pm::clock, load(rdram, m, pm::clock) + read_s32(rdram, frame_ticks));
    }
    // Read again because the projection above works on this mover after state was taken.
    const int8_t now = load(rdram, m, pm::state);
    // This is where a computer racer's finishing move begins, since racer_finish merely marks it
    // finished. If the move is refused, finish_started stays 0 and the next step tries again.
    if ((now == pm::finished || now == pm::trackside) && read_u8(rdram, read_u32(rdram, c + player_state) + finish_started) == 0) {
        fn::racer_finish_char(rdram, ctx, into(m), into(c), uint8_t{finish_move_key});
    }
    // Ranks the whole field once per round, on racer 0's step; the racers after it count with the
    // values of their last step.
    if (index == 0) rank(rdram);
}

// Returns 1 and changes nothing when the move is blocked or the character is out of the match, and
// 0 once the move has begun.
RECOMP_FUNC void racer_finish_char(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4), c = U32(ctx->r5);
    const uint8_t key = static_cast<uint8_t>(ctx->r6);
    const vaddr s = read_u32(rdram, c + player_state);
    if (read_u8(rdram, s + finish_blocked) != 0 || out_of_match(rdram, slot_of(c))) {
        ctx->r2 = 1;
        return;
    }
    write_u8(rdram, s + finish_started, 1);
    write_u32(rdram, c + 0x00, 12);
    write_u8(rdram, c + 0x232, key);
    // char_type_find_move is given the key but not the character, so the current character and its
    // slot are set before the call.
    write_u32(rdram, current_char, c);
    write_u8(rdram, current_char_slot, static_cast<uint8_t>(load(rdram, m, pm::char_slot)));
    write_u32(rdram, c + 0x218, U32(fn::char_type_find_move(rdram, ctx, 0u, uint32_t{key})));
    write_u16(rdram, c + 0x21C, 0);
    write_u8(rdram, c + 0x125, 255);
    // Also takes a racer in state trackside back to finished, so the trackside camera searches for
    // its nearest marker again.
    store(rdram, m, pm::state, pm::finished);
    ctx->r2 = 0;
}

RECOMP_FUNC void racer_finish(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t key = static_cast<uint8_t>(ctx->r5);
    const vaddr m = mover_of(rdram, ctx);
    if (m == 0) {
        ctx->r2 = 0;
        return;
    }
    const vaddr c = mover_character(rdram, m);
    int32_t result = 0;
    const int8_t state = load(rdram, m, pm::state);
    if (state == pm::human) {
        result = fn::racer_finish_char(rdram, ctx, into(m), into(c), key);
    } else if (state == pm::computer) {
        store(rdram, m, pm::state, pm::finished);
        write_u8(rdram, c + 0x125, 255);
    }
    // Every call with a mover uses up a place, whatever the state or result, so it should be made
    // once per racer.
    const int8_t place = read_s8(rdram, rg::next_finish_place);
    store(rdram, m, pm::finish_place, place);
    write_u8(rdram, rg::next_finish_place, static_cast<uint8_t>(place + 1));
    ctx->r2 = result;
}

RECOMP_FUNC void racer_set_route(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = mover_of(rdram, ctx);
    const int8_t route = static_cast<int8_t>(ctx->r5);
    if (m == 0 || route == load(rdram, m, pm::route)) return;
    // Switching to a nonzero route looks up the two markers ahead again and keeps the first two.
    // The fourth follows from the new third, so the order matters. Route 0 leaves the window as it
    // is.
    if (route != 0) {
        const uint8_t p0 = load(rdram, m, pm::window[0]), p1 = load(rdram, m, pm::window[1]);
        const uint8_t p2 = fn::marker_chain_next(rdram, ctx, p0, p1, int8_t{1});
        store(rdram, m, pm::window[2], p2);
        store(rdram, m, pm::window[3], fn::marker_chain_next(rdram, ctx, p1, p2, int8_t{1}));
    }
    store(rdram, m, pm::route, route);
}

RECOMP_FUNC void racer_set_lateral_target(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = mover_of(rdram, ctx);
    // The argument is in 256ths of the track width: 128 becomes 0.5. racer_get_lateral uses the
    // same scale.
    if (m != 0) store(rdram, m, pm::lateral_target, static_cast<float>(S32(ctx->r5)) * 0.00390625f);
}

RECOMP_FUNC void racer_set_char(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = mover_of(rdram, ctx);
    if (m != 0) store(rdram, m, pm::char_slot, static_cast<int8_t>(ctx->r5));
}

RECOMP_FUNC void racer_get_lateral(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = mover_of(rdram, ctx);
    ctx->r2 = m != 0 ? trunc_w_s(load(rdram, m, pm::lateral) * 256.0f) : 0;
}

RECOMP_FUNC void racer_get_progress(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = mover_of(rdram, ctx);
    ctx->r2 = m != 0 ? progress(rdram, m) : 0;
}

RECOMP_FUNC void racer_get_speed(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = mover_of(rdram, ctx);
    ctx->r2 = m != 0 ? trunc_w_s(load(rdram, m, pm::speed)) : 0;
}

RECOMP_FUNC void racer_get_lap(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = mover_of(rdram, ctx);
    ctx->r2 = m != 0 ? load(rdram, m, pm::lap) : 0;
}

// Finds the racer r5 places away; -1 asks for the one just ahead. The result packs the gap in
// sixteenths above the racer's index: progress 200 against 188 with index 3 gives (12 << 8) | 3 =
// 3075. Without a table or a match it is 16.
RECOMP_FUNC void racer_gap_to_place(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = U32(ctx->r4);
    ctx->r2 = 16;
    if (!has_movers(rdram)) return;
    const vaddr m = path_mover_at(rdram, index);
    const int32_t wanted = load(rdram, m, pm::place) + S32(ctx->r5);
    for (int32_t j = 0; j < racer_count(rdram); j++) {
        const vaddr o = path_mover_at(rdram, static_cast<uint32_t>(j));
        if (static_cast<uint32_t>(j) == index || load(rdram, o, pm::place) != wanted) continue;
        ctx->r2 = (std::abs(progress(rdram, m) - progress(rdram, o)) << 8) | j;
        return;
    }
}

RECOMP_FUNC void race_flyby_done(uint8_t* rdram, recomp_context* ctx) {
    // Mover 0 alone decides. The third entry runs empty when the last segment begins, so this can
    // be true before t has come to rest.
    ctx->r2 = has_movers(rdram) && load(rdram, path_mover_at(rdram, 0), pm::rail_window[2]) == 255 ? 1 : 0;
}

// Looks along the track direction for the nearest racer ahead when r5 is 0 or more, behind when
// negative, and returns its character. The two outputs are written only when one is found.
RECOMP_FUNC void racer_find_nearest_along(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    const int32_t direction = S32(ctx->r5);
    const vaddr lateral_out = U32(ctx->r6), route_out = U32(ctx->r7);
    ctx->r2 = 0;
    if (!has_movers(rdram)) return;
    const vaddr m = path_mover_at(rdram, i), c = mover_character(rdram, m);
    const float sign = direction >= 0 ? -1.0f : 1.0f;
    const float fx = load(rdram, m, pm::back_x) * sign, fz = load(rdram, m, pm::back_z) * sign;
    // The byte holds a slot plus one; 0 gives -1, which excludes no real slot.
    const int32_t skip = static_cast<int32_t>(read_u8(rdram, c + 0x124)) - 1;
    const float origin = fx * f32_at(rdram, c, char_pos) + fz * f32_at(rdram, c, char_pos + 8);
    float best = read_f32(rdram, rg::rival_range);
    const int8_t route = load(rdram, m, pm::route);
    for (int32_t j = 0; j < racer_count(rdram); j++) {
        const vaddr o = path_mover_at(rdram, static_cast<uint32_t>(j));
        // A racer on route 0 considers all routes, any other only its own.
        if (load(rdram, o, pm::char_slot) == skip || (route != 0 && load(rdram, o, pm::route) != route)) continue;
        const vaddr rival = mover_character(rdram, o);
        const float d = fx * f32_at(rdram, rival, char_pos) + fz * f32_at(rdram, rival, char_pos + 8) - origin;
        // Zero is excluded, which drops the racer itself. Since best shrinks with each hit, the
        // outputs end up describing the nearest.
        if (!(0.0f < d && d < best)) continue;
        best = d;
        write_f32(rdram, lateral_out, load(rdram, o, pm::lateral));
        write_u32(rdram, route_out, static_cast<uint32_t>(static_cast<int32_t>(load(rdram, o, pm::route))));
        ctx->r2 = reg_of(rival);
    }
}

RECOMP_FUNC void racer_clamp_char_yaw(uint8_t* rdram, recomp_context* ctx) {
    if (!has_movers(rdram)) return;
    const vaddr m = path_mover_at(rdram, U32(ctx->r4)), c = U32(ctx->r5);
    // Facing along the track; the character may turn up to 0x2400, about 50 degrees, to either
    // side.
    const uint16_t y = static_cast<uint16_t>(track_yaw(rdram, ctx, m) + 0x4000);
    // The 16-bit difference wraps, so its upper half means the character is turned past y. A yaw
    // of y + 0x3000 gives 0xD000 and is set back to y + 0x2400.
    const uint16_t d = static_cast<uint16_t>(y - read_u16(rdram, c + 0x76));
    if (d >= 0x8000 && d < 0xDBFF) write_u16(rdram, c + 0x76, static_cast<uint16_t>(y + 0x2400));
    else if (d < 0x8000 && d > 0x2400) write_u16(rdram, c + 0x76, static_cast<uint16_t>(y - 0x2400));
}

RECOMP_FUNC void path_mover_set_char_yaw(uint8_t* rdram, recomp_context* ctx) {
    if (!has_movers(rdram)) return;
    const vaddr m = path_mover_at(rdram, U32(ctx->r4)), c = U32(ctx->r5);
    const uint16_t a = track_yaw(rdram, ctx, m);
    const bool left = load(rdram, m, pm::lateral) < 0.5f;
    const bool wide = read_s8(rdram, rg::reverse) == 0 ? left : !left;
    // Both values lie 0xA00, about 14 degrees, to either side of the quarter turn. The half of the
    // track picks the side, and reverse swaps the choice.
    write_u16(rdram, c + 0x76, static_cast<uint16_t>(a + (wide ? 0x4A00 : 0x3600)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(racer_update, 0x15087350, 0),
    GAME_FUNC(racer_set_route, 0x15087DCC, 0),
    GAME_FUNC(racer_clamp_char_yaw, 0x15087E54, 0),
    GAME_FUNC(path_mover_set_char_yaw, 0x15087EF0, 0),
    GAME_FUNC(racer_set_char, 0x15087FC4, 0),
    GAME_FUNC(racer_set_lateral_target, 0x15087FEC, 0),
    GAME_FUNC(racer_finish_char, 0x1508802C, 0),
    GAME_FUNC(racer_finish, 0x150880F8, 0),
    GAME_FUNC(racer_get_lateral, 0x150881CC, 0),
    GAME_FUNC(racer_get_progress, 0x15088218, 0),
    GAME_FUNC(racer_get_speed, 0x15088270, 0),
    GAME_FUNC(racer_get_lap, 0x150882B0, 0),
    GAME_FUNC(racer_gap_to_place, 0x150882E4, 0),
    GAME_FUNC(racer_find_nearest_along, 0x150883B0, 0),
    GAME_FUNC(race_flyby_done, 0x150887F8, 0),
};
} // namespace

extern const FunctionTable racer_functions = functions;

} // namespace game
