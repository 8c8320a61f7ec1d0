// The camera trace ring, its dump, and the diagnostic lines of the free
// camera's switches.
#include <atomic>
#include <cstdio>
#include <regex>
#include <sstream>
#include <thread>

#include "free_camera_fixture.h"
#include "host/hooks/input_filters.h"

namespace {

using CameraTrace = test::FreeCameraFixture;

// Only the time varies between records, so every dumped line shares the same tail and the time
// alone identifies a frame. The values show the dump's formats: 200.04 rounds to 200.0, a yaw of
// pi radians prints as 180.0 degrees, and a pitch of -0.5 prints as -28.6.
fennik::CameraTraceRecord record(double time) {
    return {.time = time, .engaged = 1, .placed = 200.04f, .collided = 150.0f, .shown = 175.3f, .reach = 210.0f,
            .held = 160.0f, .held_frames = 15, .yaw = 3.14159265f, .pitch = -0.5f, .anim = 0x2A, .ground = 1,
            .walking = 1, .foot = 0, .push = 0.3f};
}

constexpr const char* header =
    "time engaged placed collided shown reach held held_frames yaw pitch anim ground walking foot push\n";

TEST_F(CameraTrace, ADumpListsTheRecordedFramesOldestFirst) {
    const std::filesystem::path path = folder / "camera_1.txt";
    // The ring is empty here, and a dump still writes the column header.
    fennik::camera_trace_dump(path);
    EXPECT_EQ(test::read_text(path), header);

    fennik::camera_trace_append(record(1.5));
    fennik::camera_trace_append(record(2.0));
    fennik::camera_trace_dump(path);
    EXPECT_EQ(test::read_text(path), std::string(header) +
                                         "1.500 1 200.0 150.0 175.3 210.0 160.0 15 180.0 -28.6 002A 01 1 0 0.30\n"
                                         "2.000 1 200.0 150.0 175.3 210.0 160.0 15 180.0 -28.6 002A 01 1 0 0.30\n");
    // No file of the dump's name plus .temp may be left beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(folder / "camera_1.txt.temp"));

    // A full ring keeps the newest 300.
    for (int i = 3; i <= 305; i++) fennik::camera_trace_append(record(i));
    // 305 records have gone in: 1.5, 2.0 and then 3 to 305. With room for 300, the five oldest
    // (1.5, 2, 3, 4 and 5) drop out and 6 is the first kept.
    const std::vector<fennik::CameraTraceRecord> kept = fennik::camera_trace_records();
    ASSERT_EQ(kept.size(), 300u);
    EXPECT_EQ(kept.front().time, 6.0);
    EXPECT_EQ(kept.back().time, 305.0);

    // A folder that cannot be written: nothing, and no error.
    fennik::camera_trace_dump(folder / "missing" / "camera_2.txt");
    // The dump must not create the missing parent folder either.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST_F(CameraTrace, PlayerOnesPlacementRecordsItsFrame) {
    fennik::set_walk_trace_source([] { return fennik::WalkTrace{1, 1, 2.5f}; });
    // These two addresses supply the record's anim and ground fields.
    write_u16(0x800CC354, 0x1234);
    write_u8(0x800CC3D0, 3);
    advance(0.5);
    slot().engaged = true;
    // Distances are taken from the look point (0, 50, 0), so this eye is 120 away. The eye written
    // at camera + 760 below is 90 away on the other side, which keeps placed and collided
    // distinguishable.
    slot().placed = {0, 50, 120};
    slot().yaw = 0.25f;
    slot().pitch = -0.125f;
    slot().shown_distance = 100.0f;
    slot().reach = 130.0f;
    slot().hold_distance = 110.0f;
    slot().hold_frames = 7;
    write_vec(camera + 760, {0, 50, -90});
    run_hook(fennik::free_camera_place, &recomp_context::r16, camera);
    // Another player's camera is not traced.
    plant_camera(camera + 0x1000, 1);
    run_hook(fennik::free_camera_place, &recomp_context::r16, camera + 0x1000);

    const std::vector<fennik::CameraTraceRecord> records = fennik::camera_trace_records();
    ASSERT_EQ(records.size(), 1u);
    const fennik::CameraTraceRecord& r = records[0];
    // Half a second is 30 steps of the game clock, so the time is compared with a tolerance.
    EXPECT_NEAR(r.time, 0.5, 1e-9);
    EXPECT_EQ(r.engaged, 1u);
    EXPECT_EQ(r.placed, 120.0f);
    EXPECT_EQ(r.collided, 90.0f);
    EXPECT_EQ(r.shown, 100.0f);
    EXPECT_EQ(r.reach, 130.0f);
    EXPECT_EQ(r.held, 110.0f) << "the hold as the frame found it, before the placement's own";
    EXPECT_EQ(r.held_frames, 7);
    EXPECT_EQ(r.yaw, 0.25f);
    EXPECT_EQ(r.pitch, -0.125f);
    EXPECT_EQ(r.anim, 0x1234);
    EXPECT_EQ(r.ground, 3);
    EXPECT_EQ(r.walking, 1);
    EXPECT_EQ(r.foot, 1);
    EXPECT_EQ(r.push, 2.5f);
}

// The program's hooks take the walk fields from the walk filter: off, with
// the player off the ground, only the stick's length is not 0.
TEST_F(CameraTrace, TheInstalledHooksTraceTheWalkFiltersState) {
    fennik::install_free_camera_hooks();
    float x = 0.6f, y = -0.8f;
    // 0.6 and -0.8 make a stick of length 1, since 0.36 + 0.64 = 1, and push must report that
    // length.
    fennik::walk_button_filter(0, &x, &y);
    const fennik::WalkTrace walk = fennik::walk_trace();
    EXPECT_EQ(walk.walking, 0);
    EXPECT_EQ(walk.foot, 0);
    EXPECT_FLOAT_EQ(walk.push, 1.0f);
    fennik::reset_input_filters();
}

TEST_F(CameraTrace, DumpsWhileTheGameThreadAppendsSeeWholeConsecutiveFrames) {
    constexpr int frames = 4000;
    std::atomic<bool> done{false};
    std::thread game([&] {
        for (int i = 1; i <= frames; i++) fennik::camera_trace_append(record(i));
        // Set after the last append, so the reader keeps dumping for as long as frames are being
        // added.
        done = true;
    });
    const std::filesystem::path path = folder / "camera_3.txt";
    int dumps = 0;
    // At least three dumps are read even when the game thread finishes first.
    while (!done || dumps < 3) {
        fennik::camera_trace_dump(path);
        dumps++;
        std::istringstream lines(test::read_text(path));
        std::string line;
        std::getline(lines, line);
        // 0 stands for no line read yet, as the appended times start at 1. A dump may begin at any
        // frame because older ones have been dropped, so its first line has no predecessor to
        // check.
        double previous = 0;
        while (std::getline(lines, line)) {
            double time = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "%lf", &time), 1) << line;
            if (previous != 0) {
                ASSERT_EQ(time, previous + 1) << "dump " << dumps;
            }
            // Everything after the time is the same in every record, so a half-written one would
            // show here.
            ASSERT_EQ(line.substr(line.find(' ')), " 1 200.0 150.0 175.3 210.0 160.0 15 180.0 -28.6 002A 01 1 0 0.30");
            previous = time;
        }
    }
    game.join();
}

TEST_F(CameraTrace, TheSwitchesPrintTheFreeCameraLines) {
    fennik::input_script_sticks(1.0f, 0.0f);
    auto frames = [&](int count) {
        // Each call captures only its own frames' output. A frame advances the clock by 0.1 s,
        // which is six steps.
        testing::internal::CaptureStdout();
        for (int i = 0; i < count; i++) {
            advance(0.1);
            follow_frame();
        }
        return testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(frames(2), "");

    set_variable("FENNIK_PROBE", "1");
    const std::string probe = frames(31);
    // Either engaged state is accepted, as the held stick may engage the camera during the run.
    const std::regex stick(R"(\[freecam\] player 1 stick 1\.00 0\.00 follow=1 look=0 engaged=[01]\n)");
    const std::regex follow(R"(\[freecam\] follow camera ran \(camera 80200000, current 80200000\)\n)");
    EXPECT_EQ(std::distance(std::sregex_iterator(probe.begin(), probe.end(), stick), std::sregex_iterator()), 2)
        << "the first and the 31st";
    EXPECT_EQ(std::distance(std::sregex_iterator(probe.begin(), probe.end(), follow), std::sregex_iterator()), 1);

    // The probe switch must be off again, because the match below covers the whole output and
    // would fail on a [freecam] line.
    clear_variables();
    set_variable("FENNIK_CAM_TRACE", "1");
    const std::string trace = frames(1);
    // Values fixed by the planted camera and the level floor are spelled out, such as eye height
    // 50 over ground 0 and distance 100. Clock times, the microsecond count and the moving
    // positions are matched only by shape.
    EXPECT_TRUE(std::regex_match(
        trace, std::regex(R"(\[ground\] eye y 50\.0 ground 0\.0 feet 0\.0\n)"
                          R"(\[sight\] t=[0-9.]+ reach 100\.0 distance 100\.0 pitch 0\.0 lift 0\.0 side 0\.0 slope 0\.00 us [0-9]+\n)"
                          R"(\[cam\] t=[0-9.]+ target [-0-9. ]+ placed [-0-9. ]+ collided [-0-9. ]+ look 0\.0 50\.0 0\.0 shown 100\.0 direct 1\n)")))
        << trace;
}

} // namespace
