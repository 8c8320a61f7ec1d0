/*
 * Draws the developer panel with ImGui and carries out what the user changed in it. Widgets write
 * straight into the configuration structures, while PanelEdits and TexturePackEdits record which
 * follow-up work is due. drawStateInspectorPanel builds the whole ImGui frame under the present
 * queue's inspector mutex, and applies the recorded edits only after the frame has ended and the
 * mutex is released. The remaining functions draw single sections, prepare timing histories for
 * plotting, and start or stop texture dumping.
 */
#include "prism/state_inspector_panel.h"

#include <imgui.h>

#include <SDL2/SDL.h>

#include <array>
#include <cfloat>
#include <cstdio>
#include <mutex>
#include <vector>

#include "prism/application.h"
#include "prism/preset_drawcall.h"
#include "prism/frame/present_queue.h"
#include "prism/frame/queue_shared_state.h"
#include "prism/frame/workload_queue.h"
#include "prism/inspector_host.h"
#include "prism/rdp/state.h"
#include "prism/state_inspector_picking.h"
#include "prism/state_inspector_textures.h"
#include "prism/texture_cache.h"
#include "prism/texture_inspector.h"
#include "shaders/raster_shader_cache.h"
#include "shaders/shader_library.h"

namespace Prism {
namespace {

constexpr const char* FloatFormat = "%.6f";

// A combo over an enumeration whose values are 0..count-1; true when the
// value changed.
template <typename Enum, size_t N>
bool enumCombo(const char* label, Enum& value, const std::array<const char*, N>& names) {
    int index = int(value);
    if (!ImGui::Combo(label, &index, names.data(), int(N))) return false;
    value = Enum(index);
    return true;
}

// Steps of zero make ImGui leave out the plus and minus buttons, so the value can only be typed.
bool doubleInput(const char* label, double& value) {
    return ImGui::InputDouble(label, &value, 0.0, 0.0, FloatFormat);
}

// Keeps two kinds of change apart: "changed" needs the settings applied again, while "reshaped"
// also needs the render targets discarded. Both are gathered with |= and not ||, because || would
// skip the call on its right after an earlier change, and that widget would vanish for a frame.
void userSection(Application& app, PanelEdits& edits) {
    // Initialised once, when this section is first drawn, and kept as the reference for the
    // restart message below.
    static const UserConfiguration::InternalColorFormat firstColorFormat = app.userConfig.internalColorFormat;
    UserConfiguration& c = app.userConfig;
    bool changed = false;
    if (enumCombo("Graphics API", c.graphicsAPI, std::array{"D3D12", "Vulkan", "Metal", "Automatic"})) changed = true;
    // The choice is resolved first, so that "Automatic" is compared as the concrete API it stands
    // for; the message shows only when that differs from the API in use.
    if (UserConfiguration::resolveGraphicsAPI(c.graphicsAPI) != app.graphicsAPI) {
        ImGui::Text(UserConfiguration::isGraphicsAPISupported(c.graphicsAPI)
                        ? "You must restart the application for this change to be applied."
                        : "This API is not available on this platform!");
    }
    // Changes of the image's size or shape drop every render target.
    bool reshaped = enumCombo("Resolution Mode", c.resolution, std::array{"Original", "Window Integer Scale", "Manual"});
    // The multiplier is drawn only in manual mode, and editing it reshapes the image just as
    // changing the mode does.
    if (c.resolution == UserConfiguration::Resolution::Manual) reshaped |= doubleInput("Resolution Multiplier", c.resolutionMultiplier);
    changed |= ImGui::InputInt("Downsample Multiplier", &c.downsampleMultiplier, 1, 100);

    const bool sampleLocations = app.device->getCapabilities().sampleLocations;
    // The colour format queried follows the renderer's current precision, since a device may
    // support different sample counts for the two formats.
    const uint32_t colourCounts = app.device->getSampleCountsSupported(
        app.state->ext.highPrecisionColor ? rhi::RenderFormat::R16G16B16A16_UNORM : rhi::RenderFormat::R8G8B8A8_UNORM);
    const uint32_t depthCounts = app.device->getSampleCountsSupported(rhi::RenderFormat::D32_FLOAT);
    // Without sample locations the whole combo is greyed out but still shows the current level.
    ImGui::BeginDisabled(!sampleLocations);
    const std::array<const char*, 4> aaNames{"None", "MSAA 2X", "MSAA 4X", "MSAA 8X"};
    // The mask keeps the index within the four names even if the stored value is out of range; a
    // value of 5, for example, shows the name at index 1.
    if (ImGui::BeginCombo("Antialiasing", aaNames[size_t(c.antialiasing) & 3])) {
        for (int32_t level = 0; level < 4; level++) {
            const auto option = UserConfiguration::Antialiasing(level);
            // Level 0 is always offered. A higher level is left out unless its sample count suits
            // both the colour and the depth format, so the list can have gaps.
            if (level > 0 && !antialiasingFits(UserConfiguration::sampleCountFor(option), colourCounts, depthCounts)) continue;
            // Selecting the level already in use does not count as a change, which avoids a
            // needless update and save.
            if (ImGui::Selectable(aaNames[level], option == c.antialiasing) && option != c.antialiasing) {
                c.antialiasing = option;
                changed = true;
            }
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
    changed |= enumCombo("Filtering", c.filtering, std::array{"Nearest", "Linear", "Anti-Aliased Pixel Scaling"});
    const std::array<const char*, 3> aspectNames{"Original", "Expand", "Manual"};
    reshaped |= enumCombo("Aspect Ratio Mode", c.aspectRatio, aspectNames);
    if (c.aspectRatio == UserConfiguration::AspectRatio::Manual) reshaped |= doubleInput("Aspect Ratio", c.aspectTarget);
    changed |= enumCombo("Extended GBI Aspect Ratio Mode", c.extAspectRatio, aspectNames);
    if (c.extAspectRatio == UserConfiguration::AspectRatio::Manual) {
        changed |= doubleInput("Extended GBI Aspect Ratio", c.extAspectTarget);
    }
    changed |= enumCombo("Upscale 2D Mode", c.upscale2D, std::array{"Original", "Scaled Only", "All"});
    changed |= enumCombo("Refresh Rate Mode", c.refreshRate, std::array{"Original", "Display", "Manual"});
    if (c.refreshRate == UserConfiguration::RefreshRate::Manual) {
        changed |= ImGui::InputInt("Refresh Rate Target", &c.refreshRateTarget);
    }
    changed |= enumCombo("Color Format", c.internalColorFormat, std::array{"Standard", "High", "Automatic"});
    if (c.internalColorFormat != firstColorFormat) ImGui::Text("You must restart the application for this change to be applied.");
    if (enumCombo("Hardware Resolve", c.hardwareResolve, std::array{"Disabled", "Enabled", "Automatic"})) {
        changed = true;
        // Needs a flag of its own because the shader library keeps a separate copy of this choice,
        // which applyPanelEdits refreshes.
        edits.hardwareResolve = true;
    }
    changed |= ImGui::Checkbox("Three-Point Filtering", &c.threePointFiltering);
    changed |= ImGui::Checkbox("High Performance State", &c.idleWorkActive);
    // A reshape also counts as a user configuration change. Without that, applyPanelEdits would
    // skip the branch that reads the discard flag.
    edits.userConfig = changed || reshaped;
    edits.discard = reshaped;
}

// Checkboxes write into the live configuration at once; the flag only makes applyPanelEdits call
// updateEmulatorConfig afterwards. No save is requested for these values.
void emulatorSection(EmulatorConfiguration& c, PanelEdits& edits) {
    bool changed = false;
    ImGui::Text("Dither");
    changed |= ImGui::Checkbox("Post Blend Noise", &c.ditherPostBlendNoise);
    changed |= ImGui::Checkbox("Post Blend Noise Negative", &c.ditherPostBlendNoiseNegative);
    ImGui::Text("Framebuffer");
    changed |= ImGui::Checkbox("Render to RAM", &c.framebufferRenderToRAM);
    changed |= ImGui::Checkbox("Copy with GPU", &c.framebufferCopyWithGPU);
    edits.emulatorConfig = changed;
}

// Works like the emulator section: values change in place, the flag triggers
// updateEnhancementConfig, and nothing is saved.
void enhancementSection(EnhancementConfiguration& c, PanelEdits& edits) {
    bool changed = false;
    ImGui::Text("Framebuffer");
    changed |= ImGui::Checkbox("Reinterpretation Fix ULS", &c.framebufferReinterpretationFixULS);
    ImGui::Text("Presentation");
    // ImGui hides the text from "##" onwards but keeps it in the widget's identity, so this label
    // reads "Mode" and stays distinct from other widgets with that name.
    changed |= enumCombo("Mode##Presentation", c.presentationMode, std::array{"Console", "Skip Buffering", "Present Early"});
    changed |= ImGui::Checkbox("Remove Black Borders", &c.presentationRemoveBlackBorders);
    ImGui::Text("Rect");
    changed |= ImGui::Checkbox("Fix LR with Scissor", &c.rectFixLRWithScissor);
    ImGui::Text("F3DEX");
    changed |= ImGui::Checkbox("Force Branch", &c.f3dexForceBranch);
    ImGui::Text("S2DEX");
    changed |= ImGui::Checkbox("Fix Bilerp Mismatch", &c.s2dexFixBilerpMismatch);
    changed |= ImGui::Checkbox("Framebuffer Fast Path", &c.s2dexFramebufferFastPath);
    ImGui::Text("Textures");
    changed |= ImGui::Checkbox("Scale LOD", &c.textureScaleLOD);
    edits.enhancementConfig = changed;
}

void textureCacheLines(TextureCache& cache) {
    uint64_t used = 0, cached = 0, limit = 0;
    cache.getMemoryStats(used, cached, limit);
    // Byte counts are multiplied by 1/2^20, so 52428800 bytes print as 50.0.
    constexpr double mebibyte = 1.0 / double(1u << 20);
    ImGui::Text("Texture Pool Used: %.1f MB\n", double(used) * mebibyte);
    ImGui::Text("Texture Pool Cached: %.1f MB\n", double(cached) * mebibyte);
    ImGui::Text("Texture Pool Limit: %1.f MB\n", double(limit) * mebibyte);
    // Dividing by 1000 turns the stream time into the milliseconds printed: 2500 shows as 2.5 ms.
    ImGui::Text("Average Texture Stream: %fms\n", double(cache.averageStreamTime()) / 1000.0);
}

// Each text is itself used as the format string, so a new line must contain exactly one %d,
// matching the single int passed to it.
void capabilityLines(const rhi::RenderDeviceCapabilities& caps) {
    const struct {
        const char* format;
        bool value;
    } lines[] = {
        {"Raytracing: %d", caps.raytracing},
        {"Raytracing State Update: %d", caps.raytracingStateUpdate},
        {"Sample Locations: %d", caps.sampleLocations},
        {"Descriptor Indexing: %d", caps.descriptorIndexing},
        {"Scalar Block Layout: %d", caps.scalarBlockLayout},
        {"Sampler Mirror Clamp To Edge: %d", caps.samplerMirrorClampToEdge},
        {"Present Wait: %d", caps.presentWait},
        {"Display Timing: %d", caps.displayTiming},
        {"Prefer HDR: %d", caps.preferHDR},
    };
    for (const auto& line : lines) ImGui::Text(line.format, int(line.value));
}

void renderTab(Application& app) {
    const State& state = *app.state;
    const WorkloadQueue& w = *app.workloadQueue;
    // The entries only point at timers owned by the application, its queues and its state. Each
    // entry gives a plot label, a label for the average, and the timer that both are read from.
    const FrameTimeLine lines[] = {
        {"Present", "Average Present (OS)", &app.presentQueue->presentTimer},
        {"Renderer (CPU)", "Average Renderer (CPU)", &w.renderTimer},
        {"Renderer (GPU)", "Average Renderer (GPU)", &w.gpuTimer},
        {"Matching", "Average Matching (CPU)", &w.matchTimer},
        {"Workload", "Average Workload", &w.workloadTimer},
        {"Display List (API)", "Average Display List (API)", &app.displayListTimer},
        {"Display List (CPU)", "Average Display List (CPU)", &state.displayListTimer},
        {"Update Screen (API)", "Average Update Screen (API)", &app.screenTimer},
        {"Update Screen (VI Changed)", "Average Update Screen (VI Changed)", &state.viChangedTimer},
        {"Update Screen (CPU)", "Average Update Screen (CPU)", &state.updateScreenTimer},
    };
    drawFrameTimes(lines);
    textureCacheLines(*app.textureCache);
    ImGui::Text("Specialized Shaders: %u", app.rasterShaderCache->specializedShaderCount());
    ImGui::Checkbox("Ubershaders Only", reinterpret_cast<bool*>(&app.workloadQueue->ubershadersOnly));
    ImGui::Checkbox("Ubershaders Visible", reinterpret_cast<bool*>(&app.workloadQueue->ubershadersVisible));

    // A running application always draws with Vulkan, the one back end built.
    ImGui::Text("Graphics API: Vulkan");
    const rhi::RenderDeviceCapabilities& caps = app.device->getCapabilities();
    // There may be no window object, in which case the rate prints as 0.
    ImGui::Text("Display Refresh Rate (OS): %d\n", int(app.appWindow ? app.appWindow->getRefreshRate() : 0));
    // The swap chain is asked for its rate only when the device reports display timing.
    if (caps.displayTiming) ImGui::Text("Display Refresh Rate (RHI): %d\n", int(app.swapChain->getRefreshRate()));
    const rhi::RenderDeviceDescription& description = app.device->getDescription();
    ImGui::Text("Vendor ID: 0x%08x", description.vendor);
    ImGui::Text("Driver Version: 0x%016llx", static_cast<unsigned long long>(description.driverVersion));
    capabilityLines(caps);
}

// The preset editors: check boxes in the panel, a window each, and the
// debugger's "Create draw call mod", which opens the draw-call library's
// window to name the new preset.
void presetsTab(State& state) { state.presetEditorWindows.drawToggles(); }

// Called outside the "Game editor" window and whichever tab is active, so an open preset editor
// stays visible when the user changes tab or collapses the panel.
void presetEditorWindows(State& state) {
    PresetEditorWindows& windows = state.presetEditorWindows;
    drawScenePresetWindow(windows.sceneShown, state.scenePresetEditor, state.scenePresets);
    drawMaterialPresetWindow(windows.materialShown, state.materialPresetEditor, state.materialPresets,
                             state.lightPresets, state.drawCallPresets);
    drawDrawCallPresetWindow(windows.drawCallShown, state.drawCallPresetEditor, state.drawCallPresets,
                             state.materialPresets);
}

// Runs while the Debugger tab is drawn, before presetEditorWindows in the same frame, so the
// draw-call window can appear at once with the new preset under way.
void createDrawCallPreset(State& state, const PresetDrawCallQuery& query) {
    state.presetEditorWindows.drawCallShown = true;
    state.drawCallPresetEditor.beginCreateFromDrawCall(query);
}

void freeCameraInput(Application& app) {
    State& state = *app.state;
    // exchange reads and clears the request in one step, so each request turns the camera off once
    // and one arriving in between is not lost.
    if (app.freeCameraClearRequested.exchange(false)) state.debuggerInspector.freeCamera.enabled = false;
    const ImGuiIO& io = ImGui::GetIO();
    FreeCameraInput input;
    input.mouse = {int32_t(io.MousePos.x), int32_t(io.MousePos.y)};
    input.displaySize = {int32_t(io.DisplaySize.x), int32_t(io.DisplaySize.y)};
    input.middleButton = io.MouseDown[ImGuiMouseButton_Middle];
    // SDL tells the left modifier keys from the right ones, and the camera input asks for the left
    // ones only.
    const SDL_Keymod modifiers = SDL_GetModState();
    input.leftCtrl = (modifiers & KMOD_LCTRL) != 0;
    input.leftAlt = (modifiers & KMOD_LALT) != 0;
    // The camera code is told when ImGui claims the mouse, so that it can tell dragging in a panel
    // from dragging in the scene.
    input.uiWantsMouse = io.WantCaptureMouse;
    state.processFreeCameraInput(input);
}

} // namespace

// Without an inspector host nothing is drawn or applied, and GPU timing is switched off so that it
// does not stay on after the panel closes. With a host, newFrame and endFrame bracket all ImGui
// calls; an early return between them would leave the frame unfinished.
void drawStateInspectorPanel(Application& app) {
    PanelEdits edits;
    TexturePackEdits packEdits;
    {
        std::lock_guard lock(app.presentQueue->inspectorMutex);
        InspectorHost* host = app.inspectorHost();
        if (host == nullptr) {
            app.workloadQueue->measureGpuTime = false;
            return;
        }
        // Must be read before any widget runs, because the antialiasing combo writes into
        // userConfig directly. applyPanelEdits compares against this value to notice a different
        // sample count.
        edits.sampleCountBefore = app.userConfig.msaaSampleCount();
        State& state = *app.state;
        host->newFrame();
        freeCameraInput(app);
        // The workload submitted last.
        Workload& shown = app.workloadQueue->workloads[state.lastWorkloadCursor % app.workloadQueue->workloads.size()];
        // Picking comes before the popup and the tabs, so a right click in the scene can already
        // affect what the debugger shows in this frame.
        pickOnRightClick(app, shown);
        const bool revealDebugger = state.debuggerInspector.drawCallIndicesPopup(shown);
        bool timingsShown = false;
        if (ImGui::Begin("Game editor") && ImGui::BeginTabBar("##tabs")) {
            if (ImGui::BeginTabItem("Configuration")) {
                if (ImGui::CollapsingHeader("User Configuration (persistent)")) userSection(app, edits);
                if (ImGui::CollapsingHeader("Emulator Configuration (not persistent)")) emulatorSection(app.emulatorConfig, edits);
                if (ImGui::CollapsingHeader("Enhancement Configuration (not persistent)")) {
                    enhancementSection(app.enhancementConfig, edits);
                }
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Textures")) {
                drawTexturesTab(app, packEdits);
                ImGui::EndTabItem();
            }
            // When the popup asks for the debugger, SetSelected brings this tab forward for that
            // frame; otherwise the user's own choice of tab stands.
            if (ImGui::BeginTabItem("Debugger", nullptr, revealDebugger ? ImGuiTabItemFlags_SetSelected : 0)) {
                PresetDrawCallQuery presetQuery;
                bool createPreset = false;
                // A texture's block shows its hash and edits its replacement
                // through the cache itself.
                TextureCacheInspection textures{*app.textureCache};
                state.debuggerInspector.drawCallBrowser(state.lastScreenUpdate, shown, &state.framebufferManager,
                                                        &textures, presetQuery, createPreset);
                if (createPreset) createDrawCallPreset(state, presetQuery);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Presets")) {
                presetsTab(state);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Render")) {
                renderTab(app);
                timingsShown = true;
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
        // ImGui requires End after every Begin, even when Begin returned false for a collapsed
        // window. EndTabBar and EndTabItem, by contrast, belong only after a successful begin,
        // which is why they sit inside the conditions.
        ImGui::End();
        // The GPU's frame time is measured while its line is shown.
        app.workloadQueue->measureGpuTime = timingsShown;
        presetEditorWindows(state);
        host->endFrame();
    }
    // Comes after the scope that holds the lock, so updates to the renderer run neither under the
    // inspector mutex nor in the middle of an ImGui frame.
    applyPanelEdits(app, edits);
    applyTexturePackEdits(*app.textureCache, packEdits);
}

// Unrolls the timer's ring buffer into a plain array that starts at the history index. With four
// values and index 2, the order is 2, 3, 0, 1. An empty history skips the loop, so the remainder
// is never taken by zero.
std::vector<float> frameTimeHistory(const ProfilingTimer& timer) {
    std::vector<float> values(timer.historySize());
    for (uint32_t k = 0; k < values.size(); k++) {
        values[k] = float(timer.historyValues()[(timer.getHistoryIndex() + k) % values.size()]);
    }
    return values;
}

void drawFrameTimes(std::span<const FrameTimeLine> lines) {
    ImGui::Text("Frametimes");
    for (const FrameTimeLine& line : lines) {
        const std::vector<float> values = frameTimeHistory(*line.timer);
        // The lower bound is fixed at 0, while FLT_MAX tells ImGui to take the upper bound from
        // the data, so each plot has its own scale.
        ImGui::PlotLines(line.plot, values.data(), int(values.size()), 0, nullptr, 0.0f, FLT_MAX, ImVec2(0, 40));
    }
    for (const FrameTimeLine& line : lines) {
        const double ms = line.timer->average();
        // Frames per second are derived from the average: 20 ms gives 50.0. An average of zero
        // prints 0.0 and avoids the division.
        ImGui::Text("%s: %fms (%.1f FPS)\n", line.average, ms, ms > 0.0 ? 1000.0 / ms : 0.0);
    }
}

// Carries out the follow-up work for values the widgets have already written. Each step depends on
// its own flag, except multisampling, which is found by comparing sample counts.
void applyPanelEdits(Application& app, const PanelEdits& edits) {
    if (app.userConfig.msaaSampleCount() != edits.sampleCountBefore) app.updateMultisampling();
    if (edits.userConfig) {
        // Only raises a request; the write itself does not happen here. User settings are the one
        // group that asks to be saved.
        app.state->configurationSaveRequested = true;
        // Validation comes first because several fields accept freely typed numbers, and
        // updateUserConfig should work from the values as validation leaves them.
        app.userConfig.validate();
        app.updateUserConfig(edits.discard);
    }
    if (edits.hardwareResolve) {
        // Only "Disabled" turns this off; "Automatic" counts as in use, just like "Enabled".
        app.shaderLibrary->usesHardwareResolve =
            app.userConfig.hardwareResolve != UserConfiguration::HardwareResolve::Disabled;
    }
    if (edits.enhancementConfig) app.updateEnhancementConfig();
    if (edits.emulatorConfig) app.updateEmulatorConfig();
}

// A non-empty folder is what marks dumping as active, and the Textures tab picks its start or stop
// button by it. Clearing the recorded hashes keeps an earlier dump from counting against the new
// folder.
void startTextureDump(State& state, const std::filesystem::path& folder) {
    state.textureDumpDirectory = folder;
    state.textureDump.dumpedHashes.clear();
}

// An empty path means no dump is running. The recorded hashes stay until the next start clears
// them.
void stopTextureDump(State& state) { state.textureDumpDirectory.clear(); }

} // namespace Prism
