// The list of shown contexts: show order is drawing order, the last entry is
// on top. Showing and hiding close the caller's open context while they hold
// the UI mutex (the UI mutex comes before any context's) and reopen it after.
#include <algorithm>

#include "hostui/element.h"
#include "hostui/message_box.h"
#include "hostui/ui_frame.h"
#include "hostui/ui_state.h"
#include "prism/host_values.h"
#include "uidoc/document.h"

namespace hostui {
namespace {

// Null counts as not focusable, so hide_context can test a last-focused result without a separate
// null check. A focusability other than 1 is also refused.
bool is_focusable(Element* element) {
    return element != nullptr && element->get_focusability() == 1;
}

// What is shown changed: the renderer draws it even while the game shows
// no new frame.
void ask_for_redraw() { Prism::host_values::ui_redraw_wanted.store(1, std::memory_order_relaxed); }

// Takes no lock; the callers here hold the UI mutex while the list is searched.
bool contains(const UIState& state, ContextId id) {
    return std::any_of(state.shown_contexts.begin(), state.shown_contexts.end(),
                       [id](const UIState::ShownContext& shown) { return shown.id == id; });
}

} // namespace

// Walks from the top down and skips entries that don't capture the mouse. With A and B capturing
// and C not, shown in the order A, B, C, the result is B. It takes no lock itself; hide_context
// calls it with the UI mutex held.
ContextId UIState::get_top_mouse_context() const {
    for (auto shown = shown_contexts.rbegin(); shown != shown_contexts.rend(); ++shown) {
        if (shown->id.captures_mouse()) {
            return shown->id;
        }
    }
    return null_context;
}

// Uses the same walk and test as get_top_mouse_context, so the two agree on the entry as long as
// both tests stay alike. The pointer is the one stored by show_context.
uidoc::Document* UIState::get_top_mouse_document() const {
    for (auto shown = shown_contexts.rbegin(); shown != shown_contexts.rend(); ++shown) {
        if (shown->id.captures_mouse()) {
            return shown->document;
        }
    }
    return nullptr;
}

void show_context(ContextId id) {
    const ContextId previous = try_close_current_context();
    {
        std::lock_guard lock(ui_mutex());
        if (UIState* state = get_ui_state()) {
            if (contains(*state, id)) {
                message_box("Attemped to show the same context twice");
            }
            // Kept next to the id so that hide_all_contexts and get_top_mouse_document can reach
            // the document straight from the list.
            uidoc::Document* document = id.get_document();
            state->shown_contexts.push_back({id, document});
            ask_for_redraw();
            // Matches the push_back above: the newest entry is last in the list and its document
            // is in front.
            document->pull_to_front();
            document->show(uidoc::FocusFlag::Auto);
            // While the mouse is active, the context's autofocus element isn't focused here.
            if (!state->mouse_active) {
                if (Element* autofocus = id.get_autofocus_element()) {
                    autofocus->focus();
                }
            }
        }
    }
    // Runs even when there was no UI state, so the caller gets its context back either way.
    if (!previous.is_null()) {
        previous.open();
    }
}

void hide_context(ContextId id) {
    const ContextId previous = try_close_current_context();
    {
        std::lock_guard lock(ui_mutex());
        if (UIState* state = get_ui_state()) {
            // Must be read before the removal. With A and B shown, both capturing the mouse,
            // hiding B finds B on top and moves focus to A; hiding A also finds B on top, so focus
            // stays where it is.
            const ContextId top_before = state->get_top_mouse_context();
            auto& list = state->shown_contexts;
            const auto removed = std::remove_if(list.begin(), list.end(),
                                                [id](const UIState::ShownContext& shown) { return shown.id == id; });
            if (removed == list.end()) {
                message_box("Attemped to hide a context that isn't shown");
            }
            list.erase(removed, list.end());
            ask_for_redraw();
            id.get_document()->hide();

            // Focus is restored before the caller's context is reopened: a
            // thread never waits for the UI mutex while it holds a context.
            if (id == top_before) {
                // Asked again because the list is now shorter. A null result means no
                // mouse-capturing context is left, and focus isn't moved.
                const ContextId top = state->get_top_mouse_context();
                if (!top.is_null()) {
                    // The element focused last in that context comes first; if it is missing or
                    // can't take focus now, the autofocus element is used. That may be null as
                    // well, hence the check before focus().
                    Element* target = top.get_last_focused_element();
                    if (!is_focusable(target)) {
                        target = top.get_autofocus_element();
                    }
                    if (target != nullptr) {
                        target->focus();
                    }
                }
            }
        }
    }
    if (!previous.is_null()) {
        previous.open();
    }
}

// The documents are hidden before the list is cleared because the list holds the pointers to them.
// No focus is restored, as nothing remains shown.
void hide_all_contexts() {
    std::lock_guard lock(ui_mutex());
    if (UIState* state = get_ui_state()) {
        for (const UIState::ShownContext& shown : state->shown_contexts) {
            shown.document->hide();
        }
        state->shown_contexts.clear();
        ask_for_redraw();
    }
}

bool is_context_shown(ContextId id) {
    std::lock_guard lock(ui_mutex());
    const UIState* state = get_ui_state();
    return state != nullptr && contains(*state, id);
}

bool is_any_context_shown() {
    std::lock_guard lock(ui_mutex());
    const UIState* state = get_ui_state();
    return state != nullptr && !state->shown_contexts.empty();
}

// One capturing entry at any depth is enough; it needn't be the top one. Without a UI state the
// answer is false.
bool is_context_capturing_input() {
    std::lock_guard lock(ui_mutex());
    const UIState* state = get_ui_state();
    return state != nullptr && std::any_of(state->shown_contexts.begin(), state->shown_contexts.end(),
                                           [](const UIState::ShownContext& shown) { return shown.id.captures_input(); });
}

bool is_context_capturing_mouse() {
    std::lock_guard lock(ui_mutex());
    const UIState* state = get_ui_state();
    return state != nullptr && std::any_of(state->shown_contexts.begin(), state->shown_contexts.end(),
                                           [](const UIState::ShownContext& shown) { return shown.id.captures_mouse(); });
}

} // namespace hostui
