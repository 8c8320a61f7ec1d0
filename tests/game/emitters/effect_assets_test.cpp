// Counted effect assets on the real heap: one download however many users,
// textures before relocation, the last release re-tags, counts past the
// console byte, and numbers outside the table.
#include "game/debris_effects/frame_scratch.h"
#include "game/emitters/effect_assets.h"
#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/modes/dl_relocate.h"
#include "game/gfx/asset_loader.h"
#include "support/cartridge_fixture.h"
#include "game/framework/asset_tree.h"

namespace {

using game::vaddr;
namespace mc = game::model_cache;

// Runs effect_asset_load and effect_asset_release on the real heap, with the download, the texture
// load and the texture release faked. Each successful fake download appends its block to blocks,
// so blocks.size() is the number of downloads and blocks[i] the address a test compares with.
class Assets : public test::CartridgeFixture {
protected:
    static constexpr uint32_t n = 40;
    static constexpr uint32_t vertex_offset = 0x40;

    void SetUp() override {
        CartridgeFixture::SetUp();
        call(game::heap_find_largest);
        // The relocation is the real routine placed at its game address, so the vertex word at
        // block + 12 is really rewritten and its order against the faked texture load can be
        // observed.
        enter(game::fn::gfx_dl_relocate.address, game::gfx_dl_relocate);
        // An asset: its display list at +8, one vertex load of the block's
        // +0x40, then the end.
        neighbours.fake(game::fn::asset_download, [this](uint8_t*, recomp_context* c) {
            // A scripted failure returns 0 before anything is allocated, so it leaves neither a
            // heap block nor an entry in blocks.
            if (fail_downloads > 0) {
                fail_downloads--;
                c->r2 = 0;
                return;
            }
            const vaddr block = game::heap::alloc(rdram, c, {0x80, game::heap::Owner::level});
            // The block's first word points at its display list. The misplaced form, 0x80000400,
            // lies outside the block just allocated, which the loader has to notice.
            write_u32(block, misplaced_list ? 0x80000400 : block + 8);
            write_u32(block + 8, 0x01001002);
            write_u32(block + 12, vertex_offset);
            write_u32(block + 16, 0xDF000000);
            write_u32(block + 20, 0);
            blocks.push_back(block);
            c->r2 = block;
        });
        neighbours.fake(game::fn::gfx_dl_load_textures, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::gfx_dl_load_textures);
            // Samples the vertex word at the moment textures are loaded. It still holds the plain
            // offset 0x40 if relocation has not run, and block + 0x40 if it has.
            vertex_word_at_texture_load = read_u32(received.address("list") + 4);
            // The texture id carries the download number, so the first download gives 0x80600001
            // and a release can be matched to it.
            game::write_u32(r, received.address("ids"), 0x80600000 + static_cast<uint32_t>(blocks.size()));
        });
        neighbours.fake(game::fn::texture_release_list);
    }

    vaddr load(uint32_t asset = n) { return U32(call(game::effect_asset_load, asset)); }
    void release(uint32_t asset = n) { call(game::effect_asset_release, asset); }
    // Reads the count byte of asset n alone, whatever asset number a test passed to load().
    uint8_t users() { return read_u8(mc::model_asset_refcounts + n); }
    // The heap keeps a block's owner tag in the top byte of the word just before its data.
    uint8_t tag_of(vaddr data) { return read_u32(data - 4) >> 24; }

    std::vector<vaddr> blocks;
    uint32_t fail_downloads = 0;
    bool misplaced_list = false;
    uint32_t vertex_word_at_texture_load = 0;
};

TEST_F(Assets, TwoLoadsShareOneDownloadAndTheLastReleaseRetags) {
    const vaddr first = load();
    ASSERT_EQ(blocks.size(), 1u);
    const vaddr block = blocks[0];
    EXPECT_EQ(first, block + 8);
    EXPECT_EQ(load(), first);
    EXPECT_EQ(users(), 2);
    ASSERT_EQ(neighbours.count(game::fn::asset_download), 1u);
    const auto d = neighbours.calls_to(game::fn::asset_download)[0];
    EXPECT_EQ((std::vector<uint32_t>{d.address("size"), d.u32("relocate"), d.address("count"), d.u32("n")}),
              (std::vector<uint32_t>{0, 0, 0, 2}));
    // The n path words follow the declared ones.
    EXPECT_EQ((std::vector<uint32_t>{d.raw().stack[0], d.raw().stack[1]}), (std::vector<uint32_t>{9, n}));
    const auto t = neighbours.calls_to(game::fn::gfx_dl_load_textures).at(0);
    EXPECT_EQ((std::vector<uint32_t>{t.address("list"), t.u32("flag"), t.u32("add_ref"), t.u32("retain"), t.address("ids")}),
              (std::vector<uint32_t>{block + 8, 0, 1, 62, mc::model_asset_texture_lists + 4 * n}));
    EXPECT_EQ(vertex_word_at_texture_load, vertex_offset) << "textures first, then the relocation";
    EXPECT_EQ(read_u32(block + 12), block + vertex_offset);
    EXPECT_EQ(read_u32(mc::model_asset_pointers + 4 * n), block);

    release();
    EXPECT_EQ(users(), 1);
    EXPECT_EQ(neighbours.count(game::fn::texture_release_list), 0u);
    EXPECT_EQ(tag_of(block), static_cast<uint8_t>(game::heap::Owner::level));
    // The second release brings the count from 1 to 0. The textures are released and the block is
    // given the three_frames owner instead of level.
    release();
    EXPECT_EQ(users(), 0);
    ASSERT_EQ(neighbours.count(game::fn::texture_release_list), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::texture_release_list)[0].address("ids"), 0x80600001u);
    EXPECT_EQ(tag_of(block), static_cast<uint8_t>(game::heap::Owner::three_frames));
    release();
    EXPECT_EQ(neighbours.count(game::fn::texture_release_list), 1u) << "an asset not loaded is not touched";

    // A load after the last release downloads a fresh block.
    const vaddr again = load();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(again, blocks[1] + 8);
    EXPECT_EQ(read_u32(mc::model_asset_pointers + 4 * n), blocks[1]);
}

TEST_F(Assets, AFailedDownloadGivesNothingAndTheNextLoadRetries) {
    fail_downloads = 1;
    EXPECT_EQ(load(), 0u);
    EXPECT_EQ(users(), 0);
    EXPECT_EQ(neighbours.count(game::fn::gfx_dl_load_textures), 0u);
    // The failure left the count at 0, so this load counts as a first one and downloads again: two
    // downloads for one user.
    EXPECT_NE(load(), 0u);
    EXPECT_EQ(neighbours.count(game::fn::asset_download), 2u);
    EXPECT_EQ(users(), 1);
}

TEST_F(Assets, AListOutsideItsBlockIsNotLoaded) {
    misplaced_list = true;
    // The fake allocates its block before the loader can reject the list, so an equal block count
    // afterwards shows that the block was given back.
    const size_t before = live_blocks();
    EXPECT_EQ(load(), 0u);
    EXPECT_EQ(users(), 0);
    EXPECT_EQ(neighbours.count(game::fn::gfx_dl_load_textures), 0u);
    EXPECT_EQ(live_blocks(), before) << "the download is handed back";
}

TEST_F(Assets, UsersPastTheByteAreCountedOutsideConsoleMemory) {
    // 300 loads fill the byte at 255, with the other 45 users counted elsewhere. 299 releases
    // therefore have to leave exactly 1, and the textures may go only with the 300th.
    for (int i = 0; i < 300; i++) load();
    EXPECT_EQ(users(), 255) << "the game's readers see a full count";
    EXPECT_EQ(neighbours.count(game::fn::asset_download), 1u);
    for (int i = 0; i < 299; i++) release();
    EXPECT_EQ(users(), 1);
    EXPECT_EQ(neighbours.count(game::fn::texture_release_list), 0u) << "one user still holds it";
    release();
    EXPECT_EQ(users(), 0);
    EXPECT_EQ(neighbours.count(game::fn::texture_release_list), 1u);

    // A count the game cleared behind the counter's back starts afresh.
    for (int i = 0; i < 256; i++) load();
    // After 256 loads the byte is 255 and one user is counted outside it. If that extra user
    // survived the clearing, 255 loads and 255 releases would end at 1 instead of 0.
    write_u8(mc::model_asset_refcounts + n, 0);
    for (int i = 0; i < 255; i++) load();
    for (int i = 0; i < 255; i++) release();
    EXPECT_EQ(users(), 0);
}

TEST_F(Assets, JointPointSetsShareTheCounting) {
    namespace ea = game::effect_assets;
    neighbours.fake(game::fn::asset_load, [this](uint8_t*, recomp_context* c) {
        c->r2 = game::heap::alloc(rdram, c, {0x40, game::heap::Owner::level});
    });
    constexpr uint32_t slot = 3;
    for (int i = 0; i < 260; i++) call(game::effect_asset_get, slot);
    EXPECT_EQ(read_u8(ea::counts + slot), 255);
    EXPECT_EQ(neighbours.count(game::fn::asset_load), 1u) << "the 257th user does not wrap the count to 0 and load again";
    const vaddr block = read_u32(ea::blocks + 4 * slot);
    // 259 releases of 260 users leave one, so the block keeps its level tag until the release that
    // follows.
    for (int i = 0; i < 259; i++) call(game::block_release_tag, slot);
    EXPECT_EQ(tag_of(block), static_cast<uint8_t>(game::heap::Owner::level));
    call(game::block_release_tag, slot);
    EXPECT_EQ(tag_of(block), static_cast<uint8_t>(game::heap::Owner::three_frames));
}

TEST_F(Assets, NumbersOutsideTheTableAreRefused) {
    // The word just past the count bytes. A write for a number one or two beyond the table would
    // land in it.
    const uint32_t after = read_u32(mc::model_asset_refcounts + mc::model_count);
    // The last two numbers are negative when read as signed, so a signed upper bound alone would
    // let them through.
    for (uint32_t bad : {484u, 485u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(load(bad), 0u);
        release(bad);
    }
    release(7);  // never loaded
    EXPECT_EQ(neighbours.count(game::fn::asset_download), 0u);
    EXPECT_EQ(neighbours.count(game::fn::texture_release_list), 0u);
    EXPECT_EQ(read_u32(mc::model_asset_refcounts + mc::model_count), after);
    // Releasing an asset with no users must leave its count at 0, not wrap it to 255.
    EXPECT_EQ(read_u8(mc::model_asset_refcounts + 7), 0);
}

} // namespace
