#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "osemu/callbacks.h"
#include "osemu/clock.h"
#include "osemu/events.h"
#include "osemu/messages.h"
#include "osemu/renderer_context.h"
#include "osemu/threads.h"
#include "recomp/app_folders.h"
#include "recomp/pi.h"
#include "recomp/run_state.h"
#include "recomp/save_memory.h"
#include "support/console_fixture.h"
#include "support/temp_folder.h"
#include "toy_boot.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The test's thread plays the runtime's start thread: it registers the toy's
// section beside the game's library bindings, starts the save memory and the
// event threads on a renderer that draws nothing, and runs the entry.
class ToyBoot : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        recomp::set_app_folder_path(folder.path());
        recomp::set_save_type(recomp::SaveMemoryType::eeprom_16k);
        recomp::set_rom(toy::make_image());
        recomp::exit_flag().store(false);
        recomp::game_start_state().store(1);
        osemu::drain_external_messages();
        osemu::set_callbacks({}, {osemu::renderer::create_null_render_context, nullptr}, {}, {}, {}, {}, {}, {});

        toy::register_sections();
    }

    // Console threads of the toy stay parked in the window: it is never released.
    void TearDown() override {}

    void shut_down() {
        recomp::exit_flag().store(true);
        osemu::request_exit();
        recomp::release_renderer();
        osemu::join_event_threads();
        osemu::stop_timer_thread();
        osemu::join_thread_cleaner();
        recomp::stop_save_memory();
    }

    // A console word the toy's threads write, polled while they run.
    uint32_t console_word(game::vaddr address) {
        return __atomic_load_n((uint32_t*)(rdram + (address - 0x80000000u)), __ATOMIC_ACQUIRE);
    }

    test::TempFolder folder;
};

TEST_F(ToyBoot, RunsOnConsoleThreadsAndItsEepromWritesReachTheSaveFile) {
    recomp::start_save_memory(rdram, "toy");
    osemu::init_events(rdram, {});
    toy::run_entry(rdram);

    bool done = false;
    for (int i = 0; i < 1000 && !done; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        done = console_word(toy::result::done) == 1;
    }
    ASSERT_TRUE(done);
    const Bytes image = toy::make_image();
    const Bytes written(image.begin() + toy::cartridge_offset, image.begin() + toy::cartridge_offset + 8 * toy::block_count);
    Bytes expected_file(2048, 0);
    std::copy(written.begin(), written.end(), expected_file.begin());
    const std::filesystem::path save_file = folder / "saves" / "toy.bin";
    std::string file;
    for (int i = 0; i < 500 && file != std::string(expected_file.begin(), expected_file.end()); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        file = test::read_text(save_file);
    }
    shut_down();

    EXPECT_EQ(Bytes(file.begin(), file.end()), expected_file);
    EXPECT_GE(read_u32(toy::result::retraces), 2u);
    EXPECT_EQ(read_u32(toy::result::probe), 2u);
    EXPECT_EQ(read_u32(toy::result::main_priority), (uint32_t)toy::main_thread_priority);
    EXPECT_EQ(read_u32(toy::result::dma_message), toy::result::io_message);
    EXPECT_EQ(read_u16(toy::result::io_message), 11u);
    Bytes read_back(8);
    game::read_bytes(rdram, toy::result::read_back, read_back.data(), 8);
    EXPECT_EQ(read_back, Bytes(written.begin() + 16, written.begin() + 24));
}

} // namespace
