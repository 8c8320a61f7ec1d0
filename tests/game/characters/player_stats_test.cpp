/*
 * Drives the per-player stat records through the game's own routines and checks what lands in
 * emulated memory. func_15085710 takes a player, an operation and a value and changes one field;
 * func_150859AC takes a player and a field number and reads one back, so the tests plant raw
 * bytes, call one and look through the other. Later tests cover what surrounds the records: the
 * tick that copies a character's life into its player's health, the giving of items, and the mode
 * byte reached through a character's player-state pointer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/characters/attacks.h"
#include "game/characters/character_record.h"
#include "game/characters/player_stats.h"
#include "game/modes/game_modes.h"
#include "game/player/player_state.h"
#include "support/game_fixture.h"
#include "support/record_dump.h"

namespace player_stats_test {

using game::vaddr;
using game::character_of_slot;
using game::player_stats_of;
using namespace game::player_stats;
namespace cr = game::character_record;

using PlayerStats = test::GameFixture;

// Each row runs one operation on player 2's cleared record and reads the field back as a signed
// number. The lives clamp looks at the signed byte: 95 + 10 = 105 becomes 100, while 120 + 10 =
// 130 wraps to -126, which is not above 100 and stays. Taking 20 from 15 leaves -5 lives but 0
// health. With lives kept, setting 3 reads back as 6 and taking changes nothing.
TEST_F(PlayerStats, OperationsSetAddAndTakeWithTheGamesClamps) {
    struct Row {
        const char* what;
        uint32_t op, value;
        bool lives_kept, match_over;
        uint32_t field;     // field number as the reader numbers them
        int32_t before, after;
    };
    const Row rows[] = {
        {"set the setup code", 0, 0x1234, false, false, 1, 0, 0x1234},
        {"set the second word", 1, 9, false, false, 2, 0, 9},
        {"set lives", 2, 3, false, false, 3, 0, 3},
        {"set lives while they are kept", 2, 3, true, false, 3, 0, 6},
        {"add lives clamps at 100", 3, 10, false, false, 3, 95, 100},
        {"add lives wrapping past 127 stays negative", 3, 10, false, false, 3, 120, -126},
        {"take lives may go below 0", 4, 20, false, false, 3, 15, -5},
        {"take lives while they are kept", 4, 20, true, false, 3, 15, 15},
        {"set health", 5, 4, false, false, 4, 0, 4},
        {"add health clamps at 99", 6, 10, false, false, 4, 95, 99},
        {"take health floors at 0", 7, 20, false, false, 4, 15, 0},
        {"set the fifth value", 8, 0x1FF, false, false, 5, 0, 0xFF},
        {"set the counter", 9, 500, false, false, 6, 0, 500},
        {"add to the counter", 10, 5, false, true, 6, 10, 15},
        {"take from the counter floors at 0", 11, 50, false, false, 6, 10, 0},
        {"an unknown operation", 12, 50, false, false, 6, 10, 10},
    };
    for (const Row& row : rows) {
        const vaddr r = player_stats_of(2);
        // Clears the whole record, so that a field left by the row before cannot pass for this
        // row's result.
        for (uint32_t i = 0; i < size; i += 4) write_u32(r + i, 0);
        write_u16(play_options, row.lives_kept ? 1 : 0);
        write_u8(mp_match_over, row.match_over ? 1 : 0);
        // Indexed by field number. Entry 0 is a filler: field 0 is the player's bit in the active
        // mask and has no place in the record.
        const uint32_t offsets[7] = {0, setup_code, second_word, lives, health, fifth_value, counter};
        // Fields 3 to 5 are one byte wide; a 32-bit write there would run over the bytes beside
        // them.
        if (row.field == 3 || row.field == 4 || row.field == 5) {
            write_u8(r + offsets[row.field], static_cast<uint8_t>(row.before));
        } else {
            write_u32(r + offsets[row.field], static_cast<uint32_t>(row.before));
        }
        call(game::func_15085710, 2u, row.op, row.value);
        EXPECT_EQ(static_cast<int32_t>(call(game::func_150859AC, 2u, row.field)), row.after) << row.what;
    }
}

TEST_F(PlayerStats, TheCounterStopsOnceAMultiplayerMatchIsDecided) {
    const vaddr r = player_stats_of(1);
    // Both flags must be set to stop the counter: 10 stays 10 for 1 and 1, and becomes 15 when
    // either is 0.
    for (auto [multiplayer, over, after] : {std::tuple{1, 1, 10u}, {1, 0, 15u}, {0, 1, 15u}}) {
        write_u32(r + counter, 10);
        write_u8(game::mode_data::multiplayer_active, static_cast<uint8_t>(multiplayer));
        write_u8(mp_match_over, static_cast<uint8_t>(over));
        call(game::func_15085710, 1u, 10u, 5u);
        EXPECT_EQ(read_u32(r + counter), after) << multiplayer << over;
    }
}

TEST_F(PlayerStats, PlayerNumbersOutsideTheRecordsReadZeroAndChangeNothing) {
    // Gives each real record 3 lives and sets every active bit, so a zero read below comes from
    // the range check and not from empty data.
    for (uint32_t p = 0; p < record_count; p++) write_u8(player_stats_of(p) + lives, 3);
    write_u16(players_active_mask, 0xFFFF);
    // The last number has low 16 bits of 300, so it is still out of range after the cut to 16
    // bits; 0x10003 further down is cut to player 3.
    for (uint32_t player : {16u, 254u, 255u, 0xFFFFu, 0x10000u + 300u}) {
        EXPECT_EQ(call(game::func_150859AC, player, 3u), 0u) << player;
        EXPECT_EQ(call(game::func_150859AC, player, 0u), 0u) << player;
        const test::RecordSnapshot after_records(rdram, player_stats_of(record_count), game::player_stats::fields);
        call(game::func_15085710, player, 2u, 9u);
        EXPECT_TRUE(test::RecordSnapshot(rdram, player_stats_of(record_count), game::player_stats::fields)
                        .changed_since(after_records)
                        .empty())
            << player;
    }
    EXPECT_EQ(call(game::func_150859AC, 0x10003u, 3u), 3u) << "the low 16 bits name the player";
}

TEST_F(PlayerStats, TheActiveBitIsTheMaskedBitItself) {
    // Player 3 is bit 3: mask 9 (binary 1001) gives 8, not 1, so callers can only test the result
    // for nonzero.
    for (auto [mask, result] : {std::pair{9u, 8u}, {1u, 0u}}) {
        write_u16(players_active_mask, static_cast<uint16_t>(mask));
        EXPECT_EQ(call(game::func_150859AC, 3u, 0u), result) << mask;
    }
    write_u8(player_stats_of(3) + health, 0xFE);
    write_u8(player_stats_of(3) + fifth_value, 0xFE);
    EXPECT_EQ(static_cast<int32_t>(call(game::func_150859AC, 3u, 4u)), -2) << "health is signed";
    EXPECT_EQ(call(game::func_150859AC, 3u, 5u), 0xFEu) << "the fifth value is not";
    EXPECT_EQ(call(game::func_150859AC, 3u, 7u), 0u);
}

TEST_F(PlayerStats, TheTickCopiesHealthOfActivePlayersZeroToThree) {
    // Slot p gets life p + 1, so each copied health tells which character it came from.
    for (uint32_t p = 0; p < 6; p++) write_u8(character_of_slot(p) + cr::life, static_cast<uint8_t>(p + 1));
    call(game::player_stats_tick, 0x3Du);  // players 0, 2, 3, 4, 5
    std::vector<int> health_of;
    for (uint32_t p = 0; p < 6; p++) health_of.push_back(read_u8(player_stats_of(p) + health));
    EXPECT_EQ(health_of, (std::vector<int>{1, 0, 3, 4, 0, 0}));

    // The life is now 6, but health must still hold the 1 copied by the first tick.
    write_u8(life_lost_pending, 1);
    write_u8(character_of_slot(0) + cr::life, 6);
    call(game::player_stats_tick, 1u);
    EXPECT_EQ(read_u8(player_stats_of(0) + health), 1) << "not while a lost life is pending";
}

TEST_F(PlayerStats, ItemsAreGivenOutsideMultiplayerRooms) {
    const vaddr c = character_of_slot(0);
    neighbours.fake(game::fn::func_1507DF10);
    struct Row {
        const char* what;
        bool multiplayer;
        uint8_t life;
        uint32_t item, flag;
        uint8_t life_after;
        bool given;
    };
    // Life 3 rises to 7 when an item is given, life 0 stays 0. Item 10 with the flag still raises
    // the life but skips the call to func_1507DF10.
    const Row rows[] = {
        {"a living character", false, 3, 4, 0, 7, true},
        {"a dead character stays dead but gets the item", false, 0, 4, 0, 0, true},
        {"item 10 with the flag only sets the life", false, 3, 10, 1, 7, false},
        {"item 10 without the flag", false, 3, 10, 0, 7, true},
        {"multiplayer: nothing", true, 3, 4, 0, 3, false},
    };
    for (const Row& row : rows) {
        write_u8(game::mode_data::multiplayer_active, row.multiplayer);
        write_u8(c + cr::life, row.life);
        neighbours.clear_calls();
        call(game::char_give_item, c, row.item, row.flag);
        EXPECT_EQ(read_u8(c + cr::life), row.life_after) << row.what;
        const auto given = neighbours.calls_to(game::fn::func_1507DF10);
        EXPECT_EQ(given.size(), row.given ? 1u : 0u) << row.what;
        if (!given.empty()) {
            EXPECT_EQ(given[0].u32("part"), row.item) << row.what;
        }
    }
}

TEST_F(PlayerStats, TheModeByteComesFromThePlayerState) {
    const vaddr c = character_of_slot(1);
    // The player-state pointer is still null here, and the routine answers 0 for it.
    EXPECT_EQ(call(game::player_mode_byte, c), 0u) << "no state block";
    write_u32(c + cr::player_state, 0x80300000);
    write_u8(0x80300000 + game::player_state::mode_byte, 0x2C);
    EXPECT_EQ(call(game::player_mode_byte, c), 0x2Cu);
}

} // namespace player_stats_test
