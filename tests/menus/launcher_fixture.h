#pragma once
// The launcher on a started UI state: one registered synthetic game, the
// configuration modal with the tabs the launcher opens, a temporary data
// folder for the stored cartridge and the mods, and a scripted file picker.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hostui/basic_elements.h"
#include "hostui/message_modal.h"
#include "hostui/ui_state_fixture.h"
#include "hostui/widget_fixture.h"
#include "menus/config_modal.h"
#include "menus/config_registry.h"
#include "hostui/file_dialogs.h"
#include "menus/launcher_menu.h"
#include "menus/standard_tabs.h"
#include "recomp/app_folders.h"
#include "recomp/game.h"
#include "recomp/mods.h"
#include "recomp/mods/context.h"
#include "recomp/rom_store.h"
#include "recomp/start.h"
#include "recomp/version.h"
#include "support/scripted_picker.h"
#include "support/temp_folder.h"

namespace hostui::test {

inline constexpr const char* launcher_game = "synthetic.game";
inline constexpr const char* launcher_mod_game = "synthetic";

// A small big-endian cartridge image with its header name at 0x20.
inline std::vector<std::uint8_t> launcher_cartridge(const char* name = "SYNTHETIC") {
    std::vector<std::uint8_t> image(64);
    for (size_t i = 0; i < image.size(); i++) image[i] = std::uint8_t(i * 37 + 11);
    const std::uint8_t mark[] = {0x80, 0x37, 0x12, 0x40};
    std::memcpy(image.data(), mark, 4);
    std::memcpy(image.data() + 0x20, name, std::strlen(name));
    return image;
}

class LauncherTest : public UiStateTest {
protected:
    void SetUp() override {
        UiStateTest::SetUp();
        if (IsSkipped()) return;
        recomp::testing::clear_game_registry();
        recomp::testing::reset_start_state();
        recomp::set_app_folder_path(data.path());
        recomp::set_project_version({1, 2, 3, ""});
        entry.display_name = "Synthetic";
        entry.game_id = launcher_game;
        entry.mod_game_id = launcher_mod_game;
        entry.internal_name = "SYNTHETIC";
        entry.rom_check = [](std::span<const std::uint8_t> image) {
            const std::vector<std::uint8_t> good = launcher_cartridge();
            return std::equal(image.begin(), image.end(), good.begin(), good.end());
        };
        recomp::register_game(entry);
        std::filesystem::create_directory(data / "mods");
        {
            std::lock_guard lock{recomp::mods::mod_mutex()};
            recomp::mods::mod_context().register_game(launcher_mod_game);
            recomp::mods::mod_context().set_mods_config_path(data / "mods.json");
        }
        config::clear_registry();
        // A program's own tab before the general one, as the game has.
        config::register_tab("Game", "game", [](ContextId, Element*) {});
        config::create_general_tab({}, "General");
        config::register_tab("Controls", "controls");
        config::register_tab("Mods", "mods");
        config::finalize();
        config::install_config_modal_links();
        forget_launcher();
        install_launcher_links();
    }
    void TearDown() override {
        forget_launcher();
        config::clear_registry();
        UiStateTest::TearDown();
        recomp::testing::clear_game_registry();
        recomp::testing::reset_start_state();
    }

    // Starts the UI (which builds the launcher) and shows the launcher.
    void start_launcher() {
        start();
        frame();
        menu = get_launcher_menu();
    }
    void store_cartridge() {
        const std::vector<std::uint8_t> image = launcher_cartridge();
        ::test::write_text(data / "pick.z64", std::string(image.begin(), image.end()));
        ASSERT_EQ(recomp::select_rom(data / "pick.z64", launcher_game), recomp::CartridgeSelectResult::accepted);
        recomp::check_all_stored_roms();
    }
    void add_mod(const std::string& id, const std::string& extra) {
        std::filesystem::create_directories(data / "mods" / id);
        ::test::write_text(data / "mods" / id / "mod.json",
                           R"({"game_id": ")" + std::string(launcher_mod_game) + R"(", "id": ")" + id +
                               R"(", "display_name": "Mode )" + id +
                               R"(", "version": "1.0.0", "authors": ["Ann"], "minimum_recomp_version": "0.1.0")" +
                               extra + "}");
    }
    // mods.json: the enabled mods, the order and the latest game mode.
    void write_mod_list(const std::string& enabled, const std::string& order, const std::string& latest = "") {
        ::test::write_text(data / "mods.json", R"({"enabled_mods": [)" + enabled + R"(], "mod_order": [)" + order +
                                                   R"(], "latest_game_mode": ")" + latest + R"("})");
    }
    void scan_mods() {
        ::testing::internal::CaptureStdout();
        recomp::mods::scan_mods_folder();
        ::testing::internal::GetCapturedStdout();
    }

    std::string text_of(const Element* element) {
        const ContextOpenScope open(get_launcher_context());
        get_launcher_context().process_updates();
        return content_of(*element->get_base());
    }
    std::vector<std::string> option_titles() {
        std::vector<std::string> titles;
        for (GameOption* option : menu->get_game_options_menu()->get_options()) {
            titles.push_back(text_of(option->get_label()));
        }
        return titles;
    }
    static std::string source_of(const Element* element) {
        const std::string* src = element->get_base()->attribute("src");
        return src != nullptr ? *src : "";
    }
    // As the UI delivers it: with the launcher context open.
    // A picker the click opened answers as in the frame after it closed.
    static void click(Element* element) {
        {
            const ContextOpenScope open(get_launcher_context());
            element->handle_event(make_event(EventClick{0, 0}));
        }
        hostui::detail::finish_file_dialog_once_closed();
    }
    // Runs `action` with the launcher context open and returns what it printed.
    template <class F>
    std::string printed(F action) {
        const ContextOpenScope open(get_launcher_context());
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        action();
        ::testing::internal::GetCapturedStderr();
        return ::testing::internal::GetCapturedStdout();
    }
    // The message the window's modal shows at the next frame, closed again
    // (empty: none).
    std::string window_message() {
        frame();
        if (!is_message_shown()) return "";
        const std::string text = message_modal_state().waiting.front();
        dismiss_message();
        return text;
    }
    Element* focused() {
        const ContextOpenScope open(get_launcher_context());
        return get_launcher_context().get_focused_element();
    }

    ::test::TempFolder data;
    ::test::ScriptedPicker picker;
    recomp::GameEntry entry;
    LauncherMenu* menu = nullptr;
};

} // namespace hostui::test
