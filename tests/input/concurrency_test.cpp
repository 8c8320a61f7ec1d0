// The console thread reads pads and bindings while the main thread changes
// profiles, polls and moves controllers; run under ThreadSanitizer this shows
// whether the shared state is guarded.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "hostinput/pad_state.h"
#include "hostinput/profiles.h"
#include "input_fakes.h"
#include "virtual_pad.h"

namespace concurrency_test {

using namespace hostinput;

// One console thread loops over the read functions while the main thread adds profiles, rebinds,
// polls, commits slots and removes and registers a controller. Two atomics link them: reads shows
// the main thread how far the reader has got, and stop ends its loop before the join.
TEST(InputThreads, ConsoleReadsWhileTheMainThreadChangesState) {
    test::start_sdl_controllers();
    test::InputScope scope(true);
    create_sp_profiles();
    apply_default_mappings(get_sp_keyboard_profile_index(), InputDevice::Keyboard);
    scope.devices.hold({SDL_SCANCODE_SPACE});
    poll_inputs();

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread console([&] {
        while (!stop) {
            uint16_t buttons;
            float x, y;
            EXPECT_TRUE(get_n64_input(reads % 3, &buttons, &x, &y));
            EXPECT_TRUE(std::fabs(x) <= 1.0f && std::fabs(y) <= 1.0f) << x << ", " << y;
            // The count may be out of date by the next call, but count - 1 stays a valid index
            // because the main thread only adds profiles.
            int count = get_profile_count();
            (void)get_profile_name(count - 1);
            (void)get_binding(count - 1, A, 0);
            get_mouse_deltas(&x, &y);
            get_gyro_deltas(0, &x, &y);
            get_right_stick(1, &x, &y);
            (void)get_player_device_slot(0, false);
            ++reads;
        }
    });

    test::VirtualPad pad;
    // Going on until 200 reads are done makes the threads overlap even if the reader starts late.
    for (int round = 0; round < 200 || reads < 200; ++round) {
        int p = add_profile("thread_test_" + std::to_string(round), "Thread", InputDevice::Controller, round % 2);
        apply_default_mappings(p, InputDevice::Controller);
        set_binding(p, B, 1, make_keyboard_binding(round % 200));
        set_player_profile_index(1, p, InputDevice::Controller);
        add_mouse_motion(1, 1);
        add_gyro_motion(pad.instance_id, 1, 1);
        pad.button(SDL_CONTROLLER_BUTTON_A, round % 2);
        pad.update();
        poll_inputs();
        PlayerSlotList slots;
        slots.add_controller(pad.controller);
        test::InputScope::commit(slots);
        test::InputScope::set_mode(round % 4 != 0);
        scope.ui.capturing = round % 5 == 0;
        if (round % 50 == 0) {
            // Every 50th round the controller disappears and returns, so reads also run across its
            // removal.
            remove_controller(pad.instance_id);
            register_controller(pad.controller);
        }
    }
    stop = true;
    console.join();
    // Player 1 still has the last thread_test profile, so it is moved back to profile 0.
    set_player_profile_index(1, 0, InputDevice::Controller);
}

} // namespace concurrency_test
