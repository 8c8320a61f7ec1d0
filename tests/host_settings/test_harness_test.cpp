// The test harness's set-up and per-retrace tick.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "harness_fixture.h"
#include "prism/host_values.h"

namespace {

namespace fs = std::filesystem;
using TestHarness = test::HarnessFixture;

constexpr uint32_t room_word = 0x800BE9F0;
constexpr uint32_t room_timer = 0x800E0A90;

TEST_F(TestHarness, SpeedRunsTheClockFasterUntilItsEnd) {
    struct Case {
        const char* value;
        const char* line;
        uint32_t speed;
    };
    // A number below 1 is raised to 1 and still announced as a run speed; text that is no number
    // gets a complaint instead and leaves the speed at 1.
    const Case cases[] = {
        {"1", "[testing] running 1x faster, sound muted\n", 1},
        {"-3", "[testing] running 1x faster, sound muted\n", 1},
        {"4", "[testing] running 4x faster, sound muted\n", 4},
        {"fast", "[testing] FENNIK_SPEED: ignoring \"fast\" (expected a whole number)\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        start_again();
        EXPECT_EQ(set_up({{"FENNIK_SPEED", c.value}}), c.line);
        EXPECT_EQ(osemu::get_time_speed(), c.speed);
        EXPECT_EQ(fennik::test_run_speed(), c.speed);
    }

    start_again();
    set_up({{"FENNIK_SPEED", "4"}, {"FENNIK_SPEED_UNTIL", "2"}});
    // Two seconds are 120 retraces, so 119 change nothing and the next one ends the fast run. The
    // null memory shows that this count doesn't need the game to have started.
    EXPECT_EQ(ticks(119, nullptr), "");
    EXPECT_EQ(osemu::get_time_speed(), 4u);
    EXPECT_EQ(ticks(1, nullptr), "[testing] real speed from 2.0 s\n");
    EXPECT_EQ(osemu::get_time_speed(), 1u);
    EXPECT_EQ(fennik::test_run_speed(), 1u);
    // The return to real speed is announced once; a further two seconds print nothing.
    EXPECT_EQ(ticks(120), "");
}

// The lines the harness prints over the first `count` retraces for
// FENNIK_SNAP_AT=1.5,3;10x20.
std::string expected_snapshot_lines(int count) {
    std::string lines;
    for (int retrace = 1; retrace <= count; retrace++) {
        // When a second and a snapshot fall on the same retrace, the time line comes first:
        // retrace 180 gives "[time] 3" and then "[snap] 3".
        if (retrace % 60 == 0) lines += "[time] " + std::to_string(retrace / 60) + "\n";
        // Retraces are seconds times 60, so 1.5 becomes 90. Within the 1300 retraces the tests
        // run, "10x20" accounts for the snapshots at 10 and 20 seconds.
        for (const auto& [at, label] : {std::pair{90, "1.5"}, {180, "3"}, {600, "10"}, {1200, "20"}}) {
            if (retrace == at) lines += std::string("[snap] ") + label + "\n";
        }
    }
    return lines;
}

TEST_F(TestHarness, SnapshotsFireAtTheirRetracesAndFindTheirPicturesByLabel) {
    // A picture's name is "t", the label as written in the variable, and ".png". They are all
    // planted before the first tick, so the look at each snapshot succeeds at once and the fake
    // clock stays at 0.
    for (const char* name : {"t1.5.png", "t3.png", "t10.png", "t20.png"}) test::write_text(folder / name, "");
    clock.run_free();
    set_up({{"FENNIK_SNAP_AT", "1.5,3;10x20"}, {"FENNIK_SNAP_DIR", folder.path().string()}});

    EXPECT_EQ(ticks(1300), expected_snapshot_lines(1300));
    // Every picture was there: no retrace was held.
    EXPECT_EQ(clock.elapsed(), 0);
    // FENNIK_RDRAM_DUMP isn't set here, so a snapshot with a folder leaves no memory dump.
    EXPECT_FALSE(fs::exists(folder / "t1.5.rdram"));
}

TEST_F(TestHarness, WithoutASnapshotFolderTheLinesComeAndNothingWaits) {
    clock.run_free();
    // The dump is asked for but there is no folder to put it in or to look for pictures in, so
    // each snapshot is just its line.
    set_up({{"FENNIK_SNAP_AT", "1.5,3;10x20"}, {"FENNIK_RDRAM_DUMP", "1"}});
    // Retraces before the game has memory count as well.
    std::string lines = ticks(700, nullptr);
    // 700 and 600 retraces must give the same lines as 1300 in one go. The snapshot at retrace 600
    // falls in the part without memory, and the one at 1200 in the part with it.
    lines += ticks(600);
    EXPECT_EQ(lines, expected_snapshot_lines(1300));
    EXPECT_EQ(clock.elapsed(), 0);
}

TEST_F(TestHarness, ARoomSnapshotCountsTheGameTimerOnlyInItsRoom) {
    // With a snapshot room set, the times are values of the game's timer and not seconds: 300
    // fires when the timer reads 300, while the time line still divides by 60 and says 5.
    set_up({{"FENNIK_SNAP_ROOM", "1d"}, {"FENNIK_SNAP_AT", "300"}});
    EXPECT_EQ(ticks(5, nullptr), "");
    write_u32(room_word, 0x25);
    // The timer already has the wanted value, but in room 25, so a tick that ignored the room
    // would fire here.
    write_u32(room_timer, 300);
    EXPECT_EQ(ticks(5), "");
    write_u32(room_word, 0x1D);
    write_u32(room_timer, 299);
    EXPECT_EQ(ticks(1), "");
    write_u32(room_timer, 300);
    EXPECT_EQ(ticks(1), "[time] 5\n[snap] 300\n");
    write_u32(room_timer, 360);
    EXPECT_EQ(ticks(1), "[time] 6\n");
}

// "T@ROOM" counts T seconds of the game's ticks from the retrace that first
// saw the game in that room, whatever the retraces did meanwhile; entries
// keep their order, and a room left and entered again counts afresh.
TEST_F(TestHarness, ARoomEntryCountsGameTicksFromTheRoomsEntry) {
    constexpr uint32_t ticks_total = 0x800BE9AC;
    clock.run_free();
    // The label keeps its spelling in the file name and in the printed line, while the room in it
    // is read as hexadecimal without regard to case: both "1d" and "1D" mean room 1D.
    for (const char* name : {"t1.png", "t0.5@1d.png", "t2@1D.png", "t1@2.png"}) test::write_text(folder / name, "");
    set_up({{"FENNIK_SNAP_AT", "1,0.5@1d,2@1D,1@2"}, {"FENNIK_SNAP_DIR", folder.path().string()}});
    write_u32(room_word, 0x25);
    write_u32(ticks_total, 1000);
    // An entry without a room counts retraces as usual, whatever room the game is in.
    EXPECT_EQ(ticks(60), "[time] 1\n[snap] 1\n");
    // Entered at 1010 ticks: half a second of game time is 30 ticks on,
    // however many retraces pass while the game stands still.
    write_u32(room_word, 0x1D);
    write_u32(ticks_total, 1010);
    // The first of these ticks sees room 1D and takes 1010 as the entry. The other 99 move the
    // retrace count past 120, hence the time line, but the game's counter stands still, so neither
    // room entry is due.
    EXPECT_EQ(ticks(100), "[time] 2\n");
    // 1039 is 29 ticks after the entry at 1010, one short of the 30 that half a second needs.
    write_u32(ticks_total, 1039);
    EXPECT_EQ(ticks(1), "");
    write_u32(ticks_total, 1040);
    EXPECT_EQ(ticks(1), "[snap] 0.5@1d\n");
    // Two seconds are 120 ticks, and 1010 + 120 = 1130.
    write_u32(ticks_total, 1130);
    EXPECT_EQ(ticks(1), "[snap] 2@1D\n");
    // Room 2: counted from its own entry, not from the game's start.
    write_u32(room_word, 2);
    write_u32(ticks_total, 5000);
    // This tick records the entry to room 2 at 5000, so the entry for one second is due at 5060.
    // The jump from 1130 counts for nothing. Only 165 retraces have passed by the end of the test,
    // which is why no third time line appears.
    EXPECT_EQ(ticks(1), "");
    write_u32(ticks_total, 5060);
    EXPECT_EQ(ticks(1), "[snap] 1@2\n");
    EXPECT_EQ(clock.elapsed(), 0);
}

TEST_F(TestHarness, APictureWrittenDuringTheWaitEndsItAtTheNextLook) {
    set_up({{"FENNIK_SNAP_AT", "1.5"}, {"FENNIK_SNAP_DIR", folder.path().string()}});
    // One retrace short of the snapshot at 90. The next tick blocks while it waits for the
    // picture, so it runs on a thread of its own.
    ticks(89);
    std::thread retrace([&] { fennik::test_harness_tick(rdram); });
    // The picture may be written only once the tick is known to be asleep; written earlier, it
    // could be found at the first look and no sleep would come.
    EXPECT_EQ(clock.next_sleep(), std::chrono::milliseconds(20));
    test::write_text(folder / "t1.5.png", "picture");
    clock.wake_after(std::chrono::milliseconds(20));
    retrace.join();
    // Exactly one 20 ms sleep: the look after it finds the picture.
    EXPECT_EQ(clock.elapsed(), std::chrono::nanoseconds(std::chrono::milliseconds(20)).count());
}

// Long enough for a capture tool on a loaded machine, which waits for the
// renderer to show the frame first.
TEST_F(TestHarness, APictureNeverWrittenHoldsTheRetraceSixtySecondsAndTheRunGoesOn) {
    clock.run_free();
    set_up({{"FENNIK_SNAP_AT", "1,2"}, {"FENNIK_SNAP_DIR", folder.path().string()}});
    // Only the second snapshot's picture exists, so the first one waits out its whole limit.
    test::write_text(folder / "t2.png", "");
    EXPECT_EQ(ticks(60), "[time] 1\n[snap] 1\n");
    EXPECT_GE(clock.elapsed(), std::chrono::nanoseconds(std::chrono::seconds(60)).count());
    // The wait goes in steps of 20 ms, so it must end before one more step would have passed
    // beyond the 60 seconds.
    EXPECT_LT(clock.elapsed(), std::chrono::nanoseconds(std::chrono::milliseconds(60020)).count());
    const int64_t held = clock.elapsed();
    EXPECT_EQ(ticks(60), "[time] 2\n[snap] 2\n");
    // Giving up on the first picture doesn't spoil the second snapshot, which finds its own and
    // adds no waiting.
    EXPECT_EQ(clock.elapsed(), held);
}

TEST_F(TestHarness, AMemoryDumpOfTheWholeConsoleRamLiesBesideThePicture) {
    clock.run_free();
    set_up({{"FENNIK_SNAP_AT", "0.5"}, {"FENNIK_SNAP_DIR", folder.path().string()}});
    test::write_text(folder / "t0.5.png", "");
    // The first and last bytes of the 8 MiB are marked, so a dump that is shifted or cut short
    // shows.
    rdram[0] = 0x11;
    rdram[0x7FFFFF] = 0x22;
    // Read at each snapshot: set after the set-up, it still counts.
    setenv("FENNIK_RDRAM_DUMP", "", 1);
    ticks(30);
    const std::string dump = test::read_text(folder / "t0.5.rdram");
    // This must stop the test on failure, because front and back of an empty string are undefined.
    ASSERT_EQ(dump.size(), 0x800000u);
    EXPECT_EQ(dump.front(), 0x11);
    EXPECT_EQ(dump.back(), 0x22);
}

TEST_F(TestHarness, APokeAddsToItsByteOnceAtItsRetrace) {
    write_u8(room_word, 0x1D);
    write_u8(0x80000010, 0);
    // Entries are judged one by one: a bad one costs only itself, a leading space is accepted, and
    // the empty ones between semicolons pass without a line. They needn't be in order of time, as
    // the poke at 2 seconds stands before the one at 1.
    EXPECT_EQ(set_up({{"FENNIK_TEST_POKE", "2:800BE9F0:1; 1:80000010:-1;1:90000000:5;1:80000010;x:1:1;;"}}),
              "[testing] FENNIK_TEST_POKE: 90000000 is outside console memory; ignored\n"
              "[testing] FENNIK_TEST_POKE: ignoring \"1:80000010\" (expected seconds:address:delta)\n"
              "[testing] FENNIK_TEST_POKE: ignoring \"x:1:1\" (expected seconds:address:delta)\n");
    EXPECT_EQ(ticks(60), "[testing] poke 80000010 += -1\n");
    // The byte wraps: 0 plus -1 is FF.
    EXPECT_EQ(read_u8(0x80000010), 0xFF);
    EXPECT_EQ(ticks(59), "");
    EXPECT_EQ(read_u8(room_word), 0x1D);
    EXPECT_EQ(ticks(1), "[testing] poke 800BE9F0 += 1\n");
    EXPECT_EQ(read_u8(room_word), 0x1E);
    // Four more seconds show that a poke which has been made isn't repeated.
    EXPECT_EQ(ticks(240), "");
    EXPECT_EQ(read_u8(room_word), 0x1E);
}

TEST_F(TestHarness, TextReplacementReplacesEveryOccurrenceInOnePassAtAWholeSecond) {
    // The find text's odd last digit is dropped: "ABC" becomes "XY".
    set_up({{"FENNIK_TEST_TEXT", "1.5:414243F:5859"}});
    // An odd address, one in the middle, and the last three bytes of RAM, where the match ends
    // exactly at 80800000.
    const uint32_t places[] = {0x80001001, 0x80400000, 0x807FFFFD};
    for (uint32_t at : places) write_bytes(at, {'A', 'B', 'C'});
    // The text is looked for on whole seconds, so 1.5 takes effect at 2 seconds, which is retrace
    // 120.
    EXPECT_EQ(ticks(119), "");
    EXPECT_EQ(ticks(1), "[testing] text replaced at 80001001\n"
                        "[testing] text replaced at 80400000\n"
                        "[testing] text replaced at 807FFFFD\n");
    for (uint32_t at : places) {
        EXPECT_EQ(read_u8(at), 'X');
        EXPECT_EQ(read_u8(at + 1), 'Y');
        // The replacement is shorter than the text found; just its own two bytes are written and
        // the third keeps its value.
        EXPECT_EQ(read_u8(at + 2), 'C');
    }
    // One pass only.
    write_bytes(0x80002000, {'A', 'B', 'C'});
    EXPECT_EQ(ticks(120), "");
    EXPECT_EQ(read_u8(0x80002000), 'A');
}

TEST_F(TestHarness, TextReplacementTriesAgainEachSecondUntilItFindsTheText) {
    set_up({{"FENNIK_TEST_TEXT", "1:CAFE:BEEF"}});
    // The first search, at one second, finds nothing and says nothing. The text is put in place
    // afterwards and found by the search at the next second.
    EXPECT_EQ(ticks(60), "");
    write_bytes(0x80100000, {0xCA, 0xFE});
    EXPECT_EQ(ticks(60), "[testing] text replaced at 80100000\n");
    EXPECT_EQ(read_u8(0x80100000), 0xBE);
}

TEST_F(TestHarness, TheWeaponIsSetOnlyInAWeaponRecordInsideConsoleRam) {
    set_up({{"FENNIK_TEST_GUN", "1:12A"}});
    write_u32(0x800CC5EC, 0x80200000);
    EXPECT_EQ(ticks(60), "[testing] weapon state 12A\n");
    // The value is printed in full, but the record takes one byte at offset 78, so 12A is stored
    // as 2A.
    EXPECT_EQ(read_u8(0x80200078), 0x2A);

    start_again();
    set_up({{"FENNIK_TEST_GUN", "1:7"}});
    // A null record pointer is reported with its value in place of the write.
    write_u32(0x800CC5EC, 0);
    EXPECT_EQ(ticks(60), "[testing] no weapon record (00000000); weapon state not set\n");
}

TEST_F(TestHarness, TheLogWindowFlagFollowsTheRoomAndTheTimer) {
    set_up({{"FENNIK_LOG_WINDOW", "1d:10:20"}});
    struct Case {
        uint32_t room;
        int32_t timer;
        int32_t flag;
    };
    // Both ends of the window count, and the room must match as well. The cases share one set-up,
    // so the flag has to fall again by itself: room 25 comes right after a case that left it at 1.
    for (const Case& c : {Case{0x1D, 9, 0}, {0x1D, 10, 1}, {0x1D, 20, 1}, {0x25, 15, 0}, {0x1D, 21, 0}, {0x1D, -1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.room << " " << c.timer);
        write_u32(room_word, c.room);
        write_u32(room_timer, static_cast<uint32_t>(c.timer));
        ticks(1);
        EXPECT_EQ(Prism::host_values::test_harness_capture_window.load(), c.flag);
    }
}

TEST_F(TestHarness, MalformedValuesGiveOneLineEachAndAreIgnored) {
    // The complaints come in the set-up's own order, not in the order of this list: the snapshot
    // room is fourth here and reported first.
    EXPECT_EQ(set_up({{"FENNIK_TEST_GUN", "soon:2A"},
                      {"FENNIK_TEST_TEXT", "1:41:XY"},
                      {"FENNIK_LOG_WINDOW", "1d:10"},
                      {"FENNIK_SNAP_ROOM", "lobby"},
                      {"FENNIK_TEST_CAMERA_FLAGS", "1:-4"},
                      {"FENNIK_TEST_SINK", "nan:1"}}),
              "[testing] FENNIK_SNAP_ROOM: ignoring \"lobby\" (expected a room number in hexadecimal)\n"
              "[testing] FENNIK_TEST_GUN: ignoring \"soon:2A\" (expected seconds:value)\n"
              "[testing] FENNIK_TEST_TEXT: ignoring \"1:41:XY\" (expected seconds:find:replace, in hexadecimal "
              "digits)\n"
              "[testing] FENNIK_LOG_WINDOW: ignoring \"1d:10\" (expected room:first:last)\n"
              "[testing] FENNIK_TEST_SINK: ignoring \"nan:1\" (expected seconds:amount)\n"
              "[testing] FENNIK_TEST_CAMERA_FLAGS: ignoring \"1:-4\" (expected seconds:mask)\n");
    // The weapon record and the byte 41 give the refused weapon and text entries something to act
    // on, so a half-accepted value would show in memory.
    write_u32(0x800CC5EC, 0x80200000);
    write_bytes(0x80100000, {0x41});
    EXPECT_EQ(ticks(120), "");
    EXPECT_EQ(read_u8(0x80200078), 0);
    EXPECT_EQ(read_u8(0x80100000), 0x41);
}

TEST_F(TestHarness, TheInputScriptStickPairCountsWhenEitherValueIsSet) {
    struct Case {
        float x, y;
        bool active;
    };
    for (const Case& c : {Case{0, 0, false}, {0.5f, 0, true}, {0, -1, true}, {-0.25f, 0.75f, true}}) {
        fennik::input_script_sticks(c.x, c.y);
        // The 9s show that the getter writes both values even when it returns false, as it does
        // for the pair 0, 0.
        float x = 9, y = 9;
        EXPECT_EQ(fennik::input_script_sticks_get(&x, &y), c.active);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

} // namespace
