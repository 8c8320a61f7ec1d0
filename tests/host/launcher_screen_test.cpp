// The launcher screen the host builds on the UI's launcher: the poster's
// layouts and intro, the six picture buttons, their pictures and their
// reveal, run by the UI frame with the manual clock.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <fstream>
#include <sstream>

#include "../../host/settings/src/mirrors.h"
#include "host/cartridge_choice.h"
#include "host/hooks/ready_flags.h"
#include "host/launcher_screen.h"
#include "host/poster.h"
#include "hostui/ui_state_fixture.h"
#include "hostui/widget_fixture.h"
#include "menus/config_modal.h"
#include "menus/config_registry.h"
#include "menus/launcher_menu.h"
#include "menus/standard_tabs.h"
#include "recomp/app_folders.h"
#include "recomp/game.h"
#include "recomp/rom_store.h"
#include "support/temp_folder.h"

namespace launcher_screen_test {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// PNG bytes as far as the launcher reads them: the signature and a header
// whose height is `height`.
Bytes png_header(uint32_t height, size_t size = 32) {
    // The signature copied in below is 16 bytes long and is copied whole, so `size` must be at
    // least 16; everything after it stays zero.
    Bytes bytes(size, 0);
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    std::copy(std::begin(signature), std::end(signature), bytes.begin());
    // The height is a big-endian word at bytes 20 to 23: 0x01020304 is stored as 01 02 03 04. The
    // bound on `size` lets a caller ask for a header cut inside that word; with 23 bytes its last
    // byte is left out.
    for (int i = 0; i < 4 && 20 + i < int(size); i++) bytes[20 + i] = uint8_t(height >> (24 - 8 * i));
    return bytes;
}

// A real picture, so that the UI loads it quietly.
Bytes png(int height) {
    // Two pixels wide with four bytes each, so a height of 80 takes 640 bytes. The alpha byte is
    // 0x80 as well, which makes the picture half transparent but nowhere clear.
    const std::vector<uint8_t> pixels(size_t(2 * height * 4), 0x80);
    Bytes file;
    // The writer hands its output to the callback, which appends to the vector passed as context,
    // so the result is right however many pieces the output comes in. The last argument is the row
    // stride, 8 bytes.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<Bytes*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &file, 2, height, 4, pixels.data(), 2 * 4);
    return file;
}

// Missing parent folders are made first, so a test can write a stored ROM or a picture without
// preparing its folder. The string is built from a range, so zero bytes are kept.
void write_bytes(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    test::write_text(path, std::string(bytes.begin(), bytes.end()));
}

// The launcher screen, the poster, the game registry, the config tabs and the settings mirror are
// process-wide state, so the fixture clears them on both sides of a test. A test that needs
// another game, layout or environment must set it up before it calls start_screen().
class LauncherScreen : public hostui::test::UiStateTest {
protected:
    void SetUp() override {
        UiStateTest::SetUp();
        // A skip in the base's SetUp() returns from that function alone, so this one has to stop
        // by itself.
        if (IsSkipped()) return;
        recomp::testing::clear_game_registry();
        recomp::set_app_folder_path(data.path());
        recomp::GameEntry entry;
        entry.display_name = "Fennik";
        entry.game_id = "fennik.test";
        entry.mod_game_id = "fennik";
        recomp::register_game(entry);
        hostui::config::clear_registry();
        // The order of registration gives the tab indices: General 0, Controls 1, Mods 2. The
        // poster change test relies on Controls being 1.
        hostui::config::create_general_tab({}, "General");
        const auto empty_page = [](hostui::ContextId, hostui::Element*) {};
        hostui::config::register_tab("Controls", "controls", empty_page);
        hostui::config::register_tab("Mods", "mods", empty_page);
        hostui::config::finalize();
        hostui::config::install_config_modal_links();
        hostui::forget_launcher();
        fennik::forget_launcher_screen();
        fennik::clear_ready_flags();
        fennik::settings::mirror::launcher_poster.reset();
        // The lit picture is 80 pixels high and the unlit one 60, so a test can tell from the laid
        // out height which of the two it has.
        for (const char* id : fennik::launcher_picture_ids) {
            write_bytes(fs::path("assets/menu") / (std::string(id) + "_on.png"), png(80));
            write_bytes(fs::path("assets/menu") / (std::string(id) + "_off.png"), png(60));
        }
        // One piece that flies in: the intro lasts 0.05 + 0.55 s.
        write_layout("poster_a", "16 9\nsky.png 0 0 16 9 base\nrock.png 0 0 4 3 rock\n");
        // Both installs come before any test starts the UI, because starting it is what builds the
        // launcher.
        fennik::install_launcher();
        hostui::install_launcher_links();
    }
    // GoogleTest calls this even when SetUp() skipped, so each call here must also do no harm when
    // nothing was set up. The launcher's state is dropped while the UI still stands; the base
    // takes that down afterwards.
    void TearDown() override {
        // The environment belongs to the whole process: a value set by one test would otherwise
        // open the settings in the next.
        unsetenv("FENNIK_TEST_SETTINGS");
        fennik::forget_launcher_screen();
        hostui::forget_launcher();
        hostui::config::clear_registry();
        fennik::settings::mirror::launcher_poster.reset();
        UiStateTest::TearDown();
        recomp::testing::clear_game_registry();
    }

    // The text's first line is the canvas width and height; each further line is a picture file,
    // its x, y, width and height on that canvas, and its role. All eight pictures are written
    // whatever the text names, so a record loses its picture only if it names another file, as
    // "missing.png" does.
    static void write_layout(const std::string& layout, const std::string& text) {
        for (const char* file : {"sky.png", "rock.png", "a.png", "b.png", "c.png", "d.png", "e.png", "logo.png"}) {
            write_bytes(fs::path("assets") / layout / file, png(9));
        }
        test::write_text(fs::path("assets") / layout / "layout.txt", text);
    }
    // Starts the UI, which builds the launcher and runs its first update.
    void start_screen() {
        start();
        // No time passes before this frame, so the first update sees the manual clock where the
        // start left it.
        frame();
    }
    // One frame `ms` after the last.
    void frame_after(int ms) {
        // The clock moves before the frame runs, so that frame already sees the new time.
        // Successive calls add up: 600 and then 350 put the second frame at 950 ms.
        advance(ms);
        frame();
    }
    static float opacity(const hostui::Element* element) {
        // Only a value set on the element itself counts. Without one the result is -1, which no
        // expected opacity equals, so an element that was never styled cannot pass for a clear or
        // an opaque one.
        const uidoc::Property* value = element->get_base()->local_property(uidoc::PropertyId::Opacity);
        return value != nullptr ? value->get_float() : -1;
    }
    // The element's transform primitive of one kind; kind-less (values 0,
    // unit None) when it holds none.
    static uidoc::TransformPrimitive transform(const hostui::Element* element, uidoc::TransformPrimitive::Kind kind) {
        if (const uidoc::TransformPtr held = element->get_transform()) {
            for (const uidoc::TransformPrimitive& primitive : held->primitives) {
                if (primitive.kind == kind) return primitive;
            }
        }
        return {kind, {0, 0}, {uidoc::Unit::None, uidoc::Unit::None}};
    }
    // The values come in the order of the buttons on screen, so front() is the first to slide in
    // and back() the last.
    std::vector<float> button_opacities() {
        std::vector<float> values;
        for (const fennik::LauncherPicture& entry : fennik::launcher_screen().pictures) {
            values.push_back(opacity(entry.option));
        }
        return values;
    }
    // True needs all of the buttons enabled; false says only that at least one is not.
    bool buttons_enabled() {
        for (const fennik::LauncherPicture& entry : fennik::launcher_screen().pictures) {
            if (!entry.option->is_enabled()) return false;
        }
        return true;
    }
    std::string printed(const std::function<void()>& action) {
        // The action changes elements outside the UI's own frame, so the launcher's context is
        // held open while it runs. Some callers ignore the returned text and use this for the open
        // context and to keep the test's output quiet.
        const hostui::ContextOpenScope open(hostui::get_launcher_context());
        testing::internal::CaptureStdout();
        action();
        return testing::internal::GetCapturedStdout();
    }

    // A member rather than a local of SetUp(), because the app folder path points into it until
    // the test is over.
    test::TempFolder data;
};

// The check this fixture's game is given: it passes exactly {1, 2, 3, 4}.
void register_checked_game() {
    // SetUp() has already registered a game under the same id without a check, so that one must go
    // first. Tests call this before they check the stored ROMs and start the screen.
    recomp::testing::clear_game_registry();
    recomp::GameEntry entry;
    entry.display_name = "Fennik";
    entry.game_id = "fennik.test";
    entry.mod_game_id = "fennik";
    entry.rom_check = [](std::span<const uint8_t> image) { return Bytes(image.begin(), image.end()) == Bytes{1, 2, 3, 4}; };
    recomp::register_game(entry);
}

// Two of the six buttons depend on the stored ROM. Without a valid one the first is "load_rom" and
// the fifth "change_rom"; the next test has a valid one and gets "start_game" and "rom_modified".
TEST_F(LauncherScreen, AStoredFileThatFailsTheCheckShowsLoadRomAndNoLabel) {
    register_checked_game();
    write_bytes(recomp::stored_rom_path("fennik.test"), {9, 9, 9, 9});
    // The check runs before the screen is built, so the first set of buttons already reflects its
    // result.
    recomp::check_all_stored_roms();
    start_screen();
    std::vector<std::string> ids;
    for (const fennik::LauncherPicture& entry : fennik::launcher_screen().pictures) ids.push_back(entry.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"load_rom", "controls", "settings", "mods", "change_rom", "exit"}));
    EXPECT_EQ(hostui::get_launcher_menu()->get_game_options_menu()->get_start_option()->get_title(), "Load ROM");
}

TEST_F(LauncherScreen, SixPictureButtonsAndTheReadyFlags) {
    register_checked_game();
    write_bytes(recomp::stored_rom_path("fennik.test"), {1, 2, 3, 4});
    recomp::check_all_stored_roms();
    start_screen();
    EXPECT_TRUE(fennik::fps_overlay_ready() && fennik::photo_mode_ready() && fennik::aiming_ready() &&
                fennik::hud_overlays_ready());
    const fennik::LauncherScreen& screen = fennik::launcher_screen();
    std::vector<std::string> ids;
    for (const fennik::LauncherPicture& entry : screen.pictures) ids.push_back(entry.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"start_game", "controls", "settings", "mods", "rom_modified", "exit"}));
    EXPECT_EQ(hostui::get_launcher_menu()->get_title(), nullptr);
    // This refers into the screen's own list, so it is read only before the later frame that
    // changes the first entry.
    const fennik::LauncherPicture& first = screen.pictures[0];
    EXPECT_EQ(*first.on_image->get_base()->attribute("src"), "?/fennik/menu_start_game_on");
    EXPECT_EQ(hostui::test::dp(first.on_image, uidoc::PropertyId::Height), 60.0f) << "0.75 of 80 pixels";
    EXPECT_EQ(hostui::test::dp(first.off_image, uidoc::PropertyId::Height), 45.0f);
    EXPECT_FALSE(buttons_enabled()) << "held back until the reveal";

    // The file goes while the launcher is up: the next frame has to notice it and swap the first
    // button. `screen` is a reference, so it shows the new state without being fetched again.
    fs::remove(recomp::stored_rom_path("fennik.test"));
    frame_after(10);
    EXPECT_EQ(screen.pictures[0].id, "load_rom");
}

// With the build's own pictures, the six buttons stand apart once in place:
// each pill (the picture's rows that are not clear) ends above the next.
TEST_F(LauncherScreen, TheButtonPillsDoNotRunIntoEachOther) {
    const fs::path menu = fs::path(FENNIK_ASSETS_DIR) / "menu";
    if (!fs::exists(menu / "exit_off.png")) GTEST_SKIP() << "the build's assets are missing";
    for (const char* id : fennik::launcher_picture_ids) {
        for (const char* state : {"_on.png", "_off.png"}) {
            // SetUp() has put small pictures under the same names, so the copy has to overwrite,
            // and it has to happen before the UI starts.
            fs::copy_file(menu / (std::string(id) + state), fs::path("assets/menu") / (std::string(id) + state),
                          fs::copy_options::overwrite_existing);
        }
    }
    start_screen();
    // 600 ms ends the intro of the one-piece layout, and 900 ms more is past the 0.8 s the reveal
    // takes. The 10 ms frame after the check lets the boxes be read after a whole frame with the
    // reveal already over.
    frame_after(600);
    frame_after(900);
    ASSERT_TRUE(fennik::launcher_screen().reveal_done);
    frame_after(10);
    // Starting at -1 makes the first comparison ask for a top of at least 0, so the first pill
    // must not begin above the window.
    float previous_bottom = -1;
    for (const fennik::LauncherPicture& entry : fennik::launcher_screen().pictures) {
        SCOPED_TRACE(entry.id);
        // The clear rows above and below the pill in the picture file.
        int width = 0, height = 0, channels = 0;
        // Four channels are forced whatever the file holds, so the alpha is at offset 3 of every
        // pixel.
        stbi_uc* pixels = stbi_load((menu / (entry.id + "_off.png")).c_str(), &width, &height, &channels, 4);
        ASSERT_NE(pixels, nullptr);
        int first = height, last = -1;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                if (pixels[(size_t(y) * width + x) * 4 + 3] != 0) {
                    first = std::min(first, y);
                    last = y;
                }
            }
        }
        stbi_image_free(pixels);
        const uidoc::Box box = entry.off_image->get_base()->box();
        ASSERT_GT(box.height, 0);
        // Picture rows are scaled to the laid out box. With 60 rows, the pill on rows 6 to 53 and
        // a box 45 high, the pill runs from 4.5 to 40.5 below the box's top. The bottom uses last
        // + 1 because the pill ends at the lower edge of its last row.
        const float top = box.top + box.height * float(first) / float(height);
        const float bottom = box.top + box.height * float(last + 1) / float(height);
        EXPECT_GE(top, previous_bottom + 1) << "its pill starts under the one before, with room between";
        previous_bottom = bottom;
    }
}

TEST_F(LauncherScreen, TheButtonsSlideInAfterTheIntro) {
    start_screen();  // the intro starts at 0
    frame_after(600);  // and ends here: the reveal measures from now
    EXPECT_TRUE(fennik::poster_state().intro_done);
    EXPECT_EQ(fennik::poster_state().intro_finish_ns, 600'000'000);
    EXPECT_EQ(button_opacities(), std::vector<float>(6, 0.0f));

    // 0.35 s into the reveal the last button is exactly at its start, so its opacity is still 0
    // and its offset the full 80 dp, while the first is almost in place.
    frame_after(350);
    EXPECT_EQ(button_opacities().back(), 0.0f) << "the last button starts 0.35 s after the intro";
    EXPECT_GT(button_opacities().front(), 0.9f);
    // Each slides in from 80 dp to the right as it fades in.
    using Kind = uidoc::TransformPrimitive::Kind;
    const uidoc::TransformPrimitive last = transform(fennik::launcher_screen().pictures.back().option, Kind::Translate);
    EXPECT_EQ(last.values[0], 80.0f);
    EXPECT_EQ(last.values[1], 0.0f);
    EXPECT_EQ(last.units[0], uidoc::Unit::Dp);
    // A cubic ease-out over 0.45 s, with no delay for the first button. At 0.35 s the progress is
    // 0.778, which gives 1 - 0.222^3 = 0.989, so about 0.9 dp of the 80 are left.
    const float first_in = 1 - std::pow(1 - 0.35f / 0.45f, 3.0f);
    const uidoc::TransformPrimitive first = transform(fennik::launcher_screen().pictures.front().option, Kind::Translate);
    EXPECT_FLOAT_EQ(first.values[0], (1 - first_in) * 80);
    EXPECT_FLOAT_EQ(button_opacities().front(), first_in);
    // Now 0.45 s into the reveal: the last button has run for 0.1 s of its 0.45 s, so it is part
    // way in. The 350 ms below bring it to 0.35 + 0.45 = 0.8 s, its end.
    frame_after(100);
    EXPECT_GT(button_opacities().back(), 0.0f);
    EXPECT_LT(button_opacities().back(), 1.0f);
    EXPECT_FALSE(fennik::launcher_screen().reveal_done);
    frame_after(350);
    EXPECT_EQ(button_opacities(), std::vector<float>(6, 1.0f)) << "in place 0.8 s after the intro";
    EXPECT_TRUE(fennik::launcher_screen().reveal_done);
    EXPECT_TRUE(buttons_enabled());
}

TEST_F(LauncherScreen, AKeyDuringTheIntroSkipsPosterThenReveal) {
    start_screen();
    frame_after(100);
    EXPECT_FALSE(fennik::poster_state().intro_done);
    SDL_Event key = key_down(SDL_SCANCODE_A);
    // The key only waits in SDL's queue here; the next frame takes it out. The clock is then at
    // 110 ms, well short of the intro's 600 ms, so the key alone can have ended it.
    SDL_PushEvent(&key);
    frame_after(10);
    EXPECT_TRUE(fennik::poster_state().intro_done) << "the poster completes at the next update";
    EXPECT_EQ(opacity(fennik::poster_state().pieces[0].image), 1.0f);
    EXPECT_FALSE(fennik::launcher_screen().reveal_done);
    // At 120 ms the reveal could not have finished by time, so this shows that it was skipped too,
    // one update after the poster.
    frame_after(10);
    EXPECT_TRUE(fennik::launcher_screen().reveal_done) << "the reveal at the one after";
    EXPECT_EQ(button_opacities(), std::vector<float>(6, 1.0f));
}

TEST_F(LauncherScreen, APosterChangeAfterTheRevealReplaysTheIntroOnly) {
    // The settings value 2 stands for poster_c. This layout has no base, so pieces[0] is the rock
    // and pieces[1] the logo.
    write_layout("poster_c", "16 9\nrock.png 8 4 2 2 rock\nlogo.png 4 2 8 4 logo\n");
    // Set before the UI starts, so that the launcher finds it when it comes up; TearDown() removes
    // it.
    setenv("FENNIK_TEST_SETTINGS", "controls", 1);
    start_screen();
    frame_after(600);
    frame_after(800);
    ASSERT_TRUE(fennik::launcher_screen().reveal_done);
    EXPECT_TRUE(hostui::is_context_shown(hostui::config::get_context())) << "FENNIK_TEST_SETTINGS";
    EXPECT_EQ(hostui::config::get_modal()->get_tab_set()->get_active_index(), 1) << "the controls tab";
    hostui::hide_all_contexts();

    // The test changes only the mirrored setting. The frame that follows has to see the new value
    // and switch the poster, as it would after a change in the settings menu.
    fennik::settings::mirror::launcher_poster.store(2);
    frame_after(10);
    EXPECT_EQ(fennik::poster_state().last_index, 2);
    EXPECT_FALSE(fennik::poster_state().intro_done);
    frame_after(100);
    EXPECT_EQ(button_opacities(), std::vector<float>(6, 1.0f)) << "the buttons stay";
    EXPECT_TRUE(buttons_enabled());
    EXPECT_LT(opacity(fennik::poster_state().pieces[1].image), 1.0f) << "the logo runs its intro again";
}

TEST_F(LauncherScreen, PngHeightReadsTheHeaderWord) {
    // 24 bytes is the shortest input that holds the whole height word; 23 bytes or none give 0.
    // The second value has four different bytes, so a wrong byte order would show, and it is even,
    // so a float holds it exactly although it is above 2^24.
    EXPECT_EQ(fennik::png_height(png_header(90, 24)), 90.0f);
    EXPECT_EQ(fennik::png_height(png_header(0x01020304, 24)), float(0x01020304));
    EXPECT_EQ(fennik::png_height(png_header(90, 23)), 0.0f);
    EXPECT_EQ(fennik::png_height({}), 0.0f);
}

using LauncherPoster = LauncherScreen;

TEST_F(LauncherPoster, UnreadableLayoutsPrintOneLine) {
    start_screen();
    const std::pair<const char*, const char*> rows[] = {
        {"zero width", "0 9\nsky.png 0 0 16 9 base\n"},
        {"negative height", "16 -2\n"},
        {"not numbers", "wide tall\n"},
        {"missing", nullptr},
    };
    for (const auto& [what, text] : rows) {
        // The folder is removed for each row, so that a row without text really finds no layout
        // and not the one before. The first row has a sound record under its zero width, so the
        // canvas alone must be enough to refuse the layout.
        fs::remove_all("assets/poster_b");
        if (text != nullptr) write_layout("poster_b", text);
        // Choice 1 is poster_b. The whole output is compared, so a second line would fail as well
        // as a missing one.
        EXPECT_EQ(printed([] { fennik::show_poster(1); }), "[frontend] no poster layout\n") << what;
        EXPECT_TRUE(fennik::poster_state().layer->get_children().empty()) << what;
    }
}

TEST_F(LauncherPoster, PiecesLogoAndShadeTakeTheirDelaysAndOffsets) {
    start_screen();
    write_layout("poster_b",
                 "100 50\n"
                 "sky.png 0 0 100 50 base\n"
                 "a.png 45 20 10 10 a\n"  // centred: no offset
                 "b.png 80 20 20 10 b\n"  // right edge: straight out to the right
                 "missing.png 0 0 5 5 gone\n"
                 "c.png 0 0 10 10 c\n"   // a corner: t -0.45, u -0.4, m their length
                 "d.png 0 40 10 10 d\n"
                 "e.png 46 21 10 10 e\n"  // just off the centre: t 0.01, u 0.02, m the floor 0.05
                 "logo.png 30 10 40 30 logo\nsky.png 0 0 100 50 shade\n");
    printed([] { fennik::show_poster(1); });
    const std::vector<fennik::PosterPiece>& pieces = fennik::poster_state().pieces;
    // Nine records are written. The base is drawn but is not a piece that moves, and the record
    // without a picture is dropped without leaving a gap, so a, b, c, d and e have the indices 0
    // to 4.
    ASSERT_EQ(pieces.size(), 7u) << "five pieces, the logo and the shade; no base, nothing missing";
    EXPECT_EQ(pieces[0].dx, 0.0f);
    EXPECT_EQ(pieces[0].dy, 0.0f);
    // The offset is 0.45 times the piece's direction from the canvas centre. The centre of b is at
    // 90, 25 on a 100 x 50 canvas: t is 40 / 100 = 0.4 and u is 0, so dx is 0.45 * 0.4 / 0.4 =
    // 0.45.
    EXPECT_NEAR(pieces[1].dx, 0.45f, 1e-6);
    EXPECT_NEAR(pieces[1].dy, 0.0f, 1e-6);
    // Off both axes the offset is divided by its length, not by a sum or the
    // larger part; near the centre by the floor, so it still moves a little.
    EXPECT_NEAR(pieces[2].dx, -0.45 * 0.45 / std::sqrt(0.3625), 1e-5);
    EXPECT_NEAR(pieces[2].dy, -0.45 * 0.4 / std::sqrt(0.3625), 1e-5);
    // The centre of e is at 51, 26, a length of about 0.022, so the floor of 0.05 divides instead:
    // 0.45 * 0.01 / 0.05 = 0.09 and 0.45 * 0.02 / 0.05 = 0.18.
    EXPECT_NEAR(pieces[4].dx, 0.09f, 1e-5);
    EXPECT_NEAR(pieces[4].dy, 0.18f, 1e-5);
    // The delays run 0.05, 0.12, 0.19, 0.26, 0.33. The dropped record sits between b and c and
    // takes no step of 0.07. The logo and the shade share 0.68, which is 0.35 after the last
    // piece.
    for (size_t k = 0; k < 5; k++) EXPECT_NEAR(pieces[k].delay, 0.05f + 0.07f * k, 1e-6) << k;
    EXPECT_TRUE(pieces[5].logo);
    EXPECT_TRUE(pieces[6].shade);
    EXPECT_NEAR(pieces[5].delay, 0.68f, 1e-6);
    EXPECT_NEAR(pieces[6].delay, 0.68f, 1e-6);
    EXPECT_FALSE(fennik::poster_state().intro_done);
}

// One step of the intro part way through each role's curve, at a time where
// the logo's curve comes out otherwise when its factors are taken before its
// powers: every property as the curves give it, the powers first.
TEST_F(LauncherPoster, EachRoleMovesByItsCurvePartWayThroughTheIntro) {
    start_screen();
    write_layout("poster_b",
                 "100 50\n"
                 "sky.png 0 0 100 50 base\n"
                 "c.png 0 0 10 10 c\n"
                 "logo.png 30 10 40 30 logo\n"
                 "sky.png 0 0 100 50 shade\n");
    printed([] { fennik::show_poster(1); });
    const std::vector<fennik::PosterPiece>& pieces = fennik::poster_state().pieces;
    ASSERT_EQ(pieces.size(), 3u);
    const fennik::PosterPiece& piece = pieces[0];
    const fennik::PosterPiece& logo = pieces[1];
    const fennik::PosterPiece& shade = pieces[2];
    ASSERT_TRUE(logo.logo && shade.shade);

    // The first call at this time starts the intro, and the second is 0.485 s later. A start far
    // from zero shows that time is counted from the first call: counted from 0, every curve would
    // already be at its end.
    const int64_t start = 5'000'000'000;
    {
        const hostui::ContextOpenScope open(hostui::get_launcher_context());
        EXPECT_FALSE(fennik::advance_poster_intro(start, false));
        EXPECT_FALSE(fennik::advance_poster_intro(start + 485'000'000, false));
    }
    const float elapsed = 0.485f;
    // The share of a piece's own run that has passed, held at 0 before its delay and at 1 after
    // its end. For the first piece it is (0.485 - 0.05) / 0.55 = 0.79.
    const auto progress = [&](const fennik::PosterPiece& p, float length) {
        return std::clamp((elapsed - p.delay) / length, 0.0f, 1.0f);
    };
    const auto cube = [](float v) { return v * v * v; };
    const float p_piece = progress(piece, 0.55f), p_logo = progress(logo, 0.85f), p_shade = progress(shade, 0.55f);
    // These guard the test itself: with a progress of 0 or 1 the curves would be at an end, where
    // different formulas can agree.
    ASSERT_GT(p_piece, 0.5f);
    ASSERT_LT(p_piece, 1.0f);
    ASSERT_GT(p_logo, 0.05f);

    using Kind = uidoc::TransformPrimitive::Kind;
    // The shade fades in.
    EXPECT_EQ(opacity(shade.image), p_shade);
    // The logo pops in: 1 + 2.7(p-1)^3 + 1.7(p-1)^2, each power before its factor.
    const float t = p_logo - 1;
    // What is left of the logo's movement. At progress 0, t is -1 and l is 1, giving scale 1.9 and
    // -10 of rotation; at progress 1 both reach rest. The comparisons below are exact, so the
    // order of the float operations here matters, down to the last bit.
    const float l = 1 - (1 + 2.7f * cube(t) + 1.7f * (t * t));
    EXPECT_EQ(opacity(logo.image), std::min(2.5f * p_logo, 1.0f));
    const uidoc::TransformPrimitive scale = transform(logo.image, Kind::Scale);
    EXPECT_EQ(scale.values[0], 1 + 0.9f * l);
    EXPECT_EQ(scale.values[1], 1 + 0.9f * l);
    EXPECT_EQ(transform(logo.image, Kind::Rotate).values[0], -10 * l);
    // The piece flies in from its offset, scaled up a little.
    const float h = 1 - (1 - cube(1 - p_piece));
    EXPECT_EQ(opacity(piece.image), std::min(1.6f * p_piece, 1.0f));
    const uidoc::TransformPrimitive moved = transform(piece.image, Kind::Translate);
    EXPECT_EQ(moved.values[0], 100 * piece.dx * h);
    EXPECT_EQ(moved.values[1], 100 * piece.dy * h);
    EXPECT_EQ(moved.units[0], uidoc::Unit::Percent);
    EXPECT_NE(moved.values[0], moved.values[1]) << "dx and dy apart";
    EXPECT_EQ(transform(piece.image, Kind::Scale).values[0], 1 + 0.12f * h);
}

TEST_F(LauncherPoster, ABaseOnlyLayoutIsDoneAtOnceAndTheRevealMeasuresFromZero) {
    // This replaces the poster_a from SetUp(), the layout the launcher opens with. With nothing to
    // animate the finish time stays 0, so a single step of 800 ms covers the whole reveal.
    write_layout("poster_a", "16 9\nsky.png 0 0 16 9 base\n");
    start_screen();
    EXPECT_TRUE(fennik::poster_state().intro_done);
    EXPECT_EQ(fennik::poster_state().intro_finish_ns, 0);
    frame_after(800);
    EXPECT_TRUE(fennik::launcher_screen().reveal_done) << "0.8 s after time 0";
}

TEST_F(LauncherPoster, TheBuildsOwnLayoutsAndPicturesLoad) {
    const char* const layouts[] = {"poster_a", "poster_b", "poster_c", "poster_d", "poster_e",
                                   "poster_f", "poster_g", "poster_h", "poster_i"};
    for (const char* folder : layouts) {
        // The folder is emptied first because fs::copy, with only the recursive option, fails on a
        // file that already exists, and SetUp() has written some here.
        fs::remove_all(fs::path("assets") / folder);
        fs::copy(fs::path(FENNIK_ASSETS_DIR) / folder, fs::path("assets") / folder, fs::copy_options::recursive);
    }
    for (const char* folder : {"poster", "menu"}) {
        fs::remove_all(fs::path("assets") / folder);
        fs::copy(fs::path(FENNIK_ASSETS_DIR) / folder, fs::path("assets") / folder, fs::copy_options::recursive);
    }
    start_screen();
    // Every choice shows a layout of its own with pieces that fly in, then a
    // shade and a logo (the file order puts the logo last, drawn on top).
    for (unsigned choice = 0; choice < 9; choice++) {
        SCOPED_TRACE(layouts[choice]);
        EXPECT_EQ(printed([&] { fennik::show_poster(choice); }), "");
        const std::vector<fennik::PosterPiece>& pieces = fennik::poster_state().pieces;
        ASSERT_GE(pieces.size(), 4u) << "at least two pieces, a shade and a logo over the base";
        EXPECT_TRUE(pieces[pieces.size() - 2].shade);
        EXPECT_TRUE(pieces.back().logo);
        int flying = 0;
        for (const fennik::PosterPiece& piece : pieces) {
            // Adds 1 for each piece that is neither the logo nor the shade.
            flying += !piece.logo && !piece.shade;
        }
        EXPECT_GE(flying, 2);
        // Base, sizer and one image per piece: no record lost its picture.
        const hostui::ContextOpenScope open(hostui::get_launcher_context());
        const uidoc::Element* layer = fennik::poster_state().layer->get_base();
        // The layer holds one wrapper element, and the pictures are children of that. A record
        // whose picture failed to load would make the count too small.
        ASSERT_EQ(layer->child_count(), 1u);
        EXPECT_EQ(layer->child(0)->child_count(), pieces.size() + 2);
    }
    printed([] { fennik::show_poster(0); });
    EXPECT_EQ(fennik::poster_state().pieces.size(), 6u) << "poster_a: four framed pictures, a shade and a logo";
    for (const char* id : fennik::launcher_picture_ids) {
        EXPECT_GT(fennik::launcher_screen().picture_heights[std::string(id) + "_on"], 0.0f) << id;
        EXPECT_GT(fennik::launcher_screen().picture_heights[std::string(id) + "_off"], 0.0f) << id;
    }
}

TEST_F(LauncherPoster, RandomChoicesNeverRepeatTheLastLayout) {
    start_screen();
    // A fixed seed makes the 200 draws the same in each run, so the final check that all nine
    // layouts came up does not depend on luck.
    fennik::seed_poster_random(7);
    std::set<int64_t> seen;
    printed([&] {
        for (int i = 0; i < 200; i++) {
            const int64_t before = fennik::poster_state().last_index;
            // 9 is one past the last layout, 8, and asks for a random one.
            fennik::show_poster(9);
            const int64_t shown = fennik::poster_state().last_index;
            EXPECT_NE(shown, before) << i;
            seen.insert(shown);
            // After draws 0, 50, 100 and 150 the same layout is also shown by its own number, so
            // the next draw must avoid one that was chosen and not drawn.
            if (i % 50 == 0) fennik::show_poster(unsigned(shown));  // a chosen layout counts too
        }
    });
    EXPECT_EQ(seen.size(), 9u);
}

// The pictures the build draws for the posters: each one shows what its
// choice in the settings is called (the layout holds a piece of that
// subject), and its preview in the settings is that very layout, drawn small.
TEST(PosterArt, EachPosterShowsWhatItsChoiceIsCalledAndItsPreviewIsThatPoster) {
    const fs::path assets = FENNIK_ASSETS_DIR;
    if (!fs::exists(assets / "poster_a" / "layout.txt")) GTEST_SKIP() << "the build's assets are missing";
    // The "Launcher Poster" choices 0 to 8 and a piece the poster of each holds.
    const std::pair<const char*, const char*> subjects[] = {
        {"Current", "panel_lanterns"}, {"Old", "fennik"},  {"Prelude", "city_front"},
        {"Lantern", "lantern_m"},      {"Night Sky", "stars"}, {"Stone Gate", "gate"},
        {"Side Show", "tent_big"},     {"Visitor", "visitor"}, {"Stranger", "stranger"},
    };
    struct Picture {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
    };
    // A file that cannot be loaded gives an empty `rgba`, which callers have to check before they
    // index into it.
    const auto load = [](const fs::path& path) {
        Picture picture;
        int channels = 0;
        stbi_uc* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
        if (data != nullptr) {
            picture.rgba.assign(data, data + size_t(picture.width) * picture.height * 4);
            stbi_image_free(data);
        }
        return picture;
    };
    for (int n = 0; n < 9; n++) {
        const std::string layout = fennik::poster_layout_name(n);
        SCOPED_TRACE(subjects[n].first);
        std::ifstream in(assets / layout / "layout.txt");
        float canvas_w = 0, canvas_h = 0;
        ASSERT_TRUE(in >> canvas_w >> canvas_h);
        struct Placed {
            Picture picture;
            float x, y, w, h;
        };
        std::vector<Placed> placed;
        std::vector<std::string> roles;
        std::string file, role;
        float x, y, w, h;
        // The loop ends at the first record that does not read in full, which includes the end of
        // the file. File order is kept in `placed`, as the blending below depends on it.
        while (in >> file >> x >> y >> w >> h >> role) {
            roles.push_back(role);
            placed.push_back({load(assets / layout / file), x, y, w, h});
            ASSERT_FALSE(placed.back().picture.rgba.empty()) << file;
        }
        EXPECT_NE(std::find(roles.begin(), roles.end(), subjects[n].second), roles.end()) << layout;

        // The preview: each of its pixels the layout's pictures sampled where
        // they land, blended in file order over black.
        const Picture preview = load(assets / "menu" / ("poster_preview_" + std::to_string(n) + ".png"));
        // The size checks stop the test here if the preview did not load, before its pixels are
        // indexed.
        ASSERT_EQ(preview.width, 160);
        ASSERT_EQ(preview.height, 90);
        int apart = 0;
        for (int py = 0; py < preview.height; py++) {
            for (int px = 0; px < preview.width; px++) {
                // The centre of the preview pixel in canvas units: on a canvas 16 wide, column 0
                // of 160 is at 0.5 * 16 / 160 = 0.05.
                const float cx = (px + 0.5f) * canvas_w / preview.width, cy = (py + 0.5f) * canvas_h / preview.height;
                float colour[3] = {0, 0, 0};
                for (const Placed& piece : placed) {
                    // The right and bottom edges do not belong to the piece. That keeps the sample
                    // below inside the picture: cx at x + w would give a column equal to its
                    // width.
                    if (cx < piece.x || cy < piece.y || cx >= piece.x + piece.w || cy >= piece.y + piece.h) continue;
                    // The nearest texel, without smoothing. For a piece at x 4 and 8 wide whose
                    // picture has 200 columns, cx = 6 gives column 50.
                    const int sx = int((cx - piece.x) * piece.picture.width / piece.w);
                    const int sy = int((cy - piece.y) * piece.picture.height / piece.h);
                    const uint8_t* texel = &piece.picture.rgba[(size_t(sy) * piece.picture.width + sx) * 4];
                    const float a = texel[3] / 255.0f;
                    // Ordinary "over" blending: a texel with alpha 1 replaces the colour, one with
                    // alpha 0 leaves it, so later records cover earlier ones.
                    for (int c = 0; c < 3; c++) colour[c] = texel[c] * a + colour[c] * (1 - a);
                }
                const uint8_t* shown = &preview.rgba[(size_t(py) * preview.width + px) * 4];
                for (int c = 0; c < 3; c++) {
                    // A difference of up to 2 in a channel is let pass as rounding. The break
                    // counts a pixel once, however many of its channels differ.
                    if (std::abs(int(colour[c]) - int(shown[c])) > 2) {
                        apart++;
                        break;
                    }
                }
            }
        }
        EXPECT_EQ(apart, 0) << "pixels of the preview that are not the poster's";
    }
}

} // namespace launcher_screen_test
