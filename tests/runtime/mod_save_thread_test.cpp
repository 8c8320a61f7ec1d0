// The save thread on mods opened from disk: an option change lands in the
// mod's configuration file, and changes made just before the manager goes
// away are still written.
#include <gtest/gtest.h>

#include <thread>

#include "mod_files.h"
#include "recomp/app_folders.h"
#include "recomp/mods/context.h"
#include "recomp/version.h"

namespace mod_save_thread_test {

using namespace recomp::mods;
using nlohmann::json;

class ModSaveThread : public ::testing::Test {
protected:
    test::TempFolder folder;

    void SetUp() override {
        recomp::set_app_folder_path(folder.path());
        std::filesystem::create_directories(folder / "mod_config");
        test::write_mod_folder(folder / "mods" / "m", {{"mod.json", test::mod_manifest("m")}});
    }

    void open(ModContext& mods) {
        mods.register_game("fennik");
        mods.set_mods_config_path(folder / "mods.json");
        std::string detail;
        ASSERT_EQ(mods.open_mod_at_path(folder / "mods" / "m", detail, {}, true), ModOpenError::Good) << detail;
    }

    json config_file() {
        std::string text = test::read_text(folder / "mod_config" / "m.json");
        return text.empty() ? json{} : json::parse(text);
    }
};

TEST_F(ModSaveThread, AnOptionChangeIsWrittenToTheModsFileAndReadBackOnTheNextOpening) {
    {
        ModContext mods{std::chrono::milliseconds{20}};
        open(mods);
        mods.set_mod_config_value("m", "name", std::string{"changed"});
        for (int i = 0; i < 500 && config_file().is_null(); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds{10});
        }
        const json written = config_file();
        EXPECT_EQ(written["mod_id"], "m");
        EXPECT_EQ(written["mod_version"], "1.2.0");
        EXPECT_EQ(written["recomp_version"], recomp::get_project_version().to_string());
        EXPECT_EQ(written["storage"], (json{{"name", "changed"}}));
    }
    ModContext mods{std::chrono::milliseconds{20}};
    open(mods);
    EXPECT_EQ(mods.get_mod_config_value("m", "name"), recomp::config::ConfigValue{std::string{"changed"}});
}

// The quiet period is far longer than the test: only the manager's
// destruction can write these. The option is changed on another thread, so
// its request may be taken after the end request.
TEST_F(ModSaveThread, ChangesMadeJustBeforeTheManagerIsDestroyedAreWritten) {
    const auto start = std::chrono::steady_clock::now();
    {
        ModContext mods{std::chrono::seconds{600}};
        open(mods);
        mods.enable_mod("m", true, true);
        std::thread{[&] { mods.set_mod_config_value("m", "name", std::string{"last"}); }}.join();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds{120});
    EXPECT_EQ(config_file()["storage"], (json{{"name", "last"}}));
    const json list = json::parse(test::read_text(folder / "mods.json"));
    EXPECT_EQ(list["enabled_mods"], (json{"m"}));
    EXPECT_EQ(list["mod_order"], (json{"m"}));
}

} // namespace mod_save_thread_test
