// Vertex loads: console vertices into the slots and, per vertex, into the
// workload's lists with the indices of the records that apply to it.
#include <algorithm>
#include <bit>
#include <cstring>

#include "console_reads.h"
#include "geometry_modes.h"
#include "prism/dl/lit_switches.h"
#include "prism/rdp/state.h"

namespace Prism {
namespace {

// Copies vertex records from console memory into slots, then appends each slot as a new vertex to
// the workload's parallel lists, together with the indices of the matrices, lights, fog and
// look-at that apply to it. Loading and processing are separate steps so that lighting and texture
// generation can run between them. Changed lights, fog and look-at vectors are appended when a
// load first needs them, so vertices already stored keep the records they point at. Later edits go
// through the slot's list index and split off a copy if a triangle has already used the vertex.
constexpr uint32_t TextureGroupTag = 0x5348;

// The table is indexed by the layout's value, so its order must follow the enum. The 12-byte
// record ends with the last byte the ColorTable load reads, and the 24-byte one holds the extra
// halves that Wide reads from byte 16.
uint32_t recordSize(uint32_t layout) {
    static constexpr uint32_t sizes[] = {16, 12, 24};
    return sizes[layout];
}

// The slot keeps console byte order, high byte first, and the result is signed: bytes 0xFF 0xFE
// give -2.
int16_t slotHalf(const std::array<uint8_t, 16>& slot, uint32_t offset) {
    return int16_t(uint16_t(slot[offset] << 8 | slot[offset + 1]));
}

// Uses just the three basis rows, so a direction is turned and scaled but not translated.
float3 rotate(const std::array<float4, 3>& rotation, float x, float y, float z) {
    const float4 v = rotation[0] * x + rotation[1] * y + rotation[2] * z;
    return {v.x, v.y, v.z};
}

float3 rotate(const std::array<float4, 3>& rotation, const float3& v) { return rotate(rotation, v.x, v.y, v.z); }

// Appends a copy of element n of a list whose elements are `width` entries.
template <typename T>
void duplicate(std::vector<T>& list, uint32_t n, uint32_t width) {
    // Indexes the list afresh for each entry because push_back may move the storage; an iterator
    // held across the loop would dangle.
    for (uint32_t k = 0; k < width; k++) list.push_back(list[size_t(n) * width + k]);
}

} // namespace

bool RSP::loadVertices(VertexLayout layout, uint32_t physical, uint32_t count, uint32_t first) {
    // Both range checks come before the first write, so a load that returns false has changed
    // neither slots nor lists.
    if (first > 255 || first + count > VertexSlots) return false;
    const uint32_t size = recordSize(uint32_t(layout));
    // The product is taken in 64 bits so a large count cannot wrap to a small, valid-looking size.
    if (!state->rdramRangeValid(physical, uint64_t(count) * size)) return false;
    const uint8_t* rdram = state->rdram;
    DrawData& data = state->workload().drawData;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t at = physical + i * size;
        std::array<uint8_t, 16>& slot = vertices[first + i];
        if (layout == VertexLayout::ColorTable) {
            // Bytes 0 to 5 are the position and 8 to 11 the texture coordinates, at the same
            // places as in a 16-byte record. Bytes 6 and 7 are left out, as byte 7 selects the
            // colour.
            for (uint32_t k : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 9u, 10u, 11u}) slot[k] = consoleByte(rdram, at + k);
            // The offset counts bytes, not colours: 8 selects the third 4-byte entry. If the entry
            // lies outside memory, the slot keeps its previous colour.
            const uint32_t color = vertexColorBase + consoleByte(rdram, at + 7);
            if (state->rdramRangeValid(color, 4)) {
                for (uint32_t k = 0; k < 4; k++) slot[12 + k] = consoleByte(rdram, color + k);
            }
            continue;
        }
        for (uint32_t k = 0; k < 16; k++) slot[k] = consoleByte(rdram, at + k);
        if (layout == VertexLayout::Wide) {
            for (uint32_t axis = 0; axis < 3; axis++) {
                // Velocity is the position minus a second position stored from byte 16: 100
                // against 96 gives 4. It is pushed here because the 16-byte slot has no room for
                // it, so processVertices must follow a successful Wide load to fill the other
                // lists.
                data.velocityFloats.push_back(float(slotHalf(slot, 2 * axis)) -
                                              float(consoleHalf(rdram, at + 16 + 2 * axis)));
            }
            data.texcoordVelocityFloats.insert(data.texcoordVelocityFloats.end(), {0.0f, 0.0f});
        }
    }
    return true;
}

void RSP::setVertex(uint32_t address, uint32_t count, uint32_t first) {
    const uint32_t physical = segmentedToPhysical(address);
    if (loadVertices(VertexLayout::Standard, physical, count, first)) {
        processVertices(VertexLayout::Standard, physical, first, first + count);
    }
}

void RSP::setVertexLit(uint32_t address, uint32_t count, uint32_t first) {
    const uint32_t physical = segmentedToPhysical(address);
    if (!loadVertices(VertexLayout::Standard, physical, count, first)) return;
    // Cleared first, so that a load with lighting off hands zeros to processVertices instead of
    // old records.
    for (uint32_t i = first; i < first + count; i++) pixelLightRecords[i] = {};
    // This block has to sit between the load and processVertices, which copies the slots and
    // pixelLightRecords into the lists; results written later would miss these vertices.
    if (lightingEnabled != 0) {
        const LitSwitches& switches = litSwitches();
        if (texGenEnabled != 0 && !switches.noTexGen) computeTexGen(first, count);
        if (!switches.lightOff) setupLights(first, count);
        logVertexLights(physical);
    }
    processVertices(VertexLayout::Standard, physical, first, first + count);
}

void RSP::setVertexColorTable(uint32_t address, uint32_t count, uint32_t first) {
    const uint32_t physical = segmentedToPhysicalWord(address);
    if (loadVertices(VertexLayout::ColorTable, physical, count, first)) {
        processVertices(VertexLayout::ColorTable, physical, first, first + count);
    }
}

void RSP::setVertexWide(uint32_t address, uint32_t count, uint32_t first) {
    const uint32_t physical = segmentedToPhysical(address);
    if (loadVertices(VertexLayout::Wide, physical, count, first)) {
        processVertices(VertexLayout::Wide, physical, first, first + count);
    }
}

// Appends a whole new set and points lightIndex at its start. Sets already in the list are not
// edited, because earlier vertices refer to them by index.
void RSP::appendLightSet() {
    DrawData& data = state->workload().drawData;
    const bool pointAllowed = pointLighting && (geometryMode() & GeometryPointLighting) != 0;
    lightIndex = int32_t(data.rspLights.size());
    // One record more than lightCount is taken, capped at MaxLights: a lightCount of 2 stores 3
    // lights.
    lightSetCount = int32_t(std::min<uint32_t>(lightCount + 1, MaxLights));
    for (int32_t i = 0; i < lightSetCount; i++) {
        const std::array<uint8_t, 16>& l = lights[size_t(i)];
        RSPLight light;
        light.col = {l[0] / 255.0f, l[1] / 255.0f, l[2] / 255.0f};
        light.colc = {l[4] / 255.0f, l[5] / 255.0f, l[6] / 255.0f};
        // The same bytes are read in two ways. With point lighting on and byte 3 nonzero, bytes 8
        // to 13 are three signed halves, stored as a position without rotation; otherwise bytes 8
        // to 10 are a signed direction, rotated by extendedRotation.
        if (pointAllowed && l[3] != 0) {
            light.posDir = {float(slotHalf(l, 8)), float(slotHalf(l, 10)), float(slotHalf(l, 12))};
            light.kc = l[3];
            light.kl = l[7];
            light.kq = l[14];
        } else {
            light.posDir = rotate(extendedRotation, float(int8_t(l[8])), float(int8_t(l[9])), float(int8_t(l[10])));
        }
        data.rspLights.push_back(light);
    }
    state->setDrawAttributeChanged(DrawAttributeLights);
    lightsChanged = false;
}

void RSP::processVertices(VertexLayout layout, uint32_t physical, uint32_t first, uint32_t end) {
    registerWorldTransform();
    // The open call is flushed before a new projection is added, so its triangles stay with the
    // old one. A negative index means there is no projection to reuse yet.
    if (curProjectionIndex < 0 || projectionMatrixChanged || viewportChanged) {
        state->flushDrawCall();
        addCurrentProjection(currentProjectionType());
    }
    DrawData& data = state->workload().drawData;
    const uint32_t g = geometryMode();
    if ((g & GeometryLighting) != 0) {
        // Done on demand: a light change followed by unlit loads appends nothing until a lit load
        // arrives.
        if (lightsChanged) appendLightSet();
        curLightIndex = uint16_t(lightIndex);
        curLightCount = uint8_t(lightSetCount);
    } else {
        curLightIndex = 0;
        curLightCount = 0;
    }
    if ((g & GeometryFog) != 0) {
        if (fogChanged) {
            fogIndex = int32_t(data.rspFogs.size());
            data.rspFogs.push_back(fog);
            fogChanged = false;
        }
        // Shifted by one so that 0 can mean no fog; the first record in the list is stored as 1.
        curFogIndex = uint16_t(fogIndex + 1);
    } else {
        curFogIndex = 0;
    }
    const bool texGen = (g & GeometryLighting) != 0 && (g & GeometryTexGen) != 0;
    if (texGen) {
        if (lookAtChanged) {
            lookAtIndex = int32_t(data.rspLookAts.size());
            data.rspLookAts.push_back({rotate(extendedRotation, lookAt.x), rotate(extendedRotation, lookAt.y)});
            lookAtChanged = false;
        }
        // Packs three things: bit 0 says generation is on, bit 1 that it is linear, and the record
        // index starts at bit 2. Index 3 with linear gives 1 + 2 + 12 = 15, and 0 means off.
        curLookAtIndex = uint16_t(1 + ((g & GeometryTexGenLinear) != 0 ? 2 : 0) + 4 * lookAtIndex);
    } else {
        curLookAtIndex = 0;
    }

    // Taken before the loop grows the list. The per-vertex lists run in parallel, so this one size
    // is the index of the first new vertex in all of them.
    const uint32_t base = uint32_t(data.worldIndices.size());
    for (uint32_t i = first; i < end; i++) {
        const std::array<uint8_t, 16>& slot = vertices[i];
        data.positionFloats.insert(data.positionFloats.end(),
                                   {float(slotHalf(slot, 0)), float(slotHalf(slot, 2)), float(slotHalf(slot, 4))});
        data.normalColorBytes.insert(data.normalColorBytes.end(), {slot[12], slot[13], slot[14], slot[15]});
        std::array<float, 12>& pixel = pixelLightRecords[i];
        data.lightPositions.push_back({pixel[0], pixel[1], pixel[2], pixel[3]});
        data.lightBases.push_back({pixel[4], pixel[5], pixel[6], pixel[7]});
        data.lightNormals.push_back({pixel[8], pixel[9], pixel[10], pixel[11]});
        // Emptied once copied, so the next load into this slot does not inherit the lighting
        // unless it is computed again.
        pixel = {};
        data.viewProjIndices.push_back(curViewProjIndex);
        data.worldIndices.push_back(curWorldIndex);
        data.fogIndices.push_back(curFogIndex);
        data.lightIndices.push_back(curLightIndex);
        data.lightCounts.push_back(curLightCount);
        data.lookAtIndices.push_back(curLookAtIndex);
        // With first = 4 and base = 100, slot 6 maps to vertex 102.
        vertexIndices[i] = base + (i - first);
        // No triangle uses the new vertex yet, so modifyVertex may edit it in place.
        usedVertexBits.reset(i);
        // Wide loads already pushed these entries in loadVertices; pushing them again would shift
        // the velocities of all later vertices.
        if (layout != VertexLayout::Wide) {
            data.velocityFloats.insert(data.velocityFloats.end(), {0.0f, 0.0f, 0.0f});
            data.texcoordVelocityFloats.insert(data.texcoordVelocityFloats.end(), {0.0f, 0.0f});
        }
    }
    const uint32_t size = recordSize(uint32_t(layout));
    // Overrides go in after the lists have grown, since they overwrite existing entries, and
    // before the transform below, which reads positionFloats rather than the slots.
    applyVertexOverride(physical, first, end, base, 0, size);
    applyVertexOverride(physical, first, end, base, 1, size);

    const RSPViewport& viewport = viewportStack[size_t(viewportStackSize - 1)];
    for (uint32_t n = 0; n < end - first; n++) {
        const float* p = &data.positionFloats[size_t(base + n) * 3];
        const float4 clip = mul(float4{p[0], p[1], p[2], 1.0f}, modelViewProjMatrix);
        data.transformedPositions.push_back(clip);
        // y is negated because screen rows count downward. Clip x 50 with w 100, scale 160 and
        // translate 160 lands at 240. A w of 0 is not filtered here: quarterPixels rejects the
        // resulting infinities and NaN, and branchZ tests w first.
        data.screenPositions.push_back({clip.x / clip.w * viewport.scale.x + viewport.translate.x,
                                        clip.y / -clip.w * viewport.scale.y + viewport.translate.y,
                                        clip.z / clip.w * viewport.scale.z + viewport.translate.z, 0.0f});
    }

    // Remembers where this load's coordinates begin, so the group adjustment below leaves earlier
    // vertices alone.
    const size_t firstCoordinate = data.texcoordFloats.size();
    for (uint32_t i = first; i < end; i++) {
        if (texGen) {
            // With generated coordinates the list carries the texture scale instead of the
            // vertex's own s and t.
            data.texcoordFloats.insert(data.texcoordFloats.end(), {float(texture.sc), float(texture.tc)});
        } else {
            // Combines 1/32 for the coordinate's five fraction bits with 1/65536 for the scale: s
            // = 1024 with sc = 0x8000 gives 16.
            constexpr float scale = 1.0f / 2097152.0f; // 2^-21
            const int32_t s = int32_t(slotHalf(vertices[i], 8)) * int32_t(texture.sc);
            const int32_t t = int32_t(slotHalf(vertices[i], 10)) * int32_t(texture.tc);
            data.texcoordFloats.insert(data.texcoordFloats.end(), {float(s) * scale, float(t) * scale});
        }
    }
    const uint32_t group = worldGroupStack.workloadIndex;
    if (group < data.matrixGroups.size() && (data.matrixGroups[group].id >> 16) == TextureGroupTag) {
        for (size_t k = firstCoordinate; k < data.texcoordFloats.size(); k++) {
            // Shrinks the coordinates toward 32 by one sixteenth: 0 becomes 2, 64 becomes 62, and
            // 32 stays.
            data.texcoordFloats[k] = (data.texcoordFloats[k] - 32.0f) * 0.9375f + 32.0f;
        }
    }
}

void RSP::applyVertexOverride(uint32_t physical, uint32_t first, uint32_t end, uint32_t base, uint32_t which,
                              uint32_t vertexSize) {
    if (vertexOverrideEnabled[which] == 0) return;
    const uint32_t table = segmentedToPhysical(vertexOverrideTable[which]);
    // Turns the distance from the override base into a row number: 64 bytes past it with 16-byte
    // vertices is row 4, 48 bytes into the table. A vertex before the base wraps to a huge row,
    // which the 64-bit range check can then reject.
    const uint32_t k = (physical - segmentedToPhysical(vertexOverrideBase[which])) / vertexSize;
    const uint32_t count = end - first;
    // Rows outside console memory (a vertex before the base, a short table)
    // leave the loaded values.
    if (!state->rdramRangeValid(uint64_t(table) + 12ull * k, 12ull * count)) return;
    DrawData& data = state->workload().drawData;
    std::vector<float>& list = which == 0 ? data.positionFloats : data.velocityFloats;
    for (uint32_t n = 0; n < count; n++) {
        for (uint32_t axis = 0; axis < 3; axis++) {
            // A row is three 32-bit floats, x, y and z; the console word is reinterpreted bit for
            // bit, not converted.
            const uint32_t word = consoleWord(state->rdram, table + 12 * (k + n) + 4 * axis);
            list[size_t(base + n) * 3 + axis] = std::bit_cast<float>(word);
        }
    }
}

// Changes one attribute of a loaded vertex, chosen by the byte offset. Other offsets leave the
// values as they are.
void RSP::modifyVertex(uint32_t slot, uint32_t offset, uint32_t value) {
    if (slot > 255) return;
    DrawData& data = state->workload().drawData;
    uint32_t n = vertexIndices[slot];
    if (n >= data.worldIndices.size()) return; // the slot was never loaded in this workload
    if (usedVertexBits.test(slot)) {
        // Earlier triangles keep the vertex as it was.
        duplicate(data.positionFloats, n, 3);
        duplicate(data.velocityFloats, n, 3);
        duplicate(data.normalColorBytes, n, 4);
        duplicate(data.lightPositions, n, 1);
        duplicate(data.lightBases, n, 1);
        duplicate(data.lightNormals, n, 1);
        duplicate(data.texcoordFloats, n, 2);
        duplicate(data.texcoordVelocityFloats, n, 2);
        duplicate(data.viewProjIndices, n, 1);
        duplicate(data.worldIndices, n, 1);
        duplicate(data.fogIndices, n, 1);
        duplicate(data.lightIndices, n, 1);
        duplicate(data.lightCounts, n, 1);
        duplicate(data.lookAtIndices, n, 1);
        duplicate(data.transformedPositions, n, 1);
        duplicate(data.screenPositions, n, 1);
        n = uint32_t(data.worldIndices.size() - 1);
        vertexIndices[slot] = n;
        // The copy has no triangles yet, so further changes edit it in place until the slot is
        // drawn again.
        usedVertexBits.reset(slot);
    }
    switch (offset) {
    case 16:
        // The high byte goes first: 0xFF8000FF stores 255, 128, 0, 255. Clearing the fog and light
        // indices below detaches the vertex from those records, so the written colour is not tied
        // to them.
        for (uint32_t k = 0; k < 4; k++) data.normalColorBytes[size_t(n) * 4 + k] = uint8_t(value >> (24 - 8 * k));
        data.fogIndices[n] = 0;
        data.lightIndices[n] = 0;
        data.lightCounts[n] = 0;
        break;
    case 20: // both halves signed, as the vertex's own s and t
        // Five fraction bits and no texture scale: 0x0040FFE0 gives s = 2 and t = -1. The look-at
        // index is cleared so that generation no longer applies to this vertex.
        data.texcoordFloats[size_t(n) * 2] = float(int16_t(value >> 16)) / 32.0f;
        data.texcoordFloats[size_t(n) * 2 + 1] = float(int16_t(value)) / 32.0f;
        data.lookAtIndices[n] = 0;
        break;
    case 24: // signed quarter pixels: a vertex may lie left of or above the screen
        // The low bit of the stored key tells the two kinds apart: vertex 5 records x and y under
        // 10 and z under 11. transformedPositions keeps the loaded values, so branchW is
        // unaffected by this change.
        data.modifyPositions.insert(data.modifyPositions.end(), {2 * n, value});
        data.screenPositions[n].x = float(int16_t(value >> 16)) * 0.25f;
        data.screenPositions[n].y = float(int16_t(value)) * 0.25f;
        break;
    case 28:
        data.modifyPositions.insert(data.modifyPositions.end(), {2 * n + 1, value});
        // Unsigned 16.16 fixed point: 0x00018000 gives 1.5. branchZ reads this value afterwards.
        data.screenPositions[n].z = float(value) / 65536.0f;
        break;
    default: break;
    }
}

} // namespace Prism
