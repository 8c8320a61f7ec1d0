#pragma once
// The sound system's start at boot and the audio thread. The start makes
// the audio heap, the synthesizer, the sample-DMA buffers, the data cache's
// records, the command lists, the frame records and the queues, loads the
// bank file and the sequence table from the cartridge, makes the three
// sequence players and the sound player, and starts the audio thread, which
// builds an audio frame on every second retrace.
#include "game/audio/records.h"
#include "game/kit.h"

namespace game {

// Once, before any other audio routine.
GAME_ROUTINE(sound_init, 0x10008180, void());
GAME_ROUTINE(audio_start, 0x10008F90, void(OutTo<audio::synth_config::record> config, uint32_t priority, Ptr output));
// Console thread 4's entry; never returns.
GAME_ROUTINE(audio_thread_main, 0x10009400, void());
// The voice stream and the speech decoder's message ring.
GAME_ROUTINE(speech_messages_setup, 0x10012588, void(Out heap));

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
