#pragma once
// The developer's "Game editor" window, drawn by the State once per full
// sync (and per screen update while the debugger holds rendering) inside
// the inspector's ImGui frame. It edits the application's configurations
// live, switches texture dumping, hosts the draw-call debugger and shows
// frame timings and device facts.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace Prism {

struct Application;
struct ProfilingTimer;
struct State;

// What one panel frame changed; applied once the frame has ended.
struct PanelEdits {
    uint32_t sampleCountBefore = 1;
    bool userConfig = false;
    bool discard = false; // the image's size or shape changed: every target goes
    bool emulatorConfig = false;
    bool enhancementConfig = false;
    // "Hardware Resolve" changed: the render threads resolve by the new value.
    bool hardwareResolve = false;
};

// Nothing without an open inspector.
void drawStateInspectorPanel(Application& app);

// One history of the "Render" tab: its plot's label, its average's label and
// the timer, which keeps milliseconds.
struct FrameTimeLine {
    const char* plot;
    const char* average;
    const ProfilingTimer* timer;
};
// What the plot of a timer draws: its history, oldest first, in the timer's
// milliseconds.
std::vector<float> frameTimeHistory(const ProfilingTimer& timer);
// The "Frametimes" plots, then each timer's average in milliseconds with the
// rate it makes.
void drawFrameTimes(std::span<const FrameTimeLine> lines);

// Rebuilds multisampling when the sample count changed, then pushes each
// changed configuration to the render threads; a changed user
// configuration is validated and marked for saving first.
void applyPanelEdits(Application& app, const PanelEdits& edits);

// Texture dumps and rectangle dumps both write into the State's dump
// folder: starting sets it and forgets which textures were dumped, stopping
// empties it.
void startTextureDump(State& state, const std::filesystem::path& folder);
void stopTextureDump(State& state);

} // namespace Prism
