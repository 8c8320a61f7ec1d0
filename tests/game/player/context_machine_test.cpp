/*
 * Checks what the machine does around the kinds' own handlers: the forced end, the hit, the exit
 * that starts the chosen animation, the start service and the choice of a combo swing. The first
 * tests go through the whole machine, while the later fixtures call the start service and the
 * swing choice directly. Returned numbers carry meaning beyond animation ids: 0 is no choice, 999
 * keeps the current animation and 1000 is a hit already dealt with.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "game/behaviours/block2/falling_stream.h"
#include "game/characters/anim_state.h"
#include "game/characters/attacks.h"
#include "game/characters/character_sounds.h"
#include "game/player/context_actions.h"
#include "game/player/player_control.h"
#include "game/player/player_moves.h"
#include "player/context_fixture.h"
#include "support/random_draws.h"

namespace context_machine_test {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace pcd = game::player_control_data;
using Calls = std::vector<std::vector<uint32_t>>;

using test::button_a;
using test::button_b;
using test::button_z;

using ContextMachine = test::ContextFixture;

TEST_F(ContextMachine, AForcedEndMasksButtonsAndClearsTheHeldKind) {
    // Kind 6 would start its action on B; the forced end takes B and Z away
    // first, then the exit drops the kind and returns the held state to 0.
    struct Case {
        // Drawing (1) and held (2) return to 0, but a put-away in progress (3) is left to finish.
        uint8_t phase, phase_after;
        // A non-zero hold stands for a hit in progress, and then the pending animation events keep
        // their 7 instead of being cleared.
        uint8_t hold, events_after;
    } cases[] = {{2, 0, 0, 0}, {1, 0, 0, 0}, {3, 3, 0, 0}, {2, 0, 5, 7}};
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(state, ps::action_phase, c.phase);
        set(state, ps::action_kind, 9);
        set(state, ps::trigger[1], 9);
        set(state, ps::context_cooldown, 30);
        set(r, cr::action_hold, c.hold);
        set(r, cr::anim_events, 7);
        // The kind passed in is 6 while the state holds 9, so the clearing below does not depend
        // on the two matching. A is pressed as well to show that only B and Z are taken out of the
        // port.
        EXPECT_EQ(run(6, {.pressed = button_b | button_z | button_a, .forced = 1}), 0u);
        EXPECT_EQ(read_u32(pcd::pad_pressed_port), button_a);
        EXPECT_EQ(get(state, ps::action_phase), c.phase_after);
        EXPECT_EQ(get(state, ps::action_kind), 0);
        EXPECT_EQ(get(state, ps::trigger[1]), 0);
        EXPECT_EQ(get(state, ps::context_cooldown), 0);
        EXPECT_EQ(get(r, cr::anim_events), c.events_after) << "events survive only a forced end during a hit hold";
        EXPECT_TRUE(animations().empty());
    }
}

TEST_F(ContextMachine, AHitIsHandledWithoutAnAnimation) {
    // Kind 6 keeps nothing on a hit; kind 3 in room 10 sets keep_on_hit to 0
    // and so survives it.
    set(state, ps::action_kind, 6);
    set(state, ps::context_cooldown, 12);
    // 1000 reports the hit as handled, and the exit then starts no animation for it. The kind and
    // the cooldown are dropped along with it.
    EXPECT_EQ(run(6, {.hit = 1}), 1000u);
    EXPECT_EQ(get(state, ps::action_kind), 0);
    EXPECT_EQ(get(state, ps::context_cooldown), 0);

    write_u32(game::control_data::current_room, 10);
    set(state, ps::action_kind, 3);
    EXPECT_EQ(run(3, {.hit = 1}), 1000u);
    EXPECT_EQ(get(state, ps::action_kind), 3);
    EXPECT_TRUE(animations().empty());
}

TEST_F(ContextMachine, KindsOutsideTheTableOrWithoutAHandlerRunOnlyTheExit) {
    // The plain press leaves the stored 5 alone because no handler runs. The forced call then
    // clears it, which shows that the exit is reached for these numbers too.
    for (const uint32_t kind : {0u, 13u, 67u, 200u}) {
        set(state, ps::action_kind, 5);
        set(state, ps::trigger[1], 5);
        EXPECT_EQ(press(kind), 0u) << kind;
        EXPECT_EQ(get(state, ps::action_kind), 5) << kind;
        EXPECT_EQ(run(kind, {.forced = 1}), 0u) << kind;
        EXPECT_EQ(get(state, ps::action_kind), 0) << kind;
        EXPECT_EQ(get(state, ps::trigger[1]), 0) << kind;
    }
    EXPECT_TRUE(neighbours.calls().empty());
}

TEST_F(ContextMachine, ARecordWithoutAPlayerStateIsLeftAlone) {
    set(r, cr::player_state, 0);
    // B and a forced end would both change an ordinary player. Without a player state the machine
    // returns 0 before calling any neighbour.
    EXPECT_EQ(run(6, {.pressed = button_b, .forced = 1}), 0u);
    EXPECT_TRUE(neighbours.calls().empty());
}

TEST_F(ContextMachine, TheExitStartsTheChosenAnimationAndItsSound) {
    // Kind 5 chooses 47 with blend 6 and sound 323; the no-animation
    // argument keeps the sound but not the animation.
    write_u32(pcd::level_entities, 0x80710000);
    // The spot's coordinates are signed halfwords, so -300 is stored through an unsigned cast and
    // must come back as -300.0. The second coordinate lies 4 bytes after the first.
    write_u16(0x80710000 + 2 * 52, static_cast<uint16_t>(-300));
    write_u16(0x80710000 + 2 * 52 + 4, 450);
    write_f32(game::context_data::spot_anim_speed, 1.25f);
    EXPECT_EQ(press(5), 47u);
    EXPECT_EQ(args_of(game::fn::char_set_animation, 4), (Calls{{r, 47, bits(1.25f), bits(6.0f)}}));
    EXPECT_EQ(args_of(game::fn::char_effect_sound, 2), (Calls{{323, r}}));
    EXPECT_EQ(args_of(game::fn::func_150DBD70, 1), (Calls{{0}}));
    EXPECT_EQ(get(state, ps::drift_target[0]), -300.0f);
    EXPECT_EQ(get(state, ps::drift_target[1]), 450.0f);
    EXPECT_EQ(get(r, cr::heading), 0xC000);

    neighbours.clear_calls();
    // Choosing 47 again works because its earlier start was only recorded and the record does not
    // show it as playing.
    EXPECT_EQ(run(5, {.pressed = button_b, .no_animation = 1}), 47u);
    EXPECT_TRUE(animations().empty());
    EXPECT_EQ(neighbours.count(game::fn::char_effect_sound), 1u);

    neighbours.clear_calls();
    set(r, cr::anim_id, 47);
    // Once 47 is written as the current animation, the same press is answered with 999 and the
    // start is not repeated.
    EXPECT_EQ(press(5), 999u) << "already using the spot";
    EXPECT_TRUE(animations().empty());
}

// Calls the start service without the machine around it, so its answers and side effects can be
// seen one call at a time.
class ContextStart : public ContextMachine {
protected:
    uint32_t try_start(uint32_t anim, uint32_t flags, uint32_t kind, uint32_t buttons = button_b) {
        return U32(call(game::context_try_start, r, anim, flags, kind, buttons));
    }
};

TEST_F(ContextStart, TheHeldStateRunsThroughItsFourValues) {
    // Flag 1 with a kind takes something in hand: the phase goes from 0 to 1 and the kind is
    // stored. It also sets jump_lock to 20, which blocks further starts until it runs out or, as
    // here, is cleared by hand.
    EXPECT_EQ(try_start(190, 1, 16), 190u);
    EXPECT_EQ(get(state, ps::action_phase), 1);
    EXPECT_EQ(get(state, ps::action_kind), 16);
    EXPECT_EQ(get(r, cr::jump_lock), 20);
    EXPECT_EQ(get(r, cr::landing_stance), 255);
    EXPECT_EQ(get(r, cr::landing_marker), 255);

    // The draw animation's attach cue makes it held; a second kind start is
    // refused there, yet its hold byte stays set.
    set(state, ps::action_phase, 2);
    set(r, cr::jump_lock, 0);
    // Something is already held, so taking kind 9 is refused and 16 stays. The refusal comes after
    // jump_lock has been written, so 999 does not mean that nothing changed.
    EXPECT_EQ(try_start(191, 1, 9), 999u);
    EXPECT_EQ(get(r, cr::jump_lock), 20);
    EXPECT_EQ(get(state, ps::action_kind), 16);

    set(r, cr::jump_lock, 0);
    // Kind 0 is the put-away. It is accepted only from the held state, clears the kind at once and
    // leaves the phase at 3 until the animation is done.
    EXPECT_EQ(try_start(192, 0, 0), 192u);
    EXPECT_EQ(get(state, ps::action_phase), 3);
    EXPECT_EQ(get(state, ps::action_kind), 0);

    // The detach cue ends the put-away at 0; a forced end does not undo 3.
    ContextMachine::run(16, {.forced = 1});
    EXPECT_EQ(get(state, ps::action_phase), 3);
}

TEST_F(ContextStart, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        // The two phase cases pass kind 0 to show that even a put-away is refused while a draw or
        // another put-away is under way.
        uint32_t buttons, kind;
    } cases[] = {
        {"no B", [] {}, button_z, 16},
        {"above the floor", [this] { set(r, cr::floor_dist, 0.5f); }, button_b, 16},
        {"rising", [this] { set(r, cr::speed_y, 1.0f); }, button_b, 16},
        {"on a ladder", [this] { set(state, ps::ladder, 1); }, button_b, 16},
        {"already playing", [this] { set(r, cr::anim_id, 190); }, button_b, 16},
        {"drawing", [this] { set(state, ps::action_phase, 1); }, button_b, 0},
        {"putting away", [this] { set(state, ps::action_phase, 3); }, button_b, 0},
        {"thrown", [this] { set(state, ps::thrown, 1); }, button_b, 16},
        {"weapon busy", [this] { set(r, cr::jump_lock, 8); }, button_b, 16},
    };
    for (const Case& c : cases) {
        // Each case spoils one condition of a start that would otherwise succeed, and the resets
        // after the checks undo it. Without them a later refusal could come from an earlier case.
        c.prepare();
        // Some cases set these two themselves, so the checks compare with the values just before
        // the call, not with 0.
        const uint8_t phase = get(state, ps::action_phase), hold = get(r, cr::jump_lock);
        EXPECT_EQ(try_start(190, 1, c.kind, c.buttons), 999u) << c.name;
        EXPECT_EQ(get(state, ps::action_phase), phase) << c.name;
        EXPECT_EQ(get(state, ps::action_kind), 0) << c.name;
        EXPECT_EQ(get(r, cr::jump_lock), hold) << c.name;
        EXPECT_EQ(get(r, cr::landing_stance), 0) << c.name;
        set(r, cr::floor_dist, 0.0f);
        set(r, cr::speed_y, 0.0f);
        set(r, cr::anim_id, 0);
        set(r, cr::jump_lock, 0);
        set(state, ps::ladder, 0);
        set(state, ps::action_phase, 0);
        set(state, ps::thrown, 0);
    }
}

TEST_F(ContextStart, ARefusedStartKeepsTheCurrentAnimation) {
    // Kind 16 asks for its draw without B: the refusal's 999 is the result
    // and no animation starts.
    EXPECT_EQ(run(16, {.pressed = button_z}), 999u);
    EXPECT_TRUE(animations().empty());
    write_f32(game::context_data::steered_anim_speed, 2.0f);
    // With B the same kind is accepted, and its draw plays at the steered speed written above.
    EXPECT_EQ(press(16), 190u);
    EXPECT_EQ(args_of(game::fn::char_set_animation, 3), (Calls{{r, 190, bits(2.0f)}}));
}

// Runs the real swing choice with a scripted draw and a target search whose answer each case sets
// through target_yaw.
class ComboPick : public ContextMachine {
protected:
    void SetUp() override {
        ContextMachine::SetUp();
        draws.emplace(neighbours);
        // Stands in for the search: it writes the yaw through the pointer in the second argument
        // and returns 3, or returns 255 and writes nothing. It reads target_yaw at call time, so a
        // case can change it after the set-up.
        neighbours.fake(game::fn::char_find_target, [this](uint8_t* ram, recomp_context* ctx) {
            if (target_yaw >= 0) game::write_u16(ram, U32(ctx->r5), static_cast<uint16_t>(target_yaw));
            ctx->r2 = target_yaw >= 0 ? 3 : 255;
        });
    }
    // The three ids stand for the first, second and third swing, so the result names the chosen
    // argument directly.
    uint32_t pick() { return U32(call(game::context_combo_pick, r, 301, 302, 303)); }
    std::optional<test::RandomDraws> draws;
    // Wider than the 16-bit yaw so that a negative value can mean that no target is found.
    int32_t target_yaw = 0x1234;
};

// With no swing playing, an even draw gives the first and an odd one the second. The third needs
// one of those playing and the window at 40 or more: 40 gives 303 and 39 gives 999. A swing still
// starts when there is no target, but the heading stays.
TEST_F(ComboPick, ChoosesTheSwingAndTurnsTowardsTheTarget) {
    struct Case {
        uint16_t playing;
        uint8_t window;
        uint32_t draw;
        int32_t target;
        uint32_t chosen;
        bool turns;
    } cases[] = {
        {0, 0, 0, 0x1234, 301, true},       // the first swing
        {0, 0, 1, 0x1234, 302, true},       // odd draw: the second
        {302, 40, 0, 0x1234, 303, true},    // after either, the third in the window
        {301, 39, 0, 0x1234, 999, false},   // window not open yet: no turn
        {303, 90, 0, 0x1234, 999, true},    // the third playing: refused but turned
        {0, 0, 0, -1, 301, false},          // no target found
    };
    for (const Case& c : cases) {
        set(r, cr::anim_id, c.playing);
        set(r, cr::catch_timer, c.window);
        set(r, cr::heading, 0x0100);
        set(r, cr::landing_stance, 0);
        target_yaw = c.target;
        draws->script_u32({c.draw});
        EXPECT_EQ(pick(), c.chosen) << c.playing;
        EXPECT_EQ(get(r, cr::heading), c.turns ? 0x1234 : 0x0100) << c.playing;
        // The stance is marked as soon as the choice gets past the window check, so it is 255 even
        // when the third swing is playing and the answer is 999. It stays 0 only when the window
        // is still closed.
        EXPECT_EQ(get(r, cr::landing_stance), c.chosen == 999 && !c.turns ? 0 : 255) << c.playing;
    }
    EXPECT_EQ(args_of(game::fn::char_find_target, 5)[0][4], 64u);
}

} // namespace context_machine_test
