/*
 * Turns display, user and emulator settings into the scales and rates of a workload, then spreads
 * displayed frames over game frames. When interpolation applies, a workload begins by asking how
 * many frames it shows, and each of those frames takes its pair of weights, which also advances
 * the game clock. Rates that do not divide evenly leave a remainder in the two tick counters,
 * which the next workload picks up. The frame budget decides during rendering whether a later
 * frame is dropped.
 */
#include "prism/frame/frame_pacing.h"

#include <algorithm>

namespace Prism {

WorkloadParameters computeWorkloadParameters(const VISize& viSize, const DisplayState& display,
                                             const UserConfiguration& user, const EmulatorConfiguration& emulator) {
    using Aspect = UserConfiguration::AspectRatio;
    WorkloadParameters p;
    const uint32_t width = display.swapChainWidth, height = display.swapChainHeight;
    const bool hasWindow = width != 0 && height != 0;
    const float windowAspect = hasWindow ? float(width) / float(height) : 0.0f;

    uint32_t refHeight = 240;
    p.sourceAspect = 1.3333334f;
    if (viSize.height > 0) {
        p.sourceAspect = float(viSize.width) / float(viSize.height);
        // The floor of 60 keeps a very small output height from inflating the integer scale below.
        refHeight = std::max(viSize.height, 60u);
    }

    switch (user.aspectRatio) {
    case Aspect::Expand:
        // Taking the larger aspect means the picture is widened to fill the window but not made
        // narrower than the source.
        p.targetAspect = hasWindow ? std::max(p.sourceAspect, windowAspect) : p.sourceAspect;
        break;
    case Aspect::Manual:
        p.targetAspect = float(user.aspectTarget);
        break;
    default:
        p.targetAspect = p.sourceAspect;
        break;
    }

    switch (user.extAspectRatio) {
    case Aspect::Expand:
        p.extAspectPercentage = 1.0f;
        break;
    case Aspect::Manual: {
        // The target is a double: the share is worked in double and only the result is narrowed.
        const double extra = user.extAspectTarget - p.sourceAspect;
        const float wide = p.targetAspect - p.sourceAspect;
        // The share of the added width that the extended aspect covers: source 4:3, target 16:9
        // and an extended target of 14:9 give 0.222 / 0.444 = 0.5. Without added width the share
        // is 0, which also avoids dividing by zero.
        p.extAspectPercentage =
            hasWindow && extra > 0.0 && wide > 0.0f ? float(std::clamp(extra / wide, 0.0, 1.0)) : 0.0f;
        break;
    }
    default:
        p.extAspectPercentage = 0.0f;
        break;
    }

    float scale = 1.0f;
    switch (user.resolution) {
    case UserConfiguration::Resolution::WindowIntegerScale:
        if (height > 0) {
            // Rounds up to whole multiples: a window 1080 high over 240 lines gives 1319 / 240 =
            // 5.
            scale = std::max(1.0f, float((height + refHeight - 1) / refHeight));
        }
        break;
    case UserConfiguration::Resolution::Manual:
        scale = float(user.resolutionMultiplier);
        break;
    default:
        break;
    }

    p.aspectScale = p.targetAspect / p.sourceAspect;
    p.resolutionScale = {p.aspectScale * scale, scale, 0.0f, 0.0f};
    p.downsampleMultiplier = uint32_t(std::max(user.downsampleMultiplier, 1));

    switch (user.refreshRate) {
    case UserConfiguration::RefreshRate::Display:
        p.targetRate = display.windowRefreshRate;
        break;
    case UserConfiguration::RefreshRate::Manual: {
        p.targetRate = uint32_t(std::max(user.refreshRateTarget, 0));
        if (display.windowRefreshRate != 0) {
            p.targetRate = std::min(p.targetRate, display.windowRefreshRate);
        }
        break;
    }
    default:
        // A rate of 0 switches interpolation off, since interpolatesWorkload needs a game rate
        // below it.
        p.targetRate = 0;
        break;
    }

    p.postBlendNoise = emulator.ditherPostBlendNoise;
    p.postBlendNoiseNegative = emulator.ditherPostBlendNoiseNegative;
    return p;
}

bool interpolatesWorkload(bool paused, bool photoModeOpen, uint32_t gameRate, uint32_t targetRate,
                          bool hasPresentedTarget) {
    return !paused && !photoModeOpen && gameRate != 0 && gameRate < targetRate && hasPresentedTarget;
}

// Needs a nonzero gameRate, which interpolatesWorkload checks. At 25 to 60 the first workloads
// show 2, 2 and 3 frames, as long as nextWeights runs once for each frame counted here; a rate
// change restarts both counters.
uint32_t FramePacing::beginWorkload(uint32_t gameRate, uint32_t targetRate) {
    if (gameRate != lastGameRate || targetRate != lastTargetRate) {
        displayTicks = 0;
        gameTicks = 0;
        lastGameRate = gameRate;
        lastTargetRate = targetRate;
    }
    displayTicks += targetRate;
    uint32_t frameCount = uint32_t((displayTicks - gameTicks) / gameRate);
    // A wait uses up one frame's worth of time, so one frame is given up and its ticks are counted
    // as shown. With a single frame left the flag stays set for a later workload.
    if (frameCount > 1 && waited) {
        gameTicks += gameRate;
        frameCount -= 1;
        waited = false;
    }
    return frameCount;
}

// Returns the position of the frame before and of this one between two game frames: 20 to 60 gives
// 0 and 1/3, then 1/3 and 2/3, then 2/3 and 1. The signed arithmetic and the clamp matter for
// uneven rates, where the starting point can fall below 0.
std::array<float, 2> FramePacing::nextWeights(uint32_t gameRate, uint32_t targetRate) {
    const auto weight = [&] {
        const float ahead = float(int64_t(targetRate) - int64_t(displayTicks) + int64_t(gameTicks));
        return std::clamp(ahead / float(targetRate), 0.0f, 1.0f);
    };
    const float previous = weight();
    gameTicks += gameRate;
    return {previous, weight()};
}

FrameBudget::FrameBudget(uint32_t gameRate, int64_t spentMicroseconds, uint32_t frameCount)
    : frameTime(gameRate != 0 ? 1000000 / int64_t(gameRate) : 0), spent(spentMicroseconds),
      budget(frameTime - spentMicroseconds), perFrame(budget / int64_t(std::max(frameCount, 1u))) {}

// Drops frame i when it is behind its even share or when an average render would overrun the
// budget. At 20 fps with 5000 µs spent and 3 frames, the budget is 45000 and the share 15000, so
// frame 2 goes once 30000 µs have passed since then. The first frame is kept, so a workload shows
// something.
bool FrameBudget::dropsFrame(uint32_t i, int64_t elapsed) const {
    if (i == 0 || frameTime == 0) {
        return false;
    }
    const int64_t e = elapsed - spent;
    const int64_t averageRender = rendered != 0 ? renderTime / rendered : 0;
    return e > perFrame * int64_t(i) || e + averageRender > budget;
}

} // namespace Prism
