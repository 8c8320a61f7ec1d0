/*
 * Passes the console's audio calls to the installed host callbacks and keeps the sample rate
 * itself, because the reported queue length depends on it. Each call looks its callback up afresh
 * and copes with a null one.
 */
#include "osemu/audio.h"

#include <atomic>

#include "callback_sets.h"
#include "recomp.h"

namespace osemu {

namespace {
std::atomic<uint32_t> audio_frequency{48'000};
constexpr uint32_t default_queued_bytes = 100;
} // namespace

void ai_set_frequency(uint32_t frequency) {
    if (const auto set_frequency = audio_callbacks().set_frequency) {
        set_frequency(frequency);
    }
    audio_frequency.store(frequency);
}

void ai_set_next_buffer(uint8_t* rdram, int32_t buffer, uint32_t size) {
    // The size is in bytes and a sample takes two, so a size of 0 or 1 queues nothing.
    const uint32_t samples = size / 2;
    const auto queue_samples = audio_callbacks().queue_samples;
    if (samples != 0 && queue_samples != nullptr) {
        // Handed over where they lie; the host undoes the swap within words.
        queue_samples(reinterpret_cast<int16_t*>(rdram + RECOMP_ADDR((gpr)(int64_t)buffer)), samples);
    }
}

uint32_t ai_get_length() {
    const auto frames_remaining = audio_callbacks().get_frames_remaining;
    const uint32_t queued = frames_remaining != nullptr ? frames_remaining() * 4 : default_queued_bytes;
    // The margin is a sixtieth of the rate: 800 bytes at 48,000. With 1,000 frames left the result
    // is 4,000 - 800 = 3,200; the default of 100 bytes gives 0, as the comparison keeps the
    // unsigned subtraction from wrapping.
    const uint32_t margin = (uint32_t)((float)(audio_frequency.load() / 60) * 0.5f * 2.0f);
    return queued > margin ? queued - margin : 0;
}

AiState save_ai_state() {
    AiState state{audio_frequency.load()};
    if (const auto save_queue = audio_callbacks().save_queue) {
        save_queue(state.queued_bytes, state.drained_ago);
    }
    return state;
}

void load_ai_state(const AiState& state) {
    audio_frequency.store(state.frequency);
    if (const auto load_queue = audio_callbacks().load_queue) {
        load_queue(state.queued_bytes, state.drained_ago);
    }
}

} // namespace osemu
