#pragma once
// One row of an options page: an option's name above the widget that fits
// its type. A row never writes the store: it reports edits and focus or
// hover to its page, and the page tells it when the store changed the
// option so that it reloads its widget.
#include <cstddef>
#include <functional>
#include <string>

#include "hostui/element.h"
#include "recomp/config.h"

namespace hostui {

class Label;
class Radio;
class Slider;
class TextInput;

using OptionChanged = std::function<void(const std::string& option_id, recomp::config::ConfigValue value)>;
using OptionFocused = std::function<void(const std::string& option_id)>;

class ConfigOptionElement : public Element {
public:
    ConfigOptionElement(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                        const recomp::config::Config* config, OptionChanged on_change, OptionFocused on_focus);

    // Reload the widget from the option's value and disabled state.
    virtual void update_value() = 0;
    virtual void update_disabled() = 0;
    // Hidden rows are not displayed and take no focus.
    void update_hidden();
    // The line under the widget that says who decides the option, shown
    // while it is disabled for a reason the store names.
    void update_disabled_reason();
    void set_highlighted(bool highlighted);

    const std::string& get_option_id() const { return option_id; }
    Label* get_name_label() const { return name_label; }
    // Null until a reason was first shown.
    Label* get_reason_label() const { return reason_label; }
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "ConfigOptionElement"; }

protected:
    // What takes effect, when the device cannot give the stored value; else
    // the staged value when the store asks for confirmation, else the
    // committed one.
    recomp::config::ConfigValue get_option_value() const;
    bool is_disabled() const;
    recomp::config::ConfigOption get_option() const;
    // For the widget's focus callback: gaining focus reports the option.
    std::function<void(bool)> focus_reporter() const;

    std::string option_id;
    std::size_t option_index;
    const recomp::config::Config* config;
    OptionChanged on_change;
    OptionFocused on_focus;
    Label* name_label = nullptr;
    Label* reason_label = nullptr;
};

class ConfigOptionBool : public ConfigOptionElement {
public:
    ConfigOptionBool(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                     const recomp::config::Config* config, OptionChanged on_change, OptionFocused on_focus);
    void update_value() override;
    void update_disabled() override;
    Radio* get_radio() const { return radio; }
    std::string_view get_type_name() const override { return "ConfigOptionBool"; }

private:
    Radio* radio = nullptr;
};

class ConfigOptionEnum : public ConfigOptionElement {
public:
    ConfigOptionEnum(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                     const recomp::config::Config* config, OptionChanged on_change, OptionFocused on_focus);
    void update_value() override;
    void update_disabled() override;
    // The note beside the choices: the store's text for its disabled choices.
    void update_disabled_text();
    // Each choice is enabled unless the option or that choice is disabled.
    void update_choice_states();
    Radio* get_radio() const { return radio; }
    Label* get_note() const { return note; }
    std::string_view get_type_name() const override { return "ConfigOptionEnum"; }

private:
    Radio* radio = nullptr;
    Label* note = nullptr;
};

class ConfigOptionNumber : public ConfigOptionElement {
public:
    ConfigOptionNumber(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                       const recomp::config::Config* config, OptionChanged on_change, OptionFocused on_focus);
    void update_value() override;
    void update_disabled() override;
    Slider* get_slider() const { return slider; }
    std::string_view get_type_name() const override { return "ConfigOptionNumber"; }

private:
    Slider* slider = nullptr;
};

class ConfigOptionString : public ConfigOptionElement {
public:
    ConfigOptionString(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                       const recomp::config::Config* config, OptionChanged on_change, OptionFocused on_focus);
    void update_value() override;
    void update_disabled() override;
    TextInput* get_input() const { return input; }
    std::string_view get_type_name() const override { return "ConfigOptionString"; }

private:
    TextInput* input = nullptr;
};

} // namespace hostui
