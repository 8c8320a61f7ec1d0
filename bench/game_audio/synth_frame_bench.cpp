// One audio frame of 736 samples with 40 voices on two buses, both with a
// reverb (a chorus and a filtered section among their sections) and a bus
// filter, the voices at their own pitches, some filtered or in gain groups.
// Goals: the command list in well under 1 ms (the frame lasts 33 ms); the
// list and the microcode together at 100x real time on one core. The
// references: the same frame with one voice, and the microcode alone on the
// list the 40 voices made. Every run reports its real-time factor.
#include <benchmark/benchmark.h>

#include "game/rsp/ucode.h"
#include "recomp/rsp.h"
#include "support/ucode_data.h"
#include "synth_fixture.h"

namespace {

using namespace game::audio;
using game::vaddr;

// Measures what one audio frame costs in two stages: the game's synthesizer builds a command list,
// then the audio microcode runs it. Frames sets up buses, filters and playing voices, and builds a
// first list in its constructor. build() records where the list ends, and run_microcode() takes
// the list's length from that, so a build must come before any run. The benchmarks time the stages
// apart and together, and state the result as seconds of audio per second of work.
constexpr uint32_t frame_samples = 736, rate = 22020;
constexpr double frame_seconds = double(frame_samples) / rate;

// Picks the audio microcode for task type 2, the value run_microcode() puts in the first task
// word; other types get none.
recomp::RspUcodeFunc* audio_microcode(const OSTask* task) { return task->type == 2 ? game::audio_ucode_dispatch : nullptr; }

// Borrows a test fixture outside the test runner, so the constructor and destructor call SetUp and
// TearDown themselves.
class Frames : public audio_test::SynthFixture {
public:
    explicit Frames(uint32_t voices) {
        SetUp();
        recomp::set_rsp_microcode_lookup(audio_microcode);
        test::ucode_data::plant(rdram, game::audio_at::audio_ucode_data);
        const vaddr params = place_words({3, 4096,
                                          0, 600, 0x2000, 0x1800, 0x3000, 0, 0, 0,
                                          200, 1200, 0x1000, 0, 0x2800, 300, 40, 0,
                                          400, 2000, 0x0C00, 0x0800, 0x2000, 0, 0, 0x3000});
        // 40 physical voices cover the largest count a benchmark here asks for. Both buses share
        // one parameter block.
        make_synth({.pvoices = 40, .updates = 256, .buses = 2, .rate = rate, .fx_type = {6, 6}, .fx_params = {params, params}});
        for (uint32_t b = 0; b < 2; b++) {
            const vaddr filter = read_u32(bus(b) + fx_bus::filter);
            write_u16(filter + lowpass_filter::cutoff, 6000);
            write_u16(filter + lowpass_filter::resonance, 20);
            write_u32(filter + lowpass_filter::first, 1);
        }
        write_u8(game::audio_at::fx_bus_stereo + 1, 1);
        neighbours.fake(handler, 1000000);
        const vaddr client = reserve(audio_client::size);
        write_u32(client + audio_client::handler, handler);
        call(game::synth_add_client, client);
        const vaddr wave = wave_table({.frames = 64, .loop_count = -1, .loop_start = 0, .loop_end = 1024});
        for (uint32_t v = 0; v < voices; v++) {
            const vaddr voice = reserve(synth_voice::size);
            // Even voices go to bus 0 and odd ones to bus 1, so both buses have work in the
            // 40-voice frame.
            allocate(voice, 10, static_cast<int16_t>(v % 2));
            // Pitches climb from 0.5 to 0.7925 at voice 39, and pan reaches 117. Every fifth voice
            // gets gain group 66, the others v % 7: voice 8 gets 1, while voice 35 gets 66 because
            // the test for five comes first.
            start(voice, {.wave = wave, .pitch = 0.5f + 0.0075f * v, .volume = 0x2000, .pan = static_cast<uint8_t>(3 * v),
                          .fx_mix = 0x20, .resonance = 0, .cutoff = 0.0f,
                          .gain_group = static_cast<uint8_t>(v % 5 == 0 ? 66 : v % 7)});
        }
        output = reserve(frame_samples * 4);
        count = reserve(4);
        task = reserve(64);
        // Leaves a finished list behind, which the benchmark of the microcode alone replays
        // without building again.
        build();
    }
    ~Frames() override {
        // The lookup was registered outside this object and would outlive it, so it is cleared
        // here.
        recomp::set_rsp_microcode_lookup(nullptr);
        TearDown();
    }
    // The test base class leaves this pure virtual; the empty body lets Frames be created
    // directly.
    void TestBody() override {}

    vaddr build() {
        // The mask turns the output's segment address into a physical one: 0x80200000 would become
        // 0x00200000. The call returns the end of the list.
        end = static_cast<vaddr>(call(game::synth_frame_build, list, count, output & 0x1FFFFFFF, frame_samples));
        return end;
    }
    bool run_microcode() {
        const uint32_t words[16] = {2, 0, 0, 0, 0x100291A0, 0x1000, game::audio_at::audio_ucode_data & 0x1FFFFFFF, 0x800,
                                    0, 0, 0, 0, list & 0x1FFFFFFF, end - list, 0, 0};
        for (uint32_t i = 0; i < 16; i++) write_u32(task + 4 * i, words[i]);
        // The task's address less 0x80000000 is its offset in rdram, which gives the host pointer
        // the runner takes.
        return recomp::run_rsp_task(rdram, reinterpret_cast<OSTask*>(rdram + (task - 0x80000000u)));
    }

private:
    static constexpr vaddr handler = 0x15700200;
    vaddr output = 0, count = 0, task = 0, end = 0;
};

void report(benchmark::State& state) {
    // kIsRate divides by the elapsed time. A frame lasts about 0.0334 s, so 1000 frames done in
    // 0.5 s give a factor of about 67.
    state.counters["realtime_factor"] = benchmark::Counter(frame_seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void run_build(benchmark::State& state, uint32_t voices) {
    Frames frames(voices);
    for (auto _ : state) benchmark::DoNotOptimize(frames.build());
    report(state);
}

void BM_SynthFrameBuild(benchmark::State& state) { run_build(state, 40); }
// Same buses, effects and voice pool as the 40-voice run, so the difference between the two is the
// cost of 39 more voices.
void BM_SynthFrameBuildOneVoice(benchmark::State& state) { run_build(state, 1); }

void BM_SynthFrameAndMicrocode(benchmark::State& state) {
    Frames frames(40);
    for (auto _ : state) {
        frames.build();
        if (!frames.run_microcode()) {
            state.SkipWithError("the audio task failed");
            break;
        }
    }
    report(state);
}

void BM_MicrocodeAlone(benchmark::State& state) {
    // The list stays the one from the constructor, so each iteration processes the same commands.
    Frames frames(40);
    for (auto _ : state) {
        if (!frames.run_microcode()) {
            state.SkipWithError("the audio task failed");
            break;
        }
    }
    report(state);
}

BENCHMARK(BM_SynthFrameBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SynthFrameBuildOneVoice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SynthFrameAndMicrocode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MicrocodeAlone)->Unit(benchmark::kMicrosecond);

} // namespace
