#pragma once
// Bounded effect queues: long-lived marks (floor decals, sprite marks) are
// pushed with the kind of routine that removes them; past its limit a queue
// removes the oldest at once, and a queue whose hold timer runs removes one
// per frame, oldest first, once nothing was pushed for its hold time.
#include "game/kit.h"

namespace game {

namespace effect_queue {
inline constexpr uint32_t queue_class = 29, node_class = 30;
inline constexpr uint32_t queue_size = 40, node_size = 32;
// EffectQueue (class 29).
inline constexpr uint32_t newest = 0x10, oldest = 0x14, limit = 0x18, count = 0x1C;
inline constexpr uint32_t hold_time = 0x20, hold_timer = 0x22, flags = 0x24;
inline constexpr uint8_t timer_runs = 0x01;
// EffectQueueNode (class 30).
inline constexpr uint32_t effect = 0x10, older = 0x14, newer = 0x18, kind = 0x1C;
inline constexpr vaddr release_table = 0x8008D5C0;  // game data: routine per kind, 0 = none
} // namespace effect_queue

GAME_ROUTINE(class29_create, 0x1518AADC, PtrOrNull(uint32_t limit, int16_t hold, uint8_t flags));
GAME_ROUTINE(effect_queue_node_create, 0x1518AB60, PtrOrNull(uint32_t effect, uint8_t kind));
// -> 1 when queued, 0 when released at once.
GAME_ROUTINE(effect_queue_push, 0x1518ABD0, uint32_t(Out queue, uint32_t effect, uint8_t kind));
// The class-29 update.
GAME_ROUTINE(effect_queue_update, 0x1518AA10, void(Out queue));

} // namespace game
