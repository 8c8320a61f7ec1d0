/*
 * Runs the routines that prepare a room (views, player stats, characters, talk state, start
 * points, sound tables, script progress) against emulated memory and checks what they leave there.
 * A test typically seeds fixed addresses, replaces called routines through neighbours, invokes one
 * routine with call, then reads memory and often the call log. Blocks that must be cleared are
 * first filled with non-zero bytes, so a zero afterwards proves a write. Tests that need cartridge
 * data must build it with LevelBuilder and put it in place before the call.
 */
#include <gtest/gtest.h>

#include "framework_fixture.h"
#include "game/characters/character_record.h"
#include "game/characters/player_stats.h"
#include "game/framework/main_loop.h"
#include "game/framework/room_change.h"
#include "game/framework/room_data.h"
#include "game/framework/room_entry_steps.h"
#include "game/framework/script_progress.h"
#include "game/gfx/viewports.h"
#include "game/menus/match.h"
#include "game/scripting/script_lists.h"
#include "game/scripting/script_timers.h"
#include "game/scripting/task_progress.h"
#include "support/level_builder.h"
#include "support/library_copies.h"

namespace room_entry_steps_test {

using namespace framework_test;
using namespace game::room_entry_data;
using game::room_state::mp_room_flag;
using test::Bytes;
using test::Record;

class RoomEntrySteps : public FrameworkFixture {};

TEST_F(RoomEntrySteps, ArenasTakeTheirViewsFromTheFrontEnd) {
    // The faked count of 3 is what the arena rooms turn into a last view of 2, one less than the
    // count. The other rooms expect 1, so they don't follow this number.
    neighbours.fake(game::fn::mp_active_player_count, 3);
    struct Case {
        int32_t room;
        uint8_t flag;
        uint32_t last_view;
    };
    // Rooms 26, 36 and 63 set the flag. Rooms 25 and 64 sit right beside listed numbers, so a
    // range test in place of exact matches would fail here, and -1 covers a negative room.
    for (const Case c : {Case{26, 1, 2}, Case{36, 1, 2}, Case{63, 1, 2}, Case{25, 0, 1}, Case{64, 0, 1}, Case{-1, 0, 1}}) {
        call(game::func_15015F40, 0xFFFF0002u, static_cast<uint32_t>(c.room));
        EXPECT_EQ(read_u8(mp_room_flag), c.flag) << c.room;
        EXPECT_EQ(read_u32(game::main_loop_data::requested_last_view), c.last_view) << c.room;
    }
}

TEST_F(RoomEntrySteps, PlayerStatsAreSetForEachPlayerOfTheMask) {
    neighbours.fake(game::fn::func_15085710);
    neighbours.fake(game::fn::player_stats_init_hook);
    // The fill happens once, before both passes. Without it the zero expected at 0x800D2140 could
    // simply be memory that had never been written.
    for (vaddr a = 0x800D2138; a < 0x800D2344; a += 4) write_u32(a, 0xFFFFFFFF);
    write_u8(0x80087270 + 0, 1);
    // The byte is read as signed: player 2's first expected call carries 0xFFFFFFFE, the 32-bit
    // form of -2, and not 0xFE.
    write_u8(0x80087270 + 2, 0xFE);  // -2
    write_u8(0x8008726C, 7);
    write_u8(0x80087260, 8);
    write_u8(0x80087264, 9);
    for (const uint8_t mp : {0, 1}) {
        neighbours.clear_calls();
        write_u8(mp_room_flag, mp);
        // Both arguments carry extra bits in their upper halves, which must be dropped. The low
        // half 0xFFFE is -2 and is stored sign-extended as 0xFFFFFFFE. The low half 5 is binary
        // 101, which selects players 0 and 2 and skips player 1.
        call(game::player_stats_init, 0x0001FFFEu, 0x00050005u);
        std::vector<Logged> expected;
        for (const uint32_t p : {0u, 2u}) {
            expected.push_back({game::fn::func_15085710.address, {p, 0, p == 0 ? 1u : 0xFFFFFFFEu}});
            expected.push_back({game::fn::func_15085710.address, {p, 5, 7}});
            expected.push_back({game::fn::func_15085710.address, {p, 2, 8}});
            // This fourth call per player is expected only with the multiplayer flag set, so the
            // log holds three calls per player in the first pass and four in the second.
            if (mp) expected.push_back({game::fn::func_15085710.address, {p, 9, 9}});
        }
        // The hook runs 16 times whatever the mask selects, after the calls for both players, and
        // receives the whole mask 5 each time.
        for (int i = 0; i < 16; i++) expected.push_back({game::fn::player_stats_init_hook.address, {5}});
        EXPECT_TRUE(same_log(log_of(expected), expected)) << int{mp};
        EXPECT_EQ(read_u32(0x800D2138), 0xFFFFFFFEu);
        EXPECT_EQ(read_u16(0x800D2340), 5u);
        EXPECT_EQ(read_u16(0x800D2132), 0u);
        EXPECT_EQ(read_u32(0x800D2140), 0u);  // the block was cleared first
        EXPECT_EQ(read_u8(0x800D2456), 6u);
    }
}

TEST_F(RoomEntrySteps, CharactersAreClearedButTheScratchAttacker) {
    // The fill covers slots 0 to 25. The reset has to clear slots 0 to 24 and stop there, so slot
    // 25 needs a recognisable pattern to show that it was left alone.
    for (vaddr a = game::character_data::character_records; a < game::character_of_slot(26); a += 4) write_u32(a, 0x5A5A5A5A);
    for (const vaddr a : {0x80086000u, 0x800CC298u, 0x800CC2ACu}) write_u32(a, 0xFFFFFFFF);
    write_u8(0x800CC2B0, 1);
    write_u8(0x800D18D0, 1);
    struct Case {
        uint32_t mode;
        uint8_t byte;
    };
    // Only mode 3 carries over into the byte; modes 1 and 5 give 0. The order matters too: 3 comes
    // first, so the later zeros must be written over it.
    for (const Case c : {Case{3, 3}, Case{1, 0}, Case{5, 0}}) {
        write_u32(game::room_state::game_mode, c.mode);
        call(game::characters_reset);
        EXPECT_EQ(read_u8(0x800CC26E), c.byte) << c.mode;
    }
    EXPECT_EQ(read_u32(game::character_of_slot(0)), 0u);
    // This is the last word of slot 24, the end of the cleared range. Together with the next check
    // it pins the boundary to the exact word.
    EXPECT_EQ(read_u32(game::character_of_slot(25) - 4), 0u);
    EXPECT_EQ(read_u32(game::character_of_slot(25)), 0x5A5A5A5Au);
    EXPECT_EQ(read_u32(0x80086000), 0u);
    EXPECT_EQ(read_u32(0x800CC2AC), 0u);
    EXPECT_EQ(read_u8(0x800CC2A2), 1u);
    EXPECT_EQ(read_u8(0x800CC2B0), 0u);
    EXPECT_EQ(read_u8(0x800D18D0), 0u);
}

TEST_F(RoomEntrySteps, PlayersGetTheirBodySize) {
    using game::character_record::player_state;
    write_u32(game::character_of_slot(0) + player_state, 0x80610000);
    write_u32(game::character_of_slot(2) + player_state, 0x80610200);
    // Slot 3 has a valid state block but lies past the player count of 3, which covers slots 0 to
    // 2. Its size field must therefore stay 0.
    write_u32(game::character_of_slot(3) + player_state, 0x80610300);
    write_u8(game::room_state::player_count, 3);  // player 1 has no state block
    call(game::player_body_size_set);
    for (const vaddr state : {0x80610000u, 0x80610200u}) {
        EXPECT_EQ(read_u16(state + 0x114), 180u);
        EXPECT_EQ(read_u16(state + 0x116), 60u);
        EXPECT_EQ(read_u16(state + 0x118), 60u);
    }
    EXPECT_EQ(read_u16(0x80610300 + 0x114), 0u);
}

TEST_F(RoomEntrySteps, TalkStateKeepsItsUnlistedFields) {
    test::watch_library_copies(neighbours);
    for (vaddr a = talk_state; a < talk_state + 0x5C; a += 4) write_u32(a, 0xFFFFFFFF);
    call(game::talk_state_reset);
    // The 48-byte block goes through bzero; the fields around it are stored.
    EXPECT_EQ(test::library_copies(neighbours, stack_top), (std::vector<std::string>{test::library_clear(talk_state + 0x18, 48)}));
    // Each byte of the 0x5C is checked on its own, so a store that is too wide, such as a word
    // written over a halfword field, shows up in a neighbouring byte.
    for (vaddr a = talk_state; a < talk_state + 0x5C; a++) {
        // Eight bytes must survive the reset: offsets 0x02 to 0x03, 0x14 to 0x17, 0x56 and 0x57.
        // If a new field is cleared by the routine, its offset has to leave this list.
        const bool kept = (a >= talk_state + 0x14 && a < talk_state + 0x18) || a == talk_state + 0x56 || a == talk_state + 0x57 ||
                          (a >= talk_state + 0x02 && a < talk_state + 0x04);
        EXPECT_EQ(read_u8(a), kept ? 0xFFu : 0u) << std::hex << a;
    }
}

TEST_F(RoomEntrySteps, TalkTextsMarkTheTextsTheCartridgeHolds) {
    test::LevelBuilder level;
    // Text k is recorded as bit k % 8 of byte k / 8. Numbers 64 and 66 land in the ninth and last
    // byte, which tests the end of the bitmap.
    for (const uint32_t k : {0u, 9u, 64u, 66u}) level.set(test::level_path::talk_text(2, k), Bytes(4, 1));
    level.set(test::level_path::talk_text(2, 10), Bytes{});  // a size of 0 is no text
    // This text belongs to variant 1 while the scan runs for variant 2. If the variant were
    // ignored, byte 0 would read 0x03 instead of 0x01.
    level.set(test::level_path::talk_text(1, 1), Bytes(4, 1));
    level.put(cartridge);
    for (uint32_t i = 0; i < 9; i++) write_u8(talk_texts + i, 0xFF);
    write_u8(talk_text_variant, 2);
    test::watch_library_copies(neighbours);
    call(game::talk_texts_scan);
    EXPECT_EQ(test::library_copies(neighbours, stack_top), (std::vector<std::string>{test::library_clear(talk_texts, 9)}));
    // Text 0 gives byte 0 the value 0x01 and text 9 gives byte 1 the value 0x02. Texts 64 and 66
    // give byte 8 the value 0x01 + 0x04 = 0x05. The empty text 10 would have added 0x04 to byte 1.
    const uint8_t expected[9] = {0x01, 0x02, 0, 0, 0, 0, 0, 0, 0x05};
    for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(read_u8(talk_texts + i), expected[i]) << i;
}

class StartPoints : public RoomEntrySteps {
protected:
    // Both mask words are zeroed before each load, so set bits seen afterwards come from this load
    // and not from an earlier one in the same test.
    void load(uint32_t room) {
        for (const vaddr m : {start_masks, start_masks + 4}) write_u32(m, 0);
        call(game::player_starts_load, room);
    }
};

TEST_F(StartPoints, RoomStartPointsAreLoaded) {
    test::LevelBuilder level;
    // A start record takes 24 bytes. These 58 bytes hold two whole records and 10 bytes left over,
    // and the count must round down to 2.
    level.room_table(7, test::RoomTable::starts, Bytes(48 + 10, 0x44));
    level.put(cartridge);
    load(7);
    EXPECT_EQ(read_u32(start_count), 2u);
    EXPECT_EQ(read_u32(read_u32(player_starts)), 0x44444444u);
    EXPECT_EQ(read_u32(start_masks), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(start_masks + 4), 0xFFFFFFFFu);
    // A change of game state without a room change forgets them.
    call(game::player_starts_forget);
    EXPECT_EQ(read_u32(player_starts), 0u);
    EXPECT_EQ(read_u32(start_count), 2u) << "only the pointer goes";
}

TEST_F(StartPoints, RoomWithoutStartPointsGetsOne) {
    test::LevelBuilder level;
    level.room_table(8, test::RoomTable::starts, Bytes(20, 0x44));  // shorter than a record
    level.put(cartridge);
    // With no start record and a null placement table, the routine has to fall back on one fixed
    // start point, whose values are checked below.
    write_u32(game::room_data::placement_table, 0);
    load(8);
    ASSERT_EQ(read_u32(start_count), 1u);
    const vaddr start = read_u32(player_starts);
    EXPECT_EQ(static_cast<int16_t>(read_u16(start)), 3600);
    EXPECT_EQ(static_cast<int16_t>(read_u16(start + 2)), -3200);
    EXPECT_EQ(static_cast<int16_t>(read_u16(start + 4)), -2200);
    EXPECT_EQ(read_f32(start + 8), 1000.0f);
    EXPECT_EQ(read_f32(start + 0x10), 1000.0f);
    EXPECT_EQ(read_u8(start + 7), 0u);

    // With placements in memory the start is their first.
    constexpr vaddr table = 0x80612000;
    write_u16(table + 6, 100);
    // A negative coordinate proves that the halfword is sign-extended before it becomes a float;
    // read as unsigned, 0xFFCE would be 65486.
    write_u16(table + 8, static_cast<uint16_t>(-50));
    write_u16(table + 10, 7);
    write_u8(table + 12, 0x40);
    write_u32(game::room_data::placement_table, table);
    load(9);
    const vaddr from_placement = read_u32(player_starts);
    EXPECT_EQ(read_u16(from_placement), 100u);
    // The placement's coordinates are 100, -50 and 7. The floats expected are 200, 50 and 7: the
    // first two lie 100 above their source and the third is unchanged, while the halfword at
    // offset 0 keeps the plain 100.
    EXPECT_EQ(read_f32(from_placement + 8), 200.0f);
    EXPECT_EQ(read_f32(from_placement + 0x0C), 50.0f);
    EXPECT_EQ(read_f32(from_placement + 0x10), 7.0f);
    EXPECT_EQ(read_u8(from_placement + 7), 0x40u);
}

TEST_F(RoomEntrySteps, SoundTablesLoadOncePerKindAndAtMostEight) {
    test::LevelBuilder level;
    // Each table is filled with its own kind number, so the first byte behind a loaded pointer
    // tells which table was really loaded.
    for (uint32_t kind = 1; kind <= 12; kind++) level.set(test::level_path::sound_table(kind), Bytes(8, static_cast<uint8_t>(kind)));
    level.put(cartridge);
    constexpr vaddr table = 0x80612000;
    // A repeated kind, two past the character kinds, then more new kinds
    // than the list holds.
    const uint8_t kinds[] = {3, 3, 200, 190, 1, 2, 4, 5, 6, 7, 8, 9, 10};
    // Placement records are 48 bytes apart and hold the kind at offset 4.
    for (uint32_t i = 0; i < sizeof kinds; i++) write_u8(table + 48 * i + 4, kinds[i]);
    write_u32(game::room_data::placement_table, table);
    write_u8(game::room_data::placement_count, sizeof kinds);
    call(game::room_sound_tables_load);
    ASSERT_EQ(read_u8(sound_table_count), 8u);
    // Walking the list, 3 is taken, the second 3 is a duplicate, and 200 and 190 are out of range.
    // Then 1, 2, 4, 5, 6, 7 and 8 fill the list to eight, so 9 and 10 are dropped. First-seen
    // order is kept.
    const uint16_t expected[8] = {3, 1, 2, 4, 5, 6, 7, 8};
    for (uint32_t n = 0; n < 8; n++) {
        EXPECT_EQ(read_u16(sound_table_kinds + 2 * n), expected[n]) << n;
        EXPECT_EQ(read_u8(read_u32(sound_tables + 4 * n)), expected[n]) << n;
    }
    // Nothing is written past the eighth entry.
    EXPECT_EQ(read_u32(sound_tables + 32), 0u);
}

class ScriptProgress : public FrameworkFixture {};

TEST_F(ScriptProgress, RoomScriptsAreForgottenAndTheirStateReset) {
    using namespace game::script_progress;
    neighbours.fake(game::fn::scripts_run_pass);
    neighbours.fake(game::fn::script_timers_reset);
    test::watch_library_copies(neighbours);
    for (vaddr a = loaded_scripts; a < loaded_scripts + 12; a += 4) write_u32(a, 0x80610000);
    // The default is an unusual value so that the later check shows it being copied into
    // camera_value, and not a constant being stored.
    write_f32(camera_value_default, 2.5f);
    write_u8(level_exit_block, 1);
    write_u32(vm_stack_word, 99);
    call(game::room_scripts_reset);
    // The forced pass runs over the loaded scripts before the list is cleared.
    const std::vector<Logged> expected = {{game::fn::scripts_run_pass.address, {1}},
                                          {game::fn::bzero.address, {loaded_scripts, 12}},
                                          {game::fn::script_timers_reset.address, {}}};
    EXPECT_TRUE(same_log(log_of(expected), expected));
    for (vaddr a = loaded_scripts; a < loaded_scripts + 12; a += 4) EXPECT_EQ(read_u32(a), 0u);
    EXPECT_EQ(read_f32(camera_value), 2.5f);
    EXPECT_EQ(read_u8(0x800D2E41), 10u);
    EXPECT_EQ(read_u8(0x800D2E42), 6u);
    EXPECT_EQ(read_u32(vm_stack_word), 0u);
    EXPECT_EQ(read_u8(level_exit_block), 0u);
}

TEST_F(ScriptProgress, RoomBoundTaskScriptsTakeTheNewRoom) {
    using namespace game::script_progress;
    constexpr vaddr ids = 0x80611000;
    constexpr vaddr bound = 0x80611100, unbound = 0x80611200;
    // Bit 0x1000 marks a script as bound to the room, and the low bits hold its id, 5. The other
    // script lacks the bit, so its room halfword must keep its old value 1.
    write_u16(bound, 0x1000 | 5);
    write_u16(bound + 2, 1);
    write_u16(unbound, 6);
    write_u16(unbound + 2, 1);
    write_u16(ids, 5);
    write_u16(ids + 2, 6);
    write_u16(ids + 4, 7);  // no loaded script
    write_u32(task_ids, ids);
    write_u32(game::current_room, 0x00010022);
    // The fake answers by id: 5 and 6 return their records, and any other id returns 0. Id 7
    // therefore takes the not-found path, which must not be written through.
    neighbours.fake(game::fn::script_find, [this](uint8_t*, recomp_context* c) {
        const uint32_t id = neighbours.last(game::fn::script_find).u32("id");
        c->r2 = id == 5 ? game::reg_of(bound) : id == 6 ? game::reg_of(unbound) : 0;
    });
    neighbours.fake_all(game::fn::scripts_run_pass, game::fn::task_exec_pass);
    // The count of 0 has to come first. Nothing restores the bound record between passes, so after
    // the pass with 3 tasks its halfword stays 0x22.
    for (const uint8_t count : {0, 3}) {
        neighbours.clear_calls();
        write_u8(task_count, count);
        call(game::scripts_room_rebind);
        const std::vector<Logged> expected = {{game::fn::scripts_run_pass.address, {0}}, {game::fn::task_exec_pass.address, {0x22, 1}}};
        EXPECT_TRUE(same_log(log_of(expected), expected));
        EXPECT_EQ(neighbours.count(game::fn::script_find), count);
        EXPECT_EQ(read_u16(bound + 2), count == 0 ? 1u : 0x22u);
        EXPECT_EQ(read_u16(unbound + 2), 1u);
    }
}

TEST_F(ScriptProgress, NewGameClearsProgressInItsNewBlock) {
    using namespace game::script_progress;
    constexpr vaddr moved = 0x80611000;
    // The fake stores the new block address during the call. The 27-byte clear is expected at that
    // address, so the pointer has to be read after relocation; a value read earlier would clear
    // the wrong place.
    neighbours.fake(game::fn::script_progress_relocate, [](uint8_t* rdram, recomp_context*) { game::write_u32(rdram, 0x800D2E4C, moved); });
    test::watch_library_copies(neighbours);
    for (vaddr a = moved; a < moved + 32; a++) write_u8(a, 0xFF);
    for (vaddr a = progress_flags; a < script_states + 208; a++) write_u8(a, 0xFF);
    write_u8(level_exit_block, 1);
    call(game::game_progress_clear);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_clear(moved, 27), test::library_clear(progress_flags, 16),
                                        test::library_clear(used_kinds, 9), test::library_clear(script_states, 204)}));
    for (vaddr a = moved; a < moved + 27; a++) EXPECT_EQ(read_u8(a), 0u);
    // Offset 27 lies just past the cleared bytes and must keep its fill. The check at
    // script_states + 204 does the same for the last block.
    EXPECT_EQ(read_u8(moved + 27), 0xFFu);
    for (vaddr a = progress_flags; a < progress_flags + 16; a++) EXPECT_EQ(read_u8(a), 0u);
    for (vaddr a = used_kinds; a < used_kinds + 9; a++) EXPECT_EQ(read_u8(a), 0u);
    for (vaddr a = script_states; a < script_states + 204; a++) EXPECT_EQ(read_u8(a), 0u);
    EXPECT_EQ(read_u8(script_states + 204), 0xFFu);
    EXPECT_EQ(read_u8(level_exit_block), 0u);
}

} // namespace room_entry_steps_test
