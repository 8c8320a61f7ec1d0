// Instance, device choice and device creation.
#include <algorithm>
#include <cstring>
#include <string>

#include "vk_internal.h"

namespace rhi::vk {
namespace {

// Exact, case-sensitive comparison; an empty list gives false, so a failed lookup simply leaves
// the optional extension out.
bool hasExtension(const std::vector<VkExtensionProperties>& list, const char* name) {
    return std::any_of(list.begin(), list.end(), [&](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, name) == 0; });
}

// The usual two-call Vulkan query: the first call with a null array returns the count, the second
// fills a vector of that size. The null layer name limits the answer to extensions of the
// implementation and of implicitly enabled layers.
std::vector<VkExtensionProperties> instanceExtensions() {
    uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> list(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, list.data());
    return list;
}

// Same two-call query as for the instance, but per physical device. It needs the instance
// functions loaded, since the device handle comes from an instance.
std::vector<VkExtensionProperties> deviceExtensions(VkPhysicalDevice device) {
    uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> list(count);
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, list.data());
    return list;
}

bool hasLayer(const char* name) {
    uint32_t count = 0;
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    vkEnumerateInstanceLayerProperties(&count, layers.data());
    return std::any_of(layers.begin(), layers.end(), [&](const VkLayerProperties& l) { return std::strcmp(l.layerName, name) == 0; });
}

// The user pointer is the VulkanInterface that registered the callback, so that object has to
// outlive the messenger. Returning VK_FALSE lets the Vulkan call that caused the message go on;
// VK_TRUE would ask the layer to abort it.
VkBool32 VKAPI_PTR onMessage(VkDebugUtilsMessageSeverityFlagBitsEXT, VkDebugUtilsMessageTypeFlagsEXT,
                             const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
    static_cast<VulkanInterface*>(user)->message(data->pMessage != nullptr ? data->pMessage : "");
    return VK_FALSE;
}

// The handles belong to the instance and need no release, but they are invalid once it is
// destroyed. An instance without devices gives an empty list, which callers handle by simply not
// looping.
std::vector<VkPhysicalDevice> physicalDevices(VkInstance instance) {
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> list(count);
    vkEnumeratePhysicalDevices(instance, &count, list.data());
    return list;
}

// Why the back end cannot work with the device (the version and features
// it needs); empty when it can.
std::string refusal(VkPhysicalDevice device) {
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(device, &properties);
    // The packed version keeps major above minor above patch, so one integer comparison orders it.
    // A 1.2.198 device yields "Vulkan 1.2, 1.3 is needed", while 1.3 passes with any patch number.
    // This test comes before the feature query because the 1.3 feature struct means something only
    // to a device of that version.
    if (properties.apiVersion < VK_API_VERSION_1_3) {
        return "Vulkan " + std::to_string(VK_API_VERSION_MAJOR(properties.apiVersion)) + "." +
               std::to_string(VK_API_VERSION_MINOR(properties.apiVersion)) + ", 1.3 is needed";
    }
    // The structs are declared tail first so each can point at the next: features, then f12, then
    // f13. Members not named here start at zero, and one query fills the whole chain.
    VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, &f13};
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &f12};
    vkGetPhysicalDeviceFeatures2(device, &features);
    // These two features are enabled later by VulkanDevice without another check, so a test
    // removed here would turn into a failing vkCreateDevice there.
    if (!f13.dynamicRendering) return "no dynamic rendering";
    if (!f12.timelineSemaphore) return "no timeline semaphores";
    return {};
}

// The loader, loaded once for the process.
VkResult loadLoader() {
    // Both the interface constructor and the survey come through here, perhaps from different
    // threads, and call_once makes the later callers wait for the first. The result is kept, so a
    // failed load is not tried again in the same process.
    static std::once_flag loaderOnce;
    static VkResult loaderResult = VK_ERROR_INITIALIZATION_FAILED;
    std::call_once(loaderOnce, [] { loaderResult = volkInitialize(); });
    return loaderResult;
}

// Higher is better. The ranks stay far below the 100 that createDevice gives to a name match, and
// above its starting value of -1, so even an unknown type with rank 0 can be chosen.
int typeRank(VkPhysicalDeviceType type) {
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return 4;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return 3;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return 1;
    default: return 0;
    }
}

} // namespace

void reportError(const char* what, VkResult result) {
    std::fprintf(stderr, "[rhi] %s failed (VkResult %d)\n", what, static_cast<int>(result));
}

// A constructor cannot return an error, so each failure leaves instance null and
// CreateVulkanInterface turns that into a null pointer. Options are stored first because message()
// reads them, and the debug callback can already fire while the instance is being created.
VulkanInterface::VulkanInterface(const VulkanInterfaceOptions& opts) : options(opts) {
    const VkResult loaderResult = loadLoader();
    if (loaderResult != VK_SUCCESS) {
        reportError("loading the Vulkan loader", loaderResult);
        return;
    }

    auto available = instanceExtensions();
    std::vector<const char*> extensions;
    // The surface extension is of use only with a platform extension beside it, so both are
    // enabled or neither. xlibSurfaces records the outcome, and VulkanDevice reads it to decide
    // whether to enable swapchains.
    if (options.windowSurfaces && hasExtension(available, VK_KHR_SURFACE_EXTENSION_NAME) &&
        hasExtension(available, "VK_KHR_xlib_surface")) {
        extensions.push_back(VK_KHR_SURFACE_EXTENSION_NAME);
        extensions.push_back("VK_KHR_xlib_surface");
        xlibSurfaces = true;
    }
    std::vector<const char*> layers;
    const bool debugUtils = hasExtension(available, VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    if (debugUtils) extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    // A missing layer is reported but is not fatal: the instance is then created without
    // validation. Naming a layer that is not installed would make vkCreateInstance fail with
    // VK_ERROR_LAYER_NOT_PRESENT.
    if (options.validation) {
        if (hasLayer("VK_LAYER_KHRONOS_validation")) layers.push_back("VK_LAYER_KHRONOS_validation");
        else std::fprintf(stderr, "[rhi] validation asked for but the validation layer is not installed\n");
    }

    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "fennik";
    app.pEngineName = "rhi";
    app.apiVersion = VK_API_VERSION_1_3;
    // Used twice: chained into the instance creation and again to create the lasting messenger, so
    // both report the same severities and types to the same object.
    VkDebugUtilsMessengerCreateInfoEXT messengerInfo{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messengerInfo.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    messengerInfo.pfnUserCallback = onMessage;
    messengerInfo.pUserData = this;

    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &app;
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    info.enabledLayerCount = static_cast<uint32_t>(layers.size());
    info.ppEnabledLayerNames = layers.data();
    // The messenger itself exists only between instance creation and destruction. Chaining its
    // description here covers messages from vkCreateInstance and vkDestroyInstance themselves.
    // Without the extension enabled the struct must not be in the chain.
    if (debugUtils && !layers.empty()) info.pNext = &messengerInfo;
    VkResult result = vkCreateInstance(&info, nullptr, &instance);
    if (result != VK_SUCCESS) {
        reportError("vkCreateInstance", result);
        instance = VK_NULL_HANDLE;
        return;
    }
    volkLoadInstance(instance); // device calls go through the loader, so several devices can live side by side
    // Must follow volkLoadInstance, which fetches this extension function's pointer; before that
    // the pointer cannot be called.
    if (debugUtils && !layers.empty()) vkCreateDebugUtilsMessengerEXT(instance, &messengerInfo, nullptr, &messenger);
    capabilities.shaderFormat = RenderShaderFormat::SPIRV;
}

// The messenger is a child of the instance, so it goes first. After a failed construction both
// handles are null and nothing is called.
VulkanInterface::~VulkanInterface() {
    if (messenger != VK_NULL_HANDLE) vkDestroyDebugUtilsMessengerEXT(instance, messenger, nullptr);
    if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
}

// A callback replaces the stderr output rather than adding to it. The text is a C string owned by
// the caller, so a callback that wants it later has to copy it.
void VulkanInterface::message(const char* text) {
    if (options.messageCallback) options.messageCallback(text);
    else std::fprintf(stderr, "[rhi] %s\n", text);
}

// Lists devices in enumeration order, including those createDevice would refuse, and two equal
// cards give the same name twice. Needs a live instance.
std::vector<std::string> VulkanInterface::getDeviceNames() const {
    std::vector<std::string> names;
    for (VkPhysicalDevice device : physicalDevices(instance)) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(device, &properties);
        names.emplace_back(properties.deviceName);
    }
    return names;
}

// Picks the usable device with the highest rank and opens it; null means that none qualified or
// that opening failed. The preferred name is a wish, not a demand: if it matches nothing, the
// choice falls back to the device type.
std::unique_ptr<RenderDevice> VulkanInterface::createDevice(const std::string& preferredDeviceName) {
    VkPhysicalDevice chosen = VK_NULL_HANDLE;
    int bestRank = -1;
    for (VkPhysicalDevice candidate : physicalDevices(instance)) {
        if (!refusal(candidate).empty()) continue;
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(candidate, &properties);
        int rank = typeRank(properties.deviceType);
        // A case-sensitive substring is enough. With an integrated GPU (3) and a discrete one (4),
        // naming part of the integrated one's name lifts it to 100 and it wins. An empty name is
        // excluded because strstr finds it in every string.
        if (!preferredDeviceName.empty() && std::strstr(properties.deviceName, preferredDeviceName.c_str()) != nullptr) rank = 100;
        // The strict comparison keeps the first of equal candidates, so enumeration order decides
        // between two discrete cards or two name matches.
        if (rank > bestRank) {
            bestRank = rank;
            chosen = candidate;
        }
    }
    if (chosen == VK_NULL_HANDLE) return nullptr;
    // The device keeps a plain pointer to this interface and is created from its instance, so the
    // interface must outlive it.
    auto device = std::make_unique<VulkanDevice>(this, chosen);
    if (!device->valid()) return nullptr;
    return device;
}

// Queries what the hardware supports, builds the feature and extension lists, then creates the
// device and fills in its description and capabilities. An early return leaves the device handle
// null, with description and capabilities not filled in. It relies on refusal() having accepted
// the physical device.
VulkanDevice::VulkanDevice(VulkanInterface* iface, VkPhysicalDevice physical) : renderInterface(iface), physicalDevice(physical) {
    vkGetPhysicalDeviceProperties(physicalDevice, &properties);
    auto available = deviceExtensions(physicalDevice);

    // The f structs hold what is supported and the e structs what will be enabled. Optional
    // features are copied from one to the other, because asking for an unsupported one makes
    // vkCreateDevice fail with VK_ERROR_FEATURE_NOT_PRESENT.
    VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, &f13};
    VkPhysicalDeviceFeatures2 supported{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &f12};
    vkGetPhysicalDeviceFeatures2(physicalDevice, &supported);

    // Enable only what the kit uses.
    VkPhysicalDeviceVulkan13Features e13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    e13.dynamicRendering = VK_TRUE;
    e13.maintenance4 = f13.maintenance4; // SPIR-V for Vulkan 1.3 may size workgroups by id
    VkPhysicalDeviceVulkan12Features e12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, &e13};
    e12.timelineSemaphore = VK_TRUE;
    // Descriptor indexing is all or nothing: if one of the four features is missing, none is
    // enabled and the capability reads false, so callers need to test only one flag.
    const bool indexing = f12.runtimeDescriptorArray && f12.descriptorBindingPartiallyBound &&
                          f12.shaderSampledImageArrayNonUniformIndexing && f12.descriptorBindingVariableDescriptorCount;
    if (indexing) {
        e12.runtimeDescriptorArray = VK_TRUE;
        e12.descriptorBindingPartiallyBound = VK_TRUE;
        e12.shaderSampledImageArrayNonUniformIndexing = VK_TRUE;
        e12.descriptorBindingVariableDescriptorCount = VK_TRUE;
    }
    e12.hostQueryReset = f12.hostQueryReset;
    e12.scalarBlockLayout = f12.scalarBlockLayout;
    // Samplers of the MIRROR_ONCE address mode need it.
    e12.samplerMirrorClampToEdge = f12.samplerMirrorClampToEdge;
    // The enabling chain runs from enabled through e12 to e13, with the present structs perhaps
    // added at the end. All of them are locals linked by address and have to stay in scope until
    // vkCreateDevice returns.
    VkPhysicalDeviceFeatures2 enabled{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &e12};
    const VkPhysicalDeviceFeatures& s = supported.features;
    // A reference, so the assignments below write straight into the chain handed to
    // vkCreateDevice.
    VkPhysicalDeviceFeatures& e = enabled.features;
    e.dualSrcBlend = s.dualSrcBlend;
    e.depthClamp = s.depthClamp;
    e.independentBlend = s.independentBlend;
    // Raster programs index their texture arrays with a per-draw slot.
    e.shaderSampledImageArrayDynamicIndexing = s.shaderSampledImageArrayDynamicIndexing;
    // llvmpipe (Mesa 22) offers anisotropic filtering but returns wrong
    // texels with it; its samplers filter without.
    anisotropy = s.samplerAnisotropy && std::strstr(properties.deviceName, "llvmpipe") == nullptr;
    // Takes the adjusted value, not the raw support bit, so the enabled feature and the
    // anisotropicFiltering capability agree.
    e.samplerAnisotropy = anisotropy;
    e.textureCompressionBC = s.textureCompressionBC;
    e.fragmentStoresAndAtomics = s.fragmentStoresAndAtomics;
    e.vertexPipelineStoresAndAtomics = s.vertexPipelineStoresAndAtomics;
    e.shaderStorageImageWriteWithoutFormat = s.shaderStorageImageWriteWithoutFormat;
    e.shaderStorageImageReadWithoutFormat = s.shaderStorageImageReadWithoutFormat;
    e.shaderInt64 = s.shaderInt64;
    e.shaderInt16 = s.shaderInt16;
    e.sampleRateShading = s.sampleRateShading;
    e.imageCubeArray = s.imageCubeArray;
    depthClamp = s.depthClamp;

    std::vector<const char*> extensions;
    // The swapchain extension depends on the instance's surface extension, so an interface without
    // window surfaces gets a device without swapchains.
    const bool swapchains = renderInterface->xlibSurfaces && hasExtension(available, VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    if (swapchains) extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    VkPhysicalDevicePresentIdFeaturesKHR presentIdFeature{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR};
    VkPhysicalDevicePresentWaitFeaturesKHR presentWaitFeature{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR};
    // Present wait builds on present id, and both on swapchains, so they are taken together. An
    // extension being listed does not yet mean its feature is supported, hence the query inside.
    if (swapchains && hasExtension(available, VK_KHR_PRESENT_ID_EXTENSION_NAME) &&
        hasExtension(available, VK_KHR_PRESENT_WAIT_EXTENSION_NAME)) {
        presentIdFeature.pNext = &presentWaitFeature;
        VkPhysicalDeviceFeatures2 query{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &presentIdFeature};
        vkGetPhysicalDeviceFeatures2(physicalDevice, &query);
        if (presentIdFeature.presentId && presentWaitFeature.presentWait) {
            extensions.push_back(VK_KHR_PRESENT_ID_EXTENSION_NAME);
            extensions.push_back(VK_KHR_PRESENT_WAIT_EXTENSION_NAME);
            presentWaitFeature.pNext = nullptr;
            // The query left presentId and presentWait set to VK_TRUE in these same structs, so
            // hanging them on the tail of the chain requests both. If either is unsupported they
            // stay unlinked and the extensions are not enabled.
            e13.pNext = &presentIdFeature;
            presentIds = true;
        }
    }

    uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> families(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &familyCount, families.data());
    const VkQueueFlags needed = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
    // familyCount is one past the last valid index and serves as "not found" in both loops and in
    // the check after them.
    uint32_t family = familyCount;
    // First choice is a graphics and compute family that can also write timestamps. With family 0
    // having both flags but 0 timestamp bits and family 1 having both and 64 bits, this picks 1.
    for (uint32_t i = 0; i < familyCount; i++) {
        if ((families[i].queueFlags & needed) == needed && families[i].timestampValidBits > 0) { family = i; break; }
    }
    // Second choice drops the timestamp condition and takes the first family with both flags;
    // timestampQueries then becomes false. The loop condition ends it after a hit and skips it
    // when the first loop found one.
    for (uint32_t i = 0; family == familyCount && i < familyCount; i++) {
        if ((families[i].queueFlags & needed) == needed) family = i;
    }
    if (family == familyCount) {
        std::fprintf(stderr, "[rhi] %s has no graphics and compute queue\n", properties.deviceName);
        return;
    }

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queueInfo.queueFamilyIndex = family;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    // The core features travel in the pNext chain through VkPhysicalDeviceFeatures2, and Vulkan
    // then requires pEnabledFeatures to stay null.
    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO, &enabled};
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queueInfo;
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    VkResult result = vkCreateDevice(physicalDevice, &info, nullptr, &device);
    if (result != VK_SUCCESS) {
        reportError("vkCreateDevice", result);
        device = VK_NULL_HANDLE;
        return;
    }
    // Index 0 is the only queue requested above. All access has to be serialised through the mutex
    // kept beside it in the queue member.
    vkGetDeviceQueue(device, family, 0, &queue.queue);
    queue.family = family;
    allocator = std::make_unique<MemoryAllocator>(physicalDevice, device);

    description.name = properties.deviceName;
    description.vendor = properties.vendorID;
    description.driverVersion = properties.driverVersion;
    VkPhysicalDeviceMemoryProperties memory;
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &memory);
    // Sums every device-local heap. Heaps of 8 GiB local, 16 GiB host and 256 MiB local give 8 GiB
    // plus 256 MiB.
    for (uint32_t i = 0; i < memory.memoryHeapCount; i++) {
        if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) description.dedicatedVideoMemory += memory.memoryHeaps[i].size;
    }

    const VkPhysicalDeviceLimits& limits = properties.limits;
    capabilities.raytracing = false;
    capabilities.sampleLocations = false;
    capabilities.descriptorIndexing = indexing;
    capabilities.scalarBlockLayout = f12.scalarBlockLayout;
    capabilities.samplerMirrorClampToEdge = f12.samplerMirrorClampToEdge;
    capabilities.presentWait = presentIds;
    capabilities.displayTiming = false;
    capabilities.preferHDR = false;
    // Decided by the device type alone, not by looking at the memory heaps.
    capabilities.uma = properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU ||
                       properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
    capabilities.dualSourceBlending = s.dualSrcBlend;
    capabilities.anisotropicFiltering = anisotropy;
    // Both parts are needed: valid bits in the chosen family, and a period to turn ticks into
    // nanoseconds.
    capabilities.timestampQueries = families[family].timestampValidBits > 0 && limits.timestampPeriod > 0;
    capabilities.resolveRegions = true;
    // The processor device compiles a pipeline's programs for the state of
    // each draw, at the draw, on its queue.
    capabilities.programsBuiltAtFirstDraw = properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
    capabilities.maxTextureSize = limits.maxImageDimension2D;
    capabilities.maxSampledImagesPerStage = limits.maxPerStageDescriptorSampledImages;
    // An array sits in one set and is seen by one stage, so the smaller limit binds: 128 per stage
    // and 96 per set give 96.
    capabilities.maxTextureArraySize = std::min(limits.maxPerStageDescriptorSampledImages, limits.maxDescriptorSetSampledImages);
    capabilities.maxPerStageResources = limits.maxPerStageResources;
}

// The order matters: wait until the GPU has finished, free the memory blocks while the device
// still exists, then destroy it. Left to the member destructors, the allocator would run after
// vkDestroyDevice and use a dead handle.
VulkanDevice::~VulkanDevice() {
    if (device == VK_NULL_HANDLE) return;
    vkDeviceWaitIdle(device);
    allocator.reset();
    vkDestroyDevice(device, nullptr);
}

void VulkanDevice::waitIdle() const {
    // vkDeviceWaitIdle requires that no other thread uses the device's queues meanwhile, so the
    // queue mutex is held. The const_cast is there because the method is const and locking changes
    // the mutex.
    std::lock_guard<std::mutex> lock(const_cast<SharedQueue&>(queue).mutex);
    vkDeviceWaitIdle(device);
}

// Returns a bit mask, or 0 when the format cannot be used as an attachment. A result of 7 (1 | 2 |
// 4) means that 1, 2 and 4 samples work. Depth formats are asked about as depth-stencil
// attachments, the rest as colour attachments.
uint32_t VulkanDevice::getSampleCountsSupported(RenderFormat format) const {
    VkImageFormatProperties props;
    const VkImageUsageFlags usage = renderFormatIsDepth(format) ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT
                                                                : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (vkGetPhysicalDeviceImageFormatProperties(physicalDevice, toVk(format), VK_IMAGE_TYPE_2D, VK_IMAGE_TILING_OPTIMAL,
                                                 usage, 0, &props) != VK_SUCCESS) {
        return 0;
    }
    return props.sampleCounts; // the bits are the counts themselves
}

// The type is passed on to the queue object only; it does not select a family here, since the
// device opens a single family that serves both graphics and compute.
std::unique_ptr<RenderCommandQueue> VulkanDevice::createCommandQueue(RenderCommandListType type) {
    return std::make_unique<VulkanCommandQueue>(this, type);
}

} // namespace rhi::vk

namespace rhi {

// When the instance is missing, the half-built object is destroyed on return, which is harmless
// because its destructor skips null handles.
std::unique_ptr<RenderInterface> CreateVulkanInterface(const VulkanInterfaceOptions& options) {
    auto iface = std::make_unique<vk::VulkanInterface>(options);
    if (iface->instance == VK_NULL_HANDLE) return nullptr;
    return iface;
}

// Uses a short-lived instance of its own, without layers or extensions, so it works even when no
// interface could be created. Each early return leaves the findings gathered so far, and
// describeVulkanSurvey tests them in the same order.
VulkanSurvey surveyVulkan() {
    VulkanSurvey survey;
    survey.loaderLoaded = vk::loadLoader() == VK_SUCCESS;
    if (!survey.loaderLoaded) return survey;
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "fennik";
    app.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &app;
    VkInstance instance = VK_NULL_HANDLE;
    survey.instanceResult = vkCreateInstance(&info, nullptr, &instance);
    if (survey.instanceResult != VK_SUCCESS) return survey;
    // The loader's instance calls dispatch on their handle, so the ones an
    // interface loaded serve this instance too; without one they are
    // loaded from it.
    if (vkEnumeratePhysicalDevices == nullptr) volkLoadInstanceOnly(instance);
    for (VkPhysicalDevice device : vk::physicalDevices(instance)) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(device, &properties);
        // An empty refusal marks a device that meets the requirements.
        survey.devices.push_back({properties.deviceName, vk::refusal(device)});
    }
    vkDestroyInstance(instance, nullptr);
    return survey;
}

// Builds a noun phrase meant to be put into a longer sentence, so it has no capital or full stop.
// The checks go from the earliest failure to the latest; the device list is reached only if the
// loader and the instance both worked.
std::string describeVulkanSurvey(const VulkanSurvey& survey) {
    const std::string loader = "the Vulkan loader (libvulkan.so.1)";
    if (!survey.loaderLoaded) return loader + ", which could not be loaded";
    const std::string result = " (VkResult " + std::to_string(survey.instanceResult) + ")";
    if (survey.instanceResult == VK_ERROR_INCOMPATIBLE_DRIVER) return loader + ", which found no Vulkan driver" + result;
    if (survey.instanceResult != VK_SUCCESS) return loader + ", which could not start Vulkan" + result;
    if (survey.devices.empty()) return loader + ", which found no device";
    std::string text = loader + " and the devices it found: ";
    for (size_t i = 0; i < survey.devices.size(); i++) {
        const VulkanDeviceFinding& device = survey.devices[i];
        // A device with no refusal met the requirements, so the text says it could not be opened.
        // Two devices might read "A: Vulkan 1.2, 1.3 is needed; B: no dynamic rendering".
        text += (i == 0 ? "" : "; ") + device.name + ": " +
                (device.refusal.empty() ? std::string("could not be opened") : device.refusal);
    }
    return text;
}

} // namespace rhi
