// Move branches: the condition test, distance tests and state tests.
#include "game/char_behaviours/move_branches.h"

#include <cmath>
#include <cstdlib>

#include "game/kit.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;
using namespace move_branches;

namespace {

// Decides whether the current character's move script branches. A handler reads its operand bytes
// with op(), tests fields of the current character, its target or the character in slot 0, and
// passes the outcome to jump_if, or to switch_move in two of the handlers; a failed test returns
// without jumping. The general comparisons run through func_15078A60, which checks the slot and
// lets condition compare a value fetched by selected_value with an operand. Operand bytes are
// shared state: flipped and move_op_if_current_point_near rewrite them before they are read again.
constexpr uint32_t player_class = 1;
// As operand 3 of move_op_if_target_distance, 255 asks for the character's own reach, so the
// largest literal limit there is 254 * 8 = 2032.
constexpr uint8_t look_range_marker = 255;
constexpr RecordField<uint8_t> trigger_b{0x075};
constexpr RecordField<uint8_t> ps_byte_84{0x084};
constexpr RecordField<float> anim_time{0x008};  // of an AnimState

// Distance operands count in steps of 8 units: 10 stands for 80.0 and a byte can reach 2040.0.
float r8(uint8_t b) { return 8.0f * b; }

// Sense of the compare kind: 0 jumps when the condition holds, 1 when it
// does not, others never.
bool sensed(bool holds, uint8_t sense) { return sense == 0 ? holds : sense == 1 ? !holds : false; }

// Sense of the flip kind: operand byte i becomes itself XOR the condition,
// and the script jumps when that is not 0 (2 and above always jump).
bool flipped(uint8_t* rdram, bool holds, uint32_t i) {
    // Operand 0 jumps on a true condition (0 ^ 1 = 1) and operand 1 on a false one (1 ^ 1 = 0).
    // The result is written back, so a later read of the byte sees the flipped value.
    const uint8_t v = static_cast<uint8_t>(op(rdram, i) ^ (holds ? 1 : 0));
    set_op(rdram, i, v);
    return v != 0;
}

// `operand` is the index of the byte holding the destination, not the destination itself. Most
// handlers keep it in byte 0; those that need byte 0 for something else pass 1 or 3.
void jump_if(uint8_t* rdram, recomp_context* ctx, bool holds, uint32_t operand = 0) {
    if (holds) jump(rdram, ctx, op(rdram, operand));
}

vaddr player() { return character_of_slot(0); }

// The player's PlayerState field, or 0 without one.
template <typename T>
int32_t player_state_value(uint8_t* rdram, vaddr c, RecordField<T> f) {
    // A missing player state reads as 0, so a script that compares with 0 also matches a character
    // without one.
    const vaddr ps = own_player_state(rdram, c);
    return ps != 0 ? static_cast<int32_t>(load(rdram, ps, f)) : 0;
}

// The angle between c's facing and the line from the current character to c.
int32_t facing_offset(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    const vaddr cur = current(rdram);
    const float w = atan2_positive(rdram, ctx, load(rdram, c, cr::pos[0]) - load(rdram, cur, cr::pos[0]),
                                   load(rdram, c, cr::pos[2]) - load(rdram, cur, cr::pos[2]));
    const uint32_t a = float_to_unsigned(w * read_f32(rdram, byte_angle_factor));
    // The high byte of the yaw, less a quarter turn (64), is taken from the bearing and wrapped to
    // a byte. A bearing of 10 and a yaw byte of 80 give 10 - 16 = -6, which wraps to 250.
    const uint32_t d = (a - ((load(rdram, c, chr::yaw_base) >> 8) - 64u)) & 0xFF;
    // Folds the circle so that left and right count alike: 250 becomes 6, and the result stays
    // within 0 to 128.
    return static_cast<int32_t>(d > 128 ? 256 - d : d);
}

// Brings every selectable value to a signed integer for condition. Floats lose their fraction, so
// a speed of 3.9 compares as 3. Most selectors read c, but some read slot 0, a global byte or the
// current character's target whatever c is.
int32_t selected_value(uint8_t* rdram, recomp_context* ctx, vaddr c, uint8_t selector) {
    const vaddr cur = current(rdram);
    switch (selector) {
    case 0: return trunc_w_s(load(rdram, c, cr::speed));
    case 1: return static_cast<int32_t>(load(rdram, c, chr::held_value));
    case 2: return load(rdram, c, chr::aux_word);
    case 3: return static_cast<int32_t>(load(rdram, c, cr::type_word));
    case 4: return trunc_w_s(load(rdram, c, cr::pos[1]));
    case 5: return trunc_w_s(load(rdram, c, chr::step_speed));
    case 6: return facing_offset(rdram, ctx, c);
    case 7: return load(rdram, c, cr::link);
    case 8: return load(rdram, c, chr::busy);
    case 9: {
        // Yields 2 or 0 and never 1, so a script has to compare with 2 to find this state.
        const vaddr ps = own_player_state(rdram, c);
        return ps != 0 && load(rdram, ps, ps::pstate_08) != 0 && load(rdram, ps, ps::idle_set) != 0 ? 2 : 0;
    }
    case 10: return trunc_w_s(load(rdram, c, chr::height_above_floor));
    case 11: return player_state_value(rdram, player(), ps::held_weapon);
    case 12: return player_state_value(rdram, player(), ps::weapon_mode);
    case 13: return load(rdram, player(), cr::bounce_flag);
    case 14: return read_u8(rdram, selector_14_byte);
    // The target is that of the current character, not of c; the two differ when the player test
    // runs for another character.
    case 15: return load(rdram, target_record(rdram, cur), cr::type);
    case 16: return load(rdram, c, chr::health);
    case 17: return load(rdram, target_record(rdram, cur), chr::move_key);
    default: return load(rdram, c, chr::control_lock);
    }
}

bool condition(uint8_t* rdram, recomp_context* ctx, uint32_t slot) {
    // Operand 2 selects the value, operand 1 the comparison and operand 3 the reference. The
    // reference is an unsigned byte, so a negative value is below each possible reference.
    const uint8_t selector = op(rdram, 2);
    if (selector >= selectors) return false;  // no value to compare
    const int32_t v = selected_value(rdram, ctx, character_of_slot(slot), selector);
    const int32_t ref = op(rdram, 3);
    switch (op(rdram, 1)) {
    case 0: return v == ref;
    case 1: return v != ref;
    case 2: return v < ref;
    case 3: return v > ref;
    case 4: return v <= ref;
    case 5: return v >= ref;
    // An unknown comparison counts as not met, so the script simply runs on.
    default: return false;
    }
}

// Goes through func_15078A60 and not straight to condition, so the slot check there covers these
// callers too.
bool condition_call(uint8_t* rdram, recomp_context* ctx, uint32_t slot) {
    return U32(fn::func_15078A60(rdram, ctx, slot)) != 0;
}

// Height is left out: dx 30 and dz 40 give 50 however far above or below the point lies.
float horizontal_to(uint8_t* rdram, vaddr c, const Vec3& p) {
    const float dx = p.x - load(rdram, c, cr::pos[0]), dz = p.z - load(rdram, c, cr::pos[2]);
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace

RECOMP_FUNC void func_15078A60(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    // The slot is checked first because condition turns it into a record address; a slot out of
    // range answers 0.
    ctx->r2 = slot < character_data::slot_count && condition(rdram, ctx, slot) ? 1 : 0;
}

RECOMP_FUNC void pad_buttons(uint8_t* rdram, recomp_context* ctx) {
    // The pad number indexes the records directly, so callers must pass one that has a record.
    ctx->r2 = read_u16(rdram, pad_records + pad_record_size * U32(ctx->r4));
}

RECOMP_FUNC void move_op_if_player_test(uint8_t* rdram, recomp_context* ctx) {
    jump_if(rdram, ctx, condition_call(rdram, ctx, 0));
}
RECOMP_FUNC void move_op_switch_if_player_test(uint8_t* rdram, recomp_context* ctx) {
    // Operand 0 is a move key here, not a jump destination; operands 1 to 3 keep their meaning
    // from condition.
    if (condition_call(rdram, ctx, 0)) switch_move(rdram, ctx, op(rdram, 0));
}
RECOMP_FUNC void move_op_if_self_test(uint8_t* rdram, recomp_context* ctx) {
    jump_if(rdram, ctx, condition_call(rdram, ctx, slot(rdram)));
}
RECOMP_FUNC void move_op_switch_if_self_test(uint8_t* rdram, recomp_context* ctx) {
    if (condition_call(rdram, ctx, slot(rdram))) switch_move(rdram, ctx, op(rdram, 0));
}

RECOMP_FUNC void move_op_if_near_player_or_target(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    // A nonzero operand 2 picks the character's target; 0 picks slot 0.
    const uint32_t s = op(rdram, 2) != 0 ? load(rdram, c, cr::target_slot) : 0;
    const vaddr k = character_of_slot(s);
    // A character is at distance 0 from itself and would pass nearly any limit, so it is ruled out
    // first.
    if (s == slot(rdram)) return;
    if (load(rdram, k, chr::class_word) == player_class && load(rdram, k, chr::owner_slot) != 0) return;
    jump_if(rdram, ctx, distance_xz(rdram, ctx, c, k) < r8(op(rdram, 3)));
}

RECOMP_FUNC void move_op_if_anyone_near(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    for (uint32_t s = 0; s < character_data::searched_slots; s++) {
        const vaddr k = character_of_slot(s);
        // A class word of 0 marks a slot to pass over; the character's own slot would otherwise
        // match at distance 0.
        if (load(rdram, k, chr::class_word) == 0 || s == slot(rdram)) continue;
        if (distance_xz(rdram, ctx, c, k) < r8(op(rdram, 3))) {
            jump(rdram, ctx, op(rdram, 0));
            // One hit is enough. Without the return, a second character in range would jump again
            // from the new position.
            return;
        }
    }
}

RECOMP_FUNC void move_op_if_target_distance(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram), t = target_record(rdram, c);
    float d = 0.0f;
    // Operand 2 chooses the measure: 0 is the ground distance, 1 the full distance, anything else
    // the height difference alone.
    switch (op(rdram, 2)) {
    case 0: d = distance_xz(rdram, ctx, c, t); break;
    case 1: d = distance(rdram, ctx, c, t); break;
    default: d = std::fabs(load(rdram, t, cr::pos[1]) - load(rdram, c, cr::pos[1])); break;
    }
    // sight_reach is in steps of 8 as well, so a reach of 50 gives a limit of 400.
    const float limit = r8(op(rdram, 3) == look_range_marker ? load(rdram, c, cr::sight_reach) : op(rdram, 3));
    // A distance exactly at the limit jumps in neither sense, and a sense above 1 never jumps.
    jump_if(rdram, ctx, (op(rdram, 1) == 0 && d < limit) || (op(rdram, 1) == 1 && d > limit));
}

RECOMP_FUNC void move_op_if_route_point_near(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    // Entry 0 is the route's base, so point 0 is entry 1.
    const vaddr entry = route_entry(rdram, c, op(rdram, 1) + 1u);
    if (entry == 0) return;
    const float d = horizontal_to(rdram, c, route_position(rdram, entry)), limit = r8(op(rdram, 3));
    jump_if(rdram, ctx, op(rdram, 2) == 0 ? d < limit : d > limit);
}

RECOMP_FUNC void move_op_if_current_point_near(uint8_t* rdram, recomp_context* ctx) {
    // Must come before the call, which takes its point number from operand 1; whatever the script
    // had there is lost.
    set_op(rdram, 1, load(rdram, current(rdram), cr::path_index));
    fn::move_op_if_route_point_near(rdram, ctx);
}

RECOMP_FUNC void move_op_jump(uint8_t* rdram, recomp_context* ctx) { jump(rdram, ctx, op(rdram, 0)); }

RECOMP_FUNC void move_op_if_target_gone(uint8_t* rdram, recomp_context* ctx) {
    jump_if(rdram, ctx, load(rdram, target_record(rdram, current(rdram)), chr::class_word) == 0);
}

RECOMP_FUNC void move_op_if_id(uint8_t* rdram, recomp_context* ctx) {
    jump_if(rdram, ctx, sensed(load(rdram, current(rdram), cr::id) == op(rdram, 1), op(rdram, 2)));
}

RECOMP_FUNC void move_op_if_target_anim_time(uint8_t* rdram, recomp_context* ctx) {
    const vaddr at = load(rdram, target_record(rdram, current(rdram)), cr::anim_state) + anim_time.offset;
    if (!in_ram(at, 4)) return;  // a target without an animation has no time to compare
    const float time = read_f32(rdram, at), ref = op(rdram, 1);
    jump_if(rdram, ctx, (op(rdram, 2) == 0 && time < ref) || (op(rdram, 2) == 1 && ref < time));
}

RECOMP_FUNC void move_op_if_251(uint8_t* rdram, recomp_context* ctx) {
    jump_if(rdram, ctx, sensed(load(rdram, current(rdram), chr::launch_lift) == op(rdram, 1), op(rdram, 2)));
}

RECOMP_FUNC void move_op_if_target_251(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    // A nonzero operand 3 replaces the whole test with "is the target slot 0", and operands 1 and
    // 2 are ignored.
    if (op(rdram, 3) != 0) {
        jump_if(rdram, ctx, load(rdram, c, cr::target_slot) == 0);
        return;
    }
    jump_if(rdram, ctx, sensed(load(rdram, target_record(rdram, c), chr::launch_lift) == op(rdram, 1), op(rdram, 2)));
}

RECOMP_FUNC void move_op_if_below(uint8_t* rdram, recomp_context* ctx) {
    // Read as signed, so that thresholds below zero work: 0xFF38 is -200.
    const int16_t h = static_cast<int16_t>(op_pair(rdram, 1, 2));
    const uint8_t how = op(rdram, 3);
    // Bit 0 of operand 3 picks the current character over slot 0, and bit 1 picks x over height; 3
    // therefore tests the current character's x.
    const vaddr subject = (how & 1) != 0 ? current(rdram) : player();
    const int16_t p = static_cast<int16_t>(trunc_w_s(load(rdram, subject, cr::pos[(how & 2) != 0 ? 0 : 1])));
    jump_if(rdram, ctx, p < h);
}

RECOMP_FUNC void move_op_id_reaction_or_if_busy(uint8_t* rdram, recomp_context* ctx) {
    const int32_t s = slot_by_id(rdram, ctx, op(rdram, 0));
    if (s < 0) return;
    const vaddr k = character_of_slot(static_cast<uint32_t>(s));
    // Operand 1 has two uses: a timer value to store when operand 2 is set, otherwise the jump
    // destination.
    if (op(rdram, 2) != 0) {
        store(rdram, k, chr::reaction_timer, op(rdram, 1));
        return;
    }
    jump_if(rdram, ctx, load(rdram, k, chr::busy) != 0, 1);
}

RECOMP_FUNC void move_op_if_facing_window(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    uint8_t a = 0;
    if (op(rdram, 1) != 0) {
        a = static_cast<uint8_t>(load(rdram, c, cr::heading_target) >> 8);
    } else {
        const vaddr t = target_record(rdram, c);
        const uint16_t to = yaw_from_delta(rdram, ctx, load(rdram, t, cr::pos[0]) - load(rdram, c, cr::pos[0]),
                                           load(rdram, c, cr::pos[2]) - load(rdram, t, cr::pos[2]));
        // The difference is cut to 16 bits before the shift so that it wraps: 0x1000 - 0x2000
        // becomes 0xF000, byte angle 240.
        a = static_cast<uint8_t>(static_cast<uint16_t>(load(rdram, c, chr::yaw_base) - to) >> 8);
    }
    const uint8_t from = op(rdram, 2);
    // Measuring from the window's start lets it cross zero. From 240 to 16 is 32 wide: angle 250
    // gives 10 and jumps, angle 100 gives 116 and does not. The end is excluded, and equal ends
    // never jump.
    jump_if(rdram, ctx, static_cast<uint8_t>(a - from) < static_cast<uint8_t>(op(rdram, 3) - from));
}

RECOMP_FUNC void move_op_if_buttons(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mask = op_pair(rdram, 1, 2);
    const uint32_t buttons = U32(fn::pad_buttons(rdram, ctx, uint32_t{op(rdram, 0)}));
    // All buttons of the mask must be down together; an empty mask always jumps.
    jump_if(rdram, ctx, (buttons & mask) == mask, 3);
}

RECOMP_FUNC void move_op_if_room(uint8_t* rdram, recomp_context* ctx) {
    jump_if(rdram, ctx, read_u32(rdram, current_room) == op_pair(rdram, 1, 2));
}

RECOMP_FUNC void move_op_if_health(uint8_t* rdram, recomp_context* ctx) {
    jump_if(rdram, ctx, load(rdram, current(rdram), chr::health) == op(rdram, 1));
}

RECOMP_FUNC void move_op_if_player_owned_or_multiplayer(uint8_t* rdram, recomp_context* ctx) {
    jump_if(rdram, ctx, load(rdram, player(), chr::owner_slot) != 0 || multiplayer(rdram));
}

RECOMP_FUNC void move_op_if_target_type(uint8_t* rdram, recomp_context* ctx) {
    const bool holds = load(rdram, target_record(rdram, current(rdram)), cr::type) == op(rdram, 1);
    jump_if(rdram, ctx, flipped(rdram, holds, 2));
}

RECOMP_FUNC void move_op_if_player_value_75(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ps = own_player_state(rdram, current(rdram));
    // Without a player state the condition is false, yet the flip still runs, so an operand 2 of 1
    // jumps.
    const bool holds = ps != 0 && load(rdram, ps, trigger_b) == op(rdram, 1);
    jump_if(rdram, ctx, flipped(rdram, holds, 2));
}

RECOMP_FUNC void move_op_if_target_unavailable(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = target_record(rdram, current(rdram));
    const bool holds = load(rdram, t, chr::busy) != 0 || load(rdram, t, chr::health) == 0;
    jump_if(rdram, ctx, flipped(rdram, holds, 1));
}

RECOMP_FUNC void move_op_if_multiplayer(uint8_t* rdram, recomp_context* ctx) {
    if (!multiplayer(rdram)) return;
    const vaddr ps = own_player_state(rdram, current(rdram));
    // In multiplayer a nonzero operand 1 jumps for any character; otherwise the character needs a
    // player state with this byte set.
    jump_if(rdram, ctx, op(rdram, 1) != 0 || (ps != 0 && load(rdram, ps, ps_byte_84) != 0));
}

RECOMP_FUNC void move_op_if_route_word(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const vaddr owner = record_of_slot_plus_one(load(rdram, c, chr::owner_slot));
    // An owned character is judged by its owner's route and position on it, an unowned one by its
    // own.
    const vaddr subject = owner != 0 ? owner : c;
    // No 1 is added for the base entry here, so operand 3 set to 1 reads the current point and 2
    // the one after it.
    const vaddr entry = route_entry(rdram, subject, load(rdram, subject, cr::path_index) + uint32_t{op(rdram, 3)});
    const bool holds = entry != 0 && read_u16(rdram, entry + 6) == op(rdram, 1);
    jump_if(rdram, ctx, flipped(rdram, holds, 2));
}

namespace {
const GameFunction functions[] = {
    GAME_MOVE_BRANCHES(GAME_MOVE_OP_ROW)
    GAME_FUNC(func_15078A60, 0x15078A60, 0),
    GAME_FUNC(pad_buttons, 0x1507A6FC, 0),
};
} // namespace

extern const FunctionTable move_branch_functions = functions;

} // namespace game
