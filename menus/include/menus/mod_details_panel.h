#pragma once
// The right-hand side of the mod menu: the selected mod's thumbnail, name and
// version, its authors and description, and a footer with the switch that
// enables it, a line that says why the switch cannot be used, and
// "Configure". The menu decides what is shown and usable; the panel only
// formats it and passes the user's actions on.
#include <cstdint>
#include <functional>
#include <string>

#include "hostui/element.h"
#include "recomp/mods/types.h"

namespace hostui {

class Button;
class Container;
class Image;
class Label;
class ScrollContainer;
class Toggle;

class ModDetailsPanel : public Element {
public:
    ModDetailsPanel(ResourceId id, Element* parent);

    // Shows a mod. `show_status` shows the line that explains the disabled
    // switch: the block reason's text, or for reason 0 that an enabled mod
    // needs this one. Setting the switch calls no callback.
    void set_mod_details(const recomp::mods::ModDetails& mod, const std::string& thumbnail, bool enabled,
                         bool toggle_enabled, bool show_status, bool configure_enabled, uint32_t block_reason);
    void disable_toggle();
    void set_mod_toggled_callback(std::function<void(bool)> callback);
    void set_mod_configure_pressed_callback(std::function<void()> callback);

    Button* get_configure_button() const { return configure_button; }
    Toggle* get_enable_toggle() const { return enable_toggle; }
    Label* get_name_label() const { return name_label; }
    Label* get_version_label() const { return version_label; }
    Label* get_authors_label() const { return authors_label; }
    Label* get_description_label() const { return description_label; }
    Label* get_status_label() const { return status_label; }
    Image* get_thumbnail() const { return thumbnail; }
    const recomp::mods::ModDetails& get_shown_mod() const { return shown_mod; }

    std::string_view get_type_name() const override { return "ModDetailsPanel"; }

private:
    recomp::mods::ModDetails shown_mod;
    Image* thumbnail = nullptr;
    Label* name_label = nullptr;
    Label* version_label = nullptr;
    Label* description_label = nullptr;
    Label* authors_label = nullptr;
    Toggle* enable_toggle = nullptr;
    Label* status_label = nullptr;
    Button* configure_button = nullptr;
    std::function<void(bool)> toggled_callback;
    std::function<void()> configure_pressed_callback;
};

// "Authors:" followed by the names, the first after a space and the others
// after ", ".
std::string format_mod_authors(const std::vector<std::string>& authors);

} // namespace hostui
