// The hooks as the camera runs them: the camera's frame step on a planted
// camera whose level header names the hook in the level's camera routine
// table, with nothing faked between the step, the hook, the script command
// calls and the camera's mode slots; only the dispatchers answer as
// scripted. One row per hook family.
#include <cstring>
#include <functional>

#include "camera_view_hook_fixture.h"
#include "game/behaviours/block3/camera_hooks.h"
#include "game/behaviours/block4/camera_externals.h"
#include "game/characters/player_stats.h"

namespace camera_hooks_frame_test {

using game::vaddr;
using namespace test;

TEST_F(CameraHooks, TheFrameStepRunsTheHookTheLevelHeaderNames) {
    const vaddr c = camera(0), ch = character(0);
    // The step is run through the game's own addresses, so this one has to lead to the real
    // function before any row runs.
    enter(game::fn::func_150859AC.address, game::func_150859AC);
    const struct {
        const char* family;
        vaddr hook;
        uint32_t room;
        std::function<void()> plant;
        std::function<void()> check;
    } rows[] = {
        {"state-9 view and room flags", 0x150E0D90, 30,
         [&] { store(rdram, state(0), ps::action_kind, 9); },
         [&] {
             EXPECT_EQ(get(c, cam::save_slot_used[0]), 1);
             EXPECT_EQ(last_told(0x4044), (std::vector<uint32_t>{1}));
             EXPECT_TRUE(asked(0x4042));
         }},
        {"fades", 0x150E1860, 3,
         [&] {
             // Question words 0x4070 to 0x4073 pair with output words 0x4080 to 0x4083, four bytes
             // per table entry.
             for (uint32_t i = 0; i < 4; i++) {
                 write_u32(game::block3_camera_data::fade_questions + 4 * i, 0x4070 + i);
                 write_u32(game::block3_camera_data::fade_outputs + 4 * i, 0x4080 + i);
             }
             // Answering the third question, index 2, makes the third fade the one that must move,
             // hence the check at fade_targets + 8.
             answer_question(0x4072, 0x9000, 1);
         },
         [&] {
             EXPECT_EQ(read_f32(game::block3_camera_data::fade_targets + 8), 192.0f);
             // An output is sent for a fade whether or not its question held, so the three
             // unanswered ones count too.
             for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(calls_of(0x4080 + i, 'B').size(), 1u) << i;
             EXPECT_TRUE(asked(0x403D));
         }},
        {"owner view", 0x150EB1C0, 3,
         [&] {
             answer(0x2000, {0xBC}, 1);
             answer(0x2000, {0xBB}, 1);
             // Owner bytes count from one: 2 means character(1), which the check expects the
             // camera to follow.
             store(rdram, ch, chr::owner, 2);
         },
         [&] {
             EXPECT_EQ(get(c, cam::save_slot_used[3]), 1);
             EXPECT_EQ(get(c, cam::followed), character(1));
             EXPECT_EQ(read_u32(game::block3_camera_data::owner_view_on), 1u);
         }},
        {"flight view", 0x150F26A0, 3,
         [&] { store(rdram, ch, chr::bounce_flag, 1); },
         [&] {
             EXPECT_EQ(get(c, cam::save_slot_used[3]), 1);
             EXPECT_EQ(get(c, cam::saved_mode_flags[3]), 1u);
             EXPECT_EQ(last_told(0x4016), (std::vector<uint32_t>{1}));
         }},
        {"rail", 0x150F6B00, 3,
         [&] { answer_question(0x4003, 0x2000, 1); },
         [&] {
             EXPECT_EQ(calls_of(0x4003, 'B').size(), 1u);
             EXPECT_TRUE(asked(0x2000));
         }},
        {"script flag", 0x150F9A20, 3,
         [&] { answer_question(0x4025, 0x2000, 1); },
         [&] { EXPECT_EQ(calls_of(0x4025).size(), 1u); }},
        {"room flags", 0x15103430, 52,
         [&] { answer_question(0x406D, 0x9000, 1); },
         [&] { EXPECT_EQ(calls_of(0x406D).size(), 1u); }},
        {"player state 9", 0x15107FE0, 3,
         [&] {
             // The stats record is looked up by the character's player byte, so the byte and the
             // record planted next must both use 1.
             store(rdram, ch, chr::player, 1);
             store(rdram, game::player_stats_of(1), game::player_stats::setup_code, 9);
         },
         [&] {
             EXPECT_EQ(get(c, cam::save_slot_used[3]), 1);
             EXPECT_EQ(get(c, cam::condition_flags) & 0x800u, 0x800u);
             EXPECT_TRUE(asked(0x401A));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.family);
        // A fresh camera and player for each row.
        std::memset(rdram + (c - 0x80000000u), 0, cam::size);
        // Both characters are cleared because the owner view row turns the camera to the second
        // one.
        for (uint32_t i = 0; i < 2; i++) std::memset(rdram + (character(i) - 0x80000000u), 0, chr::size);
        std::memset(rdram + (state(0) - 0x80000000u), 0, 0x200);
        // Answers and recorded calls of the previous row would otherwise satisfy or spoil this
        // row's checks.
        forget_script();
        set_views(1);
        // The room number is written before the step since some hooks depend on it: the rows use
        // 30, 3 and 52.
        write_u32(0x800BE9F0, row.room);
        plant_level_hook(row.hook);
        // Planting comes after the clearing above, which would wipe the row's own bytes, and
        // before the step that reads them.
        row.plant();
        run(game::camera_frame_step, c);
        row.check();
    }
}

} // namespace camera_hooks_frame_test
