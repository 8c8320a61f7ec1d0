/*
 * Checks the player's simpler context actions by kind number: a test plants fields in the record r
 * and in the player state, calls run or press with a kind and its input, and reads back the
 * result, the changed fields and the log of neighbour calls. Many kinds return the id of the
 * animation they start, while 0, 999 and 1000 name no animation. State and log last for the whole
 * test, so a table either resets what its rows depend on or carries it over on purpose, and then
 * its rows must keep their order.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "game/behaviours/block2/spray_stream.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/expressions.h"
#include "game/hud/angles.h"
#include "game/player/context_actions.h"
#include "game/player/player_moves.h"
#include "player/context_fixture.h"

namespace context_simple_kinds_test {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace pcd = game::player_control_data;
using Calls = std::vector<std::vector<uint32_t>>;
using test::button_a;
using test::button_b;
using test::button_z;

// Adds the stick and the aim input to the context fixture, since both are plain memory addresses
// and not fields reached through set and get.
class SimpleKinds : public test::ContextFixture {
protected:
    // The stick's x is the signed byte behind the 16 button bits of the pad. The cast keeps its
    // bit pattern, so -7 is stored as 0xF9.
    void stick(int8_t x) { write_u8(pad + 2, static_cast<uint8_t>(x)); }
    // The halfword is read unsigned and cast back, so that a negative turn compares as -1400 and
    // not as 64136.
    int16_t aim_input() { return static_cast<int16_t>(read_u16(pcd::aim_turn_input)); }
};

// Each refused row spoils one condition of the jump: height 10 for kind 1, a link of 100, a
// landing state of 2, or movement mode 1. Kind 53 still jumps at height 10, so that limit does not
// hold for it.
TEST_F(SimpleKinds, JumpsNeedBAndFreeFeet) {
    struct Case {
        const char* name;
        uint32_t kind;
        float height;
        uint8_t link, landing, first_mode;
        bool jumps;
    } cases[] = {
        {"kind 1 standing", 1, 0.0f, 0, 0, 0, true},
        {"kind 1 moving", 1, 10.0f, 0, 0, 0, false},
        {"kind 53 moving", 53, 10.0f, 0, 0, 0, true},
        {"riding", 53, 0.0f, 100, 0, 0, false},
        {"already jumping", 1, 0.0f, 0, 2, 0, false},
        {"first player in mode 1", 1, 0.0f, 0, 0, 1, false},
    };
    write_f32(game::context_data::jump_anim_speed, 1.5f);
    // The planted 37.5 must turn up in fall_start_y. The loop puts 0 there before each row, so a
    // value left by an earlier jump can't pass.
    write_f32(game::context_data::jump_fall_start, 37.5f);
    for (const Case& c : cases) {
        // The log grows until it is cleared. Without this the second row that jumps would also see
        // the animation of the first.
        neighbours.clear_calls();
        set(r, cr::link, c.link);
        set(r, cr::landing_state, c.landing);
        set(state, ps::movement_mode, c.first_mode);
        set(r, cr::speed, 10.0f);
        set(r, cr::gravity, 2.0f);
        set(r, cr::fall_start_y, 0.0f);
        set(state, ps::air_mark, 1);
        // A jump must turn the speed of 10 into 5 and the gravity of 2 into 6, and a refusal must
        // leave both as they were planted.
        const uint32_t result = run(c.kind, {.pressed = button_b, .height = c.height});
        EXPECT_EQ(result, c.jumps ? 74u : 0u) << c.name;
        if (c.jumps) {
            EXPECT_EQ(animations(), (Calls{{r, 74}})) << c.name;
            EXPECT_EQ(get(r, cr::landing_state), 2) << c.name;
            EXPECT_EQ(get(r, cr::speed_y), 80.0f) << c.name;
            EXPECT_EQ(get(r, cr::speed), 5.0f) << c.name << ": the forward speed halved";
            EXPECT_EQ(get(r, cr::gravity), 6.0f) << c.name;
            EXPECT_EQ(get(r, cr::fall_start_y), 37.5f) << c.name;
            EXPECT_EQ(get(r, cr::landing_marker), 120) << c.name;
            EXPECT_EQ(get(state, ps::air_mark), 0) << c.name;
        } else {
            EXPECT_EQ(get(r, cr::speed), 10.0f) << c.name;
            EXPECT_EQ(get(r, cr::gravity), 2.0f) << c.name;
        }
    }
    EXPECT_EQ(run(1, {}), 0u) << "no B, no jump";
}

// The timer starts at 102 and loses 1 a call: 101 and 100 keep the mode with animation 44, and 99
// is the first value below 100, which ends it with 45. The frames continue from one another, so a
// row can't be moved or run alone.
TEST_F(SimpleKinds, TheSteeredHoldModeEndsWhenItsTimerRunsLow) {
    // One frame step of one tick count per call; the stick stays pushed.
    write_u8(game::character_frame::frame_ticks8, 1);
    stick(60);
    set(state, ps::action_kind, 3);
    set(state, ps::wobble_timer, 102);
    struct Frame {
        uint32_t pressed;
        int16_t timer;
        uint32_t anim;
        uint8_t kind;
    } frames[] = {
        {0, 101, 44, 3},
        {0, 100, 44, 3},
        {0, 99, 45, 0},        // below 100: the mode ends
        {button_b, 99, 0, 0},  // blocked until +0x16 is cleared elsewhere
    };
    // The log is not cleared between frames, so the expected list grows along with it. A frame
    // with anim 0 must leave it as it was.
    Calls expected;
    for (const Frame& f : frames) {
        // 1000 comes back on the frames that hold, on the one that ends the mode and on the one
        // after it. Whether the mode runs can be told from action_kind but not from the result.
        EXPECT_EQ(run(3, {.pressed = f.pressed}), 1000u);
        EXPECT_EQ(get(state, ps::wobble_timer), f.timer);
        EXPECT_EQ(get(state, ps::action_kind), f.kind);
        if (f.anim) expected.push_back({r, f.anim});
        EXPECT_EQ(animations(), expected) << f.timer;
    }
    EXPECT_EQ(get(state, ps::wobble_variant), 200);
    EXPECT_EQ(get(state, ps::wobble_anim), 173);
    // The number given to args_of is how many arguments of each recorded call are compared, here
    // the record and the expression.
    EXPECT_EQ(args_of(game::fn::char_set_base_expression, 2), (Calls{{r, 42}}));
    EXPECT_EQ(neighbours.count(game::fn::stream_create), 1u) << "the start effects run once";

    set(state, ps::wobble_variant, 0);
    set(state, ps::wobble_timer, 0);
    neighbours.clear_calls();
    // With the variant and the timer both back at 0, B starts the mode again with animation 46. In
    // the last frame above the same button started nothing.
    run(3, {.pressed = button_b});
    EXPECT_EQ(animations(), (Calls{{r, 46}}));
    EXPECT_EQ(get(state, ps::action_kind), 3);
}

// B is pressed in all three rows, yet no animation starts: the forced end or the hit is dealt with
// first. B alone, at the end of the test, leaves the mode with animation 45.
TEST_F(SimpleKinds, TheSteeredHoldModeEndsOnAForcedEndOrHitExceptInRoom10AndOnB) {
    struct Case {
        const char* name;
        int32_t room;
        uint32_t forced, hit;
    } cases[] = {
        {"a forced end", 3, 1, 0},
        {"a hit", 3, 0, 1},
        {"room 10 keeps the start mark and the lock", 10, 1, 0},
    };
    for (const Case& c : cases) {
        set(state, ps::action_kind, 3);
        set(state, ps::kind3_started, 1);
        set(r, cr::landing_stance, 16);
        write_u32(game::control_data::current_room, static_cast<uint32_t>(c.room));
        EXPECT_EQ(run(3, {.pressed = button_b, .forced = c.forced, .hit = c.hit}), 1000u) << c.name;
        // This stands for the clearing of the start mark and the stance, not for the end of the
        // mode: action_kind goes to 0 in room 10 as well.
        const bool ends = c.room != 10;
        EXPECT_EQ(get(state, ps::kind3_started), ends ? 0 : 1) << c.name;
        EXPECT_EQ(get(r, cr::landing_stance), ends ? 0 : 16) << c.name;
        EXPECT_EQ(get(state, ps::action_kind), 0) << c.name;
        EXPECT_TRUE(animations().empty()) << c.name;
    }
    // B while the mode runs leaves it.
    write_f32(game::context_data::kind3_leave_speed, 0.75f);
    set(state, ps::action_kind, 3);
    run(3, {.pressed = button_b});
    // The log holds 32-bit words, so a float argument is compared through bits().
    EXPECT_EQ(args_of(game::fn::char_set_animation, 3), (Calls{{r, 45, bits(0.75f)}}));
    EXPECT_EQ(get(state, ps::action_kind), 0);
    EXPECT_EQ(get(r, cr::landing_marker), 255);
}

// In the third row Z is held and B pressed while the starting animation 190 plays. Firing is
// refused, and the same input then counts as B, which ends the action with 192. Z has to be held
// but not newly pressed, as the second row shows.
TEST_F(SimpleKinds, TheSteeredHeldActionStartsTurnsAndFiresOnHeldZ) {
    write_f32(game::context_data::steered_anim_speed, 0.5f);
    struct Case {
        const char* name;
        // The loop derives the phase from this: 2 for a kind already held, 0 for none.
        uint8_t active;
        uint16_t playing;
        uint32_t held, pressed;
        uint32_t anim;
        float speed;
    } cases[] = {
        {"B starts it", 0, 0, 0, button_b, 190, 0.5f},
        {"held Z fires", 16, 0, button_z, 0, 193, 1.0f},
        {"not while starting", 16, 190, button_z, button_b, 192, 0.5f},
        {"B ends it", 16, 0, 0, button_b, 192, 0.5f},
    };
    stick(-7);
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(state, ps::action_kind, c.active);
        set(state, ps::action_phase, c.active != 0 ? 2 : 0);
        set(r, cr::jump_lock, 0);
        // Zeroed so that the -1400 of one row can't pass for the result of the next.
        write_u16(pcd::aim_turn_input, 0);
        playing(c.playing);
        EXPECT_EQ(run(16, {.held = c.held, .pressed = c.pressed}), c.anim) << c.name;
        EXPECT_EQ(args_of(game::fn::char_set_animation, 3), (Calls{{r, c.anim, bits(c.speed)}})) << c.name;
        // The turn is checked for an action that was held before the call. Kind 16 scales the
        // stick by 200, so -7 gives -1400.
        if (c.active != 0) {
            EXPECT_EQ(aim_input(), -1400) << c.name;
        }
    }
}

TEST_F(SimpleKinds, TheTurnToTargetStartsOnB) {
    write_f32(game::context_data::turn_anim_speed, 0.625f);
    EXPECT_EQ(press(11), 104u);
    // The 0.625 comes from the constant planted above, while 6.0 is expected without being
    // planted.
    EXPECT_EQ(args_of(game::fn::char_set_animation, 4), (Calls{{r, 104, bits(0.625f), bits(6.0f)}}));
    EXPECT_EQ(get(r, cr::landing_marker), 255);
    EXPECT_EQ(get(r, cr::landing_stance), 255);
}

TEST_F(SimpleKinds, FlagKindsMarkTheKindHeldOrSignal) {
    const vaddr other = record(3, 1, 9);
    // Fakes work on the registers of the MIPS calling convention: r4 holds the first argument and
    // r2 takes the result. Only id 7 finds the other record, so a mark on it also shows which id
    // kind 17 looks up.
    neighbours.fake(game::fn::char_lookup, [other](uint8_t*, recomp_context* x) { x->r2 = U32(x->r4) == 7 ? other : 0; });
    // Kind 14 stands apart from the other kinds that set the lock to 20: it leaves action_kind at
    // 0 and returns 999, while 37, 45 and 46 store their own number and return 0.
    struct Case {
        const char* name;
        uint8_t kind, active;
        uint32_t pressed, forced;
        uint8_t kind_after, hold_after;
        uint32_t result;
    } cases[] = {
        {"kind 14 holds the weapon byte", 14, 0, 0, 0, 0, 20, 999},
        {"kind 37 marks itself held", 37, 0, 0, 0, 37, 20, 0},
        {"kind 45", 45, 0, 0, 0, 45, 20, 0},
        {"kind 46", 46, 0, 0, 0, 46, 20, 0},
        {"kind 40 on B", 40, 0, button_b, 0, 40, 0, 0},
        {"kind 40 waits for B", 40, 0, 0, 0, 0, 0, 0},
        {"kind 40 is cleared by a forced end", 40, 40, button_b, 1, 0, 0, 0},
        {"kind 17 on B", 17, 0, button_b, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        set(state, ps::action_kind, c.active);
        set(r, cr::jump_lock, 0);
        set(other, cr::held, 0);
        EXPECT_EQ(run(c.kind, {.pressed = c.pressed, .forced = c.forced}), c.result) << c.name;
        EXPECT_EQ(get(state, ps::action_kind), c.kind_after) << c.name;
        EXPECT_EQ(get(r, cr::jump_lock), c.hold_after) << c.name;
        EXPECT_EQ(get(other, cr::held), c.kind == 17 ? 1u : 0u) << c.name;
    }
    set(other, cr::held, 0);
    // The second argument replaces the B that press sends by default, so 0 presses nothing.
    press(17, 0);
    EXPECT_EQ(get(other, cr::held), 0u) << "kind 17 without B";

    // Kind 39 enters the swing mode once.
    set(state, ps::action_kind, 0);
    run(39, {});
    EXPECT_EQ(get(state, ps::action_kind), 39);
    EXPECT_EQ(get(r, cr::variant_sel), 6);
    EXPECT_EQ(get(state, ps::slide_state), 1);
    set(r, cr::variant_sel, 2);
    // action_kind is 39 by now, so the entry must not run again. A second entry would overwrite
    // the planted 2 with 6.
    run(39, {});
    EXPECT_EQ(get(r, cr::variant_sel), 2);
}

TEST_F(SimpleKinds, TheAttachmentActionRunsWhileItsAttachmentIsYoung) {
    constexpr vaddr attachment = 0x80710000;
    neighbours.fake(game::fn::char_find_attachment, [](uint8_t*, recomp_context* x) {
        // Answers for attachment 60 with a third argument of 0 and for nothing else, so a search
        // for another one would find none.
        x->r2 = U32(x->r5) == 60 && U32(x->r6) == 0 ? attachment : 0;
    });
    // The limit is 300 and lies outside the range: 299 starts animation 576 and locks with 255,
    // 300 does nothing. The age is the word at +0x38 of the attachment.
    for (const auto& [age, anim] : {std::pair<int32_t, uint32_t>{299, 576}, {300, 0}}) {
        write_u32(attachment + 0x38, static_cast<uint32_t>(age));
        set(r, cr::jump_lock, 0);
        EXPECT_EQ(press(54), anim) << age;
        EXPECT_EQ(get(r, cr::jump_lock), anim != 0 ? 255 : 0) << age;
    }
    neighbours.fake(game::fn::char_find_attachment, 0u);
    EXPECT_EQ(press(54), 0u) << "no attachment";
}

// The body turns when two things hold at once: the input is past 8000, as 60 x 150 = 9000 is, and
// the aim offset has reached its limit, which 7500 has and 6000 has not. The turn goes against the
// sign of the stick, so +60 takes 700 from the heading.
TEST_F(SimpleKinds, TheSteeredHoldModeTurnsTheBodyPastTheAimLimit) {
    struct Case {
        int8_t stick;
        int16_t offset;
        uint8_t lock_on;
        int32_t turn;  // change of yaw and heading
        int16_t offset_after;
        uint32_t anim;
    } cases[] = {
        {60, 7500, 0, -700, 7500, 224},
        {-60, -7500, 0, 700, -7500, 224},
        {60, 6000, 0, 0, 6000, 44},    // aim not yet at its limit
        {50, 7500, 0, 0, 7500, 44},    // 7500 input is inside ±8000
        {60, 7500, 1, 0, 0, 44},       // a lock-on holds the aim straight
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(state, ps::action_kind, 3);
        set(state, ps::aim_turn, c.offset);
        set(state, ps::scripted_control, c.lock_on);
        set(r, cr::landing_marker, 0);
        set(r, cr::heading, 0x4000);
        stick(c.stick);
        run(3, {});
        EXPECT_EQ(aim_input(), c.stick * 150);
        EXPECT_EQ(get(r, cr::heading), (0x4000 + c.turn) & 0xFFFF) << int(c.stick) << " " << c.offset;
        // Yaw is 0 before the call. A turning body gets the new heading as its yaw, 0x4000 - 700
        // in the first row, and not a step of 700 from its own old value.
        EXPECT_EQ(get(r, cr::yaw), c.turn ? get(r, cr::heading) : 0) << int(c.stick);
        EXPECT_EQ(get(state, ps::aim_turn), c.offset_after);
        EXPECT_EQ(animations(), (Calls{{r, c.anim}}));
        EXPECT_EQ(read_f32(pcd::aim_turn_rate), 10.0f);
        EXPECT_EQ(get(r, cr::landing_marker), 16);
        set(r, cr::yaw, 0);
    }
}

TEST_F(SimpleKinds, HoldBKindsReturnZeroWithoutTheExit) {
    struct Case {
        uint32_t kind, pressed;
        // This is the action kind expected after the call, not one set before it.
        uint8_t story_flags, active;
    } cases[] = {{4, button_b, 0, 4}, {4, 0, 0, 0}, {66, button_b, 0, 66}, {66, 0, 0, 0}, {66, button_b, 4, 9}};
    // The planted 9 keeps three outcomes apart: B stores the kind's own number, no B clears it to
    // 0, and kind 66 with story flags of 4 leaves the 9 alone.
    for (const Case& c : cases) {
        set(state, ps::action_kind, 9);
        write_u8(game::context_data::story_flags, c.story_flags);
        EXPECT_EQ(run(c.kind, {.pressed = c.pressed, .forced = 0}), 0u);
        EXPECT_EQ(get(state, ps::action_kind), c.active) << c.kind;
    }
    // Even a forced end leaves its clean-up to the next kind.
    set(state, ps::context_cooldown, 40);
    EXPECT_EQ(run(4, {.forced = 1}), 0u);
    EXPECT_EQ(get(state, ps::context_cooldown), 40);
    EXPECT_EQ(get(state, ps::reaction_mark), 0);
    // The log is never cleared in this test, so this covers the table's runs too.
    EXPECT_TRUE(neighbours.calls().empty());
}

// The action is held for as long as anim_id shows its own animation, 69. Once another id is there,
// the next run clears the kind and the stance and returns 0.
TEST_F(SimpleKinds, ASingleActionRunsUntilItsAnimationEnds) {
    set(state, ps::context_cooldown, 5);
    EXPECT_EQ(press(6), 0u) << "the cooldown still runs";
    set(state, ps::context_cooldown, 0);
    EXPECT_EQ(press(7), 69u);
    EXPECT_EQ(get(state, ps::action_kind), 7);
    set(r, cr::anim_id, 69);
    EXPECT_EQ(run(7, {}), 999u);
    set(r, cr::anim_id, 1);
    EXPECT_EQ(run(7, {}), 0u);
    EXPECT_EQ(get(state, ps::action_kind), 0);
    EXPECT_EQ(get(r, cr::landing_stance), 0);
    EXPECT_EQ(animations(), (Calls{{r, 69}}));
}

TEST_F(SimpleKinds, APlayerCommandsItsCarrier) {
    const vaddr carrier = record(3, 2, 12);
    set(r, cr::owner, 4);
    std::vector<vaddr> current_during_lookup;
    neighbours.fake(game::fn::char_type_find_move, [&](uint8_t* ram, recomp_context* ctx) {
        // The lookup must see the carrier as the current character, so the address is noted at the
        // moment of the call; by the end of the press it has to be r again.
        current_during_lookup.push_back(game::read_u32(ram, game::character_data::current_character));
        // The second argument is added to the address returned, so the script stored in the
        // carrier tells which move was asked for: 14 for B, 16 for A.
        ctx->r2 = 0x80720000 + U32(ctx->r5);
    });
    struct Case {
        uint32_t pressed;
        uint16_t playing, cooldown;
        uint32_t script;
        // Animation 12 does not count as busy and is kept. Animation 40 blocks the command unless
        // an attack cooldown is pending, and then both the animation and the cooldown go to 0.
        uint16_t anim_after;
    } cases[] = {
        {button_b, 12, 0, 0x80720000 + 14, 12},
        {button_a, 0, 0, 0x80720000 + 16, 0},
        {button_a, 40, 9, 0x80720000 + 16, 0},  // a pending attack lets it through
        {button_b, 40, 0, 0, 40},               // busy: the press is swallowed
    };
    for (const Case& c : cases) {
        set(carrier, cr::anim_id, c.playing);
        set(carrier, cr::attack_cooldown, c.cooldown);
        set(carrier, cr::move_script, 0);
        set(carrier, cr::move_timer, 7);
        // The result is 999 and the lock 20 whether or not the command is taken, so the carrier's
        // own fields have to tell the rows apart.
        EXPECT_EQ(press(8, c.pressed), 999u);
        EXPECT_EQ(get(carrier, cr::move_script), c.script);
        EXPECT_EQ(get(carrier, cr::move_timer), c.script ? 0 : 7);
        EXPECT_EQ(get(carrier, cr::anim_id), c.anim_after);
        EXPECT_EQ(get(carrier, cr::attack_cooldown), c.script ? 0 : c.cooldown);
        EXPECT_EQ(get(r, cr::jump_lock), 20);
    }
    // Three entries for four presses: the swallowed one does not even look for a move.
    EXPECT_EQ(current_during_lookup, (std::vector<vaddr>(3, carrier)));
    EXPECT_EQ(read_u32(game::character_data::current_character), r);
    set(r, cr::owner, 0);
    EXPECT_EQ(press(8), 999u) << "no carrier";
}

// The three presses build on one another. The first starts 180 and stores kind 15, the second
// finds it held, starts 182 and stops the player, and the third, with an owner set, detaches 58
// and returns 999.
TEST_F(SimpleKinds, AHeldObjectIsPickedUpAndDroppedWhenCarried) {
    EXPECT_EQ(press(15), 180u);
    EXPECT_EQ(get(state, ps::action_kind), 15);
    EXPECT_EQ(get(r, cr::jump_lock), 10);
    set(r, cr::speed, 4.0f);
    EXPECT_EQ(press(15), 182u);
    EXPECT_EQ(get(r, cr::speed), 0.0f);
    set(state, ps::action_phase, 2);
    set(r, cr::owner, 2);
    EXPECT_EQ(press(15), 999u);
    EXPECT_EQ(args_of(game::fn::char_detach, 2), (Calls{{r, 58}}));
    EXPECT_EQ(get(state, ps::action_phase), 0);
    EXPECT_EQ(get(r, cr::landing_stance), 0);
}

// In room 49 the fixed spot is level entity 12's, and its effect word is 5;
// elsewhere entity 2's with word 0.
TEST_F(SimpleKinds, TheFixedSpotIsTheRoomsOwnEntity) {
    constexpr vaddr entities = 0x80710000;
    write_u32(pcd::level_entities, entities);
    for (const auto& [entity, x, z] : {std::tuple<uint32_t, int16_t, int16_t>{2, -300, 450}, {12, 1250, -75}}) {
        // Entities lie 52 bytes apart, with x as a signed halfword at +0 and z at +4, so entity 12
        // begins at 12 x 52 = 624. Both are filled before the rows run, so that a wrong choice
        // shows the other one's coordinates.
        write_u16(entities + entity * 52, static_cast<uint16_t>(x));
        write_u16(entities + entity * 52 + 4, static_cast<uint16_t>(z));
    }
    struct Row {
        uint32_t room, word;
        float x, z;
    };
    for (const Row& row : {Row{49, 5, 1250.0f, -75.0f}, Row{48, 0, -300.0f, 450.0f}}) {
        neighbours.clear_calls();
        write_u32(game::control_data::current_room, row.room);
        EXPECT_EQ(press(5), 47u) << row.room;
        EXPECT_EQ(args_of(game::fn::func_150DBD70, 1), (Calls{{row.word}})) << row.room;
        EXPECT_EQ(get(state, ps::drift_target[0]), row.x) << row.room;
        EXPECT_EQ(get(state, ps::drift_target[1]), row.z) << row.room;
        EXPECT_EQ(get(state, ps::drift_time), 18) << row.room;
    }
}

TEST_F(SimpleKinds, UsingAnEntityChecksTheApproachAngle) {
    constexpr vaddr entities = 0x80710000;
    write_u32(pcd::level_entities, entities);
    write_f32(game::context_data::entity_angle_units, 2.0f);
    for (const uint32_t i : {0u, 3u}) {
        write_f32(entities + i * 52 + 0x10, 100.0f);
        write_u32(entities + i * 52 + 0x18, 1);
    }
    float delta = 120.0f;
    // delta is captured by reference, so the loop changes the answer by assigning to it. A float
    // result goes into f0.
    neighbours.fake(game::fn::angle_delta_deg, [&](uint8_t*, recomp_context* ctx) { ctx->f0.fl = delta; });
    struct Case {
        uint8_t entity;
        // The limit of 90 is itself let in, while -91 and 120 are refused for entity 3.
        float delta;
        uint32_t result;
    } cases[] = {{3, 120.0f, 999}, {3, -91.0f, 999}, {3, 90.0f, 142}, {0, 170.0f, 142}};
    for (const Case& c : cases) {
        set(state, ps::trigger_entity, c.entity);
        set(state, ps::action_kind, 0);
        set(r, cr::heading, 0);
        delta = c.delta;
        EXPECT_EQ(press(23), c.result) << int(c.entity) << " " << c.delta;
        // The entity's angle of 100 times 2.0 units gives 200, and 200 - 0x4000 = -16184 wraps to
        // 49352 in 16 bits. A refused use leaves the heading at 0.
        EXPECT_EQ(get(r, cr::heading), c.result == 142 ? (200 - 0x4000) & 0xFFFF : 0);
    }
    EXPECT_EQ(neighbours.count(game::fn::angle_delta_deg), 3u) << "entity 0 has no range test";
}

TEST_F(SimpleKinds, TheTurnToTargetAimsWhileItsAnimationPlays) {
    constexpr vaddr anim = 0x80710000;
    set(r, cr::anim_state, anim);
    set(r, cr::anim_id, 104);
    set(r, cr::target_slot, 2);
    set(r, cr::yaw, 0x5000);
    neighbours.fake(game::fn::char_yaw_to_target, 0x1000);
    // The float at +8 of the animation state decides: at 67 the kind still aims, at 68 no longer.
    write_f32(anim + 8, 67.0f);
    EXPECT_EQ(run(11, {}), 999u);
    EXPECT_EQ(aim_input(), 0x2000);
    EXPECT_EQ(read_f32(pcd::aim_turn_rate), 4.0f);
    // Zeroed so that an untouched input reads 0 and not the 0x2000 of the run before.
    write_u16(pcd::aim_turn_input, 0);
    write_f32(anim + 8, 68.0f);
    EXPECT_EQ(run(11, {}), 999u);
    EXPECT_EQ(aim_input(), 0) << "late in the animation the aim stays";
}

TEST_F(SimpleKinds, TheTimedMovementByteFollowsItsTimer) {
    set(state, ps::ride_timer, 3);
    // Each run takes 2 from the timer, 3 to 1 and then 1 to 0, where it stops instead of wrapping
    // round. The movement byte is 150 while time is left after the step and 75 once it is 0.
    const std::pair<uint16_t, uint8_t> frames[] = {{1, 150}, {0, 75}, {0, 75}};
    for (const auto& [timer, movement] : frames) {
        run(62, {});
        EXPECT_EQ(get(state, ps::ride_timer), timer);
        EXPECT_EQ(get(r, cr::hover_mark), movement);
        EXPECT_EQ(get(r, cr::landing_stance), 1);
    }
}

} // namespace context_simple_kinds_test
