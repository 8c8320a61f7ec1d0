/*
 * Runs room set-up routines against planted memory and checks what they leave behind. Each test
 * writes the values a routine reads, calls it, then looks at the returned value, at memory, or at
 * the arguments recorded by a faked neighbour. The matrix set-up is covered twice: with its matrix
 * builder faked, to see the arguments for each view, and with the builder left real, to see the
 * bytes. Marker values just past a written area show where a clearing or writing loop stops.
 */
#include "game/behaviours/common/room_startup_steps.h"
#include "game/chardraw/model_assets.h"
#include "game/emitters/effect_assets.h"
#include "game/gfx/viewports.h"
#include "level_entity_fixture.h"
#include "game/behaviours/block4/site_sounds.h"
#include "game/emitters/effect_queue.h"
#include "game/kernel/segment_library.h"

namespace room_startup_steps_test {

using namespace game;
using namespace room_startup_data;

TEST_F(LevelEntities, EffectVariantByRoom) {
    // Neighbouring room numbers need not share a variant: 40 gives 6 but 41 gives 5, and 44 gives
    // 2 but 45 gives 5.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 2}, {44, 2}, {55, 2}, {40, 6}, {41, 5}, {12, 5}, {45, 5}};
    for (const auto& [room, variant] : cases) {
        write_u32(current_room, room);
        EXPECT_EQ(call(room_effect_variant_pick), static_cast<gpr>(variant)) << "room " << room;
    }
}

// One matrix per view, each sized to its view, with the game's far plane.
TEST_F(LevelEntities, OrthographicMatrixPerView) {
    constexpr vaddr records = 0x80250000;
    write_u32(viewports, records);
    // All four records are filled even when fewer views are active. The widths 320, 160, 106.67
    // and 80 differ, so a matrix built from the wrong record shows up in its left and right.
    for (uint32_t v = 0; v < 4; v++) {
        write_f32(records + viewport_record::size * v + viewport_record::width, 320.0f / static_cast<float>(v + 1));
        write_f32(records + viewport_record::size * v + viewport_record::height, 240.0f);
    }
    write_f32(ortho_far, 2000.0f);
    neighbours.fake(game::fn::util_mtx_ortho_fixed);
    // The routine reads the index of the last view, not a count: -1 must build nothing, 0 one
    // matrix and 3 four.
    for (const int32_t last : {-1, 0, 3}) {
        neighbours.clear_calls();
        write_u32(last_view_index, U32(last));
        call(viewport_ortho_setup);
        const auto calls = neighbours.calls_to(game::fn::util_mtx_ortho_fixed);
        ASSERT_EQ(calls.size(), static_cast<size_t>(last + 1)) << last;
        for (uint32_t v = 0; v < calls.size(); v++) {
            const float w = 320.0f / static_cast<float>(v + 1);
            EXPECT_EQ(calls[v].address("fixed"), viewport_ortho_mtx + 64 * v);
            EXPECT_EQ(bits_float(game::float_bits(calls[v].f32("left"))), -w / 2);
            EXPECT_EQ(bits_float(game::float_bits(calls[v].f32("right"))), w / 2);
            EXPECT_EQ(bits_float(game::float_bits(calls[v].f32("bottom"))), -120.0f);
            EXPECT_EQ(bits_float(game::float_bits(calls[v].f32("top"))), 120.0f);
            EXPECT_EQ(bits_float(game::float_bits(calls[v].f32("near"))), 1.0f);
            EXPECT_EQ(bits_float(game::float_bits(calls[v].f32("far"))), 2000.0f);
            EXPECT_EQ(bits_float(game::float_bits(calls[v].f32("scale"))), 1.0f);
        }
    }
}

// The real projection builder: one view writes its matrix and nothing
// after it.
TEST_F(LevelEntities, OneViewWritesOneMatrixAtItsPlace) {
    constexpr vaddr records = 0x80250000;
    write_u32(viewports, records);
    write_f32(records + viewport_record::width, 320.0f);
    write_f32(records + viewport_record::height, 240.0f);
    write_f32(ortho_far, 2000.0f);
    write_u32(last_view_index, 0);
    // The marker covers two matrices, so the second one reveals a write past view 0.
    for (uint32_t i = 0; i < 2 * matrix_size; i += 4) write_u32(viewport_ortho_mtx + i, 0xA5A5A5A5);
    call(viewport_ortho_setup);
    // Element 0 is 2 / 320 in 16.16: integer half 0, fraction 409.
    EXPECT_EQ(read_u16(viewport_ortho_mtx), 0u);
    // 2 / 320 is 0.00625, and times 65536 that is 409.6, cut to 409. The fraction halves start 32
    // bytes in, after the sixteen integer halves.
    EXPECT_EQ(read_u16(viewport_ortho_mtx + 32), 409u);
    for (uint32_t i = matrix_size; i < 2 * matrix_size; i += 4) EXPECT_EQ(read_u32(viewport_ortho_mtx + i), 0xA5A5A5A5u);
}

TEST_F(LevelEntities, AssetCountsClearedUpToTheirTable) {
    // The fill runs past the cleared range, which ends at 482, so entry 483 must keep its 3.
    for (uint32_t i = 0; i < 490; i++) write_u8(model_cache::model_asset_refcounts + i, 3);
    call(asset_refcounts_clear);
    EXPECT_EQ(read_u8(model_cache::model_asset_refcounts), 0u);
    EXPECT_EQ(read_u8(model_cache::model_asset_refcounts + 482), 0u);
    EXPECT_EQ(read_u8(model_cache::model_asset_refcounts + 483), 3u);
    // Asset 484 stands for none: its release is refused and changes nothing.
    write_u32(model_cache::model_asset_pointers + 4 * 484, 0x80300000);
    call(effect_asset_release, effect_asset_data::effect_asset_none);
    EXPECT_EQ(read_u8(model_cache::model_asset_refcounts + 484), 3u);
    EXPECT_EQ(read_u8(model_cache::model_asset_refcounts + 483), 3u);
}

TEST_F(LevelEntities, SmallStartUpSteps) {
    neighbours.fake(game::fn::class29_create, 0x80310000);
    call(room_class29_object_create);
    EXPECT_EQ(read_u32(room_class29_object), 0x80310000u);
    const auto made = neighbours.calls_to(game::fn::class29_create);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ((std::array<uint32_t, 3>{made[0].u32("limit"), made[0].u32("hold"), made[0].u32("flags")}),
              (std::array<uint32_t, 3>{4, 300, 0}));

    // Six bytes are set but five belong to the routine; the sixth must survive.
    for (uint32_t i = 0; i < 6; i++) write_u8(lamp_states + i, 7);
    call(room_flag_bytes_clear);
    for (uint32_t i = 0; i < 5; i++) EXPECT_EQ(read_u8(lamp_states + i), 0u);
    EXPECT_EQ(read_u8(lamp_states + 5), 7u);

    neighbours.fake(game::fn::effect_block_clear_b);
    call(room_effect_block_reset);
    EXPECT_EQ(neighbours.count(game::fn::effect_block_clear_b), 1u);
    // These two have no result to check; the calls only have to return.
    call(empty_routine_a);
    call(empty_routine_b);
}

} // namespace room_startup_steps_test
