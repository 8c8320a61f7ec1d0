// The game's graphics options on the graphics tab: three that change how the
// renderer filters and scales (applied through its user-configuration
// callback), the lighting switch, the frame-rate counter and the player's
// level of detail.
#include "host/settings/extra_graphics.h"

#include "host/settings/renderer_link.h"
#include "host/settings/settings.h"
#include "menus/standard_tabs.h"
#include "mirrors.h"
#include "prism/host_values.h"

namespace fennik {

namespace {

using recomp::config::ConfigValue;
using recomp::config::OptionChangeContext;
using settings::text;

// One row of the table below. The key is held by reference, so it must outlive the row; the rows
// themselves are needed only while the options are being added.
struct GraphicsOption {
    const OptionKey& key;
    const char* description;
    std::vector<recomp::config::EnumChoice> choices;
};

// Staged edits of the graphics tab wait for Apply before the renderer sees
// them; loading, applying and presets make it re-read its configuration.
void update_renderer_unless_staged(const ConfigValue&, const ConfigValue&, OptionChangeContext context) {
    // A Pending change is skipped here because applying it arrives as a change of its own with
    // another context. The request carries no value: the renderer calls
    // apply_extra_graphics_to_renderer, which reads the options afresh.
    if (context != OptionChangeContext::Pending) renderer_link().request_config_update();
}

} // namespace

// Adds the options first and attaches callbacks and the hidden dependency afterwards, since those
// refer to the options by id.
void add_extra_graphics_options() {
    using namespace fennik::options;
    recomp::config::Config& graphics = hostui::config::get_graphics_config();
    // The order of the rows is the order in which the options are added. In each row the choice
    // numbered 0 is the default, because the loop below passes 0 for all of them; changing a
    // default means renumbering that row or giving rows a default of their own.
    const GraphicsOption table[] = {
        {texture_filter,
         "How textures are smoothed.<br /><recomp-color primary>N64</recomp-color>: the console's own three-point "
         "filtering, exactly as textures looked on the N64.<br /><recomp-color primary>Smooth</recomp-color>: "
         "standard filtering, which blends them a little more evenly.",
         {{0, "N64", "N64"}, {1, "Smooth", "Smooth"}}},
        {upscale_2d,
         "How text, menus and the HUD are drawn.<br /><recomp-color primary>Original</recomp-color>: at the N64's "
         "resolution, pixels and all.<br /><recomp-color primary>Smooth</recomp-color>: at full resolution, sharp at "
         "any size.",
         // The values are the renderer's 2D upscaling modes; 1 is not offered.
         {{0, "Original", "Original"}, {2, "All", "Smooth"}}},
        {screen_filter,
         "How the picture is stretched to fill the window when the resolution is lower than the window's.<br "
         "/><recomp-color primary>Sharp</recomp-color>: crisp pixels.<br /><recomp-color "
         "primary>Smooth</recomp-color>: softly blended.",
         {{0, "Sharp", "Sharp"}, {1, "Smooth", "Smooth"}}},
        {shading,
         "How torches, lamps and fires light the world.<br /><recomp-color primary>Original</recomp-color>: worked "
         "out at the corners of each triangle, as on the N64, so pools of light look blotchy and angular.<br "
         "/><recomp-color primary>Smooth</recomp-color>: worked out for every pixel, for soft, round pools of light.",
         {{0, "Original", "Original"}, {1, "Smooth", "Smooth"}}},
        {show_fps,
         "Shows the frame rate in the top-right corner while you play, to spot slowdowns.<br /><recomp-color "
         "primary>FPS</recomp-color> is the frames drawn to the screen each second (with the smooth frame rate, more "
         "than the game makes): a drop there is the PC falling behind.<br /><recomp-color "
         "primary>Game</recomp-color> is the frames the game itself makes, up to 30: a drop there with FPS steady is "
         "the game's own slowdown, as on the N64.",
         {{0, "Off", "Off"}, {1, "On", "On"}}},
        {detail,
         "Characters have a few models, from the most detailed down, and the game picks one by how far the camera "
         "is, and whether they're moving.<br /><recomp-color primary>Always Highest</recomp-color>: Fennik stays on "
         "his most detailed model, so it no longer swaps as the camera pulls back or as he starts and stops walking. "
         "Multiplayer is left as it was.<br /><recomp-color primary>Original</recomp-color>: the game picks, as on "
         "the N64.",
         {{0, "AlwaysHighest", "Always Highest"}, {1, "Original", "Original"}}},
    };
    for (const GraphicsOption& option : table) {
        graphics.add_enum_option(text(option.key.id), text(option.key.display_name), option.description,
                                 option.choices, 0);
    }

    // The context is ignored, so unlike the three renderer options this one is stored on every
    // change, staged edits included.
    graphics.add_option_change_callback(text(detail.id), [](const ConfigValue& value, const ConfigValue&,
                                                             OptionChangeContext) {
        // The stored flag runs opposite to the choice numbers: Always Highest is choice 0 and
        // stores 1, Original is choice 1 and stores 0.
        settings::mirror::detail_always_highest.store(std::get<uint32_t>(value) == 0 ? 1 : 0);
    });
    graphics.add_option_change_callback(text(shading.id), [](const ConfigValue& value, const ConfigValue&,
                                                              OptionChangeContext) {
        // Relaxed order is enough because the value stands alone: no other data is published along
        // with it.
        Prism::host_values::shading.store(std::get<uint32_t>(value) == 1 ? 1 : 0, std::memory_order_relaxed);
    });
    // Nothing is stretched while the resolution follows the window ("Auto").
    graphics.add_option_hidden_dependency(text(screen_filter.id), text(res_option.id), {ConfigValue{2u}});
    // Only the options that apply_extra_graphics_to_renderer reads belong in this list. An option
    // added there but not here would not ask the renderer to re-read its configuration when it
    // changes.
    for (const OptionKey* key : {&texture_filter, &upscale_2d, &screen_filter}) {
        graphics.add_option_change_callback(text(key->id), update_renderer_unless_staged);
    }
    // Set last, once the options exist, because the callback looks them up by id.
    renderer_link().set_user_configuration_callback(apply_extra_graphics_to_renderer);
}

// Fills in only the three fields this tab owns and leaves the rest of the configuration as the
// caller passed it.
void apply_extra_graphics_to_renderer(Prism::UserConfiguration& configuration) {
    using Prism::UserConfiguration;
    // Choice 0 is N64, so the default turns three-point filtering on and Smooth turns it off.
    configuration.threePointFiltering = graphics_option_int(text(options::texture_filter.id)) == 0;
    const int upscale = graphics_option_int(text(options::upscale_2d.id));
    // The range is checked before the cast so that no number outside the renderer's modes becomes
    // an enum value; such a number leaves the field unchanged. 1 is let through although the tab
    // offers only 0 and 2.
    if (upscale >= 0 && upscale <= 2) configuration.upscale2D = static_cast<UserConfiguration::Upscale2D>(upscale);
    // Sharp (0) selects anti-aliased pixel scaling, and any other value falls to linear.
    configuration.filtering = graphics_option_int(text(options::screen_filter.id)) == 0
                                  ? UserConfiguration::Filtering::AntiAliasedPixelScaling
                                  : UserConfiguration::Filtering::Linear;
}

} // namespace fennik
