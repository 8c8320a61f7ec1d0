// The shared prompt. Each operation fills the dialog in its context under the
// prompt's mutex, then, with neither held, runs the action it must run and
// shows or hides the dialog: actions may use the prompt again, and the UI
// mutex is never waited for while a context or the prompt's mutex is held.
#include "hostui/prompt.h"

#include <utility>

#include "dialog_frame.h"
#include "hostui/caller_context.h"
#include "hostui/document.h"
#include "hostui/ui_state.h"

namespace hostui {
namespace {

struct Texts {
    const std::string& header;
    const std::string& body;
};

// Runs the action taken out of `slot`, then hides the dialog: an action runs
// at most once, and the question is answered: neither of its actions runs
// later (a question asked after it replaces none).
void press(std::function<void()> PromptContext::*slot) {
    // The button's event opened the dialog's context: the action and the
    // queries below run without it.
    CallerContext caller;
    std::function<void()> action;
    ContextId dialog;
    uint64_t question = 0;
    {
        std::lock_guard lock(prompt_state().mutex);
        action = std::exchange(prompt_state().*slot, nullptr);
        prompt_state().confirm_action = nullptr;
        prompt_state().cancel_action = nullptr;
        dialog = prompt_state().ui_context;
        question = prompt_state().follow_ups_asked;
    }
    if (action) {
        action();
    }
    {
        // The action reported its outcome with a follow-up, which stays.
        std::lock_guard lock(prompt_state().mutex);
        if (prompt_state().follow_ups_asked != question) {
            return;
        }
    }
    // A second press before the dialog is gone finds it hidden already.
    if (is_context_shown(dialog)) {
        hide_context(dialog);
    }
}

// Fills the dialog with `fill` (under the mutex, its context open), focuses
// the chosen button, shows the dialog, and runs the cancel action of the
// question it replaces: one never answered goes with it, also one hidden
// meanwhile (the menus closed over it).
template <class Fill>
void present(Fill fill, bool focus_cancel) {
    CallerContext caller;
    PromptContext& prompt = prompt_state();
    std::function<void()> replaced;
    Element* focused = nullptr;
    prompt.ui_context.open();
    {
        std::lock_guard lock(prompt.mutex);
        replaced = std::exchange(prompt.cancel_action, nullptr);
        fill(prompt);
        focused = focus_cancel ? static_cast<Element*>(prompt.cancel_button) : prompt.confirm_button;
        prompt.ui_context.set_autofocus_element(focused);
    }
    prompt.ui_context.close();
    if (!is_context_shown(prompt.ui_context)) {
        show_context(prompt.ui_context);
    }
    if (replaced) {
        replaced();
    }
    // Also when a click opened it (mouse mode): Escape and Return reach the
    // question, not the menu under it (a message without buttons holds the
    // focus on its hidden one).
    const ContextOpenScope open(prompt.ui_context);
    focused->focus();
}

void set_texts(PromptContext& prompt, const Texts& texts) {
    prompt.header->set_text(texts.header);
    prompt.body->set_text(texts.body);
}

void show_button(Button* button, const std::string& text, ButtonStyle style) {
    button->set_display(Display::Flex);
    button->set_text(text);
    button->set_style(style);
}

Button* make_button(ContextId context, Element* row, ButtonStyle style, std::function<void()> handler) {
    Button* button = context.create_element<Button>(row, "", style, 72);
    button->set_min_width(185, Unit::Dp);
    button->add_pressed_callback(std::move(handler));
    return button;
}

// `follow_up`: counted, so that a button whose action shows it leaves it up.
void show_notification(const std::string& header, const std::string& body, const std::string& button_text,
                       std::function<void()> action, ButtonStyle style, bool follow_up) {
    present(
        [&](PromptContext& prompt) {
            set_texts(prompt, {header, body});
            prompt.button_row->set_display(Display::Flex);
            prompt.confirm_button->set_display(Display::None);
            show_button(prompt.cancel_button, button_text, style);
            prompt.cancel_shown = true;
            prompt.confirm_action = nullptr;
            prompt.cancel_action = std::move(action);
            prompt.follow_ups_asked += follow_up ? 1 : 0;
        },
        true);
}

// Escape and the back input answer a question as its cancel button does; a
// message without buttons (work in progress) stays.
void cancel_by_key() {
    bool cancellable = false;
    {
        std::lock_guard lock(prompt_state().mutex);
        cancellable = prompt_state().cancel_shown;
    }
    if (cancellable) press(&PromptContext::cancel_action);
}

} // namespace

PromptContext& prompt_state() {
    static PromptContext state;
    return state;
}

void init_prompt() {
    const ContextId context = create_context();
    PromptContext& prompt = prompt_state();
    // A context before the prompt's mutex, as everywhere else.
    context.open();
    std::unique_lock lock(prompt.mutex);
    prompt.ui_context = context;
    prompt.confirm_action = nullptr; // nothing of a UI started before
    prompt.cancel_action = nullptr;
    Element* window = context.create_element<DialogWindow>(context.get_root_element(), cancel_by_key);
    const DialogParts parts = build_dialog(context, window);
    prompt.header = parts.header;
    prompt.body = parts.body;
    prompt.button_row = parts.button_row;
    prompt.confirm_button =
        make_button(context, parts.button_row, ButtonStyle::Success, [] { press(&PromptContext::confirm_action); });
    prompt.cancel_button =
        make_button(context, parts.button_row, ButtonStyle::Danger, [] { press(&PromptContext::cancel_action); });
    lock.unlock();
    context.close();
}

void open_prompt(const std::string& header, const std::string& body, const std::string& confirm_text,
                 const std::string& cancel_text, std::function<void()> confirm_action,
                 std::function<void()> cancel_action, ButtonStyle confirm_style, ButtonStyle cancel_style,
                 bool focus_cancel) {
    present(
        [&](PromptContext& prompt) {
            set_texts(prompt, {header, body});
            prompt.button_row->set_display(Display::Flex);
            show_button(prompt.confirm_button, confirm_text, confirm_style);
            show_button(prompt.cancel_button, cancel_text, cancel_style);
            prompt.cancel_shown = true;
            prompt.confirm_action = std::move(confirm_action);
            prompt.cancel_action = std::move(cancel_action);
        },
        focus_cancel);
}

void open_notification(const std::string& header, const std::string& body, const std::string& button_text,
                       std::function<void()> action, ButtonStyle style) {
    show_notification(header, body, button_text, std::move(action), style, false);
}

void open_follow_up_notification(const std::string& header, const std::string& body, const std::string& button_text,
                                 std::function<void()> action, ButtonStyle style) {
    show_notification(header, body, button_text, std::move(action), style, true);
}

void open_info_prompt(const std::string& header, const std::string& body) {
    present(
        [&](PromptContext& prompt) {
            set_texts(prompt, {header, body});
            prompt.button_row->set_display(Display::None);
            prompt.confirm_button->set_display(Display::None);
            prompt.cancel_button->set_display(Display::None);
            prompt.cancel_shown = false;
            prompt.confirm_action = nullptr;
            prompt.cancel_action = nullptr;
        },
        false);
}

void set_prompt_body(const std::string& body) {
    CallerContext caller;
    PromptContext& prompt = prompt_state();
    if (!is_context_shown(prompt.ui_context)) {
        return;
    }
    prompt.ui_context.open();
    {
        std::lock_guard lock(prompt.mutex);
        prompt.body->set_text(body);
    }
    prompt.ui_context.close();
}

void close_prompt() {
    CallerContext caller;
    PromptContext& prompt = prompt_state();
    if (!is_context_shown(prompt.ui_context)) {
        return;
    }
    std::function<void()> action;
    {
        std::lock_guard lock(prompt.mutex);
        action = std::exchange(prompt.cancel_action, nullptr);
        prompt.confirm_action = nullptr;
    }
    if (action) {
        action();
    }
    hide_context(prompt.ui_context);
}

bool is_prompt_open() {
    CallerContext caller;
    ContextId dialog;
    {
        std::lock_guard lock(prompt_state().mutex);
        dialog = prompt_state().ui_context;
    }
    return !dialog.is_null() && is_context_shown(dialog);
}

} // namespace hostui
