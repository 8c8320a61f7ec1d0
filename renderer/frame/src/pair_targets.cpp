/*
 * Works out which framebuffers and render targets a framebuffer pair draws into and grows those
 * targets before anything is recorded. A per-pair step looks up the framebuffers, settles the
 * scale and size and fills the cache key; the sizing pass runs it over the pairs in order and
 * resizes what is too small. A target can be shared by several pairs, so a second loop matches
 * depth to the final colour sizes, and cached framebuffers of resized targets are discarded last.
 * The remaining helpers turn debug view limits into pair and draw counts.
 */
#include "prism/frame/pair_targets.h"

#include <algorithm>
#include <cmath>

#include "prism/fb_log.h"

namespace Prism {

// Halves the scale of a framebuffer at least one and a half times as high as the output, since its
// extra lines already add detail. With 240 output lines the limit is 360: a height of 480 at scale
// 4 x 4 and downsample 2 becomes 2 x 2 and 1. A vertical scale below 2 is left alone, and neither
// result drops under 1.
void applyTallFramebufferRule(uint32_t fbHeight, uint32_t viHeight, float2& scale, uint32_t& downsample) {
    const uint32_t limit = viHeight != 0 ? viHeight * 3 / 2 : 360;
    if (fbHeight >= limit && scale.y >= 2.0f) {
        scale.x = std::max(scale.x / 2.0f, 1.0f);
        scale.y = std::max(scale.y / 2.0f, 1.0f);
        downsample = downsample < 2 ? 1 : downsample / 2;
    }
}

bool setupPairTargets(const PairTargetContext& context, uint32_t p, PairTargets& out) {
    const Workload& workload = *context.workload;
    const WorkloadParameters& params = *context.params;
    const FramebufferPair& pair = workload.fbPairs[p];
    out = PairTargets{};
    // Set before the early return because sizePairTargets uses the scale for the operations of
    // pairs that draw nothing too.
    out.pairScale = {params.resolutionScale[0], params.resolutionScale[1]};
    out.pairDownsample = params.downsampleMultiplier;
    if (pair.drawColorRect.isEmpty()) {
        return false;
    }
    out.fbWidth = pair.colorWidth;
    out.fbHeight = uint32_t(std::max(pair.drawColorRect.bottom(true), 0));
    // Uses the drawn height, before it is raised to the framebuffer's own height below.
    applyTallFramebufferRule(out.fbHeight, workload.viSize.height, out.pairScale, out.pairDownsample);

    // A depth clear's colour image is the depth buffer: it is drawn as depth.
    FramebufferManager& framebuffers = *context.framebuffers;
    const bool depthClear = pair.isDepthClear();
    if (pair.depthRead || pair.depthWrite || depthClear) {
        const uint32_t address = depthClear ? pair.colorAddress : pair.depthAddress;
        out.depthFb = &framebuffers.get(address, 2, out.fbWidth, out.fbHeight);
        out.depthFb->everUsedAsDepth = true;
    }
    if (!depthClear) {
        out.colorFb = &framebuffers.get(pair.colorAddress, pair.colorSiz, out.fbWidth, out.fbHeight);
    }
    const Framebuffer* first = out.colorFb != nullptr ? out.colorFb : out.depthFb;
    // A framebuffer of the same width may already be taller than this pair's drawing, and the
    // target has to cover all of it. With another width the rows are laid out differently, so its
    // height is not taken over.
    if (first != nullptr && first->width == out.fbWidth) {
        out.fbHeight = std::max(out.fbHeight, first->height);
    }

    RenderTargetManager& targets = *context.targets;
    if (out.colorFb != nullptr) {
        out.framebufferKey.color = {out.colorFb->addressStart, out.colorFb->width, out.colorFb->siz, RenderTarget::Color};
        out.colorTarget = &targets.get(out.framebufferKey.color);
        if (out.colorTarget == context.interpTarget) {
            // Separates cached framebuffers that share a colour address but draw into a substitute
            // target; without it such a pair could get the framebuffer of another target.
            out.framebufferKey.extra = context.interpTargetIndex;
        } else if (out.colorTarget == context.overrideCopyTarget) {
            out.framebufferKey.extra = OverrideCopyExtra;
        }
    }

    // Settles pairScale, so it must come before the region is computed and before the scale is
    // stored in the targets.
    RenderTarget::computeFixedResolutionScale(pair.colorWidth, out.pairScale);
    const ScaledTileRegion region = RenderTarget::computeScaledTileRegion(out.fbWidth, out.fbHeight, out.pairScale);
    out.targetWidth = region.width;
    out.targetHeight = region.height;
    out.misalignment = region.misalignment;

    if (out.depthFb != nullptr) {
        out.framebufferKey.depth = {out.depthFb->addressStart, out.depthFb->width, out.depthFb->siz, RenderTarget::Depth};
        out.depthTarget = &targets.get(out.framebufferKey.depth);
        out.depthTarget->resolutionScale = out.pairScale;
        // Takes the largest of the region and the present target sizes, here and for colour below,
        // so a target is not asked to shrink and both attachments of the pair get the same size.
        out.targetWidth = std::max(out.targetWidth, out.depthTarget->width);
        out.targetHeight = std::max(out.targetHeight, out.depthTarget->height);
    }
    if (out.colorTarget != nullptr) {
        out.targetWidth = std::max(out.targetWidth, out.colorTarget->width);
        out.targetHeight = std::max(out.targetHeight, out.colorTarget->height);
    }

    // The pair's properties go to the colour target, or to the depth target for a depth clear,
    // which has no colour target.
    if (RenderTarget* drawn = out.colorTarget != nullptr ? out.colorTarget : out.depthTarget) {
        drawn->downsampleMultiplier = out.pairDownsample;
        drawn->resolutionScale = out.pairScale;
        drawn->horizontalMisalignment = out.misalignment;
        // The rest of one scaled source line: scale 4 with misalignment 1 gives 3. No misalignment
        // gives 0 and not a full line.
        drawn->misalignmentComplement =
            out.misalignment != 0 ? uint32_t(std::lroundf(out.pairScale.y)) - out.misalignment : 0;
    }
    return true;
}

// Later pairs see the sizes that earlier ones produced, because setupPairTargets reads the current
// target dimensions. The collected lists are cleared at the start, so sizing describes this call.
void sizePairTargets(QueueWorker* worker, const PairTargetContext& context, uint32_t pairCount,
                     std::unique_ptr<RenderTarget>& dummyDepthTarget, RenderFramebufferCache* framebufferCache,
                     TargetSizing& sizing) {
    sizing.resizedTargets.clear();
    sizing.depthPairs.clear();
    RenderTargetManager& targets = *context.targets;
    const unsigned long long id = context.workload->id;
    const bool logActive = fbLogActive();
    for (uint32_t n = 0; n < pairCount; n++) {
        PairTargets t;
        if (setupPairTargets(context, n, t)) {
            for (Framebuffer* fb : {t.colorFb, t.depthFb}) {
                if (fb != nullptr) {
                    fb->storage.resetSlots();
                }
            }
            if (logActive) {
                fbLogPrint("[hires %llu] pair %u targets: colorFb 0x%08X depthFb 0x%08X native %ux%u fixedResScale "
                           "%.4f x %.4f -> rt %ux%u misalign %u; colorTarget %ux%u depthTarget %ux%u",
                           id, n, t.colorFb != nullptr ? t.colorFb->addressStart : 0,
                           t.depthFb != nullptr ? t.depthFb->addressStart : 0, t.fbWidth, t.fbHeight, t.pairScale.x,
                           t.pairScale.y, t.targetWidth, t.targetHeight, t.misalignment,
                           t.colorTarget != nullptr ? t.colorTarget->width : 0,
                           t.colorTarget != nullptr ? t.colorTarget->height : 0,
                           t.depthTarget != nullptr ? t.depthTarget->width : 0,
                           t.depthTarget != nullptr ? t.depthTarget->height : 0);
            }
            if (t.colorTarget != nullptr && t.colorTarget->resize(worker, t.targetWidth, t.targetHeight)) {
                sizing.resizedTargets.insert(t.colorTarget);
                // Resizing loses the contents, so no rows count as loaded any more and they have
                // to be loaded again. The depth target below is treated the same way.
                t.colorFb->loadedHeight = 0;
                if (logActive) {
                    fbLogPrint("[hires %llu] pair %u   color target RESIZED to %ux%u", id, n, t.colorTarget->width,
                               t.colorTarget->height);
                }
            }
            // A pair without depth still gets a depth attachment of its own size. One dummy,
            // created on first use, serves all such pairs and is kept by the caller between calls.
            if (t.depthFb == nullptr) {
                if (!dummyDepthTarget) {
                    dummyDepthTarget = std::make_unique<RenderTarget>(0, RenderTarget::Depth, targets.multisampling,
                                                                      targets.highPrecision);
                    dummyDepthTarget->setupDepth(worker, t.targetWidth, t.targetHeight);
                }
                if (dummyDepthTarget->resize(worker, t.targetWidth, t.targetHeight)) {
                    sizing.resizedTargets.insert(dummyDepthTarget.get());
                }
                if (t.colorTarget != nullptr) {
                    sizing.depthPairs.emplace_back(t.colorTarget, dummyDepthTarget.get());
                }
            } else if (t.depthTarget != nullptr) {
                if (t.colorTarget != nullptr) {
                    sizing.depthPairs.emplace_back(t.colorTarget, t.depthTarget);
                }
                if (t.depthTarget->resize(worker, t.targetWidth, t.targetHeight)) {
                    sizing.resizedTargets.insert(t.depthTarget);
                    t.depthFb->loadedHeight = 0;
                    if (logActive) {
                        fbLogPrint("[hires %llu] pair %u   DEPTH target RESIZED to %ux%u (its contents are lost)", id, n,
                                   t.depthTarget->width, t.depthTarget->height);
                    }
                }
            }
        }
        const FramebufferPair& pair = context.workload->fbPairs[n];
        // Runs for empty pairs as well, since their start and end operations may still involve
        // targets. It follows the pair's own resizing, so the set of resized targets is up to date
        // for them.
        context.framebuffers->setupOperations(worker, pair.startFbOperations, t.pairScale, targets,
                                              &sizing.resizedTargets);
        context.framebuffers->setupOperations(worker, pair.endFbOperations, t.pairScale, targets,
                                              &sizing.resizedTargets);
    }
    // A colour target can grow after an earlier pair sized its depth. If pair 0 uses colour A with
    // depth D at 480 lines and pair 1 grows A to 960 with another depth, D is still at 480 until
    // this loop matches it to A.
    for (const auto& [color, depth] : sizing.depthPairs) {
        if (depth->resize(worker, color->width, color->height)) {
            sizing.resizedTargets.insert(depth);
            if (logActive) {
                fbLogPrint("[hires %llu] a depth target was RESIZED to match its color target: %ux%u", id, depth->width,
                           depth->height);
            }
        }
    }
    if (framebufferCache != nullptr) {
        // Cached framebuffers refer to the textures that resizing replaced, so they must go before
        // a pair is recorded with them. This waits until both loops are done, when the set is
        // complete.
        for (RenderTarget* target : sizing.resizedTargets) {
            framebufferCache->removeTarget(target);
        }
    }
}

// A negative index means no limit. Index 2 renders pairs 0 to 2, or fewer when the workload has
// fewer.
uint32_t renderedPairCount(const DebugLimits& limits, uint32_t fbPairCount) {
    if (limits.viewFramebufferIndex < 0) {
        return fbPairCount;
    }
    return std::min(uint32_t(limits.viewFramebufferIndex) + 1, fbPairCount);
}

// Index 9 allows 10 draw calls. The result may exceed the total, which is harmless because
// pairDrawCallLimit also caps by the pair's own count.
uint32_t frameDrawCallLimit(const DebugLimits& limits, uint32_t totalDrawCalls) {
    return limits.viewDrawCallIndex < 0 ? totalDrawCalls : uint32_t(limits.viewDrawCallIndex) + 1;
}

// With a frame limit of 10 and two pairs of 6 calls, the first draws 6 and the second 4; a third
// would get 0. Testing drawn first keeps the unsigned subtraction from wrapping.
uint32_t pairDrawCallLimit(uint32_t pairDrawCalls, uint32_t frameLimit, uint32_t drawn) {
    return drawn >= frameLimit ? 0 : std::min(pairDrawCalls, frameLimit - drawn);
}

} // namespace Prism
