#include "prism/application_setup.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "rhi/vulkan.h"

namespace Prism {

namespace {

using GraphicsAPI = UserConfiguration::GraphicsAPI;

constexpr uint32_t VendorNVIDIA = 0x10DE;
constexpr uint32_t VendorAMD = 0x1002;
constexpr uint32_t VendorIntel = 0x8086;

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Whether a known driver fault asks to leave D3D12 for Vulkan; may also turn
// the hardware resolve off. Driver versions are four 16-bit parts.
bool driverWantsVulkan(const UserConfiguration& configuration, const rhi::RenderDeviceDescription& description,
                       const rhi::RenderDeviceCapabilities& capabilities, bool& hardwareResolve) {
    const bool automatic = configuration.graphicsAPI == GraphicsAPI::Automatic;
    const uint64_t driver = description.driverVersion;
    switch (description.vendor) {
    case VendorNVIDIA:
        if (configuration.hardwareResolve == UserConfiguration::HardwareResolve::Automatic &&
            driver >= 0x200000000F19BEull && driver < 0xFFFFFFFFFFFFFFFFull) // 32.0.15.6590 and later
            hardwareResolve = false;
        return automatic && driver <= 0x1E0000000E1D5Aull; // 30.0.14.7514
    case VendorAMD: {
        const bool rx90 = contains(description.name, "AMD Radeon RX 90");
        if (driver <= 0x1800142B080004ull) return true;            // 24.20.11016.4
        if (rx90 && driver <= 0x200000794103ECull) return true;    // 32.0.31041.1004
        if (!automatic) return false;
        if (rx90 || capabilities.uma) return true;
        const bool rx7 = contains(description.name, "AMD Radeon RX 7") || contains(description.name, "AMD Radeon(TM) RX 7");
        return rx7 && configuration.internalColorFormat == UserConfiguration::InternalColorFormat::Automatic &&
               capabilities.preferHDR;
    }
    case VendorIntel: return driver <= 0x1F000000650843ull; // 31.0.101.2115
    default: return false;
    }
}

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

GraphicsDeviceChoice chooseGraphicsDevice(const UserConfiguration& configuration,
                                          const RenderInterfaceFactory& createInterface) {
    GraphicsDeviceChoice choice;
    choice.graphicsAPI = UserConfiguration::resolveGraphicsAPI(configuration.graphicsAPI);
    const int attempts = configuration.graphicsAPI == GraphicsAPI::Automatic ? 2 : 1;
    for (int attempt = 0; attempt < attempts && !choice.device; attempt++) {
        if (attempt == 1) {
            if (choice.graphicsAPI == GraphicsAPI::D3D12) {
                std::fputs("Unable to initialize a D3D12 device. Falling back to Vulkan.\n", stderr);
                choice.graphicsAPI = GraphicsAPI::Vulkan;
            } else if (choice.graphicsAPI == GraphicsAPI::Vulkan) {
                std::fputs("Unable to initialize a Vulkan device. Falling back to D3D12.\n", stderr);
                choice.graphicsAPI = GraphicsAPI::D3D12;
            }
            choice.renderInterface.reset();
        }
        switch (choice.graphicsAPI) {
        case GraphicsAPI::D3D12:
        case GraphicsAPI::Vulkan: choice.renderInterface = createInterface(choice.graphicsAPI); break;
        case GraphicsAPI::Metal:
            return fail(std::move(choice), SetupResult::InvalidGraphicsAPI,
                                  "Metal is not supported on this platform. Please select a different Graphics API.\n");
        default:
            return fail(std::move(choice), SetupResult::InvalidGraphicsAPI, "Unknown Graphics API specified in configuration.\n");
        }
        if (choice.renderInterface) choice.device = choice.renderInterface->createDevice("");
    }
    if (!choice.renderInterface)
        return fail(std::move(choice), SetupResult::GraphicsAPINotFound, "Unable to initialize graphics API.\n");
    if (!choice.device)
        return fail(std::move(choice), SetupResult::GraphicsDeviceNotFound, "Unable to find compatible graphics device.\n");

    choice.description = choice.device->getDescription();
    std::printf("Device Name: %s\n", choice.description.name.c_str());
    std::printf("Device Vendor: 0x%X\n", unsigned(choice.description.vendor));
    std::printf("Driver Version: 0x%llx\n", static_cast<unsigned long long>(choice.description.driverVersion));

    choice.hardwareResolve = configuration.hardwareResolve != UserConfiguration::HardwareResolve::Disabled;
    if (choice.graphicsAPI == GraphicsAPI::D3D12 &&
        driverWantsVulkan(configuration, choice.description, choice.device->getCapabilities(), choice.hardwareResolve)) {
        std::fputs("Falling back to Vulkan due to device workaround.\n", stdout);
        choice.device.reset();
        choice.renderInterface = createInterface(GraphicsAPI::Vulkan);
        if (!choice.renderInterface)
            return fail(std::move(choice), SetupResult::GraphicsAPINotFound, "Unable to initialize graphics API.\n");
        choice.graphicsAPI = GraphicsAPI::Vulkan;
        choice.device = choice.renderInterface->createDevice("");
        if (!choice.device)
            return fail(std::move(choice), SetupResult::GraphicsDeviceNotFound, "Unable to find compatible graphics device.\n");
        choice.description = choice.device->getDescription();
    }
    return choice;
}

WorkerThreadCounts workerThreadCounts(uint32_t threadsAvailable) {
    const int64_t threads = threadsAvailable;
    return {uint32_t(std::max<int64_t>(threads / 2, 1)), uint32_t(std::max<int64_t>(threads - 2, 1)),
            uint32_t(std::max<int64_t>(threads / 4, 1))};
}

uint64_t textureMemoryLimit(uint64_t dedicatedVideoMemory) {
    return std::max<uint64_t>(2 * dedicatedVideoMemory / 3, 0x20000000ull);
}

bool antialiasingFits(uint32_t sampleCount, uint32_t colourSampleCounts, uint32_t depthSampleCounts) {
    return (sampleCount & colourSampleCounts & depthSampleCounts) != 0;
}

} // namespace Prism
