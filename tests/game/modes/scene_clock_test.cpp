#include <gtest/gtest.h>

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

class SceneClock : public test::SceneFixture {
protected:
    // A running scene of one track that ends at `end`.
    void start_scene(int16_t end, uint32_t scene_number = 3) {
        SceneTrack t;
        t.kind = 4;  // no subject to look up
        t.path = {{0, 0, 0}, {100, 0, 0}};
        t.events = SceneEventList{.scene_end = end, .records = {{1, 1}}};
        SceneAsset scene;
        scene.tracks = {t};
        start(scene, scene_number);
        write_u8(first_walk_done, 1);  // the walk is a fake
        neighbours.clear_calls();
    }
    void frame(int32_t ticks) {
        write_u32(frame_ticks_unscaled, static_cast<uint32_t>(ticks));
        game::call(rdram, &ctx, game::scene_clock_update, 0u);
        game::call(rdram, &ctx, game::scene_end_check, 0u);
    }
    uint32_t skip_answer() { return static_cast<uint32_t>(game::call(rdram, &ctx, game::scene_skip_allowed, 0u)); }
};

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
        if (s.running == 1) {
            EXPECT_EQ(clock(), s.clock);
        }
        EXPECT_EQ(static_cast<int32_t>(read_u32(last_clock)), s.last);
    }
    EXPECT_EQ(neighbours.calls_to(game::fn::object_broadcast_all).size(), 1u);
}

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
    write_u8(first_walk_done, 0);
    write_u16(start_time, 20);
    write_u32(scene_clock, 20);
    frame(2);
    EXPECT_EQ(static_cast<int32_t>(read_u32(last_clock)), -1);
    write_u8(first_walk_done, 1);
    frame(2);
    EXPECT_EQ(static_cast<int32_t>(read_u32(last_clock)), 22);
}

TEST_F(SceneClock, SkipDecision) {
    struct Row {
        const char* what;
        int32_t room;
        uint32_t scene;
        uint16_t pressed;
        bool seen, always, never, front_end_all;
        int8_t front_end_request;
        uint32_t reset;
        int32_t clock, end;
        uint32_t answer;
    };
    const uint16_t L = button_l, START = button_start;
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
    }
}

TEST_F(SceneClock, SkipUpdateObeysTheHookAndNeedsNinetyOneTicks) {
    static uint32_t hook_answer;
    hook_answer = 1;
    auto* before = game::hooks::skip_cutscene_hook.install([](uint8_t*, recomp_context* c) { c->r2 = hook_answer; });
    start_scene(500);
    write_u32(scene_clock, 410);  // 90 ticks left
    game::call(rdram, &ctx, game::scene_skip_update, 0u);
    EXPECT_EQ(read_u8(skip_state), 0);
    write_u32(scene_clock, 409);
    hook_answer = 0;
    game::call(rdram, &ctx, game::scene_skip_update, 0u);
    EXPECT_EQ(read_u8(skip_state), 0) << "the hook's 0 stands";
    hook_answer = 1;
    game::call(rdram, &ctx, game::scene_skip_update, 0u);
    EXPECT_EQ(read_u8(skip_state), 1);
    EXPECT_EQ(read_u8(skip_fade), 30);
    EXPECT_EQ(neighbours.calls_to(game::fn::fade_start).size(), 1u);
    game::hooks::skip_cutscene_hook.install(before);
}

TEST_F(SceneClock, SkipFadesThenFastForwardsPastTheEnd) {
    start_scene(500);
    write_u8(skip_state, 1);
    write_u8(skip_fade, 30);
    int32_t clock_at_record = 0;
    neighbours.fake(game::fn::scene_event_actions_media,
                    [&](uint8_t*, recomp_context*) { clock_at_record = static_cast<int32_t>(read_u32(scene_clock)); });
    write_u32(frame_ticks_unscaled, 20);
    game::call(rdram, &ctx, game::scene_skip_update, 0u);
    EXPECT_EQ(read_u8(skip_fade), 10);
    EXPECT_EQ(running(), 1);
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
        for (const auto& c : neighbours.calls_to(game::fn::object_broadcast_all)) {
            skipped += c.u32("message") == 0x0F ? 1 : 0;
        }
        EXPECT_EQ(skipped, row.skipped_scenes) << row.what;
        write_u8(pending_scene, 0);
        write_u8(scene_running, 0);
        game::call(rdram, &ctx, game::scene_data_free, 0u);
    }
}

} // namespace scene_clock_test
