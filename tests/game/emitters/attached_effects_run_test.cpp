// The callers of the effect asset slots and the ambient sets run into the
// real routines with nothing faked between: model pieces load and release
// their asset over a synthetic cartridge, the frame pass ages the slot a real
// flyer marks, and the entity trigger pass starts a real ambient set.
#include "game/emitters/ambient_sets.h"
#include "game/emitters/effect_assets.h"
#include "game/framework/ambient_flyers.h"
#include "game/gfx/frame_neighbours.h"
#include "game/gfx/frame_passes.h"
#include "game/kernel/heap.h"
#include "game/modes/object_passes.h"
#include "game/sprite_particles/model_pieces.h"
#include "game/gfx/asset_loader.h"
#include "game/lights/quad_effects.h"
#include "game/modes/sprite_objects.h"
#include "support/level_builder.h"
#include "tests/game/scripting/entity_fixture.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/leaf_maths.h"
#include "game/modes/object_lists.h"

namespace {

using game::float_bits;
using game::vaddr;
using namespace game::ambient_data;
namespace eas = game::effect_asset_slot;
namespace mc = game::model_cache;

// Every routine entered over the real heap and a synthetic cartridge, with
// the level entities' neighbours faked.
class AttachedEffectsRun : public test::EntityFixture {
protected:
    static constexpr uint32_t piece_asset = 11;
    static constexpr vaddr flyer = 0x80740000, pose = 0x80741000;
    static constexpr uint32_t flyer_slot = 3;

    void SetUp() override {
        EntityFixture::SetUp();
        neighbours.fake(game::fn::gfx_dl_load_textures, [this](uint8_t* r, recomp_context* c) {
            game::write_u32(r, neighbours.last(game::fn::gfx_dl_load_textures).address("ids"), 0x80600000);
        });
        neighbours.fake(game::fn::texture_release_list);
        neighbours.fake(game::fn::vertex_pair_swing);
        for (uint32_t s = 0; s < slot_count; s++) write_u8(ambient_asset_slot_state + s, static_cast<uint8_t>(released));
    }

    // model_piece_burst(count, asset, x, y, z, speed, smallest, largest, spread, landing, life, bounce, tag, group)
    void burst(uint32_t count) {
        const uint32_t args[] = {count, piece_asset, float_bits(10), float_bits(20), float_bits(30), float_bits(-4),
                                 float_bits(0.5f), float_bits(1.0f), float_bits(64), 2, 90, float_bits(-0.5f), 7, 1};
        game::call_function(rdram, &ctx, game::model_piece_burst, args, 14);
    }

    // The frame pass with everything it reaches by address faked but the
    // slot upkeep and the heap it releases blocks to; its object pass runs
    // the flyer until it is destroyed.
    void frame_pass_neighbours() {
        for (const game::FrameNeighbour& n : game::frame_neighbours()) {
            if (n.vram != game::fn::ambient_slots_frame_update.address && n.vram != game::fn::heap_free.address)
                neighbours.fake(n.vram);
        }
        neighbours.fake(game::fn::objects_update_all, [this](uint8_t* r, recomp_context* c) {
            if (!flyer_destroyed) game::call(r, c, game::flyer_update_wake, flyer);
        });
        neighbours.fake(game::fn::dist2d_approx, 1000);
        neighbours.fake(game::fn::object_destroy, [this](uint8_t*, recomp_context* c) {
            flyer_destroyed = flyer_destroyed || neighbours.last(game::fn::object_destroy).address("object") == flyer;
        });
    }

    bool flyer_destroyed = false;
};

TEST_F(AttachedEffectsRun, ModelPiecesLoadAndReleaseTheirAssetThroughTheRealSlots) {
    // Effect asset 11: a table of one item, the display list, which loads
    // vertices at the block's +0x18.
    test::AssetTreeBuilder tree;
    tree.set({9, piece_asset},
             test::AssetNode::plain(test::loaded_table({test::commands_bytes({{0x01001002, 0x18}, test::end_command})})));
    cartridge.put_tree(tree.build());
    bool room_for_pieces = true;
    neighbours.fake(game::fn::object_create_class16,
                    [&](uint8_t*, recomp_context* c) { c->r2 = room_for_pieces ? 0x80650000 : 0; });
    const auto users = [&] { return read_u8(mc::model_asset_refcounts + piece_asset); };

    burst(3);
    EXPECT_EQ(users(), 3);
    const vaddr block = read_u32(mc::model_asset_pointers + 4 * piece_asset);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(read_u32(read_u32(block) + 4), block + 0x18) << "the vertex load relocated by the block";
    EXPECT_EQ(neighbours.count(game::fn::gfx_dl_load_textures), 1u) << "three pieces, one download";

    // Pieces that find no room give their use back at once; the last use
    // hands the textures back and leaves the block to the heap's ageing.
    room_for_pieces = false;
    burst(2);
    EXPECT_EQ(users(), 3);
    EXPECT_EQ(neighbours.count(game::fn::gfx_dl_load_textures), 1u);
    for (int i = 0; i < 3; i++) call(game::effect_asset_release, piece_asset);
    EXPECT_EQ(users(), 0);
    EXPECT_EQ(neighbours.count(game::fn::texture_release_list), 1u);
    EXPECT_EQ(read_u32(block - 4) >> 24, static_cast<uint32_t>(game::heap::Owner::three_frames));
}

TEST_F(AttachedEffectsRun, TheFramePassFreesASlotARealFlyerStoppedMarking) {
    frame_pass_neighbours();
    // Slot 3 loaded and marked; set 0 no longer runs.
    const vaddr block = game::heap::alloc(rdram, &ctx, {0x40, game::heap::Owner::level});
    const vaddr s = effect_asset_slots + eas::size * flyer_slot;
    write_u32(s + eas::block.offset, block);
    write_u32(s + eas::pose_a.offset, pose);
    write_u32(s + eas::textures.offset, 0x80600000);
    write_u32(ambient_asset_slot_dls + 4 * flyer_slot, block);
    write_u8(ambient_asset_slot_state + flyer_slot, 1);
    write_u8(ambient_set_in_use, 0);
    // A resting flyer of set 0, almost faded out.
    namespace af = game::ambient_flyer;
    for (uint32_t i = 0; i < af::size; i += 4) write_u32(flyer + i, 0);
    write_u8(flyer + af::slot.offset, flyer_slot);
    write_u8(flyer + af::alpha.offset, 4);
    const auto state = [&] { return static_cast<int8_t>(read_u8(ambient_asset_slot_state + flyer_slot)); };

    std::vector<int8_t> states;
    for (int pass = 0; pass < 3; pass++) {
        call(game::game_update_pass);
        states.push_back(state());
    }
    EXPECT_EQ(states, (std::vector<int8_t>{1, 1, 0})) << "the flyer marks while it fades, not once it is gone";
    EXPECT_TRUE(flyer_destroyed);
    for (int8_t expected : {-1, -2}) {
        call(game::game_update_pass);
        EXPECT_EQ(state(), expected);
        EXPECT_EQ(read_u32(s), block);
    }
    const size_t live = live_blocks();
    call(game::game_update_pass);
    EXPECT_EQ(read_u32(s), 0u) << "released in the fourth pass after the last mark";
    EXPECT_EQ(read_u32(ambient_asset_slot_dls + 4 * flyer_slot), 0u);
    EXPECT_EQ(live_blocks(), live - 1);
    ASSERT_EQ(neighbours.count(game::fn::texture_release_list), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::texture_release_list)[0].address("ids"), 0x80600000u);
}

TEST_F(AttachedEffectsRun, TheTriggerPassStartsARealAmbientSet) {
    namespace ent = game::level_entity;
    enter(game::fn::func_15183290.address, game::func_15183290);
    neighbours.fake(game::fn::asset_download);  // the slots stay empty
    neighbours.fake(game::fn::flyer_spawn);
    test::LevelEntities t = table(2);
    for (uint32_t i = 0; i < 2; i++) {
        t.place(i, {0, 0, 0, 50, 100, 0, ent::upright_cylinder});
        t.set_kind(i, 4, 11);
        // size1 5, size2 6, count 3; size3 7, no height; the extra word.
        store(rdram, t[i], ent::param_a, 0x00050603u);
        store(rdram, t[i], ent::param_b, 0x07000000u);
        store(rdram, t[i], ent::param_c, 0xE0u + i);
    }
    build(t, 2);
    make_player(0);
    put(0, 0, 10, 0);
    trigger(0);
    const auto made = neighbours.calls_to(game::fn::flyer_spawn);
    ASSERT_EQ(made.size(), 2u);
    for (uint32_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read_u8(ambient_set_in_use + i), 1u);
        EXPECT_EQ((std::vector<uint32_t>{made[i].u32("count"), made[i].u32("group"), made[i].u32("outer"), made[i].u32("height_spread"),
                                         made[i].u32("inner"), made[i].u32("ground_flags")}),
                  (std::vector<uint32_t>{3, i, 80, 96, 112, 0xE0 + i}));
        EXPECT_EQ(load(rdram, t[i], ent::param_b) & 0xFFFF, (i << 8) | 0xF0) << "the entity keeps its set";
    }
    EXPECT_EQ(read_u8(ambient_set_in_use + 2), 0u);
    EXPECT_EQ(neighbours.count(game::fn::asset_download), 8u) << "slots 2 to 5, tried for each set";
}

} // namespace
