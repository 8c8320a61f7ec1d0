// The match command and query dispatchers: code + argument words in, the
// recorded calls of the routines they pass on to and the result out.
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/scripting/match_commands.h"
#include "dispatcher_fixture.h"
#include "game/behaviours/block2/room_scenery.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/hud/hud_draw.h"
#include "game/hud/text_queue.h"
#include "game/menus/iris.h"
#include "game/scripting/races.h"

namespace match_commands_test {

using game::vaddr;
using test::Call;
namespace mc = game::match_commands;

// Feeds argument words to the match command and query dispatchers and checks what comes out: the
// result, the calls passed on to faked routines and the globals written. Most sub-commands are
// rows of a table, run in a loop that installs a fake for the expected routine and then compares
// the recorded call; those that compute something or depend on state have steps of their own. Each
// dispatcher run empties the call list first, so a check of the calls sees just the latest run.
constexpr vaddr cameras = 0x80310000;

TEST_F(ScriptDispatchers, MatchCommandsPassTheirWordsOn) {
    struct Case {
        uint32_t sub;
        std::vector<int32_t> words;
        // The usual 7 is an arbitrary mark: a row expecting 7 back passes the routine's result on,
        // and a row expecting 0 drops it. The row with 0x8001 shows that a result is not
        // sign-extended from 16 bits.
        gpr answer;  // of the routine called
        int32_t result;
        Call call;
    } cases[] = {
        {4, {}, 7, 7, {game::fn::func_15089BC0.address, {}}},
        {5, {}, 7, 7, {game::fn::bot_rank_targets.address, {}}},
        {6, {}, 0x8001, 0x8001, {game::fn::bot_board_update.address, {}}},
        {7, {}, 7, 7, {game::fn::bot_team_targets.address, {}}},
        {8, {3}, 7, 0, {game::fn::bot_command_nop.address, {}}},
        {9, {1, 2, 1, 0}, 1, 1, {game::fn::bot_aim_fire.address, {1, 2, 1, 0}}},
        {10, {}, 7, 0, {game::fn::pickups_reset.address, {}}},  // no result
        {11, {}, 7, 0, {game::fn::pickups_update.address, {}}},  // no result
        {12, {3, 1}, 1, 1, {game::fn::pickup_release.address, {3, 1}}},
        {13, {}, 7, 7, {game::fn::bot_choose_target.address, {}}},
        {14, {5}, 1, 1, {game::fn::bot_fire_tick.address, {5}}},
        {15, {1, 9}, 0, 0, {game::fn::bot_slot_takeover.address, {1, 9}}},
        {17, {12, 4, 2}, 7, 0, {game::fn::race_track_setup.address, {12, 4, 2}}},
        {18, {2, 5}, 7, 0, {game::fn::racer_update.address, {2, 5, 0x3DCCCCCD}}},
        {19, {2, 5}, 7, 0, {game::fn::racer_set_route.address, {2, 5}}},
        {20, {2, -5}, 7, 0, {game::fn::racer_set_lateral_target.address, {2, static_cast<uint32_t>(-5)}}},
        {21, {2, 5}, 7, 0, {game::fn::racer_set_char.address, {2, 5}}},
        {22, {2, 5}, 7, 7, {game::fn::racer_finish.address, {2, 5}}},
        {23, {3}, 7, 0, {game::fn::match_counter_clear.address, {3}}},
        {0, {}, 7, 0, {game::fn::viewport_fx_reset.address, {0}}},
        {3, {1}, 7, 0, {game::fn::hud_element_enable.address, {1}}},
    };
    for (const Case& c : cases) {
        neighbours.fake(c.call.vram, c.answer);
        EXPECT_EQ(run(game::script_command_misc, c.sub, c.words), c.result) << c.sub;
        // Reads as many words as the row lists and compares the whole list, so an additional call
        // fails the row too.
        EXPECT_EQ(calls(c.call.args.size()), std::vector<Call>{c.call}) << c.sub;
    }
    // The aim step gets zero wobbles on the stack.
    run(game::script_command_misc, 9, {1, 2, 1, 0, 77, 77});
    // The two 77s were given as extra script words and must not be forwarded; the last two
    // arguments are zeros.
    EXPECT_EQ(calls(6)[0].args, (std::vector<uint32_t>{1, 2, 1, 0, 0, 0}));
    // One past the last sub-command, 26, and below a number with all bits set, which must not pass
    // a range check as -1.
    EXPECT_EQ(run(game::script_command_misc, 27, {1}), 0);
    EXPECT_EQ(run(game::script_command_misc, 0xFFFFFFFF, {1}), 0);
    EXPECT_TRUE(neighbours.calls().empty());
}

TEST_F(ScriptDispatchers, CountdownClockMarkersAndCharacters) {
    namespace fn = game::fn;
    neighbours.fake_all(fn::text_colour, fn::print_text, fn::danger_sphere_add, fn::char_remove);
    // Frames become seconds at 60 to the second, rounded up: 61 shows 2, 60 shows 1, and 0 stays
    // 0.
    struct Shown {
        int32_t frames, seconds;
    } shown[] = {{61, 2}, {0, 0}, {60, 1}};
    for (const Shown& s : shown) {
        // Set again for every pass, so that the 0x80 added by the command is seen each time next
        // to the bit that was already there: 0x0001 becomes 0x0081.
        write_u16(mc::game_option_bits, 0x0001);
        EXPECT_EQ(run(game::script_command_misc, 1, {s.frames}), 0);
        ASSERT_EQ(neighbours.calls().size(), 2u);
        EXPECT_EQ(neighbours.count(fn::text_colour), 1u);
        const auto text = neighbours.calls_to(fn::print_text);
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(test::declared_words(text[0].raw(), 4), (std::vector<uint32_t>{150, 86, 1, mc::countdown_format}));
        EXPECT_EQ(text[0].raw().stack[0], static_cast<uint32_t>(s.seconds)) << "the format's word, past the four declared";
        EXPECT_EQ(read_u16(mc::game_option_bits), 0x0081);
    }
    run(game::script_command_misc, 2, {1234});
    EXPECT_EQ(read_u32(mc::hud_clock_value), 1234u);

    // A danger sphere at a marker: only when a marker carries the id.
    neighbours.fake(fn::room_marker_index_of_id, [](uint8_t*, recomp_context* c) { c->r2 = U32(c->r4) == 7 ? 3 : 0xFF; });
    neighbours.fake(fn::room_marker_position, [](uint8_t* m, recomp_context* c) {
        game::write_f32(m, U32(c->r5), 1.5f);
        game::write_f32(m, U32(c->r6), 2.0f);
        game::write_f32(m, U32(c->r7), -4.0f);
        c->r2 = 1;
    });
    // Id 8 yields index 0xFF, so no position may be used and no sphere added.
    run(game::script_command_misc, 16, {8, 900});
    EXPECT_EQ(neighbours.count(fn::danger_sphere_add), 0u);
    run(game::script_command_misc, 16, {7, 900});
    const auto spheres = neighbours.calls_to(fn::danger_sphere_add);
    ASSERT_EQ(spheres.size(), 1u);
    // The script's whole number 900 arrives as a float, passed here as its bits after the marker's
    // three coordinates.
    EXPECT_EQ(test::declared_words(spheres[0].raw(), 4),
              (std::vector<uint32_t>{game::float_bits(1.5f), game::float_bits(2.0f), game::float_bits(-4.0f), game::float_bits(900.0f)}));

    // Removal by id: only a character that exists.
    const vaddr c = game::character_of_slot(4);
    neighbours.fake(fn::char_lookup, [c](uint8_t*, recomp_context* ctx) { ctx->r2 = (U32(ctx->r4) == 0x21) ? c : 0; });
    // Only the low byte of the word is the id: 0x121 looks up 0x21, which exists. The lookup of
    // 0x22 below gives 0, and then nothing may be removed.
    run(game::script_command_misc, 24, {0x121});
    const auto removed = neighbours.calls_to(fn::char_remove);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].address("character"), c);
    EXPECT_EQ(removed[0].u32("mode"), 0u);
    run(game::script_command_misc, 24, {0x22});
    EXPECT_EQ(neighbours.count(fn::char_remove), 0u);
}

TEST_F(ScriptDispatchers, SmoothValuesMoveByCommandAndAreReadByQuery) {
    // This global holds a pointer, and the time step of the spring is read through it at 0x7B4;
    // without both writes the values would not move as computed below.
    write_u32(0x800DBFF0, cameras);
    write_f32(cameras + 0x7B4, 0.5f);
    // Six values and velocities start at rest, so the first step depends only on the words given.
    for (uint32_t n = 0; n < 6; n++) {
        write_f32(mc::smooth_value + 4 * n, 0.0f);
        write_f32(mc::smooth_velocity + 4 * n, 0.0f);
    }
    // The game's spring: velocity += ((e * gain - v) * response) * dt, value += v * dt.
    const int32_t moved = run(game::script_command_misc, 25, {2, 4 << 16, 1 << 16, 1 << 16});
    // The words are 16.16 fixed point: target 4, gain 1, response 1. With a time step of 0.5 the
    // velocity becomes 4 * 0.5 = 2 and the value 2 * 0.5 = 1, returned as 65536.
    EXPECT_EQ(moved, 1 << 16);  // v = 2, value = 1
    EXPECT_EQ(run(game::func_1509E3DC, 20, {2}), 1 << 16);
    EXPECT_EQ(run(game::func_1509E3DC, 21, {2}), 1 << 16);
    EXPECT_EQ(read_f32(mc::smooth_value + 8), 1.0f);  // reading does not move it
    EXPECT_NE(run(game::script_command_misc, 26, {3, 90 << 16, 1 << 16, 1 << 16}), 0);
    // The indices just outside 0 to 5 must be refused by the command and the query alike, both
    // answering 0.
    for (int32_t bad : {-1, 6}) {
        EXPECT_EQ(run(game::script_command_misc, 25, {bad, 1 << 16, 1 << 16, 1 << 16}), 0);
        EXPECT_EQ(run(game::func_1509E3DC, 20, {bad}), 0);
    }
}

TEST_F(ScriptDispatchers, QueriesAnswerStateAndPassWordsOn) {
    // Read as a signed byte, so query 5 answers -2 and not 254; the setup byte 0xFD below becomes
    // -3 in the same way.
    write_u8(mc::bot_level, 0xFE);
    // Two bits are set, and query 15 must pick out 0x40 alone.
    write_u16(mc::game_option_bits, 0x00C0);
    write_u8(mc::setup_bytes + 7, 0xFD);
    const vaddr c = game::character_of_slot(2);
    // Query 18 packs two truncated coordinates into one word: -2.5 gives 0xFFFE in the upper half
    // and 10.9 gives 0x000A in the lower. Query 19 cuts the height to a signed halfword, so -70000
    // becomes -4464.
    write_f32(c + 0x14, -2.5f);
    write_f32(c + 0x18, -70000.0f);
    write_f32(c + 0x1C, 10.9f);
    // Only id 5 finds a character. The rows with id 6 take the path without one, where the answer
    // is 0.
    neighbours.fake(game::fn::char_lookup, [c](uint8_t*, recomp_context* ctx) { ctx->r2 = (U32(ctx->r4) == 5) ? c : 0; });
    struct Case {
        uint32_t sub;
        std::vector<int32_t> words;
        int32_t result;
    } cases[] = {
        {1, {0, 0, 3, 4}, 5}, {1, {10, 10, 10, 10}, 0},
        // w1 with w3 and w2 with w4 (the other pairing gives 12); truncated (rounding gives 6).
        {1, {2, 3, 14, 8}, 13}, {1, {0, 0, 3, 5}, 5},
        // The differences wrap as the squares and the sum do: 0x80000000 squared is 0.
        {1, {0x7FFFFFFF, 0, -1, 0}, 0}, {5, {}, -2}, {8, {}, 0}, {15, {}, 0x40}, {16, {7}, -3}, {16, {8}, 0},
        {18, {5}, static_cast<int32_t>(0xFFFE000A)}, {18, {6}, 0}, {19, {5}, static_cast<int16_t>(-70000 & 0xFFFF)},
        {19, {6}, 0}, {22, {}, 0},
    };
    for (const Case& k : cases) EXPECT_EQ(run(game::func_1509E3DC, k.sub, k.words), k.result) << k.sub;

    struct Forwarded {
        uint32_t sub;
        std::vector<int32_t> words;
        Call call;
    } forwarded[] = {
        {2, {}, {game::fn::human_next_slot.address, {}}},    {3, {}, {game::fn::bot_next_slot.address, {}}},
        {4, {1, 4}, {game::fn::bot_sight_update.address, {1, 4}}},     {6, {3}, {game::fn::bot_pick_preferred_target.address, {3}}},
        {7, {9}, {game::fn::func_1508E6D0.address, {9}}},           {9, {1}, {game::fn::racer_get_lateral.address, {1}}},
        {10, {1}, {game::fn::racer_get_progress.address, {1}}},          {11, {1}, {game::fn::racer_get_speed.address, {1}}},
        {12, {1}, {game::fn::racer_get_lap.address, {1}}},          {13, {1, 2}, {game::fn::racer_gap_to_place.address, {1, 2}}},
        {14, {}, {game::fn::race_flyby_done.address, {}}},  {17, {1}, {game::fn::match_counter_get.address, {1}}},
        {0, {3, 4}, {game::fn::wheel_angle_of_point.address, {3, 4}}},
    };
    for (const Forwarded& f : forwarded) {
        // One fake serves callees that return an integer and those that return a float, by filling
        // both result registers. 41.9 has to be truncated to 41, so either kind gives the same
        // answer.
        neighbours.fake(f.call.vram, [](uint8_t*, recomp_context* ctx) {
            ctx->r2 = 41;
            ctx->f0.fl = 41.9f;
        });
        EXPECT_EQ(run(game::func_1509E3DC, f.sub, f.words), 41) << f.sub;
        EXPECT_EQ(calls(f.call.args.size()), std::vector<Call>{f.call}) << f.sub;
    }
}

} // namespace match_commands_test
