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
GAME_ROUTINE(event_queue_init, 0x1001C060, void(Out queue, Ptr items, uint32_t count));
// (queue, event, delay, flags): copies the 16-byte event into a free item
// due delay microseconds from now, after the pending items due at the same
// time; 0x7FFFFFFF places it after every pending item with delay 0. Flag 2
// masks interrupts meanwhile; without flag 1 the last free item stays in
// reserve and the post is dropped, as it is when no item is free.
GAME_ROUTINE(event_post, 0x1001C224, void(uint32_t queue, Ptr event, uint32_t delay, uint32_t flags));
// (queue, event out) -> v0 = the first pending item's delay, its event
// copied out and the item freed; an empty queue gives type 0xFFFF and 0.
GAME_ROUTINE(event_next, 0x1001C108, uint32_t(uint32_t queue, Out event));
// (queue, type) -> v0 = how far from now the first removed event with a
// non-zero due time was due (0 when none): removes every pending event of
// the type.
GAME_ROUTINE(event_queue_flush_type, 0x1001C4F0, uint32_t(Ptr queue, uint32_t type));
// (player, object): removes the player's pending oscillator steps (types 23
// and 24) whose word 4 is the object, calling the player's oscillator stop
// routine with each one's word 8, and clears the object's pending bit for
// each (byte +0x3B: bit 0 for 23, bit 1 for 24); stops once none is left.
GAME_ROUTINE(event_cancel_for, 0x1001BE94, void(Ptr player, Out object));

// A sequence player's four control posts; each posts with flags 2.
// (player): type 18, stop.
GAME_ROUTINE(seq_player_stop, 0x10018C60, void(uint32_t a0));
// (player, volume): type 10 with the volume's low 16 bits at +4.
GAME_ROUTINE(seq_player_set_volume, 0x10018D00, void(Ptr player, int16_t volume));
// (player): type 16, pause.
GAME_ROUTINE(seq_player_pause, 0x10018D50, void(uint32_t a0));
// (player, delay, status, data 1, data 2 on the stack): type 2, a MIDI
// message with the three bytes, delay microseconds from now.
GAME_ROUTINE(seq_player_midi_send, 0x1001E400, void(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t data2));

} // namespace game
