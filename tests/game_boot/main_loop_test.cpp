/*
 * Checks which routines the game's main loop calls, and in what order, at start-up and on later
 * passes. The framework routines are replaced by recording fakes, and the fake frame sync is the
 * way out: it counts passes and throws LoopLeft once the wanted number is reached. Callbacks in
 * on_frame run inside that fake, so a test can change game memory between two passes or look at it
 * in mid-loop; they must be in place before run(). Afterwards sequence() turns the recorded calls
 * into names to compare with the expected order.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/audio/audio_start.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/framework/controllers.h"
#include "game/framework/font_glyphs.h"
#include "game/framework/main_loop.h"
#include "game/framework/room_change.h"
#include "game/framework/room_entry_steps.h"
#include "game/framework/room_music.h"
#include "game/framework/room_resets.h"
#include "game/gfx/frame_routine.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/text_queue.h"
#include "game/kernel/scheduler.h"
#include "game/menus/frontend.h"
#include "game/menus/screens.h"
#include "game/scripting/task_progress.h"
#include "game/sections/console_library.h"
#include "kernel_fixture.h"
#include "support/hook_recorder.h"

namespace main_loop_test {

using namespace boot_test;
using namespace game::main_loop_data;

// Leaves the main loop from inside a frame.
struct LoopLeft {};

// Used twice: SetUp fakes the routines listed here, and sequence() reports calls to them. A call
// to an address that is not in the map leaves no trace in the sequence, so a new step of the loop
// has to be added here before a test can see it.
const std::map<uint32_t, std::string> framework_names = {
    {game::fn::gfx_bank_sizes_load.address, "gfx_bank_sizes_load"},
    {game::fn::sound_init.address, "sound_init"},
    {game::fn::sound_startup.address, "sound_startup"},
    {game::fn::talk_texts_scan.address, "talk_texts_scan"},
    {game::fn::frontend_word_clear.address, "frontend_word_clear"},
    {game::fn::controller_queue_setup.address, "controller_queue_setup"},
    {game::fn::controller_start.address, "controller_start"},
    {game::fn::frontend_init.address, "frontend_init"},
    {game::fn::font_glyphs_load.address, "font_glyphs_load"},
    {game::fn::text_init.address, "text_init"},
    {game::fn::script_progress_relocate.address, "script_progress_relocate"},
    {game::fn::frontend_enter.address, "frontend_enter"},
    {game::fn::game_mode_block_clear.address, "game_mode_block_clear"},
    {game::fn::rand_seed.address, "rand_seed"},
    {game::fn::room_change.address, "room_change"},
    {game::fn::func_15007B3C.address, "func_15007B3C"},
    {game::fn::game_frame_sync.address, "game_frame_sync"},
};

class MainLoop : public KernelFixture {
protected:
    void SetUp() override {
        KernelFixture::SetUp();
        use_scripted_queues();
        for (const auto& [vram, name] : framework_names) {
            // The frame sync gets its own fake below. text_init is not replaced here, yet its
            // calls still reach the recorder, as the start-up test expects its name in the
            // sequence.
            if (vram != game::fn::game_frame_sync.address && vram != game::fn::text_init.address) neighbours.fake(vram);
        }
        neighbours.fake(game::fn::game_frame_sync, [this](uint8_t*, recomp_context*) {
            // Recorded before the pass's callback runs, so the value is what the loop left there
            // and not what the test writes next.
            player_word_at_frame.push_back(read_u32(requested_last_view));
            const size_t pass = frames++;
            if (pass < on_frame.size() && on_frame[pass]) on_frame[pass]();
            // The throw comes after the callback, so the checks of the last wanted pass still run.
            if (frames == frames_to_run) throw LoopLeft{};
        });
    }

    // frames is not reset between calls, so frames_wanted is a total for the whole test. The fake
    // compares for equality: a second run() with the same or a smaller number would never meet it.
    void run(size_t frames_wanted) {
        frames_to_run = frames_wanted;
        EXPECT_THROW(call(game::func_15007830), LoopLeft);
    }

    // The framework routines and frame posts of the calls so far, by name.
    std::vector<std::string> sequence() {
        std::vector<std::string> out;
        for (const auto& c : neighbours.calls()) {
            if (const auto it = framework_names.find(c.vram); it != framework_names.end()) out.push_back(it->second);
            // Message sends also serve other queues, so a send counts as a frame post just when
            // both its queue and its message match.
            if (c.vram == game::fn::message_send_recomp.address && test::declared_words(c, 2) == std::vector<uint32_t>{frame_queue, game::sched::frame_message}) {
                out.push_back("post_frame");
            }
        }
        return out;
    }

    size_t frames = 0;
    size_t frames_to_run = 1;
    // Entry n runs in pass n, counted from 0. The list may be shorter than the run, and an empty
    // function is skipped.
    std::vector<std::function<void()>> on_frame;
    std::vector<uint32_t> player_word_at_frame;
};

TEST_F(MainLoop, StartUpRunsOnceInOrderAndTheFirstPassEntersTheFrontEnd) {
    // Filled with ones so that a clear can be seen. The word at 0x800E9D00, right after one of the
    // cleared words, gets a pattern of its own to show that the clear does not run on into it.
    for (vaddr a : {0x800B0DC0u, 0x800E9CFCu, 0x80044B20u, 0x80082B1Cu, start_word, requested_last_view}) write_u32(a, 0xFFFFFFFF);
    write_u32(0x800E9D00, 0x11111111);
    write_u8(viewport_layout_changed, 9);
    write_u8(talk_text_variant, 9);
    write_u16(gfx_tasks_pending, 9);
    // The high half is junk on purpose. The loop must take the low half, 0x8005, as a signed
    // value, so room_change receives 0xFFFF8005.
    neighbours.fake(game::fn::frontend_enter, [this](uint8_t*, recomp_context*) { write_u32(pending_room, 0xABCD8005); });
    // By the time of the first frame the request that led into the front end has been used up.
    on_frame = {[this] { EXPECT_EQ(read_u8(game_transition), 0u); }};

    run(1);

    EXPECT_EQ(sequence(), (std::vector<std::string>{
                              "gfx_bank_sizes_load", "sound_init", "sound_startup", "talk_texts_scan",
                              "frontend_word_clear", "controller_queue_setup", "controller_start", "frontend_init",
                              "font_glyphs_load", "text_init", "script_progress_relocate", "frontend_enter",
                              "game_mode_block_clear", "room_change", "func_15007B3C", "post_frame", "game_frame_sync"}));
    // The main queue first, then the scheduler, before any other start-up call.
    const auto& calls = neighbours.calls();
    EXPECT_EQ(calls.at(0).vram, game::fn::message_queue_create_recomp.address);
    EXPECT_EQ(test::declared_words(calls[0], 3),
              (std::vector<uint32_t>{frame_queue, frame_queue_slots, 16}));
    EXPECT_EQ(neighbours.calls_to(game::fn::thread_create_recomp).at(0).address("thread"), game::sched::thread_record);
    EXPECT_EQ(read_u32(game::sched::wake_queue), frame_queue);
    EXPECT_EQ(neighbours.calls_to(game::fn::font_glyphs_load).at(0).u32("set"), 0u);
    const auto room = neighbours.calls_to(game::fn::room_change).at(0);
    EXPECT_EQ((std::vector<uint32_t>{room.u32("mode"), room.u32("mask"), room.u32("room")}), (std::vector<uint32_t>{0, 1, 0xFFFF8005}));

    // Start-up state.
    for (vaddr a : {0x800B0DC0u, 0x800E9CFCu, 0x80044B20u, 0x80082B1Cu, start_word}) EXPECT_EQ(read_u32(a), 0u) << std::hex << a;
    EXPECT_EQ(read_u32(0x800E9D00), 0x11111111u);
    EXPECT_EQ(read_u8(viewport_layout_changed), 0u);
    EXPECT_EQ(read_u8(talk_text_variant), 0u);
    EXPECT_EQ(read_u16(gfx_tasks_pending), 0u);
    EXPECT_EQ(read_u8(start_flag), 1u);
    for (vaddr m : reply_messages) EXPECT_EQ(read_u16(m), 2u);
    // The word held 0xFFFFFFFF before the run, so the 0 shows that it was cleared before the first
    // frame.
    EXPECT_EQ(player_word_at_frame, std::vector<uint32_t>{0});
}

// One value of game_transition found by the loop at the start of its second pass, with the steps
// it must cause.
struct TransitionCase {
    uint8_t transition;
    uint8_t frontend_screen;
    std::vector<std::string> calls;  // between two frames
    uint8_t left;                    // game_transition afterwards
};

class MainLoopTransitions : public MainLoop, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(MainLoopTransitions, EachValueRunsItsSteps) {
    const TransitionCase c = GetParam();
    // The state is set from inside the first frame because start-up would overwrite it earlier.
    // Clearing the calls there drops the start-up sequence, so what remains is the second pass
    // alone.
    on_frame = {[this, c] {
                    write_u8(game_transition, c.transition);
                    write_u8(frontend_screen, c.frontend_screen);
                    // The arguments are halfwords in the low half of a word, again under junk:
                    // 0x0001FFFF gives mode -1 (0xFFFFFFFF), 0x00020003 gives mask 3 and
                    // 0x12340042 gives room 0x42.
                    write_u32(room_change_args[0], 0x0001FFFF);
                    write_u32(room_change_args[1], 0x00020003);
                    write_u32(pending_room, 0x12340042);
                    write_u32(requested_last_view, 7);
                    neighbours.clear_calls();
                },
                [this, c] { EXPECT_EQ(read_u8(game_transition), c.left); }};
    run(2);
    std::vector<std::string> expected = c.calls;
    expected.push_back("post_frame");
    expected.push_back("game_frame_sync");
    EXPECT_EQ(sequence(), expected);
    // These two loops check arguments only, and do nothing in cases without such a call. Whether
    // the call happens at all is settled by the sequence above.
    for (const auto& room : neighbours.calls_to(game::fn::room_change)) {
        EXPECT_EQ((std::vector<uint32_t>{room.u32("mode"), room.u32("mask"), room.u32("room")}), (std::vector<uint32_t>{0xFFFFFFFF, 3, 0x42}));
    }
    for (const auto& seed : neighbours.calls_to(game::fn::rand_seed)) EXPECT_EQ(seed.u32("seed"), reseed_value);
    EXPECT_EQ(player_word_at_frame.back(), 0u);
}

const std::vector<std::string> frontend_room = {"frontend_enter", "game_mode_block_clear", "rand_seed", "room_change", "func_15007B3C"};

// Values 1 and 5 take the full path through the front end, 2 skips frontend_enter, and 3 runs
// func_15007B3C alone. The random seed is set with frontend_screen 2 but not with 1. Values
// without steps (4, 6, 200) stay in game_transition instead of being reset to 0.
INSTANTIATE_TEST_SUITE_P(
    Values, MainLoopTransitions,
    ::testing::Values(TransitionCase{0, 2, {}, 0}, TransitionCase{1, 2, frontend_room, 0},
                      TransitionCase{2, 2, {"game_mode_block_clear", "rand_seed", "room_change", "func_15007B3C"}, 0},
                      TransitionCase{2, 1, {"game_mode_block_clear", "room_change", "func_15007B3C"}, 0},
                      TransitionCase{3, 2, {"func_15007B3C"}, 0}, TransitionCase{4, 2, {}, 4},
                      TransitionCase{5, 2, frontend_room, 0}, TransitionCase{6, 2, {}, 6},
                      TransitionCase{200, 2, {}, 200}));

// room_change asks for transition 3 while the first pass is still working through its own. The
// frame must find 0, and func_15007B3C must have run once, for the pass itself and not again for
// the request.
TEST_F(MainLoop, RequestMadeDuringTheTransitionIsOverwritten) {
    neighbours.fake(game::fn::room_change, [this](uint8_t*, recomp_context*) { write_u8(game_transition, 3); });
    on_frame = {[this] { EXPECT_EQ(read_u8(game_transition), 0u); }};
    run(1);
    EXPECT_EQ(neighbours.count(game::fn::func_15007B3C), 1u);
}

// The host's slot for mods' UI callbacks runs once at the start of every
// pass, on the loop's own frame.
TEST_F(MainLoop, EveryPassRunsTheModUiCallbackSlotOnce) {
    test::HookRecorder slot(game::hooks::mod_ui_callbacks);
    const gpr entry_sp = ctx.r29;
    // The callbacks run in the frame sync, so a count of 1 in the first pass shows that the slot
    // came before it. The third pass has no callback and is covered by the total below.
    on_frame = {[&] { EXPECT_EQ(slot.count(), 1u); }, [&] { EXPECT_EQ(slot.count(), 2u); }};
    run(3);
    ASSERT_EQ(slot.count(), 3u);
    for (const recomp_context& seen : slot.calls()) {
        EXPECT_EQ(seen.r29, entry_sp - game::call_frame_bytes(0) - game::stack_frame_bytes(56));  // the test's call, then the loop's frame
    }
}

} // namespace main_loop_test
