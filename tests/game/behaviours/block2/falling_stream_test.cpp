// The falling stream: creation by kind, the set piece's delayed start, the
// fall to the floor with its drops and fades, the first impact sound, and
// the ribbon across the view's yaw in a guarded scratch block.
#include "stream_fixture.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/characters/character_services.h"

namespace {

using game::vaddr;
using game::Vec3;
using test::Vertex;
namespace ft = game::fall_tail;
namespace fp = game::fall_part;
namespace fd = game::falling_stream_data;
namespace lo = game::lit_object;
namespace cr = game::character_record;

using Words = std::vector<std::vector<uint32_t>>;


TEST_F(SprayStream, FallingKindsAndTheSetPieceCharacter) {
    EXPECT_EQ(make_falling(6), 0u);
    EXPECT_EQ(make_falling(200), 0u);
    EXPECT_EQ(listed_kind(5), 0u);
    EXPECT_EQ(make_falling(2), 0u) << "no character 6";
    EXPECT_EQ(listed_kind(5), 0u);
    neighbours.fake(game::fn::char_lookup, falling_character);
    for (const auto& [anim, floor] : {std::pair<uint16_t, float>{6, 498.0f}, {7, -37.0f}}) {
        game::store(rdram, falling_character, cr::anim_id, anim);
        const vaddr o = make_falling(3);
        ASSERT_NE(o, 0u);
        const vaddr t = game::load(rdram, o, lo::tail);
        EXPECT_EQ(game::load(rdram, t, ft::floor), floor);
        EXPECT_EQ(read_u8(o + 0x25), 30u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x1C)), 160);
        EXPECT_EQ(game::load(rdram, t, ft::emit_ticks), 110);
        EXPECT_EQ(game::load(rdram, t, ft::sound_ticks), 0u) << "the impact countdown starts at 0";
        destroy(o);
    }
    const vaddr pour = make_falling(0);
    ASSERT_NE(pour, 0u);
    const vaddr t = game::load(rdram, pour, lo::tail);
    EXPECT_EQ(std::vector<int>({read_u8(pour + 0x25), read_u8(pour + 0x2F), read_u8(pour + 0x30), read_u8(pour + 0x31),
                                static_cast<int>(read_u32(pour + 0x20))}),
              std::vector<int>({25, 4, 4, 4, 5}));
    EXPECT_EQ(game::load(rdram, t, ft::source_x), 5.0f);
    EXPECT_EQ(game::load(rdram, t, ft::source_puff_rate), 0.0f) << "the pour makes no source puffs";
    EXPECT_EQ(game::load(rdram, t, ft::sound), 440);
    EXPECT_EQ(game::load(rdram, t, ft::texture_set), 24u);
}

TEST_F(SprayStream, FallingTheSetPieceStartsItsStreamWhenTheCountdownPasses) {
    namespace sd = game::simple_object_data;
    write_u32(sd::expire_handlers + 4 * 2, 0x150DDF88);
    neighbours.fake(game::fn::char_lookup, falling_character);
    write_u8(falling_piece + 0x72, 0xFA);
    call(game::setpiece_fall_stream_start, falling_piece);
    EXPECT_EQ(read_u32(game::object_list_head(0, game::simple_object::object_class)), 0u) << "nothing left";
    write_u8(falling_piece + 0x72, 0xFD);
    call(game::setpiece_fall_stream_start, falling_piece);
    const vaddr s = read_u32(game::object_list_head(0, game::simple_object::object_class));
    ASSERT_NE(s, 0u);
    EXPECT_EQ(read_u8(s + 0x28), 4u);
    for (int f = 0; f < 100; f++) call(game::simple_object_update, s);
    EXPECT_EQ(listed_kind(5), 0u) << "not before the countdown passes zero";
    call(game::simple_object_update, s);
    const vaddr o = listed_kind(5);
    ASSERT_NE(o, 0u);
    const vaddr t = game::load(rdram, o, lo::tail);
    EXPECT_EQ(game::load(rdram, t, ft::source_x), read_f32(0x800A0CB0)) << "kind 4";
}

TEST_F(SprayStream, FallingAPartBelowTheFloorDropsAllOlderOnes) {
    const vaddr o = make_falling(0);
    const vaddr t = game::load(rdram, o, lo::tail);
    game::store(rdram, t, ft::floor, 0.0f);
    game::store(rdram, t, ft::pull, 0.0f);
    plant_falling(o, {50, 40, -5, 30, 20}, 6);
    draws->script_u32({3, 8});
    EXPECT_EQ(U32(call(game::fall_stream_drop_update, o)), 1u) << "whatever its last call answered";
    EXPECT_EQ(static_cast<int8_t>(read_u8(o + 0x2C)), 3);
    EXPECT_EQ(read_u8(o + 0x2D), 4u) << "the impact part is the oldest";
    EXPECT_EQ(game::load(rdram, fall_part_at(o, 4), fp::y), 0.0f);
    const int ramp[4] = {0, 63, 127, 190};
    for (int k = 0; k < 4; k++) EXPECT_EQ(game::load(rdram, fall_part_at(o, 4 + k), fp::alpha), ramp[k]) << k;
    EXPECT_EQ(args_of(game::fn::sound_play.address, 5), (Words{{443, 0x7FFF, 0x40, 0, 0}})) << "the first fall plays at once";
    EXPECT_EQ(game::load(rdram, t, ft::sound_ticks), 8u);
    EXPECT_EQ(game::read_vec3(rdram, o + 0x54).x, 20.0f);
}

TEST_F(SprayStream, FallingEmissionEndFadesTheNewestFour) {
    const vaddr o = make_falling(0);
    const vaddr t = game::load(rdram, o, lo::tail);
    game::store(rdram, t, ft::rate, 0.0f);
    plant_falling(o, {50, 40, 30, 20, 10, 5}, 8);
    game::store(rdram, t, ft::emit_ticks, int16_t{1});
    call(game::fall_stream_emit_update, o);
    EXPECT_EQ(game::load(rdram, fall_part_at(o, 8), fp::alpha), 255) << "a tick left still emits";
    call(game::fall_stream_emit_update, o);
    const int ramp[4] = {0, 63, 127, 190};
    for (int k = 0; k < 4; k++) EXPECT_EQ(game::load(rdram, fall_part_at(o, 8 - k), fp::alpha), ramp[k]) << k;
    EXPECT_EQ(read_u8(o + 0x30), 0u);
    EXPECT_EQ(read_u16(o + 0x1E) & 2, 0);
}

TEST_F(SprayStream, FallingEmitsTheWholePartsOwed) {
    const vaddr o = make_falling(0);
    const vaddr t = game::load(rdram, o, lo::tail);
    write_f32(fd::emit_threshold, 0.0f);
    game::store(rdram, t, ft::rate, 3.5f);
    game::store(rdram, t, ft::pull, 0.0f);
    game::store(rdram, t, ft::floor, -1000.0f);
    call(game::lit_object_update, o);
    EXPECT_TRUE(listed(34, o, 1));
    EXPECT_EQ(static_cast<int8_t>(read_u8(o + 0x2C)), 3);
    EXPECT_EQ(game::load(rdram, t, ft::owed), 0.5f);
    game::store(rdram, t, ft::owed, 0.0f);
    game::store(rdram, t, ft::rate, 1.0f);
    call(game::fall_stream_emit_update, o);
    EXPECT_EQ(static_cast<int8_t>(read_u8(o + 0x2C)), 3) << "exactly 1.0 emits none";
}

TEST_F(SprayStream, FallingRibbonNeedsTwoPartsAndStaysInItsHalf) {
    const vaddr o = make_falling(0);
    write_f32(fd::view_yaw_sin, 0.0f);
    write_f32(fd::view_yaw_cos, 1.0f);
    write_u16(fd::texture_sets + 12 * 24 + 6, 3);
    scratch.emplace(rdram, o + lo::scratch_slots, 0, block, 25 * 32 + 160, 0);
    plant_falling(o, {50}, 3);
    EXPECT_EQ(U32(call(game::fall_stream_ribbon_draw, o, dl, 0u)), dl);
    EXPECT_EQ(neighbours.count(game::fn::rs_set_texture), 0u);
    plant_falling(o, {50, 40}, 3);
    write_u8(fall_part_at(o, 3) + 0x16, 1);
    write_u8(fall_part_at(o, 2) + 0x16, 254);
    const auto loads = segment_loads(U32(call(game::fall_stream_ribbon_draw, o, dl, 0u)));
    const vaddr v = scratch->current();
    ASSERT_EQ(loads, std::vector<vaddr>{v});
    EXPECT_EQ(vertex(v), (Vertex{5, 50, 0, 64, 0, 255}));
    EXPECT_EQ(vertex(v + 16), (Vertex{-5, 50, 0, 64, 128, 255}));
    EXPECT_EQ(vertex(v + 32).s, 254 * 64 - 0x4000) << "the phase wrapped";
    EXPECT_EQ(vertex(v + 64).s, 254 * 64) << "the unshifted copy";
    EXPECT_TRUE(scratch->intact());
}

} // namespace
