#pragma once
// How one workload is rendered: the parameters the user configuration and
// the window give it, how many frames it becomes when the display runs
// faster than the game, their interpolation weights, and when a frame is
// dropped to keep up.
#include <array>
#include <cstdint>

#include "prism/emulator_configuration.h"
#include "prism/frame/workload.h"
#include "prism/user_configuration.h"

namespace Prism {

struct WorkloadParameters {
    std::array<float, 4> resolutionScale{1.0f, 1.0f, 0.0f, 0.0f};
    uint32_t downsampleMultiplier = 1;
    float sourceAspect = 1.0f;
    float targetAspect = 1.0f;
    float aspectScale = 1.0f;
    float extAspectPercentage = 1.0f;
    uint32_t targetRate = 0; // display rate in Hz; 0: the game's own
    bool postBlendNoise = false;
    bool postBlendNoiseNegative = false;
};

// What the window tells the parameters.
struct DisplayState {
    uint32_t swapChainWidth = 0;
    uint32_t swapChainHeight = 0;
    uint32_t windowRefreshRate = 0;
};

WorkloadParameters computeWorkloadParameters(const VISize& viSize, const DisplayState& display,
                                             const UserConfiguration& user, const EmulatorConfiguration& emulator);

// Whether a workload is drawn as several frames interpolated between the
// previous game frame and this one.
bool interpolatesWorkload(bool paused, bool photoModeOpen, uint32_t gameRate, uint32_t targetRate,
                          bool hasPresentedTarget);

// The display and game ticks that spread the game's frames over the
// display's; kept across workloads while both rates stay the same.
struct FramePacing {
    uint64_t displayTicks = 0;
    uint64_t gameTicks = 0;
    uint32_t lastGameRate = 0;
    uint32_t lastTargetRate = 0;
    // Set when the last workload had to wait for the present thread: the
    // next one renders a frame less.
    bool waited = false;

    // The number of frames an interpolated workload renders.
    uint32_t beginWorkload(uint32_t gameRate, uint32_t targetRate);
    // The (previous, current) weights of the next frame; moves the game on
    // by one frame.
    std::array<float, 2> nextWeights(uint32_t gameRate, uint32_t targetRate);
    // A frame not rendered (dropped, or left to a newer workload).
    void skipFrames(uint32_t gameRate, uint32_t count) { gameTicks += uint64_t(gameRate) * count; }
};

// The time budget of one game frame, in microseconds since the workload
// began.
struct FrameBudget {
    int64_t frameTime = 0; // 0 when the game's rate is unknown: no budget
    int64_t spent = 0;     // before the first frame
    int64_t budget = 0;
    int64_t perFrame = 0;
    int64_t renderTime = 0;
    uint32_t rendered = 0;

    FrameBudget(uint32_t gameRate, int64_t spentMicroseconds, uint32_t frameCount);
    // Whether frame i (elapsed: microseconds since the workload began) is
    // dropped: it is late, or rendering it would overrun the game frame.
    bool dropsFrame(uint32_t i, int64_t elapsed) const;
    void addRendered(int64_t microseconds) {
        renderTime += microseconds;
        rendered += 1;
    }
};

} // namespace Prism
