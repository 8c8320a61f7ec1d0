#pragma once
// The reader of the game's compressed sequences: up to 16 tracks of a
// MIDI-like stream in which each track plays on the channel of its number and
// repeated runs are back references (0xFE, a 16-bit distance back from the
// 0xFE, a count; 0xFE 0xFE is a literal 0xFE). The cursor hands out the
// whole sequence's next event, saves and restores reading positions, and
// finds the positions of numbered loop starts. Plus the semitone ratio the
// players scale filter cutoffs with.
#include "game/audio/records.h"
#include "game/kit.h"

namespace game {

// The cursor at the start of the sequence, every track with a non-zero header offset valid with its first
// delta read.
GAME_ROUTINE(cseq_init, 0x10017F80, void(OutTo<audio::cseq::record> seq, Ptr data));
// The track's next byte, back references resolved.
GAME_ROUTINE(cseq_read_byte, 0x100189D0, uint8_t(Out seq, uint32_t track));
// A variable-length quantity (7 bits a byte, most significant first, bit 7 on every byte but the last).
GAME_ROUTINE(seq_read_varlen, 0x10018BC4, uint32_t(Out seq, uint32_t track));
// The next event of the track due first (the lowest track on ties), its tick delta at +4; with loops 0 loop
// ends never jump back. With no valid track the event is type 19.
GAME_ROUTINE(seq_event_next, 0x10018100, void(OutTo<audio::cseq::record> seq, Out event, uint32_t loops));
// 1: decodes the track's event.
GAME_ROUTINE(seq_track_event, 0x100182A8, uint32_t(Out seq, uint32_t track, Out event, uint32_t loops));
// The reading position a marker scan saved.
GAME_ROUTINE(cseq_set_location, 0x100186DC, void(Out seq, Ptr location));
// Marker i receives the position just before the first loop start numbered first + i (a marker whose ticks
// word stays 0 was not found). The cursor itself does not move.
GAME_ROUTINE(cseq_find_markers, 0x10018790, void(Ptr seq, Out markers, uint32_t count, uint32_t first));
// 1 with the ticks to the next event written, 0 when no track is left. Takes the last delta off the tracks
// once, so the next event's read does not take it again.
GAME_ROUTINE(cseq_next_delta, 0x1001DBA0, uint32_t(Out seq, OutTo<uint32_t> out));
// The one-semitone ratio (game data) to the power n.
GAME_ROUTINE(semitones_to_ratio, 0x1001CEA4, float(int32_t n));

} // namespace game
