// The callers into the real after-images and wobble strips with nothing
// faked at their addresses: the frame's update pass captures a character's
// pose, the actor draw of a view draws its ghost through the real character
// draw in its after-image mode, the removal of the character drops the
// record, and a room's tick runs a registered strip.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/emitters/afterimages.h"
#include "game/emitters/wobble_strips.h"
#include "game/framework/state_resets.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/frame_passes.h"
#include "game/modes/object_lists.h"
#include "support/game_heap.h"
#include "support/hook_recorder.h"
#include "support/game_maths.h"
#include "tests/game/gfx/frame_fixture.h"
#include "game/attach_effects/startup_effects.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/block4/level_entity_handlers.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/model_parts.h"
#include "game/chardraw/pose.h"
#include "game/chardraw/type_assets.h"

namespace afterimages_run_test {

using game::vaddr;
namespace ar = game::afterimage_record;
namespace ad = game::afterimage_data;

constexpr vaddr joints = 0x80500000;
constexpr vaddr variants = 0x80510000;  // no loaded type in the list entry

class AfterImagesRun : public test::FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        const std::set<std::string> real = {"afterimage_list_update", "afterimage_list_draw", "heap_free"};
        std::vector<std::pair<vaddr, recomp_func_t*>> faked;
        for (const game::FrameNeighbour& n : game::frame_neighbours())
            if (!real.count(n.name)) faked.emplace_back(n.vram, LOOKUP_FUNC(n.vram));
        enter_game_routines();
        for (const auto& [vram, func] : faked) enter(vram, func);
        test::plant_game_maths(rdram);
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // The type handlers as game data names them.
        const vaddr handlers[3][2] = {{game::fn::char_afterimage_capture.address, game::fn::dbobj_afterimage_capture.address}, {game::fn::afterimage_buffer_retire.address, game::fn::afterimage_buffer_retire_alt.address}, {game::fn::char_afterimage_draw.address, game::fn::dbobj_afterimage_draw.address}};
        for (uint32_t t = 0; t < 2; t++) {
            write_u32(ad::update_handlers + 4 * t, handlers[0][t]);
            write_u32(ad::release_handlers + 4 * t, handlers[1][t]);
            write_u32(ad::draw_handlers + 4 * t, handlers[2][t]);
        }
        write_u32(ad::lists, 0);
        write_u32(ad::lists + 4, 0);
        neighbours.fake(game::fn::func_1502DB20, 1);    // one joint per pose
        neighbours.fake(game::fn::char_type_ensure_loaded);
        hero = game::character_of_slot(1);
        for (uint32_t i = 0; i < game::character_record::size; i += 4) write_u32(hero + i, 0);
        write_u32(hero, 1);
        write_u32(hero + game::character_record::variants.offset, variants);
        write_u32(variants, 0xFFFFFFFF);
        write_u32(hero + game::character_record::joints.offset, joints);
        game::store(rdram, hero, game::character_record::alpha, 255);
        for (uint32_t v = 0; v < 4; v++) game::store(rdram, hero, game::character_record::view_alpha[v], 255);
        for (uint32_t i = 0; i < 64; i += 4) write_u32(joints + i, 0x00010001);
        write_u32(0x800BE9E4, 1);  // frame ticks
        write_u8(0x800BE9C0, 0);   // frame parity
    }
    vaddr hero = 0;
};

TEST_F(AfterImagesRun, UpdatePassCapturesAndTheActorDrawShowsTheGhost) {
    call(game::char_afterimage_start, hero, 60u, 0u);
    const vaddr r = read_u32(ad::lists);
    ASSERT_NE(r, 0u);
    call(game::game_update_pass);
    EXPECT_EQ(game::load(rdram, r, ar::valid), 1);
    EXPECT_EQ(game::load(rdram, r, ar::alpha), 36);
    const vaddr newest = game::load(rdram, r, ar::buffer) + 64 * 2;
    EXPECT_EQ(read_u32(newest), 0x00010001u);

    // The character draw opens its matrix group in the after-image mode,
    // with the ghost's matrices and alpha (36 x 3 / 8 = 13) set for it.
    std::vector<std::array<uint32_t, 4>> ghosts;  // slot, mode, matrices, alpha
    test::HookRecorder push(game::hooks::tag_object_matrix_push, [&](uint8_t* rd, recomp_context* c) {
        ghosts.push_back({U32(c->r5), game::read_u32(rd, U32(c->r29) + 0x168), game::read_u32(rd, 0x800DF7C0),
                          game::read_u8(rd, 0x800DF7C4)});
    });
    call(game::view_draw_actors, list0, 0u);
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_EQ(ghosts[0], (std::array<uint32_t, 4>{1, 4, game::load(rdram, r, ar::buffer), 13}));

    for (vaddr fake : {game::fn::char_group1_cleanup.address, game::fn::sound_stop_character_all.address, game::fn::char_remove_all_attachments.address, game::fn::char_parts_release.address}) neighbours.fake(fake);
    call(game::char_remove, hero, 0u);
    EXPECT_EQ(read_u32(ad::lists), 0u);
}

TEST_F(AfterImagesRun, RoomTickRunsARegisteredStrip) {
    namespace wk = game::wobble_strip_kind;
    constexpr vaddr objects = 0x80520000;
    const vaddr p = game::state_data::wobble_strip_params;  // kind 0
    game::store(rdram, p, wk::z_scale, -0.03125f);         // point = -1.25 x local z
    game::store(rdram, p, wk::z_bound, -31);
    game::store(rdram, p, wk::x_bound, 200);
    game::store(rdram, p, wk::push, -12);
    write_u32(game::dbobj_count, 1);
    write_u32(game::dbobjs, objects);
    call(game::float_block_registry_clear);
    call(game::float_block_register, 0u);
    const vaddr points = read_u32(game::state_data::wobble_strip_points);
    const vaddr c = game::character_of_slot(0);
    for (uint32_t i = 0; i < game::character_record::size; i += 4) write_u32(c + i, 0);
    write_u32(c, 1);
    write_f32(c + 0x14, 50.0f);
    write_f32(c + 0x1C, -8.0f);  // point 10
    game::call_address(rdram, &ctx, game::fn::positional_sound_pair_tick.address, 0u);
    const float forces[] = {0, -6, -12, -6, 0};
    for (uint32_t k = 8; k <= 12; k++) EXPECT_EQ(read_f32(points + 12 * k), forces[k - 8]) << k;
}

} // namespace afterimages_run_test
