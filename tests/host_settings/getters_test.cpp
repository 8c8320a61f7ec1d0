/*
 * Checks the getters through which the rest of the program reads its settings, against a store
 * that each case fills by hand, from a file or not at all. Values go in through a Config's
 * set_option_value or a JSON file read at start, and come out through the fennik:: and hostinput::
 * functions. A value of the wrong kind, an unknown text or a store not yet started has to give a
 * fixed fallback. Graphics values differ from the others here: they reach their getter only after
 * save_config.
 */
#include <cmath>
#include <string>

#include "host/settings/control_options.h"
#include "hostinput/host_links.h"
#include "settings_fixture.h"

namespace {

using recomp::config::ConfigValue;
using SettingsGetters = test::SettingsFixture;

TEST_F(SettingsGetters, TurningAndViewReadTheStoreWithFallbacks) {
    start_custom();
    recomp::config::Config& general = config("general");
    EXPECT_EQ(fennik::camera_turn_speed(), 1.0f);
    general.set_option_value("camera_turn_speed", ConfigValue{150.0});
    EXPECT_EQ(fennik::camera_turn_speed(), 1.5f);
    // Text where a number belongs gives the fallback 1.0, neither an error nor the 1.5 from
    // before.
    general.set_option_value("camera_turn_speed", ConfigValue{std::string("fast")});
    EXPECT_EQ(fennik::camera_turn_speed(), 1.0f);
    general.set_option_value("camera_field_of_view_degrees", ConfigValue{true});
    EXPECT_EQ(fennik::camera_fov_degrees(), 50.0f);

    // The choice works as two bits: 1 turns x round, 2 turns y round, so 3 is both.
    const struct {
        uint32_t invert;
        bool x, y;
    } inverts[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const auto& c : inverts) {
        general.set_option_value("camera_invert_turning", ConfigValue{c.invert});
        EXPECT_EQ(fennik::camera_invert_x(), c.x) << c.invert;
        EXPECT_EQ(fennik::camera_invert_y(), c.y) << c.invert;
        general.set_option_value("look_stick_invert", ConfigValue{c.invert});
        EXPECT_EQ(fennik::look_stick_x_inverted(), c.x) << c.invert;
        EXPECT_EQ(fennik::look_stick_y_not_inverted(), !c.y) << c.invert;
        // Negative zero compares equal to zero, so EXPECT_EQ could not see its sign change;
        // std::signbit can. With invert 2, y goes from -0.0 to 0.0 and signbit turns false.
        float x = 2.0f, y = -0.0f;
        fennik::apply_invert(c.invert, x, y);
        EXPECT_EQ(x, c.x ? -2.0f : 2.0f);
        EXPECT_EQ(std::signbit(y), !c.y) << "only the sign bit flips";
    }
    // The loop left 3 here, which read as true, so false shows that the stored number is gone and
    // the text is not taken for a choice.
    general.set_option_value("camera_invert_turning", ConfigValue{std::string("InvertBoth")});
    EXPECT_FALSE(fennik::camera_invert_x());
    general.set_option_value("camera_turn_response", ConfigValue{1u});
    EXPECT_TRUE(fennik::camera_turn_direct());
}

TEST_F(SettingsGetters, StoreGettersAnswerFallbacksBeforeTheTabsExist) {
    EXPECT_EQ(fennik::camera_turn_speed(), 1.0f);
    EXPECT_EQ(fennik::camera_fov_degrees(), 50.0f);
    EXPECT_FALSE(fennik::show_fps_enabled());
    EXPECT_FALSE(fennik::camera_invert_x());
    EXPECT_EQ(fennik::graphics_option_int("fennik_upscale_2d"), 0);
}

TEST_F(SettingsGetters, ControlOptionsStartAtTheirDefaults) {
    start_custom();
    const struct {
        const char* id;
        ConfigValue value;
    } defaults[] = {
        {"camera_invert_turning", 0u}, {"camera_turn_speed", 100.0}, {"camera_turn_response", 0u},
        {"camera_field_of_view_degrees", 50.0}, {"look_stick_response", 0u}, {"look_stick_invert", 2u},
        {"mouse_sensitivity", 0.0}, {"look_mouse_response", 0u}, {"look_mouse_invert", 0u},
        {"gyro_sensitivity", 25.0}, {"look_gyro_response", 0u}, {"look_gyro_invert", 0u},
        {"aim_swap_sticks", 0u}, {"aim_lock_on", 1u}, {"aim_move_while_shooting", 0u}, {"aim_face_camera", 0u},
    };
    // Collects each option's index in table order, so one comparison at the end covers the whole
    // sequence. If button_prompts had index 6, both strings would run from "7 " to "22 ".
    std::string order;
    recomp::config::Config& general = config("general");
    for (const auto& d : defaults) {
        EXPECT_EQ(general.get_option_value(d.id), d.value) << d.id;
        order += std::to_string(general.get_option_index(d.id)) + " ";
    }
    EXPECT_EQ(fennik::camera_turn_speed(), 1.0f);
    EXPECT_FALSE(fennik::look_stick_x_inverted());
    // Follows from look_stick_invert starting at 2: y is inverted, x is not.
    EXPECT_FALSE(fennik::look_stick_y_not_inverted());
    EXPECT_FALSE(fennik::aim_face_camera_enabled());
    EXPECT_FALSE(fennik::aim_move_while_shooting_enabled());
    EXPECT_EQ(hostinput::input_settings().get_mouse_sensitivity(), 0.0);
    EXPECT_EQ(hostinput::input_settings().get_gyro_sensitivity(), 25.0);
    // Added in this order after the button prompts.
    const size_t first = general.get_option_index("button_prompts") + 1;
    std::string expected;
    for (size_t i = 0; i < 16; i++) expected += std::to_string(first + i) + " ";
    EXPECT_EQ(order, expected);

    const recomp::config::ConfigOption speed = general.get_option_by_id("camera_turn_speed");
    // The reference points into the local copy above, which must outlive it. std::get throws if
    // the option is not a number, which fails the test.
    const auto& range = std::get<recomp::config::ConfigOptionNumber>(speed.variant);
    EXPECT_EQ(range.min, 50.0);
    EXPECT_EQ(range.step, 5.0);
}

TEST_F(SettingsGetters, StoredKeysNotLabelsLoad) {
    const struct {
        const char* stored;
        int expected;
    } cases[] = {{"ToggleL", 2}, {"HoldL", 1}, {"Toggle L", 0}, {"toggle_l", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Drops the settings of the round before, so that start_custom loads the file written
        // next.
        fennik::reset_settings();
        write("accessibility.json", std::string(R"({"walk_button": ")") + c.stored + "\"}");
        start_custom();
        EXPECT_EQ(fennik::walk_button_mode(), c.expected);
    }
}

TEST_F(SettingsGetters, TheFrameRateSwitchFollowsTheAppliedGraphicsTab) {
    start_custom();
    recomp::config::Config& graphics = config("graphics");
    graphics.set_option_value("show_fps", ConfigValue{1u});
    // Setting the value alone must not reach the getter; save_config below commits it.
    EXPECT_FALSE(fennik::show_fps_enabled()) << "staged until Apply";
    graphics.save_config();
    EXPECT_TRUE(fennik::show_fps_enabled());
}

} // namespace
