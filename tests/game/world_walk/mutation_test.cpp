// Seeded mutations of the cartridge data the world walk reads (a room may
// come from a mod): prefix-code tables and their streams, and world and
// model display lists. Each run must stay inside the memory it was given:
// the game heap stays whole and nothing is written past a frame list.
#include "game/gfx/cone_filter.h"
#include "game/gfx/visibility_table.h"
#include "game/modes/frame_lists.h"
#include "support/game_heap.h"
#include "support/heap_walk.h"
#include "support/mutator.h"
#include "world_fixture.h"

namespace mutation_test {

using namespace world_test;
namespace dl = game::dl;

constexpr vaddr table_at = 0x80380000, stream_at = 0x80390000;
constexpr vaddr frame_lists = 0x803A0000, frame_list_size = 0x400;
constexpr uint32_t guard = 0x5A5A5A5A;

class WorldWalkMutation : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        write_u32(game::frame_data::frame_display_lists, frame_lists);
        write_u32(game::frame_data::frame_display_lists + 4, frame_lists + frame_list_size);
    }

    // A word of the range changed, or a byte, or a word set to a value
    // that means something to the routines.
    void mutate(test::Mutator& m, vaddr from, uint32_t bytes) {
        static const uint32_t values[] = {0, 1, 0xFFFFFFFF, 0x7FFF, 0x8000, 0xDF000000, 0x01FFF0FE, 0x05FEFEFE, 32, 33};
        for (int edits = 1 + static_cast<int>(m.below(4)); edits > 0; edits--) {
            const vaddr at = from + 4 * static_cast<uint32_t>(m.below(bytes / 4));
            switch (m.below(3)) {
                case 0: write_u32(at, static_cast<uint32_t>(m.next())); break;
                case 1: write_u8(at + static_cast<uint32_t>(m.below(4)), static_cast<uint8_t>(m.next())); break;
                default: write_u32(at, values[m.below(std::size(values))]); break;
            }
        }
    }
};

TEST_F(WorldWalkMutation, PrefixCodeTablesAndStreams) {
    test::Mutator m(0x6A2B);
    for (int round = 0; round < 300; round++) {
        // Sixteen 4-bit codes, or a tree block and lengths mutated from them.
        write_u32(table_at, 0x100);
        for (uint32_t s = 0; s < 256; s++) write_u32(table_at + 4 + 8 * s, s), write_u32(table_at + 8 + 8 * s, s < 16 ? 4 : 0);
        for (uint32_t i = 0; i < 64; i++) write_u8(stream_at + i, static_cast<uint8_t>(m.next()));
        mutate(m, table_at, 4 + 256 * 8);
        mutate(m, stream_at, 64);
        tree(inner(0, 0, 4096, {leaf(-2048, -2048, 2048), leaf(-2048, 2048, 2048), leaf(2048, -2048, 2048), leaf(2048, 2048, 2048)}));
        call(game::visibility_table_build, 8u, 4u, stream_at, table_at);
        write_u16(game::collision_build::set0_leaves, 4);
        write_u16(game::collision_build::visibility_row_bytes, 8);
        for (uint32_t view = 0; view < 4; view++) {
            write_u16(game::camera_regions + 2 * view, static_cast<uint16_t>(m.below(6)));
            call(game::region_visibility_decode, view);
        }
        ASSERT_TRUE(test::heap_consistent(rdram)) << "round " << round;
    }
}

TEST_F(WorldWalkMutation, DisplayLists) {
    const std::vector<DlCommand> world = {dl::texture_image(0, 2, 32, 0x80200000), dl::set_tile(0, 2, 0, 0, 7),
                                          dl::load_block(7, 1023), dl::vertex(8, 0, 0x80210000),
                                          dl::two_triangles(0, 1, 2, 3, 4, 5), {0x17000000, 0x01234567},
                                          dl::triangle(6, 7, 0), dl::combine(1, 2), dl::load_palette(7, 16),
                                          dl::vertex(3, 16, 0x80210080), dl::triangle(16, 17, 18)};
    test::Mutator m(0x91C7);
    for (int round = 0; round < 400; round++) {
        put_list(source_at, world);
        mutate(m, source_at, 8 * static_cast<uint32_t>(world.size()));
        tree(leaf(0, -5000, 100, {0, 2, 5, 7, 40}, -10, 10));
        const vaddr out = frame_lists + frame_list_size - 8 * static_cast<uint32_t>(m.below(12));
        write_u32(frame_lists + frame_list_size, guard);
        const vaddr end = U32(call(game::world_dl_build_visible, source_at, out, matrix_at, 0u, 0u, 1u));
        EXPECT_LE(end, frame_lists + frame_list_size) << "round " << round;
        const vaddr culled = U32(call(game::dl_copy_cull_triangles, source_at, out, matrix_at, 0u, 0u,
                                      static_cast<uint32_t>(m.next())));
        EXPECT_LE(culled, frame_lists + frame_list_size) << "round " << round;
        ASSERT_EQ(read_u32(frame_lists + frame_list_size), guard) << "round " << round;
    }
}

} // namespace mutation_test
