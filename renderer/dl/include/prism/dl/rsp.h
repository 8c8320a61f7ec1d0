#pragma once
// The emulated geometry stage: the console-side state the microcode keeps
// (matrix, geometry-mode and other-mode stacks, segments, lights, fog,
// texture state, vertex slots) as the display-list handlers change it. The
// records it writes into the workload are built when a vertex load needs
// them; the "changed" flags below mark what must be written again.
#include <array>
#include <bitset>
#include <cstdint>

#include "prism/frame/draw_records.h"
#include "prism/frame/workload.h"
#include "prism/vectors.h"

namespace Prism {

struct State;
struct GBI;
struct DisplayList;

// A light of the game's own microcode (colour, direction, position and
// intensity), as its light command leaves it.
struct RSPLightRecord {
    float3 color;     // bytes / 255
    float3 direction; // normalised when not zero
    float3 position;
    float ca = 0.0f; // intensity
};

struct RSPTextureState {
    uint8_t tile = 0;
    uint8_t levels = 0; // the command's level + 1
    uint8_t on = 0;
    uint16_t sc = 0; // 0.16 scales
    uint16_t tc = 0;
};

// The matrix-group records of one group stack (world or projection).
struct RSPMatrixGroupStack {
    static constexpr uint32_t Capacity = 256;
    std::array<MatrixGroup, Capacity> records{};
    uint32_t size = 1;
    bool changed = false;
    uint32_t workloadIndex = 0;
};

// Values a microcode family gives the RSP when it is identified.
struct RSPMicrocodeValues {
    bool noNearClipping = false;
    bool pointLighting = false; // the family lights point lights
    uint32_t cullBothMask = 0;
    uint32_t cullFrontValue = 0;
    uint32_t projectionFlag = 0;
    uint32_t loadFlag = 0;
    uint32_t pushFlag = 0;
    uint32_t drawCallConstant = 0;
};

struct RSP {
    static constexpr int32_t ModelStackCapacity = 32;
    static constexpr int32_t ProjectionStackCapacity = 16;
    static constexpr int32_t ModeStackCapacity = 16;
    static constexpr uint32_t VertexSlots = 256;
    static constexpr uint32_t MaxLights = 8;
    static constexpr uint16_t NoViewportOrigin = 2048;
    static constexpr uint32_t ResetOtherModeHigh = 0x00080CFF;
    static constexpr uint32_t ResetGeometryMode = 0x00800000;

    struct OtherModeWords {
        uint32_t low = 0;
        uint32_t high = 0;
    };

    State* state;
    std::array<float4x4, ModelStackCapacity> modelMatrixStack{};
    std::array<uint32_t, ModelStackCapacity> modelMatrixSegmentedAddressStack{};
    std::array<uint32_t, ModelStackCapacity> modelMatrixPhysicalAddressStack{};
    int32_t modelMatrixStackSize = 1;
    std::array<float4x4, ProjectionStackCapacity> viewMatrixStack{};
    std::array<float4x4, ProjectionStackCapacity> projMatrixStack{};
    std::array<float4x4, ProjectionStackCapacity> projectionMatrixStack{};
    std::array<float4x4, ProjectionStackCapacity> invProjectionMatrixStack{};
    std::array<uint32_t, ProjectionStackCapacity> projectionMatrixSegmentedAddressStack{};
    std::array<uint32_t, ProjectionStackCapacity> projectionMatrixPhysicalAddressStack{};
    int32_t projectionMatrixStackSize = 1;
    uint16_t curViewProjIndex = 0;
    uint16_t curWorldIndex = 0;
    uint16_t curFogIndex = 0; // fog record index + 1; 0 no fog
    uint16_t curLightIndex = 0;
    uint16_t curLookAtIndex = 0;
    uint8_t curLightCount = 0;
    bool projectionMatrixChanged = false;
    bool invProjectionValid = false;
    bool viewportChanged = false;
    float4x4 modelViewProjMatrix{};
    bool modelViewProjChanged = false;
    bool modelViewProjInserted = false;
    int32_t curProjectionIndex = -1;
    std::array<RSPViewport, 16> viewportStack{};
    int32_t viewportStackSize = 1;
    std::array<int16_t, 4> clipRatios{1, 1, -1, -1};
    std::array<std::array<uint8_t, 16>, VertexSlots> vertices{};
    std::array<uint32_t, VertexSlots> vertexIndices{};
    std::bitset<VertexSlots> usedVertexBits;
    // Console light records, 16 bytes each in console byte order.
    std::array<std::array<uint8_t, 16>, MaxLights> lights{};
    uint32_t lightCount = 0; // directional lights; the one after them is the ambient light
    uint8_t lightingEnabled = 0;
    uint8_t advancedLighting = 0;
    uint8_t texGenEnabled = 0;
    uint8_t texGenLinear = 0;
    uint32_t normalTableAddress = 0;
    uint32_t lightRecordCount = 0;
    static constexpr uint32_t MaxLightRecords = 12;
    std::array<RSPLightRecord, MaxLightRecords> lightRecords{};
    std::array<float, 20> lightPositionParams{};
    std::array<std::array<float, 12>, VertexSlots> pixelLightRecords{};
    int32_t fogIndex = 0;
    int32_t lightIndex = 0;
    int32_t lightSetCount = 0;
    int32_t lookAtIndex = 0;
    uint32_t vertexColorBase = 0;
    bool fogChanged = true;
    bool lightsChanged = false;
    bool lookAtChanged = true;
    RSPLookAt lookAt;
    std::array<OtherModeWords, ModeStackCapacity> otherModeStack{};
    int32_t otherModeStackSize = 1;
    std::array<uint32_t, ModeStackCapacity> geometryModeStack{};
    int32_t geometryModeStackSize = 1;
    RSPTextureState texture;
    uint32_t objRenderMode = 0;
    // The sprite microcodes' object buffer (the last object command's
    // record, in console byte order), the texture-status words that let a
    // texture already in TMEM be skipped, and the object-load marker.
    std::array<uint8_t, 256> objectBuffer{};
    std::array<uint32_t, 4> objectStatus{};
    uint8_t objectLoadMarker = 0;
    RSPFog fog;
    uint8_t noNearClipping = 0;
    bool pointLighting = false;
    uint32_t cullBothMask = 0;
    uint32_t cullFrontValue = 0;
    uint32_t projectionFlag = 0;
    uint32_t loadFlag = 0;
    uint32_t pushFlag = 0;
    uint32_t drawCallConstant = 0;
    std::array<uint32_t, 16> segments{};
    uint16_t viewportOrigin = NoViewportOrigin;
    int16_t viewportOffsetX = 0;
    int16_t viewportOffsetY = 0;
    std::array<uint16_t, 16> viewportOriginStack{};
    uint8_t vertexTestMode = 0; // 0 none, 1 recording, 2 drawing
    uint32_t vertexTestIndex = 0;
    RSPMatrixGroupStack worldGroupStack;
    RSPMatrixGroupStack projGroupStack;
    float4x4 extendedViewMatrix{};
    float4x4 extendedProjMatrix{};
    float4x4 extendedViewProjMatrix{};
    std::array<float4, 3> extendedRotation{};
    float4x4 invExtendedViewMatrix{};
    float4x4 invExtendedProjMatrix{};
    float4x4 invExtendedViewProjMatrix{};
    std::array<uint32_t, 2> vertexOverrideTable{};
    std::array<uint32_t, 2> vertexOverrideBase{};
    std::array<uint8_t, 2> vertexOverrideEnabled{};
    uint8_t forceBranch = 0;

    explicit RSP(State* state);
    void reset();
    void resetExtended();
    // The microcode family's flags and constants, when it is identified.
    void setMicrocodeValues(const RSPMicrocodeValues& values);

    // Segment translation.
    uint32_t segmentedAddress(uint32_t address) const;
    uint32_t segmentedToPhysical(uint32_t address) const;
    uint32_t segmentedToPhysicalWord(uint32_t address) const;

    // State setters.
    void setSegment(uint32_t segment, uint32_t address);
    void setGeometryMode(uint32_t bits);
    void clearGeometryMode(uint32_t bits);
    void modifyGeometryMode(uint32_t andMask, uint32_t orBits);
    void pushGeometryMode();
    void popGeometryMode();
    void setOtherMode(uint32_t high, uint32_t low);
    void setOtherModeH(uint32_t length, uint32_t shift, uint32_t data);
    void setOtherModeL(uint32_t length, uint32_t shift, uint32_t data);
    void pushOtherMode();
    void popOtherMode();
    void setTexture(uint8_t tile, uint8_t level, uint8_t on, uint16_t sc, uint16_t tc);
    void setFog(int16_t mul, int16_t offset);
    void setClipRatio(int16_t r);
    void setClipRatioComponent(uint32_t which, int16_t value);
    void setLight(uint32_t index, uint32_t address);
    void setLightColor(uint32_t index, uint32_t color);
    void setLightCount(uint32_t count);
    void setLookAt(uint32_t which, uint32_t address);
    void setLookAtVectors(const float3& x, const float3& y);
    void setModelViewProjChanged(bool value) { modelViewProjChanged = value; }
    void setPerspNorm(uint32_t) {}
    void setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setDepthImage(uint32_t address);
    void setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setVertexColorBase(uint32_t address);
    void setObjRenderMode(uint32_t mode);
    void setNoNearClipping(uint8_t value);
    void setForceBranch(uint8_t value) { forceBranch = value; }
    void setVertexOverrideTable(uint8_t enabled, uint32_t which, uint32_t tableAddress, uint32_t baseAddress);
    // Reads the family's values of the GBI constants and its flags.
    void setGBI(GBI& gbi);
    // The lights of the game's own microcode.
    void setLightRecord(uint32_t index, uint32_t address);
    void setLightPositionParams(uint32_t offsetWord, uint32_t value);
    // The family's CPU lighting of slots [first, first + count): scaled
    // colours, or light sets and pixel-light data with "Smooth" shading.
    void setupLights(uint32_t first, uint32_t count);
    // Environment-mapped texture coordinates of the slots from the look-at
    // vectors and the vertex normals.
    void computeTexGen(uint32_t first, uint32_t count);

    // Matrices, viewports and projections.
    void matrix(uint32_t address, uint8_t params);
    void matrixFloat(uint32_t address, uint8_t params);
    void applyMatrix(const float4x4& m, uint32_t address, uint8_t params);
    void forceMatrix(uint32_t address);
    void insertMatrix(uint32_t offset, uint32_t value);
    void popMatrix(uint32_t count);
    void pushProjectionMatrix();
    void popProjectionMatrix();
    void setViewport(uint32_t address);
    void setViewportWithOrigin(uint32_t address, uint16_t origin, int16_t offsetX, int16_t offsetY);
    void setViewportAlign(uint16_t origin, int16_t offsetX, int16_t offsetY);
    void pushViewport();
    void popViewport();
    void setExtendedViewMatrix(uint32_t address);
    void setExtendedProjMatrix(uint32_t address);
    void computeModelViewProj();
    uint32_t currentProjectionType() const;
    void addCurrentProjection(uint32_t type);

    // Vertices.
    void setVertex(uint32_t address, uint32_t count, uint32_t first);
    void setVertexLit(uint32_t address, uint32_t count, uint32_t first);
    void setVertexColorTable(uint32_t address, uint32_t count, uint32_t first);
    void setVertexWide(uint32_t address, uint32_t count, uint32_t first);
    void modifyVertex(uint32_t slot, uint32_t offset, uint32_t value);

    // Triangles, depth branches and vertex tests.
    void drawIndexedTriangle(uint32_t a, uint32_t b, uint32_t c, bool raw);
    void drawTriangle(uint32_t a, uint32_t b, uint32_t c) { drawIndexedTriangle(a, b, c, false); }
    void vertexTestZ(uint32_t slot);
    void drawVertexTestTriangle();
    void branchZ(uint32_t target, uint32_t slot, uint32_t value, const DisplayList*& cursor);
    void branchW(uint32_t target, uint32_t slot, uint32_t value, const DisplayList*& cursor);

    // Matrix groups.
    void setMatrixGroup(uint32_t id, bool push, bool projection, const MatrixGroup& modes, bool edit);
    void popMatrixGroup(uint32_t count, bool projection);

    uint32_t geometryMode() const { return geometryModeStack[size_t(geometryModeStackSize - 1)]; }
    const OtherModeWords& otherMode() const { return otherModeStack[size_t(otherModeStackSize - 1)]; }
    // The light at `index` is a point light (its byte 3 is set).
    bool isPointLight(uint32_t index) const { return index < MaxLights && lights[index][3] != 0; }

private:
    enum class VertexLayout { Standard, ColorTable, Wide };
    void forwardOtherMode();
    // Copies `count` console records of the layout into slots [first, ...);
    // false (nothing loaded) when the range or the source is out of bounds.
    bool loadVertices(VertexLayout layout, uint32_t physical, uint32_t count, uint32_t first);
    void processVertices(VertexLayout layout, uint32_t physical, uint32_t first, uint32_t end);
    void registerWorldTransform();
    void registerProjectionGroup();
    void applyVertexOverride(uint32_t physical, uint32_t first, uint32_t end, uint32_t base, uint32_t which,
                             uint32_t vertexSize);
    void appendLightSet();
    // The lit family's normal of a slot (zero without advanced lighting).
    float3 litNormal(uint32_t slot) const;
    // One line per distinct load and light state while the test harness
    // captures.
    void logVertexLights(uint32_t physical);
    void mergeTriangleRect(const uint32_t (&indices)[3]);
    // A fixed-point (or float) matrix at a physical address; false when it
    // does not lie in console memory.
    bool readMatrix(uint32_t physical, bool floats, float4x4& out) const;
    void loadExtendedMatrix(uint32_t address, float4x4& target, float4x4& inverse);
    bool branchForced() const;
    void takeBranch(uint32_t target, const DisplayList*& cursor);
    // Copies 16 console bytes into `out` in console byte order; false (and
    // nothing copied) when they do not lie in console memory.
    bool readConsoleLight(uint32_t address, std::array<uint8_t, 16>& out) const;
};

} // namespace Prism
