// Run with FENNIK_SKIP_INTRO set to an empty value (see CMakeLists.txt).
#include <cstdlib>

#include "settings_fixture.h"

namespace {

class SkipIntroSwitch : public test::SettingsFixture {
protected:
    void SetUp() override {
        fennik::reset_settings();
        recomp::set_app_folder_path(folder.path());
    }
};

TEST_F(SkipIntroSwitch, AnEmptyVariableSkipsTheIntroWhileTheOptionIsOff) {
    ASSERT_NE(std::getenv("FENNIK_SKIP_INTRO"), nullptr) << "run through its ctest entry";
    start_custom();
    EXPECT_EQ(config("fennik").get_option_value("skip_intro"), recomp::config::ConfigValue{false});
    EXPECT_TRUE(fennik::skip_intro_requested());
    // Read once: removing it later changes nothing this run.
    unsetenv("FENNIK_SKIP_INTRO");
    EXPECT_TRUE(fennik::skip_intro_requested());
}

} // namespace
