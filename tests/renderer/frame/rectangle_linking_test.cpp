// Linking textured rectangles drawn texel for texel to the rectangles that
// continue them, so the raster programs can filter across their seams.
#include <gtest/gtest.h>

#include <cmath>

#include "prism/frame/workload.h"

namespace {

using namespace Prism;

constexpr uint32_t none = GPUTile::NoNeighbour;
constexpr int16_t unitStep = 0x400;

struct Rect {
    int32_t x, y;          // pixels
    int32_t width, height; // pixels, also the tile's texels
    uint32_t slot;         // texture slot of its tile
};

// One framebuffer pair with a rectangle projection; each rectangle added
// draws its own tile, whose GPU record starts without neighbours.
struct Grid {
    Grid() {
        workload.addFramebufferPair(0x100000, 0, 2, 320, 0);
        workload.fbPairs[0].addProjection(0, ProjectionType::Rectangle);
    }

    // Returns the tile index.
    uint32_t add(const Rect& r, void (*edit)(DrawCall&, RDPTile&, GPUTile&) = nullptr) {
        DrawData& d = workload.drawData;
        const uint32_t tile = uint32_t(d.rdpTiles.size());
        RDPTile rdp;
        rdp.uls = 8.0f;
        rdp.ult = 16.0f;
        rdp.lrs = rdp.uls + 4.0f * float(r.width - 1);
        rdp.lrt = rdp.ult + 4.0f * float(r.height - 1);
        GPUTile gpu;
        gpu.textureIndex = r.slot;
        gpu.tcScale = {1.0f, 1.0f};
        DrawCall call;
        call.triangleCount = 2;
        call.rect = {r.x * 4, r.y * 4, (r.x + r.width) * 4, (r.y + r.height) * 4};
        call.rectDsdx = unitStep;
        call.rectDtdy = unitStep;
        call.tileIndex = tile;
        call.tileCount = 1;
        if (edit) edit(call, rdp, gpu);
        d.rdpTiles.push_back(rdp);
        d.gpuTiles.push_back(gpu);
        workload.fbPairs[0].addDrawCall(call);
        return tile;
    }

    void link() { workload.linkAdjacentRectangles(0, uint32_t(workload.drawData.gpuTiles.size())); }
    const GPUTile& tile(uint32_t index) const { return workload.drawData.gpuTiles[index]; }

    Workload workload;
};

// Tiles wider than tall, so that each side of a rectangle is measured
// against its own side of the tile.
TEST(RectangleLinking, AGridOfTilesLinksRightAndDown) {
    Grid grid;
    const uint32_t topLeft = grid.add({0, 0, 32, 16, 10});
    const uint32_t topRight = grid.add({32, 0, 32, 16, 11});
    const uint32_t bottomLeft = grid.add({0, 16, 32, 16, 12});
    const uint32_t bottomRight = grid.add({32, 16, 32, 16, 13});
    grid.link();
    const struct {
        uint32_t tile, right, down;
    } expected[] = {
        {topLeft, 11, 12}, {topRight, none, 13}, {bottomLeft, 13, none}, {bottomRight, none, none},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(grid.tile(e.tile).neighbourRight, e.right) << "tile " << e.tile;
        EXPECT_EQ(grid.tile(e.tile).neighbourDown, e.down) << "tile " << e.tile;
    }
}

TEST(RectangleLinking, OnlyRectanglesDrawnTexelForTexelAreCandidates) {
    using Edit = void (*)(DrawCall&, RDPTile&, GPUTile&);
    const struct {
        const char* name;
        Edit edit;
    } rows[] = {
        {"mirrored in s", [](DrawCall& c, RDPTile&, GPUTile&) { c.rectDsdx = -unitStep; }},
        {"mirrored in t", [](DrawCall& c, RDPTile&, GPUTile&) { c.rectDtdy = -unitStep; }},
        {"half a texel per pixel", [](DrawCall& c, RDPTile&, GPUTile&) { c.rectDsdx = 0x200; }},
        {"a pixel wider than its tile", [](DrawCall& c, RDPTile& t, GPUTile&) { t.lrs -= 4.0f; }},
        {"a pixel taller than its tile", [](DrawCall& c, RDPTile& t, GPUTile&) { t.lrt -= 4.0f; }},
        {"samples a tile copy", [](DrawCall&, RDPTile&, GPUTile& g) { g.flags = GPUTile::FlagTileCopy; }},
        {"reads a whole decoded image", [](DrawCall&, RDPTile&, GPUTile& g) { g.flags = GPUTile::FlagWholeImage; }},
        {"no tiles", [](DrawCall& c, RDPTile&, GPUTile&) { c.tileCount = 0; }},
        {"another texture scale", [](DrawCall&, RDPTile&, GPUTile& g) { g.tcScale.x = 2.0f; }},
        {"a NaN texture scale", [](DrawCall&, RDPTile&, GPUTile& g) { g.tcScale.y = std::nanf(""); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The odd rectangle on either side of a good one.
        for (bool oddOnTheLeft : {true, false}) {
            Grid fresh;
            const uint32_t left = fresh.add({0, 0, 16, 16, 1}, oddOnTheLeft ? row.edit : nullptr);
            const uint32_t right = fresh.add({16, 0, 16, 16, 2}, oddOnTheLeft ? nullptr : row.edit);
            fresh.link();
            EXPECT_EQ(fresh.tile(left).neighbourRight, none);
            EXPECT_EQ(fresh.tile(right).neighbourRight, none);
        }
    }
    // Rounding of the tile size: a lower-right edge one unit short still
    // measures 16 texels.
    Grid rounded;
    const uint32_t left = rounded.add({0, 0, 16, 16, 1}, [](DrawCall&, RDPTile& t, GPUTile&) { t.lrs -= 1.0f; });
    rounded.add({16, 0, 16, 16, 2});
    rounded.link();
    EXPECT_EQ(rounded.tile(left).neighbourRight, 2u);
}

TEST(RectangleLinking, EqualTextureStateBeatsANearerCallAndTiesKeepTheFirst) {
    Grid grid;
    using Edit = void (*)(DrawCall&, RDPTile&, GPUTile&);
    const Edit otherState = [](DrawCall& c, RDPTile&, GPUTile&) { c.rdpParams.primColor.x = 0.5f; };
    const uint32_t source = grid.add({0, 0, 16, 16, 1});
    grid.add({16, 0, 16, 16, 2}, otherState); // nearest, other state
    grid.add({16, 0, 16, 16, 3});             // same state
    grid.add({16, 0, 16, 16, 4});             // same state, farther
    grid.add({0, 16, 16, 16, 5}, otherState);
    grid.add({0, 16, 16, 16, 6}, otherState); // as far in state, farther in draw order
    grid.link();
    EXPECT_EQ(grid.tile(source).neighbourRight, 3u);
    EXPECT_EQ(grid.tile(source).neighbourDown, 5u);

    // Two continuations one call away on either side: the one drawn first.
    Grid tie;
    tie.add({32, 0, 16, 16, 7});
    const uint32_t middle = tie.add({16, 0, 16, 16, 8});
    tie.add({32, 0, 16, 16, 9});
    tie.link();
    EXPECT_EQ(tie.tile(middle).neighbourRight, 7u);
}

TEST(RectangleLinking, TilesOutsideTheRangeAndOtherProjectionsAreLeftAlone) {
    Grid grid;
    const uint32_t a = grid.add({0, 0, 16, 16, 1});
    const uint32_t b = grid.add({16, 0, 16, 16, 2});
    const uint32_t c = grid.add({32, 0, 16, 16, 3});
    grid.workload.linkAdjacentRectangles(b, c + 1);
    EXPECT_EQ(grid.tile(a).neighbourRight, none) << "before the range";
    EXPECT_EQ(grid.tile(b).neighbourRight, 3u);
    grid.workload.linkAdjacentRectangles(a, b);
    EXPECT_EQ(grid.tile(a).neighbourRight, none) << "its neighbour lies outside the range";
    grid.workload.linkAdjacentRectangles(a, 1000);
    EXPECT_EQ(grid.tile(a).neighbourRight, 2u) << "a range reaching past the tile lists is cut to them";

    // A perspective projection's calls are never linked, and rectangles of
    // separate projections never meet.
    FramebufferPair& pair = grid.workload.fbPairs[0];
    pair.addProjection(1, ProjectionType::Perspective);
    const uint32_t d = grid.add({48, 0, 16, 16, 4});
    pair.addProjection(0, ProjectionType::Rectangle);
    const uint32_t e = grid.add({64, 0, 16, 16, 5});
    grid.link();
    EXPECT_EQ(grid.tile(c).neighbourRight, none);
    EXPECT_EQ(grid.tile(d).neighbourRight, none);
    EXPECT_EQ(grid.tile(e).neighbourRight, none);
}

} // namespace
