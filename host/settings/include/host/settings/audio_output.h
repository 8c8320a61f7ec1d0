#pragma once
// The game's sound on the host: the runtime's three audio callbacks open an
// SDL audio device at the game's rate, queue each sample buffer as float
// stereo with the main volume applied, and tell the game how much is still
// queued so it paces itself. Diagnostics: FENNIK_RECORD_WAV records what is
// queued to a WAV file until the run is asked to end, and FENNIK_PROBE prints a "[loudness]" line every
// 88,200 samples.
#include <cstdint>

namespace fennik {

// Opens (or reopens) the device at `sample_rate` Hz.
void audio_open_device(uint32_t sample_rate);
// `samples` lie in console memory, two to a host word with the left one in
// the upper half; `sample_count` counts both channels.
void audio_queue_samples(int16_t* samples, uint32_t sample_count);
// Stereo frames still queued beyond a margin of 736 frames.
uint32_t audio_queued_frames();
// For save states: in lockstep, the game-time device's bytes and the game
// time since they last drained, so that a loaded run's game hears the saving
// run's queue; a device playing in real time keeps nothing (0, 0) and takes
// nothing back.
void audio_save_queue(uint64_t& bytes, int64_t& drained_ago);
void audio_load_queue(uint64_t bytes, int64_t drained_ago);

// What the unit asks of the device; SDL's queue unless a test replaces it.
struct AudioDeviceQueue {
    int (*queue)(uint32_t device, const void* data, uint32_t bytes);
    uint32_t (*queued_bytes)(uint32_t device);
};
void set_audio_device_queue(const AudioDeviceQueue& queue);

// Tests: closes the device and forgets the recording and the meter.
void reset_audio_output();

} // namespace fennik
