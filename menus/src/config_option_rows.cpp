/*
 * Builds the rows of an options page, each bound to one option of a config store. A shared base
 * lays out the name, reports focus and hover and reads the option's state, while the derived rows
 * add a radio, a slider or a text input. Rows hold a const pointer to the store, which must
 * outlive them, and do not write to it: an edit leaves through `on_change` with the option's id,
 * and `update_value` brings the stored value back into the widget. Nothing here watches the store,
 * so a change made elsewhere shows only once the matching update method is called.
 */
#include "menus/config_option_rows.h"

#include <utility>

#include "hostui/basic_elements.h"
#include "hostui/radio.h"
#include "hostui/slider.h"
#include "hostui/text_input.h"
#include "hostui/theme.h"
#include "menu_text.h"

namespace hostui {

namespace {

using recomp::config::ConfigValue;

constexpr Color highlighted_name_colour{168, 240, 110, 255};

} // namespace

// Only the name label and the hidden state are set up here. The derived constructor runs
// afterwards and adds its widget, which therefore lands below the name in the column.
ConfigOptionElement::ConfigOptionElement(ResourceId id, Element* parent, std::string option_id,
                                         std::size_t option_index, const recomp::config::Config* config,
                                         OptionChanged on_change, OptionFocused on_focus)
    : Element(id, parent, Events(EventType::Focus, EventType::Hover), "div", false),
      option_id(std::move(option_id)),
      option_index(option_index),
      config(config),
      on_change(std::move(on_change)),
      on_focus(std::move(on_focus)) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Column);
    set_align_items(AlignItems::FlexStart);
    set_justify_content(JustifyContent::FlexStart);
    set_padding(12, Unit::Dp);
    set_height_auto();
    set_width(100, Unit::Percent);
    set_as_navigation_container(NavigationType::Spatial);

    // Copied out, because `get_option` returns the option by value and that temporary is gone
    // after this statement.
    const std::string name = get_option().name;
    name_label = get_current_context().create_element<Label>(this, name, TypographyPreset::LabelMedium);
    // An option without a name still gets its label, empty and unstyled, so `name_label` is not
    // null for the derived constructors and `set_highlighted`. Only the padding above it is
    // dropped.
    if (name.empty()) {
        set_padding_top(0, Unit::Dp);
    } else {
        style_menu_name(name_label, 24);
        name_label->set_margin_bottom(8, Unit::Dp);
    }
    // Has to follow the `set_display` above, which it overrides with None when the option starts
    // out hidden.
    update_hidden();
}

void ConfigOptionElement::process_event(const Event& event) {
    switch (event.type) {
        case EventType::Focus:
            // The event arrives for gaining and for losing focus, and only a gain is reported.
            // Scrolling is tied to focus alone: a hover names the option too, but leaves the list
            // still under the pointer.
            if (std::get<EventFocus>(event.payload).active) {
                on_focus(option_id);
                scroll_into_view(false);
            }
            break;
        case EventType::Hover:
            if (std::get<EventHover>(event.payload).active) on_focus(option_id);
            break;
        default: break;
    }
}

// A hidden row is disabled as well as taken out of the layout. Showing it again restores Flex, the
// display the constructor chose for the column.
void ConfigOptionElement::update_hidden() {
    const bool hidden = config->is_option_hidden(option_index);
    set_display(hidden ? Display::None : Display::Flex);
    set_enabled(!hidden);
}

void ConfigOptionElement::update_disabled_reason() {
    // The store is asked for a reason only while the option is disabled. An enabled option yields
    // the empty string, which hides a label left from earlier.
    const std::string reason = is_disabled() ? config->get_option_disabled_reason(option_index) : std::string{};
    if (reason_label == nullptr) {
        if (reason.empty()) return;
        // Made on first use, so that it comes after the widget.
        reason_label = get_current_context().create_element<Label>(this, "", TypographyPreset::Caption);
        reason_label->set_color(ThemeColor::TextDim);
        reason_label->set_margin_top(6, Unit::Dp);
    }
    reason_label->set_text(reason);
    // An empty reason removes the label from the layout, so its 6 dp top margin takes no room
    // either.
    reason_label->set_display(reason.empty() ? Display::None : Display::Block);
}

void ConfigOptionElement::set_highlighted(bool highlighted) {
    name_label->set_color(highlighted ? highlighted_name_colour : menu_name_colour);
}

// A value in effect, when the store reports one, wins over what the player set. Otherwise a store
// that requires confirmation gives its temporary value: with 1 saved and 2 chosen but not yet
// applied, the row shows 2. Other stores have just the one value.
ConfigValue ConfigOptionElement::get_option_value() const {
    if (std::optional<ConfigValue> in_effect = config->get_option_value_in_effect(option_index)) return *in_effect;
    return config->get_requires_confirmation() ? config->get_temp_option_value(option_id)
                                               : config->get_option_value(option_id);
}

bool ConfigOptionElement::is_disabled() const { return config->is_option_disabled(option_index); }

recomp::config::ConfigOption ConfigOptionElement::get_option() const {
    return config->get_option_by_index(option_index);
}

// For widgets that take the focus in place of the row. The returned function holds copies of the
// callback and the id instead of `this`, so it does not depend on the row being alive. Losing
// focus is ignored.
std::function<void(bool)> ConfigOptionElement::focus_reporter() const {
    return [focus = on_focus, id = option_id](bool focused) {
        if (focused) focus(id);
    };
}

ConfigOptionBool::ConfigOptionBool(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                                   const recomp::config::Config* config, OptionChanged on_change,
                                   OptionFocused on_focus)
    : ConfigOptionElement(id, parent, std::move(option_id), option_index, config, std::move(on_change),
                          std::move(on_focus)) {
    name_label->set_margin_bottom(4, Unit::Dp);
    radio = get_current_context().create_element<Radio>(this);
    // The order fixes the meaning of the index: 0 is Off and false, 1 is On and true. The callback
    // below and `update_value` both rely on it.
    radio->add_option("Off");
    radio->add_option("On");
    radio->set_focus_callback(focus_reporter());
    radio->add_index_changed_callback(
        [this](std::uint32_t index) { this->on_change(this->option_id, ConfigValue{index == 1}); });
    update_value();
}

// `std::get` throws if the stored value is not a bool, so a row type must match its option's type.
// The same holds for the other rows.
void ConfigOptionBool::update_value() { radio->set_selected_index(std::get<bool>(get_option_value()) ? 1 : 0); }

void ConfigOptionBool::update_disabled() { radio->set_enabled(!is_disabled()); }

ConfigOptionEnum::ConfigOptionEnum(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                                   const recomp::config::Config* config, OptionChanged on_change,
                                   OptionFocused on_focus)
    : ConfigOptionElement(id, parent, std::move(option_id), option_index, config, std::move(on_change),
                          std::move(on_focus)) {
    name_label->set_margin_bottom(4, Unit::Dp);
    const ContextId context = get_current_context();
    // The radio and the note about disabled choices share this line, side by side. The reason
    // label of the base goes below it, as a child of the row itself.
    Element* line = context.create_element<Element>(this, 0, "div", false);
    line->set_display(Display::Flex);
    line->set_flex_direction(FlexDirection::Row);
    line->set_align_items(AlignItems::Center);
    line->set_justify_content(JustifyContent::FlexStart);
    line->set_width(100, Unit::Percent);
    line->set_gap(12, Unit::Dp);
    radio = context.create_element<Radio>(line);
    note = context.create_element<Label>(line, "", TypographyPreset::Caption);
    note->set_color(ThemeColor::Primary);

    // Taken by value, since a reference would point into the temporary option. The callback below
    // keeps its own copy for as long as the radio may call it.
    const auto choices = std::get<recomp::config::ConfigOptionEnum>(get_option().variant).options;
    for (const recomp::config::EnumChoice& choice : choices) radio->add_option(choice.name);
    radio->set_focus_callback(focus_reporter());
    // The radio reports a position, the store wants the choice's value, and the two may differ:
    // with values 0, 2 and 5, index 2 reports 5. An index past the list is ignored.
    radio->add_index_changed_callback([this, choices](std::uint32_t index) {
        if (index < choices.size()) this->on_change(this->option_id, ConfigValue{choices[index].value});
    });
    update_value();
    update_disabled_text();
    update_choice_states();
}

void ConfigOptionEnum::update_value() {
    const uint32_t value = std::get<uint32_t>(get_option_value());
    const auto choices = std::get<recomp::config::ConfigOptionEnum>(get_option().variant).options;
    // The distance from the start is the index to select: with values 0, 2 and 5, a stored 5 gives
    // 2, and a stored 4 gives 3, one past the last choice.
    const auto found = recomp::config::find_enum_choice(choices, value);
    // A value no choice has selects none.
    radio->set_selected_index(static_cast<std::uint32_t>(found - choices.begin()));
}

// Goes through the single choices, not the radio as a whole, so that enabling the option again
// does not enable a choice disabled on its own.
void ConfigOptionEnum::update_disabled() { update_choice_states(); }

void ConfigOptionEnum::update_disabled_text() { note->set_text(config->get_disabled_choices_text(option_index)); }

void ConfigOptionEnum::update_choice_states() {
    const bool disabled = is_disabled();
    const auto choices = std::get<recomp::config::ConfigOptionEnum>(get_option().variant).options;
    const std::vector<RadioOption*>& options = radio->get_options();
    // Options and choices were added in the same order and are matched by position; the double
    // bound stops at the shorter list. A choice is enabled only if neither the option nor the
    // choice itself is disabled.
    for (std::size_t i = 0; i < options.size() && i < choices.size(); i++) {
        options[i]->set_enabled(!disabled && !config->is_enum_choice_disabled(option_index, choices[i].value));
    }
}

ConfigOptionNumber::ConfigOptionNumber(ResourceId id, Element* parent, std::string option_id,
                                       std::size_t option_index, const recomp::config::Config* config,
                                       OptionChanged on_change, OptionFocused on_focus)
    : ConfigOptionElement(id, parent, std::move(option_id), option_index, config, std::move(on_change),
                          std::move(on_focus)) {
    const auto range = std::get<recomp::config::ConfigOptionNumber>(get_option().variant);
    slider = get_current_context().create_element<Slider>(this, range.percent ? SliderType::Percent
                                                                              : SliderType::Number);
    slider->set_width(100, Unit::Percent);
    slider->set_max_width(512, Unit::Dp);
    // The limits, step and precision are in place before `update_value` hands the slider its first
    // value.
    slider->set_min_value(range.min);
    slider->set_max_value(range.max);
    slider->set_step_value(range.step);
    slider->set_precision(range.precision);
    slider->add_value_changed_callback([this](double value) { this->on_change(this->option_id, ConfigValue{value}); });
    slider->set_focus_callback(focus_reporter());
    update_value();
    update_disabled();
}

// The stored number goes to the slider unscaled, also for a percent option, where only the slider
// type differs.
void ConfigOptionNumber::update_value() { slider->set_value(std::get<double>(get_option_value())); }

void ConfigOptionNumber::update_disabled() { slider->set_enabled(!is_disabled()); }

ConfigOptionString::ConfigOptionString(ResourceId id, Element* parent, std::string option_id,
                                       std::size_t option_index, const recomp::config::Config* config,
                                       OptionChanged on_change, OptionFocused on_focus)
    : ConfigOptionElement(id, parent, std::move(option_id), option_index, config, std::move(on_change),
                          std::move(on_focus)) {
    name_label->set_margin_bottom(4, Unit::Dp);
    input = get_current_context().create_element<TextInput>(this, true);
    input->set_width(100, Unit::Percent);
    input->set_max_width(100, Unit::Percent);
    // The whole text is passed on at each change, not just the part that was typed.
    input->add_text_changed_callback(
        [this](const std::string& text) { this->on_change(this->option_id, ConfigValue{text}); });
    input->set_focus_callback(focus_reporter());
    update_value();
}

void ConfigOptionString::update_value() { input->set_text(std::get<std::string>(get_option_value())); }

void ConfigOptionString::update_disabled() { input->set_enabled(!is_disabled()); }

} // namespace hostui
