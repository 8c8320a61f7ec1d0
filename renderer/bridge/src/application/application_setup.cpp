/*
 * Picks the graphics device for the renderer and holds the sizing rules for threads, texture
 * memory and antialiasing. chooseGraphicsDevice resolves the configured API, makes the render
 * interface through the factory it is given, asks that for a device and gathers it all in one
 * GraphicsDeviceChoice, leaving at the first step that fails. The sizing functions work on their
 * arguments alone and share no state.
 */
#include "prism/application_setup.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "rhi/vulkan.h"

namespace Prism {

namespace {

using GraphicsAPI = UserConfiguration::GraphicsAPI;

// Moves the partly filled choice back out, so what was created before the failure, such as the
// interface when no device is found, still reaches the caller.
GraphicsDeviceChoice fail(GraphicsDeviceChoice&& choice, SetupResult result, const char* message) {
    std::fputs(message, stderr);
    choice.result = result;
    return std::move(choice);
}

} // namespace

std::unique_ptr<rhi::RenderInterface> createPlatformRenderInterface(GraphicsAPI api) {
    if (api != GraphicsAPI::Vulkan) return nullptr;
    return rhi::CreateVulkanInterface();
}

std::string describePlatformDevices() { return rhi::describeVulkanSurvey(rhi::surveyVulkan()); }

GraphicsDeviceChoice chooseGraphicsDevice(const UserConfiguration& configuration,
                                          const RenderInterfaceFactory& createInterface) {
    GraphicsDeviceChoice choice;
    choice.graphicsAPI = UserConfiguration::resolveGraphicsAPI(configuration.graphicsAPI);
    // Vulkan is the one back end built here: every choice that resolves to
    // it gets one attempt, with no other back end to fall back on (and so no
    // driver rule that would move a device of another one to it).
    if (choice.graphicsAPI != GraphicsAPI::Vulkan) {
        const char* refusal = choice.graphicsAPI == GraphicsAPI::Metal
                                  ? "[prism] The graphics API in the settings is not supported on this platform, "
                                    "which draws with Vulkan only. Please select a different Graphics API.\n"
                                  : "[prism] Unknown Graphics API specified in configuration.\n";
        return fail(std::move(choice), SetupResult::InvalidGraphicsAPI, refusal);
    }
    choice.renderInterface = createInterface(choice.graphicsAPI);
    if (!choice.renderInterface)
        return fail(std::move(choice), SetupResult::GraphicsAPINotFound, "[prism] Unable to initialize graphics API.\n");
    choice.device = choice.renderInterface->createDevice("");
    if (!choice.device)
        return fail(std::move(choice), SetupResult::GraphicsDeviceNotFound, "[prism] Unable to find compatible graphics device.\n");

    choice.description = choice.device->getDescription();
    std::printf("[prism] Device Name: %s\n", choice.description.name.c_str());
    std::printf("[prism] Device Vendor: 0x%X\n", unsigned(choice.description.vendor));
    std::printf("[prism] Driver Version: 0x%llx\n", static_cast<unsigned long long>(choice.description.driverVersion));
    // Every setting but Disabled counts as on; the device is not asked here.
    choice.hardwareResolve = configuration.hardwareResolve != UserConfiguration::HardwareResolve::Disabled;
    return choice;
}

WorkerThreadCounts workerThreadCounts(uint32_t threadsAvailable) {
    // Signed, so that threads - 2 goes below zero for 0 or 1 threads instead of wrapping, and max
    // lifts it to 1. 8 threads give 4, 6 and 2.
    const int64_t threads = threadsAvailable;
    return {uint32_t(std::max<int64_t>(threads / 2, 1)), uint32_t(std::max<int64_t>(threads - 2, 1)),
            uint32_t(std::max<int64_t>(threads / 4, 1))};
}

// Two thirds of the dedicated memory, but at least 0x20000000 (536870912). The floor holds up to
// 805306368, so a device that reports 0 still gets a budget.
uint64_t textureMemoryLimit(uint64_t dedicatedVideoMemory) {
    return std::max<uint64_t>(2 * dedicatedVideoMemory / 3, 0x20000000ull);
}

// The sets hold count n as the bit of value n: 4 fits sets 13 and 5, 8 does not, and 0 never fits.
bool antialiasingFits(uint32_t sampleCount, uint32_t colourSampleCounts, uint32_t depthSampleCounts) {
    return (sampleCount & colourSampleCounts & depthSampleCounts) != 0;
}

} // namespace Prism
