// The launcher's page and option column on a started UI, and the cartridge
// chooser behind "Load ROM" with a scripted picker.
#include "launcher_fixture.h"
#include "hostui/pulse_color.h"
#include "menus/game_mode_menu.h"

namespace hostui::test {
namespace {

using LauncherMenu = LauncherTest;

// SetUp stores no cartridge, so the first option reads "Load ROM" rather than "Start Game". The
// mod game id is already set here although nothing was clicked: building the default column is
// enough.
TEST_F(LauncherMenu, TheDefaultColumnStartsFocusedAndWraps) {
    start_launcher();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(is_context_shown(get_launcher_context())) << "shown while no game runs";
    EXPECT_EQ(option_titles(), (std::vector<std::string>{"Load ROM", "Controls", "Settings", "Mods", "Exit"}));
    EXPECT_EQ(text_of(menu->get_version_label()), "v1.2.3");
    EXPECT_EQ(get_game_mod_id(), launcher_mod_game);

    GameOptionsMenu* column = menu->get_game_options_menu();
    EXPECT_EQ(focused(), column->get_start_option());
    // A queued event has no effect until the next frame() handles it, so each key needs its own
    // frame before the focus is read.
    queue_event(key_down(SDL_SCANCODE_UP));
    frame();
    EXPECT_EQ(focused(), column->get_options().back()) << "up from the first reaches Exit";
    queue_event(key_down(SDL_SCANCODE_DOWN));
    frame();
    EXPECT_EQ(focused(), column->get_start_option()) << "down from Exit wraps";
}

// The focused option's text pulses, one step per update; the option the
// focus left keeps its last colour.
TEST_F(LauncherMenu, OnlyTheFocusedOptionsTextPulses) {
    start_launcher();
    const std::vector<GameOption*>& options = menu->get_game_options_menu()->get_options();
    ASSERT_EQ(focused(), options[0]);
    // Reads the colour from the option's focus style, which can be asked of an option without the
    // focus too; the checks on the option left behind depend on that.
    const auto pulse = [](GameOption* option) { return colour_of(option->get_focus_style(), uidoc::PropertyId::Color); };
    const Color before = pulse(options[0]);
    advance(375);
    frame();
    // This rules out a colour that stands still. The next check alone would also pass if the pulse
    // function gave one constant value.
    EXPECT_NE(pulse(options[0]), before);
    EXPECT_EQ(pulse(options[0]), get_pulse_color(focus_pulse_period_ms));

    queue_event(key_down(SDL_SCANCODE_DOWN));
    frame();
    ASSERT_EQ(focused(), options[1]);
    // Taken after the frame that moved the focus, so a last step made in that frame belongs to the
    // baseline.
    const Color left = pulse(options[0]);
    advance(200);
    frame();
    EXPECT_EQ(pulse(options[0]), left) << "the focus left it";
    // Shows that pulsing went on during these 200 steps of time; otherwise the unchanged first
    // option would prove nothing.
    EXPECT_EQ(pulse(options[1]), get_pulse_color(focus_pulse_period_ms));
}

TEST_F(LauncherMenu, AStoredCartridgeMakesTheStartOptionStartTheGame) {
    // Must come before start_launcher(), which builds the column: the option's label is checked
    // without any further click, so the stored ROM has to be known by then.
    store_cartridge();
    start_launcher();
    EXPECT_EQ(option_titles().front(), "Start Game");
    // The result is dropped on purpose: printed() serves here only to keep what the start writes
    // out of the test's own output.
    printed([&] { click(menu->get_game_options_menu()->get_start_option()); });
    EXPECT_EQ(recomp::get_current_game_id(), launcher_game) << "no mod offers a mode: the game starts at once";
    EXPECT_EQ(recomp::mods::get_latest_game_mode(), "");
    EXPECT_FALSE(is_any_context_shown());
}

// Registering an init callback is what suppresses the default column, as this one adds no column
// and the launcher ends up with none. The default title is different: it is there until the
// callback removes it.
TEST_F(LauncherMenu, AnInitCallbackReplacesTheDefaultColumn) {
    int updates = 0;
    register_launcher_init_callback([](hostui::LauncherMenu* launcher) {
        launcher->remove_default_title();
        // The second call finds the title already gone and has to leave the launcher as it is.
        launcher->remove_default_title();
    });
    // Both callbacks are registered before start_launcher() because the launcher is built there.
    // This one refers to a local counter, so no frame may run it once the test body has returned.
    register_launcher_update_callback([&updates](hostui::LauncherMenu* launcher) {
        EXPECT_EQ(get_current_context(), launcher->get_context()) << "the context is open inside the callback";
        ++updates;
    });
    start_launcher();
    EXPECT_EQ(menu->get_game_options_menu(), nullptr);
    EXPECT_EQ(menu->get_title(), nullptr);
    // The option area itself stays when there is no column; it is just empty, ready for a host to
    // fill.
    EXPECT_TRUE(menu->get_menu_container()->get_children().empty());
    EXPECT_EQ(menu->get_children().size(), 3u) << "background, option area and version";
    frame();
    // A lower bound, since the number of updates depends on how many frames start_launcher() and
    // the test run together.
    EXPECT_GE(updates, 1);
}

// A column made again takes the place of the one before, in the option
// area and as the mod game id.
TEST_F(LauncherMenu, AColumnMadeAgainTakesThePlaceOfTheFirst) {
    // Collects the pointers while the launcher is being built, so that afterwards the surviving
    // column can be told from the replaced one.
    std::vector<GameOptionsMenu*> columns;
    register_launcher_init_callback([&columns](hostui::LauncherMenu* launcher) {
        for (const char* mod_game : {"first", "second"}) {
            // The two passes differ in their mod game id, which lets the last check tell whose id
            // was kept.
            columns.push_back(launcher->init_game_options_menu(launcher_game, mod_game, mod_game, {},
                                                               GameOptionsMenuLayout::Center));
        }
    });
    start_launcher();
    ASSERT_EQ(columns.size(), 2u);
    // Only addresses are compared: the first column has been replaced, so its pointer must not be
    // followed here.
    EXPECT_NE(columns[0], columns[1]);
    EXPECT_EQ(menu->get_game_options_menu(), columns[1]);
    // Comparing the whole child list shows that the first column left the option area, not merely
    // that the launcher points to the newer one.
    EXPECT_EQ(menu->get_menu_container()->get_children(), std::vector<Element*>{columns[1]});
    EXPECT_EQ(get_game_mod_id(), "second");
}

// Each layout places the column in the option area and sets its options'
// text to the same side: the default column is centred, the host's sits at
// the right.
TEST_F(LauncherMenu, TheLayoutPlacesTheColumnAndItsOptionsText) {
    start_launcher();
    struct Case {
        GameOptionsMenuLayout layout;
        const char* name;
    };
    for (const Case& c : {Case{GameOptionsMenuLayout::Left, "left"}, Case{GameOptionsMenuLayout::Center, "center"},
                          Case{GameOptionsMenuLayout::Right, "right"}}) {
        SCOPED_TRACE(c.name);
        GameOption* option = nullptr;
        {
            const ContextOpenScope open(get_launcher_context());
            // Each pass replaces the column of the pass before, so the option has to be taken anew
            // and older option pointers are of no use after this call.
            GameOptionsMenu* column =
                menu->init_game_options_menu(launcher_game, launcher_mod_game, "Synthetic", {}, c.layout);
            option = column->add_option("Controls", [] {});
        }
        // The boxes are read after this frame because the new column has no layout until one has
        // run.
        frame();
        const float dp = menu->get_dp_ratio();
        const uidoc::Box area = menu->get_menu_container()->get_base()->box();
        const uidoc::Box column = menu->get_game_options_menu()->get_base()->box();
        const uidoc::Box box = option->get_base()->box();
        const uidoc::Box text = option->get_label()->get_base()->box();
        // The two 16 dp paddings use up 32 dp, so this leaves at least 32 dp of slack. With hardly
        // any slack, left, centred and right text would lie in nearly the same place and the
        // offset check would pass for a wrong alignment.
        ASSERT_GT(box.width, text.width + 64 * dp) << "room for the text to lie on one side";
        EXPECT_NEAR(column.width, area.width / 2, 1.0f);
        // Boxes are in pixels, so dp lengths are scaled first: at a ratio of 2 the inset is 48
        // pixels and the padding 32.
        const float inset = 24 * dp, padding = 16 * dp;
        // Where the column is drawn (the centred one is moved back by half
        // its width), its bottom above the area's, and the text's side.
        float drawn_left = 0, bottom_gap = 0, text_offset = 0;
        // Each case measures text_offset from the place its layout should give the text, so one
        // comparison with 0 serves all three.
        switch (c.layout) {
            case GameOptionsMenuLayout::Left:
                drawn_left = area.left + inset;
                bottom_gap = inset;
                text_offset = text.left - (box.left + padding);
                break;
            case GameOptionsMenuLayout::Center:
                // For an area 800 wide starting at 0 the column is 400 wide and drawn from 400 -
                // 200 = 200.
                drawn_left = area.left + area.width / 2 - column.width / 2;
                bottom_gap = area.height / 4;
                text_offset = (text.left + text.width / 2) - (box.left + box.width / 2);
                break;
            case GameOptionsMenuLayout::Right:
                // With the same 800 wide area and a ratio of 1 the left edge is 800 - 24 - 400 =
                // 376.
                drawn_left = area.left + area.width - inset - column.width;
                bottom_gap = inset;
                text_offset = (box.left + box.width - padding) - (text.left + text.width);
                break;
        }
        EXPECT_NEAR(area.top + area.height - (column.top + column.height), bottom_gap, 1.0f);
        EXPECT_NEAR(text_offset, 0, 1.0f);
        // The pointer finds the option where it is drawn, and not beside it.
        const int y = int(box.top + box.height / 2);
        // The inside point comes first, so the second also shows that the hover goes away. Four
        // pixels on either side of the edge outweigh the fraction lost when x is cut to an int.
        for (const auto& [x, inside] : {std::pair{drawn_left + 4, true}, std::pair{drawn_left - 4, false}}) {
            queue_event(motion(int(x), y));
            frame();
            EXPECT_EQ(option->is_style_enabled("hover"), inside) << x;
        }
    }
}

// A disabled option (the host keeps its options so while they are revealed)
// answers no click, takes no hover and is passed over by the keys; enabled
// again it does all three.
TEST_F(LauncherMenu, ADisabledOptionIgnoresClicksHoverAndTheKeys) {
    start_launcher();
    const std::vector<GameOption*>& options = menu->get_game_options_menu()->get_options();
    GameOption* controls = options[1];
    // The centred column is drawn about the option area's middle.
    const uidoc::Box area = menu->get_menu_container()->get_base()->box();
    const uidoc::Box box = controls->get_base()->box();
    const int x = int(area.left + area.width / 2), y = int(box.top + box.height / 2);
    // Leaving means moving to (1, 1), a corner away from the column, so the next hover_over(true)
    // is a real entry.
    const auto hover_over = [&](bool over) {
        queue_event(motion(over ? x : 1, over ? y : 1));
        frame();
    };
    // Going round twice tests disabling a fresh option as well as one that was enabled again, so
    // state left over from an earlier change would show.
    for (bool enabled : {false, true, false, true}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        {
            const ContextOpenScope open(get_launcher_context());
            controls->set_enabled(enabled);
        }
        EXPECT_EQ(controls->is_style_enabled("disabled"), !enabled);
        // Disabling removes the option's own cursor value instead of setting another one; an empty
        // string here means no local value.
        EXPECT_EQ(local(controls, uidoc::PropertyId::Cursor), enabled ? "pointer" : "");

        {
            const ContextOpenScope open(get_launcher_context());
            // Every pass starts the key press from the first option. One step down then reaches
            // Controls, or Settings at index 2 when Controls is passed over.
            options[0]->focus();
        }
        queue_event(key_down(SDL_SCANCODE_DOWN));
        frame();
        EXPECT_EQ(focused(), enabled ? controls : options[2]);

        hover_over(true);
        EXPECT_EQ(controls->is_style_enabled("hover"), enabled);
        hover_over(false);

        // A marker value: an enabled option's click must overwrite it with the column's mod game
        // id, while a disabled one must leave it alone.
        update_game_mod_id("other");
        click(controls);
        EXPECT_EQ(is_context_shown(config::get_context()), enabled);
        EXPECT_EQ(get_game_mod_id(), enabled ? launcher_mod_game : "other");
        if (enabled) {
            // The click opened the configuration modal in place of the launcher. Hiding it and
            // running a frame gives the keys and the pointer back to the launcher for the next
            // pass.
            hide_all_contexts();
            frame();
        }
    }
}

TEST_F(LauncherMenu, TheTabOptionsStoreTheModGameIdAndOpenTheirTab) {
    start_launcher();
    struct Case {
        size_t option;
        const char* tab;
        int tab_index;  // the registry's order: game, general, controls, mods
    };
    // Settings begins at the first tab, not at "general".
    for (const Case& c : {Case{1, "controls", 2}, Case{2, "game", 0}, Case{3, "mods", 3}}) {
        // Resets the id before each click, so a value stored by the previous option cannot make
        // the check pass.
        update_game_mod_id("other");
        click(menu->get_game_options_menu()->get_options()[c.option]);
        EXPECT_EQ(get_game_mod_id(), launcher_mod_game) << c.tab;
        EXPECT_TRUE(is_context_shown(config::get_context())) << c.tab;
        EXPECT_FALSE(is_context_shown(get_launcher_context())) << c.tab;
        EXPECT_EQ(config::get_modal()->get_tab_set()->get_active_index(), c.tab_index) << c.tab;
        // No frame is needed before the next click, because click() hands the event straight to
        // the element whether or not the launcher is shown.
        hide_all_contexts();
    }
    // Exit only raises a flag and returns, which is why the test can go on to read it.
    click(menu->get_game_options_menu()->get_options()[4]);
    EXPECT_TRUE(recomp::exit_flag().load()) << "Exit";
}

// Needs no UI, as the message is made from the code, the path and the game's name alone. Codes 1
// and 2 also look at the file to choose between texts; 3, 5 and 6 give theirs even for a missing
// path, and codes without a message give an empty string.
TEST(CartridgeMessages, EachRefusalSaysWhatIsWrongWithTheFile) {
    ::test::TempFolder folder;
    ::test::write_text(folder / "empty.z64", "");
    ::test::write_text(folder / "some.z64", "x");
    // Past the largest cartridge by a byte; sparse, so it takes no disk.
    ::test::write_text(folder / "large.z64", "");
    std::filesystem::resize_file(folder / "large.z64", recomp::max_rom_file_size + 1);
    const std::filesystem::path missing = folder / "missing.z64";
    const struct {
        std::uint32_t code;
        std::filesystem::path path;
        std::string text;
    } cases[] = {
        {0, missing, ""},
        {1, missing, "There is no file at this path."},
        {1, folder.path(), "This is a folder, not a ROM file."},
        {1, folder / "empty.z64", "This file is empty."},
        {1, folder / "some.z64", "This file cannot be read (look at its permissions)."},
        {2, folder / "some.z64", "This is not an N64 ROM: it does not start with a ROM header in any byte order."},
        {2, folder / "large.z64", "This file is larger than any N64 ROM."},
        {3, missing, "This is an N64 ROM of another game, not Fennik."},
        {4, missing, ""},  // never produced
        {5, missing, "This is Fennik, but neither the US (NTSC-U) release nor a hack of it that keeps the game's code."},
        {6, missing, "This ROM could not be kept in the data folder."},
        {7, missing, ""},
        {0xFFFFFFFF, missing, ""},
    };
    // The code and path are added to a failure because many rows share a code and only the path
    // tells them apart.
    for (const auto& c : cases) {
        EXPECT_EQ(cartridge_refusal_message(c.code, c.path, "Fennik"), c.text) << c.code << " " << c.path;
    }
}

TEST_F(LauncherMenu, TheChooserExplainsRefusalsAndTurnsAGoodFileIntoStartGame) {
    start_launcher();
    GameOption* start = menu->get_game_options_menu()->get_start_option();
    ::test::write_text(data / "junk.bin", "not a cartridge at all, not even close");
    // Has the same valid first four bytes as the good image but another name at 0x20, so it passes
    // as an N64 ROM and is refused as another game.
    std::vector<std::uint8_t> other = launcher_cartridge("ANOTHER");
    ::test::write_text(data / "other.z64", std::string(other.begin(), other.end()));
    struct Case {
        const char* reply;
        int status;
        std::string printed;
    };
    const Case cases[] = {
        {"", 1, ""},  // cancelled
        {"junk.bin", 0,
         "[ERROR] This is not an N64 ROM: it does not start with a ROM header in any byte order.\n"},
        {"other.z64", 0, "[ERROR] This is an N64 ROM of another game, not Synthetic.\n"},
        {"missing.z64", 0, "[ERROR] There is no file at this path.\n"},
    };
    for (const Case& c : cases) {
        // A cancelled dialog must reply with nothing at all; joining the empty name to the folder
        // would give the folder's path instead.
        const std::string reply = *c.reply ? (data / c.reply).string() : "";
        picker.script(platform::FileDialogTool::zenity, reply, c.status);
        // click() also finishes the closed dialog before it returns, so the refusal is printed
        // while the capture is still running.
        EXPECT_EQ(printed([&] { click(start); }), c.printed) << c.reply;
        EXPECT_EQ(text_of(start->get_label()), "Load ROM") << c.reply;
        // The window shows the printed line without its 8 character "[ERROR] " prefix and its
        // newline, 9 characters in all. "[ERROR] There is no file at this path." with its newline
        // has 39, which leaves 30. Reading the message also dismisses it, so the next case begins
        // with none.
        EXPECT_EQ(window_message(), c.printed.empty() ? "" : c.printed.substr(8, c.printed.size() - 9)) << c.reply;
    }

    // No picker installed: the box says what to install and what to do
    // instead, and the option stays as it was.
    platform::set_file_dialog_program({}, platform::FileDialogTool::zenity);
    platform::set_file_dialog_search_path("");
    EXPECT_EQ(printed([&] { click(start); }),
              "[ERROR] No file picker could be opened: install zenity or kdialog (on Debian: sudo apt install "
              "zenity). Without one, start the program once with --rom <path of the ROM file>: the ROM is kept for "
              "later starts.\n");
    EXPECT_EQ(text_of(start->get_label()), "Load ROM");
    // Shown in the window's own modal: the dialog program it would need is
    // the one that is missing.
    EXPECT_EQ(window_message().rfind("No file picker could be opened", 0), 0u);
    // Lifts the override set above before the scripted picker is used again.
    platform::set_file_dialog_search_path(std::nullopt);

    // Puts the good pick.z64 in the data folder for the picker to return. The ROM is stored by
    // this too, but the option built earlier still opens the chooser, as the count of runs below
    // shows.
    store_cartridge();
    picker.script(platform::FileDialogTool::zenity, (data / "pick.z64").string(), 0);
    EXPECT_EQ(printed([&] { click(start); }), "");
    EXPECT_EQ(text_of(start->get_label()), "Start Game");
    EXPECT_EQ(recomp::get_current_game_id(), "") << "accepting a file does not start the game";
    // Four cases and the accepted file make five; the attempt without a picker ran none.
    EXPECT_EQ(picker.runs(), 5);
}

// The host's selector decides for the store and adds its sentence: after
// a refusal's message, or alone once a file is accepted.
TEST_F(LauncherMenu, TheChooserShowsTheSelectorsSentence) {
    std::vector<std::pair<std::filesystem::path, std::string>> asked;
    set_cartridge_selector([&asked](const std::filesystem::path& file, const std::string& game_id) {
        asked.emplace_back(file, game_id);
        // The request is recorded first, so the size is 1 on the first click, which is refused
        // with code 5, and 2 on the second, which is accepted with code 0.
        return asked.size() == 1 ? CartridgeChoice{5, "Its code differs."} : CartridgeChoice{0, "Accepted as such."};
    });
    start_launcher();
    GameOption* start = menu->get_game_options_menu()->get_start_option();
    // Nothing writes this file in the test: the selector's answer alone decides, and it does not
    // open the path.
    const std::filesystem::path file = data / "pick.z64";
    // Scripted once for both clicks, so the same file is refused and then accepted.
    picker.script(platform::FileDialogTool::zenity, file.string(), 0);
    EXPECT_EQ(printed([&] { click(start); }),
              "[ERROR] This is Synthetic, but neither the US (NTSC-U) release nor a hack of it that keeps the game's "
              "code. Its code differs.\n");
    EXPECT_EQ(window_message(), "This is Synthetic, but neither the US (NTSC-U) release nor a hack of it that keeps "
                                "the game's code. Its code differs.");
    EXPECT_EQ(text_of(start->get_label()), "Load ROM");
    // The note goes to the window; the terminal's line is the selector's.
    EXPECT_EQ(printed([&] { click(start); }), "");
    EXPECT_EQ(window_message(), "Accepted as such.");
    EXPECT_EQ(text_of(start->get_label()), "Start Game");
    // The selector holds a reference to the local list and is set outside the fixture, so it must
    // be removed before the test ends. An ASSERT added above would return early and skip this.
    set_cartridge_selector(nullptr);
    // The exact list shows that the selector is asked once per click, with the full path and the
    // game id rather than the mod game id.
    EXPECT_EQ(asked, (std::vector<std::pair<std::filesystem::path, std::string>>{{file, launcher_game}, {file, launcher_game}}));
}

} // namespace
} // namespace hostui::test
