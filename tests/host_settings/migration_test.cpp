// The free-camera setting moves once from the older layout: a bool in the
// game's file and a mouse choice in the general file.
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "settings_fixture.h"
#include "support/file_faults.h"

namespace {

using recomp::config::ConfigValue;
using FreeCameraMigration = test::SettingsFixture;

TEST_F(FreeCameraMigration, TheOlderLayoutDecidesTheValueOnce) {
    const struct {
        const char* name;
        std::optional<std::string> general;
        std::string fennik_extra;
        uint32_t expected;
        const char* key;
    } cases[] = {
        {"a new install", std::nullopt, "", 2, "StickAndMouse"},
        {"the old switch off", R"({"joystick_deadzone": 5})", R"(, "free_camera": false)", 0, "Off"},
        {"the old mouse choice off", R"({"mouse_turns_camera": "Off"})", "", 1, "Stick"},
        {"neither", R"({"mouse_turns_camera": "On"})", R"(, "free_camera": true)", 2, "StickAndMouse"},
        // Only the exact text counts: one space after the colon.
        {"other spacing", R"({"mouse_turns_camera":"Off"})", R"(, "free_camera":false)", 2, "StickAndMouse"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fennik::reset_settings();
        std::filesystem::remove(folder / "general.json");
        if (c.general) write("general.json", *c.general);
        start_custom(c.fennik_extra);
        EXPECT_EQ(config("general").get_option_value("free_camera"), ConfigValue{c.expected});
        EXPECT_EQ(fennik::free_camera_enabled(), c.expected != 0);
        // A value the default gives already leaves the player's file as it is.
        if (c.general && c.expected == 2) {
            EXPECT_EQ(read("general.json"), *c.general);
        } else {
            EXPECT_NE(read("general.json").find(std::string("\"free_camera\": \"") + c.key + "\""),
                      std::string::npos)
                << read("general.json");
        }
    }
}

TEST_F(FreeCameraMigration, AKeyAlreadyThereLeavesTheFileAsItIs) {
    const std::string general = R"({"free_camera": "Stick", "mouse_turns_camera": "Off"})";
    write("general.json", general);
    start_custom(R"(, "free_camera": false)");
    EXPECT_EQ(config("general").get_option_value("free_camera"), ConfigValue{1u});
    EXPECT_EQ(read("general.json"), general);
}

// The older layout's keys are carried over once and never written back (a
// later start whose general file lost its value must not take them again);
// a newer version's keys beside them are kept.
TEST_F(FreeCameraMigration, TheOlderLayoutsKeysAreDroppedAndANewerVersionsKept) {
    write("general.json", R"({"mouse_turns_camera": "Off", "newer_general": [5, "x"]})");
    start_custom(R"(, "free_camera": false, "newer_game": {"level": 3})");
    EXPECT_EQ(config("general").get_option_value("free_camera"), ConfigValue{0u});
    ASSERT_TRUE(config("fennik").save_config());
    const nlohmann::json general = nlohmann::json::parse(read("general.json"));
    const nlohmann::json game = nlohmann::json::parse(read("fennik.json"));
    EXPECT_FALSE(general.contains("mouse_turns_camera")) << general;
    EXPECT_EQ(general["newer_general"], nlohmann::json::parse(R"([5, "x"])"));
    EXPECT_FALSE(game.contains("free_camera")) << game;
    EXPECT_EQ(game["newer_game"], nlohmann::json::parse(R"({"level": 3})"));
}

// A general file that cannot be read migrates nothing: the stored (or
// default) value stands, and a line says why.
TEST_F(FreeCameraMigration, AFileThatCannotBeReadIsLoggedAndStartUpGoesOn) {
    const std::filesystem::path general = folder / "general.json";
    const auto check = [&] {
        testing::internal::CaptureStderr();
        {
            test::WithoutFilePermissionOverride unprivileged;
            start_custom(R"(, "free_camera": false)");
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("[settings] " + general.string() + " cannot be read ("), std::string::npos) << err;
        EXPECT_EQ(config("general").get_option_value("free_camera"), ConfigValue{2u});
    };
    for (test::FileFault fault : test::all_file_faults) {
        SCOPED_TRACE(test::file_fault_name(fault));
        fennik::reset_settings();
        ASSERT_TRUE(test::plant_file_fault(general, fault, R"({"mouse_turns_camera": "Off"})"));
        check();
    }
    // A link to itself.
    SCOPED_TRACE("a link loop");
    fennik::reset_settings();
    std::filesystem::remove_all(general);
    std::filesystem::create_symlink("general.json", general);
    check();
}

} // namespace
