/*
 * Checks how the sky of a level is built for each sky kind: a table of gradient rows, an image
 * loaded from the cartridge, a star field, or nothing. The run helper writes room, kind and last
 * view into memory and calls the routine, which leaves its results behind the pointers sky_data,
 * view_buffers and sky_matrices. Tests follow those pointers after each run, since a later run
 * replaces or clears them.
 */
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "framework_fixture.h"
#include "game/framework/asset_tree.h"
#include "game/framework/level_sky.h"
#include "game/framework/room_change.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/kernel/heap.h"
#include "support/hook_recorder.h"
#include "support/level_builder.h"

namespace level_sky_test {

using namespace framework_test;
using namespace game::level_sky;

class LevelSky : public FrameworkFixture {
protected:
    void SetUp() override {
        // The base set-up goes first, so that the fake and the header bytes are laid over the
        // state it prepares. The three colour bytes differ, so swapped channels would be noticed.
        FrameworkFixture::SetUp();
        neighbours.fake(game::fn::star_field_generate);
        write_u8(header_block + 5, 0x10);
        write_u8(header_block + 6, 0x20);
        write_u8(header_block + 7, 0x30);
    }

    void run(int32_t room, uint8_t kind, uint32_t last_view = 0) {
        write_u32(game::current_room, static_cast<uint32_t>(room));
        // The kind has to be written before every call, because the routine may itself change this
        // header byte, as the arena case shows.
        write_u8(header_block + 8, kind);
        write_u32(game::last_view_index, last_view);
        call(game::func_15000AD0, 0u);
    }

    // A row is 16 bytes, four words of one colour each, and 256 rows make up the 0x1000-byte
    // gradient block. The pointer is read afresh each time, so the helper follows the latest run;
    // it is meaningful only after a kind that sets sky_data.
    uint32_t row(uint32_t k, uint32_t word = 0) { return read_u32(read_u32(sky_data) + 16 * k + 4 * word); }
};

// Red sits in the top byte and the lowest byte stays zero: colour(3, 28, 54) is 0x031C3600.
constexpr uint32_t colour(uint32_t r, uint32_t g, uint32_t b) {
    return (r << 24) | (g << 16) | (b << 8);
}

TEST_F(LevelSky, GradientBandsOfTheRoom) {
    run(36, gradient);
    EXPECT_EQ(row(0), colour(0, 0, 0));
    EXPECT_EQ(row(122), colour(0, 0, 30));
    EXPECT_EQ(row(123), colour(0, 0, 31));
    EXPECT_EQ(row(162, 3), colour(3, 28, 54));
    for (uint32_t k = 183; k < 256; k++) {
        // ASSERT ends the test at the first wrong word instead of reporting up to 292 of them, 73
        // rows of four.
        for (uint32_t w = 0; w < 4; w++) ASSERT_EQ(row(k, w), 0x21243100u) << k;
    }
    EXPECT_EQ(read_u8(background), 0x10u);
    EXPECT_EQ(read_u8(background + 2), 0x30u);

    struct Case {
        int32_t room;
        uint32_t first_row, last_row;
    };
    // Rooms 5, 49 and the negative -3 expect the same end colours, so an index below zero must
    // still lead to a valid set of bands.
    for (const Case c : {Case{0, colour(0, 0, 191), colour(0, 199, 0)}, Case{45, colour(0, 0, 191), colour(0, 199, 0)},
                         Case{43, colour(0, 0, 0), colour(10, 34, 255)}, Case{5, colour(0, 103, 56), colour(0, 0, 0)},
                         Case{49, colour(0, 103, 56), colour(0, 0, 0)}, Case{-3, colour(0, 103, 56), colour(0, 0, 0)}}) {
        run(c.room, gradient);
        EXPECT_EQ(row(0), c.first_row) << c.room;
        EXPECT_EQ(row(255), c.last_row) << c.room;
    }
    // Where a channel falls its quotient is truncated toward zero: in band 2
    // of the last row's colours, row 36 has green 213 + (-151 x 1) / 64 = 211
    // and blue 46 + (-28 x 1) / 64 = 46 (a shift would give 210 and 45).
    run(5, gradient);
    EXPECT_EQ(row(36), colour(200, 211, 46));
    // One step of 35 adds 200 / 35 = 5 to red and 110 / 35 = 3 to green, while blue gets -10 / 35
    // = 0 and stays at 56.
    EXPECT_EQ(row(1), colour(5, 106, 56));  // (0, 103, 56) towards (200, 213, 46) over 35 rows
}

// The words each kind hands the heap: the gradient's blocks in mode 1, the
// image sky's in mode 2, both of level lifetime with the fatal policy; the
// matrix space is 128 bytes per view.
TEST_F(LevelSky, HeapRequestsOfEachKind) {
    // With the loader faked, no image has to exist on the cartridge; only the sizes requested
    // matter here.
    neighbours.fake(game::fn::asset_load_into);
    std::vector<std::array<uint32_t, 4>> requests;
    neighbours.fake(game::fn::heap_alloc, [&](uint8_t* r, recomp_context* c) {
        requests.push_back({U32(c->r4), U32(c->r5), U32(c->r6), U32(c->r7)});
        game::heap_alloc(r, c);
    });
    struct Case {
        uint8_t kind;
        uint32_t last_view;
        std::vector<std::array<uint32_t, 4>> requests;
    };
    // For three views the gradient asks for 0x1000 bytes of rows, 3 x 0x80 = 0x180 of matrices and
    // one 0x80 block per view. The image size is not proportional to the views: 14336 bytes each
    // for two, 9728 for one.
    const Case cases[] = {
        {gradient, 2, {{0x1000, 1, 1, 0}, {0x180, 1, 1, 0}, {0x80, 1, 1, 0}, {0x80, 1, 1, 0}, {0x80, 1, 1, 0}}},
        {image, 1, {{14336, 1, 2, 0}, {14336, 1, 2, 0}, {0x100, 1, 2, 0}}},  // the host's hook slot empty
        {image, 0, {{9728, 1, 2, 0}, {0x80, 1, 2, 0}}},
    };
    for (const Case& c : cases) {
        requests.clear();
        run(12, c.kind, c.last_view);
        EXPECT_EQ(requests, c.requests) << int{c.kind} << " " << c.last_view;
    }
}

TEST_F(LevelSky, GradientQuadPerView) {
    run(12, gradient, 1);
    for (uint32_t v = 0; v < 2; v++) {
        const vaddr p = read_u32(view_buffers + 8 * v);
        EXPECT_EQ(read_u32(view_buffers + 8 * v + 4), p + 0x40);
        // Each view's block holds two copies of the quad, 0x40 bytes apart, and both must be
        // filled in. The cast to int16_t is needed because -1750 reads back as 63786 unsigned.
        for (const vaddr half : {p, p + 0x40}) {
            EXPECT_EQ(static_cast<int16_t>(read_u16(half)), -1750);
            EXPECT_EQ(static_cast<int16_t>(read_u16(half + 16 * 2 + 2)), -1750);
            EXPECT_EQ(static_cast<int16_t>(read_u16(half + 4)), -1000);
            EXPECT_EQ(read_u16(half + 8), 0x2000u);
        }
    }
    EXPECT_NE(read_u32(sky_matrices), 0u);
}

TEST_F(LevelSky, ImageSkyBuffersAreQuadrupledByTheHost) {
    test::LevelBuilder level;
    level.set(test::level_path::sky_image(6), test::Bytes(32, 0x66));
    level.put(cartridge);
    // This byte selects the image and has to match the number under which the builder stored it.
    write_u8(header_block + 9, 6);
    // The hook changes registers in mid-routine: r17 carries the block size and r3 the distance to
    // the second half, so 14336 and 7168 become 57344 and 28672.
    test::HookRecorder quadruple(game::hooks::quadruple_buffer_sizes, [](uint8_t*, recomp_context* c) {
        c->r17 = game::reg_of(4 * U32(c->r17));
        c->r3 = game::reg_of(4 * U32(c->r3));
    });
    // The marker is planted before the run because the routine and the hook both use r17; finding
    // it again afterwards proves that the caller's value was restored.
    ctx.r17 = 0x1234;
    run(60, image, 1);
    ASSERT_EQ(quadruple.count(), 1u);
    EXPECT_EQ(U32(quadruple.calls()[0].r17), 14336u);
    EXPECT_EQ(U32(quadruple.calls()[0].r3), 7168u);
    for (uint32_t v = 0; v < 2; v++) {
        const vaddr p = read_u32(view_buffers + 8 * v);
        EXPECT_GE(read_u32(p - 4) & 0xFFFFFF, 57344u);
        EXPECT_EQ(read_u32(view_buffers + 8 * v + 4), p + 28672);
    }
    EXPECT_EQ(read_u32(read_u32(sky_data)), 0x66666666u);
    EXPECT_EQ(read_u8(hidden_rows), 1u);
    EXPECT_EQ(ctx.r17, 0x1234u);  // a callee-saved register

    run(12, image, 2);
    // The recorder still holds the first run's call, so this run's is at index 1.
    EXPECT_EQ(U32(quadruple.calls()[1].r17), 9728u);
    EXPECT_EQ(read_u8(hidden_rows), 0u);
}

TEST_F(LevelSky, ArenasNeverUseTheImageSky) {
    write_u8(game::room_state::mp_room_flag, 1);
    run(36, image);
    EXPECT_EQ(read_u8(header_block + 8), gradient);
    // Black is the first gradient row of room 36, which shows that the rows were really built and
    // not just the kind byte rewritten.
    EXPECT_EQ(row(0), colour(0, 0, 0));
}

TEST_F(LevelSky, OtherKindsLeaveNoPointersOfTheLastLevel) {
    // Four views fill all eight buffer words, two per view, so the run with kind 0 has something
    // to clear in each.
    run(12, gradient, 3);
    write_u8(progress_block + 0x14, 0x03);
    run(12, 0, 3);
    EXPECT_EQ(read_u32(sky_data), 0u);
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(read_u32(view_buffers + 4 * i), 0u);
    EXPECT_EQ(read_u32(sky_matrices), 0u);
    // Bit 0 of the progress byte alone.
    for (const auto [byte, swap] : {std::pair<uint8_t, uint8_t>{0x03, 1}, {0x02, 0}, {0xFE, 0}, {0x01, 1}}) {
        write_u8(progress_block + 0x14, byte);
        run(12, 0, 3);
        EXPECT_EQ(read_u8(tile_swap), swap) << int{byte};
    }
    run(12, stars);
    // The log is not cleared in this test, so a count of one also shows that the earlier gradient
    // and kind 0 runs generated no stars.
    EXPECT_EQ(neighbours.count(game::fn::star_field_generate), 1u);
}

} // namespace level_sky_test
