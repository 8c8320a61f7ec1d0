// One UI frame on the present thread: queued input, the mouse or keyboard/
// controller mode, focus, held menu keys, the shown contexts' update passes
// and the UI's drawing into the frame's command list.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <utility>

#include "hostinput/players.h"
#include "hostinput/profiles.h"
#include "hostinput/devices.h"
#include "hostinput/ui_queries.h"
#include "hostui/document.h"
#include "hostui/element.h"
#include "hostui/file_dialogs.h"
#include "hostui/menu_keys.h"
#include "hostui/menu_links.h"
#include "hostui/message_box.h"
#include "hostui/tab_order.h"
#include "hostui/ui_frame.h"
#include "hostui/ui_state.h"
#include "osemu/clock.h"
#include "recomp/run_state.h"
#include "ui_internal.h"
#include "uidoc/context.h"
#include "uidoc/debugger.h"
#include "uidoc/document.h"

namespace hostui {
namespace {

constexpr std::int64_t first_repeat_ns = 500'000'000;
constexpr std::int64_t repeat_interval_ns = 50'000'000;
constexpr float stick_press = 0.5f;
constexpr float stick_release = 0.15f;
constexpr double jitter_pixels = 100.0;
// A press the UI could not take for this long (no frame was drawn: a long
// black load) is dropped rather than answered long after, on whatever is
// shown by then; a hitch of a second or two still answers every press.
constexpr std::int64_t stale_press_ns = 10'000'000'000;

// Touched by the present thread only.
struct FrameState {
    SDL_Keycode held_key = 0;
    std::int64_t next_repeat_ns = 0;
    int last_width = 0;
    int last_height = 0;
    bool hint_set = false;
    bool hint_value = false;
    // A Space key press was taken as Return: the text " " SDL sends after it
    // is still to come.
    bool space_text_pending = false;
};
FrameState frame;

// The kinds of input an event was.
struct InputKinds {
    bool mouse = false;
    bool other = false;
    bool keyboard = false;
    bool controller = false;
};

bool call_or_false(const std::function<bool()>& link) {
    return link ? link() : false;
}

ContextId call_or_null(const std::function<ContextId()>& link) {
    return link ? link() : null_context;
}

void press_menu_key(UIState& state, SDL_Keycode key) {
    state.context->process_key_down(static_cast<uidoc::Key>(convert_menu_key(key)), 0);
    frame.held_key = key;
    frame.next_repeat_ns = osemu::time_since_start() + first_repeat_ns;
}

// The keyboard's A, Space, answers a question or a message with its focused
// button, as a controller's A does: both reach the menus as Return. Return
// types nothing, and neither does a Space taken as it: the text " " SDL sends
// after its key press would reach the field the answer gives the focus back
// to. False for that text, which is dropped.
bool space_as_return_at_a_dialog(SDL_Event& event) {
    if (event.type == SDL_TEXTINPUT) {
        const bool pending = std::exchange(frame.space_text_pending, false);
        return !pending || std::strcmp(event.text.text, " ") != 0;
    }
    if (event.type != SDL_KEYDOWN) return true;
    frame.space_text_pending = false;
    if (event.key.keysym.scancode != SDL_SCANCODE_SPACE || !call_or_false(menu_links().dialog_shown)) return true;
    event.key.keysym.scancode = SDL_SCANCODE_RETURN;
    event.key.keysym.sym = SDLK_RETURN;
    frame.space_text_pending = true;
    return true;
}

// Whether the event goes to the UI library; sets the kinds of input it is.
bool classify(UIState& state, const SDL_Event& event, InputKinds& kinds, bool capturing_input, bool capturing_mouse) {
    switch (event.type) {
    case SDL_KEYDOWN:
        if (event.key.keysym.scancode != SDL_SCANCODE_ESCAPE) {
            kinds.other = kinds.keyboard = true;
            if (event.key.keysym.scancode == SDL_SCANCODE_F8 && call_or_false(menu_links().get_debug_mode)) {
                uidoc::debugger::set_visible(!uidoc::debugger::is_visible());
            }
        }
        return capturing_input;
    case SDL_MOUSEMOTION: {
        const double distance = std::hypot(double(event.motion.x) - state.last_mouse_x,
                                           double(event.motion.y) - state.last_mouse_y);
        if (!state.mouse_active && distance < jitter_pixels) {
            return capturing_input;
        }
        state.last_mouse_x = event.motion.x;
        state.last_mouse_y = event.motion.y;
        if (state.last_input_controller) {
            return capturing_input;
        }
        kinds.mouse = true;
        return capturing_mouse;
    }
    case SDL_MOUSEBUTTONDOWN:
        // The click acts where it is (process_sdl_input_event): the pointer
        // is there from now on, whatever motion was passed over before.
        state.last_mouse_x = event.button.x;
        state.last_mouse_y = event.button.y;
        kinds.mouse = true;
        return capturing_mouse;
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return capturing_mouse;
    case SDL_CONTROLLERAXISMOTION: {
        const int axis = event.caxis.axis;
        if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) {
            return capturing_input;
        }
        bool& held = axis == SDL_CONTROLLER_AXIS_LEFTX ? state.stick_x_held : state.stick_y_held;
        const float value = float(event.caxis.value) / 32768.0f;
        if (std::fabs(value) > stick_press) {
            if (!held) {
                held = true;
                if (capturing_input) {
                    press_menu_key(state, get_menu_key_for_axis(axis, value));
                }
            }
            kinds.other = kinds.controller = true;
        } else if (std::fabs(value) < stick_release && held) {
            held = false;
            if (get_menu_key_for_axis(axis, value) == frame.held_key) {
                frame.held_key = 0;
            }
        }
        return capturing_input;
    }
    case SDL_CONTROLLERBUTTONDOWN: {
        const SDL_Keycode key = get_menu_key_for_button(event.cbutton.button);
        if (capturing_input && key != 0) {
            press_menu_key(state, key);
        }
        kinds.other = kinds.controller = true;
        return capturing_input;
    }
    case SDL_USEREVENT:
        // A stick direction just bound must not also move through the menu.
        if (event.user.code == SDL_CONTROLLER_AXIS_LEFTX) {
            state.stick_x_held = true;
        } else if (event.user.code == SDL_CONTROLLER_AXIS_LEFTY) {
            state.stick_y_held = true;
        }
        return capturing_input;
    default:
        return capturing_input;
    }
}

// What a modal picker keeps from the menus, and a long wait drops: presses,
// typing, the wheel and the sticks (releases still go, so nothing stays
// held).
bool is_press(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERAXISMOTION:
        return true;
    default:
        return false;
    }
}

// Mouse mode at once: the keyboard's focus goes.
void enter_mouse_mode(UIState& state) {
    update_mouse_active(state, true, false);
    uidoc::Document* document = state.get_top_mouse_document();
    if (state.mode_changed && document != nullptr) document->focus_leaf()->blur();
}

bool is_toggle_button(const SDL_ControllerButtonEvent& event) {
    const int profile = hostinput::is_single_player_mode()
                            ? hostinput::get_sp_controller_profile_index()
                            : hostinput::get_controller_profile_index(
                                  hostinput::find_controller_by_instance_id(event.which));
    return is_button_bound(profile, hostinput::TOGGLE_MENU, event.button);
}

void set_background_input_hint() {
    const bool enabled = call_or_false(menu_links().is_background_input_enabled);
    if (!frame.hint_set || frame.hint_value != enabled) {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, enabled ? "1" : "0");
        frame.hint_set = true;
        frame.hint_value = enabled;
    }
}

// What one event changed of the input mode (mouse or keyboard and
// controller) and the focus, before the next is handed on: the first key in
// keyboard mode gives the focus, and a key after it in the same frame moves
// it on, as it does a frame later (a slow frame lost every key but the
// first otherwise).
void settle_input_mode(UIState& state, const InputKinds& event) {
    if (event.mouse || event.other || event.keyboard || event.controller) {
        state.last_input_controller = event.controller;
        detail::published_controller_flag() = event.controller;
    }
    update_mouse_active(state, event.mouse, event.other);
    state.update_focus(event.other);
}

void deliver_input(UIState& state) {
    const ContextId config = call_or_null(menu_links().get_config_context);
    const bool capture_active = hostinput::is_input_capture_active();

    // A file picker is modal: the menus take no press until it closes, and
    // a click or a key on the window brings the picker back over it.
    const bool picker_open = is_file_dialog_open();
    bool delivered = false;
    const std::int64_t now = osemu::time_since_start();
    detail::QueuedEvent queued;
    while (detail::event_queue().try_dequeue(queued)) {
        SDL_Event& event = queued.event;
        if (is_press(event) && now - queued.queued_ns > stale_press_ns) continue;
        if (!space_as_return_at_a_dialog(event)) continue;
        if (picker_open && is_press(event)) {
            if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_KEYDOWN) platform::bring_file_dialog_to_front();
            continue;
        }
        const bool capturing_input = is_context_capturing_input();
        const bool capturing_mouse = is_context_capturing_mouse();
        if (event.type == SDL_CONTROLLERBUTTONUP && get_menu_key_for_button(event.cbutton.button) == frame.held_key) {
            frame.held_key = 0;
        }
        const bool toggle = (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) ||
                            (event.type == SDL_CONTROLLERBUTTONDOWN && is_toggle_button(event.cbutton));
        // Asked before the event is handed on: the dialog it answers is gone
        // after, and an event before it in the frame may have opened or
        // closed the menu.
        const bool config_shown = !config.is_null() && is_context_shown(config);
        const bool opens_config = toggle && !config_shown && recomp::is_game_started() && menu_links().open_config &&
                                  !call_or_false(menu_links().dialog_shown);
        InputKinds kinds;
        const bool to_library = !capture_active && classify(state, event, kinds, capturing_input, capturing_mouse);
        // A click enters mouse mode before it acts, so that the focus it
        // gives (what it presses, a question it opens) stays.
        if (event.type == SDL_MOUSEBUTTONDOWN && !capture_active) enter_mouse_mode(state);
        if (to_library) {
            process_sdl_input_event(state.context.get(), event);
        }
        if (opens_config) {
            menu_links().open_config();
        }
        settle_input_mode(state, kinds);
        delivered = true;
    }

    // One repeat a frame at most; a late frame catches up one at a time.
    if (frame.held_key != 0 && osemu::time_since_start() >= frame.next_repeat_ns) {
        state.context->process_key_down(static_cast<uidoc::Key>(convert_menu_key(frame.held_key)), 0);
        frame.next_repeat_ns += repeat_interval_ns;
    }
    if (!delivered) settle_input_mode(state, InputKinds{});
}

void draw_shown_contexts(UIState& state, rhi::RenderCommandList* list, rhi::RenderFramebuffer* framebuffer) {
    const ContextId launcher = call_or_null(menu_links().get_launcher_context);
    if (!launcher.is_null() && is_context_shown(launcher) && menu_links().update_launcher_menu) {
        menu_links().update_launcher_menu();
    }
    // A pass may show or hide contexts: walk a copy.
    const std::vector<UIState::ShownContext> shown = state.shown_contexts;
    for (const UIState::ShownContext& entry : shown) {
        entry.id.open();
        entry.id.process_updates();
        entry.id.close();
    }
    const int width = framebuffer != nullptr ? int(framebuffer->getWidth()) : state.context->width();
    const int height = framebuffer != nullptr ? int(framebuffer->getHeight()) : state.context->height();
    state.context->set_density_independent_pixel_ratio(float(height) / 1080.0f);
    state.render_interface->start(list, width, height, framebuffer);
    if (width != frame.last_width || height != frame.last_height) {
        state.context->set_dimensions(width, height);
        frame.last_width = width;
        frame.last_height = height;
    }
    state.context->update();
    if (uidoc::RenderInterface* render = state.render_interface->get_rml_interface()) {
        state.context->render(*render);
    }
    state.render_interface->end(list, framebuffer);
}

} // namespace

void detail::reset_frame() {
    frame = FrameState{};
    published_mouse_flag() = true;
    published_controller_flag() = false;
    QueuedEvent event;
    while (event_queue().try_dequeue(event)) {
    }
}

void update_mouse_active(UIState& state, bool mouse_activity, bool other_activity) {
    state.mode_changed = false;
    if (other_activity) {
        if (state.mouse_active) {
            state.mouse_active = false;
            state.mode_changed = true;
        }
        state.input_seen = true;
    } else if (mouse_activity) {
        if (!state.mouse_active) {
            state.mouse_active = true;
            state.mode_changed = true;
        }
        state.input_seen = true;
    }
    if (state.input_seen) {
        detail::published_mouse_flag() = state.mouse_active;
    }
    uidoc::Document* document = state.get_top_mouse_document();
    uidoc::Element* window = document != nullptr ? document->element_by_id("window") : nullptr;
    if (window == nullptr) {
        return;
    }
    // An attribute, not a class: sheets select mouse mode with [mouse-active].
    if (state.mouse_active) {
        if (!window->has_attribute("mouse-active")) {
            window->set_attribute("mouse-active", "true");
        }
    } else if (window->has_attribute("mouse-active")) {
        window->remove_attribute("mouse-active");
    }
}

void UIState::update_focus(bool other_activity) {
    uidoc::Document* document = get_top_mouse_document();
    if (document == nullptr) {
        return;
    }
    if (!last_input_controller && !other_activity) {
        if (mouse_active && mode_changed) {
            document->focus_leaf()->blur();
        }
        return;
    }
    if (!other_activity) {
        return;
    }
    const ContextId top = get_top_mouse_context();
    top.open();
    const auto focusable = [](Element* element) { return element != nullptr && element->get_focusability() == 1; };
    if (!focusable(top.get_focused_element())) {
        // The element under the pointer, else the one the context chose (a
        // question's Cancel), else the document's first.
        Element* hovered = top.get_root_element()->get_last_hovered();
        Element* chosen = top.get_autofocus_element();
        if (focusable(hovered)) {
            hovered->focus();
        } else if (focusable(chosen)) {
            chosen->focus();
        } else if (uidoc::Element* autofocus = find_autofocus_element(document)) {
            autofocus->focus(false);
        }
    }
    top.close();
}

uidoc::Element* find_autofocus_element(uidoc::Element* start) {
    uidoc::Element* element = start;
    uidoc::Element* first = nullptr;
    while (true) {
        if (element->has_attribute("autofocus")) {
            return element;
        }
        element = find_next_tab_element(element, true);
        if (element == nullptr) {
            return nullptr;
        }
        if (first == nullptr) {
            first = element;
        } else if (element == first) {
            return first;
        }
    }
}

void activate_mouse() {
    std::lock_guard lock(ui_mutex());
    if (UIState* state = get_ui_state()) {
        update_mouse_active(*state, true, false);
        uidoc::Document* document = state->get_top_mouse_document();
        if (document != nullptr && !state->last_input_controller && state->mode_changed) {
            document->focus_leaf()->blur();
        }
    }
}

void draw_hook(rhi::RenderCommandList* list, rhi::RenderFramebuffer* framebuffer) {
    try {
        std::lock_guard lock(ui_mutex());
        set_background_input_hint();
        UIState* state = get_ui_state();
        if (state == nullptr) {
            return;
        }
        if (!is_any_context_shown() && !recomp::is_game_started()) {
            const ContextId launcher = call_or_null(menu_links().get_launcher_context);
            if (!launcher.is_null()) {
                show_context(launcher);
            }
        }
        deliver_input(*state);
        detail::finish_file_dialog();
        detail::present_messages();
        if (!state->shown_contexts.empty()) {
            draw_shown_contexts(*state, list, framebuffer);
        }
    } catch (const std::exception& error) {
        fatal_ui_error(error.what());
    }
}

} // namespace hostui
