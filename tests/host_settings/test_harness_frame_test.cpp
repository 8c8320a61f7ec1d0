// The test harness's per-game-frame actions and its camera hook.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "game/host_hooks.h"
#include "game/modes/scene_player.h"
#include "harness_fixture.h"
#include "osemu/lockstep.h"
#include "osemu/vi.h"
#include "recomp/run_state.h"
#include "support/neighbours.h"

namespace {

using TestHarness = test::HarnessFixture;

// Addresses in the game's memory. The tests write the player's state there directly and read back
// what the harness changed.
constexpr uint32_t player_x = 0x800CC2E4, player_y = 0x800CC2E8, player_z = 0x800CC2EC;
constexpr uint32_t player_speeds[] = {0x800CC2F0, 0x800CC30C, 0x800CC314, 0x800CC4C4};
constexpr uint32_t heading = 0x800CC346;
constexpr uint32_t animation = 0x800CC356;
constexpr uint32_t camera = 0x80300000;

TEST_F(TestHarness, PlacementsDueInOneFrameAllApplyInListOrder) {
    // Three entries are well formed; the last has too few fields and is dropped with a message,
    // without losing the others. The facing is kept in 16 bits and printed in hex: 16 shows as
    // 0010, and 65537, which is 0x10001, as 0001.
    EXPECT_EQ(set_up({{"FENNIK_TEST_PLACE", "1:1:2:3:16;1:-4.5:5:6:65537;3:0:0:0:0;1:2:3"}}),
              "[testing] FENNIK_TEST_PLACE: ignoring \"1:2:3\" (expected seconds:x:y:z:facing)\n");
    write_u32(0x800BE9F0, 0x1D);
    // The speeds start away from zero so that the check below can see the placement clear them.
    for (uint32_t speed : player_speeds) write_f32(speed, 7.0f);
    run_until(0.5);
    EXPECT_EQ(frame(), "");
    run_until(1.0);
    EXPECT_EQ(frame(), "[testing] placed at 1.0 2.0 3.0 facing 0010 (room 1D)\n"
                       "[testing] placed at -4.5 5.0 6.0 facing 0001 (room 1D)\n");
    EXPECT_EQ(read_f32(player_x), -4.5f);
    EXPECT_EQ(read_f32(player_y), 5.0f);
    EXPECT_EQ(read_f32(player_z), 6.0f);
    EXPECT_EQ(read_u16(heading), 1);
    for (uint32_t speed : player_speeds) EXPECT_EQ(read_f32(speed), 0.0f);
    // The clock has not moved, yet nothing is printed: a placement is used up once applied, and
    // the one for second 3 is not yet due.
    EXPECT_EQ(frame(), "");
}

// Rooms are read as hex, so 25 means 0x25. At second 1 two warps are due, and they run in list
// order, not by time: the entry for 1 goes first although the one for 0.5 was due earlier. The
// entry for second 9 stays waiting.
TEST_F(TestHarness, DueWarpsEnterTheirRoomsOneAFrameOnAScratchFrame) {
    test::Neighbours game;
    // Holds the stack pointer the called function saw. The hook's own is 0x807FFF00; the scratch
    // frame takes it to 0x807FFEC0, and the call's frame lies below that.
    uint32_t entry_sp = 0;
    game.fake(game::fn::scene_start, [&](uint8_t*, recomp_context* c) {
        entry_sp = static_cast<uint32_t>(c->r29);
        c->r4 = c->r16 = 0xBAD;
    });
    set_up({{"FENNIK_TEST_WARP", "1:25:2;0.5:1d:0;9:2:1"}});
    ctx.r16 = 0x1234;
    // This word lies 16 bytes above the hook's stack pointer, where a fifth argument would be
    // stored if the call were made without a frame of its own.
    write_u32(0x807FFF10, 0x5555);
    run_until(1.0);
    EXPECT_EQ(frame(), "[testing] warp to room 25 entrance 2\n");
    EXPECT_EQ(frame(), "[testing] warp to room 1D entrance 0\n");
    EXPECT_EQ(frame(), "");
    const auto calls = game.calls_to(game::fn::scene_start);
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& [call, room, entrance] : {std::tuple{calls[0], 0x25u, 2u}, {calls[1], 0x1Du, 0u}}) {
        EXPECT_EQ(call.u32("room"), room);
        EXPECT_EQ(call.u32("scene"), entrance);
        EXPECT_EQ(call.u32("slot"), 0u);
        EXPECT_EQ(call.u32("hook"), 0u);
        EXPECT_EQ(call.u32("argument"), 0u);
    }
    // The scratch frame, and below it the frame of the call's five words.
    EXPECT_EQ(entry_sp, 0x807FFF00u - 0x40 - game::call_frame_bytes(5));
    // The hook's registers and the caller's frame are as they were.
    EXPECT_EQ(ctx.r16, 0x1234u);
    EXPECT_EQ(static_cast<uint32_t>(ctx.r29), 0x807FFF00u);
    EXPECT_EQ(read_u32(0x807FFF10), 0x5555u);
}

TEST_F(TestHarness, TheSinkLowersThePlayerOnlyDuringItsAnimationsFromItsTime) {
    struct Case {
        const char* value;
        uint16_t anim;
        float y_after_two_frames;
    };
    // With 2.5 a frame, two frames take 10.0 through 7.5 to 5.0. Animation 65 lies between two
    // that sink and must not, so the check cannot be a range. The last two rows keep 10.0 for
    // another reason: a negative time, and a time not yet reached.
    for (const Case& c : {Case{"1:2.5", 64, 5.0f}, {"1:2.5", 66, 5.0f}, {"1:2.5", 234, 5.0f}, {"1:2.5", 65, 10.0f},
                          {"-1:5", 64, 10.0f}, {"3:2.5", 64, 10.0f}}) {
        SCOPED_TRACE(testing::Message() << c.value << " anim " << c.anim);
        start_again();
        set_up({{"FENNIK_TEST_SINK", c.value}});
        write_f32(player_y, 10.0f);
        write_u16(animation, c.anim);
        run_until(1.0);
        frame();
        frame();
        EXPECT_EQ(read_f32(player_y), c.y_after_two_frames);
    }
}

TEST_F(TestHarness, TheTrackPrintsThePlayerEveryHalfSecondAndTheCameraWhenThereIsOne) {
    set_up({{"FENNIK_TEST_TRACK", ""}});
    write_f32(player_x, 1.25f);
    write_f32(player_y, -2.0f);
    write_f32(player_z, 300.0f);
    write_u16(animation, 0x40);
    write_u32(0x800CC35C, 0x80123456);
    // 1.25 lies exactly between two printed values and comes out as 1.2. No camera pointer has
    // been written yet, so the line ends after the surface.
    EXPECT_EQ(frame(), "[track] 0.00s at 1.2 -2.0 300.0 anim 0040 surface 80123456\n");
    run_until(0.25);
    EXPECT_EQ(frame(), "");
    run_until(0.5);
    // Once this pointer is set, the line gains the eye, read from offset 760, the look point from
    // 700 and the mode from 0x2C. Different values in each field show up a mixed-up offset.
    write_u32(0x800DBFF0, camera);
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(camera + 760 + 4 * i, 10.0f + i);
        write_f32(camera + 700 + 4 * i, 20.0f + i);
    }
    write_u32(camera + 0x2C, 3);
    EXPECT_EQ(frame(), "[track] 0.50s at 1.2 -2.0 300.0 anim 0040 surface 80123456"
                       " eye 10.0 11.0 12.0 look 20.0 21.0 22.0 mode 3\n");

    start_again();
    set_up({{"FENNIK_TEST_TRACK", ""}, {"FENNIK_TEST_TRACK_FAST", ""}});
    EXPECT_NE(frame(), "");
    // The fast track still leaves frames out: none at 0.016 after the line at 0, one again by
    // 0.03.
    run_until(0.016);
    EXPECT_EQ(frame(), "");
    run_until(0.03);
    EXPECT_NE(frame(), "");
}

TEST_F(TestHarness, CameraFlagsAreOredInAtEveryCallFromTheirTime) {
    fennik::install_diagnostic_hooks();
    // The flags are read as hex: from second 2, 0x3 with 0x100 ored in gives 0x103, and the bits
    // already set stay.
    set_up({{"FENNIK_TEST_CAMERA_FLAGS", "2:100"}});
    ctx.r4 = game::reg_of(camera);
    write_u32(camera + 0x5F0, 0x3);
    run_until(1.5);
    game::hooks::camera_flags_test(rdram, &ctx);
    EXPECT_EQ(read_u32(camera + 0x5F0), 0x3u);
    run_until(2.0);
    game::hooks::camera_flags_test(rdram, &ctx);
    EXPECT_EQ(read_u32(camera + 0x5F0), 0x103u);
    // Clearing the word shows that the flag is put in again at the next call, not just once when
    // its time comes.
    write_u32(camera + 0x5F0, 0);
    game::hooks::camera_flags_test(rdram, &ctx);
    EXPECT_EQ(read_u32(camera + 0x5F0), 0x100u);
    // The hooks are globals and outlive this test, so they are taken out before another one runs.
    game::hooks::continue_probe.install(nullptr);
    game::hooks::goto_probe.install(nullptr);
    game::hooks::camera_flags_test.install(nullptr);
}

} // namespace

// One line for each frame the game hands to the renderer (its parity flips),
// none for the first parity seen, for a frame without a flip or for one
// handed on once the run was asked to end; the picture hash follows the
// shown buffer's pixels, the memory hash any byte.
TEST_F(TestHarness, FrameHashesGetALineForEveryFrameTheGameHandsOn) {
    const auto path = folder / "frames.txt";
    set_up({{"FENNIK_FRAME_HASHES", path.string()}});
    constexpr uint32_t parity = 0x800BE9C0, ticks_total = 0x800BE9AC;
    write_u32(0x800BE620, 4);
    write_u32(0x800BE624, 2);
    write_u32(0x800BE9F0, 0x25);
    // The framebuffer address is moved into the 0x80000000 range that the memory helpers here use.
    const uint32_t shown = osemu::vi_get_current_framebuffer() | 0x80000000u;
    const auto flip = [&](uint8_t p, uint32_t ticks) {
        write_u8(parity, p);
        write_u32(ticks_total, ticks);
        EXPECT_EQ(frame(), "");
    };
    // The first parity seen is only the one to compare with. The flips at ticks 2, 4 and 6 then
    // give the three lines, and the frame between them without a flip gives none.
    flip(0, 0);
    flip(1, 2);
    frame();
    // A byte outside the shown picture: the second line must differ from the first in its memory
    // hash alone.
    write_u8(0x80400000, 1);
    flip(0, 4);
    // Changes one 16-bit pixel of the shown buffer, so in the third line both hashes move.
    write_u16(shown + 6, 0xF801);
    flip(1, 6);
    recomp::exit_flag().store(true);
    flip(0, 8);
    // The flag is shared by the whole process and must not stay set for later tests.
    recomp::exit_flag().store(false);
    std::FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    struct Line {
        unsigned number, ticks, room;
        unsigned long long picture, ram;
    };
    std::vector<Line> lines;
    // Reading stops at the first line that does not yield all five fields, so a malformed line
    // shows up as a wrong count below.
    for (Line l{}; std::fscanf(file, "frame %u ticks %u room %X picture %llX ram %llX\n", &l.number, &l.ticks, &l.room,
                               &l.picture, &l.ram) == 5;) {
        lines.push_back(l);
    }
    std::fclose(file);
    ASSERT_EQ(lines.size(), 3u);
    for (unsigned i = 0; i < 3; i++) {
        EXPECT_EQ(lines[i].number, i + 1);
        EXPECT_EQ(lines[i].ticks, 2 * (i + 1));
        EXPECT_EQ(lines[i].room, 0x25u);
    }
    EXPECT_NE(lines[0].picture, 0u);
    EXPECT_EQ(lines[1].picture, lines[0].picture);
    EXPECT_NE(lines[2].picture, lines[1].picture);
    EXPECT_NE(lines[1].ram, lines[0].ram);
    EXPECT_NE(lines[2].ram, lines[1].ram);
}

// Lockstep sets the pace itself: a faster speed is refused with its line,
// and the harness's reset gives the host clock back.
TEST_F(TestHarness, LockstepTakesNoSpeedAndEndsWithTheHarness) {
    // The 4x message still comes before the refusal, so the output alone does not settle the
    // speed; the two checks for 1 below do.
    EXPECT_EQ(set_up({{"FENNIK_LOCKSTEP", "1"}, {"FENNIK_SPEED", "4"}}),
              "[testing] running 4x faster, sound muted\n[testing] FENNIK_SPEED: ignored in lockstep\n"
              "[testing] lockstep: retraces follow the console's work\n");
    EXPECT_TRUE(osemu::lockstep());
    EXPECT_EQ(fennik::test_run_speed(), 1u);
    EXPECT_EQ(osemu::get_time_speed(), 1u);
    EXPECT_EQ(osemu::game_clock_now(), 0);
    start_again();
    EXPECT_FALSE(osemu::lockstep());
    // The reset left the host clock in place, so the fixture's own clock is set again.
    osemu::set_host_clock(&clock);
}
