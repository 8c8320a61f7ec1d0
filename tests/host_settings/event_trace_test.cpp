/*
 * Records events into a ring of 400 and checks the text that a write makes of it: a header, then
 * one line per event, oldest first, with time, name, two hex values and room. Time comes from the
 * game clock and the room from the global trace_room, so the tests move both between records to
 * see which moment a line describes. Writing leaves the ring as it was, which lets a test write
 * twice and compare. One test holds a write open through a pipe to show how a record on another
 * thread waits for it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness_fixture.h"

namespace {

using EventTrace = test::HarnessFixture;

// A final newline adds no empty element, so a full ring reads back as 401 lines: the header and
// 400 events.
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
    // At 60 ticks a second, 741 ticks are 12.35 s.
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

// Whether a thread of this process sleeps (here: waits for the ring); true
// when the system does not tell, so the test goes on rather than waits.
bool thread_sleeps(pid_t tid) {
    std::ifstream stat{"/proc/self/task/" + std::to_string(tid) + "/stat"};
    const std::string text{std::istreambuf_iterator<char>(stat), {}};
    // The thread name stands in parentheses and may itself contain one, so the search runs from
    // the end. In "12 (name) S" the state letter is two characters after the last parenthesis.
    const size_t end = text.rfind(')');
    return end == std::string::npos || end + 2 >= text.size() || text[end + 2] == 'S';
}

// A record that waits while a capture writes the ring is made when it gets
// the ring: with the time and room of that moment, after the write's lines.
TEST_F(EventTrace, ARecordWaitingForAWriteTakesTheTimeAndRoomItIsMadeAt) {
    // A full ring makes about 10,800 bytes, 400 lines of 27, which cannot fit in a 4096-byte pipe.
    for (uint32_t i = 0; i < 400; i++) fennik::event_trace_record("buttons", i, 0);
    fennik::trace_room = 0x11;
    // The write goes into a pipe one page long, so it stops, holding the
    // ring, until the test reads.
    const std::filesystem::path fifo = folder / "events.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Without O_NONBLOCK this open would wait for a writer, and the writer thread is not started
    // yet.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_GT(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    std::atomic<bool> write_ended{false};
    std::thread writer([&] {
        fennik::event_trace_write(fifo);
        write_ended = true;
    });
    // FIONREAD gives the bytes waiting unread; at 4096 the pipe is full and the writer is stuck
    // partway.
    int queued = 0;
    while (!write_ended && ioctl(reader, FIONREAD, &queued) == 0 && queued < 4096) std::this_thread::yield();
    EXPECT_FALSE(write_ended) << "the write waits for the test";

    std::atomic<pid_t> recorder_tid{0};
    std::thread recorder([&] {
        recorder_tid = gettid();
        fennik::event_trace_record("buttons", 0x2000, 0x1000);
    });
    while (recorder_tid == 0 || !thread_sleeps(recorder_tid)) std::this_thread::yield();
    // Room and clock change while the record waits. Values taken before the wait would show as
    // room 11 at 0.000 instead of 33 at 0.100.
    fennik::trace_room = 0x33;
    for (int i = 0; i < 6; i++) fennik::advance_game_clock(); // 0.1 s

    // Reads must now block: a nonblocking one could fail on a briefly empty pipe and end the loop
    // early. The loop ends when the writer closes its end.
    fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    std::string written;
    char chunk[4096];
    for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;) written.append(chunk, static_cast<size_t>(n));
    close(reader);
    // Joined only after the pipe is drained, since the writer cannot finish before that and the
    // recorder waits for the writer.
    writer.join();
    recorder.join();
    EXPECT_EQ(lines_of(written).size(), 401u) << "the write that was under way";

    fennik::event_trace_write(folder / "events.txt");
    const std::vector<std::string> lines = lines_of(test::read_text(folder / "events.txt"));
    ASSERT_EQ(lines.size(), 401u);
    EXPECT_EQ(lines[400], "0.100 buttons 2000 1000 33");
}

TEST_F(EventTrace, AFileThatCannotBeOpenedIsSkippedSilently) {
    fennik::event_trace_record("buttons", 1, 0);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    fennik::event_trace_write(folder / "missing" / "events.txt");
    EXPECT_EQ(::testing::internal::GetCapturedStderr() + ::testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    fennik::event_trace_write(folder / "events.txt");
    // The header and the one event: the failed write did not cost the ring its record.
    EXPECT_EQ(lines_of(test::read_text(folder / "events.txt")).size(), 2u);
}

} // namespace
