#pragma once
// The music players by number (the slots 0, 1 and 2 of the table at
// 0x8003C900): small commands that turn the number into the player and post
// its control events, the start of a sequence on a slot (stop, bounded wait
// for the audio thread, load from the cartridge when the slot holds another
// sequence), and the player control calls they use. Only the low byte of a
// number counts; numbers are not bounded (0 to 2 are the valid ones).
#include "game/kit.h"

namespace game {

// Commands by player number.
RECOMP_FUNC void music_player_set_marker_queue(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void music_player_nop(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void music_player_clear_channel_level(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void music_player_set_channel_pan(uint8_t* rdram, recomp_context* ctx);
// (number, 16-bit channel mask, level, time): a fade of every channel of
// the mask, channel 0 first.
RECOMP_FUNC void music_player_fade_channels(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void music_player_get_tempo(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void music_player_set_effect_param(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void music_player_set_fx_send(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void music_player_set_volume(uint8_t* rdram, recomp_context* ctx);
// (number): the host forgets the slot's start, then the player stops.
RECOMP_FUNC void music_player_stop(uint8_t* rdram, recomp_context* ctx);

// (slot, sequence number) -> v0 = 0, or -1 when no buffer could be had.
RECOMP_FUNC void seq_slot_start(uint8_t* rdram, recomp_context* ctx);
// (slot) -> v0 = the player's state, reported busy by the host for a while
// after a start.
RECOMP_FUNC void seq_slot_state(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_slot_play(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_slot_pause(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_slot_channel_on(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_slot_switch_channels(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_slot_set_gate(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_slot_set_gate_mask(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_slot_set_channel_mask(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_slot_channel_gate(uint8_t* rdram, recomp_context* ctx);
// (slot, channel, target, time): time 0 or less gives 0 steps, else time ×
// 10 / 60 within 1..127.
RECOMP_FUNC void seq_slot_channel_fade(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_slot_set_controller65(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_slot_set_controller92_mask(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_slot_set_channel_report(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_slot_scan_markers(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_slot_seek_marker(uint8_t* rdram, recomp_context* ctx);

// Player control calls.
RECOMP_FUNC void seq_player_set_report_queue(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_player_set_channel_report(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_player_channel_off(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_player_channel_fade(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_player_set_controller65(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_player_set_controller92(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void seq_player_tempo(uint8_t* rdram, recomp_context* ctx);

namespace audio {
inline constexpr uint32_t music_slot_count = 3;
inline constexpr uint32_t sequence_count = 150;
inline constexpr uint16_t no_sequence = 0xFFFF;
} // namespace audio

} // namespace game
