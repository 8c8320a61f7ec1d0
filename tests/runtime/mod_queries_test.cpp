/*
 * Checks the texts for block reasons and the free functions that scan for mods and answer
 * questions about them. The scan tests point the application folder at a temporary one, lay out
 * files below it, have ModListOfTheTest name the mod list, and only then call scan_mods_folder and
 * put their questions. The mod manager behind these functions belongs to the whole process, so
 * mod_mutex is held around each direct use of mod_context, and mods a test leaves open would still
 * be there for the next.
 */
#include <gtest/gtest.h>

#include "recomp/app_folders.h"
#include "recomp/mods.h"
#include "recomp/mods/context.h"
#include "support/temp_folder.h"

namespace mod_queries_test {

using namespace recomp::mods;

TEST(ModQueriesTest, BlockReasonTexts) {
    struct Case {
        uint32_t reason;
        const char* text;
    };
    // A number without a text of its own, like 0 or 7, gives the fallback and not an error.
    const Case cases[] = {
        {0, "Reason is unknown"},
        {1, "This mod has already been integrated into the game"},
        {2, "This version of the mod is known to cause issues. Please update it"},
        {3, "This mod is known to cause issues. Please uninstall it"},
        {7, "Reason is unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(get_mod_block_reason_text(static_cast<BlockReason>(c.reason)), c.text) << c.reason;
    }
}

// The process's mod manager keeps the test's mod list while the test runs:
// a save asked for later (another test's game start) then writes none into
// a folder that is gone.
class ModListOfTheTest {
public:
    explicit ModListOfTheTest(const std::filesystem::path& path) {
        std::lock_guard lock{mod_mutex()};
        mod_context().set_mods_config_path(path);
    }
    ~ModListOfTheTest() {
        std::lock_guard lock{mod_mutex()};
        mod_context().set_mods_config_path({});
    }
    // A copy would empty the path in its destructor while the original still needs it.
    ModListOfTheTest(const ModListOfTheTest&) = delete;
    ModListOfTheTest& operator=(const ModListOfTheTest&) = delete;
};

TEST(ModQueriesTest, ScanOfAnEmptyModsFolderPrintsNothingAndReadsTheModList) {
    test::TempFolder folder;
    recomp::set_app_folder_path(folder.path());
    std::filesystem::create_directory(folder / "mods");
    test::write_text(folder / "mods.json", R"({"latest_game_mode": "boss_rush"})");
    // Declared after the folder and so destroyed before it: the manager lets go of the path while
    // the folder still exists.
    const ModListOfTheTest list(folder / "mods.json");

    ::testing::internal::CaptureStdout();
    scan_mods_folder();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(get_latest_game_mode(), "boss_rush");
    EXPECT_TRUE(get_mod_details("").empty());
    EXPECT_EQ(num_custom_game_modes("", true), 0u);
    // An unknown id gives a usable configuration without options here, but a null pointer from
    // get_mod_config.
    EXPECT_EQ(get_mod_config_ref("any")->num_options(), 0u);
    EXPECT_EQ(get_mod_config("any"), nullptr);
}

TEST(ModQueriesTest, ScanOpensModsAndPrintsThoseThatFailToOpen) {
    test::TempFolder folder;
    recomp::set_app_folder_path(folder.path());
    std::filesystem::create_directories(folder / "mods" / "broken");
    std::filesystem::create_directories(folder / "mods" / "good");
    test::write_text(folder / "mods" / "good" / "mod.json",
                     R"({"game_id": "fennik", "id": "good", "display_name": "Good", "version": "1.0.0",
                         "authors": ["Ann"], "minimum_recomp_version": "0.1.0", "enabled_by_default": true})");
    {
        // The inner scope gives the lock back before ModListOfTheTest takes it. The game has to be
        // known before the scan, or "good" would be refused as well.
        std::lock_guard lock{mod_mutex()};
        mod_context().register_game("fennik");
    }
    const ModListOfTheTest list(folder / "mods.json");

    ::testing::internal::CaptureStdout();
    scan_mods_folder();
    std::string output = ::testing::internal::GetCapturedStdout();
    // No empty parentheses where the failure has no detail.
    std::string expected_line =
        "[ERROR] Error opening mod " + (folder / "mods" / "broken").string() + ": Mod is missing a mod.json\n";
    EXPECT_NE(output.find(expected_line), std::string::npos) << output;
    // The refusals stay for the Mods tab until the mods are closed.
    const std::vector<ModOpenErrorDetails> refused = get_mod_open_failures();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].mod_path, folder / "mods" / "broken");
    EXPECT_EQ(refused[0].error, ModOpenError::MissingManifest);
    EXPECT_NE(output.find("[mods] Opening mod good\n"), std::string::npos) << output;
    // The refused folder takes no index, and an index past the last mod gives an empty id.
    EXPECT_EQ(get_mod_id_by_index(0), "good");
    EXPECT_EQ(get_mod_id_by_index(1), "");
    EXPECT_TRUE(is_mod_enabled("good"));
    close_all_mods();
    EXPECT_TRUE(get_mod_open_failures().empty());
}

} // namespace mod_queries_test
