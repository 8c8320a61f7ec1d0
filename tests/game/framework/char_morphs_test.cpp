#include <gtest/gtest.h>

#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/framework/char_morphs.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/screen_globals.h"
#include "game/sections/console_library.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/heap_walk.h"

namespace char_morphs_test {

using game::vaddr;
namespace m = game::char_morph;

constexpr vaddr state = 0x80200000, buffer = 0x80210000, firsts = 0x80220000;
constexpr uint32_t model = 5, slot = 4;

// Model 5 is morph-set row 1 with one mesh of two vertices and three
// shapes; shape s puts vertex k at (100 s + k, -100 s, 7). Shapes come from
// the real heap, so the ageing frees real blocks.
class CharMorphs : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        neighbours.fake(game::fn::char_list_selected, model);
        neighbours.fake(game::fn::dcache_writeback_recomp, 0);
        neighbours.fake(game::fn::asset_load, [this](uint8_t* mem, recomp_context* c) {
            const uint32_t s = game::arg_word(mem, c, 5);
            loads++;
            load_words.push_back({U32(c->r4), U32(c->r5), U32(c->r6), U32(c->r7), game::arg_word(mem, c, 4), s});
            if (s == failing_shape) {
                c->r2 = 0;
                return;
            }
            const vaddr block = game::heap::alloc(mem, c, {12, game::heap::Owner::level});
            for (uint32_t k = 0; k < 2; k++) {
                game::write_u16(mem, block + 6 * k, static_cast<uint16_t>(100 * s + k));
                game::write_u16(mem, block + 6 * k + 2, static_cast<uint16_t>(-100 * static_cast<int32_t>(s)));
                game::write_u16(mem, block + 6 * k + 4, 7);
            }
            c->r2 = (gpr)(int32_t)block;
        });
        write_bytes(m::sets, {9, 1, 0, 1, 0, 0, 0, 0, model, 3, 0, 2, 0, 0, 0, 0});
        write_u16(m::mesh_counts + 2 * model, 1);
        write_u32(m::first_vertices + 4 * model, firsts);
        write_u32(firsts, 1);  // the mesh starts at vertex 1 of the buffer
        write_u32(m::loaded_models + 4 * model, 1);
        c = game::character_of_slot(slot);
        write_u32(c + 0x260, state);
        write_u32(c + 0x28C, buffer);
        write_u8(state + m::destination, m::no_shape);
        write_u32(0x800BE9E4, 1);  // one tick per frame
    }

    int32_t update(uint8_t target, int32_t ticks) { return S32(call(game::char_morph_update, target, static_cast<uint32_t>(ticks), slot)); }
    int16_t x(uint32_t k) { return static_cast<int16_t>(read_u16(buffer + 16 * (1 + k))); }
    int16_t y(uint32_t k) { return static_cast<int16_t>(read_u16(buffer + 16 * (1 + k) + 2)); }

    vaddr c = 0;
    int loads = 0;
    std::vector<std::vector<uint32_t>> load_words;  // size word, count, then the path
    uint32_t failing_shape = 0xFF;  // a shape whose load fails
};

TEST_F(CharMorphs, BlendTimeZeroActsAsOneTick) {
    write_u16(buffer + 6, 0xAAAA);  // the bytes after z
    write_u16(buffer + 8, 0xAAAA);
    EXPECT_EQ(update(1, 0), 0);
    EXPECT_EQ(x(0), 100);
    EXPECT_EQ(x(1), 101);
    EXPECT_EQ(y(0), -100);
    EXPECT_EQ(read_u8(state + m::source), 0) << "the first blend keeps the source";
    EXPECT_EQ(read_u32(buffer + 16 + 8), 0u) << "only x, y, z are written";
    EXPECT_EQ(read_u16(buffer + 2), 0u) << "vertex 0 lies outside the mesh";
}

TEST_F(CharMorphs, ATargetChangeRestartsFromTheOldDestination) {
    update(1, 4);
    EXPECT_EQ(x(0), 25);
    update(2, 4);
    EXPECT_EQ(read_u8(state + m::source), 1);
    EXPECT_EQ(x(0), 125) << "jumps to the old destination's shape and blends on";
    EXPECT_FLOAT_EQ(read_f32(state + m::t), 0.25f);
    write_u8(0x800BEAC0, 1);
    update(2, 4);
    EXPECT_FLOAT_EQ(read_f32(state + m::t), 0.25f) << "paused";
}

TEST_F(CharMorphs, ThreeWritesOfTheFinalShapeThenNothing) {
    update(1, 1);  // the first of the three
    for (int i = 0; i < 2; i++) {
        write_u16(buffer + 16, 0);
        EXPECT_EQ(update(1, 1), 0);
        EXPECT_EQ(x(0), 100) << i;
    }
    write_u16(buffer + 16, 0);
    EXPECT_EQ(update(1, 1), 0);
    EXPECT_EQ(x(0), 0) << "finished: the buffer is left alone";
    EXPECT_EQ(read_u8(state + m::source), 1);
}

// The ageing walks both rows of the sets: model 5 on row 1 as set up, and
// on row 0 with the other row's model behind it.
class CharMorphAgeing : public CharMorphs, public testing::WithParamInterface<uint32_t> {};

TEST_P(CharMorphAgeing, ShapesAreFreedFourFramesAfterTheirLastUse) {
    const uint32_t row = GetParam();
    if (row == 0) write_bytes(m::sets, {model, 3, 0, 2, 0, 0, 0, 0, 9, 1, 0, 1, 0, 0, 0, 0});
    update(1, 1);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(read_u32(m::cache + 4 * (1 - row)), 0u) << "the other row caches nothing";
    const vaddr table = read_u32(m::cache + 4 * row);
    ASSERT_NE(table, 0u);
    const vaddr entries = read_u32(table);
    for (int frame = 0; frame < 3; frame++) {
        call(game::char_morph_cache_age);
        EXPECT_NE(read_u32(entries + 8), 0u) << frame;
    }
    call(game::char_morph_cache_age);
    EXPECT_EQ(read_u32(entries + 8), 0u);
    EXPECT_EQ(read_u32(entries), 0u);
    update(2, 1);
    EXPECT_EQ(loads, 4) << "both shapes loaded again";
}

INSTANTIATE_TEST_SUITE_P(Rows, CharMorphAgeing, testing::Values(1u, 0u));

TEST_F(CharMorphs, WithoutABufferTheBlendStillAdvances) {
    write_u8(c + 0x1C8, 1);
    write_u32(c + 0x28C, 0);
    EXPECT_EQ(update(1, 4), -1);
    EXPECT_EQ(update(1, 4), -1);
    EXPECT_FLOAT_EQ(read_f32(state + m::t), 0.25f);
    write_u32(c + 0x28C, buffer);
    EXPECT_EQ(update(1, 4), 0);
    EXPECT_EQ(x(0), 50) << "continues where it stood";
    neighbours.fake(game::fn::char_list_selected, 6);
    EXPECT_EQ(update(1, 4), -1) << "no morph set for the model";
}

// A shape that cannot be loaded writes nothing; when the source fails, the
// destination loaded for it goes back and its entry is cleared.
TEST_F(CharMorphs, AShapeThatFailsToLoadWritesNothing) {
    write_u16(buffer + 16, 0x5A5A);
    failing_shape = 0;  // the source of the first blend
    auto blocks_before = test::heap_blocks(rdram);
    EXPECT_EQ(update(1, 4), -1);
    EXPECT_EQ(loads, 2) << "the destination, then the source";
    const vaddr entries = read_u32(read_u32(m::cache + 4));
    EXPECT_EQ(read_u32(entries + 8), 0u) << "the destination's entry is cleared";
    EXPECT_EQ(test::heap_blocks(rdram).size(), blocks_before.size() + 2) << "only the cache's two blocks stay";
    EXPECT_TRUE(test::heap_consistent(rdram));
    EXPECT_EQ(read_u16(buffer + 16), 0x5A5A);

    failing_shape = 1;  // now the destination
    loads = 0;
    EXPECT_EQ(update(1, 4), -1);
    EXPECT_EQ(loads, 1) << "no source asked for";
    EXPECT_EQ(read_u16(buffer + 16), 0x5A5A);
}

// The shape cache of a row: a mesh table and, per mesh, an entry array
// cleared with bzero; when an entry array cannot be had every block taken
// for the table goes back and the row keeps no cache.
TEST_F(CharMorphs, TheShapeCacheIsBuiltWholeOrNotAtAll) {
    write_u16(m::mesh_counts + 2 * model, 2);
    write_u32(firsts + 4, 3);                   // the second mesh starts at vertex 3
    write_u16(m::sets + 8 + 4, 1);              // and has one vertex
    neighbours.fake(game::fn::bzero, [](uint8_t* mem, recomp_context* ctx) { game::bzero(mem, ctx); });
    int allocations = 0;
    std::vector<vaddr> taken;
    neighbours.fake(game::fn::heap_alloc_block, [&](uint8_t* mem, recomp_context* ctx) {
        if (++allocations == 3) {
            ctx->r2 = 0;  // the second mesh's entry array
            return;
        }
        game::heap_alloc_block(mem, ctx);
        taken.push_back(U32(ctx->r2));
    });
    const auto blocks_before = test::heap_blocks(rdram);
    EXPECT_EQ(update(1, 1), -1);
    EXPECT_EQ(read_u32(m::cache + 4), 0u);
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(test::heap_blocks(rdram), blocks_before) << "the table and the first entry array are returned";
    EXPECT_TRUE(test::heap_consistent(rdram));
    EXPECT_EQ(loads, 0);

    write_u32(state + m::t, 0);
    EXPECT_EQ(update(1, 1), 0);
    const vaddr table = read_u32(m::cache + 4);
    ASSERT_NE(table, 0u);
    const auto clears = neighbours.calls_to(game::fn::bzero);
    ASSERT_EQ(clears.size(), 3u);  // one in the failed build, two in this one
    for (uint32_t mesh = 0; mesh < 2; mesh++) {
        EXPECT_EQ(clears[1 + mesh].address("address"), read_u32(table + 4 * mesh)) << mesh;
        EXPECT_EQ(clears[1 + mesh].u32("length"), 24u) << "three shapes of 8 bytes";
    }
    // Each mesh's destination shape, then its source: path (19, row 1, mesh, shape).
    EXPECT_EQ(load_words, (std::vector<std::vector<uint32_t>>{
                              {0, 4, 19, 1, 0, 1}, {0, 4, 19, 1, 0, 0}, {0, 4, 19, 1, 1, 1}, {0, 4, 19, 1, 1, 0}}));
    // Each mesh's written vertices go back from the cache.
    std::vector<std::vector<uint32_t>> written;
    for (const auto& w : neighbours.calls_to(game::fn::dcache_writeback_recomp)) written.push_back(w.words({"start", "size"}));
    EXPECT_EQ(written, (std::vector<std::vector<uint32_t>>{{buffer + 16 * 1, 2 * 16}, {buffer + 16 * 3, 1 * 16}}));
    EXPECT_EQ(x(2), 100) << "the second mesh's vertex, at t = 1";
}

} // namespace char_morphs_test
