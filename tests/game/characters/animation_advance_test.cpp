/*
 * Checks how an animation block advances each frame and how an action's list of steps plays out,
 * in planted memory with the surrounding routines faked. One fixture writes the block directly,
 * calls the advance and reads back the frame, the character's mirrored fields, the event times and
 * the end-routine count. The other plants an action list for a type, finds an action by its code
 * and plays one step per call, watching the animation trace and the recorded calls. State carries
 * over between calls within a test, so later checks often start from the frame, flag or timer an
 * earlier call left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "character_fixture.h"
#include "game/audio/character_sounds.h"
#include "game/camera/camera_record.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/player_life.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/menus/screen_fades.h"
#include "game/modes/scene_player.h"
#include "game/player/player_state.h"
#include "support/hook_recorder.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace as = game::anim_state;
namespace cf = game::character_frame;
namespace ps = game::player_state;

// Planted in a block's end_routine field. The fake registered at this same address is what the
// advance ends up calling, so the two must stay equal.
constexpr vaddr end_routine = 0x15550000;

// The block is written by hand instead of by starting an animation, so each test picks its frame,
// rate, count and loop frame exactly. One character in slot 2 owns it.
class CharacterAnimationAdvance : public test::CharacterFixture {
protected:
    void SetUp() override {
        CharacterFixture::SetUp();
        // Stands in for the event routine: r5 carries the animation time as float bits, and the
        // value left in f0 goes back to the advance as a jump time. With event_jump at 0 the time
        // stays as it was.
        neighbours.fake(game::fn::char_anim_events_run, [this](uint8_t*, recomp_context* c) {
            event_times.push_back(game::bits_float(c->r5));
            c->f0.fl = event_jump;
        });
        neighbours.fake(end_routine, [this](uint8_t*, recomp_context*) { end_runs++; });
        // Frames move by frame_time while blends count down by frame_ticks. The two values differ
        // so that a test can tell which of them was used.
        write_f32(cf::frame_time, 1.0f);
        write_u32(cf::frame_ticks, 2);
        ch = character(2, 12);
        block = data(as::size);
        write_u32(ch + cr::anim_state, block);
        write_u8(ch + cr::active, 1);
        play(0.0f, 1.0f, 10.0f, 2.0f);
    }

    // Leaves end_routine, the blend fields and the character's own flags untouched, so whatever a
    // test planted there survives a second play. Bit 0x8000 of the anim word marks a held
    // animation, and a data_key other than 0 means that something is loaded.
    void play(float frame, float rate, float count, float loop, uint16_t anim = 3) {
        write_u32(block + as::data_key, 0x00B00000);
        write_u16(block + as::anim, anim);
        write_f32(block + as::frame, frame);
        write_f32(block + as::rate, rate);
        write_f32(block + as::frame_count, count);
        write_f32(block + as::loop_frame, loop);
    }

    // Clears the recorded times first, so event_times holds those of the latest advance alone.
    // Passing 0 as the character takes the route of a model instance. The speed travels as its
    // float bits.
    void advance(vaddr character, float speed = 1.0f) {
        event_times.clear();
        call(game::char_animation_advance, block, game::float_bits(speed), character, 0u);
    }
    float frame() { return read_f32(block + as::frame); }

    vaddr ch = 0, block = 0;
    std::vector<float> event_times;
    // A value other than 0 makes the faked event routine ask for a jump to that time.
    float event_jump = 0.0f;
    int end_runs = 0;
};

// With rate 2 from frame 0 the result is twice the step. Frame time 3.0 is cut to 2.0 and gives
// 4.0, while a scene keeps 3.0 and gives 6.0. Without a character the speed 0.5 is itself the step
// and gives 1.0. The count of 100 keeps every row clear of the end of the animation.
TEST_F(CharacterAnimationAdvance, TheStepIsTheFrameTimeCappedAtTwoOutsideScenes) {
    struct Row {
        const char* what;
        float frame_time;
        uint8_t scene;
        float speed;
        bool with_character;
        uint8_t divisor;
        float expected;  // rate 2 from frame 0
    };
    const Row rows[] = {
        {"frame time 3.0 is capped at 2.0", 3.0f, 0, 1.0f, true, 0, 4.0f},
        {"a scene takes the plain frame time", 3.0f, 1, 1.0f, true, 0, 6.0f},
        {"the character's speed factor", 1.0f, 0, 1.5f, true, 0, 3.0f},
        {"a scene ignores the speed factor", 1.0f, 1, 1.5f, true, 0, 2.0f},
        {"a model instance takes the speed as the step", 3.0f, 0, 0.5f, false, 0, 1.0f},
        {"the time divisor holds everything", 3.0f, 0, 1.0f, true, 1, 0.0f},
    };
    for (const Row& row : rows) {
        play(0.0f, 2.0f, 100.0f, 0.0f);
        write_f32(cf::frame_time, row.frame_time);
        write_u8(cf::scene_running, row.scene);
        write_u8(cf::time_divisor, row.divisor);
        advance(row.with_character ? ch : 0, row.speed);
        EXPECT_EQ(frame(), row.expected) << row.what;
        // The advance copies the new frame into the character's anim_frame. A model instance has
        // no character record to copy to, so the check is left out for that row.
        if (row.with_character) {
            EXPECT_EQ(read_f32(ch + cr::anim_frame), row.expected) << row.what << ": the mirror";
        }
    }
}

// A wrap takes off the count and adds the loop frame. Rate 20 would give 25, but the increment is
// limited to the count of 10, so the time reaches 15 and one wrap is enough to bring it back into
// range.
TEST_F(CharacterAnimationAdvance, AWrapLandsOnTheLoopFrameOnce) {
    play(5.0f, 20.0f, 10.0f, 2.0f);
    advance(ch);
    EXPECT_EQ(frame(), 7.0f) << "the increment is at most one count: 5 + 10 - 10 + 2";
    EXPECT_EQ(read_u8(ch + cr::anim_flags) & 0x4, 0x4);
    EXPECT_EQ(event_times, (std::vector<float>{15.0f, 7.0f})) << "events up to the time, then again after the wrap";
    // Continues from frame 7: 7 + 10 = 17, which wraps to 17 - 10 + 2 = 9. Bit 0x4 therefore has
    // to be set afresh by this advance.
    advance(ch);
    EXPECT_EQ(read_u8(ch + cr::anim_flags) & 0x4, 0x4) << "wrapped again from 7 by 10";

    play(5.0f, 1.0f, 10.0f, 2.0f);
    advance(ch);
    EXPECT_EQ(read_u8(ch + cr::anim_flags) & 0x4, 0) << "cleared at every advance";

    // A turn step turns the character at each completed loop instead.
    write_u8(ch + cr::loop_turn_step, 0x10);
    // The step byte counts in units of 0x100, so 0x10 turns by 0x1000. The 16-bit heading
    // overflows on purpose: 0xF800 + 0x1000 = 0x10800, which leaves 0x0800. Yaw and heading target
    // must follow, or the character would start turning back.
    write_u16(ch + cr::heading, 0xF800);
    play(8.5f, 1.0f, 10.0f, 2.0f);
    advance(ch);
    // 8.5 + 1 = 9.5 is past the last frame, 9, though still below the count of 10. The result is
    // the loop frame itself, not 9.5 - 10 + 2 = 1.5.
    EXPECT_EQ(frame(), 2.0f);
    EXPECT_EQ(read_u16(ch + cr::heading), 0x0800);
    EXPECT_EQ(read_u16(ch + cr::yaw), 0x0800);
    EXPECT_EQ(read_u16(ch + cr::heading_target), 0x0800);
    EXPECT_EQ(read_u8(ch + cr::anim_flags) & 0x4, 0) << "a turn is not a wrap";
}

// The last frame is the count less one, so 9 for a count of 10. A held animation and state bit 1
// both stay there, while state bit 2 lets the next advance go on to the loop frame, 2. Each row
// runs as many advances as it lists frames.
TEST_F(CharacterAnimationAdvance, HeldAnimationsStopOnTheLastFrame) {
    struct Row {
        const char* what;
        uint16_t anim;
        uint32_t state;
        std::vector<float> frames;  // after each advance from 7.0 at rate 1, count 10, loop 2
    };
    const Row rows[] = {
        {"a held animation", 0x8003, 0, {8.0f, 9.0f, 9.0f, 9.0f}},
        {"state bit 1", 3, 0x2, {8.0f, 9.0f, 9.0f}},
        {"state bit 2: one advance on the last frame, then again", 3, 0x4, {8.0f, 9.0f, 2.0f, 3.0f}},
    };
    for (const Row& row : rows) {
        play(7.0f, 1.0f, 10.0f, 2.0f, row.anim);
        write_u32(ch + cr::state_flags, row.state);
        write_u8(ch + cr::anim_flags, 0);
        // Values other than 0 are planted in the timer and the event index so that a restart which
        // fails to reset them shows up.
        write_u16(ch + cr::move_timer, 500);
        write_u8(ch + cr::anim_event_next, 4);
        for (size_t i = 0; i < row.frames.size(); i++) {
            advance(ch);
            EXPECT_EQ(frame(), row.frames[i]) << row.what << ", advance " << i + 1;
        }
        // These are read after the fourth advance, when the animation has already moved on from
        // the loop frame to 3.0. The restart mark 0x2 must still be there, unlike the wrap mark
        // 0x4, which each advance clears.
        if (row.state == 0x4) {
            EXPECT_EQ(read_u16(ch + cr::move_timer), 0) << row.what;
            EXPECT_EQ(read_u8(ch + cr::anim_flags) & 0x2, 0x2) << row.what << ": restarted";
            EXPECT_EQ(read_u8(ch + cr::anim_event_next), 0) << row.what;
        }
    }
    // State bit 3 freezes the animation on its last frame.
    play(8.5f, 1.0f, 10.0f, 2.0f);
    // Replaces the flags left by the last row, so bit 3 acts alone. The frame is pulled back from
    // 9.5 to 9.0. The rate drops to 0, which keeps the block still from then on, and the event
    // list and action timer are dropped with it.
    write_u32(ch + cr::state_flags, 0x8);
    write_u32(ch + cr::anim_events, 0x80400000);
    write_u16(ch + cr::action_timer, 300);
    advance(ch);
    EXPECT_EQ(frame(), 9.0f);
    EXPECT_EQ(read_f32(block + as::rate), 0.0f);
    EXPECT_EQ(read_u32(ch + cr::anim_events), 0u);
    EXPECT_EQ(read_u16(ch + cr::action_timer), 0u);
}

// The routine belongs to the arrival on the last frame. It runs when 8 becomes 9 and does not run
// again when the following advance wraps to the loop frame.
TEST_F(CharacterAnimationAdvance, TheEndRoutineRunsOnceAndNeverInAScene) {
    play(6.0f, 1.0f, 10.0f, 2.0f);
    // Written once for the whole test. The run does not use the field up: the last part reaches
    // the routine again without planting it a second time.
    write_u32(block + as::end_routine, end_routine);
    // Running totals, not calls per advance: the 1 stays because no later advance adds to it.
    const int expected_runs[] = {0, 0, 1, 1, 1, 1};  // frames 7, 8, 9, 10->wrap 2, 3, 4
    for (int runs : expected_runs) {
        advance(ch);
        EXPECT_EQ(end_runs, runs) << "at frame " << frame();
    }
    // The same crossing of the last frame that ran the routine before, now with a scene running.
    // The total must stay at 1.
    write_u8(cf::scene_running, 1);
    play(8.5f, 1.0f, 10.0f, 2.0f);
    advance(ch);
    EXPECT_EQ(end_runs, 1) << "never while a scene runs";
    write_u8(cf::scene_running, 0);

    // An end routine that starts another animation hands over to it.
    neighbours.fake(end_routine, [this](uint8_t*, recomp_context*) {
        end_runs++;
        play(3.0f, 1.0f, 50.0f, 0.0f);
        // Has to come after play, which writes its own key 0x00B00000. The block then names other
        // data than the animation that has just ended.
        write_u32(block + as::data_key, 0x00C00000);
    });
    play(8.5f, 1.0f, 10.0f, 2.0f);
    advance(ch);
    // The new animation is neither stepped nor wrapped in the advance that started it, so the
    // frame is exactly the 3.0 the routine wrote. The old time, 9.5, still had its events run
    // first.
    EXPECT_EQ(frame(), 3.0f);
    EXPECT_EQ(event_times, (std::vector<float>{9.5f, 3.0f})) << "events run again from the new frame";
}

// A time divisor other than 0 stops the frame alone. Events still run, at the unchanged time 4.0,
// and the blend still counts down: 1023 - 100 x 2 ticks = 823.
TEST_F(CharacterAnimationAdvance, TheTimeDivisorKeepsTheFrameButRunsEventsAndBlends) {
    play(4.0f, 1.0f, 10.0f, 2.0f);
    write_s16(block + as::blend_weight, 1023);
    write_s16(block + as::blend_step, 100);
    write_u8(cf::time_divisor, 1);
    advance(ch);
    EXPECT_EQ(frame(), 4.0f);
    EXPECT_EQ(event_times, std::vector<float>{4.0f});
    EXPECT_EQ(read_s16(block + as::blend_weight), 823) << "by step x frame_ticks";

    // In a scene, events need the pass's permission.
    write_u8(cf::time_divisor, 0);
    // The same block plays on through the rest of this test, so the scene, permission and jump
    // settings build on each other. With the scene flag set and no permission given, the event
    // routine is not called at all.
    write_u8(cf::scene_running, 1);
    advance(ch);
    EXPECT_TRUE(event_times.empty());
    write_u8(cf::scene_event_permission, 1);
    advance(ch);
    EXPECT_EQ(event_times.size(), 1u);

    // An event handler's jump time replaces the time.
    write_u8(cf::scene_running, 0);
    // The time handed back by the event routine takes the place of the one the advance had worked
    // out, wherever that was, so the frame is exactly 1.5.
    event_jump = 1.5f;
    advance(ch);
    EXPECT_EQ(frame(), 1.5f);
    // Nothing loaded: nothing moves.
    write_u32(block + as::data_key, 0);
    // The jump time is still 1.5 here, so the frame alone could not prove much. The empty list of
    // event times shows that the advance returned before running events.
    advance(ch);
    EXPECT_EQ(frame(), 1.5f);
    EXPECT_TRUE(event_times.empty());
}

// Running backward, the wrap adds the count: 3 - 2 = 1 lies below the loop frame 2 and becomes 1 -
// 2 + 10 = 9. From 9 the next step reaches 7 without wrapping.
TEST_F(CharacterAnimationAdvance, BackwardAnimationsWrapBelowTheLoopFrame) {
    play(3.0f, -2.0f, 10.0f, 2.0f);
    advance(ch);
    EXPECT_EQ(frame(), 9.0f) << "1 - 2 + 10";
    advance(ch);
    EXPECT_EQ(frame(), 7.0f);
}

// Each row spoils one condition of an otherwise plain character in slot 2, so a failing row points
// at the condition that was not honoured. With frame time 1.0 and rate 1, an animated row ends on
// frame 1.0.
TEST_F(CharacterAnimationAdvance, ThePassAnimatesPresentActiveCharactersOnly) {
    struct Row {
        const char* what;
        std::function<void(vaddr)> arrange;
        uint32_t restrict_pass;
        bool animated;
    };
    // Reports every character as outside the scene's cast, which is what the two rows that set the
    // cast lock depend on.
    neighbours.fake(game::fn::scene_has_character, [](uint8_t*, recomp_context* c) { c->r2 = 0; });
    const Row rows[] = {
        {"a plain character", [](vaddr) {}, 0, true},
        {"a free slot", [this](vaddr r) { write_u32(r + cr::class_word, 0); }, 0, false},
        {"not animated by the pass", [this](vaddr r) { write_u32(r + cr::alert_flags, 0x200); }, 0, false},
        {"inactive", [this](vaddr r) { write_u8(r + cr::active, 0); }, 0, false},
        {"no block", [this](vaddr r) { write_u32(r + cr::anim_state, 0); }, 0, false},
        {"the restricted pass and another sub-kind", [](vaddr) {}, 1, false},
        {"the restricted pass and sub-kind 4", [this](vaddr r) { write_u8(r + cr::sub_kind, 4); }, 1, true},
        {"outside a scene's cast", [this](vaddr) { write_u8(cf::scene_cast_lock, 1); }, 0, false},
        {"outside the cast in free play", [this](vaddr) { write_u8(cf::scene_cast_lock, 1); write_u8(cf::scene_free_play, 1); }, 0, true},
    };
    for (const Row& row : rows) {
        // Both slots share one block on purpose. If the pass also took slot 25, an animated row
        // would end on 2.0 and a refused row on 1.0, so the single frame check covers both slots.
        for (uint32_t slot : {2u, 25u}) {
            const vaddr r = character(slot, 12);
            write_u32(r + cr::anim_state, block);
            write_u8(r + cr::active, 1);
        }
        // Cleared before the row's own arrangement, which may set them. In the other order the
        // last two rows would lose their settings.
        write_u8(cf::scene_cast_lock, 0);
        write_u8(cf::scene_free_play, 0);
        row.arrange(game::character_of_slot(2));
        play(0.0f, 1.0f, 100.0f, 0.0f);
        call(game::chars_animate_all, row.restrict_pass);
        EXPECT_EQ(frame(), row.animated ? 1.0f : 0.0f) << row.what << " (slot 25 is never animated)";
    }
}

// With a player count of 2, slots 0 and 1 are player slots. Slot 0 has a state, slot 1 has its
// pointer removed, and slot 2 has a state but lies past the count. Only slot 0 may be written.
TEST_F(CharacterAnimationAdvance, PlayersKeepTheirSizeInTheirState) {
    write_s8(game::character_data::player_count, 2);
    vaddr states[3];
    for (uint32_t slot = 0; slot < 3; slot++) {
        character(slot, 12, 44);
        states[slot] = data(ps::size);
        write_u32(game::character_of_slot(slot) + cr::player_state, states[slot]);
    }
    // A player slot without a state must be passed over. The single recorded call further down
    // confirms it.
    write_u32(game::character_of_slot(1) + cr::player_state, 0);
    call(game::players_size_update);
    EXPECT_EQ(read_s16(states[0] + ps::aim_height), 160);
    EXPECT_EQ(read_s16(states[0] + ps::size_radius), 80);
    EXPECT_EQ(read_s16(states[2] + ps::aim_height), 0) << "slot 2 is not a player slot";

    // The three sizes go to their own fields: the height, then the radii.
    neighbours.fake(game::fn::func_1507C3E0);
    call(game::players_size_update);
    const auto asked = neighbours.calls_to(game::fn::func_1507C3E0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].address("character"), game::character_of_slot(0));
    // The routine receives addresses to write to, not values: three neighbouring halfwords in the
    // player state. Swapped arguments would put a radius where the height belongs, so the order is
    // checked here.
    EXPECT_EQ((std::vector<vaddr>{asked[0].address("height"), asked[0].address("radius"), asked[0].address("radius_b")}),
              (std::vector<vaddr>{states[0] + 0x114, states[0] + 0x116, states[0] + 0x118}));
}

// Actions: a type's list of animation steps.
class CharacterActions : public test::CharacterFixture {
protected:
    // One step of an action. An anim of 0 ends the action. The rate is in hundredths, so 150 plays
    // at 1.5, and 0 stands for 1.0. In flags, bit 0 goes to the character's hold flags and the
    // rest, times 100, becomes the action timer.
    struct Step {
        uint16_t anim;
        uint8_t rate = 0;
        uint8_t flags = 0;
    };
    // Mirrors a 24-byte entry in game memory: the code at 0, the sound word at 4, the countdown at
    // 8, then three 4-byte steps from 0x0A. The actions helper writes these offsets by hand.
    struct Action {
        uint8_t code;
        uint32_t sound = 0;
        uint8_t countdown = 0;
        Step steps[3] = {};
    };

    void SetUp() override {
        CharacterFixture::SetUp();
        fake_neighbours(neighbours, {"sound_play_character_effect", "sound_play_character_once", "screen_tint_set",
                                     "func_1507CD64", "char_voice_cue_300_1800", "char_effect_cue_300_1800"});
        // r5 is the address the resolved sound word is written to. With resolved_to at 0 it is
        // left alone, so the word from the action list is the one that plays. The result 1 reports
        // success.
        neighbours.fake(game::fn::char_sound_resolve, [this](uint8_t* r, recomp_context* c) {
            if (resolved_to != 0) game::write_u32(r, U32(c->r5), resolved_to);
            c->r2 = 1;
        });
        ch = character(1, type);
        write_u32(ch + cr::anim_state, data(as::size));
    }

    void actions(std::initializer_list<Action> list) {
        const vaddr at_list = data(24 * static_cast<uint32_t>(list.size()) + 24);
        uint32_t i = 0;
        for (const Action& a : list) {
            const vaddr e = at_list + 24 * i++;
            write_u8(e, a.code);
            write_u32(e + 4, a.sound);
            write_u8(e + 8, a.countdown);
            for (uint32_t k = 0; k < 3; k++) {
                write_u16(e + 0x0A + 4 * k, a.steps[k].anim);
                write_u8(e + 0x0C + 4 * k, a.steps[k].rate);
                write_u8(e + 0x0D + 4 * k, a.steps[k].flags);
            }
        }
        // The type gets two animation entries, so step ids such as 21 or 44 lie past them. The
        // tests therefore look at the trace, which also sees requests that are refused, and not at
        // the block.
        anim_table(type, {{0}, {0}}, at_list, static_cast<uint32_t>(list.size()));
    }

    // Starts the action of a code as the game's callers do.
    void begin(uint8_t code) {
        // 0xFE marks an action in progress and stays until the action ends and clears it. The step
        // must be back at 0 before the first call, because that call reads it to choose what to
        // play.
        write_u8(ch + cr::action_hold, 0xFE);
        write_u8(ch + cr::action_step, 0);
        write_u8(ch + cr::action_index, static_cast<uint8_t>(call(game::char_action_index, uint32_t{code}, ch)));
        next();
    }
    // Plays the step that action_step points at and moves the index on, or ends the action when
    // there is nothing left to play.
    void next() { call(game::func_1505E874, 1u, ch); }

    static constexpr uint8_t type = 30;
    vaddr ch = 0;
    uint32_t resolved_to = 0;
};

// Code 9 stands twice, at entries 1 and 2, and the first one wins. A missing code also gives 0, so
// a caller cannot tell it from a match at entry 0 and will play that entry.
TEST_F(CharacterActions, TheIndexIsTheFirstEntryOfTheCode) {
    actions({{5}, {9}, {9}});
    EXPECT_EQ(call(game::char_action_index, 9u, ch), 1u);
    EXPECT_EQ(call(game::char_action_index, 7u, ch), 0u) << "a missing code gives entry 0";
    actions({{5, 0, 0, {{44}, {0}, {0}}}, {9, 0, 0, {{45}, {0}, {0}}}});
    {
        test::HookRecorder trace(game::hooks::anim_trace);
        begin(7);
        ASSERT_EQ(trace.count(), 1u);
        EXPECT_EQ(U32(trace.calls()[0].r5), 44u) << "and so plays the first entry";
    }
    // Code 9 is still at entry 1 of the list. An answer of 0 shows that an untyped character, and
    // then an emptied list, skip the search.
    write_u8(ch + cr::type, 255);
    EXPECT_EQ(call(game::char_action_index, 9u, ch), 0u);
    write_u8(ch + cr::type, type);
    // The word just before the type's animation table holds the number of actions. Setting it to 0
    // empties the list without touching its entries.
    write_u32(read_u32(game::character_data::char_anim_tables + 4 * type) - 4, 0);
    EXPECT_EQ(call(game::char_action_index, 9u, ch), 0u) << "an empty list";
}

TEST_F(CharacterActions, StepsPlayOneByOneAndTheActionEnds) {
    // The wanted action is second in the list, so an index that stayed at 0 would play the wrong
    // one. Its second step has the special length 200, and its third is empty.
    actions({{3}, {7, 0x1234, 12, {{21, 150, 0x11}, {22, 0, 200}, {0}}}});
    test::HookRecorder trace(game::hooks::anim_trace);
    // All bits are set so that the exact mask cleared at the start shows: bits 1, 2, 3, 6, 8, 18
    // and 19.
    write_u32(ch + cr::state_flags, 0xFFFFFFFF);
    write_u8(ch + cr::jump_lock, 5);
    begin(7);
    EXPECT_EQ(read_u8(ch + cr::jump_lock), 0);
    EXPECT_EQ(read_u8(ch + cr::move_countdown), 12);
    EXPECT_EQ(read_u32(ch + cr::state_flags), 0xFFFFFFFFu & ~0x000C014Eu);
    EXPECT_EQ(read_u8(ch + cr::hold_flags) & 1, 1);
    // Flags 0x11 split into bit 0, which was checked in hold_flags, and 0x10 = 16, giving 16 x 100
    // = 1600.
    EXPECT_EQ(read_u16(ch + cr::action_timer), 1600u);
    EXPECT_EQ(read_u8(ch + cr::action_step), 1);
    const auto sounds = neighbours.calls_to(game::fn::sound_play_character_effect);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].u32("id"), 0x1234u);
    ASSERT_EQ(trace.count(), 1u);
    EXPECT_EQ(U32(trace.calls()[0].r5), 21u);
    EXPECT_EQ(game::bits_float(trace.calls()[0].r6), 1.5f);
    EXPECT_EQ(game::bits_float(trace.calls()[0].r7), 6.0f);
    EXPECT_EQ(U32(trace.calls()[0].r31), 0x1505E874u);

    // Bit 0 survived the start and is cleared by hand, so that the next check can tell whether the
    // 200-tick step sets it as well as bit 3.
    write_u32(ch + cr::state_flags, read_u32(ch + cr::state_flags) & ~1u);
    next();
    EXPECT_EQ(read_u32(ch + cr::state_flags) & 0x9, 0x8u) << "200 ticks hold the step, setting bit 3 alone";
    EXPECT_EQ(read_u16(ch + cr::action_timer), 20000u);
    ASSERT_EQ(trace.count(), 2u);
    EXPECT_EQ(U32(trace.calls()[1].r5), 22u);
    EXPECT_EQ(game::bits_float(trace.calls()[1].r6), 1.0f) << "rate byte 0 plays at 1.0";
    EXPECT_EQ(neighbours.count(game::fn::sound_play_character_effect), 1u) << "the sound belongs to the start";

    // The third step is empty, so this call ends the action: no animation is requested, and the
    // hold, countdown and state bit 3 are released.
    next();
    EXPECT_EQ(trace.count(), 2u);
    EXPECT_EQ(read_u8(ch + cr::action_hold), 0);
    EXPECT_EQ(read_u8(ch + cr::hold_flags), 0);
    EXPECT_EQ(read_u8(ch + cr::move_countdown), 0);
    EXPECT_EQ(read_u32(ch + cr::state_flags) & 0x8, 0u);
}

// All three steps are filled, so no empty step marks the end. The third one leaves the index at 3
// with its own timer, 4 x 100 = 400, and only a fourth call finds nothing left, sets the timer to
// 20000 and releases the hold.
TEST_F(CharacterActions, AfterItsThirdStepAnActionEndsWithTheTimerOpen) {
    actions({{7, 0, 0, {{21, 0, 4}, {22, 0, 4}, {23, 0, 4}}}});
    begin(7);
    next();
    next();
    EXPECT_EQ(read_u8(ch + cr::action_step), 3);
    EXPECT_EQ(read_u16(ch + cr::action_timer), 400u);
    EXPECT_EQ(read_u8(ch + cr::action_hold), 0xFE);
    next();
    EXPECT_EQ(read_u16(ch + cr::action_timer), 20000u);
    EXPECT_EQ(read_u8(ch + cr::action_hold), 0) << "and ends";
}

TEST_F(CharacterActions, AFirstStepWithoutAnimationEndsAfterItsSound) {
    // The second step has an animation, but an empty first step ends the action before it is
    // reached. The sound still plays, since it belongs to the start and not to any step.
    actions({{4, 0x2000, 0, {{0}, {25}, {0}}}});
    test::HookRecorder trace(game::hooks::anim_trace);
    resolved_to = 0x33;  // this resolved word plays on the plain route
    begin(4);
    EXPECT_EQ(trace.count(), 0u);
    EXPECT_EQ(read_u8(ch + cr::action_hold), 0);
    const auto plain = neighbours.calls_to(game::fn::sound_play_character_once);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].u32("id"), 0x33u);
    EXPECT_EQ(plain[0].u32("volume"), 24000u);
}

// The rows also fix the order in which the cases are tried. Types 154 and 83 win although water
// and floor 14 are set too, water wins over floor 14, and floor 19 counts here in room 52. With
// none of these, the action's code picks the kind, and an unlisted code gives 1.
TEST_F(CharacterActions, DeadPlayersHandOverToTheDeathAtTheSecondToLastStep) {
    struct Row {
        const char* what;
        uint8_t type, water, floor;
        uint32_t room;
        uint8_t code;
        uint32_t kind;
    };
    const Row rows[] = {
        {"type 154", 154, 1, 14, 0, 44, 14},   {"type 83", 83, 1, 14, 0, 44, 10},
        {"in water", 30, 1, 14, 0, 44, 4},     {"floor 14", 30, 0, 14, 0, 44, 13},
        {"floor 19 in room 52", 30, 0, 19, 52, 44, 8}, {"code 45", 30, 0, 0, 0, 45, 7},
        {"code 66", 30, 0, 0, 0, 66, 12},      {"code 67", 30, 0, 0, 0, 67, 11},
        {"code 15", 30, 0, 0, 0, 15, 16},      {"code 33", 30, 0, 0, 0, 33, 0},
        {"any other code", 30, 0, 0, 0, 99, 1},
    };
    for (const Row& row : rows) {
        // A list with one filled step and a list with three both hand over on the second call, so
        // the hand-over does not wait for the third animation.
        for (bool three_steps : {false, true}) {
            const uint8_t t = row.type;
            ch = character(1, t);
            write_u32(ch + cr::anim_state, data(as::size));
            const Step second = three_steps ? Step{31} : Step{0};
            const Step third = three_steps ? Step{32} : Step{0};
            const vaddr list = data(48);
            write_u8(list, row.code);
            write_u16(list + 0x0A, 30);
            write_u16(list + 0x0E, second.anim);
            write_u16(list + 0x12, third.anim);
            anim_table(t, {{0}}, list, 1);
            write_u8(ch + cr::player, 0);
            write_u8(ch + cr::water, row.water);
            write_u32(ch + cr::floor_word, row.floor);
            write_u32(game::current_room, row.room);
            // The fakes outlive a row, so earlier deaths have to be dropped before the counts
            // below mean anything.
            neighbours.clear_calls();
            begin(row.code);
            EXPECT_EQ(neighbours.count(game::fn::func_1507CD64), 0u) << row.what << ": the first step still plays";
            next();
            const auto deaths = neighbours.calls_to(game::fn::func_1507CD64);
            ASSERT_EQ(deaths.size(), 1u) << row.what;
            EXPECT_EQ(deaths[0].address("character"), ch) << row.what;
            EXPECT_EQ(deaths[0].u32("kind"), row.kind) << row.what;
            // The index is put past the last step in both shapes, so the third animation of the
            // longer list is not played after the hand-over.
            EXPECT_EQ(read_u8(ch + cr::action_step), 3) << row.what;
        }
    }
}

// The flash comes with the first step, the death with the second. The death has kind 0 and sets
// the contact hook in the player's state.
TEST_F(CharacterActions, ACode16DeathPlaysItsCuesAndAPlayersHitFlashes) {
    actions({{16, 0, 0, {{30}, {31}, {0}}}});
    const vaddr state = data(ps::size), camera = data(game::camera_record_size);
    write_u32(ch + cr::player_state, state);
    write_u32(ch + cr::camera, camera);
    write_u8(camera + game::camera_record::camera_index, 2);
    write_u8(state + ps::aim_requested, 1);
    write_u8(ch + cr::player, 0);
    write_u8(ch + cr::life, 0);
    std::vector<uint32_t> cue_words;
    for (vaddr cue : {game::fn::char_voice_cue_300_1800.address, game::fn::char_effect_cue_300_1800.address}) {
        // Both cues read their word from one shared location, so it has to be captured during each
        // call. After the test only the latest word would be left there.
        neighbours.fake(cue, [&](uint8_t* r, recomp_context*) { cue_words.push_back(game::read_u32(r, cf::current_command_word)); });
    }
    begin(16);
    const auto tints = neighbours.calls_to(game::fn::screen_tint_set);
    ASSERT_EQ(tints.size(), 1u);
    EXPECT_EQ(tints[0].u32("red"), 255u);
    EXPECT_EQ(tints[0].u32("alpha"), 180u);
    EXPECT_EQ(tints[0].u32("ticks"), 20u);
    EXPECT_EQ(tints[0].u32("view"), 2u) << "the camera's view";
    next();
    EXPECT_EQ(neighbours.calls_to(game::fn::func_1507CD64).at(0).u32("kind"), 0u);
    EXPECT_EQ(read_u8(state + ps::contact_hook), 1);
    EXPECT_EQ(cue_words, (std::vector<uint32_t>{0xFF010434, 0xFF070169}));
}

// An action's first step: the jump lock and a player's break-out bits are
// cleared and the countdown taken; a linked type-94 character starts its
// animation without a blend; only a player asking to aim flashes red, and
// only at that first step.
TEST_F(CharacterActions, TheFirstStepSetsUpTheStartAndOnlyAnAimingPlayerFlashes) {
    struct Row {
        const char* what;
        uint8_t type, link;
        bool player;
        uint8_t aim;
        float blend;
        bool flash;
    };
    const Row rows[] = {
        {"a plain character", 30, 0, false, 1, 6.0f, false},
        {"a linked type 94", 94, 105, false, 0, 0.0f, false},
        {"an unlinked type 94", 94, 0, false, 0, 6.0f, false},
        {"a player asking to aim", 30, 0, true, 1, 6.0f, true},
        {"a player not aiming", 30, 0, true, 0, 6.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ch = character(1, row.type);
        write_u32(ch + cr::anim_state, data(as::size));
        const vaddr list = data(48);
        write_u8(list, 7);
        write_u8(list + 8, 33);
        write_u16(list + 0x0A, 30);
        write_u16(list + 0x0E, 31);
        anim_table(row.type, {{0}}, list, 1);
        write_u8(ch + cr::link_back, row.link);
        write_u8(ch + cr::jump_lock, 4);
        const vaddr state = data(ps::size), camera = data(game::camera_record_size);
        // The flash needs both records: the state says whether the player asks to aim, and the
        // camera supplies the view to tint.
        if (row.player) {
            write_u8(ch + cr::player, 0);
            write_u32(ch + cr::player_state, state);
            write_u32(ch + cr::camera, camera);
            write_u8(state + ps::break_out_bits, 7);
            write_u8(state + ps::aim_requested, row.aim);
        }
        // Drops the calls of earlier rows, so the tint count belongs to this row alone.
        neighbours.clear_calls();
        test::HookRecorder trace(game::hooks::anim_trace);
        begin(7);
        EXPECT_EQ(read_u8(ch + cr::jump_lock), 0);
        EXPECT_EQ(read_u8(ch + cr::move_countdown), 33);
        if (row.player) {
            EXPECT_EQ(read_u8(state + ps::break_out_bits), 0);
        }
        ASSERT_EQ(trace.count(), 1u);
        EXPECT_EQ(game::bits_float(trace.calls()[0].r7), row.blend);
        EXPECT_EQ(neighbours.count(game::fn::screen_tint_set), row.flash ? 1u : 0u);
        next();
        EXPECT_EQ(neighbours.count(game::fn::screen_tint_set), row.flash ? 1u : 0u) << "no flash after the first step";
    }
}

TEST_F(CharacterActions, APlayersActionEndClearsItsReactionMark) {
    // Without any animation the action ends within its first call, so begin alone is enough to
    // reach the clean-up.
    actions({{2, 0, 0, {{0}, {0}, {0}}}});
    const vaddr state = data(ps::size);
    write_u32(ch + cr::class_word, 1);
    write_u32(ch + cr::player_state, state);
    write_u8(state + ps::reaction_mark, 1);
    // With all bits set, the result 0xFEFFFDFF shows that the end clears exactly bits 24 and 9.
    write_u32(ch + cr::flags, 0xFFFFFFFF);
    begin(2);
    EXPECT_EQ(read_u8(state + ps::reaction_mark), 0);
    EXPECT_EQ(read_u32(ch + cr::flags), 0xFEFFFDFFu);
}

} // namespace
