#pragma once
// The sequence player: a client of the synthesizer that plays a compact
// sequence on up to 16 channels. Every change reaches it as an event in its
// own queue; its handler runs the events that fall due and answers the time
// to the next. Each sounding note owns a voice state (the note voice) with
// its synthesizer voice; each channel keeps its instrument, levels and the
// settings the controller handlers change. Instruments are fetched on
// demand through the synthesizer's loader; a channel whose instrument is
// still on its way holds its messages and retries them a frame later.
#include "game/kit.h"

namespace game {

// Voice states. (player, key, velocity, channel) -> v0 = a voice state at
// the tail of the active list, or 0 when the pool is used up.
RECOMP_FUNC void voice_state_alloc(uint8_t* rdram, recomp_context* ctx);
// (player, voice): the voice state holding the synthesizer voice goes back
// to the free list.
RECOMP_FUNC void voice_state_free(uint8_t* rdram, recomp_context* ctx);
// (player, key, channel) -> v0 = the oldest sounding voice state of the key.
RECOMP_FUNC void voice_state_find(uint8_t* rdram, recomp_context* ctx);
// (player, voice, microseconds): fades the note out and posts its end
// 32,000 µs after the fade.
RECOMP_FUNC void voice_release(uint8_t* rdram, recomp_context* ctx);
// (player, voice, limit) -> v0 = 1 when the voice's pending end (if any)
// lay beyond the limit and was taken out.
RECOMP_FUNC void voice_cancel_end(uint8_t* rdram, recomp_context* ctx);
// (voice state, now) -> v0 = microseconds left of its envelope phase, 1,000
// once it has passed.
RECOMP_FUNC void voice_time_left(uint8_t* rdram, recomp_context* ctx);
// (player, key, velocity, channel) -> v0 = the channel's instrument's sound
// whose key and velocity ranges hold the note, by bisection; 0 when none.
RECOMP_FUNC void sound_lookup(uint8_t* rdram, recomp_context* ctx);

// Channels and notes.
RECOMP_FUNC void channel_init_all(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void channel_init(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_player_init_channels(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void channel_update_volumes(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void channel_update_filter(uint8_t* rdram, recomp_context* ctx);
// (voice state, player) -> v0: the note's volume, pan and effect mix.
RECOMP_FUNC void seq_note_volume(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_note_pan(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void voice_state_fx_mix(uint8_t* rdram, recomp_context* ctx);

// Controller handlers, each (player, event, channel, value).
RECOMP_FUNC void ctl_channel_volume(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ctl_channel_pan(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ctl_channel_priority(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ctl_marker_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ctl_program_bank(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ctl_filter_resonance(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_ctl_filter_offset(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ctl_gain_group(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ctl_sustain(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ctl_fx_flag(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_ctl_fx_mix(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ctl_fx_bus(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ctl_speech_bank(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ctl_speech_play(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ctl_level_slide(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_fade_step(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_ctl_fade_flags(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_ctl_gate(uint8_t* rdram, recomp_context* ctx);

// Instruments. (player, program index, channel) -> v0 = 1 while the
// instrument is on its way (the channel is then held), else 0.
RECOMP_FUNC void program_change(uint8_t* rdram, recomp_context* ctx);
// (synthesizer, slot address, index) -> v0 = the instrument (index -1) or
// its sound number index, 0 while it loads.
RECOMP_FUNC void bank_load(uint8_t* rdram, recomp_context* ctx);
// (synthesizer, instrument, index): one reference more on the record.
RECOMP_FUNC void bank_retain(uint8_t* rdram, recomp_context* ctx);

// Control: each posts an event (delay 0, flags 2) unless said otherwise.
RECOMP_FUNC void seqplayer_get_state(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seqplayer_play(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seqplayer_set_sequence(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sequence_player_set_bank(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seqplayer_set_fx_send(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seqplayer_set_effect_param(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seqplayer_set_channel_pan(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seqplayer_set_channel_level(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seqplayer_enable_channel(uint8_t* rdram, recomp_context* ctx);
// Written at once: mask 0xFFFF, every channel's level and target 255.
RECOMP_FUNC void seqplayer_reset_channel_levels(uint8_t* rdram, recomp_context* ctx);

// Creation, oscillators, tempo and the event list.
RECOMP_FUNC void seqplayer_new(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void osc_pool_setup(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void osc_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void osc_stop(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seqplayer_set_tempo(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seqplayer_post_next_event(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void event_list_insert(uint8_t* rdram, recomp_context* ctx);

// The handler and what it runs.
RECOMP_FUNC void __n_CSPVoiceHandler(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void __n_CSPHandleNextSeqEvent(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void __n_CSPHandleMIDIMsg(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_player_handle_tempo(uint8_t* rdram, recomp_context* ctx);

namespace audio {
// True when a compact sequence of `length` bytes at data holds its header
// and every track offset in it points inside it.
bool sequence_fits(uint8_t* rdram, vaddr data, uint32_t length);
} // namespace audio

} // namespace game
