/*
 * Starts the settings over prepared files and compares three views of them: the text on disk, the
 * option stores behind the tabs, and the getters the game calls. Tests that need an experience
 * preset's values call init_settings directly; those that look at single options use start_custom,
 * so that no preset overrides them. One table pairs getters with their options and serves two
 * tests, which check the getters before the files are read and after each change.
 */
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/settings/control_options.h"
#include "host/shared_keys.h"
#include "hostinput/game_input_texts.h"
#include "hostinput/host_links.h"
#include "prism/host_values.h"
#include "settings_fixture.h"

namespace {

using recomp::config::ConfigValue;
using SettingsModel = test::SettingsFixture;

// A first start writes each store once, Modern's values among them: no
// backup holds defaults the player never had.
TEST_F(SettingsModel, AFirstStartSavesModernWithItsValues) {
    fennik::init_settings();
    EXPECT_NE(read("fennik.json").find("\"experience\": \"Modern\""), std::string::npos) << read("fennik.json");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        files.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(files.begin(), files.end());
    // The whole list is compared, so a backup or temporary file left beside the five stores fails
    // here as surely as a missing store.
    EXPECT_EQ(files, (std::vector<std::string>{"accessibility.json", "fennik.json", "general.json", "graphics.json",
                                               "sound.json"}));
    // Modern's values are in effect and saved.
    EXPECT_TRUE(fennik::skip_intro_requested());
    EXPECT_TRUE(fennik::air_meter_enabled());
    EXPECT_TRUE(fennik::ledge_grab_enabled());
    EXPECT_TRUE(fennik::free_camera_uses_mouse());
    EXPECT_TRUE(fennik::fennik_detail_always_highest());
    EXPECT_EQ(fennik::button_prompts_mode(), 0);
    EXPECT_EQ(Prism::host_values::shading.load(), 1);
    EXPECT_EQ(hostinput::input_settings().get_mouse_sensitivity(), 50.0);
    // The getters above show what is in effect; the file text shows that the same values were also
    // written out.
    EXPECT_NE(read("graphics.json").find("\"fennik_upscale_2d\": \"All\""), std::string::npos);
    EXPECT_NE(read("general.json").find("\"mouse_sensitivity\": 50"), std::string::npos);

    // A later start keeps what was saved or edited by hand.
    fennik::reset_settings();
    // Only this file is replaced. The first start left Modern in fennik.json, so the second start
    // applies it again: air_meter goes from false back to true, while toggle_crouch, edited in the
    // same file, keeps its true.
    write("accessibility.json", R"({"toggle_crouch": true, "air_meter": false})");
    fennik::init_settings();
    EXPECT_TRUE(fennik::toggle_crouch_enabled());
    EXPECT_TRUE(fennik::air_meter_enabled()) << "Modern decides the air meter";
}

TEST_F(SettingsModel, TabsAreCreatedInTheirOrder) {
    fennik::init_settings();
    // Joining the titles into one string checks names, order and number together: a tab missing,
    // added or moved changes the text.
    std::string order;
    for (const hostui::config::TabRecord& tab : hostui::config::registered_tabs()) order += tab.title + " ";
    EXPECT_EQ(order, "Fennik Accessibility General Graphics Controls Sound Mods ");
    EXPECT_EQ(hostinput::get_game_input_description(4),
              "Jump (press again in the air to hover with the tail); confirm in menus.");
    EXPECT_EQ(hostinput::get_game_input_description(13), "Rotate the camera.");
    EXPECT_EQ(hostinput::get_game_input_description(17), "Not used by the game.");
}

// The shared keys are the ones the tabs are made with and the menus' own
// options are registered under: every key names one option of its tab, of
// its kind, with its display name, whichever module registered it.
TEST_F(SettingsModel, TheSharedKeysNameTheOptionsOfTheirTabs) {
    using fennik::OptionKey;
    using fennik::OptionKind;
    namespace o = fennik::options;
    namespace t = fennik::tabs;
    start_custom();
    const struct {
        fennik::TabKey tab;
        std::vector<OptionKey> options;
    } tables[] = {
        {t::general,
         {o::debug_mode, o::joystick_deadzone, o::background_input_mode, o::rumble_strength, o::rumble_motor,
          o::rumble_style, o::camera_invert_turning, o::camera_turn_speed, o::camera_turn_response,
          o::camera_field_of_view_degrees, o::look_stick_response, o::look_stick_invert, o::mouse_sensitivity,
          o::look_mouse_response, o::look_mouse_invert, o::gyro_sensitivity, o::look_gyro_response,
          o::look_gyro_invert, o::aim_swap_sticks, o::aim_lock_on, o::aim_move_while_shooting, o::aim_face_camera}},
        {t::graphics,
         {o::developer_mode, o::res_option, o::ds_option, o::ar_option, o::wm_option, o::rr_option,
          o::rr_manual_value, o::msaa_option, o::hr_option, o::api_option, o::hpfb_option, o::texture_filter,
          o::upscale_2d, o::screen_filter, o::shading, o::show_fps, o::detail}},
        {t::sound, {o::main_volume, o::music_volume, o::effects_volume, o::speech_volume}},
    };
    // Brings a registered option down to the kind its key declares. A percent number from 0 to 100
    // gives percent, while the same flag over 0 to 200 gives number. A type without a case of its
    // own also counts as number, so a key that declares it boolean or enumeration fails the
    // comparison.
    const auto kind_of = [](const recomp::config::ConfigOption& option) {
        switch (option.type) {
            case recomp::config::ConfigOptionType::Bool: return OptionKind::boolean;
            case recomp::config::ConfigOptionType::Enum: return OptionKind::enumeration;
            case recomp::config::ConfigOptionType::Number: {
                // A percentage runs from 0 to 100; a number shown as a
                // percentage over another range is a number.
                const auto& number = std::get<recomp::config::ConfigOptionNumber>(option.variant);
                return number.percent && number.min == 0.0 && number.max == 100.0 ? OptionKind::percent
                                                                                  : OptionKind::number;
            }
            default: return OptionKind::number;
        }
    };
    for (const auto& [tab, keys] : tables) {
        // The id is copied into a string so that c_str can hand config a terminated name.
        const std::string tab_id(tab.id);
        bool registered = false;
        for (const hostui::config::TabRecord& record : hostui::config::registered_tabs()) {
            if (record.id == tab_id) {
                EXPECT_EQ(record.title, tab.title);
                registered = true;
            }
        }
        // A missing tab is recorded without ending the test, so the options of its store are still
        // looked at.
        EXPECT_TRUE(registered) << tab_id;
        recomp::config::Config& store = config(tab_id.c_str());
        for (const OptionKey& key : keys) {
            const std::string id(key.id);
            SCOPED_TRACE(tab_id + "/" + id);
            // Counting instead of looking up tells apart the two ways registration goes wrong: 0
            // means that no module registered the key, 2 that it was registered twice.
            int count = 0;
            for (size_t i = 0; i < store.num_options(); i++) {
                count += store.get_option_by_index(i).id == id ? 1 : 0;
            }
            // This must hold before the option is fetched by its id below. A failure ends the
            // whole test, so the keys and tabs after it are not checked in that run.
            ASSERT_EQ(count, 1);
            const recomp::config::ConfigOption option = store.get_option_by_id(id);
            EXPECT_EQ(option.name, key.display_name);
            EXPECT_EQ(kind_of(option), key.kind);
        }
    }
}

// Each mirrored getter with the option it follows and how it reads it.
struct Mirrored {
    // Labels the row in failure messages. It differs from the option's id where two rows follow
    // one option, as the two free_camera rows do.
    const char* name;
    // Flags and choices both come back as int, so one loop can compare every row whatever the type
    // of its option.
    std::function<int()> getter;
    const char* config;
    const char* option;
    // Turns the stored value into the number the getter should answer. It is the expected side of
    // each comparison, so it must state the getter's rule without calling the getter.
    std::function<int(const ConfigValue&)> read;
};

// std::get throws when the option holds another type, so a row given the wrong reader fails its
// test instead of comparing a converted value.
int as_flag(const ConfigValue& v) { return std::get<bool>(v) ? 1 : 0; }
int as_choice(const ConfigValue& v) { return static_cast<int>(std::get<uint32_t>(v)); }

// Building the table calls no getter, so it can be made before the settings are read and kept
// across resets. Most rows pass the stored value through; three derive theirs. For free_camera,
// choice 0 reads as 0 and 0 in its two rows, choice 1 as 1 and 0, choice 2 as 1 and 1. For
// fennik_detail, choice 0 reads as 1 and any other as 0.
const std::vector<Mirrored>& mirrored() {
    static const std::vector<Mirrored> table{
        {"skip_intro", [] { return int(fennik::skip_intro_requested()); }, "fennik", "skip_intro", as_flag},
        {"aiming_crosshair", [] { return int(fennik::aiming_crosshair_enabled()); }, "fennik", "aiming_crosshair", as_flag},
        {"skip_any_cutscene", [] { return int(fennik::skip_any_cutscene_enabled()); }, "fennik", "skip_any_cutscene", as_flag},
        {"photo_mode", [] { return int(fennik::photo_mode_enabled()); }, "fennik", "photo_mode", as_flag},
        {"saving_icon", [] { return int(fennik::saving_icon_enabled()); }, "fennik", "saving_icon", as_flag},
        {"launcher_poster", fennik::launcher_poster_choice, "fennik", "launcher_poster", as_choice},
        {"toggle_r_look", [] { return int(fennik::toggle_r_look_enabled()); }, "accessibility", "toggle_r_look", as_flag},
        {"toggle_crouch", [] { return int(fennik::toggle_crouch_enabled()); }, "accessibility", "toggle_crouch", as_flag},
        {"walk_button", fennik::walk_button_mode, "accessibility", "walk_button", as_choice},
        {"invert_swimming", [] { return int(fennik::invert_swimming_enabled()); }, "accessibility", "invert_swimming", as_flag},
        {"longer_breath", fennik::longer_breath_mode, "accessibility", "longer_breath", as_choice},
        {"air_meter", [] { return int(fennik::air_meter_enabled()); }, "accessibility", "air_meter", as_flag},
        {"ledge_grab", [] { return int(fennik::ledge_grab_enabled()); }, "accessibility", "ledge_grab", as_flag},
        {"longer_tail_spin", [] { return int(fennik::longer_tail_spin_enabled()); }, "accessibility", "longer_tail_spin", as_flag},
        {"always_show_hud", [] { return int(fennik::always_show_hud_enabled()); }, "accessibility", "always_show_hud", as_flag},
        {"cash_counter", fennik::cash_counter_mode, "accessibility", "cash_counter", as_choice},
        {"reduce_motion", [] { return int(fennik::reduce_motion_enabled()); }, "accessibility", "reduce_motion", as_flag},
        {"pause_unfocused", [] { return int(fennik::pause_unfocused_enabled()); }, "accessibility", "pause_unfocused", as_flag},
        {"free_camera on", [] { return int(fennik::free_camera_enabled()); }, "general", "free_camera",
         [](const ConfigValue& v) { return int(std::get<uint32_t>(v) != 0); }},
        {"free_camera mouse", [] { return int(fennik::free_camera_uses_mouse()); }, "general", "free_camera",
         [](const ConfigValue& v) { return int(std::get<uint32_t>(v) == 2); }},
        {"button_prompts", fennik::button_prompts_mode, "general", "button_prompts", as_choice},
        {"fennik_detail", [] { return int(fennik::fennik_detail_always_highest()); }, "graphics", "fennik_detail",
         [](const ConfigValue& v) { return int(std::get<uint32_t>(v) == 0); }},
    };
    return table;
}

TEST_F(SettingsModel, BeforeTheFilesAreReadEveryGetterAnswersItsOptionsDefault) {
    // The answers are taken while the model is still reset. After start_custom the getters follow
    // the stores, and the comparison would no longer say anything about the time before.
    std::vector<int> before;
    for (const Mirrored& m : mirrored()) before.push_back(m.getter());
    // The file written here holds nothing but the experience, and Custom applies no preset, so the
    // options come up with their own defaults.
    start_custom();
    for (size_t i = 0; i < mirrored().size(); i++) {
        const Mirrored& m = mirrored()[i];
        EXPECT_EQ(before[i], m.read(config(m.config).get_option_value(m.option))) << m.name;
    }
}

TEST_F(SettingsModel, AChangeReachesItsMirrorBeforeTheSetterReturns) {
    start_custom();
    for (const Mirrored& m : mirrored()) {
        recomp::config::Config& c = config(m.config);
        const ConfigValue old_value = c.get_option_value(m.option);
        // The new value differs from the old one for either type: a flag is flipped, a choice of 1
        // becomes 0 and any other choice becomes 1. An option in the table therefore needs at
        // least two choices. A detail choice of 0 becomes 1, for instance, and its getter must go
        // from 1 to 0.
        const ConfigValue changed = std::holds_alternative<bool>(old_value)
                                        ? ConfigValue{!std::get<bool>(old_value)}
                                        : ConfigValue{std::get<uint32_t>(old_value) == 1 ? 0u : 1u};
        c.set_option_value(m.option, changed);
        // The graphics tab stages the change; the mirror follows it at once.
        EXPECT_EQ(m.getter(), m.read(changed)) << m.name;
        // Going back checks the other direction and leaves the option as the start left it, which
        // the next row needs when it follows the same option.
        c.set_option_value(m.option, old_value);
        EXPECT_EQ(m.getter(), m.read(old_value)) << m.name;
    }
}

TEST_F(SettingsModel, AFolderThatCannotBeMadeLeavesTheDefaultsAndStartUpGoesOn) {
    // A plain file stands where a parent folder would have to be, so the data folder below it
    // cannot be created.
    write("a file", "");
    recomp::set_app_folder_path(folder / "a file" / "data");
    // Capturing begins right before the start and ends before the first expectation, so the
    // searched text holds what the start itself wrote.
    testing::internal::CaptureStderr();
    fennik::init_settings();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[settings] cannot create "), std::string::npos) << err;
    // With no folder to read from, the getters still have to answer with the defaults.
    EXPECT_TRUE(fennik::pause_unfocused_enabled());
    EXPECT_EQ(fennik::camera_fov_degrees(), 50.0f);
}

} // namespace
