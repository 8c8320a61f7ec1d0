// Primitive assembly, the style stacks, ids, keys, culling, sorting and the
// frame's batches.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gizmo_kit.h"

namespace gizmo_assembly_test {

using namespace Prism;
using gizmo_test::capturedBatches;
using gizmo_test::expectNear;
using gizmo_test::GizmoTest;

using GizmoAssembly = GizmoTest;

// Keeps x alone. The tests here give each vertex a telling x, so the returned list shows both
// which vertices were stored and in what order.
std::vector<float> xs(const std::vector<GizmoVertex>& vertices) {
    std::vector<float> out;
    for (const GizmoVertex& v : vertices) out.push_back(v.position.x);
    return out;
}

// Vertex i sits at x = i, so an x read back from a vertex list is the index of the submitted
// vertex.
void addPoints(GizmoContext& g, GizmoPrimitiveMode mode, int count) {
    g.beginPrimitive(mode);
    for (int i = 0; i < count; ++i) g.addVertex({static_cast<float>(i), 0, 0});
    g.endPrimitive();
}

TEST_F(GizmoAssembly, StripsAndLoopsBecomePlainLists) {
    struct Case {
        GizmoPrimitiveMode mode;
        int count;
        GizmoPrimitive kind;
        // Expected x values after expansion. Three loop vertices give the edges 0-1, 1-2 and the
        // closing 2-0. Five strip vertices give three triangles, each sharing two vertices with
        // the one before.
        std::vector<float> stored;
    } cases[] = {
        {GizmoPrimitiveMode::LineLoop, 3, GizmoLines, {0, 1, 1, 2, 2, 0}},
        {GizmoPrimitiveMode::LineStrip, 4, GizmoLines, {0, 1, 1, 2, 2, 3}},
        {GizmoPrimitiveMode::TriangleStrip, 5, GizmoTriangles, {0, 1, 2, 1, 2, 3, 2, 3, 4}},
        {GizmoPrimitiveMode::Lines, 4, GizmoLines, {0, 1, 2, 3}},
        {GizmoPrimitiveMode::Points, 2, GizmoPoints, {0, 1}},
    };
    for (const Case& c : cases) {
        // Drops the previous case's vertices; without it the line cases would pile up in the same
        // list.
        g.newFrame();
        addPoints(g, c.mode, c.count);
        EXPECT_EQ(xs(vertices(0, c.kind)), c.stored) << static_cast<int>(c.mode);
    }
    // Outside a primitive vertices are counted, never stored.
    g.newFrame();
    g.addVertex({1, 2, 3});
    EXPECT_EQ(g.primitiveCount(GizmoPoints) + g.primitiveCount(GizmoLines) + g.primitiveCount(GizmoTriangles), 0u);
}

TEST_F(GizmoAssembly, BaseMatrixIsNeverAppliedButPushedOnesAre) {
    // The base translation of 5 must not show up anywhere: x stays 1 in all three points, even
    // under the pushed matrix. A push that multiplied onto the base would give x = 6. The later
    // translate alters the pushed matrix, so y keeps its 10 and z becomes 103.
    g.setMatrix(translationMatrix({5, 0, 0}));
    g.gizmoPoint({1, 2, 3}, 1, kGizmoWhite);
    g.pushMatrix(translationMatrix({0, 10, 0}));
    g.gizmoPoint({1, 2, 3}, 1, kGizmoWhite);
    g.translate(0, 0, 100);
    g.gizmoPoint({1, 2, 3}, 1, kGizmoWhite);
    g.popMatrix();
    const auto points = vertices(0, GizmoPoints);
    ASSERT_EQ(points.size(), 3u);
    expectNear(points[0].position, {1, 2, 3});
    expectNear(points[1].position, {1, 12, 3});
    expectNear(points[2].position, {1, 12, 103});
}

TEST_F(GizmoAssembly, AlphaStackScalesOnlyTheAlphaByte) {
    // The factor applies to colours passed in and to colours from the stack alike, and the result
    // is truncated: 0xFF x 0.5 = 127.5 becomes 0x7F, and 0x80 x 0.5 = 64 becomes 0x40. The other
    // three bytes stay as they were.
    g.pushAlpha(0.5f);
    g.gizmoPoint({}, 1, 0xFF0000FF);
    g.pushColour(0x12345680);
    g.pushSize(3);
    g.beginPrimitive(GizmoPrimitiveMode::Points);
    g.addVertex({});
    g.endPrimitive();
    const auto points = vertices(0, GizmoPoints);
    EXPECT_EQ(points[0].colour, 0xFF00007Fu);
    EXPECT_EQ(points[1].colour, 0x12345640u);
    EXPECT_EQ(points[1].size, 3);
}

TEST_F(GizmoAssembly, IdsAreFnv1aSeededByTheIdStack) {
    EXPECT_EQ(g.gizmoId("a"), 0xE40C292Cu); // the published 32-bit FNV-1a of "a"
    // The pushed id replaces the starting value of the hash, so the same name under two parents
    // yields two ids. Pushes and pops must balance, or later names hash from the wrong seed.
    g.pushId(g.gizmoId("first"));
    const uint32_t inFirst = g.gizmoId("axisX");
    g.popId();
    g.pushId(g.gizmoId("second"));
    EXPECT_NE(g.gizmoId("axisX"), inFirst);
    g.popId();
    // Bytes are sign-extended before the XOR.
    const char high[] = {static_cast<char>(0x80), 0};
    // With the id stack back at its base, the seed is the FNV offset basis. Byte 0x80 widens to
    // 0xFFFFFF80 and so flips the upper 24 bits too; a zero-extended byte would touch the low
    // eight alone and give another id.
    EXPECT_EQ(g.gizmoId(high), (0x811C9DC5u ^ 0xFFFFFF80u) * 16777619u);
    EXPECT_NE(g.gizmoId(int32_t{1}), g.gizmoId(int32_t{2}));
}

TEST_F(GizmoAssembly, ModeKeysActOnTheFrameTheyGoDown) {
    // Poses as a handle being dragged. The press of a mode key has to let go of it, so that a drag
    // begun with one tool does not carry on under another.
    g.activeId = 7;
    hold(GizmoKey::TranslateMode, true);
    hold(GizmoKey::RotateMode, true);
    g.transformTool = GizmoTool::Scale;
    g.newFrame();
    EXPECT_EQ(g.transformTool, GizmoTool::Translate); // first of the three wins
    EXPECT_EQ(g.activeId, 0u);

    hold(GizmoKey::TranslateMode, false);
    // Rotate went down together with Translate a frame earlier, so it has no fresh press to act
    // on. If held keys counted, the tool would switch to Rotate as soon as Translate was released.
    g.newFrame(); // rotate is still held: no new press
    EXPECT_EQ(g.transformTool, GizmoTool::Translate);

    hold(GizmoKey::RotateMode, false);
    hold(GizmoKey::ToggleLocal, true);
    g.newFrame();
    EXPECT_TRUE(g.localAxes);
    // The key is still held here. A toggle that acted on the held state would flip localAxes back
    // to false in this frame, while isKeyDown goes on reporting the key as down.
    g.newFrame();
    EXPECT_TRUE(g.localAxes);
    EXPECT_TRUE(g.isKeyDown(GizmoKey::ToggleLocal));
}

TEST_F(GizmoAssembly, CullPlanes) {
    // Nothing active: everything is visible.
    g.newFrame();
    EXPECT_TRUE(g.isVisible(GizmoVec3(1e6f, 0, 0), 0.0f));

    // Only the plane x >= 1 (index 3) is switched on.
    g.input.cullPlanes[3] = {1, 0, 0, 1};
    g.newFrame();
    EXPECT_EQ(g.activePlaneCount, 1u);
    // The centre is 1 unit short of the plane, so a sphere of radius 0.5 lies wholly outside and
    // one of radius 1.5 reaches across. The boxes work the same way: a largest x of 0.5 fails and
    // 1.5 passes.
    EXPECT_FALSE(g.isVisible(GizmoVec3(0, 0, 0), 0.5f));
    EXPECT_TRUE(g.isVisible(GizmoVec3(0, 0, 0), 1.5f));
    EXPECT_FALSE(g.isVisible(GizmoVec3(-2, -1, -1), GizmoVec3(0.5f, 1, 1)));
    EXPECT_TRUE(g.isVisible(GizmoVec3(-2, -1, -1), GizmoVec3(1.5f, 1, 1)));
    // Just the third vertex, at x = 2, lies beyond the plane. One vertex inside keeps the
    // triangle, but read as a line the test stops after x = 0 and x = 0.5, and both are outside.
    const GizmoVertex triangle[3] = {{{0, 0, 0}, 1, 0}, {{0.5f, 0, 0}, 1, 0}, {{2, 0, 0}, 1, 0}};
    EXPECT_TRUE(g.isVisible(triangle, GizmoTriangles));
    EXPECT_FALSE(g.isVisible(triangle, GizmoLines)); // its first two only

    // The near plane is dropped in orthographic views.
    g.input.cullPlanes[3] = GizmoVec4(INFINITY);
    // Index 0 is the near plane. The plane set here is finite, yet it is not counted as active
    // once the view is orthographic.
    g.input.cullPlanes[0] = {0, 0, -1, 1};
    g.input.orthographic = true;
    g.newFrame();
    EXPECT_EQ(g.activePlaneCount, 0u);

    // Planes from a view-projection: an orthographic box of half size 2.
    g.input.orthographic = false;
    GizmoMat4 box(0.5f);
    // The constructor fills the whole diagonal, w included. With w back at 1, a point is inside
    // while |0.5 x| <= 1, so |x| <= 2: 1.9 maps to 0.95 and passes, 2.1 maps to 1.05 and fails.
    // Leaving w at 0.5 would halve the box.
    box.at(3, 3) = 1;
    g.setCullPlanes(box, true);
    g.newFrame();
    EXPECT_EQ(g.activePlaneCount, 6u);
    EXPECT_TRUE(g.isVisible(GizmoVec3(1.9f, -1.9f, 1.9f), 0.0f));
    EXPECT_FALSE(g.isVisible(GizmoVec3(2.1f, 0, 0), 0.0f));
    EXPECT_FALSE(g.isVisible(GizmoVec3(0, 0, -2.1f), 0.0f));
}

// A triangle whose mean squared eye distance is `key` (eye at the origin).
void sortedTriangle(GizmoContext& g, float key) {
    // All three vertices share one position, so their mean squared distance is x squared, which is
    // the key itself up to rounding.
    const float x = std::sqrt(key);
    g.beginPrimitive(GizmoPrimitiveMode::Triangles);
    for (int i = 0; i < 3; ++i) g.addVertex({x, 0, 0});
    g.endPrimitive();
}

TEST_F(GizmoAssembly, SortedSetIsDrawnFarToNear) {
    // The fixture's eye stands at z = 10, which would add 100 to every key. At the origin the keys
    // are plain x squared.
    g.input.eyePosition = {0, 0, 0};
    g.newFrame();
    g.pushSorting(true);
    for (float key : {4.0f, 9.0f, 1.0f}) sortedTriangle(g, key);
    g.popSorting();
    g.draw();
    ASSERT_EQ(capturedBatches().size(), 1u);
    EXPECT_EQ(capturedBatches()[0].vertexCount, 9u);
    // The sorted list itself is reordered by draw: keys 9, 4, 1 read back as x = 3, 2, 1.
    // Neighbours of one primitive kind share a batch, hence a single batch of nine vertices.
    EXPECT_EQ(xs(vertices(1, GizmoTriangles)), (std::vector<float>{3, 3, 3, 2, 2, 2, 1, 1, 1}));

    // A line at key 5 splits them: triangle 9, the line, triangles 4 and 1.
    capturedBatches().clear();
    g.newFrame();
    g.pushSorting(true);
    for (float key : {4.0f, 9.0f, 1.0f}) sortedTriangle(g, key);
    // Both ends coincide, so the line's key is 5, between 9 and 4. A batch holds one primitive
    // kind, so the line has to cut the triangles into two batches to keep the order.
    g.gizmoLine({std::sqrt(5.0f), 0, 0}, {std::sqrt(5.0f), 0, 0}, 1, kGizmoWhite);
    g.popSorting();
    g.draw();
    ASSERT_EQ(capturedBatches().size(), 3u);
    const GizmoDrawBatch* b = capturedBatches().data();
    EXPECT_EQ(b[0].primitive, GizmoTriangles);
    EXPECT_EQ(b[0].vertexCount, 3u);
    EXPECT_FLOAT_EQ(b[0].vertices[0].position.x, 3);
    EXPECT_EQ(b[1].primitive, GizmoLines);
    EXPECT_EQ(b[1].vertexCount, 2u);
    EXPECT_EQ(b[2].primitive, GizmoTriangles);
    EXPECT_EQ(b[2].vertexCount, 6u);
    EXPECT_FLOAT_EQ(b[2].vertices[0].position.x, 2);
}

TEST_F(GizmoAssembly, BatchesByLayerAndTheSecondEndFrameQuirk) {
    g.newFrame();
    g.gizmoPoint({}, 1, kGizmoWhite);
    g.pushLayer(42);
    g.gizmoLine({}, {1, 0, 0}, 1, kGizmoWhite);
    g.popLayer();
    // Goes to layer 0 after the point, yet its batch comes out ahead of the point's: inside a
    // layer the order follows the primitive kind, not the order of the calls.
    g.gizmoLine({}, {1, 0, 0}, 1, kGizmoWhite);
    g.endFrame();
    ASSERT_EQ(g.drawBatches.size, 3u);
    EXPECT_EQ(g.drawBatches[0].layerId, 0u);
    EXPECT_EQ(g.drawBatches[0].primitive, GizmoLines);
    EXPECT_EQ(g.drawBatches[1].primitive, GizmoPoints);
    EXPECT_EQ(g.drawBatches[2].layerId, 42u);
    g.endFrame(); // unsorted batches are appended again
    EXPECT_EQ(g.drawBatches.size, 6u);

    // draw ends the frame only when it has no batches yet.
    g.draw();
    EXPECT_EQ(capturedBatches().size(), 6u);

    // Without a callback nothing happens.
    g.newFrame();
    g.gizmoPoint({}, 1, kGizmoWhite);
    g.input.batchCallback = nullptr;
    g.draw();
    // newFrame emptied the six earlier batches, and draw returned without ending the frame, so the
    // point added above produced no batch.
    EXPECT_EQ(g.drawBatches.size, 0u);
}

TEST_F(GizmoAssembly, TextItemsShareOneBuffer) {
    g.newFrame();
    g.pushColour(0xAABBCCFF);
    g.pushAlpha(0.5f);
    g.gizmoText({1, 2, 3}, 9u, "x=%d", 42);
    g.pushLayer(5);
    const char word[] = "range!";
    // The end pointer is exclusive: word + 5 stops before the exclamation mark. The copy in the
    // buffer gets its own terminator, which lets the check below read it as a C string.
    g.gizmoTextRange({}, 2.0f, 0x000000FF, 0u, word, word + 5);
    g.popLayer();
    const char* text = g.gizmoText({}, 1.0f, kGizmoWhite, 0u, "%s", "");
    EXPECT_EQ(g.textCount(), 3u);
    g.endFrame();
    ASSERT_EQ(g.textBatches.size, 2u);
    const GizmoTextItem& first = g.textBatches[0].items[0];
    // gizmoText returns the start of the shared buffer, not of the item just added, so the first
    // item's offset can be applied to the pointer from the last call.
    EXPECT_EQ(std::string(text + first.offset, first.length), "x=42");
    EXPECT_EQ(first.flags, 9u);
    EXPECT_EQ(first.colour, 0xAABBCC7Fu);
    const GizmoTextItem& ranged = g.textBatches[1].items[0];
    EXPECT_EQ(g.textBatches[1].layerId, 5u);
    EXPECT_STREQ(g.textBatches[1].text + ranged.offset, "range");
    EXPECT_EQ(g.textBatches[0].items[1].length, 0u);
}

TEST_F(GizmoAssembly, AppendContextMergesLayersAndText) {
    GizmoContext other;
    other.pushLayer(9);
    other.gizmoPoint({1, 0, 0}, 1, kGizmoWhite);
    other.gizmoText({}, 0u, "%s", "merged");
    other.popLayer();
    g.newFrame();
    g.gizmoText({}, 0u, "%s", "mine");
    g.appendContext(other);
    EXPECT_EQ(g.layerIds.size, 2u);
    EXPECT_EQ(g.layerIds[1], 9u);
    EXPECT_EQ(g.primitiveCount(GizmoPoints), 1u);
    // Layer 9 was new to g and took index 1. The item's offset has to be moved past g's own text
    // during the merge, since offsets count from the start of the buffer that holds them.
    const GizmoTextItem& item = (*g.textLists[1])[0];
    EXPECT_STREQ(g.textBuffer.data + item.offset, "merged");
}

// Counts every block the gizmo library takes from its allocator.
std::atomic<int> allocations{0};
// Forwards to malloc, so blocks taken through it can be released with the std::free it is paired
// with.
void* countingAllocate(size_t bytes) {
    ++allocations;
    return std::malloc(bytes);
}

TEST_F(GizmoAssembly, SteadySceneStopsAllocatingAfterTwoFrames) {
    const GizmoAllocator previous = gizmoAllocator();
    setGizmoAllocator({countingAllocate, std::free});
    aimAt({0.5f, 0, 0});
    int perFrame[5] = {};
    for (int& count : perFrame) {
        // Restarted for each frame, so a count covers the scene, endFrame and draw. The vector
        // that captures batches uses the standard allocator and does not add to it.
        allocations = 0;
        frame(false, [&] {
            GizmoMat4 m(1.0f);
            g.gizmoTransform(g.gizmoId("object"), m);
            g.gizmoBoxFilled({-1, -1, -1}, {1, 1, 1});
            g.gizmoSphere({}, 2, -1);
            g.gizmoText({}, 0u, "frame %d", 3);
        });
        g.draw();
        count = allocations;
    }
    setGizmoAllocator(previous);
    // Proves the counting hook is in use; otherwise the zeros below would mean nothing. The second
    // frame is left unchecked, as buffers may still grow there.
    EXPECT_GT(perFrame[0], 0);
    EXPECT_EQ(perFrame[2], 0);
    EXPECT_EQ(perFrame[3], 0);
    EXPECT_EQ(perFrame[4], 0);
}

using GizmoAssemblyDeathTest = GizmoTest;

void* refuse(size_t) { return nullptr; }

// EXPECT_DEATH runs the block in a child process, so the refusing allocator never reaches the
// tests that follow. An empty array needs a block for its first element, so one push_back is
// enough to fail.
TEST_F(GizmoAssemblyDeathTest, AnArrayThatCannotGrowEndsWithAMessage) {
    EXPECT_DEATH(
        {
            setGizmoAllocator({refuse, std::free});
            GizmoArray<int> array;
            array.push_back(1);
        },
        "\\[gizmo\\] Out of memory");
}

} // namespace gizmo_assembly_test
