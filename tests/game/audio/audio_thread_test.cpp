// The audio thread on console threads: a feeder thread posts scripted
// retrace messages to its queue; the frame build stands in, recording what
// it was given and answering its task's done message at once, as a task
// that finished within the frame would.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/audio/audio_frames.h"
#include "game/audio/audio_start.h"
#include "game/audio/names.h"
#include "game/audio/synthesizer.h"
#include "game/kernel/reset.h"
#include "game/kernel/scheduler.h"
#include "osemu/messages.h"
#include "osemu/threads.h"
#include "support/console_threads.h"

namespace {

using game::vaddr;
namespace at = game::audio_at;
namespace frame_rec = game::audio::audio_frame_record;

constexpr vaddr frame_records[3] = {0x80300000, 0x80300100, 0x80300200};
constexpr vaddr retrace_message = 0x80300400, end_message = 0x80300410;
constexpr uint32_t retraces_before = 6, retraces_after = 2;

struct Build {
    vaddr frame, previous;
    bool operator==(const Build&) const = default;
};

// What the stand-ins saw, shared with the console threads.
struct Seen {
    std::vector<Build> builds;
    uint32_t result = 1;
    uint32_t closes = 0;
    uint32_t lowest_sp = 0xFFFFFFFF;
};
Seen seen;

void fake_frame_build(uint8_t* rdram, recomp_context* ctx) {
    const vaddr frame = U32(ctx->r4);
    seen.builds.push_back({frame, U32(ctx->r5)});
    seen.lowest_sp = std::min(seen.lowest_sp, U32(ctx->r29));
    // Each frame advances the frame counter, whether it has commands or not.
    game::write_u32(rdram, at::audio_frame_counter, game::read_u32(rdram, at::audio_frame_counter) + 1);
    if (seen.result != 0) osemu::message_send(rdram, at::audio_task_done_queue, frame + frame_rec::done_type, 0);
    ctx->r2 = seen.result;
}

void fake_audio_close(uint8_t*, recomp_context*) {
    seen.closes++;
}

struct Ending {
    const char* name;
    uint16_t type;     // of the message that ends the run
    bool reset_byte;   // set just before that message is sent
    uint32_t result;   // of every frame build
    std::vector<Build> builds;
};
void PrintTo(const Ending& e, std::ostream* os) {
    *os << e.name;
}

class AudioThreadFixture : public test::ConsoleThreadsFixture {
protected:
    void set_up(uint32_t result, uint16_t end_type) {
        ConsoleThreadsFixture::SetUp();
        enter_game_routines();
        enter(game::fn::audio_frame_build.address, &fake_frame_build);
        enter(game::fn::audio_close.address, &fake_audio_close);
        osemu::drain_external_messages();
        seen = Seen{};
        seen.result = result;
        for (uint32_t i = 0; i < 3; i++) write_u32(at::audio_frame_records + 4 * i, frame_records[i]);
        for (vaddr r : frame_records) write_u32(r + frame_rec::self, r);
        write_u16(retrace_message, 1);
        write_u16(end_message, end_type);
        // The data cache's state lies right above the thread's stack.
        for (vaddr a = at::audio_data_cache; a < at::audio_data_cache + 0x18; a += 4) write_u32(a, 0xC0FFEE00 + a);
    }
    static void start_audio_thread(uint8_t* rdram) {
        osemu::message_queue_create(rdram, at::audio_thread_queue, at::audio_thread_queue_slots, 8);
        osemu::message_queue_create(rdram, at::audio_task_done_queue, at::audio_task_done_slots, 8);
        osemu::thread_create(rdram, at::audio_thread, 4, game::fn::audio_thread_main.address, 0, 0x800406A0, 12);
        osemu::thread_start(rdram, at::audio_thread);
    }
};

class AudioThread : public AudioThreadFixture, public ::testing::WithParamInterface<Ending> {
protected:
    void SetUp() override { set_up(GetParam().result, GetParam().type); }
};

TEST_P(AudioThread, BuildsAFrameEverySecondRetraceUntilItIsStopped) {
    static bool reset_byte;
    reset_byte = GetParam().reset_byte;
    run_scenario([](uint8_t* rdram) {
        start_audio_thread(rdram);
        // Below the audio thread: each message is taken before the next.
        osemu::thread_start(rdram, spawn(rdram, 5, 5, [](uint8_t* rdram) {
            const auto post = [&](vaddr message) { osemu::message_send(rdram, at::audio_thread_queue, message, 1); };
            for (uint32_t i = 0; i < retraces_before; i++) post(retrace_message);
            if (reset_byte) game::write_u8(rdram, game::reset_pending, 1);
            post(reset_byte ? retrace_message : end_message);
            for (uint32_t i = 0; i < retraces_after; i++) post(retrace_message);
            mark(rdram, 5);
        }));
    });
    EXPECT_EQ(trace(), std::vector<int32_t>{5}) << "the feeder got every message in";
    EXPECT_EQ(seen.builds, GetParam().builds);
    EXPECT_EQ(seen.closes, 1u) << "the synthesizer is closed once, at the end";
    if (GetParam().reset_byte) {
        EXPECT_EQ(read_u16(retrace_message), 4u) << "the message became a reset";
    }
    // The thread registered itself for the retraces.
    EXPECT_EQ(read_u32(read_u32(game::sched::client_head) + game::sched::client_queue), at::audio_thread_queue);
    EXPECT_LT(seen.lowest_sp, 0x800406A0u);
    for (vaddr a = at::audio_data_cache; a < at::audio_data_cache + 0x18; a += 4) {
        EXPECT_EQ(read_u32(a), 0xC0FFEE00 + a) << "the stack stays below the data cache's state";
    }
}

// Frames on retraces 1, 3 and 5; each frame after the first waits for its
// predecessor's task and hands it out next. A frame without commands
// submits no task, so nothing is waited for or handed out.
const std::vector<Build> handed_on = {{frame_records[0], 0}, {frame_records[1], 0}, {frame_records[2], frame_records[0]}};
const std::vector<Build> nothing_handed = {{frame_records[0], 0}, {frame_records[1], 0}, {frame_records[2], 0}};

INSTANTIATE_TEST_SUITE_P(Endings, AudioThread,
                         ::testing::Values(Ending{"Reset", 4, false, 1, handed_on},
                                           Ending{"Stop", 10, false, 1, handed_on},
                                           Ending{"ResetByte", 1, true, 1, handed_on},
                                           Ending{"NoCommands", 4, false, 0, nothing_handed}),
                         [](const auto& info) { return std::string(info.param.name); });

// Console memory put back as a save state's load puts it, after a retrace
// that built a frame, to how it stood before that retrace: the thread goes on
// from the memory's place in its frame (the next retrace builds frame 0
// again, the first with nothing to wait for), not from where it had come.
// The one frame built before the load sent its done message into a queue
// the load emptied.
class AudioThreadLoad : public AudioThreadFixture {
protected:
    void SetUp() override { set_up(1, 10); }
};

TEST_F(AudioThreadLoad, GoesOnFromThePlaceInItsFrameThatConsoleMemoryHolds) {
    static std::vector<uint8_t> before;
    run_scenario([](uint8_t* rdram) {
        start_audio_thread(rdram);
        osemu::thread_start(rdram, spawn(rdram, 5, 5, [](uint8_t* rdram) {
            const auto post = [&](vaddr message) { osemu::message_send(rdram, at::audio_thread_queue, message, 1); };
            before.assign(rdram, rdram + 0x800000);
            post(retrace_message);
            std::copy(before.begin(), before.end(), rdram);
            for (uint32_t i = 0; i < 5; i++) post(retrace_message);
            post(end_message);
            mark(rdram, 5);
        }));
    });
    EXPECT_EQ(trace(), std::vector<int32_t>{5});
    EXPECT_EQ(seen.builds, (std::vector<Build>{{frame_records[0], 0}, {frame_records[0], 0}, {frame_records[1], 0},
                                               {frame_records[2], frame_records[0]}}));
}

} // namespace
