// Character type assets, animation tables, the model cache and model
// instances, served as hand-made assets from a synthetic cartridge.
#include <gtest/gtest.h>

#include "game/characters/character_life.h"
#include "game/chardraw/model_assets.h"
#include "game/chardraw/type_assets.h"
#include "game/frame.h"
#include "game/framework/char_type_meshes.h"
#include "game/gfx/matrix.h"
#include "game/gfx/skeletal_pose.h"
#include "game/screen_globals.h"
#include "support/game_heap.h"
#include "support/library_copies.h"
#include "support/mutator.h"
#include "type_asset_fixture.h"

namespace type_assets_test {

using game::vaddr;
using test::Command;
using namespace game::type_assets;

// Each test builds its assets into tree, calls serve() to put them on the cartridge and then runs
// the loaders. Assets added after serve() stay invisible until it is called again.
class CharacterAssets : public test::TypeAssetFixture {
protected:
    void SetUp() override {
        TypeAssetFixture::SetUp();
        // Several tests call TearDown and SetUp again to start over on the same object, so members
        // keep their values unless reset here. Without this, an asset given for one case would
        // still be served in a case that needs it missing.
        tree = {};
        tables_result = 0;
    }

    // A model whose first list carries every kind of address word.
    test::ModelSpec rich_model() {
        // The first list draws 7 triangles: the 0x05 command counts one, 0x06 two and 0x10 four.
        // The tests index its commands by position, so a new command belongs after the first five
        // or the expected words shift.
        test::ModelSpec m;
        m.vertices = 6;
        m.lists = {{{0x01004008, 0x00000038},  // a vertex load: relocated
                    {0x01004008, 0x06000010},  // a segment address: kept
                    {0x01004008, 0x00000000},  // no address: kept
                    {0xDC08000E, 0x00000040},  // a matrix move: relocated
                    {0xDC080006, 0x00000040},  // another move: kept
                    {0x05000204, 0},
                    {0x06000204, 0x00020406},
                    {0x10000000, 0},
                    {0xDF000000, 0}},
                   {{0xDF000000, 0}}};
        m.alt_lists = {{{0x01004008, 0x00000048}, {0xDF000000, 0}}};
        // Three bytes make index 2 the last valid one, reading 7, and index 3 the first one past
        // the end.
        m.joint_bytes = {9, 8, 7};
        return m;
    }
    // Gives the three assets a full load needs. The animation table has a single entry whose
    // second word, 0x20, is an offset from the table itself.
    void all_assets(uint32_t type, const test::ModelSpec& m) {
        model(type, m);
        info(type);
        anims(type, {{{1, 0x20}}, {}, {}});
    }
    // Collects the type's word from nine pointer tables as bytes, so that one comparison of two
    // snapshots shows whether a load moved any of these pointers. The 16-bit count tables and the
    // triangle tables are not part of it.
    std::vector<uint8_t> type_entries(uint32_t type) {
        std::vector<uint8_t> out;
        for (vaddr t : {char_type_models, char_type_vertex_groups, char_type_display_lists, char_type_display_lists_alt,
                        char_type_skeletons, char_type_textures, char_type_model_section4, char_type_infos,
                        char_type_anim_tables}) {
            for (uint32_t i = 0; i < 4; i++) out.push_back(read_u8(t + 4 * type + i));
        }
        return out;
    }
};

TEST_F(CharacterAssets, TypesOutsideTheTableLoadNothing) {
    all_assets(7, rich_model());
    serve();
    const auto before = ledger();
    // Clears the read counters after serving, so that reads() counts just the loads below.
    fakes->clear();
    for (const uint32_t type : {255u, 187u, 200u}) {
        SCOPED_TRACE(type);
        // Even with textures and triangle tables asked for, a type outside the table returns 0,
        // the same value as success. Callers cannot tell the two apart from the result.
        EXPECT_EQ(load_model(type, 1, 1), 0u);
    }
    EXPECT_EQ(ledger(), before);
    EXPECT_EQ(reads(), 0u);
}

TEST_F(CharacterAssets, LoadRelocatesOnceInPlace) {
    all_assets(7, rich_model());
    serve();
    ASSERT_EQ(load_model(7), 0u);
    const vaddr first_vertex = table_word(char_type_models, 7);
    ASSERT_NE(first_vertex, 0u);
    // The table entry points at the first vertex, which lies model_header bytes into the heap
    // block. Offsets in the asset count from the block's start, so the checks below need that
    // address.
    const vaddr block = first_vertex - model_header;
    EXPECT_EQ(table_half(char_type_vertex_counts, 7), 6u);
    EXPECT_EQ(table_half(char_type_vertex_group_counts, 7), 1u);
    EXPECT_EQ(table_half(char_type_display_list_counts, 7), 2u);
    EXPECT_EQ(table_half(char_type_joint_counts, 7), 3u);
    EXPECT_EQ(table_half(char_type_triangle_counts, 7), 1u + 2u + 4u);
    const vaddr list = read_u32(table_word(char_type_display_lists, 7));
    ASSERT_GT(list, block);
    // The second words of the first five commands after loading. Offset 0x38 becomes block + 0x38
    // and the matrix move's 0x40 becomes block + 0x40, while the segment address, the zero and the
    // other move's 0x40 come through unchanged.
    const uint32_t words[] = {block + 0x38, 0x06000010, 0, block + 0x40, 0x40};
    for (uint32_t i = 0; i < 5; i++) EXPECT_EQ(read_u32(list + 8 * i + 4), words[i]) << "command " << i;
    EXPECT_EQ(read_u32(read_u32(table_word(char_type_display_lists_alt, 7)) + 4), block + 0x48);
    EXPECT_EQ(read_u32(table_word(char_type_infos, 7)), 0u) << "the info record's first word";
    EXPECT_EQ(table_half(char_type_anim_counts, 7), 1u);
    // The entry's 0x20 has become an address counted from the table, not from the start of the
    // asset, which lies 16 bytes earlier.
    EXPECT_EQ(read_u32(table_word(char_type_anim_tables, 7) + 4), table_word(char_type_anim_tables, 7) + 0x20);

    // A second load of a loaded type changes no byte and reads nothing.
    const test::Bytes model_bytes = read_bytes(block, 0x200);
    // Relocation adds the block address in place, so doing it twice would turn block + 0x38 into 2
    // * block + 0x38. Comparing the model's bytes and the table entries before and after the
    // second load catches that.
    const std::vector<uint8_t> entries = type_entries(7);
    fakes->clear();
    EXPECT_EQ(load_model(7, 1, 1), 0u);
    EXPECT_EQ(read_bytes(block, 0x200), model_bytes);
    EXPECT_EQ(type_entries(7), entries);
    EXPECT_EQ(reads(), 0u);
}

TEST_F(CharacterAssets, WithoutVertexGroupsTheVerticesRunToTheListTable) {
    test::ModelSpec m = rich_model();
    // With no group table behind the vertices, their number has to come from the room up to the
    // display-list table. The type's group entry then reads 0 rather than pointing at something
    // else.
    m.vertex_groups = false;
    m.vertices = 5;
    all_assets(8, m);
    serve();
    ASSERT_EQ(load_model(8), 0u);
    EXPECT_EQ(table_half(char_type_vertex_counts, 8), 5u);
    EXPECT_EQ(table_word(char_type_vertex_groups, 8), 0u);
}

// Each cause has its own bit in the result, and any failure must undo the model completely: no
// table entry may still point into the freed block.
TEST_F(CharacterAssets, FailureBitsByCause) {
    struct Row {
        const char* what;
        bool model, info, anims;
        uint32_t flags, tables_result;
        uint32_t bits;
        size_t blocks_kept;  // the info record and animation table stay loaded
    };
    // The kept counts fit a load that stops at its first failure and takes the triangle tables
    // before the info record, and that before the animations. So just the missing animation asset
    // leaves a block behind, the info record loaded ahead of it.
    const Row rows[] = {
        {"no model asset", false, true, true, 0, 0, 0x01, 0},
        {"no info asset", true, false, true, 0, 0, 0x02, 0},
        {"no animation asset", true, true, false, 0, 0, 0x04, 1},
        {"the triangle tables fail", true, true, true, 1, 1, 0x08, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row needs an empty heap and cleared type tables, since a type that is already
        // loaded is not loaded again.
        TearDown();
        SetUp();
        // Must follow SetUp, which sets it back to 0. The fake table builder reads it when called,
        // and stores a table only when it is 0.
        tables_result = r.tables_result;
        if (r.model) model(7, rich_model());
        if (r.info) info(7);
        if (r.anims) anims(7, {{{1, 0x20}}, {}, {}});
        serve();
        const size_t before = ledger().size();
        EXPECT_EQ(load_model(7, 0, r.flags), r.bits);
        EXPECT_EQ(table_word(char_type_models, 7), 0u);
        EXPECT_EQ(table_word(char_type_display_lists, 7), 0u) << "no table keeps pointing into the freed model";
        EXPECT_EQ(table_word(char_type_tri_tables, 7), 0u);
        EXPECT_EQ(ledger().size(), before + r.blocks_kept);
    }
}

TEST_F(CharacterAssets, ATextureOutsideTheCacheUnloadsTheModelButKeepsInfoAndAnimations) {
    plant_texture();
    test::ModelSpec m = rich_model();
    m.textures = {5, 9000};
    all_assets(7, m);
    serve();
    // Loaded without textures, the records keep their numbers; then the
    // texture load reports the one the cache does not have.
    ASSERT_EQ(load_model(7, 0), 0u);
    // A texture record takes 12 bytes, so the first word of the second record is at records + 12.
    // That word holds the texture's number until the texture is loaded, and then a value of at
    // least loaded_texture, or failed_texture if it could not be had.
    const vaddr records = table_word(char_type_textures, 7);
    EXPECT_EQ(read_u32(records), 5u);
    EXPECT_EQ(call(game::char_type_load_textures, 7u), 0x10u);
    EXPECT_GE(read_u32(records), loaded_texture);
    EXPECT_EQ(read_u32(records + 12), failed_texture);

    // The same model loaded with its textures fails as a whole.
    TearDown();
    SetUp();
    plant_texture();
    all_assets(7, m);
    serve();
    // Info and animations are loaded on their own first, so the failing model load finds them
    // already there. Their addresses must be the same afterwards, which shows they were neither
    // freed nor fetched again.
    ASSERT_EQ(call(game::char_type_load_info, 7u, 0u), 0u);
    ASSERT_EQ(call(game::char_type_load_anims, 7u, 0u), 0u);
    const vaddr info_record = table_word(char_type_infos, 7), table = table_word(char_type_anim_tables, 7);
    EXPECT_EQ(load_model(7, 1), 0x10u);
    EXPECT_EQ(table_word(char_type_models, 7), 0u);
    EXPECT_EQ(table_word(char_type_infos, 7), info_record);
    EXPECT_EQ(table_word(char_type_anim_tables, 7), table);
}

TEST_F(CharacterAssets, EnsureLoadedFetchesTexturesOnDemand) {
    plant_texture();
    test::ModelSpec m = rich_model();
    m.textures = {5};
    all_assets(7, m);
    serve();
    ASSERT_EQ(load_model(7, 0), 0u);
    const vaddr c = character(3, 7);
    const vaddr records = table_word(char_type_textures, 7);
    // The last argument asks for textures. With 0 the record keeps the number 5; with 1 the next
    // call loads the texture although the model has long been in place.
    EXPECT_EQ(call(game::char_type_ensure_loaded, c, 7u, 0u, 0u), 0u);
    EXPECT_EQ(read_u32(records), 5u) << "not asked for";
    EXPECT_EQ(call(game::char_type_ensure_loaded, c, 7u, 0u, 1u), 0u);
    EXPECT_GE(read_u32(records), loaded_texture);
    EXPECT_NE(read_u32(c + game::character_record::models[0]), 0u) << "the character has its copy of the model";
    // A placement that asks for triangle tables gets them once.
    const vaddr placement = data(0x40);
    // Bit 0x4000 in this word of the placement is what asks for the triangle tables.
    write_u32(placement + 0x18, 0x4000);
    write_u32(c + game::character_record::placement_rec, placement);
    call(game::char_type_ensure_loaded, c, 7u, 0u, 1u);
    call(game::char_type_ensure_loaded, c, 7u, 0u, 1u);
    // The fake builder stores a table for the type, so the second call finds one and builds
    // nothing. The count spans the whole test, so it also shows that the calls before the
    // placement was set built none.
    EXPECT_EQ(neighbours.count(game::fn::char_type_mesh_tables_build), 1u);
}

TEST_F(CharacterAssets, JointBytesStopAtTheirSection) {
    all_assets(7, rich_model());
    serve();
    EXPECT_EQ(call(game::char_type_joint_byte, 7u, 0u), 255u) << "model not loaded";
    ASSERT_EQ(load_model(7), 0u);
    EXPECT_EQ(call(game::char_type_joint_byte, 7u, 2u), 7u);
    EXPECT_EQ(call(game::char_type_joint_byte, 7u, 3u), 255u);
    // As a signed number this index is -1, which would pass a check against the upper bound alone
    // and read in front of the section.
    EXPECT_EQ(call(game::char_type_joint_byte, 7u, 0xFFFFFFFFu), 255u);
}

TEST_F(CharacterAssets, CoordinateCopyOfType36) {
    test::ModelSpec m = rich_model();
    m.vertices = 100;
    // The copy takes 94 vertices from the group start, here 2 to 95, which fits in 100.
    m.vertex_group_start = 2;
    all_assets(36, m);
    serve();
    ASSERT_EQ(load_model(36), 0u);
    const vaddr copy = table_word(char_type_uv_backups, 36);
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(read_u32(copy), 0x10022002u) << "vertex 2's s and t";
    // The last of the 94 copied pairs belongs to vertex 2 + 93 = 95, or 0x5F, giving 0x105F and
    // 0x205F.
    EXPECT_EQ(read_u32(copy + 4 * 93), 0x105F205Fu);
}

// Type 36's coordinates must lie in its model: a group start past the
// vertices fails the load; a copy made before a later step fails goes
// with the model.
TEST_F(CharacterAssets, CoordinateCopyFailures) {
    test::ModelSpec m = rich_model();
    m.vertices = 100;
    m.vertex_group_start = 50;  // 94 from there run past the vertices
    all_assets(36, m);
    serve();
    // Counted after serving, so an equal count at the end means the refused load gave back every
    // block it took.
    const size_t before = ledger().size();
    EXPECT_NE(load_model(36), 0u);
    EXPECT_EQ(table_word(char_type_models, 36), 0u);
    EXPECT_EQ(table_word(char_type_uv_backups, 36), 0u);
    EXPECT_EQ(ledger().size(), before);

    TearDown();
    SetUp();
    // From 2 the 94 vertices end at 95, so this time the copy is made and the failure comes later.
    m.vertex_group_start = 2;
    model(36, m);  // no info asset: the step after the copy fails
    anims(36, {{{1, 0x20}}, {}, {}});
    serve();
    const size_t blocks = ledger().size();
    EXPECT_EQ(load_model(36), 0x02u);
    EXPECT_EQ(table_word(char_type_uv_backups, 36), 0u) << "the copy freed with the model";
    EXPECT_EQ(ledger().size(), blocks);
}

// An info asset whose record lies outside it is refused and freed.
TEST_F(CharacterAssets, AnInfoRecordOutsideItsAssetIsRefused) {
    test::Bytes bytes = test::loaded_table({test::Bytes(0x40, 0), test::Bytes(8, 0)});
    const uint32_t outside = 0x10000;
    // Overwrites the first entry's offset, which is stored big-endian: 0x10000 becomes the bytes
    // 00 01 00 00. The asset holds only two small items, so the offset lies far past its end.
    for (uint32_t i = 0; i < 4; i++) bytes[i] = static_cast<uint8_t>(outside >> (24 - 8 * i));
    tree.set({17, 7}, test::AssetNode::plain(bytes));
    serve();
    const size_t before = ledger().size();
    EXPECT_EQ(call(game::char_type_load_info, 7u, 0u), 2u);
    EXPECT_EQ(table_word(char_type_infos, 7), 0u);
    EXPECT_EQ(ledger().size(), before);
}

// A character of a type not yet loaded has its model loaded first; a
// model that cannot be loaded gives its bits and no copy.
TEST_F(CharacterAssets, EnsureLoadedLoadsAMissingModel) {
    all_assets(7, rich_model());
    serve();
    const vaddr c = character(3, 7);
    EXPECT_EQ(call(game::char_type_ensure_loaded, c, 7u, 0u, 0u), 0u);
    EXPECT_NE(table_word(char_type_models, 7), 0u);
    EXPECT_NE(read_u32(c + game::character_record::models[0]), 0u);
    const vaddr other = character(4, 6);  // type 6 has no model asset
    // The bit of the failed model load is passed on as the result, and the character's model
    // pointer stays 0.
    EXPECT_EQ(call(game::char_type_ensure_loaded, other, 6u, 0u, 0u), 0x01u);
    EXPECT_EQ(read_u32(other + game::character_record::models[0]), 0u);
}

TEST_F(CharacterAssets, GroupMembersShareTheOwnersTable) {
    // Sets up group 0 with types 20, 21 and 22. The first member owns the animation asset, and the
    // others have none of their own on the cartridge.
    const vaddr members = data(8);
    write_bytes(members, {20, 21, 22});
    write_u32(anim_group_members, members);
    write_u8(anim_group_sizes, 3);
    anims(20, {{{4, 0x08000000}, {5, 0x10}}, {{0x18, 0}}, {}});
    serve();
    const size_t before = ledger().size();
    // Asks through the last member on purpose: the load has to go to type 20's asset and then fill
    // in the table and the count for all three.
    ASSERT_EQ(call(game::char_type_load_anims, 22u, 0u), 0u);
    const vaddr table = table_word(char_type_anim_tables, 20);
    ASSERT_NE(table, 0u);
    for (const uint32_t t : {20u, 21u, 22u}) {
        EXPECT_EQ(table_word(char_type_anim_tables, t), table) << t;
        EXPECT_EQ(table_half(char_type_anim_counts, t), 2u) << t;
    }
    EXPECT_EQ(read_u32(table + 4), 0x08000000u) << "a segment word keeps its segment";
    // Entries are 8 bytes, so the second entry's address word is at 8 + 4 = 12. Its 0x10 carries
    // no segment and becomes table + 0x10.
    EXPECT_EQ(read_u32(table + 12), table + 0x10);
    // The header sits in the 16 bytes before the table, and its first word points at the list
    // given as {0x18, 0}. The 0x18 in that list is relocated by the table's address.
    EXPECT_EQ(read_u32(read_u32(table - 16)), table + 0x18) << "move keys count from the table";
    EXPECT_EQ(call(game::char_type_load_anims, 21u, 0u), 0u);
    EXPECT_EQ(ledger().size(), before + 1) << "one asset for the group";
}

TEST_F(CharacterAssets, AFailedGroupLoadClearsEveryMember) {
    const vaddr members = data(8);
    write_bytes(members, {20, 21});
    // Group 1 this time: its pointer is the second word and its size the second byte. Type 20's
    // asset is not served, so the load asked for through member 21 fails with the animation bit.
    write_u32(anim_group_members + 4, members);
    write_u8(anim_group_sizes + 1, 2);
    write_u32(char_type_anim_tables + 4 * 20, 0);
    serve();
    EXPECT_EQ(call(game::char_type_load_anims, 21u, 0u), 4u);
    EXPECT_EQ(table_word(char_type_anim_tables, 20), 0u);
    EXPECT_EQ(table_half(char_type_anim_counts, 21), 0u);
}

TEST_F(CharacterAssets, ATableEndingAtOnceHasNoEntries) {
    anims(30, {});
    serve();
    ASSERT_EQ(call(game::char_type_load_anims, 30u, 0u), 0u);
    // An empty table is a successful load with a count of 0, unlike a missing asset, which gives
    // bit 4.
    EXPECT_EQ(table_half(char_type_anim_counts, 30), 0u);
}

// A list offset of the animation header that points outside the asset is
// dropped, the others kept.
TEST_F(CharacterAssets, AnAnimationListOutsideItsAssetIsDropped) {
    test::Bytes bytes = test::anim_asset_bytes({{{1, 0x20}}, {}, {}});
    // Bytes 8 to 11 are the header's third list offset, big-endian; the new value 0x10000 lies
    // outside the small asset.
    for (uint32_t i = 0; i < 4; i++) bytes[8 + i] = static_cast<uint8_t>(0x10000u >> (24 - 8 * i));
    tree.set({15, 30}, test::AssetNode::plain(bytes));
    serve();
    ASSERT_EQ(call(game::char_type_load_anims, 30u, 0u), 0u);
    const vaddr block = table_word(char_type_anim_tables, 30) - 16;
    EXPECT_EQ(read_u32(block + 8), 0u) << "the third list dropped";
    EXPECT_EQ(read_u32(block + 4), block + 32) << "the second made an address (its keys after the two-entry table)";
    EXPECT_EQ(table_half(char_type_anim_counts, 30), 1u);
}

// The console cannot read a display-list word at an address that is not a
// multiple of 8: such a model is refused rather than walked.
TEST_F(CharacterAssets, AMisalignedDisplayListIsNotLoaded) {
    test::Bytes bytes = test::model_asset_bytes(rich_model());
    const auto be32 = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    // The header has 8 bytes per section, and section 1 is the table of display-list offsets. Its
    // first word is the offset of the first list.
    const uint32_t table = be32(8 * 1);
    // Moving a list that starts at a multiple of 8 by 4 leaves it aligned for words but not for
    // 8-byte commands.
    const uint32_t moved = be32(table) + 4;
    for (int i = 0; i < 4; i++) bytes[table + i] = uint8_t(moved >> (24 - 8 * i));
    model(7, bytes);
    info(7);
    anims(7, {{{1, 0x20}}, {}, {}});
    serve();
    // The mask checks the model bit alone and leaves open whether other bits are set with it.
    EXPECT_EQ(load_model(7) & 0x01, 0x01u);
    EXPECT_EQ(table_word(char_type_models, 7), 0u);
    EXPECT_EQ(table_word(char_type_display_lists, 7), 0u);
}

TEST_F(CharacterAssets, MutatedModelsLoadOrFailCleanly) {
    const test::Bytes good = test::model_asset_bytes(rich_model());
    // The lengths are given because the tokens contain zero bytes: built from the bare literal,
    // the first would end after 0xDF. That word ends the lists of rich_model, and the third token
    // is its vertex load.
    const std::vector<std::string> tokens = {std::string("\xDF\0\0\0", 4), std::string("\xFF\xFF\xFF\xFF", 4),
                                             std::string("\x01\x00\x40\x08", 4), std::string("\x00\x10\x00\x00", 4)};
    // These two stay valid for every seed, so whether a load succeeds depends on the mutated
    // model.
    info(7);
    anims(7, {{{1, 0x20}}, {}, {}});
    const auto before = ledger();
    size_t loaded = 0;
    for (uint64_t seed = 1; seed <= 300; seed++) {
        SCOPED_TRACE(seed);
        // The asset keeps its size, so the tree keeps its layout.
        test::Mutator mutator(seed);
        std::string text = mutator.mutate(std::string(good.begin(), good.end()), tokens, good.size());
        // The mutator may return fewer bytes than it was given; zeros fill the rest, keeping the
        // size fixed.
        text.resize(good.size());
        model(7, test::Bytes(text.begin(), text.end()));
        serve();
        const uint32_t bits = load_model(7);
        const vaddr first_vertex = table_word(char_type_models, 7);
        // Success and a nonzero table entry must go together; a mutated model may never end up
        // half loaded.
        if (bits == 0) {
            loaded++;
            EXPECT_NE(first_vertex, 0u);
        } else {
            EXPECT_EQ(first_vertex, 0u);
        }
        // What the load kept goes, and the type starts over.
        for (const auto& [block, tag] : ledger()) {
            // A successful load leaves the model, info and animation blocks, and a failed one may
            // still leave the info or animations. Freeing whatever was not there before covers
            // both.
            if (before.count(block) == 0) call(game::heap_free, block);
        }
        // Stops the test at once on a mismatch, because later seeds would run on a heap already
        // damaged or leaking.
        ASSERT_EQ(ledger(), before) << "the heap's lists hold";
        for (vaddr t : {char_type_models, char_type_infos, char_type_anim_tables, char_type_uv_backups}) {
            // The blocks are freed, so an entry left here would make the next seed's load take the
            // type for loaded and skip its mutated model.
            write_u32(t + 4 * 7, 0);
        }
    }
    // Guards the test itself: if no mutated model ever loaded, the success branch above would have
    // checked nothing.
    EXPECT_GT(loaded, 0u);
}

class ModelCache : public CharacterAssets {
protected:
    // Seven words of output space: the first six take the results of load, and the one at outs +
    // 24 receives the address of a created instance.
    static constexpr vaddr outs = 0x80710000;

    uint32_t load(uint32_t n, bool optional = true) {
        // The fill pattern lets a test tell an output that was never written from one written as
        // 0.
        for (uint32_t i = 0; i < 7; i++) write_u32(outs + 4 * i, 0xAAAAAAAA);
        return U32(call(game::model_asset_load, n, outs, outs + 4, outs + 8, optional ? outs + 12 : 0u,
                        optional ? outs + 16 : 0u, optional ? outs + 20 : 0u));
    }
    // One byte per asset, so a model can have at most 255 users.
    uint8_t users(uint32_t n) { return read_u8(game::model_cache::model_asset_refcounts + n); }
};

TEST_F(ModelCache, TwoUsersShareOneDownload) {
    // The list also names texture 5: it is loaded for the model, counted as a user.
    small_model(3, {{{0x01001002, 0x20}, {0xFD100000, 5}, {0xDF000000, 0}}});
    // Stands in for the texture loader, so the test sees which textures a model asks for without
    // serving them.
    neighbours.fake(game::fn::asset_load_inflate, 0x80400000u);
    serve();
    ASSERT_EQ(load(3), 0u);
    const auto textures = neighbours.calls_to(game::fn::asset_load_inflate);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].words({"n", "add_ref"}), (std::vector<uint32_t>{5, 1}));
    const size_t blocks = ledger().size();
    // Pointers are 4 bytes each, so asset 3's is at offset 12.
    const vaddr asset = read_u32(game::model_cache::model_asset_pointers + 12);
    const vaddr table = read_u32(outs);
    EXPECT_EQ(read_u8(outs + 4), 1u);
    // The asset opens with three entries of 8 bytes, which puts its first item at 0x18.
    EXPECT_EQ(read_u32(outs + 8), asset + 0x18);
    EXPECT_EQ(read_u32(outs + 20), 2u) << "joints";
    EXPECT_EQ(read_u32(read_u32(table) + 4), asset + 0x20) << "the list relocated by the asset";
    ASSERT_EQ(load(3), 0u);
    EXPECT_EQ(read_u32(outs), table);
    EXPECT_EQ(users(3), 2u);
    EXPECT_EQ(ledger().size(), blocks) << "nothing downloaded again";
    // The optional outputs stay untouched when not asked for.
    ASSERT_EQ(load(3, false), 0u);
    // The call passed 0 for the last three output pointers, so the fill pattern written before it
    // is still there.
    EXPECT_EQ(read_u32(outs + 12), 0xAAAAAAAAu);
}

TEST_F(ModelCache, RefusesWhatItCannotCount) {
    small_model(3, {{{0xDF000000, 0}}});
    serve();
    // The byte is at its limit: one more user would turn 255 into 0, and the cache would count a
    // model in use as unused. The load is refused before the count or the outputs change.
    write_u8(game::model_cache::model_asset_refcounts + 3, 255);
    EXPECT_EQ(load(3), 1u) << "a 256th user would wrap the count";
    EXPECT_EQ(users(3), 255u);
    EXPECT_EQ(read_u32(outs), 0xAAAAAAAAu);
    EXPECT_EQ(load(484), 1u);
    EXPECT_EQ(load(2), 1u) << "no such asset";
    // A load that failed must not count a user, or the entry would look occupied with nothing
    // behind it.
    EXPECT_EQ(users(2), 0u);
}

// A model whose list table names a list outside the asset is refused and
// its download given back; an instance whose model cannot be had frees
// its record.
TEST_F(ModelCache, AModelOrInstanceThatCannotBeHadLeavesNothing) {
    const std::vector<std::optional<test::Bytes>> items = {test::Bytes(4, 0), test::Bytes(32, 0x11), test::Bytes(8, 0x33)};
    test::Bytes bytes = test::loaded_table(items);
    // The first item, the table of list offsets, follows the three 8-byte entries at offset 24.
    // Its single offset is replaced by one 0x1000 past the asset's end.
    const size_t entry = 8 * items.size();
    const uint32_t outside = static_cast<uint32_t>(bytes.size()) + 0x1000;
    for (uint32_t i = 0; i < 4; i++) bytes[entry + i] = static_cast<uint8_t>(outside >> (24 - 8 * i));
    tree.set({9, 4}, test::AssetNode::plain(bytes));
    serve();
    const auto before = ledger();
    EXPECT_EQ(load(4), 1u);
    EXPECT_EQ(users(4), 0u);
    EXPECT_EQ(read_u32(game::model_cache::model_asset_pointers + 16), 0u);
    EXPECT_EQ(ledger(), before) << "the download given back";

    const vaddr inst_out = outs + 24;
    // The model fails to load again here, after the instance has asked for it, so the error path
    // has to release what the instance itself took.
    EXPECT_EQ(call(game::model_instance_create, 4u, 50u, outs, outs + 4, outs + 8, 0u, inst_out), 1u);
    EXPECT_EQ(ledger(), before) << "the instance record given back";
}

TEST_F(ModelCache, InstancesPoseIntoTheirParityBuffer) {
    namespace mi = game::model_instance;
    small_model(3, {{{0xDF000000, 0}}});
    serve();
    // The fake writes real matrices because the caller converts them afterwards. A float 1.0
    // starts with 0x3F80 and its fixed-point form with 1, so the two can be told apart.
    neighbours.fake(game::fn::skel_pose_matrices, [this](uint8_t* r, recomp_context*) {
        // One identity matrix per joint at the cursor, which moves on.
        const test::DeclaredCall pose = neighbours.last(game::fn::skel_pose_matrices);
        const vaddr cursor = pose.address("cursor");
        const uint32_t joints = pose.u32("count");
        for (uint32_t j = 0; j < joints; j++) {
            // The cursor argument is the address of a pointer, so the target is read through it
            // and the pointer is advanced by 64 bytes per joint below. In a 4x4 matrix, indices 0,
            // 5, 10 and 15 form the diagonal.
            const vaddr m = game::read_u32(r, cursor) + 64 * j;
            for (uint32_t i = 0; i < 16; i++) game::write_f32(r, m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        }
        game::write_u32(r, cursor, game::read_u32(r, cursor) + 64 * joints);
    });
    const vaddr inst_out = outs + 24;
    // Has to be in place before the instance is created, or its clearing call would not be
    // recorded.
    test::watch_library_copies(neighbours);
    ASSERT_EQ(call(game::model_instance_create, 3u, 50u, outs, outs + 4, outs + 8, 0u, inst_out), 0u);
    const vaddr inst = read_u32(inst_out);
    const auto clears = neighbours.calls_to(game::fn::bzero);
    ASSERT_FALSE(clears.empty());
    EXPECT_EQ(clears[0].words({"address", "length"}), (std::vector<uint32_t>{inst, 64})) << "the first 64 bytes, by bzero";
    EXPECT_EQ(read_u8(inst + mi::joint_count), 2u);
    EXPECT_EQ(read_u8(inst + mi::anim_type), 50u);
    EXPECT_EQ(read_u16(inst + game::anim_state::anim) & game::anim_state::hold, 0u) << "its first animation loops";
    const size_t blocks = ledger().size();

    // The parity picks one of the two buffers, so with 1 the pose uses root_matrix[1] and
    // joint_matrices[1].
    write_u8(game::frame_parity, 1);
    // The root matrix for this parity has not been set yet. The update must then do nothing and
    // leave pose_ready at 0.
    call(game::model_instance_update_pose, inst);
    EXPECT_EQ(neighbours.count(game::fn::skel_pose_matrices), 0u) << "no root matrix, no pose";
    EXPECT_EQ(read_u8(inst + mi::pose_ready), 0u);

    const vaddr root = data(64);
    write_u32(inst + mi::root_matrix[1], root);
    call(game::model_instance_update_pose, inst);
    ASSERT_EQ(neighbours.count(game::fn::skel_pose_matrices), 1u);
    // The instance's own root, itself as the animation block and its skeleton.
    const test::DeclaredCall posed = neighbours.calls_to(game::fn::skel_pose_matrices)[0];
    EXPECT_EQ(posed.address("root"), root);
    EXPECT_EQ(posed.address("state"), inst);
    EXPECT_EQ(posed.address("skeleton"), read_u32(inst + mi::skeleton));
    EXPECT_EQ(posed.address("callbacks"), 0u);
    EXPECT_EQ(static_cast<int16_t>(posed.u32("height")), 0);
    EXPECT_EQ(read_u8(inst + mi::pose_ready), 1u);
    // Converted in place: the integer half of element 0 is 1.
    EXPECT_EQ(read_u16(read_u32(inst + mi::joint_matrices[1])), 1u);
    EXPECT_EQ(ledger().size(), blocks) << "the work buffer is given back";

    // Without room for its work buffer the instance skips its pose.
    const uint32_t free_bytes = test::game_heap_largest_free(rdram);
    // Takes all but about 400 bytes of the largest free block, which leaves too little for the
    // pose's work buffer. The update then returns without posing, so the call count stays at 1.
    ASSERT_NE(alloc(free_bytes - 400), 0u);
    call(game::model_instance_update_pose, inst);
    EXPECT_EQ(neighbours.count(game::fn::skel_pose_matrices), 1u);

    call(game::model_instance_free, inst);
    const auto tags = ledger();
    EXPECT_EQ(tags.count(inst), 0u);
    // The instance's record is gone at once, but its matrix block is still on the heap, listed
    // under tag 4.
    EXPECT_EQ(tags.at(read_u32(inst + mi::joint_matrices[0])), 4u);
}

} // namespace type_assets_test
