// The geometry stage's construction, resets, segment translation and plain
// state setters.
#include <cmath>

#include "prism/dl/rsp.h"
#include "prism/rdp/state.h"

namespace Prism {

// Neither reset nor resetExtended uses the state pointer, so the owner may still be under
// construction when this runs.
RSP::RSP(State* owner) : state(owner) { reset(); }

// The stacks return to depth 1 with a fresh bottom entry; mode entries above it need no clearing,
// because a push writes them before they are read. The values from setMicrocodeValues and the
// object render mode are left alone.
void RSP::reset() {
    modelMatrixStack.fill(float4x4{});
    modelMatrixSegmentedAddressStack.fill(0);
    modelMatrixPhysicalAddressStack.fill(0);
    modelMatrixStackSize = 1;
    viewMatrixStack[0] = {};
    projMatrixStack[0] = {};
    projectionMatrixStack[0] = {};
    invProjectionMatrixStack[0] = {};
    projectionMatrixStackSize = 1;
    curViewProjIndex = curWorldIndex = curFogIndex = curLightIndex = curLookAtIndex = 0;
    curLightCount = 0;
    projectionMatrixChanged = invProjectionValid = viewportChanged = false;
    modelViewProjMatrix = {};
    modelViewProjChanged = modelViewProjInserted = false;
    curProjectionIndex = -1;
    viewportStack[0] = {};
    viewportStackSize = 1;
    clipRatios = {1, 1, -1, -1};
    vertices = {};
    vertexIndices.fill(0);
    usedVertexBits.reset();
    lights = {};
    lightCount = 0;
    fogIndex = lightIndex = lightSetCount = lookAtIndex = 0;
    vertexColorBase = 0;
    fogChanged = true;
    lightsChanged = false;
    lookAtChanged = true;
    lookAt = {};
    otherModeStack[0] = {0, ResetOtherModeHigh};
    otherModeStackSize = 1;
    geometryModeStack[0] = ResetGeometryMode;
    geometryModeStackSize = 1;
    texture = {};
    fog = {};
    // Each task starts from the microcode's own table: a segment an earlier
    // task set does not carry over.
    segments.fill(0);
    resetExtended();
}

void RSP::resetExtended() {
    vertexTestMode = 0;
    vertexTestIndex = 0;
    viewportOrigin = NoViewportOrigin;
    viewportOffsetX = viewportOffsetY = 0;
    viewportOriginStack[0] = NoViewportOrigin;
    for (RSPMatrixGroupStack* groups : {&worldGroupStack, &projGroupStack}) {
        groups->records[0] = MatrixGroup();
        groups->size = 1;
        groups->changed = false;
        groups->workloadIndex = 0;
    }
    const float4x4 identity = float4x4::identity();
    extendedViewMatrix = extendedProjMatrix = extendedViewProjMatrix = identity;
    invExtendedViewMatrix = invExtendedProjMatrix = invExtendedViewProjMatrix = identity;
    extendedRotation = {identity[0], identity[1], identity[2]};
    vertexOverrideTable = {};
    vertexOverrideBase = {};
    vertexOverrideEnabled = {};
    forceBranch = 0;
}

void RSP::setMicrocodeValues(const RSPMicrocodeValues& v) {
    noNearClipping = v.noNearClipping ? 1 : 0;
    pointLighting = v.pointLighting;
    cullBothMask = v.cullBothMask;
    cullFrontValue = v.cullFrontValue;
    projectionFlag = v.projectionFlag;
    loadFlag = v.loadFlag;
    pushFlag = v.pushFlag;
    drawCallConstant = v.drawCallConstant;
}

// Bits 24 to 27 choose the segment and the top nibble is ignored: 0x06001234 with segment 6 at
// 0x00200000 gives 0x00201234. With extended addressing on, an address with bit 31 set skips the
// table. The sum is not masked, so a segment's high byte survives.
uint32_t RSP::segmentedAddress(uint32_t address) const {
    if (state->extendedRdramAddressing && (address & 0x80000000u) != 0) return address;
    return (address & 0x00FFFFFF) + segments[(address >> 24) & 15];
}

// Ordinary results are cut to 24 bits and rounded down to 8 bytes, 0x00201234 becoming 0x00201230.
// Extended ones lose bit 31 and keep their low bits. The test is on the resolved address, so a
// segment holding such a base takes that path too.
uint32_t RSP::segmentedToPhysical(uint32_t address) const {
    const uint32_t resolved = segmentedAddress(address);
    if (state->extendedRdramAddressing && (resolved & 0x80000000u) != 0) return resolved - 0x80000000u;
    return resolved & 0x00FFFFF8;
}

// Rounds down to 4 bytes, so 0x00201234 stays whole where segmentedToPhysical would give
// 0x00201230.
uint32_t RSP::segmentedToPhysicalWord(uint32_t address) const {
    const uint32_t resolved = segmentedAddress(address);
    if (state->extendedRdramAddressing && (resolved & 0x80000000u) != 0) return resolved - 0x80000000u;
    return resolved & 0x00FFFFFC;
}

void RSP::setSegment(uint32_t segment, uint32_t address) { segments[segment & 15] = address; }

void RSP::setGeometryMode(uint32_t bits) { modifyGeometryMode(~0u, bits); }

void RSP::clearGeometryMode(uint32_t bits) { modifyGeometryMode(~bits, 0); }

// Setting passes an all-ones mask and clearing adds no bits, so both land here and the draw
// attribute is marked in one place. Just the top entry changes.
void RSP::modifyGeometryMode(uint32_t andMask, uint32_t orBits) {
    uint32_t& top = geometryModeStack[size_t(geometryModeStackSize - 1)];
    top = (top & andMask) | orBits;
    state->setDrawAttributeChanged(DrawAttributeGeometryMode);
}

// The top is duplicated, so the current mode is unchanged and no attribute needs marking. A push
// at capacity is ignored.
void RSP::pushGeometryMode() {
    if (geometryModeStackSize >= ModeStackCapacity) return;
    geometryModeStack[size_t(geometryModeStackSize)] = geometryModeStack[size_t(geometryModeStackSize - 1)];
    geometryModeStackSize++;
}

// The bottom entry stays, which keeps the size - 1 index valid.
void RSP::popGeometryMode() {
    if (geometryModeStackSize < 2) return;
    geometryModeStackSize--;
    state->setDrawAttributeChanged(DrawAttributeGeometryMode);
}

// The RDP is handed its own copy, so a change of the top must be followed by this call. A push
// repeats the same value and needs none.
void RSP::forwardOtherMode() {
    const OtherModeWords& top = otherMode();
    state->rdp->setOtherMode(top.high, top.low);
}

void RSP::setOtherMode(uint32_t high, uint32_t low) {
    otherModeStack[size_t(otherModeStackSize - 1)] = {low, high};
    forwardOtherMode();
}

namespace {
// The 64-bit arithmetic lets a length of 32 clear the whole word. data is neither shifted nor
// masked, so it must arrive in position: word 0xFF, length 2, shift 4 and data 0x10 give 0xDF.
uint32_t replaceBits(uint32_t word, uint32_t length, uint32_t shift, uint32_t data) {
    const uint64_t field = ((uint64_t(1) << (length & 63)) - 1) << (shift & 63);
    return (word & ~uint32_t(field)) | data;
}
} // namespace

void RSP::setOtherModeH(uint32_t length, uint32_t shift, uint32_t data) {
    uint32_t& high = otherModeStack[size_t(otherModeStackSize - 1)].high;
    high = replaceBits(high, length, shift, data);
    forwardOtherMode();
}

void RSP::setOtherModeL(uint32_t length, uint32_t shift, uint32_t data) {
    uint32_t& low = otherModeStack[size_t(otherModeStackSize - 1)].low;
    low = replaceBits(low, length, shift, data);
    forwardOtherMode();
}

void RSP::pushOtherMode() {
    if (otherModeStackSize >= ModeStackCapacity) return;
    otherModeStack[size_t(otherModeStackSize)] = otherModeStack[size_t(otherModeStackSize - 1)];
    otherModeStackSize++;
}

void RSP::popOtherMode() {
    if (otherModeStackSize <= 1) return;
    otherModeStackSize--;
    forwardOtherMode();
}

void RSP::setTexture(uint8_t tile, uint8_t level, uint8_t on, uint16_t sc, uint16_t tc) {
    texture = {tile, uint8_t(level + 1), on, sc, tc};
}

void RSP::setFog(int16_t mul, int16_t offset) {
    fog = {float(mul), float(offset)};
    fogChanged = true;
}

// A ratio of 2 becomes {2, 2, -2, -2}. setClipRatioComponent stores its value as given, so there
// the caller supplies the sign.
void RSP::setClipRatio(int16_t r) { clipRatios = {r, r, int16_t(-r), int16_t(-r)}; }

void RSP::setClipRatioComponent(uint32_t which, int16_t value) {
    if (which >= 4) return;
    clipRatios[which] = value;
    viewportChanged = true;
}

// RDRAM bytes sit reversed within each 32-bit word, so console byte 0 is at offset 3 and the xor
// finds it. On a bad range out is untouched.
bool RSP::readConsoleLight(uint32_t address, std::array<uint8_t, 16>& out) const {
    if (!state->rdramRangeValid(address, out.size())) return false;
    for (uint32_t k = 0; k < out.size(); k++) out[k] = state->rdram[(address + k) ^ 3];
    return true;
}

// A failed read leaves the old light and the changed flag as they were.
void RSP::setLight(uint32_t index, uint32_t address) {
    if (index >= MaxLights) return;
    if (!readConsoleLight(segmentedToPhysical(address), lights[index])) return;
    lightsChanged = true;
}

// The colour goes into bytes 0 to 3 and again into 4 to 7, 0x11223344 as 11 22 33 44. The bytes
// from 8 on, which hold the direction, stay.
void RSP::setLightColor(uint32_t index, uint32_t color) {
    if (index >= MaxLights) return;
    for (uint32_t half : {0u, 4u}) {
        for (uint32_t k = 0; k < 4; k++) lights[index][half + k] = uint8_t(color >> (24 - 8 * k));
    }
    lightsChanged = true;
}

void RSP::setLightCount(uint32_t count) {
    lightCount = count & 0xFF;
    lightsChanged = true;
}

// Bytes 8 to 10 are the signed direction, scaled to unit length: (3, 4, 0) becomes (0.6, 0.8, 0).
// An all-zero vector skips the division and keeps float3's default value. Any which other than 1
// sets x.
void RSP::setLookAt(uint32_t which, uint32_t address) {
    std::array<uint8_t, 16> light{};
    if (!readConsoleLight(segmentedToPhysical(address), light)) return;
    const float x = int8_t(light[8]), y = int8_t(light[9]), z = int8_t(light[10]);
    float3 direction;
    if (x != 0 || y != 0 || z != 0) {
        const float length = std::sqrt(x * x + y * y + z * z);
        direction = {x / length, y / length, z / length};
    }
    (which == 1 ? lookAt.y : lookAt.x) = direction;
    lookAtChanged = true;
}

void RSP::setLookAtVectors(const float3& x, const float3& y) {
    lookAt.x = x;
    lookAt.y = y;
    lookAtChanged = true;
}

// Passes on segmentedAddress, not the physical form, so the low address bits are not rounded away
// before the RDP gets them.
void RSP::setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    state->rdp->setColorImage(fmt, siz, width, segmentedAddress(address));
}

void RSP::setDepthImage(uint32_t address) { state->rdp->setDepthImage(segmentedAddress(address)); }

void RSP::setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    state->rdp->setTextureImage(fmt, siz, width, segmentedAddress(address));
}

void RSP::setVertexColorBase(uint32_t address) { vertexColorBase = segmentedToPhysical(address); }

void RSP::setObjRenderMode(uint32_t mode) {
    objRenderMode = mode;
    state->setDrawAttributeChanged(DrawAttributeObjRenderMode);
}

// The flush must come before the assignment so that pending triangles are drawn with the old
// value. An equal value returns early and does not split the batch.
void RSP::setNoNearClipping(uint8_t value) {
    if (value == noNearClipping) return;
    state->flushDrawCall();
    noNearClipping = value;
}

// Both addresses are stored as given, without segment translation.
void RSP::setVertexOverrideTable(uint8_t enabled, uint32_t which, uint32_t tableAddress, uint32_t baseAddress) {
    if (which >= 2) return;
    vertexOverrideEnabled[which] = enabled;
    vertexOverrideTable[which] = tableAddress;
    vertexOverrideBase[which] = baseAddress;
}

} // namespace Prism
