/*
 * Drives the frame loop routine with one message at a time and checks what each kind of message
 * does. A task-done message counts down the graphics tasks in flight and can end the room, a
 * retrace message builds and submits a whole frame, and a reset notice finishes the saves and
 * idles. The loop and its services run as real code, while the passes they call are recorded, so
 * the tests look at order, arguments and the list position handed from pass to pass. The last
 * group calls the time step routine directly and follows its carries and averages from step to
 * step.
 */
#include <gtest/gtest.h>

#include "game/host_hooks.h"
#include "support/display_list_decoder.h"
#include "support/hook_recorder.h"
#include "tests/game/gfx/frame_fixture.h"

namespace frame_routine_test {

using namespace game::frame_state;
using game::vaddr;

// Enters the loop and its services as real code and starts with one view. The passes stay recorded
// neighbours, so a pass draws commands here just when a test scripts it to.
class FrameLoop : public test::FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        enter(address_of("game_frame_run"), game::game_frame_run);
        enter(address_of("frame_services_begin"), game::frame_services_begin);
        set_views(1);
    }

    // Runs the loop on one message; returns the routine's answer.
    uint32_t run_one(vaddr message) {
        messages.push_back(message);
        return U32(call(game::game_frame_run));
    }

    vaddr cursor() { return read_u32(game::frame_data::frame_dl_cursor); }
};

// One row of the task-done test: the tasks in flight before the message, whether a transition is
// pending, the expected answer and whether the display lists are expected to be freed.
struct TaskDoneCase {
    const char* what;
    int16_t pending;
    uint8_t transition;
    uint32_t answer;
    bool freed;
};

// The room ends when both conditions meet: a transition is pending and this was the last task.
// With two tasks left the count drops to 1 and the lists are kept, since a task in flight may
// still be reading them.
TEST_F(FrameLoop, TaskDoneNoticesCountTheTasksAndEndTheRoomAtZero) {
    const TaskDoneCase cases[] = {
        {"a task left, no transition", 2, 0, 1, false},
        {"last task, no transition", 1, 0, 1, false},
        {"a task left, transition", 2, 1, 1, false},
        {"last task, transition", 1, 1, 0, true},
    };
    for (const TaskDoneCase& c : cases) {
        SCOPED_TRACE(c.what);
        neighbours.clear_calls();
        log.clear();
        // Freeing the lists sets this pointer to 0, so it is put back for each row.
        write_u32(game::frame_data::frame_display_lists, list0);
        write_u16(gfx_tasks_pending, static_cast<uint16_t>(c.pending));
        write_u8(game_transition, c.transition);
        EXPECT_EQ(run_one(gfx_done_messages + 32), c.answer);
        EXPECT_EQ(static_cast<int16_t>(read_u16(gfx_tasks_pending)), c.pending - 1);
        EXPECT_EQ(calls_among({"overlay_depth_sample"}).size(), 1u);
        const auto frees = calls_to("heap_free");
        if (c.freed) {
            ASSERT_EQ(frees.size(), 2u);
            EXPECT_EQ(frees[0].address("data"), list0);
            EXPECT_EQ(frees[1].address("data"), list1);
            EXPECT_EQ(read_u32(game::frame_data::frame_display_lists), 0u);
        } else {
            EXPECT_TRUE(frees.empty());
            EXPECT_EQ(read_u32(game::frame_data::frame_display_lists), list0);
        }
        // A task-done message by itself never leads to a new frame; that is left to the retrace
        // message.
        EXPECT_TRUE(calls_among({"gfx_frame_submit"}).empty());
    }
}

TEST_F(FrameLoop, EffectHookRunsOnTaskDoneOnlyWhenItsWordIsSet) {
    // Three tasks, so that two messages leave one in flight and the count does not reach zero
    // during the test.
    write_u16(gfx_tasks_pending, 3);
    run_one(gfx_done_messages);
    EXPECT_TRUE(calls_among({"halo_depth_sample"}).empty());
    write_u32(effect_task_done_word, 1);
    run_one(gfx_done_messages);
    EXPECT_EQ(calls_among({"halo_depth_sample"}).size(), 1u);
}

TEST_F(FrameLoop, OtherMessageTypesChangeNothing) {
    // Message types the loop does not handle, with -1 stored as 0xFFFF. They are taken from the
    // queue, as the log shows, and change neither the answer nor the task count.
    for (int16_t type : {3, 5, 0, -1}) {
        SCOPED_TRACE(type);
        log.clear();
        // The message is built 0x100 bytes past the retrace message, so the real one keeps its
        // type.
        write_u16(retrace + 0x100, static_cast<uint16_t>(type));
        write_u16(gfx_tasks_pending, 2);
        EXPECT_EQ(run_one(retrace + 0x100), 1u);
        EXPECT_EQ(log, std::vector<std::string>{"message_receive_recomp"});
        EXPECT_EQ(read_u16(gfx_tasks_pending), 2u);
    }
}

TEST_F(FrameLoop, EveryMessageStoresTheBootWordsAndTheTimingHookComesFirst) {
    std::vector<std::string> order;
    test::HookRecorder hook(game::hooks::frame_timing_hook, [&](uint8_t*, recomp_context*) { order.push_back("hook"); });
    // Replaces the queue: r5 is the address where the loop expects the message pointer, so the
    // pointer is written there by hand.
    on("message_receive_recomp", [&](uint8_t* mem, recomp_context* c) {
        order.push_back("receive");
        game::write_u32(mem, U32(c->r5), retrace + 0x100);
    });
    // The two values that game_frame_sync leaves behind. One message is enough to turn them into 0
    // and 800.
    write_u8(boot_frame_flag, 1);
    write_u16(boot_frame_budget, 3500);
    call(game::game_frame_run);
    EXPECT_EQ(order, (std::vector<std::string>{"hook", "receive"}));
    EXPECT_EQ(read_u8(boot_frame_flag), 0);
    EXPECT_EQ(read_u16(boot_frame_budget), 800);
}

// Thrown in place of the endless idle after a reset, to give control back to the test.
struct IdleReached {};

TEST_F(FrameLoop, ResetNoticeFinishesTheSaveBlocksThenIdles) {
    // The save routine answers 1 three times and then 0, so it is called four times. The counter
    // also drops on the call that answers 0 and ends at -1.
    int blocks_left = 3;
    on("eeprom_write_save", [&](uint8_t*, recomp_context* c) {
        EXPECT_EQ(U32(c->r4), 1u) << "waits for each block";
        c->r2 = blocks_left-- > 0 ? 1 : 0;
    });
    game::ResetIdle* old = game::set_reset_idle([](uint8_t*) { throw IdleReached{}; });
    write_u16(retrace + 0x100, game::reset_notice);
    messages.push_back(retrace + 0x100);
    EXPECT_THROW(call(game::game_frame_run), IdleReached);
    // The idle routine is global, so the old one goes back for later tests. EXPECT_THROW does not
    // leave the test on failure, so this line is reached either way.
    game::set_reset_idle(old);
    EXPECT_EQ(calls_among({"eeprom_write_save"}).size(), 4u);
    EXPECT_EQ(blocks_left, -1);
}

// Runs the outer routine from its start through four messages to the end of the room. Two tasks
// are in flight, so the first task-done message leaves one and the second reaches zero, frees both
// lists and stops the loop.
TEST_F(FrameLoop, SyncRunsUntilTheLastTaskOfAPendingTransition) {
    enter(address_of("game_frame_run"), game::game_frame_run);
    // Two tasks in flight when the transition is asked for: the retrace
    // notices in between draw nothing.
    write_u8(game_transition, 1);
    write_u16(gfx_tasks_pending, 2);
    // The two task-done messages are 32 bytes apart, one for each task. A missing message would
    // leave the count above zero and the loop waiting for more.
    messages = {retrace, gfx_done_messages, retrace, gfx_done_messages + 32};
    int blocks_left = 2;
    on("eeprom_write_save", [&](uint8_t*, recomp_context* c) { c->r2 = blocks_left-- > 0 ? 1 : 0; });
    // The address is sign-extended to 64 bits, the way the emulated registers hold a 32-bit
    // address.
    on("controller_update", [](uint8_t*, recomp_context* c) { c->r2 = (gpr)(int32_t)0x800BE730; });
    // The death views, the death image state and the script movers start
    // each frame sequence cleared.
    write_u16(death_hide_views, 0x000B);
    // These words start out non-zero, so that finding 0 afterwards proves they were cleared.
    write_u16(death_image_views, 0x000D);
    write_u32(death_sequence_pos, 0x3C1E2D05);
    write_u8(script_movers_active, 1);
    call(game::game_frame_sync);
    EXPECT_EQ(read_u16(death_hide_views), 0u);
    EXPECT_EQ(read_u16(death_image_views), 0u);
    EXPECT_EQ(read_u32(death_sequence_pos), 0u);
    EXPECT_EQ(read_u8(script_movers_active), 0u);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(read_u16(gfx_tasks_pending), 0u);
    EXPECT_TRUE(calls_among({"frontend_draw", "gfx_frame_submit", "game_update_pass"}).empty());
    EXPECT_EQ(count_calls("heap_free"), 2u);
    // The loop stores 0 and 800 here on each message, so 1 and 3500 must have been written after
    // its last one.
    EXPECT_EQ(read_u8(boot_frame_flag), 1);
    EXPECT_EQ(read_u16(boot_frame_budget), 3500);
    EXPECT_EQ(read_u32(controller_state_ptr), 0x800BE730u);
    // Two pending blocks give the answers 1, 1 and 0, which takes the counter from 2 to -1.
    EXPECT_EQ(blocks_left, -1) << "every pending save block is written before the transition";
    EXPECT_EQ(read_u8(half_tick_accum), 1);
    EXPECT_EQ(calls_among({"code_page_cache_flush", "frontend_message_reset"}),
              (std::vector<std::string>{"code_page_cache_flush", "frontend_message_reset"}));
}

// Each list opens with the same five commands, except that the viewport is that of the list's own
// parity: records + 0x40 for list 0 and 16 bytes further for list 1.
TEST_F(FrameLoop, PreambleOfBothLists) {
    write_u32(records + 0x40, 0);
    call(game::gfx_frame_lists_begin);
    for (uint32_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const vaddr start = p == 0 ? list0 : list1;
        const auto cmds = test::decode_display_list(rdram, start, start + 40);
        const uint32_t expect[5][2] = {{0xDB060000, 0},
                                       {0xDB060000, 0},
                                       {0xDE000000, frame_setup_dl},
                                       {0xFE000000, zbuffer},
                                       {0xDC080008, records + 0x40 + 16 * p}};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(cmds[i].w0, expect[i][0]) << i;
            EXPECT_EQ(cmds[i].w1, expect[i][1]) << i;
        }
        // Five commands of 8 bytes are 40. The address after them is kept per parity, so a frame
        // can start there without building the preamble again.
        EXPECT_EQ(read_u32(game::frame_data::frame_dl_resume + 4 * p), start + 40);
    }
}

// One frame with the test's views: returns the names of the passes called.
class OneFrame : public FrameLoop {
protected:
    std::vector<std::string> frame_passes() {
        run_one(retrace);
        return calls_among({"frontend_draw", "controller_update", "game_update_pass", "gfx_set_framebuffer",
                            "view_update_once", "view_draw_world", "light_frame_setup", "view_draw_actors",
                            "game_update_late", "screen_draw_pass", "view_draw_frontend", "view_draw_overlays",
                            "screen_draw_frontend", "text_flush", "rom_dma_wait_all", "gfx_frame_submit"});
    }
};

// With one view the overlays come last, over the whole-screen front end. In a split screen each
// view's overlays directly follow its own front-end pass.
TEST_F(OneFrame, OneViewDrawsTheOverlaysAfterTheFrontEndPass) {
    EXPECT_EQ(frame_passes(),
              (std::vector<std::string>{"frontend_draw", "controller_update", "game_update_pass", "gfx_set_framebuffer",
                                        "view_update_once", "view_draw_world", "light_frame_setup", "view_draw_actors",
                                        "game_update_late", "screen_draw_pass", "light_frame_setup",
                                        "view_draw_frontend", "screen_draw_frontend", "view_draw_overlays",
                                        "text_flush", "rom_dma_wait_all", "gfx_frame_submit"}));
    const auto submit = calls_to("gfx_frame_submit");
    EXPECT_EQ(submit[0].u32("not_read_a"), 0u);
    EXPECT_EQ(submit[0].u32("swap"), 1u);
}

// With two views the frame goes through them three times: update and world, then lights and
// actors, then lights, front end and overlays. Each stage is done for both views before the next
// begins.
TEST_F(OneFrame, TwoViewsDrawEachViewsOverlaysInsideTheFrontEndPass) {
    set_views(2);
    // The order is reversed, so that drawing in plain index order would fail the check on the
    // world passes.
    write_u8(game::viewport_order, 1);
    write_u8(game::viewport_order + 1, 0);
    EXPECT_EQ(frame_passes(),
              (std::vector<std::string>{"frontend_draw", "controller_update", "game_update_pass", "gfx_set_framebuffer",
                                        "view_update_once", "view_draw_world", "view_update_once", "view_draw_world",
                                        "light_frame_setup", "view_draw_actors", "light_frame_setup",
                                        "view_draw_actors", "game_update_late", "screen_draw_pass",
                                        "light_frame_setup", "view_draw_frontend", "view_draw_overlays",
                                        "light_frame_setup", "view_draw_frontend", "view_draw_overlays",
                                        "screen_draw_frontend", "text_flush", "rom_dma_wait_all",
                                        "gfx_frame_submit"}));
    // Views in viewport_order.
    const auto worlds = calls_to("view_draw_world");
    EXPECT_EQ(worlds[0].u32("view"), 1u);
    EXPECT_EQ(worlds[1].u32("view"), 0u);
}

// Request and pause flag are equal, so no pause change takes place. The loop drops the update and
// the overlays itself but still calls the drawing passes, which test game_paused on their own.
TEST_F(OneFrame, PausedFrameSkipsTheUpdateAndTheOverlays) {
    write_u8(game::game_paused, 1);
    write_u8(pause_request, 1);
    const auto passes = frame_passes();
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "game_update_pass"), 0);
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "view_draw_overlays"), 0);
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "view_draw_world"), 1) << "the passes decide themselves";
    // A frame that starts paused sets the hold to 2; it counts down in the unpaused frames that
    // follow.
    EXPECT_EQ(read_u8(pause_hold_frames), 2);
}

TEST_F(OneFrame, AnUpdateAnsweringZeroEndsTheFrame) {
    // With the answer 0 no drawing pass follows and nothing is submitted.
    on("game_update_pass", [](uint8_t*, recomp_context* c) { c->r2 = 0; });
    const auto passes = frame_passes();
    EXPECT_EQ(passes.back(), "game_update_pass");
}

// The limit is checked per view, and a view that crosses it loses its light set-up and its actors
// together. The list goes back to where that view began, and earlier drawing is kept.
TEST_F(OneFrame, AnActorPassPastTheLimitIsDroppedAlone) {
    set_views(2);
    // With this set no microcode switch is written after the world passes, so the first light
    // set-up starts right behind them.
    write_u8(ucode_b_from_start, 1);
    // The world passes draw 10 commands each, every light set-up 2; view 0's
    // actors 10, view 1's 80, which cross the limit.
    on("view_draw_world", [](uint8_t* mem, recomp_context* c) { draw_commands(mem, c, 10); });
    on("view_draw_actors", [](uint8_t* mem, recomp_context* c) { draw_commands(mem, c, U32(c->r5) == 0 ? 10 : 80); });
    vaddr actors_start = 0, after_actors = 0;
    on("light_frame_setup", [&](uint8_t* mem, recomp_context* c) {
        if (actors_start == 0) {
            actors_start = U32(c->r4);
            // The limit counts commands from the start of the list. Past actors_start it leaves
            // room for view 0's 2 + 10 commands and 50 more; view 1 needs 2 + 80 = 82 and goes
            // over.
            game::write_u32(mem, game::frame_data::dl_command_limit, (actors_start - list0) / 8 + 12 + 50);
        }
        draw_commands(mem, c, 2);
    });
    // The late update is the next routine after the actors, so the cursor read here shows what was
    // kept of them.
    on("game_update_late", [&](uint8_t* mem, recomp_context*) { after_actors = game::read_u32(mem, game::frame_data::frame_dl_cursor); });
    run_one(retrace);
    // Two world passes of 10 commands each make 20, at 8 bytes apiece.
    EXPECT_EQ(actors_start, read_u32(game::frame_data::frame_dl_resume) + 8 * 20) << "both worlds stay";
    EXPECT_EQ(after_actors, actors_start + 8 * 12) << "view 0's light set-up and actors stay, view 1's are dropped";
}

TEST_F(OneFrame, MicrocodeSwitchUnlessTheWorldPassStartedWithIt) {
    vaddr before = 0;
    // This world pass draws nothing, so the position it receives is also where the commands after
    // it begin.
    on("view_draw_world", [&](uint8_t* mem, recomp_context* c) { before = U32(c->r4); });
    write_u32(game::frame_parity, 0);
    write_u8(game::frame_parity, 1);
    write_u32(ucode_b_data, 0x80123450);
    run_one(retrace);
    // Seven commands follow the world pass. For parity 1 the look-at addresses start 32 bytes into
    // lookat_pairs, and the second is 16 bytes after the first.
    const auto cmds = test::decode_display_list(rdram, before, before + 7 * 8);
    const uint32_t expect[7][2] = {{0xE1000000, 0x80123450},    {0xDD0007FF, ucode_b_text},
                                   {0xD9C2F9FA, 0},             {0xD9FFFFFF, 0x00220005},
                                   {0xDA380003, identity_fixed_matrix}, {0xDC08000A, lookat_pairs + 32},
                                   {0xDC08060A, lookat_pairs + 48}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(cmds[i].w0, expect[i][0]) << i;
        EXPECT_EQ(cmds[i].w1, expect[i][1]) << i;
    }
    write_u8(ucode_b_from_start, 1);
    run_one(retrace);
    // The two commands that change the microcode would stand first, so looking at 16 bytes is
    // enough. The top byte of the first word is the command.
    for (const auto& c : test::decode_display_list(rdram, before, before + 16)) {
        EXPECT_NE(c.w0 >> 24, 0xE1u);
        EXPECT_NE(c.w0 >> 24, 0xDDu);
    }
}

TEST_F(OneFrame, TheListEndsWithSyncAndEnd) {
    vaddr end = 0;
    // By this call the list is complete but not yet submitted, so the cursor lies just past its
    // last command.
    on("rom_dma_wait_all", [&](uint8_t* mem, recomp_context*) { end = game::read_u32(mem, game::frame_data::frame_dl_cursor); });
    run_one(retrace);
    const auto cmds = test::decode_display_list(rdram, end - 16, end);
    EXPECT_EQ(cmds[0].w0, 0xE9000000u);
    EXPECT_EQ(cmds[1].w0, 0xDF000000u);
}

// One row of the pause test: the flag and the request before the frame, the answer about the voice
// stream, then the expected calls and their arguments.
struct PauseCase {
    const char* what;
    uint8_t paused, request, voice;
    std::vector<std::string> calls;
    std::vector<uint32_t> args;  // of music_pause_all and sound_set_paused
};

// The request is compared with the flag at the end of the frame. A difference switches music and
// sound, with 1 to pause and 0 to resume, and the voice stream too if there is one. With no
// difference none of these is called.
TEST_F(OneFrame, PauseTakesEffectAtTheFramesEnd) {
    const PauseCase cases[] = {
        {"enter, no voice", 0, 1, 0, {"music_pause_all", "sound_set_paused"}, {1, 1}},
        {"enter, voice", 0, 1, 1, {"music_pause_all", "sound_set_paused", "voice_stream_pause"}, {1, 1}},
        {"leave, voice", 1, 0, 1, {"music_pause_all", "sound_set_paused", "voice_stream_resume"}, {0, 0}},
        {"unchanged", 1, 1, 1, {}, {}},
    };
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        neighbours.clear_calls();
        write_u8(game::game_paused, c.paused);
        write_u8(pause_request, c.request);
        on("voice_stream_get_state", [&](uint8_t*, recomp_context* r) { r->r2 = c.voice; });
        run_one(retrace);
        EXPECT_EQ(calls_among({"music_pause_all", "sound_set_paused", "voice_stream_pause", "voice_stream_resume"}),
                  c.calls);
        std::vector<uint32_t> args;
        for (const char* n : {"music_pause_all", "sound_set_paused"}) {
            // Reads the first argument by position, so the same line serves both routines whatever
            // their parameters are called.
            for (const auto& call : calls_to(n)) args.push_back(declared_words(call.raw(), 1)[0]);
        }
        EXPECT_EQ(args, c.args);
        EXPECT_EQ(read_u8(game::game_paused), c.request);
    }
}

// Follows one pause through five frames. The broadcast goes out in the frame of the request and is
// not repeated when the request is taken back.
TEST_F(OneFrame, PauseRequestBroadcastsOnceAndHoldFramesCountDown) {
    write_u8(pause_request, 1);
    run_one(retrace);
    const auto broadcasts = calls_to("object_broadcast_all");
    ASSERT_EQ(broadcasts.size(), 1u);
    EXPECT_EQ(broadcasts[0].u32("message"), 0x47u);
    EXPECT_EQ(read_u8(pause_hold_frames), 0) << "the first paused frame ends before the hold is set";
    write_u8(pause_request, 0);
    std::vector<int> holds;
    for (int i = 0; i < 4; ++i) {
        run_one(retrace);
        holds.push_back(read_u8(pause_hold_frames));
    }
    // The first of these frames still starts paused and sets 2, and the pause ends with it. The
    // next two count down to 1 and 0, and the last stays at 0.
    EXPECT_EQ(holds, (std::vector<int>{2, 1, 0, 0}));
    EXPECT_EQ(count_calls("object_broadcast_all"), 1u);
}

TEST_F(OneFrame, StaleListsAndRememberedViewRequestsAreServedFirst) {
    write_u8(game::frame_lists_stale, 1);
    write_u8(view_angle_requests_pending, 1);
    write_u8(view_clip_requests_pending, 1);
    // Wipes the first command, so that finding it again proves the preamble was written during
    // this frame.
    write_u32(list0, 0);
    run_one(retrace);
    EXPECT_EQ(read_u8(game::frame_lists_stale), 0);
    EXPECT_EQ(read_u32(list0), 0xDB060000u) << "preamble rebuilt";
    EXPECT_EQ(calls_among({"view_angles_replay", "view_clip_replay", "controller_update"}),
              (std::vector<std::string>{"view_angles_replay", "view_clip_replay", "controller_update"}));
}

TEST_F(OneFrame, EachParitysFrameRestartsAfterItsOwnPreamble) {
    for (uint8_t p : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(int{p});
        neighbours.clear_calls();
        write_u8(game::frame_parity, p);
        // A wrong cursor on purpose: the frame must start from its parity's saved position, not
        // from where the last one ended.
        write_u32(game::frame_data::frame_dl_cursor, 0x80380000);  // where the last frame ended
        run_one(retrace);
        const auto first = calls_to("gfx_set_framebuffer");
        ASSERT_EQ(first.size(), 1u);
        // Setting the framebuffer is the first drawing step, so its position shows where the frame
        // began: 40 bytes into the list, after the preamble.
        EXPECT_EQ(first[0].address("list"), (p == 0 ? list0 : list1) + 40);
    }
}

// The services run between the controller read and the update. The random seed is set again on
// front-end screen 2 but not on screen 1, and always to the same value.
TEST_F(OneFrame, ServicesHandCameraZerosListenerAndReseedTheFrontEndScreen) {
    const vaddr listener = cameras + camera0_listener;
    // These three values have exact binary forms, so they can be compared for equality after the
    // trip through memory.
    write_f32(listener, 11.5f);
    write_f32(listener + 4, -22.25f);
    write_f32(listener + 8, 33.75f);
    for (const uint8_t screen : {uint8_t{1}, uint8_t{2}}) {
        SCOPED_TRACE(int{screen});
        neighbours.clear_calls();
        log.clear();
        write_u8(frontend_screen, screen);
        run_one(retrace);
        const auto music = calls_to("music_frame_update");
        ASSERT_EQ(music.size(), 1u);
        EXPECT_EQ(music[0].f32("x"), 11.5f);
        EXPECT_EQ(music[0].f32("y"), -22.25f);
        EXPECT_EQ(music[0].f32("z"), 33.75f);
        std::vector<std::string> services{"controller_update", "rumble_update", "controller_timer_start",
                                          "char_draw_buffers_swap", "music_frame_update", "sound_frame_update"};
        if (screen == 2) services.push_back("rand_seed");
        services.push_back("func_10012020");
        services.push_back("game_update_pass");
        EXPECT_EQ(calls_among({"controller_update", "rumble_update", "controller_timer_start", "char_draw_buffers_swap",
                               "music_frame_update", "sound_frame_update", "rand_seed", "func_10012020",
                               "game_update_pass"}),
                  services);
        if (screen == 2) {
            EXPECT_EQ(calls_to("rand_seed")[0].u32("seed"), frontend_reseed);
        }
    }
}

// The time step of a frame.
class TimeStep : public FrameLoop {
protected:
    // What one time step leaves: the ticks after slow motion, the half-rate ticks and the frame
    // time, which is half a unit per tick at normal speed.
    struct Step {
        int32_t ticks, half_ticks;
        float time;
    };
    // Stores the raw ticks and runs the routine, which replaces them in place. The carries and the
    // history stay in memory, so the result depends on the steps before.
    Step step(int32_t ticks) {
        write_u32(game::frame_ticks, static_cast<uint32_t>(ticks));
        call(game::frame_time_update);
        return {static_cast<int32_t>(read_u32(game::frame_ticks)), read_u8(frame_half_ticks), read_f32(frame_time)};
    }
};

// Two ticks per frame at a divisor of 3. The carry takes up what does not divide: 2 gives 0 and
// leaves 2, then 4 gives 1 and leaves 1, then 3 gives 1 and leaves 0. The time is not rounded this
// way and is 2 * 0.5 / 3 in each frame.
TEST_F(TimeStep, SlowMotionCarriesTicks) {
    write_u8(time_divisor, 3);
    std::vector<int32_t> ticks, carry;
    for (int i = 0; i < 3; ++i) {
        const Step s = step(2);
        ticks.push_back(s.ticks);
        carry.push_back(static_cast<int32_t>(read_u32(time_divisor_carry)));
        EXPECT_FLOAT_EQ(s.time, 1.0f / 3.0f);
        EXPECT_EQ(read_u32(frame_ticks_raw), 2u);
    }
    EXPECT_EQ(ticks, (std::vector<int32_t>{0, 1, 1}));
    EXPECT_EQ(carry, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(read_u32(ticks_total), 2u);
}

TEST_F(TimeStep, FrozenAndNormalTime) {
    // Divisor 1 stands for frozen time and 0 for normal speed. The inverse of a frozen frame is
    // stored as 0, so there is no division by zero.
    write_u8(time_divisor, 1);
    const Step frozen = step(3);
    EXPECT_EQ(frozen.ticks, 0);
    EXPECT_EQ(frozen.time, 0.0f);
    EXPECT_EQ(read_f32(frame_time_inv), 0.0f);
    write_u8(time_divisor, 0);
    // Starting from 1, one more tick makes 2 and gives a half-rate tick with nothing left; the
    // next tick is kept back. That gives 1, 0, 1, 0.
    write_u8(half_tick_accum, 1);
    std::vector<int> halves;
    for (int i = 0; i < 4; ++i) halves.push_back(step(1).half_ticks);
    EXPECT_EQ(halves, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(read_f32(frame_time), 0.5f);
    EXPECT_EQ(read_f32(frame_time_inv), 2.0f);
    // 59 + 2 = 61, and 61 modulo 30 is 1.
    write_u32(ticks_total, 59);
    step(2);
    EXPECT_EQ(read_u32(ticks_mod30), 1u);
}

// While the ten entries fill up for the first time, the average is just the latest frame time.
// From the eleventh step on it is the sum of the ten entries times the factor.
TEST_F(TimeStep, AverageRestartsAfterAHistoryReset) {
    write_f32(average_factor, 0.1f);
    for (int i = 0; i < 10; ++i) {
        const Step s = step(i + 1);
        EXPECT_EQ(read_f32(frame_time_average), s.time) << i;
    }
    step(2);  // replaces the first entry (0.5) by 1.0
    float sum = 0.0f;
    // Ticks 2 to 10 add up to 54, and the replaced entry adds 2: 56 * 0.5 = 28, which the factor
    // 0.1 turns into 2.8.
    for (int i = 0; i < 10; ++i) sum += (i == 0 ? 2 : i + 1) * 0.5f;
    EXPECT_FLOAT_EQ(read_f32(frame_time_average), sum * 0.1f);
    EXPECT_FLOAT_EQ(read_f32(frame_time_average_inv), 1.0f / (sum * 0.1f));
    // The position went back to 0 after ten entries, and the eleventh step moved it to 1.
    EXPECT_EQ(read_u8(frame_time_history_pos), 1);
    EXPECT_EQ(count_calls("script_timers_update"), 11u);
}

} // namespace frame_routine_test
