#pragma once
// The reader of the game's compressed sequences: up to 16 tracks of a
// MIDI-like stream in which each track plays on the channel of its number and
// repeated runs are back references (0xFE, a 16-bit distance back from the
// 0xFE, a count; 0xFE 0xFE is a literal 0xFE). The cursor hands out the
// whole sequence's next event, saves and restores reading positions, and
// finds the positions of numbered loop starts. Plus the semitone ratio the
// players scale filter cutoffs with.
#include "game/kit.h"

namespace game {

// (cursor, data): the cursor at the start of the sequence, every track with
// a non-zero header offset valid with its first delta read.
RECOMP_FUNC void cseq_init(uint8_t* rdram, recomp_context* ctx);
// (cursor, track) -> v0 = the track's next byte, back references resolved.
RECOMP_FUNC void cseq_read_byte(uint8_t* rdram, recomp_context* ctx);
// (cursor, track) -> v0 = a variable-length quantity (7 bits a byte, most
// significant first, bit 7 on every byte but the last).
RECOMP_FUNC void seq_read_varlen(uint8_t* rdram, recomp_context* ctx);
// (cursor, event out, loops): the next event of the track due first (the
// lowest track on ties), its tick delta at +4; with loops 0 loop ends never
// jump back. With no valid track the event is type 19.
RECOMP_FUNC void seq_event_next(uint8_t* rdram, recomp_context* ctx);
// (cursor, track, event out, loops) -> v0 = 1: decodes the track's event.
RECOMP_FUNC void seq_track_event(uint8_t* rdram, recomp_context* ctx);
// (cursor, location): the reading position a marker scan saved.
RECOMP_FUNC void cseq_set_location(uint8_t* rdram, recomp_context* ctx);
// (cursor, markers, count, first): marker i receives the position just
// before the first loop start numbered first + i (a marker whose ticks word
// stays 0 was not found). The cursor itself does not move.
RECOMP_FUNC void cseq_find_markers(uint8_t* rdram, recomp_context* ctx);
// (cursor, ticks out) -> v0 = 1 with the ticks to the next event written,
// 0 when no track is left. Takes the last delta off the tracks once, so the
// next event's read does not take it again.
RECOMP_FUNC void cseq_next_delta(uint8_t* rdram, recomp_context* ctx);
// (n) -> f0 = the one-semitone ratio (game data) to the power n.
RECOMP_FUNC void semitones_to_ratio(uint8_t* rdram, recomp_context* ctx);

} // namespace game
