// The front end's controller reads on a game thread while the main thread
// refreshes the controller list and the settings page changes the general
// tab: run under the thread sanitizer.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/controllers.h"
#include "hostinput/devices.h"
#include "hostinput/players.h"
#include "menus/standard_tabs.h"
#include "settings_fixture.h"
#include "virtual_pad.h"

namespace {

class ControllerThreads : public test::SettingsFixture {};

TEST_F(ControllerThreads, GameThreadReadsMeetListRefreshesAndGeneralTabChanges) {
    test::start_sdl_controllers();
    start_custom();
    hostinput::set_single_player_mode(true);
    test::VirtualPad pad;
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 20000);
    test::VirtualPad::update();
    // The keyboard state of this test's device source, not an earlier one's.
    hostinput::poll_inputs();
    fennik::refresh_controller_ids();

    std::atomic<bool> stop{false};
    std::thread game([&] {
        while (!stop.load()) {
            uint16_t buttons = 0;
            float x = 0, y = 0;
            EXPECT_TRUE(fennik::read_controller_input(0, &buttons, &x, &y));
            fennik::controller_port_status(1);
        }
    });
    recomp::config::Config& general = hostui::config::get_general_config();
    for (int i = 0; i < 500; i++) {
        fennik::refresh_controller_ids();
        general.set_option_value("joystick_deadzone", i % 2 ? 5.0 : 30.0);
    }
    stop = true;
    game.join();
    fennik::reset_controllers();
}

} // namespace
