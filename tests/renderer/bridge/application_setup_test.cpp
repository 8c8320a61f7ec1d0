#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../../hostui/recording_kit.h"
#include "prism/application_setup.h"

namespace {

using GraphicsAPI = Prism::UserConfiguration::GraphicsAPI;
using Prism::SetupResult;
using Prism::UserConfiguration;

// The device one back end offers: none, or one with this description.
struct OfferedDevice {
    bool exists = true;
    std::string name = "device";
    uint32_t vendor = 0;
    uint64_t driver = 0;
    bool uma = false;
    bool preferHDR = false;
};

class OfferingInterface : public rhi::RenderInterface {
public:
    OfferingInterface(hostui::test::KitLog& log, OfferedDevice offer) : log_(log), offer_(std::move(offer)) {}
    std::unique_ptr<rhi::RenderDevice> createDevice(const std::string& preferred) override {
        EXPECT_EQ(preferred, "");
        if (!offer_.exists) return nullptr;
        auto device = std::make_unique<hostui::test::RecordingDevice>(log_, 0xF);
        device->description() = {offer_.name, offer_.vendor, offer_.driver, 1ull << 30};
        device->capabilities().uma = offer_.uma;
        device->capabilities().preferHDR = offer_.preferHDR;
        return device;
    }
    const rhi::RenderInterfaceCapabilities& getCapabilities() const override { return capabilities_; }
    std::vector<std::string> getDeviceNames() const override { return {}; }

private:
    hostui::test::KitLog& log_;
    OfferedDevice offer_;
    rhi::RenderInterfaceCapabilities capabilities_{rhi::RenderShaderFormat::SPIRV};
};

// Back ends in the order they are asked for; each request takes the next
// offer for that back end, a missing one yields no interface.
struct FakeBackEnds {
    hostui::test::KitLog log;
    std::map<GraphicsAPI, std::vector<OfferedDevice>> offers;
    std::vector<GraphicsAPI> asked;

    Prism::RenderInterfaceFactory factory() {
        return [this](GraphicsAPI api) -> std::unique_ptr<rhi::RenderInterface> {
            asked.push_back(api);
            auto& queue = offers[api];
            if (queue.empty()) return nullptr;
            OfferedDevice offer = queue.front();
            queue.erase(queue.begin());
            return std::make_unique<OfferingInterface>(log, offer);
        };
    }
};

UserConfiguration configured(GraphicsAPI api) {
    UserConfiguration configuration;
    configuration.graphicsAPI = api;
    return configuration;
}

TEST(ApplicationSetupDevice, MissingInterfacesAndDevicesGiveTheirResultAndLine) {
    {
        FakeBackEnds backEnds;
        ::testing::internal::CaptureStderr();
        auto choice = Prism::chooseGraphicsDevice(configured(GraphicsAPI::Vulkan), backEnds.factory());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unable to initialize graphics API.\n");
        EXPECT_EQ(choice.result, SetupResult::GraphicsAPINotFound);
        EXPECT_EQ(backEnds.asked, std::vector<GraphicsAPI>{GraphicsAPI::Vulkan});
    }
    {
        FakeBackEnds backEnds;
        backEnds.offers[GraphicsAPI::Vulkan] = {{.exists = false}};
        ::testing::internal::CaptureStderr();
        auto choice = Prism::chooseGraphicsDevice(configured(GraphicsAPI::Vulkan), backEnds.factory());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unable to find compatible graphics device.\n");
        EXPECT_EQ(choice.result, SetupResult::GraphicsDeviceNotFound);
        EXPECT_NE(choice.renderInterface, nullptr); // left in place for the owner
    }
    {
        FakeBackEnds backEnds;
        ::testing::internal::CaptureStderr();
        auto choice = Prism::chooseGraphicsDevice(configured(GraphicsAPI::Metal), backEnds.factory());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Metal is not supported on this platform. Please select a different Graphics API.\n");
        EXPECT_EQ(choice.result, SetupResult::InvalidGraphicsAPI);
        EXPECT_TRUE(backEnds.asked.empty());
    }
}

TEST(ApplicationSetupDevice, AnAutomaticChoiceTriesTheOtherBackEndOnceAndPrintsTheDevice) {
    FakeBackEnds backEnds;
    backEnds.offers[GraphicsAPI::Vulkan] = {{.exists = false}};
    backEnds.offers[GraphicsAPI::D3D12] = {{.name = "Other", .vendor = 0x1234, .driver = 0xABCDEF}};
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    auto choice = Prism::chooseGraphicsDevice(configured(GraphicsAPI::Automatic), backEnds.factory());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Device Name: Other\nDevice Vendor: 0x1234\nDriver Version: 0xabcdef\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unable to initialize a Vulkan device. Falling back to D3D12.\n");
    EXPECT_EQ(choice.result, SetupResult::Success);
    EXPECT_EQ(choice.graphicsAPI, GraphicsAPI::D3D12);
    ASSERT_NE(choice.device, nullptr);
    EXPECT_EQ(backEnds.asked, (std::vector<GraphicsAPI>{GraphicsAPI::Vulkan, GraphicsAPI::D3D12}));
}

// Driver workarounds apply to D3D12 devices, reached here through the
// automatic choice's second try.
TEST(ApplicationSetupDevice, DriverWorkaroundsMoveKnownFaultyDriversToVulkan) {
    struct Case {
        const char* name;
        OfferedDevice device;
        UserConfiguration::HardwareResolve resolve;
        bool toVulkan;
        bool hardwareResolve;
    };
    using HR = UserConfiguration::HardwareResolve;
    const Case cases[] = {
        {"NVIDIA old driver", {.vendor = 0x10DE, .driver = 0x1E0000000E1D5A}, HR::Automatic, true, true},
        {"NVIDIA between", {.vendor = 0x10DE, .driver = 0x1E0000000E1D5B}, HR::Automatic, false, true},
        {"NVIDIA new driver, automatic resolve", {.vendor = 0x10DE, .driver = 0x200000000F19BE}, HR::Automatic, false,
         false},
        {"NVIDIA new driver, resolve on", {.vendor = 0x10DE, .driver = 0x200000000F19BE}, HR::Enabled, false, true},
        {"NVIDIA unknown version", {.vendor = 0x10DE, .driver = ~0ull}, HR::Automatic, false, true},
        {"resolve off", {.vendor = 0x1234, .driver = 1}, HR::Disabled, false, false},
        {"Intel old driver", {.vendor = 0x8086, .driver = 0x1F000000650843}, HR::Automatic, true, true},
        {"Intel newer", {.vendor = 0x8086, .driver = 0x1F000000650844}, HR::Automatic, false, true},
        {"AMD old driver", {.vendor = 0x1002, .driver = 0x1800142B080004}, HR::Automatic, true, true},
        {"AMD RX 90xx", {.name = "AMD Radeon RX 9070", .vendor = 0x1002, .driver = ~1ull}, HR::Automatic, true, true},
        {"AMD integrated", {.vendor = 0x1002, .driver = ~1ull, .uma = true}, HR::Automatic, true, true},
        {"AMD RX 7 preferring HDR",
         {.name = "AMD Radeon(TM) RX 7600", .vendor = 0x1002, .driver = ~1ull, .preferHDR = true}, HR::Automatic,
         true, true},
        {"AMD RX 7 without HDR", {.name = "AMD Radeon RX 7600", .vendor = 0x1002, .driver = ~1ull}, HR::Automatic,
         false, true},
        {"AMD other", {.name = "AMD Radeon RX 6800", .vendor = 0x1002, .driver = ~1ull}, HR::Automatic, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBackEnds backEnds;
        backEnds.offers[GraphicsAPI::Vulkan] = {{.exists = false}, {.name = "Vulkan device"}};
        backEnds.offers[GraphicsAPI::D3D12] = {c.device};
        UserConfiguration configuration = configured(GraphicsAPI::Automatic);
        configuration.hardwareResolve = c.resolve;
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        auto choice = Prism::chooseGraphicsDevice(configuration, backEnds.factory());
        const std::string out = ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(choice.result, SetupResult::Success);
        EXPECT_EQ(choice.graphicsAPI, c.toVulkan ? GraphicsAPI::Vulkan : GraphicsAPI::D3D12);
        EXPECT_EQ(out.find("Falling back to Vulkan due to device workaround.\n") != std::string::npos, c.toVulkan);
        EXPECT_EQ(choice.description.name, c.toVulkan ? "Vulkan device" : c.device.name);
        EXPECT_EQ(choice.hardwareResolve, c.hardwareResolve);
    }
}

TEST(ApplicationSetupDevice, AWorkaroundWithoutAVulkanDeviceFails) {
    FakeBackEnds backEnds;
    backEnds.offers[GraphicsAPI::Vulkan] = {{.exists = false}, {.exists = false}};
    backEnds.offers[GraphicsAPI::D3D12] = {{.vendor = 0x8086, .driver = 1}};
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    auto choice = Prism::chooseGraphicsDevice(configured(GraphicsAPI::Automatic), backEnds.factory());
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(choice.result, SetupResult::GraphicsDeviceNotFound);
    EXPECT_NE(err.find("Unable to find compatible graphics device.\n"), std::string::npos);
}

TEST(ApplicationSetupLimits, ThreadsAndTextureMemoryFollowTheMachine) {
    EXPECT_EQ(Prism::workerThreadCounts(1), (Prism::WorkerThreadCounts{1, 1, 1}));
    EXPECT_EQ(Prism::workerThreadCounts(2), (Prism::WorkerThreadCounts{1, 1, 1}));
    EXPECT_EQ(Prism::workerThreadCounts(16), (Prism::WorkerThreadCounts{8, 14, 4}));
    EXPECT_EQ(Prism::textureMemoryLimit(600ull << 20), 0x20000000ull); // two thirds is 400 MiB: the floor wins
    EXPECT_EQ(Prism::textureMemoryLimit(3ull << 30), 2ull << 30);
    EXPECT_EQ(Prism::textureMemoryLimit(0), 0x20000000ull);
}

TEST(ApplicationSetupLimits, AntialiasingMustFitBothTargetFormats) {
    // llvmpipe offers one and four samples for both formats.
    EXPECT_FALSE(Prism::antialiasingFits(8, 0x5, 0x5));
    EXPECT_TRUE(Prism::antialiasingFits(4, 0x5, 0x5));
    EXPECT_FALSE(Prism::antialiasingFits(8, 0xF, 0x7)); // the depth format lacks eight
    EXPECT_TRUE(Prism::antialiasingFits(1, 0x1, 0x1));
}

} // namespace
