// The world list's compaction: golden outputs for lists of held state and
// triangle commands with chosen triangles visible.
#include "game/gfx/world_walk.h"
#include "game/modes/frame_lists.h"
#include "world_fixture.h"

namespace compaction_test {

using namespace world_test;
namespace dl = game::dl;

// V1 and V2 load the same three slots and differ only in address, 0x30 bytes apart, so an expected
// list shows which of the two loads was written.
const DlCommand V1 = dl::vertex(3, 0, 0x80100000), V2 = dl::vertex(3, 0, 0x80100030), T = dl::triangle(0, 1, 2);
const DlCommand TWO = dl::two_triangles(0, 1, 2, 0, 2, 1), FOUR = {0x17000000, 0x01234567};
const DlCommand C = dl::combine(0x123456, 0x789ABCDE), OM = dl::other_mode(0x082C0F, 0x0F0A3238), TX = {0xD7000002, 0xFFFFFFFF};
const DlCommand ST0 = dl::set_tile(0, 2, 8, 0, 0), TS0 = dl::tile_size(0, 0, 0, 124, 124), ST7 = dl::set_tile(0, 2, 0, 0, 7);
const DlCommand LB = dl::load_block(7, 2047), TI = dl::texture_image(0, 2, 32, 0x80200000);
const DlCommand PI = dl::texture_image(0, 2, 1, 0x80210000), LP = dl::load_palette(7, 16);
const DlCommand D9 = dl::geometry_mode(0xFFFFFF, 0x200), DE = dl::call_display_list(0x80250000);
const DlCommand E7 = dl::pipe_sync(), E6 = dl::load_sync();

class Compaction : public WorldFixture {
protected:
    // Compacts the list with these triangles seen.
    std::vector<DlCommand> compact(const std::vector<DlCommand>& source, const std::vector<uint32_t>& visible) {
        // A single leaf ahead of the viewer holds exactly the triangle numbers the case wants
        // seen. With an empty list the walk still runs but marks no triangle.
        tree(leaf(0, -5000, 100, visible, -10, 10));
        return walk(1, source);
    }
};

TEST_F(Compaction, GoldenOutputs) {
    struct Case {
        const char* what;
        std::vector<DlCommand> source;
        std::vector<uint32_t> visible;
        std::vector<DlCommand> output;
    };
    // Triangle numbers count through the source in order. In {V1, TWO, FOUR, T} the two-triangle
    // command is 0 and 1, the four-triangle command 2 to 5 and T is 6, so seeing 6 keeps only T,
    // and seeing 3 keeps all of FOUR. In the first case triangle 0 is unseen, so V1 is still held
    // when V2 replaces it. E7 leads a flush that writes more than a vertex load.
    const Case cases[] = {
        {"a vertex load before invisible triangles is never written", {V1, T, V2, T}, {1}, {V2, T}},
        {"two equal combines give one", {C, V1, T, C, T}, {0, 1}, {E7, C, V1, T, T}},
        {"an equal set tile is skipped, its pipe sync kept", {ST0, TS0, V1, T, ST0, T}, {0, 1}, {E7, ST0, TS0, V1, T, E7, T}},
        {"a texture image after a block load is the palette image",
         {TI, ST7, LB, PI, LP, V1, T}, {0}, {E7, TI, ST7, LB, PI, E6, LP, V1, T}},
        {"the palette image is the last texture image written: the same image after it is dropped",
         {TI, ST7, LB, PI, LP, V1, T, PI, V2, T}, {0, 1}, {E7, TI, ST7, LB, PI, E6, LP, V1, T, V2, T}},
        {"a block load drops the palette load before it", {LP, LB, V1, T}, {0}, {E7, LB, V1, T}},
        {"an equal texel image is not written again", {TI, ST0, V1, T, TI, V2, T}, {0, 1}, {E7, TI, ST0, V1, T, V2, T}},
        {"other commands go ahead of held state", {V1, C, D9, DE, T}, {0}, {D9, DE, E7, C, V1, T}},
        {"the list's own syncs are dropped", {E7, OM, E6, TX, V1, T}, {0}, {E7, OM, TX, V1, T}},
        {"nothing visible leaves the other commands", {V1, C, D9, T, DE, FOUR}, {}, {D9, DE}},
        {"two- and four-triangle commands take 2 and 4 bytes", {V1, TWO, FOUR, T}, {6}, {V1, T}},
        {"one visible triangle keeps its command", {V1, TWO, FOUR, T}, {3}, {V1, FOUR}},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(compact(c.source, c.visible)), texts(c.output)) << c.what;
}

TEST_F(Compaction, StateCarriesAcrossTilesInOrder) {
    // Flush order: other mode, texture, combine, texel image, then tile by
    // tile its set tile and tile size, the block load, the vertex load.
    const DlCommand st1 = dl::set_tile(0, 2, 8, 0, 1), ts1 = dl::tile_size(1, 0, 0, 60, 60);
    // The source gives tile 1's size first and tile 0's commands late, so the expected order
    // cannot come from copying. One triangle flushes everything behind a single E7.
    EXPECT_EQ(texts(compact({V1, ts1, TI, LB, st1, TS0, ST0, C, TX, OM, T}, {0})),
              texts({E7, OM, TX, C, TI, ST0, TS0, st1, ts1, LB, V1, T}));
}

TEST_F(Compaction, WritesStopAtTheFrameListsEnd) {
    // Two frame lists side by side; the output starts two commands before
    // the end of the current one.
    const vaddr first = 0x80380000, size = 0x800;
    write_u32(game::frame_data::frame_display_lists, first);
    write_u32(game::frame_data::frame_display_lists + 4, first + size);
    // A guard word just past the first list, which is also the start of the second one. It must
    // survive the call.
    write_u32(first + size, 0x5A5A5A5A);
    tree(leaf(0, -5000, 100, {0, 1, 2}, -10, 10));
    put_list(source_at, {V1, T, T, T, C, T});
    // Room for two 8-byte commands, while the visible triangles alone need four, so the output has
    // to be cut short and the returned end must be the list's end.
    const vaddr out = first + size - 16;
    const vaddr end = U32(call(game::world_dl_build_visible, source_at, out, matrix_at, 0u, 0u, 1u));
    EXPECT_EQ(end, first + size);
    EXPECT_EQ(read_u32(first + size), 0x5A5A5A5Au);
}

} // namespace compaction_test
