// The frame-rate box in the UI run as the renderer runs it, headless, and
// the highest-detail hook.
#include <cstdint>

#include "host/hooks/fps_counter.h"
#include "hostui/theme.h"
#include "hostui/widget_fixture.h"
#include "overlay_fixture.h"
#include "support/console_fixture.h"

namespace {

// Kept at namespace scope so that the captureless frame source in SetUp can read it while the
// cases raise it.
uint64_t presented = 0;

class FrameRateBox : public test::OverlayFixture {
protected:
    void SetUp() override {
        OverlayFixture::SetUp();
        // The base SetUp may have skipped the case, and its return does not end this function.
        if (IsSkipped()) return;
        fennik::reset_fps_counter();
        // Zeroed before the source is handed over, so the counter never sees a total from an
        // earlier case.
        presented = 0;
        fennik::set_presented_frame_source([] { return presented; });
        fennik::fps_overlay_set_ready();
        recomp::game_start_state() = 1;
        set_show_fps(true);
    }
    void TearDown() override {
        fennik::reset_fps_counter();
        OverlayFixture::TearDown();
    }
    static void set_show_fps(bool on) {
        recomp::config::Config& graphics = hostui::config::get_config("graphics");
        graphics.set_option_value("show_fps", recomp::config::ConfigValue{on ? 1u : 0u});
        graphics.save_config(); // the graphics tab applies its options on saving
    }
    // A null context means the box has not been built, which counts as hidden.
    bool shown() {
        const hostui::ContextId id = fennik::fps_overlay_context();
        return !id.is_null() && hostui::is_context_shown(id);
    }
    // `ms` of time in which the renderer presents `frames` and the game draws
    // `game_frames`, then one UI frame.
    void run(int64_t ms, uint64_t frames, uint64_t game_frames) {
        // Time and both counts move before the UI frame, so that frame sees them as already past.
        advance(ms);
        presented += frames;
        for (uint64_t i = 0; i < game_frames; i++) fennik::fps_frame_count();
        fennik::fps_counter_frame();
    }

};

TEST_F(FrameRateBox, ShowsBothRatesEveryHalfSecond) {
    // This frame also opens the first measuring window, from which the half second below is
    // counted.
    fennik::fps_counter_frame();
    ASSERT_TRUE(shown()) << "the first frame shows the box";
    EXPECT_EQ(fennik::fps_overlay_text(), "");
    const hostui::ContextId id = fennik::fps_overlay_context();
    EXPECT_FALSE(id.captures_input());
    EXPECT_FALSE(id.captures_mouse());

    run(400, 96, 24);
    EXPECT_EQ(fennik::fps_overlay_text(), "") << "under half a second: no numbers yet";
    // The window is now 500 ms long and holds 96 + 24 = 120 presented and 24 + 6 = 30 game frames.
    // Divided by 0.5 s, that gives 240 and 60.
    run(100, 24, 6);
    EXPECT_EQ(fennik::fps_overlay_text(), "240 FPS  |  Game 60");
    // Counting starts afresh after each update: 30 frames in this half second give 60, with
    // nothing left from the 120 before.
    run(500, 30, 30);
    EXPECT_EQ(fennik::fps_overlay_text(), "60 FPS  |  Game 60");

    set_show_fps(false);
    fennik::fps_counter_frame();
    EXPECT_FALSE(shown()) << "off hides the box";

    // On again: a new half-second window, not the time it was off.
    set_show_fps(true);
    // The first frame after switching on restarts the window, so these 3 s and 10 frames are
    // dropped. The next run then gives 60 / 0.5 = 120 and 15 / 0.5 = 30; with the 3 s included the
    // rate would be only 70 / 3.5 = 20.
    run(3000, 10, 10);
    EXPECT_TRUE(shown());
    run(500, 60, 15);
    EXPECT_EQ(fennik::fps_overlay_text(), "120 FPS  |  Game 30");

    // The option is still on and the game still started, so only the cleared ready flag can hide
    // the box.
    fennik::clear_ready_flags();
    fennik::fps_counter_frame();
    EXPECT_FALSE(shown()) << "not before the launcher is ready";
}

// A rounded box in the theme's overlay colour, 8 from the top right corner.
TEST_F(FrameRateBox, SitsInTheTopRightCornerInTheOverlayColour) {
    using hostui::test::dp;
    using uidoc::PropertyId;
    fennik::fps_counter_frame();
    const std::vector<hostui::Element*>& children = fennik::fps_overlay_context().get_root_element()->get_children();
    ASSERT_EQ(children.size(), 1u);
    const hostui::Element* frame = children[0];
    EXPECT_EQ(dp(frame, PropertyId::Top), 8.0f);
    EXPECT_EQ(dp(frame, PropertyId::Right), 8.0f);
    EXPECT_EQ(dp(frame, PropertyId::PaddingLeft), 8.0f);
    EXPECT_EQ(dp(frame, PropertyId::PaddingRight), 8.0f);
    EXPECT_EQ(dp(frame, PropertyId::PaddingTop), 2.0f);
    EXPECT_EQ(dp(frame, PropertyId::PaddingBottom), 2.0f);
    EXPECT_EQ(dp(frame, PropertyId::BorderTopRightRadius), 6.0f);
    // Compared with the theme's current colour instead of fixed numbers, so a changed theme does
    // not break the case.
    EXPECT_EQ(hostui::test::describe(hostui::test::colour_of(frame, PropertyId::BackgroundColor)),
              hostui::test::describe(hostui::get_theme_color(hostui::ThemeColor::BGOverlay)));
    // An unset property reads as NaN. Leaving the left edge free lets the box grow leftwards as
    // its text gets longer.
    EXPECT_TRUE(std::isnan(dp(frame, PropertyId::Left))) << "the right edge holds it";
}

class DetailHook : public test::ConsoleFixture {};

TEST_F(DetailHook, AlwaysHighestPicksLevelZeroWhereTheGameLetsItVary) {
    test::TempFolder data;
    test::RecordingRenderer renderer;
    fennik::reset_settings();
    recomp::set_app_folder_path(data.path());
    fennik::set_renderer_link(&renderer);
    // The settings file must be in place before init_settings reads the folder.
    test::write_text(data / "fennik.json", R"({"experience": "Custom"})");
    fennik::init_settings();

    constexpr uint32_t object = 0x80200000, flag = 0x80210000, lock = 0x800BE616;
    const uint32_t sp = static_cast<uint32_t>(ctx.r29);
    // The level becomes 0 only with the option on, the lock byte clear, and either the stack word
    // or the object's flag at 0. With both of those set, the game's level stays.
    const struct {
        const char* name;
        bool highest;
        uint8_t lock;
        uint32_t sp_word;
        uint8_t object_flag;
        bool becomes_zero;
    } rows[] = {
        {"original", false, 0, 0, 0, false},
        {"no view word", true, 0, 0, 1, true},
        {"object flag clear", true, 0, 1, 0, true},
        {"both set", true, 0, 1, 1, false},
        {"locked", true, 1, 0, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        recomp::config::Config& graphics = hostui::config::get_config("graphics");
        // Option value 0 selects the highest detail and 1 the original behaviour.
        graphics.set_option_value("fennik_detail", recomp::config::ConfigValue{row.highest ? 0u : 1u});
        graphics.save_config();
        write_u8(lock, row.lock);
        write_u32(sp + 0x50, row.sp_word);
        // The object holds the address of its flag byte, not the flag itself, so the hook has to
        // follow this pointer.
        write_u32(object + 0x2C4, flag);
        write_u8(flag, row.object_flag);
        ctx.r7 = game::reg_of(object);
        // Starts at 3, so a level the hook replaced with 0 can be told from one it left alone.
        ctx.r3 = 3;
        fennik::detail_always_highest_hook(rdram, &ctx);
        EXPECT_EQ(ctx.r3, row.becomes_zero ? 0 : 3);
    }
    fennik::reset_settings();
    // The renderer is a local of this test, so the link must be cleared before it is destroyed.
    fennik::set_renderer_link(nullptr);
}

} // namespace
