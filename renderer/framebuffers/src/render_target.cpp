/*
 * Allocates colour and depth targets and records the commands that clear them, load rows from RAM,
 * convert between colour and depth, resolve samples and downsample. A RenderTarget builds its
 * framebuffers and descriptor sets on first use and drops them in releaseResources whenever its
 * textures are recreated. Drawing goes to texture; for a multisampled colour target, resolveTarget
 * brings resolvedTexture up to date while dirty is set. A remembered fill can turn a
 * colour-to-depth copy into a depth clear. RenderTargetManager finds targets by hashed key, and
 * RenderFramebufferCache pairs colour and depth targets in framebuffers.
 */
#include "prism/framebuffers/render_target.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <xxhash.h>

#include "prism/frame/queue_worker.h"
#include "prism/framebuffers/target_formats.h"
#include "prism/framebuffers/texture_pool.h"
#include "shaders/library_constants.h"
#include "shaders/shader_library.h"

namespace Prism {
namespace {

constexpr rhi::RenderColor clearColorValue{0.0f, 0.0f, 0.0f, 1.0f};

// Barrier lists built per call, reused by each thread.
std::vector<rhi::RenderTextureBarrier>& scratchBarriers() {
    // Every call on a thread returns this same vector, emptied. A caller must record its barriers
    // before calling anything else that takes the list, such as clearDepthTarget.
    thread_local std::vector<rhi::RenderTextureBarrier> barriers;
    barriers.clear();
    return barriers;
}

std::unique_ptr<rhi::RenderTexture> createTarget(rhi::RenderDevice* device, rhi::RenderTextureDesc desc,
                                                 const rhi::RenderClearValue* clear, const std::string& name) {
    // The clear value is passed by pointer, so it has to live until createTexture returns. The
    // result can be null, which is why the name is set conditionally and the callers test before
    // making a view.
    desc.committed = true;
    desc.optimizedClearValue = clear;
    std::unique_ptr<rhi::RenderTexture> texture = device->createTexture(desc);
    if (texture) texture->setName(name);
    return texture;
}

std::unique_ptr<rhi::RenderFramebuffer> createFramebuffer(QueueWorker* worker, const rhi::RenderTexture* color,
                                                          const rhi::RenderTexture* depth) {
    rhi::RenderFramebufferDesc desc;
    if (color != nullptr) desc.colorAttachments.push_back(color);
    desc.depthAttachment = depth;
    return worker->device->createFramebuffer(desc);
}

// Draws one triangle of three vertices without binding a vertex buffer; viewport and scissor limit
// what it touches. The caller must already have recorded the barriers and set the framebuffer.
void drawFullScreen(QueueWorker* worker, const LibraryPipeline& record, rhi::RenderDescriptorSet* set, const void* constants,
                    const rhi::RenderViewport& viewport, const rhi::RenderRect& scissor) {
    rhi::RenderCommandList* list = worker->commandList.get();
    list->setPipeline(record.pipeline.get());
    list->setGraphicsPipelineLayout(record.pipelineLayout.get());
    if (constants != nullptr) list->setGraphicsPushConstants(0, constants);
    list->setGraphicsDescriptorSet(set, 0);
    list->setViewports(viewport);
    list->setScissors(scissor);
    list->drawInstanced(3, 1, 0, 0);
}

// Turns an origin and size into edges, with right and bottom exclusive: (2, 3, 4, 5) becomes left
// 2, top 3, right 6, bottom 8.
rhi::RenderRect rectOf(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    return {int32_t(x), int32_t(y), int32_t(x + width), int32_t(y + height)};
}

rhi::RenderViewport viewportOf(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    return {float(x), float(y), float(width), float(height), 0.0f, 1.0f};
}

} // namespace

// Predicts the 16-bit word the colour-to-depth copy would derive from a filled colour, and returns
// false when it can't be sure, leaving word untouched. For an 8-bit source with channels 255, 128,
// 0 and alpha 255 (each over 255), the top five bits are 31, 16 and 0 and the coverage bit is 1,
// so the word is 0xF800 | 0x0400 | 1 = 0xFC01.
bool wordOfFilledColor(const float4& value, bool sourceHighPrecision, bool usesHDR, uint16_t& word) {
    // The clear stores each channel as the nearest level; a value near the
    // middle of two levels could go either way on a device, so it is not
    // taken (a console fill's channels lie on levels: n / 255).
    const double levels = sourceHighPrecision ? 65535.0 : 255.0;
    double read[4];
    for (int i = 0; i < 4; i++) {
        // NaN has to be refused here: it passes through the clamp, and the distance test below
        // would let it through because comparisons with NaN are false.
        if (std::isnan(value[i])) return false;
        const double x = std::clamp(double(value[i]), 0.0, 1.0) * levels;
        const double level = std::round(x);
        // A value of 0.5 is refused for an 8-bit source: 0.5 * 255 = 127.5 lies half a level from
        // 128.
        if (std::fabs(x - level) > 1.0 / 64.0) return false;
        read[i] = level / levels; // what the copy's texel read gives
    }
    // encodeRGBA16 without dither, as the copy's shader: channels to 8 bits
    // (round half to even) and their top five bits; the alpha's coverage
    // bit. The 8- and 16-bit levels lie far from a half of the 8-bit or
    // coverage steps, so double arithmetic rounds as the shader's float does.
    uint32_t channels[3];
    for (int i = 0; i < 3; i++) channels[i] = std::min(uint32_t(std::nearbyint(read[i] * 255.0)), 255u) >> 3;
    // Takes bit 2 of the scaled alpha. Alpha 255 has low bits 111 and gives 1; alpha 251 has low
    // bits 011 and gives 0.
    const uint32_t coverage = (uint32_t(std::nearbyint(read[3] * (usesHDR ? 65535.0 : 255.0))) & 7u) >> 2;
    word = uint16_t((channels[0] << 11) | (channels[1] << 6) | (channels[2] << 1) | coverage);
    return true;
}

void recordBarriers(QueueWorker* worker, uint32_t stages, const std::vector<rhi::RenderTextureBarrier>& barriers) {
    worker->commandList->barriers(stages, nullptr, 0, barriers.data(), static_cast<uint32_t>(barriers.size()));
}

// Hashes the raw bytes of the key, so any padding counts too: keys meant to be equal must be equal
// byte for byte.
uint64_t RenderTargetKey::hash() const { return XXH3_64bits(this, sizeof(*this)); }

RenderTarget::RenderTarget(uint32_t addressForName, uint32_t type, const rhi::RenderMultisampling& multisampling,
                           bool highPrecision)
    : multisampling(multisampling), addressForName(addressForName), type(type), highPrecision(highPrecision) {}

RenderTarget::~RenderTarget() { releaseResources(); }

// Only ever grows, and each dimension keeps its larger value: a 320x240 target asked for 256x480
// becomes 320x480. True means the textures were recreated and their former contents are gone.
bool RenderTarget::resize(QueueWorker* worker, uint32_t newWidth, uint32_t newHeight) {
    if (width >= newWidth && height >= newHeight) return false;
    const uint32_t w = std::max(width, newWidth), h = std::max(height, newHeight);
    if (type == Depth) setupDepth(worker, w, h);
    else setupColor(worker, w, h);
    return true;
}

// Replaces all textures at the given size without keeping any pixels. A null texture gets no view,
// and the size is stored either way.
void RenderTarget::setupColor(QueueWorker* worker, uint32_t newWidth, uint32_t newHeight) {
    releaseResources();
    width = newWidth;
    height = newHeight;
    // Zero stands for no downsampled texture. downsampleTarget never works with a multiplier below
    // 1, so it can't mistake this for a match.
    downsampledTextureMultiplier = 0;
    format = colorTargetFormat(highPrecision);
    const rhi::RenderClearValue clear = rhi::RenderClearValue::Color(clearColorValue, format);
    const std::string address = std::to_string(addressForName);
    texture = createTarget(worker->device, rhi::RenderTextureDesc::ColorTarget(width, height, format, multisampling), &clear,
                           "Render Target Color #" + address);
    if (texture) textureView = texture->createTextureView(rhi::RenderTextureViewDesc::Texture2D(format));
    // Framebuffer cache entries note this number when they are built, which tells a texture
    // recreated since then from the one they were made with.
    textureRevision++;
    // A single-sampled target gets no second texture; the getResolved methods then hand out the
    // main one.
    if (multisampling.sampleCount > 1) {
        resolvedTexture = createTarget(worker->device, rhi::RenderTextureDesc::ColorTarget(width, height, format), &clear,
                                       "Render Target Color Resolved #" + address);
        if (resolvedTexture) resolvedTextureView = resolvedTexture->createTextureView(rhi::RenderTextureViewDesc::Texture2D(format));
    }
}

// Unlike setupColor, this makes no resolved texture even with multisampling, so resolveTarget does
// nothing for a depth target and getResolvedTexture returns the multisampled texture itself.
void RenderTarget::setupDepth(QueueWorker* worker, uint32_t newWidth, uint32_t newHeight) {
    releaseResources();
    width = newWidth;
    height = newHeight;
    downsampledTextureMultiplier = 0;
    format = depthTargetFormat();
    const rhi::RenderClearValue clear = rhi::RenderClearValue::Depth(1.0f, 0, format);
    texture = createTarget(worker->device, rhi::RenderTextureDesc::DepthTarget(width, height, format, multisampling), &clear,
                           "Render Target Depth #" + std::to_string(addressForName));
    if (texture) textureView = texture->createTextureView(rhi::RenderTextureViewDesc::Texture2D(format));
    textureRevision++;
}

// Drops everything that depends on the textures along with them, so that the lazily built objects
// are made again for the new ones. Sets and framebuffers go first, then the views, then the
// textures they refer to.
void RenderTarget::releaseResources() {
    filled = false;
    // With no rows counted as loaded, the next lacksRows call starts with a clear and asks for
    // rows from 0.
    loadedRows = 0;
    targetCopyDescriptorSet.reset();
    tileCopyDescriptorSet.reset();
    resolveDescriptorSet.reset();
    downsampleDescriptorSet.reset();
    ramWriteDescriptorSet.reset();
    framebuffer.reset();
    resolvedFramebuffer.reset();
    dummyTexture.reset();
    downsampledTexture.reset();
    textureView.reset();
    resolvedTextureView.reset();
    texture.reset();
    resolvedTexture.reset();
}

rhi::RenderTexture* RenderTarget::getResolvedTexture() const {
    return resolvedTexture ? resolvedTexture.get() : texture.get();
}

rhi::RenderTextureView* RenderTarget::getResolvedTextureView() const {
    return resolvedTexture ? resolvedTextureView.get() : textureView.get();
}

void RenderTarget::ensureColorFramebuffer(QueueWorker* worker) {
    if (!framebuffer) framebuffer = createFramebuffer(worker, texture.get(), nullptr);
}

// Provides the colour attachment that the depth framebuffer is built with. It shares the target's
// size and multisampling because attachments used together need the same sample count.
void RenderTarget::ensureDummyTexture(QueueWorker* worker) {
    if (dummyTexture) return;
    dummyTexture = createTarget(worker->device,
                                rhi::RenderTextureDesc::ColorTarget(width, height, colorTargetFormat(highPrecision), multisampling),
                                nullptr, "Render Target Dummy");
}

void RenderTarget::ensureDepthFramebuffer(QueueWorker* worker) {
    ensureDummyTexture(worker);
    // The same framebuffer field serves colour and depth targets; the type chosen at construction
    // decides which of the two forms is built.
    if (!framebuffer) framebuffer = createFramebuffer(worker, dummyTexture.get(), texture.get());
}

void RenderTarget::ensureResolvedFramebuffer(QueueWorker* worker) {
    if (!resolvedFramebuffer) resolvedFramebuffer = createFramebuffer(worker, resolvedTexture.get(), nullptr);
}

void RenderTarget::clearColorTarget(QueueWorker* worker) {
    ensureColorFramebuffer(worker);
    rhi::RenderCommandList* list = worker->commandList.get();
    list->barriers(rhi::RenderBarrierStage::GRAPHICS,
                   rhi::RenderTextureBarrier::Layout(texture.get(), rhi::RenderTextureLayout::COLOR_WRITE));
    list->setFramebuffer(framebuffer.get());
    list->clearColor(0, clearColorValue);
    markDirty();
}

// Clears only the given rectangle, or the whole target when rect is null. The dummy colour texture
// needs its barrier too, as it is part of the framebuffer being set.
void RenderTarget::clearDepthTarget(QueueWorker* worker, float depth, const rhi::RenderRect* rect) {
    ensureDepthFramebuffer(worker);
    auto& barriers = scratchBarriers();
    barriers.push_back({texture.get(), rhi::RenderTextureLayout::DEPTH_WRITE});
    barriers.push_back({dummyTexture.get(), rhi::RenderTextureLayout::COLOR_WRITE});
    recordBarriers(worker, rhi::RenderBarrierStage::GRAPHICS, barriers);
    worker->commandList->setFramebuffer(framebuffer.get());
    worker->commandList->clearDepth(true, depth, rect, rect != nullptr ? 1 : 0);
    markDirty();
}

// Tells the caller which rows still have to be loaded: with 100 rows loaded and 240 wanted, first
// becomes 100. The caller must advance loadedRows itself. When the answer is false, first is not
// written.
bool RenderTarget::lacksRows(QueueWorker* worker, uint32_t rows, uint32_t& first) {
    if (isEmpty() || loadedRows >= rows) return false;
    // Nothing has been loaded yet, so the whole target is cleared once; otherwise areas that the
    // loaded rows don't cover would hold undefined pixels.
    if (loadedRows == 0) {
        if (type == Depth) clearDepthTarget(worker);
        else clearColorTarget(worker);
    }
    first = loadedRows;
    return true;
}

// Scales the rows evenly by the smaller of the two factors and centres them along the other axis.
// At scale (4, 2), 320 columns become 640 pixels starting at x = (4 - 2) * 320 / 2 = 320, the
// middle of a 1280-pixel width. At scale (2, 3), 10 rows from row 20 start at 60 + 5 = 65 and are
// 20 pixels high, centred in 60 to 90. Equal factors give no offset.
rhi::RenderViewport RenderTarget::ramRowsViewport(float2 scale, uint32_t width, uint32_t rowCount, uint32_t rowStart) {
    const float sx = scale.x, sy = scale.y;
    const float w = float(width), rows = float(rowCount), start = float(rowStart);
    if (sx > sy) return {(sx - sy) * w / 2.0f, sy * start, sy * w, sy * rows, 0.0f, 1.0f};
    return {0.0f, sy * start + (sy - sx) * rows / 2.0f, sx * w, sx * rows, 0.0f, 1.0f};
}

// Rounds outwards so that partly covered edge pixels aren't cut off: x = 10.5 with width 3 gives
// 10 to 14.
rhi::RenderRect RenderTarget::ramRowsScissor(const rhi::RenderViewport& v) {
    return {int32_t(std::floor(v.x)), int32_t(std::floor(v.y)), int32_t(std::ceil(v.x + v.width)),
            int32_t(std::ceil(v.y + v.height))};
}

// Draws a block of rows from a pool texture into the target, scaled by ramRowsViewport. A target
// whose format is neither the depth nor the matching colour format, such as one not set up yet, is
// left alone. The entry's uploadSet must exist; its two textures are optional for the barriers.
// loadedRows is not advanced here.
void RenderTarget::copyFromRAM(QueueWorker* worker, const PoolTexture* entry, uint32_t copyWidth, uint32_t rowCount,
                               uint32_t rowStart, const ShaderLibrary* library) {
    const bool depth = format == depthTargetFormat();
    if (!depth && format != colorTargetFormat(highPrecision)) return;
    // Has to run before the barriers are listed, as it creates the dummy texture that the depth
    // case names there.
    if (depth) ensureDepthFramebuffer(worker);
    else ensureColorFramebuffer(worker);

    auto& barriers = scratchBarriers();
    barriers.push_back({texture.get(), depth ? rhi::RenderTextureLayout::DEPTH_WRITE : rhi::RenderTextureLayout::COLOR_WRITE});
    if (entry->texture) barriers.push_back({entry->texture.get(), rhi::RenderTextureLayout::SHADER_READ});
    if (entry->booleanTexture) barriers.push_back({entry->booleanTexture.get(), rhi::RenderTextureLayout::SHADER_READ});
    if (depth) barriers.push_back({dummyTexture.get(), rhi::RenderTextureLayout::COLOR_WRITE});
    recordBarriers(worker, rhi::RenderBarrierStage::GRAPHICS, barriers);

    worker->commandList->setFramebuffer(framebuffer.get());
    const rhi::RenderViewport viewport = ramRowsViewport(resolutionScale, copyWidth, rowCount, rowStart);
    const FbChangesDrawCommonCB constants{{copyWidth, rowCount}};
    drawFullScreen(worker, depth ? library->ramChangesDrawDepth : library->ramChangesDrawColor, entry->uploadSet->get(),
                   &constants, viewport, ramRowsScissor(viewport));
    markDirty();
}

// Remembers which rectangle holds a single colour, so filledWord can answer without reading
// pixels. An empty or inverted rectangle counts as no fill. Anything that later changes those
// pixels has to forget the record.
void RenderTarget::noteFill(const rhi::RenderRect& rect, const float4& value) {
    filled = rect.left < rect.right && rect.top < rect.bottom;
    filledRect = rect;
    fillValue = value;
}

// Succeeds only when this is a depth target, the source is a colour target, and every pixel of
// rect is known to hold the source's fill colour. All doubtful cases return false, and the caller
// then does the real copy.
bool RenderTarget::filledWord(const RenderTarget& source, const rhi::RenderRect& rect, uint16_t& word) const {
    if (!source.filled || source.isEmpty() || isEmpty()) return false;
    // The multisampled copy keeps the nearest of each pixel's samples: left
    // to the copy.
    if (source.multisampling.sampleCount > 1 || multisampling.sampleCount > 1) return false;
    if (format != depthTargetFormat() || source.format != colorTargetFormat(source.highPrecision)) return false;
    if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom) return false;
    if (rect.right > int32_t(width) || rect.bottom > int32_t(height)) return false;
    const rhi::RenderRect& f = source.filledRect;
    // One pixel outside the filled area could hold another colour, so partial overlap is not
    // enough.
    if (rect.left < f.left || rect.top < f.top || rect.right > f.right || rect.bottom > f.bottom) return false;
    // This target's own precision is passed as usesHDR because the drawn copy gives its shader the
    // same flag.
    return wordOfFilledColor(source.fillValue, source.highPrecision, highPrecision, word);
}

// Clips the rectangle to the area both targets have. The far edges are clamped from x0 and y0
// upwards, so the result can be empty but never inverted: with a shared width of 256, a span from
// 300 to 310 becomes 256 to 256, and the method returns false.
bool RenderTarget::writtenRect(const RenderTarget& source, const FixedRect& rect, rhi::RenderRect& out) const {
    if (rect.isNull()) return false;
    const int32_t w = int32_t(std::min(width, source.width)), h = int32_t(std::min(height, source.height));
    const int32_t x0 = std::clamp(rect.left(false), 0, w), y0 = std::clamp(rect.top(false), 0, h);
    const int32_t x1 = std::clamp(rect.right(true), x0, w), y1 = std::clamp(rect.bottom(true), y0, h);
    out = {x0, y0, x1, y1};
    return x1 > x0 && y1 > y0;
}

// False means that the clipped rectangle was empty and no command was recorded.
bool RenderTarget::copyWrittenRect(QueueWorker* worker, RenderTarget* source, const FixedRect& rect,
                                   const ShaderLibrary* library) {
    rhi::RenderRect r;
    if (!writtenRect(*source, rect, r)) return false;
    copyFromTarget(worker, source, uint32_t(r.left), uint32_t(r.top), uint32_t(r.right - r.left),
                   uint32_t(r.bottom - r.top), library);
    return true;
}

// Converts between colour and depth over one rectangle, given in target pixels; two targets of the
// same kind are left alone. The rectangle must lie within both targets, which copyWrittenRect
// ensures by clipping.
void RenderTarget::copyFromTarget(QueueWorker* worker, RenderTarget* source, uint32_t x, uint32_t y, uint32_t copyWidth,
                                  uint32_t copyHeight, const ShaderLibrary* library) {
    const bool depth = format == depthTargetFormat();
    const bool sourceDepth = source->format == depthTargetFormat();
    if (depth == sourceDepth) return;
    const bool multisampledSource = source->multisampling.sampleCount > 1;
    const LibraryPipeline* record;
    uint16_t filledWord = 0;
    const rhi::RenderRect rect = rectOf(x, y, copyWidth, copyHeight);
    // The table needs one depth for each value of the word without its two lowest bits: 0xFC01 >>
    // 2 is 0x3F00, and the largest index is 0x3FFF. With a table of any other size the copy is
    // drawn instead.
    if (depth && library->consoleDepths.size() == 0x4000 && this->filledWord(*source, rect, filledWord)) {
        // Every pixel the copy would read holds one fill's colour, so every
        // pixel it writes gets that colour's word's depth: a clear of the
        // rectangle with the depth the device's own decoding gave the word
        // (a value the host divided out would not do: the device's division
        // need not round as the host's). The depth format stores a clear's
        // value as the shader's depth, unconverted.
        static_assert(depthTargetFormat() == rhi::RenderFormat::D32_FLOAT);
        // The source is not read on this path, so it needs no barrier or descriptor set, and the
        // clear handles this target's framebuffer and layouts.
        clearDepthTarget(worker, library->consoleDepths[filledWord >> 2], &rect);
        depthCopiesFilled++;
        return;
    }
    if (depth) {
        ensureDepthFramebuffer(worker);
        record = multisampledSource ? &library->depthFromColorMS : &library->depthFromColor;
    } else {
        ensureColorFramebuffer(worker);
        record = multisampledSource ? &library->colorFromDepthMS : &library->colorFromDepth;
    }
    // The set is kept with the source because it names the source's texture; the source's
    // releaseResources drops both together, so it can't go stale.
    if (!source->targetCopyDescriptorSet) {
        source->targetCopyDescriptorSet = std::make_unique<RenderTargetCopyDescriptorSet>(worker->device);
        source->targetCopyDescriptorSet->get()->setTexture(source->targetCopyDescriptorSet->gInput, source->texture.get(),
                                                           rhi::RenderTextureLayout::SHADER_READ, source->textureView.get());
    }

    auto& barriers = scratchBarriers();
    barriers.push_back({texture.get(), depth ? rhi::RenderTextureLayout::DEPTH_WRITE : rhi::RenderTextureLayout::COLOR_WRITE});
    barriers.push_back({source->texture.get(), rhi::RenderTextureLayout::SHADER_READ});
    if (depth) barriers.push_back({dummyTexture.get(), rhi::RenderTextureLayout::COLOR_WRITE});
    recordBarriers(worker, rhi::RenderBarrierStage::GRAPHICS, barriers);

    worker->commandList->setFramebuffer(framebuffer.get());
    const RenderTargetCopyCB constants{highPrecision ? 1u : 0u};
    drawFullScreen(worker, *record, source->targetCopyDescriptorSet->get(), &constants,
                   viewportOf(x, y, copyWidth, copyHeight), rect);
    markDirty();
}

// Does work only for a target with a resolvedTexture that was drawn to since the last resolve, so
// repeated calls cost nothing.
void RenderTarget::resolveTarget(QueueWorker* worker, const ShaderLibrary* library) {
    if (!dirty || !resolvedTexture) return;
    forgetFill();
    // Read once, so that the layouts, the barrier stage and the command below all follow the same
    // choice even if another thread changes the setting meanwhile.
    const bool hardware = library->usesHardwareResolve.load(std::memory_order_relaxed);
    auto& barriers = scratchBarriers();
    barriers.push_back({texture.get(), hardware ? rhi::RenderTextureLayout::RESOLVE_SOURCE : rhi::RenderTextureLayout::SHADER_READ});
    barriers.push_back({resolvedTexture.get(), hardware ? rhi::RenderTextureLayout::RESOLVE_DEST : rhi::RenderTextureLayout::COLOR_WRITE});
    recordBarriers(worker, hardware ? rhi::RenderBarrierStage::COPY : rhi::RenderBarrierStage::GRAPHICS, barriers);
    if (hardware) {
        worker->commandList->resolveTexture(resolvedTexture.get(), texture.get());
    } else {
        if (!resolveDescriptorSet) {
            resolveDescriptorSet = std::make_unique<RenderTargetTextureDescriptorSet>(worker->device);
            resolveDescriptorSet->get()->setTexture(resolveDescriptorSet->gInput, texture.get(),
                                                    rhi::RenderTextureLayout::SHADER_READ, textureView.get());
        }
        shaderResolve(worker, resolveDescriptorSet.get(), 0, 0, width, height, library);
    }
    dirty = false;
}

// Writes to resolvedTexture when there is one and otherwise to the main texture, which is how
// copyTargetTexture fills a single-sampled target. It records no barriers, so the caller must have
// put source and destination in the right layouts.
void RenderTarget::shaderResolve(QueueWorker* worker, RenderTargetTextureDescriptorSet* set, uint32_t x, uint32_t y,
                                 uint32_t resolveWidth, uint32_t resolveHeight, const ShaderLibrary* library) {
    forgetFill();
    if (resolvedTexture) {
        ensureResolvedFramebuffer(worker);
        worker->commandList->setFramebuffer(resolvedFramebuffer.get());
    } else {
        ensureColorFramebuffer(worker);
        worker->commandList->setFramebuffer(framebuffer.get());
    }
    const TextureCopyCB constants{{float(x), float(y)}, {float(resolveWidth), float(resolveHeight)}};
    drawFullScreen(worker, library->msaaResolve, set->get(), &constants, viewportOf(x, y, resolveWidth, resolveHeight),
                   rectOf(x, y, resolveWidth, resolveHeight));
}

// Resolves the source's samples straight into this target's main texture, without the source's own
// resolvedTexture. The barriers cover texture only, so this target should be one without a
// resolvedTexture.
void RenderTarget::copyTargetTexture(QueueWorker* worker, RenderTarget* source, const ShaderLibrary* library) {
    forgetFill();
    // The two targets may differ in size, so the hardware path also needs support for resolving a
    // region.
    const bool hardware = library->usesHardwareResolve.load(std::memory_order_relaxed) &&
                          worker->device->getCapabilities().resolveRegions;
    auto& barriers = scratchBarriers();
    barriers.push_back({source->texture.get(),
                        hardware ? rhi::RenderTextureLayout::RESOLVE_SOURCE : rhi::RenderTextureLayout::SHADER_READ});
    barriers.push_back({texture.get(), hardware ? rhi::RenderTextureLayout::RESOLVE_DEST : rhi::RenderTextureLayout::COLOR_WRITE});
    recordBarriers(worker, hardware ? rhi::RenderBarrierStage::COPY : rhi::RenderBarrierStage::GRAPHICS, barriers);
    const uint32_t regionWidth = std::min(source->width, width), regionHeight = std::min(source->height, height);
    if (hardware) {
        const rhi::RenderRect region = rectOf(0, 0, regionWidth, regionHeight);
        worker->commandList->resolveTextureRegion(texture.get(), 0, 0, source->texture.get(), &region);
    } else {
        // This is the same set the source uses in its own resolveTarget; both read the source's
        // multisampled texture.
        if (!source->resolveDescriptorSet) {
            source->resolveDescriptorSet = std::make_unique<RenderTargetTextureDescriptorSet>(worker->device);
            source->resolveDescriptorSet->get()->setTexture(source->resolveDescriptorSet->gInput, source->texture.get(),
                                                            rhi::RenderTextureLayout::SHADER_READ, source->textureView.get());
        }
        shaderResolve(worker, source->resolveDescriptorSet.get(), 0, 0, regionWidth, regionHeight, library);
    }
    // The pixels now follow the source's scale and alignment, so the values that describe them
    // must come along, or a later downsample would filter with the wrong settings.
    resolutionScale = source->resolutionScale;
    downsampleMultiplier = source->downsampleMultiplier;
    horizontalMisalignment = source->horizontalMisalignment;
    misalignmentComplement = source->misalignmentComplement;
}

void RenderTarget::downsampleTarget(QueueWorker* worker, const ShaderLibrary* library) {
    // The filter reads the resolved texture, so pending samples have to be resolved first.
    resolveTarget(worker, library);
    // A multiplier of 0 would divide by zero; it filters like 1.
    const uint32_t m = std::max(downsampleMultiplier, 1u);
    // The output size depends on the multiplier, so a change means a new texture. A resize needs
    // no test here, as releaseResources has already dropped the texture.
    if (m != downsampledTextureMultiplier) {
        downsampledTexture.reset();
        downsampledTextureMultiplier = 0;
    }
    // Keeps each side at least one pixel when the multiplier exceeds the size. A 1280x960 target
    // with multiplier 4 gives 320x240.
    const uint32_t w = std::max(width / m, 1u), h = std::max(height / m, 1u);
    if (!downsampledTexture) {
        downsampledTexture = worker->device->createTexture(rhi::RenderTextureDesc::Texture2D(
            w, h, 1, colorTargetFormat(highPrecision), rhi::RenderTextureFlag::STORAGE | rhi::RenderTextureFlag::UNORDERED_ACCESS));
        if (downsampledTexture) downsampledTexture->setName("Render Target Downsampled");
        downsampledTextureMultiplier = m;
    }
    if (!downsampleDescriptorSet) downsampleDescriptorSet = std::make_unique<RenderTargetDownsampleDescriptorSet>(worker->device);
    rhi::RenderDescriptorSet* set = downsampleDescriptorSet->get();
    // Written on each call because the output texture can be replaced while the set is kept.
    set->setTexture(downsampleDescriptorSet->gInput, getResolvedTexture(), rhi::RenderTextureLayout::SHADER_READ);
    set->setTexture(downsampleDescriptorSet->gOutput, downsampledTexture.get(), rhi::RenderTextureLayout::GENERAL);

    const BoxFilterCB constants{{int32_t(width), int32_t(height)}, {int32_t(m), int32_t(m)}, {int32_t(misalignmentComplement), 0}};
    auto& barriers = scratchBarriers();
    barriers.push_back({getResolvedTexture(), rhi::RenderTextureLayout::SHADER_READ});
    barriers.push_back({downsampledTexture.get(), rhi::RenderTextureLayout::GENERAL});
    recordBarriers(worker, rhi::RenderBarrierStage::COMPUTE, barriers);
    rhi::RenderCommandList* list = worker->commandList.get();
    list->setPipeline(library->boxFilter.pipeline.get());
    list->setComputePipelineLayout(library->boxFilter.pipelineLayout.get());
    list->setComputePushConstants(0, &constants);
    list->setComputeDescriptorSet(set, 0);
    // Rounds up to whole groups of 8x8 pixels: a width of 320 takes 40 groups and 321 takes 41, so
    // the last columns and rows aren't missed.
    list->dispatch((w + 7) / 8, (h + 7) / 8, 1);
}

float2 RenderTarget::computeFixedResolutionScale(uint32_t consoleWidth, float2& scale) {
    if (consoleWidth == 0) return scale;
    long w = std::clamp(std::lroundf(float(consoleWidth) * scale.x), 1l, 16384l);
    // The upper limit of 16384 is even, so this step can't go past it.
    if (w % 2 == 1) w++;
    scale.x = float(w) / float(consoleWidth);
    return scale;
}

// Gives the scaled size and the number of pixels that brings the side margin up to a multiple of
// the rounded vertical scale. For 320x240 at scale (4, 3) the size is 1280x720; the width at the
// vertical scale is 960, so the margin d is 160 and r is 3. As 160 % 3 is 1, the third value is 2,
// and 162 divides by 3.
ScaledTileRegion RenderTarget::computeScaledTileRegion(uint32_t consoleWidth, uint32_t consoleHeight, float2 scale) {
    const auto scaled = [](uint32_t size, float factor) { return std::clamp(std::lroundf(float(size) * factor), 1l, 16384l); };
    const long targetWidth = scaled(consoleWidth, scale.x);
    const long targetHeight = scaled(consoleHeight, scale.y);
    const long widthAtVerticalScale = scaled(consoleWidth, scale.y);
    const long d = std::labs(targetWidth - widthAtVerticalScale) / 2;
    const long r = std::max(std::lroundf(scale.y), 1l);
    // The outer remainder turns r into 0 when the margin is already a multiple: at scale (4, 2), d
    // is 320, r is 2 and the result is 0.
    return {uint32_t(targetWidth), uint32_t(targetHeight), uint32_t((r - d % r) % r)};
}

// Returns the override for the key if there is one, unless told to ignore it; otherwise the
// manager's own target, created on first request. A new target has no textures until it is
// resized. Targets are held by pointer, so returned references survive growth of the map.
RenderTarget& RenderTargetManager::get(const RenderTargetKey& key, bool ignoreOverride) {
    const uint64_t h = key.hash();
    if (!ignoreOverride) {
        auto found = overrides.find(h);
        if (found != overrides.end()) return *found->second;
    }
    std::unique_ptr<RenderTarget>& target = targets[h];
    if (!target) target = std::make_unique<RenderTarget>(key.address, key.type, multisampling, highPrecision);
    return *target;
}

// The pointer is stored without ownership and get dereferences it, so it must not be null and must
// stay alive until removeOverride. A second override for the same key replaces the first.
void RenderTargetManager::setOverride(const RenderTargetKey& key, RenderTarget* target) { overrides[key.hash()] = target; }

// The manager's own target was never touched by the override and is found again after this.
// Removing a key without an override does nothing.
void RenderTargetManager::removeOverride(const RenderTargetKey& key) { overrides.erase(key.hash()); }

uint64_t RenderFramebufferKey::hash() const { return XXH3_64bits(this, sizeof(*this)); }

// Builds the framebuffers for a pair on first request. Later calls with the same key return the
// stored entry and ignore the color and depth arguments. The targets must have their textures by
// the first call.
RenderFramebufferEntry& RenderFramebufferCache::get(const RenderFramebufferKey& key, RenderTarget* color, RenderTarget* depth) {
    RenderFramebufferEntry& entry = entries[key.hash()];
    // A freshly inserted entry has neither target, which is how it is told from a finished one.
    // This also means that a call with both targets null builds its framebuffer anew each time.
    if (entry.colorTarget != nullptr || entry.depthTarget != nullptr) return entry;
    entry.key = key;
    entry.colorTarget = color;
    entry.depthTarget = depth;
    // Records which textures the framebuffers were made from. The numbers aren't compared here, so
    // a holder of the entry has to do that to notice a recreated texture.
    entry.colorTextureRevision = color != nullptr ? color->textureRevision : 0;
    entry.depthTextureRevision = depth != nullptr ? depth->textureRevision : 0;
    rhi::RenderFramebufferDesc desc;
    if (color != nullptr) desc.colorAttachments.push_back(color->texture.get());
    if (depth != nullptr) desc.depthAttachment = depth->texture.get();
    entry.framebuffer = device->createFramebuffer(desc);
    if (depth != nullptr) {
        // The description is reused, so the second framebuffer has the same attachments and
        // differs only in treating depth as read-only.
        desc.depthAttachmentReadOnly = true;
        entry.readOnlyDepthFramebuffer = device->createFramebuffer(desc);
    }
    return entry;
}

// A target can be part of several entries, as colour in some and depth in others, so all are
// searched. Call this before a target goes away, because the entries keep plain pointers to it.
void RenderFramebufferCache::removeTarget(const RenderTarget* target) {
    std::erase_if(entries, [target](const auto& item) {
        return item.second.colorTarget == target || item.second.depthTarget == target;
    });
}

} // namespace Prism
