// The RSP's matrices, viewports, vertex loads, triangles, depth branches
// and matrix groups, driven through its operations.
#include <gtest/gtest.h>

#include "dl_fixture.h"

namespace rsp_geometry_test {

using Prism::float4x4;

class RspGeometry : public test::DisplayListFixture {
protected:
    void SetUp() override {
        DisplayListFixture::SetUp();
        use_microcode(test::f3dex2_ucode);
        startColorImage();
    }
    void load_matrix(uint32_t address, const float (&m)[4][4], uint8_t params) {
        test::write_console_matrix(rdram, address, m);
        rsp().matrix(address, params);
    }
    // Identity projection and model view, a 320 x 240 viewport.
    void standard_view() {
        const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        load_matrix(0x20000, identity, 0x6);
        load_matrix(0x20040, identity, 0x2);
        write_viewport(0x20100, 640, 480, 640, 480);
        rsp().setViewport(0x20100);
    }
    void write_viewport(uint32_t address, int16_t sx, int16_t sy, int16_t tx, int16_t ty) {
        const int16_t v[8] = {sx, sy, 511, 0, tx, ty, 511, 0};
        for (uint32_t k = 0; k < 8; k++) write_u16(0x80000000u + address + 2 * k, uint16_t(v[k]));
    }
    // Vertices in clip space units of 1/100.
    void load_vertices(std::initializer_list<std::array<int16_t, 3>> points, uint32_t first = 0) {
        uint32_t i = 0;
        for (const auto& p : points) test::write_console_vertex(rdram, 0x21000 + 16 * i++, p[0], p[1], p[2], 0, 0, 0xFFFFFFFF);
        rsp().setVertex(0x21000, i, first);
    }
};

TEST_F(RspGeometry, ProjectionsCarryingAViewAreSplit) {
    // A perspective projection P alone, and a view turning about y and
    // moving z by -0.5 folded into it (V x P).
    struct Case {
        float m[4][4];
        bool split;
    };
    const Case cases[] = {
        {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, -1}, {0, 0, -2, 0}}, false},
        {{{0.6f, 0, 0.8f, 0.8f}, {0, 1, 0, 0}, {0.8f, 0, -0.6f, -0.6f}, {0, 0, -1.5f, 0.5f}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.split);
        const auto& m = c.m;
        load_matrix(0x20000, m, 0x6);
        EXPECT_EQ(rsp().viewMatrixStack[0] == float4x4::identity(), !c.split);
        const float4x4 product = Prism::mul(rsp().viewMatrixStack[0], rsp().projMatrixStack[0]);
        for (int k = 0; k < 16; k++) EXPECT_NEAR(product(k / 4, k % 4), m[k / 4][k % 4], 1e-4f) << k;
    }
    // Multiplying in the identity changes the projection-only part.
    const float4x4 view = rsp().viewMatrixStack[0];
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    load_matrix(0x20080, identity, 0x4);
    EXPECT_EQ(rsp().viewMatrixStack[0], view);
}

TEST_F(RspGeometry, AViewportOriginMovesItInQuarterPixelsOfTheColourImage) {
    write_viewport(0x20100, 640, 480, 640, 480);
    rsp().setViewportWithOrigin(0x20100, 512, 0, 0);
    EXPECT_FLOAT_EQ(rsp().viewportStack[0].translate.x, (640 + 640) * 0.25f);
    EXPECT_EQ(rsp().viewportOriginStack[0], 512);
    rsp().setViewport(0x20100); // the reset origin leaves it
    EXPECT_FLOAT_EQ(rsp().viewportStack[0].translate.x, 160.0f);
    EXPECT_FLOAT_EQ(rsp().viewportStack[0].scale.z, 511 / 1024.0f);
}

TEST_F(RspGeometry, TwoLoadsWithoutChangesShareOneTransformAndProjection) {
    standard_view();
    const size_t worlds = drawData().worldTransforms.size(), views = drawData().viewTransforms.size();
    load_vertices({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
    load_vertices({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, 3);
    EXPECT_EQ(drawData().worldTransforms.size(), worlds + 1);
    EXPECT_EQ(drawData().viewTransforms.size(), views + 1);
    EXPECT_EQ(pair().projectionCount, 1u);
    EXPECT_EQ(drawData().worldIndices[0], drawData().worldIndices[5]);
    EXPECT_EQ(drawData().matrixAddresses.size(), 2u); // one world, one projection

    // A forced matrix gives the next load the model part it implies.
    const float forced[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
    test::write_console_matrix(rdram, 0x20200, forced);
    rsp().forceMatrix(0x20200);
    load_vertices({{0, 0, 0}});
    EXPECT_EQ(drawData().worldTransforms.back()(0, 0), 2.0f);
}

TEST_F(RspGeometry, VertexLoadsStayInsideTheSlotsAndScaleTextureCoordinates) {
    standard_view();
    struct Case {
        uint32_t first, count;
        size_t loaded;
    };
    for (const Case c : {Case{250, 7, 0}, Case{250, 6, 6}, Case{256, 1, 0}}) {
        SCOPED_TRACE(c.count);
        drawData().worldIndices.clear();
        for (uint32_t i = 0; i < c.count; i++) test::write_console_vertex(rdram, 0x21000 + 16 * i, 1, 2, 3, 0, 0, 0);
        rsp().setVertex(0x21000, c.count, c.first);
        EXPECT_EQ(drawData().worldIndices.size(), c.loaded);
    }
    // s = 32 (1.0 in 10.5) with a scale of 0x8000 gives 0.5.
    test::write_console_vertex(rdram, 0x21000, 0, 0, 0, 32, -64, 0);
    rsp().setTexture(0, 0, 1, 0x8000, 0xFFFF);
    const size_t before = drawData().texcoordFloats.size();
    rsp().setVertex(0x21000, 1, 0);
    EXPECT_FLOAT_EQ(drawData().texcoordFloats[before], 0.5f);
    EXPECT_NEAR(drawData().texcoordFloats[before + 1], -64 * 65535 / 2097152.0f, 1e-6f);
    // A load reaching past console memory loads nothing.
    const size_t count = drawData().worldIndices.size();
    rsp().setVertex(0x007FFFF0, 2, 0);
    EXPECT_EQ(drawData().worldIndices.size(), count);
}

TEST_F(RspGeometry, ModifyingAVertexATriangleUsedMakesACopy) {
    standard_view();
    load_vertices({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
    rsp().modifyVertex(0, 16, 0x11223344); // not used yet: edited in place
    EXPECT_EQ(drawData().normalColorBytes[0], 0x11);
    EXPECT_EQ(drawData().worldIndices.size(), 3u);
    rsp().drawTriangle(0, 1, 2);
    rsp().modifyVertex(0, 16, 0x55667788);
    ASSERT_EQ(drawData().worldIndices.size(), 4u);
    EXPECT_EQ(drawData().faceIndices[0], 0u); // the triangle keeps the old vertex
    EXPECT_EQ(drawData().normalColorBytes[0], 0x11);
    EXPECT_EQ(drawData().normalColorBytes[12], 0x55);
    EXPECT_EQ(rsp().vertexIndices[0], 3u);
    rsp().modifyVertex(1, 24, (8u << 16) | 12u); // slot 1 was used too: vertex 4
    EXPECT_EQ(drawData().modifyPositions, (std::vector<uint32_t>{8, (8u << 16) | 12u}));
    EXPECT_FLOAT_EQ(drawData().screenPositions[4].x, 2.0f);
    EXPECT_FLOAT_EQ(drawData().screenPositions[4].y, 3.0f);
}

TEST_F(RspGeometry, CullingDropsOrReordersTriangles) {
    standard_view();
    load_vertices({{0, 0, 0}, {50, 0, 0}, {0, 50, 0}});
    struct Case {
        uint32_t cull;
        std::vector<uint32_t> indices;
    };
    const Case cases[] = {{0x000, {0, 1, 2}}, {0x400, {0, 1, 2}}, {0x200, {2, 1, 0}}, {0x600, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cull);
        drawData().faceIndices.clear();
        rsp().modifyGeometryMode(~0x600u, c.cull);
        rsp().drawTriangle(0, 1, 2);
        EXPECT_EQ(drawData().faceIndices, c.indices);
    }
    // A slot of an earlier workload names no vertex of this one.
    drawData().faceIndices.clear();
    rsp().modifyGeometryMode(~0x600u, 0);
    rsp().vertexIndices[7] = 1000;
    rsp().drawTriangle(0, 1, 7);
    EXPECT_TRUE(drawData().faceIndices.empty());
}

TEST_F(RspGeometry, ADrawCallKnowsTheWorldTransformsItsVerticesUse) {
    standard_view();
    load_vertices({{0, 0, 0}, {50, 0, 0}, {0, 50, 0}});
    const float moved[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.25f, 0, 0, 1}};
    load_matrix(0x20080, moved, 0x2);
    load_vertices({{0, 0, 0}, {50, 0, 0}, {0, 50, 0}}, 3);
    const uint16_t first = drawData().worldIndices[rsp().vertexIndices[0]];
    const uint16_t second = drawData().worldIndices[rsp().vertexIndices[3]];
    ASSERT_LT(first, second);

    // One triangle over both loads spans both transforms, whatever its order.
    rsp().drawTriangle(4, 0, 3);
    EXPECT_EQ(state->drawCall.minWorldMatrix, first);
    EXPECT_EQ(state->drawCall.maxWorldMatrix, second);
    // The next call starts from its own vertices, not the last call's range.
    state->flushDrawCall();
    rsp().drawTriangle(3, 4, 5);
    EXPECT_EQ(state->drawCall.minWorldMatrix, second);
    EXPECT_EQ(state->drawCall.maxWorldMatrix, second);
}

TEST_F(RspGeometry, ATriangleLeftOfTheViewportMarksAOnePixelStripInIt) {
    standard_view();
    write_viewport(0x20100, 320, 240, 960, 480); // covers x 160..320
    rsp().setViewport(0x20100);
    rsp().setClipRatio(1);
    // Entirely left of x = 160 in screen space, overlapping vertically.
    load_vertices({{-90, 0, 0}, {-60, 0, 0}, {-90, 50, 0}});
    rsp().drawTriangle(0, 1, 2);
    const Prism::FixedRect& drawn = pair().drawColorRect;
    EXPECT_EQ(drawn.ulx, 640);
    EXPECT_EQ(drawn.lrx, 644);
}

TEST_F(RspGeometry, DepthBranchesFollowTheVertexOrAreForced) {
    standard_view();
    const float behind[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, -1}};
    load_matrix(0x20040, behind, 0x2);
    load_vertices({{0, 0, 0}});
    auto l = list(0x10000);
    l.put(0xDF000000, 0);
    auto target = list(0x12000);
    target.put(0xDF000000, 0);
    const Prism::DisplayList* cursor = reinterpret_cast<const Prism::DisplayList*>(rdram + 0x10000);
    rsp().branchZ(0x00012000, 0, 0, cursor); // w <= 0 always branches
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(cursor + 1), rdram + 0x12000);

    const float ahead[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    load_matrix(0x20040, ahead, 0x2);
    load_vertices({{0, 0, 0}});
    cursor = reinterpret_cast<const Prism::DisplayList*>(rdram + 0x10000);
    rsp().branchW(0x00012000, 0, 0, cursor); // 0 is not greater than w = 1
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(cursor), rdram + 0x10000);
    enhancementConfig.f3dexForceBranch = true;
    rsp().branchW(0x00012000, 0, 0, cursor);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(cursor + 1), rdram + 0x12000);
}

TEST_F(RspGeometry, MatrixGroupsPushPopAndEditByAddress) {
    Prism::MatrixGroup modes;
    modes.pos = 1;
    modes.edit = 1;
    for (uint32_t i = 0; i < 300; i++) rsp().setMatrixGroup(i, true, false, modes, false);
    EXPECT_EQ(rsp().worldGroupStack.size, 256u);
    EXPECT_EQ(rsp().worldGroupStack.records[255].id, 299u); // the top was overwritten
    rsp().popMatrixGroup(0x1FF, false);                    // only the low 8 bits count
    EXPECT_EQ(rsp().worldGroupStack.size, 1u);
    rsp().popMatrixGroup(5, false);
    EXPECT_EQ(rsp().worldGroupStack.size, 1u);

    // A tagged world transform, then edits aimed at its matrix address.
    standard_view();
    rsp().setMatrixGroup(0x1234, false, false, modes, false);
    load_vertices({{0, 0, 0}});
    const uint32_t record = drawData().worldMatrixGroups.back();
    ASSERT_EQ(drawData().matrixGroups[record].id, 0x1234u);
    Prism::MatrixGroup edit;
    edit.pos = 3;
    edit.edit = 0;
    rsp().setMatrixGroup(0x00030000, false, false, edit, true); // never loaded: nothing
    EXPECT_EQ(drawData().matrixGroups[record].pos, 1);
    rsp().setMatrixGroup(0x00020040, false, false, edit, true);
    EXPECT_EQ(drawData().matrixGroups[record].pos, 3);
    EXPECT_EQ(drawData().matrixGroups[record].id, 0x1234u);
    edit.pos = 0;
    rsp().setMatrixGroup(0x00020040, false, false, edit, true); // EDIT is now 0
    EXPECT_EQ(drawData().matrixGroups[record].pos, 3);
}

} // namespace rsp_geometry_test
