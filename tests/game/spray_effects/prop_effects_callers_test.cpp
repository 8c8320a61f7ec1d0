// The landed callers run into the real floor scatter and lit prop, with the
// whole game's function tables entered and no fake between: a character's
// debris burst strews its scatter over the floor, and both scene
// dispatchers' lit-prop commands make an area emitter on the real heap
// with its light. The floor search runs on a real collision world and the
// light is the real light record and controller; only the scatter handler
// game data names and the debris burst's other effects are recording fakes.
#include <array>
#include <optional>
#include <vector>

#include "game/behaviours/common/handler_objects.h"
#include "game/characters/character_record.h"
#include "game/effects/debris_class.h"
#include "game/frame.h"
#include "game/hud/floor_contact.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/modes/scene_player.h"
#include "game/spray_effects/area_emitters.h"
#include "support/collision_world.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/random_draws.h"
#include "game/attach_effects/char_bounds.h"

namespace prop_effects_callers_test {

using game::vaddr;
namespace ae = game::area_emitter;
namespace ad = game::area_emitter_data;
namespace so = game::simple_object;
namespace cr = game::character_record;

constexpr vaddr scatter_hook = 0x15FF0300;
constexpr vaddr character = 0x800CC2D0 + 812 * 4, record = 0x80680000, states = 0x80680100;
constexpr vaddr frame_time = 0x800BE9A4;
constexpr uint32_t scene = 3, slot = 1;

class PropEffectsCallers : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_f32(frame_time, 1.0f);
        // The floor at -4 under the whole burst; the light list empty and
        // the flicker presets' middle levels 100 + n.
        test::plant_collision_constants(rdram);
        world.emplace(rdram, 0x80300000, 0x100000);
        world->static_set(0, test::floor_square(-1000, -1000, 1000, 1000, -4));
        world->finish();
        write_u32(game::light_globals::light_list, 0);
        for (uint32_t n = 0; n < 24; n++) write_f32(game::light_presets::flicker_middle + 4 * n, 100.0f + n);
        neighbours.fake(game::fn::floor_find_cached, [this](uint8_t* rd, recomp_context* c) {
            limits.push_back(game::float_bits(neighbours.last(game::fn::floor_find_cached).f32("limit")));
            game::floor_find_cached(rd, c);
        });
        for (uint32_t i = 0; i < 812; i += 4) write_u32(character + i, 0);
    }
    vaddr newest_emitter() { return read_u32(game::object_list_head(1, so::object_class)); }
    // Kind 1 of the lit props: rates, the light's colour and curve.
    void plant_lit_prop_kind() {
        const vaddr k = ad::lit_prop_kinds + ad::lit_prop_kind_size;
        write_f32(k, 2.0f);
        write_f32(k + 4, 1.0f);
        write_bytes(k + 8, {255, 200, 100, 9, 5});
        write_u32(k + 0x10, 0);
    }
    // A scene record of command `code` on track 0 of the slot, its track
    // state holding the position.
    void plant_command(int16_t code, int8_t p4, int8_t p5) {
        for (uint32_t i = 0; i < 8; i++) write_u8(record + i, 0);
        write_u8(record, 5);
        write_u16(record + 2, static_cast<uint16_t>(code));
        write_u8(record + 4, static_cast<uint8_t>(p4));
        write_u8(record + 5, static_cast<uint8_t>(p5));
        write_u32(game::scene_data::slot_word(game::scene_data::track_states, slot), states);
        game::write_vec3(rdram, states, {25.5f, 60.0f, -7.25f});
        write_u32(game::scene_data::slot_word(game::scene_data::end_time, slot), 120);
    }
    gpr dispatch(recomp_func_t* dispatcher) {
        return call(dispatcher, record, 0u, 0u, 20u, slot, 0u, 0u, states + 0x40, scene, 0u);
    }
    void expect_lit_prop(int16_t timer) {
        const vaddr e = newest_emitter();
        ASSERT_NE(e, 0u);
        EXPECT_EQ(read_u8(e + so::kind.offset), ae::kind);
        EXPECT_EQ(read_u8(e + ae::flags.offset), ae::on | ae::culled);
        EXPECT_EQ(read_f32(e + ae::centre.offset), 25.5f);
        EXPECT_EQ(read_f32(e + ae::radius.offset), 100.0f);
        EXPECT_EQ(read_f32(e + ae::rate_base.offset), 2.0f);
        EXPECT_EQ(game::read_s16(rdram, e + so::timer.offset), timer);
        EXPECT_EQ(read_u8(e + 0x0C), scene);
        namespace lr = game::light_record;
        namespace lc = game::light_controller;
        const vaddr light = read_u32(game::light_globals::light_list);
        ASSERT_NE(light, 0u);
        EXPECT_EQ(read_u32(light + lr::next.offset), 0u) << "one light";
        EXPECT_EQ(game::load(rdram, light, lr::pos[0]), 25);
        EXPECT_EQ(game::load(rdram, light, lr::pos[1]), 60);
        EXPECT_EQ(game::load(rdram, light, lr::pos[2]), -7);
        EXPECT_EQ(game::load(rdram, light, lr::colour[0]), 255);
        EXPECT_EQ(game::load(rdram, light, lr::colour[1]), 200);
        EXPECT_EQ(game::load(rdram, light, lr::colour[2]), 100);
        const vaddr controller = read_u32(game::object_list_head(1, lc::object_class));
        ASSERT_NE(controller, 0u);
        EXPECT_EQ(game::load(rdram, controller, lc::light), light);
        EXPECT_EQ(game::load(rdram, controller, lc::type), 9);
        EXPECT_EQ(read_f32(controller + lc::block), 105.0f) << "the kind's curve, preset 5";
    }

    std::optional<test::RandomDraws> draws;
    std::optional<test::CollisionWorldBuilder> world;
    std::vector<uint32_t> limits;
};

TEST_F(PropEffectsCallers, ADebrisBurstStrewsItsScatterOnTheFloor) {
    std::vector<std::array<float, 3>> placed;
    std::vector<uint8_t> wet;
    write_u32(ad::scatter_handlers, scatter_hook);
    neighbours.fake(scatter_hook, [&](uint8_t* rd, recomp_context* c) {
        const game::Vec3 p = game::read_vec3(rd, U32(c->r4));
        placed.push_back({p.x, p.y, p.z});
        wet.push_back(game::read_u8(rd, U32(c->r6)));
    });
    neighbours.fake(game::fn::char_bounds, [this](uint8_t* rd, recomp_context* c) {
        game::write_vec3(rd, neighbours.last(game::fn::char_bounds).address("centre"), {100.0f, 50.0f, 200.0f});
    });
    // The character stands on the floor: its contact (made by the real
    // routine from the record) starts the scatter's searches.
    game::store(rdram, character, cr::floor_y, -4.0f);
    game::store(rdram, character, cr::flags, 0x00200000u);
    for (uint32_t i = 0; i < 3; i++) game::store(rdram, character, cr::pos[i], i == 0 ? 100.0f : i == 1 ? 50.0f : 200.0f);
    write_u8(character + cr::type.offset, 0);  // debris class 0
    draws->script_u32({3});                   // 18 + 3 % 6 points
    call(game::char_debris_effects, character, 0u, 1u, 0u, 0u, 0u, 9u, 1u);
    ASSERT_EQ(placed.size(), 21u);
    for (const auto& p : placed) {
        EXPECT_EQ(p[1], -4.0f);
        EXPECT_LE((p[0] - 100.0f) * (p[0] - 100.0f) + (p[2] - 200.0f) * (p[2] - 200.0f), 300.0f * 300.0f + 1.0f);
    }
    const auto h = neighbours.calls_to(scatter_hook)[0];
    EXPECT_EQ(h.args[3], 9u);
    EXPECT_EQ(h.stack[0], 1u);
    // The floor search went down to 300 below the centre.
    EXPECT_EQ(limits.at(0), game::float_bits(-250.0f));
}

TEST_F(PropEffectsCallers, TheControlDispatchersLitPropCommandMakesTheEmitterAndLight) {
    plant_lit_prop_kind();
    write_f32(0x80096BE0, -30.0f);  // the command's bottom height
    plant_command(108, 1, 0);
    EXPECT_EQ(U32(dispatch(game::func_1502460C)), 1u);
    expect_lit_prop(300);
    EXPECT_EQ(read_f32(newest_emitter() + ae::bottom.offset), -30.0f);
}

TEST_F(PropEffectsCallers, TheEffectsDispatchersPlacedLitPropLastsToItsEndMark) {
    plant_lit_prop_kind();
    write_f32(0x80096C78, -45.0f);
    plant_command(101, 0, 8);
    EXPECT_EQ(U32(dispatch(game::func_150265CC)), 1u);
    expect_lit_prop(100);  // the scene's end at 120, the record at 20
    EXPECT_EQ(read_u8(newest_emitter() + so::flags.offset) & so::counts_down, so::counts_down);
    EXPECT_EQ(read_f32(newest_emitter() + ae::bottom.offset), -45.0f);
}

} // namespace prop_effects_callers_test
