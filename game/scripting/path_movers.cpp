// Path movers along the race chain: the table's slots, the chain walk, the
// spline control points, the advance with lap counting and timing, and
// placing a character on the track.
#include <algorithm>

#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/hud/angles.h"
#include "game/kernel/standard_library.h"
#include "game/scripting/races.h"
#include "race_kit.h"
#include "game/characters/turning.h"

namespace game {

using namespace race_kit;
using namespace marker_kit;

namespace race_kit {

// Moves racers and other characters along a track of linked markers. A mover keeps a window of
// four markers and a fraction t between the middle two. Advancing adds to t, and when t leaves the
// range from 0 to 1 the window shifts by one marker, chosen by the chain walk, and laps and times
// are brought up to date. The window becomes four control points per axis, through which Spline
// gives a position; build must run before value. The mover table holds the racers first, then
// spare slots that a bit mask marks as taken.
Spline::Spline(uint8_t* rdram, recomp_context* ctx) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, 0x20 + 48 + 8) {}

// Takes a snapshot of the mover's window and lateral position. After either changes, build again,
// or value keeps answering for the old stretch of track.
void Spline::build(vaddr mover) { fn::path_mover_control_points(rdram_, ctx_, ptr(mover), into(axis(0)), into(axis(1)), into(axis(2))); }

float Spline::value(uint32_t a, float t) {
    fn::catmull_rom_f(rdram_, ctx_, ptr(axis(a)), 0u, t);
    // The routine leaves its float result in f0, which must be read before another call overwrites
    // it.
    return ctx_->f0.fl;
}

float Spline::value(uint32_t a, float t, float& slope) {
    // The slope goes in the last eight bytes of the frame, past the 48 that three axes of four
    // floats take up, so the control points survive for the next call.
    const vaddr out = frame_.at(0x20 + 48);
    fn::catmull_rom_tangent_f(rdram_, ctx_, ptr(axis(a)), 0u, t, into(out));
    slope = read_f32(rdram_, out);
    return ctx_->f0.fl;
}

} // namespace race_kit

// Resets a mover to a blank state: human, no character, not finished, and a window of marker 0
// four times. The window and lap length must be filled in afterwards before the mover can follow a
// track.
RECOMP_FUNC void path_mover_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    for (uint32_t k = 0; k < 4; k++) store(rdram, m, pm::window[k], uint8_t{0});
    store(rdram, m, pm::laps_done, int8_t{0});
    store(rdram, m, pm::clock, 0);
    store(rdram, m, pm::lap_start, 0);
    // -1 stands for no lap timed yet; path_mover_advance writes the first real time.
    store(rdram, m, pm::last_lap, -1);
    store(rdram, m, pm::route, int8_t{0});
    store(rdram, m, pm::t, 0.0f);
    // 0.5 is half-way between a chain marker and its side marker, the middle of the track.
    store(rdram, m, pm::lateral, 0.5f);
    store(rdram, m, pm::lateral_target, 0.5f);
    store(rdram, m, pm::markers_passed, int16_t{0});
    // Zero turns lap counting off in path_mover_advance, which also keeps it from dividing by
    // zero.
    store(rdram, m, pm::markers_per_lap, int8_t{0});
    store(rdram, m, pm::lap, int8_t{0});
    store(rdram, m, pm::char_slot, int8_t{0});
    store(rdram, m, pm::back_x, 0.0f);
    store(rdram, m, pm::back_z, 1.0f);
    store(rdram, m, pm::speed, 0.0f);
    store(rdram, m, pm::ticks, int8_t{2});
    store(rdram, m, pm::state, pm::human);
    store(rdram, m, pm::finish_place, pm::not_finished);
    store(rdram, m, pm::rail_running, uint8_t{0});
}

// Takes the first free spare slot for a character and answers its index in the whole table, or -1
// when there are no movers or no slot is free.
RECOMP_FUNC void path_mover_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    ctx->r2 = reg_of(0xFFFFFFFF);
    if (!has_movers(rdram)) return;
    const int32_t spares = read_s8(rdram, rg::spare_count);
    // The limit of 32 is the width of the mask; a larger shift would be undefined.
    for (int32_t k = 0; k < spares && k < 32; k++) {
        const uint32_t mask = read_u32(rdram, rg::spare_mask);
        if ((mask >> k) & 1) continue;
        write_u32(rdram, rg::spare_mask, mask | (1u << k));
        // Spare slots lie after the racers. With four racers and mask 0b0101, bit 1 is the first
        // free one, the mask becomes 0b0111 and the answer is 5.
        const int32_t i = racer_count(rdram) + k;
        const vaddr m = path_mover_at(rdram, static_cast<uint32_t>(i));
        // Must come before the next two stores, because it sets the state to human and the
        // character slot to 0.
        fn::path_mover_init(rdram, ctx, into(m));
        store(rdram, m, pm::state, pm::computer);
        store(rdram, m, pm::char_slot, static_cast<int8_t>(slot_of(c)));
        ctx->r2 = i;
        return;
    }
}

RECOMP_FUNC void path_mover_of_char(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    ctx->r2 = reg_of(0xFFFFFFFF);
    if (!has_movers(rdram)) return;
    const int32_t slot = slot_of(c);
    // Slot 0 is mover 0 without a search. Since 0 also marks a mover without a character,
    // searching for it could find a spare slot that was given back.
    if (slot == 0) {
        ctx->r2 = 0;
        return;
    }
    const int32_t total = racer_count(rdram) + read_s8(rdram, rg::spare_count);
    for (int32_t i = 1; i < total; i++) {
        if (load(rdram, path_mover_at(rdram, static_cast<uint32_t>(i)), pm::char_slot) == slot) {
            ctx->r2 = i;
            return;
        }
    }
}

RECOMP_FUNC void path_mover_stop(uint8_t* rdram, recomp_context* ctx) {
    if (!has_movers(rdram)) return;
    const int32_t i = S32(fn::path_mover_of_char(rdram, ctx, ptr(U32(ctx->r4))));
    // Turns a table index into a spare number: with four racers, mover 5 is spare 1 and mover 2
    // gives -2.
    const int32_t k = i - racer_count(rdram);
    // Only a spare slot is given back; racers and characters without a mover keep the table.
    if (i < 0 || k < 0 || k >= read_s8(rdram, rg::spare_count) || k >= 32) return;
    // Clearing the slot matters as much as clearing the bit: path_mover_of_char doesn't look at
    // the mask and would still find the character here.
    store(rdram, path_mover_at(rdram, static_cast<uint32_t>(i)), pm::char_slot, int8_t{0});
    write_u32(rdram, rg::spare_mask, read_u32(rdram, rg::spare_mask) & ~(1u << k));
}

// Copies one mover onto another, except for who drives it and which character it carries. For a
// new spare mover this belongs after path_mover_start, whose reset would wipe the copied track
// position.
RECOMP_FUNC void path_mover_define(uint8_t* rdram, recomp_context* ctx) {
    if (!has_movers(rdram)) return;
    const vaddr from = path_mover_at(rdram, U32(ctx->r4)), to = path_mover_at(rdram, U32(ctx->r5));
    // Both are read before the copy overwrites them, and put back after it.
    const int8_t state = load(rdram, to, pm::state), slot = load(rdram, to, pm::char_slot);
    fn::bcopy(rdram, ctx, ptr(from), into(to), pm::size);
    store(rdram, to, pm::state, state);
    store(rdram, to, pm::char_slot, slot);
}

// Picks the marker after current, coming from previous. Because previous is left out, the same
// walk serves both directions: swapping the ends of the window turns it round.
RECOMP_FUNC void marker_chain_next(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t previous = static_cast<uint8_t>(ctx->r4), current = static_cast<uint8_t>(ctx->r5);
    const int32_t route = static_cast<int8_t>(ctx->r6);
    if (!valid_marker(rdram, current)) {
        ctx->r2 = rm::none;
        return;
    }
    // Route 0 keeps off markers tagged 2, and any other route keeps off those tagged 1.
    const uint8_t avoided = route != 0 ? 1 : 2;
    uint8_t chosen = rm::none, fallback = rm::none;
    for (uint32_t slot = 0; slot < mk::link_slots; slot++) {
        const uint8_t l = link_of(rdram, current, slot);
        if (l == rm::none || l == previous || byte_of(rdram, l, mk::kind) != mk::route_node) continue;
        const uint8_t tag = byte_of(rdram, l, mk::tag);
        // An avoided marker is used only when nothing else leads on. Among the rest the first link
        // wins until a tagged one replaces it: on route 0, links tagged 0, 1 and 2 give the one
        // tagged 1.
        if (tag == avoided) fallback = l;
        else if (chosen == rm::none || tag != 0) chosen = l;
    }
    // At a dead end both are rm::none, and that is the answer.
    ctx->r2 = chosen != rm::none ? chosen : fallback;
}

RECOMP_FUNC void marker_find_link(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t marker = static_cast<uint8_t>(ctx->r4), kind = static_cast<uint8_t>(ctx->r5);
    const uint8_t excluded = static_cast<uint8_t>(ctx->r6), tag = static_cast<uint8_t>(ctx->r7);
    ctx->r2 = rm::none;
    if (!valid_marker(rdram, marker)) return;
    for (uint32_t slot = 0; slot < mk::link_slots; slot++) {
        const uint8_t l = link_of(rdram, marker, slot);
        if (l == rm::none || l == excluded) continue;
        if (kind != 255 && byte_of(rdram, l, mk::kind) != kind) continue;
        // The result is set before the tag is tested, so without an exact tag the last link of the
        // right kind is returned: asking for tag 7 among tags 3 and 4 gives the one tagged 4. Kind
        // 255 accepts every kind.
        ctx->r2 = l;
        if (byte_of(rdram, l, mk::tag) == tag) return;
    }
}

RECOMP_FUNC void path_mover_control_points(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    const vaddr out[3] = {U32(ctx->r5), U32(ctx->r6), U32(ctx->r7)};
    const float lateral = load(rdram, m, pm::lateral);
    for (uint32_t i = 0; i < 4; i++) {
        const uint8_t n = load(rdram, m, pm::window[i]);
        if (!valid_marker(rdram, n)) {
            write_f32(rdram, out[0] + 4 * i, 64.0f * static_cast<float>(i));
            write_f32(rdram, out[1] + 4 * i, 0.0f);
            write_f32(rdram, out[2] + 4 * i, 0.0f);
            continue;
        }
        // Starting from the marker itself makes the sideways offset zero when it has no side
        // marker.
        uint8_t side = n;
        for (uint32_t slot = 0; slot < mk::link_slots; slot++) {
            const uint8_t l = link_of(rdram, n, slot);
            if (l != rm::none && byte_of(rdram, l, mk::kind) == mk::side) {
                side = l;
                break;
            }
        }
        // Only the two horizontal axes, 0 and 2, move sideways; the height comes from the chain
        // marker alone. With the marker at 100 and its side at 300, a lateral of 0.25 gives 150.
        for (uint32_t a = 0; a < 3; a += 2) {
            write_f32(rdram, out[a] + 4 * i,
                      static_cast<float>(coord(rdram, n, a)) + static_cast<float>(coord(rdram, side, a) - coord(rdram, n, a)) * lateral);
        }
        write_f32(rdram, out[1] + 4 * i, static_cast<float>(coord(rdram, n, 1)));
    }
}

// Moves along the track by a step in marker lengths and answers -1, 0 or 1 for the marker crossed.
// At most one marker is crossed per call, so the step must be no larger than 1 either way for t to
// stay in range.
RECOMP_FUNC void path_mover_advance(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    float t = load(rdram, m, pm::t) + bits_float(ctx->r5);
    uint8_t w[4];
    for (uint32_t k = 0; k < 4; k++) w[k] = load(rdram, m, pm::window[k]);
    const int32_t route = load(rdram, m, pm::route);
    int32_t direction = 0;
    if (t < 0.0f) {
        t += 1.0f;
        // Going back, w[1] plays the previous marker and w[0] the current one, so the walk leads
        // away from the window.
        const uint8_t p0 = fn::marker_chain_next(rdram, ctx, w[1], w[0], static_cast<int8_t>(route));
        // Shifts from the far end so that each entry is read before it is overwritten: 5, 6, 7, 8
        // with 4 found becomes 4, 5, 6, 7.
        w[3] = w[2], w[2] = w[1], w[1] = w[0], w[0] = p0;
        direction = -1;
    } else if (t >= 1.0f) {
        t -= 1.0f;
        const uint8_t p3 = fn::marker_chain_next(rdram, ctx, w[2], w[3], static_cast<int8_t>(route));
        w[0] = w[1], w[1] = w[2], w[2] = w[3], w[3] = p3;
        direction = 1;
    } else {
        store(rdram, m, pm::t, t);
        ctx->r2 = 0;
        return;
    }
    store(rdram, m, pm::t, t);
    for (uint32_t k = 0; k < 4; k++) store(rdram, m, pm::window[k], w[k]);
    // After a forward shift w[1] is the marker just reached. Going backwards never changes the
    // speed zone.
    if (direction > 0 && valid_marker(rdram, w[1])) {
        const uint8_t tag = byte_of(rdram, w[1], mk::tag);
        // Tags 5 and 6 give zones 1 and 2 in the normal direction; 7, 8 and 9 give 1, 2 and 3 in
        // reverse. Any other tag leaves the zone as it was. It is a single value, so the last
        // mover to pass such a marker sets it.
        const int8_t zone = read_s8(rdram, rg::reverse) == 0 ? (tag == 5 ? 1 : tag == 6 ? 2 : 0)
                                                             : (tag == 7 ? 1 : tag == 8 ? 2 : tag == 9 ? 3 : 0);
        if (zone != 0) write_u8(rdram, rg::speed_zone, static_cast<uint8_t>(zone));
    }
    const int16_t passed = static_cast<int16_t>(load(rdram, m, pm::markers_passed) + direction);
    store(rdram, m, pm::markers_passed, passed);
    // A mover without a lap length counts no laps.
    const int32_t per_lap = load(rdram, m, pm::markers_per_lap);
    // Whole laps only: 25 markers at 12 per lap give 2. The count falls again when the mover goes
    // back.
    int32_t lap = per_lap != 0 ? passed / per_lap : 0;
    const int32_t laps = read_s8(rdram, rg::lap_count);
    if (read_u8(rdram, rg::multiplayer_mode) != 0) lap = std::min(lap, laps + 1);
    store(rdram, m, pm::lap, static_cast<int8_t>(lap));
    ctx->r2 = direction;
    // laps_done holds the highest lap reached, so backing over the line and crossing it again
    // neither counts nor times the lap twice.
    if (lap <= load(rdram, m, pm::laps_done)) return;
    store(rdram, m, pm::laps_done, static_cast<int8_t>(lap));
    const int32_t slot = load(rdram, m, pm::char_slot), clock = load(rdram, m, pm::clock);
    // Times are kept only for human movers whose slot belongs to a player, since the slot indexes
    // the per-player time tables.
    if (slot < read_s8(rdram, rg::human_players) && load(rdram, m, pm::state) == pm::human && clock > 0) {
        if (lap <= laps) {
            const int32_t lap_time = std::min(clock - load(rdram, m, pm::lap_start), rg::lap_time_cap);
            const vaddr best = rg::best_lap + 2 * static_cast<uint32_t>(slot);
            const int16_t stored = read_s16(rdram, best);
            // A stored time of zero or less means none yet, so any lap time replaces it.
            if (stored <= 0 || stored > lap_time) write_u16(rdram, best, static_cast<uint16_t>(lap_time));
            store(rdram, m, pm::last_lap, lap_time);
        }
        if (lap == laps) write_u32(rdram, rg::total_time + 4 * static_cast<uint32_t>(slot), static_cast<uint32_t>(std::min(clock, rg::race_time_cap)));
    }
    // On the last lap the clock is stored negated, which sets a finished mover apart from one
    // still timing a lap. Laps beyond the last leave it alone.
    if (lap == laps) store(rdram, m, pm::lap_start, -clock);
    else if (lap < laps) store(rdram, m, pm::lap_start, clock);
}

RECOMP_FUNC void path_mover_place_char(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const int32_t i = S32(fn::path_mover_of_char(rdram, ctx, ptr(c)));
    if (i < 0) return;
    const vaddr m = path_mover_at(rdram, static_cast<uint32_t>(i));
    store(rdram, m, pm::lateral, 0.5f);
    store(rdram, m, pm::lateral_target, 0.5f);
    // From 0.5 a step of 1.0 gives 1.5, which wraps back to 0.5, so each call in the loop below
    // crosses exactly one marker.
    store(rdram, m, pm::t, 0.5f);
    // Past chain markers whose side marker forbids placing; once round the
    // chain at most, for a chain without a free marker.
    for (uint32_t steps = 0; steps <= marker_count(rdram); steps++) {
        const uint8_t p1 = load(rdram, m, pm::window[1]);
        uint8_t s = 0;
        for (uint32_t slot = 0; slot < mk::link_slots && valid_marker(rdram, p1); slot++) {
            const uint8_t l = link_of(rdram, p1, slot);
            if (l != rm::none && byte_of(rdram, l, mk::kind) == mk::side) s = byte_of(rdram, l, mk::tag);
        }
        // A marker with no side marker, or an invalid one, also leaves s at 0 and ends the search.
        if (s == 0) break;
        // These steps are ordinary advances, so they also add to the mover's marker and lap
        // counts.
        fn::path_mover_advance(rdram, ctx, into(m), 1.0f);
    }
    // At t = 0 the curve passes through the point of window[1], the marker just accepted. The
    // spline is built after the loop because the window may have moved.
    store(rdram, m, pm::t, 0.0f);
    Spline spline(rdram, ctx);
    spline.build(m);
    for (uint32_t a = 0; a < 3; a++) write_f32(rdram, c + char_pos + 4 * a, spline.value(a, 0.0f));
    const uint32_t yaw = fn::yaw16_from_delta(rdram, ctx, load(rdram, m, pm::back_z), load(rdram, m, pm::back_x));
    // The factor is 360/65536, and 0x8000 adds a half turn, as the stored direction points
    // backwards: a yaw of 0x4000 becomes 0xC000, which is 270 degrees.
    const float degrees = fn::wrap_angle_360b(rdram, ctx,
                                              static_cast<float>(static_cast<int32_t>(yaw) + 0x8000) * 0.0054931640625f);
    write_f32(rdram, c + 0x40, degrees);
    // Takes off a quarter turn in 16-bit angle units; the cast wraps a negative result round the
    // circle, so 0x1000 becomes 0xD000.
    const uint16_t w = static_cast<uint16_t>(trunc_w_s(degrees * read_f32(rdram, rg::degrees_to_angle16)) - 0x4000);
    // The same angle goes into all three consecutive halfwords, so none keeps a heading from
    // before the placing.
    for (uint32_t k = 0; k < 3; k++) write_u16(rdram, c + 0x76 + 2 * k, w);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(path_mover_of_char, 0x1508855C, 0),
    GAME_FUNC(path_mover_define, 0x150885EC, 0),
    GAME_FUNC(path_mover_start, 0x1508868C, 0),
    GAME_FUNC(path_mover_stop, 0x15088780, 0),
    GAME_FUNC(path_mover_init, 0x15088824, 0),
    GAME_FUNC(marker_chain_next, 0x150888A8, 0),
    GAME_FUNC(path_mover_advance, 0x15088A08, 0),
    GAME_FUNC(path_mover_place_char, 0x15088D58, 0),
    GAME_FUNC(path_mover_control_points, 0x15088F30, 0),
    GAME_FUNC(marker_find_link, 0x1508907C, 0),
};
} // namespace

extern const FunctionTable path_mover_functions = functions;

} // namespace game
