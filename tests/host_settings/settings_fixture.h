/*
 * SetUp resets the model, points the data folder at the test's own folder and installs the
 * renderer link, all before any settings are read. The test then writes the files it wants and
 * starts the settings itself, with init_settings or start_custom. A second start over the same
 * files is a reset_settings followed by another init_settings.
 */
#pragma once
// A temporary data folder for the game's settings, a recording renderer
// link, and a clean settings model before and after each test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/hooks/switches.h"
#include "host/settings/renderer_link.h"
#include "host/settings/settings.h"
#include "menus/config_registry.h"
#include "recomp/app_folders.h"
#include "recomp/config.h"
#include "support/temp_folder.h"

namespace test {

class RecordingRenderer final : public fennik::RendererLink {
public:
    void request_config_update() override { update_requests++; }
    void set_user_configuration_callback(fennik::UserConfigurationCallback c) override { callback = std::move(c); }
    bool get_sample_positions_supported() override { return sample_positions; }
    void trigger_texture_pack_update() override { texture_pack_updates++; }

    int update_requests = 0;
    int texture_pack_updates = 0;
    bool sample_positions = true;
    fennik::UserConfigurationCallback callback;
};

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fennik::reset_settings();
        recomp::set_app_folder_path(folder.path());
        fennik::set_renderer_link(&renderer);
        // The variable must go before the switches are reread, or a value from the developer's
        // shell would turn the intro off in these tests.
        unsetenv("FENNIK_SKIP_INTRO");
        fennik::reread_environment_switches();
    }
    void TearDown() override {
        fennik::reset_settings();
        // The link points at a member of this fixture, so it is cleared before that member is
        // destroyed.
        fennik::set_renderer_link(nullptr);
    }

    // Starts with the player's experience already Custom, so that no preset
    // changes what a test looks at.
    void start_custom(const std::string& extra_fennik_json = "") {
        // The extra text follows the first member directly and so must begin with a comma: ,
        // "skip_intro": true gives an object of two members, and empty text an object of one.
        write("fennik.json", R"({"experience": "Custom")" + extra_fennik_json + "}");
        fennik::init_settings();
    }

    static recomp::config::Config& config(const char* id) { return hostui::config::get_config(id); }
    static bool disabled(const char* config_id, const std::string& option) {
        recomp::config::Config& c = config(config_id);
        return c.is_option_disabled(c.get_option_index(option));
    }

    void write(const std::string& name, const std::string& text) { write_text(folder / name, text); }
    std::string read(const std::string& name) const { return read_text(folder / name); }

    TempFolder folder;
    RecordingRenderer renderer;
};

} // namespace test
