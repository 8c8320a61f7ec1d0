// The RSP's matrices, viewports, vertex loads, triangles, depth branches
// and matrix groups, driven through its operations.
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "dl_fixture.h"
#include "prism/transform_math.h"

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

// A matrix insert replaces two halves of an element pair: the integer
// parts (the image's first 32 bytes) or the fractions, of (row, column) and
// (row, column + 1). At a row's last column the second is no element of the
// matrix (at the last row, the float after it): such an insert is ignored,
// its flags too.
TEST_F(RspGeometry, AMatrixInsertAtALastColumnIsIgnored) {
    struct Row {
        uint32_t image;  // the insert's offset + 128: 0-63 model view, 64-127 projection, 128-191 the product
        int32_t column;  // of the pair's first element, row 0 or 3 as the offset says; -1: ignored
    } rows[] = {{4, 2}, {28, 2}, {36, 2}, {64 + 4, 2}, {6, -1}, {30, -1}, {62, -1}, {64 + 30, -1}, {128 + 30, -1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.image);
        rsp().modelMatrixStackSize = 1;
        rsp().projectionMatrixStackSize = 1;
        for (float4x4* m : {&rsp().modelMatrixStack[0], &rsp().projectionMatrixStack[0], &rsp().modelViewProjMatrix}) {
            *m = float4x4::identity();
        }
        // The matrices after the top entries: the floats past a last column.
        rsp().modelMatrixStack[1](0, 0) = 7.25f;
        rsp().projectionMatrixStack[1](0, 0) = 7.25f;
        rsp().projectionMatrixChanged = rsp().modelViewProjInserted = false;
        const float4x4 model = rsp().modelMatrixStack[0], projection = rsp().projectionMatrixStack[0];
        rsp().insertMatrix((r.image - 128) & 0xFFFF, 0x0003FFFE);  // halves 3 and -2 (or 3/65536 and 0xFFFE/65536)
        EXPECT_EQ(rsp().modelMatrixStack[1](0, 0), 7.25f);
        EXPECT_EQ(rsp().projectionMatrixStack[1](0, 0), 7.25f);
        if (r.column < 0) {
            EXPECT_EQ(rsp().modelMatrixStack[0], model);
            EXPECT_EQ(rsp().projectionMatrixStack[0], projection);
            EXPECT_FALSE(rsp().projectionMatrixChanged);
            EXPECT_FALSE(rsp().modelViewProjInserted);
            continue;
        }
        const uint32_t k = r.image % 64;
        const float4x4& m = r.image < 64 ? rsp().modelMatrixStack[0] : rsp().projectionMatrixStack[0];
        const int row = int(k % 32) / 8;
        const float first = k < 32 ? 3.0f : 3.0f / 65536.0f, second = k < 32 ? -2.0f : 0xFFFE / 65536.0f;
        EXPECT_FLOAT_EQ(m(row, r.column), (row == r.column ? 1.0f : 0.0f) * (k < 32 ? 0.0f : 1.0f) + first);
        EXPECT_FLOAT_EQ(m(row, r.column + 1), (row == r.column + 1 ? (k < 32 ? 0.0f : 1.0f) : 0.0f) + second);
        EXPECT_EQ(rsp().projectionMatrixChanged, r.image >= 64);
    }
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

TEST_F(RspGeometry, AGroupChangeAloneGivesTheNextLoadATransformOfItsOwn) {
    standard_view();
    const float moved[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.25f, 0, 0, 1}};
    load_matrix(0x20040, moved, 0x2);
    load_vertices({{0, 0, 0}});
    const size_t worlds = drawData().worldTransforms.size();
    Prism::MatrixGroup modes;
    rsp().setMatrixGroup(0x77, false, false, modes, false);
    load_vertices({{0, 0, 0}}, 1);
    ASSERT_EQ(drawData().worldTransforms.size(), worlds + 1);
    EXPECT_EQ(drawData().worldTransforms.back(), drawData().worldTransforms[worlds - 1]); // a copy
    EXPECT_EQ(drawData().worldIndices[1], worlds);
    EXPECT_NE(drawData().worldIndices[0], drawData().worldIndices[1]);
    EXPECT_EQ(drawData().matrixGroups[drawData().worldMatrixGroups.back()].id, 0x77u);
    EXPECT_EQ(drawData().worldVertexStarts.back(), 1u);
    // No change at all: the next load shares it.
    load_vertices({{0, 0, 0}}, 2);
    EXPECT_EQ(drawData().worldTransforms.size(), worlds + 1);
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
    rsp().modifyVertex(1, 24, 0xFFF8000Cu); // slot 1 was used too: vertex 4, moved left of the screen
    EXPECT_EQ(drawData().modifyPositions, (std::vector<uint32_t>{8, 0xFFF8000Cu}));
    EXPECT_FLOAT_EQ(drawData().screenPositions[4].x, -2.0f);
    EXPECT_FLOAT_EQ(drawData().screenPositions[4].y, 3.0f);
}

TEST_F(RspGeometry, ColourTableAndWideRecordsFillStandardSlots) {
    standard_view();
    // Colour-table records at a word (not double-word) address; their colours
    // at unaligned offsets of the table.
    rsp().setVertexColorBase(0x22000);
    write_bytes(0x80022005, {0xA1, 0xB2, 0xC3, 0xD4});
    write_bytes(0x80022009, {0x15, 0x26, 0x37, 0x48});
    const int16_t record[2][6] = {{7, -8, 9, 0x7705, 32, -64}, {-3, 4, -5, 0x6609, 96, 128}};
    for (uint32_t i = 0; i < 2; i++) {
        for (uint32_t k = 0; k < 6; k++) {
            const uint32_t at = 0x80021004 + 12 * i + (k < 4 ? 2 * k : 8 + 2 * (k - 4));
            write_u16(at, uint16_t(record[i][k]));
        }
    }
    rsp().vertices[0][6] = 0x12; // the flag halfword is left as it was
    rsp().vertices[0][7] = 0x34;
    rsp().setVertexColorTable(0x21004, 2, 0);
    const std::array<uint8_t, 16> slot = {0, 7, 0xFF, 0xF8, 0, 9, 0x12, 0x34, 0, 32, 0xFF, 0xC0, 0xA1, 0xB2, 0xC3, 0xD4};
    EXPECT_EQ(rsp().vertices[0], slot);
    EXPECT_EQ(drawData().positionFloats, (std::vector<float>{7, -8, 9, -3, 4, -5}));
    EXPECT_EQ(drawData().normalColorBytes,
              (std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0xD4, 0x15, 0x26, 0x37, 0x48}));
    EXPECT_EQ(drawData().velocityFloats, std::vector<float>(6, 0.0f));
    EXPECT_EQ(drawData().texcoordVelocityFloats, std::vector<float>(4, 0.0f));

    // Wide records: the velocity is the position minus the previous one, and
    // the processor appends no zeros of its own.
    const int16_t wide[2][6] = {{10, 20, 30, 4, 20, 33}, {-6, 7, 8, -6, 7, 8}};
    for (uint32_t i = 0; i < 2; i++) {
        const uint32_t at = 0x23000 + 24 * i;
        test::write_console_vertex(rdram, at, wide[i][0], wide[i][1], wide[i][2], 0, 0, 0x55667788);
        for (uint32_t k = 0; k < 3; k++) write_u16(0x80000000u + at + 16 + 2 * k, uint16_t(wide[i][3 + k]));
    }
    rsp().setVertexWide(0x23000, 2, 4);
    EXPECT_EQ(drawData().velocityFloats, (std::vector<float>{0, 0, 0, 0, 0, 0, 6, 0, -3, 0, 0, 0}));
    EXPECT_EQ(drawData().texcoordVelocityFloats, std::vector<float>(8, 0.0f));
    EXPECT_EQ(rsp().vertices[5][1], 0xFA);
    EXPECT_EQ(rsp().vertices[5][15], 0x88);
    EXPECT_EQ(rsp().vertexIndices[5], 3u);
}

TEST_F(RspGeometry, LitLoadsAppendALightSetOncePerChange) {
    use_microcode("F3DEX2.fifo 2.08 (POSLIGHT)", 0x4000, 0x5000);
    standard_view();
    rsp().extendedRotation = {Prism::float4{0, 1, 0, 0}, Prism::float4{-1, 0, 0, 0}, Prism::float4{0, 0, 2, 0}};
    // Light 0 a point light (attenuation bytes 3, 7, 14; position at 8..13),
    // light 1, the ambient one, a direction with byte 3 clear.
    write_bytes(0x80024000, {255, 51, 0, 2, 102, 204, 153, 3, 0x00, 0x64, 0xFF, 0x38, 0x01, 0x2C, 4, 0});
    test::write_console_light(rdram, 0x24010, 10, 20, 30, 3, 5, -7);
    rsp().setLight(0, 0x24000);
    rsp().setLight(1, 0x24010);
    rsp().setLightCount(1);
    rsp().setGeometryMode(0x00020000 | 0x00400000);
    load_vertices({{0, 0, 0}, {10, 0, 0}});
    ASSERT_EQ(drawData().rspLights.size(), 2u);
    const Prism::RSPLight& point = drawData().rspLights[0];
    EXPECT_EQ(point.posDir, (Prism::float3{100, -200, 300}));
    EXPECT_EQ(point.col, (Prism::float3{1.0f, 51 / 255.0f, 0.0f}));
    EXPECT_EQ(point.colc, (Prism::float3{102 / 255.0f, 204 / 255.0f, 153 / 255.0f}));
    EXPECT_EQ((std::array<uint32_t, 3>{point.kc, point.kl, point.kq}), (std::array<uint32_t, 3>{2, 3, 4}));
    const Prism::RSPLight& ambient = drawData().rspLights[1];
    EXPECT_EQ(ambient.posDir, (Prism::float3{-5, 3, -14})); // (3, 5, -7) through the rotation
    EXPECT_EQ(ambient.kc + ambient.kl + ambient.kq, 0u);

    // No change: the next load shares the set. A change while unlit waits
    // for the next lit load; without the point bit light 0 is a direction.
    load_vertices({{0, 0, 0}}, 2);
    rsp().clearGeometryMode(0x00020000 | 0x00400000);
    rsp().setLightColor(1, 0x80808000);
    load_vertices({{0, 0, 0}}, 3);
    EXPECT_EQ(drawData().rspLights.size(), 2u);
    rsp().setGeometryMode(0x00020000);
    load_vertices({{0, 0, 0}}, 4);
    ASSERT_EQ(drawData().rspLights.size(), 4u);
    EXPECT_EQ(drawData().rspLights[2].posDir, (Prism::float3{-100, 0, -2})); // bytes 0x00, 0x64, 0xFF
    EXPECT_EQ(drawData().rspLights[2].kc, 0u);
    EXPECT_EQ(drawData().lightIndices, (std::vector<uint16_t>{0, 0, 0, 0, 2}));
    EXPECT_EQ(drawData().lightCounts, (std::vector<uint8_t>{2, 2, 2, 0, 2}));

    // At most the eight stored lights.
    rsp().setLightCount(20);
    load_vertices({{0, 0, 0}}, 5);
    EXPECT_EQ(drawData().rspLights.size(), 4u + 8u);
    EXPECT_EQ(drawData().lightCounts.back(), 8);
}

TEST_F(RspGeometry, TextureGenerationRecordsTheLookAtAndTheScales) {
    standard_view();
    rsp().extendedRotation = {Prism::float4{0, 1, 0, 0}, Prism::float4{-1, 0, 0, 0}, Prism::float4{0, 0, 2, 0}};
    rsp().setTexture(0, 0, 1, 0x1234, 0x5678);
    rsp().setLookAtVectors({1, 0, 0}, {0, 0, 1});
    rsp().setGeometryMode(0x00020000 | 0x00040000);
    load_vertices({{0, 0, 0}});
    load_vertices({{0, 0, 0}}, 1); // no change: one record
    ASSERT_EQ(drawData().rspLookAts.size(), 1u);
    EXPECT_EQ(drawData().rspLookAts[0].x, (Prism::float3{0, 1, 0}));
    EXPECT_EQ(drawData().rspLookAts[0].y, (Prism::float3{0, 0, 2}));
    rsp().setLookAtVectors({0, 1, 0}, {1, 0, 0});
    rsp().setGeometryMode(0x00080000); // linear
    load_vertices({{0, 0, 0}}, 2);
    rsp().clearGeometryMode(0x00040000);
    load_vertices({{0, 0, 0}}, 3);
    EXPECT_EQ(drawData().rspLookAts.size(), 2u);
    EXPECT_EQ(drawData().lookAtIndices, (std::vector<uint16_t>{1, 1, 1 + 2 + 4, 0}));
    EXPECT_EQ(drawData().texcoordFloats[0], float(0x1234));
    EXPECT_EQ(drawData().texcoordFloats[1], float(0x5678));
}

TEST_F(RspGeometry, TextureCoordinatesOfTaggedGroupsNarrowAboutThirtyTwo) {
    standard_view();
    rsp().setTexture(0, 0, 1, 0x8000, 0x8000);
    Prism::MatrixGroup modes;
    struct Case {
        uint32_t id;
        float s, t;
    };
    // s = 32 and t = 64 give 0.5 and 1.0 before the narrowing.
    const Case cases[] = {{0x53470005, 0.5f, 1.0f}, {0x53480005, 2.46875f, 2.9375f}, {0x00005348, 0.5f, 1.0f}};
    float earlier = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        rsp().setMatrixGroup(c.id, false, false, modes, false);
        test::write_console_vertex(rdram, 0x21000, 0, 0, 0, 32, 64, 0);
        const size_t before = drawData().texcoordFloats.size();
        rsp().setVertex(0x21000, 1, 0);
        ASSERT_EQ(drawData().texcoordFloats.size(), before + 2);
        EXPECT_FLOAT_EQ(drawData().texcoordFloats[before], c.s);
        EXPECT_FLOAT_EQ(drawData().texcoordFloats[before + 1], c.t);
        if (before > 0) {
            EXPECT_FLOAT_EQ(drawData().texcoordFloats[before - 2], earlier); // earlier loads keep theirs
        }
        earlier = c.s;
    }
}

TEST_F(RspGeometry, OverrideTablesReplacePositionsAndVelocitiesFromTheBaseVertex) {
    standard_view();
    // Three floats per vertex of the game's array at 0x30000; row k at 12 k.
    for (uint32_t k = 0; k < 4; k++) {
        for (uint32_t axis = 0; axis < 3; axis++) {
            write_f32(0x80031000 + 12 * k + 4 * axis, float(100 * k + axis) + 0.5f);
            write_f32(0x80032000 + 12 * k + 4 * axis, -float(100 * k + axis));
        }
    }
    struct Case {
        std::string_view name;
        uint32_t table;
    };
    // Standard records of 16 bytes, colour-table ones of 12, wide ones of 24:
    // each loaded from its array's third record (row 2).
    constexpr uint32_t row = 2;
    const Case cases[] = {
        {"standard", 0x31000}, {"colour table", 0x31000}, {"wide", 0x31000}, {"a table past console memory", 0x7FFFF0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawData().positionFloats.clear();
        drawData().velocityFloats.clear();
        drawData().worldIndices.clear();
        drawData().transformedPositions.clear();
        rsp().setVertexOverrideTable(1, 0, c.table, 0x30000);
        rsp().setVertexOverrideTable(1, 1, c.table + 0x1000, 0x30000);
        if (c.name == "colour table") {
            for (uint32_t i = 0; i < 3; i++) write_u16(0x80030000 + 12 * i, 9);
            rsp().setVertexColorTable(0x30000 + 24, 2, 0);
        } else if (c.name == "wide") {
            for (uint32_t i = 0; i < 3; i++) write_u16(0x80030000 + 24 * i, 9);
            rsp().setVertexWide(0x30000 + 48, 2, 0);
        } else {
            for (uint32_t i = 0; i < 3; i++) write_u16(0x80030000 + 16 * i, 9);
            rsp().setVertex(0x30000 + 32, 2, 0);
        }
        ASSERT_EQ(drawData().positionFloats.size(), 6u);
        if (c.table == 0x7FFFF0) {
            EXPECT_EQ(drawData().positionFloats[0], 9.0f); // the loaded values stand
            continue;
        }
        for (uint32_t n = 0; n < 2; n++) {
            for (uint32_t axis = 0; axis < 3; axis++) {
                EXPECT_EQ(drawData().positionFloats[3 * n + axis], float(100 * (row + n) + axis) + 0.5f);
                EXPECT_EQ(drawData().velocityFloats[3 * n + axis], -float(100 * (row + n) + axis));
            }
        }
        EXPECT_EQ(drawData().transformedPositions[1].x, float(100 * (row + 1)) + 0.5f); // clipped from the override
    }
    rsp().setVertexOverrideTable(0, 0, 0, 0);
    rsp().setVertexOverrideTable(0, 1, 0, 0);
}

TEST_F(RspGeometry, ModifyingAVertexFieldChangesOnlyThatField) {
    standard_view();
    rsp().setFog(256, 0);
    rsp().setLightCount(0);
    rsp().setGeometryMode(0x00010000 | 0x00020000 | 0x00040000);
    load_vertices({{0, 0, 0}}, 5);
    rsp().setLightCount(0); // a second light set: light index 1
    load_vertices({{0, 0, 0}, {10, 0, 0}});
    const uint32_t a = rsp().vertexIndices[0], b = rsp().vertexIndices[1];
    ASSERT_EQ(drawData().lightIndices[a], 1);
    rsp().modifyVertex(0, 16, 0x11223344); // colour: no longer lit or fogged
    EXPECT_EQ(std::vector<uint32_t>({drawData().fogIndices[a], drawData().lightIndices[a], drawData().lightCounts[a]}),
              (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(drawData().fogIndices[b], 1);
    EXPECT_EQ(drawData().lookAtIndices[a], 1);

    rsp().modifyVertex(1, 20, 0xFFC0FFE0); // s -2, t -1, no generated coordinates
    EXPECT_EQ(drawData().texcoordFloats[2 * b], -2.0f);
    EXPECT_EQ(drawData().texcoordFloats[2 * b + 1], -1.0f);
    EXPECT_EQ(drawData().lookAtIndices[b], 0);
    EXPECT_EQ(drawData().fogIndices[b], 1);

    rsp().modifyVertex(1, 28, 0x00018000); // screen z
    EXPECT_EQ(drawData().modifyPositions, (std::vector<uint32_t>{2 * b + 1, 0x00018000}));
    EXPECT_FLOAT_EQ(drawData().screenPositions[b].z, 1.5f);

    // Other offsets and slots past 255 change nothing.
    const std::vector<uint8_t> colours = drawData().normalColorBytes;
    const std::vector<float> coordinates = drawData().texcoordFloats;
    const std::vector<uint32_t> modified = drawData().modifyPositions;
    rsp().modifyVertex(1, 12, 0xFFFFFFFF);
    rsp().modifyVertex(256, 16, 0xFFFFFFFF);
    EXPECT_EQ(drawData().normalColorBytes, colours);
    EXPECT_EQ(drawData().texcoordFloats, coordinates);
    EXPECT_EQ(drawData().modifyPositions, modified);
    EXPECT_EQ(drawData().worldIndices.size(), 3u);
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

// The transforms a vertex load registers, from stacks whose products depend
// on their order and extended view and projection matrices that are not the
// identity: a swapped product or a step left out gives other matrices.
TEST_F(RspGeometry, RegisteredTransformsMultiplyTheStacksInOrderWithTheExtendedInverses) {
    using Prism::invertMatrix;
    using Prism::mul;
    auto matrix = [](const float (&m)[4][4]) {
        float4x4 r;
        for (int k = 0; k < 16; k++) r(k / 4, k % 4) = m[k / 4][k % 4];
        return r;
    };
    // A quarter turn about x with a move, and a scale with a shift.
    const float extendedView[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {3, -5, 7, 1}};
    const float extendedProj[4][4] = {{2, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 4, 0}, {0.25f, 0, 0, 1}};
    for (uint32_t k = 0; k < 16; k++) {
        write_f32(0x80020400 + 4 * k, extendedView[k / 4][k % 4]);
        write_f32(0x80020500 + 4 * k, extendedProj[k / 4][k % 4]);
    }
    rsp().setExtendedViewMatrix(0x20400);
    rsp().setExtendedProjMatrix(0x20500);
    const float4x4 Ve = matrix(extendedView), Pe = matrix(extendedProj), VePe = mul(Ve, Pe);

    // A perspective projection (element [3][3] 0: not split), then a view
    // multiplied into it; a model view loaded, then another multiplied in.
    const float P[4][4] = {{1.5f, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, -1.25f, -1}, {0, 0, -3, 0}};
    const float A[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {4, -2, -60, 1}};
    const float M1[4][4] = {{0.5f, 0, 0, 0}, {0, 1, 0.25f, 0}, {0, 0, 2, 0}, {10, 20, -30, 1}};
    const float M2[4][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {1, 2, 3, 1}};
    const uint8_t projection = uint8_t(rsp().projectionFlag), load = uint8_t(rsp().loadFlag);
    load_matrix(0x20000, P, projection | load);
    load_matrix(0x20040, A, projection);
    load_matrix(0x20080, M1, load);
    load_matrix(0x200C0, M2, 0);
    write_viewport(0x20100, 640, 480, 640, 480);
    rsp().setViewport(0x20100);
    load_vertices({{3, -5, 7}});

    const float4x4 model = mul(matrix(M2), matrix(M1)), full = mul(matrix(A), matrix(P));
    EXPECT_EQ(rsp().viewMatrixStack[0], matrix(A)); // an affine multiply goes to the view part
    EXPECT_EQ(rsp().projMatrixStack[0], matrix(P));
    EXPECT_EQ(drawData().worldTransforms.back(), mul(model, VePe));
    EXPECT_EQ(drawData().viewTransforms.back(), mul(invertMatrix(Ve), matrix(A)));
    EXPECT_EQ(drawData().projTransforms.back(), mul(invertMatrix(Pe), matrix(P)));
    EXPECT_EQ(drawData().viewProjTransforms.back(), mul(invertMatrix(VePe), full));

    // Clip and screen positions through model x projection, divided by a w
    // that is not 1.
    const Prism::float4 clip = mul(Prism::float4{3, -5, 7, 1}, mul(model, full));
    ASSERT_GT(std::fabs(clip.w - 1.0f), 1.0f);
    EXPECT_EQ(drawData().transformedPositions.back(), clip);
    const Prism::float4& screen = drawData().screenPositions.back();
    EXPECT_FLOAT_EQ(screen.x, clip.x / clip.w * 160.0f + 160.0f);
    EXPECT_FLOAT_EQ(screen.y, clip.y / -clip.w * 120.0f + 120.0f);
    EXPECT_FLOAT_EQ(screen.z, clip.z / clip.w * (511 / 1024.0f) + 511 / 1024.0f);

    // A forced combined matrix: the next load's world transform is the model
    // part it implies, forced x inverse(projection) x extended view-projection.
    const float F[4][4] = {{2, 0, 0, 0}, {0, 0, -1, 0.5f}, {0, 3, 0, 0}, {1, -1, 0.5f, 1}};
    test::write_console_matrix(rdram, 0x20600, F);
    rsp().forceMatrix(0x20600);
    load_vertices({{3, -5, 7}}, 1);
    EXPECT_EQ(drawData().worldTransforms.back(), mul(mul(matrix(F), invertMatrix(full)), VePe));
    EXPECT_EQ(drawData().transformedPositions.back(), mul(Prism::float4{3, -5, 7, 1}, matrix(F)));
}

TEST_F(RspGeometry, ModelViewPushesStopAtThirtyTwoAndPopsKeepOne) {
    const uint8_t pushLoad = uint8_t(rsp().pushFlag | rsp().loadFlag);
    for (uint32_t i = 0; i < 40; i++) {
        const float moved[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {float(i), 0, 0, 1}};
        load_matrix(0x20000 + 64 * i, moved, pushLoad);
    }
    EXPECT_EQ(rsp().modelMatrixStackSize, 32);
    EXPECT_EQ(rsp().modelMatrixStack[30](3, 0), 29.0f);
    EXPECT_EQ(rsp().modelMatrixStack[31](3, 0), 39.0f); // at 32 the push is skipped and the top overwritten
    EXPECT_EQ(rsp().modelMatrixPhysicalAddressStack[31], 0x20000u + 64 * 39);
    rsp().modelViewProjChanged = false;
    rsp().popMatrix(100);
    EXPECT_EQ(rsp().modelMatrixStackSize, 1);
    EXPECT_TRUE(rsp().modelViewProjChanged);
}

// The drawn rectangles a triangle marks: truncated left and top edges,
// ceiled right and bottom ones, the depth rectangle only with depth update,
// nothing for a culled back face (still counted), a vertex far off the
// screen marking up to the viewport's edge, one past the 32-bit range
// marking nothing.
TEST_F(RspGeometry, TrianglesMarkTheirScreenRectanglesUnlessTheyFaceAway) {
    standard_view();
    rsp().setClipRatio(1); // the viewport rectangle (0, 0)-(1280, 960) in quarter pixels
    load_vertices({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    using Prism::FixedRect;
    struct Case {
        const char* name;
        Prism::float2 p[3];
        uint32_t cull;
        bool depthUpdate;
        FixedRect color, depth;
    };
    const FixedRect none;
    const Case cases[] = {
        {"facing the viewer", {{10.25f, 20.5f}, {10.5f, 40.25f}, {30.75f, 30.5f}}, 0x400, false, {41, 82, 124, 164}, none},
        {"with depth update", {{10.25f, 20.5f}, {10.5f, 40.25f}, {30.75f, 30.5f}}, 0, true, {41, 82, 124, 164},
         {41, 82, 124, 164}},
        {"facing away, culled", {{10.25f, 20.5f}, {30.75f, 30.5f}, {10.5f, 40.25f}}, 0x400, true, none, none},
        {"facing away, not culled", {{10.25f, 20.5f}, {30.75f, 30.5f}, {10.5f, 40.25f}}, 0, false,
         {41, 82, 124, 164}, none},
        {"a vertex next to the eye plane", {{20, 20}, {2.0e8f, 30}, {25, 60.5f}}, 0, false, {80, 80, 1280, 244}, none},
        {"a vertex past the 32-bit range", {{20, 20}, {1.0e9f, 30}, {25, 60.5f}}, 0, false, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t slot = 0; slot < 3; slot++) {
            drawData().screenPositions[rsp().vertexIndices[slot]] = {c.p[slot].x, c.p[slot].y, 0.5f, 0.0f};
        }
        rsp().modifyGeometryMode(~0x600u, c.cull);
        const uint32_t low = rsp().otherMode().low & ~0x20u;
        rsp().setOtherMode(rsp().otherMode().high, low | (c.depthUpdate ? 0x20u : 0u));
        pair().drawColorRect.reset();
        pair().drawDepthRect.reset();
        const size_t faces = drawData().faceIndices.size();
        rsp().drawTriangle(0, 1, 2);
        EXPECT_EQ(drawData().faceIndices.size(), faces + 3);
        EXPECT_EQ(state->drawCall.triangleCount, 1u); // the modes changed: a draw call of its own
        EXPECT_EQ(pair().drawColorRect, c.color);
        EXPECT_EQ(pair().drawDepthRect, c.depth);
    }
}

TEST_F(RspGeometry, ADepthBranchComparesTheValueWithTheScaledScreenDepth) {
    standard_view();
    load_vertices({{0, 0, 0}});
    drawData().screenPositions[rsp().vertexIndices[0]].z = 0.75f; // 768 after the scale by 1024
    auto l = list(0x10000);
    l.put(0xDF000000, 0);
    auto target = list(0x12000);
    target.put(0xDF000000, 0);
    struct Case {
        uint32_t value;
        bool taken;
    };
    for (const Case c : {Case{800u << 16, true}, Case{700u << 16, false}, Case{768u << 16, false}}) {
        SCOPED_TRACE(c.value >> 16);
        const Prism::DisplayList* cursor = reinterpret_cast<const Prism::DisplayList*>(rdram + 0x10000);
        rsp().branchZ(0x00012000, 0, c.value, cursor);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(cursor + 1), rdram + (c.taken ? 0x12000 : 0x10008));
    }
}

} // namespace rsp_geometry_test
