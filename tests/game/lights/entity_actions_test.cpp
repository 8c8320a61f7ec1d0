// Level-entity actions over fakes of the character hits, kills and the
// object binding, and the spawn-region nodes on the real heap.
#include <cmath>

#include "effect_objects_fixture.h"
#include "game/behaviours/block4/power_emitters.h"
#include "game/behaviours/common/entities.h"
#include "game/characters/attacks.h"
#include "game/characters/character_record.h"
#include "game/characters/player_life.h"
#include "game/effects/debris_class.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/kernel/heap.h"
#include "game/lights/entity_actions.h"
#include "game/lights/external_routines.h"
#include "game/player/player_state.h"
#include "game/scripting/level_entity.h"

namespace {

using game::vaddr;
namespace ea = game::entity_actions;
namespace cr = game::character_record;
namespace le = game::level_entity;

// Base of the character records, cr::size bytes apart. A character's index follows from its
// distance to this address.
constexpr vaddr characters = 0x800CC2D0;
// Fixed scratch blocks that the tests fill in field by field; none of them comes from the heap.
constexpr vaddr entity = 0x80500000, state = 0x80501000, object = 0x80502000;

// Sets up one character with a yaw and a control block, and replaces the hit, debris and finish
// routines with recording fakes, so the tests judge an action by the calls it makes.
class EntityActions : public test::EffectObjectsFixture {
protected:
    // Record 3 rather than 0, so a routine that wrongly used the first record would be noticed.
    vaddr character = characters + 3 * cr::size;

    void SetUp() override {
        EffectObjectsFixture::SetUp();
        neighbours.fake_all(game::fn::char_hit_from_object, game::fn::char_debris_effects, game::fn::char_mark_finished,
                            game::fn::func_1507CD64);
        // Returns whatever `bound_object` holds at the time of the call, so a test changes the
        // binding by assigning the member. The lookup must be made with the entity, not the
        // character.
        neighbours.fake(game::fn::rect_arc_emitter_find, [this](uint8_t*, recomp_context* c) {
            EXPECT_EQ(U32(c->r4), entity);
            c->r2 = game::reg_of(bound_object);
        });
        // The game's approximation: the larger difference plus half the smaller.
        neighbours.fake(game::fn::dist2d_approx, [](uint8_t*, recomp_context* c) {
            // The points arrive as whole numbers, x and z of one in r4 and r5, of the other in r6
            // and r7. Differences of 8 and 6 give 8 + 6 / 2 = 11.
            const int32_t dx = std::abs(static_cast<int32_t>(c->r6) - static_cast<int32_t>(c->r4));
            const int32_t dz = std::abs(static_cast<int32_t>(c->r7) - static_cast<int32_t>(c->r5));
            c->r2 = std::max(dx, dz) + std::min(dx, dz) / 2;
        });
        // A recognisable yaw, so a hit that passes on the character's own yaw can be told from one
        // with a fixed value.
        game::store(rdram, character, cr::yaw, 0x1234);
        game::store(rdram, character, cr::player_state, state);
        neighbours.clear_calls();
    }

    // The hit flags, amount and attacker of every hit.
    std::vector<std::array<uint32_t, 3>> hits() {
        // The target is checked here, so the returned triples leave it out. An owner of 0xFFFFFFFF
        // is -1, a hit with no attacker.
        std::vector<std::array<uint32_t, 3>> out;
        for (const auto& c : neighbours.calls_to(game::fn::char_hit_from_object)) {
            EXPECT_EQ(c.address("target"), character);
            out.push_back({c.u32("flags"), c.u32("yaw"), c.u32("owner")});
        }
        return out;
    }

    // 0 means that the entity has no bound object.
    vaddr bound_object = 0;
};

TEST_F(EntityActions, DispatchRunsOnlyEntriesInsideTheTables) {
    struct Case {
        const char* name;
        bool player_dispatch;
        uint8_t id;
        int32_t number;
        bool runs;
    };
    // Numbers 0 to 11 are valid for the plain dispatch and 0 to 2 for the player one. Each range
    // is tried at its last entry, one past it and at -1. A character whose id is not 1 gets no
    // player action even for the valid number 0.
    const Case cases[] = {
        {"action 0", false, 0, 0, true},
        {"action 11", false, 0, 11, true},
        {"action 12", false, 0, 12, false},
        {"action -1", false, 0, -1, false},
        {"an empty entry", false, 0, 5, false},
        {"player action 2 for id 1", true, 1, 2, true},
        {"player action 3", true, 1, 3, false},
        {"player action -1", true, 1, -1, false},
        {"a character whose id is not 1", true, 2, 0, false},
    };
    std::vector<std::array<uint32_t, 2>> ran;
    const vaddr action = routine([&](uint8_t*, recomp_context* c) { ran.push_back({U32(c->r4), U32(c->r5)}); });
    // Sixteen words are filled although action 12 is already out of range, so an overrun would
    // call the fake and be seen. Nothing else in this test installs the fake, so the player
    // dispatch must find its entry 2 among these words too.
    for (uint32_t i = 0; i < 16; i++) write_u32(ea::action_table + 4 * i, i == 5 ? 0 : action);  // and past its end
    for (const Case& c : cases) {
        ran.clear();
        game::store(rdram, character, cr::id, c.id);
        // The two dispatchers read their number from different entity fields: the player one from
        // param_b, the other from param_a.
        game::store(rdram, entity, c.player_dispatch ? le::param_b : le::param_a, c.number);
        call(c.player_dispatch ? game::entity_action_player_dispatch : game::entity_action_dispatch, character, entity);
        EXPECT_EQ(ran.size(), c.runs ? 1u : 0u) << c.name;
        // The size check above does not stop the test, so the first element is read only when
        // there is one.
        if (!ran.empty()) { EXPECT_EQ(ran[0], (std::array<uint32_t, 2>{character, entity})) << c.name; }
    }
}

TEST_F(EntityActions, HitsCarryTheirFlagsAmountsAndAttacker) {
    // Record 7, different from the target's 3, so crediting the target by mistake would give
    // another index.
    const vaddr bound_character = characters + 7 * cr::size;
    struct Case {
        const char* name;
        recomp_func_t* action;
        vaddr object, object_character;
        std::array<uint32_t, 3> hit;
    };
    // Hits a, b and the credited one pass the character's yaw, while c always passes 0xC000. The
    // credited hit names an attacker only when the whole chain exists, from entity to object to
    // character; a break at either link gives -1. The last row's 7 is the record index, not the
    // address.
    const Case cases[] = {
        {"hit a", game::entity_action_hit_a, 0, 0, {0x6001D, 0x1234, 0xFFFFFFFF}},
        {"hit b", game::entity_action_hit_b, 0, 0, {0x6002D, 0x1234, 0xFFFFFFFF}},
        {"hit c", game::entity_action_hit_c, 0, 0, {0x33, 0xC000, 0xFFFFFFFF}},
        {"credited, no bound object", game::entity_action_hit_credited, 0, 0, {0x6002E, 0x1234, 0xFFFFFFFF}},
        {"credited, object without a character", game::entity_action_hit_credited, object, 0,
         {0x6002E, 0x1234, 0xFFFFFFFF}},
        {"credited to the bound character's index", game::entity_action_hit_credited, object, bound_character,
         {0x6002E, 0x1234, 7}},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        bound_object = c.object;
        // The object's link to its character, cleared again in the rows without one because the
        // same object block serves them all.
        write_u32(object + 0x98, c.object_character);
        call(c.action, character, entity);
        EXPECT_EQ(hits(), (std::vector<std::array<uint32_t, 3>>{c.hit})) << c.name;
    }
}

TEST_F(EntityActions, KillOutsideTheCoreSparesOnlyInsideIt) {
    // Entity at (1000, 2000), radius 100; factor word 3 x scale 0.1: a core
    // of 100 x 0.3 = 30.0000019 less the character's radius 20. Grouped
    // (100 x 3) x 0.1 it would be 30 exactly, and distance 10 would kill.
    game::store(rdram, entity, le::pos[0], 1000);
    game::store(rdram, entity, le::pos[2], 2000);
    game::store(rdram, entity, le::extent[0], 100);
    game::store(rdram, character, cr::bounds_radius, 20);
    // As a float, 3 x 0.1 lies slightly above 0.3, and that is what puts the core's edge a hair
    // beyond 10.
    write_f32(ea::core_scale, 0.1f);
    struct Case {
        const char* name;
        uint32_t factor;
        float x, z;
        bool state_block;
        uint8_t death_phase;
        bool kills;
    };
    // With factor 3 the limit is 30.0000019 - 20 = 10.0000019, so distance 10 is spared and 11 is
    // not. The point (1008, 2006) is 8 and 6 away: truly 10, but 11 by the approximation, so it
    // kills. Factor 0 makes the limit -20, which no distance can be inside, so even the centre
    // kills. The last two rows also use factor 0, so there only the missing control block or the
    // death phase can prevent the kill.
    const Case cases[] = {
        {"factor 0 kills at the centre", 0, 1000, 2000, true, 0, true},
        {"inside the core", 3, 1009.9f, 2000, true, 0, false},
        {"just inside the core's edge", 3, 1010, 2000, true, 0, false},
        {"beyond it", 3, 1011, 2000, true, 0, true},
        {"the approximation (11), not the true distance (10)", 3, 1008, 2006, true, 0, true},
        {"no control block", 0, 1000, 2000, false, 0, false},
        {"already dying", 0, 1000, 2000, true, 1, false},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        game::store(rdram, entity, le::param_b, c.factor);
        game::store(rdram, character, cr::pos[0], c.x);
        game::store(rdram, character, cr::pos[2], c.z);
        // Without a control block the pointer is 0. The block itself is still written below, so
        // only the pointer differs in that case.
        game::store(rdram, character, cr::player_state, c.state_block ? state : 0u);
        game::store(rdram, state, game::player_state::death_phase, c.death_phase);
        call(game::entity_action_kill_outside_core, character, entity);
        // A spared character must see neither the hit nor the later call, and the checks of a kill
        // are skipped.
        if (!c.kills) {
            EXPECT_TRUE(hits().empty()) << c.name;
            EXPECT_EQ(neighbours.count(game::fn::func_1507CD64), 0u) << c.name;
            continue;
        }
        // Unlike the other hits, this one passes yaw 0 and not the character's 0x1234.
        EXPECT_EQ(hits(), (std::vector<std::array<uint32_t, 3>>{{0x2F, 0, 0xFFFFFFFF}})) << c.name;
        const auto debris = neighbours.calls_to(game::fn::char_debris_effects);
        // Stops the test if the call is missing, since the next lines read element 0.
        ASSERT_EQ(debris.size(), 1u) << c.name;
        EXPECT_EQ((std::array<uint32_t, 7>{debris[0].u32("splats"), debris[0].u32("scatter"), debris[0].u32("pieces"),
                                           debris[0].u32("spray"), debris[0].u32("fewer_pieces"), debris[0].u32("tag"),
                                           debris[0].u32("group")}),
                  (std::array<uint32_t, 7>{1, 1, 1, 1, 0, 255, 1}));
        EXPECT_EQ(neighbours.count(game::fn::char_mark_finished), 1u) << c.name;
        ASSERT_EQ(neighbours.calls_to(game::fn::func_1507CD64).size(), 1u) << c.name;
        EXPECT_EQ(neighbours.calls_to(game::fn::func_1507CD64)[0].u32("kind"), 6u) << c.name;
    }
}

TEST_F(EntityActions, SpawnRegionNodesCarryTheShapeWeights) {
    // Float results come back in f0. The two fakes answer differently, so swapped node words would
    // be caught.
    neighbours.fake(game::fn::entity_shape_volume, [](uint8_t*, recomp_context* c) { c->f0.fl = 8000.0f; });
    neighbours.fake(game::fn::object_scale_by_mode, [](uint8_t*, recomp_context* c) { c->f0.fl = 400.0f; });
    const vaddr region = U32(call(game::spawn_region_node_create, entity));
    // An entity of 0 is accepted: it still yields a node, with all four words 0.
    const vaddr empty = U32(call(game::spawn_region_node_create, 0u));
    ASSERT_NE(region, 0u);
    ASSERT_NE(empty, 0u);
    EXPECT_EQ(region % 16, 0u);
    // The node's words are the entity, the two float results as raw bits, and the link to the next
    // node, 0 until it is pushed.
    EXPECT_EQ((std::array<uint32_t, 4>{read_u32(region), read_u32(region + 4), read_u32(region + 8), read_u32(region + 12)}),
              (std::array<uint32_t, 4>{entity, game::float_bits(8000.0f), game::float_bits(400.0f), 0}));
    EXPECT_EQ((std::array<uint32_t, 4>{read_u32(empty), read_u32(empty + 4), read_u32(empty + 8), read_u32(empty + 12)}),
              (std::array<uint32_t, 4>{0, 0, 0, 0}));
    // One call for two nodes: the node without an entity does not ask for a volume.
    EXPECT_EQ(neighbours.count(game::fn::entity_shape_volume), 1u);

    // A push makes the node the new head and links it to the old one. After region and then empty,
    // the list reads empty, region, 0.
    call(game::spawn_region_node_push, game::spawn_regions::list, region);
    call(game::spawn_region_node_push, game::spawn_regions::list, empty);
    EXPECT_EQ(read_u32(game::spawn_regions::list), empty);
    EXPECT_EQ(read_u32(empty + 12), region);
    EXPECT_EQ(read_u32(region + 12), 0u);
}

TEST_F(EntityActions, ASpawnRegionNodeIsRefusedWhileTheHeapRunsLow) {
    neighbours.fake_all(game::fn::entity_shape_volume, game::fn::object_scale_by_mode);
    // 16 bytes, level lifetime, mode 2, from the lowest fit, refused when low.
    const auto asked = [&] {
        // Reads the words of the latest request, so it is called right after the creation it
        // describes.
        std::array<uint32_t, 5> words{};
        for (uint32_t i = 0; i < 5; i++) words[i] = read_u32(game::heap_globals::last_request + 4 * i);
        return words;
    };
    // This first creation succeeds with room to spare, so the refusal below can come only from the
    // changed heap figure.
    ASSERT_NE(call(game::spawn_region_node_create, entity), 0u);
    EXPECT_EQ(asked(), (std::array<uint32_t, 5>{16, 1, 2, 0, 1}));
    // Lowering the recorded largest size makes the heap count as low without having to fill it.
    write_u32(game::heap_globals::largest_size, 30716);
    EXPECT_EQ(call(game::spawn_region_node_create, entity), 0u) << "no node, and the game goes on";
    // The one call belongs to the first node. The refused creation returns before asking for a
    // volume, so nothing is written through address 0.
    EXPECT_EQ(neighbours.count(game::fn::entity_shape_volume), 1u) << "nothing is filled in";
}

// The node is asked of heap_alloc_block itself, so a replacement of the
// block routine is reached; heap_alloc, its short form, is not asked.
TEST_F(EntityActions, ASpawnRegionNodeIsAskedOfTheBlockRoutine) {
    neighbours.fake_all(game::fn::entity_shape_volume, game::fn::object_scale_by_mode);
    // The two allocators answer with different addresses, so the returned node shows which of them
    // supplied it.
    neighbours.fake(game::fn::heap_alloc, 0x80300010u);
    neighbours.fake(game::fn::heap_alloc_block, 0x80300020u);
    EXPECT_EQ(U32(call(game::spawn_region_node_create, entity)), 0x80300020u);
    EXPECT_EQ(neighbours.count(game::fn::heap_alloc), 0u);
    const auto asked = neighbours.calls_to(game::fn::heap_alloc_block);
    ASSERT_EQ(asked.size(), 1u);
    // The same request that the low-heap test reads from the heap's own record, here seen as
    // arguments: 16 bytes, 1, 2, 0, 1.
    EXPECT_EQ(asked[0].words({"size", "owner", "mode", "direction", "policy"}), (std::vector<uint32_t>{16, 1, 2, 0, 1}));
}

} // namespace
