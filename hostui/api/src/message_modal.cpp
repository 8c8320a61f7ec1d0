// The message modal. Everything here runs on the UI thread: messages come in
// through the frame (hostui::detail::present_messages) and leave through the
// modal's own button and keys.
#include "hostui/message_modal.h"

#include <stdexcept>

#include "dialog_frame.h"
#include "hostui/caller_context.h"
#include "hostui/message_box.h"
#include "hostui/program_config.h"
#include "hostui/ui_state.h"

namespace hostui {
namespace {

// Puts the first waiting message into the dialog and shows it, keys on "OK".
void show_first() {
    MessageModalState& modal = message_modal_state();
    CallerContext caller;
    {
        const ContextOpenScope open(modal.ui_context);
        modal.body->set_text(modal.waiting.front());
    }
    if (!is_context_shown(modal.ui_context)) show_context(modal.ui_context);
    // Also in mouse mode, so that Enter and Escape reach the dialog.
    const ContextOpenScope open(modal.ui_context);
    modal.ok_button->focus();
}

std::string program_name_or(const char* fallback) {
    try {
        return programconfig::get_program_name();
    } catch (const std::runtime_error&) {
        return fallback;
    }
}

void present_message(const std::string& text) {
    MessageModalState& modal = message_modal_state();
    modal.waiting.push_back(text);
    if (modal.waiting.size() == 1) show_first();
}

} // namespace

MessageModalState& message_modal_state() {
    static MessageModalState state;
    return state;
}

MessageWindowParts build_message_window(ContextId context, Element* parent) {
    // Escape and the back input close the shown message.
    auto* window = context.create_element<DialogWindow>(parent, [] { dismiss_message(); });
    const DialogParts parts = build_dialog(context, window);
    parts.header->set_text(program_name_or("Message"));
    // Messages run to several lines: their letters need more than the
    // text's size between lines.
    parts.body->set_line_height(28, Unit::Dp);
    parts.button_row->set_justify_content(JustifyContent::FlexEnd);
    auto* ok = context.create_element<Button>(parts.button_row, "OK", ButtonStyle::Primary, 72);
    ok->set_min_width(185, Unit::Dp);
    ok->add_pressed_callback([] { dismiss_message(); });
    return {parts.header, parts.body, ok};
}

void init_message_modal() {
    MessageModalState& modal = message_modal_state();
    modal = MessageModalState{};
    const ContextId context = create_context();
    modal.ui_context = context;
    {
        const ContextOpenScope open(context);
        const MessageWindowParts parts = build_message_window(context, context.get_root_element());
        modal.header = parts.header;
        modal.body = parts.body;
        modal.ok_button = parts.ok_button;
        context.set_autofocus_element(modal.ok_button);
    }
    set_message_presenter(present_message);
}

void dismiss_message() {
    MessageModalState& modal = message_modal_state();
    if (modal.waiting.empty()) return;
    modal.waiting.pop_front();
    detail::message_closed();
    if (!modal.waiting.empty()) {
        show_first();
        return;
    }
    CallerContext caller;
    if (is_context_shown(modal.ui_context)) hide_context(modal.ui_context);
}

bool is_message_shown() {
    const MessageModalState& modal = message_modal_state();
    return !modal.ui_context.is_null() && is_context_shown(modal.ui_context);
}

} // namespace hostui
