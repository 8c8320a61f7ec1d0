/*
 * Moves images between console memory and GPU textures through two lists: RAM slots, which hold
 * the raw bytes on the GPU, and readback slots, which bring bytes back to the CPU. An upload
 * appends a RAM slot, decodes it into a pool texture and can count what differs from the slot
 * before it. A download encodes a render target into the newest RAM slot and records a copy of
 * those rows to a readback slot. Once the GPU has run that list, readDownloadedRows takes the
 * readback slots in download order. resetSlots then starts a new round, keeping the newest RAM
 * slot as the next one's base.
 */
#include <algorithm>
#include <cstring>
#include <utility>

#include "prism/frame/queue_worker.h"
#include "prism/framebuffers/framebuffer.h"
#include "prism/framebuffers/render_target.h"
#include "prism/framebuffers/texture_pool.h"
#include "shaders/library_constants.h"
#include "shaders/shader_library.h"

namespace Prism {
namespace {

namespace Stage = rhi::RenderBarrierStage;
namespace Access = rhi::RenderBufferAccess;
using Layout = rhi::RenderTextureLayout;

// Only records into the open command list, so the place of the call among the copies and
// dispatches is what orders GPU access to the buffer.
void bufferBarrier(QueueWorker* worker, uint32_t stages, rhi::RenderBuffer* buffer, uint32_t access) {
    worker->commandList->barriers(stages, rhi::RenderBufferBarrier::Access(buffer, access));
}

void bufferBarriers(QueueWorker* worker, uint32_t stages, rhi::RenderBufferBarrier first, rhi::RenderBufferBarrier second) {
    const rhi::RenderBufferBarrier barriers[] = {first, second};
    worker->commandList->barriers(stages, barriers, 2, nullptr, 0);
}

// The view of a slot's buffer for `siz`, rebuilt when it was made for another.
const rhi::RenderBufferFormattedView* viewFor(FramebufferStorage::SlotView& view, rhi::RenderBuffer* buffer, uint32_t siz) {
    // A view is kept while siz stays the same, so repeated images of one pixel size create nothing
    // new. A change of siz destroys the old view, so callers must bind the returned pointer again
    // each time.
    if (!view.view || view.siz != siz) {
        view.view.reset();
        view.view = buffer->createBufferFormattedView(FramebufferStorage::slotViewFormat(siz));
        view.siz = siz;
    }
    return view.view.get();
}

// Rounds up, so a partial group of eight still runs: 320 gives 40, 321 gives 41, and 0 gives 0.
uint32_t groups(uint32_t size) { return (size + 7) / 8; }

// The first pair is an offset whose column is fixed at 0, and rows is a count rather than an end
// row. A download of rows 10 to 20 therefore passes rowStart 10 and rows 10.
FbCommonCB commonConstants(uint32_t rowStart, uint32_t width, uint32_t rows, uint32_t fmt, uint32_t siz,
                           uint32_t ditherPattern, uint32_t ditherRandomSeed, const ShaderLibrary* library) {
    return {{0, rowStart}, {width, rows}, fmt, siz, ditherPattern, ditherRandomSeed, library->usesHDR ? 1u : 0u};
}

} // namespace

// Depth (fmt 5) is decided first, and there multisampling outranks the width. The RGBA16 programs
// need siz 2, fmt 0 and a ditherPattern other than 2; other colour images take Color whatever
// their width. For single-sampled depth, width 320 gives DepthWide, 322 gives DepthPairs and 321
// gives Depth.
FramebufferStorage::DownloadProgram FramebufferStorage::downloadProgram(uint32_t fmt, uint32_t siz, uint32_t ditherPattern,
                                                                      bool multisampled, uint32_t width) {
    // Rows of an even width start on a 32-bit word: two pixels an invocation;
    // of a width that divides by 8, eight (four words), none past the row's
    // end: the software device pays for each invocation.
    const bool even = width % 2 == 0, wide = width % 8 == 0;
    if (fmt == 5) {
        if (multisampled) return DownloadProgram::DepthMultisampled;
        return wide ? DownloadProgram::DepthWide : even ? DownloadProgram::DepthPairs : DownloadProgram::Depth;
    }
    if (siz == 2 && fmt == 0 && ditherPattern != 2) {
        return wide ? DownloadProgram::ColorRGBA16Wide : even ? DownloadProgram::ColorRGBA16Pairs : DownloadProgram::ColorRGBA16;
    }
    return DownloadProgram::Color;
}

// Must stay in step with downloadProgram. The result divides the width in the dispatch, and a
// value above 1 selects the 32-bit word view. A packed program missing here would fall to the
// default of 1 and get a view of the wrong element size.
uint32_t FramebufferStorage::pixelsPerInvocation(DownloadProgram program) {
    switch (program) {
    case DownloadProgram::ColorRGBA16Pairs:
    case DownloadProgram::DepthPairs: return 2;
    case DownloadProgram::ColorRGBA16Wide:
    case DownloadProgram::DepthWide: return 8;
    default: return 1;
    }
}

// siz 0 shares the byte view with siz 1, as a typed view has no element of half a byte. Passing 3
// is also how downloadTarget gets its word view.
rhi::RenderFormat FramebufferStorage::slotViewFormat(uint32_t siz) {
    if (siz == 2) return rhi::RenderFormat::R16_UINT;
    if (siz == 3) return rhi::RenderFormat::R32_UINT;
    return rhi::RenderFormat::R8_UINT;
}

// Drops the descriptor set and the views before the buffer they refer to. The old contents are not
// carried over, so a caller that needs them must keep the old slot and copy. The upload buffer
// goes too, because it was sized for the old capacity and is made again on demand.
void FramebufferStorage::resizeSlot(rhi::RenderDevice* device, RamSlot& slot, uint32_t bytes) {
    slot.descriptorSet.reset();
    slot.readView = {};
    slot.compareView = {};
    slot.writeView = {};
    slot.wordView = {};
    slot.uploadBuffer.reset();
    slot.buffer = device->createBuffer(rhi::RenderBufferDesc::DefaultBuffer(
        bytes, rhi::RenderBufferFlag::STORAGE | rhi::RenderBufferFlag::FORMATTED | rhi::RenderBufferFlag::UNORDERED_ACCESS));
    slot.capacity = bytes;
}

// Returns how much changed: the GPU's count when a comparison ran, or width * rowCount when there
// was nothing to compare, so that the whole image counts as new. An empty image returns 0 and
// takes no slot. The comparing path submits the command list and waits for it, so state the caller
// had bound on the list must be set again afterwards; the other path leaves its work recorded in
// the open list.
uint32_t FramebufferStorage::uploadRAM(QueueWorker* worker, PoolTexture* entry, uint32_t width, uint32_t rowCount,
                                       uint32_t siz, uint32_t fmt, const uint8_t* bytes, bool noCompare,
                                       const ShaderLibrary* library) {
    const uint32_t n = imageBytes(width, rowCount, siz);
    if (n == 0) return 0;
    rhi::RenderDevice* device = worker->device;
    rhi::RenderCommandList* list = worker->commandList.get();
    // One 4-byte counter serves every upload of this storage. That works because a comparing
    // upload clears it, then waits for its own result before returning.
    if (!diffCounter) {
        diffCounter = device->createBuffer(
            rhi::RenderBufferDesc::DefaultBuffer(4, rhi::RenderBufferFlag::STORAGE | rhi::RenderBufferFlag::UNORDERED_ACCESS));
        diffCounterReadback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(4));
        counterDescriptorSet = std::make_unique<FramebufferStorageDescriptorSetA>(device);
        counterDescriptorSet->get()->setBuffer(counterDescriptorSet->gOutputCount, diffCounter.get(), ~0ull, 4);
    }

    const uint32_t index = ramSlotCount;
    // Growing the list can move its elements, so references to slots are taken only after this
    // line.
    if (ramSlots.size() < index + 1) ramSlots.resize(index + 1);
    // An earlier slot that never held an image (an empty download) has nothing to compare with.
    const bool compare = !noCompare && index > 0 && ramSlots[index - 1].buffer;
    ramSlotCount = index + 1;
    RamSlot& slot = ramSlots[index];
    // A slot left from an earlier round is reused when it is large enough, so capacity may exceed
    // n. Buffers and bindings use capacity, while the copies below move only n bytes.
    if (slot.capacity < n) resizeSlot(device, slot, n);
    if (!slot.uploadBuffer) slot.uploadBuffer = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(slot.capacity));
    const rhi::RenderBufferFormattedView* readView = viewFor(slot.readView, slot.buffer.get(), siz);
    if (!slot.descriptorSet) slot.descriptorSet = std::make_unique<FramebufferStorageDescriptorSetB>(device);
    rhi::RenderDescriptorSet* set = slot.descriptorSet->get();
    set->setBuffer(slot.descriptorSet->gNewInput, slot.buffer.get(), slot.capacity, 0, readView);
    set->setBuffer(slot.descriptorSet->gOutputCount, diffCounter.get(), ~0ull, 4);
    if (compare) {
        RamSlot& previous = ramSlots[index - 1];
        // The earlier slot's read view is borrowed when its siz matches. Otherwise a separate
        // compare view is made, because rebuilding readView here would destroy a view that the
        // earlier slot's own descriptor set may still refer to.
        const rhi::RenderBufferFormattedView* previousView =
            previous.readView.view && previous.readView.siz == siz ? previous.readView.view.get()
                                                                   : viewFor(previous.compareView, previous.buffer.get(), siz);
        set->setBuffer(slot.descriptorSet->gCurInput, previous.buffer.get(), previous.capacity, 0, previousView);
    }

    // The CPU writes the staging bytes now, but the GPU copies them when the list executes. They
    // must stay unchanged until then, which is why each slot has its own upload buffer.
    std::memcpy(slot.uploadBuffer->map(), bytes, n);
    slot.uploadBuffer->unmap();

    // The counter still holds the last comparison's total, so it is zeroed on the GPU first. The
    // barrier after the dispatch makes the clear finish before the decoding program counts into
    // it.
    if (compare) {
        bufferBarrier(worker, Stage::COMPUTE, diffCounter.get(), Access::WRITE);
        list->setPipeline(library->changeCountClear.pipeline.get());
        list->setComputePipelineLayout(library->changeCountClear.pipelineLayout.get());
        list->setComputeDescriptorSet(counterDescriptorSet->get(), 0);
        list->dispatch(1, 1, 1);
        bufferBarrier(worker, Stage::COMPUTE, diffCounter.get(), Access::WRITE);
    }
    bufferBarrier(worker, Stage::COPY, slot.buffer.get(), Access::WRITE);
    list->copyBufferRegion(slot.buffer.get(), slot.uploadBuffer.get(), n);
    bufferBarrier(worker, Stage::COMPUTE, slot.buffer.get(), Access::READ);

    const FbCommonCB constants = commonConstants(0, width, rowCount, fmt, siz, 0, 0, library);
    bufferBarrier(worker, Stage::COMPUTE, diffCounter.get(), Access::WRITE);
    const rhi::RenderTextureBarrier toWrite[] = {{entry->texture.get(), Layout::GENERAL},
                                                 {entry->booleanTexture.get(), Layout::GENERAL}};
    // Both textures must be writable before the dispatch; the matching barrier after it makes the
    // results visible to later stages and returns the textures to the sampled layout.
    list->barriers(Stage::COMPUTE, nullptr, 0, toWrite, 2);
    // The choice must follow the same flag as the binding above: gCurInput is set for this upload
    // only when compare is true.
    const LibraryPipeline& decode = compare ? library->ramToChangesCompare : library->ramToChanges;
    list->setPipeline(decode.pipeline.get());
    list->setComputePipelineLayout(decode.pipelineLayout.get());
    list->setComputeDescriptorSet(set, 0);
    list->setComputeDescriptorSet(entry->textureSet->get(), 1);
    list->setComputePushConstants(0, &constants);
    list->dispatch(groups(width), groups(rowCount), 1);
    const rhi::RenderTextureBarrier toRead[] = {{entry->texture.get(), Layout::SHADER_READ},
                                                {entry->booleanTexture.get(), Layout::SHADER_READ}};
    list->barriers(Stage::ALL, nullptr, 0, toRead, 2);
    if (!compare) return width * rowCount;

    // The count exists only after the GPU has run, so the list is closed, executed and waited on
    // before the readback buffer is mapped. It is opened again straight away because callers
    // expect to go on recording.
    bufferBarriers(worker, Stage::COPY, {diffCounter.get(), Access::READ}, {diffCounterReadback.get(), Access::WRITE});
    list->copyBuffer(diffCounterReadback.get(), diffCounter.get());
    list->end();
    worker->execute();
    worker->wait();
    list->begin();
    uint32_t count = 0;
    std::memcpy(&count, diffCounterReadback->map(), 4);
    diffCounterReadback->unmap();
    return count;
}

// Encodes rows rowStart to rowEnd, end excluded, into the newest RAM slot at their place in the
// full image, then copies just those rows to a readback slot. It only records commands, so the
// list must be executed and finished before readDownloadedRows maps the result.
void FramebufferStorage::downloadTarget(QueueWorker* worker, RenderTarget* target, uint32_t width, uint32_t rowStart,
                                        uint32_t rowEnd, uint32_t siz, uint32_t fmt, uint32_t ditherPattern,
                                        uint32_t ditherRandomSeed, const ShaderLibrary* library) {
    rhi::RenderDevice* device = worker->device;
    rhi::RenderCommandList* list = worker->commandList.get();
    // From here on ramSlotCount is at least 1, which the indexing with ramSlotCount - 1 below
    // depends on; resetSlots does not lower it to 0.
    if (ramSlots.empty()) {
        ramSlots.resize(1);
        ramSlotCount = 1;
    }
    if (readbackSlots.size() < readbackSlotCount + 1) readbackSlots.resize(readbackSlotCount + 1);
    ReadbackSlot& readback = readbackSlots[readbackSlotCount++];
    // Sized from row 0, since rows keep their absolute offsets in the slot. At 320 pixels of 2
    // bytes, rows 10 to 20 need 12800 bytes of room, although only 6400 are downloaded.
    const uint32_t n = imageBytes(width, rowEnd, siz);
    const uint32_t downloadBytes = rowEnd > rowStart ? imageBytes(width, rowEnd - rowStart, siz) : 0;
    // An empty region still takes its readback slot, so reads stay in order.
    if (downloadBytes == 0) return;

    // Resolving comes first, because the descriptor set and the encoding program read the resolved
    // texture. The set is kept on the target for later downloads.
    target->resolveTarget(worker, library);
    if (!target->ramWriteDescriptorSet) {
        target->ramWriteDescriptorSet = std::make_unique<FramebufferStorageDescriptorSetD>(device);
        target->ramWriteDescriptorSet->get()->setTexture(target->ramWriteDescriptorSet->gInput, target->getResolvedTexture(),
                                                         Layout::SHADER_READ, target->getResolvedTextureView());
    }
    const FbCommonCB constants =
        commonConstants(rowStart, width, rowEnd - rowStart, fmt, siz, ditherPattern, ditherRandomSeed, library);
    const bool multisampled = target->multisampling.sampleCount > 1;
    const DownloadProgram program = downloadProgram(fmt, siz, ditherPattern, multisampled, width);
    const LibraryPipeline& encode = [&]() -> const LibraryPipeline& {
        switch (program) {
        case DownloadProgram::ColorRGBA16Wide: return library->colorToRamRGBA16Wide;
        case DownloadProgram::ColorRGBA16Pairs: return library->colorToRamRGBA16Pairs;
        case DownloadProgram::ColorRGBA16: return library->colorToRamRGBA16;
        case DownloadProgram::DepthWide: return library->depthToRamWide;
        case DownloadProgram::DepthPairs: return library->depthToRamPairs;
        case DownloadProgram::DepthMultisampled: return library->depthToRamMS;
        case DownloadProgram::Depth: return library->depthToRam;
        default: return library->colorToRam;
        }
    }();
    const uint32_t perInvocation = pixelsPerInvocation(program);
    const bool pairs = perInvocation > 1; // stored as 32-bit words

    // A slot too small for the rows is followed by a larger one that starts
    // with its bytes, so that rows outside the download keep them. A new
    // slot's other bytes (all of them without a slot before) are zero, as
    // the comparing upload reads bytes past a slot's end: a later upload
    // counts its changes against defined bytes, never the heap's.
    RamSlot* old = nullptr;
    bool fresh = false;
    if (ramSlots[ramSlotCount - 1].capacity < n) {
        if (ramSlots[ramSlotCount - 1].buffer) {
            if (ramSlots.size() < ramSlotCount + 1) ramSlots.resize(ramSlotCount + 1);
            // Taken after the resize, which could otherwise leave this pointer dangling.
            old = &ramSlots[ramSlotCount - 1];
            ramSlotCount++;
        }
        // This is the next slot if the current one had a buffer, else the current slot itself. The
        // new buffer is exactly n bytes, replacing whatever an earlier round left in that slot.
        resizeSlot(device, ramSlots[ramSlotCount - 1], n);
        fresh = true;
    }
    RamSlot& slot = ramSlots[ramSlotCount - 1];
    // Packed programs write whole 32-bit words and so need a word view whatever siz is. It has its
    // own cache, so switching between packed and plain programs does not rebuild either view.
    const rhi::RenderBufferFormattedView* writeView =
        pairs ? viewFor(slot.wordView, slot.buffer.get(), 3) : viewFor(slot.writeView, slot.buffer.get(), siz);
    if (readback.capacity < n) {
        readback.buffer = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(n));
        readback.capacity = n;
    }
    // The output binding belongs to the readback slot rather than the RAM slot, so several
    // downloads recorded into one RAM slot each keep their own set.
    if (!readback.descriptorSet) readback.descriptorSet = std::make_unique<FramebufferStorageDescriptorSetC>(device);
    readback.descriptorSet->get()->setBuffer(readback.descriptorSet->gOutput, slot.buffer.get(), n, 0, writeView);

    if (fresh) {
        slot.uploadBuffer = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(slot.capacity));
        std::memset(slot.uploadBuffer->map(), 0, slot.capacity);
        slot.uploadBuffer->unmap();
        bufferBarrier(worker, Stage::COPY, slot.buffer.get(), Access::WRITE);
        list->copyBufferRegion(slot.buffer.get(), slot.uploadBuffer.get(), slot.capacity);
    }
    // Runs after the zero fill so that the old bytes land on top of it. The old slot is smaller
    // than n by the test above, so its full capacity fits, and the barrier orders the two writes
    // to the new buffer.
    if (old != nullptr) {
        bufferBarriers(worker, Stage::COPY, {old->buffer.get(), Access::READ}, {slot.buffer.get(), Access::WRITE});
        list->copyBufferRegion(slot.buffer.get(), old->buffer.get(), old->capacity);
    }
    bufferBarrier(worker, Stage::COMPUTE, slot.buffer.get(), Access::WRITE);
    list->barriers(Stage::COMPUTE, rhi::RenderTextureBarrier::Layout(target->getResolvedTexture(), Layout::SHADER_READ));
    list->setPipeline(encode.pipeline.get());
    list->setComputePipelineLayout(encode.pipelineLayout.get());
    list->setComputePushConstants(0, &constants);
    list->setComputeDescriptorSet(readback.descriptorSet->get(), 0);
    list->setComputeDescriptorSet(target->ramWriteDescriptorSet->get(), 1);
    // The division is exact, because a packed program is chosen only for widths it divides. Width
    // 320 with eight pixels an invocation gives 40 invocations, or 5 groups across.
    list->dispatch(groups(width / perInvocation), groups(rowEnd - rowStart), 1);
    bufferBarriers(worker, Stage::COPY, {slot.buffer.get(), Access::READ}, {readback.buffer.get(), Access::WRITE});
    const uint32_t offset = imageBytes(width, rowStart, siz);
    // Source and destination use the same offset, so readDownloadedRows can find a row from its
    // number alone.
    list->copyBufferRegion(readback.buffer->at(offset), slot.buffer->at(offset), downloadBytes);
}

// Must be called once per download and in the same order, with the same width and siz, since slots
// are matched by position only. address is where rowStart begins in console memory, and left and
// right limit the columns written.
void FramebufferStorage::readDownloadedRows(uint32_t rowStart, uint32_t rowEnd, uint32_t width, uint32_t siz,
                                            const ConsoleMemory& memory, uint32_t address, uint32_t left, uint32_t right) {
    // A read without a download of its own has nothing to copy.
    if (readbackReadIndex >= readbackSlotCount) return;
    // The index moves on even if the checks below reject the read, so the next read still meets
    // its own download.
    ReadbackSlot& readback = readbackSlots[readbackReadIndex++];
    const uint32_t offset = imageBytes(width, rowStart, siz);
    const uint32_t length = rowEnd > rowStart ? imageBytes(width, rowEnd - rowStart, siz) : 0;
    // The sum is made in 64 bits so that a large offset cannot wrap and pass the capacity test.
    if (length == 0 || !readback.buffer || uint64_t(offset) + length > readback.capacity) return;
    // The columns as bytes; a 4-bit pixel's byte partner comes along.
    const uint32_t rowBytes = imageBytes(width, 1, siz);
    right = std::min(right, width);
    // The start rounds down and the end rounds up to whole bytes. With siz 0, columns 3 to 6 give
    // bytes 1 to 3, which hold pixels 2 to 5; with siz 2, columns 10 to 20 give bytes 20 to 40.
    const uint32_t from = (left << siz) / 2, to = std::min(rowBytes, ((right << siz) + 1) / 2);
    if (from >= to) return;
    const rhi::RenderRange range{offset, uint64_t(offset) + length};
    const auto* mapped = static_cast<const uint8_t*>(readback.buffer->map(0, &range));
    // Full rows lie next to each other and go out in one write. Otherwise each row is written
    // alone, leaving the bytes outside the columns in console memory untouched.
    if (from == 0 && to == rowBytes) {
        memory.write(address, mapped + offset, length);
    } else {
        for (uint32_t row = offset; row < offset + length; row += rowBytes, address += rowBytes) {
            memory.write(address + from, mapped + row + from, to - from);
        }
    }
    readback.buffer->unmap(0, nullptr);
}

// Call once the round's reads are done, as unread downloads are forgotten. The newest image moves
// to the front and stays in use, so the next upload compares with it. Slots A, B, C become C, B, A
// with a count of 1; B and A keep their buffers for reuse.
void FramebufferStorage::resetSlots() {
    if (ramSlotCount >= 2) {
        std::swap(ramSlots[0], ramSlots[ramSlotCount - 1]);
        ramSlotCount = 1;
    }
    readbackSlotCount = 0;
    readbackReadIndex = 0;
}

} // namespace Prism
