/*
 * Runs the room data loaders on small levels written to the cartridge and checks what they leave
 * in game memory. The fixture supplies two template tables and fakes the neighbouring functions,
 * so ids and players' choices come from the test itself. A test writes its level and the room
 * state first, then calls a loader, then follows the pointers the loader stored in its globals.
 * The placement tests go through func_150169A0, which joins templates and the room's own records
 * into one list; the others call the loader of a single table. Many inputs hold marker values, so
 * that a field left alone can be told from one that was written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework_fixture.h"
#include "game/characters/character_record.h"
#include "game/characters/placements.h"
#include "game/characters/player_stats.h"
#include "game/framework/entity_bounds.h"
#include "game/framework/level_info.h"
#include "game/framework/level_objects.h"
#include "game/framework/room_change.h"
#include "game/framework/room_data.h"
#include "game/framework/room_entry_steps.h"
#include "game/framework/room_warps.h"
#include "support/level_builder.h"

namespace room_data_test {

using namespace framework_test;
using namespace game::room_data;
using test::Bytes;
using test::Record;
namespace pl = game::placement;

// Flag bits of the templates' own, which a choice's bits join.
constexpr uint32_t template_flags = 0x00000140;
// Neither constant shares a bit with those the choices add, so joining and overwriting give
// different results: choice 8 must leave 0x05 | 0x80 = 0x85 here.
constexpr uint8_t template_flag_0e = 0x05;

// The 0x77 bytes are markers: a field that still reads 0x77 after loading was not written. An id
// of 0 means the record has none and is to be given one.
Bytes room_placement(uint8_t type, uint8_t id) {
    return Record(48).u8(pl::type, type).u8(pl::id, id).u8(pl::sub_kind, 0x77).u8(pl::param_0d, 0x77).u8(pl::param_10, 0x77);
}

// Has no id and no scale, so the load must hand out an id, and a scale that no choice sets still
// reads 0.0.
Bytes template_placement(uint8_t type) {
    return Record(48).u8(pl::type, type).u8(pl::sub_kind, 0x77).u8(pl::param_0d, 0x77).u8(pl::param_10, 0x77)
        .u32(pl::flags, template_flags).u8(pl::flag_0e, template_flag_0e);
}

class RoomData : public FrameworkFixture {
protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        // The type tells both table and index: 100 to 104 are the five common templates, 200 to
        // 215 the sixteen of the arena table, 48 bytes apart.
        for (uint32_t p = 0; p < 5; p++) cartridge.put(templates_rom + 48 * p, template_placement(static_cast<uint8_t>(100 + p)));
        for (uint32_t p = 0; p < 16; p++) cartridge.put(arena_templates_rom + 48 * p, template_placement(static_cast<uint8_t>(200 + p)));
        neighbours.fake_all(game::fn::char_type_tables_clear, game::fn::room_spawn_placements, game::fn::room_warp_cancel);
        // Ids are handed out from 40 upwards, well clear of those the test records bring along, so
        // a given id is easily told from a kept one.
        neighbours.fake(game::fn::room_placement_free_id, [this](uint8_t*, recomp_context* c) { c->r2 = next_id++; });
        // Answers with the test's choice for the player asked about; at() throws if the player
        // number lies past the list.
        neighbours.fake(game::fn::func_150859AC, [this](uint8_t*, recomp_context* c) {
            c->r2 = choices.at(neighbours.last(game::fn::func_150859AC).u32("player"));
        });
    }

    // Reads the table pointer on each use, so an address is good for the latest load and should be
    // fetched again after another.
    vaddr placement_at(uint32_t i) { return read_u32(placement_table) + 48 * i; }

    uint32_t next_id = 40;
    // Choice 5 leaves the template's type, flags and scale as they are, which makes it a neutral
    // default for tests that are not about choices.
    std::vector<uint32_t> choices = std::vector<uint32_t>(16, 5);
};

TEST_F(RoomData, TemplatesByRoomThenTheRoomsOwnRecords) {
    test::LevelBuilder level;
    for (const uint32_t room : {20u, 36u, 64u}) {
        level.records(test::level_path::placements(room), {room_placement(7, 3), room_placement(8, 0)});
    }
    level.put(cartridge);
    // With no players, no choice changes a template and the types below come straight from the
    // tables.
    write_u8(game::room_state::player_count, 0);
    struct Case {
        uint32_t room, templates;
        uint8_t first_type;
    };
    // Room 36 takes the sixteen arena templates, the other two the five common ones. In room 36
    // the list is thus 16 + 2 = 18 long, and the room's first record sits at index 16.
    for (const Case c : {Case{36, 16, 200}, Case{20, 5, 100}, Case{64, 5, 100}}) {
        // Restarts the ids so that each case expects the same numbers.
        next_id = 40;
        call(game::func_150169A0, c.room);
        EXPECT_EQ(read_u8(template_count), c.templates) << c.room;
        EXPECT_EQ(read_u8(placement_count), c.templates + 2) << c.room;
        EXPECT_EQ(read_u8(placement_at(0) + pl::type), c.first_type) << c.room;
        EXPECT_EQ(read_u8(placement_at(c.templates) + pl::type), 7u) << c.room;
        // Ids: every template and the second room record had none.
        EXPECT_EQ(read_u8(placement_at(0) + pl::id), 40u);
        // A record that brings its own id keeps it and uses up none of the free ones, so the next
        // record gets 40 + 16 = 56 in room 36 and 45 in the others.
        EXPECT_EQ(read_u8(placement_at(c.templates) + pl::id), 3u);
        EXPECT_EQ(read_u8(placement_at(c.templates + 1) + pl::id), 40u + c.templates);
    }
    // The order matters: one spawn pass with a last argument of 1, then the warp cancel, then a
    // second pass with 0.
    const std::vector<Logged> spawns = {{game::fn::room_spawn_placements.address, {64, 1, 1}}, {game::fn::room_warp_cancel.address, {0}},
                                        {game::fn::room_spawn_placements.address, {64, 1, 0}}};
    // Drops the calls of the three loads above, which would otherwise be in the log as well.
    neighbours.clear_calls();
    call(game::func_150169A0, 64u);
    EXPECT_TRUE(same_log(log_of(spawns), spawns));
}

TEST_F(RoomData, PlayersChoicesSetTheirTemplates) {
    using game::character_record::pos;
    write_u8(game::room_state::player_count, 4);
    // Splits the players: player 0 is below this count and players 2 and 3 are not, which is why
    // the cases hold pairs of values.
    write_u8(game::room_state::mp_player_count, 2);
    write_u16(game::room_state::active_player_mask, 0x000D);  // player 1 takes no part
    // Fractions of both signs, to show how the position is turned into whole numbers at the end of
    // the test.
    write_f32(game::character_of_slot(2) + pos, 123.9f);
    write_f32(game::character_of_slot(2) + pos + 4, 61.7f);
    write_f32(game::character_of_slot(2) + pos + 8, -45.5f);
    write_u16(game::character_of_slot(2) + game::character_record::heading, 0xAB12);
    // Two different scales, so that the cases show which entry a choice reads: 37 and 38 the
    // first, 9 the second.
    write_u32(choice_scales, game::float_bits(0.5f));
    write_u32(choice_scales + 4, game::float_bits(1.5f));
    struct Case {
        uint32_t room;
        uint32_t choice;   // of players 0, 2 and 3
        uint8_t type;      // player 0's, then 3's
        uint8_t sub_kind[2];
        uint8_t param_0d[2];
        uint32_t flags;    // player 0's
        uint32_t scale;
    };
    const uint32_t untouched = game::float_bits(0.0f);
    // Choice 0 depends on the room: type 150 in 54, 58 and 64, but 0 in 55. Choices 5 and 41 keep
    // the template's 100. The pairs differ for choice 8 in param_0d (1 or 3) and for 12 and 15 in
    // sub_kind (1 or 12); 12 in room 50 also sets bit 26, which 15 in room 55 does not.
    for (const Case c : {Case{54, 0, 150, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 0, 0, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 5, 100, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 8, 119, {30, 30}, {1, 3}, (1u << 19) | (1u << 20), untouched},
                         Case{55, 9, 83, {31, 31}, {2, 2}, 1u, game::float_bits(1.5f)},
                         Case{50, 12, 144, {1, 12}, {13, 13}, (1u << 2) | (1u << 26), untouched},
                         Case{55, 15, 144, {1, 12}, {13, 13}, 1u << 2, untouched},
                         Case{55, 20, 156, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 37, 176, {0x77, 0x77}, {0x77, 0x77}, 0, game::float_bits(0.5f)},
                         Case{58, 0, 150, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{64, 0, 150, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 1, 59, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 2, 152, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 3, 117, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 4, 128, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 11, 136, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 16, 150, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 28, 156, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 29, 157, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 32, 157, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 33, 159, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 34, 160, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 39, 178, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 40, 180, {0x77, 0x77}, {0x77, 0x77}, 0, untouched},
                         Case{55, 10, 119, {37, 37}, {3, 3}, 1u << 20, untouched},
                         Case{55, 35, 155, {21, 21}, {0x77, 0x77}, 0, untouched},
                         Case{55, 36, 154, {21, 21}, {0x77, 0x77}, 0, untouched},
                         Case{55, 38, 177, {0x77, 0x77}, {0x77, 0x77}, 0, game::float_bits(0.5f)},
                         Case{55, 41, 100, {0x77, 0x77}, {0x77, 0x77}, 0, untouched}}) {
        // One entry per player, player 1 included, although its entry must never be asked for.
        choices = {c.choice, c.choice, c.choice, c.choice};
        call(game::func_150169A0, c.room);
        const vaddr p0 = placement_at(0);
        EXPECT_EQ(read_u8(p0 + pl::type), c.type) << c.choice;
        EXPECT_EQ(read_u8(p0 + pl::sub_kind), c.sub_kind[0]) << c.choice;
        EXPECT_EQ(read_u8(p0 + pl::param_0d), c.param_0d[0]) << c.choice;
        // Players 2 and 3 are not below the multiplayer count of 2.
        for (const vaddr p : {placement_at(2), placement_at(3)}) {
            EXPECT_EQ(read_u8(p + pl::sub_kind), c.sub_kind[1]) << c.choice;
            EXPECT_EQ(read_u8(p + pl::param_0d), c.param_0d[1]) << c.choice;
        }
        // The choice's bits join the template's own.
        EXPECT_EQ(read_u32(p0 + pl::flags), c.flags | template_flags) << c.choice;
        EXPECT_EQ(read_u8(p0 + pl::flag_0e), c.choice == 8 ? (template_flag_0e | 0x80) : template_flag_0e) << c.choice;
        // The two scale words are set alike.
        EXPECT_EQ(read_u32(p0 + pl::scale), c.scale) << c.choice;
        EXPECT_EQ(read_u32(p0 + pl::scale + 4), c.scale) << c.choice;
        EXPECT_EQ(read_u8(p0 + pl::absent), 0u);
        // The absent player keeps the template, choice untouched.
        EXPECT_EQ(read_u8(placement_at(1) + pl::absent), 1u);
        // 100 + 1, the type that SetUp gave the second template.
        EXPECT_EQ(read_u8(placement_at(1) + pl::type), 101u);
    }
    // Looks at the last load of the loop; the character's position stayed the same throughout.
    const vaddr p2 = placement_at(2);
    EXPECT_EQ(static_cast<int16_t>(read_u16(p2 + pl::pos)), 123);
    EXPECT_EQ(static_cast<int16_t>(read_u16(p2 + pl::pos + 2)), 61);
    // Cut towards zero: -45.5 becomes -45, where rounding down would give -46. The cast is needed
    // because the halfword is read unsigned.
    EXPECT_EQ(static_cast<int16_t>(read_u16(p2 + pl::pos + 4)), -45);
    // The facing is the upper byte of the 16-bit heading 0xAB12.
    EXPECT_EQ(read_u8(p2 + pl::facing), 0xABu);
    // Only the players' templates were asked for.
    for (const auto& call : neighbours.calls_to(game::fn::func_150859AC)) EXPECT_NE(call.u32("player"), 1u);
}

TEST_F(RoomData, PlacementScriptsPointIntoTheirList) {
    test::LevelBuilder level;
    // Room 11 gets the five common templates, so these three records land at indices 5, 6 and 7,
    // and entry n of the script list belongs to index 5 + n.
    level.records(test::level_path::placements(11), {room_placement(7, 1), room_placement(8, 2), room_placement(9, 4)});
    // Entries of the room's own records: the second has no script.
    level.set(test::level_path::placement_scripts(11), Record(24).u32(0, 0x40).u32(4, 0x1203).u32(16, 0x48).u32(20, 9));
    level.put(cartridge);
    write_u8(game::room_state::player_count, 2);
    // Bits 0 and 1: both players take part, so the first two templates get a script and kind 2.
    write_u16(game::room_state::active_player_mask, 3);
    call(game::func_150169A0, 11u);
    const vaddr ptrs = read_u32(placement_script_ptrs);
    const vaddr kinds = read_u32(placement_kinds);
    for (uint32_t p = 0; p < 2; p++) {
        EXPECT_EQ(read_u8(kinds + p), 2u);
        EXPECT_NE(read_u32(ptrs + 4 * p), 0u);
    }
    EXPECT_EQ(read_u32(ptrs + 8), 0u);  // third template: no player
    // Entries are 8 bytes, an offset and then a word with the kind. The test keeps the first
    // pointer and checks the third against it: 0x48 - 0x40 = 8.
    const vaddr first = read_u32(ptrs + 4 * 5);
    // The word was 0x1203; its low byte is the kind.
    EXPECT_EQ(read_u8(kinds + 5), 3u);
    // An offset of 0 means no script and must stay null, not turn into the address of the list.
    EXPECT_EQ(read_u32(ptrs + 4 * 6), 0u);
    EXPECT_EQ(read_u8(kinds + 6), 0u);
    EXPECT_EQ(read_u32(ptrs + 4 * 7), first + 8);
    EXPECT_EQ(read_u8(kinds + 7), 9u);
    EXPECT_EQ(read_u8(read_u32(placement_alive) + 7), 0u);
}

TEST_F(RoomData, DefaultStartPointComesFromTheNewPlacements) {
    test::LevelBuilder level;
    level.records(test::level_path::placements(11), {room_placement(7, 1)});
    write_u8(game::room_state::player_count, 0);
    // Replaces the first template that SetUp wrote, so that the start point has a position and
    // facing to come from.
    cartridge.put(templates_rom, Record(48).u16(pl::pos, 10).u16(pl::pos + 2, 20).u16(pl::pos + 4, 30).u8(pl::facing, 9));
    level.put(cartridge);
    constexpr vaddr start = 0x80612000;
    // Has to be set before the load, which writes the start point through this pointer.
    write_u32(game::room_entry_data::player_starts, start);
    call(game::func_150169A0, 11u);
    EXPECT_EQ(read_u16(start), 10u);
    // The float x is the placement's 10 plus 100, whereas the halfword at the start keeps the
    // plain 10 and z stays 30.
    EXPECT_EQ(read_f32(start + 8), 110.0f);
    EXPECT_EQ(read_f32(start + 0x10), 30.0f);
    EXPECT_EQ(read_u8(start + 7), 9u);
}

TEST_F(RoomData, GroupReferencesOfKindTwoAreRebased) {
    constexpr vaddr groups = 0x80613000;
    // A record is 24 bytes, with its count at 2 and room for eight references from 8 to 22. The
    // top four bits of a reference are its kind. The first record counts three of its four filled
    // references; the second claims twelve.
    Bytes records = test::concat({Record(24).u16(2, 3).u16(8, 0x2005).u16(10, 0x1005).u16(12, 0x2FFF).u16(14, 0x2001),
                                  Record(24).u16(2, 12).u16(8, 0x2000).u16(22, 0x2007)});
    game::write_bytes(rdram, groups, records.data(), records.size());
    write_u32(dbobj_groups, groups);
    write_u32(dbobj_group_records, 2);
    // Adds 3 to the counted references of kind 2: 0x2005 becomes 0x2008, while 0x1005 is of
    // another kind and stays.
    call(game::dbobj_groups_rebase, 3u);
    EXPECT_EQ(read_u16(groups + 8), 0x2008u);
    EXPECT_EQ(read_u16(groups + 10), 0x1005u);
    // The sum is not kept inside the low twelve bits: 0x2FFF + 3 carries into the kind.
    EXPECT_EQ(read_u16(groups + 12), 0x3002u);  // the reference is 16 bits
    EXPECT_EQ(read_u16(groups + 14), 0x2001u);  // past the record's count
    EXPECT_EQ(read_u16(groups + 24 + 8), 0x2003u);
    EXPECT_EQ(read_u16(groups + 24 + 22), 0x200Au);  // a count above eight stops at the record's end
    EXPECT_EQ(read_u16(groups + 48 + 8), 0u);

    // Loading rebases by the first list's count.
    test::LevelBuilder level;
    level.room_table(5, test::RoomTable::dbobj_groups, Record(24).u16(2, 1).u16(8, 0x2002));
    level.put(cartridge);
    // Must be in place before the load, which adds it at once: 0x2002 + 4 = 0x2006.
    write_u8(game::level_objects::first_list_count, 4);
    call(game::dbobj_groups_load, 5u);
    EXPECT_EQ(read_u32(dbobj_group_records), 1u);
    EXPECT_EQ(read_u16(read_u32(dbobj_groups) + 8), 0x2006u);
}

TEST_F(RoomData, EntitiesAndTheirStartList) {
    // The kind sits above the low two bits of byte 0x15. 0xEEEE at 0x20 is a marker that shows for
    // which kinds the load clears that word.
    const auto entity = [](uint8_t kind, uint8_t sub) { return Record(52).u8(0x15, kind << 2).u8(0x17, sub).u32(0x20, 0xEEEE); };
    test::LevelBuilder level;
    level.records(test::level_path::room_table(6, 5),
                  {entity(1, 0), entity(1, 1), entity(2, 0), entity(1, 6), entity(7, 3), entity(1, 2), entity(3, 0)});
    level.put(cartridge);
    neighbours.fake(game::fn::entity_bounds_build);
    // Filled with ones so that clearing is visible; the checks below read the last word of each
    // area, which a loop ending too early would miss.
    for (vaddr a = entity_masks; a < entity_masks + 384; a += 4) write_u32(a, 1);
    for (vaddr a = remembered_entities; a < remembered_entities + 32; a += 4) write_u32(a, 1);
    call(game::level_entities_load, 6u);
    const vaddr records = read_u32(entities);
    ASSERT_EQ(read_u32(entity_count), 7u);
    const auto build = neighbours.calls_to(game::fn::entity_bounds_build).at(0);
    EXPECT_EQ(build.address("entities"), records);
    EXPECT_EQ(build.u32("count"), 7u);
    // Of the four entities of kind 1, those with sub 0, 6 and 2 are listed, in table order at
    // indices 0, 3 and 5; the one with sub 1 is left out.
    ASSERT_EQ(read_u32(entity_start_count), 3u);
    const vaddr list = read_u32(entity_start_list);
    EXPECT_EQ(read_u32(list + 0), records);
    EXPECT_EQ(read_u32(list + 4), records + 52 * 3);
    EXPECT_EQ(read_u32(list + 8), records + 52 * 5);
    // Kinds 2 and 7 have the word at 0x20 cleared, kind 3 keeps it.
    EXPECT_EQ(read_u32(records + 52 * 2 + 0x20), 0u);
    EXPECT_EQ(read_u32(records + 52 * 4 + 0x20), 0u);
    EXPECT_EQ(read_u32(records + 52 * 6 + 0x20), 0xEEEEu);
    EXPECT_EQ(read_u32(entity_masks + 380), 0u);
    EXPECT_EQ(read_u32(remembered_entities + 28), 0u);

    // A room without entities has no list.
    call(game::level_entities_load, 7u);
    EXPECT_EQ(read_u32(entity_count), 0u);
    EXPECT_EQ(read_u32(entity_start_list), 0u);
}

TEST_F(RoomData, TablesPastTheEntitySetsAreRefused) {
    test::LevelBuilder level;
    // One more than the 192 allowed. The records are like the first one listed in the test above,
    // so a table that got through would fill the start list.
    level.records(test::level_path::room_table(6, 5), std::vector<Bytes>(193, Record(52).u8(0x15, 1 << 2)));
    level.put(cartridge);
    neighbours.fake(game::fn::entity_bounds_build);
    // Captures the error output of this one call, where the refusal is reported.
    testing::internal::CaptureStderr();
    call(game::level_entities_load, 6u);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[game] room 6: level entity table of 193 entities refused (at most 192)"), std::string::npos);
    EXPECT_EQ(read_u32(entity_count), 0u);
    // The bounds are still built after a refusal, for a count of 0, just as the entity count
    // itself reads 0.
    EXPECT_EQ(neighbours.calls_to(game::fn::entity_bounds_build).at(0).u32("count"), 0u);
    EXPECT_EQ(read_u32(entity_start_count), 0u);
}

TEST_F(RoomData, RecordListOffsetsBecomePointers) {
    test::LevelBuilder level;
    // Records of 8 bytes, the first word an offset from the start of the list. The zero record at
    // 16 ends the list, so the offset at 24 must stay a plain number.
    level.room_table(3, test::RoomTable::record_list, Record(32).u32(0, 0x10).u32(4, 7).u32(8, 0x18).u32(24, 0x20));
    level.room_table(4, test::RoomTable::record_list, Record(16).u32(0, 0x08).u32(8, 0x0C));  // no end record
    level.put(cartridge);
    call(game::room_record_list_load, 3u);
    const vaddr list = read_u32(room_record_list);
    // The offset 0x10 plus the list's own address; the second word of the record is left alone.
    EXPECT_EQ(read_u32(list), list + 0x10);
    EXPECT_EQ(read_u32(list + 4), 7u);
    EXPECT_EQ(read_u32(list + 8), list + 0x18);
    EXPECT_EQ(read_u32(list + 24), 0x20u);  // after the end record
    call(game::room_record_list_load, 4u);
    const vaddr open = read_u32(room_record_list);
    // Without an end record the conversion goes up to the last record of the 16 bytes and includes
    // it.
    EXPECT_EQ(read_u32(open + 8), open + 0x0C);
    // Room 5 has no such table, so the pointer to room 4's list must give way to null.
    call(game::room_record_list_load, 5u);
    EXPECT_EQ(read_u32(room_record_list), 0u);
}

} // namespace room_data_test
