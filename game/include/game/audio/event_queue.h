#pragma once
// The players' event queues: a fixed pool of items that move between a free
// list and a pending list ordered by due time, each pending item holding its
// delay in microseconds after the one before it (the first: after the
// player's current time). Removing an item from the middle adds its delay to
// the next one, so the other items keep their due times.
#include "game/kit.h"

namespace game {

// (queue, items, count): an empty queue whose free list holds the count
// 28-byte items of the array, the last one first.
RECOMP_FUNC void event_queue_init(uint8_t* rdram, recomp_context* ctx);
// (queue, event, delay, flags): copies the 16-byte event into a free item
// due delay microseconds from now, after the pending items due at the same
// time; 0x7FFFFFFF places it after every pending item with delay 0. Flag 2
// masks interrupts meanwhile; without flag 1 the last free item stays in
// reserve and the post is dropped, as it is when no item is free.
RECOMP_FUNC void event_post(uint8_t* rdram, recomp_context* ctx);
// (queue, event out) -> v0 = the first pending item's delay, its event
// copied out and the item freed; an empty queue gives type 0xFFFF and 0.
RECOMP_FUNC void event_next(uint8_t* rdram, recomp_context* ctx);
// (queue, type) -> v0 = how far from now the first removed event with a
// non-zero due time was due (0 when none): removes every pending event of
// the type.
RECOMP_FUNC void event_queue_flush_type(uint8_t* rdram, recomp_context* ctx);
// (player, object): removes the player's pending oscillator steps (types 23
// and 24) whose word 4 is the object, calling the player's oscillator stop
// routine with each one's word 8, and clears the object's pending bit for
// each (byte +0x3B: bit 0 for 23, bit 1 for 24); stops once none is left.
RECOMP_FUNC void event_cancel_for(uint8_t* rdram, recomp_context* ctx);

// A sequence player's four control posts; each posts with flags 2.
// (player): type 18, stop.
RECOMP_FUNC void seq_player_stop(uint8_t* rdram, recomp_context* ctx);
// (player, volume): type 10 with the volume's low 16 bits at +4.
RECOMP_FUNC void seq_player_set_volume(uint8_t* rdram, recomp_context* ctx);
// (player): type 16, pause.
RECOMP_FUNC void seq_player_pause(uint8_t* rdram, recomp_context* ctx);
// (player, delay, status, data 1, data 2 on the stack): type 2, a MIDI
// message with the three bytes, delay microseconds from now.
RECOMP_FUNC void seq_player_midi_send(uint8_t* rdram, recomp_context* ctx);

} // namespace game
