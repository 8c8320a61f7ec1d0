// Matrix stacks, the combined matrix, viewports and the registration of
// world transforms and projections in the workload.
#include <bit>
#include <cmath>
#include <cstring>

#include "console_reads.h"
#include "prism/matrix_elements.h"
#include "prism/rdp/state.h"
#include "prism/transform_math.h"

namespace Prism {

// Reads matrices and viewports from console memory, keeps them on stacks, and records them in the
// workload for drawing. Commands change a stack top and raise changed flags;
// registerWorldTransform and addCurrentProjection later act on those flags, append entries and
// clear them, so several changes between two draws cost one entry. Pops stop at size 1, which
// keeps a top at size - 1. The projection stack has parallel view, projection, inverse and address
// stacks that share its size. A matrix image is 64 word-aligned bytes, and a failed read leaves
// the state as it was.
bool RSP::readMatrix(uint32_t physical, bool floats, float4x4& out) const {
    if ((physical & 3) != 0 || !state->rdramRangeValid(physical, 64)) return false;
    const uint8_t* image = state->rdramPointer(physical);
    if (floats) {
        for (int i = 0; i < 16; i++) out(i / 4, i % 4) = std::bit_cast<float>(consoleWord(image, uint32_t(4 * i)));
    } else {
        uint16_t halves[32];
        std::memcpy(halves, image, sizeof halves);
        out = matrixFromN64(halves);
    }
    return true;
}

void RSP::matrix(uint32_t address, uint8_t params) {
    float4x4 m;
    if (readMatrix(segmentedToPhysical(address), false, m)) applyMatrix(m, address, params);
}

void RSP::matrixFloat(uint32_t address, uint8_t params) {
    float4x4 m;
    if (readMatrix(segmentedToPhysical(address), true, m)) applyMatrix(m, address, params);
}

// Applies m to the top of one stack, chosen by the projection flag, and notes the address it came
// from so that a later group edit can find it.
void RSP::applyMatrix(const float4x4& m, uint32_t address, uint8_t params) {
    const uint32_t physical = segmentedToPhysical(address);
    if ((params & projectionFlag) != 0) {
        const size_t t = size_t(projectionMatrixStackSize - 1);
        if ((params & loadFlag) != 0) {
            projectionMatrixStack[t] = m;
            // A loaded matrix may hold the camera as well; splitting it lets the workload store
            // view and projection separately.
            if (projectionCarriesView(m)) {
                splitViewProjection(m, viewMatrixStack[t], projMatrixStack[t]);
            } else {
                projMatrixStack[t] = m;
                viewMatrixStack[t] = float4x4::identity();
            }
        } else {
            projectionMatrixStack[t] = mul(m, projectionMatrixStack[t]);
            // The view comes before the projection in the product, so an affine m joins the view's
            // left side. An identity takes the other branch, where it changes nothing.
            if (isAffineMatrix(m) && !isIdentityMatrix(m)) viewMatrixStack[t] = mul(m, viewMatrixStack[t]);
            else projMatrixStack[t] = mul(m, projMatrixStack[t]);
        }
        projectionMatrixSegmentedAddressStack[t] = address;
        projectionMatrixPhysicalAddressStack[t] = physical;
        projectionMatrixChanged = true;
        // The cached inverse belongs to the old top; registerWorldTransform recomputes it when a
        // forced matrix needs it.
        invProjectionValid = false;
    } else {
        // The copy comes before the multiply, so m builds on the parent and a pop restores the
        // parent unchanged. On a full stack the push is skipped, but m is still applied to the
        // top.
        if ((params & pushFlag) != 0 && modelMatrixStackSize < ModelStackCapacity) {
            modelMatrixStack[size_t(modelMatrixStackSize)] = modelMatrixStack[size_t(modelMatrixStackSize - 1)];
            modelMatrixStackSize++;
        }
        const size_t top = size_t(modelMatrixStackSize - 1);
        // m goes on the left, so it acts on a vertex before the matrix already there.
        modelMatrixStack[top] = (params & loadFlag) != 0 ? m : mul(m, modelMatrixStack[top]);
        modelMatrixSegmentedAddressStack[top] = address;
        modelMatrixPhysicalAddressStack[top] = physical;
    }
    modelViewProjChanged = true;
}

// Sets the combined matrix directly. Clearing the changed flag keeps registerWorldTransform from
// rebuilding it out of the stacks; a later matrix command or pop raises the flag again and the
// forced matrix is dropped.
void RSP::forceMatrix(uint32_t address) {
    float4x4 m;
    if (!readMatrix(segmentedToPhysical(address), false, m)) return;
    modelViewProjMatrix = m;
    modelViewProjChanged = false;
    modelViewProjInserted = true;
}

void RSP::insertMatrix(uint32_t offset, uint32_t value) {
    // The bias puts three 64-byte matrices in a row: offsets 0xFF80 up give the model-view, 0xFFC0
    // up the projection, and 0 to 63 the combined matrix.
    const uint32_t c = (offset + 128) & 0xFFFF;
    if (c > 191) return;
    // The first 32 bytes hold integer halves, the next 32 fractions, eight bytes to a row. Offset
    // 0x24 gives c = 164 and k = 36: the fraction halves of row 0, columns 2 and 3 of the combined
    // matrix.
    const uint32_t k = c % 64;
    const int32_t row = int32_t((k % 32) / 8);
    const int32_t column = int32_t((k / 2) & 3);
    // The low half goes to (row, column + 1): at the last column that is no
    // element of the matrix (for the last row, the float after it), and the
    // insert is ignored.
    if (column == 3) return;
    float4x4* target;
    if (c < 64) {
        target = &modelMatrixStack[size_t(modelMatrixStackSize - 1)];
    } else if (c < 128) {
        target = &projectionMatrixStack[size_t(projectionMatrixStackSize - 1)];
        projectionMatrixChanged = true;
        invProjectionValid = false;
    } else {
        target = &modelViewProjMatrix;
        modelViewProjInserted = true;
    }
    const auto set = k < 32 ? setMatrixElementInteger : setMatrixElementFraction;
    set(*target, row, column, uint16_t(value >> 16));
    set(*target, row, column + 1, uint16_t(value));
}

void RSP::popMatrix(uint32_t count) {
    // A count larger than the stack stops at the last matrix, and the flag is raised only if
    // something was popped.
    for (uint32_t i = 0; i < count && modelMatrixStackSize > 1; i++) {
        modelMatrixStackSize--;
        modelViewProjChanged = true;
    }
}

// The new top equals the old one, so no changed flag is raised; the inverse is copied along, so
// invProjectionValid still holds.
void RSP::pushProjectionMatrix() {
    if (projectionMatrixStackSize > 15) return;
    const size_t t = size_t(projectionMatrixStackSize - 1);
    for (auto* stack : {&viewMatrixStack, &projMatrixStack, &projectionMatrixStack, &invProjectionMatrixStack}) {
        (*stack)[t + 1] = (*stack)[t];
    }
    projectionMatrixSegmentedAddressStack[t + 1] = projectionMatrixSegmentedAddressStack[t];
    projectionMatrixPhysicalAddressStack[t + 1] = projectionMatrixPhysicalAddressStack[t];
    projectionMatrixStackSize++;
}

void RSP::popProjectionMatrix() {
    if (projectionMatrixStackSize <= 1) return;
    projectionMatrixStackSize--;
    modelViewProjChanged = true;
    projectionMatrixChanged = true;
    // One flag serves the whole stack, so it cannot tell whether the uncovered entry's inverse is
    // current.
    invProjectionValid = false;
}

void RSP::setViewport(uint32_t address) { setViewportWithOrigin(address, viewportOrigin, viewportOffsetX, viewportOffsetY); }

void RSP::setViewportWithOrigin(uint32_t address, uint16_t origin, int16_t offsetX, int16_t offsetY) {
    const uint32_t physical = segmentedToPhysical(address);
    if (!state->rdramRangeValid(physical, 16)) return;
    int16_t v[8];
    // Halves 0 to 2 are the scale and 4 to 6 the translation; 3 and 7 are not used.
    for (uint32_t i = 0; i < 8; i++) v[i] = consoleHalf(state->rdram, physical + 2 * i);
    const int32_t x = state->rdp->applyOrigin(v[4], origin);
    RSPViewport& top = viewportStack[size_t(viewportStackSize - 1)];
    // x and y are in quarter units, so 640 becomes 160. The offsets below are added before the
    // same factor and are in quarters too.
    top.scale = {float(v[0]) * 0.25f, float(v[1]) * 0.25f, float(v[2]) / 1024.0f};
    top.translate = {float(x + offsetX) * 0.25f, float(v[5] + offsetY) * 0.25f, float(v[6]) / 1024.0f};
    viewportOriginStack[size_t(viewportStackSize - 1)] = origin;
    viewportChanged = true;
}

// Takes effect at the next setViewport; the viewport now on the stack stays as it is.
void RSP::setViewportAlign(uint16_t origin, int16_t offsetX, int16_t offsetY) {
    viewportOrigin = origin;
    viewportOffsetX = offsetX;
    viewportOffsetY = offsetY;
}

void RSP::pushViewport() {
    if (viewportStackSize > 15) return;
    viewportStack[size_t(viewportStackSize)] = viewportStack[size_t(viewportStackSize - 1)];
    viewportOriginStack[size_t(viewportStackSize)] = viewportOriginStack[size_t(viewportStackSize - 1)];
    viewportStackSize++;
}

void RSP::popViewport() {
    if (viewportStackSize <= 1) return;
    viewportStackSize--;
    viewportChanged = true;
}

void RSP::loadExtendedMatrix(uint32_t address, float4x4& target, float4x4& inverse) {
    if (!readMatrix(segmentedToPhysical(address), true, target)) return;
    inverse = invertMatrix(target);
    // `target` is one of the two factors, so it has to be loaded before this product is formed.
    extendedViewProjMatrix = mul(extendedViewMatrix, extendedProjMatrix);
    extendedRotation = {extendedViewProjMatrix[0], extendedViewProjMatrix[1], extendedViewProjMatrix[2]};
    invExtendedViewProjMatrix = invertMatrix(extendedViewProjMatrix);
    // World transforms include the extended product and projections include its inverse, so both
    // must be registered again.
    projectionMatrixChanged = modelViewProjChanged = lightsChanged = lookAtChanged = true;
}

void RSP::setExtendedViewMatrix(uint32_t address) {
    loadExtendedMatrix(address, extendedViewMatrix, invExtendedViewMatrix);
}

void RSP::setExtendedProjMatrix(uint32_t address) {
    loadExtendedMatrix(address, extendedProjMatrix, invExtendedProjMatrix);
}

void RSP::computeModelViewProj() {
    modelViewProjMatrix =
        mul(modelMatrixStack[size_t(modelMatrixStackSize - 1)], projectionMatrixStack[size_t(projectionMatrixStackSize - 1)]);
    modelViewProjChanged = false;
    modelViewProjInserted = false;
}

uint32_t RSP::currentProjectionType() const {
    const float4x4& p = projMatrixStack[size_t(projectionMatrixStackSize - 1)];
    // A perspective matrix takes w from z and has 0 at (3, 3). The second test keeps a matrix with
    // no y scale, such as all zeros, from counting as perspective.
    return (p(3, 3) == 0.0f && std::fabs(p(1, 1)) > 1e-6f) ? ProjectionType::Perspective : ProjectionType::Orthographic;
}

namespace {

// Appends a changed group stack's top record to the workload's records.
void registerGroup(RSPMatrixGroupStack& groups, DrawData& data) {
    if (!groups.changed) return;
    // Taken before the push, so it is the index the new record gets.
    groups.workloadIndex = uint32_t(data.matrixGroups.size());
    data.matrixGroups.push_back(groups.records[groups.size - 1]);
    groups.changed = false;
}

} // namespace

void RSP::registerWorldTransform() {
    DrawData& data = state->workload().drawData;
    // Saved first because registerGroup clears the flag.
    const bool groupChanged = worldGroupStack.changed;
    registerGroup(worldGroupStack, data);
    bool dirty = modelViewProjChanged || modelViewProjInserted;
    if (groupChanged && !dirty && !data.worldTransforms.empty()) {
        // Each group gets a transform of its own.
        const float4x4 current = data.worldTransforms[curWorldIndex];
        curWorldIndex = uint16_t(data.worldTransforms.size());
        data.worldTransforms.push_back(current);
        dirty = true;
    }
    const size_t top = size_t(modelMatrixStackSize - 1);
    // A changed stack wins over a forced matrix, since computeModelViewProj overwrites the
    // combined matrix and clears both flags.
    if (modelViewProjChanged) {
        computeModelViewProj();
        curWorldIndex = uint16_t(data.worldTransforms.size());
        data.worldTransforms.push_back(mul(modelMatrixStack[top], extendedViewProjMatrix));
    } else if (modelViewProjInserted) {
        modelViewProjInserted = false;
        const size_t p = size_t(projectionMatrixStackSize - 1);
        // Multiplying by the inverse projection recovers the world part of a forced matrix. The
        // inverse is cached, so further forced matrices under the same projection reuse it.
        if (!invProjectionValid) {
            invProjectionMatrixStack[p] = invertMatrix(projectionMatrixStack[p]);
            invProjectionValid = true;
        }
        curWorldIndex = uint16_t(data.worldTransforms.size());
        data.worldTransforms.push_back(mul(mul(modelViewProjMatrix, invProjectionMatrixStack[p]), extendedViewProjMatrix));
    }
    if (!dirty) return;
    // The index is the place the next line fills. These arrays grow in step with worldTransforms,
    // one entry for each transform, so they must be pushed together.
    data.matrixAddresses.push_back({modelMatrixPhysicalAddressStack[top], uint32_t(data.worldMatrixGroups.size())});
    data.worldMatrixGroups.push_back(worldGroupStack.workloadIndex);
    data.worldSegmentedAddresses.push_back(modelMatrixSegmentedAddressStack[top]);
    data.worldPhysicalAddresses.push_back(modelMatrixPhysicalAddressStack[top]);
    data.worldVertexStarts.push_back(uint32_t(data.worldIndices.size()));
}

void RSP::addCurrentProjection(uint32_t type) {
    DrawData& data = state->workload().drawData;
    registerGroup(projGroupStack, data);
    if (projectionMatrixChanged || viewportChanged) {
        const size_t t = size_t(projectionMatrixStackSize - 1);
        curViewProjIndex = uint16_t(data.viewTransforms.size());
        data.matrixAddresses.push_back(
            {projectionMatrixPhysicalAddressStack[t], uint32_t(data.viewProjMatrixGroups.size())});
        // World transforms end in the extended view-projection, and these start with its inverse,
        // so the two cancel when multiplied and the game's own result remains.
        data.viewTransforms.push_back(mul(invExtendedViewMatrix, viewMatrixStack[t]));
        data.projTransforms.push_back(mul(invExtendedProjMatrix, projMatrixStack[t]));
        data.viewProjTransforms.push_back(mul(invExtendedViewProjMatrix, projectionMatrixStack[t]));
        data.viewProjMatrixGroups.push_back(projGroupStack.workloadIndex);
        data.rspViewports.push_back(viewportStack[size_t(viewportStackSize - 1)]);
        data.viewportOrigins.push_back(viewportOriginStack[size_t(viewportStackSize - 1)]);
        data.clipRatios.push_back(clipRatios);
        projectionMatrixChanged = false;
        viewportChanged = false;
    }
    // Runs even when nothing changed; the pair is then given the index of the earlier entry.
    curProjectionIndex = int32_t(state->currentPair().addProjection(curViewProjIndex, type));
}

} // namespace Prism
