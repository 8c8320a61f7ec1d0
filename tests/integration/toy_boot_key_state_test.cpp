// The player's save states on the booted toy: F5 and F7 go through the real
// thread-report callback, the runtime's capture and restore, and the writer.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>

#include "host/hooks/save_states.h"
#include "recomp/save_states.h"
#include "recomp/version.h"
#include "support/temp_folder.h"
#include "toy_boot_fixture.h"

namespace {

using ToyBootKeyStates = test::ToyBootFixture;

// Hands a key-down event straight to the key watch, so no window or SDL event loop is needed; only
// the event type and the key symbol are set, the rest stays zero.
void press(SDL_Keycode sym) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    fennik::savestate_key_watch(nullptr, &event);
}

TEST_F(ToyBootKeyStates, F5SavesTheSlotAndF7LoadsIt) {
    fennik::reset_savestates();
    // The version is set before the state is written because the log line checked at the end must
    // name 1.4.8.
    recomp::set_project_version(recomp::Version{1, 4, 8, ""});
    test::write_text(folder / "savestates_enabled", "");
    fennik::savestates_setup();
    boot();
    const std::filesystem::path slot = folder / "savestates" / "slot1.state";
    const auto log = [&] { return test::read_text(folder / "savestates_log.txt"); };

    const bool settled = eventually([&] { return console_word(toy::result::done) == 1; });
    press(SDLK_F5);
    // A toy that never settled makes this false at once, without waiting for a log line.
    const bool written = settled && eventually([&] { return log().find("written ") != std::string::npos; });
    uint32_t retraces_at_load = 0;
    bool loaded = false;
    bool running_after = false;
    if (written) {
        press(SDLK_F7);
        loaded = eventually([&] { return log().find("loaded ") != std::string::npos; });
        retraces_at_load = console_word(toy::result::retraces);
        // The count must rise by more than two: from 40 it has to reach 43, so a retrace already
        // under way at the load is not enough.
        running_after = loaded && eventually([&] { return console_word(toy::result::retraces) > retraces_at_load + 2; });
    }
    // The toy is stopped before the first ASSERT, which would leave the test body and skip the
    // shutdown.
    shut_down();
    fennik::reset_savestates();

    ASSERT_TRUE(written) << log();
    std::vector<uint8_t> image;
    std::string version, error;
    ASSERT_TRUE(fennik::savestate_read(slot, image, version, error)) << error;
    EXPECT_TRUE(recomp::is_save_state_compatible(image));
    EXPECT_TRUE(loaded) << log();
    EXPECT_NE(log().find("read " + slot.string() + ": from version 1.4.8, this build"), std::string::npos) << log();
    EXPECT_TRUE(running_after) << "the toy goes on after the load";
}

} // namespace
