// The match command and query dispatchers: code + argument words in, the
// recorded calls of the routines they pass on to and the result out.
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/scripting/match_commands.h"
#include "dispatcher_fixture.h"

namespace match_commands_test {

using game::vaddr;
using test::Call;
namespace mc = game::match_commands;

constexpr vaddr cameras = 0x80310000;

TEST_F(ScriptDispatchers, MatchCommandsPassTheirWordsOn) {
    struct Case {
        uint32_t sub;
        std::vector<int32_t> words;
        gpr answer;  // of the routine called
        int32_t result;
        Call call;
    } cases[] = {
        {4, {}, 7, 7, {0x15089BC0, {0x1234, 4}}},
        {5, {}, 7, 7, {0x1508A1BC, {0x1234, 5}}},
        {6, {}, 0x8001, 0x8001, {0x1508A6FC, {0x1234, 6}}},
        {7, {}, 7, 7, {0x1508BF14, {0x1234, 7}}},
        {8, {3}, 7, 0, {0x1508C194, {3}}},
        {9, {1, 2, 1, 0}, 1, 1, {0x1508CAD8, {1, 2, 1, 0}}},
        {10, {}, 7, 7, {0x1508DA1C, {0x1234, 10}}},
        {11, {}, 7, 7, {0x1508DC24, {0x1234, 11}}},
        {12, {3, 1}, 1, 1, {0x1508DAEC, {3, 1}}},
        {13, {}, 7, 7, {0x1508B9BC, {0x1234, 13}}},
        {14, {5}, 1, 1, {0x1508D850, {5}}},
        {15, {1, 9}, 0, 0, {0x1508E89C, {1, 9}}},
        {17, {12, 4, 2}, 7, 0, {0x150870D0, {12, 4, 2}}},
        {18, {2, 5}, 7, 0, {0x15087350, {2, 5, 0x3DCCCCCD}}},
        {19, {2, 5}, 7, 0, {0x15087DCC, {2, 5}}},
        {20, {2, -5}, 7, 0, {0x15087FEC, {2, static_cast<uint32_t>(-5)}}},
        {21, {2, 5}, 7, 0, {0x15087FC4, {2, 5}}},
        {22, {2, 5}, 7, 7, {0x150880F8, {2, 5}}},
        {23, {3}, 7, 0, {0x1508B1D4, {3}}},
        {0, {}, 7, 0, {0x15181E18, {0}}},
        {3, {1}, 7, 0, {0x15093818, {1}}},
    };
    for (const Case& c : cases) {
        neighbours.fake(c.call.vram, c.answer);
        EXPECT_EQ(run(game::script_command_misc, c.sub, c.words), c.result) << c.sub;
        EXPECT_EQ(calls(c.call.args.size()), std::vector<Call>{c.call}) << c.sub;
    }
    // The aim step gets zero wobbles on the stack.
    run(game::script_command_misc, 9, {1, 2, 1, 0, 77, 77});
    EXPECT_EQ(calls(6)[0].args, (std::vector<uint32_t>{1, 2, 1, 0, 0, 0}));
    EXPECT_EQ(run(game::script_command_misc, 27, {1}), 0);
    EXPECT_EQ(run(game::script_command_misc, 0xFFFFFFFF, {1}), 0);
    EXPECT_TRUE(neighbours.calls().empty());
}

TEST_F(ScriptDispatchers, CountdownClockMarkersAndCharacters) {
    for (vaddr v : {0x1504332Cu, 0x15042D94u, 0x1508B20Cu, 0x15060F28u}) neighbours.fake(v);
    struct Shown {
        int32_t frames, seconds;
    } shown[] = {{61, 2}, {0, 0}, {60, 1}};
    for (const Shown& s : shown) {
        write_u16(mc::game_option_bits, 0x0001);
        EXPECT_EQ(run(game::script_command_misc, 1, {s.frames}), 0);
        const auto made = calls(5);
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(made[1], (Call{0x15042D94, {150, 86, 1, mc::countdown_format, static_cast<uint32_t>(s.seconds)}}));
        EXPECT_EQ(read_u16(mc::game_option_bits), 0x0081);
    }
    run(game::script_command_misc, 2, {1234});
    EXPECT_EQ(read_u32(mc::hud_clock_value), 1234u);

    // A danger sphere at a marker: only when a marker carries the id.
    neighbours.fake(0x15086D48, [](uint8_t*, recomp_context* c) { c->r2 = U32(c->r4) == 7 ? 3 : 0xFF; });
    neighbours.fake(0x15086CBC, [](uint8_t* m, recomp_context* c) {
        game::write_f32(m, U32(c->r5), 1.5f);
        game::write_f32(m, U32(c->r6), 2.0f);
        game::write_f32(m, U32(c->r7), -4.0f);
    });
    run(game::script_command_misc, 16, {8, 900});
    EXPECT_EQ(neighbours.count(0x1508B20C), 0u);
    run(game::script_command_misc, 16, {7, 900});
    const auto spheres = neighbours.calls_to(0x1508B20C);
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{spheres[0].args[0], spheres[0].args[1], spheres[0].args[2], spheres[0].args[3]}),
              (std::vector<uint32_t>{game::float_bits(1.5f), game::float_bits(2.0f), game::float_bits(-4.0f), game::float_bits(900.0f)}));

    // Removal by id: only a character that exists.
    const vaddr c = game::character_of_slot(4);
    neighbours.fake(0x15083E90, [c](uint8_t*, recomp_context* ctx) { ctx->r2 = (U32(ctx->r4) == 0x21) ? c : 0; });
    run(game::script_command_misc, 24, {0x121});
    EXPECT_EQ(calls(2).back(), (Call{0x15060F28, {c, 0}}));
    run(game::script_command_misc, 24, {0x22});
    EXPECT_EQ(neighbours.count(0x15060F28), 0u);
}

TEST_F(ScriptDispatchers, SmoothValuesMoveByCommandAndAreReadByQuery) {
    write_u32(0x800DBFF0, cameras);
    write_f32(cameras + 0x7B4, 0.5f);
    for (uint32_t n = 0; n < 6; n++) {
        write_f32(mc::smooth_value + 4 * n, 0.0f);
        write_f32(mc::smooth_velocity + 4 * n, 0.0f);
    }
    // The game's spring: velocity += ((e * gain - v) * response) * dt, value += v * dt.
    const int32_t moved = run(game::script_command_misc, 25, {2, 4 << 16, 1 << 16, 1 << 16});
    EXPECT_EQ(moved, 1 << 16);  // v = 2, value = 1
    EXPECT_EQ(run(game::func_1509E3DC, 20, {2}), 1 << 16);
    EXPECT_EQ(run(game::func_1509E3DC, 21, {2}), 1 << 16);
    EXPECT_EQ(read_f32(mc::smooth_value + 8), 1.0f);  // reading does not move it
    EXPECT_NE(run(game::script_command_misc, 26, {3, 90 << 16, 1 << 16, 1 << 16}), 0);
    for (int32_t bad : {-1, 6}) {
        EXPECT_EQ(run(game::script_command_misc, 25, {bad, 1 << 16, 1 << 16, 1 << 16}), 0);
        EXPECT_EQ(run(game::func_1509E3DC, 20, {bad}), 0);
    }
}

TEST_F(ScriptDispatchers, QueriesAnswerStateAndPassWordsOn) {
    write_u8(mc::bot_level, 0xFE);
    write_u16(mc::game_option_bits, 0x00C0);
    write_u8(mc::setup_bytes + 7, 0xFD);
    const vaddr c = game::character_of_slot(2);
    write_f32(c + 0x14, -2.5f);
    write_f32(c + 0x18, -70000.0f);
    write_f32(c + 0x1C, 10.9f);
    neighbours.fake(0x15083E90, [c](uint8_t*, recomp_context* ctx) { ctx->r2 = (U32(ctx->r4) == 5) ? c : 0; });
    struct Case {
        uint32_t sub;
        std::vector<int32_t> words;
        int32_t result;
    } cases[] = {
        {1, {0, 0, 3, 4}, 5}, {1, {10, 10, 10, 10}, 0}, {5, {}, -2}, {8, {}, 0}, {15, {}, 0x40}, {16, {7}, -3}, {16, {8}, 0},
        {18, {5}, static_cast<int32_t>(0xFFFE000A)}, {18, {6}, 0}, {19, {5}, static_cast<int16_t>(-70000 & 0xFFFF)},
        {19, {6}, 0}, {22, {}, 0},
    };
    for (const Case& k : cases) EXPECT_EQ(run(game::func_1509E3DC, k.sub, k.words), k.result) << k.sub;

    struct Forwarded {
        uint32_t sub;
        std::vector<int32_t> words;
        Call call;
    } forwarded[] = {
        {2, {}, {0x1508CA88, {0x1234, 2}}},    {3, {}, {0x1508C9CC, {0x1234, 3}}},
        {4, {1, 4}, {0x1508C5B8, {1, 4}}},     {6, {3}, {0x15089F9C, {3}}},
        {7, {9}, {0x1508E6D0, {9}}},           {9, {1}, {0x150881CC, {1}}},
        {10, {1}, {0x15088218, {1}}},          {11, {1}, {0x15088270, {1}}},
        {12, {1}, {0x150882B0, {1}}},          {13, {1, 2}, {0x150882E4, {1, 2}}},
        {14, {}, {0x150887F8, {0x1234, 14}}},  {17, {1}, {0x1508B194, {1}}},
        {0, {3, 4}, {0x150CF040, {3, 4}}},
    };
    for (const Forwarded& f : forwarded) {
        neighbours.fake(f.call.vram, [](uint8_t*, recomp_context* ctx) {
            ctx->r2 = 41;
            ctx->f0.fl = 41.9f;
        });
        EXPECT_EQ(run(game::func_1509E3DC, f.sub, f.words), 41) << f.sub;
        EXPECT_EQ(calls(f.call.args.size()), std::vector<Call>{f.call}) << f.sub;
    }
}

} // namespace match_commands_test
