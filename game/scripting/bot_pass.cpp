// The bots' per-frame pass over the board: slot timers, health and going
// down, team scores, aim wobble and the aim and fire step of every bot with
// a target, then danger flight and the match countdown. Also the enemy
// ranking (one slot per call) and the preferred target by distance.
#include "game/scripting/bot_board.h"

#include <utility>

#include "game/gfx/viewports.h"
#include "game/hud/script_conditions.h"
#include "game/scripting/script_timers.h"
#include "game/kit.h"
#include "game/characters/player_stats.h"
#include "game/hud/text_queue.h"
#include "game/hud/trig.h"
#include "game/scripting/room_markers.h"
#include "bot_kit.h"

namespace game {

using namespace bot_kit;

namespace {

constexpr int16_t countdown_script = 0xB9, no_target_script = 0xB8, weighted_script = 0xB7;
constexpr uint32_t vital_field = 4, strength_field = 6;
constexpr uint32_t move_key = 0x232, given_target = 0x222, hit_flags = 0x22C, down_byte = 0x2FD;
constexpr uint32_t respawn_byte = 0x20F, team_flag = 0x1E4, group_byte = 0x128, far_sight_byte = 0x65,
                   weighted_byte = 0x13C;
constexpr uint32_t state_byte = 0x19A, stunned_byte = 0x1AC;
constexpr uint16_t hit_since_pass = 0x200;
constexpr int32_t aim_steps = 30, not_aimed = 0, stunned_cooldown = 20, ticks_per_second = 60;
// nearest_start is also what nearest_enemy reports when a slot has no living enemy closer than
// that.
constexpr int32_t far_in_sight = 3001, other_layer = 500, nearest_start = 32000;
constexpr int32_t list_length = 16;

int32_t stats_field(uint8_t* rdram, recomp_context* ctx, uint32_t slot, uint32_t field) {
    return S32(fn::func_150859AC(rdram, ctx, slot, field));
}

// Each slot has 16 words in a list field, hence the 64-byte stride; target_list and target_dist
// share this layout, so entry k of one belongs to entry k of the other.
vaddr list_entry(vaddr b, uint32_t field, uint32_t p, int32_t k) { return b + field + 64 * p + 4 * U32(k); }

// The team's score moves by delta; team numbers past the scores are ignored.
void add_team_score(uint8_t* rdram, vaddr b, int32_t team, int32_t delta) {
    if (team < 0 || U32(team) >= board::team_count) return;
    const vaddr s = b + board::team_score + 4 * U32(team);
    write_u32(rdram, s, U32(read_s32(rdram, s) + delta));
}

// Two timers count up without a limit and three count down and stop at 0: a cooldown of 1 with t =
// 2 becomes 0, not -1. The fire timer may start below zero, where counting up is the wait before
// the first shot.
void run_timers(uint8_t* rdram, vaddr b, uint32_t i, int32_t t) {
    const auto count_down = [&](uint32_t field) {
        const int32_t v = slot_word(rdram, b, field, i) - t;
        set_slot_word(rdram, b, field, i, v > 0 ? v : 0);
    };
    set_slot_word(rdram, b, board::action_timer, i, slot_word(rdram, b, board::action_timer, i) + t);
    set_slot_word(rdram, b, board::fire_timer, i, slot_word(rdram, b, board::fire_timer, i) + t);
    count_down(board::cooldown);
    count_down(board::wait_timer);
    count_down(board::countdown);
}

// Runs once for each time a slot goes down, as down_handled, set here, holds board_pass off until
// the slot is up again. It relies on last_attacker having been refreshed earlier in the same pass.
void went_down(uint8_t* rdram, recomp_context* ctx, vaddr b, uint32_t i, vaddr c, uint32_t n) {
    const uint8_t respawn = read_u8(rdram, c + respawn_byte);
    // The byte 255 stands for none and becomes -1; other values are kept as they are.
    set_slot_word(rdram, b, board::respawn_move, i, respawn == 255 ? -1 : respawn);
    set_slot_word(rdram, b, board::down_handled, i, 1);
    set_slot_word(rdram, b, board::cooldown, i, 0);
    set_slot_word(rdram, b, board::action_state, i, 0);
    set_slot_word(rdram, b, board::replan, i, 1);
    set_slot_word(rdram, b, board::last_target, i, -1);
    const int32_t team = slot_word(rdram, b, board::team, i);
    add_team_score(rdram, b, team, -1);
    // The top bit of the attacker byte flags a fresh hit and is masked off to leave the slot
    // number. Numbers at or above n score for nobody.
    const uint32_t k = U32(slot_word(rdram, b, board::last_attacker, i)) & 0x7F;
    // The victim's team has already lost a point. The attacker's team gains one only if it is
    // another team, so a slot downed by itself or a teammate costs a point and earns none.
    if (k < n && slot_word(rdram, b, board::team, k) != team) {
        add_team_score(rdram, b, slot_word(rdram, b, board::team, k), 1);
    }
    // The countdown script keeps the slot's kind override and does not release its pickup.
    if (read_s16(rdram, b + board::script_id) != countdown_script) {
        set_slot_word(rdram, b, board::kind_override, i, 0);
        fn::pickup_release(rdram, ctx, i, 1u);
    }
}

// Moving towards the aim start (the first 30 ticks of an action): the
// character walks up to its target, then its aim point is drawn near it.
void approach(uint8_t* rdram, recomp_context* ctx, vaddr b, uint32_t i, vaddr c, int32_t s) {
    const uint8_t m = read_u8(rdram, c + move_key);
    write_u8(rdram, c + given_target, static_cast<uint8_t>(s));
    // The command is repeated on each pass until the key reads 4 or 5.
    if (m != 4 && m != 5) fn::char_command_move(rdram, ctx, i, 4u);
    // Holding the timer at 0 keeps the slot below aim_steps, so target_step goes on calling this
    // method while the key is 4.
    if (m == 4) set_slot_word(rdram, b, board::action_timer, i, 0);
    if (m != 5) return;
    // Jumping to 30 ends the approach: the aim point below is drawn once and stays until the timer
    // is set back.
    set_slot_word(rdram, b, board::action_timer, i, aim_steps);
    write_f32(rdram, slot_field(b, board::aim_rate, i),
              read_f32(rdram, aim_rates + 4 * U32(int32_t{read_s8(rdram, bot_level)})));
    const float r1 = fn::rand_unit(rdram, ctx), r2 = fn::rand_unit(rdram, ctx);
    float x = read_f32(rdram, c + 0x14) + 50.0f * r1, z = read_f32(rdram, c + 0x1C) + 50.0f * r2;
    // For target slots from 2 up the point moves halfway to the target. With the character at x =
    // 100, the target at 300 and r1 = 0.4, x is 120 + 100 = 220. Otherwise it stays within the
    // random offset from the character.
    if (s >= 2 && U32(s) < character_data::slot_count) {
        const vaddr t = character_of_slot(U32(s));
        x += (read_f32(rdram, t + 0x14) - read_f32(rdram, c + 0x14)) * 0.5f;
        z += (read_f32(rdram, t + 0x1C) - read_f32(rdram, c + 0x1C)) * 0.5f;
    }
    write_f32(rdram, slot_field(b, board::aim_point, i), x);
    // Height comes from the character itself, 40 units above its position, and not from the
    // target.
    write_f32(rdram, slot_field(b, board::aim_point + 0x40, i), read_f32(rdram, c + 0x18) + 40.0f);
    write_f32(rdram, slot_field(b, board::aim_point + 0x80, i), z);
}

// The wobble moves a quarter of the way to its goal each pass.
void ease_wobble(uint8_t* rdram, vaddr b, uint32_t i) {
    for (const auto& [goal, value] : {std::pair{board::aim_goal_side, board::aim_side}, {board::aim_goal_up, board::aim_up}}) {
        const int8_t v = read_s8(rdram, b + value + i);
        const int8_t d = static_cast<int8_t>(read_s8(rdram, b + goal + i) - v);
        // The shift rounds down, so the two directions differ. From 0 towards 50 the value goes
        // 12, 21 and so on and stops at 47, where the remaining 3 shifts to 0; from 50 towards 0
        // it goes to 37 and does reach 0, because -1 shifts to -1.
        write_u8(rdram, b + value + i, static_cast<uint8_t>(v + (d >> 2)));
    }
}

// Sets only the goals; ease_wobble carries the aim there over the following passes.
void new_wobble_goal(uint8_t* rdram, recomp_context* ctx, vaddr b, uint32_t i) {
    write_u8(rdram, b + board::aim_goal_side + i, 0);
    write_u8(rdram, b + board::aim_goal_up + i, 0);
    // Both goals stay 0 when the draw is not above the level's threshold, so a higher threshold
    // means steadier aim. With a threshold of 70, a draw of 0.85 gives 85 and goes on to pick a
    // wobble.
    if (trunc_w_s(100.0f * fn::rand_unit(rdram, ctx)) <= level_s8(rdram, wobble_thresholds)) return;
    // The side goal goes either way, the upward one is 50 or nothing; the aim is not sent below
    // the line.
    write_u8(rdram, b + board::aim_goal_side + i, static_cast<uint8_t>(fn::rand_unit(rdram, ctx) > 0.5f ? -50 : 50));
    write_u8(rdram, b + board::aim_goal_up + i, fn::rand_unit(rdram, ctx) > 0.5f ? 50 : 0);
}

void target_step(uint8_t* rdram, recomp_context* ctx, vaddr b, uint32_t i, vaddr c, int32_t old_fire) {
    // Target codes are the slot number plus 2, so code 5 means slot 3. Code 0 means no target and
    // does not get here.
    const int32_t s = slot_word(rdram, b, board::target_code, i) - 2;
    const bool aiming = slot_word(rdram, b, board::action_state, i) == 1;
    if (!aiming && slot_word(rdram, b, board::action_timer, i) < aim_steps) approach(rdram, ctx, b, i, c, s);
    // Past the level's limit the run starts over: the timer returns to 0, and old_fire = -1 makes
    // the test below see a fresh crossing.
    if (slot_word(rdram, b, board::fire_timer, i) > level_s8(rdram, fire_run_limits)) {
        set_slot_word(rdram, b, board::fire_timer, i, 0);
        old_fire = -1;
    }
    // fire is 1 only on the pass where the timer goes from negative to zero or more. With t = 2, a
    // timer going from -2 to 0 gives 1; the next pass, from 0 to 2, gives 0.
    const uint32_t fire = slot_word(rdram, b, board::fire_timer, i) >= 0 && old_fire < 0 ? 1 : 0;
    const int16_t head_after = read_s16(rdram, head_aim_times + 2 * U32(int32_t{read_s8(rdram, bot_level)}));
    // A table entry of -1 turns this off for the level; otherwise it starts once the action timer
    // reaches the entry. The timer is read after approach, which may just have changed it.
    const uint32_t head = head_after != -1 && slot_word(rdram, b, board::action_timer, i) >= head_after ? 1 : 0;
    ease_wobble(rdram, b, i);
    const gpr r = fn::bot_aim_fire(rdram, ctx, i, U32(s), fire, head,
                                   U32(int32_t{read_s8(rdram, b + board::aim_side + i)}),
                                   U32(int32_t{read_s8(rdram, b + board::aim_up + i)}));
    // A nonzero result sends a slot that was not in action state 1 back to the start of its
    // action, so the approach begins again. The state is the one read on entry, before the call.
    if (U32(r) != not_aimed && !aiming) set_slot_word(rdram, b, board::action_timer, i, 0);
    // A timer of 0 marks the start of a firing run, so the wobble goal changes with the runs and
    // not on each pass.
    if (slot_word(rdram, b, board::fire_timer, i) == 0) new_wobble_goal(rdram, ctx, b, i);
}

void show_countdown(uint8_t* rdram, recomp_context* ctx, vaddr b) {
    namespace vr = viewport_record;
    fn::text_colour(rdram, ctx, 255u, 255u, 255u, 255u);
    const vaddr views = read_u32(rdram, viewports);
    const int32_t last = std::min<int32_t>(read_s32(rdram, last_view_index), slots - 1);
    // One check covers the records up to the last view, so the loop can read them without testing
    // again.
    if (last < 0 || !in_ram(views, vr::size * U32(last + 1))) return;
    // Half the width of the first view is used for all of them, which centres the text only where
    // the views are equally wide.
    const int32_t h = trunc_w_s(read_f32(rdram, views + vr::right) - read_f32(rdram, views + vr::left)) >> 1;
    for (int32_t v = 0; v <= last; v++) {
        if (read_u8(rdram, character_of_slot(U32(v)) + group_byte) != 0) continue;
        const vaddr view = views + vr::size * U32(v);
        // The countdown is kept in ticks and does not go below 0 in run_timers; the division drops
        // the rest, so 179 ticks show as 2.
        fn::print_text(rdram, ctx, U32(trunc_w_s(read_f32(rdram, view + vr::left) + static_cast<float>(h))),
                       U32(trunc_w_s(read_f32(rdram, view + vr::top) + 6.0f)), 1u, ptr(countdown_format),
                       U32(slot_word(rdram, b, board::countdown, U32(v)) / ticks_per_second));
    }
}

// Returns a bit mask of the slots that went down in this pass. Within a slot the order matters:
// timers first, then fresh copies of attacker, vital and layer, then the steps that read those
// copies.
uint32_t board_pass(uint8_t* rdram, recomp_context* ctx, vaddr b) {
    const uint32_t n = board_slots(rdram, b);
    const uint32_t active = read_u32(rdram, b + board::active_mask);
    uint32_t seen = read_u32(rdram, b + board::inactive_seen_mask);
    const int16_t script = read_s16(rdram, b + board::script_id);
    const int32_t t = read_s32(rdram, script_timers::frame_ticks);
    uint32_t died = 0;
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t bit = 1u << i;
        const vaddr c = character_of_slot(i);
        set_slot_word(rdram, b, board::reset_flag, i, 0);
        bool dropped = false;
        if (!(active & bit)) {
            // An inactive slot gets one full pass so that its going down is handled, and its bit
            // in seen then sends later passes here. Vital 0 keeps rank from listing it as a
            // target.
            if (seen & bit) {
                set_slot_word(rdram, b, board::vital, i, 0);
                set_slot_word(rdram, b, board::layer, i, -1);
                continue;
            }
            seen |= bit;
            dropped = true;
        }
        if (slot_word(rdram, b, board::team, i) != 0 && script == countdown_script) write_u8(rdram, c + team_flag, 1);

        // Must be read before run_timers moves the timer, since target_step detects the start of
        // fire by comparing old and new.
        const int32_t old_fire = slot_word(rdram, b, board::fire_timer, i);
        run_timers(rdram, b, i, t);
        // Presses during 3 of every 32 ticks of the cooldown: 61 & 31 is 29 and presses, 60 & 31
        // is 28 and does not. At 0 nothing is pressed.
        if (slot_word(rdram, b, board::action_state, i) == 3 && (slot_word(rdram, b, board::cooldown, i) & 31) >= 29) {
            fn::char_command_press(rdram, ctx, i, 0x8000u);
        }

        const vaddr attacker = script_conditions::last_attacker + i;
        const uint8_t hit_by = read_u8(rdram, attacker);
        // The fresh-hit bit is taken out of the shared byte so that one hit counts once. The local
        // copy and the board's still carry it for the rest of this pass.
        write_u8(rdram, attacker, hit_by & 0x7F);
        set_slot_word(rdram, b, board::last_attacker, i, hit_by);
        const vaddr ps = player_state_of(rdram, c);
        set_slot_word(rdram, b, board::state_copy, i, ps != 0 ? read_u8(rdram, ps + state_byte) : 0);
        set_slot_word(rdram, b, board::vital, i, stats_field(rdram, ctx, i, vital_field));
        set_slot_word(rdram, b, board::layer, i, S32(fn::marker_layer_of_height(rdram, ctx, read_f32(rdram, c + 0x18))));

        // Being up clears down_handled and so arms the next fall. A slot just found inactive
        // counts as down here whatever its vital says.
        if (slot_word(rdram, b, board::vital, i) != 0 && !dropped && read_u8(rdram, c + down_byte) == 0) {
            set_slot_word(rdram, b, board::down_handled, i, 0);
        } else if (slot_word(rdram, b, board::down_handled, i) == 0) {
            went_down(rdram, ctx, b, i, c, n);
            died |= bit;
        }

        if (slot_word(rdram, b, board::target_code, i) != 0 && script != no_target_script) {
            target_step(rdram, ctx, b, i, c, old_fire);
        } else if (script != no_target_script) {
            // Without a target the fire timer is held at minus the level's delay, so a bot that
            // gains a target must first count up to 0 before it fires.
            set_slot_word(rdram, b, board::fire_timer, i, -level_s8(rdram, fire_delays));
        }

        const uint16_t flags = read_u16(rdram, c + hit_flags);
        // Cleared as soon as it is read, or the same hit would reset the action on each later
        // pass.
        write_u16(rdram, c + hit_flags, flags & ~hit_since_pass);
        if ((flags & hit_since_pass) || (hit_by & 0x80)) {
            set_slot_word(rdram, b, board::action_state, i, 0);
            // reset_flag was zeroed at the top of the loop, so it is 1 only for the pass in which
            // a hit was noticed.
            set_slot_word(rdram, b, board::reset_flag, i, 1);
        }
        // Comes after run_timers, so the cooldown is set back to the full 20 while the byte is
        // nonzero and begins to run down only afterwards.
        if (ps != 0 && read_u8(rdram, ps + stunned_byte) != 0) set_slot_word(rdram, b, board::cooldown, i, stunned_cooldown);
    }
    write_u32(rdram, b + board::inactive_seen_mask, seen);
    // A frame of no ticks is stored as 1, which keeps the scale above 0 for code that multiplies
    // or divides by it.
    write_f32(rdram, b + board::tick_scale, t != 0 ? static_cast<float>(t) : 1.0f);
    fn::danger_flee_pass(rdram, ctx);
    if (script == countdown_script) show_countdown(rdram, ctx, b);
    return died;
}

// The weighted distance of enemy j for slot p, -1 when j is no target.
int32_t weighted_distance(uint8_t* rdram, recomp_context* ctx, vaddr b, uint32_t p, uint32_t j, int32_t raw) {
    const uint32_t humans_n = humans(rdram);
    const int16_t script = read_s16(rdram, b + board::script_id);
    int32_t d = raw;
    // Added before the doubling below, so for an unseen bot it counts twice: 1000 units on another
    // layer become (1000 + 500) * 2 = 3000.
    if (slot_word(rdram, b, board::layer, p) != slot_word(rdram, b, board::layer, j)) d += other_layer;
    // The upper half of a slot's sight mask has one bit per other slot; slot 3 is bit 19.
    if (U32(slot_word(rdram, b, board::sight_mask, p)) & (1u << (j + 16))) {
        if (d >= far_in_sight && read_u8(rdram, character_of_slot(j) + far_sight_byte) != 0) d = -1;
    } else {
        if (j >= humans_n) d *= 2;
        const int32_t mode = slot_word(rdram, b, board::mode_state, j);
        // An enemy out of sight and in mode 2 or 3 is no target at all, except in the script that
        // plays without targets.
        if (script != no_target_script && (mode == 2 || mode == 3)) d = -1;
    }
    if (script == weighted_script) {
        // This script brings enemies rejected above back in at their plain distance, without the
        // layer penalty or the doubling.
        if (d == -1) d = raw;
        if (read_u8(rdram, character_of_slot(j) + weighted_byte) != 0) {
            if (j >= humans_n) d *= 2;
            // A strength of -2 would divide by zero: the distance stays.
            const int32_t divisor = stats_field(rdram, ctx, j, strength_field) + 2;
            if (divisor != 0) d /= divisor;
        }
    }
    // Scaled last, and only for human players, so the level can make bots favour or neglect them.
    // The test for -1 keeps a rejected enemy from being scaled into another value.
    if (j < humans_n && d != -1) d = trunc_w_s(static_cast<float>(d) * read_f32(rdram, b + board::distance_scale));
    return d;
}

// Rebuilds the sorted target list of one slot per call, so a list can be as many calls old as the
// board has slots.
void rank(uint8_t* rdram, recomp_context* ctx, vaddr b) {
    const uint32_t n = board_slots(rdram, b);
    // The cursor moves on before it is used: after make_board_current sets it to 0, the first list
    // built is that of slot 1, if there is one. Past the last slot, or below 0, it returns to 0.
    int32_t cursor = read_s8(rdram, b + board::rank_cursor) + 1;
    if (cursor < 0 || U32(cursor) >= n) cursor = 0;
    write_u8(rdram, b + board::rank_cursor, static_cast<uint8_t>(cursor));
    const uint32_t p = U32(cursor);
    int32_t count = 0;
    if (read_u32(rdram, b + board::active_mask) & (1u << p)) {
        int32_t nearest = nearest_start;
        for (uint32_t j = 0; j < n; j++) {
            // Equal teams also rule out the slot itself.
            if (slot_word(rdram, b, board::vital, j) <= 0 || slot_word(rdram, b, board::team, j) == slot_word(rdram, b, board::team, p)) {
                continue;
            }
            const int32_t raw = trunc_w_s(horizontal_distance(rdram, p, j));
            const int32_t d = weighted_distance(rdram, ctx, b, p, j, raw);
            // Uses the plain distance and comes before the rejection, so nearest_enemy also covers
            // enemies that do not make the list.
            nearest = std::min(nearest, raw);
            if (d < 0) continue;
            int32_t at = 0;
            while (at < count && read_s32(rdram, list_entry(b, board::target_dist, p, at)) < d) at++;
            // Entries from the insertion point on move up one place, last first so that none is
            // overwritten. Putting 200 into 100, 300 gives at = 1, moves 300 to place 2 and writes
            // 200 in place 1. In a full list the farthest entry drops out.
            for (int32_t k = std::min(count, list_length - 1); k > at; k--) {
                write_u32(rdram, list_entry(b, board::target_list, p, k), read_u32(rdram, list_entry(b, board::target_list, p, k - 1)));
                write_u32(rdram, list_entry(b, board::target_dist, p, k), read_u32(rdram, list_entry(b, board::target_dist, p, k - 1)));
            }
            write_u32(rdram, list_entry(b, board::target_list, p, at), j);
            write_u32(rdram, list_entry(b, board::target_dist, p, at), U32(d));
            count = std::min(count + 1, list_length);
        }
        set_slot_word(rdram, b, board::nearest_enemy, p, nearest);
    }
    // Unused places get -1 in the target list only; their distances keep old values, so a reader
    // has to go by the list. An inactive slot ends up with -1 throughout.
    for (int32_t k = count; k < list_length; k++) write_u32(rdram, list_entry(b, board::target_list, p, k), U32(-1));
}

// Scores visible slots by a sine curve over distance and returns the best, or -1 if no score beats
// the starting value. The curve makes some distance inside the range the favourite, and not simply
// the nearest.
int32_t preferred_target(uint8_t* rdram, recomp_context* ctx, vaddr b, uint32_t p) {
    const bool near_mode = slot_word(rdram, b, board::mode_state, p) == 0;
    const float lo = read_f32(rdram, near_mode ? preferred_near_low : preferred_far_low);
    const float hi = near_mode ? read_f32(rdram, preferred_near_high) : 8000.0f;
    // Stretches the range from lo to hi over the span of the curve: a distance of lo scores
    // sin(phase) + 1, one of hi sin(phase + span) + 1.
    const float k = read_f32(rdram, preferred_span) / (hi - lo), phase = read_f32(rdram, preferred_phase);
    float best = read_f32(rdram, preferred_best_start);
    int32_t result = -1;
    const uint32_t n = board_slots(rdram, b), active = read_u32(rdram, b + board::active_mask);
    const uint32_t sight = U32(slot_word(rdram, b, board::sight_mask, p));
    for (uint32_t j = 0; j < n; j++) {
        if (slot_word(rdram, b, board::team, j) == 3 || !(active & (1u << j)) || !(sight & (1u << (j + 16)))) continue;
        // Distances outside the range score like its nearer end, which keeps the angle within the
        // span.
        const float d = std::clamp(horizontal_distance(rdram, p, j), lo, hi);
        const float v = fn::sinf(rdram, ctx, (d - lo) * k + phase) + 1.0f;
        // On a tie the lower slot keeps its place, as only a higher score replaces it.
        if (v > best) {
            best = v;
            result = S32(j);
        }
    }
    return result;
}

} // namespace

// Returns the mask of slots that went down in this pass; 0 means that none did or that there is no
// board.
RECOMP_FUNC void bot_board_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = current_board(rdram);
    ctx->r2 = b != 0 ? board_pass(rdram, ctx, b) : 0;
}

RECOMP_FUNC void bot_rank_targets(uint8_t* rdram, recomp_context* ctx) {
    if (const vaddr b = current_board(rdram)) rank(rdram, ctx, b);
    ctx->r2 = 0;
}

RECOMP_FUNC void bot_pick_preferred_target(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = current_board(rdram);
    const uint32_t p = U32(ctx->r4);
    // A negative slot becomes a large unsigned number and gets -1, the same answer as when no
    // target is found.
    ctx->r2 = b != 0 && p < slots ? preferred_target(rdram, ctx, b, p) : -1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(bot_board_update, 0x1508A6FC, 0),
    GAME_FUNC(bot_rank_targets, 0x1508A1BC, 0),
    GAME_FUNC(bot_pick_preferred_target, 0x15089F9C, 0),
};
} // namespace

extern const FunctionTable bot_pass_functions = functions;

} // namespace game
