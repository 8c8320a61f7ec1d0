/*
 * Runs the level-entity init pass and the routines behind it on emulated game memory. A test lays
 * entities out in a table, writes the addresses of fake routines into the game's dispatch tables,
 * calls one routine and checks which fakes ran and with which entity. The pass picks a routine by
 * an entity's kind, the second-level dispatchers by sub-kind or parameter, and a registry keeps
 * entities by slot. The table words and the entity count have to be in memory before the call,
 * because the fakes are reached through them.
 */
#include "game/behaviours/common/level_entity_pass.h"
#include "game/lights/entity_actions.h"
#include "game/scripting/level_entity.h"
#include "level_entity_fixture.h"
#include "game/debris_effects/falling_streams.h"

namespace level_entity_pass_test {

using namespace game;
namespace tables = level_entity_tables;
namespace regs = level_entity_registers;

// Addresses at which fakes answer. The tests write them into the dispatch tables like init
// routines, so counting calls at an address tells which table word was followed.
constexpr vaddr init_a = 0x15400000, init_b = 0x15400010;

TEST_F(LevelEntities, PassResetsTheAreaListEvenWithoutEntities) {
    // Both values start non-zero, so the zeros read back afterwards must come from the pass.
    write_u32(spawn_regions::list, 0x80123450);
    write_f32(spawn_regions::total, 12.5f);
    test::LevelEntities table(rdram, entity_table, 0);
    neighbours.fake(init_a);
    // Every kind gets a callable routine, so a pass that handled an entity despite a count of 0
    // would show up as a call.
    for (uint32_t k = 0; k < tables::kinds; k++) write_u32(tables::kind_init + 4 * k, init_a);
    call(level_entities_init);
    EXPECT_EQ(read_u32(spawn_regions::list), 0u);
    EXPECT_EQ(read_f32(spawn_regions::total), 0.0f);
    EXPECT_EQ(neighbours.count(init_a), 0u);
}

// Kinds 0..25 have routines; the words after the table (another table in
// the game's data) are never taken as routines.
TEST_F(LevelEntities, PassRunsEachKindsRoutineAndSkipsKindsPastTheTable) {
    test::LevelEntities table(rdram, entity_table, 6);
    const uint32_t kinds[] = {0, 25, 26, 30, 63, 7};
    for (uint32_t i = 0; i < 6; i++) table.set_kind(i, kinds[i]);
    // Kind 7 has a null word, while the words beyond the table hold a callable address. Of the
    // kinds 0, 25, 26, 30, 63 and 7, the bound rejects 26, 30 and 63 and the null word rejects 7,
    // which leaves two calls.
    for (uint32_t k = 0; k < 64; k++) write_u32(tables::kind_init + 4 * k, k == 7 ? 0 : init_a);
    neighbours.fake(init_a, 1);
    call(level_entities_init);
    const auto calls = neighbours.calls_to(init_a);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[0], table[0]);
    EXPECT_EQ(calls[1].args[0], table[1]);
}

// The first entity's routine appends a second one of another kind: the
// count is read again, so the new entity gets its routine in the same pass.
TEST_F(LevelEntities, AnEntityAnInitRoutineAppendsIsReachedInThePass) {
    test::LevelEntities table(rdram, entity_table, 2);
    // Two entities are laid out but the count hides the second, until the fake routine for kind 3
    // raises it to 2 in the middle of the pass.
    write_u32(room_data::entity_count, 1);
    table.set_kind(0, 3);
    table.set_kind(1, 5);
    write_u32(tables::kind_init + 4 * 3, init_a);
    write_u32(tables::kind_init + 4 * 5, init_b);
    neighbours.fake(init_a, [](uint8_t* rdram, recomp_context*) { game::write_u32(rdram, room_data::entity_count, 2); });
    neighbours.fake(init_b);
    call(level_entities_init);
    ASSERT_EQ(neighbours.count(init_b), 1u);
    EXPECT_EQ(neighbours.calls_to(init_b)[0].args[0], table[1]);
}

// The second-level dispatchers: each table's last entry is reached, the
// index after it and a negative parameter select nothing; the result is 1.
TEST_F(LevelEntities, SecondLevelDispatchersStayInsideTheirTables) {
    test::LevelEntities table(rdram, entity_table, 1);
    const vaddr e = table[0];
    struct Case {
        recomp_func_t* routine;
        vaddr routine_table;
        uint32_t entries;
        void (*select)(uint8_t*, vaddr, uint32_t);
    };
    const Case cases[] = {
        {entity_init_by_subkind, tables::subkind_init, tables::subkinds,
         [](uint8_t* r, vaddr e, uint32_t v) { store(r, e, level_entity::sub_kind, static_cast<uint8_t>(v)); }},
        {entity_init_by_param_byte, tables::param_init, tables::params,
         [](uint8_t* r, vaddr e, uint32_t v) { store(r, e, level_entity::param_a, 0x12345600u | v); }},
        {entity_init_by_param_b, tables::param_b_init, tables::params_b,
         [](uint8_t* r, vaddr e, uint32_t v) { store(r, e, level_entity::param_b, v); }},
    };
    neighbours.fake(init_a);
    for (const Case& c : cases) {
        // One word past the table is filled as well, so only the bound check can keep that index
        // from being called.
        for (uint32_t i = 0; i <= c.entries; i++) write_u32(c.routine_table + 4 * i, init_a);
        for (const uint32_t v : {c.entries - 1, c.entries, 0xFFu}) {
            neighbours.clear_calls();
            c.select(rdram, e, v);
            EXPECT_EQ(call(c.routine, e), 1);
            EXPECT_EQ(neighbours.count(init_a), v == c.entries - 1 ? 1u : 0u) << c.entries << " entries, index " << v;
        }
        // Cleared so that the next case cannot reach a routine through this one's table.
        for (uint32_t i = 0; i <= c.entries; i++) write_u32(c.routine_table + 4 * i, 0);
    }
    // Parameter B is a whole word: -1 is not 1.
    write_u32(tables::param_b_init + 4, init_a);
    store(rdram, e, level_entity::param_b, 0xFFFFFFFFu);
    neighbours.clear_calls();
    call(entity_init_by_param_b, e);
    EXPECT_EQ(neighbours.count(init_a), 0u);
}

TEST_F(LevelEntities, SlotRegistryKeepsTheLaterEntityAndMarksEveryOne) {
    test::LevelEntities table(rdram, entity_table, 3);
    for (uint32_t s = 0; s < regs::slots + 1; s++) write_u32(regs::site_entities + 4 * s, 0xAAAAAAAA);
    // The low byte selects the slot: 0x101 and 0x001 both name slot 1, so the second registration
    // replaces the first.
    store(rdram, table[0], level_entity::param_a, 0x00000101u);
    store(rdram, table[1], level_entity::param_a, 0x00000001u);
    store(rdram, table[2], level_entity::param_a, 0x00000003u);
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(call(entity_slot_register, table[i]), 1);
    EXPECT_EQ(read_u32(regs::site_entities + 4), table[1]);
    EXPECT_EQ(read_u32(regs::site_entities), 0xAAAAAAAAu);
    EXPECT_EQ(read_u32(regs::site_entities + 8), 0xAAAAAAAAu);
    // Slot 3 is not a slot: the word after the registry is left alone.
    EXPECT_EQ(read_u32(regs::site_entities + 12), 0xAAAAAAAAu);
    // The third entity carries the flag too, although slot 3 was refused.
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(load(rdram, table[i], level_entity::flags) & 0x04, 0x04) << i;
}

TEST_F(LevelEntities, SmallInitRoutines) {
    test::LevelEntities table(rdram, entity_table, 1);
    write_u8(regs::init_byte, 9);
    EXPECT_EQ(call(entity_init_byte_clear, table[0]), 1);
    EXPECT_EQ(read_u8(regs::init_byte), 0u);
    // The fake answers with a non-zero address, yet the routine still has to return 1.
    neighbours.fake(game::fn::handler_object_30, 0x80300000);
    EXPECT_EQ(call(entity_handler_object_30, table[0]), 1);
    const auto calls = neighbours.calls_to(game::fn::handler_object_30);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].address("entity"), table[0]);
    EXPECT_EQ(calls[0].u32("tag"), 0xFFu);
    EXPECT_EQ(calls[0].u32("group"), 1u);
}

} // namespace level_entity_pass_test
