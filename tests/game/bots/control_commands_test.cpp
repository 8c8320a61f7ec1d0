// The script and game control commands: task bits and script flags, room
// and front-end requests, fades, and the queries on the game's state.
#include "game/scripting/control_commands.h"
#include "game/scripting/match_commands.h"
#include "game/scripting/script_lists.h"
#include "game/scripting/task_progress.h"
#include "dispatcher_fixture.h"
#include "game/framework/room_warps.h"
#include "game/hud/text_queue.h"
#include "game/kernel/standard_library.h"
#include "game/menus/frontend.h"
#include "game/menus/match.h"
#include "game/menus/play_menus.h"
#include "game/menus/screen_fades.h"
#include "game/menus/screens.h"
#include "game/modes/game_modes.h"
#include "game/sections/console_library.h"

namespace control_commands_test {

using game::vaddr;
using test::Call;
namespace cc = game::control_commands;
namespace sl = game::script_lists;

// Addresses in game memory for the task progress bits and for the header of the one loaded script.
constexpr vaddr progress = 0x80720000, header = 0x80721000;

// Fixture with one loaded script, number 10, and recording fakes for the routines the commands
// hand work to. Every other script number is looked up as not loaded.
class ControlCommands : public ScriptDispatchers {
protected:
    void SetUp() override {
        ScriptDispatchers::SetUp();
        write_u32(game::task_progress::progress_bits, progress);
        // 27 bytes hold one bit for each of 216 tasks, numbered 0 to 215. Task n is bit n % 8 of
        // byte n / 8, so task 10 is bit 2 of byte 1, mask 0x04.
        for (uint32_t i = 0; i < 27; i++) write_u8(progress + i, 0);
        // Script 10 is loaded; its header: flags, room 12, data block of 8 at +0x40.
        write_u16(header, 10);
        write_u16(header + 2, 12);
        // The size 8 and the offset 0x40 are what command 5 uses to clear the script's data.
        write_u16(header + 6, 8);
        write_u16(header + 0x0A, 0x40);
        neighbours.fake(game::fn::script_find, [](uint8_t*, recomp_context* c) { c->r2 = static_cast<int16_t>(c->r4) == 10 ? header : 0; });
        neighbours.fake_all(game::fn::script_native_abort, game::fn::bzero, game::fn::fade_start, game::fn::script_load, game::fn::func_1501C730, game::fn::room_warp_character, game::fn::round_end, game::fn::frontend_script_exit, game::fn::frontend_goto_screen10, game::fn::print_text_cont);
        // Some other script counts as running, so commands on script 10 do not end the current run
        // unless a test changes this.
        write_u32(sl::script_current_id, 99);
    }
    // The calls made besides looking the script up, cut to n words.
    std::vector<Call> made(size_t n) {
        std::vector<Call> v;
        for (const Call& c : calls(n)) {
            if (c.vram != game::fn::script_find.address) v.push_back(c);
        }
        return v;
    }
    // The same calls by address alone, for tests where the order matters and the words do not.
    std::vector<uint32_t> called() {
        std::vector<uint32_t> v;
        for (const auto& c : neighbours.calls()) {
            if (c.vram != game::fn::script_find.address) v.push_back(c.vram);
        }
        return v;
    }
};

TEST_F(ControlCommands, TaskCommandsChangeOnlyTheirBitAndTheScriptsFlags) {
    // All bits start set so that clearing one shows: 0xFF without 0x04 is 0xFB, and the other
    // tasks of the byte keep theirs.
    write_u8(progress + 1, 0xFF);
    EXPECT_EQ(run_code(game::func_1509F850, 10, 2, {}), 1);
    EXPECT_EQ(read_u8(progress + 1), 0xFB);
    // The script number fills the low bits of this halfword and the flags the high ones: 10 with
    // 0x8000 is 0x800A.
    EXPECT_EQ(read_u16(header), 0x800A);
    EXPECT_EQ(read_u32(sl::task_pass_request), 1u);
    EXPECT_EQ(read_u8(sl::autosave_pending), 1);

    // Command 1 once skipped, then marking the task; not the running script,
    // so no abort.
    write_u16(header, 10);
    // The skip works once. The first command 1 uses it up, changes neither progress nor header and
    // answers 0; the next one marks the task.
    write_u8(cc::task_done_skip, 1);
    EXPECT_EQ(run_code(game::func_1509F850, 10, 1, {}), 0);
    EXPECT_EQ(read_u8(cc::task_done_skip), 0);
    EXPECT_EQ(read_u8(progress + 1), 0xFB);
    EXPECT_EQ(read_u16(header), 10);
    EXPECT_EQ(run_code(game::func_1509F850, 10, 1, {}), 1);
    EXPECT_EQ(read_u8(progress + 1), 0xFF);
    EXPECT_EQ(read_u16(header), 0x800A);
    EXPECT_TRUE(called().empty());

    // Commands on a script that is not loaded: progress only.
    write_u8(progress + 1, 0);
    // Script 11 is not loaded, yet its task bit, bit 3 of byte 1, is still set. The answer is 0
    // because there is no header to flag.
    EXPECT_EQ(run_code(game::func_1509F850, 11, 1, {}), 0);
    EXPECT_EQ(read_u8(progress + 1), 0x08);
    for (uint32_t sub : {3u, 4u, 5u}) EXPECT_EQ(run_code(game::func_1509F850, 11, sub, {}), 0) << sub;
    // Even the match end makes no call when its script is not loaded.
    EXPECT_EQ(run_code(game::func_1509F850, 11, 11, {}), 0);
    EXPECT_TRUE(called().empty());
    // Task numbers past the progress bits change none.
    const std::vector<uint8_t> before = [&] {
        std::vector<uint8_t> v;
        for (uint32_t i = 0; i < 32; i++) v.push_back(read_u8(progress + i));
        return v;
    }();
    run_code(game::func_1509F850, 216, 1, {});
    run_code(game::func_1509F850, 0xFFF, 2, {});
    for (uint32_t i = 0; i < 32; i++) EXPECT_EQ(read_u8(progress + i), before[i]) << i;

    write_u16(header, 10);
    // Command 4 sets 0x4000 and command 3 adds 0x8000 without dropping it, which gives 0xC00A.
    EXPECT_EQ(run_code(game::func_1509F850, 10, 4, {}), 1);
    EXPECT_EQ(read_u16(header), 0x400A);
    EXPECT_EQ(run_code(game::func_1509F850, 10, 3, {}), 1);
    EXPECT_EQ(read_u16(header), 0xC00A);
    // Command 5 clears the data block at the offset and size in the header. It answers 0, unlike
    // commands 3 and 4.
    EXPECT_EQ(run_code(game::func_1509F850, 10, 5, {}), 0);
    EXPECT_EQ(made(2), (std::vector<Call>{{game::fn::bzero.address, {header + 0x40, 8}}}));
}

TEST_F(ControlCommands, TheRunningScriptsOwnCommandsEndItsRun) {
    // With script 10 itself running, commands 1 and 3 abort the run. The task bit is set as well,
    // so aborting does not lose the progress.
    write_u32(sl::script_current_id, 10);
    EXPECT_EQ(run_code(game::func_1509F850, 10, 1, {}), 1);  // the fake abort comes back
    EXPECT_EQ(read_u8(progress + 1), 0x04);
    EXPECT_EQ(called(), (std::vector<uint32_t>{game::fn::script_native_abort.address}));
    run_code(game::func_1509F850, 10, 3, {});
    EXPECT_EQ(called(), (std::vector<uint32_t>{game::fn::script_native_abort.address}));
    // The match end: the round set-up, then the abort, whichever script runs.
    write_u32(sl::script_current_id, 99);
    write_u8(progress + 1, 0);
    // The round set-up has to be called before the abort, since the abort ends the script's run.
    // The task is marked here too.
    run_code(game::func_1509F850, 10, 11, {});
    EXPECT_EQ(called(), (std::vector<uint32_t>{game::fn::round_end.address, game::fn::script_native_abort.address}));
    EXPECT_EQ(made(1)[0].args[0], 0u);
    EXPECT_EQ(read_u8(progress + 1), 0x04);
}

TEST_F(ControlCommands, GameCommandsPassTheirWords) {
    // Each row gives a command, its words and the calls expected. Commands 7 and 8 do nothing with
    // too few words, and 7 also refuses a third. Command 8 strips the tags from its operands:
    // 0x1005 and 0x2002 become 5 and 2.
    struct Case {
        uint32_t sub;
        std::vector<int32_t> words;
        std::vector<Call> made;
    } cases[] = {
        {6, {}, {{game::fn::script_load.address, {0x1234, 0}}}},
        {7, {5, 2}, {{game::fn::func_1501C730.address, {2, 5, 2, 0, 0}}}},
        {7, {5}, {}},
        {7, {5, 2, 1}, {}},
        {8, {0x1005, 0x2002}, {{game::fn::room_warp_character.address, {0x800CC2D0, 5, 2}}}},
        {8, {5}, {}},
        {10, {3}, {{game::fn::round_end.address, {3}}}},
        {17, {}, {{game::fn::fade_start.address, {0, 0, 0, 0, 1, 0}}}},
        {20, {}, {{game::fn::frontend_script_exit.address, {}}}},
        {21, {}, {{game::fn::frontend_goto_screen10.address, {}}}},
        {22, {42}, {{game::fn::print_text_cont.address, {cc::text_format}}}},
        {0, {}, {}},
        {24, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_code(game::func_1509F850, 0x1234, c.sub, c.words), 0) << c.sub;
        std::vector<Call> got = made(6);
        // Each recorded call is cut to the number of words its row lists, so words a routine does
        // not take are not compared.
        for (size_t i = 0; i < got.size() && i < c.made.size(); i++) got[i].args.resize(c.made[i].args.size());
        EXPECT_EQ(got, c.made) << c.sub;
    }
    // The text command's number travels past the format, the one word its
    // routine declares.
    run_code(game::func_1509F850, 0x1234, 22, {42});
    EXPECT_EQ(neighbours.calls_to(game::fn::print_text_cont)[0].raw().args[1], 42u);
    // A game::fn::fade_start.address on every view up to the highest.
    write_u32(cc::last_view_index, 1);
    run_code(game::func_1509F850, 0, 18, {255, 128, 0, 30, 2});
    EXPECT_EQ(made(6), (std::vector<Call>{{game::fn::fade_start.address, {255, 128, 0, 30, 2, 0}}, {game::fn::fade_start.address, {255, 128, 0, 30, 2, 1}}}));
    // A highest view of -1 means no views. It has to be compared as a signed number, or the loop
    // would run on from view 0.
    write_u32(cc::last_view_index, static_cast<uint32_t>(-1));
    run_code(game::func_1509F850, 0, 18, {255, 128, 0, 30, 2});
    EXPECT_EQ(neighbours.count(game::fn::fade_start), 0u);
}

TEST_F(ControlCommands, GameCommandsSetState) {
    // The first word chooses set or clear, the second the bit: 70 is bit 6 of byte 8, mask 0x40.
    run_code(game::func_1509F850, 0, 9, {1, 70});
    EXPECT_EQ(read_u8(cc::game_flag_bits + 8), 0x40);
    EXPECT_EQ(read_u8(sl::progress_command_request), 1);
    run_code(game::func_1509F850, 0, 9, {1, 79});  // past the 72 bits: the next byte is the request
    EXPECT_EQ(read_u8(cc::game_flag_bits + 9), 1);
    run_code(game::func_1509F850, 0, 9, {0, 70});
    EXPECT_EQ(read_u8(cc::game_flag_bits + 8), 0);

    // The fake clock goes up by one at every reading, so equal marks prove that both were given
    // the same reading.
    uint32_t clock = 100;
    neighbours.fake(game::fn::clock_get_count_recomp, [&](uint8_t*, recomp_context* c) { c->r2 = clock++; });
    run_code(game::func_1509F850, 0, 12, {-1});
    EXPECT_EQ(read_u32(cc::script_timing_marks), 100u);
    EXPECT_EQ(read_u32(cc::script_timing_marks + 4), 100u);
    // An index of 0 renews the first mark and leaves the second at 100.
    run_code(game::func_1509F850, 0, 12, {0});
    EXPECT_EQ(read_u32(cc::script_timing_marks), 102u);
    EXPECT_EQ(read_u32(cc::script_timing_marks + 4), 100u);

    run_code(game::func_1509F850, 0, 13, {});
    EXPECT_EQ(read_u8(cc::transition_mode), 1);
    write_u32(cc::player_action_bits, 0x10);
    // The given bits are added to those already there: 0x10 with 0x3 is 0x13.
    run_code(game::func_1509F850, 0, 14, {0x3});
    EXPECT_EQ(read_u32(cc::player_action_bits), 0x13u);
    run_code(game::func_1509F850, 0, 16, {33, 1});  // bit 1 of the second word
    EXPECT_EQ(read_u32(cc::character_flag_words + 4), 2u);
    // Flag 31 is the top bit of the first word. It is set although the second operand is 0, so
    // that operand does not choose between set and clear.
    run_code(game::func_1509F850, 0, 16, {31, 0});
    EXPECT_EQ(read_u32(cc::character_flag_words), 0x80000000u);
    // Afterwards the second word reads 0; the 5 is not stored there.
    run_code(game::func_1509F850, 0, 15, {1, 5});
    EXPECT_EQ(read_u32(cc::character_flag_words + 4), 0u);
    // The room is taken as a signed byte, so 0xF0 becomes -16, written as 0xFFFFFFF0 in the word.
    run_code(game::func_1509F850, 0, 19, {0xF0, 3});
    EXPECT_EQ(read_u32(sl::pending_room), 0xFFFFFFF0u);
    EXPECT_EQ(read_u8(cc::next_entrance), 3);
    // A nonzero value is stored as 1, not as the 5 given.
    run_code(game::func_1509F850, 0, 23, {5});
    EXPECT_EQ(read_u8(sl::autosave_blocked), 1);
    run_code(game::func_1509F850, 0, 23, {0});
    EXPECT_EQ(read_u8(sl::autosave_blocked), 0);
}

TEST_F(ControlCommands, QueriesAnswerTheGamesState) {
    write_u8(progress + 1, 0x04);
    write_u32(sl::current_room, 7);
    write_u32(cc::previous_room, 6);
    write_u8(cc::next_room, 0xFE);
    write_u8(cc::next_entrance, 0xFE);
    write_u8(cc::participant_count, 4);
    write_u8(cc::human_player_count, 2);
    // For query 29 player 2 is left out by this setup byte of 10 and player 0 by its bit in
    // players_out. Of four participants, players 1 and 3 remain, which is the mask 0b1010.
    for (uint32_t i = 0; i < 4; i++) write_u8(cc::player_setup_bytes + i, i == 2 ? 10 : 0);
    write_u16(cc::players_out, 0x0001);
    write_u8(cc::frontend_setup_byte, 0xFF);
    write_u16(game::match_commands::game_option_bits, 0x00F0);
    // Pad 3's entries: pressed buttons are 2 bytes apart, so +6, and pad records 6 bytes apart, so
    // +18. The value 0x8000 must come back positive.
    write_u16(cc::pad_pressed + 6, 0x8000);
    write_u16(cc::pad_records + 18, 0x4000);
    write_u8(cc::frontend_screen, 2);
    write_u32(cc::player_action_bits, 0x0C);
    write_u8(cc::frontend_return_flag, 9);
    // Query 26 answers the masked bit, 4 for task 10, rather than 1. The byte 0xFE reads as -2
    // from query 32 but as 254 from query 33. Pads 4 and -1 are out of range and give 0.
    struct Case {
        uint32_t code, sub;
        std::vector<int32_t> words;
        int32_t result;
    } cases[] = {
        {10, 26, {}, 4}, {11, 26, {}, 0}, {216, 26, {}, 0},
        {10, 27, {}, 12}, {11, 27, {}, 0},
        {0, 28, {}, 7}, {0, 29, {}, 0b1010}, {0, 31, {}, 6}, {0, 32, {}, -2}, {0, 33, {}, 0xFE},
        {0, 35, {}, 2}, {0, 36, {}, -1}, {0, 37, {}, 0x10}, {0, 38, {}, 4},
        {0, 39, {3}, 0x8000}, {0, 40, {3}, 0x4000}, {0, 39, {4}, 0}, {0, 40, {-1}, 0},
        {0, 41, {}, 1}, {0, 42, {0x06}, 0x04}, {0, 45, {}, 9},
        {10, 43, {}, 1}, {11, 43, {}, 0},
        {0, 25, {}, 0}, {0, 46, {}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(run_code(game::func_1509FE0C, c.code, c.sub, c.words), c.result) << c.sub << " " << c.code;
    // The script is still loaded, but with 0x2000 set in its header query 43 now answers 0.
    write_u16(header, 0x200A);
    EXPECT_EQ(run_code(game::func_1509FE0C, 10, 43, {}), 0);

    neighbours.fake(game::fn::mp_player_setting, 77);
    EXPECT_EQ(run_code(game::func_1509FE0C, 0, 30, {3}), 77);
    EXPECT_EQ(made(1), (std::vector<Call>{{game::fn::mp_player_setting.address, {3}}}));
    neighbours.fake(game::fn::fade_is_full, 1);
    // One word is passed on as given. With two words the query asks about 0 instead, as the last
    // check shows.
    run_code(game::func_1509FE0C, 0, 44, {2});
    EXPECT_EQ(made(1), (std::vector<Call>{{game::fn::fade_is_full.address, {2}}}));
    run_code(game::func_1509FE0C, 0, 44, {2, 5});
    EXPECT_EQ(made(1), (std::vector<Call>{{game::fn::fade_is_full.address, {0}}}));
}

// The choice adds up the weights and takes the first nonzero one whose running sum reaches r. For
// {1, 2} and 0.67, r is trunc(2.01) = 2; the sums are 1 and then 3, so index 1 is chosen.
TEST_F(ControlCommands, WeightedChoiceSkipsZeroWeightsAndReachesTheRandomValue) {
    float unit = 0.0f;
    neighbours.fake(game::fn::rand_unit, [&](uint8_t*, recomp_context* c) { c->f0.fl = unit; });
    // For {0, 3, 1} even 0.99 gives r = 3, which the first 3 already reaches, so index 1 wins.
    // With {0, 0} every weight is skipped and the last index, 1, is the answer.
    struct Case {
        std::vector<int32_t> weights;
        float unit;  // r = trunc(unit x total)
        int32_t index;
    } cases[] = {
        {{0, 3, 1}, 0.0f, 1}, {{0, 3, 1}, 0.25f, 1}, {{0, 3, 1}, 0.5f, 1}, {{0, 3, 1}, 0.99f, 1},
        {{1, 1}, 0.0f, 0}, {{1, 1}, 0.5f, 0},
        {{1, 2}, 0.0f, 0}, {{1, 2}, 0.34f, 0}, {{1, 2}, 0.67f, 1},
        {{0, 0}, 0.5f, 1},
        {{5}, 0.9f, 0},
    };
    for (const Case& c : cases) {
        unit = c.unit;
        // The command carries the number of weights first, then the weights themselves.
        std::vector<int32_t> words{static_cast<int32_t>(c.weights.size())};
        words.insert(words.end(), c.weights.begin(), c.weights.end());
        EXPECT_EQ(run_code(game::func_1509FE0C, 0, 34, words), c.index) << c.weights.size() << " " << c.unit;
    }
    // No weights, or more than the command can carry: 0, no draw.
    for (int32_t n : {0, -1, 33}) {
        EXPECT_EQ(run_code(game::func_1509FE0C, 0, 34, {n, 1, 1}), 0) << n;
        EXPECT_EQ(neighbours.count(game::fn::rand_unit), 0u) << n;
    }
}

} // namespace control_commands_test
