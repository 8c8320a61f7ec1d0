#pragma once
// The audio frames: their sizes, fixed at start-up from the rate the audio
// interface accepted, and the build of one frame on the audio thread, which
// hands the previous frame's samples to the audio interface and submits the
// new frame's command list to the scheduler as an RSP audio task.
#include <cstdint>

#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// 1 when a task was submitted, 0 when the library wrote no command.
GAME_ROUTINE(audio_frame_build, 0x100095A0, uint32_t(Out frame, PtrOrNull previous));

namespace audio {

// Frames are whole chunks of the synthesizer's 184 samples; a sample is one
// stereo pair of 16-bit values.
struct FrameSizes {
    uint32_t normal, reduced, largest;
};
FrameSizes frame_sizes(uint32_t rate, uint32_t multiplier);

// More samples than this still queued in the audio interface make a frame
// reduced (at most one in three).
inline constexpr uint32_t frame_catch_up_threshold = 248;

namespace audio_frame_record {
inline constexpr RecordField<uint32_t> buffer{0x00};
inline constexpr RecordField<uint32_t> output{0x04};
inline constexpr RecordField<int16_t> samples{0x08};
inline constexpr uint32_t task = 0x10;  // the scheduler task
inline constexpr uint32_t os_task = task + 0x18;
inline constexpr RecordField<uint16_t> done_type{0x70};
inline constexpr RecordField<uint32_t> self{0x74};
inline constexpr uint32_t size = 144;
inline constexpr uint32_t count = 3;
} // namespace audio_frame_record

} // namespace audio

} // namespace game
