// Facing, timed steps, following the player and waits for landing.
#include "game/char_behaviours/move_facing.h"

#include <algorithm>
#include <cstdlib>

#include "game/char_behaviours/move_control.h"
#include "game/characters/motion.h"
#include "game/kit.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;
using namespace move_facing;

namespace {

// Turns the current character, times its steps and makes it follow the player or wait, one script
// operation per function. Arguments come from the operand bytes of the running instruction, and
// results go into the character record or its player state. Angles are 16-bit with 0x10000 as a
// full turn, so sums and differences rely on wrapping at that size. Functions that start a step
// first change operands through set_op where needed, then call the shared step function, and store
// a mode or flag of their own after it so that theirs is the one that stands.
constexpr uint32_t turn_entry_size = 10;
constexpr uint8_t route_k11 = 11;
constexpr uint8_t step_k17 = 17;
constexpr uint16_t one_time_unit = 100;
constexpr uint16_t wait_mode_bits = 0x00FD;
constexpr float landed_height = 5.0f;
constexpr uint8_t max_step_speed = 250;
constexpr uint8_t follow_walk_limit = 16;
constexpr uint8_t follow_walk_time = 8;
constexpr uint16_t weapon_ready = 0x4000;

// Repeats the instruction after a time unit.
void repeat(uint8_t* rdram, vaddr c) {
    // The script pointer is already past this instruction while its handler runs, so going back
    // one instruction size makes the same one run again.
    store(rdram, c, cr::move_script, load(rdram, c, cr::move_script) - behaviour_frame::instruction_size);
    store(rdram, c, cr::move_timer, one_time_unit);
}

// The player's speed plus op2 (signed), truncated; below op1 it is op1,
// otherwise at most `ceiling`.
int32_t player_speed_from(uint8_t* rdram, int32_t ceiling) {
    // Operand 2 is a signed byte: with a player speed of 12.7 and operand 0xFE (-2) the sum is
    // 10.7, which truncates to 10.
    const float s = load(rdram, character_of_slot(0), cr::speed) + static_cast<int8_t>(op(rdram, 2));
    const int32_t v = trunc_w_s(s);
    // The floor is tested first and outranks the ceiling: with operand 1 at 200 and a ceiling of
    // 100, a speed of 150 gives 200.
    return v < op(rdram, 1) ? op(rdram, 1) : std::min(v, ceiling);
}

} // namespace

// Operand 2 picks how the facing is set, and operands 0 and 1 together form a 16-bit angle for the
// cases that need one. Cases 0, 1, 2, 4, 5 and 6 change only the target to turn towards, while 3,
// 7 and 8 write the heading at once. Other values change nothing.
RECOMP_FUNC void func_1507AA48(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const uint16_t v = op_pair(rdram, 0, 1), yaw = load(rdram, c, cr::heading);
    switch (op(rdram, 2)) {
    // The cast wraps at a full turn: heading 0xF000 plus 0x2000 gives 0x1000.
    case 0: store(rdram, c, cr::heading_target, static_cast<uint16_t>(yaw + v)); break;
    case 1: store(rdram, c, cr::heading_target, static_cast<uint16_t>(yaw - v)); break;
    case 2: store(rdram, c, cr::heading_target, v); break;
    // Heading and yaw both take the target, so no turn is left between the three.
    case 3: {
        const uint16_t target = load(rdram, c, cr::heading_target);
        store(rdram, c, cr::heading, target);
        store(rdram, c, cr::yaw, target);
        break;
    }
    case 4: {
        // Here operands 0 and 1 are two separate point numbers; the + 1 skips entry 0, which comes
        // before the points.
        const vaddr a = route_entry(rdram, c, op(rdram, 0) + 1u), b = route_entry(rdram, c, op(rdram, 1) + 1u);
        if (a == 0 || b == 0) break;
        const Vec3 pa = route_position(rdram, a), pb = route_position(rdram, b);
        const float angle = atan2_positive(rdram, ctx, pb.x - pa.x, pb.z - pa.z);
        const uint32_t w = float_to_unsigned(angle * read_f32(rdram, yaw_units_per_radian));
        // Operand 3 adds 256ths of a turn and 0x4000 adds a fixed quarter turn, so operand 3 = 64
        // makes half a turn in all.
        store(rdram, c, cr::heading_target, static_cast<uint16_t>(w + op(rdram, 3) * 256u + 0x4000u));
        break;
    }
    case 5: store(rdram, c, cr::heading_target, static_cast<uint16_t>(fn::rand_u32(rdram, ctx))); break;
    case 6: store(rdram, c, cr::heading_target, yaw); break;
    case 7: {
        const uint8_t t = load(rdram, c, cr::target_slot);
        // A slot number out of range means there is no target, and the heading stays as it was.
        if (t >= character_data::slot_count) break;
        store(rdram, c, cr::heading, static_cast<uint16_t>(load(rdram, character_of_slot(t), cr::yaw) + v));
        break;
    }
    case 8: store(rdram, c, cr::heading, load(rdram, c, cr::yaw)); break;
    default: break;
    }
}

RECOMP_FUNC void move_op_yaw_from_base(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    store(rdram, c, cr::heading, load(rdram, c, cr::yaw));
}

// Aims at the route point after the current index, and starts a turning move only when the turn is
// large enough. The new target is stored in either case, so a small turn still has its goal but no
// move of its own.
RECOMP_FUNC void move_op_face_route_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram), e = route_entry(rdram, c, load(rdram, c, cr::path_index) + 1u);
    if (e == 0) return;
    const Vec3 p = route_position(rdram, e);
    const uint16_t target = yaw_from_delta(rdram, ctx, p.x - load(rdram, c, cr::pos[0]), load(rdram, c, cr::pos[2]) - p.z);
    store(rdram, c, cr::heading_target, target);
    const int32_t entry = int32_t{op(rdram, 0)} - 1;
    // Keeps the turn in 256ths of a circle, then folds it to its size without direction. Target
    // 0x1000 and heading 0xF000 give 0x20, and the reverse gives 0xE0, which negates to 0x20. The
    // result is 0 to 128.
    uint8_t a = static_cast<uint8_t>((target - load(rdram, c, cr::heading)) >> 8);
    if ((a & 0x80) != 0) a = static_cast<uint8_t>(-a);
    // The first byte of the table row is the largest turn made without a move; a turn equal to it
    // still starts none.
    if (a <= read_u8(rdram, motion_data::turn_move_table + static_cast<uint32_t>(entry * int32_t{turn_entry_size}))) return;
    store(rdram, c, cr::turning_rate, op(rdram, 1));
    fn::char_start_move(rdram, ctx, into(c), uint32_t{a}, static_cast<uint32_t>(entry));
}

// Spreads the turn from yaw to target over operand 0 steps and stores the share as a whole byte
// and a byte of 256ths. For target 0x1000, yaw 0xF000 and 3 steps, the difference 0xE000 folds to
// 0x2000, a third is 0x0AAA, and the fields get 0x0A and 0xAA. Only the size is kept, not the
// direction.
RECOMP_FUNC void move_op_turn_rate_for(uint8_t* rdram, recomp_context*) {
    const uint8_t steps = op(rdram, 0);
    if (steps == 0) return;  // no steps to spread the turn over
    const vaddr c = current(rdram);
    int32_t d = std::abs(int32_t{load(rdram, c, cr::heading_target)} - int32_t{load(rdram, c, cr::yaw)});
    if (d >= 0x8001) d = 0x10000 - d;
    gpr lo = 0, hi = 0;
    DIV(d, steps, &lo, &hi);
    const uint32_t r = U32(lo);
    store(rdram, c, cr::face_turn_rate, static_cast<uint8_t>(r >> 8));
    store(rdram, c, cr::face_turn_step_low, static_cast<uint8_t>(r));
}

RECOMP_FUNC void move_op_set_turn_rates(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    store(rdram, c, cr::turn_rate, op(rdram, 0));
    store(rdram, c, cr::face_turn_rate, op(rdram, 0));
    store(rdram, c, cr::turn_step_low, op(rdram, 1));
    store(rdram, c, cr::face_turn_step_low, op(rdram, 1));
}

RECOMP_FUNC void move_op_route_step_k11(uint8_t* rdram, recomp_context* ctx) {
    fn::move_route_step_begin(rdram, ctx);
    store(rdram, current(rdram), cr::move_mode, route_k11);
}

RECOMP_FUNC void move_op_step_k17(uint8_t* rdram, recomp_context* ctx) {
    fn::move_step_begin(rdram, ctx);
    store(rdram, current(rdram), cr::move_mode, step_k17);
}

RECOMP_FUNC void move_op_step_k1_random(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t choices = op(rdram, 1);
    if (choices == 0) return;  // nothing to choose from
    // With operand 3 at 5 and operand 1 at 3, the step runs with 5, 6 or 7.
    set_op(rdram, 3, static_cast<uint8_t>(op(rdram, 3) + fn::rand_u32(rdram, ctx) % choices));
    fn::move_op_step_k1(rdram, ctx);
}

RECOMP_FUNC void move_op_wait(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    store(rdram, c, cr::move_mode, 0);
    // The largest operand gives 25500, which fits the 16-bit timer.
    store(rdram, c, cr::move_timer, static_cast<uint16_t>(one_time_unit * op(rdram, 0)));
    // Keeps the low flag byte except bit 1 and clears the high byte; this comes before the flags
    // are applied, so the call works on the reduced set.
    store(rdram, c, cr::move_flags, static_cast<uint16_t>(load(rdram, c, cr::move_flags) & wait_mode_bits));
    fn::move_step_flags_apply(rdram, ctx);
}

RECOMP_FUNC void move_op_step_player_speed(uint8_t* rdram, recomp_context* ctx) {
    // The result is never negative and at most 255, so it fits the operand byte.
    set_op(rdram, 2, static_cast<uint8_t>(player_speed_from(rdram, max_step_speed)));
    fn::move_step_begin(rdram, ctx);
}

RECOMP_FUNC void move_op_speed_from_player(uint8_t* rdram, recomp_context*) {
    const int32_t v = player_speed_from(rdram, op(rdram, 0));
    // A whole speed of 1 is replaced by 0.5; a speed of 0 stays 0.
    store(rdram, current(rdram), chr::step_speed, v == 1 ? 0.5f : static_cast<float>(v));
}

RECOMP_FUNC void move_op_follow_player(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram), p = character_of_slot(0);
    const float step_speed = load(rdram, p, chr::step_speed);
    // With no owner on slot 0, or a player that is too slow, following ends and the character
    // changes to the move named by operand 1.
    if (load(rdram, p, cr::owner) == 0 || step_speed < follow_min_step_speed) {
        const uint8_t key = op(rdram, 1);
        store(rdram, c, chr::move_key, key);
        const vaddr move = U32(fn::char_type_find_move(rdram, ctx, 0u, uint32_t{key}));
        // Set one instruction before the move, so that advancing by one instruction lands on its
        // start.
        store(rdram, c, chr::move_pos, move - behaviour_frame::instruction_size);
        return;
    }
    const vaddr ps = own_player_state(rdram, p);
    if (ps == 0) return;  // a player without its state has no heading to follow
    store(rdram, c, cr::heading_target, load(rdram, ps, ps::heading));
    const float s = load(rdram, ps, ps::byte_4a) != 0 ? step_speed : step_speed * read_f32(rdram, follow_speed_factor);
    const int16_t v = static_cast<int16_t>(trunc_w_s(s));
    // At 16 or below, operand 3 goes up by one and the step time becomes 8; from 17 on both
    // operands stay as written.
    if (v <= follow_walk_limit) {
        set_op(rdram, 3, static_cast<uint8_t>(op(rdram, 3) + 1));
        set_op(rdram, 0, follow_walk_time);
    }
    set_op(rdram, 2, static_cast<uint8_t>(v));
    fn::move_op_step_k3(rdram, ctx);
    // Added after the step call, so nothing that call does to the flags can remove it.
    store(rdram, c, cr::state_flags, load(rdram, c, cr::state_flags) | following);
}

RECOMP_FUNC void move_op_set_time_scale(uint8_t* rdram, recomp_context*) {
    store(rdram, current(rdram), cr::anim_speed, read_f32(rdram, time_scale_table + 4u * op(rdram, 0)));
}

RECOMP_FUNC void move_op_wait_landed_5(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    // A height of exactly 5 counts as landed. Once landed nothing is stored, and the script goes
    // on.
    if (load(rdram, c, chr::control_lock) != 0 || load(rdram, c, chr::height_above_floor) > landed_height) repeat(rdram, c);
}

RECOMP_FUNC void move_op_wait_ground_weapon(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram), ps = own_player_state(rdram, c);
    if (ps == 0) return;  // a player's wait only
    if (load(rdram, c, chr::control_lock) != 0 || load(rdram, c, chr::height_above_floor) != 0.0f) {
        repeat(rdram, c);
        return;
    }
    // Operand 0 = 1 acts when no weapon is held and 0 acts when one is; larger values act in both
    // cases.
    const uint8_t ready = op(rdram, 0) ^ (load(rdram, ps, ps::held_weapon) != 0 ? 1 : 0);
    if (ready != 0) {
        store(rdram, ps, ps::flags_8c, static_cast<uint16_t>(load(rdram, ps, ps::flags_8c) | weapon_ready));
        store(rdram, ps, ps::byte_8f, 0);
    }
    // Reached in both cases without moving the script pointer back, so the wait ends after one
    // more time unit.
    store(rdram, c, cr::move_timer, one_time_unit);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(move_op_face_route_point, 0x15077F64, 0),
    GAME_FUNC(move_op_route_step_k11, 0x150779A8, 0),
    GAME_FUNC(move_op_step_player_speed, 0x15079880, 0),
    GAME_FUNC(move_op_set_time_scale, 0x15079F24, 0),
    GAME_FUNC(move_op_follow_player, 0x15079FBC, 0),
    GAME_FUNC(move_op_speed_from_player, 0x1507A164, 0),
    GAME_FUNC(move_op_wait, 0x1507A210, 0),
    GAME_FUNC(move_op_step_k1_random, 0x1507A2A4, 0),
    GAME_FUNC(func_1507AA48, 0x1507AA48, 0),
    GAME_FUNC(move_op_set_turn_rates, 0x1507ACE0, 0),
    GAME_FUNC(move_op_turn_rate_for, 0x1507ADE0, 0),
    GAME_FUNC(move_op_yaw_from_base, 0x1507B040, 0),
    GAME_FUNC(move_op_wait_ground_weapon, 0x1507B630, 0),
    GAME_FUNC(move_op_wait_landed_5, 0x1507B6E0, 0),
    GAME_FUNC(move_op_step_k17, 0x1507B7BC, 0),
};
} // namespace

// A const object is local to its file by default in C++; extern makes the table visible to others.
extern const FunctionTable move_facing_functions = functions;

} // namespace game
