/*
 * Runs Prism::chooseGraphicsDevice against scripted back ends and checks the result, the lines it
 * prints and the back ends it asks for. A test fills FakeBackEnds::offers and passes factory() in;
 * each call of that factory records the API and wraps the next offer in an OfferingInterface,
 * whose createDevice then yields a RecordingDevice or null. The interfaces and devices share the
 * KitLog inside FakeBackEnds, so that object has to outlive the choice made from it. The last two
 * tests need no back end: they check the thread counts, the texture memory limit and the
 * antialiasing rule by value.
 */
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
    // False still lets the interface be created and makes only createDevice return null. An empty
    // offer list is the other failure: there the interface itself is missing.
    bool exists = true;
    std::string name = "device";
    uint32_t vendor = 0;
    uint64_t driver = 0;
};

class OfferingInterface : public rhi::RenderInterface {
public:
    // The log is kept by reference and must outlive this object; the offer is held by value.
    OfferingInterface(hostui::test::KitLog& log, OfferedDevice offer) : log_(log), offer_(std::move(offer)) {}
    std::unique_ptr<rhi::RenderDevice> createDevice(const std::string& preferred) override {
        EXPECT_EQ(preferred, "");
        if (!offer_.exists) return nullptr;
        auto device = std::make_unique<hostui::test::RecordingDevice>(log_, 0xF);
        // The fourth value is the same for every offer, so a test can vary only name, vendor and
        // driver.
        device->description() = {offer_.name, offer_.vendor, offer_.driver, 1ull << 30};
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

    // The returned function captures this, so the FakeBackEnds must stay alive and in place for as
    // long as the factory may be called.
    Prism::RenderInterfaceFactory factory() {
        return [this](GraphicsAPI api) -> std::unique_ptr<rhi::RenderInterface> {
            // Recorded before the lookup, so a request that ends in nullptr is counted too.
            asked.push_back(api);
            // Indexing inserts an empty list for an API the test never mentioned, so an unlisted
            // back end and one whose offers are used up take the same path below.
            auto& queue = offers[api];
            if (queue.empty()) return nullptr;
            // Copied out first, because the erase destroys the front element. After it a second
            // request for the same API would see the next offer.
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
        // With no offers the factory returns nullptr, which is the missing interface case.
        FakeBackEnds backEnds;
        ::testing::internal::CaptureStderr();
        auto choice = Prism::chooseGraphicsDevice(configured(GraphicsAPI::Vulkan), backEnds.factory());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[prism] Unable to initialize graphics API.\n");
        EXPECT_EQ(choice.result, SetupResult::GraphicsAPINotFound);
        EXPECT_EQ(backEnds.asked, std::vector<GraphicsAPI>{GraphicsAPI::Vulkan});
    }
    {
        FakeBackEnds backEnds;
        // One offer that does not exist: the interface is created and its createDevice gives null.
        backEnds.offers[GraphicsAPI::Vulkan] = {{.exists = false}};
        ::testing::internal::CaptureStderr();
        auto choice = Prism::chooseGraphicsDevice(configured(GraphicsAPI::Vulkan), backEnds.factory());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[prism] Unable to find compatible graphics device.\n");
        EXPECT_EQ(choice.result, SetupResult::GraphicsDeviceNotFound);
        EXPECT_NE(choice.renderInterface, nullptr); // left in place for the owner
    }
    {
        // A stored Metal that was never validated: refused without naming it.
        FakeBackEnds backEnds;
        ::testing::internal::CaptureStderr();
        auto choice = Prism::chooseGraphicsDevice(configured(GraphicsAPI::Metal), backEnds.factory());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "[prism] The graphics API in the settings is not supported on this platform, which draws with Vulkan only. "
                  "Please select a different Graphics API.\n");
        EXPECT_EQ(choice.result, SetupResult::InvalidGraphicsAPI);
        // The refusal comes before the factory is called at all.
        EXPECT_TRUE(backEnds.asked.empty());
    }
}

// Vulkan is the one back end: every stored choice that resolves to it gets
// one attempt and nothing falls back to another; the device is printed.
TEST(ApplicationSetupDevice, EveryChoiceTriesVulkanOnceAndPrintsTheDevice) {
    // Metal is left out, since the test above expects it to be refused.
    for (const GraphicsAPI api : {GraphicsAPI::Automatic, GraphicsAPI::D3D12, GraphicsAPI::Vulkan}) {
        SCOPED_TRACE(int(api));
        // Declared before choice and so destroyed after it; the interface that choice holds refers
        // to the log in here.
        FakeBackEnds backEnds;
        backEnds.offers[GraphicsAPI::Vulkan] = {{.name = "Other", .vendor = 0x1234, .driver = 0xABCDEF}};
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        auto choice = Prism::chooseGraphicsDevice(configured(api), backEnds.factory());
        // Vendor and driver are expected as lower-case hexadecimal with a 0x prefix, so 0xABCDEF
        // becomes 0xabcdef.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "[prism] Device Name: Other\n[prism] Device Vendor: 0x1234\n[prism] Driver Version: 0xabcdef\n");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(choice.result, SetupResult::Success);
        EXPECT_EQ(choice.graphicsAPI, GraphicsAPI::Vulkan);
        // A null device ends the whole test here, not just this pass of the loop.
        ASSERT_NE(choice.device, nullptr);
        EXPECT_EQ(choice.description.name, "Other");
        EXPECT_EQ(backEnds.asked, std::vector<GraphicsAPI>{GraphicsAPI::Vulkan});

        FakeBackEnds without;
        without.offers[GraphicsAPI::Vulkan] = {{.exists = false}};
        // A decoy: if D3D12 were tried first or as a fallback, this offer would be found and D3D12
        // would show up in asked.
        without.offers[GraphicsAPI::D3D12] = {{.name = "never asked"}};
        ::testing::internal::CaptureStderr();
        auto failed = Prism::chooseGraphicsDevice(configured(api), without.factory());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[prism] Unable to find compatible graphics device.\n");
        EXPECT_EQ(failed.result, SetupResult::GraphicsDeviceNotFound);
        EXPECT_EQ(without.asked, std::vector<GraphicsAPI>{GraphicsAPI::Vulkan});
    }
}

TEST(ApplicationSetupDevice, HardwareResolveFollowsItsSetting) {
    using HR = UserConfiguration::HardwareResolve;
    // Only the first element names std::pair; the list's element type is deduced from it and the
    // other two convert to it. Automatic is checked for just the one vendor and driver below.
    for (const auto& [setting, resolve] : {std::pair{HR::Disabled, false}, {HR::Enabled, true}, {HR::Automatic, true}}) {
        FakeBackEnds backEnds;
        backEnds.offers[GraphicsAPI::Vulkan] = {{.vendor = 0x10DE, .driver = 0x200000000F19BE}};
        UserConfiguration configuration = configured(GraphicsAPI::Automatic);
        configuration.hardwareResolve = setting;
        ::testing::internal::CaptureStdout();
        // The device lines printed here are captured and dropped. The capture has to be closed
        // before the next pass, because googletest allows one stdout capture at a time.
        auto choice = Prism::chooseGraphicsDevice(configuration, backEnds.factory());
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(choice.hardwareResolve, resolve) << int(setting);
    }
}

TEST(ApplicationSetupLimits, ThreadsAndTextureMemoryFollowTheMachine) {
    EXPECT_EQ(Prism::workerThreadCounts(1), (Prism::WorkerThreadCounts{1, 1, 1}));
    EXPECT_EQ(Prism::workerThreadCounts(2), (Prism::WorkerThreadCounts{1, 1, 1}));
    // The three counts equal 16 / 2, 16 - 2 and 16 / 4. The same sums on 2 would give 1, 0 and 0,
    // so the row above pins a minimum of one thread.
    EXPECT_EQ(Prism::workerThreadCounts(16), (Prism::WorkerThreadCounts{8, 14, 4}));
    EXPECT_EQ(Prism::textureMemoryLimit(600ull << 20), 0x20000000ull); // two thirds is 400 MiB: the floor wins
    EXPECT_EQ(Prism::textureMemoryLimit(3ull << 30), 2ull << 30);
    // Doubled before the division: for 8 GiB (3k + 2 bytes) dividing first
    // would give one byte less.
    EXPECT_EQ(Prism::textureMemoryLimit(8ull << 30), 5726623061ull);
    // No reported memory still yields the 512 MiB floor.
    EXPECT_EQ(Prism::textureMemoryLimit(0), 0x20000000ull);
}

TEST(ApplicationSetupLimits, AntialiasingMustFitBothTargetFormats) {
    // llvmpipe offers one and four samples for both formats.
    EXPECT_FALSE(Prism::antialiasingFits(8, 0x5, 0x5));
    // Each mask bit has the value of its sample count: 0x5 is 1 + 4, so four fits and eight does
    // not.
    EXPECT_TRUE(Prism::antialiasingFits(4, 0x5, 0x5));
    EXPECT_FALSE(Prism::antialiasingFits(8, 0xF, 0x7)); // the depth format lacks eight
    EXPECT_TRUE(Prism::antialiasingFits(1, 0x1, 0x1));
}

} // namespace
