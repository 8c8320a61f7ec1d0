// The landed callers into the real character effect sets, no fake between:
// the carry services' lit light pair making the spray emitter, the trail
// and the light (which then end with their owner through the real emitter,
// lit-object and light-controller updates), the tracked emitters' and asset
// effects' message switches reaching the sets' handlers, and attachment
// kind 61 making the twin beams and its end broadcast removing them.
#include "char_sets_fixture.h"
#include "game/chardraw/attachments.h"
#include "game/effects/asset_effects.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_passes.h"
#include "game/type_effects/ranged_sprays.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/player/context_actions.h"

namespace char_sets_wiring_test {

using game::vaddr;
namespace lo = game::lit_object;
namespace te = game::tracked_emitter;
namespace ca = game::char_attachment;
namespace cd = game::char_trail_data;
namespace lt = game::light_tables;
constexpr vaddr attachment = 0x80660000;
constexpr uint32_t light_class = 53;

class FireEffectsWiringSets : public test::CharSetsFixture {
protected:
    void SetUp() override {
        CharSetsFixture::SetUp();
        bind(light_class, game::object_class_descriptor::update, game::fn::light_controller_update.address);
        write_u32(lt::kind_table + 4 * 14, game::fn::light_kind_follow_coords.address);
        write_u32(lt::coords_chain_table, game::fn::trail_light_keep_alive.address);
        write_f32(cd::emit_rate, 0.1f);
        write_f32(cd::spray_rate, 1.0f);
        write_f32(cd::detail_scale, 1.0f);
        neighbours.fake(game::fn::effect_spray_random);
    }
};

TEST_F(FireEffectsWiringSets, TheLitLightPairGivesASprayEmitterATrailAndALightThatEndWithTheirOwner) {
    game::call_address(rdram, &ctx, game::fn::spawn_lit_light_pair.address, character);
    const vaddr spray = only(te::object_class), trail = only(lo::object_class), light = only(light_class);
    ASSERT_NE(spray, 0u);
    ASSERT_NE(trail, 0u);
    ASSERT_NE(light, 0u);
    EXPECT_EQ(read_u32(spray + 0x40), character);
    EXPECT_EQ(read_u32(read_u32(trail + lo::tail.offset)), character);
    EXPECT_EQ(read_u32(light + 0x28), character);
    EXPECT_EQ(read_u8(trail + game::listed_object::tag.offset), 255u);

    // The character runs: the spray throws pieces, the trail lays points.
    call(game::objects_update_all);  // the spray's first update only looks
    place(character, {160.0f, 0.0f, 0.0f});
    call(game::objects_update_all);
    EXPECT_GT(neighbours.count(game::fn::effect_spray_random), 0u);
    EXPECT_GT(static_cast<int8_t>(read_u8(trail + lo::live.offset)), 2);

    write_u32(character, 0);  // the character is removed
    call(game::objects_update_all);
    EXPECT_EQ(only(te::object_class), 0u) << "the spray ends at its next update";
    EXPECT_EQ(only(light_class), 0u) << "the light's keep-alive ends it";
    EXPECT_EQ(only(lo::object_class), trail) << "the trail fades out first";
    write_u32(frame_ticks, 6);
    for (int frame = 0; frame < 4; frame++) call(game::objects_update_all);
    EXPECT_EQ(only(lo::object_class), 0u);
}

TEST_F(FireEffectsWiringSets, TheSwitchesOfTrackedEmittersAndAssetEffectsReachTheSetsHandlers) {
    game::call_address(rdram, &ctx, game::fn::spawn_lit_light_pair.address, character);
    const vaddr spray = only(te::object_class);
    ASSERT_NE(spray, 0u);
    call(game::tracked_emitter_message, spray, gone(character, id), 0u);
    EXPECT_EQ(only(te::object_class), 0u) << "kind 1 reaches the spray's handler";

    // A kind-2 asset effect of the character, made by hand (its asset comes
    // from the cartridge), answers through the class-84 switch.
    const vaddr effect = U32(game::call(rdram, &ctx, game::object_create, 84u, 1u, 0x100u, 1u, 255u, 1u));
    ASSERT_NE(effect, 0u);
    for (uint32_t i = 0x10; i < 0x100; i += 4) write_u32(effect + i, 0);
    write_u8(effect + game::asset_effect::family.offset, 2);
    write_u32(effect + game::asset_effect::vertex_copies, character);
    write_u8(effect + game::asset_effect::vertex_copies + 4, id);
    call(game::asset_effect_message, effect, swap(character, id, other, other_id), 45u);
    EXPECT_EQ(read_u32(effect + game::asset_effect::vertex_copies), other);
    call(game::asset_effect_message, effect, gone(other, other_id), 0u);
    EXPECT_TRUE(listed(84).empty());
}

TEST_F(FireEffectsWiringSets, AttachmentKindSixtyOneMakesTheBeamsAndItsEndRemovesThem) {
    for (uint32_t i = 0; i < ca::size; i += 4) write_u32(attachment + i, 0);
    write_u8(attachment + ca::owner_id.offset, id);
    write_u8(attachment + ca::model.offset, 61);
    call(game::func_15031A50, attachment, character);
    const auto handlers = listed(35);
    ASSERT_EQ(handlers.size(), 1u);
    EXPECT_EQ(read_u8(handlers[0] + game::simple_object::kind.offset), 51u);
    EXPECT_EQ(listed(86).size(), 4u);

    call(game::func_15031C14, attachment);
    EXPECT_TRUE(listed(35).empty());
    EXPECT_TRUE(listed(86).empty());
}

} // namespace char_sets_wiring_test
