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
RECOMP_FUNC void audio_init(uint8_t* rdram, recomp_context* ctx);
// Detaches the globals: the client list is emptied and both pointers cleared.
RECOMP_FUNC void audio_close(uint8_t* rdram, recomp_context* ctx);
// (config): sets up the synthesizer the global pointer names.
RECOMP_FUNC void synth_init(uint8_t* rdram, recomp_context* ctx);
// (client): due at once, linked at the head of the client list.
RECOMP_FUNC void synth_add_client(uint8_t* rdram, recomp_context* ctx);
// The same for the players that register themselves under this name.
RECOMP_FUNC void synth_add_player(uint8_t* rdram, recomp_context* ctx);
// Empties the client list.
RECOMP_FUNC void synth_delete(uint8_t* rdram, recomp_context* ctx);
// (client out) -> v0 = the due time of the client due soonest from the
// sample clock (the first on ties), left in *out; 0 and null when none is.
RECOMP_FUNC void synth_next_client(uint8_t* rdram, recomp_context* ctx);
// (microseconds) -> v0 = output samples, rounded to the nearest.
RECOMP_FUNC void usec_to_samples(uint8_t* rdram, recomp_context* ctx);
// The same rounded down to a multiple of 16 samples.
RECOMP_FUNC void synth_time_to_samples(uint8_t* rdram, recomp_context* ctx);
// (cents) -> f0 = the pitch ratio, by squaring a one-cent ratio.
RECOMP_FUNC void cents_to_ratio(uint8_t* rdram, recomp_context* ctx);

// (command list, count word address, output address, samples) -> v0 = the
// end of the commands written: runs the clients due within the frame, then
// writes the frame in chunks of at most 184 samples, each followed by its
// interleave and its save into the output; the count word receives the
// number of commands. Physical voices retired meanwhile become free.
RECOMP_FUNC void synth_frame_build(uint8_t* rdram, recomp_context* ctx);
// (sample time, command pointer) -> v0: one chunk: the mix buffers cleared
// (unless the speech stream has filled them), every bus pulled, its return
// mixed into the main mix and its filter run.
RECOMP_FUNC void synth_pull_chunk(uint8_t* rdram, recomp_context* ctx);
// (sample time, command pointer, bus, count address) -> v0: the bus's
// voices, those normalised as a group first with the group's gain on the
// main mix, then the others.
RECOMP_FUNC void bus_pull_voices(uint8_t* rdram, recomp_context* ctx);

} // namespace game
