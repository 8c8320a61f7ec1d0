#pragma once
// The renderer's top-level object: it owns the configurations, the display-
// list interpreter, the HLE State, the window, the device with its queue
// workers, swap chain and uploaders, the shader library and caches, and the
// workload and present queues with the state they share. The bridge builds
// it for the game window, sets it up once, hands it every graphics task,
// retrace and settings change on the graphics thread, then ends it.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "osemu/vi.h"
#include "prism/application_setup.h"
#include "prism/application_window.h"
#include "prism/configuration_file.h"
#include "prism/dl/display_list_interpreter.h"
#include "prism/dl/display_list_processor.h"
#include "prism/emulator_configuration.h"
#include "prism/frame/timing.h"
#include "prism/user_configuration.h"
#include "prism/user_paths.h"
#include "rhi/rhi.h"

namespace Prism {

struct State;
struct QueueWorker;
struct BufferUploader;
class RasterShaderCache;
class TextureCache;
struct ShaderLibrary;
struct WorkloadQueue;
struct PresentQueue;
struct QueueSharedState;
struct QueueWorkloadSource;
struct InspectorHost;

struct ApplicationConfiguration {
    std::string appId = "prism";
    std::filesystem::path appPath; // the data folder; empty: none
    bool detectDataPath = true;    // the per-user data folder joined with appId
    bool useConfigurationFile = true;
};

struct Application : ApplicationWindow::Listener {
    using SetupResult = Prism::SetupResult;

    struct Core {
        SDL_Window* window = nullptr; // the host's window; null: the application opens one
        uint8_t* rdram = nullptr;
        uint32_t rdramSize = 8u << 20;
        uint32_t* miInterruptRegister = nullptr;
        const osemu::ViRegisters* viRegisters = nullptr; // of the current screen update
        std::function<void()> checkInterrupts;
    };

    // Copies the records; with detectDataPath the data folder is looked up
    // and created (a failure prints one line and leaves the application
    // without a data folder).
    Application(const Core& core, const ApplicationConfiguration& configuration);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Builds every component in order; a failure returns its result with
    // what was built so far left in place.
    SetupResult setup();
    // Releases the device-side components in order; only destruction may
    // follow.
    void end();

    void updateScreen();
    void updateUserConfig(bool discard);
    void updateEmulatorConfig();
    void updateEnhancementConfig();
    // Rebuilds what depends on the sample count once both render threads
    // are idle; nothing without programmable sample positions.
    void updateMultisampling();
    void setFullScreen(bool on);

    bool wantsWindowMessages() override;
    // With developer mode on, the inspector sees each event first (none
    // while a file dialog is open); F1 to F4 key presses are then taken as
    // developer keys.
    bool filterSdlEvent(SDL_Event* event) override;
    // 0 (F1) opens or closes the inspector, 2 (F3) switches presentation
    // between render targets and console memory; 1 and 3 do nothing.
    void handleInspectorKey(int action);
    // The open inspector, or null; only under the present queue's
    // inspector mutex.
    InspectorHost* inspectorHost();

    Core core;
    UserConfiguration userConfig;
    EmulatorConfiguration emulatorConfig;
    EnhancementConfiguration enhancementConfig;
    ApplicationConfiguration appConfig;
    UserConfiguration::GraphicsAPI graphicsAPI = UserConfiguration::GraphicsAPI::Automatic;
    UserPaths paths;
    // Creates the graphics interface for a back end; the platform's unless
    // replaced before setup.
    RenderInterfaceFactory interfaceFactory = createPlatformRenderInterface;
    std::unique_ptr<DisplayListInterpreter> interpreter;
    std::unique_ptr<State> state;
    std::unique_ptr<ApplicationWindow> appWindow;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<rhi::RenderSwapChain> swapChain;
    std::unique_ptr<QueueWorker> framebufferWorker;
    std::array<std::unique_ptr<BufferUploader>, 6> uploaders; // three for the State, three for the workload queue
    std::unique_ptr<QueueWorker> textureDirectWorker, textureCopyWorker, workloadWorker, presentWorker;
    std::unique_ptr<RasterShaderCache> rasterShaderCache;
    std::unique_ptr<TextureCache> textureCache;
    std::unique_ptr<ShaderLibrary> shaderLibrary;
    std::unique_ptr<WorkloadQueue> workloadQueue;
    std::unique_ptr<PresentQueue> presentQueue;
    std::unique_ptr<QueueSharedState> sharedState;
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<QueueWorkloadSource> workloadSource;
    std::unique_ptr<DisplayListProcessor> processor;
    uint32_t threadsAvailable = 1;
    // Raised when the inspector opens: the State's panel then switches its
    // free camera off.
    std::atomic<bool> freeCameraClearRequested{false};
    ProfilingTimer displayListTimer{120};
    ProfilingTimer screenTimer{120};

private:
    rhi::RenderMultisampling multisampling() const;
    void release(bool runDeinitHook);
    std::unique_ptr<ConfigurationFile> configurationFile;
    bool ended = false;
};

} // namespace Prism
