/*
 * Declares the options of the graphics page and carries their values to the renderer.
 * add_graphics_options fills the config and must run first, since the other functions look options
 * up by id in get_graphics_config(). Loading and saving both lead to update_graphics_config, which
 * hands the committed values over as one structure. Change callbacks keep the downsampling note
 * and the anti-aliasing in effect in step with the page, including staged edits. What is learned
 * about the device and display comes in through update_msaa_availability and
 * set_display_refresh_rate.
 */
#include "menus/graphics_tab.h"

#include <atomic>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "hostui/renderer_capabilities.h"
#include "json_numbers/json_numbers.h"
#include "menus/standard_tabs.h"
#include "osemu/renderer_context.h"

namespace hostui::config {

namespace {

using recomp::config::Config;
using recomp::config::ConfigValue;
using recomp::config::EnumChoice;
using recomp::config::OptionChangeContext;
using json = nlohmann::json;

// Must stay the number of "Auto" in res_choices: it is the default and also the value that
// disables downsampling.
constexpr uint32_t res_auto = 2;

// Set once the renderer said the device has no programmable sample
// positions (it never gains them).
std::atomic<bool> msaa_unavailable{false};
constexpr uint32_t rr_manual = 2;

// The numbers in these lists reach the renderer as they are, through update_graphics_config, so
// renumbering a choice changes what is drawn and not just its place in the list.
const std::vector<EnumChoice> res_choices{{0, "Original", "Original"}, {1, "Original2x", "Original 2x"},
                                          {2, "Auto", "Auto"}};
// Downsampling factors: there is no 1 or 3.
const std::vector<EnumChoice> ds_choices{{0, "Off", "Off"}, {2, "2x", "2x"}, {4, "4x", "4x"}};
const std::vector<EnumChoice> ar_choices{{0, "Original", "Original"}, {1, "Expand", "Expand"}};
const std::vector<EnumChoice> wm_choices{{0, "Windowed", "Windowed"}, {1, "Fullscreen", "Fullscreen"}};
// The numbers 0 and 1 are repeated in the rule that hides the manual rate.
const std::vector<EnumChoice> rr_choices{{0, "Original", "Original"}, {1, "Display", "Display"},
                                         {2, "Manual", "Manual"}};
// The numbers are levels, not sample counts: 2 stands for 4X. update_msaa_availability compares
// them with the highest level of the device.
const std::vector<EnumChoice> msaa_choices{{0, "None", "None"}, {1, "MSAA2X", "2X"}, {2, "MSAA4X", "4X"}};
const std::vector<EnumChoice> hr_choices{{0, "Original", "Original"}, {1, "Clamp16x9", "16:9"},
                                         {2, "Expand", "Expand"}};
const std::vector<EnumChoice> api_choices{{0, "Auto", "Auto"}, {1, "D3D12", "D3D12"}, {2, "Vulkan", "Vulkan"}};
const std::vector<EnumChoice> hpfb_choices{{0, "Auto", "Auto"}, {1, "On", "On"}, {2, "Off", "Off"}};

// One enum option as a table row. It owns nothing: the texts and the choice list are pointers that
// must stay valid until the row has been added.
struct EnumOptionRow {
    const char* id;
    const char* name;
    const char* description;
    const std::vector<EnumChoice>* choices;
    uint32_t default_value;
    bool hidden;
};

// The factor is stored as a plain number, so a file keeps a value that
// matches no choice; a fraction is dropped and a boolean reads as 0 or 1.
// Anything but a number or a bool is the JSON library's type error, and a
// number no unsigned 32-bit value holds (-1, 1e10) its range error: the
// option then keeps its default.
ConfigValue read_downsampling(const json& entry) {
    return json_numbers::get_integer<uint32_t>(entry,
                                               {.fraction = json_numbers::Fraction::Truncate, .booleans = true});
}

// The counterpart of read_downsampling: a factor of 4 is written as the number 4 and not as a
// choice's name, which the reader would reject.
json write_downsampling(const ConfigValue& value) { return std::get<uint32_t>(value); }

} // namespace

uint32_t get_default_window_mode() { return mouse_enabled_by_default() ? 1 : 0; }

void add_graphics_options(Config& config) {
    // A load and a save can both change the committed values, so each one passes them on to the
    // renderer.
    config.set_after_load_hook(update_graphics_config);
    config.set_after_save_hook(update_graphics_config);
    // Uses 60 until set_display_refresh_rate gives the real rate. The string is kept in a local
    // because a table row below points into it.
    const std::string refresh_rate_description = get_refresh_rate_description(60);
    config.add_bool_option("developer_mode", "Dev Mode", "Enables developer features.", false, true);
    const EnumOptionRow before_refresh_rate[] = {
        {"res_option", "Resolution",
         "Sets the output resolution of the game. <recomp-color primary>Original</recomp-color> matches the game's "
         "original 240p resolution. <recomp-color primary>Original 2x</recomp-color> will render at 480p. "
         "<recomp-color primary>Auto</recomp-color> will scale based on the game window's resolution.",
         &res_choices, res_auto, false},
        {"ds_option", "Downsampling Quality",
         "Renders at a higher resolution and scales it down to the output resolution for increased quality. Only "
         "available in <recomp-color primary>Original</recomp-color> and <recomp-color primary>Original "
         "2x</recomp-color> resolution.<br /><br />Note: <recomp-color primary>4x</recomp-color> downsampling "
         "quality at <recomp-color primary>Original 2x</recomp-color> resolution may cause performance issues on "
         "low end devices, as it will cause the game to render <recomp-color warning>at almost 4k internal "
         "resolution</recomp-color>.",
         &ds_choices, 0, false},
        {"ar_option", "Aspect Ratio",
         "Sets the horizontal aspect ratio. <recomp-color primary>Original</recomp-color> uses the game's original "
         "4:3 aspect ratio. <recomp-color primary>Expand</recomp-color> will adjust to match the game window's "
         "aspect ratio.",
         &ar_choices, 1, false},
        {"wm_option", "Window Mode",
         "Sets whether the game should display <recomp-color primary>Windowed</recomp-color> or <recomp-color "
         "primary>Fullscreen</recomp-color>. You can also use <recomp-color primary>F11</recomp-color> or "
         "<recomp-color primary>Alt + Enter</recomp-color> to toggle this option.",
         &wm_choices, get_default_window_mode(), false},
        {"rr_option", "Framerate", refresh_rate_description.c_str(), &rr_choices, 1, false},
    };
    // A separate table, so that the manual rate, which is no enum, can be added between Framerate
    // and the options here.
    const EnumOptionRow after_refresh_rate[] = {
        {"msaa_option", "MS Anti-Aliasing",
         "Sets the multisample anti-aliasing (MSAA) quality level. This reduces jagged edges in the final image at "
         "the expense of rendering performance.<br /><br /><recomp-color primary>Note: This option won't be "
         "available if your GPU does not support programmable MSAA sample positions, as it is currently required "
         "to avoid rendering glitches.</recomp-color>",
         &msaa_choices, 1, false},
        {"hr_option", "HUD Placement",
         "Adjusts the placement of HUD elements to fit the selected aspect ratio. <recomp-color "
         "primary>Expand</recomp-color> will use the aspect ratio of the game's output window.",
         &hr_choices, 1, false},
        {"api_option", "Graphics API", "Selects the graphics API to use.", &api_choices, 0, true},
        {"hpfb_option", "High Precision Framebuffer", "Sets whether to use a high precision framebuffer.",
         &hpfb_choices, 2, true},
    };
    // The parameter is auto because the two tables have different lengths and thus different array
    // types.
    auto add_enum_options = [&config](const auto& rows) {
        for (const EnumOptionRow& row : rows) {
            config.add_enum_option(row.id, row.name, row.description, *row.choices, row.default_value, row.hidden);
        }
    };
    add_enum_options(before_refresh_rate);
    config.add_number_option("rr_manual_value", "", refresh_rate_description, 20, 240, 1, 0, false, 60);
    add_enum_options(after_refresh_rate);

    // The downsampling note follows the values the page shows: staged ones
    // while edits are pending, committed ones otherwise.
    config.add_option_change_callback("res_option",
                                      [](const ConfigValue& value, const ConfigValue&, OptionChangeContext context) {
                                          // The new resolution is taken from the callback's
                                          // argument, while the factor is looked up in the same
                                          // context.
                                          update_downsampling_text(std::get<uint32_t>(value), context);
                                      });
    config.add_option_change_callback("ds_option", [](const ConfigValue&, const ConfigValue&,
                                                      OptionChangeContext context) {
        // Here the factor is what changed, so the resolution has to be looked up. Using the given
        // context keeps a staged factor from being paired with a committed resolution.
        update_downsampling_text(get_graphics_enum("res_option", context), context);
    });
    // A first start reads no file, so no callback sets the note: start from
    // the defaults' note.
    config.set_enum_choice_disabled_text("ds_option", get_downsampling_text(res_auto, 0));
    // At Auto resolution the factor cannot be edited, and the note set above tells why.
    config.add_option_disabled_dependency("ds_option", "res_option", {ConfigValue{res_auto}});
    config.add_custom_reader("ds_option", read_downsampling);
    config.add_custom_writer("ds_option", write_downsampling);
    // Leaves the manual rate visible only with Manual (2). The u suffix makes each value a
    // uint32_t, the type enum options hold.
    config.add_option_hidden_dependency("rr_manual_value", "rr_option", {ConfigValue{0u}, ConfigValue{1u}});
    msaa_unavailable = false;
    // A choice the device cannot give shows what is drawn instead, whoever
    // stored it (a preset, a file from another machine).
    config.add_option_change_callback("msaa_option", [](const ConfigValue&, const ConfigValue&, OptionChangeContext) {
        // The callback's values are not needed: the function reads the staged choice itself.
        update_msaa_in_effect();
    });
    // The renderer starts from the defaults: a load or a save replaces them,
    // and a file that is there but cannot be read gives neither.
    update_graphics_config();
}

// Pending gives the value as edited on the page, Committed the one last applied. The typed getters
// below build on this, and std::get throws if the option holds another type than the one asked
// for.
ConfigValue get_graphics_option(const std::string& id, OptionChangeContext context) {
    Config& config = get_graphics_config();
    return context == OptionChangeContext::Pending ? config.get_temp_option_value(id) : config.get_option_value(id);
}

bool get_graphics_bool(const std::string& id, OptionChangeContext context) {
    return std::get<bool>(get_graphics_option(id, context));
}

// The result need not be one of the listed choices: ds_option can hold whatever number its file
// gave.
uint32_t get_graphics_enum(const std::string& id, OptionChangeContext context) {
    return std::get<uint32_t>(get_graphics_option(id, context));
}

// The store keeps any number a file gives; one no 32-bit integer holds gives
// the option's default.
int32_t get_graphics_int(const std::string& id, OptionChangeContext context) {
    using json_numbers::Fraction;
    // Number options are held as double, so this getter does not suit enum options. A value of
    // 59.9 gives 59, while 1e10 fits no int32_t and leads to the default below.
    const double value = std::get<double>(get_graphics_option(id, context));
    if (const std::optional<int32_t> whole = json_numbers::whole_number<int32_t>(value, Fraction::Truncate)) {
        return *whole;
    }
    const recomp::config::ConfigOption option = get_graphics_config().get_option_by_id(id);
    return static_cast<int32_t>(std::get<recomp::config::ConfigOptionNumber>(option.variant).default_value);
}

// Reads committed values only, so staged edits do not reach the renderer. The structure is built
// anew and sent whole each time, so a new option the renderer needs must be copied here as well.
void update_graphics_config() {
    constexpr OptionChangeContext committed = OptionChangeContext::Committed;
    auto choice = [](const char* id) { return static_cast<int32_t>(get_graphics_enum(id, committed)); };
    osemu::renderer::GraphicsConfig graphics;
    graphics.developer_mode = get_graphics_bool("developer_mode", committed);
    graphics.res_option = choice("res_option");
    graphics.wm_option = choice("wm_option");
    graphics.hr_option = choice("hr_option");
    graphics.api_option = choice("api_option");
    graphics.ar_option = choice("ar_option");
    graphics.msaa_option = choice("msaa_option");
    graphics.rr_option = choice("rr_option");
    graphics.hpfb_option = choice("hpfb_option");
    // Sent whatever rr_option says; the renderer gets both the mode and the manual rate.
    graphics.rr_manual_value = get_graphics_int("rr_manual_value", committed);
    graphics.ds_option = choice("ds_option");
    osemu::renderer::set_graphics_config(graphics);
}

// The mode the window has flips, whatever the row stages; the tab's other
// staged edits stay staged.
void toggle_window_mode() {
    Config& config = get_graphics_config();
    const uint32_t mode = get_graphics_enum("wm_option", OptionChangeContext::Committed);
    // Any mode other than 0 turns into 0. The explicit uint32_t keeps the stored type the one
    // get_graphics_enum asks for. The value must be set before the calls below, which show it,
    // apply it and save it.
    config.set_option_value("wm_option", uint32_t{mode == 0 ? 1u : 0u});
    config.refresh_option("wm_option");
    update_graphics_config();
    config.save_committed_values();
}

// Takes in what the device can do, then works out the effect on the current choice. Without sample
// positions the whole option is disabled; otherwise only single levels are.
void update_msaa_availability(bool sample_positions_supported) {
    Config& config = get_graphics_config();
    if (!sample_positions_supported) {
        config.set_enum_choice_disabled_text("msaa_option", "Not available (missing sample positions support)");
        config.set_option_disabled("msaa_option", true);
        config.set_option_disabled_reason("msaa_option",
                                          "This graphics device cannot give it: it lacks programmable sample "
                                          "positions, so the game is drawn without anti-aliasing.");
        // Must be set before update_msaa_in_effect runs below, as that reads it.
        msaa_unavailable = true;
    } else {
        // Levels are only ever taken away: the device does not gain any.
        const int level = hostui::renderer::get_max_msaa_level();
        // None (0) is left out because it needs no support. With a highest level of 1, choice 1
        // stays and choice 2 is disabled; with 0 both are.
        for (uint32_t choice = 1; choice <= 2; choice++) {
            if (level < static_cast<int>(choice)) config.set_enum_choice_disabled("msaa_option", choice, true);
        }
    }
    update_msaa_in_effect();
}

// The player's choice itself is not changed; only the value shown as being in effect is. If 4X is
// chosen on a device whose highest level is 1, the option keeps 4X and None is given as in effect.
void update_msaa_in_effect() {
    Config& config = get_graphics_config();
    // The page shows the staged choice; the renderer draws a choice the
    // device cannot give without multisampling.
    const uint32_t shown = get_graphics_enum("msaa_option", OptionChangeContext::Pending);
    const size_t index = config.get_option_index("msaa_option");
    const bool given = !msaa_unavailable && !config.is_enum_choice_disabled(index, shown);
    // No value means that the choice shown is also the one in effect.
    config.set_option_value_in_effect("msaa_option", given ? std::nullopt : std::optional<ConfigValue>{uint32_t{0}});
}

// Framerate and the manual rate share one description, so both are replaced together.
void set_display_refresh_rate(uint32_t hz) {
    Config& config = get_graphics_config();
    const std::string description = get_refresh_rate_description(hz);
    config.set_option_description("rr_option", description);
    config.set_option_description("rr_manual_value", description);
}

// The first test also guards the table, which has rows for resolutions 0 and 1 only. Resolution 1
// with factor 4 picks the last text, 4K scaled to 480p. Factors other than 2 and 4, including odd
// ones kept from a file, give an empty note.
std::string get_downsampling_text(uint32_t res, uint32_t ds) {
    if (res > 1) return "Downsampling is not available at auto resolution";
    static const char* const texts[2][2] = {
        {"Rendered in 480p and scaled to 240p", "Rendered in 960p and scaled to 240p"},
        {"Rendered in 960p and scaled to 480p", "Rendered in 4K and scaled to 480p"},
    };
    if (ds == 2) return texts[res][0];
    if (ds == 4) return texts[res][1];
    return "";
}

// The caller supplies the resolution and the context it belongs to; the factor is read from that
// same context, so the note describes one consistent pair.
void update_downsampling_text(uint32_t res, OptionChangeContext context) {
    const uint32_t ds = get_graphics_enum("ds_option", context);
    get_graphics_config().set_enum_choice_disabled_text("ds_option", get_downsampling_text(res, ds));
}

} // namespace hostui::config
