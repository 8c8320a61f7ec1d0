#pragma once
// How a framebuffer pair of a workload maps onto render targets at the
// output resolution: its framebuffer records, its colour and depth targets,
// their size and scale, and the key of the GPU framebuffer that binds them.
// Also the inspector's limits on how many pairs and draw calls a frame
// renders; and the pass that grows the targets before a workload records.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "prism/frame/frame_pacing.h"
#include "prism/frame/workload.h"
#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/framebuffers/render_target.h"
#include "prism/vectors.h"

namespace Prism {

struct PairTargets {
    Framebuffer* colorFb = nullptr;
    Framebuffer* depthFb = nullptr;
    uint32_t fbWidth = 0;  // console pixels
    uint32_t fbHeight = 0; // console pixels
    float2 pairScale{1.0f, 1.0f};
    uint32_t pairDownsample = 1;
    RenderFramebufferKey framebufferKey{};
    RenderTarget* colorTarget = nullptr;
    RenderTarget* depthTarget = nullptr;
    uint32_t targetWidth = 0;  // target pixels
    uint32_t targetHeight = 0; // target pixels
    uint32_t misalignment = 0;
};

// The targets a pair draws into this frame.
struct PairTargetContext {
    const Workload* workload = nullptr;
    const WorkloadParameters* params = nullptr;
    FramebufferManager* framebuffers = nullptr;
    RenderTargetManager* targets = nullptr;
    const RenderTarget* interpTarget = nullptr; // an interpolated frame's own target
    uint32_t interpTargetIndex = 0;
    const RenderTarget* overrideCopyTarget = nullptr; // the game-frame hint's scratch copy
};

// Framebuffer-key `extra` of the hint's scratch copy.
constexpr uint32_t OverrideCopyExtra = 0x10000;

// A framebuffer at least 1.5 times as tall as the displayed image (360 lines
// without a VI height) renders at half the scale, when the vertical scale is
// at least 2, with half the downsample.
void applyTallFramebufferRule(uint32_t fbHeight, uint32_t viHeight, float2& scale, uint32_t& downsample);

// Fills `out` for pair p; false when the pair draws nothing (an empty colour
// rectangle). Looks up (creating) the pair's framebuffers and targets and
// sets the scale, downsample and misalignment of the target it draws into.
bool setupPairTargets(const PairTargetContext& context, uint32_t p, PairTargets& out);

// The inspector's limits: a pair limit n renders pairs 0..n, a draw-call
// limit n draws n + 1 calls in all; negative limits render everything.
uint32_t renderedPairCount(const DebugLimits& limits, uint32_t fbPairCount);
uint32_t frameDrawCallLimit(const DebugLimits& limits, uint32_t totalDrawCalls);
// What a pair of this many draw calls may draw once `drawn` were drawn.
uint32_t pairDrawCallLimit(uint32_t pairDrawCalls, uint32_t frameLimit, uint32_t drawn);

// What the sizing pass leaves for the recording: the targets that grew in
// this workload and the depth targets that must match their colour target.
struct TargetSizing {
    RenderTargetSet resizedTargets;
    std::vector<std::pair<RenderTarget*, RenderTarget*>> depthPairs; // colour, depth
};

// Grows the targets of the first pairCount pairs to their size at the
// output resolution (pairs without a depth framebuffer share
// `dummyDepthTarget`, made on first need), sets up the pairs' framebuffer
// operations, matches each depth target to its colour target and drops the
// GPU framebuffers of every target that grew. A colour or depth target that
// grew has lost its contents: its framebuffer's rows load again from console
// memory.
void sizePairTargets(QueueWorker* worker, const PairTargetContext& context, uint32_t pairCount,
                     std::unique_ptr<RenderTarget>& dummyDepthTarget, RenderFramebufferCache* framebufferCache,
                     TargetSizing& sizing);

} // namespace Prism
