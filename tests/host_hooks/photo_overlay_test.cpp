// Photo mode's overlay in the UI as the renderer runs it, headless, with the
// photo step run on a plain console memory and the single-player profiles'
// bindings set by each case.
#include <SDL2/SDL.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "host/hooks/photo_capture.h"
#include "host/hooks/photo_mode.h"
#include "host/hooks/photo_overlay.h"
#include "host/hooks/ready_flags.h"
#include "host/hooks/save_state_notice.h"
#include "host/hooks/save_states.h"
#include "host/settings/prompt_device.h"
#include "../../host/settings/src/mirrors.h"
#include "hostinput/profiles.h"
#include "hostui/ui_fixture.h"
#include "hostui/ui_state_fixture.h"
#include "hostui/widget_fixture.h"
#include "recomp/app_folders.h"

namespace {

using hostinput::GameInput;
using hostinput::InputType;

// Runs photo mode and its overlay together: game_frame() feeds buttons to the photo step, and
// photo_ui_frame() then brings the overlay up to date. The overlay follows at that second call, so
// the cases press first, run the UI frame and then read photo_overlay_view(). Opening and closing
// go through a made-up P key event. Several legend cases need no frames at all; they bind a few
// inputs and ask photo_legend_text() for the hints of a keyboard or a pad. Photo mode, the device
// in hand and the bindings outlive a case, so SetUp() puts them back to a known start.
class PhotoOverlay : public hostui::test::UiStateTest {
protected:
    void SetUp() override {
        UiStateTest::SetUp();
        // A skip raised in the base set-up returns from that function alone, so it has to be asked
        // for here before the UI is started. TearDown() runs for a skipped case too.
        if (IsSkipped()) return;
        start();
        fennik::reset_photo_mode();
        fennik::reset_photo_capture();
        fennik::reset_prompt_device();
        hostinput::create_sp_profiles();
        // Each input of both profiles is emptied, so a legend holds just what a case binds, next
        // to the hints that come from no binding.
        for (int profile : {hostinput::get_sp_keyboard_profile_index(), hostinput::get_sp_controller_profile_index()}) {
            for (int input = 0; input < hostinput::kGameInputCount; input++) {
                hostinput::clear_input_bindings(profile, static_cast<GameInput>(input));
            }
        }
        fennik::photo_mode_set_ready();
        ram = std::make_unique<uint8_t[]>(ram_size);
        std::fill_n(ram.get(), ram_size, 0);
        // The stack pointer is a sign-extended 32-bit address, as the console's registers hold it.
        // 0x80700000 lies 7 MB into the 8 MB of memory, so the stack offsets read above it stay
        // inside the array.
        ctx.r29 = static_cast<gpr>(static_cast<int32_t>(0x80700000));
        // No camera record: the placement of camera 0 is the main one's.
        fennik::photo_camera_place(ram.get(), &ctx);
    }
    void TearDown() override {
        // The overlay is reset first, while the UI that holds its context still exists; the base
        // takes that down last.
        fennik::reset_photo_overlay();
        fennik::reset_photo_mode();
        fennik::reset_photo_capture();
        fennik::reset_prompt_device();
        fennik::clear_ready_flags();
        UiStateTest::TearDown();
    }

    // The input step comes before the frame, because the frame acts on what it gathered. The
    // console output is captured and dropped, which keeps photo mode's log lines out of the test
    // output.
    void game_frame(uint16_t buttons = 0) {
        float x = 0.0f, y = 0.0f;
        fennik::photo_mode_input(&buttons, &x, &y);
        ::testing::internal::CaptureStdout();
        fennik::photo_mode_frame(ram.get(), &ctx);
        ::testing::internal::GetCapturedStdout();
    }
    // The key event merely asks for the switch; it happens in the game_frame() that follows. That
    // frame passes no buttons, so whatever was held before counts as released.
    void toggle() {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = SDL_SCANCODE_P;
        fennik::photo_sdl_watch(nullptr, &event);
        game_frame();
    }
    // A null id means there is no overlay yet, which counts as not shown and is checked before the
    // UI is asked about it.
    static bool overlay_shown() {
        const hostui::ContextId id = fennik::photo_overlay_context();
        return !id.is_null() && hostui::is_context_shown(id);
    }
    // Slot 0 is an input's first binding and slot 1 its second. The number is read as a scan code
    // for the keyboard and as a button for the pad.
    static void bind(bool keyboard, GameInput input, int32_t scancode_or_button, int slot = 0) {
        const int profile =
            keyboard ? hostinput::get_sp_keyboard_profile_index() : hostinput::get_sp_controller_profile_index();
        hostinput::set_binding(profile, input, slot,
                               {keyboard ? InputType::Keyboard : InputType::ControllerDigital, scancode_or_button});
    }
    static std::string key_text(SDL_Scancode key) { return hostinput::make_keyboard_binding(key).to_string(); }
    // The event's type is enough to tell keyboard from pad; its other fields stay zero.
    static void use_device(uint32_t type) {
        SDL_Event e{};
        e.type = type;
        fennik::prompt_device_event(nullptr, &e);
    }

    static constexpr size_t ram_size = 8u << 20;
    std::unique_ptr<uint8_t[]> ram;
    recomp_context ctx{};
};

TEST_F(PhotoOverlay, TheFirstFrameFillsTheTenPillsAndHighlightsRowZero) {
    fennik::photo_ui_frame();
    EXPECT_FALSE(fennik::photo_overlay_view().built) << "nothing before photo mode opens";
    toggle();
    fennik::photo_ui_frame();
    const fennik::PhotoOverlayView view = fennik::photo_overlay_view();
    ASSERT_TRUE(view.built);
    EXPECT_TRUE(overlay_shown());
    // The overlay only displays: photo mode gets its buttons through photo_mode_input(), so the UI
    // must not capture keys or mouse in its place.
    EXPECT_FALSE(fennik::photo_overlay_context().captures_input());
    EXPECT_FALSE(fennik::photo_overlay_context().captures_mouse());
    EXPECT_EQ(view.highlighted_row, 0);
    EXPECT_EQ(view.texts[0], "Shown");
    EXPECT_EQ(view.texts[6], "Normal");
    EXPECT_EQ(view.texts[8], "None");
    // An empty text would mean a row that the first update did not reach.
    for (const std::string& text : view.texts) EXPECT_FALSE(text.empty());
}

// The selected row's label and pill take the selected colours; the row
// left goes back to the normal ones.
TEST_F(PhotoOverlay, TheSelectedRowAloneWearsTheSelectedColours) {
    using hostui::test::colour_of;
    using hostui::test::describe;
    using uidoc::PropertyId;
    // The four colours that change with the selection: one of the label and three of the pill. An
    // unselected pill has a background of alpha 0, so it is fully transparent and shows just its
    // border and text.
    struct Look {
        hostui::Color label, background, border, text;
    };
    const Look selected{{168, 240, 110, 255}, {76, 180, 40, 255}, {242, 140, 62, 255}, {255, 244, 226, 255}};
    const Look normal{{240, 212, 138, 255}, {0, 0, 0, 0}, {110, 116, 124, 255}, {200, 188, 168, 255}};
    const auto expect_look = [](const fennik::PhotoOverlayView& view, int row, const Look& want) {
        SCOPED_TRACE(row);
        EXPECT_EQ(describe(colour_of(view.labels[row], PropertyId::Color)), describe(want.label));
        EXPECT_EQ(describe(colour_of(view.pills[row], PropertyId::BackgroundColor)), describe(want.background));
        EXPECT_EQ(describe(colour_of(view.pills[row], PropertyId::BorderTopColor)), describe(want.border));
        EXPECT_EQ(describe(colour_of(view.pills[row], PropertyId::Color)), describe(want.text));
    };
    toggle();
    fennik::photo_ui_frame();
    expect_look(fennik::photo_overlay_view(), 0, selected);
    expect_look(fennik::photo_overlay_view(), 1, normal);
    game_frame(fennik::photo_button::d_down);
    // Lets go of the D-pad. Both game frames pass before the UI frame, which then has to move the
    // highlight from row 0 to row 1 in a single update.
    game_frame();
    fennik::photo_ui_frame();
    expect_look(fennik::photo_overlay_view(), 0, normal);
    expect_look(fennik::photo_overlay_view(), 1, selected);
}

TEST_F(PhotoOverlay, StartHidesPanelAndLegendButNotTheNoticeAndClosingHidesAll) {
    toggle();
    game_frame(fennik::photo_button::start);
    fennik::PhotoPicture picture;
    picture.width = picture.height = 1;
    // One pixel takes four bytes, so the buffer fits the width and height of 1.
    picture.pixels = {1, 2, 3, 255};
    // The app folder is pointed at the case's own folder before saving, so the picture does not
    // land in a real one.
    recomp::set_app_folder_path(folder.path());
    ::testing::internal::CaptureStdout();
    fennik::photo_save_png(picture);
    ::testing::internal::GetCapturedStdout();
    // Saving has raised the notice. It is no part of the panel, so Start, which hid the panel,
    // leaves it up, and the overlay itself stays shown for it.
    fennik::photo_ui_frame();
    EXPECT_FALSE(fennik::photo_overlay_view().panel_shown);
    EXPECT_TRUE(fennik::photo_overlay_view().notice_shown);

    game_frame();
    toggle();
    fennik::photo_ui_frame();
    EXPECT_FALSE(overlay_shown());
    // The panel was hidden when photo mode closed. Opening shows it again, so the choice made with
    // Start does not carry over.
    toggle();
    fennik::photo_ui_frame();
    EXPECT_TRUE(overlay_shown());
    EXPECT_TRUE(fennik::photo_overlay_view().panel_shown);
}

TEST_F(PhotoOverlay, ADeviceSwitchRebuildsTheLegendOnce) {
    bind(true, GameInput::A, SDL_SCANCODE_E);
    bind(false, GameInput::A, SDL_CONTROLLER_BUTTON_A);
    // The pad is taken up before opening, so the first legend built is the pad's, which has no
    // mouse hint.
    use_device(SDL_CONTROLLERBUTTONDOWN);
    toggle();
    fennik::photo_ui_frame();
    const std::string controller = fennik::photo_overlay_view().legend;
    EXPECT_EQ(controller.find("Mouse"), std::string::npos);

    use_device(SDL_KEYDOWN);
    fennik::photo_ui_frame();
    const fennik::PhotoOverlayView keyboard = fennik::photo_overlay_view();
    EXPECT_NE(keyboard.legend, controller);
    const std::vector<hostui::Element*> entries = keyboard.legend_bar->get_children();
    EXPECT_EQ(entries.size(), 4u); // Turn, Closer / Further, Picture, Close
    fennik::photo_ui_frame();
    // The children are compared by address: a rebuild would put new elements in their place, even
    // with the same texts.
    EXPECT_EQ(fennik::photo_overlay_view().legend_bar->get_children(), entries) << "no rebuild without a change";
}

// A preset that locks the game's prompts to a pad (Classic) does not make
// photo mode show pad buttons to a keyboard player: its hints follow the
// device in hand.
TEST_F(PhotoOverlay, TheLegendShowsTheKeysInUseWhereThePromptsAreLockedToAPad) {
    bind(true, GameInput::A, SDL_SCANCODE_E);
    bind(false, GameInput::A, SDL_CONTROLLER_BUTTON_A);
    // Locks the game's prompts to the pad. The setting is shared by the whole process, so both
    // answers are read first, then it goes back to 0, and the checks follow.
    fennik::settings::mirror::button_prompts.store(1);
    use_device(SDL_KEYDOWN);
    toggle();
    fennik::photo_ui_frame();
    const std::string legend = fennik::photo_overlay_view().legend;
    const uint8_t prompts = fennik::prompt_device_kind();
    fennik::settings::mirror::button_prompts.store(0);
    EXPECT_EQ(prompts, fennik::prompt_device_controller) << "the game's prompts stay locked";
    EXPECT_EQ(legend, fennik::photo_legend_text(true));
    // The tab parts a key from what it does, so this finds E as the key for Picture and not just
    // an E somewhere in the line.
    EXPECT_NE(legend.find(key_text(SDL_SCANCODE_E) + "\tPicture"), std::string::npos) << legend;
}

TEST_F(PhotoOverlay, TheLegendShowsBoundKeysOnceAndLeavesOutUnboundEntries) {
    // With nothing bound, the mouse, wheel and P hints remain. In this text a bar parts the
    // entries, a tab parts an entry's hints from its label, and \x01 stands before a fixed name
    // that comes from no binding.
    EXPECT_EQ(fennik::photo_legend_text(true),
              "\x01Mouse\tTurn|\x01Wheel\tCloser / Further|\x01P\tClose");
    // All four directions share K, which Move names once. Up / Down still reads K+K, because the L
    // key and the Move keys are two halves joined by the plus, and a key is not dropped for
    // standing in both.
    for (GameInput move : {GameInput::Y_AXIS_POS, GameInput::X_AXIS_NEG, GameInput::Y_AXIS_NEG, GameInput::X_AXIS_POS}) {
        bind(true, move, SDL_SCANCODE_K);
    }
    bind(true, GameInput::X_AXIS_POS, SDL_SCANCODE_J, 1); // a second slot is not read when the first is bound
    bind(true, GameInput::L, SDL_SCANCODE_K);
    bind(true, GameInput::Z, SDL_SCANCODE_Q, 1);            // only the second slot bound
    const std::string k = key_text(SDL_SCANCODE_K), q = key_text(SDL_SCANCODE_Q);
    // Closer / Further holds two hints in one entry, the bound Q and the fixed wheel.
    EXPECT_EQ(fennik::photo_legend_text(true), "\x01Mouse\tTurn|" + k + "\tMove|" + k + "+" + k + "\tUp / Down|" + q +
                                                   "\x01Wheel\tCloser / Further|\x01P\tClose");
    const hostinput::InputField right_stick{InputType::ControllerAnalog, 3};
    // An unbound pad keeps just the right stick; the mouse, wheel and P belong to the keyboard's
    // legend.
    EXPECT_EQ(fennik::photo_legend_text(false), right_stick.to_string() + "\tTurn");
}

// Up / Down is L, "+" and the Move keys: it shows while either half is bound.
TEST_F(PhotoOverlay, UpAndDownShowsWithEitherHalfBound) {
    bind(true, GameInput::L, SDL_SCANCODE_Q);
    const std::string q = key_text(SDL_SCANCODE_Q), w = key_text(SDL_SCANCODE_W);
    std::string legend = fennik::photo_legend_text(true);
    // The bar in front makes sure that Q opens the entry. With no Move key bound, the plus has
    // nothing after it.
    EXPECT_NE(legend.find("|" + q + "+\tUp / Down|"), std::string::npos) << legend;
    // An empty field unbinds L. The plus then stands at the front of Up / Down, and a Move entry
    // appears as well, since one bound direction is enough for it.
    hostinput::set_binding(hostinput::get_sp_keyboard_profile_index(), GameInput::L, 0, hostinput::InputField{});
    bind(true, GameInput::Y_AXIS_POS, SDL_SCANCODE_W);
    legend = fennik::photo_legend_text(true);
    EXPECT_NE(legend.find("|" + w + "\tMove|+" + w + "\tUp / Down|"), std::string::npos) << legend;
}

// On a pad the stick's one direction stands for the whole stick, in Move and
// after L in Up / Down alike.
TEST_F(PhotoOverlay, APadsUpAndDownHintTakesTheMoveHintAfterL) {
    const int pad = hostinput::get_sp_controller_profile_index();
    // The sign gives the direction on an axis: up and down are -2 and 2, left and right are -1 and
    // 1.
    const hostinput::InputField up{InputType::ControllerAnalog, -2}, left{InputType::ControllerAnalog, -1},
        down{InputType::ControllerAnalog, 2}, right{InputType::ControllerAnalog, 1};
    hostinput::set_binding(pad, GameInput::Y_AXIS_POS, 0, up);
    hostinput::set_binding(pad, GameInput::X_AXIS_NEG, 0, left);
    hostinput::set_binding(pad, GameInput::Y_AXIS_NEG, 0, down);
    hostinput::set_binding(pad, GameInput::X_AXIS_POS, 0, right);
    bind(false, GameInput::L, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    const std::string stick = up.to_string();
    const std::string l = hostinput::InputField{InputType::ControllerDigital, SDL_CONTROLLER_BUTTON_LEFTSHOULDER}.to_string();
    // If up and left read alike, the check below could not tell that up is the direction standing
    // for the whole stick.
    ASSERT_NE(stick, left.to_string());
    const std::string legend = fennik::photo_legend_text(false);
    EXPECT_NE(legend.find("|" + stick + "\tMove|" + l + "+" + stick + "\tUp / Down"), std::string::npos) << legend;
}

// The save states' notice is drawn in the window, at the top and taking no
// input, while its text is up, and goes with it. One wider than the window
// (where to put the marker that turns save states on, in a 4:3 window of
// 800 x 600, whose height sets the letters' size) breaks into lines inside
// it, centred: every piece lies within the window with room to spare at both
// sides, and together they are the text. A short one stays on one line.
TEST_F(PhotoOverlay, TheSaveStateNoticeShowsInTheWindowWhileItIsUpAndBreaksInsideIt) {
    // The height comes first: 600 high and 800 wide.
    resize(600, 800);
    // The long folder makes the second notice too wide for one line, and it has to be set before
    // that text is asked for.
    recomp::set_app_folder_path("/home/player-with-a-long-name/.local/share/FennikLNOEncore");
    const std::string off = fennik::savestates_off_notice();
    for (const std::string& text : {std::string("Slot 3 saved"), off}) {
        SCOPED_TRACE(text);
        fennik::savestate_notice(text);
        // The call before hands over the text; this step brings the window's notice in line with
        // it.
        fennik::savestate_notice_frame();
        const hostui::ContextId notice = fennik::savestate_notice_context();
        ASSERT_FALSE(notice.is_null());
        EXPECT_TRUE(hostui::is_context_shown(notice));
        EXPECT_FALSE(notice.captures_input());
        frame();
        frame();
        EXPECT_NE(hostui::test::content_of(*notice.get_root_element()->get_base()).find(text), std::string::npos);
        const std::vector<hostui::test::DrawnPiece> pieces =
            hostui::test::drawn_pieces(*notice.get_root_element()->get_base());
        ASSERT_FALSE(pieces.empty());
        // Both limits start at the opposite edge of the window, so the first piece sets them.
        float leftmost = 800, rightmost = 0;
        std::set<float> lines;
        for (const hostui::test::DrawnPiece& piece : pieces) {
            leftmost = std::min(leftmost, piece.left);
            rightmost = std::max(rightmost, piece.right);
            // Pieces on one line share a baseline, so the number of different baselines is the
            // number of lines.
            lines.insert(piece.baseline);
        }
        EXPECT_GE(leftmost, 20.0f);
        EXPECT_LE(rightmost, 780.0f);
        // Compares the free space at the two sides; a difference of 30 means the text is 15 off
        // the middle.
        EXPECT_NEAR(leftmost, 800 - rightmost, 30.0f) << "centred";
        // Spaces are left out of both texts, because one may vanish where a line breaks.
        EXPECT_EQ(hostui::test::without_spaces(pieces), hostui::test::without_spaces(text))
            << "nothing lost or repeated";
        // Holds in both directions: the long text must break, and the short one must not.
        EXPECT_EQ(lines.size() > 1, text == off) << lines.size() << " lines";
    }
    // An empty text takes the notice down, again at the next frame step; the context stays and is
    // merely no longer shown.
    fennik::savestate_notice("");
    fennik::savestate_notice_frame();
    EXPECT_FALSE(hostui::is_context_shown(fennik::savestate_notice_context()));
}

} // namespace
