// The game-mode menu behind "Start Game": which mods it lists, the mode it
// preselects and scrolls to, the ways back to the option column and the
// start in the chosen mode.
#include "launcher_fixture.h"
#include "menus/game_mode_menu.h"

namespace hostui::test {
namespace {

// Stores a cartridge before each test but does not start the launcher. Tests first add mods, write
// the mod list and scan, and only then call start_launcher(), so the launcher starts with the
// scanned mods.
class GameModes : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        if (IsSkipped()) return;
        store_cartridge();
    }
    // Clicks "Start Game" and lets the menu build its entries.
    GameModeMenu* open_modes() {
        click(menu->get_game_options_menu()->get_start_option());
        frame();
        return menu->get_game_mode_menu();
    }
    // Gives each entry as its mode id, an equals sign and its label. The game's own mode has an
    // empty id, so its entry begins with the equals sign.
    std::vector<std::string> entries(GameModeMenu* modes) {
        std::vector<std::string> names;
        for (GameModeOption* option : modes->get_options()) {
            names.push_back(option->get_mode_id() + "=" + text_of(option->get_label()));
        }
        return names;
    }
    // Hands the action straight to the menu, without the event queue, and so has to open the
    // launcher context itself.
    static void act(GameModeMenu* modes, MenuAction action) {
        const ContextOpenScope open(get_launcher_context());
        modes->handle_event(make_event(EventMenuAction{action}));
    }
    bool column_shown() { return local(menu->get_game_options_menu(), uidoc::PropertyId::Display) != "none"; }
    bool modes_shown() { return local(menu->get_game_mode_menu(), uidoc::PropertyId::Display) != "none"; }
};

// Of the four mods, arena is enabled, dormant is only in the order list, pulled_in is enabled
// through plain's dependency on it, and plain is enabled but has no mode. So arena and pulled_in
// are listed after the game's own mode.
TEST_F(GameModes, OnlyEnabledOrAutoEnabledModsWithAModeAreListed) {
    add_mod("arena", R"(, "custom_gamemode": true)");
    add_mod("dormant", R"(, "custom_gamemode": true)");
    add_mod("pulled_in", R"(, "custom_gamemode": true)");
    add_mod("plain", R"(, "dependencies": ["pulled_in:1.0.0"])");
    write_mod_list(R"("arena", "plain")", R"("arena", "dormant", "pulled_in", "plain")");
    ::test::write_text(data / "mods" / "arena" / "thumb.png", "png bytes");
    scan_mods();
    start_launcher();

    GameModeMenu* modes = open_modes();
    ASSERT_NE(modes, nullptr);
    EXPECT_FALSE(column_shown());
    EXPECT_EQ(entries(modes), (std::vector<std::string>{"=Synthetic", "arena=Mode arena", "pulled_in=Mode pulled_in"}));
    EXPECT_EQ(source_of(modes->get_options()[1]->get_image()), "?/mods/arena/thumb");
    EXPECT_EQ(modes->get_picture_names(), (std::unordered_set<std::string>{"?/mods/arena/thumb"}))
        << "a mod without a picture names one that was never registered";
    EXPECT_EQ(focused(), modes->get_options()[0]) << "no latest mode: the game's own is preselected";
}

TEST_F(GameModes, TheLatestModeIsFocusedAndChoosingAModeStartsTheGameInIt) {
    add_mod("arena", R"(, "custom_gamemode": true)");
    add_mod("gauntlet", R"(, "custom_gamemode": true)");
    // The last argument stores gauntlet as the latest mode. It is not the first entry, so a menu
    // that always focused the first would fail.
    write_mod_list(R"("arena", "gauntlet")", R"("arena", "gauntlet")", "gauntlet");
    scan_mods();
    start_launcher();

    GameModeMenu* modes = open_modes();
    ASSERT_EQ(modes->get_options().size(), 3u);
    EXPECT_EQ(modes->get_selected_mode(), "gauntlet");
    EXPECT_EQ(focused(), modes->get_options()[2]);

    // Picks arena and not the preselected gauntlet, so the change of the latest mode can be seen
    // afterwards.
    printed([&] { click(modes->get_options()[1]); });
    EXPECT_EQ(recomp::get_current_game_id(), launcher_game);
    EXPECT_EQ(recomp::mods::get_latest_game_mode(), "arena");
    EXPECT_TRUE(column_shown());
    EXPECT_FALSE(modes_shown());
    EXPECT_FALSE(is_any_context_shown());
}

// The mod has a picture so that the list of picture names is filled before each way out; otherwise
// finding it empty afterwards would prove nothing.
TEST_F(GameModes, EveryWayBackReturnsToTheColumnAndReleasesThePictures) {
    add_mod("arena", R"(, "custom_gamemode": true)");
    ::test::write_text(data / "mods" / "arena" / "thumb.png", "png bytes");
    write_mod_list(R"("arena")", R"("arena")");
    scan_mods();
    start_launcher();

    // Each runs as the UI runs it: menu actions with the launcher context open.
    const std::vector<std::pair<const char*, std::function<void(GameModeMenu*)>>> ways = {
        {"back", [this](GameModeMenu* m) { act(m, MenuAction::Back); }},
        {"toggle", [this](GameModeMenu* m) { act(m, MenuAction::Toggle); }},
        {"Escape", [this](GameModeMenu*) {
             // This way goes through the event queue and needs a frame to be handled, unlike the
             // two direct actions above.
             queue_event(key_down(SDL_SCANCODE_ESCAPE));
             frame();
         }},
        {"Go back", [this](GameModeMenu* m) {
             // Finds the button by its place in the element tree, so a change to the menu's layout
             // has to be followed here.
             Element* footer = m->get_children()[0]->get_children()[2];
             printed([&] { click(footer->get_children()[0]->get_children()[0]); });
         }},
    };
    for (const auto& [name, leave] : ways) {
        // Opened anew for each way, which also shows that the menu can be entered again after the
        // way before it.
        GameModeMenu* modes = open_modes();
        ASSERT_TRUE(modes_shown()) << name;
        EXPECT_FALSE(modes->get_picture_names().empty()) << name;
        leave(modes);
        EXPECT_TRUE(column_shown()) << name;
        EXPECT_FALSE(modes_shown()) << name;
        EXPECT_TRUE(modes->get_picture_names().empty()) << name;
        EXPECT_EQ(focused(), menu->get_game_options_menu()->get_start_option()) << name;
        // An empty id means that leaving the menu started no game.
        EXPECT_EQ(recomp::get_current_game_id(), "") << name;
    }
    // Another action leaves the menu open.
    GameModeMenu* modes = open_modes();
    act(modes, MenuAction::Accept);
    EXPECT_TRUE(modes_shown());
}

} // namespace
} // namespace hostui::test
