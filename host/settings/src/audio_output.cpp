#include "host/settings/audio_output.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "game/kit.h"
#include "host/host_state.h"
#include "host/hooks/switches.h"
#include "menus/standard_tabs.h"
#include "osemu/clock.h"
#include "osemu/lockstep.h"
#include "recomp/run_state.h"

namespace fennik {

namespace {

constexpr uint32_t frame_bytes = 8;       // two float channels
constexpr uint32_t queue_margin = 736;    // frames the game may count on
constexpr uint64_t loudness_samples = 88'200;
constexpr long wav_header_bytes = 44;

const TextSwitch record_wav{"FENNIK_RECORD_WAV"};
const FlagSwitch probe{"FENNIK_PROBE"};

int sdl_queue(uint32_t device, const void* data, uint32_t bytes) { return SDL_QueueAudio(device, data, bytes); }
uint32_t sdl_queued_bytes(uint32_t device) { return SDL_GetQueuedAudioSize(device); }

// In lockstep the device plays by game time: what is queued drains at the
// game's rate as game time passes (and waits while nothing is queued), so
// the game paces its sound the same way in every run.
struct GameTimeDevice {
    uint64_t bytes = 0;
    int64_t last_ns = 0;
    uint32_t rate = 0;
};
GameTimeDevice game_time_device;

void game_time_drain(GameTimeDevice& d) {
    const int64_t now = osemu::game_clock_now();
    if (d.bytes == 0 || d.rate == 0 || now <= d.last_ns) {
        if (d.bytes == 0) d.last_ns = now;
        return;
    }
    const uint64_t frames = static_cast<uint64_t>(now - d.last_ns) * d.rate / 1'000'000'000;
    d.last_ns += static_cast<int64_t>(frames * 1'000'000'000 / d.rate);
    d.bytes = frames * frame_bytes >= d.bytes ? 0 : d.bytes - frames * frame_bytes;
    if (d.bytes == 0) d.last_ns = now;
}

int game_time_queue(uint32_t, const void*, uint32_t bytes) {
    game_time_drain(game_time_device);
    game_time_device.bytes += bytes;
    return 0;
}

uint32_t game_time_queued_bytes(uint32_t) {
    game_time_drain(game_time_device);
    return static_cast<uint32_t>(game_time_device.bytes);
}

struct AudioState {
    std::mutex mutex;
    SDL_AudioDeviceID device = 0;
    int32_t frequency = 0;
    std::vector<float> samples;
    AudioDeviceQueue queue{sdl_queue, sdl_queued_bytes};
    bool recording_decided = false;
    std::FILE* wav = nullptr;
    uint32_t wav_bytes = 0;
    std::vector<int16_t> wav_samples;
    double loudness_sum = 0;
    uint64_t loudness_count = 0;
    uint64_t loudness_reports = 0;
    bool warned_outside_ram = false;
};

AudioState& audio() {
    static AudioState state;
    return state;
}

// The main volume of the sound tab, 100 before the tab exists.
double main_volume() {
    try {
        return hostui::config::get_main_volume();
    } catch (const std::exception&) {
        return 100.0;
    }
}

void put_u32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put_u16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void write_wav_header(AudioState& a) {
    uint8_t header[wav_header_bytes];
    std::memcpy(header, "RIFF", 4);
    put_u32(header + 4, a.wav_bytes + 36);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put_u32(header + 16, 16);
    put_u16(header + 20, 1);
    put_u16(header + 22, 2);
    put_u32(header + 24, static_cast<uint32_t>(a.frequency));
    put_u32(header + 28, static_cast<uint32_t>(a.frequency) * 4);
    put_u16(header + 32, 4);
    put_u16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    put_u32(header + 40, a.wav_bytes);
    const long position = std::ftell(a.wav);
    std::fseek(a.wav, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, a.wav);
    std::fseek(a.wav, position, SEEK_SET);
}

void record(AudioState& a) {
    if (!a.recording_decided) {
        a.recording_decided = true;
        if (record_wav.is_set()) {
            a.wav = std::fopen(record_wav.text().c_str(), "wb");
            if (a.wav) {
                const uint8_t placeholder[wav_header_bytes] = {};
                std::fwrite(placeholder, 1, sizeof placeholder, a.wav);
            }
        }
    }
    // Nothing the game makes once the run is asked to end: in lockstep that
    // moment is a retrace, and what comes after it ran beside threads that
    // were ending, as far as the machine's pace took them.
    if (!a.wav || recomp::exit_flag().load()) return;
    a.wav_samples.resize(a.samples.size());
    for (size_t i = 0; i < a.samples.size(); ++i) {
        const float scaled = std::fmax(-32768.0f, std::fmin(32767.0f, a.samples[i] * 32767.0f));
        a.wav_samples[i] = static_cast<int16_t>(scaled);
    }
    std::fseek(a.wav, 0, SEEK_END);
    for (int16_t sample : a.wav_samples) {
        const uint8_t bytes[2] = {static_cast<uint8_t>(sample), static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8)};
        std::fwrite(bytes, 1, 2, a.wav);
    }
    a.wav_bytes += static_cast<uint32_t>(a.wav_samples.size() * 2);
    write_wav_header(a);
    std::fflush(a.wav);
}

void measure(AudioState& a) {
    if (!probe.is_set()) return;
    for (float sample : a.samples) a.loudness_sum += static_cast<double>(sample) * sample;
    a.loudness_count += a.samples.size();
    if (a.loudness_count < loudness_samples) return;
    ++a.loudness_reports;
    std::printf("[loudness] %zus %.5f\n", static_cast<size_t>(a.loudness_reports * 2),
                std::sqrt(a.loudness_sum / static_cast<double>(a.loudness_count)));
    a.loudness_sum = 0;
    a.loudness_count = 0;
}

// The runtime hands over a pointer it never checked: only a buffer lying
// wholly in console RAM is read.
bool in_console_ram(const int16_t* samples, uint32_t count) {
    const uint8_t* base = host_rdram.load(std::memory_order_acquire);
    if (base == nullptr) return false;
    const auto start = reinterpret_cast<uintptr_t>(samples);
    const auto begin = reinterpret_cast<uintptr_t>(base);
    const uintptr_t size = game::ram_end - game::ram_start;
    return start >= begin && start - begin <= size && size - (start - begin) >= uint64_t{count} * 2;
}

} // namespace

void set_audio_device_queue(const AudioDeviceQueue& queue) {
    std::lock_guard lock(audio().mutex);
    audio().queue = queue;
}

void audio_open_device(uint32_t sample_rate) {
    AudioState& a = audio();
    std::lock_guard lock(a.mutex);
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "[sound] SDL audio init failed: %s\n", SDL_GetError());
        return;
    }
    if (a.device != 0) SDL_CloseAudioDevice(a.device);
    a.frequency = static_cast<int32_t>(sample_rate);
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(sample_rate);
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 256;
    a.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (osemu::lockstep()) {
        game_time_device = {.bytes = 0, .last_ns = osemu::game_clock_now(), .rate = sample_rate};
        a.queue = {game_time_queue, game_time_queued_bytes};
    }
    if (a.device != 0) {
        SDL_PauseAudioDevice(a.device, 0);
    } else {
        std::fprintf(stderr, "[sound] SDL_OpenAudioDevice failed: %s\n", SDL_GetError());
    }
}

void audio_queue_samples(int16_t* samples, uint32_t sample_count) {
    AudioState& a = audio();
    std::lock_guard lock(a.mutex);
    if (a.device == 0) return;
    if (!in_console_ram(samples, sample_count)) {
        if (!a.warned_outside_ram) {
            a.warned_outside_ram = true;
            std::fprintf(stderr, "[sound] dropped a sample buffer outside console memory (%u samples)\n", sample_count);
        }
        return;
    }
    const auto factor = static_cast<float>(main_volume() / 3'276'800.0);
    // Whole stereo pairs only: an odd last sample has no partner.
    const uint32_t pairs = sample_count / 2;
    a.samples.resize(size_t{pairs} * 2);
    for (uint32_t k = 0; k < pairs; ++k) {
        a.samples[2 * k] = static_cast<float>(samples[2 * k + 1]) * factor;
        a.samples[2 * k + 1] = static_cast<float>(samples[2 * k]) * factor;
    }
    if (osemu::get_time_speed() == 1 && !a.samples.empty()) {
        a.queue.queue(a.device, a.samples.data(), static_cast<uint32_t>(a.samples.size() * sizeof(float)));
    }
    record(a);
    measure(a);
}

uint32_t audio_queued_frames() {
    AudioState& a = audio();
    std::lock_guard lock(a.mutex);
    if (a.device == 0) return 0;
    const uint32_t queued = a.queue.queued_bytes(a.device);
    return queued < (queue_margin + 1) * frame_bytes ? 0 : queued / frame_bytes - queue_margin;
}

void audio_save_queue(uint64_t& bytes, int64_t& drained_ago) {
    std::lock_guard lock(audio().mutex);
    // Read as it stands: a drain here would round differently from the
    // saving run's own drains and change what its game is told later.
    const bool game_time = osemu::lockstep() && audio().queue.queue == game_time_queue;
    bytes = game_time ? game_time_device.bytes : 0;
    // As an age: the loaded run's game clock need not read what the saving
    // run's did, but it goes on from the load as the saving run's went on.
    drained_ago = game_time ? osemu::game_clock_now() - game_time_device.last_ns : 0;
}

void audio_load_queue(uint64_t bytes, int64_t drained_ago) {
    std::lock_guard lock(audio().mutex);
    if (osemu::lockstep() && audio().queue.queue == game_time_queue) {
        game_time_device.bytes = bytes;
        game_time_device.last_ns = osemu::game_clock_now() - drained_ago;
    }
}

void reset_audio_output() {
    AudioState& a = audio();
    std::lock_guard lock(a.mutex);
    if (a.device != 0) SDL_CloseAudioDevice(a.device);
    a.device = 0;
    a.frequency = 0;
    if (a.wav) std::fclose(a.wav);
    a.wav = nullptr;
    a.recording_decided = false;
    a.wav_bytes = 0;
    a.loudness_sum = 0;
    a.loudness_count = 0;
    a.loudness_reports = 0;
    a.warned_outside_ram = false;
    a.queue = {sdl_queue, sdl_queued_bytes};
}

} // namespace fennik
