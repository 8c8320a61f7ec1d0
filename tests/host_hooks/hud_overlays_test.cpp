// The saving icon and the air meter in the UI run as the renderer runs it,
// headless, with the game settings and the saves on a temporary data folder;
// the skip ring, and the reduce-motion hooks.
#include <chrono>
#include <cmath>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>

#include <SDL2/SDL.h>

#include "host/hooks/cutscene_skip.h"
#include "host/hooks/field_of_view.h"
#include "host/hooks/hud_overlays.h"
#include "host/hooks/input_filters.h"
#include "host/settings/prompt_device.h"
#include "hostinput/profiles.h"
#include "hostui/element.h"
#include "host/hooks/swimming.h"
#include "host/hooks/wide_factor.h"
#include "overlay_fixture.h"
#include "support/file_faults.h"
#include "uidoc/element.h"

namespace {

namespace fs = std::filesystem;

// Each case starts from reset overlay and swimming state with the UI marked ready and the air
// meter option on. Time moves only as far as ui_frame is told, so durations in the cases are exact
// sums of its steps.
class HudOverlays : public test::OverlayFixture {
protected:
    void SetUp() override {
        OverlayFixture::SetUp();
        // A skip raised in the base SetUp only returns from that function, so this body has to
        // check for it and leave too.
        if (IsSkipped()) return;
        fennik::reset_hud_overlays();
        fennik::reset_swimming();
        fennik::hud_overlays_set_ready();
        recomp::game_start_state() = 1;
        fs::create_directories(data / "saves");
        set_option("accessibility", "air_meter", true);
    }
    // GoogleTest calls this after a skipped SetUp as well, so the two resets also run when the
    // overlays were never marked ready.
    void TearDown() override {
        fennik::reset_hud_overlays();
        fennik::reset_swimming();
        OverlayFixture::TearDown();
    }
    // A context id may still be null before its overlay has been shown; that counts as hidden, and
    // the UI is not asked about it.
    static bool shown(hostui::ContextId id) { return !id.is_null() && hostui::is_context_shown(id); }
    static void set_option(const char* config, const char* id, bool on) {
        hostui::config::get_config(config).set_option_value(id, recomp::config::ConfigValue{on});
    }
    void write_save(const char* name, int seconds_after) {
        // The write time is set by hand because files written in quick succession could share a
        // timestamp. A larger seconds_after makes a save newer than the earlier ones, whatever the
        // speed of the test.
        const fs::path file = data / "saves" / name;
        test::write_text(file, "save");
        fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(seconds_after));
    }
    // `ms` later, one UI frame.
    void ui_frame(int ms = 16) {
        // The clock moves first, so the frame already sees the elapsed time.
        advance(ms);
        fennik::prompt_pictures_frame();
    }
    // The game's meter on screen in the middle of a room, with this air counter.
    static void swimming(uint16_t air, int32_t room_timer = 500) {
        // Both calls carry the same room timer, which is how the overlay knows the game's meter is
        // being drawn now. Publishing inputs alone with a later timer makes the last drawing look
        // old.
        fennik::publish_air_meter_inputs({.air = air, .paused = false, .alpha = 255, .room_timer = room_timer});
        fennik::publish_air_meter_drawn(room_timer);
    }

};

TEST_F(HudOverlays, TheSavingIconShowsForTwoSecondsAfterANewSave) {
    // The target is relative to the working directory. Without options, copy_file throws if the
    // target already exists or its folder is missing.
    fs::copy_file(fs::path(FENNIK_ASSETS_DIR) / "save_icon.png", "assets/save_icon.png");
    write_save("old.bin", 0);
    // This first frame takes the newest save present as the baseline; only a later one brings up
    // the icon.
    ui_frame();
    EXPECT_FALSE(shown(fennik::saving_icon_context())) << "saves present at start show nothing";

    write_save("notes.txt", 5);
    ui_frame(250);
    EXPECT_FALSE(shown(fennik::saving_icon_context())) << "only .bin files are saves";

    write_save("new.bin", 10);
    ui_frame(250);
    EXPECT_TRUE(shown(fennik::saving_icon_context()));
    // 1900 ms after the frame that showed the icon is still inside the 2 s; the next 150 ms make
    // 2050 and end it.
    ui_frame(1900);
    EXPECT_TRUE(shown(fennik::saving_icon_context()));
    ui_frame(150);
    EXPECT_FALSE(shown(fennik::saving_icon_context())) << "2 s later";

    // Stamped later than new.bin, so the save does count as new and only the option can keep the
    // icon away.
    write_save("newer.bin", 20);
    set_option("fennik", "saving_icon", false);
    ui_frame(250);
    EXPECT_FALSE(shown(fennik::saving_icon_context())) << "the option off";
}

// An icon picture that is missing or cannot be read shows an empty context
// and fails nothing; one that cannot be read is said so in one line.
TEST_F(HudOverlays, AMissingIconPictureShowsNothingAndFailsNothing) {
    // The empty optional stands for no file at all, which must stay silent, unlike the three
    // faults that are planted.
    const std::optional<test::FileFault> cases[] = {std::nullopt, test::FileFault::folder,
                                                    test::FileFault::no_read_permission, test::FileFault::read_error};
    // Counts on through the cases: the first stamps its saves 0 and 1, the second 2 and 3. Each
    // new.bin is thus newer than everything written before it, though the file names repeat.
    int seconds = 0;
    for (const std::optional<test::FileFault>& fault : cases) {
        SCOPED_TRACE(fault ? test::file_fault_name(*fault) : "missing");
        fennik::reset_hud_overlays();
        fennik::hud_overlays_set_ready();
        if (fault) { ASSERT_TRUE(test::plant_file_fault("assets/save_icon.png", *fault)); }
        write_save("old.bin", seconds++);
        testing::internal::CaptureStderr();
        {
            // A privileged user can read a file whatever its mode bits, which would defeat the
            // no-permission case. The block limits this object to the two frames that may load the
            // picture.
            test::WithoutFilePermissionOverride unprivileged;
            ui_frame();
            write_save("new.bin", seconds++);
            ui_frame(250);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(shown(fennik::saving_icon_context())) << "an empty context";
        // Comparing for equality checks both directions: the line must appear for every planted
        // fault and must not appear for the missing file.
        EXPECT_EQ(err.find("save_icon.png\" not loaded: it cannot be read (") != std::string::npos, fault.has_value())
            << err;
    }
    std::filesystem::file_time_type newest;
    fs::remove_all(data / "saves");
    EXPECT_FALSE(fennik::newest_save_time(&newest)) << "no saves folder: no save";
    // Nothing is expected of this frame except that it gets through without a saves folder.
    ui_frame(250);
}

TEST_F(HudOverlays, TheAirMeterColourRunsFromRedToGreen) {
    const struct {
        float fill;
        hostui::Color colour;
    } rows[] = {
        {0.0f, {230, 60, 50, 255}},
        {0.33f, {240, 150, 45, 255}},
        {0.66f, {230, 210, 60, 255}},
        {1.0f, {110, 210, 74, 255}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fill);
        EXPECT_EQ(fennik::air_meter_colour(row.fill), row.colour);
    }
}

TEST_F(HudOverlays, TheAirMeterShowsOnlyWhileTheGameShowsItsOwn) {
    // Each row departs from a visible meter in one condition. Where a row calls swimming first,
    // that renews the drawn mark at timer 500, so the publish after it differs only in the pause
    // or in the timer, 520 against 500.
    const struct {
        const char* name;
        std::function<void()> apply;
    } hidden[] = {
        {"first 190 frames of a room", [] { swimming(100, 189); }},
        {"paused", [] {
             swimming(100);
             fennik::publish_air_meter_inputs({.air = 100, .paused = true, .alpha = 255, .room_timer = 500});
         }},
        {"the game's meter faded out", [] { fennik::publish_air_meter_inputs({.air = 100, .alpha = 0, .room_timer = 500}); }},
        {"the game stopped drawing it", [] {
             swimming(100, 500);
             fennik::publish_air_meter_inputs({.air = 100, .alpha = 255, .room_timer = 520});
         }},
        {"not ready", [] {
             swimming(100);
             fennik::clear_ready_flags();
         }},
    };
    for (const auto& row : hidden) {
        SCOPED_TRACE(row.name);
        // The last row clears the ready flags, so they are set again before each row.
        fennik::hud_overlays_set_ready();
        swimming(100);
        ui_frame();
        // Seeing the meter first proves that the row's change hid it, not that it never appeared.
        ASSERT_TRUE(shown(fennik::air_meter_context()));
        row.apply();
        ui_frame();
        EXPECT_FALSE(shown(fennik::air_meter_context()));
    }
}

// The bar lies in the 4:3 picture centred in the window, whatever the
// window's shape, and moves with the window while it is shown; a window of
// no known size counts as 16:9. Its fill bar is as wide as the fill.
TEST_F(HudOverlays, TheAirMeterBarStaysInTheFourThreePictureAsTheWindowChanges) {
    struct Window {
        int32_t width, height;
        float aspect; // the one the bar is laid out for
    } const windows[] = {{0, 0, 16.0f / 9.0f}, {1024, 768, 4.0f / 3.0f}, {2560, 1080, 2560.0f / 1080.0f}};
    // The destructor forgets the window size even when an ASSERT leaves the test early, so later
    // tests do not inherit it.
    struct ForgetWindow {
        ~ForgetWindow() { fennik::publish_window_size(0, 0); }
    } forget_window;
    using uidoc::PropertyId;
    // EXPECT_TRUE does not stop the lambda, so a missing property still needs the null check; -1
    // matches none of the expected percentages.
    const auto percent = [](const hostui::Element* element, PropertyId id) {
        const uidoc::Property* property = element->get_base()->local_property(id);
        EXPECT_TRUE(property != nullptr && property->unit == uidoc::Unit::Percent);
        return property != nullptr ? property->get_float() : -1.0f;
    };
    for (const Window& window : windows) {
        SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height));
        fennik::publish_window_size(window.width, window.height);
        swimming(600);
        ui_frame();
        ui_frame();
        ASSERT_TRUE(shown(fennik::air_meter_context()));
        const hostui::Element* frame = fennik::air_meter_context().get_root_element()->get_children().at(0);
        // One picture unit as a percentage of the window width, with the window 240 units high. At
        // 4:3 it is 320 units wide, x is 0.3125, and the bar starts at 74.06% and is 24.375% wide.
        // Top and height are 121 and 8 of the 240 units, so they do not depend on the shape.
        const float x = 100.0f / (window.aspect * 240.0f);
        EXPECT_NEAR(percent(frame, PropertyId::Left), 50.0f + 77.0f * x, 1e-3f);
        EXPECT_NEAR(percent(frame, PropertyId::Width), 78.0f * x, 1e-3f);
        EXPECT_NEAR(percent(frame, PropertyId::Top), 50.416664f, 1e-4f);
        EXPECT_NEAR(percent(frame, PropertyId::Height), 3.3333333f, 1e-4f);
        const hostui::Element* fill = frame->get_children().at(0);
        EXPECT_NEAR(percent(fill, PropertyId::Width), fennik::air_meter_fill() * 100.0f, 1e-3f);
        // A fill stuck at full would also pass the comparison above.
        EXPECT_LT(fennik::air_meter_fill(), 1.0f) << "the fill follows the air left";
    }
}

TEST_F(HudOverlays, OutOfAirTheBarEmptiesAndStaysEmptyUntilBreathingAgain) {
    // The counter rises as air is used up: 0 is a full bar, 1561 an empty one.
    swimming(0);
    ui_frame();
    EXPECT_EQ(fennik::air_meter_fill(), 1.0f);
    swimming(1561);
    // Sixty frames are 960 ms. Easing with a constant of 0.15 s alone would leave about 0.0017, so
    // the exact zero shows that the bar really settles at empty.
    for (int i = 0; i < 60; i++) ui_frame();
    EXPECT_EQ(fennik::air_meter_fill(), 0.0f);
    // Without the latch the level would be 1 - 1530/1561, about 0.02, and the bar would have
    // started to refill.
    swimming(1530);
    for (int i = 0; i < 60; i++) ui_frame();
    EXPECT_EQ(fennik::air_meter_fill(), 0.0f) << "still empty above 1500";
    swimming(1501);
    ui_frame(100);
    EXPECT_EQ(fennik::air_meter_fill(), 0.0f) << "the latch holds until the counter is at 1500 or below";
    swimming(1500);
    // The frame is longer than the largest step on purpose. Capped at 0.1 s the fill reaches about
    // 0.0190; uncapped it would reach 0.0247, well outside the tolerance.
    ui_frame(150);
    const float expected = (1.0f - std::exp(-0.1f / 0.15f)) * (1.0f - 1500.0f / 1561.0f);
    EXPECT_NEAR(fennik::air_meter_fill(), expected, 1e-3) << "refills with a time constant of 0.15 s (steps of at most 0.1 s)";
}

TEST_F(HudOverlays, ReduceMotionRemovesTheSwayAndTheBlurPass) {
    recomp_context ctx{};
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        set_option("accessibility", "reduce_motion", on);
        // The registers are loaded anew on each pass because the hooks change them in place. Their
        // first argument is null, so the context is all they have to work on.
        ctx.f2.fl = 0.7f;
        fennik::reduce_motion_no_sway(nullptr, &ctx);
        EXPECT_EQ(ctx.f2.fl, on ? 0.0f : 0.7f);
        ctx.r3 = 1;
        fennik::blur_pass_hook(nullptr, &ctx);
        EXPECT_EQ(ctx.r3, on ? 0 : 1);
    }
}

} // namespace

namespace {

class CutsceneSkipRing : public HudOverlays {
protected:
    void SetUp() override {
        HudOverlays::SetUp();
        if (IsSkipped()) return;
        fennik::reset_cutscene_skip();
        fennik::reset_prompt_device();
        hostui::config::get_config("fennik").set_option_value("skip_any_cutscene", recomp::config::ConfigValue{true});
        // The profiles have to exist before the keyboard profile's index can be looked up and its
        // L bindings cleared.
        hostinput::create_sp_profiles();
        profile = hostinput::get_sp_keyboard_profile_index();
        hostinput::clear_input_bindings(profile, hostinput::L);
    }
    void TearDown() override {
        fennik::reset_skip_prompt();
        fennik::reset_cutscene_skip();
        fennik::reset_prompt_device();
        HudOverlays::TearDown();
    }
    static void device(uint32_t type) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, and the scancode means something only for key events. It is E, a
        // key the tests do not bind, so a prompt naming the pressed key instead of the bound one
        // would show.
        e.key.keysym.scancode = SDL_SCANCODE_E;
        fennik::prompt_device_event(nullptr, &e);
    }
    // A UI frame while a cutscene runs, L held or not.
    void cutscene_frame(bool l_held) {
        // The mark says a cutscene is running and goes stale after 0.25 s, so it is renewed before
        // every frame.
        fennik::cutscene_hook_mark();
        fennik::remember_buttons(l_held ? fennik::pad::l : 0);
        ui_frame();
    }
    int profile = -1;
};

TEST_F(CutsceneSkipRing, ShowsWhileLIsHeldInACutsceneNamingTheBoundKey) {
    cutscene_frame(false);
    EXPECT_FALSE(shown(fennik::skip_prompt_context()));
    cutscene_frame(true);
    ASSERT_TRUE(shown(fennik::skip_prompt_context()));
    const hostui::ContextId id = fennik::skip_prompt_context();
    EXPECT_FALSE(id.captures_input());
    EXPECT_FALSE(id.captures_mouse());
    // One 16 ms frame of holding L is too short to light a dot.
    EXPECT_EQ(fennik::skip_prompt_dots(), 0);
    EXPECT_EQ(fennik::skip_prompt_key_text(), "") << "a controller: \"L\"";

    hostinput::set_binding(profile, hostinput::L, 0, hostinput::make_keyboard_binding(SDL_SCANCODE_Q));
    device(SDL_KEYDOWN);
    cutscene_frame(true);
    EXPECT_EQ(fennik::skip_prompt_key_text(), hostinput::make_keyboard_binding(SDL_SCANCODE_Q).to_string());
    // The Q binding is still in place; the empty text comes from the change of device alone.
    device(SDL_CONTROLLERBUTTONDOWN);
    cutscene_frame(true);
    EXPECT_EQ(fennik::skip_prompt_key_text(), "");

    cutscene_frame(false);
    EXPECT_FALSE(shown(fennik::skip_prompt_context())) << "released";
    // L is held again but no cutscene is marked, so the 300 ms step outlasts the last mark and
    // only that can hide the ring.
    fennik::remember_buttons(fennik::pad::l);
    ui_frame(300);
    EXPECT_FALSE(shown(fennik::skip_prompt_context())) << "no cutscene for 0.25 s";
    hostui::config::get_config("fennik").set_option_value("skip_any_cutscene", recomp::config::ConfigValue{false});
    // The mark and the held L are both fresh here, which leaves the option as the one reason to
    // show nothing.
    cutscene_frame(true);
    EXPECT_FALSE(shown(fennik::skip_prompt_context())) << "the option off shows nothing";
}

} // namespace
