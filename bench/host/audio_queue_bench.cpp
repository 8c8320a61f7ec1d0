// The game's audio callback as it runs every game frame: 1,000 buffers of
// 736 stereo frames through audio_queue_samples (volume applied, converted
// to float stereo, handed to the device queue), against the same conversion
// written inline into a buffer made once, in the same run. The settings
// carry their sound tab as in the program, the device is SDL's dummy one
// and the queue discards. Once its buffer has grown on the first call, the
// callback must allocate nothing: an allocation fails the benchmark.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "game/kit.h"
#include "host/host_state.h"
#include "host/settings/audio_output.h"
#include "host/settings/settings.h"
#include "recomp/app_folders.h"
#include "support/allocation_counter.h"
#include "support/temp_folder.h"

namespace {

constexpr uint32_t frames = 736;
constexpr uint32_t buffers = 1000;
constexpr uint32_t buffer_address = 0x80100000;

int discard(uint32_t, const void* data, uint32_t bytes) {
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(bytes);
    return 0;
}
uint32_t nothing_queued(uint32_t) { return 0; }

// Console memory holding one frame of a tone where the game leaves it, the
// settings in a temporary data folder and the device open.
class AudioRig {
public:
    AudioRig() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        recomp::set_app_folder_path(folder.path());
        fennik::init_settings();
        previous_ram = fennik::host_rdram.exchange(ram.data());
        auto* words = reinterpret_cast<uint32_t*>(ram.data() + (buffer_address - game::ram_start));
        for (uint32_t i = 0; i < frames; ++i) {
            const auto left = static_cast<uint16_t>(static_cast<int16_t>((i * 97) % 20000 - 10000));
            words[i] = static_cast<uint32_t>(left) << 16 | static_cast<uint16_t>(~left);
        }
        fennik::reset_audio_output();
        fennik::set_audio_device_queue({discard, nothing_queued});
        fennik::audio_open_device(32000);
    }
    ~AudioRig() {
        fennik::reset_audio_output();
        fennik::host_rdram.store(previous_ram);
        fennik::reset_settings();
    }
    AudioRig(const AudioRig&) = delete;
    AudioRig& operator=(const AudioRig&) = delete;

    int16_t* samples() { return reinterpret_cast<int16_t*>(ram.data() + (buffer_address - game::ram_start)); }

private:
    test::TempFolder folder;
    std::vector<uint8_t> ram = std::vector<uint8_t>(game::ram_end - game::ram_start);
    uint8_t* previous_ram = nullptr;
};

void BM_AudioQueueSamples(benchmark::State& state) {
    AudioRig rig;
    fennik::audio_queue_samples(rig.samples(), frames * 2);  // the buffer grows once
    const size_t before = bench::allocation_count();
    for (auto _ : state) {
        for (uint32_t i = 0; i < buffers; ++i) fennik::audio_queue_samples(rig.samples(), frames * 2);
    }
    const size_t allocations = bench::allocation_count() - before;
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0) state.SkipWithError("audio_queue_samples allocated");
    state.SetItemsProcessed(state.iterations() * buffers);
}
BENCHMARK(BM_AudioQueueSamples);

// The least the callback must do per buffer: swap the channels into floats
// with a volume factor and hand them on.
void BM_ConversionReference(benchmark::State& state) {
    AudioRig rig;
    std::vector<float> converted(frames * 2);
    volatile float volume = 100.0f / 3'276'800.0f;
    for (auto _ : state) {
        for (uint32_t i = 0; i < buffers; ++i) {
            const int16_t* samples = rig.samples();
            const float factor = volume;
            for (uint32_t k = 0; k < frames; ++k) {
                converted[2 * k] = static_cast<float>(samples[2 * k + 1]) * factor;
                converted[2 * k + 1] = static_cast<float>(samples[2 * k]) * factor;
            }
            discard(0, converted.data(), static_cast<uint32_t>(converted.size() * sizeof(float)));
        }
    }
    state.SetItemsProcessed(state.iterations() * buffers);
}
BENCHMARK(BM_ConversionReference);

} // namespace
