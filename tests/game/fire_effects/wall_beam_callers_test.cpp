// The landed callers of the wall beams' two senders, each run into the real
// sender, the real broadcast and the real beam with no fake between: the
// player trigger pass's action kind 8, the script command dispatcher's
// entity switch, the light-group message and the scene actions that switch
// and break level entities.
#include "game/behaviours/block4/level_entity_handlers.h"
#include "game/modes/scene_player.h"
#include "game/scripting/entity_volumes.h"
#include "wall_beam_fixture.h"
#include "game/attach_effects/bursts.h"
#include "game/characters/attacks.h"
#include "game/lights/lights.h"
#include "game/lights/view_shake.h"

namespace wall_beam_callers_test {

using game::vaddr;
namespace we = game::wall_beam_entity;
namespace wb = game::wall_beam;

class WallBeamCallers : public test::WallBeamFixture {
protected:
    void SetUp() override {
        WallBeamFixture::SetUp();
        write_u32(game::entity_globals::count, 4);
        write_u32(game::entity_globals::table, entity_table);
        for (uint32_t i = 0; i < 4; i++) entity(i, 0, 0);
        e = entity(0, we::hit_kind, rgb(200, 10, 10));
        beam = start(e);
        ASSERT_NE(beam, 0u);
    }
    bool alive() { return class_of(beam) > game::object_data::retired_class; }
    bool on() { return (beam_flags(beam) & wb::on) != 0; }

    // A scene record of type 5 (a command) with its code and first byte.
    vaddr command_record(int16_t code, int8_t sub) {
        const vaddr r = scratch + 0x100;
        for (uint32_t i = 0; i < 16; i += 4) write_u32(r + i, 0);
        write_u8(r, 5);
        write_u16(r + 2, static_cast<uint16_t>(code));
        write_u8(r + 4, static_cast<uint8_t>(sub));
        game::write_vec3(rdram, scratch + 0x200, {0.0f, 0.0f, 0.0f});
        return r;
    }

    vaddr e = 0, beam = 0;
};

TEST_F(WallBeamCallers, TriggerKind8BreaksTheBeamThePlayerWalksInto) {
    const vaddr player = character(0, 100.0f, 0.0f, 10.0f, 200, 1);
    call(game::func_150A25D4, e, player, 0u, 0u, 0u);
    EXPECT_FALSE(alive());
    ASSERT_EQ(calls_to(game::fn::char_hit_from_object).size(), 1u);
    EXPECT_EQ(calls_to(game::fn::char_hit_from_object)[0].address("target"), player);
    EXPECT_EQ(calls_to(game::fn::func_15164F0C)[0].u32("viewport"), 1u);
    EXPECT_EQ(calls_to(game::fn::orient_from_triangle).size(), 2u);
}

TEST_F(WallBeamCallers, TheScriptEntitySwitchTurnsTheBeamOffOnAndBreaksIt) {
    const vaddr block = scratch + 0x300;
    const auto run = [&](uint32_t a) {
        write_u32(block + 8, a);
        call(game::func_150A03B0, 0u, 5u, block);
    };
    run(0);
    EXPECT_FALSE(on()) << "0 switches off";
    run(1);
    EXPECT_TRUE(on());
    run(999);
    EXPECT_FALSE(alive()) << "999 breaks";
    EXPECT_TRUE(calls_to(game::fn::char_hit_from_object).empty());
}

TEST_F(WallBeamCallers, TheLightGroupMessageSwitchesItsEntitiesOff) {
    namespace ed = game::level_entity_handler_data;
    for (uint32_t i = 0; i < ed::message_entity_count; i++) write_u32(ed::message_entities + 4 * i, i == 5 ? 0u : 3u);
    write_u32(ed::level_entities, entity_table);
    neighbours.fake(game::fn::light_set_by_owner, 0);  // light_set_by_owner, after the broadcasts
    call(game::light_group_message);
    EXPECT_FALSE(on());
    EXPECT_TRUE(alive());
}

TEST_F(WallBeamCallers, SceneCharacterEffect11SwitchesTheFirstEntityOff) {
    const vaddr r = command_record(95, 11);
    call(game::func_150265CC, r, 0u, 0u, 0u, 0u, 0u, 0u, scratch + 0x200, 0u, 0u);
    EXPECT_FALSE(on());
    EXPECT_TRUE(alive());
}

TEST_F(WallBeamCallers, SceneLighting9BreaksTheListedEntities) {
    for (uint32_t n = 0; n < 4; n++) write_u32(0x80096A20 + 4 * n, n == 2 ? 0u : 1u);
    const vaddr r = command_record(108, 9);
    call(game::func_1502460C, r, 0u, 0u, 0u, 0u, 0u, 0u, scratch + 0x200, 0u, 0u);
    EXPECT_FALSE(alive());
    EXPECT_TRUE(calls_to(game::fn::func_15164F0C).empty()) << "a scripted break touches no player";
}

} // namespace wall_beam_callers_test
