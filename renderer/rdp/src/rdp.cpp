// The rasteriser's state setters, scissors, image changes and addresses.
#include <algorithm>

#include "prism/host_values.h"
#include "prism/rdp/state.h"

namespace Prism {
namespace {

// Red sits in the top byte and alpha in the lowest, and 0xFF maps to 1.0. For example 0xFF000080
// gives red 1, green 0, blue 0 and alpha 128/255, about 0.502.
float4 unpackRGBA(uint32_t rgba) {
    return {float((rgba >> 24) & 0xFF) / 255.0f, float((rgba >> 16) & 0xFF) / 255.0f, float((rgba >> 8) & 0xFF) / 255.0f,
            float(rgba & 0xFF) / 255.0f};
}

// The upper bound is tested last, so it wins if lo is ever above hi.
int32_t clampTo(int32_t v, int32_t lo, int32_t hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

// The drawn rows of a rectangle in an image as a byte range.
bool drawnRangeOverlaps(uint32_t imageAddress, uint32_t rowBytes, const FixedRect& drawn, uint32_t start, uint32_t end) {
    // Left and right edges play no part: a row with one drawn pixel counts as drawn over its whole
    // width.
    const int64_t top = drawn.top(false);
    const int64_t bottom = drawn.bottom(true);
    // The sums are done in 64 bits, so an image near the top of the 32-bit address space does not
    // wrap round to low addresses.
    const int64_t rangeStart = int64_t(imageAddress) + int64_t(rowBytes) * top;
    const int64_t rangeEnd = rangeStart + (bottom - top) * int64_t(rowBytes);
    // Both ranges are half open, so a write that ends exactly where the drawn rows start does not
    // overlap them.
    return int64_t(start) < rangeEnd && int64_t(end) > rangeStart;
}

} // namespace

// Command lengths in 64-bit words, indexed by opcode. Commands with no rule of their own here keep
// length 1.
std::array<uint8_t, 256> rdpCommandLengths() {
    std::array<uint8_t, 256> lengths;
    lengths.fill(1);
    for (uint32_t c = 0x08; c <= 0x0F; c++) {
        // A triangle has 4 words of edges, and the opcode's low bits add 8 words for shade, 8 for
        // texture and 2 for depth. Opcode 0x08 is therefore 4 words long and 0x0F is 4 + 8 + 8 + 2
        // = 22.
        lengths[c] = uint8_t(4 + ((c & 2) ? 8 : 0) + ((c & 4) ? 8 : 0) + ((c & 1) ? 2 : 0));
    }
    lengths[0x24] = lengths[0x25] = 2;
    return lengths;
}

RDP::RDP(State* owner) : state(owner) {
    for (ScissorLevel& level : scissorStack.entries) level.rect = FixedRect();
    commandLengths = rdpCommandLengths();
}

// The depths go back to 1 before top() is used, so that the defaults land in the bottom level of
// each stack. No attribute is marked as changed here, and the colour image, depth address and
// tiles keep their values.
void RDP::reset() {
    combineStack.depth = envColorStack.depth = primColorStack.depth = primDepthStack.depth = 1;
    blendColorStack.depth = fogColorStack.depth = fillColorStack.depth = scissorStack.depth = 1;
    otherMode = {};
    combineStack.top() = 0;
    envColorStack.top() = {};
    primColorStack.top() = {};
    primDepthStack.top() = {};
    blendColorStack.top() = {};
    fogColorStack.top() = {};
    fillColorStack.top() = 0;
    keyCenter = {};
    keyScale = {};
    convertK = {};
    // Scissor edges are in quarter pixels, so 8192 stands for 2048 pixels.
    scissorStack.top().rect = FixedRect(0, 0, 8192, 8192);
    scissorStack.top().mode = 0;
    pendingCommandBytes = 0;
    pendingCommandMissing = 0;
    resetExtended();
}

// Runs at the end of reset() but can also be called alone. It writes the origins of the bottom
// scissor level whatever the current depth, and leaves the scissor rectangles as they are.
void RDP::resetExtended() {
    rectAlign = {};
    scissorAlign = {};
    scissorAlignMode = 0;
    scissorStack.entries[0].ulxOrigin = ExtendedAlignment::NoOrigin;
    scissorStack.entries[0].lrxOrigin = ExtendedAlignment::NoOrigin;
    extendedFlags = 0;
}

void RDP::markChanged(uint32_t attribute) { state->setDrawAttributeChanged(attribute); }

void RDP::setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    const ImageDescriptor image{physicalAddress(address), fmt, siz, width};
    // The comparison uses the translated address, so two addresses that name the same physical
    // memory do not count as a change.
    if (image == colorImage) return;
    colorImage = image;
    // Setting an image just raises a flag. The pair is closed by checkImageChanges at the next
    // draw, so several image changes with no drawing between them open one new pair.
    colorImageChanged = true;
}

void RDP::setDepthImage(uint32_t address) {
    const uint32_t physical = physicalAddress(address);
    if (physical == depthAddress) return;
    depthAddress = physical;
    depthImageChanged = true;
}

void RDP::setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    textureImage = {physicalAddress(address), fmt, siz, width};
    markChanged(DrawAttributeTexture);
}

void RDP::setTile(uint8_t tile, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmemAddress, uint8_t palette,
                  uint8_t cmt, uint8_t cms, uint8_t maskt, uint8_t masks, uint8_t shiftt, uint8_t shifts) {
    // The index wraps to the eight descriptors, so tile 9 writes tile 1. The size fields are left
    // alone here, and setTileSize leaves the others alone, so the two may come in either order.
    TileDescriptor& t = tiles[tile & 7];
    t.fmt = fmt, t.siz = siz, t.line = line, t.tmem = tmemAddress, t.palette = palette;
    t.cmt = cmt, t.cms = cms, t.maskt = maskt, t.masks = masks, t.shiftt = shiftt, t.shifts = shifts;
    markChanged(DrawAttributeTexture);
}

void RDP::setTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    TileDescriptor& t = tiles[tile & 7];
    t.uls = uls, t.ult = ult, t.lrs = lrs, t.lrt = lrt;
    markChanged(DrawAttributeTexture);
}

void RDP::setTileTextureHash(uint8_t tile, uint64_t hash) {
    tileTextureHashes[tile & 7] = hash;
    markChanged(DrawAttributeTexture);
}

// Zero is the stored value that stands for no hash.
void RDP::clearTileTextureHash(uint8_t tile) { setTileTextureHash(tile, 0); }

void RDP::setOtherMode(uint32_t high, uint32_t low) {
    // The arguments arrive high word first while the structure is filled low word first.
    const OtherMode mode{low, high};
    // Setting the same mode again marks nothing, so it does not break up a draw call that
    // triangles could go on sharing.
    if (mode == otherMode) return;
    otherMode = mode;
    markChanged(DrawAttributeOtherMode);
}

void RDP::setCombine(uint64_t combine) {
    if (combineStack.top() == combine) return;
    combineStack.top() = combine;
    markChanged(DrawAttributeCombine);
}

void RDP::setEnvColor(uint32_t rgba) {
    envColorStack.top() = unpackRGBA(rgba);
    markChanged(DrawAttributeEnvColor);
}

void RDP::setPrimColor(uint8_t lodFraction, uint8_t minLevel, uint32_t rgba) {
    PrimColorLevel& level = primColorStack.top();
    // The fraction is divided by 256 and not 255, so the largest value, 255, gives about 0.996 and
    // never reaches 1. The lowest level is in 32nds: 16 gives 0.5.
    level.lod = {float(lodFraction) / 256.0f, float(minLevel) / 32.0f, 0.0f, 0.0f};
    level.color = unpackRGBA(rgba);
    markChanged(DrawAttributePrimColor);
}

void RDP::setFogColor(uint32_t rgba) {
    fogColorStack.top() = unpackRGBA(rgba);
    markChanged(DrawAttributeFogColor);
}

void RDP::setBlendColor(uint32_t rgba) {
    blendColorStack.top() = unpackRGBA(rgba);
    markChanged(DrawAttributeBlendColor);
}

void RDP::setFillColor(uint32_t word) {
    fillColorStack.top() = word;
    markChanged(DrawAttributeFillColor);
}

void RDP::setPrimDepth(uint16_t z, uint16_t deltaZ) {
    // Bit 15 of z is dropped, so 0x7FFF lands at about 1.0 and 0x8000 gives 0. The delta keeps its
    // full 16 bits.
    primDepthStack.top() = {float(z & 0x7FFF) * (1.0f / 32767.0f), float(deltaZ) * (1.0f / 65535.0f), 0.0f, 0.0f};
    markChanged(DrawAttributePrimDepth);
}

void RDP::setConvert(int32_t k0, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5) {
    convertK = {k0, k1, k2, k3, k4, k5};
    markChanged(DrawAttributeConvert);
}

// Red fills the x components and setKeyGB fills y and z, so the two commands can come in either
// order. The last argument is not used.
void RDP::setKeyR(uint32_t centre, uint32_t scale, uint32_t) {
    keyCenter.x = float(centre) / 255.0f;
    keyScale.x = float(scale) / 255.0f;
    markChanged(DrawAttributeChromaKey);
}

void RDP::setKeyGB(uint32_t centreG, uint32_t scaleG, uint32_t, uint32_t centreB, uint32_t scaleB, uint32_t) {
    keyCenter.y = float(centreG) / 255.0f;
    keyScale.y = float(scaleG) / 255.0f;
    keyCenter.z = float(centreB) / 255.0f;
    keyScale.z = float(scaleB) / 255.0f;
    markChanged(DrawAttributeChromaKey);
}

void RDP::setScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    setScissorWithAlign(mode, ulx, uly, lrx, lry, scissorAlign);
}

// Offsets come first, then the horizontal origins, then the clamp. The origins are resolved with
// the width the colour image has now, so a later setColorImage does not move a scissor that is
// already set.
void RDP::setScissorWithAlign(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry,
                              const ExtendedAlignment& a) {
    int32_t x0 = clampTo(applyOrigin(ulx + a.ulxOffset, a.ulxOrigin), a.minX, a.maxX);
    const int32_t y0 = clampTo(uly + a.ulyOffset, a.minY, a.maxY);
    int32_t x1 = clampTo(applyOrigin(lrx + a.lrxOffset, a.lrxOrigin), a.minX, a.maxX);
    const int32_t y1 = clampTo(lry + a.lryOffset, a.minY, a.maxY);
    // A scissor leaving at most two pixels free at the sides of a wide
    // window is widened to the whole colour image.
    const int32_t w4 = int32_t(colorImage.width) * 4;
    // With a width of 320, w4 is 1280, so edges of 8 and 1272 become 0 and 1280. A scissor that
    // already starts at 0 or ends at 1280 fails the test and keeps its edges.
    if (host_values::wider_than_4_3.load(std::memory_order_relaxed) != 0 && colorImage.width != 0 &&
        x0 >= 1 && x0 <= 8 && x1 >= w4 - 8 && x1 < w4) {
        x0 = 0;
        x1 = w4;
    }
    ScissorLevel& level = scissorStack.top();
    level.rect = FixedRect(x0, y0, x1, y1);
    level.mode = mode;
    // The origins are stored beside the rectangle in the same level, so popping the scissor brings
    // back a matching set.
    level.ulxOrigin = a.ulxOrigin;
    level.lrxOrigin = a.lrxOrigin;
    markChanged(DrawAttributeScissor);
}

void RDP::setExtendedFlagBit0(bool on) {
    extendedFlags = (extendedFlags & ~1u) | (on ? 1u : 0u);
    markChanged(DrawAttributeExtendedFlags);
}

void RDP::setExtendedFlagBits1to2(uint32_t value) {
    // Two bits of the value are kept and moved to bits 1 and 2: 3 sets both, and 5 is cut to 1 and
    // sets bit 1 alone.
    extendedFlags = (extendedFlags & ~6u) | ((value & 3) << 1);
    markChanged(DrawAttributeExtendedFlags);
}

void RDP::setExtendedFlagBit3(bool on) {
    extendedFlags = (extendedFlags & ~8u) | (on ? 8u : 0u);
    markChanged(DrawAttributeExtendedFlags);
}

// The pops mark their attribute only when the stack reports success, so a refused pop causes no
// needless change.
void RDP::popCombine() {
    if (combineStack.pop()) markChanged(DrawAttributeCombine);
}
void RDP::popEnvColor() {
    if (envColorStack.pop()) markChanged(DrawAttributeEnvColor);
}
void RDP::popPrimColor() {
    if (primColorStack.pop()) markChanged(DrawAttributePrimColor);
}
void RDP::popBlendColor() {
    if (blendColorStack.pop()) markChanged(DrawAttributeBlendColor);
}
void RDP::popFogColor() {
    if (fogColorStack.pop()) markChanged(DrawAttributeFogColor);
}
void RDP::popFillColor() {
    if (fillColorStack.pop()) markChanged(DrawAttributeFillColor);
}
void RDP::popScissor() {
    if (scissorStack.pop()) markChanged(DrawAttributeScissor);
}

// Must run before a draw touches the current pair. The pending draw call is flushed and the old
// pair submitted before the new pair is added, so earlier geometry stays with the images it was
// drawn to. When both images changed, the colour code, 3, is the one passed on.
void RDP::checkImageChanges() {
    if (!colorImageChanged && !depthImageChanged) return;
    state->flushDrawCall();
    state->submitFramebufferPair(colorImageChanged ? 3 : 4);
    state->workload().addFramebufferPair(colorImage.address, colorImage.fmt, colorImage.siz, colorImage.width,
                                         depthAddress);
    colorImageChanged = false;
    depthImageChanged = false;
    markChanged(DrawAttributeFramebufferPair);
}

// Splits the pair when the byte range [start, end) meets rows it has drawn. Just the newest pair
// is looked at, and one with no drawn colour area is left alone.
void RDP::checkFramebufferOverlap(uint32_t start, uint32_t end) {
    Workload& workload = state->workload();
    if (workload.fbPairCount == 0) return;
    const FramebufferPair& pair = workload.fbPairs[workload.fbPairCount - 1];
    if (pair.drawColorRect.isEmpty()) return;
    bool split = false;
    // The size code doubles the bytes at each step, starting from half a byte per pixel: a width
    // of 320 with code 2 gives (320 << 2) >> 1 = 640 bytes.
    const uint32_t colorRow = (uint32_t(pair.colorWidth) << pair.colorSiz) >> 1;
    if (drawnRangeOverlaps(pair.colorAddress, colorRow, pair.drawColorRect, start, end)) {
        // The flag is raised although the image is the same, so that the next draw opens a new
        // pair on it through checkImageChanges.
        colorImageChanged = true;
        split = true;
    } else if (pair.depthWrite && !pair.drawDepthRect.isEmpty() &&
               drawnRangeOverlaps(pair.depthAddress, uint32_t(pair.colorWidth) * 2, pair.drawDepthRect, start, end)) {
        depthImageChanged = true;
        split = true;
    }
    if (!split) return;
    state->flushDrawCall();
    state->submitFramebufferPair(colorImageChanged ? 1 : 2);
}

// Without extended addressing the low 24 bits are kept, which spans 16 MB: 0x81000000 becomes 0.
// With it, an address whose top bit is set just loses that bit, and the same value becomes
// 0x01000000.
uint32_t RDP::physicalAddress(uint32_t address) const {
    if (state->extendedRdramAddressing && int32_t(address) < 0) return address - 0x80000000u;
    return address & 0xFFFFFF;
}

// An origin is a position across the colour image in 1024ths of its width, and NoOrigin or above
// leaves x alone. With a width of 320, an origin of 512 adds 320 * 512 * 4 / 1024 = 640 quarter
// pixels, which is 160 pixels.
int32_t RDP::applyOrigin(int32_t x, uint16_t origin) const {
    if (origin >= ExtendedAlignment::NoOrigin) return x;
    const int32_t product = int32_t(uint32_t(colorImage.width) * origin * 4u);
    return x + product / 1024;
}

} // namespace Prism
