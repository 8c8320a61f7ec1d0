/*
 * Builds the row that shows one game input with its bindings, and the titled wrapper that groups
 * such rows. The row's constructor lays out a name, a button for each binding slot, a clear or
 * reset button and a hidden note. Presses leave through the callbacks it was given, and the row
 * changes no binding itself. The results come back through update_bindings and set_duplicates,
 * which only redraw. Focus and hover both highlight the row and report it through on_focus.
 */
#include "menus/game_input_rows.h"

#include <utility>

#include "hostui/basic_elements.h"
#include "hostui/buttons.h"
#include "hostui/pill_buttons.h"
#include "menu_text.h"

namespace hostui {

// Negative insets push this box beyond its parent by the given size on each side: with 16 it is 32
// dp wider and taller than the row. It ignores the pointer, as it would otherwise take hovers and
// clicks meant for neighbouring rows.
ScrollBuffer::ScrollBuffer(ResourceId id, Element* parent, float size) : Element(id, parent, 0, "div", false) {
    set_position(Position::Absolute);
    set_top(-size, Unit::Dp);
    set_right(-size, Unit::Dp);
    set_bottom(-size, Unit::Dp);
    set_left(-size, Unit::Dp);
    set_pointer_events(PointerEvents::None);
}

GameInputRow::GameInputRow(ResourceId id, Element* parent, const GameInputContext& context,
                           std::function<void()> on_focus, OnBind on_bind, OnClear on_clear)
    : Element(id, parent, Events(EventType::Focus, EventType::Hover), "div", false),
      input(context.input),
      on_focus(std::move(on_focus)) {
    set_display(Display::Flex);
    // The scroll buffer and the duplicate note are placed absolutely, and this makes the row the
    // box they are measured from.
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Row);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::SpaceBetween);
    set_width(100, Unit::Percent);
    set_height(64, Unit::Dp);
    set_padding_top(4, Unit::Dp);
    set_padding_right(16, Unit::Dp);
    set_padding_bottom(4, Unit::Dp);
    set_padding_left(20, Unit::Dp);
    set_border_radius(8, Unit::Dp);
    set_background_color(ThemeColor::Transparent);
    active_style.set_background_color(ThemeColor::ElevatedSoft);
    add_style(&active_style, "cont_opt_active");
    name = "GameInputRow (" + context.name + ")";

    const ContextId ui = get_current_context();
    name_label = ui.create_element<Label>(this, context.name, TypographyPreset::LabelMedium);
    style_menu_name(name_label, 24);
    name_label->set_flex(2, 1, 300, Unit::Percent);
    name_label->set_height_auto();

    auto* buttons = ui.create_element<Element>(this, 0, "div", false);
    buttons->set_display(Display::Flex);
    buttons->set_position(Position::Relative);
    buttons->set_flex(2, 1, 400, Unit::Percent);
    buttons->set_flex_direction(FlexDirection::Row);
    buttons->set_align_items(AlignItems::Center);
    buttons->set_justify_content(JustifyContent::SpaceBetween);
    buttons->set_width(100, Unit::Percent);
    buttons->set_height(56, Unit::Dp);
    buttons->set_padding_right(12, Unit::Dp);
    buttons->set_padding_left(4, Unit::Dp);
    buttons->set_gap(4, Unit::Dp);
    for (int slot = 0; slot < hostinput::kBindingSlots; slot++) {
        auto* button = ui.create_element<BindingButton>(buttons, "");
        // The slot is captured by value because the loop variable is gone when the button is
        // pressed. on_bind is copied, not moved, since the next slot needs it too.
        button->add_pressed_callback([on_bind, input = input, slot] { on_bind(input, slot); });
        button->name = "BindingButton (" + context.name + " Binding " + std::to_string(slot) + ")";
        binding_buttons.push_back(button);
    }
    binding_buttons[0]->set_as_primary_focus(true);

    clear_button = ui.create_element<IconButton>(this, context.clearable ? "icons/Trash.svg" : "icons/Reset.svg",
                                                 context.clearable ? ButtonStyle::Danger : ButtonStyle::Warning, 56);
    // The second argument tells the receiver what the press means: a clearable input sends false
    // (clear), any other sends true (reset), matching the icon chosen above.
    clear_button->add_pressed_callback(
        [on_clear = std::move(on_clear), input = input, reset = !context.clearable] { on_clear(input, reset); });

    // Holds what each button shows, so it needs one entry per button: update_bindings indexes both
    // with the same slot. The empty fields go with the empty button texts.
    bindings.assign(hostinput::kBindingSlots, hostinput::InputField{});
    scroll_buffer = ui.create_element<ScrollBuffer>(this, 16.0f);

    duplicate_note = ui.create_element<Label>(this, "", TypographyPreset::Caption);
    duplicate_note->set_position(Position::Absolute);
    duplicate_note->set_left(20, Unit::Dp);
    duplicate_note->set_bottom(0, Unit::Dp);
    duplicate_note->set_color(ThemeColor::Warning);
    duplicate_note->set_display(Display::None);
}

// A slot list shorter than the row counts as not duplicated for the rest, so two empty lists
// remove all marks and hide the note. Others named A and B give "Also bound to A, B".
void GameInputRow::set_duplicates(const std::vector<bool>& slots, const std::vector<std::string>& others) {
    for (std::size_t slot = 0; slot < binding_buttons.size(); slot++) {
        binding_buttons[slot]->set_duplicate(slot < slots.size() && slots[slot]);
    }
    std::string text;
    for (const std::string& other : others) {
        text += (text.empty() ? "Also bound to " : ", ") + other;
    }
    duplicate_note->set_text(text);
    duplicate_note->set_display(text.empty() ? Display::None : Display::Block);
}

// Entries beyond the buttons are ignored, and buttons without an entry stay as they are. The
// binding state ends even where the field is unchanged; only the text is skipped then.
void GameInputRow::update_bindings(const std::vector<hostinput::InputField>& shown) {
    for (std::size_t slot = 0; slot < shown.size() && slot < binding_buttons.size(); slot++) {
        binding_buttons[slot]->set_is_binding(false);
        if (shown[slot] != bindings[slot]) {
            binding_buttons[slot]->set_binding(shown[slot].to_string());
            bindings[slot] = shown[slot];
        }
    }
}

void GameInputRow::process_event(const Event& event) {
    switch (event.type) {
        case EventType::Focus: {
            const bool gained = std::get<EventFocus>(event.payload).active;
            set_style_enabled("cont_opt_active", gained);
            // Only gaining focus is reported, and the callback may be empty.
            if (gained && on_focus) on_focus();
            // The buffer, not the row, so that a margin around the row shows.
            scroll_buffer->scroll_into_view(false);
            break;
        }
        case EventType::Hover: {
            const bool entered = std::get<EventHover>(event.payload).active;
            set_style_enabled("cont_opt_active", entered);
            if (entered && on_focus) on_focus();
            break;
        }
        default: break;
    }
}

GameInputRowsWrapper::GameInputRowsWrapper(ResourceId id, Element* parent, const std::string& title,
                                           bool menu_section)
    : Element(id, parent, 0, "div", false), menu_section(menu_section) {
    set_display(Display::Block);
    // Without a title the wrapper is a plain block and no label is created.
    if (title.empty()) return;
    title_label = get_current_context().create_element<Label>(this, title, TypographyPreset::LabelSmall);
    title_label->set_margin_top(24, Unit::Dp);
    title_label->set_margin_left(20, Unit::Dp);
    title_label->set_margin_bottom(8, Unit::Dp);
    title_label->set_color(ThemeColor::PrimaryL);
}

} // namespace hostui
