#pragma once
// The decisions the renderer application takes while it sets up: which
// graphics back end and device it ends up with, how many threads its caches
// get, how much memory
// the texture cache may hold and whether the chosen antialiasing fits the
// device.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "prism/user_configuration.h"
#include "rhi/rhi.h"

namespace Prism {

// The outcome of the application's setup; the runtime stores the same
// numbers.
enum class SetupResult : int32_t {
    Success = 0,
    DynamicLibrariesNotFound = 1,
    InvalidGraphicsAPI = 2,
    GraphicsAPINotFound = 3,
    GraphicsDeviceNotFound = 4,
};

// Creates the kit's interface for a back end; null when it cannot.
using RenderInterfaceFactory =
    std::function<std::unique_ptr<rhi::RenderInterface>(UserConfiguration::GraphicsAPI)>;

// The kit's interfaces on this platform: Vulkan with window surfaces; no
// other back end exists here.
std::unique_ptr<rhi::RenderInterface> createPlatformRenderInterface(UserConfiguration::GraphicsAPI api);
// What the platform's interfaces find when none gives a device, in words:
// the Vulkan loader, and each device it found with why it cannot be used.
std::string describePlatformDevices();

struct GraphicsDeviceChoice {
    SetupResult result = SetupResult::Success;
    UserConfiguration::GraphicsAPI graphicsAPI = UserConfiguration::GraphicsAPI::Vulkan;
    // Declared before the device, so the device goes first.
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    rhi::RenderDeviceDescription description;
    bool hardwareResolve = true;
};

// Resolves the configured back end (every choice but Metal and unknown
// values resolves to Vulkan, the one built here), creates its interface and
// device and prints the device's name, vendor and driver version on
// standard output. Failures print their line on standard error and leave
// whatever was created in the result.
GraphicsDeviceChoice chooseGraphicsDevice(const UserConfiguration& configuration,
                                          const RenderInterfaceFactory& createInterface);

struct WorkerThreadCounts {
    uint32_t shaderCompile;   // the raster shader cache's two pools
    uint32_t shaderPrecompile;
    uint32_t textureLoad;     // the texture cache's loaders
    bool operator==(const WorkerThreadCounts&) const = default;
};
WorkerThreadCounts workerThreadCounts(uint32_t threadsAvailable);

// Two thirds of the adapter's own memory, at least 512 MiB.
uint64_t textureMemoryLimit(uint64_t dedicatedVideoMemory);

// Whether the configured sample count is one the colour and depth formats
// both support (sample-count bit sets of the kit).
bool antialiasingFits(uint32_t sampleCount, uint32_t colourSampleCounts, uint32_t depthSampleCounts);

} // namespace Prism
