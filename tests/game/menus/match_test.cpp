// Match state: the accessors, the round start, partners, the round-over
// test with its ranking, the saved set-up presets and the hit bookkeeping.
#include <array>
#include <utility>

#include "game/audio/character_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/characters/player_stats.h"
#include "game/framework/save_records.h"
#include "game/menus/match.h"
#include "game/modes/game_modes.h"
#include "game/modes/scene_player.h"
#include "menus/frontend_fixture.h"
#include "support/random_draws.h"
#include "support/library_copies.h"

namespace {

namespace m = game::match;

// Fixture for tests of the round state. A test plants bytes in game memory, calls the game
// function and reads the result back from the same memory. Functions outside the subject go
// through neighbours, which fakes them or records their calls. Nothing in the game clears this
// state between two cases of a loop, so the tests rewrite whatever the previous case may have
// changed, above all round_over.
class MatchState : public test::FrontEndFixture {
protected:
    // Where the presets lie during a test. SetUp stores this address in the pointer at 0x80082BBC,
    // and the preset test then finds the ten bytes of rule set r at preset_block + 10 * r.
    static constexpr game::vaddr preset_block = 0x80300000;

    // The base set-up has to come first, since the later steps use what it builds. The save
    // request is faked so that storing a preset leaves just a countable call behind.
    void SetUp() override {
        FrontEndFixture::SetUp();
        neighbours.fake(game::fn::mode_settings_save_request);
        started();
        write_u32(0x80082BBC, preset_block);
    }

    // Game kind k: its room, rule set, team layout, preview room and the
    // default character of the non-human entries; chosen on the front end.
    void kind(uint8_t k, int16_t room, uint8_t rule_set, int8_t layout, int8_t preview = -1, int8_t character = 0) {
        const game::vaddr r = m::game_kind_table + m::kind_record_size * k;
        write_u16(r + m::kind_room, static_cast<uint16_t>(room));
        // The five bytes are positional from kind_rule_set on: rule set, layout, preview room, a
        // fixed 0xFF, default character. kind(5, 45, 1, 0, -1, 8) writes 01 00 FF FF 08. A
        // negative layout or preview is stored as its two's complement byte, so -1 reads back as
        // 0xFF.
        write_bytes(r + m::kind_rule_set, {rule_set, static_cast<uint8_t>(layout), static_cast<uint8_t>(preview), 0xFF,
                                           static_cast<uint8_t>(character)});
        write_u8(record + m::game_kind, k);
    }
    // Three parallel tables describe a rule set: flags in words, rule flags and options in
    // halfwords. Hence the strides of 4 and 2, which must change together with the element types.
    void rule_set(uint8_t r, uint32_t flags, uint16_t rule_flags = 0, uint16_t options = 0) {
        write_u32(m::rule_set_flags + 4 * r, flags);
        write_u16(m::rule_set_rule_flags + 2 * r, rule_flags);
        write_u16(m::rule_set_options + 2 * r, options);
    }
    void option(uint32_t k, int8_t v) { write_u8(m::menu_options + k, static_cast<uint8_t>(v)); }
    int8_t option(uint32_t k) { return static_cast<int8_t>(read_u8(m::menu_options + k)); }
    template <size_t N>
    void table(game::vaddr at, const std::array<int8_t, N>& values) {
        for (size_t i = 0; i < N; i++) write_u8(at + i, static_cast<uint8_t>(values[i]));
    }
    // Reads sixteen bytes as signed, so the markers 0xFE and 0xFF compare as -2 (a computer) and
    // -1 (an empty entry) in the expected tables.
    std::array<int8_t, 16> entries(game::vaddr at) {
        std::array<int8_t, 16> out{};
        for (size_t i = 0; i < 16; i++) out[i] = static_cast<int8_t>(read_u8(at + i));
        return out;
    }
    int8_t s8(game::vaddr a) { return static_cast<int8_t>(read_u8(a)); }
    // This is more than a query: the call also writes round_places, fixed_places, round_winner and
    // the round_over flag. Several tests call it for those effects and drop the answer.
    bool round_over() { return call(game::func_151E565C) != 0; }
    game::vaddr character(uint32_t i) { return m::character_records + game::character_record::size * i; }
    void score(uint32_t i, int16_t s) { write_u16(record + m::scores + 2 * i, static_cast<uint16_t>(s)); }
    void free_for_all_round();

    // Hits.
    static constexpr game::vaddr states = 0x80330000;
    // A character slot beyond the four players, so a hit from it cannot be a player's own. Its
    // byte 0x124 names the player who gets the credit.
    static constexpr uint32_t stand_in = 10;
    void four_player_round();
    // The victim's health is written before the call because the function reads it to tell a kill
    // (0, the default here) from a hit that leaves the victim alive. Attacker and victim are
    // passed as record addresses, not as slot numbers.
    void hit(uint32_t attacker, uint32_t victim, uint32_t kind, uint8_t victim_health = 0) {
        write_u8(character(victim) + 0x1CA, victim_health);
        call(game::mp_hit_record, character(attacker), character(victim), kind);
    }
    // Hit records are 12 bytes a player. The tests use the halfwords at offset 0 (hits), 4 (hits
    // of kind 46), 8 (hits taken) and 10 (kills on the own side); player 1's hits taken thus lie
    // 12 + 8 = 20 bytes into the block.
    int16_t block(uint32_t player, uint32_t offset) {
        return static_cast<int16_t>(read_u16(record + m::hit_records + 12 * player + offset));
    }
    int16_t kills(uint32_t player) { return static_cast<int16_t>(read_u16(record + m::scores + 2 * player)); }
};

// Inside a multiplayer room or on a front-end screen the setting is the side stored for the index,
// with a negative side read as 0; elsewhere the index comes back unchanged. The default index 3
// and the side 2 differ, so one cannot pass for the other.
TEST_F(MatchState, ThePlayerSettingAndTheViewCountFollowTheRoomAndTheOptions) {
    struct Case {
        uint8_t mp_room, screen;
        int8_t side;
        int32_t expected;
        int32_t index = 3;
    } cases[] = {
        {0, 0, -1, 3},  // neither a multiplayer room nor a screen: the index itself
        {1, 0, 2, 2},
        {0, 4, 2, 2},
        {1, 0, -3, 0},  // no side reads as side 0
        {1, 0, 2, 0, static_cast<int32_t>(m::participants)},  // past the table: no side, whatever lies there
        {1, 0, 2, 0, -1},
    };
    for (const Case& c : cases) {
        write_u8(m::multiplayer_room, c.mp_room);
        write_u8(game::frontend::screen, c.screen);
        // The side is planted even for the indexes outside the table, where -1 hits the byte just
        // before it. The expected 0 therefore proves a range check, since the memory read without
        // one would hold 2.
        write_u8(m::player_team_table + static_cast<uint32_t>(c.index), static_cast<uint8_t>(c.side));
        EXPECT_EQ(static_cast<int32_t>(call(game::mp_player_setting, static_cast<uint32_t>(c.index))), c.expected)
            << int(c.mp_room) << int(c.screen) << " index " << c.index;
    }
    // With the view switch on, 3 players give 3 views, while 5 are too many and the count falls
    // back to the 2 humans. With the switch off the humans count even though 3 players would fit.
    struct Views {
        int8_t view_switch, players, humans, expected;
    } views[] = {{1, 3, 2, 3}, {1, 5, 2, 2}, {0, 3, 2, 2}};
    for (const Views& v : views) {
        option(m::opt_view_switch, v.view_switch);
        write_u8(m::player_count, static_cast<uint8_t>(v.players));
        write_u8(m::human_count, static_cast<uint8_t>(v.humans));
        EXPECT_EQ(static_cast<int32_t>(call(game::mp_active_player_count)), v.expected);
    }
}

TEST_F(MatchState, TheSmallAccessorsAnswerTheirStateAndResetTheirs) {
    // The comparison is made on 64 bits: a flag byte of 0xFF must fill the whole register as -1. A
    // zero-extended load would answer 255 and fail.
    for (const auto& [flag, expected] : {std::pair{1, 1}, std::pair{0, 0}, std::pair{-1, -1}}) {
        write_u8(m::free_for_all, static_cast<uint8_t>(flag));
        EXPECT_EQ(static_cast<int64_t>(call(game::mp_free_for_all)), expected) << "sign-extended";
    }
    // Filling the map with 0xFF first makes sure that the identity 0, 1, 2, 3 was written by the
    // reset and was not there before.
    for (uint32_t i = 0; i < 4; i++) write_u8(m::controller_map + i, 0xFF);
    call(game::controller_map_reset);
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(read_u8(m::controller_map + i), i);
    write_u8(game::frontend::flag, 7);
    call(game::frontend_flag_clear);
    EXPECT_EQ(read_u8(game::frontend::flag), 0u);
}

TEST_F(MatchState, ClearingTheRecordKeepsTheGameKind) {
    // A pattern other than 0 in every byte separates cleared fields from kept ones. The clear is
    // not one run over the record: the game kind and the byte at 0x2C must still hold 0x5A
    // afterwards.
    for (uint32_t b = 0; b < 0x46; b++) write_u8(record + b, 0x5A);
    call(game::frontend_record_clear);
    for (uint32_t b : {0x00u, 0x1Cu, 0x20u, 0x2Au, 0x2Bu, 0x3Eu, 0x3Fu, 0x41u, 0x43u, 0x44u}) {
        EXPECT_EQ(read_u8(record + b), 0u) << b;
    }
    EXPECT_EQ(read_u8(record + m::game_kind), 0x5Au);
    EXPECT_EQ(read_u8(record + 0x2C), 0x5Au);
}

// A limit needs flag 0x8 in the rule set and an option of at least 3 minutes. The time left counts
// 3600 ticks a minute, so 4 minutes give 14400. In these cases the lives are 99 while the stored
// option is not 0, even for the kind without a limit, and come from the lives option (4) when it
// is 0.
TEST_F(MatchState, TheTimeLimitComesFromTheKindAndTheOption) {
    struct Case {
        uint32_t flags;
        int8_t minutes, stored_minutes;
        int32_t time_left;
        uint16_t rule_flags, rule_options;
        int8_t lives;
    } cases[] = {
        {0x0, 5, 5, 0, 0x0100, 0x0001, 99},     // no time-limit kind: no limit whatever the option
        {0x8, 2, 0, 0, 0x0100, 0x0001, 4},      // below 3 minutes means none
        {0x8, 4, 4, 14400, 0x0200, 0x0001, 99},  // a limit replaces 0x100 by 0x200
        {0xC, 0, 0, 0, 0x0102, 0x0000, 4},      // untimed rule without a limit
    };
    kind(3, 12, 1, 0);
    participants({0, 1});
    for (const Case& c : cases) {
        // The rule set is planted with rule flags 0x0100 and options 0, so the differences in the
        // expected columns come from the round start. Without a limit, flags 0x8 add option bit
        // 0x0001, while 0xC adds rule flag 0x0002 instead.
        rule_set(1, c.flags, 0x0100, 0);
        // Both options are planted again for each case because the round start writes the time
        // limit back: the 2 of the second case is stored as 0.
        option(m::opt_time_limit, c.minutes);
        option(m::opt_lives, 4);
        call(game::game_round_start);
        EXPECT_EQ(option(m::opt_time_limit), c.stored_minutes);
        EXPECT_EQ(static_cast<int32_t>(read_u32(m::round_time_left)), c.time_left);
        EXPECT_EQ(read_u16(m::rule_flags), c.rule_flags);
        EXPECT_EQ(read_u16(m::rule_options), c.rule_options);
        EXPECT_EQ(s8(m::start_lives), c.lives);
    }
}

TEST_F(MatchState, TheRoundStartCountsPlayersAndRequestsTheRoom) {
    kind(3, 45, 0, 0);
    rule_set(0, 0);
    // An entry of 0 or more is a human's controller, -2 a computer and -1 nobody. Entry 3 is empty
    // in the middle, so there are four participants in entries 0, 1, 2 and 4, and two humans, on
    // sides 0 and 1, which gives the side mask 0b11.
    participants({0, 2, -2, -1, -2}, {0, 1, 1, 0, 0});
    write_u8(0x8008FF37 + 4, 2);
    write_u8(m::race_best_lap + 4, 0x77);  // the byte after the two best laps
    write_u8(m::round_over, 1);
    // The watch has to be in place before the round start, since it records the clears while they
    // happen.
    test::watch_library_copies(neighbours);
    call(game::game_round_start);
    // The hit records, the scores, the death tally and the last attackers
    // are cleared with bzero.
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_clear(record + m::hit_records, 48), test::library_clear(record + m::scores, 32),
                                        test::library_clear(m::death_tally, 32), test::library_clear(m::last_attacker, 16)}));
    EXPECT_EQ(s8(m::participant_count), 4);
    EXPECT_EQ(s8(m::player_count), 4);
    EXPECT_EQ(s8(m::human_count), 2);
    EXPECT_EQ(read_u8(m::human_sides), 0b11u);
    // The controller map takes over the first four entries as they are: human 1 plays on
    // controller 2, and the markers -2 and -1 appear as 0xFE and 0xFF.
    EXPECT_EQ(read_u8(m::controller_map + 1), 2u);
    EXPECT_EQ(read_u8(m::controller_map + 2), 0xFEu);
    EXPECT_EQ(read_u8(m::controller_map + 3), 0xFFu);
    EXPECT_EQ(s8(m::round_over), 0);
    EXPECT_EQ(s8(m::next_bottom_place), 4);
    EXPECT_EQ(read_u8(m::start_mode), 2u);
    // The 0x77 planted right behind the two best laps must survive, so resetting the laps may
    // touch four bytes and no more.
    EXPECT_EQ(read_u8(m::race_best_lap + 4), 0x77u);
    EXPECT_EQ(read_u32(m::race_total_time + 4), 0xFFFFFFFFu);
    ASSERT_EQ(neighbours.count(game::fn::func_1501C730), 1u);
    const test::DeclaredCall c = neighbours.calls_to(game::fn::func_1501C730)[0];
    EXPECT_EQ(c.u32("mode"), 6u);
    EXPECT_EQ(c.u32("room"), 45u);
    EXPECT_EQ(c.u32("fourth"), 2u);
    EXPECT_EQ(c.u32("fifth"), 0b10111u);  // entries 0, 1, 2 and 4
}

TEST_F(MatchState, FreeForAllGivesEveryoneASideOfItsOwn) {
    // A layout of -1 is what asks for a free-for-all.
    kind(3, 45, 0, -1);
    rule_set(0, 0);
    // Everyone is planted on side 1, so the sides found afterwards were dealt by the round start.
    // The humans get their controller numbers 0 and 2, and the computers fill the gaps with 1 and
    // 3.
    participants({0, 2, -2, -2}, {1, 1, 1, 1});
    call(game::game_round_start);
    EXPECT_EQ(s8(m::free_for_all), 1);
    EXPECT_EQ(call(game::mp_free_for_all), 1u);
    const std::array<int8_t, 16> sides = entries(m::player_team_table);
    EXPECT_EQ((std::array<int8_t, 4>{sides[0], sides[1], sides[2], sides[3]}), (std::array<int8_t, 4>{0, 2, 1, 3}));
    EXPECT_EQ(s8(m::next_bottom_place), 4);
}

TEST_F(MatchState, PartnersNeedFreeControllersAndAtMostTwoHumans) {
    kind(5, 45, 1, 0, -1, 8);
    rule_set(1, 0);
    option(m::opt_partners, 1);
    // Four controllers are connected. Two humans leave 2 and 3 free, one partner for each. Three
    // humans leave one free, yet no partner at all is expected, so a free controller alone is not
    // enough.
    write_u8(m::controllers_present, 0b1111);
    struct Case {
        std::initializer_list<int8_t> humans;
        int32_t partners;
        std::array<int8_t, 6> table;
    } cases[] = {
        {{0, 1}, 2, {0, 1, 2, 3, -2, -2}},
        {{0, 1, 2}, 0, {0, 1, 2, -2, -2, -1}},
    };
    for (const Case& c : cases) {
        participants(c.humans, {0, 1, 1});
        // Two computers follow directly behind the humans. Partners are inserted between the two
        // groups: 0, 1, -2, -2 becomes 0, 1, 2, 3, -2, -2.
        for (uint32_t i = c.humans.size(); i < c.humans.size() + 2; i++) write_u8(m::participant_table + i, 0xFE);
        std::array<uint32_t, 4> listed{};
        const game::vaddr list = 0x80310000;
        // The marker 0xEEEE shows how far the list is written: with two partners the last two
        // words must stay untouched.
        for (uint32_t i = 0; i < 4; i++) write_u32(list + 4 * i, 0xEEEE);
        // The slots are asked for before the round start, while the table still holds just the
        // humans and computers. After the start the partners occupy those controllers themselves.
        EXPECT_EQ(static_cast<int32_t>(call(game::mp_partner_slots, list)), c.partners);
        for (uint32_t i = 0; i < 4; i++) listed[i] = read_u32(list + 4 * i);
        if (c.partners == 2) {
            EXPECT_EQ(listed, (std::array<uint32_t, 4>{2, 3, 0xEEEE, 0xEEEE}));
        }
        call(game::game_round_start);
        EXPECT_EQ(s8(m::removal_count), c.partners);
        const std::array<int8_t, 16> now = entries(m::participant_table);
        EXPECT_EQ((std::array<int8_t, 6>{now[0], now[1], now[2], now[3], now[4], now[5]}), c.table);
    }
    // Two partners: each on its human's side, marked as partner entries.
    EXPECT_EQ(s8(m::partner_of), 0);  // the last case had none
    participants({0, 1}, {0, 1});
    call(game::game_round_start);
    // partner_of holds the entry of a human's partner: human 0 has entry 2 and human 1 entry 3.
    // Entry 3 is on side 1 like its human, and the first computer, moved from entry 2 to 4, gets
    // the kind's default character 8.
    EXPECT_EQ(s8(m::partner_of), 2);
    EXPECT_EQ(s8(m::partner_of + 1), 3);
    EXPECT_EQ(s8(m::player_team_table + 3), 1);
    EXPECT_EQ(s8(m::participant_kinds + 2), m::partner_kind);
    EXPECT_EQ(s8(m::participant_kinds + 4), 8);
}

TEST_F(MatchState, ARestartTakesThePartnerOutBeforeInsertingItAgain) {
    kind(5, 45, 1, 0, -1, 8);
    rule_set(1, 0);
    option(m::opt_partners, 1);
    write_u8(m::controllers_present, 0b0011);
    participants({0, 1, -2, -2});
    write_u8(m::player_team_table + 2, 7);
    // The count says that one partner is already in the table, and the restart flag makes the
    // start deal with it first. The table must come out with the same four entries and a count of
    // 1, or it would grow with every restart. The start also uses up the flag.
    write_u8(m::removal_count, 1);
    write_u8(m::round_restart_flag, 1);
    call(game::game_round_start);
    const std::array<int8_t, 16> now = entries(m::participant_table);
    EXPECT_EQ((std::array<int8_t, 6>{now[0], now[1], now[2], now[3], now[4], now[5]}),
              (std::array<int8_t, 6>{0, 1, -2, -2, -1, -1}));
    EXPECT_EQ(s8(m::player_team_table + 2), 7);  // moved down and back up with its entry
    EXPECT_EQ(s8(m::removal_count), 1);
    EXPECT_EQ(s8(m::round_restart_flag), 0);
}

TEST_F(MatchState, KindEightDrawsComputerKindsOnSideZero) {
    test::RandomDraws draws(neighbours);
    // The draws must be scripted before the round start, which consumes them. The results fit 17
    // plus the low four bits: 0x5 gives 22, and 0x1F gives 17 + 15 = 32. The computer on side 2
    // takes no part and gets 3.
    draws.script_u32({0x5, 0x1F});
    kind(8, 45, 0, 0, -1, 0);
    rule_set(0, 0);
    participants({0, -2, -2, -2}, {1, 0, 2, 0});
    call(game::game_round_start);
    const std::array<int8_t, 16> kinds = entries(m::participant_kinds);
    EXPECT_EQ((std::array<int8_t, 3>{kinds[1], kinds[2], kinds[3]}), (std::array<int8_t, 3>{22, 3, 32}));
    EXPECT_GE(draws.u32_draws(), 2u);
}

// The character kind of each entry: the humans' own choices when the front
// end made them, then the kind's default with the rules of the game kind.
TEST_F(MatchState, CharacterKindsByGameKindSideAndChoice) {
    // Kind 11 in the results marks a computer left out. Game kind 7 leaves out both computers
    // here, game kind 2 just the one on side 0. A default of 4 turns into 3 for entries on side 1.
    // With 11 itself as the default, a computer gets 12 plus its slot: 13 in slot 1 and 15 in slot
    // 3.
    struct Case {
        const char* name;
        uint8_t game_kind;
        int8_t default_kind;
        std::vector<int8_t> entries, sides;
        bool chosen;
        std::array<int8_t, 4> kinds;
    } const cases[] = {
        {"kind 7: computers left out", 7, 0, {0, -2, 1, -2}, {1, 0, 2, 0}, false, {0, 11, 0, 11}},
        {"kind 2: side 0 left out", 2, 0, {0, -2, 1, -2}, {1, 0, 1, 2}, false, {0, 11, 0, 0}},
        {"kind 4 default on a side", 3, 4, {0, -2, 1, -2}, {1, 0, 1, 0}, false, {3, 4, 3, 4}},
        {"left out computers vary by slot", 3, 11, {0, -2, 1, -2}, {1, 0, 1, 0}, false, {11, 13, 11, 15}},
        {"the humans' own choices", 3, 0, {0, 1, -2, -2}, {1, 1, 0, 0}, true, {21, 24, 0, 0}},
    };
    // Eight records of 8 bytes, with the character kind in byte 6. Values from 20 up cannot be
    // mistaken for a default: the choices 1 and 4 written below give 21 and 24.
    for (uint32_t c = 0; c < 8; c++) write_u8(0x800AB57C + 8 * c + 6, static_cast<uint8_t>(20 + c));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        kind(k.game_kind, 45, 0, 0, -1, k.default_kind);
        rule_set(0, 0);
        participants({k.entries[0], k.entries[1], k.entries[2], k.entries[3]}, {k.sides[0], k.sides[1], k.sides[2], k.sides[3]});
        // The two choices are present in every case, but they count only when this flag is set.
        // The first four cases thus also check that stale choices are ignored.
        write_u8(0x800E0B8C, k.chosen ? 1 : 0);
        write_u8(0x800E0B90, 1);
        write_u8(0x800E0B91, 4);
        call(game::game_round_start);
        const std::array<int8_t, 16> kinds = entries(m::participant_kinds);
        EXPECT_EQ((std::array<int8_t, 4>{kinds[0], kinds[1], kinds[2], kinds[3]}), k.kinds);
    }
}

TEST_F(MatchState, GameKindStartGoesThroughThePreviewRoom) {
    kind(4, 45, 0, 0, 1);
    // Preview record 1, four bytes: a big-endian halfword for the room (0x0020), then the screen
    // (5) and the scene (6). The distinct values show that no field is swapped.
    write_bytes(0x800AB7A4 + 4, {0x00, 0x20, 5, 6});
    participants({0}, {1});
    call(game::game_kind_start);
    ASSERT_EQ(neighbours.count(game::fn::scene_start), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::scene_start)[0].u32("room"), 0x20u);
    EXPECT_EQ(neighbours.calls_to(game::fn::scene_start)[0].u32("scene"), 6u);
    EXPECT_EQ(read_u8(game::frontend::screen), 5u);
    EXPECT_EQ(neighbours.count(game::fn::func_1501C730), 0u);
    // A preview of -1 means no preview room, so the same start goes straight to the round. The
    // count was 0 just before, so the one call belongs to this start.
    kind(4, 45, 0, 0, -1);
    call(game::game_kind_start);
    EXPECT_EQ(neighbours.count(game::fn::func_1501C730), 1u);
}

// A free-for-all round of two humans and a computer, nobody out.
void MatchState::free_for_all_round() {
    write_u8(m::free_for_all, 1);
    write_u8(m::player_count, 3);
    write_u8(m::human_count, 2);
    write_u8(m::players_in_play, 3);
    write_u8(m::humans_in_play, 2);
    write_u32(m::last_view_index, 1);
    // 0xFF (-1) means that no place is fixed yet. The round places start at 0, which is no rank,
    // so a place the ranking skips can be recognised.
    for (uint32_t i = 0; i < 16; i++) {
        write_u8(m::fixed_places + i, 0xFF);
        write_u8(m::round_places + i, 0);
    }
}

TEST_F(MatchState, TheResultIsLatchedUntilTheNextStart) {
    free_for_all_round();
    write_u8(m::round_over, 1);
    // With three players the ranking cannot produce a 9. Finding it again shows that a finished
    // round returns at once without ranking anew, which is why tests that evaluate twice clear
    // round_over in between.
    write_u8(m::round_places, 9);
    EXPECT_TRUE(round_over());
    EXPECT_EQ(s8(m::round_places), 9);
}

TEST_F(MatchState, DeathsCountAgainstTheScoreAndOnlyHumansArePlaced) {
    free_for_all_round();
    score(0, -2);
    score(1, 0);
    write_u16(m::death_tally + 2, 1000);
    // The computer's 50 still ranks above both humans, who therefore get places 3 and 2 rather
    // than 2 and 1. Only the writing of its own place is skipped.
    score(2, 50);
    EXPECT_FALSE(round_over());
    // -2 gets no bonus (nobody reached a target: only -1 and up do); 0 gets
    // 1000 and loses 1000 to deaths. The computer's place stays unset.
    EXPECT_EQ(s8(m::round_places + 0), 3);
    EXPECT_EQ(s8(m::round_places + 1), 2);
    EXPECT_EQ(s8(m::round_places + 2), 0);
}

TEST_F(MatchState, TiesSplitOnShotsAndOnPlayersWithoutAView) {
    free_for_all_round();
    // Three humans with equal scores.
    write_u8(m::human_count, 3);
    const game::vaddr states = 0x80320000;
    // The shots are reached through each character's player state pointer, so the blocks must be
    // linked before the ranking runs.
    for (uint32_t i = 0; i < 3; i++) write_u32(character(i) + m::char_player_state, states + 0x200 * i);
    struct Case {
        int16_t shots0;
        int32_t last_view;
        std::array<int8_t, 3> places;
    } cases[] = {
        {4, 2, {1, 1, 1}},  // all with views: shared
        {5, 2, {3, 1, 1}},  // more shots ranks lower
        {4, 0, {1, 1, 2}},  // player 1 has no view and ranks above the tied player 2
    };
    for (const Case& c : cases) {
        // Without this the second case would return on the latched result of the first and find
        // its old places.
        write_u8(m::round_over, 0);
        for (uint32_t i = 0; i < 3; i++) write_u16(states + 0x200 * i + m::shots_fired, 4);
        write_u16(states + m::shots_fired, static_cast<uint16_t>(c.shots0));
        write_u32(m::last_view_index, static_cast<uint32_t>(c.last_view));
        round_over();
        EXPECT_EQ((std::array<int8_t, 3>{s8(m::round_places), s8(m::round_places + 1), s8(m::round_places + 2)}),
                  c.places)
            << c.shots0 << " " << c.last_view;
    }
}

TEST_F(MatchState, TargetsTimeAndDropOutsEndTheRound) {
    free_for_all_round();
    struct Case {
        const char* name;
        int8_t kill_target, minutes;
        int32_t time_left;
        uint16_t out;
        int8_t humans_in_play;
        bool over;
    } cases[] = {
        {"going on", 0, 0, 0, 0, 2, false},
        {"kill target reached", 3, 0, 0, 0, 2, true},
        {"time up", 0, 3, 0, 0, 2, true},
        {"time left", 0, 3, 60, 0, 2, false},
        {"no humans left", 0, 0, 0, 0, 0, true},
    };
    // Player 1 keeps these 3 kills in every case. The round that goes on with a target of 0 thus
    // shows that 0 means no target; likewise a time left of 0 ends the round only where the option
    // sets a limit.
    score(1, 3);
    for (const Case& c : cases) {
        write_u8(m::round_over, 0);
        option(m::opt_kill_target, c.kill_target);
        option(m::opt_time_limit, c.minutes);
        write_u32(m::round_time_left, static_cast<uint32_t>(c.time_left));
        write_u8(m::humans_in_play, static_cast<uint8_t>(c.humans_in_play));
        EXPECT_EQ(round_over(), c.over) << c.name;
        EXPECT_EQ(s8(m::round_over), c.over ? 1 : 0) << c.name;
    }
}

// The partner entries do not count as players or humans in play.
TEST_F(MatchState, PartnersLeaveThePlayCountsOfAFreeForAll) {
    free_for_all_round();
    struct Case {
        int8_t players_in_play, humans_in_play, partners;
        bool over;
    } const cases[] = {
        {3, 2, 0, false},
        {3, 3, 2, true},   // one player left besides the partners
        {4, 2, 2, true},   // no human left besides the partners
        {4, 2, 1, false},
    };
    for (const Case& c : cases) {
        write_u8(m::round_over, 0);
        write_u8(m::players_in_play, static_cast<uint8_t>(c.players_in_play));
        write_u8(m::humans_in_play, static_cast<uint8_t>(c.humans_in_play));
        // The partners are subtracted from both counts. With 3 players, 3 humans and 2 partners, 3
        // - 2 = 1 player is left and the round ends. With 4, 2 and 2 there are two players but 2 -
        // 2 = 0 humans. With 4, 2 and 1, three players and one human play on.
        write_u8(m::removal_count, static_cast<uint8_t>(c.partners));
        EXPECT_EQ(round_over(), c.over) << int(c.players_in_play) << "/" << int(c.humans_in_play) << "/" << int(c.partners);
    }
}

// Once a kill target is reached only scores at it or above get the 1000:
// player 1 at the target of 3 with 800 deaths (203) ranks above player 0
// with 2 and none (2, not 1002).
TEST_F(MatchState, AReachedTargetGivesTheBonusOnlyToScoresAtIt) {
    free_for_all_round();
    // The target comes into the score sums as well as into the end of the round. It has to be set
    // before the call that ranks.
    option(m::opt_kill_target, 3);
    score(0, 2);
    score(1, 3);
    write_u16(m::death_tally + 2, 800);
    EXPECT_TRUE(round_over());
    EXPECT_EQ(s8(m::round_places + 0), 2);
    EXPECT_EQ(s8(m::round_places + 1), 1);
}

TEST_F(MatchState, APlayerOutTakesTheBottomPlaceOnce) {
    free_for_all_round();
    write_u8(m::next_bottom_place, 3);
    // Bit 2 stands for player 2. The first evaluation gives it place 3 and lowers the next bottom
    // place to 2; the second sees the same bit and must not take another place, or the next player
    // out would rank too high.
    write_u16(m::players_out, 0b100);
    round_over();
    write_u8(m::round_over, 0);
    round_over();
    EXPECT_EQ(s8(m::fixed_places + 2), 3);
    EXPECT_EQ(s8(m::next_bottom_place), 2);
}

TEST_F(MatchState, TeamPlayRanksTheSidesAndFindsTheWinner) {
    free_for_all_round();
    write_u8(m::free_for_all, 0);
    write_u8(m::team_count, 2);
    write_u8(m::human_sides, 0b11);
    write_u8(record + m::game_kind, 0);
    option(m::opt_score_target, 5);
    for (uint32_t i = 0; i < 3; i++) write_u8(character(i) + m::char_side, i == 0 ? 0 : 1);
    int32_t side_points[2] = {2, 5};
    // The fake answers for field 6 (in r5) of the side in r4 and gives 0 for the rest. It holds
    // side_points by reference, so the change further down reaches it without faking again.
    neighbours.fake(game::fn::func_150859AC, [&](uint8_t*, recomp_context* ctx) {
        ctx->r2 = ctx->r5 == 6 && ctx->r4 < 2 ? side_points[ctx->r4] : 0;
    });
    // Four places for four possible sides. Sides 2 and 3 have no players and take 4 and 3 from the
    // bottom, leaving 1 and 2 for the sides that play.
    write_u8(m::next_bottom_place, 4);
    EXPECT_TRUE(round_over());
    EXPECT_EQ(s8(m::round_winner), 1);
    EXPECT_EQ(s8(m::round_places + 0), 2);
    EXPECT_EQ(s8(m::round_places + 1), 1);
    // The sides nobody plays on took the bottom places.
    EXPECT_EQ(s8(m::fixed_places + 2), 4);
    EXPECT_EQ(s8(m::fixed_places + 3), 3);

    // Under the target, side 1 all out: side 0 is the last one in play.
    side_points[1] = 4;
    write_u8(m::round_over, 0);
    // Players 1 and 2 are the whole of side 1, so the side drops out as one and takes the next
    // bottom place, 2. Both sides are under the target of 5, so the round ends with no winner
    // named (-1).
    write_u16(m::players_out, 0b110);
    EXPECT_TRUE(round_over());
    EXPECT_EQ(s8(m::round_winner), -1);
    EXPECT_EQ(s8(m::fixed_places + 1), 2);
}

// A race places each human by its path mover (the lap's place when the
// place is not yet known); a place fixed by elimination stands.
TEST_F(MatchState, ARaceRanksByThePathMoversAndFixedPlacesStand) {
    free_for_all_round();
    write_u8(m::human_count, 3);
    const game::vaddr movers = 0x80330000;
    write_u32(0x800872A0, movers);
    write_u8(movers + 0x2A, 2);
    // Path movers are 132 bytes apart. The place is at 0x2A, where 0x7F means not yet known, and
    // then the lap's place at 0x29 is used: player 1 gets 3. Player 2's mover says 2, but its
    // fixed place 1 wins.
    write_u8(movers + 132 + 0x2A, 0x7F);
    write_u8(movers + 132 + 0x29, 3);
    write_u8(movers + 2 * 132 + 0x2A, 2);
    write_u8(m::fixed_places + 2, 1);
    // Rule flag 0x80 is what makes the round a race; the last part of the test clears it to return
    // to ranking by score.
    write_u16(m::rule_flags, 0x80);
    round_over();
    EXPECT_EQ((std::array{s8(m::round_places), s8(m::round_places + 1), s8(m::round_places + 2)}),
              (std::array<int8_t, 3>{2, 3, 1}));

    // Outside a race the eliminated player's place stands too.
    write_u16(m::rule_flags, 0);
    write_u8(m::round_over, 0);
    write_u8(m::human_count, 2);
    write_u8(m::fixed_places + 2, 0xFF);
    // Player 0 is fixed at place 3, so its score no longer matters. Player 1 is ranked among the
    // others and comes first with 5.
    write_u8(m::fixed_places + 0, 3);
    score(1, 5);
    round_over();
    EXPECT_EQ(s8(m::round_places + 0), 3);
    EXPECT_EQ(s8(m::round_places + 1), 1) << "ranked among the players still placed";
}

// What a team round ranks by, by its game kind; a side's fixed place stands.
TEST_F(MatchState, TeamRoundsRankByTheirKindsMeasure) {
    free_for_all_round();
    write_u8(m::free_for_all, 0);
    write_u8(m::team_count, 2);
    write_u8(m::human_sides, 0b11);
    for (uint32_t i = 0; i < 3; i++) write_u8(character(i) + m::char_side, i == 0 ? 0 : 1);
    // Side 0: one player, score 10, 3 lives and 5 health (6 x 3 + 5 = 23,
    // where 6 x (3 + 5) would be 48); side 1: two of score 1 and 2 with 2
    // lives each (24). Side stats 6 and 4, stored by the side's own record
    // (side 1 added twice would be 8, over side 0).
    neighbours.fake(game::fn::func_150859AC, [](uint8_t*, recomp_context* ctx) {
        // Argument registers are cut to 16 bits, signed, before the comparison. Field 3 answers
        // the lives, 4 the health and 6 the side stat, which exists only for records 0 and 1.
        const int16_t player = static_cast<int16_t>(ctx->r4), field = static_cast<int16_t>(ctx->r5);
        if (field == 3) ctx->r2 = player == 0 ? 3 : 2;
        else if (field == 4) ctx->r2 = player == 0 ? 5 : 0;
        else if (field == 6) ctx->r2 = player == 0 ? 6 : player == 1 ? 4 : 0;
        else ctx->r2 = 0;
    });
    score(0, 10);
    score(1, 1);
    score(2, 2);
    // A target of 3 is exactly side 1's sum of 1 + 2, so both sides reach it. The winner is then
    // side 1 although side 0 ranks first with 10: winner and places are found separately.
    option(m::opt_team_target, 3);
    struct Case {
        const char* name;
        uint8_t kind;
        int8_t minutes;
        int8_t winner;
        std::array<int8_t, 2> places;
    } const cases[] = {
        {"kind 2 to the team target", 2, 0, 1, {1, 2}},   // both reach 3; the last side reaching it is named
        {"kind 8", 8, 0, 1, {1, 2}},
        {"kind 10", 10, 0, 1, {1, 2}},
        {"kind 9 timed: the score sums", 9, 3, -1, {1, 2}},
        {"kind 9 untimed: the lives and health", 9, 2, -1, {2, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        write_u8(m::round_over, 0);
        // The winner is reset to -1 for each case; otherwise the 1 left by kind 10 would still
        // stand in the two kind 9 cases, which name nobody.
        write_u8(m::round_winner, 0xFF);
        write_u8(record + m::game_kind, k.kind);
        option(m::opt_time_limit, k.minutes);
        // Time is left, so the timed case cannot end by running out. The untimed case has an
        // option of 2 minutes, below the 3 that make a limit, and so ranks by 6 x 3 + 5 = 23
        // against 6 x 2 x 2 = 24.
        write_u32(m::round_time_left, 100);
        round_over();
        EXPECT_EQ(s8(m::round_winner), k.winner);
        EXPECT_EQ((std::array{s8(m::round_places), s8(m::round_places + 1)}), k.places);
    }
    write_u8(m::round_over, 0);
    write_u8(m::fixed_places + 0, 2);
    write_u8(m::round_places + 0, 9);
    round_over();
    EXPECT_EQ(s8(m::round_places + 0), 2) << "a fixed side place stands";
}

TEST_F(MatchState, PresetsLoadRepairedAndStoreTheRuleSetsOwnOptions) {
    // Wide bounds of 0 to 120 for every checked option. A stored lives value of 0 lies within
    // them, so its repair to 1 must come from a rule of the loader itself.
    for (uint32_t i = 0; i < game::frontend::checked_options; i++) {
        write_u8(game::frontend::options_min + i, 0);
        write_u8(game::frontend::options_max + i, 120);
    }
    // The meaning of a preset byte depends on the rule set. Byte 5 loads into option 7 for rule
    // set 8 (11), into the team target for 5 (20) and into option 0x0D for 1 (21).
    struct Case {
        uint8_t rule_set;
        std::array<uint8_t, 10> preset;
        std::array<std::pair<uint32_t, int8_t>, 4> loaded;  // option and value
    } cases[] = {
        {8, {9, 0, 5, 7, 0, 11, 12, 0, 13, 14}, {{{m::opt_lives, 1}, {m::opt_time_limit, 2}, {m::opt_flag_rule, 1}, {7, 11}}}},
        {5, {0, 3, 6, 2, 1, 20, 99, 0, 1, 2}, {{{m::opt_team_target, 20}, {m::opt_flag_rule, 0}, {m::opt_side_rule, 2}, {m::opt_time_limit, 6}}}},
        {1, {0, 2, 0, 0, 0, 21, 1, 0, 1, 30}, {{{0x0D, 21}, {m::opt_partners, 1}, {m::opt_kill_target, 30}, {0x16, 1}}}},
    };
    for (const Case& c : cases) {
        kind(2, 45, c.rule_set, 0);
        const game::vaddr p = preset_block + 10 * c.rule_set;
        for (uint32_t i = 0; i < 10; i++) write_u8(p + i, c.preset[i]);
        // Set beforehand so that the 0 expected after the load proves that loading switches it
        // off.
        option(m::opt_view_switch, 1);
        call(game::setup_preset_load);
        for (const auto& [k, v] : c.loaded) EXPECT_EQ(option(k), v) << int(c.rule_set) << " option " << k;
        EXPECT_EQ(option(m::opt_view_switch), 0);
        // The repair is written back to the preset block as well as to the options: for rule set 8
        // the stored bytes 0 and 7 must have become at least 1 and at most 4.
        EXPECT_GE(s8(p + 1), 1);  // repaired in the save block too
        EXPECT_LE(read_u8(p + 3), 4u);
    }
    // Storing rule set 3 leaves its unused fields alone; 8 stores its own two.
    struct Store {
        uint8_t rule_set;
        uint8_t first, second;
    } stores[] = {{3, 0xAA, 0xBB}, {8, 40, 41}};
    option(7, 40);
    option(m::opt_extra_rule, 41);
    option(m::opt_lives, 9);
    for (const Store& s : stores) {
        kind(2, 45, s.rule_set, 0);
        const game::vaddr p = preset_block + 10 * s.rule_set;
        // The bytes 0xAA and 0xBB mark fields 5 and 6. Rule set 3 must leave them as they are,
        // while rule set 8 replaces them with options 7 and opt_extra_rule (40 and 41). Byte 1
        // takes the 9 lives in both cases.
        write_bytes(p, {7, 0, 0, 0, 0, 0xAA, 0xBB, 0, 0, 0});
        neighbours.clear_calls();
        call(game::func_151E2404);
        EXPECT_EQ(read_u8(p), 0u);
        EXPECT_EQ(read_u8(p + 1), 9u);
        EXPECT_EQ(read_u8(p + 5), s.first);
        EXPECT_EQ(read_u8(p + 6), s.second);
        EXPECT_EQ(neighbours.count(game::fn::mode_settings_save_request), 1u);
    }
    // A kind whose rule set has no preset touches nothing.
    kind(2, 45, 12, 0);
    // The earlier stores were recorded too, so the calls are cleared before the count of 0 can
    // mean anything.
    neighbours.clear_calls();
    call(game::func_151E2404);
    EXPECT_EQ(neighbours.count(game::fn::mode_settings_save_request), 0u);
}

// A round of four: humans in slots 0 and 1, sides 0, 1, 0, 1; every player
// with a player block; a stand-in character in slot 10.
void MatchState::four_player_round() {
    neighbours.fake_all(game::fn::func_15085710, game::fn::sound_play_character_once,
                        game::fn::sound_play_character_effect_later);
    // The fake folds both arguments into one number, id + 1000 x count, so an expected id checks
    // the two together: an id of 100 with a count of 3 would read 3100.
    neighbours.fake(game::fn::sound_random_id,
                    [](uint8_t*, recomp_context* ctx) { ctx->r2 = ctx->r4 + 1000 * ctx->r5; });
    write_u8(m::player_count, 4);
    write_u8(m::human_count, 2);
    participants({0, 1, -2, -2}, {0, 1, 0, 1});
    for (uint32_t i = 0; i < 4; i++) {
        write_u32(character(i) + m::char_player_state, states + 0x200 * i);
        // Everyone starts alive. This matters for attackers as well, since a dead attacker makes
        // no remark; hit() overwrites the victim's value.
        write_u8(character(i) + 0x1CA, 5);
    }
    write_u8(character(stand_in) + 0x1CA, 5);
}

TEST_F(MatchState, HitsAreCreditedToTheOwnerAndCountedBySide) {
    four_player_round();
    // Byte 0x124 holds the owner's slot plus one: 3 credits slot 2, and 0 means no owner, so
    // nothing is counted. A kill on the own side adds no score but counts in own_side_kills,
    // except for kind 45. Hits taken are kept for human victims only.
    struct Case {
        const char* name;
        uint32_t attacker, owner, victim, kind;
        uint8_t victim_health;
        int32_t credited;  // -1: nothing at all
        int16_t kills, hits, hits_46, own_side_kills, hits_taken;
    } cases[] = {
        {"owner byte 3 credits slot 2", stand_in, 3, 1, 5, 0, 2, 1, 0, 0, 0, 1},
        {"no owner", stand_in, 0, 1, 5, 0, -1, 0, 0, 0, 0, 0},
        {"self kill", 0, 0, 0, 5, 0, 0, 0, 0, 0, 1, 1},
        {"team kill", 0, 0, 2, 5, 0, 0, 0, 0, 0, 1, 0},
        {"team kill of kind 45", 0, 0, 2, 45, 0, 0, 0, 0, 0, 0, 0},
        {"hit of kind 46 on the other side", 1, 0, 0, 46, 3, 1, 0, 1, 1, 0, 1},
        {"hit on a computer", 0, 0, 3, 5, 3, 0, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The 80 bytes match the 32 of the scores and the 48 of the hit records, so that a count
        // of 1 always belongs to the current case.
        for (uint32_t b = 0; b < 80; b++) write_u8(record + m::scores + b, 0);
        for (uint32_t b = 0; b < 16; b++) write_u8(m::last_attacker + b, 0);
        write_u8(character(c.attacker) + 0x124, static_cast<uint8_t>(c.owner));
        hit(c.attacker, c.victim, c.kind, c.victim_health);
        // Where no one is credited, slot 0 is looked at instead, and its counts must all still be
        // 0.
        const uint32_t a = c.credited < 0 ? 0 : static_cast<uint32_t>(c.credited);
        // The high bit marks a valid attacker: slot 2 is stored as 0x82 and slot 0 as 0x80, which
        // keeps slot 0 apart from a cleared byte.
        EXPECT_EQ(read_u8(m::last_attacker + c.victim), c.credited < 0 ? 0u : 0x80u | a) << c.name;
        EXPECT_EQ(kills(a), c.kills) << c.name;
        if (a < 2) {
            EXPECT_EQ(block(a, 0), c.hits) << c.name;
            EXPECT_EQ(block(a, 4), c.hits_46) << c.name;
            EXPECT_EQ(block(a, 10), c.own_side_kills) << c.name;
        }
        EXPECT_EQ(block(c.victim < 4 ? c.victim : 0, 8), c.hits_taken) << c.name;
        EXPECT_EQ(block(3, 8), 0) << c.name;  // a computer victim's hits taken never count
    }
}

TEST_F(MatchState, KillsStopAt9999AndScoreForTheSide) {
    four_player_round();
    write_u16(record + m::scores, 9999);
    hit(0, 1, 5);
    EXPECT_EQ(kills(0), 9999);
    // Set after the first kill, which therefore sends no points. The two kills that follow do, and
    // the argument called player carries the attacker's side: attacker 2 scores for side 0 and
    // attacker 3 for side 1.
    write_u16(m::rule_options, 0x0201);
    hit(2, 1, 5);
    hit(3, 0, 5);
    const auto points = neighbours.calls_to(game::fn::func_15085710);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].u32("player"), 0u);
    EXPECT_EQ(points[1].u32("player"), 1u);
    EXPECT_EQ(points[1].u32("operation"), 10u);
    EXPECT_EQ(points[1].u32("value"), 1u);
}

TEST_F(MatchState, TauntsFollowTheAttackersTypeAndTheDamage) {
    four_player_round();
    test::RandomDraws draws(neighbours);
    // For type 59 the row depends on whether the attacker's slot is odd or even: the same kind 37
    // gives 1372 for slot 1 and 1378 for slot 0. Character 12 was never given a player block, so
    // hitting it stays silent.
    struct Case {
        const char* name;
        uint8_t type;
        uint32_t attacker, victim, kind;
        uint8_t victim_health;
        uint32_t object_kind;  // of the stand-in, 0 when the player itself hit
        uint32_t expected_id, volume, delay;  // id 0: none; ids with a count read first + 1000 x count
    } cases[] = {
        {"136 kind 33", 136, 1, 0, 33, 0, 0, 1050, 28000, 0},
        {"136 other kinds", 136, 1, 0, 5, 0, 0, 6045, 28000, 30},
        {"136 victim alive", 136, 1, 0, 5, 2, 0, 0, 0, 0},
        {"59 kind 37 odd attacker", 59, 1, 0, 37, 3, 0, 1372, 32000, 30},
        {"59 kind 37 even attacker", 59, 0, 1, 37, 3, 0, 1378, 32000, 30},
        // The health of 2 or more is the odd attacker's row only.
        {"59 kind 38 odd attacker, one health left", 59, 1, 0, 38, 1, 0, 0, 0, 0},
        {"59 kind 38 even attacker, one health left", 59, 0, 1, 38, 1, 0, 1380, 32000, 30},
        {"59 kind 37 even attacker that kills", 59, 2, 3, 37, 0, 0, 1381, 32000, 30},
        {"128 kind 44", 128, 1, 0, 44, 2, 0, 8389, 32000, 60},
        {"128 stand-in of kind 2", 128, stand_in, 0, 5, 0, 2, 4393, 32000, 0},
        {"self hit", 136, 1, 1, 5, 0, 0, 0, 0, 0},
        {"victim without a player block", 136, 1, 12, 5, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        const uint32_t player = c.attacker == stand_in ? 1 : c.attacker;
        write_u8(character(player) + 0x04, c.type);
        write_u8(character(stand_in) + 0x124, 2);
        write_u32(character(stand_in), 4);
        write_u16(character(stand_in) + 0x278, static_cast<uint16_t>(c.object_kind));
        hit(c.attacker, c.victim, c.kind, c.victim_health);
        const auto said = neighbours.calls_to(game::fn::sound_play_character_effect_later);
        if (c.expected_id == 0) {
            EXPECT_TRUE(said.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(said.size(), 1u) << c.name;
        EXPECT_EQ(said[0].u32("id"), c.expected_id) << c.name;
        EXPECT_EQ(said[0].address("character"), character(player)) << c.name;
        EXPECT_EQ(said[0].u32("volume"), c.volume) << c.name;
        EXPECT_EQ(said[0].u32("delay"), c.delay) << c.name;
    }
    // A dead attacker says nothing and keeps its remark countdown; so does
    // one that hits itself.
    const game::vaddr countdown = states + 0x200 * 1 + 0xAF;
    write_u8(character(1) + 0x1CA, 0);
    write_u8(countdown, 9);
    neighbours.clear_calls();
    hit(1, 0, 5);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_character_effect_later), 0u);
    EXPECT_EQ(read_u8(countdown), 9u);
    // Alive again, so the silence of the next hit is due to the attacker hitting itself and not to
    // its death.
    write_u8(character(1) + 0x1CA, 5);
    hit(1, 1, 5, 3);
    EXPECT_EQ(read_u8(countdown), 9u);
    // Kind 51 on a victim holding weapon 33 clears the attacker's countdown
    // and plays the one sound at the victim.
    write_u8(states + 0x78, 33);
    // The weapon byte above was written to player 0's block, the victim's. The sound also plays at
    // the victim, unlike the taunts, which play at the attacker.
    hit(1, 0, 51, 3);
    EXPECT_EQ(read_u8(countdown), 0u);
    ASSERT_EQ(neighbours.count(game::fn::sound_play_character_once), 1u);
    const test::DeclaredCall once = neighbours.calls_to(game::fn::sound_play_character_once)[0];
    EXPECT_EQ(once.words({"id", "volume", "near", "far"}), (std::vector<uint32_t>{1296, 25000, 300, 400}));
    EXPECT_EQ(once.address("character"), character(0));
    EXPECT_EQ(neighbours.count(game::fn::sound_play_character_effect_later), 0u);
    // No row of this test may use a random draw; the rows that do are in the next test.
    EXPECT_EQ(draws.u32_draws(), 0u);
}

// The taunt rows of types 117, 128 and 59 by the victim, the damage kind,
// the stand-in's object kind and the draw of the chance.
TEST_F(MatchState, TauntChoicesByVictimKindAndChance) {
    four_player_round();
    test::RandomDraws draws(neighbours);
    struct Case {
        const char* name;
        uint8_t type;
        bool by_stand_in;  // object kind 2
        uint32_t victim, kind;
        uint8_t victim_health, victim_type;
        int16_t victim_own_kills;
        uint8_t victim_state, weapon;
        int64_t draw;  // -1: no draw
        uint32_t expected_id, delay;  // id 0: none; ids with a count read first + 1000 x count
    } const cases[] = {
        {"117, victim alive", 117, false, 0, 5, 2, 0, 0, 0, 0, -1, 0, 0},
        {"117 shames a 117 with four own-side kills", 117, false, 0, 5, 0, 117, 4, 0, 0, -1, 5637, 0},
        {"117 spares a 117 with three", 117, false, 0, 5, 0, 117, 3, 0, 0, -1, 0, 0},
        {"117 spares a computer 117", 117, false, 2, 5, 0, 117, 4, 0, 0, -1, 0, 0},
        {"117 kind 52 by a chance in four", 117, false, 0, 52, 0, 3, 0, 0, 0, 7, 1322, 0},
        {"117 kind 52 without it", 117, false, 0, 52, 0, 3, 0, 0, 0, 6, 0, 0},
        {"117 other kinds", 117, false, 0, 5, 0, 3, 0, 0, 0, -1, 4233, 0},
        {"128 shames a living 128", 128, false, 0, 5, 2, 128, 4, 0, 0, -1, 9626, 0},
        {"128 spares a 128", 128, false, 0, 5, 0, 128, 3, 0, 0, -1, 0, 0},
        {"128 stand-in, one in eight", 128, true, 0, 5, 2, 3, 0, 0, 0, 8, 4393, 0},
        {"128 stand-in without it", 128, true, 0, 5, 2, 3, 0, 0, 0, 3, 0, 0},
        {"128 on a marked victim, kind 33", 128, false, 0, 33, 0, 3, 0, 1, 0, -1, 0, 0},
        {"128 on a marked victim by chance", 128, false, 0, 5, 2, 3, 0, 1, 0, 3, 5410, 30},
        {"128 on a marked victim without it", 128, false, 0, 5, 2, 3, 0, 1, 0, 2, 0, 0},
        {"128 kind 46 with weapon 35 by chance", 128, false, 0, 46, 2, 3, 0, 0, 35, 4, 1415, 30},
        {"128 kind 46 with weapon 35 without it", 128, false, 0, 46, 2, 3, 0, 0, 35, 1, 0, 0},
        {"128 kind 46", 128, false, 0, 46, 2, 3, 0, 0, 0, -1, 4401, 30},
        {"128 kind 47 on an odd draw", 128, false, 0, 47, 2, 3, 0, 0, 0, 1, 1416, 30},
        {"128 kind 47 on an even one", 128, false, 0, 47, 2, 3, 0, 0, 0, 2, 0, 0},
        {"128 kind 32 by chance", 128, false, 0, 32, 2, 3, 0, 0, 0, 3, 4393, 30},
        {"128 kind 33 without it", 128, false, 0, 33, 2, 3, 0, 0, 0, 2, 0, 0},
        {"128 kind 49 on a dead victim", 128, false, 0, 49, 0, 3, 0, 0, 0, -1, 4393, 30},
        {"128 other kinds", 128, false, 0, 5, 0, 3, 0, 0, 0, -1, 0, 0},
        {"59 stand-in, one in eight", 59, true, 0, 5, 2, 3, 0, 0, 0, 7, 4336, 0},
        {"59 stand-in without it", 59, true, 0, 5, 2, 3, 0, 0, 0, 6, 0, 0},
        {"59 kind 46", 59, false, 0, 46, 2, 3, 0, 0, 0, -1, 4327, 30},
        {"59 kind 44", 59, false, 0, 44, 2, 3, 0, 0, 0, -1, 3344, 60},
        {"59 kind 47", 59, false, 0, 47, 2, 3, 0, 0, 0, -1, 3344, 60},
        {"59 kind 38 with one health left", 59, false, 0, 38, 1, 3, 0, 0, 0, -1, 0, 0},
        {"59 kind 33 by chance", 59, false, 0, 33, 2, 3, 0, 0, 0, 3, 1324, 30},
        {"59 kind 33 without it", 59, false, 0, 33, 2, 3, 0, 0, 0, 0, 0, 0},
        {"59 kind 32, r 0", 59, false, 0, 32, 2, 3, 0, 0, 0, 0x10, 1323, 30},
        {"59 kind 32, r 1", 59, false, 0, 32, 2, 3, 0, 0, 0, 1, 1325, 30},
        {"59 kind 32, r 2", 59, false, 0, 32, 2, 3, 0, 0, 0, 2, 1326, 30},
        {"59 kind 32, r 3", 59, false, 0, 32, 2, 3, 0, 0, 0, 3, 0, 0},
        {"59 kind 32, r 8", 59, false, 0, 32, 2, 3, 0, 0, 0, 8, 0, 0},
        {"59 other kinds", 59, false, 0, 5, 2, 3, 0, 0, 0, -1, 0, 0},
    };
    write_u8(character(stand_in) + 0x124, 2);
    write_u32(character(stand_in), 4);
    write_u16(character(stand_in) + 0x278, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        write_u8(character(1) + 0x04, c.type);
        write_u8(character(c.victim) + 0x04, c.victim_type);
        // Offset 10 of the victim's hit record, its kills on the own side. Four of them get a
        // victim of the speaker's own type shamed, three do not, and a computer with four is
        // spared by type 117.
        write_u16(record + m::hit_records + 12 * c.victim + 10, static_cast<uint16_t>(c.victim_own_kills));
        write_u8(states + 0x200 * c.victim + 0x1AC, c.victim_state);
        // Here the weapon is planted in player 1's block, the attacker's, whereas the kind 51
        // check in the test before looks at the victim's.
        write_u8(states + 0x200 * 1 + 0x78, c.weapon);
        // A draw is scripted only for rows that expect one. The check after the hit then fails if
        // the game decided without using it.
        if (c.draw >= 0) draws.script_u32({static_cast<uint32_t>(c.draw)});
        hit(c.by_stand_in ? stand_in : 1, c.victim, c.kind, c.victim_health);
        EXPECT_EQ(draws.unused(), 0u) << "the chance drawn when the row asks for one";
        const auto said = neighbours.calls_to(game::fn::sound_play_character_effect_later);
        ASSERT_EQ(said.size(), c.expected_id == 0 ? 0u : 1u);
        if (c.expected_id == 0) continue;
        EXPECT_EQ(said[0].u32("id"), c.expected_id);
        EXPECT_EQ(said[0].address("character"), character(1));
        // Type 117 is heard louder in range but not in volume: 28000 over 800 to 3000, against
        // 32000 over 600 to 2000 for types 128 and 59.
        EXPECT_EQ(said[0].words({"volume", "near", "far"}),
                  c.type == 117 ? (std::vector<uint32_t>{28000, 800, 3000}) : (std::vector<uint32_t>{32000, 600, 2000}));
        EXPECT_EQ(said[0].u32("delay"), c.delay);
    }
}

} // namespace
