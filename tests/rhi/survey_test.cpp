// What the kit tells a player of the Vulkan it found, when no device could
// be used: the software device passes every check here, and each way of
// failing reads as the words the player's message carries after "Tried: ".
#include <gtest/gtest.h>

#include <algorithm>

#include "rhi/vulkan.h"

namespace {

TEST(VulkanSurvey, TheSoftwareDevicePassesTheChecks) {
    const rhi::VulkanSurvey survey = rhi::surveyVulkan();
    ASSERT_TRUE(survey.loaderLoaded);
    ASSERT_EQ(survey.instanceResult, 0);
    const auto llvmpipe = std::find_if(survey.devices.begin(), survey.devices.end(), [](const auto& device) {
        return device.name.find("llvmpipe") != std::string::npos;
    });
    ASSERT_NE(llvmpipe, survey.devices.end());
    EXPECT_EQ(llvmpipe->refusal, "");
}

TEST(VulkanSurvey, EachOutcomeReadsAsWhatWasTried) {
    const std::string loader = "the Vulkan loader (libvulkan.so.1)";
    const struct {
        rhi::VulkanSurvey survey;
        std::string words;
    } cases[] = {
        {{false, 0, {}}, loader + ", which could not be loaded"},
        {{true, -9, {}}, loader + ", which found no Vulkan driver (VkResult -9)"},
        {{true, -3, {}}, loader + ", which could not start Vulkan (VkResult -3)"},
        {{true, 0, {}}, loader + ", which found no device"},
        {{true, 0, {{"old", "Vulkan 1.2, 1.3 is needed"}, {"opened elsewhere", ""}}},
         loader + " and the devices it found: old: Vulkan 1.2, 1.3 is needed; opened elsewhere: could not be opened"},
    };
    for (const auto& c : cases) EXPECT_EQ(rhi::describeVulkanSurvey(c.survey), c.words);
}

} // namespace
