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
GAME_ROUTINE(music_player_set_marker_queue, 0x10008570, void(uint8_t number, Ptr queue));
GAME_ROUTINE(music_player_nop, 0x100085A4, void(uint8_t number, uint32_t not_read_a, uint32_t not_read_b));
GAME_ROUTINE(music_player_clear_channel_level, 0x100085F8, void(uint8_t number, uint8_t channel));
GAME_ROUTINE(music_player_set_channel_pan, 0x10008744, void(uint8_t number, uint8_t channel, uint8_t pan));
// A fade of every channel of the mask, channel 0 first.
GAME_ROUTINE(music_player_fade_channels, 0x10008790, void(uint8_t number, uint16_t mask, uint8_t level, int32_t time));
GAME_ROUTINE(music_player_get_tempo, 0x10008B2C, uint32_t(uint8_t number));
GAME_ROUTINE(music_player_set_effect_param, 0x10008B60, void(uint8_t number, uint8_t bus, uint8_t parameter, uint8_t section, uint32_t value));
GAME_ROUTINE(music_player_set_fx_send, 0x10008BC0, void(uint8_t number, float offset, float scale));
GAME_ROUTINE(music_player_set_volume, 0x10008EE0, void(uint8_t number, int16_t volume));
// The host forgets the slot's start, then the player stops.
GAME_ROUTINE(music_player_stop, 0x10008F24, void(uint8_t number));

// 0, or -1 when no buffer could be had.
GAME_ROUTINE(seq_slot_start, 0x10008CE8, int32_t(uint8_t slot, uint16_t number));
// The player's state, reported busy by the host for a while after a start.
GAME_ROUTINE(seq_slot_state, 0x1000853C, uint32_t(uint8_t slot));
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
