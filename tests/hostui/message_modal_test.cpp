// The message modal: messages told from any thread reach the window at the
// next frame, one after another, over what is shown, and "OK", Enter, Space
// and Escape close them.
#include <atomic>
#include <thread>

#include "hostui/message_box.h"
#include "hostui/message_modal.h"
#include "prism/host_values.h"
#include "ui_fixture.h"
#include "ui_state_fixture.h"

namespace hostui::test {
namespace {

class MessageModal : public UiStateTest {
protected:
    void SetUp() override {
        UiStateTest::SetUp();
        if (IsSkipped()) return;
        start();
    }
    MessageModalState& modal() { return message_modal_state(); }
    std::string shown_body() {
        const ContextOpenScope open(modal().ui_context);
        modal().ui_context.process_updates();
        return content_of(*modal().body->get_base());
    }
    // What show_message printed, both streams.
    template <class F>
    std::pair<std::string, std::string> printed(F action) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        action();
        std::string err = ::testing::internal::GetCapturedStderr();
        return {::testing::internal::GetCapturedStdout(), err};
    }
};

TEST_F(MessageModal, MessagesShowInTurnAndOkEnterSpaceAndEscapeCloseThem) {
    const Menu under = make_menu();
    show_context(under.id);
    const auto [out, err] = printed([] {
        std::thread([] { show_message("First <b>&amp;</b> long text"); }).join();
        show_message("Second");
        show_message("Third");
        show_message("Fourth");
    });
    // Told on the terminal at once, each once, tagged.
    EXPECT_EQ(out, "[ERROR] First <b>&amp;</b> long text\n[ERROR] Second\n[ERROR] Third\n[ERROR] Fourth\n");
    EXPECT_EQ(err, "");
    EXPECT_FALSE(is_message_shown()) << "the window shows it at its next frame";

    frame();
    ASSERT_TRUE(is_message_shown());
    EXPECT_EQ(get_ui_state()->shown_contexts.back().id, modal().ui_context) << "over what was shown";
    EXPECT_EQ(shown_body(), "First <b>&amp;</b> long text") << "shown literally";
    modal().ok_button->get_base()->click();
    EXPECT_EQ(shown_body(), "Second");
    queue_event(key_down(SDL_SCANCODE_RETURN));
    frame();
    EXPECT_EQ(shown_body(), "Third");
    queue_event(key_down(SDL_SCANCODE_SPACE));
    frame();
    EXPECT_EQ(shown_body(), "Fourth");
    queue_event(key_down(SDL_SCANCODE_ESCAPE));
    frame();
    EXPECT_FALSE(is_message_shown());
    EXPECT_TRUE(is_context_shown(under.id)) << "what was under it stays";
    EXPECT_TRUE(modal().waiting.empty());
}

TEST_F(MessageModal, EscapeReachesItAlsoInMouseMode) {
    queue_event(motion(10, 10));
    queue_event(motion(400, 400));
    frame();
    ASSERT_TRUE(get_ui_state()->mouse_active);
    printed([] { show_message("Shown"); });
    frame();
    ASSERT_TRUE(is_message_shown());
    queue_event(key_down(SDL_SCANCODE_ESCAPE));
    frame();
    EXPECT_FALSE(is_message_shown());
}

// A word longer than a line (the path of a file in the message) breaks
// inside the box: every piece of the text lies within the body, and the
// pieces together are the text.
TEST_F(MessageModal, AWordLongerThanALineBreaksInsideTheBox) {
    std::string path = "/home/player/.local/share/FennikLNOEncore";
    while (path.size() < 240) path += "/saves";
    path += "/fennik.n64.us.1.0.bin.bak";
    const std::string text = "The game plays on from its backup " + path + ", and saves nothing.";
    printed([&] { show_message(text); });
    frame();
    frame();
    ASSERT_TRUE(is_message_shown());
    const uidoc::Element& body = *modal().body->get_base();
    ASSERT_EQ(body.child_count(), 1u);
    const std::vector<DrawnPiece> pieces = drawn_pieces(body);
    int path_pieces = 0;
    for (const DrawnPiece& piece : pieces) {
        EXPECT_LE(piece.right, body.box().left + body.box().width + 0.01f) << piece.text;
        if (path.find(piece.text) != std::string::npos) path_pieces++;
    }
    EXPECT_GT(path_pieces, 1) << "the path broke";
    EXPECT_EQ(without_spaces(pieces), without_spaces(text)) << "nothing lost or repeated";
}

// A message of several lines (the mods that could not load, under their
// heading) is shown in the window as it stands, and every line of it is an
// "[ERROR]" line on the terminal, the blank one under the heading left out;
// so is each line of an error that ends the program, on standard error.
TEST_F(MessageModal, EachLineOfAMessageIsAnErrorLineOnTheTerminal) {
    const std::string text = "Error loading mods:\n\nNeeds Another: Missing dependency (absent_mod)\n"
                             "Too New: Mod needs Fennik LNO: Encore 9.0.0 or newer (this is version 1.4.8)\n";
    const std::string lines = "[ERROR] Error loading mods:\n[ERROR] Needs Another: Missing dependency (absent_mod)\n"
                              "[ERROR] Too New: Mod needs Fennik LNO: Encore 9.0.0 or newer (this is version 1.4.8)\n";
    EXPECT_EQ(printed([&] { show_message(text); }), std::pair(lines, std::string()));
    frame();
    ASSERT_TRUE(is_message_shown());
    EXPECT_EQ(shown_body(), "Error loading mods:<br></br><br></br>Needs Another: Missing dependency "
                            "(absent_mod)<br></br>Too New: Mod needs Fennik LNO: Encore 9.0.0 or newer (this is "
                            "version 1.4.8)<br></br>");
    EXPECT_EQ(printed([] { message_box("Unable to start.\nNo device could be used."); }),
              std::pair(std::string(), std::string("[ERROR] Unable to start.\n[ERROR] No device could be used.\n")));
}

// A message told before the window's UI exists (a settings file read at
// start) waits for it instead of a desktop box; the UI shows it at its first
// frame.
class MessageBeforeTheUi : public UiStateTest {};

TEST_F(MessageBeforeTheUi, WaitsForTheWindowAndShowsAtItsFirstFrame) {
    ::testing::internal::CaptureStdout();
    show_message("general.json could not be read");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[ERROR] general.json could not be read\n");
    EXPECT_FALSE(window_shows_messages());
    wait_until_messages_read();  // no UI to wait for: at once
    start();
    EXPECT_TRUE(window_shows_messages());
    frame();
    ASSERT_TRUE(is_message_shown());
    const ContextOpenScope open(message_modal_state().ui_context);
    message_modal_state().ui_context.process_updates();
    EXPECT_EQ(content_of(*message_modal_state().body->get_base()), "general.json could not be read");
}

// A fatal error waits until its message was read: OK releases it, and so
// does the UI going (the window closed); the renderer is asked to draw the
// message even while the game shows no new frame.
TEST_F(MessageModal, AFatalErrorWaitsUntilItsMessageIsClosedOrTheUiGoes) {
    namespace hv = Prism::host_values;
    frame();  // the frame's thread is known: it never waits
    for (const bool closed_by_ok : {true, false}) {
        SCOPED_TRACE(closed_by_ok);
        hv::ui_redraw_wanted = 0;
        printed([] { show_message("The game stopped with an error."); });
        EXPECT_EQ(hv::ui_redraw_wanted.exchange(0), 1) << "the renderer draws it even with the game stopped";
        std::atomic<bool> released{false};
        std::thread fatal([&] {
            wait_until_messages_read();
            released = true;
        });
        frame();
        ASSERT_TRUE(is_message_shown());
        EXPECT_EQ(hv::ui_redraw_wanted.load(), 1) << "its context was shown";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(released.load()) << "still shown";
        if (closed_by_ok) {
            modal().ok_button->get_base()->click();
        } else {
            deinit_hook();
        }
        fatal.join();
        EXPECT_TRUE(released.load());
    }
    wait_until_messages_read();
}

} // namespace
} // namespace hostui::test
