/*
 * Builds the renderer from the host's core and configuration, keeps its parts joined while it runs
 * and takes it apart again. The constructor only settles folders and the configuration file;
 * setup() then creates window, device, workers, caches, queues, State and finally the display list
 * processor, each from parts made before it. The two render queues share one QueueSharedState,
 * into which the update methods push configuration changes. release() undoes setup() in dependency
 * order, whether it was completed or stopped part way. SDL events arrive through filterSdlEvent(),
 * which offers them to the inspector before looking at the function keys.
 */
#include "prism/application.h"

#include <cstdio>
#include <system_error>
#include <thread>

#include "prism/dynamic_libraries.h"
#include "prism/file_dialog.h"
#include "prism/frame/buffer_uploader.h"
#include "prism/frame/present_queue.h"
#include "prism/frame/queue_shared_state.h"
#include "prism/frame/queue_worker.h"
#include "prism/frame/render_hooks.h"
#include "prism/frame/workload_queue.h"
#include "prism/inspector_host.h"
#include "prism/rdp/queue_workload_source.h"
#include "prism/rdp/state.h"
#include "prism/state_inspector_panel.h"
#include "prism/texture_cache.h"
#include "shaders/raster_shader.h"
#include "shaders/raster_shader_cache.h"
#include "shaders/shader_library.h"

namespace Prism {

namespace {

constexpr rhi::RenderFormat SwapChainFormat = rhi::RenderFormat::B8G8R8A8_UNORM;

rhi::RenderFormat colourTargetFormat(bool highPrecision) {
    return highPrecision ? rhi::RenderFormat::R16G16B16A16_UNORM : rhi::RenderFormat::R8G8B8A8_UNORM;
}

} // namespace

// The order matters: a detected path replaces the one the host gave, the folder is then checked or
// created, and only the outcome reaches the configuration file. An empty path skips the folder
// step, and the renderer then runs without files.
Application::Application(const Core& core, const ApplicationConfiguration& configuration)
    : core(core), appConfig(configuration) {
    FileDialog::initialize();
    // hardware_concurrency() may return 0 when the count is unknown; 0 becomes 1, so the later
    // split into worker threads starts from at least one.
    threadsAvailable = std::max(std::thread::hardware_concurrency(), 1u);
    if (appConfig.detectDataPath) appConfig.appPath = userPath(appConfig.appId);
    paths.setDataPath(appConfig.appPath);
    if (!paths.dataPath.empty()) {
        // Without its folder the renderer still runs; it only cannot keep files.
        std::error_code error;
        // The check may itself leave an error for a folder that does not exist yet.
        // create_directories() overwrites it, so the test below reports only a failed creation.
        if (!std::filesystem::is_directory(paths.dataPath, error)) std::filesystem::create_directories(paths.dataPath, error);
        if (error) {
            std::fprintf(stderr, "Unable to create the data folder %s: %s\n", paths.dataPath.string().c_str(),
                         error.message().c_str());
            // Clears the derived paths together with the folder, so isEmpty() holds and no later
            // step writes below a folder that could not be made.
            paths = UserPaths{};
        }
    }
    // Comes last because ConfigurationFile keeps its own copy of the paths; a later change to
    // `paths` would not reach it.
    configurationFile = std::make_unique<ConfigurationFile>(appConfig.useConfigurationFile, paths);
}

// A partly set-up application is released in the same order as an ended
// one: the queues stop their threads before anything they use goes, and the
// device goes before its interface.
Application::~Application() {
    // After end() there is nothing left to release. Without it, the parts go here, but the deinit
    // hook is not run.
    if (!ended) release(false);
}

// Reads the current antialiasing setting, so a changed setting must be in userConfig before the
// call. It needs a device: MSAA4X asks for 4 samples, None for 1.
rhi::RenderMultisampling Application::multisampling() const {
    return makeMultisampling(userConfig.msaaSampleCount(), device->getCapabilities().sampleLocations);
}

// A failing step returns at once and leaves what was already made in the members, for the
// destructor to release. Only after Success does the processor exist, which updateScreen() needs.
Application::SetupResult Application::setup() {
    if (!DynamicLibraries::load()) {
        std::fputs("[prism] The libraries the renderer needs could not be loaded from the program's folder.\n", stderr);
        return SetupResult::DynamicLibrariesNotFound;
    }
    // Loaded before the device is chosen, since the back end, colour precision, buffering and
    // antialiasing below are all read from this record.
    configurationFile->loadOrCreate(userConfig);
    interpreter = std::make_unique<DisplayListInterpreter>();
    // Kept with the renderer's other files; without a data folder there is
    // nowhere to keep it.
    interpreter->ucodeDumpPath = paths.ucodeDumpPath;
    state = std::make_unique<State>(core.rdram, core.rdramSize, core.miInterruptRegister, core.checkInterrupts);
    appWindow = std::make_unique<ApplicationWindow>();
    if (core.window != nullptr) {
        appWindow->setup(core.window, this);
    } else if (!appWindow->setupPlatform("Prism", this)) {
        return SetupResult::GraphicsAPINotFound;
    }
    // Measured now so that the rate is known when it is handed to the shared state further down.
    appWindow->detectRefreshRate();

    GraphicsDeviceChoice choice = chooseGraphicsDevice(userConfig, interfaceFactory);
    graphicsAPI = choice.graphicsAPI;
    // Moved into members before the result is tested, so an interface or device that came with a
    // failed choice is still released in the right order.
    renderInterface = std::move(choice.renderInterface);
    device = std::move(choice.device);
    if (choice.result != SetupResult::Success) return choice.result;
    const rhi::RenderDeviceCapabilities& capabilities = device->getCapabilities();

    // Settled before the antialiasing check, because the sample counts a device supports depend on
    // the colour format: 16 bits a channel when true, 8 when false. Standard leaves it false.
    bool highPrecision = false;
    switch (userConfig.internalColorFormat) {
    case UserConfiguration::InternalColorFormat::High: highPrecision = true; break;
    case UserConfiguration::InternalColorFormat::Automatic: highPrecision = capabilities.preferHDR; break;
    default: break;
    }
    if (RenderHookInit* init = getRenderHookInit()) init(renderInterface.get(), device.get());

    for (auto& uploader : uploaders) uploader = std::make_unique<BufferUploader>(device.get());
    using rhi::RenderCommandListType;
    framebufferWorker = std::make_unique<QueueWorker>(device.get(), "Framebuffer Graphics", RenderCommandListType::DIRECT);
    textureDirectWorker = std::make_unique<QueueWorker>(device.get(), "Texture Direct", RenderCommandListType::DIRECT);
    textureCopyWorker = std::make_unique<QueueWorker>(device.get(), "Texture Copy", RenderCommandListType::COPY);
    workloadWorker = std::make_unique<QueueWorker>(device.get(), "Workload Graphics", RenderCommandListType::DIRECT);
    presentWorker = std::make_unique<QueueWorker>(device.get(), "Present Graphics", RenderCommandListType::DIRECT);

    const bool triple = userConfig.displayBuffering == UserConfiguration::DisplayBuffering::Triple;
    // Vulkan's latency of two frames where the device can wait for a present.
    const uint32_t maxFrameLatency = capabilities.presentWait ? 2 : 0;
    // The swap chain is made from the present worker's command queue, which is why release() drops
    // it before that worker. Triple buffering asks for 3 images, double for 2.
    swapChain = presentWorker->commandQueue->createSwapChain(appWindow->renderWindow(), triple ? 3 : 2,
                                                              SwapChainFormat, maxFrameLatency);
    if (!swapChain) {
        std::fputs("Unable to create the swap chain.\n", stderr);
        return SetupResult::GraphicsDeviceNotFound;
    }

    // Colour and depth targets are drawn together, so both formats must support the count.
    // Otherwise the record itself falls back to None, before `samples` is computed, so that
    // shaders, targets and the pushed configuration agree on one sample.
    if (!antialiasingFits(userConfig.msaaSampleCount(), device->getSampleCountsSupported(colourTargetFormat(highPrecision)),
                          device->getSampleCountsSupported(rhi::RenderFormat::D32_FLOAT)))
        userConfig.antialiasing = UserConfiguration::Antialiasing::None;
    const rhi::RenderMultisampling samples = multisampling();

    shaderLibrary = std::make_unique<ShaderLibrary>(highPrecision, choice.hardwareResolve);
    shaderLibrary->setupCommonShaders(renderInterface.get(), device.get());
    shaderLibrary->setupMultisamplingShaders(renderInterface.get(), device.get(), samples);
    const WorkerThreadCounts threads = workerThreadCounts(threadsAvailable);
    rasterShaderCache = std::make_unique<RasterShaderCache>(threads.shaderCompile, threads.shaderPrecompile);
    rasterShaderCache->setup(device.get(), renderInterface->getCapabilities().shaderFormat, shaderLibrary.get(), samples);
    textureCache = std::make_unique<TextureCache>(textureDirectWorker.get(), textureCopyWorker.get(), threads.textureLoad,
                                                  shaderLibrary.get());
    textureCache->setMemoryLimit(textureMemoryLimit(choice.description.dedicatedVideoMemory));

    // Both queues are created before either is set up, because each one's set-up holds a pointer
    // to the other.
    workloadQueue = std::make_unique<WorkloadQueue>();
    presentQueue = std::make_unique<PresentQueue>();
    sharedState = std::make_unique<QueueSharedState>();
    // The shared state receives configuration, size, rate and target format before the queues are
    // given it. Nothing has been drawn yet, so no targets need discarding.
    updateUserConfig(false);
    updateEmulatorConfig();
    updateEnhancementConfig();
    sharedState->setSwapChainSize(swapChain->getWidth(), swapChain->getHeight());
    sharedState->setSwapChainRate(appWindow->getRefreshRate());
    sharedState->renderTargetManager.setMultisampling(samples);
    sharedState->renderTargetManager.setHighPrecision(highPrecision);

    const uint32_t api = uint32_t(graphicsAPI);
    WorkloadQueue::External workloadSetup;
    workloadSetup.device = device.get();
    workloadSetup.workloadWorker = workloadWorker.get();
    workloadSetup.uploaderA = uploaders[3].get();
    workloadSetup.uploaderB = uploaders[4].get();
    workloadSetup.uploaderC = uploaders[5].get();
    workloadSetup.presentQueue = presentQueue.get();
    workloadSetup.sharedState = sharedState.get();
    workloadSetup.shaderCache = rasterShaderCache.get();
    workloadSetup.textureCache = textureCache.get();
    workloadSetup.shaderLibrary = shaderLibrary.get();
    workloadSetup.graphicsAPI = api;
    workloadQueue->setup(workloadSetup);

    PresentQueue::External presentSetup;
    presentSetup.appWindow = appWindow.get();
    presentSetup.device = device.get();
    presentSetup.swapChain = swapChain.get();
    presentSetup.presentWorker = presentWorker.get();
    presentSetup.workloadQueue = workloadQueue.get();
    presentSetup.sharedState = sharedState.get();
    presentSetup.shaderLibrary = shaderLibrary.get();
    presentSetup.graphicsAPI = api;
    presentQueue->setup(presentSetup);

    // Wraps the workload queue by reference, so it has to be released before the queue.
    workloadSource = std::make_unique<QueueWorkloadSource>(*workloadQueue);
    StateSetup stateSetup;
    stateSetup.application = this;
    stateSetup.window = appWindow.get();
    stateSetup.interpreter = interpreter.get();
    stateSetup.device = device.get();
    stateSetup.swapChain = swapChain.get();
    stateSetup.framebufferGraphicsWorker = framebufferWorker.get();
    stateSetup.shaderLibrary = shaderLibrary.get();
    for (size_t k = 0; k < stateSetup.bufferUploaders.size(); k++) stateSetup.bufferUploaders[k] = uploaders[k].get();
    stateSetup.workloadQueue = workloadSource.get();
    stateSetup.presentQueue = presentQueue.get();
    stateSetup.sharedQueueState = sharedState.get();
    stateSetup.rasterShaderCache = rasterShaderCache.get();
    stateSetup.textureCache = textureCache.get();
    stateSetup.renderTextureCache = textureCache.get();
    // The State gets the addresses of this object's own records, so the Application must stay
    // where it is while the State lives. The render queues get their settings through the shared
    // state instead.
    stateSetup.emulatorConfig = &emulatorConfig;
    stateSetup.enhancementConfig = &enhancementConfig;
    stateSetup.userConfig = &userConfig;
    stateSetup.appDisplayListTimer = &displayListTimer;
    stateSetup.appScreenTimer = &screenTimer;
    stateSetup.graphicsAPI = graphicsAPI;
    // Copied into a local because the lambda outlives this function, while `capabilities` is a
    // reference into the device.
    const bool sampleLocations = capabilities.sampleLocations;
    stateSetup.makeMultisampling = [sampleLocations](uint32_t count) { return makeMultisampling(count, sampleLocations); };
    stateSetup.highPrecisionColor = highPrecision;
    stateSetup.inspectorPanel = [this] { drawStateInspectorPanel(*this); };
    state->setup(stateSetup);
    // Every workload gets its own id, the first included.
    state->workload().begin(state->workloadCounter++);
    interpreter->setState(state.get());

    DisplayListProcessorSetup processorSetup;
    processorSetup.state = state.get();
    processorSetup.interpreter = interpreter.get();
    processorSetup.displayListTimer = &displayListTimer;
    processorSetup.screenTimer = &screenTimer;
    processorSetup.configurationFile = configurationFile.get();
    processorSetup.configuration = &userConfig;
    // A requested save waits for this answer. The flag belongs to the shared state, so it is read
    // under that state's mutex.
    processorSetup.configurationApplied = [this] {
        std::lock_guard lock(sharedState->mainMutex);
        return sharedState->userConfigApplied;
    };
    processorSetup.renderingPaused = [this] { return state->debuggerInspector.paused; };
    // Asked again at screen updates, so developer mode switched on after set-up still gets its
    // event filter.
    processorSetup.beforeScreenUpdate = [this] { appWindow->installSdlEventFilter(); };
    processorSetup.viRegisters = core.viRegisters;
    processor = std::make_unique<DisplayListProcessor>(processorSetup);
    return SetupResult::Success;
}

void Application::end() { release(true); }

// Users go before what they use: the processor before the State, the State before its workload
// source, the source before the queue it wraps. Resetting an empty pointer does nothing, so parts
// that setup() never reached are passed over. The window is not released here and so outlives the
// swap chain made for it.
void Application::release(bool runDeinitHook) {
    processor.reset();
    state.reset();
    workloadSource.reset();
    releaseRenderQueues(workloadQueue, presentQueue);
    // Runs once the queues are gone but while the device and interface given to the init hook
    // still exist.
    if (RenderHookDeinit* deinit = getRenderHookDeinit(); deinit != nullptr && runDeinitHook) deinit();
    for (auto& uploader : uploaders) uploader.reset();
    sharedState.reset();
    rasterShaderCache.reset();
    textureCache.reset();
    framebufferWorker.reset();
    textureDirectWorker.reset();
    textureCopyWorker.reset();
    swapChain.reset();
    workloadWorker.reset();
    presentWorker.reset();
    shaderLibrary.reset();
    device.reset();
    renderInterface.reset();
    FileDialog::finish();
    ended = true;
}

void Application::updateScreen() { processor->updateScreen(); }

// These three need the shared state, so they are valid from its creation in setup() until
// release(). `discard` is for changes to the image's size or shape, which make the existing
// targets useless.
void Application::updateUserConfig(bool discard) { sharedState->setUserConfig(userConfig, discard); }
void Application::updateEmulatorConfig() { sharedState->setEmulatorConfig(emulatorConfig); }
void Application::updateEnhancementConfig() { sharedState->setEnhancementConfig(enhancementConfig); }

// Expects the new antialiasing setting in userConfig already. Work handed to the render threads is
// finished first, then shaders, pipelines and targets are replaced together, since a pipeline and
// the target it draws into must have the same sample count.
void Application::updateMultisampling() {
    if (!device->getCapabilities().sampleLocations) return;
    workloadQueue->waitForWorkloadId(state->workloadStampCounter);
    presentQueue->waitForPresentId(state->presentStampCounter);
    workloadQueue->syncWithThread();
    presentQueue->syncWithThread();
    // Compilations still waiting were requested for the old sample count, so they are dropped
    // before the finished ones are cleared.
    rasterShaderCache->clearPendingQueue();
    // Pipelines built for the old sample count are never drawn with again:
    // their descriptions compile anew as they are submitted again.
    rasterShaderCache->clearSpecializedShaders();

    const rhi::RenderMultisampling samples = multisampling();
    // The library comes first because the raster shader cache is set up from it.
    shaderLibrary->setupMultisamplingShaders(renderInterface.get(), device.get(), samples);
    rasterShaderCache->setup(device.get(), renderInterface->getCapabilities().shaderFormat, shaderLibrary.get(), samples);
    // Both render threads are idle here.
    sharedState->renderTargetManager.targets.clear();
    sharedState->renderTargetManager.setMultisampling(samples);
    workloadQueue->resetRenderTargets();
    state->resetForConfigChange();
    // No workload is handed on before the new ubershaders exist.
    rasterShaderCache->getUbershader()->waitForPipelineCreation();
}

void Application::setFullScreen(bool on) { appWindow->setFullScreen(on); }

bool Application::wantsWindowMessages() { return userConfig.developerMode; }

// Null without a present queue or with the inspector closed. The cast relies on
// handleInspectorKey() storing only an InspectorHost. Hold inspectorMutex while using the result,
// as the inspector may otherwise be closed meanwhile.
InspectorHost* Application::inspectorHost() {
    return presentQueue ? static_cast<InspectorHost*>(presentQueue->inspector.get()) : nullptr;
}

bool Application::filterSdlEvent(SDL_Event* event) {
    if (userConfig.developerMode && presentQueue && state && !FileDialog::isOpen) {
        // This lock ends with the block, before handleInspectorKey() takes the same mutex for F1.
        std::lock_guard lock(presentQueue->inspectorMutex);
        InspectorHost* host = inspectorHost();
        if (host != nullptr && host->handleSdlEvent(event)) return true;
    }
    if (event->type == SDL_KEYDOWN) {
        const int scancode = event->key.keysym.scancode;
        // SDL numbers these scancodes consecutively, so the difference is the action: F1 gives 0
        // and F3 gives 2. All four keys are consumed, though F2 and F4 have no action here.
        if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F4) {
            handleInspectorKey(scancode - SDL_SCANCODE_F1);
            return true;
        }
    }
    return false;
}

void Application::handleInspectorKey(int action) {
    if (action == 0) {
        if (!userConfig.developerMode) {
            std::printf("Inspector is not available: developer mode is not enabled in the configuration.\n");
            return;
        }
        if (!presentQueue) return;
        std::lock_guard lock(presentQueue->inspectorMutex);
        if (presentQueue->inspector) {
            // Taken out of the queue under the lock, so the present side finds no inspector.
            // `host` is declared after the lock and is therefore destroyed before the mutex is
            // released.
            std::unique_ptr<PresentInspector> host = std::move(presentQueue->inspector);
            host->shutdown();
            return;
        }
        auto host = std::make_unique<InspectorHost>(device.get(), swapChain.get(), graphicsAPI,
                                                    appWindow ? appWindow->sdlWindow : nullptr);
        // The layout path is set before the host is handed to the present queue. Without a data
        // folder ImGui keeps its default file.
        if (!paths.isEmpty()) host->setIniPath(paths.imguiPath);
        presentQueue->inspector = std::move(host);
        freeCameraClearRequested = true;
    } else if (action == 2 && presentQueue) {
        // Flipped atomically: the present thread reads it while presenting.
        bool shown = presentQueue->ignoreRenderTargets.load();
        // A failed exchange reloads `shown`, so the next try negates the current value: false is
        // replaced by true, but if another thread wrote true first, the retry writes false.
        while (!presentQueue->ignoreRenderTargets.compare_exchange_weak(shown, !shown)) {}
    }
}

} // namespace Prism
