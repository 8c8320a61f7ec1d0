// The game microcode's CPU lighting and texture-coordinate generation over
// synthetic vertices, lights and switches.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "dl_fixture.h"
#include "prism/dl/lit_switches.h"
#include "prism/host_values.h"

namespace lit_lighting_test {

constexpr uint32_t vertex_address = 0x21000;

Prism::RSPLightRecord light(float rgb, Prism::float3 position = {}, float ca = 0.0f) {
    Prism::RSPLightRecord l;
    l.color = {rgb, rgb, rgb};
    l.position = position;
    l.ca = ca;
    return l;
}

class LitFixture : public test::DisplayListFixture {
protected:
    void SetUp() override {
        DisplayListFixture::SetUp();
        startColorImage();
        use_microcode(test::game_ucode);
        Prism::installLitSwitches({});
        rsp().modelMatrixStack[0] = Prism::float4x4::identity();
        rsp().projectionMatrixStack[0] = Prism::float4x4::identity();
        rsp().lightingEnabled = 1;
    }
    void TearDown() override {
        Prism::host_values::shading = 0;
        Prism::host_values::test_harness_capture_window = 0;
        Prism::installLitSwitches({});
        DisplayListFixture::TearDown();
    }
    // Writes `count` vertices of one colour (or normal) at the vertex address.
    void write_vertices(uint32_t count, uint32_t rgba, bool flagged = false) {
        for (uint32_t i = 0; i < count; i++) {
            test::write_console_vertex(rdram, vertex_address + 16 * i, 0, 0, 0, 0, 0, rgba);
            if (flagged) rdram[(vertex_address + 16 * i + 6) ^ 3] = 0x80;
        }
    }
    // A model view turning x into y and moving, and a projection scaling and
    // moving: their product, and a direction taken against the model view's
    // rows rather than through it, depend on the order.
    void turned_view() {
        rsp().modelMatrixStack[0] = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}};
        rsp().projectionMatrixStack[0] = {{{2, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 1, 0}, {-4, 6, 0, 1}}};
    }
    // turned_view, the vertex at (3, -5, 7) of slot 4 with the normal (1, -1, 0)
    // in the table, and light offsets and scales that put it at L = (10, 39, 5):
    // P = (3, -5, 7, 1) x model view x projection = (26, 17.5, 37), then
    // ((26 - 6) x 0.5, (17.5 + 2) x 2, (37 - 17) x 0.25). Light 0 is a point
    // light at L - (0, 48, -64) of intensity 0.78125 whose direction (0, 0.6, 0.8)
    // is (0.6, 0, 0.8) in model space; light 1 the main light along x,
    // (0, -1, 0) in model space; light 2 the ambient one.
    void placed_lights(uint32_t rgba) {
        turned_view();
        rsp().lightPositionParams[8] = -6;
        rsp().lightPositionParams[9] = 2;
        rsp().lightPositionParams[10] = -17;
        rsp().lightPositionParams[12] = 0.5f;
        rsp().lightPositionParams[13] = 2;
        rsp().lightPositionParams[14] = 0.25f;
        rsp().lightRecordCount = 2;
        rsp().lightRecords = {};
        rsp().lightRecords[0] = light(0.5f, {10, -9, 69}, 0.78125f);
        rsp().lightRecords[0].direction = {0, 0.6f, 0.8f};
        rsp().lightRecords[1] = light(0.25f);
        rsp().lightRecords[1].direction = {1, 0, 0};
        rsp().lightRecords[2] = light(0.125f);
        rsp().normalTableAddress = 0x23000;
        rdram[(0x23000 + 2 * 4) ^ 3] = 127;
        rdram[(0x23000 + 2 * 4 + 1) ^ 3] = uint8_t(-127);
        test::write_console_vertex(rdram, vertex_address, 3, -5, 7, 0, 0, rgba);
    }
    uint8_t red(uint32_t slot) { return rsp().vertices[slot][12]; }
    int16_t s_of(uint32_t slot) { return int16_t(rsp().vertices[slot][8] << 8 | rsp().vertices[slot][9]); }
    int16_t t_of(uint32_t slot) { return int16_t(rsp().vertices[slot][10] << 8 | rsp().vertices[slot][11]); }
};

using LitLighting = LitFixture;
using TexGen = LitFixture;

TEST_F(LitLighting, PerVertexColoursScaleByTheLightsAndNeverGrow) {
    struct Case {
        const char* name;
        uint32_t count; // light-record count
        std::vector<Prism::RSPLightRecord> lights;
        Prism::LitSwitches switches;
        bool flagged;
        uint8_t expected; // from 200
    };
    Prism::LitSwitches basic;
    basic.basicDir = true;
    Prism::LitSwitches noDistance;
    noDistance.distScale = 0.0f;
    Prism::LitSwitches off;
    off.lightOff = true;
    const Case cases[] = {
        {"the ambient light alone", 0, {light(0.5f)}, {}, false, 100},
        {"a flagged vertex keeps its colour", 0, {light(0.5f)}, {}, true, 200},
        {"lighting off", 0, {light(0.5f)}, off, false, 200},
        {"main light without advanced lighting adds nothing", 1, {light(0.25f), light(0.5f)}, {}, false, 100},
        {"capped at the loaded colour", 1, {light(0.8f), light(0.8f)}, basic, false, 200},
        {"a point light at distance 0 adds all of it", 2, {light(0.5f), light(0.0f), light(0.25f)}, {}, false, 150},
        {"a far point light of no intensity adds nothing", 2,
         {light(0.5f, {1000, 0, 0}), light(0.0f), light(0.25f)}, {}, false, 50},
        {"a distance scale of 0 brings far lights close", 2,
         {light(0.5f, {1000, 0, 0}), light(0.0f), light(0.25f)}, noDistance, false, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prism::installLitSwitches(c.switches);
        rsp().lightRecords = {};
        for (size_t k = 0; k < c.lights.size(); k++) rsp().lightRecords[k] = c.lights[k];
        rsp().lightRecordCount = c.count;
        write_vertices(2, 0xC8C8C8FF, c.flagged);
        rsp().setVertexLit(vertex_address, 2, 4);
        EXPECT_EQ(red(4), c.expected);
        EXPECT_EQ(red(5), c.expected);
        EXPECT_EQ(rsp().vertices[4][15], 0xFF); // alpha stays as loaded
    }
}

TEST_F(LitLighting, AdvancedLightingWeighsLightsByTheTableNormal) {
    // Light 0 a point light at the vertex, light n - 1 the main light, both
    // facing +z; the normal's x and y from the table, its z from byte 7.
    auto facing = [](float rgb, Prism::float3 direction = {0, 0, 1}) {
        Prism::RSPLightRecord l = light(rgb);
        l.direction = direction;
        return l;
    };
    struct Case {
        const char* name;
        uint32_t count;
        std::vector<Prism::RSPLightRecord> lights;
        uint32_t geometry;
        int8_t nx, ny, nz;
        uint8_t expected; // from 200
    };
    const Case cases[] = {
        {"the main light along the normal", 1, {facing(0.5f), light(0.25f)}, 0, 0, 0, 127, 150},
        {"the main light behind", 1, {facing(0.5f), light(0.25f)}, 0, 0, 0, -127, 50},
        {"the main light across", 1, {facing(0.5f), light(0.25f)}, 0, 127, 0, 0, 50},
        {"half along from the table", 1, {facing(0.5f), light(0.25f)}, 0, 0, 0, 64, 100},
        {"the table's y", 1, {facing(0.5f, {0, 1, 0}), light(0.25f)}, 0, 0, 127, 0, 150},
        {"the table's x", 1, {facing(0.5f, {1, 0, 0}), light(0.25f)}, 0, 127, 0, 0, 150},
        {"a point light weighed by its direction", 2, {facing(0.5f), facing(0.0f), light(0.25f)}, 0x00400000, 0, 0, 127,
         150},
        {"a point light across", 2, {facing(0.5f), facing(0.0f), light(0.25f)}, 0x00400000, 127, 0, 0, 50},
        {"without the point bit, distance alone", 2, {facing(0.5f), facing(0.0f), light(0.25f)}, 0, 127, 0, 0, 150},
    };
    rsp().advancedLighting = 1;
    rsp().normalTableAddress = 0x23000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rsp().lightRecords = {};
        for (size_t k = 0; k < c.lights.size(); k++) rsp().lightRecords[k] = c.lights[k];
        rsp().lightRecordCount = c.count;
        rsp().modifyGeometryMode(~0x00400000u, c.geometry);
        write_vertices(1, 0xC8C8C8FF);
        rdram[(vertex_address + 7) ^ 3] = uint8_t(c.nz);
        rdram[(0x23000 + 2 * 4) ^ 3] = uint8_t(c.nx);
        rdram[(0x23000 + 2 * 4 + 1) ^ 3] = uint8_t(c.ny);
        rsp().setVertexLit(vertex_address, 1, 4);
        EXPECT_EQ(red(4), c.expected);
    }
}

TEST_F(LitLighting, SmoothShadingWritesPixelLightsAndOneLightSetPerState) {
    Prism::host_values::shading = 1;
    rsp().lightRecordCount = 2;
    rsp().lightRecords[0] = light(0.5f, {10, 20, 30}, 2.0f);
    rsp().lightRecords[2] = light(0.25f);
    test::write_console_vertex(rdram, vertex_address, 0, 0, 0, 0, 0, 0xC8C8C8FF);
    test::write_console_vertex(rdram, vertex_address + 16, 0, 0, 0, 0, 0, 0xC8C8C8FF);
    rdram[(vertex_address + 16 + 6) ^ 3] = 0x80; // the second vertex is flagged

    const size_t setsBefore = drawData().pixelLightSets.size();
    rsp().setVertexLit(vertex_address, 2, 0);
    rsp().setVertexLit(vertex_address, 2, 0);
    ASSERT_EQ(drawData().pixelLightSets.size(), setsBefore + 1);
    const Prism::FLNOPixelLightSet& set = drawData().pixelLightSets.back();
    EXPECT_EQ(set.count, 1u);
    EXPECT_EQ(set.lights[0].posCa, (Prism::float4{10, 20, 30, 2.0f}));

    const auto& bases = drawData().lightBases;
    const auto& positions = drawData().lightPositions;
    ASSERT_EQ(bases.size(), 4u);
    EXPECT_EQ(bases[0], (Prism::float4{0.25f, 0.25f, 0.25f, 12345.0f}));
    EXPECT_EQ(positions[0].w, float(drawData().pixelLightSets.size() - 1));
    EXPECT_EQ(bases[1], Prism::float4{}); // flagged: the zero data of the load
    EXPECT_EQ(red(0), 200);              // colours are left to the GPU
}

// |L - light 0|^2 = 6400, so a = 2 x 6400 x 2^2 / 65536 = 0.78125 with a
// distance scale of 2, and f = min(0.5 x 0.78125 / a, 1) = 0.5 with a point
// scale of 0.5: every factor of the two steps shows in the colour.
TEST_F(LitLighting, PointLightsMeetTheVertexWhereTheMatricesAndOffsetsPutIt) {
    Prism::LitSwitches scaled;
    scaled.distScale = 2.0f;
    scaled.pointScale = 0.5f;
    Prism::installLitSwitches(scaled);
    struct Case {
        const char* name;
        uint8_t advanced;
        uint32_t geometry;
        uint8_t loaded, expected;
    };
    const Case cases[] = {
        // 0.125 + 0.5 x 0.5; the main light adds nothing without advanced lighting.
        {"by distance alone", 0, 0, 200, 75},
        // 0.125 + 0.25 x 1 (main) + 0.5 x 0.5 x 0.6 (point, by its direction): 0.525.
        {"weighed by the model-space directions", 1, 0x00400000, 100, 52},
        // 0.125 + 0.25 + 0.5 x 0.5: without the point bit no direction factor.
        {"advanced without the point bit", 1, 0, 100, 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placed_lights(c.loaded * 0x01010100u | 0xFF);
        rsp().advancedLighting = c.advanced;
        rsp().modifyGeometryMode(~0x00400000u, c.geometry);
        rsp().setVertexLit(vertex_address, 1, 4);
        EXPECT_EQ(red(4), c.expected);
    }
}

TEST_F(LitLighting, SmoothShadingRecordsTheModelSpaceLightsAndTheLightingPosition) {
    Prism::host_values::shading = 1;
    placed_lights(0x646464FF);
    rsp().advancedLighting = 1;
    rsp().setGeometryMode(0x00400000);
    rsp().setVertexLit(vertex_address, 1, 4);
    const Prism::FLNOPixelLightSet& set = drawData().pixelLightSets.back();
    ASSERT_EQ(set.count, 1u); // light 0 only: n - 2 down to 0
    const Prism::FLNOPixelLight& l = set.lights[0];
    EXPECT_EQ(l.posCa, (Prism::float4{10, -9, 69, 0.78125f}));
    EXPECT_EQ(l.col, (Prism::float4{0.5f, 0.5f, 0.5f, 0.0f}));
    EXPECT_NEAR(l.dir.x, 0.6f, 1e-6f);
    EXPECT_NEAR(l.dir.y, 0.0f, 1e-6f);
    EXPECT_NEAR(l.dir.z, 0.8f, 1e-6f);
    EXPECT_EQ(l.dir.w, 1.0f); // advanced lighting and the point bit
    const float index = float(drawData().pixelLightSets.size() - 1);
    EXPECT_EQ(drawData().lightPositions.back(), (Prism::float4{10, 39, 5, index}));
    EXPECT_EQ(drawData().lightBases.back(), (Prism::float4{0.375f, 0.375f, 0.375f, 12345.0f})); // ambient + main
    EXPECT_EQ(drawData().lightNormals.back(), (Prism::float4{1, -1, 0, 0}));
    EXPECT_EQ(red(4), 100);
}

TEST_F(LitLighting, SwitchesReadFromTheEnvironment) {
    struct Case {
        const char* distScale;
        float expected;
    };
    for (const Case c : {Case{nullptr, 1.0f}, Case{"2.5", 2.5f}, Case{"far", 0.0f}}) {
        SCOPED_TRACE(c.distScale == nullptr ? "unset" : c.distScale);
        static const char* value;
        value = c.distScale;
        const Prism::LitSwitches s = Prism::readLitSwitches([](const char* name) -> const char* {
            if (std::string(name) == "PRISM_FLNO_DIST_SCALE") return value;
            if (std::string(name) == "PRISM_FLNO_LIGHT_OFF") return ""; // set, though empty
            return nullptr;
        });
        EXPECT_EQ(s.distScale, c.expected);
        EXPECT_EQ(s.pointScale, 1.0f);
        EXPECT_TRUE(s.lightOff);
        EXPECT_FALSE(s.noTexGen);
        EXPECT_TRUE(s.vertexLightLogPath.empty());
    }
}

TEST_F(LitLighting, VertexLightLogWritesDistinctLoadsOnlyWhileTheHarnessCaptures) {
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "vertex_lights.txt";
    Prism::LitSwitches s;
    s.vertexLightLogPath = path.string();
    Prism::installLitSwitches(s);
    rsp().lightRecordCount = 1;
    rsp().lightRecords[0] = light(0.5f);
    write_vertices(2, 0xC8C8C8FF);

    rsp().setVertexLit(vertex_address, 1, 0); // not capturing
    Prism::host_values::test_harness_capture_window = 1;
    rsp().setVertexLit(vertex_address, 1, 0);
    rsp().setVertexLit(vertex_address, 1, 0);      // the same load again
    rsp().setVertexLit(vertex_address + 16, 1, 0); // another address
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 9), "00021000 ");
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), " 1 0");
    EXPECT_EQ(lines[1].substr(0, 9), "00021010 ");
}

TEST_F(LitLighting, LightLinePrintsOncePerLightState) {
    Prism::LitSwitches s;
    s.lightLog = true;
    Prism::installLitSwitches(s);
    rsp().lightRecordCount = 1;
    write_vertices(1, 0xC8C8C8FF);
    testing::internal::CaptureStdout();
    rsp().setVertexLit(vertex_address, 1, 0);
    rsp().setVertexLit(vertex_address, 1, 0);
    rsp().lightRecords[0] = light(0.5f);
    rsp().setVertexLit(vertex_address, 1, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
    EXPECT_EQ(out.rfind("[lights] adv=0 point=0 count=1 mod off 0 0 0 scale 0.000 0.000 0.000 vp00 1.000", 0), 0u);
    EXPECT_NE(out.find(" | 0: rgb 0.50 0.50 0.50 dir"), std::string::npos);
}

TEST_F(TexGen, CoordinatesFollowTheNormalAgainstTheLookAt) {
    struct Case {
        const char* name;
        uint32_t normal; // as the vertex's colour bytes
        Prism::float3 lookAtX;
        bool linear;
        int16_t s, t;
    };
    const Case cases[] = {
        {"along the x look-at: capped", 0x7F000000, {1, 0, 0}, false, 32767, 16384},
        {"perpendicular to both", 0x00007F00, {1, 0, 0}, false, 16384, 16384},
        {"perpendicular to both, linear", 0x00007F00, {1, 0, 0}, true, 16384, 16384},
        {"along the x look-at, linear", 0x7F000000, {1, 0, 0}, true, 0, 16384},
        {"a zero look-at", 0x7F000000, {0, 0, 0}, false, 16384, 16384},
    };
    rsp().texGenEnabled = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rsp().texGenLinear = c.linear ? 1 : 0;
        rsp().lookAt = {c.lookAtX, {0, 1, 0}};
        write_vertices(1, c.normal | 0xFF);
        rsp().setVertexLit(vertex_address, 1, 3);
        EXPECT_EQ(s_of(3), c.s);
        EXPECT_EQ(t_of(3), c.t);
    }

    Prism::LitSwitches off;
    off.noTexGen = true;
    Prism::installLitSwitches(off);
    write_vertices(1, 0x7F0000FF);
    rsp().setVertexLit(vertex_address, 1, 3);
    EXPECT_EQ(s_of(3), 0); // the loaded coordinate
}

// The look-at x (0, 1, 0) against the turned model view's rows is (1, 0, 0)
// and the look-at y (1, 0, 0) is (0, -1, 0): the normal (1, 1, 0) gives u = 1
// and v = -1 (through the model view instead: u = -1, v = 1).
TEST_F(TexGen, LookAtVectorsAreTakenIntoModelSpaceAgainstTheModelViewRows) {
    turned_view();
    rsp().texGenEnabled = 1;
    rsp().lookAt = {{0, 1, 0}, {1, 0, 0}};
    write_vertices(1, 0x7F7F00FF);
    rsp().setVertexLit(vertex_address, 1, 3);
    EXPECT_EQ(s_of(3), 32767); // 1024 texels, capped
    EXPECT_EQ(t_of(3), 0);
}

TEST_F(TexGen, ProgressLineCountsVerticesUntilTwoThousand) {
    Prism::LitSwitches s;
    s.texGenLog = true;
    Prism::installLitSwitches(s);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 10; i++) rsp().computeTexGen(0, 210);
    rsp().computeTexGen(0, 210);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[texgen] 2100 vertices\n");
}

} // namespace lit_lighting_test
