// Routes over the room marker graph, the route step from a position, and
// the race track set-up.
#include <array>

#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/kernel/segment_library.h"
#include "game/scripting/entity_volumes.h"
#include "game/scripting/races.h"
#include "game/kit.h"
#include "game/scripting/room_markers.h"
#include "marker_kit.h"

namespace game {

using namespace marker_kit;
namespace pm = path_mover;
namespace rg = race_globals;

namespace {

// Finds the cheapest way from one marker to any of several targets, picks the marker a position
// should head for, and builds a race track from a closed chain of markers. route_find spreads
// outwards through Search, follows the parents back from the target, and leaves the target and the
// distance in globals. marker_route_step finds the nearest route node and uses that search to
// choose between the node and a marker further on. race_track_setup stands apart from both and
// allocates its movers only once the chain has proved closed.
constexpr int32_t no_way = 1000000;
// An avoided marker stays usable, but any way round it that costs less than 5000 extra is
// preferred.
constexpr int32_t avoid_penalty = 5000;
constexpr uint32_t open_capacity = 256;

bool listed(uint8_t* rdram, vaddr list, int32_t count, uint32_t marker) {
    for (int32_t k = 0; k < count; k++) {
        if (read_u8(rdram, list + static_cast<uint32_t>(k)) == marker) return true;
    }
    return false;
}

// parent is filled together with cost, so it may be read only for a marker the search has reached.
// open_size also counts gaps, which are taken entries set to none.
struct Search {
    std::array<int32_t, 256> cost;
    std::array<uint8_t, 256> parent;
    std::array<uint8_t, open_capacity> open;
    uint32_t open_size = 0;

    void push(uint8_t m) {
        for (uint32_t k = 0; k < open_size; k++) {
            // Reusing the first gap affects ties in take: with 4, none, 9 in the list, a new 7
            // lands before 9 and wins at equal cost.
            if (open[k] == rm::none) {
                open[k] = m;
                return;
            }
        }
        if (open_size < open_capacity) open[open_size++] = m;
    }
    bool is_open(uint8_t m) const {
        for (uint32_t k = 0; k < open_size; k++) {
            if (open[k] == m) return true;
        }
        return false;
    }
    // The open entry of lowest cost, the earlier on a tie; taken out.
    uint8_t take() {
        int32_t best = no_way;
        uint32_t at = open_capacity;
        for (uint32_t k = 0; k < open_size; k++) {
            if (open[k] != rm::none && cost[open[k]] < best) {
                best = cost[open[k]];
                at = k;
            }
        }
        if (at == open_capacity) return rm::none;
        const uint8_t m = open[at];
        open[at] = rm::none;
        if (at + 1 == open_size) open_size--;
        return m;
    }
};

int32_t whole(float f) { return static_cast<int32_t>(trunc_w_s(f)); }

// The last index of the run of zone markers that begins at `from`.
uint32_t run_end(const std::array<bool, rm::max_route>& zone, uint32_t from, uint32_t last) {
    // With zone markers at 2, 3 and 4, starting from 2 gives 4. The marker at the starting index
    // is not checked, so the caller must know it is one.
    uint32_t b = from;
    while (b + 1 <= last && zone[b + 1]) b++;
    return b;
}

// The route search of marker_route_find; targets and avoids are lists of
// marker indexes.
uint8_t route_find(uint8_t* rdram, recomp_context* ctx, int32_t start, int32_t targets, int32_t avoids, vaddr target_list,
                   vaddr avoid_list) {
    const auto distance = [&](uint8_t a, uint8_t b) { return fn::marker_distance(rdram, ctx, a, b); };
    // Both results are reset before any refusal, so a failed search does not leave those of an
    // earlier one.
    write_u8(rdram, rm::route_reached, rm::none);
    write_u32(rdram, rm::result_distance, 0);
    if (targets <= 0 || start < 0 || start >= static_cast<int32_t>(marker_count(rdram))) return rm::none;
    const uint8_t s = static_cast<uint8_t>(start);
    if (listed(rdram, target_list, targets, s)) {
        write_u8(rdram, rm::route_reached, s);
        return s;
    }
    Search search;
    search.cost.fill(no_way);
    const auto penalty = [&](uint8_t m) { return listed(rdram, avoid_list, avoids, m) ? avoid_penalty : 0; };
    // The start is expanded separately and skipped by the l == s test later, so every chain of
    // parents ends at it.
    for (uint32_t slot = 0; slot < mk::link_slots; slot++) {
        const uint8_t l = link_of(rdram, s, slot);
        if (l == rm::none) continue;
        search.push(l);
        search.parent[l] = s;
        search.cost[l] = static_cast<int16_t>(whole(distance(s, l))) + penalty(l);
    }
    uint8_t reached = rm::none;
    for (uint8_t m = search.take(); m != rm::none; m = search.take()) {
        // A target counts when it is taken, not when first seen, so a cheaper way can still
        // replace the first: 300 directly loses to 100 + 150 through another marker.
        if (listed(rdram, target_list, targets, m)) {
            reached = m;
            break;
        }
        for (uint32_t slot = 0; slot < mk::link_slots; slot++) {
            const uint8_t l = link_of(rdram, m, slot);
            if (l == rm::none || l == s) continue;
            const int32_t c = whole(distance(m, l)) + search.cost[m] + penalty(l);
            if (c >= search.cost[l]) continue;
            search.cost[l] = c;
            search.parent[l] = m;
            // A marker already open only has its cost lowered; pushing it again would list it
            // twice.
            if (!search.is_open(l)) search.push(l);
        }
    }
    if (reached == rm::none) return rm::none;
    // The route from the start: R[0] = start ... R[n] = the target. A route
    // longer than the game's path array is refused.
    std::array<uint8_t, rm::max_route> back{};
    uint32_t len = 0;
    for (uint8_t m = reached;; m = search.parent[m]) {
        // route_reached is still none here, so a route that is too long looks to the caller like
        // no route.
        if (len == rm::max_route) return rm::none;
        back[len++] = m;
        if (m == s) break;
    }
    write_u8(rdram, rm::route_reached, reached);
    if (len < 2) return rm::none;
    const uint32_t n = len - 1;
    std::array<uint8_t, rm::max_route> route{};
    std::array<bool, rm::max_route> zone{};
    for (uint32_t i = 0; i <= n; i++) {
        // back runs from target to start: with n = 2, back[2] is the start and becomes route[0].
        route[i] = back[n - i];
        zone[i] = fn::marker_entity(rdram, ctx, int32_t{route[i]}) != 0;
    }
    uint8_t result = route[1];
    // When the start and the next two markers all have entities, the answer jumps to the end of
    // that run: entities at 0 to 4 give route[4]. Otherwise it is simply the next marker.
    if (n >= 2 && zone[0] && zone[1] && zone[2]) result = route[run_end(zone, 2, n)];
    float sum = 0.0f;
    // The leg from the start to route[1] is not counted, nor are penalties. A run of zone markers
    // is one leg to its last: with zones at 2 and 3, the first leg goes from route[1] to route[3].
    for (uint32_t a = 1; a < n;) {
        const uint32_t b = zone[a + 1] ? run_end(zone, a + 1, n) : a + 1;
        sum += distance(route[a], route[b]);
        a = b;
    }
    write_u32(rdram, rm::result_distance, static_cast<uint32_t>(whole(sum)));
    return result;
}

} // namespace

RECOMP_FUNC void marker_route_find(uint8_t* rdram, recomp_context* ctx) {
    // The counts are signed bytes, so 0xFF is -1, which means no targets or an empty avoid list.
    ctx->r2 = route_find(rdram, ctx, S32(ctx->r4), static_cast<int8_t>(ctx->r5), static_cast<int8_t>(ctx->r6), U32(ctx->r7),
                         arg_word(rdram, ctx, 4));
}

RECOMP_FUNC void marker_route_step(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = bits_float(ctx->r6);
    const int32_t targets = static_cast<int8_t>(ctx->r7), avoids = static_cast<int8_t>(arg_word(rdram, ctx, 4));
    const vaddr target_list = arg_word(rdram, ctx, 5), avoid_list = arg_word(rdram, ctx, 6);
    const uint8_t layer = fn::marker_layer_of_height(rdram, ctx, y);
    const uint8_t s = fn::marker_find_nearest(rdram, ctx, x, y, z, int8_t{mk::route_node}, static_cast<int8_t>(layer));
    // The nearest node is the answer until a better one is found, so the early returns below need
    // not set it.
    ctx->r2 = s;
    if (targets <= 0 || s == rm::none) return;
    const auto route = [&] {
        return fn::marker_route_find(rdram, ctx, int32_t{s}, static_cast<int8_t>(targets), static_cast<int8_t>(avoids),
                                     ptr(target_list), ptr(avoid_list));
    };
    const auto route_or_s = [&] {
        const uint8_t r = route();
        return r != rm::none ? r : s;
    };
    const vaddr e = U32(fn::marker_entity(rdram, ctx, int32_t{s}));
    // A position inside the node's own entity has already arrived there, so the route goes on from
    // it.
    if (e != 0 && fn::entity_contains_object(rdram, ctx, ptr(e), static_cast<uint32_t>(whole(x)),
                                             static_cast<uint32_t>(whole(y)), static_cast<uint32_t>(whole(z))) != 0) {
        ctx->r2 = route_or_s();
        return;
    }
    const float limit = read_f32(rdram, rm::beside_link_limit);
    const float rad = static_cast<float>(byte_of(rdram, s, mk::radius));
    // limit is a squared distance, so the doubled radius is squared too: a radius of 30 gives
    // 3600. Above the limit the links are not examined.
    if ((2.0f * rad) * (2.0f * rad) > limit) {
        ctx->r2 = route_or_s();
        return;
    }
    float best = limit;
    uint8_t cand = rm::none;
    const float sx = static_cast<float>(coord(rdram, s, 0)), sz = static_cast<float>(coord(rdram, s, 2));
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr dir = frame.at(0x10);
    for (uint32_t slot = 0; slot < mk::link_slots; slot++) {
        const uint8_t l = link_of(rdram, s, slot);
        if (l == rm::none) continue;
        write_f32(rdram, dir, static_cast<float>(coord(rdram, l, 0)) - sx);
        write_f32(rdram, dir + 4, 0.0f);
        write_f32(rdram, dir + 8, static_cast<float>(coord(rdram, l, 2)) - sz);
        fn::util_normalize3(rdram, ctx, into(dir), into(dir + 4), into(dir + 8));
        const float ex = read_f32(rdram, dir), ez = read_f32(rdram, dir + 8);
        // A link to the same spot gives no direction: p is not a number and
        // the link is passed over.
        const float p = ex * (x - sx) + ez * (z - sz);
        if (!(p > 0.0f)) continue;
        // The gap to the nearest point on the link's line, ignoring height: node (0, 0), direction
        // (1, 0) and position (40, 3) give p = 40 and d2 = 9.
        const float fx = sx + p * ex - x, fz = sz + p * ez - z;
        const float d2 = fx * fx + fz * fz;
        if (d2 < best) {
            best = d2;
            cand = l;
        }
    }
    // The node is passed over only if the route also begins with that link. With no candidate the
    // search is not run, and its two globals keep their earlier values.
    ctx->r2 = cand != rm::none && route() == cand ? cand : s;
}

RECOMP_FUNC void race_track_setup(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t start_id = static_cast<uint8_t>(ctx->r4);
    const int32_t racers = S32(ctx->r5), spares = S32(ctx->r6);
    // Cleared first, so that each refusal below leaves no movers.
    write_u32(rdram, rg::movers, 0);
    const uint8_t start = static_cast<uint8_t>(fn::room_marker_index_of_id(rdram, ctx, uint32_t{start_id}));
    if (start == rm::none) return;
    const int8_t reverse = read_s8(rdram, rg::reverse);
    // Forwards, the highest tag wins, starting from 0; with reverse at 1 the start is 255 and the
    // lowest wins. Equal tags go to the later slot.
    int32_t best = reverse == 0 ? 0 : static_cast<uint8_t>(reverse) * 255 & 0xFF;
    uint8_t next = rm::none;
    for (uint32_t slot = 0; slot < mk::link_slots; slot++) {
        const uint8_t l = link_of(rdram, start, slot);
        if (l == rm::none || byte_of(rdram, l, mk::kind) != mk::route_node) continue;
        const int32_t tag = byte_of(rdram, l, mk::tag);
        if (reverse == 0 ? tag >= best : tag <= best) {
            best = tag;
            next = l;
        }
    }
    if (next == rm::none) return;
    const auto chain_next = [&](uint8_t previous, uint8_t current) {
        return static_cast<uint8_t>(fn::marker_chain_next(rdram, ctx, uint32_t{previous}, uint32_t{current}, 0u));
    };
    // The second call walks from next back to start, which yields the marker before the start.
    const uint8_t after = chain_next(start, next), before = chain_next(next, start);
    if (after == rm::none || before == rm::none) return;
    // Around the chain back to the start; a chain that does not close within
    // the table's markers is no track.
    uint32_t length = 1;
    // For a ring A, B, C starting at A, previous goes B, C, A while length goes 1, 2, 3, the
    // number of markers in a lap.
    uint8_t previous = next, current = after;
    while (previous != start) {
        if (current == rm::none || length > marker_count(rdram)) return;
        const uint8_t following = chain_next(previous, current);
        previous = current;
        current = following;
        length++;
    }
    write_u8(rdram, rg::spare_count, static_cast<uint8_t>(spares));
    write_u8(rdram, rg::racer_count, static_cast<uint8_t>(racers));
    write_u32(rdram, rg::spare_mask, 0);
    const uint32_t total = static_cast<uint32_t>(static_cast<int8_t>(racers) + static_cast<int8_t>(spares));
    const vaddr movers = heap::alloc(rdram, ctx, {total * pm::size, heap::Owner::level});
    write_u32(rdram, rg::movers, movers);
    const int8_t racer_slots = read_s8(rdram, rg::racer_count), humans = read_s8(rdram, rg::human_players);
    // The loop is skipped when movers is 0, leaving the race without any.
    for (uint32_t i = 0; i < total && movers != 0; i++) {
        const vaddr m = movers + pm::size * i;
        fn::path_mover_init(rdram, ctx, into(m));
        // In the ring A, B, C each mover begins with C, A, B, C.
        const uint8_t window[4] = {before, start, next, after};
        for (uint32_t k = 0; k < 4; k++) store(rdram, m, pm::window[k], window[k]);
        // Spares come after the racers and are given no character slot here.
        if (static_cast<int32_t>(i) < racer_slots) store(rdram, m, pm::char_slot, static_cast<int8_t>(i));
        store(rdram, m, pm::markers_per_lap, static_cast<int8_t>(length));
        store(rdram, m, pm::state, static_cast<int8_t>(static_cast<int32_t>(i) < humans ? pm::human : pm::computer));
    }
    write_u8(rdram, rg::next_finish_place, 1);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(marker_route_step, 0x15086098, 0),
    GAME_FUNC(marker_route_find, 0x15086364, 0),
    GAME_FUNC(race_track_setup, 0x150870D0, 0),
};
} // namespace

extern const FunctionTable marker_route_functions = functions;

} // namespace game
