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
#include "game/record_view.h"

namespace game {

// What the sequence players are made from: the counts and the heap the
// sound manager's start-up gives, and the oscillator routines the pool's
// set-up writes.
#define GAME_AUDIO_SEQ_PLAYER_CONFIG_FIELDS(X) \
    X(max_voices, 0x00, uint32_t, 1)           \
    X(max_events, 0x04, uint32_t, 1)           \
    X(channel_count, 0x08, uint8_t, 1)         \
    X(debug_flags, 0x09, uint8_t, 1)           \
    X(heap, 0x0C, uint32_t, 1)                 \
    X(osc_start, 0x10, uint32_t, 1)            \
    X(osc_update, 0x14, uint32_t, 1)           \
    X(osc_stop, 0x18, uint32_t, 1)
namespace seq_player_config {
inline constexpr uint32_t size = 28;
GAME_AUDIO_SEQ_PLAYER_CONFIG_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_SEQ_PLAYER_CONFIG_FIELDS(GAME_RECORD_FIELD_INFO)};
using record = RecordBlock<size, fields>;
} // namespace seq_player_config

// Voice states. (player, key, velocity, channel) -> v0 = a voice state at
// the tail of the active list, or 0 when the pool is used up.
GAME_ROUTINE(voice_state_alloc, 0x1001AF28, PtrOrNull(Out player, uint8_t key, uint8_t velocity, uint8_t channel));
// The voice state holding the synthesizer voice goes back to the free list.
GAME_ROUTINE(voice_state_free, 0x1001AAE0, void(Out player, Ptr voice));
// The oldest sounding voice state of the key.
GAME_ROUTINE(voice_state_find, 0x1001AFEC, PtrOrNull(Ptr player, uint8_t key, uint8_t channel));
// Fades the note out and posts its end 32,000 µs after the fade.
GAME_ROUTINE(voice_release, 0x1001ABA0, void(Out player, Out voice, int32_t usec));
// 1 when the voice's pending end (if any) lay beyond the limit and was taken out.
GAME_ROUTINE(voice_cancel_end, 0x1001ADA4, uint32_t(Out player, Ptr voice, int32_t limit));
// Microseconds left of its envelope phase, 1,000 once it has passed.
GAME_ROUTINE(voice_time_left, 0x1001B40C, int32_t(Ptr state, int32_t now));
// The channel's instrument's sound whose key and velocity ranges hold the note, by bisection; 0 when none.
GAME_ROUTINE(sound_lookup, 0x1001B07C, PtrOrNull(Ptr player, uint8_t key, uint8_t velocity, uint8_t channel));

// Channels and notes.
GAME_ROUTINE(channel_init_all, 0x1001B59C, void(Ptr player));
GAME_ROUTINE(channel_init, 0x1001B620, void(Ptr player, uint8_t channel));
GAME_ROUTINE(seq_player_init_channels, 0x1001B4D4, void(Ptr player, Ptr bank));
GAME_ROUTINE(channel_update_volumes, 0x1001A45C, void(Ptr player, uint8_t channel));
GAME_ROUTINE(channel_update_filter, 0x10019D98, void(Ptr player, uint8_t channel));
// The note's volume, pan and effect mix.
GAME_ROUTINE(seq_note_volume, 0x1001B200, int16_t(Ptr note, Ptr player));
GAME_ROUTINE(seq_note_pan, 0x1001B450, uint32_t(Ptr note, Ptr player));
GAME_ROUTINE(voice_state_fx_mix, 0x1001B310, uint8_t(Ptr state, Ptr player));

// Controller handlers, each (player, event, channel, value).
GAME_ROUTINE(ctl_channel_volume, 0x10019B50, void(Ptr player, Ptr event, uint8_t channel, uint8_t value));
GAME_ROUTINE(ctl_channel_pan, 0x10019C28, void(Ptr player, Ptr event, uint8_t channel, uint8_t value));
GAME_ROUTINE(ctl_channel_priority, 0x10019CD0, void(Ptr player, Ptr event, uint8_t channel, uint8_t value));
GAME_ROUTINE(ctl_marker_message, 0x10019CFC, void(Ptr player, Ptr event, uint8_t channel, uint8_t value));
GAME_ROUTINE(ctl_program_bank, 0x10019D6C, void(Ptr player, Ptr event, uint8_t channel, uint8_t value));
GAME_ROUTINE(ctl_filter_resonance, 0x10019ED8, void(Ptr player, Ptr event, uint8_t channel, uint8_t value));
GAME_ROUTINE(seq_ctl_filter_offset, 0x10019F38, void(Ptr player, Ptr event, uint8_t channel, uint8_t value));
GAME_ROUTINE(ctl_gain_group, 0x10019F98, void(Ptr player, Ptr event, uint8_t channel, uint8_t value));
GAME_ROUTINE(ctl_sustain, 0x1001A030, void(Out player, Ptr event, uint8_t channel, uint8_t value));
GAME_ROUTINE(ctl_fx_flag, 0x1001A224, void(Ptr player, Ptr event, uint8_t channel, uint8_t value));
GAME_ROUTINE(seq_ctl_fx_mix, 0x1001A2F8, void(Ptr player, Ptr event, uint8_t channel, uint8_t value));
GAME_ROUTINE(ctl_fx_bus, 0x1001A39C, void(Ptr player, Ptr event, uint8_t channel, uint8_t value));
GAME_ROUTINE(ctl_speech_bank, 0x1001A3E0, void(Out player, Ptr event, uint8_t channel, uint8_t value));
GAME_ROUTINE(ctl_speech_play, 0x1001A3FC, void(Ptr player, Ptr event, uint8_t channel, uint8_t value));
GAME_ROUTINE(ctl_level_slide, 0x1001A508, void(Out player, Out event, uint8_t channel, uint8_t value));
GAME_ROUTINE(seq_fade_step, 0x1001A704, void(Out player, Ptr event, uint8_t channel, uint8_t value));
GAME_ROUTINE(seq_ctl_fade_flags, 0x1001A9DC, void(Ptr player, Ptr event, uint8_t channel, uint8_t value));
GAME_ROUTINE(seq_ctl_gate, 0x1001AA08, void(Out player, Ptr event, uint8_t channel, uint8_t value));

// Instruments. (player, program index, channel) -> v0 = 1 while the
// instrument is on its way (the channel is then held), else 0.
GAME_ROUTINE(program_change, 0x1001B7D0, uint32_t(Ptr player, uint32_t program, uint8_t channel));
// The instrument (index -1) or its sound number index, 0 while it loads.
GAME_ROUTINE(bank_load, 0x1001BD34, PtrOrNull(Ptr synth, Out slot, int32_t index));
// One reference more on the record.
GAME_ROUTINE(bank_retain, 0x1001BE1C, void(Ptr synth, Out instrument, int32_t index));

// Control: each posts an event (delay 0, flags 2) unless said otherwise.
GAME_ROUTINE(seqplayer_get_state, 0x10017A80, uint32_t(Ptr player));
GAME_ROUTINE(seqplayer_play, 0x10017AA0, void(Out player));
GAME_ROUTINE(seqplayer_set_sequence, 0x10018CB0, void(Out player, Ptr sequence));
RECOMP_FUNC void sequence_player_set_bank(uint8_t* rdram, recomp_context* ctx);
GAME_ROUTINE(seqplayer_set_fx_send, 0x10017DF0, void(Out player, float offset, float scale));
GAME_ROUTINE(seqplayer_set_effect_param, 0x10017F10, void(Out player, uint8_t bus, uint8_t parameter, uint8_t section, uint32_t value));
GAME_ROUTINE(seqplayer_set_channel_pan, 0x10017D80, void(Out player, uint8_t channel, uint8_t pan));
GAME_ROUTINE(seqplayer_set_channel_level, 0x10017D30, void(Out player, uint8_t channel, uint8_t level));
GAME_ROUTINE(seqplayer_enable_channel, 0x10017C00, void(Out player, uint8_t channel));
// Written at once: mask 0xFFFF, every channel's level and target 255.
GAME_ROUTINE(seqplayer_reset_channel_levels, 0x10017B30, void(Out player));

// Creation, oscillators, tempo and the event list.
GAME_ROUTINE(seqplayer_new, 0x10013320, void(Out player, Ptr config));
GAME_ROUTINE(osc_pool_setup, 0x100131FC, void(OutTo<seq_player_config::record> config, uint32_t count));
GAME_ROUTINE(osc_update, 0x10012F94, uint32_t(Out oscillator, Out value));
GAME_ROUTINE(osc_stop, 0x100131D8, void(Out oscillator));
GAME_ROUTINE(seqplayer_set_tempo, 0x10015464, void(Out player, float tempo));
GAME_ROUTINE(seqplayer_post_next_event, 0x100154AC, void(Out player));
GAME_ROUTINE(event_list_insert, 0x10015310, void(Out queue, Out item));

// The handler and what it runs.
GAME_ROUTINE(__n_CSPVoiceHandler, 0x10013598, uint32_t(Out player));
RECOMP_FUNC void __n_CSPHandleNextSeqEvent(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void __n_CSPHandleMIDIMsg(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_player_handle_tempo(uint8_t* rdram, recomp_context* ctx);

namespace audio {
// True when a compact sequence of `length` bytes at data holds its header
// and every track offset in it points inside it.
bool sequence_fits(uint8_t* rdram, vaddr data, uint32_t length);
} // namespace audio

} // namespace game
