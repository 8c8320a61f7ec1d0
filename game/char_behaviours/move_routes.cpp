// Routes and room markers of the move scripts.
#include "game/char_behaviours/move_routes.h"

#include <algorithm>
#include <cmath>

#include "game/char_behaviours/move_control.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/scripting/room_markers.h"
#include "game/kit.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;
using namespace move_routes;

// Moves the current character along routes and between room markers, and rewrites route points
// while the script runs. A route's entry 0 comes before its points, so point i is entry i + 1, and
// an entry address of 0 means there is nothing to read or write. The marker step picks the next
// marker through next_marker, shifts it sideways by a random amount and writes it into entry 1
// with the path index at 0, so later route steps head for it. Coordinates are stored as signed
// 16-bit whole numbers.
GAME_MOVE_ROUTE_WRITERS(GAME_FIELD_WRITER_DEFINE)

namespace {

constexpr uint8_t none = room_markers::none;
// The best draw so far starts here, so a link is chosen only if its draw is below 10.
constexpr float roam_draw_start = 10.0f;
// Closer than this there is no usable direction, and the division by the distance is skipped.
constexpr float scatter_min_distance = 1.0f;
constexpr uint32_t scatter_reach = 500;
constexpr int32_t scatter_half = 250;

// Marker bytes of the character record.
constexpr RecordField<uint8_t> marker_current = cr::creation_marks[0];
// A marker byte of 255 means that no marker is set.
constexpr RecordField<uint8_t> marker_previous = cr::creation_marks[1];
constexpr RecordField<uint8_t> marker_goal = cr::creation_marks[2];
constexpr RecordField<uint8_t> marker_avoid = cr::creation_marks[3];
constexpr RecordField<uint16_t> marker_route_word{0x216};

int16_t whole16(float v) { return static_cast<int16_t>(trunc_w_s(v)); }

// Writes x, y and z into a route entry, truncated.
void write_entry(uint8_t* rdram, vaddr entry, float x, float y, float z) {
    // The cast through a signed value keeps negative coordinates intact. The entry's fourth
    // halfword is not written.
    write_u16(rdram, entry, static_cast<uint16_t>(whole16(x)));
    write_u16(rdram, entry + 2, static_cast<uint16_t>(whole16(y)));
    write_u16(rdram, entry + 4, static_cast<uint16_t>(whole16(z)));
}

void set_goal_flag(uint8_t* rdram, vaddr c, bool on) {
    const uint32_t f = load(rdram, c, chr::state_flags_25c);
    // Changes this one flag and keeps the others.
    store(rdram, c, chr::state_flags_25c, on ? f | move_control::at_goal_flag : f & ~move_control::at_goal_flag);
}

// A roaming step: the neighbour of the current marker with the smallest
// draw, leaving out the one just come from; none gives 255.
uint8_t roam_neighbour(uint8_t* rdram, recomp_context* ctx, uint8_t from, uint8_t previous) {
    const vaddr record = read_u32(rdram, room_markers::table) + room_markers::record_size * from;
    // A record outside memory ends the search as if there were no neighbour.
    if (!in_ram(record, room_markers::record_size)) return none;
    float best = roam_draw_start;
    uint8_t m = none;
    for (uint32_t i = 0; i < room_marker::link_slots; i++) {
        const uint8_t n = read_u8(rdram, record + room_marker::links + i);
        // Leaving out the previous marker stops the character from going straight back while
        // another link exists.
        if (n == none || n == previous) continue;
        const float r = fn::rand_unit(rdram, ctx);
        // Taking the smallest of separate draws gives each link the same chance without counting
        // them first. On a tie the earlier link stays.
        if (r < best) {
            best = r;
            m = n;
        }
    }
    return m;
}

// Chooses the marker to go to, or 255 for none. Without a current marker, a roaming character
// returns to its previous one, and otherwise the route is searched from its position. With a
// current marker, roaming takes a random neighbour, and the goal search starts from that marker.
uint8_t next_marker(uint8_t* rdram, recomp_context* ctx, vaddr c, bool roaming) {
    const uint8_t now = load(rdram, c, marker_current), previous = load(rdram, c, marker_previous);
    int32_t goals = load(rdram, c, marker_goal) != none ? 1 : 0;
    int32_t avoids = load(rdram, c, marker_avoid) != none ? 1 : 0;
    // The goal and avoid bytes in the record serve as lists of one element; a count of 0 makes a
    // list empty.
    const vaddr goal_list = c + marker_goal.offset, avoid_list = c + marker_avoid.offset;
    if (now == none) {
        uint8_t m = none;
        if (roaming) {
            m = previous;
            // A roaming character with no marker at all searches without goal or avoid marker.
            if (previous == none) goals = avoids = 0;
        }
        if (m != none) return m;
        StackFrame frame(rdram, ctx, 0x28);
        return static_cast<uint8_t>(fn::marker_route_step(rdram, ctx, load(rdram, c, cr::pos[0]),
                                                          load(rdram, c, cr::pos[1]), load(rdram, c, cr::pos[2]),
                                                          static_cast<uint32_t>(goals), static_cast<uint32_t>(avoids),
                                                          ptr(goal_list), ptr(avoid_list)));
    }
    if (roaming) {
        const uint8_t m = roam_neighbour(rdram, ctx, now, previous);
        if (m != none) return m;
        // The caller clears this flag before the call, so setting it here lasts.
        set_goal_flag(rdram, c, true);  // a dead end: turn back
        return previous;
    }
    StackFrame frame(rdram, ctx, 0x20);
    return static_cast<uint8_t>(fn::marker_route_find(rdram, ctx, uint32_t{now}, static_cast<uint32_t>(goals),
                                                      static_cast<uint32_t>(avoids), ptr(goal_list), ptr(avoid_list)));
}

} // namespace

RECOMP_FUNC void move_op_marker_route_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const bool roaming = op(rdram, 0) == roam;
    if (!roaming) {
        // Also true when both bytes are 255, so a character with neither goal nor current marker
        // counts as arrived.
        if (load(rdram, c, marker_goal) == load(rdram, c, marker_current)) {
            store(rdram, c, marker_route_word, 0);
            set_goal_flag(rdram, c, true);
            return;
        }
        if (load(rdram, c, marker_goal) == none) store(rdram, c, marker_route_word, 0);
    }
    // Must come before next_marker, which may set the flag again at a dead end.
    set_goal_flag(rdram, c, false);
    // The destination goes into entry 1, so the route needs at least two entries.
    if (route_count(rdram, c) <= 1) return;
    const uint8_t m = next_marker(rdram, ctx, c, roaming);
    if (m == none) return;
    store(rdram, c, cr::path_index, 0);
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr out = frame.at(0x18);
    // A result of 0 means the marker has no position; current and previous marker then stay as
    // they were.
    if (U32(fn::room_marker_position(rdram, ctx, uint32_t{m}, into(out), into(out + 4), into(out + 8))) == 0) return;
    Vec3 p = read_vec3(rdram, out);
    store(rdram, c, marker_route_word, static_cast<uint16_t>(read_u32(rdram, room_markers::result_distance)));
    // The old marker must be saved before it is replaced: with current 4 and new marker 7,
    // previous becomes 4.
    store(rdram, c, marker_previous, load(rdram, c, marker_current));
    store(rdram, c, marker_current, m);
    const float spread = read_u8(rdram, read_u32(rdram, room_markers::table) + room_markers::record_size * m +
                                            room_marker::radius);
    const float dx = p.x - load(rdram, c, cr::pos[0]), dz = p.z - load(rdram, c, cr::pos[2]);
    const float d = std::sqrt(dx * dx + dz * dz);
    if (d > scatter_min_distance) {
        // Shifts the target at right angles to the line of approach. For dx 30, dz 40, radius 10
        // and a draw of 0.5, k is 0.2, so x falls by 8 and z rises by 6, a shift of 10.
        const float k = fn::rand_unit(rdram, ctx) * (2.0f * spread) / d;
        p.x -= dz * k;
        p.z += dx * k;
    }
    const vaddr entry = route_entry(rdram, c, 1);
    if (entry != 0) write_entry(rdram, entry, p.x, p.y, p.z);
}

RECOMP_FUNC void move_op_route_point_next(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const int32_t n = static_cast<int32_t>(route_points(rdram, c));
    if (n == 0) return;  // no points to step through
    // Adding n before the remainder lets a backward step wrap: of 5 points, index 0 with step -1
    // gives 4.
    int32_t p = (load(rdram, c, cr::path_index) + load(rdram, c, cr::path_step) + n) % n;
    // After a wrap forward the index restarts at the lowest allowed point, not at 0.
    if (p < load(rdram, c, cr::path_lowest)) p = load(rdram, c, cr::path_lowest);
    store(rdram, c, cr::path_index, static_cast<uint8_t>(p));
}

RECOMP_FUNC void move_op_place_at_route_point(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    // The new index stays even if the route turns out not to be in memory.
    if (op(rdram, 0) != keep_point) store(rdram, c, cr::path_index, op(rdram, 0));
    const vaddr entry = route_entry(rdram, c, load(rdram, c, cr::path_index) + 1u);
    if (entry == 0) return;
    for (uint32_t a = 0; a < 3; a++) {
        store(rdram, c, cr::pos[a], static_cast<float>(static_cast<int16_t>(read_u16(rdram, entry + 2 * a))));
    }
}

RECOMP_FUNC void move_op_route_offset(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    switch (op(rdram, 0)) {
    case 0: store(rdram, c, cr::path_step, static_cast<int8_t>(op(rdram, 1))); break;
    case 1: store(rdram, c, cr::path_step, static_cast<int8_t>(-load(rdram, c, cr::path_step))); break;
    case 2: {
        // The count includes entry 0, so the number of points is one less.
        const int32_t n = op(rdram, 2) != 0 ? op(rdram, 2) : route_count(rdram, c) - 1;
        const int8_t step = static_cast<int8_t>(-load(rdram, c, cr::path_step));
        store(rdram, c, cr::path_step, step);
        // Moves on in the reversed direction by the step plus operand 3. With index 1, step 1,
        // operand 3 at 1 and 6 points, the step becomes -1 and p is -1, which wraps to 5.
        int32_t p = load(rdram, c, cr::path_index) + step + (step > 0 ? op(rdram, 3) : -op(rdram, 3));
        if (p >= n) p -= n;
        else if (p < 0) p += n;
        store(rdram, c, cr::path_index, static_cast<uint8_t>(p));
        break;
    }
    default: break;
    }
}

RECOMP_FUNC void move_op_set_route_coord(uint8_t* rdram, recomp_context*) {
    const uint8_t field = op(rdram, 1);
    if (field > 3) return;  // a point has four halfwords
    const vaddr entry = route_entry(rdram, current(rdram), op(rdram, 0) + 1u);
    if (entry != 0) write_u16(rdram, entry + 2 * field, op_pair(rdram, 2, 3));
}

RECOMP_FUNC void move_op_route_point_near_target(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram), t = target_record(rdram, c);
    const uint8_t o0 = op(rdram, 0), o3 = op(rdram, 3);
    // Each offset is a signed 12-bit number in units of 8, with its low four bits in one half of
    // operand 3. Operand 1 = 1, operand 2 = 0xFF and operand 3 = 0x25 give 144 and -88.
    const float a = static_cast<float>((static_cast<int8_t>(op(rdram, 1)) * 16 + (o3 >> 4)) * 8);
    const float b = static_cast<float>((static_cast<int8_t>(op(rdram, 2)) * 16 + (o3 & 0x0F)) * 8);
    float s = 0.0f, co = 1.0f;
    // The top two bits of operand 0 choose the axes for the offsets: 0 turns them with the
    // target's yaw, 1 keeps the world axes, and 2 or 3 use the line between target and character.
    // The low six bits are the point number.
    switch (o0 >> 6) {
    case 0: {
        const uint32_t angle = ((load(rdram, t, chr::yaw_base) >> 8) - 64u) & 0xFF;
        s = fn::byte_angle_sinf(rdram, ctx, angle);
        co = fn::byte_angle_cosf(rdram, ctx, angle);
        break;
    }
    case 1: break;
    default: {
        const float w = atan2_positive(rdram, ctx, load(rdram, c, cr::pos[0]) - load(rdram, t, cr::pos[0]),
                                       load(rdram, c, cr::pos[2]) - load(rdram, t, cr::pos[2]));
        s = fn::sinf(rdram, ctx, w);
        co = fn::cosf(rdram, ctx, w);
        break;
    }
    }
    const vaddr entry = route_entry(rdram, c, (o0 & 0x3Fu) + 1u);
    if (entry == 0) return;
    // Rotates the offsets around the target. With the world axes, a is simply added to x and b to
    // z. The height is the target's own.
    write_entry(rdram, entry, load(rdram, t, cr::pos[0]) + (a * co + b * s), load(rdram, t, cr::pos[1]),
                load(rdram, t, cr::pos[2]) + (b * co - a * s));
}

RECOMP_FUNC void move_op_route_point_near_player(uint8_t* rdram, recomp_context* ctx) {
    const vaddr player = character_of_slot(0);
    int32_t px = whole16(load(rdram, player, cr::pos[0])), pz = whole16(load(rdram, player, cr::pos[2]));
    // If either coordinate is too far out, both become 0 and the point is placed around the
    // origin.
    if (std::abs(px) > player_centre_limit || std::abs(pz) > player_centre_limit) px = pz = 0;
    const uint32_t yaw = fn::rand_u32(rdram, ctx) & 0xFFFF;
    const Vec3 d = yaw_vector(rdram, ctx, yaw, near_player_reach, 0.0f);
    const vaddr entry = route_entry(rdram, current(rdram), op(rdram, 0) + 1u);
    if (entry == 0) return;
    const auto place = [](float v) {
        // Keeps the point within the limit on each axis, even when the player stands near the
        // edge.
        return static_cast<uint16_t>(std::clamp<int32_t>(whole16(v), -near_player_limit, near_player_limit));
    };
    write_u16(rdram, entry, place(static_cast<float>(px) + d.x));
    // The height halfword between x and z keeps its value.
    write_u16(rdram, entry + 4, place(static_cast<float>(pz) + d.z));
}

RECOMP_FUNC void move_op_become_type_3a(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    if (op(rdram, 2) != 0) {
        // The type is cleared to 255 without moving the character.
        store(rdram, c, cr::type, 255);
        return;
    }
    store(rdram, c, cr::type, scattered_type);
    const vaddr base = route_entry(rdram, c, 0);
    if (base == 0) return;
    const Vec3 b = route_position(rdram, base);
    // The draw is made signed before the subtraction, giving -250 to 249.
    const auto scatter = [&] { return static_cast<float>(static_cast<int32_t>(fn::rand_u32(rdram, ctx) % scatter_reach) - scatter_half); };
    // Two separate statements fix the order of the draws, x before z.
    const float dx = scatter();
    const float dz = scatter();
    store(rdram, c, cr::pos[0], b.x + dx);
    store(rdram, c, cr::pos[2], b.z + dz);
}

RECOMP_FUNC void move_op_set_placement_word(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const vaddr at = read_u32(rdram, placement_timers) + 2 * load(rdram, c, cr::placement);
    // The table holds one halfword per placement number; an address outside memory is skipped.
    if (in_ram(at, 2)) write_u16(rdram, at, op_pair(rdram, 0, 1));
}

namespace {
// The first list is the one expanded into functions at the top, so its functions and rows stay in
// step.
const GameFunction functions[] = {
    GAME_MOVE_ROUTE_WRITERS(GAME_FIELD_WRITER_ROW)
    GAME_MOVE_ROUTES(GAME_MOVE_OP_ROW)
};
} // namespace

extern const FunctionTable move_route_functions = functions;

} // namespace game
