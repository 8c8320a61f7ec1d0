// The landed callers into the real ribbon and rope routines, no fake between:
// the players' trigger pass grabbing a rope through a rope entity, damage
// to its rider letting go of it, and the
// carry services making the start flash, the object trail and the follow
// trail.
#include "../scripting/entity_fixture.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/attacks.h"
#include "game/characters/character_record.h"
#include "game/effects/template_effects.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/player/player_state.h"
#include "game/spray_effects/hanging_ropes.h"
#include "game/spray_effects/object_trails.h"
#include "game/player/context_actions.h"

namespace ribbons_ropes_wiring_test {

using game::vaddr;
namespace cr = game::character_record;
namespace hr = game::hanging_rope;
namespace hd = game::hanging_rope_data;
namespace ps = game::player_state;
namespace lo = game::lit_object;
namespace ot = game::object_trail;
namespace ft = game::follow_trail;
namespace ent = game::level_entity;

// Runs the rope and trail routines through the callers that use them in play, then checks the
// records and object lists they leave. grab() sets up the rope, the entity naming it and the
// player before the trigger pass, so both rope tests start with a rider attached. The carry test
// calls two services by address and finds their objects by walking lists. The three addresses here
// are working memory for a player state, a rope template and an attack entry.
constexpr vaddr state = 0x806F0000, tmpl = 0x806F1000, attacks = 0x806F3000;

class RibbonsAndRopesWiring : public test::EntityFixture {
protected:
    void SetUp() override {
        EntityFixture::SetUp();
        // Installs the real grab routine at its game address, so the entity pass reaches it when
        // it calls that address.
        enter(game::fn::rope_grab_from_entity.address, game::rope_grab_from_entity);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(hd::rope_classes, 78);
        write_u32(hd::rope_classes + 4, 47);
        write_f32(hd::grab_distance, 10000.0f);
        write_u32(game::object_trail_data::position_routines, game::fn::follow_point_object.address);
    }
    // A rope of id 4 in room 9, grabbed by player 0 (id 1) through a rope
    // entity naming it.
    vaddr grab() {
        write_u32(hd::current_room, 9);
        // Clearing the template first means that a field not set below reads as 0 instead of
        // leftover memory.
        for (uint32_t i = 0; i < hr::template_size; i += 4) write_u32(tmpl + i, 0);
        write_u8(tmpl, 4);
        game::write_vec3(rdram, tmpl + 0x04, {0.0f, 1000.0f, 0.0f});
        game::write_vec3(rdram, tmpl + 0x10, {0.0f, 50.0f, 0.0f});
        write_f32(tmpl + 0x1C, 950.0f);
        const vaddr rope = U32(call(game::hanging_rope_create, tmpl, 0u));
        // Passes the failure on as 0, so a test can stop on it instead of building an entity for a
        // rope that does not exist.
        if (rope == 0) return 0;
        test::LevelEntities t = table(1);
        t.place(0, {0, 0, 0, 50, 300, 0, ent::upright_cylinder});
        t.set_kind(0, 3, 5);
        // This byte must equal the id written at the start of the template, 4, since it is how the
        // entity names its rope.
        write_u8(t[0] + 0x1B, 4);
        build(t, 1);
        make_player(0);
        const vaddr c = character(0);
        write_u8(c + cr::id, 1);
        write_u32(c + cr::player_state, state);
        for (uint32_t i = 0; i < 0x120; i += 4) write_u32(state + i, 0);
        // Ten units off the axis and 120 up, inside the cylinder placed with 50 and 300, so that
        // the trigger pass finds the player in it.
        put(0, 10.0f, 120.0f, 0.0f);
        // Must come last: the pass does the grabbing and needs the rope, the entity table and the
        // player state in place.
        trigger(0);
        return rope;
    }
    std::vector<vaddr> objects(uint32_t group, uint32_t cls) {
        std::vector<vaddr> out;
        // Follows the list from its head through the next links until 0; the result keeps list
        // order.
        for (vaddr o = read_u32(game::object_list_head(group, cls)); o != 0; o = read_u32(o + game::listed_object::next)) {
            out.push_back(o);
        }
        return out;
    }
};

TEST_F(RibbonsAndRopesWiring, ARopeEntityOfSubKindFiveGrabsTheRopeItNames) {
    const vaddr rope = grab();
    ASSERT_NE(rope, 0u);
    const vaddr c = character(0);
    EXPECT_EQ(read_u8(state + ps::on_pole), 4u);
    EXPECT_EQ(read_u32(state + ps::pole), rope);
    EXPECT_EQ(read_u32(rope + hr::rider), c);
}

TEST_F(RibbonsAndRopesWiring, DamageToTheRiderReleasesTheRope) {
    const vaddr rope = grab();
    // Without a rider beforehand, the cleared rider field checked below would prove nothing.
    ASSERT_NE(read_u32(rope + hr::rider), 0u);
    const vaddr c = character(0), a = character(1);
    write_f32(c + cr::speed, 0.0f);
    // A factor of 1 makes the rope's push equal the knock speed: 30 × 1 = 30.
    write_f32(hd::release_push, 1.0f);
    // A plain hit: an attack table entry of zeros, knock speed 30.
    for (uint32_t i = 0; i < 0x100; i += 4) write_u32(attacks + i, 0);
    game::store(rdram, attacks, game::attack_entry::knock_speed, 30.0f);
    game::call(rdram, &ctx, game::char_take_damage, a, c, attacks, attacks, 0u, game::slot_of_character(c) + 1, 15u);
    EXPECT_EQ(read_u32(rope + hr::rider), 0u);
    EXPECT_EQ(read_f32(rope + hr::push), 30.0f) << "the knock speed times the release push";
    EXPECT_EQ(read_u8(state + ps::on_pole), 0u);
    EXPECT_EQ(read_u32(state + ps::pole), 0u);
}

TEST_F(RibbonsAndRopesWiring, TheCarryServicesMakeTheFlashTheObjectTrailAndTheFollowTrail) {
    const vaddr c = character(2);
    // The record is cleared so that the services see just the class word, id, position and speed
    // set below.
    for (uint32_t i = 0; i < 812; i += 4) write_u32(c + i, 0);
    write_u32(c + cr::class_word, 7);
    write_u8(c + cr::id, 5);
    game::write_vec3(rdram, c + cr::pos, {10.0f, 20.0f, 30.0f});
    write_f32(c + cr::speed, 20.0f);
    game::call_address(rdram, &ctx, game::fn::spawn_spray_and_lit.address, c, 0x806F2000u);
    EXPECT_EQ(objects(1, 82).size(), 1u) << "the start flash";
    const auto trails = objects(1, lo::object_class);
    ASSERT_EQ(trails.size(), 1u);
    EXPECT_EQ(read_u32(trails[0] + lo::kind), 13u);
    // Two steps: the lit object holds a pointer to its tail, and the tail holds the character.
    EXPECT_EQ(read_u32(read_u32(trails[0] + lo::tail) + ot::character), c);

    game::call_address(rdram, &ctx, game::fn::spawn_lit_object_effect.address, c, 0x806F2000u);
    const auto after = objects(1, lo::object_class);
    ASSERT_EQ(after.size(), 2u);
    // The order of the list is not assumed; the follow trail is whichever object was not there
    // after the first service.
    const vaddr follow = after[0] == trails[0] ? after[1] : after[0];
    const vaddr t = read_u32(follow + lo::tail);
    EXPECT_EQ(read_u32(follow + lo::kind), 16u);
    EXPECT_EQ(read_u32(t + ft::followed), c);
    EXPECT_EQ(game::read_vec3(rdram, follow + lo::position).z, 30.0f);
    // The count covers both flashes, as no update has run that could end the first.
    EXPECT_EQ(objects(1, 82).size(), 2u) << "its companion flash";
    EXPECT_NE(read_u32(t + ft::flash), 0u);
}

} // namespace ribbons_ropes_wiring_test
