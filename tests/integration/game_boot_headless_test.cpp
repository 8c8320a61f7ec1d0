#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "game/audio/audio_start.h"
#include "game/audio/sample_dma.h"
#include "game/framework/asset_tree.h"
#include "game/framework/controllers.h"
#include "game/framework/font_glyphs.h"
#include "game/framework/room_change.h"
#include "game/framework/room_entry_steps.h"
#include "game/framework/room_music.h"
#include "game/framework/room_resets.h"
#include "game/gfx/frame_routine.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/text_queue.h"
#include "game/kernel/boot.h"
#include "game/kernel/heap.h"
#include "game/kernel/scheduler.h"
#include "game/menus/frontend.h"
#include "game/scripting/task_progress.h"
#include "game/sections.h"
#include "osemu/callbacks.h"
#include "osemu/clock.h"
#include "osemu/events.h"
#include "osemu/messages.h"
#include "osemu/renderer_context.h"
#include "osemu/threads.h"
#include "recomp/app_folders.h"
#include "recomp/overlays.h"
#include "recomp/pi.h"
#include "recomp/run_state.h"
#include "recomp/save_memory.h"
#include "support/cartridge.h"
#include "support/console_fixture.h"
#include "support/neighbours.h"
#include "support/temp_folder.h"

namespace {

using game::vaddr;
using namespace game::boot_data;

constexpr size_t frames_wanted = 5;
constexpr vaddr code_bits = 0x800E9D00;
// Where the main thread parks once it has run its frames: a queue nothing sends to.
constexpr vaddr parking_queue = 0x807F0000;
constexpr vaddr parking_slots = 0x807F0020;
constexpr vaddr retrace_queue = 0x807F0040;
constexpr vaddr retrace_slots = 0x807F0060;
constexpr vaddr retrace_client = 0x807F0080;
constexpr vaddr boot_stack_top = 0x807F8000;
constexpr vaddr entry_vram = 0x10001000;

std::atomic<size_t> frames{0};
std::atomic<bool> frames_on_main_thread{true};

// The game's own boot segment and real console-library bindings on real
// console threads, the VI and event threads on a renderer that draws nothing,
// and a synthetic cartridge holding the packed game data and the page table.
// Routines of subsystems the main loop reaches beyond the boot are recording
// fakes (the text queue's start-up is real); the frame routine counts frames
// and parks the main thread after a few.
class GameBootHeadless : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        frames = 0;
        frames_on_main_thread = true;
        game_data_bytes = test::text_bytes(0x20000, 11);
        cartridge.put(game_data_rom + packed_offset, test::pack(game_data_bytes));
        for (uint32_t i = 0; i < 512; i++) cartridge.put_u32(code_page_rom + 4 * i, 0x1000 + 0x80 * i);
        cartridge.put_u32(game_data_rom, packed_offset);

        recomp::set_app_folder_path(folder.path());
        recomp::set_save_type(recomp::SaveMemoryType::eeprom_4k);
        recomp::set_rom(test::Bytes(cartridge.bytes()));
        recomp::exit_flag().store(false);
        recomp::game_start_state().store(1);
        osemu::drain_external_messages();
        osemu::set_callbacks({}, {osemu::renderer::create_null_render_context, nullptr}, {}, {}, {}, {}, {}, {});

        game::register_game_sections();
        recomp::overlays::reset_code_sections();
        for (const game::SectionLayout& s : game::game_sections) {
            recomp::overlays::load_overlays(s.rom, (int32_t)s.ram, s.size);
        }
        plant_boot_segment_data();

        neighbours.fake_all(game::fn::gfx_bank_sizes_load, game::fn::sound_init, game::fn::sound_startup,
                            game::fn::talk_texts_scan, game::fn::controller_queue_setup, game::fn::controller_start,
                            game::fn::font_glyphs_load, game::fn::frontend_enter, game::fn::game_mode_block_clear,
                            game::fn::rand_seed, game::fn::room_change, game::fn::func_15007B3C, game::fn::audio_stop,
                            game::fn::screen_mode_setup);
        // Each frame waits for a retrace, handed on by the scheduler to a
        // client the first frame adds; once enough frames ran, the main
        // thread parks on a queue nothing sends to.
        neighbours.fake(game::fn::game_frame_sync, [](uint8_t* rdram, recomp_context* ctx) {
            if (!osemu::is_game_thread() || osemu::get_thread_self() != (int32_t)main_thread_record) {
                frames_on_main_thread = false;
            }
            if (frames.load() == 0) {
                osemu::message_queue_create(rdram, (int32_t)retrace_queue, (int32_t)retrace_slots, 4);
                game::call(rdram, ctx, game::scheduler_add_client, retrace_client, retrace_queue);
            }
            osemu::message_receive(rdram, (int32_t)retrace_queue, 0, 1);
            if (++frames < frames_wanted) return;
            osemu::message_queue_create(rdram, (int32_t)parking_queue, (int32_t)parking_slots, 1);
            osemu::message_receive(rdram, (int32_t)parking_queue, 0, 1);
        });
    }

    // Console threads stay parked in the window: it is never released.
    void TearDown() override {}

    // Data the console's boot copies in with the boot segment: the heap's
    // alignment tables and the decoder's constant tables.
    void plant_boot_segment_data() {
        using namespace game::heap_globals;
        const int16_t addends[5] = {3, 7, 15, 63, 4095};
        const int16_t masks[5] = {-4, -8, -16, -64, -4096};
        for (uint32_t i = 0; i < 5; i++) {
            write_u16(align_addends + 2 * i, static_cast<uint16_t>(addends[i]));
            write_u16(align_masks + 2 * i, static_cast<uint16_t>(masks[i]));
        }
        test::plant_inflate_data(rdram);
    }

    void run_entry() {
        recomp_context boot{};
        boot.r29 = game::reg_of(boot_stack_top - 0x10);
        boot.f_odd = &boot.f0.u32h;
        get_function(entry_vram)(rdram, &boot);
    }

    void shut_down() {
        recomp::exit_flag().store(true);
        osemu::request_exit();
        recomp::release_renderer();
        osemu::join_event_threads();
        osemu::stop_timer_thread();
        osemu::join_thread_cleaner();
        // As the program ends: every console thread unwinds and is joined.
        EXPECT_TRUE(osemu::end_console_threads(5000));
        recomp::stop_save_memory();
    }

    static constexpr uint32_t packed_offset = 0x1000;
    test::Cartridge cartridge;
    test::Bytes game_data_bytes;
    test::Neighbours neighbours;
    test::TempFolder folder;
};

TEST_F(GameBootHeadless, BootsTheGameDataAndRunsFramesOfTheMainLoop) {
    recomp::start_save_memory(rdram, "game");
    osemu::init_events(rdram, {});
    game::write_u32(rdram, code_bits, 0xFFFFFFFF);
    run_entry();

    for (int i = 0; i < 500 && frames.load() < frames_wanted; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    shut_down();

    ASSERT_EQ(frames.load(), frames_wanted);
    EXPECT_TRUE(frames_on_main_thread.load());
    test::Bytes inflated(game_data_bytes.size());
    game::read_bytes(rdram, game_data, inflated.data(), inflated.size());
    // The data as inflated, but for the text queue's flush count, which
    // the text start-up counted once.
    test::Bytes expected = game_data_bytes;
    const size_t count_at = game::text_state::flush_count - game_data;
    uint32_t count = 0;
    for (size_t i = 0; i < 4; i++) count = count << 8 | expected[count_at + i];
    count++;
    for (size_t i = 0; i < 4; i++) expected[count_at + i] = static_cast<uint8_t>(count >> (24 - 8 * i));
    // and the random generator's state, which the progress relocation drew from.
    const size_t rand_at = game::rand_state - game_data;
    std::copy_n(inflated.begin() + rand_at, 8, expected.begin() + rand_at);
    EXPECT_EQ(inflated, expected);
    // The start-up ran once and the first pass set up the front end; every
    // later pass only posted a frame.
    for (vaddr once : {game::fn::sound_init.address, game::fn::frontend_enter.address, game::fn::room_change.address, game::fn::func_15007B3C.address}) {
        EXPECT_EQ(neighbours.count(once), 1u) << std::hex << once;
    }
    EXPECT_EQ(neighbours.count(game::fn::game_frame_sync), frames_wanted);
    // The front end's start-up gave the checked options the defaults of the
    // game data and left the rest of the block alone.
    for (uint32_t i = 0; i < game::frontend::checked_options; i++) {
        EXPECT_EQ(game::read_u8(rdram, game::frontend::options + i),
                  game::read_u8(rdram, game::frontend::options_default + i)) << i;
    }
    EXPECT_EQ(game::read_u8(rdram, game::frontend::options + 23), 0u);
    // The start-up gave the progress bits their heap block.
    EXPECT_NE(game::read_u32(rdram, game::task_progress::progress_bits), 0u);
    // No code counts as typed before the player types one.
    EXPECT_EQ(game::read_u32(rdram, code_bits), 0u);
    // The text queue started empty, in its defaults.
    EXPECT_EQ(game::read_u32(rdram, game::text_state::queue_head), 0u);
    EXPECT_EQ(game::read_u32(rdram, game::text_state::rgba), 0xFFFFFFFFu);
    EXPECT_EQ(game::read_u16(rdram, game::text_state::pen_y), 10u);
}

} // namespace
