// Prints the graphics device the kit picks, its shader format and its
// capability record. Exit status 1 when no device can be created, with what
// was tried: the Vulkan loader and each device it found, with its refusal.
//   rhi-info [--validation] [--device NAME]
#include <cstdio>
#include <cstring>
#include <string>

#include "rhi/vulkan.h"

namespace {

// Turns the command line into interface options and a preferred device name, creates a Vulkan
// interface and then a device from it, and prints what both report as labelled lines. The report
// goes to standard output, while the usage text and the failure survey go to standard error, so
// redirected output holds only the report.
const char* shaderFormatName(rhi::RenderShaderFormat format) {
    switch (format) {
    case rhi::RenderShaderFormat::SPIRV: return "SPIR-V";
    // A format without a case here still prints, as "unknown", and the rest of the report follows.
    default: return "unknown";
    }
}

const char* yesNo(bool value) { return value ? "yes" : "no"; }

} // namespace

int main(int argc, char** argv) {
    rhi::VulkanInterfaceOptions options;
    // Nothing here opens a window or presents.
    options.windowSurfaces = false;
    std::string preferred;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--validation") == 0) {
            options.validation = true;
        } else if (std::strcmp(argv[i], "--device") == 0 && i + 1 < argc) {
            // The increment consumes the name, so the loop does not read it as an option. With
            // "--device" as the last argument the bounds test fails and the usage branch returns
            // 2, distinct from the 1 for no device. A repeated option keeps the last name.
            preferred = argv[++i];
        } else {
            std::fprintf(stderr, "usage: rhi-info [--validation] [--device NAME]\n");
            return 2;
        }
    }
    auto iface = rhi::CreateVulkanInterface(options);
    // A null interface yields a null device, so both failures reach the one branch below.
    auto device = iface ? iface->createDevice(preferred) : nullptr;
    if (!device) {
        std::fprintf(stderr, "[rhi-info] no usable graphics device; tried %s\n",
                     rhi::describeVulkanSurvey(rhi::surveyVulkan()).c_str());
        return 1;
    }
    const rhi::RenderDeviceDescription& d = device->getDescription();
    const rhi::RenderDeviceCapabilities& c = device->getCapabilities();
    std::printf("Device Name: %s\n", d.name.c_str());
    std::printf("Device Vendor: 0x%X\n", d.vendor);
    std::printf("Driver Version: 0x%llx\n", static_cast<unsigned long long>(d.driverVersion));
    // The shift divides by 1048576 and drops the remainder: 8589934592 prints as 8192, and
    // anything under 1 MiB as 0.
    std::printf("Dedicated Video Memory: %llu MiB\n", static_cast<unsigned long long>(d.dedicatedVideoMemory >> 20));
    std::printf("Shader Format: %s\n", shaderFormatName(iface->getCapabilities().shaderFormat));
    std::printf("Capabilities:\n");
    // Each row pairs a label with its flag; a row added here is printed by the loop below without
    // further change.
    const struct {
        const char* name;
        bool value;
    } flags[] = {
        {"Ray Tracing", c.raytracing},         {"Sample Locations", c.sampleLocations}, {"Descriptor Indexing", c.descriptorIndexing},
        {"Present Wait", c.presentWait},       {"Display Timing", c.displayTiming},     {"Prefer HDR", c.preferHDR},
        {"Unified Memory", c.uma},             {"Dual-Source Blending", c.dualSourceBlending},
        {"Timestamp Queries", c.timestampQueries}, {"Resolve Regions", c.resolveRegions},
        {"Anisotropic Filtering", c.anisotropicFiltering}, {"Ray Tracing State Update", c.raytracingStateUpdate},
        {"Scalar Block Layout", c.scalarBlockLayout},      {"Sampler Mirror Clamp To Edge", c.samplerMirrorClampToEdge},
    };
    for (const auto& flag : flags) std::printf("  %s: %s\n", flag.name, yesNo(flag.value));
    std::printf("  Max Texture Size: %u\n", c.maxTextureSize);
    std::printf("  Max Sampled Images Per Stage: %u\n", c.maxSampledImagesPerStage);
    std::printf("  Max Texture Array Size: %u\n", c.maxTextureArraySize);
    std::printf("  Max Resources Per Stage: %u\n", c.maxPerStageResources);
    std::printf("  Colour Target Samples (B8G8R8A8_UNORM): 0x%X\n", device->getSampleCountsSupported(rhi::RenderFormat::B8G8R8A8_UNORM));
    std::printf("  Depth Target Samples (D32_FLOAT): 0x%X\n", device->getSampleCountsSupported(rhi::RenderFormat::D32_FLOAT));
    return 0;
}
