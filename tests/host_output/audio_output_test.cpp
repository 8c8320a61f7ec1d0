// The audio callbacks: sample conversion with the main volume, the queue
// the game paces itself by, the WAV recording and the loudness meter.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/settings/audio_output.h"
#include "osemu/clock.h"
#include "osemu/lockstep.h"
#include "output_fixture.h"
#include "recomp/run_state.h"

namespace {

using test::OutputFixture;

// What reached the device, and how much it says is queued.
struct QueueRecorder {
    static inline std::vector<float> queued;
    static inline uint32_t calls = 0;
    static inline uint32_t queued_bytes = 0;
    static int queue(uint32_t, const void* data, uint32_t bytes) {
        const auto* floats = static_cast<const float*>(data);
        queued.insert(queued.end(), floats, floats + bytes / sizeof(float));
        ++calls;
        return 0;
    }
    static uint32_t size(uint32_t) { return queued_bytes; }
};

class AudioOutput : public OutputFixture {
protected:
    void SetUp() override {
        OutputFixture::SetUp();
        QueueRecorder::queued.clear();
        QueueRecorder::calls = 0;
        QueueRecorder::queued_bytes = 0;
        fennik::reset_audio_output();
        fennik::set_audio_device_queue({QueueRecorder::queue, QueueRecorder::size});
        osemu::set_time_speed(1);
    }
    void TearDown() override {
        fennik::reset_audio_output();
        osemu::set_time_speed(1);
        unsetenv("FENNIK_RECORD_WAV");
        unsetenv("FENNIK_PROBE");
        fennik::reread_environment_switches();
        OutputFixture::TearDown();
    }

    // Stereo pairs as the game leaves them: one host word each, the left
    // sample in its upper half.
    int16_t* place(const std::vector<std::pair<int16_t, int16_t>>& pairs, uint32_t address = 0x80100000) {
        auto* words = at<uint32_t>(address);
        for (size_t i = 0; i < pairs.size(); ++i) {
            words[i] = static_cast<uint32_t>(static_cast<uint16_t>(pairs[i].first)) << 16 |
                       static_cast<uint16_t>(pairs[i].second);
        }
        return reinterpret_cast<int16_t*>(words);
    }
};

TEST_F(AudioOutput, ConvertsWithTheMainVolume) {
    fennik::audio_open_device(32000);
    int16_t* buffer = place({{-32768, 32767}, {16384, -1}});
    fennik::audio_queue_samples(buffer, 4);
    ASSERT_EQ(QueueRecorder::queued.size(), 4u);
    EXPECT_FLOAT_EQ(QueueRecorder::queued[0], -1.0f); // left first
    EXPECT_NEAR(QueueRecorder::queued[1], 0.99997f, 1e-5f);
    EXPECT_FLOAT_EQ(QueueRecorder::queued[2], 0.5f);
    EXPECT_FLOAT_EQ(QueueRecorder::queued[3], -1.0f / 32768);

    set_option("sound", "main_volume", 0.0);
    QueueRecorder::queued.clear();
    fennik::audio_queue_samples(buffer, 4);
    EXPECT_EQ(QueueRecorder::queued, std::vector<float>(4, 0.0f)); // silence still feeds the device

    // An odd count queues whole pairs only; 0 samples queue nothing.
    set_option("sound", "main_volume", 100.0);
    QueueRecorder::queued.clear();
    fennik::audio_queue_samples(buffer, 3);
    EXPECT_EQ(QueueRecorder::queued.size(), 2u);
    const uint32_t calls = QueueRecorder::calls;
    fennik::audio_queue_samples(buffer, 0);
    EXPECT_EQ(QueueRecorder::calls, calls);
}

TEST_F(AudioOutput, QueueAnswers) {
    EXPECT_EQ(fennik::audio_queued_frames(), 0u); // no device yet
    fennik::audio_queue_samples(place({{1, 1}}), 2);
    EXPECT_TRUE(QueueRecorder::queued.empty()); // dropped without a device

    fennik::audio_open_device(32000);
    const struct {
        uint32_t bytes, frames;
    } cases[] = {{0, 0}, {5895, 0}, {5896, 1}, {8000, 264}, {80000, 9264}};
    for (const auto& c : cases) {
        QueueRecorder::queued_bytes = c.bytes;
        EXPECT_EQ(fennik::audio_queued_frames(), c.frames) << c.bytes;
    }
}

TEST_F(AudioOutput, BuffersOutsideConsoleMemoryAreDropped) {
    fennik::audio_open_device(32000);
    int16_t* last_word = place({{5, 5}}, game::ram_end - 4);
    fennik::audio_queue_samples(last_word, 2);
    EXPECT_EQ(QueueRecorder::queued.size(), 2u); // the last word of RAM is still inside
    QueueRecorder::queued.clear();
    testing::internal::CaptureStderr();
    fennik::audio_queue_samples(last_word, 4);   // runs past the end
    int16_t outside[4] = {};
    fennik::audio_queue_samples(outside, 4);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(QueueRecorder::queued.empty());
    EXPECT_EQ(log, "[sound] dropped a sample buffer outside console memory (4 samples)\n"); // once
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
uint32_t le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

TEST_F(AudioOutput, RecordsAValidWavWhateverTheSpeed) {
    const std::string wav = (folder / "run.wav").string();
    setenv("FENNIK_RECORD_WAV", wav.c_str(), 1);
    fennik::reread_environment_switches();
    fennik::audio_open_device(32000);
    int16_t* buffer = place({{-32768, 32767}, {100, -100}});
    fennik::audio_queue_samples(buffer, 4);
    fennik::audio_open_device(22050);
    osemu::set_time_speed(4); // fast-forward: nothing reaches the device, the file grows
    fennik::audio_queue_samples(buffer, 4);
    fennik::audio_queue_samples(buffer, 0);
    EXPECT_EQ(QueueRecorder::calls, 1u);

    const std::string bytes = file_bytes(wav);
    ASSERT_EQ(bytes.size(), 44u + 16u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(bytes, 4), 16u + 36u);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(bytes, 24), 22050u);
    EXPECT_EQ(le32(bytes, 28), 88200u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(le32(bytes, 40), 16u);
    // Back to 16 bits: -1.0 x 32767 and 0.99997 x 32767, truncated.
    int16_t first[2];
    std::memcpy(first, bytes.data() + 44, sizeof first);
    EXPECT_EQ(first[0], -32767);
    EXPECT_EQ(first[1], 32766);
}

// What the game makes once the run is asked to end is not its recording:
// in lockstep that moment is a retrace, the same in every run.
TEST_F(AudioOutput, TheRecordingEndsWhenTheRunIsAskedToEnd) {
    const std::string wav = (folder / "run.wav").string();
    setenv("FENNIK_RECORD_WAV", wav.c_str(), 1);
    fennik::reread_environment_switches();
    fennik::audio_open_device(32000);
    int16_t* buffer = place({{1200, -1300}, {1400, -1500}});
    fennik::audio_queue_samples(buffer, 4);
    recomp::exit_flag() = true;
    fennik::audio_queue_samples(buffer, 4);
    recomp::exit_flag() = false;
    EXPECT_EQ(QueueRecorder::calls, 2u) << "the device plays on to the end";
    const std::string bytes = file_bytes(wav);
    ASSERT_EQ(bytes.size(), 44u + 8u);
    EXPECT_EQ(le32(bytes, 40), 8u);
}

TEST_F(AudioOutput, LoudnessEveryTwoSecondsOfSamples) {
    setenv("FENNIK_PROBE", "", 1);
    fennik::reread_environment_switches();
    fennik::audio_open_device(22050);
    std::vector<std::pair<int16_t, int16_t>> half_scale(2205, {16384, -16384});
    int16_t* buffer = place(half_scale);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 19; ++i) fennik::audio_queue_samples(buffer, 4410); // 83,790 samples
    const std::string before = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 21; ++i) fennik::audio_queue_samples(buffer, 4410); // past 88,200, then 176,400
    const std::string after = testing::internal::GetCapturedStdout();
    EXPECT_EQ(before, "");
    EXPECT_EQ(after, "[loudness] 2s 0.50000\n[loudness] 4s 0.50000\n");
}

// In lockstep the device plays by game time, not the host's: what is queued
// drains at the device's rate as game time passes and stays while it
// stands still; an empty device waits, so time spent empty is not owed.
TEST_F(AudioOutput, InLockstepTheQueueDrainsByGameTime) {
    osemu::set_lockstep(true);
    fennik::audio_open_device(32000);
    std::vector<std::pair<int16_t, int16_t>> pairs(4000, {100, -100});
    int16_t* buffer = place(pairs);
    fennik::audio_queue_samples(buffer, 8000);
    EXPECT_TRUE(QueueRecorder::queued.empty()) << "the host's device queue is not asked";
    EXPECT_EQ(fennik::audio_queued_frames(), 4000u - 736);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(fennik::audio_queued_frames(), 4000u - 736) << "host time passed, game time did not";
    osemu::lockstep_advance_to(31'250'000); // 1,000 frames
    EXPECT_EQ(fennik::audio_queued_frames(), 3000u - 736);
    osemu::lockstep_advance_to(1'000'000'000);
    EXPECT_EQ(fennik::audio_queued_frames(), 0u);
    fennik::audio_queue_samples(buffer, 8000);
    EXPECT_EQ(fennik::audio_queued_frames(), 4000u - 736);
    osemu::set_lockstep(false);
}

// A save state keeps the game-time device's queue: a loaded run's game,
// whatever its clock reads at the load, hears the queue drain from there as
// the saving run's did (a part-drained frame included).
TEST_F(AudioOutput, InLockstepASavedQueueDrainsOnFromTheLoadAsItDidFromTheSave) {
    osemu::set_lockstep(true);
    const int64_t start = osemu::game_clock_now();
    fennik::audio_open_device(32000);
    std::vector<std::pair<int16_t, int16_t>> pairs(4000, {100, -100});
    int16_t* buffer = place(pairs);
    fennik::audio_queue_samples(buffer, 8000);
    osemu::lockstep_advance_to(start + 31'250'000 + 20'000); // 1,000 frames and a part of one
    uint64_t bytes = 0;
    int64_t ago = 0;
    fennik::audio_save_queue(bytes, ago);
    EXPECT_EQ(bytes, 4000u * 8) << "as last drained, when the samples came";
    EXPECT_EQ(ago, 31'270'000);

    // The run goes on after the save, then loads it at a later clock.
    fennik::audio_queue_samples(buffer, 8000);
    osemu::lockstep_advance_to(start + 700'000'000);
    fennik::audio_load_queue(bytes, ago);
    EXPECT_EQ(fennik::audio_queued_frames(), 3000u - 736);
    osemu::lockstep_advance_to(start + 700'000'000 + 31'250'000 - 20'000); // the rest of 1,000 frames
    EXPECT_EQ(fennik::audio_queued_frames(), 2000u - 736);
    osemu::set_lockstep(false);
}

} // namespace
