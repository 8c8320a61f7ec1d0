#pragma once
// A configuration shown as a page: a row per option on the left, the name
// and description of the option under the focus or the pointer on the
// right, and for a store that asks for confirmation an "Apply" footer. The
// page stores edits in the store and, on every update, takes the store's
// list of changes to show them on the rows.
#include <string>
#include <vector>

#include "hostui/config_frame.h"
#include "menus/config_option_rows.h"

namespace hostui {

class Button;
class Label;

class ConfigPageOptionsMenu : public ConfigPage {
public:
    // `allow_markup` false shows descriptions literally (mods' texts).
    ConfigPageOptionsMenu(ResourceId id, Element* parent, recomp::config::Config* config, bool allow_markup);

    // An empty title hides the title label.
    void set_title(const std::string& text);
    // An empty description hides the panel.
    void set_description(const std::string& text);

    void option_focused(const std::string& id);
    void option_changed(const std::string& id, recomp::config::ConfigValue value);
    // Shows on the rows what the store changed since the last call.
    void refresh_options();
    ConfigOptionElement* get_option_element(const std::string& id) const;

    const std::vector<ConfigOptionElement*>& get_rows() const { return rows; }
    Label* get_title_label() const { return title_label; }
    Label* get_description_heading() const { return description_heading; }
    Element* get_description_text() const { return description_text; }
    // Under the text: who decides the described option, while it is disabled.
    Label* get_description_reason() const { return description_reason; }
    Element* get_description_panel() const { return description_panel; }
    Button* get_apply_button() const { return apply_button; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "ConfigPageOptionsMenu"; }

private:
    void render_config_options();
    void render_confirmation_footer();
    void build_description_panel();
    void update_apply_button();
    void describe_disabled_reason(const std::string& id);

    recomp::config::Config* config;
    bool allow_markup;
    std::vector<ConfigOptionElement*> rows;
    Element* description_text = nullptr;
    Element* description_panel = nullptr;
    Label* description_heading = nullptr;
    Label* description_reason = nullptr;
    Label* title_label = nullptr;
    std::string title;
    std::string described_option;
    Button* apply_button = nullptr;
    OptionFocused on_focus;
    OptionChanged on_change;
};

} // namespace hostui
