// The level loader gives objects their handlers from the type table, the
// object pass runs them and the contact pass hands them the characters that
// touched them: nothing faked between the passes and the handlers.
#include <gtest/gtest.h>

#include "game/framework/level_objects.h"
#include "game/framework/state_resets.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/scenery.h"
#include "game/setpieces/doors.h"
#include "game/tables.h"
#include "support/cartridge_fixture.h"
#include "support/db_objects.h"
#include "support/game_maths.h"
#include "support/level_builder.h"
#include "support/matrix_constants.h"
#include "game/collision/dynamic_meshes.h"
#include "game/collision/world.h"
#include "game/framework/level_info.h"
#include "game/gfx/asset_loader.h"
#include "game/collision/probe.h"

namespace setpiece_passes_test {

using game::vaddr;
namespace db = game::dbobj;
namespace op = game::object_placement;
namespace lo = game::level_objects;

constexpr uint32_t room = 30;
constexpr uint32_t lift_type = 50, door_type = 51;

class SetPiecePasses : public test::CartridgeFixture {
protected:
    void SetUp() override {
        CartridgeFixture::SetUp();
        // The handlers and what they reach, real; the loader's graphics and
        // collision set-up and the sounds stand aside.
        for (const game::FunctionTable table : {game::door_functions, game::setpiece_link_functions,
                                                game::hud_angle_functions, game::dbobj_functions,
                                                game::scenery_functions}) {
            for (const game::GameFunction& f : table) enter(f.vram, f.func);
        }
        neighbours.fake_all(game::fn::texture_slots_reset, game::fn::col_surface_table_set, game::fn::gfx_dl_load_textures,
                            game::fn::asset_load_inflate, game::fn::col_select_set, game::fn::col_update_dynamic_meshes,
                            game::fn::col_probe_surfaces, game::fn::object_sound_update);
        test::plant_matrix_constants(rdram);
        write_u32(game::state_data::level_info_header, 0x80600000);
        write_u32(0x800D2E4C, 0x80600400);
        write_f32(game::door_data::restitution, 0.5f);
        write_f32(game::door_data::acceleration, 1.0f);
        plant_type(lift_type, game::fn::lift_update.address, 0);
        plant_type(door_type, game::fn::swing_door_update_shut.address, game::fn::swing_door_contact_open.address);
    }

    void plant_type(uint32_t type, vaddr routine, vaddr contact) {
        const vaddr row = lo::type_table + 12 * type;
        write_u32(row, routine);
        write_u32(row + 4, contact);
        write_u32(row + 8, 0);
    }

    // A placement with its own model 7.
    static test::Record placement(uint32_t type, uint32_t params, int16_t y) {
        test::Record r(68);
        r.u16(op::pos, 100).u16(op::pos + 2, static_cast<uint16_t>(y)).u16(op::pos + 4, 300);
        r.u32(op::model_kind, 0).u32(op::model, 7).u32(op::type, type).u32(op::params, params);
        for (uint32_t k = 0; k < 3; k++) r.f32(op::scale + 4 * k, 1.0f);
        return r;
    }

    test::DbObject object(uint32_t i) { return {rdram, game::dbobj_at(rdram, i)}; }

    // One frame of the object pass, then the contact pass.
    void frame() {
        for (uint32_t i = 0; i < read_u32(game::dbobj_count); i++) {
            object(i).u8(db::state, object(i).u8(db::state) | game::dbobj::update_now);  // seen this frame
        }
        call(game::dbobj_update_all);
        call(game::dbobj_contacts_process);
    }
};

TEST_F(SetPiecePasses, LoadedLiftRisesAndALoadedDoorOpensToATouchingPlayer) {
    test::LevelBuilder level;
    level.model(7, {{{10, 0, 0}, {0, 20, 0}}, {}});
    // The first list: objects the object pass runs outside the groups.
    level.records(test::level_path::first_objects(room),
                  {placement(lift_type, 300u << 16, 40), placement(door_type, (0xFFu << 16) | 90, 0)});
    level.put(cartridge);
    call(game::dbobj_table_build, room, 1u);
    ASSERT_EQ(read_u32(game::dbobj_count), 2u);
    test::DbObject lift = object(0), door = object(1);
    ASSERT_EQ(lift.u32(db::routine), game::fn::lift_update.address);
    ASSERT_EQ(door.u32(db::contact_routine), game::fn::swing_door_contact_open.address);
    // A script gives the lift a speed and a fraction and unlocks the door.
    lift.u32(db::update_state_a, 4).u32(db::update_state, 256);
    door.state(0);
    for (int f = 0; f < 10; f++) frame();
    EXPECT_EQ(lift.y(), 80);
    EXPECT_EQ(door.state(), 0u);
    EXPECT_EQ(door.angle(1), 0.0f);
    // Player 0 walks into the door.
    constexpr vaddr player = test::DbObjects::characters;
    write_u32(player, 1);        // class word: a character
    write_u8(player + 0x127, 0);  // player 0
    const vaddr masks = read_u32(game::dbobj_contact_masks);
    ASSERT_NE(masks, 0u);
    write_u32(masks + 4, 1);  // slot 0 touched the door
    frame();
    EXPECT_EQ(door.state(), 2u);
    for (int f = 0; f < 30; f++) frame();
    EXPECT_GT(door.angle(1), 45.0f);
    for (int f = 0; f < 80; f++) frame();
    EXPECT_EQ(lift.y(), 340);
    EXPECT_EQ(lift.state(), 3u);
    EXPECT_EQ(door.state(), 3u);
    EXPECT_EQ(door.angle(1), 90.0f);
}

} // namespace setpiece_passes_test
