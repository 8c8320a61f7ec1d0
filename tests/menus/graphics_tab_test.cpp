/*
 * Follows graphics settings from graphics.json into the option store, through staged and committed
 * edits, to the configuration the renderer reads. Storing an option value only stages it; saving
 * commits it to the renderer and the file, and reverting drops it. Facts about the device, such as
 * its MSAA level and refresh rate, arrive through calls of their own and change what the rows
 * show, not what is stored. The registry and the renderer's configuration are shared by the
 * process, so the fixture resets them, and a test that starts several times clears the registry
 * before starting again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>

#include "hostui/renderer_capabilities.h"
#include "menus/config_registry.h"
#include "menus/graphics_tab.h"
#include "menus/standard_tabs.h"
#include "osemu/renderer_context.h"
#include "recomp/app_folders.h"
#include "support/file_faults.h"
#include "support/temp_folder.h"

namespace {

namespace config = hostui::config;
using recomp::config::Config;
using recomp::config::ConfigValue;
using recomp::config::OptionChangeContext;
using recomp::config::OptionNotification;

class GraphicsTab : public ::testing::Test {
protected:
    void SetUp() override {
        config::clear_registry();
        // Points the program's data folder at this test's temporary one, so graphics.json is read
        // and written there.
        recomp::set_app_folder_path(folder.path());
        // A value no load or save would hand over, to see that one did.
        osemu::renderer::GraphicsConfig stale;
        // The defaults of these three are 2, 0 and 60, so a 99 found later means that nothing was
        // sent.
        stale.res_option = stale.ds_option = stale.rr_manual_value = 99;
        osemu::renderer::set_graphics_config(stale);
    }
    void TearDown() override {
        config::clear_registry();
        // The recorded level is global too; 0 keeps a level set here from reaching later tests.
        hostui::renderer::record_max_msaa_level(0);
    }

    // As the program starts: the stores loaded, then written where due.
    Config& start() {
        // The tab has to be created before finalize(), which loads its store. Tests that clear the
        // registry take a new reference from here and do not keep the old one.
        Config& graphics = config::create_graphics_tab("Graphics");
        config::finalize();
        config::save_stores_after_start();
        return graphics;
    }
    // Looks the index up by id at each call, so the tests do not depend on the order of the rows.
    size_t index_of(const std::string& id) { return config::get_graphics_config().get_option_index(id); }
    // The text that belongs to the row's disabled choices. For downsampling it carries both the
    // reason for being unavailable and the description of the factor in use.
    std::string ds_note() { return config::get_graphics_config().get_disabled_choices_text(index_of("ds_option")); }

    test::TempFolder folder;
};

TEST_F(GraphicsTab, AFreshDataFolderGivesTheDefaultsAndTheRendererReceivesThem) {
    Config& graphics = start();
    const osemu::renderer::GraphicsConfig sent = osemu::renderer::get_graphics_config();
    EXPECT_FALSE(sent.developer_mode);
    const std::pair<const char*, int32_t> fields[] = {
        {"res (Auto)", sent.res_option},    {"ds (Off)", sent.ds_option},       {"ar (Expand)", sent.ar_option},
        {"wm (Windowed)", sent.wm_option},  {"rr (Display)", sent.rr_option},   {"manual rate", sent.rr_manual_value},
        {"msaa (2X)", sent.msaa_option},    {"hud (16:9)", sent.hr_option},     {"api (Auto)", sent.api_option},
        {"hpfb (Off)", sent.hpfb_option},
    };
    // Matched with the fields above by position, so both lists must keep the same order. Equal
    // names need not have equal numbers: Off is 0 for ds but 2 for hpfb.
    const int32_t expected[] = {2, 0, 1, 0, 1, 60, 1, 1, 0, 2};
    for (size_t i = 0; i < std::size(fields); i++) EXPECT_EQ(fields[i].second, expected[i]) << fields[i].first;

    // The display order, hidden ones included, and which rows stay hidden.
    std::string order;
    for (size_t i = 0; i < graphics.num_options(); i++) {
        order += graphics.get_option_by_index(i).id + (graphics.is_option_hidden(i) ? "(hidden) " : " ");
    }
    // Each id is followed by a space, the last one included, and a hidden row is marked before
    // that space.
    EXPECT_EQ(order, "developer_mode(hidden) res_option ds_option ar_option wm_option rr_option "
                     "rr_manual_value(hidden) msaa_option hr_option api_option(hidden) hpfb_option(hidden) ");
    const nlohmann::json file = nlohmann::json::parse(test::read_text(folder / "graphics.json"));
    // The downsampling factor is written as a number, while a choice such as the resolution is
    // written by its name.
    EXPECT_EQ(file["ds_option"], 0);
    EXPECT_EQ(file["res_option"], "Auto");
}

// Each field of what the renderer receives comes from the option of its own
// name: across the two files no two fields share a pair of values, so a
// field filled from another option fails in one of them.
TEST_F(GraphicsTab, EachStoredValueReachesTheRenderersFieldOfItsName) {
    // The JSON text together with the numbers its values must become in the renderer's
    // configuration.
    struct Stored {
        const char* file;
        bool developer_mode;
        int32_t res, ds, ar, wm, rr, manual, msaa, hr, api, hpfb;
    };
    // For example, res and hr are both 2 in the first file but 0 and 1 in the second, and msaa and
    // api are both 1 in the first but 2 and 1 in the second. One file alone could not tell such
    // fields apart.
    const Stored files[] = {
        {R"({"developer_mode": true, "res_option": "Auto", "ds_option": 4, "ar_option": "Expand",
             "wm_option": "Windowed", "rr_option": "Original", "rr_manual_value": 75, "msaa_option": "MSAA2X",
             "hr_option": "Expand", "api_option": "D3D12", "hpfb_option": "Off"})",
         true, 2, 4, 1, 0, 0, 75, 1, 2, 1, 2},
        {R"({"developer_mode": false, "res_option": "Original", "ds_option": 2, "ar_option": "Original",
             "wm_option": "Fullscreen", "rr_option": "Manual", "rr_manual_value": 144, "msaa_option": "MSAA4X",
             "hr_option": "Clamp16x9", "api_option": "D3D12", "hpfb_option": "Off"})",
         false, 0, 2, 0, 1, 2, 144, 2, 1, 1, 2},
    };
    for (const Stored& s : files) {
        SCOPED_TRACE(s.file);
        // Without clearing, the store of the first file would still be registered. The new file
        // must also be in place before start() loads it.
        config::clear_registry();
        test::write_text(folder / "graphics.json", s.file);
        start();
        const osemu::renderer::GraphicsConfig sent = osemu::renderer::get_graphics_config();
        EXPECT_EQ(sent.developer_mode, s.developer_mode);
        const std::tuple<const char*, int32_t, int32_t> fields[] = {
            {"res", sent.res_option, s.res},      {"ds", sent.ds_option, s.ds},
            {"ar", sent.ar_option, s.ar},         {"wm", sent.wm_option, s.wm},
            {"rr", sent.rr_option, s.rr},         {"manual rate", sent.rr_manual_value, s.manual},
            {"msaa", sent.msaa_option, s.msaa},   {"hud", sent.hr_option, s.hr},
            {"api", sent.api_option, s.api},      {"hpfb", sent.hpfb_option, s.hpfb},
        };
        for (const auto& [name, got, stored] : fields) EXPECT_EQ(got, stored) << name;
    }
}

// A graphics file that is there but cannot be read, with no backup, is
// neither read nor written over: the renderer still draws what the tab
// shows, its defaults, and not whatever it held before the start.
TEST_F(GraphicsTab, AFileThatCannotBeReadLeavesTheRendererTheTabsDefaults) {
    for (test::FileFault fault : test::all_file_faults) {
        SCOPED_TRACE(test::file_fault_name(fault));
        config::clear_registry();
        osemu::renderer::GraphicsConfig stale;
        stale.res_option = stale.ar_option = stale.rr_manual_value = 99;
        osemu::renderer::set_graphics_config(stale);
        // The planted content asks for Original, which is 0. The 2 expected below therefore shows
        // that the file was not used, and that the 99 was replaced as well.
        ASSERT_TRUE(test::plant_file_fault(folder / "graphics.json", fault, R"({"res_option": "Original"})"));
        ::testing::internal::CaptureStderr();
        {
            // Only the start runs in this scope, so that a fault made by file permissions also
            // takes effect for a user who could override them.
            test::WithoutFilePermissionOverride unprivileged;
            start();
        }
        ::testing::internal::GetCapturedStderr();
        // Shows that the fault really kept the store from its file; otherwise the defaults below
        // would not prove the point.
        ASSERT_TRUE(config::get_graphics_config().is_file_held());
        const osemu::renderer::GraphicsConfig sent = osemu::renderer::get_graphics_config();
        EXPECT_EQ(sent.res_option, 2) << "Auto";
        EXPECT_EQ(sent.ar_option, 1) << "Expand";
        EXPECT_EQ(sent.rr_manual_value, 60);
    }
}

TEST_F(GraphicsTab, TheDownsamplingNoteFollowsStagedAndCommittedValues) {
    Config& graphics = start();
    // The default resolution is Auto, so the note and the disabled state are there from the start.
    EXPECT_EQ(ds_note(), "Downsampling is not available at auto resolution");
    EXPECT_TRUE(graphics.is_option_disabled(index_of("ds_option")));

    struct Case {
        uint32_t res, ds;
        const char* note;
    };
    // Resolution 0 is 240p and 1 is 480p, and the factor multiplies the lines: 240 x 4 is 960p,
    // and 480 x 4 is 1920 lines, shown as 4K. Factor 0 gives no note, and Auto, which is 2, has
    // its own note whatever the factor.
    const Case cases[] = {
        {0, 2, "Rendered in 480p and scaled to 240p"}, {0, 4, "Rendered in 960p and scaled to 240p"},
        {1, 2, "Rendered in 960p and scaled to 480p"}, {1, 4, "Rendered in 4K and scaled to 480p"},
        {0, 0, ""},                                    {2, 4, "Downsampling is not available at auto resolution"},
    };
    for (const Case& c : cases) {
        // Either order of the two edits ends with the same note.
        graphics.store_option_value("ds_option", c.ds);
        graphics.store_option_value("res_option", c.res);
        EXPECT_EQ(ds_note(), c.note) << c.res << "/" << c.ds << " staged";
        // Goes back to the committed Auto and factor 0, so the second order of edits does not
        // start from the result of the first.
        graphics.revert_temp_config();
        graphics.store_option_value("res_option", c.res);
        graphics.store_option_value("ds_option", c.ds);
        EXPECT_EQ(ds_note(), c.note) << c.res << "/" << c.ds << " staged";
    }
    // Staged edits never reach the renderer; Apply commits them.
    EXPECT_EQ(osemu::renderer::get_graphics_config().ds_option, 0);
    // The last case left factor 4 staged, so saving commits it together with this resolution. That
    // is why the renderer gets 4 and 1 below.
    graphics.store_option_value("res_option", uint32_t{1});
    graphics.save_config();
    EXPECT_EQ(ds_note(), "Rendered in 4K and scaled to 480p");
    EXPECT_FALSE(graphics.is_option_disabled(index_of("ds_option")));
    EXPECT_EQ(osemu::renderer::get_graphics_config().ds_option, 4);
    EXPECT_EQ(osemu::renderer::get_graphics_config().res_option, 1);

    // A discard puts the committed note back.
    graphics.store_option_value("res_option", uint32_t{2});
    // Staging Auto would show the text for an unavailable factor, so the note has to be worked out
    // again on a discard and not only on an edit.
    graphics.revert_temp_config();
    EXPECT_EQ(ds_note(), "Rendered in 4K and scaled to 480p");
}

// A fraction is dropped; a value of the wrong type, or a number no unsigned
// 32-bit factor holds, keeps the default (Off) with the reason, and its
// entry in the file.
TEST_F(GraphicsTab, TheDownsamplingFactorIsStoredAsAPlainNumber) {
    struct Case {
        const char* stored;
        uint32_t loaded;
        const char* message; // "" for none
    };
    const char* const range = "is not a whole number from 0 to 4294967295";
    // The limits are tested from both sides: 4294967295.5 loses its fraction and just fits, while
    // 4294967296 is the first whole number too large. A boolean counts as a number, so true gives
    // 1, but a string and null do not.
    const Case cases[] = {
        {"4", 4, ""},
        {"1", 1, ""},
        {"2.9", 2, ""},
        {"true", 1, ""},
        {"4294967295.5", 4294967295u, ""},
        {"\"x\"", 0, "type must be number, but is string"},
        {"null", 0, "type must be number, but is null"},
        {"-1", 0, range},
        {"4294967296", 0, range},
        {"1e10", 0, range},
        {"-1e300", 0, range},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        config::clear_registry();
        // Writes the value in as raw JSON next to a valid resolution, so that a bad factor can be
        // seen not to spoil the rest of the file.
        test::write_text(folder / "graphics.json", std::string{R"({"res_option": "Original", "ds_option": )"} +
                                                      c.stored + "}");
        ::testing::internal::CaptureStderr();
        Config& graphics = start();
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(graphics.get_option_value("ds_option"), ConfigValue{c.loaded});
        // The rest of the file still counts.
        EXPECT_EQ(graphics.get_option_value("res_option"), ConfigValue{0u});
        // The renderer's field is signed, so the largest factor, 4294967295, arrives as -1; the
        // cast gives the expected value the same form.
        EXPECT_EQ(osemu::renderer::get_graphics_config().ds_option, static_cast<int32_t>(c.loaded));
        if (*c.message != '\0') {
            EXPECT_NE(log.find("\"ds_option\" in graphics.json could not be read ("), std::string::npos) << log;
            EXPECT_NE(log.find(std::string(c.message) + "): its default was used instead.\n"), std::string::npos) << log;
            // The JSON library puts this prefix in its exception texts; the log must give the
            // reason without it.
            EXPECT_EQ(log.find("json.exception"), std::string::npos) << log;
        } else {
            EXPECT_EQ(log, "");
        }
        graphics.save_config();
        // A value read is written as a plain number; one not read stays as
        // the file held it until the option is set.
        const nlohmann::json written = nlohmann::json::parse(test::read_text(folder / "graphics.json"))["ds_option"];
        // So 2.9 is written back as 2, while null stays null even after a save, because the option
        // was never set.
        EXPECT_EQ(written, *c.message != '\0' ? nlohmann::json::parse(c.stored) : nlohmann::json(c.loaded));
    }
}

TEST_F(GraphicsTab, TheManualRateShowsOnlyWhileTheFramerateIsManual) {
    Config& graphics = start();
    const recomp::config::ConfigOption manual = graphics.get_option_by_id("rr_manual_value");
    // Refers into the local copy of the option above, which therefore has to stay alive while the
    // range is checked.
    const auto& range = std::get<recomp::config::ConfigOptionNumber>(manual.variant);
    EXPECT_EQ(manual.name, "");
    EXPECT_EQ(std::make_tuple(range.min, range.max, range.step, range.percent),
              std::make_tuple(20.0, 240.0, 1.0, false));
    // Manual is choice 2. The sequence goes out of it and back in, so both hiding and showing are
    // tested, and it ends with Manual staged for the save below.
    for (uint32_t rate : {2u, 0u, 1u, 2u}) {
        graphics.store_option_value("rr_option", rate);
        EXPECT_EQ(graphics.is_option_hidden(index_of("rr_manual_value")), rate != 2) << rate;
    }
    // The store keeps the fraction and the renderer's whole number drops it: 144.7 arrives as 144,
    // not 145.
    graphics.store_option_value("rr_manual_value", 144.7);
    graphics.save_config();
    EXPECT_EQ(osemu::renderer::get_graphics_config().rr_option, 2);
    EXPECT_EQ(osemu::renderer::get_graphics_config().rr_manual_value, 144);
    // The store takes any number from the file; the renderer gets the
    // default for one no 32-bit rate holds.
    for (double rate : {1e10, -1e300, 2147483648.0}) {
        // The largest signed 32-bit number is 2147483647, so 2147483648 is the first whole rate
        // that must become 60.
        graphics.store_option_value("rr_manual_value", rate);
        graphics.save_config();
        EXPECT_EQ(osemu::renderer::get_graphics_config().rr_manual_value, 60) << rate;
    }
}

TEST_F(GraphicsTab, MsaaChoicesFollowTheDevice) {
    // Level 0 allows neither 2X nor 4X, level 1 allows 2X, and level 2 allows both; level 3 adds
    // nothing. Without sample positions the row is disabled as a whole and its choices are not
    // disabled one by one.
    struct Case {
        bool sample_positions;
        int level;
        bool x2_disabled, x4_disabled, whole_disabled;
    };
    const Case cases[] = {
        {true, 0, true, true, false}, {true, 1, false, true, false}, {true, 2, false, false, false},
        {true, 3, false, false, false}, {false, 3, false, false, true},
    };
    for (const Case& c : cases) {
        config::clear_registry();
        Config& graphics = start();
        graphics.set_option_value("msaa_option", uint32_t{1});
        // The level must be recorded before the update, which is given only the sample positions
        // and has to find the level already there.
        hostui::renderer::record_max_msaa_level(c.level);
        config::update_msaa_availability(c.sample_positions);
        const size_t msaa = index_of("msaa_option");
        const std::string label = std::to_string(c.level) + (c.sample_positions ? "" : " without positions");
        EXPECT_FALSE(graphics.is_enum_choice_disabled(msaa, 0)) << label;
        EXPECT_EQ(graphics.is_enum_choice_disabled(msaa, 1), c.x2_disabled) << label;
        EXPECT_EQ(graphics.is_enum_choice_disabled(msaa, 2), c.x4_disabled) << label;
        EXPECT_EQ(graphics.is_option_disabled(msaa), c.whole_disabled) << label;
        // The text appears only when the whole row is disabled. A single choice ruled out by the
        // level leaves it empty.
        EXPECT_EQ(graphics.get_disabled_choices_text(msaa),
                  c.whole_disabled ? "Not available (missing sample positions support)" : "")
            << label;
        EXPECT_EQ(graphics.get_option_disabled_reason(msaa).empty(), !c.whole_disabled) << label;
        // The stored value still reaches the renderer.
        EXPECT_EQ(osemu::renderer::get_graphics_config().msaa_option, 1) << label;
    }
}

// A choice the device cannot give (stored by a preset or a file from another
// machine) shows as None, what is drawn, while the store and the file keep
// it; a choice it can give shows as it is.
TEST_F(GraphicsTab, AnMsaaChoiceTheDeviceCannotGiveShowsAsNoneAndStaysStored) {
    // The stored number is the choice's index: 0 for None, 1 for 2X and 2 for 4X.
    struct Case {
        bool sample_positions;
        int level;
        uint32_t stored;
        bool shown_as_none;
    };
    // Without sample positions even a stored None has a value in effect, as the second case shows:
    // the disabled row reports None whatever is stored.
    const Case cases[] = {
        {false, 3, 2, true}, {false, 3, 0, true}, {true, 1, 2, true}, {true, 1, 1, false}, {true, 2, 2, false},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.level) + (c.sample_positions ? "" : " without positions") +
                                  ", stored " + std::to_string(c.stored);
        config::clear_registry();
        test::write_text(folder / "graphics.json",
                         R"({"msaa_option": ")" + std::string(c.stored == 2 ? "MSAA4X" : c.stored == 1 ? "MSAA2X" : "None") +
                             R"("})");
        Config& graphics = start();
        hostui::renderer::record_max_msaa_level(c.level);
        config::update_msaa_availability(c.sample_positions);
        const size_t msaa = index_of("msaa_option");
        // Empty when the row shows the stored choice as it is. A value here replaces the stored
        // one on the page only.
        const std::optional<ConfigValue> in_effect = graphics.get_option_value_in_effect(msaa);
        EXPECT_EQ(in_effect.has_value(), c.shown_as_none) << label;
        if (in_effect) { EXPECT_EQ(*in_effect, ConfigValue{0u}) << label; }
        EXPECT_EQ(graphics.get_option_value("msaa_option"), ConfigValue{c.stored}) << label;
        // Saving must write the stored choice and not the None that is shown, or the user's
        // setting would be lost on a device that cannot give it.
        graphics.save_config();
        EXPECT_NE(test::read_text(folder / "graphics.json").find(c.stored == 2 ? "MSAA4X" : c.stored == 1 ? "MSAA2X" : "None"),
                  std::string::npos)
            << label;
    }
    // With one level, choosing 2X in place of the stored 4X shows 2X;
    // discarding the choice shows None again.
    config::clear_registry();
    test::write_text(folder / "graphics.json", R"({"msaa_option": "MSAA4X"})");
    Config& graphics = start();
    hostui::renderer::record_max_msaa_level(1);
    config::update_msaa_availability(true);
    // The value in effect follows the staged choice and not the committed 4X: 2X is possible at
    // level 1, so nothing has to stand in for it.
    graphics.store_option_value("msaa_option", uint32_t{1});
    EXPECT_FALSE(graphics.get_option_value_in_effect(index_of("msaa_option")).has_value());
    graphics.revert_temp_config();
    EXPECT_EQ(graphics.get_option_value_in_effect(index_of("msaa_option")), std::optional<ConfigValue>{0u});
}

// F11 and Alt+Return flip the mode the window has, also while the row stages
// the other one, as the row's choice applied would: the page is told, the
// renderer and the file get it, and the tab's other staged edit stays staged.
TEST_F(GraphicsTab, TheWindowKeyFlipsTheWindowsModeAsTheRowsChoiceApplied) {
    Config& graphics = start();
    // Staged once and never applied, so each step below can check that the window key did not
    // commit it along with the mode.
    graphics.store_option_value("ar_option", uint32_t{0});
    // The window starts as Windowed, 0. In the second step it is Fullscreen while 0 is staged:
    // flipping the window's mode gives 0, while flipping the staged value would give 1. The third
    // step is the same the other way round.
    const struct {
        std::optional<uint32_t> staged;
        uint32_t expected;
    } steps[] = {{std::nullopt, 1}, {0u, 0}, {1u, 1}, {std::nullopt, 0}};
    for (const auto& step : steps) {
        if (step.staged) graphics.store_option_value("wm_option", *step.staged);
        // Staging may have queued notifications of its own, so the queue is emptied first and
        // whatever is found afterwards comes from the key.
        graphics.take_notifications();
        config::toggle_window_mode();
        const std::string label = std::to_string(step.expected);
        EXPECT_EQ(graphics.get_option_value("wm_option"), ConfigValue{step.expected}) << label;
        EXPECT_EQ(graphics.get_temp_option_value("wm_option"), ConfigValue{step.expected}) << label;
        EXPECT_EQ(osemu::renderer::get_graphics_config().wm_option, static_cast<int32_t>(step.expected)) << label;
        bool row_told = false;
        for (const auto& note : graphics.take_notifications()) {
            // One entry can hold several kinds for an option, so the value kind is searched for
            // and need not be the only one.
            row_told |= note.option_index == index_of("wm_option") &&
                        std::ranges::count(note.kinds, OptionNotification::Value) > 0;
        }
        EXPECT_TRUE(row_told) << label;
        const nlohmann::json file = nlohmann::json::parse(test::read_text(folder / "graphics.json"));
        EXPECT_EQ(file["wm_option"], step.expected == 1 ? "Fullscreen" : "Windowed") << label;
        // The other edit stays staged: Apply is still to be pressed.
        EXPECT_EQ(file["ar_option"], "Expand") << label;
        // Only the aspect ratio can still be pending here, since the window mode's staged and
        // committed values were just found equal.
        EXPECT_TRUE(graphics.has_pending_changes()) << label;
        EXPECT_EQ(graphics.get_temp_option_value("ar_option"), ConfigValue{0u}) << label;
        EXPECT_EQ(osemu::renderer::get_graphics_config().ar_option, 1) << label;
    }
}

TEST_F(GraphicsTab, TheDetectedRefreshRateEndsBothDescriptions) {
    Config& graphics = start();
    const std::string tail = "Detected display refresh rate: 60hz</recomp-color>";
    // Before any rate is reported the description already names 60.
    EXPECT_TRUE(graphics.get_option_by_id("rr_option").description.ends_with(tail));
    // Clears what the start queued, so the two entries counted below come from the new rate alone.
    graphics.take_notifications();
    config::set_display_refresh_rate(144);
    for (const char* id : {"rr_option", "rr_manual_value"}) {
        EXPECT_TRUE(graphics.get_option_by_id(id).description.ends_with(
            "Detected display refresh rate: 144hz</recomp-color>"))
            << id;
    }
    const auto notes = graphics.take_notifications();
    // Exactly one entry for each of the two rows, and with the description as its only kind: a new
    // rate must not look like a changed value.
    ASSERT_EQ(notes.size(), 2u);
    for (const auto& note : notes) {
        EXPECT_EQ(note.kinds, std::vector<OptionNotification>{OptionNotification::Description});
    }
}

// The renderer reports from its own thread while the page takes the queue on
// the UI thread: every report must reach the page.
TEST_F(GraphicsTab, ReportsFromTheRendererThreadAreNotLostWhileThePageTakesThem) {
    Config& graphics = start();
    graphics.take_notifications();
    constexpr uint32_t reports = 300;
    // Sends the rates 1 to 300 and then one MSAA update, which serves as the end mark. It is the
    // last report, so once the page has seen it the loop below can stop.
    std::thread renderer{[] {
        for (uint32_t hz = 1; hz <= reports; hz++) config::set_display_refresh_rate(hz);
        config::update_msaa_availability(false);
    }};
    size_t descriptions = 0;
    bool msaa_seen = false;
    auto take = [&] {
        // Both counters are changed only on this thread; the renderer thread touches nothing but
        // the store, whose queue is what is being tested.
        for (const auto& entry : graphics.take_notifications()) {
            for (OptionNotification kind : entry.kinds) {
                descriptions += kind == OptionNotification::Description;
                msaa_seen |= entry.option_index == index_of("msaa_option") && kind == OptionNotification::Disabled;
            }
        }
    };
    while (!msaa_seen) take();
    renderer.join();
    // Takes once more after the join to collect anything still queued when the loop ended.
    take();
    // Each rate changes two descriptions, so 300 reports make 600. Reports that gather between two
    // takes must be kept apart, since merging them would lower the count.
    EXPECT_EQ(descriptions, 2 * reports);
    EXPECT_TRUE(graphics.get_option_by_id("rr_manual_value").description.ends_with("300hz</recomp-color>"));
}

TEST_F(GraphicsTab, EveryEntryPointRefusesToRunBeforeTheTabExists) {
    // SetUp has cleared the registry and start() is not called here, so there is no tab for these
    // calls to work on.
    const std::function<void()> calls[] = {
        [] { config::get_graphics_bool("developer_mode", OptionChangeContext::Committed); },
        [] { config::update_graphics_config(); },
        [] { config::toggle_window_mode(); },
        [] { config::update_msaa_availability(true); },
        [] { config::set_display_refresh_rate(60); },
    };
    for (const auto& call : calls) {
        try {
            call();
            // Reached only when the call returns without an error. An exception of another type is
            // not caught here and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Graphics config has not been created yet. Call create_graphics_tab() first.");
        }
    }
}

} // namespace
