// Settings files edited by hand or damaged: every start-up still ends with
// settings in their ranges and files the next start reads.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "host/settings/control_options.h"
#include "settings_fixture.h"
#include "support/mutator.h"

namespace {

using SettingsFiles = test::SettingsFixture;

// Each round puts back the files a first start wrote, damages one of the four, and starts again
// from them, so one round's damage does not carry into the next.
TEST_F(SettingsFiles, MutatedFilesStartWithSettingsInTheirRanges) {
    fennik::init_settings();
    const char* names[] = {"fennik.json", "accessibility.json", "general.json", "graphics.json"};
    std::vector<std::string> originals;
    for (const char* name : names) originals.push_back(read(name));
    const std::vector<std::string> tokens{
        R"("free_camera": false)", R"("mouse_turns_camera": "Off")", R"("experience": "Classic")", R"("Custom")",
        R"("Random")", R"("ToggleL")", "true", "null", "1e400", "-1", "{", "}", "[", ",", R"("free_camera")"};
    test::Mutator mutator(0x5E771465);
    for (int round = 0; round < 40; round++) {
        const size_t file = mutator.below(std::size(names));
        const std::string text = mutator.mutate(originals[file], tokens);
        // The trace carries the whole damaged text, so a failed expectation shows the input that
        // caused it.
        SCOPED_TRACE(std::string(names[file]) + ": " + text);
        fennik::reset_settings();
        // All four files are written again, not just the damaged one, because the previous round's
        // start may have rewritten the others.
        for (size_t i = 0; i < std::size(names); i++) write(names[i], i == file ? text : originals[i]);

        ASSERT_NO_THROW(fennik::init_settings());
        EXPECT_GE(fennik::walk_button_mode(), 0);
        EXPECT_LE(fennik::walk_button_mode(), 2);
        // The cast folds both bounds into one check: a choice of -1 becomes 4294967295 and fails
        // just as 10 does.
        EXPECT_LE(static_cast<unsigned>(fennik::launcher_poster_choice()), 9u);
        EXPECT_LE(static_cast<unsigned>(fennik::button_prompts_mode()), 2u);
        EXPECT_LE(static_cast<unsigned>(fennik::cash_counter_mode()), 2u);
        EXPECT_GE(fennik::camera_turn_speed(), 0.0f);
        EXPECT_LE(fennik::general_option_u32("look_stick_invert"), 3u);
        // What start-up wrote is a settings file again.
        const std::string game = read("fennik.json");
        // With exceptions off, unreadable text parses to a discarded value, which is not an
        // object, so it fails here with the text shown.
        EXPECT_TRUE(nlohmann::json::parse(game, nullptr, false).is_object()) << game;
    }
}

} // namespace
