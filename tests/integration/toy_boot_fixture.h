#pragma once
// The test's thread plays the runtime's start thread: it registers the toy's
// section beside the game's library bindings, starts the save memory and the
// event threads on a renderer that draws nothing, and runs the entry.
//
// Shutting down ends every console thread of the process for good, so each
// program holds one test of the booted toy.
#include <chrono>
#include <thread>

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

namespace test {

class ToyBootFixture : public ConsoleFixture {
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

    // A test that fails before it shuts down leaves the toy's console threads
    // parked in the window: it is never released.
    void TearDown() override {}

    void boot() {
        recomp::start_save_memory(rdram, "toy");
        osemu::init_events(rdram, {});
        toy::run_entry(rdram);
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

    // A console word the toy's threads write, polled while they run.
    uint32_t console_word(game::vaddr address) {
        return __atomic_load_n((uint32_t*)(rdram + (address - 0x80000000u)), __ATOMIC_ACQUIRE);
    }

    // Polls every 10 ms, for at most 10 s.
    template <typename Condition>
    static bool eventually(Condition condition) {
        for (int i = 0; i < 1000; i++) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return condition();
    }

    TempFolder folder;
};

} // namespace test
