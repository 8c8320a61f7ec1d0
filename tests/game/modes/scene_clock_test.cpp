/*
 * Tests how a running scene keeps time, ends, is skipped and hands the camera, cast and anchor
 * back to the game. In a normal frame the clock advances and the end check then looks at the
 * result; a skip first fades out, then fast-forwards the clock past the end and finishes the
 * scene. The tests set the state bytes in emulated memory, call one routine and check memory and
 * the calls recorded by the faked neighbours. Those bytes are shared by all the routines, so most
 * loops start a new scene or rewrite them for each row.
 */
#include <gtest/gtest.h>

#include <array>

#include "game/host_hooks.h"
#include "game/menus/screen_fades.h"
#include "game/modes/object_messages.h"
#include "game/modes/scene_player.h"
#include "scene_fixture.h"

namespace scene_clock_test {

using game::vaddr;
using namespace game::scene_data;
using test::SceneAsset;
using test::SceneEventList;
using test::SceneTrack;

// Supplies a minimal scene and a one-frame step; the release and expression tests further down go
// without the scene and write the tables or flags they need directly.
class SceneClock : public test::SceneFixture {
protected:
    // A running scene of one track that ends at `end`.
    void start_scene(int16_t end, uint32_t scene_number = 3) {
        SceneTrack t;
        t.kind = 4;  // no subject to look up
        t.path = {{0, 0, 0}, {100, 0, 0}};
        // One event record is enough to show whether the fast-forward runs what is left of the
        // scene.
        t.events = SceneEventList{.scene_end = end, .records = {{1, 1}}};
        SceneAsset scene;
        scene.tracks = {t};
        start(scene, scene_number);
        // While this byte is 0 the last clock is held at -1, so the frame tests would not see it
        // follow the clock.
        write_u8(first_walk_done, 1);  // the walk is a fake
        // Starting a scene makes calls of its own; dropping them lets a test count from zero.
        neighbours.clear_calls();
    }
    // The order matters: the end check has to see the clock this frame produced, so a scene ends
    // in the same frame that reaches its end.
    void frame(int32_t ticks) {
        write_u32(frame_ticks_unscaled, static_cast<uint32_t>(ticks));
        game::call(rdram, &ctx, game::scene_clock_update, 0u);
        game::call(rdram, &ctx, game::scene_end_check, 0u);
    }
    uint32_t skip_answer() { return static_cast<uint32_t>(game::call(rdram, &ctx, game::scene_skip_allowed, 0u)); }
};

// The end is at 10. Steps of 4 give 4, then 4 again while paused, then 8; the fourth would give
// 12, is held to 10 and ends the scene.
TEST_F(SceneClock, ClockAdvancesClampsAndEndsFrameByFrame) {
    start_scene(10);
    struct Step {
        int32_t ticks;
        bool paused;
        int32_t clock, last;
        uint8_t running;
    };
    const Step steps[] = {
        {4, false, 4, 0, 1},
        {4, true, 4, 4, 1},  // paused: slot 0's clock stands
        {4, false, 8, 4, 1},
        {4, false, 0, -100, 0},  // reaches the end (clamped to 10) and ends
    };
    for (const Step& s : steps) {
        write_u8(game_paused, s.paused ? 1 : 0);
        frame(s.ticks);
        EXPECT_EQ(running(), s.running) << "clock " << s.clock;
        // The clock is compared just while the scene runs, so the 0 in the last step is a filler
        // and not an expected value.
        if (s.running == 1) {
            EXPECT_EQ(clock(), s.clock);
        }
        // The last clock holds the value from before this frame's advance, so it trails by one
        // step and catches up during the pause. After the end it is -100.
        EXPECT_EQ(static_cast<int32_t>(read_u32(last_clock)), s.last);
    }
    // A single broadcast over four frames shows that the end is announced once.
    EXPECT_EQ(neighbours.calls_to(game::fn::object_broadcast_all).size(), 1u);
}

// Ten ticks would carry the clock past 6, and it stops there. The byte set to 1 keeps the scene
// from ending, and the frame moves it on to 2.
TEST_F(SceneClock, HeldSceneStaysRunningAtItsEnd) {
    start_scene(6);
    write_u8(walking_stop, 1);
    frame(10);
    EXPECT_EQ(running(), 1);
    EXPECT_EQ(clock(), 6) << "the normal update never passes the end";
    EXPECT_EQ(read_u8(walking_stop), 2);
}

TEST_F(SceneClock, FirstFullWalkTakesRecordsBeforeTheStartTime) {
    start_scene(300);
    // This follows start_scene() because that helper sets the byte to 1.
    write_u8(first_walk_done, 0);
    write_u16(start_time, 20);
    write_u32(scene_clock, 20);
    frame(2);
    // Reporting -1 instead of 20 makes events timed before the start count as not yet taken, so
    // the first walk picks them up.
    EXPECT_EQ(static_cast<int32_t>(read_u32(last_clock)), -1);
    write_u8(first_walk_done, 1);
    frame(2);
    // Once the walk is done the ordinary rule applies: the first frame took the clock from 20 to
    // 22, and that is now the previous value.
    EXPECT_EQ(static_cast<int32_t>(read_u32(last_clock)), 22);
}

TEST_F(SceneClock, SkipDecision) {
    struct Row {
        const char* what;
        int32_t room;
        uint32_t scene;
        uint16_t pressed;
        // The flags rank: never wins over all the others, and always lifts both the need to have
        // seen the scene and the limit on the time left. L is still required with them.
        bool seen, always, never, front_end_all;
        int8_t front_end_request;
        uint32_t reset;
        int32_t clock, end;
        uint32_t answer;
    };
    const uint16_t L = button_l, START = button_start;
    // The ordinary limit is strict, since 500 - 470 leaves exactly 30 ticks and is refused. Room
    // 0x21 has its own rule: START instead of L, a reset type of 1, and more than 300 ticks
    // elapsed, so 301 passes and 300 does not.
    const Row rows[] = {
        {"seen scene with time left", 5, 3, L, true, false, false, false, 0, 0, 100, 500, 1},
        {"L not pressed", 5, 3, 0, true, false, false, false, 0, 0, 100, 500, 0},
        {"unseen scene", 5, 3, L, false, false, false, false, 0, 0, 100, 500, 0},
        {"unseen but always skippable", 5, 3, L, false, true, false, false, 0, 0, 100, 500, 1},
        {"unseen with the front-end byte", 5, 3, L, false, false, false, true, 0, 0, 100, 500, 1},
        {"never skippable", 5, 3, L, true, true, true, true, 0, 0, 100, 500, 0},
        {"30 ticks or fewer left", 5, 3, L, true, false, false, false, 0, 0, 470, 500, 0},
        {"always skippable near the end", 5, 3, L, true, true, false, false, 0, 0, 470, 500, 1},
        {"front-end room request", 0x1D, 2, 0, false, false, false, false, 1, 0, 0, 500, 1},
        {"front-end room, other scene", 0x1D, 2, L, true, false, false, false, 0, 0, 100, 500, 0},
        {"front-end room, scene 5", 0x1D, 5, L, true, false, false, false, 0, 0, 100, 500, 1},
        {"room 0x21 after a warm reset", 0x21, 3, START, false, false, false, false, 0, 1, 301, 900, 1},
        {"room 0x21 at 300 ticks", 0x21, 3, START, false, false, false, false, 0, 1, 300, 900, 0},
        {"room 0x21 after power-on", 0x21, 3, START, false, false, false, false, 0, 0, 400, 900, 0},
        {"room 0x21 with L", 0x21, 3, L, true, true, false, false, 0, 1, 400, 900, 0},
    };
    for (const Row& row : rows) {
        // A room has 64 bits of seen scenes in two words. Scenes below 32 are in the second word,
        // so scene 3 of room 5 is bit 3 of the word at 8 * 5 + 4.
        write_u32(seen_masks + 8 * row.room, 0);
        write_u32(seen_masks + 8 * row.room + 4, row.seen ? 1u << row.scene : 0u);
        write_u32(current_room, static_cast<uint32_t>(row.room));
        write_u8(scene_number, static_cast<uint8_t>(row.scene));
        write_u16(pad_new_buttons, row.pressed);
        write_u8(always_skippable, row.always);
        write_u8(never_skippable, row.never);
        write_u8(frontend_skip_all, row.front_end_all);
        write_u8(frontend_skip_request, static_cast<uint8_t>(row.front_end_request));
        write_u32(reset_type, row.reset);
        write_u32(scene_clock, static_cast<uint32_t>(row.clock));
        write_u32(end_time, static_cast<uint32_t>(row.end));
        EXPECT_EQ(skip_answer(), row.answer) << row.what;
        // The request byte is read after the answer because the answering call is what clears it;
        // otherwise one request would skip the next scene as well.
        EXPECT_EQ(read_u8(frontend_skip_request), 0u) << row.what << ": a front-end request is answered once";
    }
}

TEST_F(SceneClock, SkipUpdateObeysTheHookAndNeedsNinetyOneTicks) {
    // Static storage lets the lambda below use the variable without capturing it.
    static uint32_t hook_answer;
    hook_answer = 1;
    // install() returns the hook that was there before. It is put back at the end of the test so
    // that later tests do not run with this one.
    auto* before = game::hooks::skip_cutscene_hook.install([](uint8_t*, recomp_context* c) { c->r2 = hook_answer; });
    start_scene(500);
    // 500 - 410 leaves 90 ticks, one too few, so nothing starts although the hook agrees.
    write_u32(scene_clock, 410);  // 90 ticks left
    game::call(rdram, &ctx, game::scene_skip_update, 0u);
    EXPECT_EQ(read_u8(skip_state), 0);
    // Now 91 ticks are left, so from here on the hook's answer alone decides.
    write_u32(scene_clock, 409);
    hook_answer = 0;
    game::call(rdram, &ctx, game::scene_skip_update, 0u);
    EXPECT_EQ(read_u8(skip_state), 0) << "the hook's 0 stands";
    hook_answer = 1;
    // Starting a skip sets the state to 1, loads a countdown of 30 and begins one fade; the scene
    // itself is not ended yet.
    game::call(rdram, &ctx, game::scene_skip_update, 0u);
    EXPECT_EQ(read_u8(skip_state), 1);
    EXPECT_EQ(read_u8(skip_fade), 30);
    EXPECT_EQ(neighbours.calls_to(game::fn::fade_start).size(), 1u);
    game::hooks::skip_cutscene_hook.install(before);
}

TEST_F(SceneClock, SkipFadesThenFastForwardsPastTheEnd) {
    start_scene(500);
    // The state a started skip leaves behind is written directly, so neither the hook nor the
    // buttons are involved.
    write_u8(skip_state, 1);
    write_u8(skip_fade, 30);
    int32_t clock_at_record = 0;
    // The clock is captured inside the fake because it is needed at the moment the record runs;
    // after the scene has ended it no longer shows that.
    neighbours.fake(game::fn::scene_event_actions_media,
                    [&](uint8_t*, recomp_context*) { clock_at_record = static_cast<int32_t>(read_u32(scene_clock)); });
    write_u32(frame_ticks_unscaled, 20);
    // The first call takes 20 ticks off the countdown, 30 to 10, and the scene goes on under the
    // fade.
    game::call(rdram, &ctx, game::scene_skip_update, 0u);
    EXPECT_EQ(read_u8(skip_fade), 10);
    EXPECT_EQ(running(), 1);
    // The second call uses up the last 10 ticks, so the skip is carried out within this call:
    // remaining events, end of scene and state back to 0.
    game::call(rdram, &ctx, game::scene_skip_update, 0u);
    EXPECT_EQ(running(), 0);
    EXPECT_EQ(read_u8(skip_state), 0);
    EXPECT_EQ(neighbours.calls_to(game::fn::scene_event_actions_media).size(), 1u)
        << "the fast-forward runs the remaining record";
    EXPECT_EQ(clock_at_record, 520) << "only the fast-forward passes the end";
    const auto ended = neighbours.calls_to(game::fn::object_broadcast_all);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].u32("message"), 0x0Fu);
    EXPECT_EQ(read_u8(skip_performed), 1);
}

// Skipping a scene that is always skippable also skips the scene chained to it, provided that one
// is in the same room. With a chain into room 9 the skip stops after the first scene.
TEST_F(SceneClock, AlwaysSkippableChainsFastForwardUntilAnotherRoom) {
    struct Row {
        const char* what;
        int32_t second_room;
        size_t skipped_scenes;
    };
    const Row rows[] = {{"chain in the same room", room, 2}, {"chain into another room", 9, 1}};
    for (const Row& row : rows) {
        start_scene(500);
        write_u8(always_skippable, 1);
        write_u8(chained_scene, 5);
        write_u8(chained_room, static_cast<uint8_t>(row.second_room));
        // The chained scene (the same asset) has no chain of its own.
        game::call(rdram, &ctx, game::scene_skip_perform, 0u);
        size_t skipped = 0;
        // Ended scenes are counted by their 0x0F broadcasts; broadcasts with other messages are
        // passed over.
        for (const auto& c : neighbours.calls_to(game::fn::object_broadcast_all)) {
            skipped += c.u32("message") == 0x0F ? 1 : 0;
        }
        EXPECT_EQ(skipped, row.skipped_scenes) << row.what;
        // The chain may leave a scene pending or running. Clearing both and freeing the data gives
        // the next row a clean start.
        write_u8(pending_scene, 0);
        write_u8(scene_running, 0);
        game::call(rdram, &ctx, game::scene_data_free, 0u);
    }
}

// The scene end gives the view its saved angles back and clears the shake;
// without a chain it may fade back in and clears the front end's request,
// the no-record flag and the camera switch; a chain into the shared room 0x25
// starts there with the stored hook and leaves the room as it was.
TEST_F(SceneClock, SceneEndHandsTheViewBackThenChainsOrFadesIn) {
    // Different values with opposite signs show that the two saved angles are not swapped on their
    // way to the view.
    write_f32(camera_at + 0x19C, 12.5f);
    write_f32(camera_at + 0x1A0, -7.25f);
    struct Row {
        const char* what;
        uint8_t chained_scene, chained_room, fade_in;
        bool fades;
    };
    const Row rows[] = {
        {"the last scene fading back in", 0, 0, 1, true},
        {"the last scene", 0, 0, 0, false},
        {"a chain into the shared room", 8, shared_room, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        start_scene(500);
        // The offsets and the flags below are set nonzero so that the clearing done by the scene
        // end can be seen.
        for (uint32_t k = 0; k < 3; ++k) write_f32(shake_offsets + 4 * k, 3.0f);
        write_u8(chained_scene, row.chained_scene);
        write_u8(chained_room, row.chained_room);
        write_u8(fade_in_at_end, row.fade_in);
        write_u8(frontend_skip_request, 1);
        write_u8(no_record, 1);
        write_u8(scene_camera_off, 1);
        write_u8(start_hook_index, 6);
        write_u32(start_hook_arg, 0x1234);
        // Holds the arguments of the chained start together with the memory as it was during that
        // call. The current room has to be noted there, since it is changed for the call and put
        // back afterwards.
        struct Start {
            int32_t room_then, current_room, scene, hook, arg;
            uint8_t running, camera_off;
        };
        std::vector<Start> starts;
        // Replaces the real start, so a chain is recorded without a second scene running.
        neighbours.fake(game::fn::scene_start, [&](uint8_t*, recomp_context*) {
            const test::DeclaredCall c = neighbours.last(game::fn::scene_start);
            starts.push_back({static_cast<int32_t>(c.u32("room")), static_cast<int32_t>(read_u32(current_room)),
                              static_cast<int32_t>(c.u32("scene")), static_cast<int32_t>(c.u32("hook")),
                              static_cast<int32_t>(c.u32("argument")), read_u8(scene_running), read_u8(scene_camera_off)});
        });
        game::call(rdram, &ctx, game::scene_end, 0u, 0u);

        const auto view = neighbours.calls_to(game::fn::view_set_angles_saved);
        ASSERT_EQ(view.size(), 1u);
        EXPECT_EQ(view[0].u32("view"), 0u);
        EXPECT_EQ(view[0].f32("dh"), 12.5f);
        EXPECT_EQ(view[0].f32("dv"), -7.25f);
        EXPECT_EQ(view[0].f32("scale"), 1.0f);
        for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(game::read_f32(rdram, shake_offsets + 4 * k), 0.0f);
        const auto fades = neighbours.calls_to(game::fn::fade_start);
        // The third row also asks for a fade-in, but a chained scene follows and the picture stays
        // as it is.
        ASSERT_EQ(fades.size(), row.fades ? 1u : 0u);
        if (row.fades) {
            EXPECT_EQ(fades[0].u32("duration"), 30u);
            EXPECT_EQ(fades[0].u32("kind"), 0u) << "back in from black";
        }
        if (row.chained_scene != 0) {
            ASSERT_EQ(starts.size(), 1u);
            EXPECT_EQ(starts[0].room_then, shared_room);
            EXPECT_EQ(starts[0].current_room, shared_room) << "the shared scene plays in any room";
            // The chain byte holds the scene number plus one, so 8 starts scene 7 and 0 can mean
            // that there is no chain.
            EXPECT_EQ(starts[0].scene, row.chained_scene - 1);
            EXPECT_EQ(starts[0].hook, 6);
            EXPECT_EQ(starts[0].arg, 0x1234);
            EXPECT_EQ(starts[0].running, 2) << "a chained start keeps the chain's first scene";
            EXPECT_EQ(starts[0].camera_off, 0);
            EXPECT_EQ(read_u32(current_room), static_cast<uint32_t>(room)) << "the room comes back";
            EXPECT_EQ(read_u8(no_record), 1) << "a chain keeps the no-record flag";
        } else {
            EXPECT_TRUE(starts.empty());
            EXPECT_EQ(read_u8(frontend_skip_request), 0);
            EXPECT_EQ(read_u8(no_record), 0);
            EXPECT_EQ(read_u8(scene_camera_off), 0);
        }
        // Undoes what a row leaves behind, since a scene still marked as running would affect the
        // next start.
        write_u8(scene_running, 0);
        write_u8(chained_scene, 0);
    }
}

// After a performed skip the picture fades back in unless the scene asks
// otherwise; the voice stops, the character the player owns goes, and every
// character's tint mode is cleared.
TEST_F(SceneClock, SkipPerformFadesBackInUnlessTheSceneSaysNot) {
    // The first character is the one returned as the player's child; the second has no tie to the
    // scene and shows that the tint is cleared for it too.
    const vaddr owned = game::character_of_slot(4), other = game::character_of_slot(7);
    neighbours.fake(game::fn::char_nth_child, owned);
    // The voice is reported as busy so that the skip has something to stop.
    neighbours.fake(game::fn::voice_stream_busy, 1u);
    struct Row {
        const char* what;
        uint8_t no_fade_in, fade_rule, hold;
        bool fades;
    };
    // Each of the last three rows changes one setting from the plain skip, and each change alone
    // is enough to prevent the fade-in.
    const Row rows[] = {
        {"a plain skip", 0, 0xFF, 0, true},
        {"no fade-in after a skip", 1, 0xFF, 0, false},
        {"the latest fade rises", 0, 1, 0, false},
        {"a fade held", 0, 0xFF, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        start_scene(500);
        // A nonzero first word puts the record in use; it is set back to 0 at the end of the row.
        write_u32(other, 4);
        write_u8(other + 0xA4, 3);
        write_u8(no_fade_in_after_skip, row.no_fade_in);
        write_u8(skip_fade_rule, row.fade_rule);
        write_u8(fade_hold, row.hold);
        write_u8(camera0_timer, 0);
        game::call(rdram, &ctx, game::scene_skip_perform, 0u);
        const auto fades = neighbours.calls_to(game::fn::fade_start);
        ASSERT_EQ(fades.size(), row.fades ? 1u : 0u);
        if (row.fades) {
            EXPECT_EQ(fades[0].u32("duration"), 30u);
            EXPECT_EQ(fades[0].u32("kind"), 0u);
        }
        EXPECT_EQ(neighbours.count(game::fn::voice_stream_stop), 1u);
        const auto removed = neighbours.calls_to(game::fn::char_remove);
        ASSERT_EQ(removed.size(), 1u);
        EXPECT_EQ(removed[0].address("character"), owned);
        EXPECT_EQ(removed[0].u32("mode"), 0u);
        EXPECT_EQ(read_u8(other + 0xA4), 0);
        // The timer was set to 0 before the call, so the 4 is written by the skip.
        EXPECT_EQ(read_u8(camera0_timer), 4);
        EXPECT_EQ(read_u8(scene_anchor_set), 0);
        write_u32(other, 0);
    }
}

// A camera command as queued, with the block's override words when it is
// handed the block.
struct Queued {
    uint32_t command, argument;
    float value = 0.0f;  // block +0x0C, commands 8 and 10
    uint32_t word = 0;   // block +0x10, command 10
    // Compares all four fields, so a command that does not carry an override must leave value and
    // word at 0 to match.
    friend bool operator==(const Queued&, const Queued&) = default;
};
// Lets gtest print the queued commands readably when the lists differ.
std::ostream& operator<<(std::ostream& out, const Queued& q) {
    return out << "(" << q.command << ", 0x" << std::hex << q.argument << std::dec << ", " << q.value << ", 0x" << std::hex
               << q.word << std::dec << ")";
}

// The camera and the cast handed back (here for slot 1): the command block
// from camera 0, command 7, the two camera overrides that differ from their
// own no-override values (8 and 10), and command 6 unless a chained scene
// follows or the camera is to be kept once; a scene without the camera
// queues nothing.
TEST_F(SceneClock, CameraReleaseQueuesTheShotTheOverridesAndTheGameCamera) {
    // The address of the command block. Its layout as checked below is a 1, the slot, the override
    // value at +0x0C and word at +0x10, the camera's eye at +0x14, a zero at +0x20, and two more
    // camera values at +0x24 and +0x28.
    constexpr vaddr block = 0x800C3600;
    constexpr uint32_t slot = 1;
    const float eye[3] = {11.5f, 12.5f, 13.5f};
    for (uint32_t k = 0; k < 3; k++) game::write_f32(rdram, camera_at + 0x2F8 + 4 * k, eye[k]);
    game::write_f32(rdram, camera_at + 0x388, 21.0f);
    game::write_f32(rdram, camera_at + 0x37C, 22.0f);
    // The two values differ on purpose. An override of -2 counts for the first and is none for the
    // second, and -1 the other way round, so a comparison with the wrong one would show.
    game::write_f32(rdram, no_override_a, -1.0f);
    game::write_f32(rdram, no_override_b, -2.0f);
    std::vector<Queued> queued;
    // The override fields are read while the command is being queued, because command 10 reuses
    // the block that command 8 was given and overwrites the value.
    neighbours.fake(game::fn::camera_queue_command, [&](uint8_t* r, recomp_context*) {
        const test::DeclaredCall c = neighbours.calls_to(game::fn::camera_queue_command).back();
        EXPECT_EQ(c.address("camera"), camera_at);
        Queued q{c.u32("kind"), c.u32("argument")};
        if (q.command == 8 || q.command == 10) q.value = game::read_f32(r, block + 0x0C);
        if (q.command == 10) q.word = game::read_u32(r, block + 0x10);
        queued.push_back(q);
    });
    // Command 6 takes the slot as its argument where the others take the block, so the expected
    // lists mix the two.
    struct Row {
        const char* what;
        uint8_t camera_off, chained, keep_once;
        float override_a, override_b;
        std::vector<Queued> expected;
    } rows[] = {
        {"no overrides", 0, 0, 0, -1.0f, -2.0f, {{7, block}, {6, slot}}},
        {"both overrides", 0, 0, 0, 35.0f, 48.0f, {{7, block}, {8, block, 35.0f}, {10, block, 48.0f, 0x77}, {6, slot}}},
        {"the first override only", 0, 0, 0, -2.0f, -2.0f, {{7, block}, {8, block, -2.0f}, {6, slot}}},
        {"the second override only", 0, 0, 0, -1.0f, -1.0f, {{7, block}, {10, block, -1.0f, 0x77}, {6, slot}}},
        {"the camera kept once", 0, 0, 1, -1.0f, -2.0f, {{7, block}}},
        {"a chained scene follows", 0, 4, 0, -1.0f, -2.0f, {{7, block}}},
        {"the scene had no camera", 1, 0, 0, 35.0f, 48.0f, {}},
    };
    for (const Row& row : rows) {
        queued.clear();
        // A recognisable pattern replaces what the previous row wrote, so fields that happen to be
        // right from before cannot pass.
        for (vaddr a = block; a < block + 0x2C; a += 4) write_u32(a, 0xA5A5A5A5);
        write_u8(scene_camera_off, row.camera_off);
        write_u8(chained_scene, row.chained);
        write_u8(keep_camera_once, row.keep_once);
        game::write_f32(rdram, camera_override_a, row.override_a);
        game::write_f32(rdram, camera_override_b, row.override_b);
        write_u32(camera_override_word, 0x77);
        game::call(rdram, &ctx, game::scene_camera_release, slot);
        EXPECT_EQ(queued, row.expected) << row.what;
        // The request to keep the camera is used up by one release, so the next scene gives the
        // camera back as usual.
        EXPECT_EQ(read_u8(keep_camera_once), 0u) << row.what;
        // The block is filled in all the rows, including the one where the scene had no camera and
        // no command is queued.
        EXPECT_EQ(read_u32(block), 1u) << row.what;
        EXPECT_EQ(read_u32(block + 4), slot) << row.what;
        for (uint32_t k = 0; k < 3; k++) EXPECT_EQ(game::read_f32(rdram, block + 0x14 + 4 * k), eye[k]) << row.what;
        EXPECT_EQ(game::read_f32(rdram, block + 0x20), 0.0f) << row.what;
        EXPECT_EQ(game::read_f32(rdram, block + 0x24), 21.0f) << row.what;
        EXPECT_EQ(game::read_f32(rdram, block + 0x28), 22.0f) << row.what;
    }
}

// The cast and the anchor after the camera: the scene's characters lose
// their tint and lean, those it made leave unless the slot keeps them, and
// without a chained scene the next anchor becomes the anchor.
TEST_F(SceneClock, CameraReleaseSettlesTheCastAndTheAnchor) {
    constexpr uint32_t slot = 1;
    const vaddr in_scene = game::character_of_slot(2), outside = game::character_of_slot(5);
    // Membership is answered directly, so no tracks or scene tables are needed: slot 2 belongs to
    // the scene and slot 5 does not.
    neighbours.fake(game::fn::scene_has_character, [&](uint8_t*, recomp_context* c) {
        c->r2 = neighbours.calls_to(game::fn::scene_has_character).back().address("character") == in_scene ? 1 : 0;
    });
    // 0xFF38 is -200 as a signed 16-bit value, which checks that a negative coordinate is carried
    // over unchanged.
    const uint16_t next[3] = {100, 0xFF38, 300};
    for (uint32_t k = 0; k < 3; k++) write_u16(scene_next_anchor + 2 * k, next[k]);
    game::write_f32(rdram, scene_next_anchor + 8, 90.0f);
    struct Row {
        const char* what;
        uint8_t chained, keeps_its_cast;
        bool cast_removed, anchor_moved;
    } rows[] = {
        {"the last scene", 0, 0, true, true},
        {"a slot that keeps the cast it made", 0, 1, false, true},
        {"a chained scene follows", 4, 0, true, false},
    };
    for (const Row& row : rows) {
        // Both characters get the same tint and lean, so a difference afterwards comes from
        // membership alone.
        for (vaddr c : {in_scene, outside}) {
            write_u32(c, 4);  // in use
            write_u8(c + 0xA4, 3);
            game::write_f32(rdram, c + 0xB8, 1.5f);
            game::write_f32(rdram, c + 0xC4, 2.5f);
        }
        // The current anchor is zeroed and marked as set, so both a move and the lack of one can
        // be told from the result.
        for (uint32_t k = 0; k < 3; k++) write_u16(scene_anchor + 2 * k, 0);
        game::write_f32(rdram, scene_anchor + 8, 0.0f);
        write_u8(post_scene_countdown, 0);
        write_u8(scene_anchor_set, 1);
        write_u8(chained_scene, row.chained);
        // The flag is one byte per slot. With slot 0's byte at 0, reading the wrong slot's byte
        // would remove the cast in the second row.
        write_u8(command_flags[1] + slot, row.keeps_its_cast);
        write_u8(command_flags[1], 0);  // slot 0's own byte
        neighbours.clear_calls();
        game::call(rdram, &ctx, game::scene_camera_release, slot);

        const auto removed = neighbours.calls_to(game::fn::scene_chars_remove_all);
        ASSERT_EQ(removed.size(), row.cast_removed ? 1u : 0u) << row.what;
        if (row.cast_removed) {
            EXPECT_EQ(removed[0].u32("slot"), slot);
        }
        // Scenery is released in all three rows, also when the cast stays or another scene
        // follows.
        const auto released = neighbours.calls_to(game::fn::scene_dbobjs_release_all);
        ASSERT_EQ(released.size(), 1u) << row.what;
        EXPECT_EQ(released[0].u32("slot"), slot);
        EXPECT_EQ(read_u8(in_scene + 0xA4), 0u) << row.what;
        EXPECT_EQ(game::read_f32(rdram, in_scene + 0xB8), 0.0f) << row.what;
        EXPECT_EQ(game::read_f32(rdram, in_scene + 0xC4), 0.0f) << row.what;
        EXPECT_EQ(read_u8(outside + 0xA4), 3u) << row.what;
        EXPECT_EQ(game::read_f32(rdram, outside + 0xB8), 1.5f) << row.what;
        EXPECT_EQ(game::read_f32(rdram, outside + 0xC4), 2.5f) << row.what;
        // Moving the anchor also starts a countdown at 2 and clears the set mark; with a chained
        // scene both stay as they were.
        EXPECT_EQ(read_u8(post_scene_countdown), row.anchor_moved ? 2u : 0u) << row.what;
        EXPECT_EQ(read_u8(scene_anchor_set), row.anchor_moved ? 0u : 1u) << row.what;
        for (uint32_t k = 0; k < 3; k++) {
            EXPECT_EQ(read_u16(scene_anchor + 2 * k), row.anchor_moved ? next[k] : 0u) << row.what << " " << k;
        }
        EXPECT_EQ(game::read_f32(rdram, scene_anchor + 8), row.anchor_moved ? 90.0f : 0.0f) << row.what;
    }
}

// Every character track's character (kind 2; other kinds are not looked
// up) gets its expression reset, and an eye shape of 10 or more is cleared
// with its eyelid; each eye by its own shape.
TEST_F(SceneClock, ExpressionResetClearsLatchedEyesOfTheScenesCharacters) {
    constexpr uint32_t slot = 1;
    constexpr vaddr descriptor_table = 0x80410000;
    const vaddr c = game::character_of_slot(3);
    // The descriptor pointers are words and the track counts bytes, both indexed by slot. Filling
    // slot 1's entries by hand replaces starting a scene.
    write_u32(descriptors + 4 * slot, descriptor_table);
    write_u8(scene_track_count + slot, 3);
    // The second entry repeats subject 7 under kind 3, so looking it up would show as an extra 7
    // in the list of lookups. Subject 9 is looked up but has no character.
    const std::pair<uint16_t, uint8_t> tracks[] = {{2, 7}, {3, 7}, {2, 9}};  // kind, subject
    for (uint32_t j = 0; j < 3; j++) {
        write_u16(descriptor_table + 8 * j, tracks[j].first);
        write_u8(descriptor_table + 8 * j + 2, tracks[j].second);
    }
    neighbours.fake(game::fn::char_lookup, [&](uint8_t*, recomp_context* x) {
        x->r2 = neighbours.calls_to(game::fn::char_lookup).back().u32("id") == 7 ? c : 0;
    });
    struct Row {
        uint8_t eye_a, eye_b;
        std::array<uint8_t, 4> after;  // +0x6A, +0x6B, +0x6C, +0x6D
    } rows[] = {
        {10, 9, {0, 6, 0, 9}},
        {9, 12, {5, 0, 9, 0}},
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        write_u8(c + 0x6A, 5);
        write_u8(c + 0x6B, 6);
        write_u8(c + 0x6C, row.eye_a);
        write_u8(c + 0x6D, row.eye_b);
        game::call(rdram, &ctx, game::scene_chars_expression_reset, slot);
        for (uint32_t k = 0; k < 4; k++) EXPECT_EQ(read_u8(c + 0x6A + k), row.after[k]) << int{row.eye_a} << " +0x" << std::hex << 0x6A + k;
        std::vector<uint32_t> looked_up;
        for (const auto& lookup : neighbours.calls_to(game::fn::char_lookup)) looked_up.push_back(lookup.u32("id"));
        EXPECT_EQ(looked_up, (std::vector<uint32_t>{7, 9}));
        const auto reset = neighbours.calls_to(game::fn::char_reset_expression);
        // Two character tracks are looked up but one reset is made, so a lookup that finds nobody
        // is passed over.
        ASSERT_EQ(reset.size(), 1u);
        EXPECT_EQ(reset[0].address("character"), c);
    }
}

} // namespace scene_clock_test
