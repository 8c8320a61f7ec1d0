#pragma once
// A row of mutually exclusive choices: a Radio holds one RadioOption per
// choice, each a text label in the program's pill look. Exactly one option
// shows as selected; a click focuses it, selects it and tells the owner the
// new index. Arrow keys move along the row; the Radio passes the
// navigation targets its owner gives it on to the options at its ends.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hostui/basic_elements.h"
#include "hostui/widget_states.h"

namespace hostui {

class RadioOption : public Element {
public:
    RadioOption(ResourceId id, Element* parent, std::string_view text, std::uint32_t index);

    void set_pressed_callback(std::function<void(std::uint32_t)> callback);
    void set_focus_callback(std::function<void(bool)> callback);
    // "checked", and the primary focus of its row, while selected: arrow
    // keys entering the row from above or below land on it.
    void set_selected(bool selected);
    std::uint32_t get_index() const { return index; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "LabelRadioOption"; }

private:
    ChoiceStateStyles states;
    std::function<void(std::uint32_t)> pressed_callback;
    std::function<void(bool)> focus_callback;
    std::uint32_t index;
};

class Radio : public Container {
public:
    Radio(ResourceId id, Element* parent);

    // The first option added starts selected, without a callback.
    void add_option(std::string_view text);
    void add_index_changed_callback(std::function<void(std::uint32_t)> callback);
    // Called when the focus enters or leaves any option.
    void set_focus_callback(std::function<void(bool)> callback);
    // Silent: shows a stored value.
    void set_selected_index(std::uint32_t index);
    // What a click does: callbacks run when the index changes.
    void set_index_and_notify(std::uint32_t index);
    // An index outside the options is stored and selects none. The same
    // index again does nothing unless forced.
    void set_index_internal(std::uint32_t index, bool force, bool notify);
    std::uint32_t get_index() const { return index; }
    const std::vector<RadioOption*>& get_options() const { return options; }

    // Set on the Radio, then passed on: up and down to every option, right
    // to the last option, left to the first.
    void set_nav_auto(NavDirection direction) override;
    void set_nav_none(NavDirection direction) override;
    void set_nav(NavDirection direction, Element& target) override;
    void set_nav_manual(NavDirection direction, const std::string& target) override;

    void process_event(const Event& event) override;
    // The index, as the uint32 alternative.
    ElementValue get_input_value() override;
    // A uint32 as it is; a float or double truncated toward zero (NaN and
    // out-of-range values as `truncate_to_u32` answers); the empty value is
    // ignored. Silent, as set_selected_index.
    void set_input_value(const ElementValue& value) override;
    std::string_view get_type_name() const override { return "LabelRadio"; }

private:
    // Calls `apply` on the options the direction reaches.
    template <class Apply>
    void pass_nav_on(NavDirection direction, Apply apply);

    std::vector<RadioOption*> options;
    std::uint32_t index = 0;
    std::vector<std::function<void(std::uint32_t)>> index_changed_callbacks;
    std::function<void(bool)> focus_callback;
};

} // namespace hostui
