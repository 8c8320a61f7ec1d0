/*
 * Checks the functions that translate the host's GraphicsConfig into a Prism UserConfiguration and
 * decide what a settings change entails. apply_graphics_config maps the options and then calls the
 * host's callback, which has the last word; plan_config_update compares two configurations and
 * says what to apply, discard or rebuild. The remaining tests cover window scale, refresh-rate
 * notices, multisampling levels and enum translation, mostly as tables of inputs and expected
 * values. The callback and the pending update request live outside the tests, so each test that
 * touches one must leave it cleared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostui/graphics_settings.h"

namespace {

using hostui::renderer::ConfigUpdatePlan;
using osemu::renderer::GraphicsConfig;
using Prism::UserConfiguration;
namespace hr = hostui::renderer;

// Puts the host's callback back to none whatever a test installed.
struct BridgeMappingTest : ::testing::Test {
    // Runs after a failed test as well. A callback may capture a test's locals by reference, so it
    // must not stay installed once the test has returned.
    ~BridgeMappingTest() override { hr::set_user_configuration_callback({}); }
};

// One row: the two options going in, then the three fields expected to come out.
struct ResolutionCase {
    int32_t res, ds;
    UserConfiguration::Resolution resolution;
    double multiplier;
    int32_t downsample;
};

TEST_F(BridgeMappingTest, ResolutionAndDownsamplingFollowTheResolutionOption) {
    using R = UserConfiguration::Resolution;
    // In the Manual rows the multiplier is the base scale times the downsampling factor, with a
    // factor of 1 for option 0. For res 1 and ds 4 that is 2 * 4 = 8, to be reduced by 4 again. In
    // the last row the multiplier is left alone and downsampling falls back to 1, although ds is
    // 4.
    const ResolutionCase cases[] = {
        {0, 0, R::Manual, 1.0, 1},  {0, 4, R::Manual, 4.0, 4},
        {1, 4, R::Manual, 8.0, 4},  {1, 0, R::Manual, 2.0, 1},
        {1, 2, R::Manual, 4.0, 2},  {2, 4, R::WindowIntegerScale, 3.5, 1}, // Auto keeps the multiplier
    };
    for (const auto& c : cases) {
        UserConfiguration user;
        // Neither seed is a result the Manual rows expect, so a field the mapping failed to write
        // stands out. In the window-scale row 3.5 has to survive.
        user.resolutionMultiplier = 3.5;
        user.downsampleMultiplier = 7;
        GraphicsConfig config;
        config.res_option = c.res;
        config.ds_option = c.ds;
        hr::apply_graphics_config(user, config);
        SCOPED_TRACE("res " + std::to_string(c.res) + " ds " + std::to_string(c.ds));
        EXPECT_EQ(user.resolution, c.resolution);
        EXPECT_EQ(user.resolutionMultiplier, c.multiplier);
        EXPECT_EQ(user.downsampleMultiplier, c.downsample);
    }
}

TEST_F(BridgeMappingTest, EveryOtherOptionLandsOnItsField) {
    UserConfiguration user;
    // Differs from 16 / 9, so the first mapping can be seen to leave it and the second to replace
    // it.
    user.extAspectTarget = 2.5;
    GraphicsConfig config;
    config.hr_option = 2; // Expand leaves the target as it was
    config.ar_option = 1;
    config.msaa_option = 2;
    config.rr_option = 2;
    config.rr_manual_value = 144;
    config.hpfb_option = 1;
    hr::apply_graphics_config(user, config);
    EXPECT_EQ(user.extAspectRatio, UserConfiguration::AspectRatio::Expand);
    EXPECT_EQ(user.extAspectTarget, 2.5);
    EXPECT_EQ(user.aspectRatio, UserConfiguration::AspectRatio::Expand);
    EXPECT_EQ(user.antialiasing, UserConfiguration::Antialiasing::MSAA4X);
    EXPECT_EQ(user.refreshRate, UserConfiguration::RefreshRate::Manual);
    EXPECT_EQ(user.refreshRateTarget, 144);
    EXPECT_EQ(user.internalColorFormat, UserConfiguration::InternalColorFormat::High);
    // No option set above concerns buffering; Triple is expected all the same.
    EXPECT_EQ(user.displayBuffering, UserConfiguration::DisplayBuffering::Triple);

    // The same user and config are mapped again, so this also shows that fields written by the
    // first pass are overwritten.
    config.hr_option = 1;
    config.hpfb_option = 2;
    hr::apply_graphics_config(user, config);
    EXPECT_EQ(user.extAspectRatio, UserConfiguration::AspectRatio::Manual);
    EXPECT_DOUBLE_EQ(user.extAspectTarget, 16.0 / 9.0);
    EXPECT_EQ(user.internalColorFormat, UserConfiguration::InternalColorFormat::Standard);

    config.hr_option = 0;
    config.hpfb_option = 0;
    hr::apply_graphics_config(user, config);
    EXPECT_EQ(user.extAspectRatio, UserConfiguration::AspectRatio::Original);
    EXPECT_EQ(user.internalColorFormat, UserConfiguration::InternalColorFormat::Automatic);
}

TEST_F(BridgeMappingTest, TheHostsCallbackRunsAfterTheMappingAndMayOverrideIt) {
    int calls = 0;
    // Captures calls by reference, which is why the fixture has to remove it. The 30 written here
    // must still be there at the end, so nothing may map the refresh target after the callback.
    hr::set_user_configuration_callback([&](UserConfiguration& user) {
        calls++;
        EXPECT_EQ(user.refreshRateTarget, 75); // already mapped
        user.filtering = UserConfiguration::Filtering::Nearest;
        user.refreshRateTarget = 30;
    });
    UserConfiguration user;
    GraphicsConfig config;
    config.rr_manual_value = 75;
    hr::apply_graphics_config(user, config);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(user.filtering, UserConfiguration::Filtering::Nearest);
    EXPECT_EQ(user.refreshRateTarget, 30);
}

// The request behaves as a flag, not a counter: two requests before a take give one true. The
// first check relies on no earlier test having left a request pending.
TEST_F(BridgeMappingTest, ARequestIsTakenOnceAndSurvivesUntilTaken) {
    EXPECT_FALSE(hr::take_config_update_request());
    hr::request_config_update();
    hr::request_config_update();
    EXPECT_TRUE(hr::take_config_update_request());
    EXPECT_FALSE(hr::take_config_update_request());
}

TEST(BridgeMappingUpdate, OnlyTheSettingsThatNeedItDiscardOrRebuildMultisampling) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because none of the lambdas in the table captures
        // anything.
        void (*change)(GraphicsConfig&);
        // Stands for an explicit request: it makes the plan apply even when the two configurations
        // are equal.
        bool forced;
        ConfigUpdatePlan plan;
    };
    const Case cases[] = {
        {"nothing", [](GraphicsConfig&) {}, false, {}},
        {"nothing, requested", [](GraphicsConfig&) {}, true, {.apply = true}},
        {"refresh target", [](GraphicsConfig& c) { c.rr_manual_value = 120; }, false, {.apply = true}},
        {"height ratio", [](GraphicsConfig& c) { c.hr_option = 1; }, false, {.apply = true}},
        {"refresh mode", [](GraphicsConfig& c) { c.rr_option = 2; }, false, {.apply = true}},
        {"framebuffer precision", [](GraphicsConfig& c) { c.hpfb_option = 1; }, false, {.apply = true}},
        {"graphics API", [](GraphicsConfig& c) { c.api_option = 2; }, false, {.apply = true}},
        {"developer mode", [](GraphicsConfig& c) { c.developer_mode = true; }, false, {.apply = true}},
        {"resolution", [](GraphicsConfig& c) { c.res_option = 1; }, false, {.apply = true, .discard = true}},
        {"aspect", [](GraphicsConfig& c) { c.ar_option = 1; }, false, {.apply = true, .discard = true}},
        {"downsampling", [](GraphicsConfig& c) { c.ds_option = 2; }, false, {.apply = true, .discard = true}},
        {"antialiasing", [](GraphicsConfig& c) { c.msaa_option = 1; }, false,
         {.apply = true, .discard = true, .updateMultisampling = true}},
        {"full screen", [](GraphicsConfig& c) { c.wm_option = 1; }, false,
         {.apply = true, .changeFullScreen = true, .fullScreen = true}},
    };
    for (const auto& c : cases) {
        // Both start from the defaults and only next is changed, so each plan follows from that
        // row's one setting.
        GraphicsConfig previous, next;
        c.change(next);
        EXPECT_EQ(hr::plan_config_update(previous, next, c.forced), c.plan) << c.name;
    }
    GraphicsConfig windowed, fullScreen;
    fullScreen.wm_option = 1;
    // The table covers only entering full screen. Leaving it must report a change as well, with
    // fullScreen false as the target state.
    const ConfigUpdatePlan leaving = hr::plan_config_update(fullScreen, windowed, false);
    EXPECT_TRUE(leaving.changeFullScreen);
    EXPECT_FALSE(leaving.fullScreen);
}

TEST(BridgeMappingScale, WindowScaleCountsThe240LineStepsOfTheOutput) {
    UserConfiguration user;
    user.resolution = UserConfiguration::Resolution::WindowIntegerScale;
    // The height is divided by 240 and rounded up, with a minimum of 1: 241 gives 2, 1080 / 240 =
    // 4.5 gives 5, and 2160 gives exactly 9. A height of 0 gives 1, not 0.
    const std::pair<uint32_t, float> cases[] = {{0, 1.0f},   {240, 1.0f},  {241, 2.0f},
                                                {720, 3.0f}, {1080, 5.0f}, {2160, 9.0f}};
    for (const auto& [height, scale] : cases) EXPECT_EQ(hr::resolution_scale(user, height), scale) << height;

    // Outside the window mode the height plays no part: Manual returns its multiplier and Original
    // returns 1.
    user.resolution = UserConfiguration::Resolution::Manual;
    user.resolutionMultiplier = 8.0;
    EXPECT_EQ(hr::resolution_scale(user, 1080), 8.0f);
    user.resolution = UserConfiguration::Resolution::Original;
    EXPECT_EQ(hr::resolution_scale(user, 1080), 1.0f);
}

TEST(BridgeMappingRefreshRate, ADropToZeroIsRecordedButNotTold) {
    uint32_t last = 0;
    std::vector<uint32_t> told;
    // Starting from 0, the first 60 is told and its repeat is not. The drop to 0 is stored
    // silently, so the following 60 counts as a change and is told again, then 144. Without
    // storing the zero, that second 60 would go unreported.
    for (uint32_t rate : {60u, 60u, 0u, 0u, 60u, 144u})
        if (hr::note_display_refresh_rate(last, rate)) told.push_back(rate);
    EXPECT_EQ(told, (std::vector<uint32_t>{60, 60, 144}));
    EXPECT_EQ(last, 144u);
}

TEST(BridgeMappingMsaa, TheLevelIsTheHighestCountBothFormatsShare) {
    struct Case {
        bool sampleLocations;
        uint32_t colour, depth;
        int32_t level;
    };
    // Levels 0 to 3 stand for 1, 2, 4 and 8 samples, and each mask bit has the value of its count.
    // The climb ends at the first count that either mask lacks: 0xF and 0x5 share 1 and 4, yet the
    // missing 2 keeps the level at 0. Bits above eight add nothing, so 0x5F with 0x1F still gives
    // 3.
    const Case cases[] = {
        {false, 0xF, 0xF, 0}, // no programmable positions: none, whatever the counts
        {true, 0x1, 0xF, 0},  {true, 0x3, 0xF, 1}, {true, 0x7, 0x7, 2},
        {true, 0xF, 0x5, 0},  // the depth format lacks two samples
        {true, 0xF, 0x7, 2},  {true, 0xF, 0xF, 3}, {true, 0x5F, 0x1F, 3},
        {true, 0xB, 0xF, 1},  // eight without four still stops at two
    };
    for (const auto& c : cases)
        EXPECT_EQ(hr::max_msaa_level_for(c.sampleLocations, c.colour, c.depth), c.level)
            << c.sampleLocations << " " << c.colour << " " << c.depth;
}

TEST(BridgeMappingApi, BackEndsTranslateBothWays) {
    using Api = osemu::renderer::GraphicsApi;
    using G = UserConfiguration::GraphicsAPI;
    const std::pair<G, Api> pairs[] = {{G::D3D12, Api::D3D12}, {G::Vulkan, Api::Vulkan}, {G::Metal, Api::Metal},
                                       {G::Automatic, Api::Auto}};
    for (const auto& [renderer, runtime] : pairs) {
        EXPECT_EQ(hr::to_graphics_api(renderer), runtime);
        // This direction takes a plain integer, so it has to cope with values outside the enum.
        EXPECT_EQ(hr::from_graphics_api(int32_t(runtime)), renderer);
    }
    // Unknown integers become Automatic here, while the opposite direction ends the process on an
    // unknown value.
    EXPECT_EQ(hr::from_graphics_api(7), G::Automatic);
    EXPECT_EQ(hr::from_graphics_api(-1), G::Automatic);
}

TEST(BridgeMappingPresentation, TheFactorysModeIsKeptFrom0To2AndAnyOtherIsConsole) {
    using Mode = Prism::EnhancementConfiguration::PresentationMode;
    // The low byte of 0x102 is 2, so a conversion that narrowed the value to eight bits first
    // would wrongly give PresentEarly.
    const std::pair<int32_t, Mode> cases[] = {{0, Mode::Console}, {1, Mode::SkipBuffering}, {2, Mode::PresentEarly},
                                              {3, Mode::Console}, {-1, Mode::Console},      {0x102, Mode::Console}};
    for (const auto& [given, mode] : cases) EXPECT_EQ(hr::to_presentation_mode(given), mode) << given;
}

TEST(BridgeMappingApiDeathTest, AnUntranslatableBackEndEndsTheProcess) {
    // The call runs in a child process, which must exit with code 1 and print this text on stderr.
    // The pattern is a regular expression, so the question mark is escaped.
    EXPECT_EXIT(hr::to_graphics_api(UserConfiguration::GraphicsAPI(9)), ::testing::ExitedWithCode(1),
                "Unhandled `Prism::UserConfiguration::GraphicsAPI` \\?");
}

TEST(BridgeMappingSetupResultDeathTest, AnUntranslatableSetupResultEndsTheProcess) {
    // A translatable result first: the host receives it as the plain number 4. The next value, 5,
    // has no translation and must end the process.
    EXPECT_EQ(hr::to_setup_result(Prism::SetupResult::GraphicsDeviceNotFound), 4);
    EXPECT_EXIT(hr::to_setup_result(Prism::SetupResult(5)), ::testing::ExitedWithCode(1),
                "Unhandled `Prism::Application::SetupResult` \\?");
}

} // namespace
