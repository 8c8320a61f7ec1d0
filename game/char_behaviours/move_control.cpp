// Move-script control operations.
#include "game/char_behaviours/move_control.h"

#include <cmath>

#include "game/behaviours/common/random.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_record.h"
#include "game/characters/turning.h"
#include "game/hud/refusal_log.h"
#include "game/frame.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/characters/character_life.h"
#include "game/gfx/leaf_maths.h"
#include "handler_kit.h"

namespace game {

using namespace behaviour_frame;
using namespace move_control;
namespace cr = character_record;

namespace {

// Runs the control instructions of a character's move script: starting steps, conditional skips,
// picking targets and changing moves. A step handler first calls move_step_begin or
// move_route_step_begin, which set timer, speed, animation and flags and reset move_mode to 0, and
// then stores its own kind in move_mode; the kind 6 steps leave that beginning out. Conditional
// handlers move the script pointer through move_script_skip. The operand bytes, the current
// character's record and the script pointer in it are the state they share. move_op_pick_target
// leaves its choice in awareness, where move_op_target_picked reads it later.
constexpr uint32_t marker_search_reach = 100;
// Includes the bits that move_step_flags_apply may set (0x22, 0x04 and 0x10), so none of them
// carries over from the step before.
constexpr uint32_t step_bits = 0x143E;
constexpr uint8_t mp_slowed_type = 40;
constexpr uint8_t step_kind_hold_point = 13;  // a random route point keeps the current one
constexpr uint32_t pickable = 0x20;
constexpr float pick_height_band = 50.0f;

RefusalLog no_route_counts("a route step without the room's route table; the route has no points");

vaddr current(uint8_t* rdram) { return read_u32(rdram, current_character); }
uint8_t op(uint8_t* rdram, uint32_t i) { return read_u8(rdram, move_operand + i); }

// The step's timer from op0 and, unless op2 is 255, its speed (1 stands for 0.5).
void step_timer_and_speed(uint8_t* rdram, vaddr c, bool mp_factor) {
    // The largest operand gives 25500, which still fits the 16-bit timer; 3 gives 300.
    store(rdram, c, cr::move_timer, static_cast<uint16_t>(100 * op(rdram, 0)));
    const uint8_t speed = op(rdram, 2);
    // Leaves the speed target of the earlier step in force.
    if (speed == 255) return;
    float s = speed == 1 ? 0.5f : static_cast<float>(speed);
    const vaddr ps = load(rdram, c, cr::player_state);
    // The player state is checked before the byte at 0x128 is read from it, so the order of these
    // tests matters. The factor applies only in multiplayer, to type 40, with bit 0 of that byte
    // set.
    if (mp_factor && read_u8(rdram, multiplayer_flag) != 0 && load(rdram, c, cr::type) == mp_slowed_type && ps != 0 &&
        (read_u8(rdram, ps + 0x128) & 1) != 0) {
        s *= read_f32(rdram, mp_step_speed_factor);
    }
    store(rdram, c, cr::speed_target, s);
}

// Entries of the character's route: its base and then its points.
uint8_t route_entries(uint8_t* rdram, vaddr c) {
    const vaddr at = read_u32(rdram, placement_route_counts) + load(rdram, c, cr::placement);
    // Covers a room whose table pointer is not set: the case is reported and the route counts as
    // having no entries.
    if (!in_ram(at, 1)) {
        no_route_counts.report();
        return 0;
    }
    return read_u8(rdram, at);
}

uint8_t high_byte(uint32_t angle16) { return static_cast<uint8_t>(angle16 >> 8); }

// The byte angle from the current character towards another.
uint8_t byte_angle_to(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr other) {
    // x runs from c to the other character and z the opposite way, the same pair that
    // move_op_if_facing_window hands to yaw_from_delta. Reversing only one of them would mirror
    // the angle.
    const float dx = load(rdram, other, cr::pos[0]) - load(rdram, c, cr::pos[0]);
    const float dz = load(rdram, c, cr::pos[2]) - load(rdram, other, cr::pos[2]);
    return high_byte(U32(fn::yaw16_from_delta(rdram, ctx, dx, dz)));
}

vaddr target_of(uint8_t* rdram, vaddr c) { return character_of_slot(load(rdram, c, cr::target_slot)); }

// A step beginning followed by its kind and settings.
void kind_step(uint8_t* rdram, recomp_context* ctx, uint8_t kind) {
    // Must come first, because it resets move_mode to 0 and would wipe out the kind.
    fn::move_step_begin(rdram, ctx);
    store(rdram, current(rdram), cr::move_mode, kind);
}

void set_mode_bits(uint8_t* rdram, uint16_t set, uint16_t clear) {
    const vaddr c = current(rdram);
    // Clearing comes last, so a bit named in both masks ends up cleared.
    store(rdram, c, cr::move_flags, static_cast<uint16_t>((load(rdram, c, cr::move_flags) | set) & ~clear));
}

void remove_self(uint8_t* rdram, recomp_context* ctx, uint16_t timer) {
    const vaddr c = current(rdram);
    // The timer is written while the record still belongs to this character, before the removal.
    store(rdram, c, cr::move_timer, timer);
    StackFrame frame(rdram, ctx, 0x18);
    fn::char_remove(rdram, ctx, into(c), 1u);
}

} // namespace

RECOMP_FUNC void move_script_skip(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t n = static_cast<uint8_t>(U32(ctx->r4));
    const vaddr c = current(rdram);
    vaddr pos = load(rdram, c, cr::move_script);
    // Small numbers are a relative skip of n instructions; from first_marker up, n is a label to
    // look for from the current position onwards.
    if (n < first_marker) {
        store(rdram, c, cr::move_script, pos + instruction_size * n);
        return;
    }
    // Bounds the search to 100 steps, so a label that is absent cannot keep it running.
    // Instructions and markers passed on the way each use up one step.
    for (uint32_t i = 0; i < marker_search_reach; i++) {
        const uint8_t b = read_u8(rdram, pos);
        if (b < first_marker) {
            pos += instruction_size;
            continue;
        }
        // A marker is a single byte, unlike an instruction. Stepping over it by a full instruction
        // would lose the alignment and take operands for opcodes.
        pos += 1;
        if (b == n) {
            // Leaves the pointer one instruction short of the byte after the marker, so that
            // advancing by instruction_size lands exactly there. For a marker at 0x100 the pointer
            // becomes 0x101 - instruction_size.
            pos -= instruction_size;
            break;
        }
    }
    store(rdram, c, cr::move_script, pos);
}

RECOMP_FUNC void move_step_flags_apply(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const uint8_t count = op(rdram, 0), anim = op(rdram, 3);
    // Operand 3 packs two things: the low seven bits name the animation, with 0x7F keeping the
    // present one, and bit 7 asks for state flag 0x10. So 0x85 stores animation 5 and sets the
    // flag, while 0xFF sets only the flag.
    if ((anim & 0x7F) != 0x7F) store(rdram, c, cr::move_anim, anim & 0x7F);
    uint32_t state = load(rdram, c, cr::state_flags) & ~step_bits;
    // Counts 250 and 251 add state flags here, besides the timer that step_timer_and_speed makes
    // from the same operand.
    if (count == 250) state |= 0x22;
    if (count == 251) state |= 0x04;
    if ((anim & 0x80) != 0) state |= 0x10;
    store(rdram, c, cr::state_flags, state);
}

RECOMP_FUNC void move_step_begin(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    store(rdram, c, cr::move_mode, 0);
    step_timer_and_speed(rdram, c, true);
    fn::move_step_flags_apply(rdram, ctx);
}

RECOMP_FUNC void move_route_step_begin(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const uint8_t start = load(rdram, c, cr::path_lowest);
    // A path_length of 0 means no limit was set, and the end then comes from the route itself,
    // less its base entry.
    const uint8_t end = load(rdram, c, cr::path_length) != 0 ? load(rdram, c, cr::path_length)
                                                             : static_cast<uint8_t>(route_entries(rdram, c) - 1);
    const uint8_t span = static_cast<uint8_t>(end - start);
    const uint8_t point = op(rdram, 1);
    if (point != random_point && point != random_other_point) {
        store(rdram, c, cr::path_index, point);
    } else if (load(rdram, c, cr::move_mode) != step_kind_hold_point) {
        const uint8_t now = load(rdram, c, cr::path_index);
        // The point before the current one, wrapping within the range: with start 2 and end 6,
        // point 2 is preceded by 5.
        const uint8_t previous = now > start ? now - 1 : end - 1;
        // An empty range draws and keeps its start (logged once).
        const uint8_t drawn = static_cast<uint8_t>(draw_range(rdram, ctx, start, int32_t{span} - 1));
        // random_other_point refuses to go straight back. A draw that hits the previous point is
        // not repeated; the current point just stays.
        if (point == random_point || drawn != previous) store(rdram, c, cr::path_index, drawn);
    }
    store(rdram, c, cr::move_mode, 0);
    // Route steps take the speed as given, without the multiplayer factor that move_step_begin
    // allows.
    step_timer_and_speed(rdram, c, false);
    // Also raises an explicit point from operand 1 that lies below the start of the range.
    if (load(rdram, c, cr::path_index) < start) store(rdram, c, cr::path_index, start);
    fn::move_step_flags_apply(rdram, ctx);
}

RECOMP_FUNC void move_op_route_step_k10(uint8_t* rdram, recomp_context* ctx) {
    fn::move_route_step_begin(rdram, ctx);
    store(rdram, current(rdram), cr::move_mode, 10);
}

RECOMP_FUNC void move_op_route_step_k5(uint8_t* rdram, recomp_context* ctx) {
    fn::move_route_step_begin(rdram, ctx);
    store(rdram, current(rdram), cr::move_mode, 5);
}

RECOMP_FUNC void move_op_step_k1(uint8_t* rdram, recomp_context* ctx) { kind_step(rdram, ctx, 1); }
RECOMP_FUNC void move_op_step_k1b(uint8_t* rdram, recomp_context* ctx) { fn::move_op_step_k1(rdram, ctx); }

RECOMP_FUNC void move_op_step_k14(uint8_t* rdram, recomp_context* ctx) {
    // Kind 1 is stored first and then overwritten with 14, so the two steps differ only in their
    // kind.
    fn::move_op_step_k1(rdram, ctx);
    store(rdram, current(rdram), cr::move_mode, 14);
}

RECOMP_FUNC void move_op_step_k2(uint8_t* rdram, recomp_context* ctx) { kind_step(rdram, ctx, 2); }
RECOMP_FUNC void move_op_step_k3(uint8_t* rdram, recomp_context* ctx) { kind_step(rdram, ctx, 3); }
RECOMP_FUNC void move_op_step_k9(uint8_t* rdram, recomp_context* ctx) { kind_step(rdram, ctx, 9); }
RECOMP_FUNC void move_op_step_k10(uint8_t* rdram, recomp_context* ctx) { kind_step(rdram, ctx, 10); }
RECOMP_FUNC void move_op_step_k15(uint8_t* rdram, recomp_context* ctx) { kind_step(rdram, ctx, 15); }

RECOMP_FUNC void move_op_step_k12(uint8_t* rdram, recomp_context* ctx) {
    kind_step(rdram, ctx, 12);
    // Turns the character's attention to slot 0, whatever its target was before.
    store(rdram, current(rdram), cr::target_slot, 0);
}

RECOMP_FUNC void move_op_step_k16(uint8_t* rdram, recomp_context* ctx) {
    kind_step(rdram, ctx, 16);
    // Operand 1 is free for this extra byte because move_step_begin reads only operands 0, 2 and
    // 3.
    write_u8(rdram, current(rdram) + 0x231, op(rdram, 1));
}

RECOMP_FUNC void move_op_step_mode2(uint8_t* rdram, recomp_context* ctx) {
    fn::move_step_begin(rdram, ctx);
    set_mode_bits(rdram, 0x0002, 0);
}

RECOMP_FUNC void move_op_step_k6(uint8_t* rdram, recomp_context*) {
    // Unlike the other steps this one does not begin anew, so timer, speed, animation and state
    // flags stay as they were.
    store(rdram, current(rdram), cr::move_mode, 6);
    set_mode_bits(rdram, 0, 0x0001);
}

RECOMP_FUNC void move_op_step_k6_mode1(uint8_t* rdram, recomp_context* ctx) {
    fn::move_op_step_k6(rdram, ctx);
    // Has to follow the kind 6 step, which clears this same bit.
    set_mode_bits(rdram, 0x0001, 0);
}

RECOMP_FUNC void move_op_if_random(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t r = U32(fn::rand_u32(rdram, ctx));
    // Operand 2 is a percentage: 30 passes for remainders 0 to 29, 0 never passes and 100 or more
    // always does.
    if (r % 100 < op(rdram, 2)) fn::move_script_skip(rdram, ctx, op(rdram, 0));
}

RECOMP_FUNC void move_op_if_not_hit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    if (load(rdram, c, cr::catch_timer) == 0) fn::move_script_skip(rdram, ctx, op(rdram, 0));
    // Resets the timer only after it has been tested; the other way round the skip would always be
    // taken.
    if (op(rdram, 1) != 0) store(rdram, c, cr::catch_timer, 0);
}

RECOMP_FUNC void move_op_if_route_point(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t point = load(rdram, current(rdram), cr::path_index);
    const uint8_t mode = op(rdram, 2);
    if ((mode == 0 && point == op(rdram, 1)) || (mode == 1 && point != op(rdram, 1))) {
        fn::move_script_skip(rdram, ctx, op(rdram, 0));
    }
}

RECOMP_FUNC void move_op_if_route_offset(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const int32_t count = route_entries(rdram, c);
    const int32_t loop = count - 1;  // points of the route loop
    int32_t rel = load(rdram, c, cr::path_index) - load(rdram, c, cr::path_step);
    // Brings the offset back into the loop. With 6 entries the loop has 5 points, so index 1 and
    // step 3 give -2, which becomes 3.
    if (rel < 0) rel += loop;
    else if (rel >= loop) rel -= loop;
    // 255 stands for the last offset in the loop, for instance 4 when there are 6 entries.
    const int32_t ref = op(rdram, 1) == 255 ? count - 2 : op(rdram, 1);
    bool jump = false;
    switch (op(rdram, 2)) {
    case 0: jump = ref == rel; break;
    case 1: jump = ref != rel; break;
    // The reference is on the left, so mode 2 skips when the offset is beyond it, and modes from 3
    // up when it is short of it.
    case 2: jump = ref < rel; break;
    default: jump = rel < ref; break;
    }
    if (jump) fn::move_script_skip(rdram, ctx, op(rdram, 0));
}

RECOMP_FUNC void move_op_if_target_facing(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram), t = target_of(rdram, c);
    const uint32_t half = op(rdram, 1);
    StackFrame frame(rdram, ctx, 0x20);
    const uint8_t a = byte_angle_to(rdram, ctx, c, t);
    const uint8_t b = high_byte(load(rdram, t, cr::yaw));
    // Adding half turns a window around zero into a plain range that survives the wrap. With a
    // 250, b 10 and half 20 the sum is 260, which wraps to 4 and is below 40. A half of 128 or
    // more always passes.
    if (((a - b + half) & 0xFF) < 2 * half) fn::move_script_skip(rdram, ctx, op(rdram, 0));
}

RECOMP_FUNC void move_op_if_target_slow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = target_of(rdram, current(rdram));
    // The destination is in operand 3 here, not in operand 0 as in most of the conditional
    // handlers.
    if (load(rdram, t, cr::speed) < static_cast<float>(op(rdram, 2))) fn::move_script_skip(rdram, ctx, op(rdram, 3));
}

RECOMP_FUNC void move_op_if_at_goal(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const uint8_t reached = load(rdram, c, cr::creation_marks[0]), goal = load(rdram, c, cr::creation_marks[2]);
    // Having no goal counts as having reached it, so no_goal takes the skip too.
    if (goal != reached && goal != no_goal) return;
    store(rdram, c, cr::alert_flags, load(rdram, c, cr::alert_flags) | at_goal_flag);
    fn::move_script_skip(rdram, ctx, op(rdram, 0));
}

RECOMP_FUNC void move_op_pick_target(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const uint8_t own_type = load(rdram, c, cr::type);
    const vaddr info = char_type_info_of(rdram, own_type);
    // Without type information the cone is 0, and since no angle is below 0 nobody is picked.
    const uint32_t cone = info != 0 ? load(rdram, info, char_type_info::sight_cone) : 0;
    const uint32_t facing = high_byte(load(rdram, c, cr::heading)) + load(rdram, c, cr::head_yaw);
    const bool any_type = op(rdram, 1) != 0;
    // Doubles as the range limit and the best distance so far, so the search ends with the nearest
    // match inside 8 * operand 0.
    float best = 8.0f * op(rdram, 0);
    // Cleared before the search, so that 0 afterwards means nobody was found.
    store(rdram, c, cr::awareness, 0);
    StackFrame frame(rdram, ctx, 0x28);
    for (uint32_t slot = 0; slot < character_data::searched_slots; slot++) {
        const vaddr k = character_of_slot(slot);
        if (k == c || load(rdram, k, cr::class_word) == 0 || load(rdram, k, cr::life) == 0 ||
            (load(rdram, k, cr::flags) & pickable) == 0 || (!any_type && load(rdram, k, cr::type) == own_type) ||
            std::fabs(load(rdram, k, cr::pos[1]) - load(rdram, c, cr::pos[1])) > pick_height_band) {
            continue;
        }
        fn::char_distance(rdram, ctx, ptr(c), ptr(k));
        // char_distance leaves its result in f0, which must be read before the next call can
        // replace it.
        const float d = ctx->f0.fl;
        if (!(d < best)) continue;
        const uint8_t a = byte_angle_to(rdram, ctx, c, k);
        // The same wrapped window as in move_op_if_target_facing. Facing 10, bearing 250 and cone
        // 64 give 10 - 250 + 32 = -208, which wraps to 48 and is inside.
        if (((facing - a + cone / 2) & 0xFF) < cone) {
            // The 0x80 keeps slot 0 distinct from "nobody": slot 5 is stored as 0x85.
            store(rdram, c, cr::awareness, static_cast<uint8_t>(0x80 + slot));
            // Shrinks only once the cone test has passed, so a closer character outside the cone
            // does not hide one further away inside it.
            best = d;
        }
    }
    const uint8_t picked = load(rdram, c, cr::awareness);
    if (picked == 0) return;
    handler_kit::switch_move(rdram, ctx, op(rdram, 3));
    if (op(rdram, 2) == 0) return;
    const vaddr k = character_of_slot(picked & 0x7F);
    // Makes the picked character respond: its running script is dropped, operand 2 becomes its
    // default move and the picker becomes its target. An operand 2 of 0 leaves it alone.
    store(rdram, k, cr::move_script, 0);
    store(rdram, k, cr::default_key, op(rdram, 2));
    store(rdram, k, cr::target_slot, read_u8(rdram, current_character_slot));
}

RECOMP_FUNC void move_op_goto_move(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    // Copies the old default into operand 1 before the next line may replace it. With operand 1 at
    // 0 and operand 3 at 7, the old default is played now and 7 is kept for later.
    if (op(rdram, 1) == 0) write_u8(rdram, move_operand + 1, load(rdram, c, cr::default_key));
    if (op(rdram, 3) != 0) store(rdram, c, cr::default_key, op(rdram, 3));
    handler_kit::switch_move(rdram, ctx, op(rdram, 1));
}

RECOMP_FUNC void move_op_target_picked(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    // Removes the 0x80 mark that move_op_pick_target added; if nobody was picked, the result is
    // slot 0.
    store(rdram, c, cr::target_slot, load(rdram, c, cr::awareness) & 0x7F);
}

RECOMP_FUNC void move_op_wait_landed(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const uint8_t h = op(rdram, 0);
    const float above = load(rdram, c, cr::floor_dist);
    // Operand 0 is the allowed height in steps of 50 units, so 2 accepts up to 100; 0 waits until
    // no height is left.
    if ((h == 0 && above > 0.0f) || (h != 0 && above > 50.0f * h)) {
        store(rdram, c, cr::move_timer, 99);
        // Moves the pointer back by one instruction so that this wait is read again, with the
        // timer at 99 in between.
        store(rdram, c, cr::move_script, load(rdram, c, cr::move_script) - instruction_size);
    }
}

RECOMP_FUNC void move_op_remove_self_long(uint8_t* rdram, recomp_context* ctx) { remove_self(rdram, ctx, 10000); }
RECOMP_FUNC void move_op_remove_self(uint8_t* rdram, recomp_context* ctx) { remove_self(rdram, ctx, 1000); }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(move_script_skip, 0x15075400, 0),
    GAME_FUNC(move_step_flags_apply, 0x15075498, 0),
    GAME_FUNC(move_step_begin, 0x15075548, 0),
    GAME_FUNC(move_route_step_begin, 0x15075650, 0),
    GAME_FUNC(move_op_if_route_offset, 0x15075938, 0),
    GAME_FUNC(move_op_if_route_point, 0x15075A50, 0),
    GAME_FUNC(move_op_step_k10, 0x15075B60, 0),
    GAME_FUNC(move_op_route_step_k10, 0x15075B8C, 0),
    GAME_FUNC(move_op_step_mode2, 0x15075BB8, 0),
    GAME_FUNC(move_op_step_k1, 0x15075CA0, 0),
    GAME_FUNC(move_op_step_k16, 0x15075CCC, 0),
    GAME_FUNC(move_op_step_k15, 0x15075D0C, 0),
    GAME_FUNC(move_op_step_k14, 0x15075D38, 0),
    GAME_FUNC(move_op_step_k12, 0x15075D64, 0),
    GAME_FUNC(move_op_step_k9, 0x15075D9C, 0),
    GAME_FUNC(move_op_step_k1b, 0x15075DC8, 0),
    GAME_FUNC(move_op_goto_move, 0x15075DE8, 0),
    GAME_FUNC(move_op_step_k2, 0x15075E6C, 0),
    GAME_FUNC(move_op_if_random, 0x15075EB4, 0),
    GAME_FUNC(move_op_step_k3, 0x15075F40, 0),
    GAME_FUNC(move_op_route_step_k5, 0x150761C8, 0),
    GAME_FUNC(move_op_step_k6, 0x150761F4, 0),
    GAME_FUNC(move_op_step_k6_mode1, 0x15076220, 0),
    GAME_FUNC(move_op_if_not_hit, 0x15076340, 0),
    GAME_FUNC(move_op_wait_landed, 0x150766D0, 0),
    GAME_FUNC(move_op_if_target_facing, 0x150767F4, 0),
    GAME_FUNC(move_op_pick_target, 0x150768DC, 0),
    GAME_FUNC(move_op_target_picked, 0x15076B5C, 0),
    GAME_FUNC(move_op_remove_self_long, 0x15076CCC, 0),
    GAME_FUNC(move_op_remove_self, 0x15076F40, 0),
    GAME_FUNC(move_op_if_target_slow, 0x150770E4, 0),
    GAME_FUNC(move_op_if_at_goal, 0x150774B4, 0),
};
} // namespace

// A const at namespace scope is local to its file by default; extern gives the table external
// linkage.
extern const FunctionTable move_control_functions = functions;

} // namespace game
