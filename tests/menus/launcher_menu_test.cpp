// The launcher's page and option column on a started UI, and the cartridge
// chooser behind "Load ROM" with a scripted picker.
#include "launcher_fixture.h"
#include "menus/game_mode_menu.h"

namespace hostui::test {
namespace {

using LauncherMenu = LauncherTest;

TEST_F(LauncherMenu, TheDefaultColumnStartsFocusedAndWraps) {
    start_launcher();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(is_context_shown(get_launcher_context())) << "shown while no game runs";
    EXPECT_EQ(option_titles(), (std::vector<std::string>{"Load ROM", "Controls", "Settings", "Mods", "Exit"}));
    EXPECT_EQ(text_of(menu->get_version_label()), "v1.2.3");
    EXPECT_EQ(get_game_mod_id(), launcher_mod_game);

    GameOptionsMenu* column = menu->get_game_options_menu();
    EXPECT_EQ(focused(), column->get_start_option());
    queue_event(key_down(SDL_SCANCODE_UP));
    frame();
    EXPECT_EQ(focused(), column->get_options().back()) << "up from the first reaches Exit";
    queue_event(key_down(SDL_SCANCODE_DOWN));
    frame();
    EXPECT_EQ(focused(), column->get_start_option()) << "down from Exit wraps";
}

TEST_F(LauncherMenu, AStoredCartridgeMakesTheStartOptionStartTheGame) {
    store_cartridge();
    start_launcher();
    EXPECT_EQ(option_titles().front(), "Start Game");
    printed([&] { click(menu->get_game_options_menu()->get_start_option()); });
    EXPECT_EQ(recomp::get_current_game_id(), launcher_game) << "no mod offers a mode: the game starts at once";
    EXPECT_EQ(recomp::mods::get_latest_game_mode(), "");
    EXPECT_FALSE(is_any_context_shown());
}

TEST_F(LauncherMenu, AnInitCallbackReplacesTheDefaultColumn) {
    int updates = 0;
    register_launcher_init_callback([](hostui::LauncherMenu* launcher) {
        launcher->remove_default_title();
        launcher->remove_default_title();
    });
    register_launcher_update_callback([&updates](hostui::LauncherMenu* launcher) {
        EXPECT_EQ(get_current_context(), launcher->get_context()) << "the context is open inside the callback";
        ++updates;
    });
    start_launcher();
    EXPECT_EQ(menu->get_game_options_menu(), nullptr);
    EXPECT_EQ(menu->get_title(), nullptr);
    EXPECT_TRUE(menu->get_menu_container()->get_children().empty());
    EXPECT_EQ(menu->get_children().size(), 3u) << "background, option area and version";
    frame();
    EXPECT_GE(updates, 1);
}

TEST_F(LauncherMenu, TheTabOptionsStoreTheModGameIdAndOpenTheirTab) {
    start_launcher();
    struct Case {
        size_t option;
        const char* tab;
        int tab_index;  // the registry's order: general, controls, mods
    };
    for (const Case& c : {Case{1, "controls", 1}, Case{2, "general", 0}, Case{3, "mods", 2}}) {
        update_game_mod_id("other");
        click(menu->get_game_options_menu()->get_options()[c.option]);
        EXPECT_EQ(get_game_mod_id(), launcher_mod_game) << c.tab;
        EXPECT_TRUE(is_context_shown(config::get_context())) << c.tab;
        EXPECT_FALSE(is_context_shown(get_launcher_context())) << c.tab;
        EXPECT_EQ(config::get_modal()->get_tab_set()->get_active_index(), c.tab_index) << c.tab;
        hide_all_contexts();
    }
    click(menu->get_game_options_menu()->get_options()[4]);
    EXPECT_TRUE(recomp::exit_flag().load()) << "Exit";
}

TEST(CartridgeMessages, EachRefusalCodeHasItsText) {
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {0, ""},
        {1, "Failed to open ROM file."},
        {2, "This is not a valid ROM file."},
        {3, "This ROM is not the correct game."},
        {4, "This game isn't supported yet."},
        {5, "This ROM is the correct game, but the wrong version.\n"
            "This project requires the NTSC-U N64 version of the game."},
        {6, "An unknown error has occurred."},
        {7, ""},
        {0xFFFFFFFF, ""},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(cartridge_refusal_message(code), text) << code;
    }
}

TEST_F(LauncherMenu, TheChooserExplainsRefusalsAndTurnsAGoodFileIntoStartGame) {
    start_launcher();
    GameOption* start = menu->get_game_options_menu()->get_start_option();
    ::test::write_text(data / "junk.bin", "not a cartridge at all, not even close");
    std::vector<std::uint8_t> other = launcher_cartridge("ANOTHER");
    ::test::write_text(data / "other.z64", std::string(other.begin(), other.end()));
    struct Case {
        const char* reply;
        int status;
        std::string printed;
    };
    const Case cases[] = {
        {"", 1, ""},  // cancelled
        {"junk.bin", 0, "[ERROR] This is not a valid ROM file.\n"},
        {"other.z64", 0, "[ERROR] This ROM is not the correct game.\n"},
        {"missing.z64", 0, "[ERROR] Failed to open ROM file.\n"},
    };
    for (const Case& c : cases) {
        const std::string reply = *c.reply ? (data / c.reply).string() : "";
        picker.script(platform::FileDialogTool::zenity, reply, c.status);
        EXPECT_EQ(printed([&] { click(start); }), c.printed) << c.reply;
        EXPECT_EQ(text_of(start->get_label()), "Load ROM") << c.reply;
    }

    store_cartridge();
    picker.script(platform::FileDialogTool::zenity, (data / "pick.z64").string(), 0);
    EXPECT_EQ(printed([&] { click(start); }), "");
    EXPECT_EQ(text_of(start->get_label()), "Start Game");
    EXPECT_EQ(recomp::get_current_game_id(), "") << "accepting a file does not start the game";
    EXPECT_EQ(picker.runs(), 5);
}

} // namespace
} // namespace hostui::test
