/*
 * Translates the runtime's numbered graphics options into the renderer's UserConfiguration and
 * works out what a change of settings calls for. request_config_update raises a flag that
 * take_config_update_request reads and clears; plan_config_update compares old and new settings,
 * and apply_graphics_config writes the new ones. The remaining functions convert enums or derive a
 * scale, a refresh-rate change or an MSAA level from their arguments. The pending flag and the
 * user callback are the only state kept here.
 */
#include "hostui/graphics_settings.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "osemu/events.h"

namespace hostui::renderer {

namespace {

using Prism::UserConfiguration;
using osemu::renderer::GraphicsConfig;

UserConfigurationCallback user_configuration_callback;
std::atomic<bool> config_update_pending{false};

// The runtime's numbers for the options that do not share the renderer's.
enum ResOption : int32_t { ResOriginal = 0, ResOriginal2x = 1 };
// Numbers without a name in these enums take the default branches in apply_graphics_config: the
// original aspect ratio, the automatic colour format.
enum HrOption : int32_t { HrClamp16x9 = 1, HrExpand = 2 };
enum HpfbOption : int32_t { HpfbOn = 1, HpfbOff = 2 };
enum WmOption : int32_t { WmFullscreen = 1 };

// An option left out of this list would go unnoticed by plan_config_update when it changes alone,
// and so not be applied.
bool settings_equal(const GraphicsConfig& a, const GraphicsConfig& b) {
    return a.developer_mode == b.developer_mode && a.res_option == b.res_option && a.wm_option == b.wm_option &&
           a.hr_option == b.hr_option && a.api_option == b.api_option && a.ar_option == b.ar_option &&
           a.msaa_option == b.msaa_option && a.rr_option == b.rr_option && a.hpfb_option == b.hpfb_option &&
           a.rr_manual_value == b.rr_manual_value && a.ds_option == b.ds_option;
}

} // namespace

// Replaces the earlier callback; an empty one turns the call off.
void set_user_configuration_callback(UserConfigurationCallback callback) {
    user_configuration_callback = std::move(callback);
}

void apply_graphics_config(UserConfiguration& configuration, const GraphicsConfig& config) {
    // Values below 1 count as 1, so neither multiplier can become 0.
    const int32_t downsample = config.ds_option >= 1 ? config.ds_option : 1;
    switch (config.res_option) {
    case ResOriginal:
        configuration.resolution = UserConfiguration::Resolution::Manual;
        configuration.resolutionMultiplier = downsample;
        configuration.downsampleMultiplier = downsample;
        break;
    case ResOriginal2x:
        configuration.resolution = UserConfiguration::Resolution::Manual;
        // The downsampling factor is multiplied in, so the image keeps twice the original size
        // after it is scaled down: with ds_option 2 it is drawn at 4 and reduced by 2.
        configuration.resolutionMultiplier = 2.0 * double(downsample);
        configuration.downsampleMultiplier = downsample;
        break;
    default: // Auto keeps the multiplier the window scale does not use
        configuration.resolution = UserConfiguration::Resolution::WindowIntegerScale;
        configuration.downsampleMultiplier = 1;
        break;
    }

    switch (config.hr_option) {
    case HrClamp16x9:
        configuration.extAspectRatio = UserConfiguration::AspectRatio::Manual;
        configuration.extAspectTarget = 16.0 / 9.0;
        break;
    // Expand and Original leave extAspectTarget at its old value; only Manual sets it.
    case HrExpand: configuration.extAspectRatio = UserConfiguration::AspectRatio::Expand; break;
    default: configuration.extAspectRatio = UserConfiguration::AspectRatio::Original; break;
    }

    // These options are cast, not mapped, so the numbers on both sides must agree: renumbering an
    // enumerator on one side would change what a stored setting selects.
    configuration.aspectRatio = UserConfiguration::AspectRatio(config.ar_option);
    configuration.antialiasing = UserConfiguration::Antialiasing(config.msaa_option);
    configuration.refreshRate = UserConfiguration::RefreshRate(config.rr_option);
    configuration.refreshRateTarget = config.rr_manual_value;
    switch (config.hpfb_option) {
    case HpfbOn: configuration.internalColorFormat = UserConfiguration::InternalColorFormat::High; break;
    case HpfbOff: configuration.internalColorFormat = UserConfiguration::InternalColorFormat::Standard; break;
    default: configuration.internalColorFormat = UserConfiguration::InternalColorFormat::Automatic; break;
    }
    configuration.displayBuffering = UserConfiguration::DisplayBuffering::Triple;

    // Runs last, so the callback sees the finished configuration and its changes win over the
    // options above.
    if (user_configuration_callback) user_configuration_callback(configuration);
}

void request_config_update() {
    // Raised before the action is triggered, so that whatever the action runs already finds the
    // request.
    config_update_pending.exchange(true);
    osemu::trigger_config_action();
}

// Reading and clearing are one atomic step, so a request that arrives in between is not lost.
// Several requests before one take count as one.
bool take_config_update_request() { return config_update_pending.exchange(false); }

ConfigUpdatePlan plan_config_update(const GraphicsConfig& previous, const GraphicsConfig& next, bool forced) {
    ConfigUpdatePlan plan;
    // A forced update with equal settings still sets apply, but leaves changeFullScreen, discard
    // and updateMultisampling unset.
    if (settings_equal(previous, next) && !forced) return plan;
    plan.apply = true;
    plan.changeFullScreen = previous.wm_option != next.wm_option;
    plan.fullScreen = next.wm_option == WmFullscreen;
    const bool msaaChanged = previous.msaa_option != next.msaa_option;
    // Only these four options ask for a discard; a new refresh rate or colour format, for example,
    // sets apply alone.
    plan.discard = msaaChanged || previous.res_option != next.res_option || previous.ar_option != next.ar_option ||
                   previous.ds_option != next.ds_option;
    plan.updateMultisampling = msaaChanged;
    return plan;
}

float resolution_scale(const UserConfiguration& configuration, uint32_t swapChainHeight) {
    switch (configuration.resolution) {
    case UserConfiguration::Resolution::Manual: return float(configuration.resolutionMultiplier);
    case UserConfiguration::Resolution::WindowIntegerScale: {
        // Without a height there is nothing to scale to, so the original size is used.
        if (swapChainHeight == 0) return 1.0f;
        // Rounds up to whole multiples of 240 lines: 720 gives 3, 721 gives 4 and 1080 gives 5.
        // Only a height so large that the sum wraps can give 0, which the next line turns into 1.
        const uint32_t steps = (swapChainHeight + 239) / 240;
        return steps < 1 ? 1.0f : float(steps);
    }
    default: return 1.0f;
    }
}

bool note_display_refresh_rate(uint32_t& lastRefreshRate, uint32_t rate) {
    if (rate == lastRefreshRate) return false;
    // A 0 is stored but not reported, so 60, 0, 60 reports the second 60 as new.
    lastRefreshRate = rate;
    return rate != 0;
}

int32_t max_msaa_level_for(bool sampleLocations, uint32_t colourSampleCounts, uint32_t depthSampleCounts) {
    if (!sampleLocations) return 0;
    // The kit's sample-count sets hold each count n as the bit of value n.
    const uint32_t common = colourSampleCounts & depthSampleCounts;
    // The level is the power of two of the sample count: 1 is 2 samples, 2 is 4 and 3 is 8. The
    // search stops at the first gap, so sets with 2 and 8 but not 4 give level 1.
    if (!(common & 2u)) return 0;
    if (!(common & 4u)) return 1;
    return (common & 8u) ? 3 : 2;
}

osemu::renderer::GraphicsApi to_graphics_api(UserConfiguration::GraphicsAPI api) {
    using Api = osemu::renderer::GraphicsApi;
    // No default case: a value outside the enum falls through to the message and ends the process,
    // unlike in from_graphics_api.
    switch (api) {
    case UserConfiguration::GraphicsAPI::D3D12: return Api::D3D12;
    case UserConfiguration::GraphicsAPI::Vulkan: return Api::Vulkan;
    case UserConfiguration::GraphicsAPI::Metal: return Api::Metal;
    case UserConfiguration::GraphicsAPI::Automatic: return Api::Auto;
    }
    std::fputs("Unhandled `Prism::UserConfiguration::GraphicsAPI` ?\n", stderr);
    std::exit(1);
}

int32_t to_setup_result(Prism::SetupResult result) {
    const int32_t value = int32_t(result);
    // Relies on GraphicsDeviceNotFound being the highest result; one numbered after it would end
    // the process here.
    if (value < 0 || value > int32_t(Prism::SetupResult::GraphicsDeviceNotFound)) {
        std::fputs("Unhandled `Prism::Application::SetupResult` ?\n", stderr);
        std::exit(1);
    }
    return value;
}

UserConfiguration::GraphicsAPI from_graphics_api(int32_t apiOption) {
    switch (osemu::renderer::GraphicsApi(apiOption)) {
    case osemu::renderer::GraphicsApi::D3D12: return UserConfiguration::GraphicsAPI::D3D12;
    case osemu::renderer::GraphicsApi::Vulkan: return UserConfiguration::GraphicsAPI::Vulkan;
    case osemu::renderer::GraphicsApi::Metal: return UserConfiguration::GraphicsAPI::Metal;
    // The option is a bare number from the settings, so an unknown one becomes Automatic instead
    // of an error.
    default: return UserConfiguration::GraphicsAPI::Automatic;
    }
}

Prism::EnhancementConfiguration::PresentationMode to_presentation_mode(int32_t mode) {
    using Mode = Prism::EnhancementConfiguration::PresentationMode;
    switch (Mode(mode)) {
    case Mode::SkipBuffering:
    case Mode::PresentEarly: return Mode(mode);
    // Numbers that name no other mode fall back to Console.
    default: return Mode::Console;
    }
}

} // namespace hostui::renderer
