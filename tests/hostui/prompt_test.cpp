// The shared prompt: questions, notifications and messages in one dialog,
// actions that run once, replaced questions and literal texts.
#include "hostui/prompt.h"

#include <cstdio>

#include "hostui/text_input.h"
#include "ui_fixture.h"
#include "ui_state_fixture.h"
#include "uidoc/document.h"

namespace hostui::test {
namespace {

class SharedPrompt : public UiStateTest {
protected:
    void SetUp() override {
        UiStateTest::SetUp();
        if (IsSkipped()) return;
        start();
    }
    PromptContext& prompt() { return prompt_state(); }
    // What the dialog shows once its texts are applied.
    std::string shown_text(Element* element) {
        frame();
        return content_of(*element->get_base());
    }
    bool displayed(Element* element) {
        const uidoc::Property* display = element->get_base()->local_property(uidoc::PropertyId::Display);
        return display == nullptr || display->get_int() != static_cast<int>(Display::None);
    }
    std::function<void()> count(int& counter) {
        return [&counter] { ++counter; };
    }
};

TEST_F(SharedPrompt, TheConfirmActionRunsOnceAndHidesTheDialog) {
    int confirmed = 0, cancelled = 0;
    open_prompt("Quit?", "Progress is lost.", "Quit", "Cancel", count(confirmed), count(cancelled),
                ButtonStyle::Danger, ButtonStyle::Elevated, true);
    EXPECT_TRUE(is_prompt_open());
    EXPECT_EQ(prompt().ui_context.get_autofocus_element(), prompt().cancel_button);
    EXPECT_EQ(prompt().confirm_button->get_style(), ButtonStyle::Danger);
    EXPECT_EQ(shown_text(prompt().confirm_button->get_label()), "Quit");
    prompt().confirm_button->get_base()->click();
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(is_prompt_open());
    prompt().confirm_button->get_base()->click(); // a second press before it disappears
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(cancelled, 0);
}

TEST_F(SharedPrompt, ANewQuestionReplacesTheShownOneAndCancelsIt) {
    int first_cancelled = 0, second_cancelled = 0;
    open_prompt("First", "", "Yes", "No", nullptr, count(first_cancelled), ButtonStyle::Success,
                ButtonStyle::Danger, false);
    EXPECT_EQ(prompt().ui_context.get_autofocus_element(), prompt().confirm_button);
    open_prompt("Second", "", "Yes", "No", nullptr, count(second_cancelled), ButtonStyle::Success,
                ButtonStyle::Danger, false);
    EXPECT_EQ(first_cancelled, 1);
    EXPECT_EQ(get_ui_state()->shown_contexts.size(), 1u) << "shown once";
    EXPECT_EQ(shown_text(prompt().header), "Second");
    prompt().cancel_button->get_base()->click();
    EXPECT_EQ(second_cancelled, 1);
    EXPECT_EQ(first_cancelled, 1);
}

TEST_F(SharedPrompt, CloseRunsTheCancelActionOnceAndOnlyWhileShown) {
    int cancelled = 0;
    close_prompt();
    open_notification("Done", "Mods installed.", "OK", count(cancelled), ButtonStyle::Elevated);
    EXPECT_EQ(prompt().ui_context.get_autofocus_element(), prompt().cancel_button);
    EXPECT_FALSE(displayed(prompt().confirm_button));
    EXPECT_TRUE(displayed(prompt().cancel_button));
    close_prompt();
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(is_prompt_open());
    close_prompt();
    EXPECT_EQ(cancelled, 1) << "nothing while hidden";
    // Closed, the question is answered: the next one replaces nothing.
    open_notification("Done", "", "OK", count(cancelled), ButtonStyle::Elevated);
    EXPECT_EQ(cancelled, 1);
    open_info_prompt("Installing", "Please wait.");
    EXPECT_EQ(cancelled, 2);
}

// A question goes with its cancel action whenever another replaces it
// unanswered, also one hidden meanwhile (the menus closed over it); one
// answered by either button runs nothing more, also when its button's
// action asks the next question.
TEST_F(SharedPrompt, AQuestionThatGoesUnansweredIsCancelledOnceAndAnAnsweredOneNever) {
    const struct {
        const char* what;
        std::function<void()> before_the_next;
        int cancelled;
    } rows[] = {
        {"replaced while shown", [] {}, 1},
        {"hidden, then replaced", [] { hide_context(prompt_state().ui_context); }, 1},
        {"confirmed, then another asked", [] { prompt_state().confirm_button->get_base()->click(); }, 0},
        {"cancelled, then another asked", [] { prompt_state().cancel_button->get_base()->click(); }, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        int cancelled = 0;
        open_prompt("Overwrite?", "", "Overwrite", "Cancel", [] {}, count(cancelled), ButtonStyle::Success,
                    ButtonStyle::Danger, true);
        row.before_the_next();
        open_prompt("Quit?", "", "Quit", "Cancel", nullptr, nullptr, ButtonStyle::Danger, ButtonStyle::Elevated, true);
        open_info_prompt("Busy", "");
        close_prompt();
        EXPECT_EQ(cancelled, row.cancelled);
    }
    int first_cancelled = 0, acknowledged = 0;
    open_prompt(
        "Replace?", "", "Replace", "Keep",
        [&] { open_follow_up_notification("Failed", "why", "OK", count(acknowledged), ButtonStyle::Elevated); },
        count(first_cancelled), ButtonStyle::Success, ButtonStyle::Danger, true);
    prompt_state().confirm_button->get_base()->click();
    EXPECT_EQ(first_cancelled, 0) << "answered: its follow-up replaces nothing";
    prompt_state().cancel_button->get_base()->click();
    EXPECT_EQ(acknowledged, 1);
}

TEST_F(SharedPrompt, AnInfoMessageShowsNoButtonAndRunsNothingWhenClosed) {
    open_info_prompt("Installing", "Please wait.");
    EXPECT_FALSE(displayed(prompt().button_row));
    EXPECT_FALSE(displayed(prompt().confirm_button));
    EXPECT_FALSE(displayed(prompt().cancel_button));
    EXPECT_EQ(prompt().ui_context.get_autofocus_element(), prompt().confirm_button);
    close_prompt();
    EXPECT_FALSE(is_prompt_open());
}

// Escape and the back input (F15, what a pad's back button presses) answer
// as the cancel button, wherever the focus is: a question and a notification
// are cancelled; a message without buttons (work in progress) stays.
TEST_F(SharedPrompt, EscapeCancelsAQuestionAndANotificationButNotWorkInProgress) {
    for (const SDL_Scancode key : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_F15}) {
        SCOPED_TRACE(key);
        int confirmed = 0, cancelled = 0;
        open_prompt("Apply changes?", "", "Apply", "Discard", count(confirmed), count(cancelled),
                    ButtonStyle::Success, ButtonStyle::Danger, false);
        frame();
        ASSERT_EQ(prompt().ui_context.get_autofocus_element(), prompt().confirm_button);
        queue_event(key_down(key));
        frame();
        EXPECT_EQ(cancelled, 1);
        EXPECT_EQ(confirmed, 0);
        EXPECT_FALSE(is_prompt_open());

        open_notification("Done", "", "OK", count(cancelled), ButtonStyle::Elevated);
        frame();
        queue_event(key_down(key));
        frame();
        EXPECT_EQ(cancelled, 2);
        EXPECT_FALSE(is_prompt_open());

        open_info_prompt("Installing", "Please wait.");
        frame();
        queue_event(key_down(key));
        frame();
        EXPECT_TRUE(is_prompt_open());
        close_prompt();
    }
}

// However a question was opened (here by a click, which also puts the UI in
// mouse mode), its chosen button has the focus: Escape cancels it and
// Return presses that button, and neither reaches the menu under it.
TEST_F(SharedPrompt, AQuestionOpenedByAClickTakesEscapeAndReturnAtOnce) {
    const Menu menu = make_menu();
    show_context(menu.id);
    frame();
    int confirmed = 0, cancelled = 0;
    struct Asker : uidoc::EventListener {
        std::function<void()> ask;
        void process_event(uidoc::Event&) override { ask(); }
    } asker;
    asker.ask = [&] {
        open_prompt("Are you sure you want to quit?", "", "Quit", "Cancel", count(confirmed), count(cancelled),
                    ButtonStyle::Danger, ButtonStyle::Elevated, true);
    };
    menu.buttons[0]->get_base()->add_event_listener(uidoc::EventId::Click, &asker);
    KeyCounter under;
    menu.window->get_base()->add_event_listener(uidoc::EventId::Keydown, &under);
    const auto click = [&] {
        queue_event(mouse_button(true, 100, 20));
        queue_event(mouse_button(false, 100, 20));
        frame();
    };
    for (const bool keyboard_first : {true, false}) {
        SCOPED_TRACE(keyboard_first ? "from keyboard mode" : "in mouse mode");
        if (keyboard_first) {
            queue_event(key_down(SDL_SCANCODE_TAB));
            frame();
        }
        click();
        ASSERT_TRUE(is_prompt_open());
        prompt().ui_context.open();
        EXPECT_EQ(prompt().ui_context.get_focused_element(), prompt().cancel_button);
        prompt().ui_context.close();
        queue_event(key_down(SDL_SCANCODE_ESCAPE));
        frame();
        EXPECT_FALSE(is_prompt_open());
    }
    EXPECT_EQ(cancelled, 2);
    click();
    queue_event(key_down(SDL_SCANCODE_RETURN));
    frame();
    EXPECT_EQ(cancelled, 3) << "Return pressed the focused Cancel";
    EXPECT_EQ(confirmed, 0);
    for (const uidoc::Key key : under.keys) {
        EXPECT_TRUE(key != uidoc::Key::Escape && key != uidoc::Key::Return) << "the menu under it heard the answer";
    }
}

// The keyboard's A, Space, answers as a controller's A does: the focused
// button of a question or a notification is pressed, and the menu under it
// hears nothing of it. With no dialog up Space reaches the menu as itself
// and presses nothing there.
TEST_F(SharedPrompt, SpaceAnswersWithTheFocusedButton) {
    const Menu menu = make_menu();
    show_context(menu.id);
    frame();
    KeyCounter under;
    menu.window->get_base()->add_event_listener(uidoc::EventId::Keydown, &under);
    int confirmed = 0, cancelled = 0;
    const auto question = [&](bool focus_cancel) {
        open_prompt("Apply changes?", "", "Apply", "Discard", count(confirmed), count(cancelled),
                    ButtonStyle::Success, ButtonStyle::Danger, focus_cancel);
    };
    const struct {
        const char* shown;
        std::function<void()> open;
        int confirmed, cancelled;
    } cases[] = {
        {"a question, its cancel focused", [&] { question(true); }, 0, 1},
        {"a question, its confirm focused", [&] { question(false); }, 1, 1},
        {"a notification", [&] { open_notification("Done", "", "OK", count(cancelled), ButtonStyle::Elevated); }, 1,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        c.open();
        frame();
        queue_event(key_down(SDL_SCANCODE_SPACE));
        frame();
        EXPECT_FALSE(is_prompt_open());
        EXPECT_EQ(confirmed, c.confirmed);
        EXPECT_EQ(cancelled, c.cancelled);
    }
    EXPECT_TRUE(under.keys.empty()) << "the menu under it heard the answer";

    struct Clicks : uidoc::EventListener {
        int count = 0;
        void process_event(uidoc::Event&) override { ++count; }
    } clicks;
    menu.buttons[0]->get_base()->add_event_listener(uidoc::EventId::Click, &clicks);
    queue_event(key_down(SDL_SCANCODE_TAB));
    frame();
    under.keys.clear();
    queue_event(key_down(SDL_SCANCODE_SPACE));
    frame();
    EXPECT_EQ(under.keys, std::vector<uidoc::Key>{uidoc::Key::Space});
    EXPECT_EQ(clicks.count, 0);
}

// SDL follows Space's key press with the text " ". A Space that answers a
// question as Return types nothing, as Return types nothing: the field that
// takes the focus back once the question is gone keeps its text. With no
// question up, Space in the field is a space.
TEST_F(SharedPrompt, ASpaceThatAnswersTypesNothingIntoTheFieldUnderTheQuestion) {
    const ContextId form = create_context();
    form.open();
    form.set_captures_input(true);
    form.set_captures_mouse(true);
    Element* window = form.create_element<Element>(form.get_root_element(), 0, "div", false);
    window->set_id("window");
    TextInput* field = form.create_element<TextInput>(window, true);
    form.close();
    show_context(form);
    frame();
    const auto typed = [](const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::snprintf(event.text.text, sizeof(event.text.text), "%s", text);
        return event;
    };
    // The key press and its text in one frame, or the text in the next.
    const auto space = [&](bool text_a_frame_later) {
        queue_event(key_down(SDL_SCANCODE_SPACE));
        if (text_a_frame_later) frame();
        queue_event(typed(" "));
        frame();
    };
    queue_event(key_down(SDL_SCANCODE_DOWN)); // keyboard mode: the form's first field takes the focus
    queue_event(typed("ab"));
    frame();
    ASSERT_EQ(field->get_text(), "ab");

    int cancelled = 0;
    for (const bool text_a_frame_later : {false, true}) {
        SCOPED_TRACE(text_a_frame_later ? "the text a frame later" : "in one frame");
        open_prompt("Discard the name?", "", "Discard", "Keep", nullptr, count(cancelled), ButtonStyle::Danger,
                    ButtonStyle::Elevated, true);
        frame();
        space(text_a_frame_later);
        EXPECT_FALSE(is_prompt_open());
        {
            const ContextOpenScope open(form);
            EXPECT_EQ(form.get_focused_element(), field) << "the field has the focus back";
        }
        EXPECT_EQ(field->get_text(), "ab");
    }
    EXPECT_EQ(cancelled, 2);

    space(false);
    EXPECT_EQ(field->get_text(), "ab ");
}

// A question whose focus went (the mouse moved, away from its buttons)
// gets its chosen button back from the first key, never the first button:
// a Return given by reflex then cancels.
TEST_F(SharedPrompt, TheFirstKeyAfterTheFocusWentGivesItBackToTheChosenButton) {
    int confirmed = 0, cancelled = 0;
    queue_event(key_down(SDL_SCANCODE_TAB));
    frame();
    open_prompt("Are you sure you want to quit?", "", "Quit", "Cancel", count(confirmed), count(cancelled),
                ButtonStyle::Danger, ButtonStyle::Elevated, true);
    frame();
    queue_event(motion(150, 120));
    frame();
    const auto focused = [this] {
        const ContextOpenScope open(prompt().ui_context);
        return prompt().ui_context.get_focused_element();
    };
    ASSERT_NE(focused(), prompt().cancel_button) << "the mouse took the focus";
    queue_event(key_down(SDL_SCANCODE_RETURN));
    frame();
    EXPECT_EQ(focused(), prompt().cancel_button);
    EXPECT_TRUE(prompt().cancel_button->is_style_enabled("focus"));
    queue_event(key_down(SDL_SCANCODE_RETURN));
    frame();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(confirmed, 0);
}

TEST_F(SharedPrompt, TextsAreShownLiterally) {
    open_info_prompt("<b>Header</b> & more", "1 < 2 &amp; 3");
    EXPECT_EQ(shown_text(prompt().header), "<b>Header</b> & more");
    EXPECT_EQ(shown_text(prompt().body), "1 < 2 &amp; 3");
}

TEST_F(SharedPrompt, AnActionMayAskTheNextQuestionWhichItsButtonThenHides) {
    int second_cancelled = 0;
    bool open_during_cancel = false;
    open_prompt(
        "First", "", "Next", "No",
        [&] {
            open_prompt("Second", "", "Yes", "No", nullptr, count(second_cancelled), ButtonStyle::Success,
                        ButtonStyle::Danger, true);
        },
        [&] { open_during_cancel = is_prompt_open(); }, ButtonStyle::Success, ButtonStyle::Danger, true);
    prompt().confirm_button->get_base()->click();
    EXPECT_FALSE(is_prompt_open()) << "the first button's handler hides the dialog after its action";
    EXPECT_EQ(second_cancelled, 0);
    show_context(prompt().ui_context);
    EXPECT_EQ(shown_text(prompt().header), "Second");
    hide_context(prompt().ui_context);
    // A cancel action may use the prompt: no lock is held while it runs.
    open_prompt("Third", "", "Yes", "No", nullptr, [&] { open_during_cancel = is_prompt_open(); },
                ButtonStyle::Success, ButtonStyle::Danger, true);
    open_info_prompt("Fourth", "");
    EXPECT_TRUE(open_during_cancel);
}

TEST_F(SharedPrompt, AFollowUpNotificationFromAnActionStaysShownUntilItsButton) {
    int acknowledged = 0;
    open_prompt(
        "Replace?", "", "Replace", "Keep",
        [&] { open_follow_up_notification("Failed", "why", "OK", count(acknowledged), ButtonStyle::Elevated); },
        nullptr, ButtonStyle::Success, ButtonStyle::Danger, true);
    prompt().confirm_button->get_base()->click();
    ASSERT_TRUE(is_prompt_open());
    EXPECT_EQ(shown_text(prompt().header), "Failed");
    prompt().cancel_button->get_base()->click();
    EXPECT_FALSE(is_prompt_open()) << "its own button hides it";
    EXPECT_EQ(acknowledged, 1);

    open_follow_up_notification("Outside any action", "", "OK", nullptr, ButtonStyle::Elevated);
    prompt().cancel_button->get_base()->click();
    EXPECT_FALSE(is_prompt_open());
}

TEST_F(SharedPrompt, OperationsKeepTheCallersContextOpen) {
    const Menu menu = make_menu();
    menu.id.open();
    open_info_prompt("Busy", "");
    EXPECT_EQ(get_current_context(), menu.id);
    close_prompt();
    EXPECT_EQ(get_current_context(), menu.id);
    EXPECT_FALSE(is_prompt_open());
    menu.id.close();
}

} // namespace
} // namespace hostui::test
