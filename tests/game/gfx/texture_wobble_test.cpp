/*
 * Plants small display lists and vertices in emulated memory, then checks how the vertices drawn
 * under one texture are found and how their texture coordinates are moved. The counting test calls
 * the counter directly and reads two results: the returned count and the first vertex's address,
 * stored through a pointer. The record test goes through setup, which notes each block's run of
 * vertices, and then update, which shifts those coordinates. Updates depend on the phase left by
 * earlier ones, so the steps of that test must stay in order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/frame.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/texture_wobble.h"
#include "game/gfx/world_pass.h"
#include "game/hud/trig.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"

namespace {

using game::vaddr;
namespace tw = game::texture_wobble;

constexpr vaddr list0 = 0x80200000, list1 = 0x80201000, vertices0 = 0x80210000, vertices1 = 0x80220000,
                first_word = 0x80230000;
constexpr uint32_t asset = 40, other_asset = 41;
constexpr uint32_t key = 0x80250000, other_key = 0x80260000;

struct Cmd {
    uint32_t w0, w1;
};

class TextureWobble : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        neighbours.fake(game::fn::asset_load_inflate);
        // The argument arrives in f12 and the result goes back in f0, so the expected offsets rest
        // on the host's sine and cosine.
        neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
        neighbours.fake(game::fn::cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::cos(c->f12.fl); });
        // Display lists name a texture by its key, while callers pass an asset number; this table
        // of 4-byte entries links the two.
        write_u32(game::assets::texture_slot_keys + 4 * asset, key);
        write_u32(game::assets::texture_slot_keys + 4 * other_asset, other_key);
        write_u32(game::world_pass_state::room_geometry_lists, list0);
        write_u32(game::world_pass_state::room_geometry_lists + 4, list1);
        write_u32(game::room_geometry_vertices, vertices0);
        write_u32(game::room_geometry_vertices + 4, vertices1);
        write_u32(game::wobble_block1_texture, asset);
        write_f32(game::wobble_phase_to_angle, static_cast<float>(M_PI / 32768.0));
    }

    // Nothing is cleared past the last command, so a shorter list leaves the tail of a longer one
    // behind it. Each list therefore needs its own 0xDF000000 end command.
    void plant(vaddr at, const std::vector<Cmd>& cmds) {
        for (const Cmd& c : cmds) {
            write_u32(at, c.w0);
            write_u32(at + 4, c.w1);
            at += 8;
        }
    }
};

TEST_F(TextureWobble, CountsTheVertexRunUnderTheTexture) {
    struct Row {
        const char* what;
        std::vector<Cmd> list;
        uint32_t skip, count;
        vaddr first;
    };
    // Triangle bytes hold twice the vertex slot, and a vertex takes 16 bytes. In the second row
    // 0x0506080C uses slots 3, 4 and 6, so the run covers slots 3 to 6: count 4, first address
    // vertices0 + 3 x 16 = vertices0 + 48. In the first row the triangle after other_key reaches
    // slot 6 but must not lengthen the run of 5.
    const Row rows[] = {
        {"vertex load first",
         {{0xFD100000, key}, {0x01004008, vertices0 + 32}, {0x05000408, 0}, {0xFD100000, other_key}, {0x05000A0C, 0}, {0xDF000000, 0}},
         0, 5, vertices0 + 32},
        {"triangle first: the run starts at its smallest slot",
         {{0x01004008, vertices0}, {0x05020406, 0}, {0xFD100000, key}, {0x0506080C, 0}, {0xDF000000, 0}},
         0, 4, vertices0 + 48},
        {"two triangles, run to the list's end",
         {{0xFD100000, key}, {0x01004008, vertices0}, {0x06000204, 0x00020A06}, {0xDF000000, 0}},
         0, 6, vertices0},
        {"four triangles: the slot split over both words",
         {{0xFD100000, key}, {0x01004008, vertices0}, {0x14810000, 0xC0000000}, {0xDF000000, 0}},
         0, 12, vertices0},
        {"the second use of the texture",
         {{0xFD100000, key}, {0x01004008, vertices0}, {0x05000204, 0}, {0xFD100000, key}, {0x01004008, vertices0 + 160},
          {0x05000204, 0}, {0xDF000000, 0}},
         1, 3, vertices0 + 160},
        {"texture not used", {{0xFD100000, other_key}, {0x01004008, vertices0}, {0xDF000000, 0}}, 0, 0, 0},
        {"the end before any vertex", {{0xFD100000, key}, {0xDF000000, 0}}, 0, 0, 0},
        {"a triangle with no vertex load before it", {{0xFD100000, key}, {0x05000204, 0}, {0xDF000000, 0}}, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        plant(list0, r.list);
        // A nonzero filler shows that the rows expecting address 0 have it written by the call,
        // not left over from the row before.
        write_u32(first_word, 0x1234);
        EXPECT_EQ(call(game::dl_count_texture_vertices, list0, asset, first_word, r.skip), r.count);
        EXPECT_EQ(read_u32(first_word), r.first);
    }
}

TEST_F(TextureWobble, OneRecordPerRoomMovesItsSavedCoordinates) {
    // Block 0 does not use the texture; block 1's vertices 2 and 3 do.
    plant(list0, {{0xFD100000, other_key}, {0x01004008, vertices0}, {0x05000204, 0}, {0xDF000000, 0}});
    plant(list1, {{0xFD100000, key}, {0x01004008, vertices1 + 32}, {0x05000002, 0}, {0xDF000000, 0}});
    // s rises while t falls, so swapped coordinates or a lost sign would show in the checks below.
    for (uint32_t j = 0; j < 4; j++) {
        write_u16(vertices1 + 16 * j + 8, static_cast<uint16_t>(10 * j));
        write_u16(vertices1 + 16 * j + 10, static_cast<uint16_t>(-10 * static_cast<int32_t>(j)));
    }
    const vaddr rec = U32(call(game::texture_wobble_setup, asset, 0u, 0x2000u, 117u));
    ASSERT_NE(rec, 0u);
    EXPECT_EQ(read_u32(rec + tw::saved), 0u) << "block 0 keeps no array";
    // The load starts 32 bytes into the block, which is vertex 2, and its triangle uses slots 0
    // and 1: first 2, count 2.
    EXPECT_EQ(read_u8(rec + tw::counts + 1), 2);
    EXPECT_EQ(read_u8(rec + tw::firsts + 1), 2);
    // The step and amplitude of 1 differ from the first call's, so a refused call that still
    // changed the record would upset the phase and offsets checked later.
    EXPECT_EQ(call(game::texture_wobble_setup, asset, 0u, 1u, 1u), 0) << "one record per room";

    write_u32(0x800BE9E4, 0);
    call(game::texture_wobble_update);
    EXPECT_EQ(static_cast<int16_t>(read_u16(vertices1 + 32 + 8)), 20) << "phase 0: ds 0";
    EXPECT_EQ(static_cast<int16_t>(read_u16(vertices1 + 32 + 10)), -20 + 117) << "dt the amplitude";
    EXPECT_EQ(static_cast<int16_t>(read_u16(vertices1 + 8 + 16)), 10) << "outside the run";
    // Three ticks: 3/8 of a turn, where 117 x 0.7071 = 82.73 and the
    // offsets truncate toward zero, +82 and -82.
    write_u32(0x800BE9E4, 3);
    // Offsets are added to the saved coordinates, not to the last result: t becomes -30 - 82 =
    // -112, where building on the previous update's +117 would give 5.
    call(game::texture_wobble_update);
    EXPECT_EQ(read_u16(rec + tw::phase), 0x6000);
    EXPECT_EQ(static_cast<int16_t>(read_u16(vertices1 + 48 + 8)), 30 + 82);
    EXPECT_EQ(static_cast<int16_t>(read_u16(vertices1 + 48 + 10)), -30 - 82);
    write_u8(rec + tw::paused, 1);
    // The tick word still holds 3, so without the pause the phase would move on by 3 x 0x2000 to
    // 0xC000.
    call(game::texture_wobble_update);
    EXPECT_EQ(read_u16(rec + tw::phase), 0x6000);
}

} // namespace
