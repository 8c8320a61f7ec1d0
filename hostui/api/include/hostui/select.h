#pragma once
// The drop-down list: the UI library's select (which opens and closes its
// option box and reports choices) in the theme's look, with a caret that
// turns while the box is open, an "active" mark on the chosen option and
// change callbacks that receive the chosen option and its index.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hostui/element.h"

namespace hostui {

class Svg;

struct SelectOption {
    std::string text;   // shown in the list
    std::string value;  // compared with the select's value
    std::int32_t tag = 0;  // the owner's; carried along unread
};

class Option : public Element {
public:
    Option(ResourceId id, Element* parent, SelectOption option);

    // The state "active": the option is the chosen one.
    void set_active(bool active);
    bool is_active() const { return active; }
    const std::string& get_text() const { return text; }
    const std::string& get_value() const { return value; }
    std::int32_t get_tag() const { return tag; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Option"; }

private:
    std::string text;
    std::string value;
    std::int32_t tag;
    Style hover_style{null_resource};
    Style focus_style{null_resource};
    Style disabled_style{null_resource};
    Style active_style{null_resource};
    bool active = false;
};

class Select : public Element {
public:
    // The option whose value is `selected_value` starts chosen (none when it
    // is empty). The select stands in a wrapper made under `parent`, beside
    // its focus ring and caret.
    Select(ResourceId id, Element* parent, std::vector<SelectOption> options, std::string selected_value);

    // Called, in the order added, with the chosen option and its index when
    // the user chooses one.
    void add_change_callback(std::function<void(SelectOption&, int)> callback);
    // Recreates the option elements from the options; marks every option
    // whose value is the selected value and chooses the last of them.
    void rebuild_options();

    int get_selected_index() const { return selected_index; }
    const std::vector<SelectOption>& get_options() const { return options; }
    const std::vector<Option*>& get_option_elements() const { return option_elements; }
    Element* get_wrapper() const { return wrapper; }
    Svg* get_caret() const { return caret; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Select"; }

private:
    int selected_index = -1;
    std::string selected_value;
    Element* wrapper = nullptr;
    Svg* caret = nullptr;
    std::vector<SelectOption> options;
    std::vector<Option*> option_elements;
    bool is_open = false;
    Style hover_style{null_resource};
    Style focus_style{null_resource};
    Style disabled_style{null_resource};
    Style hover_disabled_style{null_resource};
    std::vector<std::function<void(SelectOption&, int)>> change_callbacks;
};

} // namespace hostui
