// Closing a framebuffer pair, and the upload of framebuffers the game's CPU
// code changed after a frame was rendered into console memory.
#include <algorithm>

#include "prism/fb_log.h"
#include "prism/frame/queue_worker.h"
#include "prism/rdp/state.h"

namespace Prism {
namespace {

using ull = unsigned long long;

// Must run before movePendingFramebufferOperations empties the pending list, since it prints that
// list and its size.
void logPairOpening(uint64_t id, uint32_t index, const FramebufferPair& pair,
                    const std::vector<FramebufferOperation>& pending) {
    fbLogPrint("[hle %llu] pair %d submit reason %d color 0x%08X w %u siz %u fmt %u depth 0x%08X depthRead %d "
               "depthWrite %d fillRectOnly %d projections %u calls %u",
               ull(id), int(index), int(pair.flushReason), pair.colorAddress, unsigned(pair.colorWidth),
               unsigned(pair.colorSiz), unsigned(pair.colorFmt), pair.depthAddress, int(pair.depthRead),
               int(pair.depthWrite), int(pair.fillRectOnly), pair.projectionCount, pair.drawCallCount);
    const FixedRect& c = pair.drawColorRect;
    const FixedRect& d = pair.drawDepthRect;
    const FixedRect& s = pair.scissorRect;
    fbLogPrint("[hle %llu] pair %d drawColorRect (%d,%d)-(%d,%d) drawDepthRect (%d,%d)-(%d,%d) scissorRect "
               "(%d,%d)-(%d,%d) pendingFbOps %zu",
               ull(id), int(index), c.ulx, c.uly, c.lrx, c.lry, d.ulx, d.uly, d.lrx, d.lry, s.ulx, s.uly, s.lrx, s.lry,
               pending.size());
    for (const FramebufferOperation& op : pending) {
        if (op.type == FramebufferOperation::CreateTileCopy) {
            const TileCopyKey& key = op.createTileCopy.key;
            fbLogPrint("[hle %llu] pair %d   op tileCopy id %llu from 0x%08X tile (%u,%u)-(%u,%u) lineWidth %u siz %u "
                       "fmt %u",
                       ull(id), int(index), ull(op.createTileCopy.id), op.createTileCopy.address, key.left, key.top,
                       key.right, key.bottom, key.lineWidth, unsigned(key.siz), unsigned(key.fmt));
        } else {
            fbLogPrint("[hle %llu] pair %d   op type %d", ull(id), int(index), int(op.type));
        }
    }
}

// Whether the framebuffer no longer holds what its target was made from.
bool formatChanged(const Framebuffer& fb) { return fb.widthChanged || fb.sizChanged || fb.rdramChanged; }

// The pair's width, cut at the drawn rectangle's right edge for a pair that
// drew at most one row: only those bytes of the row were written.
uint32_t writeWidth(const FramebufferPair& pair, const FixedRect& drawn, uint32_t height) {
    uint32_t width = pair.colorWidth;
    // With width 320 and a right edge of 100, a one-row pair gives 100 and a taller one gives 320.
    // A negative edge becomes 0 before the unsigned cast, which would otherwise turn it into a
    // huge width.
    if (height <= 1) width = std::min(width, uint32_t(std::max(drawn.right(true), 0)));
    return width;
}

// Records that the pair wrote `width` pixels of each of the framebuffer's
// rows, and tells the manager which console bytes changed.
void recordRAMWrite(FramebufferManager& manager, Framebuffer& fb, uint32_t width, uint64_t writeId, uint8_t fmt,
                    int32_t writeType) {
    // The byte count covers the framebuffer's whole height, not just the rows this pair drew.
    const uint32_t bytes = fb.height * fb.imageRowBytes(width);
    // RAMBytes only grows here, so a narrow write after a full one does not shrink the known
    // extent.
    fb.RAMBytes = std::max(fb.RAMBytes, bytes);
    // Bytes the pair wrote no longer count as changed by the CPU. Subtracting the smaller value
    // stops the unsigned counter at zero.
    fb.cpuChangedBytes -= std::min(fb.cpuChangedBytes, bytes);
    fb.writeTimestamp = writeId;
    fb.fmt = fmt;
    fb.lastWriteType = writeType;
    manager.changeRAM(fb, fb.addressStart, fb.addressStart + bytes);
}

} // namespace

// Hands the waiting operations and discard indices to the pair. They are appended, so entries the
// pair already has are kept, and the lists are then cleared so that no later pair receives them
// again.
void State::movePendingFramebufferOperations(FramebufferPair& pair) {
    pair.startFbOperations.insert(pair.startFbOperations.end(), pendingFramebufferOperations.begin(),
                                  pendingFramebufferOperations.end());
    pair.fbDiscards.insert(pair.fbDiscards.end(), pendingOperationIndices.begin(), pendingOperationIndices.end());
    pendingFramebufferOperations.clear();
    pendingOperationIndices.clear();
}

// Closes the newest pair. The draw call is flushed first so that its triangles still land in this
// pair and count in its rectangles and totals.
void State::submitFramebufferPair(uint32_t reason) {
    flushDrawCall();
    Workload& w = workload();
    // Nothing is left to close when the newest pair was already submitted, so a repeated call
    // stops here and the earlier flush reason stands.
    if (w.fbPairCount <= w.fbPairsSubmitted) return;
    const uint32_t index = w.fbPairCount - 1;
    FramebufferPair& pair = w.fbPairs[index];
    pair.flushReason = reason;

    fbLogSetFrame(w.id, "hle");
    const bool logging = fbLogActive();
    if (logging) logPairOpening(w.id, index, pair, pendingFramebufferOperations);
    movePendingFramebufferOperations(pair);

    // A pair that drew no colour looks up no framebuffers and records no memory writes, but it
    // still takes the pending operations and counts as submitted.
    if (!pair.drawColorRect.isEmpty()) {
        // The height runs from the top of the image to the bottom edge of the drawing, not from
        // the top of the rectangle: drawing rows 10 to 20 needs a framebuffer of 20 rows.
        const uint32_t height = uint32_t(std::max(pair.drawColorRect.bottom(true), 0));
        Framebuffer& color = framebufferManager.get(pair.colorAddress, pair.colorSiz, pair.colorWidth, height);
        // The flags must be read before clearModifiedFlags below, or the change would be lost to
        // this pair. The depth framebuffer follows the same order.
        pair.colorFormatChanged = formatChanged(color);
        if (logging) {
            fbLogPrint("[hle %llu] pair %d colorFb 0x%08X w %u h %u widthChanged %d sizChanged %d rdramChanged %d -> "
                       "formatChanged %d",
                       ull(w.id), int(index), color.addressStart, color.width, color.height, int(color.widthChanged),
                       int(color.sizChanged), int(color.rdramChanged), int(pair.colorFormatChanged));
        }
        color.clearModifiedFlags();
        const auto& counters = pair.ditherCounters;
        color.accumulateCounters(int32_t(counters[0]), int32_t(counters[1]), int32_t(counters[2]), int32_t(counters[3]));

        // Stays null when the pair neither reads nor writes depth, which the write recording below
        // checks for.
        Framebuffer* depth = nullptr;
        uint32_t depthWidth = 0;
        if (pair.depthRead || pair.depthWrite) {
            // A null depth rectangle leaves the width at 0, so no depth write is recorded later.
            // The colour height is passed on because it also sizes the depth framebuffer.
            if (!pair.drawDepthRect.isNull()) depthWidth = writeWidth(pair, pair.drawDepthRect, height);
            depth = &framebufferManager.get(pair.depthAddress, 2, pair.colorWidth, height);
            pair.depthFormatChanged = formatChanged(*depth);
            if (logging) {
                fbLogPrint("[hle %llu] pair %d depthFb 0x%08X w %u h %u widthChanged %d sizChanged %d rdramChanged %d "
                           "-> formatChanged %d depthWriteWidth %u",
                           ull(w.id), int(index), depth->addressStart, depth->width, depth->height,
                           int(depth->widthChanged), int(depth->sizChanged), int(depth->rdramChanged),
                           int(pair.depthFormatChanged), depthWidth);
            }
            depth->clearModifiedFlags();
            // If the pair just before this one did nothing but fill a 16-bit image at the address
            // now used for depth, that fill was a depth clear. This only becomes known here, so
            // the earlier pair is flagged after the fact.
            if (index > 0) {
                FramebufferPair& previous = w.fbPairs[index - 1];
                if (previous.fillRectOnly && previous.colorSiz == 2 && previous.colorAddress == pair.depthAddress) {
                    previous.flags |= FramebufferPair::FlagDepthClear;
                }
            }
        }
        pair.syncRequired = pair.colorFormatChanged || pair.depthFormatChanged;

        // Colour and depth share one timestamp, so neither counts as written later than the other.
        const uint64_t writeId = framebufferManager.nextWriteTimestamp();
        recordRAMWrite(framebufferManager, color, writeWidth(pair, pair.drawColorRect, height), writeId, pair.colorFmt,
                       Framebuffer::WriteColor);
        // A pair that only tests against depth leaves its console bytes alone, so just a real
        // depth write of nonzero width is recorded.
        if (depth != nullptr && pair.depthWrite && depthWidth > 0) {
            recordRAMWrite(framebufferManager, *depth, depthWidth, writeId, Framebuffer::DepthFormat,
                           Framebuffer::WriteDepth);
        }
        if (pair.syncRequired) {
            // The flags are dropped on all framebuffers, not just this pair's two, so a later pair
            // does not report a format change that was noted before this synchronisation.
            for (auto& [address, fb] : framebufferManager.framebuffers) fb.clearModifiedFlags();
            // The pairs before one that needs synchronisation are rendered
            // to console memory first: texture memory loaded from what they
            // drew no longer counts as drawn in this workload.
            framebufferManager.clearTMEMDrawnFlags();
        }
    }

    if (logging) fbLogPrint("[hle %llu] pair %d syncRequired %d", ull(w.id), int(index), int(pair.syncRequired));
    pair.displayListAddress = lastDisplayListAddress;
    pair.displayListCounter = displayListCounter;
    rdp->colorImageChanged = true;
    rdp->depthImageChanged = true;
    // From here on the check at the top returns early until another pair is added to the workload.
    w.fbPairsSubmitted++;
}

// Compares the framebuffers with console memory and queues uploads for those that differ. It works
// once per request: rdramCheckPending gates the entry and is cleared at the end, even if no upload
// took place.
void State::checkRDRAM() {
    if (!rdramCheckPending) return;
    Workload& w = workload();
    const ConsoleBytes memory{rdram, rdramSize};
    const uint32_t pairIndex = w.currentFramebufferPairIndex();
    framebufferManager.collectChanges(w.rdramChangeSet, memory, pairIndex);
    framebufferManager.findDifferingFramebuffers(memory, differingFramebuffers, true);

    fbLogSetFrame(w.id, "hle");
    if (fbLogActive()) {
        fbLogPrint("[hle %llu] checkRDRAM at pair %u: %zu framebuffers differ", ull(w.id), pairIndex,
                   differingFramebuffers.size());
        for (const Framebuffer* fb : differingFramebuffers) {
            fbLogPrint("[hle %llu]   differs: fb 0x%08X w %u h %u siz %u lastWriteType %d RAMBytes %u", ull(w.id),
                       fb->addressStart, fb->width, fb->height, unsigned(fb->siz), int(fb->lastWriteType),
                       fb->RAMBytes);
        }
    }

    // Without a graphics worker the differences are still collected and logged, but nothing is
    // uploaded or discarded.
    if (!differingFramebuffers.empty() && ext.framebufferGraphicsWorker != nullptr) {
        thread_local std::vector<FramebufferOperation> uploads;
        {
            // The braces limit the lifetime of this object to the upload, so its destructor runs
            // before the operations are queued below.
            QueueWorkerExecution recording(ext.framebufferGraphicsWorker);
            framebufferManager.uploadRAM(ext.framebufferGraphicsWorker, differingFramebuffers.data(),
                                         differingFramebuffers.size(), &w.texturePool, memory, true, uploads,
                                         pendingOperationIndices, ext.shaderLibrary);
        }
        // The uploads wait in the pending list until submitFramebufferPair moves them to the start
        // of the next pair it closes, so they take effect ahead of that pair's drawing.
        pendingFramebufferOperations.insert(pendingFramebufferOperations.end(), uploads.begin(), uploads.end());
        // Framebuffers the CPU mostly redrew are forgotten here now and on
        // the workload side when the next pair carries their addresses.
        framebufferManager.discardFramebuffers(pendingOperationIndices);
    }
    rdramCheckPending = false;
}

} // namespace Prism
