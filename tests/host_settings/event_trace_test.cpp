#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness_fixture.h"

namespace {

using EventTrace = test::HarnessFixture;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST_F(EventTrace, TheFileHoldsTheNewestFourHundredOldestFirst) {
    for (uint32_t i = 0; i < 5; i++) fennik::event_trace_record("buttons", i, i + 1);
    fennik::event_trace_write(folder / "events_0.txt");
    EXPECT_EQ(test::read_text(folder / "events_0.txt"), "time event a b room\n"
                                                        "0.000 buttons 0000 0001 00\n"
                                                        "0.000 buttons 0001 0002 00\n"
                                                        "0.000 buttons 0002 0003 00\n"
                                                        "0.000 buttons 0003 0004 00\n"
                                                        "0.000 buttons 0004 0005 00\n");

    for (uint32_t i = 5; i < 401; i++) fennik::event_trace_record("buttons", i, 0);
    // Written again over the older file; writing keeps the ring.
    fennik::event_trace_write(folder / "events_0.txt");
    fennik::event_trace_write(folder / "events_1.txt");
    const std::vector<std::string> lines = lines_of(test::read_text(folder / "events_0.txt"));
    ASSERT_EQ(lines.size(), 401u);
    EXPECT_EQ(lines[1], "0.000 buttons 0001 0002 00");
    EXPECT_EQ(lines[400], "0.000 buttons 0190 0000 00");
    EXPECT_EQ(test::read_text(folder / "events_1.txt"), test::read_text(folder / "events_0.txt"));
}

TEST_F(EventTrace, ARoomChangeIsRecordedInTheRoomItLeavesAndLaterEventsInTheNewRoom) {
    for (int i = 0; i < 741; i++) fennik::advance_game_clock(); // 12.35 s
    fennik::event_trace_record("buttons", 0x1000, 0);
    fennik::trace_room = 0x1D;
    // The room-change hook records first, then moves trace_room on.
    fennik::event_trace_record("room_change", 0x1D, 0x25);
    fennik::trace_room = 0x25;
    fennik::event_trace_record("buttons", 0, 0x1000);
    fennik::event_trace_write(folder / "events.txt");
    EXPECT_EQ(test::read_text(folder / "events.txt"), "time event a b room\n"
                                                      "12.350 buttons 1000 0000 00\n"
                                                      "12.350 room_change 001D 0025 1D\n"
                                                      "12.350 buttons 0000 1000 25\n");
}

TEST_F(EventTrace, AFileThatCannotBeOpenedIsSkippedSilently) {
    fennik::event_trace_record("buttons", 1, 0);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    fennik::event_trace_write(folder / "missing" / "events.txt");
    EXPECT_EQ(::testing::internal::GetCapturedStderr() + ::testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    fennik::event_trace_write(folder / "events.txt");
    EXPECT_EQ(lines_of(test::read_text(folder / "events.txt")).size(), 2u);
}

} // namespace
