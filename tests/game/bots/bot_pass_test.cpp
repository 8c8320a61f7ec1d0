// The bots' per-frame pass, enemy ranking and preferred target over a planted
// board. Every service the pass reaches (player stats, marker layers, aim
// and fire, pickups, flight, character commands, text) is a recording fake.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/scripting/bot_board.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/characters/player_stats.h"
#include "game/hud/text_queue.h"
#include "game/hud/trig.h"

namespace bot_pass_test {

using game::vaddr;
namespace bb = game::bot_board;
namespace bd = game::board;

// Addresses the fixture plants its data at. The 16 player states are 0x200 bytes apart, so they
// span 0x2000 bytes from their base, and the viewports are 384 bytes apart.
constexpr vaddr board = 0x80300000, views = 0x80310000, player_states = 0x80400000;

// Game globals read by the pass. last_attacker is one byte per slot, the others are words, and
// viewports holds a pointer to the view array, not the array itself.
constexpr vaddr last_attacker = 0x800E0BB8, frame_ticks = 0x800BE9E4, last_view_index = 0x80082FA0,
                viewports = 0x800BE628;

vaddr rec(uint32_t slot) { return game::character_of_slot(slot); }

// Plants an empty board, cleared characters and quiet globals, then lets each test run the real
// bot routines against recording fakes. Board fields are set directly, but vital and strength come
// through a fake that every pass asks again, so a value that must survive update() has to be
// changed in the arrays here and not on the board.
class BotPass : public test::GameFixture {
protected:
    // The order matters: the base fixture comes first, then the fakes, then the cleared memory,
    // and only after that the globals that point into it. Tests change just what they need from
    // this state.
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        random.emplace(neighbours);
        // One routine answers two questions, chosen by its second argument: 4 asks for vital,
        // anything else gets strength. Slots from 16 up have no entry in the arrays and read as 0.
        neighbours.fake(game::fn::func_150859AC, [this](uint8_t*, recomp_context* c) {
            const uint32_t slot = U32(c->r4);
            c->r2 = slot < 16 ? (U32(c->r5) == 4 ? vital[slot] : strength[slot]) : 0;
        });
        // Heights from 100 up are layer 1 and lower ones layer 0. Characters placed with a small y
        // therefore share a layer unless a test plants another one after the pass.
        neighbours.fake(game::fn::marker_layer_of_height, [](uint8_t*, recomp_context* c) { c->r2 = c->f12.fl >= 100.0f ? 1 : 0; });
        // Reads aim_result at the time of the call, so a test can change the answer between cases
        // without installing the fake again.
        neighbours.fake(game::fn::bot_aim_fire, [this](uint8_t*, recomp_context* c) { c->r2 = aim_result; });
        neighbours.fake_all(game::fn::pickup_release, game::fn::danger_flee_pass, game::fn::char_command_move, game::fn::char_command_press, game::fn::text_colour, game::fn::print_text);
        for (uint32_t o = 0; o < bd::size; o += 4) write_u32(board + o, 0);
        write_u32(bb::current, board);
        // All 26 character records are cleared, but only the first 16 are bot slots with a player
        // state and an attacker byte of their own.
        for (uint32_t s = 0; s < 26; s++) {
            for (uint32_t o = 0; o < game::character_record::size; o += 4) write_u32(rec(s) + o, 0);
            if (s < 16) {
                for (uint32_t o = 0; o < 0x200; o += 4) write_u32(player_states + 0x200 * s + o, 0);
                write_u32(rec(s) + 0x31C, player_states + 0x200 * s);
                write_u8(last_attacker + s, 0);
            }
        }
        write_u32(frame_ticks, 0);
        write_u32(viewports, views);
        // The last index is inclusive, so -1 means no views at all and the countdown match prints
        // nothing unless a test raises it.
        write_u32(last_view_index, static_cast<uint32_t>(-1));
        // Level 1 decides where the tests write the per-level tables: offset 1 in byte tables, 2
        // in halfword tables and 4 in float tables.
        write_u8(bb::bot_level, 1);
        write_u8(bb::human_player_count, 0);
    }

    // n active slots on teams 0, 1, 0, 1, ... all up.
    void match_of(uint32_t n) {
        // The mask is the low n bits, for example 3 slots give 0b111. Nothing else on the board is
        // reset, so scores and timers from an earlier case stay unless the test clears them.
        write_u32(board + bd::slot_count, n);
        write_u32(board + bd::active_mask, (1u << n) - 1);
        for (uint32_t s = 0; s < n; s++) {
            set(bd::team, s, static_cast<int32_t>(s & 1));
            set(bd::vital, s, 100);
            // Kept equal to the board's copy, because the next pass overwrites that copy with the
            // fake's answer.
            vital[s] = 100;
        }
    }
    // Per-slot fields are stored as one column of words per field, so slot s of a field is 4 * s
    // bytes past its start.
    void set(uint32_t field, uint32_t slot, int32_t v) { write_u32(board + field + 4 * slot, static_cast<uint32_t>(v)); }
    int32_t get(uint32_t field, uint32_t slot) { return static_cast<int32_t>(read_u32(board + field + 4 * slot)); }
    void place(uint32_t slot, float x, float y, float z) {
        write_f32(rec(slot) + 0x14, x);
        write_f32(rec(slot) + 0x18, y);
        write_f32(rec(slot) + 0x1C, z);
    }
    // Runs one pass and returns the mask of slots that went down in it: 2 means slot 1, and 0
    // means nobody newly went down.
    uint32_t update() { return static_cast<uint32_t>(call(game::bot_board_update)); }
    // Reads the first count words of a slot's 16-word row. It serves target_list and target_dist
    // alike, since both use rows 64 bytes apart.
    std::vector<int32_t> list_of(uint32_t slot, uint32_t field = bd::target_list, uint32_t count = 16) {
        std::vector<int32_t> out;
        for (uint32_t k = 0; k < count; k++) out.push_back(static_cast<int32_t>(read_u32(board + field + 64 * slot + 4 * k)));
        return out;
    }
    int32_t team_score(uint32_t team) { return static_cast<int32_t>(read_u32(board + bd::team_score + 4 * team)); }

    // Empty until SetUp builds it on the fakes. Tests script the exact draws they expect and then
    // check that none is left over, which proves how many the routine took.
    std::optional<test::RandomDraws> random;
    int32_t vital[16] = {};
    int32_t strength[16] = {};
    int32_t aim_result = 0;
};

TEST_F(BotPass, ADroppedSlotGoesDownOnceThenStaysEmpty) {
    match_of(2);
    // Planted to show that going down copies this byte of the character into respawn_move.
    write_u8(rec(1) + 0x20F, 7);
    // A first pass with both slots active, so that slot 1 is seen leaving the match and not merely
    // absent from the start.
    update();
    write_u8(last_attacker + 1, 0x7F);  // nobody
    write_u32(board + bd::active_mask, 1);  // slot 1 leaves the match
    set(bd::action_state, 1, 3);
    set(bd::last_target, 1, 0);
    EXPECT_EQ(update(), 2u);
    EXPECT_EQ(read_u32(board + bd::inactive_seen_mask), 2u);
    EXPECT_EQ(team_score(1), -1);
    EXPECT_EQ(team_score(0), 0);
    EXPECT_EQ(get(bd::respawn_move, 1), 7);
    EXPECT_EQ(get(bd::down_handled, 1), 1);
    EXPECT_EQ(get(bd::action_state, 1), 0);
    EXPECT_EQ(get(bd::last_target, 1), -1);
    EXPECT_EQ(get(bd::replan, 1), 1);
    ASSERT_EQ(neighbours.count(game::fn::pickup_release), 1u);
    // The release is for slot 1 with mode 1, the same mode as for a slot that goes down by losing
    // its vital.
    EXPECT_EQ(test::declared_words(neighbours.calls_to(game::fn::pickup_release)[0].raw(), 2), (std::vector<uint32_t>{1, 1}));

    set(bd::vital, 1, 55);
    set(bd::layer, 1, 4);
    // The values planted just above are overwritten because an inactive slot is emptied on every
    // pass, while the score and the pickup release do not happen a second time.
    EXPECT_EQ(update(), 0u);
    EXPECT_EQ(get(bd::vital, 1), 0);
    EXPECT_EQ(get(bd::layer, 1), -1);
    EXPECT_EQ(team_score(1), -1);
    EXPECT_EQ(neighbours.count(game::fn::pickup_release), 1u);
    // Three passes have run, so the flee pass is called once per update and not once per slot.
    EXPECT_EQ(neighbours.count(game::fn::danger_flee_pass), 3u);
}

TEST_F(BotPass, GoingDownMovesTheTeamScoresByTheLastAttacker) {
    // Bit 7 of the attacker byte marks a fresh hit and the low bits hold the slot: 0x81 is a fresh
    // hit by slot 1, on team 1, and 0x82 one by slot 2, on slot 0's own team. In each case the
    // team of the slot that went down loses a point.
    struct Case {
        uint8_t attacker;  // last-attacker byte of slot 0
        int16_t script;
        std::vector<int32_t> scores;  // teams 0, 1
        size_t releases;
    } cases[] = {
        {0x81, 0xB7, {-1, 1}, 1},  // an enemy's hit: its team gains
        {0x82, 0xB7, {-1, 0}, 1},  // a team mate's: nobody gains
        {0x05, 0xB7, {-1, 0}, 1},  // attacker past the slots
        {0x81, 0xB9, {-1, 1}, 0},  // the countdown match keeps what the slot carries
    };
    for (const Case& c : cases) {
        // Without this the team scores would add up over the cases and down_handled would still be
        // set, so the slot would not count as going down again.
        for (uint32_t o = 0; o < bd::size; o += 4) write_u32(board + o, 0);
        neighbours.clear_calls();
        match_of(3);
        write_u16(board + bd::script_id, static_cast<uint16_t>(c.script));
        set(bd::kind_override, 0, 9);
        // Must follow match_of, which puts the slot's vital back to 100.
        vital[0] = 0;
        write_u8(last_attacker, c.attacker);
        EXPECT_EQ(update(), 1u) << int{c.attacker};
        EXPECT_EQ((std::vector<int32_t>{team_score(0), team_score(1)}), c.scores) << int{c.attacker};
        EXPECT_EQ(neighbours.count(game::fn::pickup_release), c.releases);
        if (c.releases != 0) {
            EXPECT_EQ(neighbours.calls_to(game::fn::pickup_release)[0].words({"slot", "mode"}), (std::vector<uint32_t>{0, 1}))
                << "slot 0's pickups, mode 1";
        }
        // The override is dropped together with the pickups, so in the match that keeps them it
        // stays 9.
        EXPECT_EQ(get(bd::kind_override, 0), c.releases ? 0 : 9);
        EXPECT_EQ(read_u8(last_attacker), c.attacker & 0x7F);  // the hit bit is taken
        // The board keeps the byte as it was before the hit bit was taken, so 0x81 stays 0x81 here
        // while the global becomes 0x01. The same bit becomes the reset flag.
        EXPECT_EQ(get(bd::last_attacker, 0), c.attacker);
        EXPECT_EQ(get(bd::reset_flag, 0), c.attacker >> 7);
        // Still down next pass: handled once; up again: ready for the next time.
        EXPECT_EQ(update(), 0u);
        vital[0] = 100;
        update();
        EXPECT_EQ(get(bd::down_handled, 0), 0);
    }
}

TEST_F(BotPass, TimersRunAndTheCooldownMessageComesNearTheEndOfEachRound) {
    match_of(1);
    // The value left after the ticks decides: 32 - 3 = 29 gives the message and 31 - 3 = 28 does
    // not. Rounds are 64 long, so 96 - 3 = 93 gives it too, being 64 + 29. A cooldown of 2 stops
    // at 0 and is silent.
    struct Case {
        int32_t cooldown;
        bool message;
    } cases[] = {{29 + 3, true}, {30 + 3, true}, {31 + 3, true}, {28 + 3, false}, {64 + 29 + 3, true}, {2, false}};
    write_u32(frame_ticks, 3);
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(bd::action_state, 0, 3);
        set(bd::cooldown, 0, c.cooldown);
        set(bd::wait_timer, 0, 2);
        set(bd::countdown, 0, 5);
        set(bd::action_timer, 0, 40);
        update();
        EXPECT_EQ(neighbours.count(game::fn::char_command_press), c.message ? 1u : 0u) << c.cooldown;
        if (c.message) {
            EXPECT_EQ(neighbours.calls_to(game::fn::char_command_press)[0].words({"slot", "argument"}),
                      (std::vector<uint32_t>{0, 0x8000}));
        }
        // Cooldown, wait timer and countdown run down by the 3 ticks and stop at 0, so the wait
        // timer's 2 does not become -1. The action timer runs up instead, from 40 to 43.
        EXPECT_EQ(get(bd::cooldown, 0), std::max(c.cooldown - 3, 0));
        EXPECT_EQ(get(bd::wait_timer, 0), 0);
        EXPECT_EQ(get(bd::countdown, 0), 2);
        EXPECT_EQ(get(bd::action_timer, 0), 43);
        EXPECT_EQ(read_f32(board + bd::tick_scale), 3.0f);
    }
    // The loop's last case sent nothing and the record is not cleared again, so the count below
    // stays 0 only if the next pass is silent as well. Its cooldown also lands on 29, which leaves
    // the action state as the only reason.
    ASSERT_EQ(neighbours.count(game::fn::char_command_press), 0u);
    set(bd::action_state, 0, 2);  // only a slot in action 3 is told
    set(bd::cooldown, 0, 32);
    update();
    EXPECT_EQ(neighbours.count(game::fn::char_command_press), 0u);
    write_u32(frame_ticks, 0);
    update();
    // A frame of 0 ticks still gives a scale of 1, so the scale does not become 0.
    EXPECT_EQ(read_f32(board + bd::tick_scale), 1.0f);
}

TEST_F(BotPass, BotsFireWhenTheTimerCrossesZeroAndAimWithAnEasedWobble) {
    match_of(2);
    // All four are the level 1 entries. The run limit and delay are in ticks of the fire timer,
    // the head time is compared with the action timer, and the threshold with a unit draw times
    // 100.
    write_u8(bb::fire_run_limits + 1, 10);
    write_u8(bb::fire_delays + 1, 25);
    write_u16(bb::head_aim_times + 2, 50);
    write_u8(bb::wobble_thresholds + 1, 40);
    set(bd::target_code, 0, 3);  // slot 0 aims at slot 1
    set(bd::action_state, 0, 1);
    // A shot goes out when the timer passes from below zero to zero or more, as in -1 + 2 = 1, or
    // when it runs past the limit, as in 9 + 2 = 11 over 10, which restarts it at 0. The head is
    // aimed at from an action timer of 50 on, so 49 is still too early.
    struct Case {
        int32_t fire_before, ticks, action_timer;
        uint32_t fire, head;
        int32_t fire_after;
    } cases[] = {
        {-4, 2, 0, 0, 0, -2},
        {-1, 2, 49, 1, 0, 1},    // crossed zero; head not yet
        {0, 0, 50, 0, 1, 0},     // already counting: no new shot
        {9, 2, 60, 1, 1, 0},     // past the run limit: restarts and fires
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        // The pass adds the ticks before it looks at the action timer, so the case's value is
        // planted that much lower.
        write_u32(frame_ticks, static_cast<uint32_t>(c.ticks));
        set(bd::fire_timer, 0, c.fire_before);
        set(bd::action_timer, 0, c.action_timer - c.ticks);
        // Each pass moves the aim a quarter of the way to its goal and stores the result, so goal
        // and current value are planted anew for every case.
        write_u8(board + bd::aim_goal_side, 0xCE);  // -50
        write_u8(board + bd::aim_side, 0);
        write_u8(board + bd::aim_goal_up, 50);
        write_u8(board + bd::aim_up, 10);
        // The draw is taken when the timer ends the pass at 0, even in the third case where no
        // shot is fired. Cases ending elsewhere take none, and the check for unused draws covers
        // both.
        if (c.fire_after == 0) random->script_unit({0.39f});  // at the threshold: no wobble
        update();
        const auto calls = neighbours.calls_to(game::fn::bot_aim_fire);
        ASSERT_EQ(calls.size(), 1u);
        const std::vector<uint32_t> words = test::declared_words(calls[0].raw(), 6);
        EXPECT_EQ(words[0], 0u);
        EXPECT_EQ(words[1], 1u);
        EXPECT_EQ(words[2], c.fire) << c.fire_before;
        EXPECT_EQ(words[3], c.head) << c.fire_before;
        EXPECT_EQ(static_cast<int32_t>(words[4]), -13);  // -50 >> 2, an arithmetic shift
        EXPECT_EQ(words[5], 20u);                        // 10 + 40 >> 2
        EXPECT_EQ(get(bd::fire_timer, 0), c.fire_after);
        EXPECT_EQ(random->unused(), 0u);
    }
    // Slot 1 has no target: it waits the level's fire delay.
    EXPECT_EQ(get(bd::fire_timer, 1), -25);

    // A new wobble goal past the threshold: sideways by the next draw, up by the one after.
    struct Goal {
        float side_draw, up_draw;
        int8_t side, up;
    } goals[] = {{0.6f, 0.2f, -50, 0}, {0.5f, 0.9f, 50, 50}};
    // The timer goes from -1 to 0, which takes the first draw, and 0.41 lies above the threshold
    // of 40, so two more follow. A side draw of 0.6 picks -50 and exactly 0.5 picks +50, while an
    // up draw of 0.2 gives 0 and 0.9 gives 50.
    for (const Goal& g : goals) {
        set(bd::fire_timer, 0, -1);
        write_u32(frame_ticks, 1);
        random->script_unit({0.41f, g.side_draw, g.up_draw});
        update();
        EXPECT_EQ(static_cast<int8_t>(read_u8(board + bd::aim_goal_side)), g.side);
        EXPECT_EQ(static_cast<int8_t>(read_u8(board + bd::aim_goal_up)), g.up);
        EXPECT_EQ(random->unused(), 0u);
    }
}

TEST_F(BotPass, BeforeAimingABotWalksUpAndDrawsAnAimPointNearItsTarget) {
    match_of(4);
    write_f32(bb::aim_rates + 4, 0.75f);
    // Together with a fire timer of -100 and frames of 0 ticks, this keeps the bot from firing, so
    // the only draws taken are those for the aim point.
    write_u8(bb::fire_run_limits + 1, 100);
    place(0, 100, 10, 200);
    place(3, 300, 0, 0);
    set(bd::target_code, 0, 5);  // target slot 3
    // While the action timer is below 30 the bot walks: key 0 sends a move, key 4 puts the timer
    // back to 0, and key 5 draws an aim point and jumps to 30, which ends the walk. At 30 no more
    // moves are sent.
    struct Case {
        uint8_t move_key;
        int32_t timer_before, aim_result;
        size_t moves;
        int32_t timer_after;
    } cases[] = {
        {0, 10, 0, 1, 10}, {4, 10, 0, 0, 0}, {5, 10, 0, 0, 30}, {0, 10, 1, 1, 0},  // not aimed yet: starts over
        {0, 30, 0, 0, 30},                                                         // past the walk
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        write_u8(rec(0) + 0x232, c.move_key);
        write_u8(rec(0) + 0x222, 0);
        set(bd::action_timer, 0, c.timer_before);
        aim_result = c.aim_result;
        set(bd::fire_timer, 0, -100);
        // Only key 5 draws an aim point, and it takes two draws, one for x and one for z, each
        // scaled by 50.
        if (c.move_key == 5) random->script_unit({0.5f, 0.25f});
        update();
        EXPECT_EQ(neighbours.count(game::fn::char_command_move), c.moves) << int{c.move_key};
        if (c.moves) {
            EXPECT_EQ(neighbours.calls_to(game::fn::char_command_move)[0].u32("argument"), 4u);
        }
        EXPECT_EQ(get(bd::action_timer, 0), c.timer_after) << int{c.move_key};
        // The target's slot is written to the character during the walk only. Once the timer has
        // reached 30 the planted 0 stays.
        EXPECT_EQ(read_u8(rec(0) + 0x222), c.timer_before < 30 ? 3 : 0);
    }
    // The move-5 case: (100 + 25, 10 + 40, 200 + 12.5), then half-way to slot 3.
    EXPECT_EQ(read_f32(board + bd::aim_point), 125.0f + 100.0f);
    // The aim point is kept as 16 x values, then 16 y, then 16 z, so each coordinate of a slot is
    // 0x40 bytes after the one before.
    EXPECT_EQ(read_f32(board + bd::aim_point + 0x40), 50.0f);
    EXPECT_EQ(read_f32(board + bd::aim_point + 0x80), 212.5f - 100.0f);
    EXPECT_EQ(read_f32(board + bd::aim_rate), 0.75f);

    // A target in slot 1 (below 2): the point is drawn by the bot alone.
    set(bd::target_code, 0, 3);
    // So far away that a half-way step, as taken towards slot 3, would move the point by hundreds
    // and fail the checks below.
    place(1, 900, 0, 900);
    write_u8(rec(0) + 0x232, 5);
    set(bd::action_timer, 0, 10);
    random->script_unit({0.5f, 0.25f});
    update();
    EXPECT_EQ(read_f32(board + bd::aim_point), 125.0f);
    EXPECT_EQ(read_f32(board + bd::aim_point + 0x80), 212.5f);
    EXPECT_EQ(read_u8(rec(0) + 0x222), 1);
}

TEST_F(BotPass, HitsResetTheActionAndStunsHoldTheCooldown) {
    match_of(2);
    set(bd::action_state, 0, 2);
    set(bd::action_state, 1, 2);
    // The high byte carries the hit and the low byte something the pass must keep, hence 0x0001
    // afterwards.
    write_u16(rec(0) + 0x22C, 0x0201);
    // Slot 1's player state. A nonzero byte at +0x1AC sets the cooldown to 20 without touching the
    // action, and the byte at +0x19A is copied to state_copy.
    write_u8(player_states + 0x200 + 0x1AC, 1);
    write_u8(player_states + 0x200 + 0x19A, 0x44);
    update();
    EXPECT_EQ(read_u16(rec(0) + 0x22C), 0x0001);
    EXPECT_EQ(get(bd::action_state, 0), 0);
    EXPECT_EQ(get(bd::reset_flag, 0), 1);
    EXPECT_EQ(get(bd::action_state, 1), 2);
    EXPECT_EQ(get(bd::reset_flag, 1), 0);
    EXPECT_EQ(get(bd::cooldown, 1), 20);
    EXPECT_EQ(get(bd::state_copy, 1), 0x44);
    update();
    EXPECT_EQ(get(bd::reset_flag, 0), 0);  // one pass only

    // A character without a PlayerState: nothing read through it.
    write_u32(rec(1) + 0x31C, 0);
    set(bd::cooldown, 1, 0);
    update();
    EXPECT_EQ(get(bd::cooldown, 1), 0);
    EXPECT_EQ(get(bd::state_copy, 1), 0);
}

TEST_F(BotPass, TheCountdownMatchShowsWholeSecondsOnEveryPlayersView) {
    match_of(3);
    write_u16(board + bd::script_id, 0xB9);
    write_u32(viewports, views);
    write_u32(last_view_index, 2);
    for (uint32_t v = 0; v < 3; v++) {
        // Every view begins 160 after the one before and the first is 160 wide, so texts sit at
        // left + 80: 90 and 250. The second view's own width would put its text at 346.
        write_f32(views + 384 * v + 0x2C, 10.0f + 160.0f * static_cast<float>(v));  // left
        // right: only the first view's width centres the texts
        write_f32(views + 384 * v + 0x30, v == 1 ? 523.0f : 170.0f + 160.0f * static_cast<float>(v));
        write_f32(views + 384 * v + 0x24, 20.5f);                                    // top
    }
    set(bd::countdown, 0, 119);
    set(bd::countdown, 1, 120);
    // Its view is skipped even though the last index covers it, so three views give two prints.
    write_u8(rec(2) + 0x128, 1);  // not a player's view
    update();
    EXPECT_EQ(read_u8(rec(1) + 0x1E4), 1);  // team 1 member marked
    EXPECT_EQ(read_u8(rec(0) + 0x1E4), 0);
    ASSERT_EQ(neighbours.count(game::fn::text_colour), 1u);
    const auto prints = neighbours.calls_to(game::fn::print_text);
    ASSERT_EQ(prints.size(), 2u);
    // The last number is the countdown in whole seconds at 60 ticks each, rounded down: 119 gives
    // 1 and 120 gives 2.
    const uint32_t expected[2][5] = {{90, 26, 1, bb::countdown_format, 1}, {250, 26, 1, bb::countdown_format, 2}};
    for (size_t v = 0; v < 2; v++) {
        // The four declared words, then the format's word past them.
        std::vector<uint32_t> got = test::declared_words(prints[v].raw(), 4);
        // The format's value is a fifth argument, which the MIPS calling convention passes on the
        // stack after the four register words.
        got.push_back(prints[v].raw().stack[0]);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), expected[v])) << v;
    }
}

// Expected distances: another layer adds 500, and human slots, those below human_player_count, are
// then multiplied by distance_scale. Slot 1 gives 3001 * 0.5 = 1500 after truncation, and bot slot
// 7 gives 200 + 500 = 700 unscaled.
TEST_F(BotPass, RankingSortsEnemiesByWeightedDistance) {
    match_of(8);  // slot 0 on team 0; enemies 1, 3, 5, 7
    write_u8(bb::human_player_count, 4);
    write_f32(board + bd::distance_scale, 0.5f);
    // Sight of enemy s is bit 16 + s in the ranking slot's own mask word, here slot 0's.
    write_u32(board + bd::sight_mask, (1u << (1 + 16)) | (1u << (5 + 16)) | (1u << (7 + 16)));
    place(1, 3001, 0, 0);  // in sight, human, far: dropped when its byte +0x65 says so
    place(3, 0, 0, 600);   // human out of sight on another layer: (600 + 500) * 0.5
    place(5, 400, 0, 0);   // bot in sight: 400
    place(7, 0, 0, 200);   // bot in sight on another layer: 700
    set(bd::layer, 3, 1);
    set(bd::layer, 7, 1);
    // Stale entries, so that the -1 expected in the last place shows that the whole tail is
    // cleared and not just the entry after the last enemy.
    for (uint32_t k = 0; k < 16; k++) write_u32(board + bd::target_list + 4 * k, 9);
    write_u8(board + bd::rank_cursor, 7);
    struct Case {
        uint8_t far_byte;
        std::vector<int32_t> list, dist;
    } cases[] = {
        {1, {5, 3, 7, -1}, {400, 550, 700}},
        {0, {5, 3, 7, 1, -1}, {400, 550, 700, 1500}},
    };
    for (const Case& c : cases) {
        write_u8(rec(1) + 0x65, c.far_byte);
        // The cursor is advanced before ranking, so starting at the last of 8 slots wraps to 0 and
        // ranks slot 0.
        write_u8(board + bd::rank_cursor, 7);
        EXPECT_EQ(call(game::bot_rank_targets), 0);
        EXPECT_EQ(list_of(0, bd::target_list, static_cast<uint32_t>(c.list.size())), c.list);
        EXPECT_EQ(list_of(0, bd::target_dist, static_cast<uint32_t>(c.dist.size())), c.dist);
        EXPECT_EQ(list_of(0)[15], -1);
        // This is slot 7's plain distance, taken before the layer addition and the scaling that
        // put it third in the list.
        EXPECT_EQ(get(bd::nearest_enemy, 0), 200);
    }
    // The drop applies only beyond 3000, so exactly 3000 stays in even with the far byte set.
    place(1, 3000, 0, 0);
    write_u8(rec(1) + 0x65, 1);
    write_u8(board + bd::rank_cursor, 7);
    call(game::bot_rank_targets);
    EXPECT_EQ(list_of(0, bd::target_list, 5), (std::vector<int32_t>{5, 3, 7, 1, -1}));  // 3000 kept

    // Enemies out of sight in mode 2 or 3 are no target; down enemies are not looked at.
    set(bd::mode_state, 3, 2);
    place(3, 0, 0, 100);
    // Slot 7 would otherwise rank on its distance of 200. The change goes into the fake's array
    // and reaches the board through the update below.
    vital[7] = 0;
    update();  // vital is refreshed by the pass
    write_u8(board + bd::rank_cursor, 7);
    call(game::bot_rank_targets);
    EXPECT_EQ(list_of(0, bd::target_list, 3), (std::vector<int32_t>{5, 1, -1}));
    EXPECT_EQ(get(bd::nearest_enemy, 0), 100);  // the excluded one still counts as near
}

TEST_F(BotPass, RankingWalksOneSlotPerCallAndBreaksTiesTowardsTheLaterEnemy) {
    match_of(3);
    for (uint32_t s = 0; s < 3; s++) set(bd::team, s, static_cast<int32_t>(s));
    // Bits 16 and 18 of slot 1's word. Both enemies are 300 away, so only the tie rule decides the
    // order.
    write_u32(board + bd::sight_mask + 4, 0x50000);  // slot 1 sees 0 and 2
    place(1, 0, 0, 0);
    place(0, 300, 0, 0);
    place(2, 0, 0, -300);
    write_u8(board + bd::rank_cursor, 0);
    call(game::bot_rank_targets);
    EXPECT_EQ(read_u8(board + bd::rank_cursor), 1);
    EXPECT_EQ(list_of(1, bd::target_list, 3), (std::vector<int32_t>{2, 0, -1}));
    EXPECT_EQ(list_of(1, bd::target_dist, 2), (std::vector<int32_t>{300, 300}));
    call(game::bot_rank_targets);
    call(game::bot_rank_targets);
    EXPECT_EQ(read_u8(board + bd::rank_cursor), 0);  // wrapped at slot_count

    // An inactive slot's list is emptied whole.
    write_u32(board + bd::active_mask, 5);
    call(game::bot_rank_targets);
    EXPECT_EQ(list_of(1), std::vector<int32_t>(16, -1));
}

TEST_F(BotPass, TheStrongWeighedMatchDividesByStrength) {
    match_of(4);
    write_u16(board + bd::script_id, 0xB7);
    write_u8(bb::human_player_count, 0);
    place(1, 600, 0, 0);
    place(3, 0, 0, 900);
    set(bd::mode_state, 3, 3);           // out of sight and in mode 3: still ranked here
    write_u8(rec(1) + 0x13C, 1);         // weighed: 600 * 2 / (1 + 2)
    strength[1] = 1;
    write_u8(rec(3) + 0x13C, 1);
    strength[3] = -2;                    // no division by zero: 900 * 2 stays
    // Copies strength from the fake to the board, where the ranking reads it.
    update();
    write_u8(board + bd::rank_cursor, 3);
    call(game::bot_rank_targets);
    EXPECT_EQ(list_of(0, bd::target_list, 3), (std::vector<int32_t>{1, 3, -1}));
    // 800 is 600 * 2 = 1200, then times 2 / (1 + 2). 1800 is 900 * 2 without the division, because
    // -2 + 2 is 0.
    EXPECT_EQ(list_of(0, bd::target_dist, 2), (std::vector<int32_t>{800, 1800}));
}

TEST_F(BotPass, ThePreferredTargetFollowsTheCurveOverDistance) {
    match_of(5);
    // The curve is the game's sine; its fake answers the host's sine and
    // records the angles it is asked for.
    std::vector<float> angles;
    // Takes its angle in f12 and answers in f0, as the game's routine does. The recorded angles
    // show which enemies were scored at all, and in what order.
    neighbours.fake(game::fn::sinf, [&](uint8_t*, recomp_context* c) {
        angles.push_back(c->f12.fl);
        c->f0.fl = std::sin(c->f12.fl);
    });
    // Near range 0..1000 maps onto a quarter turn from 0: the farthest seen enemy scores highest.
    write_f32(bb::preferred_near_low, 0.0f);
    write_f32(bb::preferred_near_high, 1000.0f);
    write_f32(bb::preferred_span, 1.5707964f);
    write_f32(bb::preferred_phase, 0.0f);
    // A candidate must score above this start value to be chosen. Scores are the sine plus 1, so
    // any angle with a positive sine beats 1.0.
    write_f32(bb::preferred_best_start, 1.0f);
    write_f32(bb::preferred_far_low, 4000.0f);
    place(1, 300, 0, 0);
    place(3, 5000, 0, 0);  // limited to 1000
    place(4, 900, 0, 0);
    set(bd::team, 4, 3);   // team 3 is never preferred
    // Bits 17, 19 and 20: slots 1, 3 and 4 are in sight, so slot 4 is passed over for its team and
    // not for want of sight.
    write_u32(board + bd::sight_mask, 0x1A0000);
    EXPECT_EQ(call(game::bot_pick_preferred_target, 0u), 3);
    ASSERT_EQ(angles.size(), 2u);  // slots 1 and 3 (4 is of team 3)
    EXPECT_FLOAT_EQ(angles[0], 300.0f * 1.5707964f / 1000.0f);
    EXPECT_FLOAT_EQ(angles[1], 1.5707964f);
    // Leaves slots 0, 1, 2 and 4 active. Slot 3 is still marked as seen, which shows that sight
    // alone is not enough.
    write_u32(board + bd::active_mask, 0x17);  // 3 leaves
    EXPECT_EQ(call(game::bot_pick_preferred_target, 0u), 1);
    // Only slot 4 is in sight now, so no candidate is left.
    write_u32(board + bd::sight_mask, 0x100000);
    EXPECT_EQ(call(game::bot_pick_preferred_target, 0u), -1);
    // Mode 1 uses the far range from 4000 to 8000: 5000 scores sin(pi/8) + 1.
    set(bd::mode_state, 0, 1);
    write_u32(board + bd::active_mask, 0x1F);
    write_u32(board + bd::sight_mask, 0x80000);
    EXPECT_EQ(call(game::bot_pick_preferred_target, 0u), 3);
    // sin(pi/8) + 1 is about 1.383, just under this start value, so the same enemy is no longer
    // good enough.
    write_f32(bb::preferred_best_start, 1.39f);
    EXPECT_EQ(call(game::bot_pick_preferred_target, 0u), -1);
    // Slot 16 lies past the 16 slots and gets the same answer as no target.
    EXPECT_EQ(call(game::bot_pick_preferred_target, 16u), -1);
}

// With a null board pointer each routine returns its empty answer before it calls anything.
TEST_F(BotPass, NothingHappensWithoutABoard) {
    match_of(2);
    write_u32(bb::current, 0);
    EXPECT_EQ(update(), 0u);
    EXPECT_EQ(call(game::bot_rank_targets), 0);
    EXPECT_EQ(call(game::bot_pick_preferred_target, 0u), -1);
    EXPECT_TRUE(neighbours.calls().empty());
}

// Target lists planted directly: list_of_slot[t] = {(slot, distance), ...}.
class BotTargets : public BotPass {
protected:
    void SetUp() override {
        BotPass::SetUp();
        neighbours.fake(game::fn::bot_sight_update);
        neighbours.fake(game::fn::bot_rank_targets);
        neighbours.fake(game::fn::char_command_send);
        // A zeroed list would read as sixteen entries naming slot 0, so an empty one has to be
        // filled with -1.
        for (uint32_t t = 0; t < 16; t++) plant_list(t, {});
    }
    // Writes all 16 places of both rows: entries past those given become slot -1 at distance 0,
    // which also removes what an earlier call planted.
    void plant_list(uint32_t t, std::vector<std::pair<int32_t, int32_t>> entries) {
        for (uint32_t k = 0; k < 16; k++) {
            const bool used = k < entries.size();
            write_u32(board + bd::target_list + 64 * t + 4 * k, static_cast<uint32_t>(used ? entries[k].first : -1));
            write_u32(board + bd::target_dist + 64 * t + 4 * k, static_cast<uint32_t>(used ? entries[k].second : 0));
        }
    }

};

TEST_F(BotTargets, ATeamSpreadsOverTheEnemies) {
    match_of(4);  // members 0 and 2, enemies 1 (A) and 3 (B)
    plant_list(1, {{0, 100}, {2, 100}});
    plant_list(3, {{0, 150}, {2, 150}});
    // The lists belong to the enemies and name the members near them. In the first case slot 0
    // takes A at 100. For slot 2, A then counts twice, 200 against B at 150, so it takes B. The
    // stored distance is the plain one, without the doubling.
    struct Case {
        int32_t mode_of_2;
        std::vector<int32_t> targets, distances;  // of slots 0 and 2
    } cases[] = {
        {0, {1, 3}, {100, 150}},  // the second member sees A at 200
        {3, {3, 1}, {150, 100}},  // a member in mode 3 chooses first
        {2, {3, 1}, {150, 100}},
    };
    for (const Case& c : cases) {
        set(bd::mode_state, 2, c.mode_of_2);
        EXPECT_EQ(call(game::bot_team_targets), 0);
        EXPECT_EQ((std::vector<int32_t>{get(bd::target_slot, 0), get(bd::target_slot, 2)}), c.targets) << c.mode_of_2;
        EXPECT_EQ((std::vector<int32_t>{get(bd::target_distance, 0), get(bd::target_distance, 2)}), c.distances);
    }
    // The board's current slot names the team: from slot 1, members 1 and
    // 3 spread over 0 and 2 (3 sees 0 at 2 * 90, past 2 at 110).
    plant_list(0, {{1, 120}, {3, 90}});
    plant_list(2, {{1, 130}, {3, 110}});
    write_u32(board + bd::current_slot, 1);
    call(game::bot_team_targets);
    EXPECT_EQ((std::vector<int32_t>{get(bd::target_slot, 1), get(bd::target_slot, 3)}), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ((std::vector<int32_t>{get(bd::target_distance, 1), get(bd::target_distance, 3)}),
              (std::vector<int32_t>{120, 110}));
    write_u32(board + bd::current_slot, 0);
    set(bd::vital, 1, 0);
    set(bd::vital, 3, 0);
    call(game::bot_team_targets);
    EXPECT_EQ(get(bd::target_slot, 0), -1);
    // The distance that goes with no target. Vital was cleared on the board directly, which is
    // enough here since no pass runs to refresh it.
    EXPECT_EQ(get(bd::target_distance, 0), 10000000);
}

TEST_F(BotTargets, TheChoiceWeighsListDistancePreferenceAndTheLastTarget) {
    match_of(4);
    // Multiplies the preference byte, so 200 becomes a factor of 2. The next value is the factor
    // for the last target, which makes it half as far and so favours keeping it.
    write_f32(0x8009DA64, 0.01f);
    write_f32(0x8009DA60, 0.5f);
    write_u8(board + bd::preference + 1, 200);  // slot 0 for slot 1: x 2
    write_u8(board + bd::preference + 3, 250);  // for slot 3: x 2.5
    // Slot 0 is the second entry, so the search has to go through the list for the choosing slot
    // and must not take the first distance, 10.
    plant_list(1, {{2, 10}, {0, 300}});
    plant_list(3, {{0, 200}});
    place(0, 0, 0, 0);
    // A distance of 50 from slot 0, and slot 3 is at 100. The stored target distance is measured
    // from these positions, not taken from the weighed list value.
    place(1, 30, 0, 40);
    place(3, 60, 0, 80);
    struct Case {
        int32_t last_target;
        int32_t target, distance;
    } cases[] = {{-1, 3, 100}, {1, 1, 50}};  // 600 against 500; 300 against 500
    for (const Case& c : cases) {
        set(bd::last_target, 0, c.last_target);
        EXPECT_EQ(call(game::bot_choose_target), 0);
        EXPECT_EQ(get(bd::target_slot, 0), c.target);
        EXPECT_EQ(get(bd::target_distance, 0), c.distance);
        EXPECT_EQ(get(bd::last_target, 0), c.last_target);  // the script keeps it
    }
    plant_list(1, {});
    plant_list(3, {{2, 5}, {-1, 0}, {0, 1}});  // past the end does not count
    call(game::bot_choose_target);
    EXPECT_EQ(get(bd::target_slot, 0), -1);
    EXPECT_EQ(get(bd::target_distance, 0), 10000000);

    // The sight links refreshed first: one pair below 9 slots, four from 9.
    for (uint32_t n : {8u, 9u}) {
        neighbours.clear_calls();
        write_u32(board + bd::slot_count, n);
        call(game::bot_choose_target);
        const auto calls = neighbours.calls();
        // Sight comes before ranking because the ranking reads the sight masks, and each runs once
        // per choice.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].vram, game::fn::bot_sight_update.address);
        EXPECT_EQ(test::declared_words(calls[0], 2)[1], n < 9 ? 1u : 4u);
        EXPECT_EQ(calls[1].vram, game::fn::bot_rank_targets.address);
    }
}

TEST_F(BotTargets, FireTimingByRangeAgainstTheLastTarget) {
    match_of(2);
    write_f32(0x8009DA8C, 4000.0f);
    const int16_t limits[3] = {30, 20, 10};  // far, middle, near at bot level 1
    // Three halfwords per bot level, so level 1 starts 6 bytes into the table.
    for (uint32_t k = 0; k < 3; k++) write_u16(0x80087320 + 6 + 2 * k, static_cast<uint16_t>(limits[k]));
    write_u8(bb::wobble_thresholds + 1, 40);
    set(bd::last_target, 0, 1);
    // The timer must go past the limit for its range, not just reach it: 31 over 30 restarts and
    // fires, while 30 stays as it is. The limits are 30 at 4001, 20 at 3000 and 10 at 2000.
    struct Case {
        float distance;
        int32_t timer;
        bool seen;
        size_t presses;
        int32_t timer_after;
    } cases[] = {
        {4001, 31, true, 1, 0}, {4001, 30, true, 0, 30}, {3000, 21, true, 1, 0},
        {2000, 11, false, 0, 0},  // behind a wall: restarts without firing
        {2000, 10, true, 0, 10},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        place(1, c.distance, 0, 0);
        set(bd::fire_timer, 0, c.timer);
        // Bit 17 is sight of slot 1. Bit 1 names the same slot in the low half of the word and
        // does not count as sight.
        write_u32(board + bd::sight_mask, c.seen ? 1u << 17 : 1u << 1);
        // Each restart takes one wobble draw, even when the wall holds back the shot.
        if (c.timer_after == 0) random->script_unit({0.41f});
        call(game::bot_fire_tick, 0u);
        EXPECT_EQ(neighbours.count(game::fn::char_command_send), c.presses) << c.distance << " " << c.timer;
        if (c.presses) {
            const auto presses = neighbours.calls_to(game::fn::char_command_send);
            EXPECT_EQ(test::declared_words(presses[0].raw(), 3), (std::vector<uint32_t>{0, 97, 0x2000}));
        }
        EXPECT_EQ(get(bd::fire_timer, 0), c.timer_after);
        EXPECT_EQ(read_u8(player_states + 0x129), 1);
        EXPECT_EQ(random->unused(), 0u);
    }
    EXPECT_EQ(read_u8(player_states + 0x12A), 1);  // 41 over 40
    set(bd::last_target, 0, -1);
    EXPECT_EQ(call(game::bot_fire_tick, 0u), 0);
    // The target byte in the player state takes the last target on each call, so having none
    // stores -1 as 0xFF and replaces the earlier 1.
    EXPECT_EQ(read_u8(player_states + 0x129), 0xFF);
}

} // namespace bot_pass_test
