/*
 * Recognises the one option id that lets a mod switch an HD texture pack, accepting a bool or an
 * enum with exactly two values; report_errors adds a message box but never alters the result.
 */
#include "menus/texture_pack_option.h"

#include <string>
#include <variant>

#include "hostui/message_box.h"
#include "hostui/texture_pack_actions.h"

namespace hostui::renderer {

bool is_texture_pack_option(const recomp::config::ConfigOption& option, bool report_errors) {
    using recomp::config::ConfigOptionType;
    if (option.id != texture_pack_option_id) {
        return false;
    }
    // Each path that does not return sets this. The texts open with a parenthesis because they
    // close the one opened before the quoted id.
    const char* fault = nullptr;
    if (option.type == ConfigOptionType::Bool) {
        return true;
    } else if (option.type == ConfigOptionType::Enum) {
        const auto* choices = std::get_if<recomp::config::ConfigOptionEnum>(&option.variant);
        if (choices != nullptr && choices->options.size() == 2) return true;
        fault = "), but the config option doesn't have exactly 2 values.";
    } else {
        fault = "), but the config option is not an enum.";
    }
    if (report_errors) {
        const std::string text = "Mod has the special config option id for enabling an HD texture pack (\"" +
                                 option.id + "\"" + fault;
        message_box(text.c_str());
    }
    return false;
}

} // namespace hostui::renderer
