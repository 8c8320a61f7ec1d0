// The UI across threads: the main thread queues input, shows and hides
// menus and changes their elements while the present thread draws.
#include <atomic>
#include <thread>

#include "ui_state_fixture.h"

namespace hostui::test {
namespace {

using UiThreads = UiStateTest;

TEST_F(UiThreads, TheMainThreadWorksOnMenusWhileThePresentThreadDraws) {
    start();
    const Menu always = make_menu();
    const Menu toggled = make_menu(3);
    show_context(always.id);
    std::atomic<bool> drawing = true;
    std::atomic<int> rounds = 0;
    std::thread present([&] {
        while (rounds == 0) {
            std::this_thread::yield();
        }
        for (int i = 0; i < 200; ++i) {
            frame();
        }
        drawing = false;
    });
    while (drawing) {
        queue_event(key_down(SDL_SCANCODE_DOWN));
        queue_event(motion(rounds * 37 % 1900, rounds * 53 % 1000));
        queue_event(controller_button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, rounds % 2 == 0));
        show_context(toggled.id);
        toggled.id.open();
        toggled.buttons[rounds % 3]->set_width(float(100 + rounds % 50), Unit::Dp);
        toggled.buttons[rounds % 3]->focus();
        toggled.id.close();
        EXPECT_TRUE(is_context_shown(toggled.id));
        hide_context(toggled.id);
        is_mouse_active();
        ++rounds;
    }
    present.join();
    EXPECT_GT(rounds, 0);
    EXPECT_TRUE(is_context_shown(always.id));
    EXPECT_FALSE(is_context_shown(toggled.id));
}

} // namespace
} // namespace hostui::test
