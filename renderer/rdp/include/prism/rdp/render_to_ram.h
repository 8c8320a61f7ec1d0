#pragma once
// Render to RAM: the State draws a submitted workload's framebuffer pairs
// itself, batch by batch, and writes the rendered pixels back into console
// memory, so that what the game reads back is what was drawn. A batch ends
// before every pair that needs the earlier pairs in memory (a format change,
// or "Copy with GPU" off) and at the end of the workload.
#include <cstdint>
#include <vector>

#include "prism/fixed_rect.h"
#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/framebuffers/render_target.h"

namespace Prism {

struct BufferUploader;
struct Framebuffer;
struct FramebufferPair;
struct PairLayoutParams;
struct State;
struct Workload;

// The rows [top, end) of one framebuffer that a pair of a batch writes back
// into console memory, at `width` pixels a row of `siz`, and of each row the
// columns [left, right) the pair drew.
struct RamDownload {
    const Framebuffer* framebuffer = nullptr;
    uint32_t width = 0;
    uint32_t siz = 0;
    uint32_t top = 0;
    uint32_t end = 0;
    uint32_t left = 0;
    uint32_t right = 0;
};

// Trims from each download the rows at its top or bottom that a later
// download of the same batch writes again: the batch's reads into console
// memory run in order after its one wait, so those bytes of the earlier
// one would be overwritten before anything reads them. Only a later
// download of the same framebuffer at the same width and pixel size, whose
// columns span the earlier one's, covers the same bytes. A download left
// empty keeps its place (and its readback slot). Returns the rows trimmed.
uint32_t trimOverwrittenRows(std::vector<RamDownload>& downloads);

struct RenderToRamPass {
    // `firstTile`: the first draw-call tile not yet on the GPU.
    RenderToRamPass(State& state, Workload& workload, uint32_t firstTile, float widePauseFactor);

    // Fills the members below for pair `pairIndex`; false when the pair drew
    // nothing (it is neither drawn nor written back).
    bool preparePair(uint32_t pairIndex);
    // What the framebuffer renderer lays the pair last prepared out with: its
    // own size as target, at the console's aspect.
    PairLayoutParams pairLayout() const;
    // Gives every pair its targets, grown to cover its framebuffers, and
    // starts the first batch.
    void prepareTargets();
    // With `resizeDepth`, grows every depth target to its colour target;
    // then drops the GPU framebuffers of every recreated target.
    void syncDepthTargets(bool resizeDepth);
    // Renders the pairs from `renderedPairCount` up to `endPair` (exclusive),
    // waits for the GPU and copies their rows into console memory.
    void renderPairs(uint32_t endPair);
    // Starts the next batch's command list.
    void beginBatch();

    State& state;
    Workload& workload;
    uint32_t renderedPairCount = 0;
    float widePauseFactor = 0.0f;
    uint32_t firstPendingTile = 0;
    uint32_t endPendingTile = 0;
    bool sharedUploadsQueued = false;
    int32_t passIndex = 0; // the pair entry recorded next in this batch
    uint32_t batchCount = 0; // batches rendered
    // The dither noise seed of the next download. It counts the frame's own
    // downloads, so the same frame writes the same bytes whatever the
    // renderer drew before (a loaded save state goes on as the run that saved it).
    uint32_t downloadSequence = 0;

    // Of the pair last prepared.
    Framebuffer* colorFramebuffer = nullptr;
    Framebuffer* depthFramebuffer = nullptr;
    uint32_t height = 0;
    uint32_t colorWidth = 0;
    uint32_t colorTop = 0;
    uint32_t colorBottom = 0;
    uint32_t depthWidth = 0;
    uint32_t depthTop = 0;
    uint32_t depthBottom = 0;
    // The columns of the drawn rectangles, within the widths: the console
    // writes nothing outside them, and the target's other texels are not
    // console memory's to take.
    uint32_t colorLeft = 0, colorRight = 0;
    uint32_t depthLeft = 0, depthRight = 0;

private:
    struct Targets {
        RenderTarget* color = nullptr;
        RenderTarget* depth = nullptr; // null: none
        RenderFramebufferKey key;
    };
    // The targets of the prepared pair.
    Targets lookUpTargets();
    void recordPair(uint32_t pairIndex);
    // The prepared pair's colour target gets what the depth target last drew
    // into its framebuffer, unless the pair's first draw fills over it; false
    // when there is no such target.
    bool copyColorLastWrite(Framebuffer& color, RenderTarget& target);
    void uploadPendingTiles(std::vector<BufferUploader*>& uploaders);

    // Of the batch being recorded, indexed by pair: the rows each pair's
    // colour and depth downloads write back, once trimmed.
    void planDownloads(uint32_t firstPair, uint32_t endPair);
    struct PairDownloads {
        RamDownload color, depth;
        bool hasDepth = false;
        bool colorTrimmed = false, depthTrimmed = false;
    };
    std::vector<PairDownloads> downloads;
    uint32_t downloadsFirstPair = 0;

    RenderTargetSet recreated;
    std::vector<std::pair<RenderTarget*, RenderTarget*>> targetPairs; // colour, depth or dummy
};

} // namespace Prism
