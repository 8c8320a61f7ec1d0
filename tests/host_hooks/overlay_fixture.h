#pragma once
// A host overlay in the UI run as the renderer runs it, headless: the UI
// started, the game settings on a temporary data folder (experience Custom,
// so no preset changes an option) and a recording renderer link; the ready
// flags cleared and the settings reset afterwards.
#include "host/hooks/ready_flags.h"
#include "hostui/ui_state_fixture.h"
#include "menus/config_registry.h"
#include "settings_fixture.h"

namespace test {

class OverlayFixture : public hostui::test::UiStateTest {
protected:
    void SetUp() override {
        UiStateTest::SetUp();
        if (IsSkipped()) return;
        start();
        fennik::reset_settings();
        recomp::set_app_folder_path(data.path());
        fennik::set_renderer_link(&renderer);
        write_text(data / "fennik.json", R"({"experience": "Custom"})");
        fennik::init_settings();
    }
    void TearDown() override {
        fennik::clear_ready_flags();
        fennik::reset_settings();
        fennik::set_renderer_link(nullptr);
        UiStateTest::TearDown();
    }

    TempFolder data;
    RecordingRenderer renderer;
};

} // namespace test
