// The level-entity set-up handlers that pass an entity on (to a second
// table or a creator) and the registries later behaviours read.
#include "game/behaviours/common/entity_setup.h"
#include "game/lights/entity_actions.h"
#include "game/fire_effects/stat_pickup.h"
#include "entity_setup_fixture.h"
#include "game/attach_effects/trailed_pieces.h"
#include "game/spray_effects/area_emitters.h"

namespace {

using game::float_bits;
namespace at = game::behaviours_at;
namespace les = game::level_entity_setup;
namespace er = game::entity_registries;
namespace ent = game::level_entity;

// The second parameter word picks one of six slots. Entities a and b both name slot 2, so b,
// registered last, must be the one that stays. c names slot 6, one past the end, and d names
// 0xFFFFFFFF. Neither may land in a slot, yet the handler answers 1 for them too.
TEST_F(LevelEntitySetup, SlotRegisterLetsTheLaterEntityWin) {
    const vaddr a = entity(0), b = entity(1), c = entity(2), d = entity(3);
    for (vaddr e : {a, b}) write_u32(e + ent::param_b, 2);
    write_u32(c + ent::param_b, 6);
    write_u32(d + ent::param_b, 0xFFFFFFFF);
    for (vaddr e : {a, b, c, d}) EXPECT_EQ(call(game::entity_register_slot6, e), 1);
    // Slot 2 lies 4 x 2 = 8 bytes into the table.
    EXPECT_EQ(read_u32(er::slot6_entities + 8), b);
    for (uint32_t slot : {0u, 1u, 3u, 4u, 5u}) EXPECT_EQ(read_u32(er::slot6_entities + 4 * slot), 0u) << slot;
    EXPECT_EQ(read_u32(er::slot6_entities + 24), 0u) << "nothing past the six slots";
    for (vaddr e : {a, b, c, d}) EXPECT_EQ(flags(e), 0) << "the slot registry leaves the flag byte alone";
}

// entity() zeroes the record, so a asks for place 0 without a write of its own. c asks for place
// 2, past the pair: the word after the two must stay 0, but c still gets its set-up bit. The bit
// therefore says that the handler has run, not that the entity was stored.
TEST_F(LevelEntitySetup, PairRegisterTakesParametersZeroAndOneAndMarks) {
    const vaddr a = entity(0), b = entity(1), c = entity(2);
    write_u32(b + ent::param_a, 1);
    write_u32(c + ent::param_a, 2);
    for (vaddr e : {a, b, c}) call(game::entity_register_pair, e);
    EXPECT_EQ(read_u32(er::pair_entities), a);
    EXPECT_EQ(read_u32(er::pair_entities + 4), b);
    EXPECT_EQ(read_u32(er::pair_entities + 8), 0u);
    for (vaddr e : {a, b, c}) EXPECT_EQ(flags(e), set_up);
}

TEST_F(LevelEntitySetup, ByParamGatesThenPassesTheScaledRate) {
    const vaddr handler = routine_at(les::param_handlers, 3);
    write_f32(les::param_rate_scale, 0.5f);
    struct Case {
        const char* what;
        uint32_t param;
        bool finale, cutscene;
        uint8_t entry;
        bool calls;
    };
    // The rows try the gates one by one. Index 6 and the two words with the top bit set must not
    // reach the handler. The finale row sets room 19 and progress bit 138 together. Entry 16 stops
    // the handler while the cutscene flag is set, and the last row shows that it does nothing
    // without that flag.
    const Case cases[] = {
        {"index 3", 3, false, false, 0, true},
        {"index 6", 6, false, false, 0, false},
        {"negative", 0x80000000, false, false, 0, false},
        {"minus one", 0xFFFFFFFF, false, false, 0, false},
        {"room 19 after bit 138", 3, true, false, 0, false},
        {"cutscene entry 16", 3, false, true, 16, false},
        {"cutscene entry 18", 3, false, true, 18, true},
        {"entry 16 outside a cutscene", 3, false, false, 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        neighbours.clear_calls();
        // entity() clears the record again, so the set-up bit checked below comes from this row's
        // call and not from the row before.
        const vaddr e = entity(0);
        write_u32(e + ent::param_a, c.param);
        write_u32(e + ent::param_b, 0x80000007);  // read unsigned: 2^31 + 7 rounds to 2^31
        write_u32(les::current_room, c.finale ? 19 : 5);
        set_progress_bit_138(c.finale);
        write_u8(les::cutscene_flag, c.cutscene ? 1 : 0);
        write_u8(les::cutscene_mode, c.entry);
        EXPECT_EQ(call(game::entity_setup_by_param, e), 1);
        // The bit is set and the answer is 1 in the gated rows too, so neither tells a caller
        // whether the handler ran.
        EXPECT_EQ(flags(e), set_up);
        ASSERT_EQ(neighbours.count(handler), c.calls ? 1u : 0u);
        if (c.calls) {
            const auto seen = neighbours.calls_to(handler).at(0);
            EXPECT_EQ(seen.args[0], e);
            EXPECT_EQ(seen.args[1], float_bits(1073741824.0f)) << "2^31 x 0.5, not the signed word's -2^30";
        }
    }
    // Progress bit 138 alone, or room 19 alone, does not stop it.
    const vaddr e = entity(0);
    write_u32(e + ent::param_a, 3);
    write_u8(les::cutscene_flag, 0);
    // The last row left current_room at 5, so this call has the bit on in an ordinary room and
    // must reach the handler.
    set_progress_bit_138(true);
    neighbours.clear_calls();
    call(game::entity_setup_by_param, e);
    EXPECT_EQ(neighbours.count(handler), 1u);
    // An empty table word calls nothing.
    write_u32(e + ent::param_a, 4);
    EXPECT_EQ(call(game::entity_setup_by_param, e), 1);
}

// Entry 22 is the last of the sub-kind table. A routine is planted in the word after it on
// purpose: with a bound one too high, sub-kind 23 would call that routine and be counted, where an
// empty word would hide the slip. Unlike the by-parameter handler, this one leaves the flag byte
// at 0.
TEST_F(LevelEntitySetup, BySubkindCallsItsTableAndNothingPastIt) {
    const vaddr handler = routine_at(les::subkind_handlers, 22);
    const vaddr beyond = routine_at(les::subkind_handlers, 23);  // the next table's first word
    const vaddr e = entity(0);
    write_u8(e + ent::sub_kind, 22);
    EXPECT_EQ(call(game::entity_setup_by_subkind, e), 1);
    ASSERT_EQ(neighbours.count(handler), 1u);
    EXPECT_EQ(neighbours.calls_to(handler).at(0).args[0], e);
    for (uint8_t sub : {23, 24, 255}) {
        write_u8(e + ent::sub_kind, sub);
        EXPECT_EQ(call(game::entity_setup_by_subkind, e), 1);
    }
    EXPECT_EQ(neighbours.count(beyond), 0u);
    write_u8(e + ent::sub_kind, 1);  // an empty word
    EXPECT_EQ(call(game::entity_setup_by_subkind, e), 1);
    EXPECT_EQ(flags(e), 0);
}

TEST_F(LevelEntitySetup, LitPropFlagsAndArguments) {
    write_f32(les::lit_prop_scale, 0.75f);
    // The mode is the low five bits of the first parameter with bit 1 turned over. 0x1F becomes
    // 0x1D and 0x15 becomes 0x17, while 0xFFFFFFE0 has none of the five bits and so gives the same
    // 0x02 as 0.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 0x02}, {0x1F, 0x1D}, {0x02, 0x00}, {0xFFFFFFE0, 0x02}, {0x15, 0x17}};
    for (const auto& [word, expected] : cases) {
        SCOPED_TRACE(word);
        neighbours.clear_calls();
        const vaddr e = entity(0);
        write_u32(e + ent::param_a, word);
        write_u32(e + ent::param_b, 0x123456A7);
        EXPECT_EQ(call(game::entity_setup_lit_prop, e), 1);
        const auto seen = neighbours.calls_to(game::fn::lit_prop_with_light).at(0);
        EXPECT_EQ(seen.u32("mode"), expected);
        // The low byte of the second parameter goes on alone: 0x123456A7 gives 0xA7.
        EXPECT_EQ(seen.u32("kind"), 0xA7u);
        EXPECT_EQ(seen.address("entity"), e);
        EXPECT_EQ(seen.address("position"), 0u);
        EXPECT_EQ(test::declared_words(seen, 4, 9),
                  (std::vector<uint32_t>{float_bits(0.75f), float_bits(100.0f), 0xFFFFFFFF, 255, 1}));
        EXPECT_EQ(flags(e), 0);
    }
}

TEST_F(LevelEntitySetup, RegionLitEffectAndPieceEmitterMarkAndPassTheEntity) {
    // The point is read inside the fake, while the call runs, because the memory behind the
    // address may hold something else once the handler has returned.
    neighbours.fake(game::fn::stat_pickup_create, [this](uint8_t*, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::stat_pickup_create);
        seen_point = {read_f32(received.address("position")), read_f32(received.address("position") + 4),
                      read_f32(received.address("position") + 8)};
    });
    // The whole word is tested for zero before its low byte is taken. 0 is replaced by 1 and
    // 0x1234 gives 0x34, but 0x100 gives 0: it is not zero as a word, so the replacement does not
    // apply.
    for (const auto& [word, kind] : {std::pair<uint32_t, uint32_t>{0, 1}, {0x1234, 0x34}, {0x100, 0}}) {
        neighbours.clear_calls();
        const vaddr e = entity(0, {-7, 8, 9});
        write_u32(e + ent::param_a, word);
        write_u32(e + ent::param_b, 0x55);
        write_f32(e + ent::yaw, 45.0f);
        EXPECT_EQ(call(game::entity_setup_region_lit_effect, e), 1);
        const auto seen = neighbours.calls_to(game::fn::stat_pickup_create).at(0);
        EXPECT_EQ(seen_point, (std::array<float, 3>{-7.0f, 8.0f, 9.0f}));
        EXPECT_EQ(seen.f32("yaw"), 45.0f);
        EXPECT_EQ(seen.u32("value"), kind) << word;
        EXPECT_EQ(seen.u32("flag"), 0x55u);
        EXPECT_EQ(seen.u32("variant"), 1u);
        EXPECT_EQ(flags(e), set_up);
    }
    const vaddr e = entity(1);
    EXPECT_EQ(call(game::entity_setup_handler_17, e), 1);
    EXPECT_EQ(neighbours.calls_to(game::fn::entity_piece_emitter_create).at(0).address("entity"), e);
    EXPECT_EQ(flags(e), set_up);
}

// New nodes go in at the head, so b, added last, comes first. The extents count as half sizes and
// the middle one is left out: a weighs (2 x 2) x (2 x 3) = 24 and b (2 x 4) x (2 x 1) = 16.
TEST_F(LevelEntitySetup, AreaListHoldsTheEntitiesInReverseOrderWithTheirSummedArea) {
    namespace sr = game::spawn_regions;
    namespace srn = game::spawn_region_node;
    // The handler links to the old head and adds to the old total, so both must start at zero.
    write_u32(sr::list, 0);
    write_f32(sr::total, 0.0f);
    const vaddr a = entity(0, {0, 0, 0}, {2, 5, 3}), b = entity(1, {0, 0, 0}, {4, 5, 1});  // boxes: 24 and 16
    for (vaddr e : {a, b}) EXPECT_EQ(call(game::entity_area_list_add, e), 1);
    const vaddr first = read_u32(sr::list), second = read_u32(first + srn::next);
    EXPECT_EQ(read_u32(first + srn::entity), b);
    EXPECT_EQ(read_u32(second + srn::entity), a);
    EXPECT_EQ(read_u32(second + srn::next), 0u);
    EXPECT_EQ(read_f32(first + srn::weight), 16.0f);
    EXPECT_EQ(read_f32(sr::total), 40.0f);
    EXPECT_EQ(flags(a), 0);

    // No node (heap exhausted): the entity is left out of list and sum.
    neighbours.fake(game::fn::spawn_region_node_create, 0);
    // With extents of 9 this entity would have added 18 x 18 = 324 to the total. The answer is 1
    // even so, which means a caller does not learn that it was left out.
    EXPECT_EQ(call(game::entity_area_list_add, entity(2, {0, 0, 0}, {9, 9, 9})), 1);
    EXPECT_EQ(read_u32(sr::list), first);
    EXPECT_EQ(read_f32(sr::total), 40.0f);
}

} // namespace
