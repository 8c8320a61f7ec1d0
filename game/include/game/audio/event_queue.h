#pragma once
// The players' event queues: a fixed pool of items that move between a free
// list and a pending list ordered by due time, each pending item holding its
// delay in microseconds after the one before it (the first: after the
// player's current time). Removing an item from the middle adds its delay to
// the next one, so the other items keep their due times.
#include "game/kit.h"

namespace game {

// An empty queue whose free list holds the count 28-byte items of the array, the last one first.
GAME_ROUTINE(event_queue_init, 0x1001C060, void(Out queue, Out items, int32_t count));
// Copies the 16-byte event into a free item due delay microseconds from now, after the pending items due at
// the same time; 0x7FFFFFFF places it after every pending item with delay 0. Flag 2 masks interrupts
// meanwhile; without flag 1 the last free item stays in reserve and the post is dropped, as it is when no
// item is free.
GAME_ROUTINE(event_post, 0x1001C224, void(Out queue, Ptr event, int32_t delay, uint32_t flags));
// The first pending item's delay, its event copied out and the item freed; an empty queue gives type 0xFFFF
// and 0.
GAME_ROUTINE(event_next, 0x1001C108, uint32_t(Out queue, Out event));
// How far from now the first removed event with a non-zero due time was due (0 when none): removes every
// pending event of the type.
GAME_ROUTINE(event_queue_flush_type, 0x1001C4F0, int32_t(Out queue, uint16_t type));
// Removes the player's pending oscillator steps (types 23 and 24) whose word 4 is the object, calling the
// player's oscillator stop routine with each one's word 8, and clears the object's pending bit for each (byte
// +0x3B: bit 0 for 23, bit 1 for 24); stops once none is left.
GAME_ROUTINE(event_cancel_for, 0x1001BE94, void(Out player, Out object));

// A sequence player's four control posts; each posts with flags 2.
// Type 18, stop.
GAME_ROUTINE(seq_player_stop, 0x10018C60, void(Out player));
// Type 10 with the volume's low 16 bits at +4.
GAME_ROUTINE(seq_player_set_volume, 0x10018D00, void(Out player, int16_t volume));
// Type 16, pause.
GAME_ROUTINE(seq_player_pause, 0x10018D50, void(Out player));
// Type 2, a MIDI message with the three bytes, delay microseconds from now.
GAME_ROUTINE(seq_player_midi_send, 0x1001E400, void(Out player, int32_t delay, uint8_t status, uint8_t data1, uint8_t data2));

} // namespace game
