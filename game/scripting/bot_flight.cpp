// Danger-sphere flight: once a frame every bot inside a danger sphere is
// given a room marker just outside it, on its own side, to run to; bots
// outside every sphere lose theirs, and the spheres are used up.
#include "game/scripting/bot_board.h"

#include "game/scripting/room_markers.h"
#include "game/kit.h"
#include "game/kernel/standard_library.h"
#include "bot_kit.h"

namespace game {

using namespace bot_kit;

namespace {

// had_marker exists only while a pass runs: it tells a slot that held a marker at the start from
// one that held none. Both values are negative, while real ids come from a byte and are 0 to 255.
constexpr int32_t no_marker_id = -1, had_marker = -2;

struct Sphere {
    float x, y, z, radius_squared;
};

Sphere sphere_at(uint8_t* rdram, vaddr s) {
    return {static_cast<float>(read_s16(rdram, s + danger_sphere::x)), static_cast<float>(read_s16(rdram, s + danger_sphere::y)),
            static_cast<float>(read_s16(rdram, s + danger_sphere::z)), read_f32(rdram, s + danger_sphere::radius_squared)};
}

// A flat circle with a height window from 100 below the centre to 200 above, ends excluded. The
// extra 100 is added to the squared radius, so a radius of 50 gives 2600 and reaches just under 51
// units.
bool inside(const Sphere& s, float x, float y, float z) {
    const float dy = y - s.y;
    if (!(dy > -100.0f && dy < 200.0f)) return false;
    return (x - s.x) * (x - s.x) + (z - s.z) * (z - s.z) < s.radius_squared + 100.0f;
}

// The markers just outside the sphere around the region of its nearest
// marker, in the search record on the stack.
void collect_around(uint8_t* rdram, recomp_context* ctx, const Sphere& s, vaddr search) {
    namespace rs = region_search;
    // Zeroed before the early return below, so a sphere with no nearest marker yields an empty
    // list and not the previous sphere's.
    write_u16(rdram, search + rs::count, 0);
    const uint32_t layer = U32(fn::marker_layer_of_height(rdram, ctx, s.y));
    const uint32_t m = U32(fn::marker_find_nearest(rdram, ctx, s.x, s.y, s.z, 0u, layer)) & 0xFF;
    if (m == room_markers::none) return;
    write_f32(rdram, search + rs::x, s.x);
    write_f32(rdram, search + rs::z, s.z);
    write_f32(rdram, search + rs::radius_squared, s.radius_squared);
    // The same record serves sphere after sphere; visited bits left from the last one would stop
    // the walk at markers it had already passed.
    fn::bzero(rdram, ctx, into(search + rs::visited), 32u);
    fn::marker_region_collect(rdram, ctx, m, into(search));
}

// The collected marker nearer to the bot than to the centre, the nearest
// of those, or 255.
uint32_t flee_marker_for(uint8_t* rdram, vaddr search, float x, float z) {
    namespace rs = region_search;
    const vaddr table = read_u32(rdram, room_markers::table);
    uint32_t best = room_markers::none;
    // The starting value is a limit as well: a marker whose squared distance from the bot is not
    // below it is not chosen.
    float bd = read_f32(rdram, flee_search_start);
    const int32_t count = std::min<int32_t>(read_s16(rdram, search + rs::count), max_region_markers);
    for (int32_t k = 0; k < count; k++) {
        const uint32_t mk = read_u8(rdram, search + rs::markers + U32(k));
        const vaddr m = table + room_markers::record_size * mk;
        if (!in_ram(m, room_markers::record_size)) continue;
        const float dx = static_cast<float>(read_s16(rdram, m)) - x, dz = static_cast<float>(read_s16(rdram, m + 4)) - z;
        const float e = dx * dx + dz * dz;
        // The first test keeps the bot from running across the sphere. A marker at squared
        // distance 900 from the bot and 2500 from the centre passes; one at 6400 and 2500 lies on
        // the far side and fails.
        if (e < read_f32(rdram, search + rs::distances + 4 * U32(k)) && e < bd) {
            best = mk;
            bd = e;
        }
    }
    return best;
}

} // namespace

// Works in three steps: mark the markers held so far as old, hand out new ones sphere by sphere,
// then clear what is still old.
RECOMP_FUNC void danger_flee_pass(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = current_board(rdram);
    if (b == 0) return;
    const uint32_t n = participants(rdram);
    for (uint32_t c = 0; c < n; c++) {
        const vaddr f = slot_field(b, board::flee_marker, c);
        // Slots already at -1 are left alone, which keeps the two cases apart for the replan test
        // below.
        if (read_s32(rdram, f) != no_marker_id) write_u32(rdram, f, U32(had_marker));
    }
    const int32_t spheres = std::min<int32_t>(read_s8(rdram, b + board::sphere_count), max_spheres);
    StackFrame frame(rdram, ctx, region_search::size);
    const vaddr search = frame.at(0);
    for (int32_t i = 0; i < spheres; i++) {
        const Sphere s = sphere_at(rdram, b + board::spheres + danger_sphere::size * U32(i));
        // The marker search runs at most once per sphere, when the first bot is found inside, and
        // its result serves the other bots there.
        bool started = false;
        // Human players take the lowest slots, so starting at their count visits bots only.
        for (uint32_t c = humans(rdram); c < n; c++) {
            const vaddr rec = character_of_slot(c);
            const float x = read_f32(rdram, rec + 0x14), y = read_f32(rdram, rec + 0x18), z = read_f32(rdram, rec + 0x1C);
            if (!inside(s, x, y, z)) continue;
            if (!started) {
                started = true;
                collect_around(rdram, ctx, s, search);
            }
            const uint32_t best = flee_marker_for(rdram, search, x, z);
            if (best == room_markers::none) continue;
            const vaddr f = slot_field(b, board::flee_marker, c);
            // A bot that held -1 when the pass began must plan anew; one at -2 was already fleeing
            // and is not interrupted. For a bot inside several spheres, the last one that offers a
            // marker decides.
            if (read_s32(rdram, f) != had_marker) write_u32(rdram, slot_field(b, board::replan, c), 1);
            const vaddr m = read_u32(rdram, room_markers::table) + room_markers::record_size * best;
            // What is stored is the id byte from the marker's record, not its index in the table.
            write_u32(rdram, f, read_u8(rdram, m + room_marker::id));
        }
    }
    for (uint32_t c = 0; c < n; c++) {
        const vaddr f = slot_field(b, board::flee_marker, c);
        // A slot still at -2 got no marker in this pass, so it drops to -1; ids of 0 and up stay.
        if (read_s32(rdram, f) < 0) write_u32(rdram, f, U32(no_marker_id));
    }
    // Spheres last for one pass, so a lasting danger has to be added again each time.
    write_u8(rdram, b + board::sphere_count, 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(danger_flee_pass, 0x1508B3F8, 0),
};
} // namespace

extern const FunctionTable bot_flight_functions = functions;

} // namespace game
