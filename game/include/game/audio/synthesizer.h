#pragma once
// The synthesizer: its set-up from a configuration (effect buses with their
// effects and filters, physical voices, the pool of timed voice updates),
// the list of clients (the players) with the choice of the next one due,
// the conversions every player uses, and the frame build that runs the
// clients and writes the audio command list chunk by chunk.
#include "game/kit.h"

namespace game {

// (globals, config), once: the globals record, which begins with the
// synthesizer, is kept and the synthesizer set up. Later calls do nothing.
GAME_ROUTINE(audio_init, 0x10018DA0, void(Out globals, Ptr config));
// Detaches the globals: the client list is emptied and both pointers cleared.
GAME_ROUTINE(audio_close, 0x10018E0C, void());
// Sets up the synthesizer the global pointer names.
GAME_ROUTINE(synth_init, 0x10018E60, void(Ptr config));
// Due at once, linked at the head of the client list.
GAME_ROUTINE(synth_add_client, 0x1001C690, void(Out client));
// The same for the players that register themselves under this name.
GAME_ROUTINE(synth_add_player, 0x1001C700, void(Out client));
// Empties the client list.
GAME_ROUTINE(synth_delete, 0x1001E480, void());
// The due time of the client due soonest from the sample clock (the first on ties), left in *out; 0 and null
// when none is.
GAME_ROUTINE(synth_next_client, 0x10019A04, uint32_t(OutTo<vaddr> client));
// Output samples, rounded to the nearest.
GAME_ROUTINE(usec_to_samples, 0x10019964, uint32_t(int32_t usec));
// The same rounded down to a multiple of 16 samples.
GAME_ROUTINE(synth_time_to_samples, 0x100199C8, uint32_t(int32_t usec));
// The pitch ratio, by squaring a one-cent ratio.
GAME_ROUTINE(cents_to_ratio, 0x10019AB0, float(int32_t cents));

// The end of the commands written: runs the clients due within the frame, then writes the frame in chunks of
// at most 184 samples, each followed by its interleave and its save into the output; the count word receives
// the number of commands. Physical voices retired meanwhile become free.
GAME_ROUTINE(synth_frame_build, 0x10019498, Ptr(Out list, OutTo<uint32_t> count, uint32_t output, int32_t samples));
// One chunk: the mix buffers cleared (unless the speech stream has filled them), every bus pulled, its return
// mixed into the main mix and its filter run.
GAME_ROUTINE(synth_pull_chunk, 0x1001FB40, Ptr(uint32_t now, Out cmd));
// The bus's voices, those normalised as a group first with the group's gain on the main mix, then the others.
GAME_ROUTINE(bus_pull_voices, 0x100210C0, Ptr(uint32_t now, Out cmd, uint32_t bus, OutTo<uint32_t> counter));

} // namespace game
