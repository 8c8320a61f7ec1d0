/*
 * Builds a modal window in a UI context, shows and hides it, and runs callbacks for menu actions.
 * The constructor lays an overlay over everything and puts the centred panel, with its header and
 * body, inside it. The action table drives both the callbacks and the row of prompts along the
 * bottom, so a change to the table rebuilds that row. While the modal is open, its Update event
 * also rebuilds the row when the input device or profile changes, and brings back focus that was
 * lost.
 */
#include "hostui/modal.h"

#include <array>
#include <utility>
#include <vector>

#include "hostinput/players.h"
#include "hostinput/profiles.h"
#include "hostui/basic_elements.h"
#include "hostui/config_frame.h"
#include "hostui/menu_keys.h"
#include "hostui/theme.h"
#include "hostui/ui_state.h"
#include "recomp/run_state.h"
#include "uidoc/context.h"

namespace hostui {
namespace {

constexpr std::uint32_t overlay_events =
    Events(EventType::Click, EventType::Focus, EventType::Hover, EventType::Enable);

// The order the prompts read in, whatever the order of registration.
constexpr std::array<MenuAction, 6> prompt_order = {MenuAction::Accept,  MenuAction::Back,     MenuAction::Toggle,
                                                    MenuAction::TabLeft, MenuAction::TabRight, MenuAction::Apply};

// Both colours are used only with a background image. The launcher one is opaque; the game one has
// alpha 208 of 255, about 82 percent, so the running game stays faintly visible.
constexpr Color launcher_backdrop{0, 0, 0, 255};
constexpr Color game_dimming{11, 6, 4, 208};

// The bindings a prompt shows: both slots, without empty ones and without
// the keys that stand for controller menu buttons.
std::vector<hostinput::InputField> prompt_bindings(int profile, hostinput::GameInput input) {
    std::vector<hostinput::InputField> shown;
    for (int slot = 0; slot < hostinput::kBindingSlots; ++slot) {
        const hostinput::InputField binding = hostinput::get_binding(profile, input, slot);
        // The input type is tested along with the id because the skip list is about keys; a
        // controller input with the same number is still shown.
        const bool skipped_key = binding.input_type == hostinput::InputType::Keyboard &&
                                 is_skipped_prompt_binding(static_cast<std::uint32_t>(binding.input_id));
        if (binding.input_type != hostinput::InputType::None && !skipped_key) {
            shown.push_back(binding);
        }
    }
    // May be empty, in which case the caller leaves out the whole group, label included.
    return shown;
}

// The row hangs on the overlay and not on the panel, and its absolute position keeps it out of the
// panel's layout.
Element* make_prompt_row(ContextId context, Element* overlay) {
    Element* row = context.create_element<Element>(overlay, 0, "div", false);
    row->set_position(Position::Absolute);
    row->set_bottom(0, Unit::Dp);
    row->set_margin_left_auto();
    row->set_margin_right_auto();
    row->set_padding_left(64, Unit::Dp);
    row->set_padding_right(64, Unit::Dp);
    row->set_width(100, Unit::Percent);
    row->set_max_width(2048, Unit::Dp);
    // Equal to the padding around the panel, so the row fits into the strip left free below it.
    row->set_height(64, Unit::Dp);
    row->set_display(Display::Flex);
    row->set_justify_content(JustifyContent::FlexStart);
    row->set_align_items(AlignItems::Center);
    row->set_gap(32, Unit::Dp);
    return row;
}

// Adds one action to the row: its label, then one glyph per binding. An action labelled Close with
// two bindings gives "Close:" and two glyphs.
void add_prompt_group(ContextId context, Element* row, const std::string& label,
                      const std::vector<hostinput::InputField>& bindings) {
    Element* group = context.create_element<Element>(row, 0, "span", false);
    group->set_display(Display::Flex);
    group->set_flex_direction(FlexDirection::Row);
    group->set_align_items(AlignItems::Center);
    group->set_gap(4, Unit::Dp);
    group->set_color(ThemeColor::TextA80);
    context.create_element<Label>(group, label + ":", TypographyPreset::LabelSmall);
    for (const hostinput::InputField& binding : bindings) {
        Label* glyph = context.create_element<Label>(group, binding.to_string(), TypographyPreset::LabelSmall);
        // These setters run after the label was created with its preset, so they replace the
        // preset's font for the glyph alone.
        glyph->set_font_family("promptfont");
        glyph->set_font_style(FontStyle::Normal);
        glyph->set_font_weight(400);
        // The key caps hold their names in small letters: at the labels'
        // own size they would not read.
        glyph->set_font_size(28, Unit::Dp);
    }
}

} // namespace

// Tells which device and profile the prompts should describe. Device 0 is the controller and 1 the
// keyboard. In single-player mode the last input used decides; otherwise it is the device assigned
// to player 0, and any other status gives the default source.
PromptInputSource get_prompt_input_source() {
    if (hostinput::is_single_player_mode()) {
        return last_input_was_controller()
                   ? PromptInputSource{0, hostinput::get_sp_controller_profile_index()}
                   : PromptInputSource{1, hostinput::get_sp_keyboard_profile_index()};
    }
    const int device = hostinput::get_player_assignment_status(0, false);
    if (device != 0 && device != 1) {
        return {};
    }
    return {device, hostinput::get_player_profile_index(0, static_cast<hostinput::InputDevice>(device))};
}

ModalOverlay::ModalOverlay(ResourceId id, Element* parent) : Element(id, parent, overlay_events, "div", false) {
    set_display(Display::Block);
    set_position(Position::Absolute);
    set_inset(0, Unit::Dp);
    set_background_color(ThemeColor::BGOverlay);
}

// Builds the element tree but leaves the modal hidden; open() is what displays it.
Modal::Modal(ResourceId id, Element* parent, ContextId context, ModalType type)
    : Element(id, parent, Events(EventType::MenuAction), "div", false), modal_type(type), context(context) {
    set_display(Display::None);
    set_position(Position::Absolute);
    set_inset(0, Unit::Dp);

    overlay = context.create_element<ModalOverlay>(this);

    // Created before the centring box, which covers the same area, so the picture lies behind the
    // panel. It stays hidden until open() finds that an image was set.
    background_holder = context.create_element<Element>(overlay, 0, "div", false);
    background_holder->set_display(Display::None);
    background_holder->set_position(Position::Absolute);
    background_holder->set_inset(0, Unit::Dp);

    Element* centring = context.create_element<Element>(overlay, 0, "div", false);
    centring->set_display(Display::Flex);
    centring->set_position(Position::Absolute);
    centring->set_inset(0, Unit::Dp);
    // Keeps 64 dp free on each side; the prompt row uses the strip at the bottom.
    centring->set_padding(64, Unit::Dp);
    centring->set_align_items(AlignItems::Center);
    centring->set_justify_content(JustifyContent::Center);

    panel = context.create_element<Element>(centring, 0, "div", false);
    panel->set_display(Display::Flex);
    panel->set_position(Position::Relative);
    panel->set_flex(1, 1, 100, Unit::Percent);
    panel->set_flex_direction(FlexDirection::Column);
    panel->set_width(100, Unit::Percent);
    panel->set_max_width(1920, Unit::Dp);
    panel->set_height(100, Unit::Percent);
    panel->set_margin_auto();
    panel->set_border_width(theme_border_width, Unit::Dp);
    panel->set_border_radius(theme_border_radius_large, Unit::Dp);
    panel->set_border_color(ThemeColor::Border);
    panel->set_background_color(ThemeColor::ModalOverlay);
    panel->set_as_navigation_container(NavigationType::Vertical);
    panel->set_nav_wrapping(true);

    header = context.create_element<ConfigHeaderFooter>(panel, true);
    header->set_padding_top(0, Unit::Dp);
    header->set_padding_bottom(0, Unit::Dp);
    header->set_padding_left(8, Unit::Dp);
    header->set_padding_right(8, Unit::Dp);
    // The same radius as the panel's own corners, so the header follows the panel's rounded top.
    header->set_border_top_left_radius(theme_border_radius_large, Unit::Dp);
    header->set_border_top_right_radius(theme_border_radius_large, Unit::Dp);
    // The body gives way to a page taller than the window, never the header:
    // a squeezed header would move the tab row from page to page.
    header->set_flex_shrink(0);

    body = context.create_element<Element>(panel, 0, "div", false);
    body->set_display(Display::Flex);
    body->set_position(Position::Relative);
    body->set_flex(1, 1);
    body->set_flex_direction(FlexDirection::Row);
    body->set_width(100, Unit::Percent);

    // Has to come after the overlay is created, because adding an action builds the prompt row
    // inside it. A later add_menu_action for Toggle replaces this default.
    add_menu_action(MenuAction::Toggle, [this] { close(); }, "Close");
}

// Each modal gets a context of its own, so close() can hide that context without touching another
// window's.
Modal* Modal::create(ModalType type) {
    return create_in_new_context<Modal>(type);
}

// The backdrop is chosen anew at each opening, since a game may have started since the last one.
// Without a background image, the theme colour from the overlay's constructor stays.
void Modal::open() {
    if (has_background_image) {
        const bool from_launcher = !recomp::is_game_started();
        background_holder->set_display(from_launcher ? Display::Block : Display::None);
        overlay->set_background_color(from_launcher ? launcher_backdrop : game_dimming);
    }
    // Opening a modal that is already shown does not show its context a second time.
    if (!is_context_shown(context)) {
        show_context(context);
    }
    open_flag = true;
    set_display(Display::Block);
}

bool Modal::close() {
    if (is_context_shown(context)) {
        set_display(Display::None);
        hide_context(context);
    }
    // Cleared before the callback runs, so a callback that opens this modal again is not undone
    // afterwards. The callback also runs when the context was not shown.
    open_flag = false;
    // A copy: the callback may replace itself.
    if (const std::function<void()> callback = on_close) {
        callback();
    }
    return true;
}

void Modal::add_menu_action(MenuAction action, std::function<void()> callback, std::string label) {
    // An action has one entry, so adding it again replaces both callback and label.
    menu_actions[action] = {std::move(callback), std::move(label)};
    update_action_prompts();
}

void Modal::remove_menu_action(MenuAction action) {
    // Erasing an action that was never added does nothing, though the prompts are still rebuilt.
    menu_actions.erase(action);
    update_action_prompts();
}

void Modal::set_on_close_callback(std::function<void()> callback) {
    on_close = std::move(callback);
}

void Modal::set_background_image(const std::string& src) {
    // Keeps the modal's context open for as long as elements are created in it, until the method
    // returns.
    const ContextOpenScope open(context);
    Image* image = context.create_element<Image>(background_holder, src);
    image->set_width(100, Unit::Percent);
    image->set_height(100, Unit::Percent);
    // Read by open(), which shows the picture's holder; on a modal that is already open, the image
    // appears only at the next opening.
    has_background_image = true;
    // The panel loses its fill and border so that it does not cover the picture behind it.
    panel->set_background_color(Color{0, 0, 0, 0});
    panel->set_border_width(0, Unit::Dp);
}

void Modal::update_action_prompts() {
    const ContextOpenScope open(context);
    // The row is created once and then only emptied, so it keeps its place in the overlay across
    // rebuilds.
    if (prompt_row != nullptr) {
        prompt_row->clear_children();
    } else {
        prompt_row = make_prompt_row(context, overlay);
    }
    // Stored before the early return below. Otherwise the comparison in process_event would keep
    // finding a difference and rebuild the row at each Update.
    prompt_source = get_prompt_input_source();
    if (prompt_source.device == 2) {
        return;
    }
    // Goes through the fixed order and looks each action up: Back registered before Accept is
    // still shown after it. An action with an empty label works but has no prompt.
    for (const MenuAction action : prompt_order) {
        const auto entry = menu_actions.find(action);
        if (entry == menu_actions.end() || entry->second.label.empty()) {
            continue;
        }
        // COUNT marks an action with no game input behind it, for which there are no bindings to
        // look up.
        const hostinput::GameInput input = get_menu_action_input(action);
        if (input == hostinput::COUNT) {
            continue;
        }
        const std::vector<hostinput::InputField> bindings = prompt_bindings(prompt_source.profile, input);
        if (!bindings.empty()) {
            add_prompt_group(context, prompt_row, entry->second.label, bindings);
        }
    }
}

void Modal::focus_home() {
    // Without an autofocus element, the focus stays where it is.
    if (Element* autofocus = context.get_autofocus_element()) {
        autofocus->focus();
    }
}

bool Modal::has_lost_focus() const {
    const uidoc::Context* library = get_base()->context();
    if (library == nullptr) {
        return false;
    }
    // Focus on the root or on the document itself means that no control holds it. Any other
    // element counts as focused, and so does a null result unless one of the two is null as well.
    const uidoc::Element* focus = library->focus_element();
    if (focus != library->root_element() && focus != get_base()->owner_document()) {
        return false;
    }
    // Only while nothing over it takes the keys.
    std::lock_guard lock(ui_mutex());
    // The state is fetched and used under the same lock. A missing state reads as focus not lost,
    // so nothing is refocused.
    const UIState* state = get_ui_state();
    return state != nullptr && state->get_top_mouse_context() == context;
}

void Modal::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Update:
        // A closed modal skips the comparison; a device change made meanwhile is picked up by the
        // first Update after it opens.
        if (open_flag && get_prompt_input_source() != prompt_source) {
            update_action_prompts();
        }
        if (open_flag && has_lost_focus()) {
            focus_home();
        }
        // Asks for the next Update, which keeps these checks running. It stands outside the
        // open_flag tests, so the chain goes on while the modal is closed.
        queue_update();
        break;
    case EventType::MenuAction: {
        // The payload must match the event type: std::get throws if it holds something other than
        // EventMenuAction.
        const auto entry = menu_actions.find(std::get<EventMenuAction>(event.payload).action);
        // A copy: the callback may remove or replace its own entry.
        if (entry != menu_actions.end() && entry->second.callback) {
            const std::function<void()> callback = entry->second.callback;
            callback();
        }
        break;
    }
    default:
        break;
    }
}

} // namespace hostui
