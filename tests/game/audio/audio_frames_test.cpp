// The audio frames: their sizes and one frame's build, with the library's
// frame synthesis, the frame services and the audio interface faked and the
// queued amount set through the host's audio callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/audio/audio_frames.h"
#include "game/audio/data_cache.h"
#include "game/audio/names.h"
#include "game/audio/sample_dma.h"
#include "game/audio/synthesizer.h"
#include "game/kernel/scheduler.h"
#include "game/sections/console_library.h"
#include "osemu/audio.h"
#include "osemu/callbacks.h"
#include "support/audio_fixture.h"

namespace audio_frames_test {

using game::vaddr;
using namespace game::audio;
namespace frame_rec = audio_frame_record;
namespace at = game::audio_at;

// A thirtieth of this rate is 734 samples, just under four chunks of 184, so the normal frame is
// 736 samples and the reduced one 552.
constexpr uint32_t rate = 22'020;

// Kept at namespace scope because the lambda given to the audio callbacks captures nothing, yet
// has to report what set_queued last chose.
uint32_t frames_remaining = 0;

class AudioFrames : public test::AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        enter_game_routines();
        osemu::set_callbacks({}, {}, {nullptr, [] { return frames_remaining; }, nullptr}, {}, {}, {}, {}, {});
        // Has to match `rate`, because set_queued works out the margin from that constant and not
        // from the interface.
        osemu::ai_set_frequency(rate);
        set_queued(0);

        // The build reads its two sizes from these globals, so they are planted from the real
        // frame_sizes: 736 and 552 here.
        const FrameSizes sizes = frame_sizes(rate, 1);
        write_u32(at::audio_frame_normal, sizes.normal);
        write_u32(at::audio_frame_reduced, sizes.reduced);
        for (uint32_t i = 0; i < 2; i++) write_u32(at::audio_command_lists + 4 * i, reserve(0x100));
        for (uint32_t i = 0; i < frame_rec::count; i++) {
            records[i] = reserve(frame_rec::size);
            // Sized for the largest frame at four bytes a sample, the same factor the hand-over to
            // the audio interface uses.
            write_u32(records[i] + frame_rec::buffer, reserve(sizes.largest * 4));
            write_u16(records[i] + frame_rec::done_type, 2);
            write_u32(records[i] + frame_rec::self, records[i]);
        }

        neighbours.fake_all(game::fn::sample_dma_new_frame, game::fn::audio_data_service,
                            game::fn::dcache_writeback_all_recomp, game::fn::ai_set_next_buffer_recomp,
                            game::fn::message_send_recomp);
        // Stands in for the synthesis: r4 is the list to fill, r5 where the command count goes, r6
        // the output address and r7 the sample count. It returns the list's end in r2, and the
        // build has to take the list's length from that.
        neighbours.fake(game::fn::synth_frame_build, [this](uint8_t* rdram, recomp_context* c) {
            synth_outputs.push_back(U32(c->r6));
            synth_counts.push_back(U32(c->r7));
            game::write_u32(rdram, U32(c->r5), commands);
            c->r2 = game::reg_of(U32(c->r4) + list_bytes);
        });
    }
    void TearDown() override {
        // The callbacks and the frequency live in osemu, outside the fixture, so they are put back
        // for the tests that follow.
        osemu::set_callbacks({}, {}, {}, {}, {}, {}, {}, {});
        osemu::ai_set_frequency(48'000);
        AudioFixture::TearDown();
    }

    // The audio interface answers `samples` still queued (its margin is one
    // retrace of samples at the rate).
    static void set_queued(uint32_t samples) { frames_remaining = samples + (rate / 60 + 3) / 4; }
    // Returns 1 when a task was submitted and 0 when the synthesis gave no commands. A `previous`
    // of 0 means no earlier frame to play.
    uint32_t build(vaddr frame, vaddr previous) { return U32(call(game::audio_frame_build, frame, previous)); }
    template <game::vaddr A, typename S>
    test::DeclaredCall last_call(const game::Routine<A, S>& routine) {
        // back() needs at least one recorded call, so check the count with an ASSERT first.
        return neighbours.calls_to(routine).back();
    }
    int16_t samples_of(vaddr frame) { return static_cast<int16_t>(read_u16(frame + frame_rec::samples)); }

    vaddr records[frame_rec::count] = {};
    uint32_t commands = 12;
    uint32_t list_bytes = 12 * 8 + 5;  // a ragged end is cut to whole commands
    std::vector<uint32_t> synth_outputs, synth_counts;
};

// The size is the first multiple of 184 strictly above rate * multiplier / 30. For 32,000 that is
// 1066, so six chunks, 1104. The reduced size is one chunk less and the largest 84 samples more
// than the normal one.
TEST_F(AudioFrames, SizesAreWholeChunksAboveASecondsThirtieth) {
    struct Case {
        uint32_t rate, multiplier, normal, reduced, largest;
    } cases[] = {
        {22'020, 1, 736, 552, 820},
        {22'080, 1, 920, 736, 1004},  // exactly 736 still gains a chunk
        {22'020, 2, 1472, 1288, 1556},
        {32'000, 1, 1104, 920, 1188},
    };
    for (const Case& c : cases) {
        const FrameSizes s = frame_sizes(c.rate, c.multiplier);
        EXPECT_EQ(s.normal, c.normal) << c.rate << " x" << c.multiplier;
        EXPECT_EQ(s.reduced, c.reduced) << c.rate << " x" << c.multiplier;
        EXPECT_EQ(s.largest, c.largest) << c.rate << " x" << c.multiplier;
    }
}

// The limit lies between 248 and 249 queued samples. A reduced frame sets the hold to 2 and the
// next two frames use it up at normal size, so with 300 queued the fourth frame is the next one
// that can shrink.
TEST_F(AudioFrames, AFullAudioInterfaceReducesAtMostOneFrameInThree) {
    struct Case {
        uint32_t queued;
        std::vector<int16_t> sizes;
    } cases[] = {
        {300, {552, 736, 736, 552}},
        {249, {552, 736, 736, 552}},
        {248, {736, 736, 736, 736}},
        {0, {736, 736, 736, 736}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queued);
        // The case before can end on a reduced frame with its hold still running, which would make
        // this case's first frame 736 instead of 552.
        write_u8(at::audio_frame_hold, 0);
        set_queued(c.queued);
        std::vector<int16_t> sizes;
        for (size_t i = 0; i < c.sizes.size(); i++) {
            build(records[i % 3], 0);
            sizes.push_back(samples_of(records[i % 3]));
        }
        EXPECT_EQ(sizes, c.sizes);
        // The synthesis has to be asked for the same count that the record stores. The 4 is the
        // number of frames in each case.
        EXPECT_EQ(std::vector<uint32_t>(synth_counts.end() - 4, synth_counts.end()),
                  std::vector<uint32_t>(c.sizes.begin(), c.sizes.end()));
    }
}

// The sample DMA and data services run even when there is no previous frame. Address and size of
// the hand-over come from the previous record, not from the one being built.
TEST_F(AudioFrames, ThePreviousFrameGoesToTheAudioInterfaceAndTheFirstHandsNothingOut) {
    build(records[0], 0);
    EXPECT_EQ(neighbours.count(game::fn::ai_set_next_buffer_recomp), 0u);
    EXPECT_EQ(neighbours.count(game::fn::sample_dma_new_frame), 1u);
    EXPECT_EQ(neighbours.count(game::fn::audio_data_service), 1u);

    build(records[1], records[0]);
    ASSERT_EQ(neighbours.count(game::fn::ai_set_next_buffer_recomp), 1u);
    const auto handed = last_call(game::fn::ai_set_next_buffer_recomp);
    EXPECT_EQ(handed.address("buffer"), read_u32(records[0] + frame_rec::output));
    EXPECT_EQ(handed.u32("size"), 736u * 4);
}

// Only an exact hit moves the start: 0x80204000 - 2944 is 0x80203480 and becomes 0x80203490, while
// buffers ending 16 bytes before or after a boundary stay put. The sample count does not shrink to
// make up for the shift.
TEST_F(AudioFrames, ABufferEndingOnAn8KiBBoundaryStarts16BytesOn) {
    const uint32_t bytes = 736 * 4;
    struct Case {
        vaddr buffer;
        uint32_t shift;
    } cases[] = {
        {0x80204000 - bytes, 16},
        {0x80204000 - bytes + 16, 0},
        {0x80206000 - bytes - 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffer);
        write_u32(records[0] + frame_rec::buffer, c.buffer);
        build(records[0], 0);
        EXPECT_EQ(read_u32(records[0] + frame_rec::output), c.buffer + c.shift);
        // The synthesis gets the physical address, the low 29 bits, while the record keeps the
        // virtual one.
        EXPECT_EQ(synth_outputs.back(), (c.buffer & 0x1FFFFFFF) + c.shift);
        EXPECT_EQ(samples_of(records[0]), 736);
    }
}

TEST_F(AudioFrames, ASubmittedFrameCarriesItsAudioTaskAndFlipsTheList) {
    // Read before the build, which flips the index to the other list.
    const vaddr list = read_u32(at::audio_command_lists);
    ASSERT_EQ(build(records[1], 0), 1u);
    EXPECT_EQ(read_u32(at::audio_list_index), 1u);

    const vaddr task = records[1] + frame_rec::task;
    const vaddr os_task = records[1] + frame_rec::os_task;
    // The command list's address is at os_task + 0x30 and its length at + 0x34: the 101 bytes
    // returned by the fake are cut to 12 commands of 8 bytes, 96.
    struct Word {
        vaddr at;
        uint32_t value;
    } words[] = {
        {task + 0x00, 0},           {task + 0x0C, 2},           {task + 0x10, 0},
        {os_task + 0x00, 2},        {os_task + 0x04, 0},        {os_task + 0x08, 0x100290D0},
        {os_task + 0x0C, 0xD0},     {os_task + 0x10, 0x100291A0}, {os_task + 0x18, 0x8002C960},
        {os_task + 0x1C, 0x800},    {os_task + 0x30, list},     {os_task + 0x34, 12 * 8},
        {os_task + 0x38, 0},        {os_task + 0x3C, 0x400},    {task + 0x58, at::audio_task_done_queue},
        {task + 0x5C, records[1] + 0x70},
    };
    // A failure prints the word's offset within the frame record, in hex.
    for (const Word& w : words) EXPECT_EQ(read_u32(w.at), w.value) << std::hex << w.at - records[1];

    ASSERT_EQ(neighbours.count(game::fn::message_send_recomp), 1u);
    const auto sent = last_call(game::fn::message_send_recomp);
    EXPECT_EQ(sent.address("queue"), game::sched::audio_queue);
    EXPECT_EQ(sent.u32("message"), task);
    EXPECT_EQ(sent.u32("flag"), 1u);
    EXPECT_EQ(neighbours.count(game::fn::dcache_writeback_all_recomp), 1u);

    // The next frame writes into the other list.
    build(records[2], records[1]);
    EXPECT_EQ(read_u32(records[2] + frame_rec::os_task + 0x30), read_u32(at::audio_command_lists + 4));
    EXPECT_EQ(read_u32(at::audio_list_index), 0u);
}

TEST_F(AudioFrames, AFrameWithoutCommandsSubmitsNothing) {
    // list_bytes stays at 101, so it is the command count, not the list's length, that decides
    // against submitting.
    commands = 0;
    set_queued(300);
    EXPECT_EQ(build(records[0], 0), 0u);
    EXPECT_EQ(read_u32(at::audio_list_index), 0u);
    EXPECT_EQ(neighbours.count(game::fn::message_send_recomp), 0u);
    // The size rule still ran.
    EXPECT_EQ(samples_of(records[0]), 552);
    // The hold is charged although nothing was sent, so the next two frames would still be of
    // normal size.
    EXPECT_EQ(read_u8(at::audio_frame_hold), 2u);
}

} // namespace audio_frames_test
