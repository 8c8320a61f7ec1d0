#pragma once
// The shared prompt: one modal dialog with a header, a body text and up to
// two buttons, each bound to an action, that the launcher, the mod installer
// and the quit request use for their short questions. Its context is made
// once at start-up and shown and hidden for each question; any thread may
// use the operations, with or without a context open.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "hostui/basic_elements.h"
#include "hostui/buttons.h"
#include "hostui/context.h"

namespace hostui {

struct PromptContext {
    ContextId ui_context;
    Label* header = nullptr;
    Label* body = nullptr;
    Element* button_row = nullptr;
    Button* confirm_button = nullptr;
    Button* cancel_button = nullptr;
    std::function<void()> confirm_action;
    // Also run by `close_prompt` and when another question replaces this one
    // unanswered (shown, or hidden meanwhile).
    std::function<void()> cancel_action;
    // Whether the cancel button is shown: Escape and the back input press it.
    bool cancel_shown = false;
    std::mutex mutex;
    // Counts the follow-up notifications shown: a button's handler hides the
    // dialog after its action unless the action showed one.
    uint64_t follow_ups_asked = 0;
};

// Makes the dialog's (hidden) context; once, while the UI starts.
void init_prompt();
// A question with two buttons; `focus_cancel` focuses the second one.
void open_prompt(const std::string& header, const std::string& body, const std::string& confirm_text,
                 const std::string& cancel_text, std::function<void()> confirm_action,
                 std::function<void()> cancel_action, ButtonStyle confirm_style,
                 ButtonStyle cancel_style, bool focus_cancel);
// A message with one button, which runs `action`.
void open_notification(const std::string& header, const std::string& body, const std::string& button_text,
                       std::function<void()> action, ButtonStyle style);
// The same message as the outcome of a button's action: unlike any other
// question asked by an action, it stays shown when the action returns.
void open_follow_up_notification(const std::string& header, const std::string& body, const std::string& button_text,
                                 std::function<void()> action, ButtonStyle style);
// A message without buttons (while work is in progress).
void open_info_prompt(const std::string& header, const std::string& body);
// Changes the body of the question shown, keeping its buttons and actions
// (it learned more while open); nothing while the dialog is hidden.
void set_prompt_body(const std::string& body);
// Runs the current cancel action (once: the question is answered) and hides
// the dialog; nothing while it is hidden.
void close_prompt();
bool is_prompt_open();

// The dialog's record (tests read its elements).
PromptContext& prompt_state();

} // namespace hostui
