#pragma once
// An immediate-mode library for 3D debug geometry and transform gizmos.
// Each frame the caller describes lines, points, triangles, shapes, text and
// gizmos; the context gathers their vertices per layer and primitive kind and
// turns them into draw batches at the end of the frame. Only the style
// stacks, the interaction state (hot and dragged handles) and the array
// capacities survive from one frame to the next.
//
// One process-wide context is current for the whole run; the inspector host
// starts and ends its frame under its own mutex. The library takes no locks.
#include <cstdarg>
#include <cstdint>

#include "prism/gizmo/array.h"
#include "prism/gizmo/math.h"

namespace Prism {

struct GizmoVertex {
    GizmoVec3 position; // world space, already transformed
    float size;         // line width or point diameter in pixels
    uint32_t colour;    // red in the top byte, alpha in the low byte
};
static_assert(sizeof(GizmoVertex) == 20);

enum GizmoPrimitive : uint32_t { GizmoTriangles = 0, GizmoLines = 1, GizmoPoints = 2, GizmoNoPrimitive = 3 };

enum class GizmoPrimitiveMode : uint32_t {
    None = 0,
    Points = 1,
    Lines = 2,
    LineStrip = 3,
    LineLoop = 4,
    Triangles = 5,
    TriangleStrip = 6,
};

struct GizmoDrawBatch {
    uint32_t layerId;
    uint32_t primitive; // GizmoPrimitive
    GizmoVertex* vertices;
    uint32_t vertexCount;
};

struct GizmoTextItem {
    GizmoVec3 position;
    float size;
    uint32_t colour;
    uint32_t flags; // the caller's, not read by the library
    uint32_t length;
    uint32_t offset; // into the context's text buffer
};

struct GizmoTextBatch {
    uint32_t layerId;
    GizmoTextItem* items;
    uint32_t itemCount;
    const char* text;
};

enum class GizmoKey : uint32_t { Action = 0, ToggleLocal = 1, RotateMode = 2, ScaleMode = 3, TranslateMode = 4 };
constexpr int kGizmoKeyCount = 5;

enum class GizmoTool : int32_t { Translate = 0, Rotate = 1, Scale = 2 };

// Highlight and axis colours.
constexpr uint32_t kGizmoGold = 0xFFD700FF;
constexpr uint32_t kGizmoWhite = 0xFFFFFFFF;
constexpr uint32_t kGizmoRed = 0xFF0000FF;
constexpr uint32_t kGizmoGreen = 0x00FF00FF;
constexpr uint32_t kGizmoBlue = 0x0000FFFF;

// What the host fills before `newFrame`.
struct GizmoInput {
    bool keysHeld[kGizmoKeyCount] = {};
    // xyz the inward unit normal, w the distance; a plane whose w is
    // infinite is switched off.
    GizmoVec4 cullPlanes[6] = {GizmoVec4(INFINITY), GizmoVec4(INFINITY), GizmoVec4(INFINITY),
                               GizmoVec4(INFINITY), GizmoVec4(INFINITY), GizmoVec4(INFINITY)};
    GizmoVec3 pickRayOrigin;
    GizmoVec3 pickRayDirection;
    GizmoVec3 upVector{0, 1, 0};
    GizmoVec3 eyePosition;
    GizmoVec3 eyeDirection; // normalised by newFrame
    GizmoVec2 viewportPixels; // only the height is read
    float verticalProjectionScale = 1.0f;
    bool orthographic = false;
    float translationStep = 0; // snapping is off at 0 or less
    float rotationStep = 0;
    float scaleStep = 0;
    bool flipAxesTowardViewer = true;
    void (*batchCallback)(const GizmoDrawBatch* batch) = nullptr;
};

class GizmoContext {
public:
    GizmoContext();
    ~GizmoContext();
    GizmoContext(const GizmoContext &) = delete;
    GizmoContext& operator=(const GizmoContext &) = delete;

    // ---- style, matrix, id and layer stacks ----
    void pushColour(uint32_t colour) { colourStack.push_back(colour); }
    void popColour() { colourStack.pop_back(); }
    uint32_t currentColour() const { return colourStack.back(); }
    void pushAlpha(float alpha) { alphaStack.push_back(alpha); }
    void popAlpha() { alphaStack.pop_back(); }
    float currentAlpha() const { return alphaStack.back(); }
    void pushSize(float size) { sizeStack.push_back(size); }
    void popSize() { sizeStack.pop_back(); }
    float currentSize() const { return sizeStack.back(); }
    void pushSorting(bool sorted);
    void popSorting();
    void setSorting(bool sorted);
    void pushMatrix(const GizmoMat4& m) { matrixStack.push_back(m); }
    void popMatrix() { matrixStack.pop_back(); }
    void setMatrix(const GizmoMat4& m) { matrixStack.back() = m; }
    const GizmoMat4& currentMatrix() const { return matrixStack.back(); }
    void multiplyMatrix(const GizmoMat4& m);
    void multiplyMatrix(const GizmoMat3& m);
    void rotate(const GizmoVec3& axis, float angle);
    void scale(float x, float y, float z);
    void translate(float x, float y, float z);
    void translate(const GizmoVec3& t);
    void pushId(uint32_t seed) { idStack.push_back(seed); }
    void popId() { idStack.pop_back(); }
    uint32_t currentId() const { return idStack.back(); }
    void pushLayer(uint32_t id);
    void popLayer();

    // FNV-1a over the bytes, seeded with the top of the id stack.
    uint32_t gizmoId(const char* text) const;
    uint32_t gizmoId(int32_t value) const;
    uint32_t gizmoId(const void* pointer) const;

    // ---- primitive assembly ----
    void beginPrimitive(GizmoPrimitiveMode mode);
    void addVertex(const GizmoVec3& position, float size, uint32_t colour);
    void addVertex(const GizmoVec3& position) { addVertex(position, currentSize(), currentColour()); }
    void endPrimitive();

    // ---- text; each returns the start of the text buffer ----
    const char* gizmoText(const GizmoVec3& position, uint32_t flags, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    const char* gizmoText(const GizmoVec3& position, float size, uint32_t colour, uint32_t flags,
                          const char* format, ...) __attribute__((format(printf, 6, 7)));
    // The bytes [begin, end) as they stand.
    const char* gizmoTextRange(const GizmoVec3& position, float size, uint32_t colour, uint32_t flags,
                               const char* begin, const char* end);

    // ---- frame ----
    void newFrame();
    void endFrame();
    // Hands each batch to input.batchCallback (ending the frame first when it
    // has no batches yet); does nothing without a callback.
    void draw();
    void appendContext(const GizmoContext& other);

    // ---- queries ----
    uint32_t primitiveCount(GizmoPrimitive kind) const;
    uint32_t textCount() const;
    bool isKeyDown(GizmoKey key) const { return keysHeldNow[static_cast<int>(key)]; }
    bool isVisible(const GizmoVec3& boxMin, const GizmoVec3& boxMax) const;
    bool isVisible(const GizmoVec3& centre, float radius) const;
    bool isVisible(const GizmoVertex* vertices, GizmoPrimitive kind) const;
    void setCullPlanes(const GizmoMat4& viewProjection, bool clipDepthMinusOneToOne);

    // ---- shapes ----
    void gizmoPoint(const GizmoVec3& position, float size, uint32_t colour);
    void gizmoLine(const GizmoVec3& a, const GizmoVec3& b, float size, uint32_t colour);
    void gizmoQuad(const GizmoVec3& a, const GizmoVec3& b, const GizmoVec3& c, const GizmoVec3& d);
    void gizmoQuadFilled(const GizmoVec3& a, const GizmoVec3& b, const GizmoVec3& c, const GizmoVec3& d);
    void gizmoQuad(const GizmoVec3& origin, const GizmoVec3& normal, const GizmoVec2& halfExtents);
    void gizmoQuadFilled(const GizmoVec3& origin, const GizmoVec3& normal, const GizmoVec2& halfExtents);
    // A negative segment count asks for an automatic one.
    void gizmoCircle(const GizmoVec3& origin, const GizmoVec3& normal, float radius, int segments);
    void gizmoCircleFilled(const GizmoVec3& origin, const GizmoVec3& normal, float radius, int segments);
    void gizmoSphere(const GizmoVec3& centre, float radius, int segments);
    void gizmoSphereFilled(const GizmoVec3& centre, float radius, int segments);
    void gizmoBox(const GizmoVec3& min, const GizmoVec3& max);
    void gizmoBoxFilled(const GizmoVec3& min, const GizmoVec3& max);
    void gizmoCone(const GizmoVec3& origin, const GizmoVec3& direction, float height, float radius, int segments);
    void gizmoConeFilled(const GizmoVec3& origin, const GizmoVec3& direction, float height, float radius,
                         int segments);
    void gizmoCylinder(const GizmoVec3& start, const GizmoVec3& end, float radius, int segments);
    void gizmoCapsule(const GizmoVec3& start, const GizmoVec3& end, float radius, int segments);
    void gizmoPrism(const GizmoVec3& start, const GizmoVec3& end, float radius, int sides);
    // A negative head length or thickness is chosen from the arrow's size.
    void gizmoArrow(const GizmoVec3& start, const GizmoVec3& end, float headLength, float headThickness);
    void gizmoAxes();

    // ---- handles ----
    float worldSizeForPixels(const GizmoVec3& position, float pixels) const;
    int circleSegments(const GizmoVec3& position, float radius, int minimum, int maximum) const;
    bool claimHot(uint32_t id, float depth, bool intersects);
    void setActive(uint32_t id);
    void clearInteraction();
    bool axisTranslationHandle(uint32_t id, const GizmoVec3& origin, const GizmoVec3& axis, float snap,
                               float worldHeight, float worldSize, GizmoVec3& translation);
    void drawAxisTranslationHandle(uint32_t id, const GizmoVec3& origin, const GizmoVec3& axis,
                                   float worldHeight, float worldSize, uint32_t colour);
    bool planeTranslationHandle(uint32_t id, const GizmoVec3& origin, const GizmoVec3& normal, float snap,
                                float halfExtent, GizmoVec3& translation);
    void drawPlaneHandle(uint32_t id, const GizmoVec3& origin, const GizmoVec3& normal, float halfExtent,
                         uint32_t colour);
    bool axisScaleHandle(uint32_t id, const GizmoVec3& origin, const GizmoVec3& axis, float snap,
                         float worldHeight, float worldSize, float& scaleComponent);
    void drawAxisScaleHandle(uint32_t id, const GizmoVec3& origin, const GizmoVec3& axis, float worldHeight,
                             float worldSize, uint32_t colour);
    bool rotationRingHandle(uint32_t id, const GizmoVec3& origin, const GizmoVec3& axis, float snap,
                            float radius, float worldSize, float& angle);
    void drawRotationRing(uint32_t id, const GizmoVec3& origin, const GizmoVec3& axis, float radius,
                          float angle, uint32_t colour, float minimumAlpha);

    // ---- transform gizmos; each returns whether it changed its value ----
    bool gizmoTranslate(uint32_t id, GizmoVec3& translation, bool local);
    bool gizmoRotate(uint32_t id, GizmoMat3& rotation, bool local);
    bool gizmoScale(uint32_t id, GizmoVec3& scale);
    bool gizmoTransform(uint32_t id, GizmoMat4& matrix);
    bool gizmoTransformParts(uint32_t id, GizmoVec3* translation, GizmoMat3* rotation, GizmoVec3* scale);

    // ---- state ----
    bool localAxes = false;
    GizmoTool transformTool = GizmoTool::Translate;
    uint32_t activeId = 0;
    uint32_t hotId = 0;
    float hotDepth;
    uint32_t currentGizmoId = 0;
    uint32_t activeGizmoId = 0;
    uint32_t hotGizmoId = 0;
    GizmoVec3 dragVector;
    GizmoMat3 dragRotation; // its first column doubles as a stored point or normal
    float dragScalar = 0;
    float handleLengthPixels = 64.0f;
    float handleThicknessPixels = 5.0f;

    GizmoArray<uint32_t> colourStack;
    GizmoArray<float> alphaStack;
    GizmoArray<float> sizeStack;
    GizmoArray<bool> sortingStack;
    GizmoArray<GizmoMat4> matrixStack;
    GizmoArray<uint32_t> idStack;
    GizmoArray<uint32_t> layerStack;
    // Set 0 unsorted, set 1 sorted; list layer * 3 + primitive in each.
    GizmoArray<GizmoArray<GizmoVertex> *> vertexLists[2];
    uint32_t currentSet = 0;
    GizmoArray<uint32_t> layerIds;
    uint32_t currentLayer = 0;
    GizmoArray<GizmoDrawBatch> drawBatches;
    bool sortedThisFrame = false;
    GizmoArray<GizmoArray<GizmoTextItem> *> textLists;
    GizmoArray<char> textBuffer;
    GizmoArray<GizmoTextBatch> textBatches;
    GizmoPrimitiveMode primitiveMode = GizmoPrimitiveMode::None;
    GizmoPrimitive primitive = GizmoNoPrimitive;
    uint32_t firstVertex = 0;
    uint32_t primitiveVertexCount = 0;
    GizmoInput input;
    bool keysHeldNow[kGizmoKeyCount] = {};
    bool keysHeldBefore[kGizmoKeyCount] = {};
    GizmoVec4 activePlanes[6];
    uint32_t activePlaneCount = 0;

private:
    GizmoArray<GizmoVertex>& currentList() { return* vertexLists[currentSet][currentLayer * 3 + primitive]; }
    GizmoVec3 transformed(const GizmoVec3& position) const;
    uint32_t faded(uint32_t colour) const;
    uint32_t layerIndex(uint32_t id) const;
    void sortAndBatch();
    bool wentDown(GizmoKey key) const;
    void textItem(const GizmoVec3& position, float size, uint32_t colour, uint32_t flags, uint32_t offset,
                  uint32_t length);
    const char* formattedText(const GizmoVec3& position, float size, uint32_t colour, uint32_t flags,
                              const char* format, va_list args);
    GizmoVec3 viewVector(const GizmoVec3& at) const;
    GizmoRay pickRay() const;
    void drawActiveAxisLine(const GizmoVec3& origin, const GizmoVec3& axis, uint32_t colour);
    uint32_t axisHandleLook(uint32_t id, const GizmoVec3& origin, const GizmoVec3& axis, uint32_t colour);
    bool gizmoIntersects(uint32_t id, const GizmoVec3& origin, float radius) const;
    bool facesAwayFromViewer(const GizmoVec3& direction, const GizmoVec3& origin) const;
};

// The context every library call of the inspector works on. The process-wide
// instance is current unless another one was made current (tests, or a
// context whose frame is later merged with appendContext).
GizmoContext& gizmoContext();
// Makes `context` current (null: the process-wide one); returns the previous.
GizmoContext* setGizmoContext(GizmoContext* context);

// Multiplies an alpha byte by `factor`: trunc(alpha / 255 * factor * 255).
uint32_t gizmoFade(uint32_t colour, float factor);

} // namespace Prism
