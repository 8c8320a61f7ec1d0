#pragma once
// The sample-DMA window cache: the synthesizer reads instrument samples from
// the cartridge through 52 buffers of 2,048 bytes. A request inside a window
// already fetched is served from it; a miss takes a free buffer and starts a
// PI transfer into it (at most 32 a frame). Windows idle for two frames go
// back to the free list at the start of the next frame.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// The console address of sample_dma_fetch; the first call puts every buffer on the free list.
GAME_ROUTINE(sample_dma_setup, 0x10009980, Ptr(Out state));
// The physical address of the bytes, or 0 when no buffer is free or the frame's transfers are used up.
GAME_ROUTINE(sample_dma_fetch, 0x100097CC, uint32_t(uint32_t address, int32_t length));
// Start of an audio frame: waits for the last frame's transfers, frees idle
// windows and advances the audio frame counter.
GAME_ROUTINE(sample_dma_new_frame, 0x100099BC, void());
// Reset: stops the audio thread when it was started.
GAME_ROUTINE(audio_stop, 0x100093CC, void());

namespace audio {
namespace sample_dma_buffer {
inline constexpr RecordField<uint32_t> next{0x00};
inline constexpr RecordField<uint32_t> prev{0x04};
inline constexpr RecordField<uint32_t> start{0x08};
inline constexpr RecordField<uint32_t> last_use{0x0C};
inline constexpr RecordField<uint32_t> buffer{0x10};
inline constexpr uint32_t size = 20;
inline constexpr uint32_t count = 52;
inline constexpr uint32_t window = 2048;
} // namespace sample_dma_buffer
namespace sample_dma_state {
inline constexpr RecordField<uint8_t> initialised{0x00};
inline constexpr RecordField<uint32_t> used{0x04};
inline constexpr RecordField<uint32_t> free_list{0x08};
} // namespace sample_dma_state
inline constexpr uint32_t sample_dma_max_transfers = 32;
} // namespace audio

} // namespace game
