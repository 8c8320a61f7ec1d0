#pragma once
// What the developer chose in the debugger of a captured frame: the
// selected and hovered draw call, what the output shows, the free camera and
// the two colouring views. The State copies the view fields and the camera
// into every workload it submits; the draw-call browser and the call popup
// read and write the rest on the thread that draws the inspector.
#include <cstdint>
#include <string>
#include <vector>

#include "prism/frame/free_camera.h"
#include "prism/vectors.h"

namespace Prism {

struct BlenderAnalysis;
struct DebuggerWarning;
struct DrawCall;
struct DrawCallTile;
struct FramebufferManager;
struct MatrixGroup;
struct PresetDrawCallQuery;
struct TextureInspector;
class TextureInspectorCache;
struct VI;
struct Workload;

// Where one draw call sits in a workload.
struct CallIndices {
    uint32_t framebufferPairIndex = 0;
    uint32_t projectionIndex = 0;
    uint32_t callIndex = 0;

    bool operator==(const CallIndices&) const = default;
};

// A call under the cursor and the depth at which it covers it (smaller is
// nearer).
struct PickedCall {
    CallIndices indices;
    float depth = 0.0f;
};

// Totals of a workload, counted by the colour pass for the browser.
struct FrameStats {
    uint32_t drawCalls = 0;
    uint32_t triangles = 0;
    // Pairs that must wait for console memory, and the last pair.
    uint32_t rdramSyncs = 0;
};

struct DebuggerInspector {
    // No call is hovered while the hovered indices are all this.
    static constexpr uint32_t NoCall = 0xFFFFFFFFu;

    int32_t selectedLoadOperationIndex = -1;
    int32_t selectedTextureTileIndex = -1;
    uint32_t selectedFramebufferPairIndex = 0;
    uint32_t selectedProjectionIndex = 0;
    uint32_t selectedCallIndex = 0;
    uint32_t hoveredFramebufferPairIndex = NoCall;
    uint32_t hoveredProjectionIndex = NoCall;
    uint32_t hoveredCallIndex = NoCall;
    // While set, the browser opens the path to the selection and scrolls to it.
    bool revealSelection = false;
    // Candidates of the call-indices popup, nearest first.
    std::vector<CallIndices> popupCalls;
    bool paused = false;
    // With viewFramebufferIndex set, show the pair's depth image.
    bool viewDepthBuffer = false;
    // Pair whose image the output shows; -1 the normal output.
    int32_t viewFramebufferIndex = -1;
    // Console address of that image, recomputed by the colour pass.
    uint32_t viewFramebufferAddress = 0;
    int32_t viewDrawCallIndex = -1;
    float interpolationWeight = 1.0f;
    FreeCamera freeCamera;
    bool viewTransformGroups = false;
    bool viewNativeSamplers = false;

    bool isHovered(const CallIndices& call) const;
    void setHovered(const CallIndices& call);
    void clearHovered() { setHovered({NoCall, NoCall, NoCall}); }

    // Gives the call the highlight colour; the indices must be valid.
    static void highlightCall(Workload& workload, const CallIndices& call);

    // Gives every call but the hovered one its debug colour for the views
    // switched on (0 with both off), sets viewFramebufferAddress for the
    // viewed pair and counts the frame's totals.
    FrameStats updateCallColors(Workload& workload);

    // Enables the free camera with the view and projection of the
    // projection's transforms and the planes and field of view they imply.
    void setFreeCameraFromProjection(const Workload& workload, uint32_t pairIndex, uint32_t projectionIndex);
    // Captures from the first perspective projection of every pair in
    // order, so the last pair that has one sets the camera.
    void setFreeCameraFromWorkload(const Workload& workload);

    // ImGui text: the label, then the console-library name of the value, or
    // "Unknown (n)" for values without one.
    static void printImageFormat(const char* label, uint32_t value);
    static void printPixelSize(const char* label, uint32_t value);
    static void printTextureAddressing(const char* label, uint32_t value);
    // The label, then the group's id and its twelve modes, indented.
    static void printMatrixGroup(const char* label, const MatrixGroup& group);
    // The label, then one line per row, indented.
    static void printMatrix(const char* label, const float4x4& matrix);
    // The blender lines of a call: cycles used and computed, how it is
    // emulated, and both cycles' inputs and formula. The other mode holds
    // the low word in its low half; the second form takes the analysis
    // instead of computing it.
    static void printBlender(uint64_t otherMode);
    static void printBlender(uint64_t otherMode, const BlenderAnalysis& analysis);

    // "Framebuffers #3".
    static std::string framebufferPairLabel(uint32_t pairIndex);
    // "Perspective #0": the projection's type name and its index.
    static std::string projectionLabel(const Workload& workload, uint32_t pairIndex, uint32_t projectionIndex);

    // Lists the calls covering the cursor (frame pixels), nearest first, in
    // popupCalls and opens the call-indices popup; finds none: changes
    // nothing.
    void pickCallUnderCursor(Workload& workload, const float2& cursor);
    // The popup of the picked calls, run every inspector frame: hovering an
    // entry highlights its call, choosing it selects and reveals the call.
    // Returns revealSelection.
    bool drawCallIndicesPopup(Workload& workload);
    // The "Debugger" tab: frame controls and statistics, the VI registers,
    // warnings, S2D commands and RSP records, then the tree of pairs,
    // projections and calls. "Create draw call mod" fills `presetQuery` and
    // sets `createPresetRequested`. The manager and cache may be null.
    void drawCallBrowser(const VI& vi, Workload& workload, const FramebufferManager* framebufferManager,
                         TextureInspectorCache* textureCache, PresetDrawCallQuery& presetQuery,
                         bool& createPresetRequested);
    // One call's node inside an open projection.
    void drawCallNode(Workload& workload, uint32_t pairIndex, uint32_t projectionIndex, uint32_t callIndex,
                      bool projectionHovered, TextureInspector& textureInspector,
                      const FramebufferManager* framebufferManager, PresetDrawCallQuery& presetQuery,
                      bool& createPresetRequested);

    // Selects the call and asks the browser to reveal it; no load operation
    // or tile selected.
    void selectCall(const CallIndices& call);
    // Selects what a warning names: its call, or the call owning its load
    // operation or texture tile (nothing when no call owns it).
    void selectWarning(const Workload& workload, const DebuggerWarning& warning);
    static bool isValidCall(const Workload& workload, const CallIndices& call);
    // Calls of all projections of all pairs.
    static uint32_t totalDrawCalls(const Workload& workload);

    // The calls covering the cursor, each once, nearest first.
    static std::vector<PickedCall> callsUnderCursor(const Workload& workload, const float2& cursor);

private:
    void drawTextureTile(const Workload& workload, const DrawCall& call, const DrawCallTile& tile,
                         TextureInspector& textureInspector, const FramebufferManager* framebufferManager);
    void drawPair(Workload& workload, uint32_t pairIndex, TextureInspector& textureInspector,
                  const FramebufferManager* framebufferManager, PresetDrawCallQuery& presetQuery,
                  bool& createPresetRequested);
    void drawProjection(Workload& workload, uint32_t pairIndex, uint32_t projectionIndex, bool pairHovered,
                        TextureInspector& textureInspector, const FramebufferManager* framebufferManager,
                        PresetDrawCallQuery& presetQuery, bool& createPresetRequested);
};

// The match record of "Create draw call mod": the call's texture-memory
// hashes by tile (0 for tiles sampling a framebuffer tile copy), combiner,
// other mode and geometry mode.
void fillQueryFromCall(const Workload& workload, const DrawCall& call, PresetDrawCallQuery& query);

} // namespace Prism
