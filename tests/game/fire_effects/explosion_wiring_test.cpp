// The landed callers into the real explosion, impact and burst routines,
// nothing faked between: the kill-by-type routine on an airborne type 71
// into the explosion and on into its floor ring, the behaviour forwarder
// into a grounded explosion, the script's ring tint into the floor ring,
// player control's spawn routine into the midpoint impact and the
// spawn-by-type handler into the white flash. The handler objects with a
// payload, the splats and the flash's companion sprite are the real ones on
// the real heap, read back from their object lists; only the spawners at
// the far end record.
#include <vector>

#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/characters/character_record.h"
#include "game/characters/player_life.h"
#include "game/fire_effects/death_impact_effects.h"
#include "game/frame.h"
#include "game/effects/template_effects.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/char_behaviours/effect_forwarding.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/positioned_sounds.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/debris_class.h"
#include "game/hud/floor_contact.h"
#include "game/lights/light_controllers.h"
#include "game/spray_effects/impact_rings.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "game/behaviours/block3/owner_effects.h"
#include "game/debris_effects/pickers.h"
#include "game/player/context_actions.h"

namespace explosion_wiring_test {

using game::vaddr;
using game::Vec3;
namespace cr = game::character_record;

class FireEffectsWiring : public test::GameFixture {
protected:
    // The base fixture comes up first, because the steps below use its memory, context and
    // neighbours. What is faked here by name alone only records its calls, so a test checks the
    // arguments that arrived and not an effect in the game's memory.
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        neighbours.fake_all(game::fn::rumble_at_position, game::fn::view_shake_at_position,
                            game::fn::burst_preset_spawn, game::fn::light_flash_random, game::fn::particle_ring_spawn,
                            game::fn::sound_play_3d, game::fn::ring_spawn_pair_variant, game::fn::light_at_position,
                            game::fn::burst_spawn_ranged, game::fn::floor_find_cached,
                            game::fn::particle_burst_from_ranges, game::fn::char_debris_effects,
                            game::fn::drop_effect_create);
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // Real, and still counted.
        neighbours.fake(game::fn::simple_object_with_payload, game::simple_object_with_payload);
        // Passing a routine as its own fake keeps its behaviour while its calls are recorded. The
        // tests can therefore both count these spawns and find the objects they made through
        // listed().
        neighbours.fake(game::fn::splat_random_on_surface, game::splat_random_on_surface);
        neighbours.fake(game::fn::spawn_simple_object, game::spawn_simple_object);
        neighbours.fake(game::fn::follow_sprite_companion, game::follow_sprite_companion);
    }

    // Follows an object list from its head word through the link at offset 8 of each object until
    // a zero link, so an empty list gives an empty vector. The addresses come back in list order.
    // A list that looped back on itself would never end here.
    std::vector<vaddr> listed(uint32_t group, uint32_t cls) {
        std::vector<vaddr> out;
        for (vaddr o = read_u32(game::object_list_head(group, cls)); o != 0; o = read_u32(o + 8)) out.push_back(o);
        return out;
    }

    // Always rebuilds the same slot, so a second call within one test replaces the first character
    // and returns the same address. The record is cleared before any field is stored, which means
    // whatever a test leaves unset reads as zero, including the airborne value and the floor
    // fields.
    vaddr character(uint8_t type, Vec3 at) {
        const vaddr c = game::character_of_slot(4);
        for (uint32_t i = 0; i < cr::size; i += 4) write_u32(c + i, 0);
        game::store(rdram, c, cr::class_word, 2);
        game::store(rdram, c, cr::type, type);
        game::write_vec3(rdram, c + cr::pos, at);
        return c;
    }
};

TEST_F(FireEffectsWiring, KillByTypeOnAnAirborneType71ReachesTheRealFloorRing) {
    const vaddr c = character(71, {40, 500, -60});
    // A non-zero airborne value selects the path through the floor ring. The forwarder's test
    // leaves it at zero and gets the grounded path with debris instead.
    game::store(rdram, c, game::blast_character::airborne, 3.0f);
    game::store(rdram, c, cr::floor_y, 12.0f);
    game::store(rdram, c, cr::floor_word, 0x1234);
    call(game::func_1507D754, c);
    const auto rings = neighbours.calls_to(game::fn::ring_spawn_pair_variant);
    // An ASSERT rather than an EXPECT, since the lines below index the first call and a miss has
    // to end the test before that.
    ASSERT_EQ(rings.size(), 1u);
    const Vec3 p = game::read_vec3(rdram, rings[0].address("centre"));
    EXPECT_EQ(p.x, 40.0f);
    // The height comes from the stored floor and not from the feet: 12 + 2 = 14, although the
    // character stands at 500. The x and z are the character's own.
    EXPECT_EQ(p.y, 14.0f) << "2.0 above the kept floor";
    EXPECT_EQ(p.z, -60.0f);
    EXPECT_EQ(read_u32(rings[0].address("contact") + 0x18), 0x1234u) << "the contact filled from the character";
    EXPECT_EQ(rings[0].u32("pair"), 2u);
    EXPECT_EQ(rings[0].u32("tag"), 255u);
    EXPECT_EQ(rings[0].u32("group"), 1u);
    const auto sound = neighbours.calls_to(game::fn::sound_play_3d);
    ASSERT_EQ(sound.size(), 1u);
    // 500 + 135 = 635, compared as a whole number because the sound call carries its coordinates
    // as integers and not as floats.
    EXPECT_EQ(sound[0].u32("y"), 635u) << "the explosion 135 above the feet";
    // The floor height and word stored on the character are enough on this path, so no floor
    // search takes place. The grounded path below makes exactly one.
    EXPECT_EQ(neighbours.count(game::fn::floor_find_cached), 0u);
}

TEST_F(FireEffectsWiring, PlayerControlsSpawnRoutineReachesTheMidpointImpact) {
    constexpr vaddr spawn_origin = 0x800D1560, spawn_ref = 0x800D1570;
    const vaddr c = character(10, {0, 0, 0});
    // Both points are read from fixed addresses in the game's memory, so they have to be written
    // before the call. Halfway from (0, 0, 0) to (100, 60, -20) is (50, 30, -10), with a different
    // value on each axis so that swapped coordinates would show.
    game::write_vec3(rdram, spawn_origin, {0, 0, 0});
    game::write_vec3(rdram, spawn_ref, {100, 60, -20});
    game::call_address(rdram, &ctx, game::fn::spawn_burst_effect.address, c);
    const auto burst = neighbours.calls_to(game::fn::burst_spawn_ranged);
    ASSERT_EQ(burst.size(), 1u);
    // The burst receives one record address, and its position is the vector at offset 0x10 inside
    // that record.
    const Vec3 m = game::read_vec3(rdram, burst[0].address("record") + 0x10);
    EXPECT_EQ(m.x, 50.0f);
    EXPECT_EQ(m.y, 30.0f);
    EXPECT_EQ(m.z, -10.0f);
    EXPECT_EQ(neighbours.count(game::fn::particle_burst_from_ranges), 1u);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d), 1u) << "the impact sound through the real random-sound routine";
}

TEST_F(FireEffectsWiring, TheBehaviourForwarderExplodesTheCurrentCharacterOnTheGround) {
    const vaddr c = character(20, {0, 0, 0});
    // The forwarder takes its character from this global and not from an argument, so it must be
    // set before the call.
    write_u32(game::character_data::current_character, c);
    game::fn::func_150701F4(rdram, &ctx, 0u);  // the event kind, which this forwarder does not read
    const auto debris = neighbours.calls_to(game::fn::char_debris_effects);
    ASSERT_EQ(debris.size(), 1u) << "grounded: the character's debris";
    EXPECT_EQ(debris[0].address("character"), c);
    EXPECT_EQ(neighbours.count(game::fn::floor_find_cached), 1u);
    EXPECT_EQ(neighbours.count(game::fn::ring_spawn_pair_variant), 0u);
    // No floor found: the handler object waits at the blast's centre.
    namespace so = game::simple_object;
    const auto handlers = listed(1, so::object_class);
    ASSERT_EQ(handlers.size(), 1u);
    // The feet are at 0, so the centre is 0 + 135, the same rise above the feet that the airborne
    // test sees as 635 from 500.
    EXPECT_EQ(game::read_vec3(rdram, handlers[0] + so::payload).y, 135.0f);
    EXPECT_EQ(game::load(rdram, handlers[0], so::update), 40);
    EXPECT_TRUE(listed(0, 74).empty()) << "no scorch without a floor";
}

TEST_F(FireEffectsWiring, TheScriptsRingTintReachesTheRealFloorRing) {
    const vaddr c = character(20, {5, 90, 7});
    // The floor lies well below the feet at 90, so the expected ring height of -20 + 2 = -18 can
    // only come from the floor field.
    game::store(rdram, c, cr::floor_y, -20.0f);
    // The ring's point is in the caller's frame: read it during the call.
    float ring_y = 0.0f;
    // Replaces the plain recording fake from SetUp for this test. The call is already recorded
    // when the fake runs, so last() gives the call in progress, and calls_to() still finds it
    // afterwards. Had the fake never run, ring_y would stay at 0 and fail the check against -18.
    neighbours.fake(game::fn::ring_spawn_pair_variant, [&](uint8_t* r, recomp_context*) {
        ring_y = game::read_vec3(r, neighbours.last(game::fn::ring_spawn_pair_variant).address("centre")).y;
    });
    // The 9 and the 3 come out as the ring's tag and group, where the explosion's own ring in the
    // first test carries 255 and 1.
    game::call_address(rdram, &ctx, game::fn::script_char_ring_tint.address, c, 9u, 3u);
    const auto rings = neighbours.calls_to(game::fn::ring_spawn_pair_variant);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(ring_y, -18.0f);
    EXPECT_EQ(rings[0].u32("tag"), 9u);
    EXPECT_EQ(rings[0].u32("group"), 3u);
}

TEST_F(FireEffectsWiring, TheSpawnByTypeHandlerFlashesWithBouncingDrops) {
    constexpr vaddr position = 0x80600000;
    game::write_vec3(rdram, position, {1, 2, 3});
    game::call_address(rdram, &ctx, game::fn::type_spawn_handler_d.address, position, 30u, 1u, 0u, 255u, 1u);
    namespace te = game::template_effect;
    const auto companion = listed(1, te::class_kind1);
    ASSERT_EQ(companion.size(), 1u) << "the real companion sprite";
    // Reads the position out of the template held in the sprite's body, which shows that the point
    // passed by address reached the finished object.
    const Vec3 at = game::read_vec3(rdram, companion[0] + te::body + game::effect_template::position);
    EXPECT_EQ(at.x, 1.0f);
    EXPECT_EQ(at.y, 2.0f);
    EXPECT_EQ(at.z, 3.0f);
    const auto drops = neighbours.calls_to(game::fn::drop_effect_create);
    // Twelve is a lower bound, so extra drops are accepted. It also guards the loop below, which
    // would pass without checking anything if the list were empty.
    ASSERT_GE(drops.size(), 12u);
    for (const auto& d : drops) EXPECT_EQ(d.u32("bounce"), 1u);
    // Countable although the routine really runs, because SetUp registered it as its own fake.
    EXPECT_GE(neighbours.count(game::fn::spawn_simple_object), 2u) << "the white overlay and the handler object";
}

} // namespace explosion_wiring_test
