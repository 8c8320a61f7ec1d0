// Move-step motion: route speeds and jumps, hops, approaches, and the
// vertical motion, speed, facing, drawing offset and turn rate of the
// current character.
#include "game/char_behaviours/move_motion.h"

#include <cmath>

#include "game/char_behaviours/move_control.h"
#include "game/kit.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;
using namespace move_motion;

namespace {

// Starts steps along routes, jumps, hops and approaches, and sets the vertical motion, speed,
// position and turn rates of the current character. The functions that start a step call
// move_step_begin first and then overwrite the timer, speed or mode they need, so that order must
// stay. Route distances come from two helpers that report a missing route, in which case the step
// runs on as it was begun. Travel time and step speed are linked by time = 2 x distance / speed,
// used one way for speeds and the other way for jumps.
constexpr uint8_t flight_step = 4;
constexpr uint8_t hop_step = 7;
constexpr uint8_t approach_step = 9;
constexpr uint16_t approach_time = 1000;
// The search counts down from this number, so it is one above the highest slot looked at.
constexpr uint32_t searched_from_all = character_data::searched_slots;
constexpr float raised_height = 1800.0f;


// The x and z offsets from c to route entry k; false when the route is not in memory.
bool offset_to_entry(uint8_t* rdram, vaddr c, uint32_t k, float& dx, float& dz) {
    // On failure dx and dz are left as the caller set them.
    const vaddr e = route_entry(rdram, c, k);
    if (e == 0) return false;
    const Vec3 p = route_position(rdram, e);
    dx = p.x - load(rdram, c, cr::pos[0]);
    dz = p.z - load(rdram, c, cr::pos[2]);
    return true;
}

// The horizontal distance from c to route entry k, or a negative value when
// the route is not in memory.
float distance_to_entry(uint8_t* rdram, vaddr c, uint32_t k) {
    float dx = 0.0f, dz = 0.0f;
    // A real distance is never below zero, so the sign alone tells callers that there is no route.
    return offset_to_entry(rdram, c, k, dx, dz) ? std::sqrt(dx * dx + dz * dz) : -1.0f;
}

// (r mod n) - n / 2 as a signed 16-bit number.
int16_t centred_draw(uint8_t* rdram, recomp_context* ctx, uint32_t n) {
    // n = 10 gives -5 to 4 and n = 5 gives -2 to 2. The subtraction wraps in unsigned arithmetic
    // and the cast restores the sign. n must not be 0.
    return static_cast<int16_t>(fn::rand_u32(rdram, ctx) % n - n / 2);
}

} // namespace

RECOMP_FUNC void move_op_route_speed(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t time = op(rdram, 1);
    if (time == 0) return;  // no speed covers a route leg in no time
    fn::move_step_begin(rdram, ctx);
    const vaddr c = current(rdram);
    const float d = distance_to_entry(rdram, c, load(rdram, c, cr::path_index) + 1u);
    // Covering 300 units with operand 1 at 60 gives a speed of 10.
    if (d >= 0.0f) store(rdram, c, chr::step_speed, 2.0f * d / static_cast<float>(time));
}

RECOMP_FUNC void move_op_route_arrive(uint8_t* rdram, recomp_context* ctx) {
    fn::move_step_begin(rdram, ctx);
    const vaddr c = current(rdram);
    float dx = 0.0f, dz = 0.0f;
    // Operand 1 is the entry number itself here, without the + 1 used for points. Adding the two
    // offsets avoids a square root but measures more than the straight line: 3 and 4 count as 7,
    // not 5.
    if (offset_to_entry(rdram, c, op(rdram, 1), dx, dz) && std::fabs(dx) + std::fabs(dz) < arrival_reach) {
        // A timer of 0 leaves the step no time to run, and the speed is cleared with it.
        store(rdram, c, cr::move_timer, 0);
        store(rdram, c, cr::speed, 0.0f);
    }
}

RECOMP_FUNC void move_op_route_jump(uint8_t* rdram, recomp_context* ctx) {
    fn::move_step_begin(rdram, ctx);
    const vaddr c = current(rdram);
    const uint8_t point = op(rdram, 1);
    // Stored before the route is checked, so the index changes even when no jump follows.
    store(rdram, c, cr::path_index, point);
    const float d = distance_to_entry(rdram, c, point + 1u), s = load(rdram, c, chr::step_speed);
    // Without a route or a speed there is no flight time to work out.
    if (d < 0.0f || s == 0.0f) return;
    // For 300 units at speed 20, t is 30; the timer becomes 3000 and, with gravity 2, the upward
    // speed is 30.
    float t = 2.0f * d / s;
    if (t < shortest_flight) {
        // Must use t before it is raised to the minimum. s * t equals twice the distance, so the
        // new speed depends on the distance and not on the old speed.
        store(rdram, c, chr::step_speed, s * t * read_f32(rdram, short_jump_speed_factor));
        t = shortest_flight;
    }
    store(rdram, c, cr::move_timer, static_cast<uint16_t>(trunc_w_s(t * 100.0f)));
    // Half of gravity times t is the launch speed for which rise and fall together take t.
    store(rdram, c, chr::vel_y, load(rdram, c, cr::gravity) * t * 0.5f);
    store(rdram, c, cr::move_mode, flight_step);
}

// Looks for a living character of the type in operand 0 and starts an approach to it. Slots are
// tried from high to low, so the highest match wins. Operand 1 = 0 limits the search to slots
// below the current one. Without a match no step is begun.
RECOMP_FUNC void move_op_approach_type(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t first = op(rdram, 1) != 0 ? searched_from_all : slot(rdram);
    const uint8_t type = op(rdram, 0);
    // The test comes before the decrement, so first = 3 visits 2, 1 and 0, and first = 0 visits
    // nothing, without the unsigned counter wrapping inside the loop.
    for (uint32_t s = first; s-- > 0;) {
        const vaddr k = character_of_slot(s);
        if (load(rdram, k, cr::type) != type || load(rdram, k, cr::life) == 0) continue;
        fn::move_step_begin(rdram, ctx);
        const vaddr c = current(rdram);
        store(rdram, c, cr::move_mode, approach_step);
        store(rdram, c, cr::target_slot, static_cast<uint8_t>(s));
        store(rdram, c, cr::move_timer, approach_time);
        return;
    }
}

RECOMP_FUNC void move_op_random_hop(uint8_t* rdram, recomp_context* ctx) {
    fn::move_step_begin(rdram, ctx);
    const vaddr c = current(rdram);
    // The upward speed is 55 to 74 and the forward speed below is 15 to 34, both whole numbers.
    store(rdram, c, chr::vel_y, static_cast<float>(fn::rand_u32(rdram, ctx) % 20) + 55.0f);
    store(rdram, c, cr::gravity, 2.0f);
    store(rdram, c, cr::heading_target, static_cast<uint16_t>(fn::rand_u32(rdram, ctx) % 65535));
    const float speed = static_cast<float>(fn::rand_u32(rdram, ctx) % 20 + 15);
    store(rdram, c, cr::speed, speed);
    // Both speed fields get the same draw, so they agree when the hop starts.
    store(rdram, c, chr::step_speed, speed);
    store(rdram, c, cr::move_mode, hop_step);
}

RECOMP_FUNC void move_op_set_vertical(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const uint8_t mode = op(rdram, 3);
    // Mode 1 sets only gravity, mode 2 only the vertical speed, and other modes set both. The
    // speed is split over operands 2 and 0 because operand 1 holds the signed gravity.
    if (mode != 1) store(rdram, c, chr::vel_y, static_cast<float>(static_cast<int16_t>(op_pair(rdram, 2, 0))));
    if (mode != 2) store(rdram, c, cr::gravity, static_cast<float>(static_cast<int8_t>(op(rdram, 1))));
}

RECOMP_FUNC void move_op_set_jump(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const float rise = op(rdram, 0);
    // Zero keeps the present value, here and for gravity, so this operation cannot set either to
    // 0. A nonzero operand 2 turns the rise into a fall: 40 becomes -40.
    if (rise != 0.0f) store(rdram, c, chr::vel_y, op(rdram, 2) != 0 ? -rise : rise);
    if (op(rdram, 1) != 0) store(rdram, c, cr::gravity, static_cast<float>(op(rdram, 1)));
    // Stored even when zero, unlike the two values above.
    store(rdram, c, cr::hop, static_cast<int8_t>(op(rdram, 3)));
}

RECOMP_FUNC void move_op_set_speed(uint8_t* rdram, recomp_context*) {
    store(rdram, current(rdram), cr::speed, static_cast<float>(op(rdram, 0)));
}

RECOMP_FUNC void move_op_jitter_or_min_speed(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const uint8_t minimum = op(rdram, 3);
    if (minimum != 0) {
        // Only raises the speed: a minimum of 20 lifts 12 to 20 and leaves 30 alone.
        if (load(rdram, c, cr::speed) < minimum) store(rdram, c, cr::speed, static_cast<float>(minimum));
        return;
    }
    const uint8_t range_x = op(rdram, 0), range_z = op(rdram, 1);
    if (range_x == 0 || range_z == 0) return;  // an empty range has no draw
    // Shifts are multiples of 3: a range of 10 moves x by -15 to 12. A range of 1 keeps an axis
    // still, whereas 0 would have cancelled the shift on both.
    store(rdram, c, cr::pos[0], load(rdram, c, cr::pos[0]) + 3.0f * centred_draw(rdram, ctx, range_x));
    store(rdram, c, cr::pos[2], load(rdram, c, cr::pos[2]) + 3.0f * centred_draw(rdram, ctx, range_z));
}

RECOMP_FUNC void move_op_face_yaw_target(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    // Yaw is not touched, unlike case 3 of func_1507AA48.
    store(rdram, c, cr::heading, load(rdram, c, cr::heading_target));
}

RECOMP_FUNC void move_op_raise(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    // Operand 3 chooses a fixed height over a relative one; otherwise operand 0 = 3 lifts the
    // character by 300.
    const float y = op(rdram, 3) != 0 ? raised_height : load(rdram, c, cr::pos[1]) + 100.0f * op(rdram, 0);
    store(rdram, c, cr::pos[1], y);
}

RECOMP_FUNC void move_op_set_draw_offset(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    // The bytes are sign-extended, so 0xF0 is stored as -16.
    store(rdram, c, cr::draw_offset, int16_t{static_cast<int8_t>(op(rdram, 0))});
    store(rdram, c, cr::sink_target, int16_t{static_cast<int8_t>(op(rdram, 1))});
}

RECOMP_FUNC void move_op_set_turn_rate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    uint8_t rate = op(rdram, 0);
    // This one operand value stands for the rate kept in the character's placement record; if that
    // address is not in memory the rate is 0.
    if (rate == placement_turn_rate) {
        const vaddr placed = load(rdram, c, cr::placement_rec) + placement_turn_rate_byte;
        rate = in_ram(placed, 1) ? read_u8(rdram, placed) : 0;
    }
    store(rdram, c, cr::turn_step_low, 0);
    // A rate of 10 with operand 2 at 4 gives 10 to 13; the sum wraps at 256.
    if (op(rdram, 2) != 0) rate = static_cast<uint8_t>(rate + fn::rand_u32(rdram, ctx) % op(rdram, 2));
    store(rdram, c, cr::turn_rate, rate);
    const uint8_t mode = op(rdram, 3), second = op(rdram, 1);
    // Mode 1 stops the face turn and mode 2 gives it operand 1 as its rate. In other modes it
    // copies the main rate if operand 1 is 0, and otherwise both face fields keep their values.
    if (mode != 1 && mode != 2 && second != 0) return;
    store(rdram, c, cr::face_turn_rate, mode == 1 ? uint8_t{0} : mode == 2 ? second : rate);
    store(rdram, c, cr::face_turn_step_low, 0);
}

// Four empty functions, so that each of their four table rows has a function of its own.
RECOMP_FUNC void move_op_nothing(uint8_t*, recomp_context*) {}
RECOMP_FUNC void move_op_nothing_b(uint8_t*, recomp_context*) {}
RECOMP_FUNC void move_op_nothing_c(uint8_t*, recomp_context*) {}
RECOMP_FUNC void move_op_nothing_d(uint8_t*, recomp_context*) {}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(move_op_route_speed, 0x15075884, 0),
    GAME_FUNC(move_op_route_arrive, 0x15075AAC, 0),
    GAME_FUNC(move_op_set_vertical, 0x15075C24, 0),
    GAME_FUNC(move_op_set_jump, 0x15075F6C, 0),
    GAME_FUNC(move_op_route_jump, 0x1507602C, 0),
    GAME_FUNC(move_op_set_turn_rate, 0x150763B0, 0),
    GAME_FUNC(move_op_raise, 0x1507659C, 0),
    GAME_FUNC(move_op_nothing, 0x15076600, 0),
    GAME_FUNC(move_op_nothing_b, 0x15076760, 0),
    GAME_FUNC(move_op_approach_type, 0x15076B94, 0),
    GAME_FUNC(move_op_face_yaw_target, 0x15076CB4, 0),
    GAME_FUNC(move_op_set_speed, 0x15076D04, 0),
    GAME_FUNC(move_op_nothing_c, 0x15076E48, 0),
    GAME_FUNC(move_op_random_hop, 0x15076E50, 0),
    GAME_FUNC(move_op_set_draw_offset, 0x15076F78, 0),
    GAME_FUNC(move_op_jitter_or_min_speed, 0x15076FA8, 0),
    GAME_FUNC(move_op_nothing_d, 0x1507735C, 0),
};
} // namespace

extern const FunctionTable move_motion_functions = functions;

} // namespace game
