#pragma once
// How the runtime's graphics settings become the renderer's user
// configuration, and the small decisions the renderer context takes around
// them: when a settings change is applied and how, the resolution scale the
// runtime asks for, when the menus hear of a new refresh rate, and which
// antialiasing level the device allows.
#include <cstdint>
#include <functional>

#include "osemu/renderer_context.h"
#include "prism/application_setup.h"
#include "prism/emulator_configuration.h"
#include "prism/user_configuration.h"

namespace hostui::renderer {

using UserConfigurationCallback = std::function<void(Prism::UserConfiguration&)>;

// The host's adjustment, run after every mapping; replaces any earlier one.
// Set before the renderer exists, called only on the graphics thread.
void set_user_configuration_callback(UserConfigurationCallback callback);

// Writes the settings the graphics tab owns into `configuration`, then runs
// the host's callback on it. The window mode, back end and developer mode
// are left to the caller.
void apply_graphics_config(Prism::UserConfiguration& configuration, const osemu::renderer::GraphicsConfig& config);

// Asks the graphics thread to apply the settings even when they did not
// change. Any thread.
void request_config_update();
// Whether a request is pending; clears it. A request made meanwhile is
// either taken here or by the next call, never lost.
bool take_config_update_request();

// What a change of the graphics settings asks of the renderer.
struct ConfigUpdatePlan {
    bool apply = false;               // false: nothing to do at all
    bool changeFullScreen = false;    // the window mode changed
    bool fullScreen = false;
    bool discard = false;             // push the user configuration with discard
    bool updateMultisampling = false; // after the push
    bool operator==(const ConfigUpdatePlan&) const = default;
};
ConfigUpdatePlan plan_config_update(const osemu::renderer::GraphicsConfig& previous,
                                    const osemu::renderer::GraphicsConfig& next, bool forced);

// The scale the runtime shows for the configured resolution. In window
// integer scale it is the number of 240-line steps covering the output
// height (1 while that is unknown).
float resolution_scale(const Prism::UserConfiguration& configuration, uint32_t swapChainHeight);

// Records a newly read display refresh rate; true when the menus are to be
// told about it (it changed and is not 0).
bool note_display_refresh_rate(uint32_t& lastRefreshRate, uint32_t rate);

// The highest antialiasing level (0 none, 1 2X, 2 4X, 3 8X) that both the
// colour and the depth format support, given their sample-count bit sets;
// 0 without programmable sample positions.
int32_t max_msaa_level_for(bool sampleLocations, uint32_t colourSampleCounts, uint32_t depthSampleCounts);

// The runtime's number for a back end. A value outside the enumeration
// prints a line on standard error and ends the process with status 1.
osemu::renderer::GraphicsApi to_graphics_api(Prism::UserConfiguration::GraphicsAPI api);
// The renderer's back end for the runtime's choice (Auto: Automatic).
Prism::UserConfiguration::GraphicsAPI from_graphics_api(int32_t apiOption);
// The presentation mode the factory's number stands for: 0 to 2 as they
// are, anything else "Console" (0).
Prism::EnhancementConfiguration::PresentationMode to_presentation_mode(int32_t mode);
// The runtime's number for a set-up result; like to_graphics_api, a value
// outside the enumeration ends the process with status 1.
int32_t to_setup_result(Prism::SetupResult result);

} // namespace hostui::renderer
