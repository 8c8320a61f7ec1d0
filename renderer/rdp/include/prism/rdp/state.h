#pragma once
// The high-level-emulation state of one renderer: what the display-list
// interpreter, the emulated RSP and the emulated RDP share while the game's
// display lists run, and the draw call being built from them. Everything
// here is CPU work on the workload at the queue's write cursor; the objects
// of the application it works with are reached through the setup record and
// the small interfaces below, so it runs (and is tested) without a device.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "prism/combiner_blender.h"
#include "prism/debugger_inspector.h"
#include "prism/dl/rsp.h"
#include "prism/frame/vi.h"
#include "prism/draw_status.h"
#include "prism/emulator_configuration.h"
#include "prism/frame/timing.h"
#include "prism/frame/workload.h"
#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/framebuffers/render_target.h"
#include "shaders/shader_adoption.h"
#include "prism/framebuffers/texture_pool.h"
#include "prism/material_application.h"
#include "prism/preset_drawcall.h"
#include "prism/preset_editor_windows.h"
#include "prism/preset_material.h"
#include "prism/preset_scene.h"
#include "prism/rdp/rdp.h"
#include "prism/texture_cache_interface.h"
#include "prism/texture_dump.h"
#include "prism/user_configuration.h"
#include "rhi/rhi.h"

namespace Prism {

struct Application;
struct ApplicationWindow;
struct DisplayListInterpreter;
struct BufferUploader;
struct QueueWorker;
struct ShaderLibrary;
struct PresentQueue;
struct QueueSharedState;
class RasterShaderCache;
class FramebufferRenderer;
class RSPProcessor;
struct RenderTextureCache;

// The clamp bit of a tile's cms and cmt modes.
inline constexpr uint32_t ClampFlag = 2;

// The workload the State fills: the one at the workload queue's write cursor.
struct WorkloadSource {
    virtual ~WorkloadSource() = default;
    virtual Workload& writeWorkload() = 0;
    virtual uint32_t writeCursor() const = 0;
    // Hands the workload at the cursor on and moves to the next one.
    virtual void advanceWriteCursor() = 0;
    // While the game is held paused, the workload thread draws the workload
    // handed on last again. Sources without a thread have nothing to wait
    // for or repeat.
    virtual Workload* lastSubmittedWorkload() { return nullptr; }
    virtual void waitForWorkloadId(uint64_t) {}
    virtual void syncWithThread() {}
    virtual void repeatPreviousWorkload() {}
};

// Two workloads taking turns, for runs without a workload thread (tools,
// benchmarks): the one submitted last stays readable until the next
// submission.
struct AlternatingWorkloads : WorkloadSource {
    std::array<Workload, 2> workloads;
    uint32_t cursor = 0;

    Workload& writeWorkload() override { return workloads[cursor]; }
    uint32_t writeCursor() const override { return cursor; }
    void advanceWriteCursor() override { cursor ^= 1; }
    Workload* lastSubmittedWorkload() override { return &workloads[cursor ^ 1]; }
    const Workload& submitted() const { return workloads[cursor ^ 1]; }
};

// The application's objects, in the order the application hands them over;
// they outlive the State.
struct StateSetup {
    Application* application = nullptr;
    ApplicationWindow* window = nullptr;
    DisplayListInterpreter* interpreter = nullptr;
    rhi::RenderDevice* device = nullptr;
    rhi::RenderSwapChain* swapChain = nullptr;
    QueueWorker* framebufferGraphicsWorker = nullptr;
    const ShaderLibrary* shaderLibrary = nullptr;
    std::array<BufferUploader*, 3> bufferUploaders{}; // draw data, matrices, GPU tiles
    WorkloadSource* workloadQueue = nullptr;
    PresentQueue* presentQueue = nullptr;
    QueueSharedState* sharedQueueState = nullptr;
    RasterShaderCache* rasterShaderCache = nullptr;
    TextureCacheQuery* textureCache = nullptr;
    // What render to RAM draws with; without it (or a worker and a shader
    // library) the workload thread alone draws the frame.
    RenderTextureCache* renderTextureCache = nullptr;
    const EmulatorConfiguration* emulatorConfig = nullptr;
    const EnhancementConfiguration* enhancementConfig = nullptr;
    const UserConfiguration* userConfig = nullptr;
    ProfilingTimer* appDisplayListTimer = nullptr;
    ProfilingTimer* appScreenTimer = nullptr;
    UserConfiguration::GraphicsAPI graphicsAPI = UserConfiguration::GraphicsAPI::Vulkan;
    // Builds the multisampling description for a sample count from what the
    // device supports; none: single-sampled.
    std::function<rhi::RenderMultisampling(uint32_t sampleCount)> makeMultisampling;
    // Drops the framebuffer renderer's pipelines after a multisampling change.
    std::function<void()> resetPipelineCache;
    // Whether the shader library draws high-precision colour.
    bool highPrecisionColor = false;
    // Draws the developer's panel, which edits the application's
    // configurations; called in developer mode only.
    std::function<void()> inspectorPanel;
};

struct State {
    uint8_t* rdram;
    uint32_t rdramSize;
    uint32_t* miInterruptRegister;
    std::function<void()> checkInterrupts;
    uint32_t rdpHalf1 = 0;
    uint32_t rdpHalf2 = 0;
    std::unique_ptr<RSP> rsp;
    std::unique_ptr<RDP> rdp;
    TextureDump textureDump;
    FramebufferManager framebufferManager;
    TexturePool texturePool;
    RenderTargetManager renderTargetManager;
    std::unique_ptr<RenderFramebufferCache> renderFramebufferCache;
    uint64_t workloadCounter = 0;
    std::vector<uint64_t> releasedTextureHashes;
    std::unique_ptr<RenderTarget> dummyDepthTarget;
    // Render to RAM's own renderer and vertex processor, made at setup when
    // the application gives a worker and a shader library.
    std::unique_ptr<FramebufferRenderer> framebufferRenderer;
    std::unique_ptr<RSPProcessor> rspProcessor;
    ShaderAdoption shaderAdoption{ShaderAdoption::ConsoleMemory};
    DrawCall drawCall;
    DrawStatus drawStatus{0x0FFFFFFF};
    S2DCommandGroup s2dCommandGroup;
    bool lightsActive = false;
    std::vector<FramebufferOperation> pendingFramebufferOperations;
    std::vector<uint32_t> pendingOperationIndices; // framebuffer addresses to discard
    std::vector<const uint8_t*> displayListStack;
    std::vector<Framebuffer*> differingFramebuffers;
    float mainLightIntensity = 1.5f;
    float mainLightDistance = 25000.0f;
    bool estimateMainLight = false;
    bool lightDiffuseMixOverride = false;
    float lightDiffuseMix = 1.0f;
    uint32_t lastDisplayListAddress = 0;
    uint64_t displayListCounter = 0;
    bool rdramCheckPending = true;
    uint32_t lastWorkloadCursor = 0;
    uint64_t displayedBytesHash = 0;
    uint32_t viUpdateCount = 0;
    LightPresetMap lightPresets;
    PresetMaterialLibrary materialPresets;
    PresetSceneLibrary scenePresets;
    // Every submitted draw call is matched against these for its materials.
    PresetDrawCallLibrary drawCallPresets;
    // The developer's editors of the three libraries and their windows.
    PresetSceneEditor scenePresetEditor;
    PresetMaterialEditor materialPresetEditor;
    PresetDrawCallEditor drawCallPresetEditor;
    PresetEditorWindows presetEditorWindows;
    // The debugger's choices, copied into every submitted workload.
    DebuggerInspector debuggerInspector;
    PixelPoint freeCameraLastMouse; // where the mouse was at the last inspector frame
    ProfilingTimer displayListTimer{120};
    ProfilingTimer updateScreenTimer{120};
    ProfilingTimer viChangedTimer{120};
    std::filesystem::path textureDumpDirectory; // dumping is on while not empty
    bool configurationSaveRequested = false;
    uint64_t workloadStampCounter = 0;
    uint64_t presentStampCounter = 0;
    uint64_t ramRowsTrimmed = 0; // rows of render-to-RAM downloads a later one of their batch wrote again
    int32_t sampleCountShift = 0;
    StateSetup ext; // the application's objects
    float4 extendedOrigin{8092.0f, 8092.0f, 0.0f, 0.0f};
    uint16_t extendedRefreshRate = 0xFFFF;
    uint8_t extendedRenderToRamOverride = 0xFF;
    bool vertexTestCounting = false;
    float extendedTextureScale = 1.0f;
    bool extendedRdramAddressing = false;

    // `rdram` is console memory of `rdramSize` bytes; the callback runs right
    // after an interrupt bit is raised.
    State(uint8_t* rdram, uint32_t rdramSize, uint32_t* miInterruptRegister, std::function<void()> checkInterrupts);
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void setup(const StateSetup& setup);
    void reset();
    void resetForConfigChange();
    void updateSampleCountShift();

    // rdram + address; callers check the range with rdramRangeValid.
    uint8_t* rdramPointer(uint32_t address) const { return rdram + address; }
    // Whether [address, address + length) lies inside console memory.
    bool rdramRangeValid(uint64_t address, uint64_t length) const { return address + length <= rdramSize; }
    // What texture registration and dumps read: TMEM, its load records,
    // console memory and the dump folder.
    TextureDumpSource textureDumpSource() const;

    void pushReturnAddress(const uint8_t* cursor) { displayListStack.push_back(cursor); }
    const uint8_t* popReturnAddress();
    void raiseDpInterrupt() { raiseInterrupt(0x20); }
    void raiseSpInterrupt() { raiseInterrupt(0x01); }
    void startDisplayListTimer() { displayListTimer.start(); }
    double endDisplayListTimer() { return double(displayListTimer.end()) / 1000.0; }

    // The workload being built and its current framebuffer pair (one is
    // started for the current images when the workload has none).
    Workload& workload() const { return ext.workloadQueue->writeWorkload(); }
    FramebufferPair& currentPair();
    bool developerMode() const { return ext.userConfig != nullptr && ext.userConfig->developerMode; }
    // Whether this submission draws the frame into console memory itself.
    bool renderToRam() const;
    bool copyWithGPU() const { return ext.emulatorConfig == nullptr || ext.emulatorConfig->framebufferCopyWithGPU; }
    bool fixRectLRWithScissor() const {
        return ext.enhancementConfig == nullptr || ext.enhancementConfig->rectFixLRWithScissor;
    }

    // Draw-call building.
    void setDrawAttributeChanged(uint32_t attribute) { drawStatus.setChanged(attribute); }
    bool flushIfChanged();
    void flushDrawCall();
    void updateDrawCallAttributes();
    void resetDrawCall();
    void beginS2DCommandGroup(uint64_t key);
    void flushS2DCommandGroup();
    // Closes the workload's open framebuffer pair (nothing when every pair
    // was submitted): the draw call is flushed, the pending operations move
    // into it, the framebuffer manager learns which console memory it
    // writes, and the next draw opens a new pair. `reason` is kept on the
    // pair (1-2 texture-read overlap, 3-4 image change, 5 full sync).
    void submitFramebufferPair(uint32_t reason);
    // Appends the pending operations to the pair's start operations and the
    // pending discards to its discards, and empties both.
    void movePendingFramebufferOperations(FramebufferPair& pair);
    bool hasPendingFramebufferOperations() const {
        return !pendingFramebufferOperations.empty() || !pendingOperationIndices.empty();
    }
    // After a frame rendered to console memory: finds the framebuffers the
    // CPU changed since and uploads them (on the framebuffer worker, waited
    // for), so that the next pair starts from what the game drew.
    void checkRDRAM();
    void addDebuggerWarning(int32_t kind, std::string message, uint32_t index);
    // Once per inspector frame: an enabled free camera follows the mouse. The
    // last mouse position follows it while the camera is off too, so turning
    // the camera on never replays the mouse's travel since it was last on.
    void processFreeCameraInput(const FreeCameraInput& input);
    // In developer mode: the application's panel, once per full sync and
    // once per screen update while the debugger holds rendering.
    void inspectorPanel() {
        if (developerMode() && ext.inspectorPanel) ext.inspectorPanel();
    }

    // The extended command set: commands with `opcode` go to its dispatcher
    // (0 turns it off).
    void setExtendedGBIMode(uint8_t opcode);
    void clearExtendedGBIMode() { setExtendedGBIMode(0); }
    // Per-frame values of the extended command set.
    void setExtendedRefreshRate(uint16_t rate) { extendedRefreshRate = rate; }
    void setExtendedFlag(uint8_t renderToRam) { extendedRenderToRamOverride = renderToRam; }
    void setExtendedTextureScale(float scale) { extendedTextureScale = scale; }
    void setExtendedViewportOrigin(int16_t x, int16_t y) { extendedOrigin = {x * 0.25f, y * 0.25f, 0.0f, 0.0f}; }
    void setExtendedRdramAddressing(bool on) { extendedRdramAddressing = on; }
    // At a full sync: closes the pair, validates the tiles, completes every
    // draw call (first index, shader description and flags, RDP parameters,
    // material), resolves the textures, uploads the draw data, records the
    // frame values, hands the workload on and begins the next one.
    void submitWorkload();
    // Stamps the workload with the next workload stamp, the present stamp,
    // whether it repeats the last one and the debugger's view.
    void stampWorkload(Workload& workload, bool repeat);
    void resetExtendedFrameValues();
    // Replays the recorded loads and identifies the tiles of the pair's draw
    // calls; both cursors run over the whole workload.
    void resolvePairTextures(Workload& workload, FramebufferPair& pair, uint32_t& loadCursor, uint32_t& tileCursor);
    void resolveTileTexture(uint32_t tileIndex, FramebufferPair& pair, const DrawCall& drawCall);
    void replayLoadOperation(uint32_t index);
    // A screen update from the game (`early` false), or the full sync
    // presenting a pair early: queues a present record when something new
    // is to be shown, and keeps the VI history.
    void updateScreen(const VI& vi, bool early);
    // Whether presentation happens at the full sync instead: the present-early
    // mode, unless the present queue ignores the rendered framebuffers.
    bool presentEarlyMode() const;
    // While the debugger holds the game paused: once both render threads
    // are done with the last records, they draw and show them again.
    void repeatWhilePaused();
    // After a screen update: counts the retraces without a present and,
    // while the UI shows something, repeats the last one now and then.
    void repeatForUi(bool presented);
    uint64_t presentsSeen = 0;
    uint32_t retracesWithoutPresent = 0;
    VI lastScreenUpdate; // the video registers of the last screen update
    VI lastPresentVI;    // those of the last present queued
    // presentStampCounter at the end of the last screen update: no present
    // came between two updates when it is still the same.
    uint64_t presentsAtLastUpdate = 0;
    VIHistory viHistory;

private:
    void raiseInterrupt(uint32_t bit);
    void validateTiles(Workload& workload);
    void completeDrawCalls(Workload& workload);
    void applyMaterials(Workload& workload);
    void presentEarly(const Workload& workload);
    void dumpRectangle(const Workload& workload, const FramebufferPair& pair, const DrawCall& drawCall,
                       const DrawCallTile& tile);
    void updateDrawCallTiles();
    void createDumpDirectory();
};

// Whether the combiner reads texel 0 (`texel` 0) or texel 1 (`texel` 1).
bool combinerUsesTexel(uint64_t combine, OtherMode otherMode, uint32_t texel, bool distinguishOneCycle);
// Whether sampling width x height texels of the tile needs more bytes than
// texture memory holds.
bool tileExceedsTMEM(const DrawCallTile& tile, uint16_t width, uint16_t height, int32_t tlutMode);
// The native sampler that can replace the shader's wrapping of a tile: 0
// none, 1-9 by S and T mode.
uint32_t nativeSamplerCode(const TileDescriptor& tile);
// The scale of a texture-coordinate shift (0-15).
float textureShiftScale(uint8_t shift);

// The shader flags word of a draw call (combiner texel use, clipping and
// culling bits, filtering, blender fast path, tile wrap modes and samplers,
// upscaling, LOD scaling, precision and sample count).
struct ShaderFlagInputs {
    bool threePointFiltering = true;
    UserConfiguration::Upscale2D upscale2D = UserConfiguration::Upscale2D::ScaledOnly;
    bool scaleLOD = false;
    bool highPrecisionColor = false;
    int32_t sampleCountShift = 0;
};
uint32_t composeShaderFlags(const DrawCall& drawCall, uint32_t projectionType, const DrawData& data,
                            const BlenderAnalysis& blender, const ShaderFlagInputs& inputs);

// The process-wide record of the textured rectangles dumped in this run:
// each hash once to "rect_hashes.txt", each place once to
// "rect_places.txt" until `placeLimit` places were seen.
struct RectangleDumpLog {
    static constexpr size_t DefaultPlaceLimit = 200000;
    explicit RectangleDumpLog(size_t placeLimit = DefaultPlaceLimit) : placeLimit(placeLimit) {}
    void write(const std::filesystem::path& folder, uint64_t workloadId, uint64_t hash, uint32_t colorAddress,
               uint32_t width, const FixedRect& rect);

    size_t placeLimit;
    std::set<uint64_t> hashes;
    std::set<std::string> places;
};
RectangleDumpLog& rectangleDumpLog();

// A transform index and its matrix as it was before the wide pause.
using SavedMatrix = std::pair<uint32_t, float4x4>;
// With render to RAM while the pause background is narrowed: divides the x
// column of every full-width perspective view's matrix by `factor`, saving
// the originals in `saved`.
void narrowWidePauseProjections(Workload& workload, float factor, std::vector<SavedMatrix>& saved);

} // namespace Prism
