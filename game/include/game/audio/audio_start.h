#pragma once
// The sound system's start at boot and the audio thread. The start makes
// the audio heap, the synthesizer, the sample-DMA buffers, the data cache's
// records, the command lists, the frame records and the queues, loads the
// bank file and the sequence table from the cartridge, makes the three
// sequence players and the sound player, and starts the audio thread, which
// builds an audio frame on every second retrace.
#include "game/kit.h"

namespace game {

// Once, before any other audio routine.
RECOMP_FUNC void sound_init(uint8_t* rdram, recomp_context* ctx);
// (synthesizer config, thread priority, output config).
RECOMP_FUNC void audio_start(uint8_t* rdram, recomp_context* ctx);
// Console thread 4's entry; never returns.
RECOMP_FUNC void audio_thread_main(uint8_t* rdram, recomp_context* ctx);
// (audio heap): the voice stream and the speech decoder's message ring.
RECOMP_FUNC void speech_messages_setup(uint8_t* rdram, recomp_context* ctx);

namespace audio {

// The output the game asks for and the synthesizer it configures.
inline constexpr uint32_t output_rate = 22020;
inline constexpr uint32_t list_capacity = 3072;
inline constexpr uint32_t audio_thread_id = 4;
inline constexpr uint32_t audio_thread_priority = 12;
inline constexpr vaddr audio_stack_top = 0x800406A0;
// Size slots of the sequence table: sequence numbers are 0-149.
inline constexpr uint32_t sequence_slots = 150;

} // namespace audio

} // namespace game
