/*
 * Sets the host's extra graphics options through the config and checks what reaches the renderer.
 * Filter and upscale edits are staged: set_option_value holds them, save_config commits them and
 * requests an update, and the renderer's callback then translates the stored numbers into fields
 * of its UserConfiguration. Shading skips that path and changes a shared value at once. The other
 * tests cover the form an option takes on disk, its return after a restart, and when the screen
 * filter's row is hidden.
 */
#include <string>

#include "host/settings/extra_graphics.h"
#include "host/shared_keys.h"
#include "hostui/texture_pack_actions.h"
#include "prism/host_values.h"
#include "settings_fixture.h"

namespace {

using Prism::UserConfiguration;
using recomp::config::ConfigValue;
using ExtraGraphics = test::SettingsFixture;

// The mods' texture-pack switch is one option id on both sides: the host
// names it to the mod loader, the renderer looks it up.
TEST(TexturePackOption, TheHostAndTheRendererNameTheSameOption) {
    EXPECT_EQ(fennik::texture_pack_enabled_option, hostui::renderer::texture_pack_option_id);
}

TEST_F(ExtraGraphics, TheRenderersCallbackMapsTheThreeOptions) {
    start_custom();
    ASSERT_TRUE(renderer.callback) << "installed with the graphics options";
    recomp::config::Config& graphics = config("graphics");
    const struct {
        uint32_t texture, upscale, screen;
        bool three_point;
        UserConfiguration::Upscale2D upscale2D;
        UserConfiguration::Filtering filtering;
    } cases[] = {
        // The three options differ in every case, so a field that read
        // another option's value fails.
        {0, 2, 1, true, UserConfiguration::Upscale2D::All, UserConfiguration::Filtering::Linear},
        {1, 0, 0, false, UserConfiguration::Upscale2D::Original, UserConfiguration::Filtering::AntiAliasedPixelScaling},
        // A value outside the renderer's modes leaves its own in place.
        {0, 7, 1, true, UserConfiguration::Upscale2D::ScaledOnly, UserConfiguration::Filtering::Linear},
    };
    for (const auto& c : cases) {
        graphics.set_option_value("fennik_texture_filter", ConfigValue{c.texture});
        graphics.set_option_value("fennik_upscale_2d", ConfigValue{c.upscale});
        graphics.set_option_value("fennik_screen_filter", ConfigValue{c.screen});
        // The edits above are only staged; the callback is meant to see them once they are
        // committed.
        graphics.save_config();
        UserConfiguration user;
        // Set to a mode that the first two cases must replace, by All for 2 and Original for 0. In
        // the third case 7 matches no mode, so ScaledOnly has to survive.
        user.upscale2D = UserConfiguration::Upscale2D::ScaledOnly;
        renderer.callback(user);
        EXPECT_EQ(user.threePointFiltering, c.three_point) << c.upscale;
        EXPECT_EQ(user.upscale2D, c.upscale2D) << c.upscale;
        EXPECT_EQ(user.filtering, c.filtering) << c.upscale;
    }
}

TEST_F(ExtraGraphics, Smooth2DGraphicsIsStoredAsAll) {
    start_custom();
    config("graphics").set_option_value("fennik_upscale_2d", ConfigValue{2u});
    config("graphics").save_config();
    EXPECT_NE(read("graphics.json").find("\"fennik_upscale_2d\": \"All\""), std::string::npos);

    // Drops the settings in memory and starts again, so the value below can only come from the
    // saved file.
    fennik::reset_settings();
    start_custom();
    UserConfiguration user;
    fennik::apply_extra_graphics_to_renderer(user);
    EXPECT_EQ(user.upscale2D, UserConfiguration::Upscale2D::All);
}

TEST_F(ExtraGraphics, StagedFilterEditsWaitForApplyWhileShadingSwitchesAtOnce) {
    start_custom();
    recomp::config::Config& graphics = config("graphics");
    // Zeroed here so that requests made during start-up do not count.
    renderer.update_requests = 0;
    graphics.set_option_value("fennik_shading", ConfigValue{1u});
    // Read before any save_config, which shows that shading does not wait for Apply.
    EXPECT_EQ(Prism::host_values::shading.load(), 1);
    graphics.set_option_value("fennik_texture_filter", ConfigValue{1u});
    EXPECT_EQ(renderer.update_requests, 0);
    graphics.save_config();
    EXPECT_EQ(renderer.update_requests, 1) << "Apply commits the filter";
    graphics.set_option_value("fennik_shading", ConfigValue{0u});
    EXPECT_EQ(Prism::host_values::shading.load(), 0);
}

TEST_F(ExtraGraphics, TheScreenFilterHidesWhileTheResolutionFollowsTheWindow) {
    start_custom();
    recomp::config::Config& graphics = config("graphics");
    const size_t row = graphics.get_option_index("fennik_screen_filter");
    // Given a value before the row is hidden, so that a reset on hiding would show in the last
    // check.
    graphics.set_option_value("fennik_screen_filter", ConfigValue{1u});
    graphics.set_option_value("res_option", ConfigValue{0u});
    EXPECT_FALSE(graphics.is_option_hidden(row));
    graphics.set_option_value("res_option", ConfigValue{2u});
    EXPECT_TRUE(graphics.is_option_hidden(row));
    EXPECT_EQ(graphics.get_temp_option_value("fennik_screen_filter"), ConfigValue{1u}) << "hidden, not reset";
}

} // namespace
