/*
 * Drives the player's context actions for throwing, carrying, talking and driving one run at a
 * time, with the routines around them replaced by fakes that record their calls. A test sets a few
 * fields of the player's record and state, runs a kind by its number, then checks the returned
 * animation, the changed fields and the recorded calls. The carry state links the runs: an item
 * goes 1, 2, 3, 4 and a creature 5, 6, 7, both ending at 0, so many tests start in the middle by
 * writing the state directly. A second fixture builds on the first and runs the effect spawn
 * routines by address, checking what each one hands to its effect creator.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block3/char_effect_spawners.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/block3/explosions.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/expressions.h"
#include "game/characters/talk.h"
#include "game/characters/turning.h"
#include "game/chardraw/attachments.h"
#include "game/debris_effects/wavy_ribbons.h"
#include "game/debris_effects/world_impact.h"
#include "game/dialogue/speech.h"
#include "game/effects/break_apart.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/fire_effects/death_impact_effects.h"
#include "game/lights/light_controllers.h"
#include "game/player/context_actions.h"
#include "game/player/player_control.h"
#include "game/player/player_moves.h"
#include "game/spray_effects/object_trails.h"
#include "game/spray_effects/spray_debris.h"
#include "game/tables.h"
#include "player/context_fixture.h"
#include "support/library_copies.h"
#include "support/random_draws.h"

namespace context_carry_kinds_test {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace cd = game::context_data;
namespace pcd = game::player_control_data;
using Calls = std::vector<std::vector<uint32_t>>;
using test::button_a;
using test::button_b;
using test::button_c_down;
using test::button_z;

// Kinds seen here are 26 and 42 for conversations, 27 for driving, 38 for an item and 58 for a
// creature. The tests pass these numbers to run and read them back from action_kind, where 0 means
// no kind is active.
class CarryKinds : public test::ContextFixture {
protected:
    // The base set-up comes first because the later two steps work on what it prepares. The random
    // draws are built last, on top of the neighbours already faked.
    void SetUp() override {
        ContextFixture::SetUp();
        fake_kind_neighbours();
        draws.emplace(neighbours);
    }
    // Makes a live character record in the given slot. An owner of 1 marks it as carried by the
    // player in these tests, and 0 means that nobody holds it.
    vaddr creature(uint32_t slot, uint8_t type, uint8_t owner) {
        const vaddr c = record(slot, 1, type);
        set(c, cr::owner, owner);
        return c;
    }

    // Optional because it needs the fixture's neighbours when it is built, so SetUp fills it.
    // Tests may use it through the arrow without checking.
    std::optional<test::RandomDraws> draws;
};

// Covers both ends of the kind range, an empty table entry and a filled one. The origin comes from
// the object's previous position, and the reference point from the projectile's last position.
TEST_F(CarryKinds, SpawnKindAtRunsTheTablesRoutineForKinds0To14) {
    const vaddr object = record(4, 1, 9), block = 0x80720000;
    set(object, cr::prev_pos[0], 1.0f);
    set(object, cr::prev_pos[2], 3.0f);
    write_f32(cd::projectile_last_pos + 8, 7.0f);
    constexpr uint32_t routine = 0x15990000;
    neighbours.fake(routine);
    // Entries are four bytes each, so kind 14, the last one accepted, sits 56 bytes into the
    // table.
    write_u32(cd::spawn_routines + 4 * 14, routine);
    write_f32(cd::spawn_origin, -5.0f);
    // The two kinds just outside the range, -1 as unsigned and 15, must return before anything is
    // written. The -5 put in the origin beforehand would be overwritten by 1 if they got further.
    for (const uint32_t kind : {0xFFFFFFFFu, 15u}) {
        call(game::spawn_kind_at, object, kind, block);
        EXPECT_EQ(read_f32(cd::spawn_origin), -5.0f) << kind;
    }
    call(game::spawn_kind_at, object, 3u, block);
    EXPECT_EQ(read_f32(cd::spawn_origin), 1.0f) << "an empty entry only sets the two points";
    EXPECT_EQ(read_f32(cd::spawn_ref_pos + 8), 7.0f);
    EXPECT_TRUE(neighbours.calls().empty());
    call(game::spawn_kind_at, object, 14u, block);
    EXPECT_EQ(args_of(routine, 2), (Calls{{object, block}}));
}

// Type, owner and a non-zero class word must all match, and the slot must be below 25. Each record
// made before slot 9 fails exactly one of these for type 137, so a missing check would return that
// record instead of 0.
TEST_F(CarryKinds, TheCarriedCharacterIsFoundInSlots0To24Only) {
    enter(game::fn::char_find_carried_of_type.address, game::char_find_carried_of_type);
    const auto find = [&](uint8_t type) { return U32(call(game::char_find_carried_of_type, r, type)); };
    creature(25, 137, 1);
    EXPECT_EQ(find(137), 0u) << "slot 25 is the scratch attacker";
    creature(5, 137, 2);
    const vaddr empty = creature(6, 137, 1);
    set(empty, cr::class_word, 0);
    creature(7, 186, 1);
    EXPECT_EQ(find(137), 0u);
    const vaddr held = creature(9, 137, 1);
    EXPECT_EQ(find(137), held);
    EXPECT_EQ(find(186), game::character_of_slot(7));
}

// The three parts run in order on the same state: no attachment, an attachment without joints,
// then an attachment with joints. Without an attachment nothing may change, or the player would
// lose an item that was never in hand.
TEST_F(CarryKinds, DroppingTheHeldItemNeedsItsAttachment) {
    set(state, ps::item_count, 2);
    set(state, ps::action_phase, 2);
    call(game::player_drop_held_item, r);
    EXPECT_EQ(get(state, ps::item_count), 2);
    EXPECT_EQ(get(state, ps::action_phase), 2);
    EXPECT_EQ(neighbours.count(game::fn::spawn_kind_at), 0u);
    EXPECT_EQ(neighbours.count(game::fn::char_detach), 0u);

    // Any non-zero answer counts as an attached item. The earlier call got none and therefore left
    // the count at 2.
    neighbours.fake(game::fn::char_find_attachment, 0x80730000);
    std::vector<uint32_t> block;
    // The third argument points to a five-word block: the character, a position as three floats,
    // and a 1. It is copied while the call runs, since the memory behind the pointer need not hold
    // the same values afterwards.
    neighbours.fake(game::fn::spawn_kind_at, [&](uint8_t*, recomp_context* c) {
        for (uint32_t i = 0; i < 5; i++) block.push_back(read_u32(U32(c->r6) + 4 * i));
    });
    set(r, cr::type, 177);
    set(r, cr::pos[1], 12.5f);
    call(game::player_drop_held_item, r);
    // With no joints set, the position is the character's own, which is why the height of 12.5
    // shows up in the third word.
    EXPECT_EQ(block, (std::vector<uint32_t>{r, bits(0.0f), bits(12.5f), bits(0.0f), 1}));
    EXPECT_EQ(args_of(game::fn::char_detach, 2), (Calls{{r, 100}}));
    EXPECT_EQ(get(state, ps::item_count), 1);
    EXPECT_EQ(get(state, ps::action_phase), 0);

    // A drawn character drops it from its fifth joint.
    constexpr vaddr joints = 0x80740000;
    set(r, cr::joints, joints);
    neighbours.fake(game::fn::joint_point_to_world, [](uint8_t* rd, recomp_context* c) {
        game::write_f32(rd, U32(c->r5), 3.0f);
        game::write_f32(rd, U32(c->r5) + 4, 4.0f);
        game::write_f32(rd, U32(c->r5) + 8, 5.0f);
    });
    block.clear();
    call(game::player_drop_held_item, r);
    EXPECT_EQ(block, (std::vector<uint32_t>{r, bits(3.0f), bits(4.0f), bits(5.0f), 1}));
    const auto joint = neighbours.last(game::fn::joint_point_to_world);
    // Joint matrices are 64 bytes each, so the fifth one, index 4, starts at 4 x 64 = 0x100.
    EXPECT_EQ(joint.address("matrix"), joints + 0x100);
}

// The held field starts at 240 on pick-up and a lower value means a longer hold. Speed is 250 -
// 0.875 x held: 240 gives 250 - 210 = 40, 120 gives 250 - 105 = 145, and 0 gives the full 250.
TEST_F(CarryKinds, AThrownCreatureFliesFasterTheLongerItWasHeld) {
    enter(game::fn::char_find_carried_of_type.address, game::char_find_carried_of_type);
    // The direction routine hands the whole speed forward, 10 against its
    // second axis (the throw's up) and none on its third.
    neighbours.fake(game::fn::vec_from_yaw16_pitch, [&](uint8_t*, recomp_context*) {
        const test::DeclaredCall received = neighbours.last(game::fn::vec_from_yaw16_pitch);
        // Passing the length straight through lets the test read the computed speed back from the
        // creature. The -10 written to z must come out as an upward speed of +10, which proves
        // that the throw flips the sign of that axis.
        write_f32(received.address("x"), received.f32("length"));
        write_f32(received.address("z"), -10.0f);
        write_f32(received.address("y"), 0.0f);
    });
    struct Case {
        uint32_t held;
        float speed;
    } cases[] = {{0, 250.0f}, {240, 40.0f}, {120, 145.0f}};
    for (const Case& c : cases) {
        // Set up afresh for each case, because a throw clears the owner and the carry state and a
        // second throw would find nothing to throw.
        const vaddr thing = creature(3, 137, 1);
        set(thing, cr::held, c.held);
        set(state, ps::carry_state, 7);
        set(state, ps::aim_turn, 0x100);
        set(r, cr::yaw, 0x4000);
        playing(0);
        EXPECT_EQ(run(58, {}), 508u);
        EXPECT_EQ(get(thing, cr::speed), c.speed) << c.held;
        EXPECT_EQ(get(thing, cr::speed_y), 10.0f) << "up by the second axis";
        EXPECT_EQ(get(thing, cr::owner), 0);
        EXPECT_EQ(get(thing, cr::gravity), 4.0f);
        // The creature faces the player's yaw less the aim turn: 0x4000 - 0x100 = 0x3F00.
        EXPECT_EQ(get(thing, cr::yaw), 0x3F00);
        EXPECT_EQ(get(state, ps::carry_state), 0);
    }
    // A full turn is 65536 units, so 30 degrees is 65536 / 12 = 5461, or 0x1555. The pitch is the
    // same for all three hold times; only the speed differs.
    EXPECT_EQ(args_of(game::fn::vec_from_yaw16_pitch, 1), (Calls{{0x1555}, {0x1555}, {0x1555}})) << "thrown 30 degrees up";
}

// Follows the carry state from 5 (pick up) to 6 (held) to 7 (about to be thrown). Releasing C-down
// only moves the state on; the throw itself belongs to a later run.
TEST_F(CarryKinds, ACreatureIsPickedUpAndHeldWhileCDownIs) {
    const vaddr thing = creature(3, 137, 0);
    // The address has its top bit set, so going through int32_t sign-extends it, the form in which
    // a 32-bit value sits in a wider register.
    neighbours.fake(game::fn::char_attach, static_cast<gpr>(static_cast<int32_t>(thing)));
    set(state, ps::carry_state, 5);
    EXPECT_EQ(run(58, {}), 505u);
    EXPECT_EQ(args_of(game::fn::char_attach, 3), (Calls{{r, 134, bits(1.0f)}}));
    EXPECT_EQ(get(state, ps::action_kind), 58);
    EXPECT_EQ(get(thing, cr::held), 240u);
    EXPECT_EQ(get(thing, cr::target), 1);
    EXPECT_EQ(get(state, ps::carry_state), 6);
    write_u32(pcd::pad_held_entry, button_c_down);
    run(58, {});
    EXPECT_EQ(get(state, ps::carry_state), 6);
    write_u32(pcd::pad_held_entry, 0);
    run(58, {});
    EXPECT_EQ(get(state, ps::carry_state), 7);
}

// A timed hold ends in a drop even though C-down is still pressed. The drop routine is a fake
// here, so the test checks that it is called and not what it does to the item count.
TEST_F(CarryKinds, AnItemIsHeldFor240TicksThenDropped) {
    struct Frame {
        uint32_t entry;
        uint8_t state_after;
        uint16_t timer_after;
        uint32_t anim;
    } frames[] = {
        {button_c_down, 2, 240, 373},   // picked up
        {button_c_down, 2, 140, 0},
        {button_c_down, 2, 40, 0},
        {button_c_down, 0, 40, 0},      // 100 ticks with 40 left: dropped
    };
    set(state, ps::carry_state, 1);
    for (const Frame& f : frames) {
        write_u32(pcd::pad_held_entry, f.entry);
        EXPECT_EQ(run(38, {}), f.anim);
        EXPECT_EQ(get(state, ps::carry_state), f.state_after);
        EXPECT_EQ(get(state, ps::carry_timer), f.timer_after);
        // The elapsed time is set after a run and used by the next one. The pick-up run therefore
        // still shows 240, the next two show 140 and 40, and the fourth finds fewer than 100 ticks
        // left and drops the item without changing the timer.
        frame(100);
    }
    EXPECT_EQ(args_of(game::fn::player_drop_held_item, 1), (Calls{{r}}));
    EXPECT_EQ(get(state, ps::action_kind), 0);
}

// Starts in the held state with 200 ticks left and no C-down written, so the release and not the
// timer ends the hold. The throw takes two runs: the first moves the state to 3, the second starts
// animation 364.
TEST_F(CarryKinds, LettingGoOfCDownThrowsTheItem) {
    set(state, ps::carry_state, 2);
    set(state, ps::action_kind, 38);
    set(state, ps::carry_timer, 200);
    set(state, ps::item_count, 1);
    run(38, {});
    EXPECT_EQ(get(state, ps::carry_state), 3);
    EXPECT_EQ(run(38, {}), 364u);
    EXPECT_EQ(get(state, ps::carry_state), 4);
    // A thrown item is used up, so the count falls from 1 to 0 by the end of the second run.
    EXPECT_EQ(get(state, ps::item_count), 0);
    EXPECT_EQ(get(state, ps::action_phase), 3);
}

// Kind 26 opens its dialogue with argument 0, while kind 42 opens with 1. Once the dialogue
// reports idle, the talk number decides whether the conversation carries on with another animation
// or ends.
TEST_F(CarryKinds, ConversationsOpenEndAndMarkTalk66Done) {
    EXPECT_EQ(press(26), 1000u);
    EXPECT_EQ(animations(), (Calls{{r, 300}}));
    EXPECT_EQ(args_of(game::fn::talk_dialogue_open, 1), (Calls{{0}}));
    EXPECT_EQ(get(state, ps::action_kind), 26);

    struct Case {
        uint8_t talk;
        uint32_t anim;
        uint8_t kind_after, done_byte;
    } cases[] = {{5, 302, 26, 0}, {66, 856, 0, 0x04}};
    neighbours.fake(game::fn::talk_dialogue_idle, 1);
    // Order matters: the case for talk 5 expects the done byte to be 0, and talk 66 sets a bit
    // there that nothing in the loop clears.
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(state, ps::action_kind, 26);
        write_u8(game::talk_data::talk_kind, c.talk);
        run(26, {});
        EXPECT_EQ(animations(), (Calls{{r, c.anim}})) << int{c.talk};
        EXPECT_EQ(get(state, ps::action_kind), c.kind_after);
        // Done flags are one bit per talk number: 66 = 8 x 8 + 2, so talk 66 is bit 2, value 0x04,
        // of byte 8.
        EXPECT_EQ(read_u8(game::talk_data::done_bits + 8), c.done_byte);
    }
}

// A stays pressed in all three cases, so only the message flag and the voice state decide. With
// flag 0x20 set, the answer is held back until the voice state is 0; without the flag a running
// voice does not matter.
TEST_F(CarryKinds, AnAnswerWaitsForTheSpokenLine) {
    set(state, ps::action_kind, 26);
    write_u16(pcd::pad_pressed_by_port, button_a);
    struct Case {
        uint32_t flags, voice;
        bool answers;
    } cases[] = {{0, 1, true}, {0x20, 0, true}, {0x20, 1, false}};
    for (const Case& c : cases) {
        neighbours.clear_calls();
        write_u32(game::talk_data::message, c.flags);
        neighbours.fake(game::fn::voice_stream_get_state, c.voice);
        run(26, {});
        EXPECT_EQ(animations(), c.answers ? (Calls{{r, 322}}) : Calls{}) << c.flags << " " << c.voice;
    }
}

// Three runs of kind 42: the first opens the box, the second keeps the kind while the dialogue is
// not idle, and the third ends it. The landing stance is 10 during the talk and must go back to 0
// along with the expression, or the pose would outlast the conversation.
TEST_F(CarryKinds, AnIdleConversationEndsWhenTheBoxCloses) {
    EXPECT_EQ(run(42, {}), 1000u);
    EXPECT_EQ(get(state, ps::action_kind), 42);
    EXPECT_EQ(args_of(game::fn::talk_dialogue_open, 1), (Calls{{1}}));
    run(42, {});
    EXPECT_EQ(get(state, ps::action_kind), 42);
    EXPECT_EQ(get(r, cr::landing_stance), 10);
    neighbours.fake(game::fn::talk_dialogue_idle, 1);
    run(42, {});
    EXPECT_EQ(get(state, ps::action_kind), 0);
    EXPECT_EQ(get(r, cr::landing_stance), 0);
    EXPECT_EQ(args_of(game::fn::char_reset_expression, 1), (Calls{{r}}));
}

// Being hit must close the dialogue exactly once and free the action kind, for both kinds of
// conversation. The calls are cleared per kind so that the count of one belongs to that kind
// alone.
TEST_F(CarryKinds, AHitClosesEitherConversation) {
    for (const uint8_t kind : {26, 42}) {
        neighbours.clear_calls();
        set(state, ps::action_kind, kind);
        run(kind, {.hit = 1});
        EXPECT_EQ(neighbours.count(game::fn::talk_dialogue_close), 1u) << int{kind};
        EXPECT_EQ(get(state, ps::action_kind), 0) << int{kind};
    }
}

// Each refused case breaks one condition and keeps the others met, so a failure names the check
// that went missing. A refusal must also leave the dialogue unopened, not just the kind unset.
TEST_F(CarryKinds, AnIdleConversationStartsOnlyStandingStill) {
    struct Case {
        const char* name;
        float height;
        uint8_t side, hold;
        bool starts;
    } cases[] = {{"standing", 0.0f, 0, 0, true}, {"moving", 5.0f, 0, 0, false}, {"on a slope side", 0.0f, 1, 0, false},
                 {"while the weapon hold runs", 0.0f, 0, 3, false}};
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(state, ps::action_kind, 0);
        set(r, cr::keep_knock, c.side);
        set(r, cr::jump_lock, c.hold);
        run(42, {.height = c.height});
        EXPECT_EQ(get(state, ps::action_kind), c.starts ? 42 : 0) << c.name;
        EXPECT_EQ(neighbours.count(game::fn::talk_dialogue_open), c.starts ? 1u : 0u) << c.name;
    }
}

// Here spawn_kind serves as a tick counter and the first look offset as the flag for a glance in
// progress. The glance starts when the counter is strictly greater than 180 plus a random part.
TEST_F(CarryKinds, AnIdleConversationGlancesAfterAWhileUntilTheFaceSettles) {
    // The two entries differ, so the expression passed on later shows which one the draw picked.
    write_u32(cd::idle_expressions, 0x00000011);
    write_u32(cd::idle_expressions + 4, 0x00000022);
    set(state, ps::action_kind, 42);
    set(r, cr::look_offsets[0], 0);
    set(r, cr::expression, 3);  // a glance shows while the face differs from its base
    set(r, cr::base_expression, 4);
    set(r, cr::spawn_kind, 289);  // + frame_ticks 2: 291
    // The wait is drawn anew on each run that checks it. This run needs just one value, because
    // 289 + 2 = 291 is equal to the limit and no glance starts.
    draws->script_u32({111});     // the wait: 180 + 111
    run(42, {});
    EXPECT_EQ(get(r, cr::spawn_kind), 291) << "not yet past 291";
    EXPECT_TRUE(args_of(game::fn::char_set_expression, 4).empty());
    // Now 291 + 2 = 293 is past 291, so two more values are used: 1 picks the second entry, 0x22,
    // and 181 counts as 1, giving a length of 420 + 1 = 421 ticks.
    draws->script_u32({111, 1, 181});  // the wait, entry 1, 420 + 1 ticks
    run(42, {});
    EXPECT_EQ(args_of(game::fn::char_set_expression, 5), (Calls{{r, 0x22, 1, 421, 0}}));
    EXPECT_EQ(get(r, cr::spawn_kind), 0);
    EXPECT_EQ(get(r, cr::look_offsets[0]), 1);
    // No scripted value may be left over, which proves that the runs drew exactly four numbers.
    EXPECT_EQ(draws->unused(), 0u);

    // The flag stays set while the expression, 3, differs from the base, 4. Making them equal is
    // what ends the glance, not the counter.
    run(42, {});
    EXPECT_EQ(get(r, cr::look_offsets[0]), 1) << "the glance still shows";
    set(r, cr::expression, 4);
    run(42, {});
    EXPECT_EQ(get(r, cr::look_offsets[0]), 0) << "the face is back";
}

// The rider finds the carrier through the owner field, which holds the slot number plus one: 3
// stands for slot 2. The first half checks the restart for type 35 and for another type, the
// second the random shout when driving off.
TEST_F(CarryKinds, DrivingRestartsTheCarrierAtARoomStartAndTheRiderShouts) {
    const vaddr carrier = record(2, 1, 35);
    set(r, cr::owner, 3);
    write_u8(cd::room_start_frames, 2);
    hold(0);
    run(27, {});
    EXPECT_EQ(get(carrier, cr::default_key), 12) << "type 35 restarts at a room start";
    set(carrier, cr::default_key, 5);
    set(carrier, cr::type, 9);
    run(27, {});
    EXPECT_EQ(get(carrier, cr::default_key), 5) << "other carriers have no restart";
    // The room start is over from here on, so the restart checked above does not mix with the
    // shout checks below.
    write_u8(cd::room_start_frames, 0);

    set(r, cr::type, 128);
    set(state, ps::kind_timer, 50);
    neighbours.fake(game::fn::sound_random_id, 0x777);
    // These are the two sides of the limit: a draw of 4 shouts and a draw of 5 stays silent. The
    // calls are cleared and the carrier's animation is put back to 7 each time, so both draws meet
    // the same start.
    for (const auto& [draw, shouts] : {std::pair<uint32_t, bool>{4, true}, {5, false}}) {
        neighbours.clear_calls();
        draws->script_u32({draw});
        set(carrier, cr::anim_id, uint16_t{7});
        hold(button_z);
        run(27, {.held = button_z});
        EXPECT_EQ(args_of(game::fn::sound_random_id, 2), shouts ? (Calls{{1404, 6}}) : Calls{}) << draw;
        const auto sounds = args_of(game::fn::sound_play_at_position, 10);
        if (shouts) {
            ASSERT_EQ(sounds.size(), 1u);
            EXPECT_EQ(sounds[0][0], 0x777u);
            EXPECT_EQ(sounds[0][8], r);
            EXPECT_EQ(sounds[0][9], cd::drive_sound_block);
        } else {
            EXPECT_TRUE(sounds.empty());
        }
    }
}

// What a hit costs depends on the kind, the carry state and the attachment. A player carrying
// nothing keeps all values, and an item that is no longer attached resets the state without
// lowering the count.
TEST_F(CarryKinds, AHitDropsTheCarriedItemWhereThePlayerStands) {
    std::vector<uint32_t> words;
    // The command word is read inside the fake because it lives in a shared global and is known to
    // be right only during the call.
    neighbours.fake(game::fn::char_spawn_from_command,
                    [&](uint8_t* rd, recomp_context*) { words.push_back(game::read_u32(rd, game::character_frame::current_command_word)); });
    struct Case {
        const char* name;
        uint8_t type, active, state;
        bool holding;
        Calls detached;
        std::vector<uint32_t> words;
        uint8_t items_after, state_after;
    } cases[] = {
        {"held", 5, 38, 2, true, {{r, 44}}, {0x10012}, 1, 0},
        {"a small item", 117, 38, 2, true, {{r, 100}}, {0x10011}, 1, 0},
        {"thrown, not yet gone", 5, 0, 4, false, {{r, 44}}, {0x10012}, 1, 0},
        {"held but no longer attached", 5, 38, 2, false, {}, {}, 2, 0},
        {"not carrying", 5, 0, 2, true, {}, {}, 2, 2},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        words.clear();
        set(r, cr::type, c.type);
        set(state, ps::action_kind, c.active);
        set(state, ps::carry_state, c.state);
        set(state, ps::action_phase, 1);
        set(state, ps::item_count, 2);
        // The thrown case gets no attachment and still expects a drop: in state 4 the item is
        // already on its way, so the lookup cannot be what decides.
        neighbours.fake(game::fn::char_find_attachment, c.holding ? 0x80720000u : 0u);
        run(38, {.hit = 1});
        EXPECT_EQ(args_of(game::fn::char_detach, 2), c.detached) << c.name;
        EXPECT_EQ(words, c.words) << c.name;
        EXPECT_EQ(get(state, ps::item_count), c.items_after) << c.name;
        EXPECT_EQ(get(state, ps::carry_state), c.state_after) << c.name;
        // The phase starts at 1 and is cleared exactly when the carry state ends at 0, so it stays
        // 1 in the case of not carrying.
        EXPECT_EQ(get(state, ps::action_phase), c.state_after == 0 ? 0 : 1) << c.name;
    }
}

// Unlike a throw, a drop must wipe the creature's speeds, so 9 and 3 are put there first to make a
// missing reset visible. The second half covers a pick-up whose attach call returns 0, which must
// free the kind so the player is not stuck in it.
TEST_F(CarryKinds, AHitDropsTheHeldCreatureAndAFailedPickUpEnds) {
    enter(game::fn::char_find_carried_of_type.address, game::char_find_carried_of_type);
    const vaddr thing = creature(3, 137, 1);
    set(thing, cr::speed, 9.0f);
    set(thing, cr::speed_y, 3.0f);
    set(state, ps::action_kind, 58);
    set(state, ps::carry_state, 6);
    run(58, {.hit = 1});
    EXPECT_EQ(get(thing, cr::owner), 0);
    EXPECT_EQ(get(thing, cr::gravity), 4.0f);
    EXPECT_EQ(get(thing, cr::speed), 0.0f);
    EXPECT_EQ(get(thing, cr::speed_y), 0.0f);
    EXPECT_EQ(get(state, ps::carry_state), 0);
    EXPECT_EQ(get(state, ps::action_kind), 0);

    set(state, ps::carry_state, 5);
    neighbours.fake(game::fn::char_attach, 0u);
    EXPECT_EQ(run(58, {}), 0u);
    EXPECT_EQ(get(state, ps::carry_state), 0) << "nothing to pick up";
    EXPECT_EQ(get(state, ps::action_kind), 0);
}

// With aim_look set, the pitch replaces the fixed 30 degrees. The scale is set to 100 units per
// degree, so the result is -2000, which shows up as 63536 in the unsigned 16-bit argument.
TEST_F(CarryKinds, AnAimedCreatureThrowFollowsThePitch) {
    enter(game::fn::char_find_carried_of_type.address, game::char_find_carried_of_type);
    write_f32(cd::throw_pitch_units, 100.0f);
    neighbours.fake(game::fn::vec_from_yaw16_pitch);
    const vaddr thing = creature(3, 137, 1);
    set(thing, cr::held, 240u);
    set(state, ps::carry_state, 7);
    set(state, ps::aim_look, 1);
    set(state, ps::aim_pitch, 50.0f);  // (30 - 50) x 100
    playing(0);
    EXPECT_EQ(run(58, {}), 508u);
    EXPECT_EQ(args_of(game::fn::vec_from_yaw16_pitch, 1), (Calls{{static_cast<uint16_t>(-2000)}}));
}

// A run takes two ticks, so the timer goes 5, 3, 1 and then runs out, which loads 600 into the
// timer and 150 into the cooldown. The fourth frame shows that B is ignored as long as the
// cooldown is not 0.
TEST_F(CarryKinds, ZDrivesTheCarrierAndBStopsIt) {
    const vaddr carrier = record(2, 1, 35);
    set(r, cr::owner, 3);
    set(state, ps::kind_timer, 5);
    set(carrier, cr::anim_id, uint16_t{7});  // not yet the going animation
    struct Frame {
        uint16_t pad;
        uint32_t pressed;
        uint8_t key;
        int16_t timer;
        uint16_t cooldown;
    } frames[] = {
        {button_z, 0, 13, 3, 0},     // go, two ticks of five
        {button_z, 0, 13, 1, 0},
        {button_z, 0, 21, 600, 150}, // the time runs out
        {0, button_b, 21, 600, 150}, // nothing while the cooldown runs
    };
    for (const Frame& f : frames) {
        hold(f.pad);
        run(27, {.pressed = f.pressed});
        EXPECT_EQ(get(carrier, cr::default_key), f.key);
        EXPECT_EQ(get(state, ps::kind_timer), f.timer);
        EXPECT_EQ(get(state, ps::fire_cooldown), f.cooldown);
    }
    const auto shake = neighbours.calls_to(game::fn::shake_object_spawn);
    ASSERT_FALSE(shake.empty());
    EXPECT_EQ((std::vector<uint32_t>{shake[0].address("gun"), shake[0].address("rider"), shake[0].u32("no_rider"),
                                     shake[0].u32("gun_check")}),
              (std::vector<uint32_t>{carrier, r, 0, 7}))
        << "the carrier shakes with its rider, checked against its animation";
    set(state, ps::fire_cooldown, 0);
    // With the cooldown cleared by hand, the same press of B now works and sets key 16. The kind
    // is still 27 after this run, so stopping the carrier and leaving the kind are separate steps.
    hold(0);
    run(27, {.pressed = button_b});
    EXPECT_EQ(get(carrier, cr::default_key), 16) << "B quits";
    const auto idle = neighbours.calls_to(game::fn::sound_positional_find);
    ASSERT_FALSE(idle.empty()) << "once stopped, the idle sound is looked for";
    EXPECT_EQ(idle[0].words({"callback", "data1", "data2"}),
              (std::vector<uint32_t>{game::fn::sound_cb_delayed_one_shot.address, 0xFFFFFFFF, 0xFFFFFFFF}));
    EXPECT_EQ(get(state, ps::action_kind), 27);
}

// An owner of 0 names no carrier. Both Z and B are given, so neither button may start a cooldown
// or a sound without one.
TEST_F(CarryKinds, DrivingWithoutACarrierDoesNothing) {
    set(r, cr::owner, 0);
    hold(button_z);
    run(27, {.pressed = button_b});
    EXPECT_EQ(get(state, ps::fire_cooldown), 0);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_at_position), 0u);
}

} // namespace context_carry_kinds_test

namespace context_carry_kinds_test {

// The spawn routines reached through the game's table, run by address with
// the effect creators as fakes.
class SpawnRoutines : public CarryKinds {
protected:
    static constexpr vaddr block = 0x80720000;

    void SetUp() override {
        CarryKinds::SetUp();
        // The routines under test are entered at their own addresses, because the game reaches
        // them through a table of addresses and not by name. The creators they call are faked
        // right after, so no effect is really made.
        for (const game::GameFunction& f : game::carry_service_functions) enter(f.vram, f.func);
        fake_all(game::fn::char_joint_effect_event, game::fn::func_151BB61C, game::fn::midpoint_impact_effect, game::fn::func_151D3480,
                  game::fn::lit_object_light_pair, game::fn::light_at_position, game::fn::object_trail_flash, game::fn::object_trail_create,
                  game::fn::spawn_simple_object, game::fn::func_15137610, game::fn::char_ground_flash, game::fn::lit_object_with_effect,
                  game::fn::streak_create, game::fn::spray_burst_spawn);
        object = record(4, 1, 9);
        set(object, cr::id, 0x21);
        // Position, origin, reference point and block words get values that can be told apart, so
        // a wrong source shows in the result. The position is 10, 20, 30, the origin 1, 1, 1 and
        // the reference point 1, 2, 3.
        for (uint32_t i = 0; i < 3; i++) {
            set(object, cr::pos[i], 10.0f * (i + 1));
            write_f32(cd::spawn_origin + 4 * i, 1.0f);
            write_f32(cd::spawn_ref_pos + 4 * i, 1.0f + i);
        }
        for (uint32_t i = 0; i < 5; i++) write_u32(block + 4 * i, 0x100 + i);
    }
    // Calls the routine as the table would, with the object first and the block second.
    void spawn(vaddr routine) { game::call_address(rdram, &ctx, routine, object, block); }

    vaddr object = 0;
};

// The words field is the number of arguments compared for a creator. The ground flashes take words
// 0 and 4 of the block by value and the address of word 1 between them, and the two variants
// differ in a single argument, 1 or 2.
TEST_F(SpawnRoutines, EachMakesItsEffectFromTheObjectTheBlockAndThePoints) {
    struct Case {
        vaddr routine, callee;
        size_t words;
        std::vector<uint32_t> args;
    };
    const uint32_t origin = cd::spawn_origin, ref = cd::spawn_ref_pos;
    const Case cases[] = {
        {game::fn::spawn_joint_effect.address, game::fn::char_joint_effect_event.address, 3, {object, 255, 1}},
        {game::fn::spawn_burst_effect_b.address, game::fn::func_151BB61C.address, 5, {object, origin, ref, 255, 1}},
        {game::fn::spawn_burst_effect.address, game::fn::midpoint_impact_effect.address, 5, {object, origin, ref, 255, 1}},
        {game::fn::spawn_lit_light_pair.address, game::fn::lit_object_light_pair.address, 3, {object, 255, 1}},
        {game::fn::spawn_ground_flash_a.address, game::fn::char_ground_flash.address, 7, {object, 0x100, block + 4, 1, 0x104, 255, 1}},
        {game::fn::spawn_ground_flash_b.address, game::fn::char_ground_flash.address, 7, {object, 0x100, block + 4, 2, 0x104, 255, 1}},
        {game::fn::spawn_debris_effect.address, game::fn::streak_create.address, 5, {object, 0, 1, 255, 1}},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        spawn(c.routine);
        EXPECT_EQ(args_of(c.callee, c.words), (Calls{c.args})) << std::hex << c.routine;
    }
}

// The direction is the reference point minus the origin: (1, 2, 3) - (1, 1, 1) = (0, 1, 2). The
// effect itself sits at the object's position, and the two routines differ only in the last value,
// 0 or 1.
TEST_F(SpawnRoutines, AShotImpactFacesFromTheOriginToTheReferencePoint) {
    std::vector<float> seen;
    neighbours.fake(game::fn::func_151D3480, [&](uint8_t*, recomp_context* c) {
        for (uint32_t i = 0; i < 3; i++) seen.push_back(read_f32(U32(c->r4) + 4 * i));
        for (uint32_t i = 0; i < 3; i++) seen.push_back(read_f32(U32(c->r5) + 4 * i));
        seen.push_back(static_cast<float>(U32(c->r7)));
    });
    spawn(0x1506A79C);
    spawn(0x1506A968);
    EXPECT_EQ(seen, (std::vector<float>{10, 20, 30, 0, 1, 2, 0, 10, 20, 30, 0, 1, 2, 1}));
}

// Each set bit stands for a character slot. Bits 0, 3 and 25 give one effect each, while bit 30
// lies past the last record and must be skipped, or the routine would work on memory that is no
// character.
TEST_F(SpawnRoutines, HitEffectsFollowTheHitMaskUpToTheLastRecord) {
    write_u32(cd::projectile_hit_result, (1u << 0) | (1u << 3) | (1u << 25) | (1u << 30));
    spawn(0x1506AAE0);
    Calls hit;
    for (auto w : args_of(game::fn::func_15137610, 6)) {
        // Addresses are turned back into slot numbers so that the result can be compared directly
        // with the bits of the mask.
        w[0] = game::slot_of_character(w[0]);
        hit.push_back(w);
    }
    // Each from the spawn origin to the reference point, with no direction.
    const uint32_t origin = cd::spawn_origin, ref = cd::spawn_ref_pos;
    EXPECT_EQ(hit, (Calls{{0, origin, ref, 0, 255, 1}, {3, origin, ref, 0, 255, 1}, {25, origin, ref, 0, 255, 1}}));
}

TEST_F(SpawnRoutines, AHandlerObjectCarriesTheObjectAndTheBlock) {
    constexpr vaddr made = 0x80730000;
    neighbours.fake(game::fn::spawn_simple_object, made);
    // The fill of 0xEE makes the zero bytes after the id meaningful: they must have been written
    // and cannot simply have been zero before.
    for (uint32_t i = 0; i < 16; i++) write_u8(made + 0x28 + i, 0xEE);
    test::watch_library_copies(neighbours);
    spawn(0x1506AA48);
    EXPECT_EQ(args_of(game::fn::spawn_simple_object, 9), (Calls{{10, 7, 35, 0xFFFFFFFF, 1, 33, 16, 255, 1}}));
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(made + 0x28, test::on_stack, 16)})
        << "the payload goes in whole with memcpy";
    EXPECT_EQ(read_u32(made + 0x28), object);
    // The id 0x21 is a single byte at the lowest address of a big-endian word, so the whole word
    // reads 0x21000000.
    EXPECT_EQ(read_u32(made + 0x2C), 0x21000000u) << "the id, then three bytes of 0";
    EXPECT_EQ(read_u32(made + 0x30), 0x100u);
    EXPECT_EQ(read_u32(made + 0x34), 0x101u);
}

// A null block must stop the routine before it reads the flash values from it.
TEST_F(SpawnRoutines, AGroundFlashWithoutABlockShowsNothing) {
    game::call_address(rdram, &ctx, 0x1506AB7C, object, 0u);
    EXPECT_EQ(neighbours.count(game::fn::char_ground_flash), 0u);
}

// The object stands at (10, 20, 30), so the light goes to (10, 70, 30). The position is passed as
// whole numbers, which is why it is read back as words and not as floats.
TEST_F(SpawnRoutines, ALightFlashSitsFiftyAboveTheObject) {
    constexpr vaddr made = 0x80730000;
    write_f32(cd::light_flash_fade, 0.25f);
    std::vector<uint32_t> light;
    neighbours.fake(game::fn::light_at_position, [&](uint8_t*, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::light_at_position);
        const vaddr t = received.address("templ"), at = received.address("position");
        light = {read_u8(t), read_u8(t + 1), read_u16(t + 2), read_u8(t + 4), read_u32(at), read_u32(at + 4), read_u32(at + 8)};
        // This fake is a function and not a fixed value, so it has to put the light's address in
        // the return register itself. The routine then writes the fade into that light.
        c->r2 = static_cast<gpr>(static_cast<int32_t>(made));
    });
    for (uint32_t i = 0; i < 16; i++) write_u8(made + 0x18 + i, 0xEE);
    test::watch_library_copies(neighbours);
    spawn(0x1506A864);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(made + 0x18, test::on_stack, 16)})
        << "the fade's four values go in with memcpy";
    EXPECT_EQ(light, (std::vector<uint32_t>{2, 15, 300, 5, 10, 70, 30}));
    EXPECT_EQ(neighbours.last(game::fn::light_at_position)
                  .words({"strength", "red", "green", "blue", "group_mask", "off", "size", "tag", "group"}),
              (std::vector<uint32_t>{0, 255, 255, 90, 255, 0, 16, 255, 1}))
        << "a warm light in every group, on";
    // Three of the fade's values are fixed, and the last is the 0.25 that the test stored in
    // light_flash_fade.
    EXPECT_EQ((std::vector<float>{read_f32(made + 0x18), read_f32(made + 0x1C), read_f32(made + 0x20), read_f32(made + 0x24)}),
              (std::vector<float>{0.0f, 80.0f, 0.0f, 0.25f}));
}

} // namespace context_carry_kinds_test
