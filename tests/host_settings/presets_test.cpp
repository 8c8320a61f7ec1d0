#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/settings/presets.h"
#include "recomp/files.h"
#include "menus/standard_tabs.h"
#include "settings_fixture.h"
#include "support/file_faults.h"

namespace {

using recomp::config::ConfigValue;
using recomp::config::OptionChangeContext;
using Presets = test::SettingsFixture;
namespace fs = std::filesystem;

const char* config_of(int group) {
    switch (group) {
        case 0: return "graphics";
        case 2: return "accessibility";
        case 3: return "general";
        default: return "fennik";
    }
}

int locked_rows() {
    int count = 0;
    for (const fennik::ExperiencePresetEntry& row : fennik::experience_presets()) {
        recomp::config::Config& c = hostui::config::get_config(config_of(row.group));
        count += c.is_option_disabled(c.get_option_index(row.option_id)) ? 1 : 0;
    }
    return count;
}

std::vector<ConfigValue> row_values() {
    std::vector<ConfigValue> values;
    for (const fennik::ExperiencePresetEntry& row : fennik::experience_presets()) {
        values.push_back(hostui::config::get_config(config_of(row.group)).get_option_value(row.option_id));
    }
    return values;
}

// The reasons the locked rows give, one each (empty for a free row).
std::vector<std::string> lock_reasons() {
    std::vector<std::string> reasons;
    for (const fennik::ExperiencePresetEntry& row : fennik::experience_presets()) {
        recomp::config::Config& c = hostui::config::get_config(config_of(row.group));
        const size_t index = c.get_option_index(row.option_id);
        reasons.push_back(c.is_option_disabled(index) ? c.get_option_disabled_reason(index) : "");
    }
    return reasons;
}

void choose(int experience) {
    hostui::config::get_config("fennik").set_option_value("experience", ConfigValue{static_cast<uint32_t>(experience)});
}

TEST_F(Presets, ModernAtAFirstStartLocks24) {
    fennik::init_settings();
    EXPECT_EQ(locked_rows(), 24);
    EXPECT_FALSE(disabled("graphics", "fennik_screen_filter"));
    EXPECT_FALSE(disabled("general", "camera_field_of_view_degrees"));
    // Options no preset decides stay free.
    EXPECT_FALSE(disabled("fennik", "photo_mode"));
    EXPECT_FALSE(disabled("accessibility", "toggle_crouch"));
}

// A locked option says which preset decides it and how to free it.
TEST_F(Presets, EachLockedOptionNamesThePresetThatDecidesIt) {
    start_custom();
    const std::string modern = "Set by the Modern experience: choose Custom under Experience (Fennik tab) to change it.";
    const std::string classic = "Set by the Classic experience: choose Custom under Experience (Fennik tab) to change it.";
    for (const auto& [experience, reason, locked] :
         {std::tuple{fennik::modern, modern, 24}, {fennik::classic, classic, 26}, {fennik::custom, std::string{}, 0}}) {
        choose(experience);
        int said = 0;
        for (const std::string& given : lock_reasons()) {
            if (!given.empty()) {
                EXPECT_EQ(given, reason) << experience;
                said++;
            }
        }
        EXPECT_EQ(said, locked) << experience;
    }
    EXPECT_EQ(config("graphics").get_option_disabled_reason(config("graphics").get_option_index("res_option")), "")
        << "an unlocked option keeps no reason";
}

TEST_F(Presets, ClassicSetsEveryValueAndLocks26ThenModernFreesTwo) {
    start_custom();
    recomp::config::Config& general = config("general");
    general.set_option_value("camera_field_of_view_degrees", ConfigValue{70.0});
    general.set_option_value("mouse_sensitivity", ConfigValue{30.0});
    EXPECT_EQ(locked_rows(), 0);

    choose(fennik::classic);
    EXPECT_EQ(locked_rows(), 26);
    EXPECT_EQ(general.get_option_value("camera_field_of_view_degrees"), ConfigValue{50.0});
    EXPECT_EQ(general.get_option_value("mouse_sensitivity"), ConfigValue{0.0});
    EXPECT_FALSE(fennik::free_camera_enabled());
    EXPECT_FALSE(fennik::skip_intro_requested());
    for (size_t i = 0; i < fennik::experience_presets().size(); i++) {
        const fennik::ExperiencePresetEntry& row = fennik::experience_presets()[i];
        EXPECT_EQ(row_values()[i], *row.classic) << row.option_id;
    }
    // The staged graphics values were committed and every store saved.
    EXPECT_NE(read("graphics.json").find("\"res_option\": \"Original\""), std::string::npos);
    EXPECT_NE(read("fennik.json").find("\"experience\": \"Classic\""), std::string::npos);
    EXPECT_NE(read("general.json").find("\"camera_field_of_view_degrees\": 50"), std::string::npos);
    EXPECT_NE(read("accessibility.json").find("\"pause_unfocused\": false"), std::string::npos);

    choose(fennik::custom);
    general.set_option_value("camera_field_of_view_degrees", ConfigValue{65.0});
    choose(fennik::modern);
    EXPECT_EQ(locked_rows(), 24);
    EXPECT_EQ(general.get_option_value("camera_field_of_view_degrees"), ConfigValue{65.0});
    EXPECT_EQ(config("graphics").get_option_value("fennik_screen_filter"), ConfigValue{0u});
    EXPECT_TRUE(fennik::air_meter_enabled());
}

// Each preset's values as the presets are described, store by store, so a
// wrong value or a row written into another store fails. A row with no
// Modern value keeps what the player had.
TEST_F(Presets, EachPresetWritesItsValuesIntoItsStore) {
    const auto choice = [](uint32_t v) { return ConfigValue{v}; };
    const auto flag = [](bool v) { return ConfigValue{v}; };
    const auto number = [](double v) { return ConfigValue{v}; };
    const struct {
        const char* store;
        const char* id;
        ConfigValue classic;
        std::optional<ConfigValue> modern;
    } rows[] = {
        {"graphics", "res_option", choice(0), choice(2)},
        {"graphics", "ar_option", choice(0), choice(1)},
        {"graphics", "rr_option", choice(0), choice(1)},
        {"graphics", "msaa_option", choice(0), choice(2)},
        {"graphics", "hr_option", choice(0), choice(1)},
        {"graphics", "fennik_texture_filter", choice(0), choice(1)},
        {"graphics", "fennik_upscale_2d", choice(0), choice(2)},
        {"graphics", "fennik_shading", choice(0), choice(1)},
        {"graphics", "fennik_detail", choice(1), choice(0)},
        {"graphics", "fennik_screen_filter", choice(0), std::nullopt},
        {"fennik", "skip_intro", flag(false), flag(true)},
        {"general", "free_camera", choice(0), choice(2)},
        {"fennik", "aiming_crosshair", flag(false), flag(true)},
        {"fennik", "saving_icon", flag(false), flag(true)},
        {"accessibility", "pause_unfocused", flag(false), flag(true)},
        {"fennik", "skip_any_cutscene", flag(false), flag(true)},
        {"general", "mouse_sensitivity", number(0.0), number(50.0)},
        {"general", "look_mouse_response", choice(0), choice(1)},
        {"accessibility", "air_meter", flag(false), flag(true)},
        {"accessibility", "ledge_grab", flag(false), flag(true)},
        {"accessibility", "longer_tail_spin", flag(false), flag(true)},
        {"general", "camera_field_of_view_degrees", number(50.0), std::nullopt},
        {"general", "button_prompts", choice(1), choice(0)},
        {"general", "aim_swap_sticks", choice(0), choice(1)},
        {"general", "aim_move_while_shooting", choice(0), choice(1)},
        {"general", "aim_face_camera", choice(0), choice(1)},
    };
    start_custom();
    ASSERT_EQ(fennik::experience_presets().size(), std::size(rows));

    choose(fennik::classic);
    for (const auto& row : rows) EXPECT_EQ(config(row.store).get_option_value(row.id), row.classic) << row.id;

    choose(fennik::custom);
    config("graphics").set_option_value("fennik_screen_filter", ConfigValue{1u});
    config("graphics").save_config(); // the tab's Apply
    config("general").set_option_value("camera_field_of_view_degrees", ConfigValue{65.0});
    choose(fennik::modern);
    for (const auto& row : rows) {
        const ConfigValue kept = std::string(row.id) == "fennik_screen_filter" ? ConfigValue{1u} : ConfigValue{65.0};
        EXPECT_EQ(config(row.store).get_option_value(row.id), row.modern.value_or(kept)) << row.id;
    }
}

TEST_F(Presets, CustomUnlocksAllChangesNothingAndStillSaves) {
    fennik::init_settings();
    const std::vector<ConfigValue> before = row_values();
    // Unsaved edits of options no preset decides.
    config("accessibility").set_option_value("toggle_crouch", ConfigValue{true});
    config("general").set_option_value("look_gyro_invert", ConfigValue{3u});

    choose(fennik::custom);
    EXPECT_EQ(locked_rows(), 0);
    EXPECT_EQ(row_values(), before);
    EXPECT_NE(read("fennik.json").find("\"experience\": \"Custom\""), std::string::npos);
    EXPECT_NE(read("accessibility.json").find("\"toggle_crouch\": true"), std::string::npos);
    EXPECT_NE(read("general.json").find("\"look_gyro_invert\": \"InvertBoth\""), std::string::npos);
}

TEST_F(Presets, WithoutSamplePositionsMultisamplingKeepsItsState) {
    renderer.sample_positions = false;
    start_custom();
    recomp::config::Config& graphics = config("graphics");
    for (bool state : {true, false}) {
        graphics.set_option_disabled("msaa_option", state);
        for (int experience : {fennik::classic, fennik::modern, fennik::custom}) {
            choose(experience);
            EXPECT_EQ(disabled("graphics", "msaa_option"), state) << experience;
        }
    }
    // Classic still locks the other 25.
    choose(fennik::classic);
    EXPECT_EQ(locked_rows(), 25);
}

// At start-up the renderer does not exist yet and no device has sample
// positions: the stored experience locks multisampling once the device
// tells it has them, and a Custom one leaves it free.
TEST_F(Presets, MultisamplingIsLockedOnceTheDeviceTellsItHasSamplePositions) {
    renderer.sample_positions = false;
    fennik::init_settings();  // Modern, which decides multisampling
    ASSERT_FALSE(disabled("graphics", "msaa_option"));
    renderer.sample_positions = true;
    fennik::update_stored_preset_locks();
    EXPECT_TRUE(disabled("graphics", "msaa_option"));
    EXPECT_EQ(locked_rows(), 24);

    choose(fennik::custom);
    fennik::update_stored_preset_locks();
    EXPECT_FALSE(disabled("graphics", "msaa_option"));
    EXPECT_EQ(locked_rows(), 0);
}

TEST_F(Presets, AClassicFileIsAppliedAtStartUpAndLoadingNeverAppliesOne) {
    // A hand edit of an option Classic decides is overwritten at start-up.
    write("fennik.json", R"({"experience": "Classic", "skip_intro": true, "photo_mode": false})");
    fennik::init_settings();
    EXPECT_FALSE(fennik::skip_intro_requested());
    EXPECT_FALSE(fennik::photo_mode_enabled()) << "not decided by the preset";
    EXPECT_EQ(locked_rows(), 26);

    // The load context never applies a preset, whatever the value.
    config("general").set_option_value("aim_swap_sticks", ConfigValue{1u});
    const std::vector<ConfigValue> before = row_values();
    fennik::experience_changed(ConfigValue{static_cast<uint32_t>(fennik::modern)}, {}, OptionChangeContext::Loaded);
    EXPECT_EQ(row_values(), before);
    EXPECT_EQ(locked_rows(), 26);
}

// The graphics store stages a change until it is applied: the start applies
// the preset's values over a file that holds others, and writes them, so the
// renderer runs on them and the Graphics tab has nothing to apply or discard.
TEST_F(Presets, AtStartThePresetsGraphicsValuesAreAppliedAndWrittenOverTheFilesOwn) {
    write("fennik.json", R"({"experience": "Classic"})");
    write("graphics.json", R"({"res_option": "Auto", "ar_option": "Expand", "hr_option": "Expand"})");
    fennik::init_settings();
    recomp::config::Config& graphics = config("graphics");
    for (const char* id : {"res_option", "ar_option", "hr_option"}) {
        EXPECT_EQ(graphics.get_option_value(id), ConfigValue{0u}) << id;
        EXPECT_EQ(graphics.get_temp_option_value(id), ConfigValue{0u}) << id;
    }
    EXPECT_FALSE(graphics.has_pending_changes());
    const std::string file = read("graphics.json");
    EXPECT_NE(file.find("\"res_option\": \"Original\""), std::string::npos) << file;
    EXPECT_EQ(file.find("Expand"), std::string::npos) << file;
}

// A game store whose experience is not the player's last choice decides
// nothing: its file gave no values, its values are its backup's (an earlier
// content: right after a change of Experience the backup holds the one
// before), or its file was read but its experience was not (a newer
// version's name, a number, none at all in a file from before the key).
// No preset is applied from the default or from the backup, and no other
// store is changed or saved (their files and backups stay byte for byte);
// Experience is Custom, nothing is locked, and the player is told which
// value was not read, what was kept and what the next start does. A file
// that cannot be read stays as it is, and the next start that reads it
// applies its experience; a damaged one is kept beside and the game store
// written anew with Custom, once, so the next start decides nothing either;
// one that was read stays byte for byte, told by the one line, but one from
// before the key, which is brought up to date once (Custom, its values
// kept, the older file its backup) so that the next start tells nothing.
// Any other backup stays as it was.
TEST_F(Presets, AnExperienceThatIsNotThePlayersDecidesNothing) {
    const std::vector<std::pair<std::string, std::string>> players = {
        {"graphics.json", R"({"res_option": "Auto", "ar_option": "Expand", "msaa_option": "MSAA4X"})"},
        {"general.json", R"({"free_camera": "Off", "mouse_sensitivity": 12, "button_prompts": "Keyboard"})"},
        {"accessibility.json", R"({"air_meter": false, "ledge_grab": true, "pause_unfocused": false})"},
    };
    const std::string kept = "graphics.json, general.json and accessibility.json are kept as they are, and "
                             "Experience is Custom ";
    const std::string next_reads = "for this run: the next start that can read fennik.json applies the experience "
                                   "it holds.";
    const std::string until = "until you choose another.";
    const std::string custom = R"({"experience": "Custom", "photo_mode": false})";
    const std::string classic = R"({"experience": "Classic", "photo_mode": true})";
    const std::string damaged = R"({"experience": "Cus)";
    const std::string unread = "fennik.json, which holds the choice, could not be read";
    const std::string earlier = ", and its backup may hold an earlier one";
    const std::string choices = "not one of Classic, Modern, Custom";
    enum class Fennik { fault, passing_read_error, damaged, missing, read, before_key };
    struct Case {
        const char* what;
        Fennik file;
        test::FileFault fault;
        std::string text;  // what a file read holds
        bool backup;       // Classic, the experience before Custom
        std::string not_read, next;
    } cases[] = {
        {"a folder", Fennik::fault, test::FileFault::folder_with_file, "", false, unread, next_reads},
        {"a read error", Fennik::fault, test::FileFault::read_error, "", false, unread, next_reads},
        {"damaged", Fennik::damaged, {}, "", false, unread, until},
        {"a folder, its backup Classic", Fennik::fault, test::FileFault::folder_with_file, "", true, unread + earlier,
         next_reads},
        {"a read error, its backup Classic", Fennik::fault, test::FileFault::read_error, "", true, unread + earlier,
         next_reads},
        {"damaged, its backup Classic", Fennik::damaged, {}, "", true, unread + earlier, until},
        {"missing, its backup Classic", Fennik::missing, {}, "", true,
         "fennik.json, which holds the choice, is missing" + earlier, until},
        {"a newer version's experience, its backup Classic", Fennik::read, {},
         R"({"experience": "Ultra", "photo_mode": false})", true,
         "\"experience\" in fennik.json could not be read (\"Ultra\" is " + choices + ")", until},
        {"a number", Fennik::read, {}, R"({"photo_mode": false, "experience": 7})", false,
         "\"experience\" in fennik.json could not be read (it is 7, " + choices + ")", until},
        {"none, from before the key", Fennik::before_key, {}, R"({"photo_mode": false})", false,
         "fennik.json has no \"experience\"", until},
        // Last: without the capability to watch the file system it skips.
        {"a read error that passes, its backup Classic", Fennik::passing_read_error, {}, "", true, unread + earlier,
         next_reads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fennik::reset_settings();
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry.path());
        for (const auto& [name, text] : players) {
            write(name, text);
            write(name + ".bak", "the backup of " + name);
        }
        if (c.backup) write("fennik.json.bak", classic);
        switch (c.file) {
        case Fennik::fault: ASSERT_TRUE(test::plant_file_fault(folder / "fennik.json", c.fault, custom)); break;
        case Fennik::passing_read_error: write("fennik.json", custom); break;
        case Fennik::damaged: write("fennik.json", damaged); break;
        case Fennik::missing: break;
        case Fennik::read:
        case Fennik::before_key: write("fennik.json", c.text); break;
        }
        std::vector<std::pair<fs::path, std::string>> before;
        for (const auto& [name, text] : players) {
            for (const fs::path& path : {folder / name, recomp::backup_file_path(folder / name)}) {
                before.push_back({path, test::what_stands(path)});
            }
        }
        const std::string fennik_before = test::what_stands(folder / "fennik.json");
        const std::string backup_before = test::what_stands(folder / "fennik.json.bak");
        std::vector<std::string> told;
        recomp::config::set_file_problem_reporter([&told](const std::string& text) { told.push_back(text); });
        {
            std::optional<test::PassingReadError> passing;
            if (c.file == Fennik::passing_read_error) {
                passing.emplace(folder / "fennik.json");
                std::string why;
                if (!passing->ready(why)) {
                    recomp::config::set_file_problem_reporter(nullptr);
                    GTEST_SKIP() << why;
                }
            }
            fennik::init_settings();
            if (passing) {
                EXPECT_EQ(passing->refused(), 1);
            }
        }
        recomp::config::set_file_problem_reporter(nullptr);

        EXPECT_EQ(config("fennik").get_option_value("experience"), ConfigValue{static_cast<uint32_t>(fennik::custom)});
        EXPECT_EQ(locked_rows(), 0);
        EXPECT_EQ(config("graphics").get_option_value("res_option"), ConfigValue{2u}) << "the player's, not Classic's";
        for (const auto& [path, stands] : before) EXPECT_EQ(test::what_stands(path), stands) << path;
        if (c.file != Fennik::before_key) {
            EXPECT_EQ(test::what_stands(folder / "fennik.json.bak"), backup_before) << "the backup stays";
        }
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), "No experience was applied: " + c.not_read + ". Your settings in " +
                                   (c.file == Fennik::read || c.file == Fennik::before_key ? "fennik.json, " : "") +
                                   kept + c.next);
        switch (c.file) {
        case Fennik::fault:
        case Fennik::passing_read_error:
            EXPECT_EQ(test::what_stands(folder / "fennik.json"), fennik_before);
            EXPECT_EQ(told.size(), 2u) << "the file, and what was kept: " << told[0];
            break;
        case Fennik::damaged:
            EXPECT_EQ(read("fennik.json.damaged"), damaged);
            [[fallthrough]];
        case Fennik::missing:
            EXPECT_NE(read("fennik.json").find("\"experience\": \"Custom\""), std::string::npos) << read("fennik.json");
            break;
        case Fennik::read:
            EXPECT_EQ(test::what_stands(folder / "fennik.json"), fennik_before);
            EXPECT_EQ(told.size(), 1u) << "one line: " << told[0];
            EXPECT_EQ(config("fennik").get_option_value("photo_mode"), ConfigValue{false}) << "the file's values hold";
            break;
        case Fennik::before_key: {
            const std::string written = read("fennik.json");
            EXPECT_NE(written.find("\"experience\": \"Custom\""), std::string::npos) << written;
            EXPECT_NE(written.find("\"photo_mode\": false"), std::string::npos) << "the player's value kept";
            EXPECT_EQ(test::what_stands(folder / "fennik.json.bak"), fennik_before) << "the older file";
            EXPECT_EQ(told.size(), 1u) << "one line: " << told[0];
            // Told once: the next start reads Custom and writes nothing.
            fennik::reset_settings();
            told.clear();
            recomp::config::set_file_problem_reporter([&told](const std::string& text) { told.push_back(text); });
            fennik::init_settings();
            recomp::config::set_file_problem_reporter(nullptr);
            EXPECT_EQ(told, std::vector<std::string>{});
            EXPECT_EQ(read("fennik.json"), written);
            EXPECT_EQ(test::what_stands(folder / "fennik.json.bak"), fennik_before);
            break;
        }
        }
        if (c.backup && c.file != Fennik::read) {
            EXPECT_EQ(config("fennik").get_option_value("photo_mode"), ConfigValue{true})
                << "the backup's other values are the store's for this run";
        }
    }
}

// An experience this version does not understand stays in the player's
// file: closing the menu with no change made (every tab left) rewrites no
// store nor its backup; a change of another value of the file keeps it, and
// only the player's choice of an experience replaces it.
TEST_F(Presets, AnExperienceNotUnderstoodStaysUntilThePlayerChoosesOne) {
    const std::string players = R"({"experience": "Enhanced", "photo_mode": false, "skip_intro": true})";
    write("fennik.json", players);
    write("fennik.json.bak", "the older backup");
    fennik::init_settings();
    EXPECT_EQ(config("fennik").get_option_value("experience"), ConfigValue{static_cast<uint32_t>(fennik::custom)});
    std::vector<std::pair<std::string, std::string>> stores;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        stores.push_back({entry.path().filename().string(), test::what_stands(entry.path())});
    }
    const auto close_every_tab = [] {
        for (const hostui::config::TabRecord& tab : hostui::config::registered_tabs()) {
            if (tab.on_close) tab.on_close(hostui::TabCloseContext::CloseModal);
        }
    };
    close_every_tab();
    for (const auto& [name, stands] : stores) EXPECT_EQ(test::what_stands(folder / name), stands) << name;

    config("fennik").set_option_value("photo_mode", ConfigValue{true});
    close_every_tab();
    EXPECT_NE(read("fennik.json").find("\"experience\": \"Enhanced\""), std::string::npos) << read("fennik.json");
    EXPECT_NE(read("fennik.json").find("\"photo_mode\": true"), std::string::npos);
    EXPECT_EQ(read("fennik.json.bak"), players);

    choose(fennik::classic);
    EXPECT_NE(read("fennik.json").find("\"experience\": \"Classic\""), std::string::npos) << read("fennik.json");
}

// The start applies the stored experience and writes the stores it sets,
// but the player changed nothing: a file that could not be read is told
// once, as its load found it, with no word of a change that was not saved,
// and the other stores are still written. A change the player then makes
// is told as not saved.
TEST_F(Presets, AtStartAFileThatCannotBeReadBringsNoWordOfAnUnsavedChange) {
    std::vector<std::string> reports;
    recomp::config::set_file_problem_reporter([&](const std::string& text) { reports.push_back(text); });
    ASSERT_TRUE(test::plant_file_fault(folder / "graphics.json", test::FileFault::folder_with_file, "{}"));
    fennik::init_settings();
    EXPECT_EQ(reports, std::vector<std::string>{"graphics.json could not be read (it is a folder): the defaults "
                                                "were used instead."});
    EXPECT_EQ(locked_rows(), 24) << "the Modern experience still applies";
    EXPECT_NE(read("general.json").find("\"camera_field_of_view_degrees\""), std::string::npos);
    EXPECT_NE(read("accessibility.json").find("\"pause_unfocused\""), std::string::npos);

    reports.clear();
    choose(fennik::classic);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].starts_with("A change could not be saved: " + (folder / "graphics.json").string() +
                                       " could not be read"))
        << reports[0];
    recomp::config::set_file_problem_reporter(nullptr);
}

// Each store a preset writes is written once, at start and on a change: a
// write of general.json that fails every time (its temporary file's place
// taken, as a full disk refuses each) is told once, at its first refusal,
// and the file and its backup keep what they hold.
TEST_F(Presets, AStoreThePresetWritesIsWrittenOnceAndARefusedWriteToldOnce) {
    const std::string general = R"({"free_camera": "Off", "mouse_sensitivity": 12})";
    write("general.json", general);
    write("general.json.bak", "the backup of general.json");
    fs::create_directory(recomp::temp_file_path(folder / "general.json"));
    std::vector<std::string> reports;
    recomp::config::set_file_problem_reporter([&](const std::string& text) { reports.push_back(text); });
    const std::string refused = "A change could not be saved: " + (folder / "general.json").string() +
                                " cannot be written (general.json.temp is a folder). It is tried again at the "
                                "next save and when the program ends.";
    fennik::init_settings();  // Modern, which writes general.json
    EXPECT_EQ(reports, std::vector<std::string>{refused});
    choose(fennik::classic);
    EXPECT_EQ(reports, std::vector<std::string>{refused}) << "tried again, not told again";
    recomp::config::set_file_problem_reporter(nullptr);
    EXPECT_EQ(read("general.json"), general);
    EXPECT_EQ(read("general.json.bak"), "the backup of general.json");
    EXPECT_NE(read("accessibility.json").find("\"pause_unfocused\": false"), std::string::npos) << "Classic's";
}

} // namespace
