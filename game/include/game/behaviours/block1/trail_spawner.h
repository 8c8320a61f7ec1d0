#pragma once
// The trail spawner (object class 37): follows a character or a fixed
// position and leaves class-82 effects behind it from a fixed pool of child
// slots. Live children sit on a used list, empty slots on a free list, both
// threaded through the slot array by 16-bit indices; a child that ends
// hands its slot back through `trail_child_unlink`.
#include "game/record_view.h"

namespace game {

namespace trail_spawner {
inline constexpr uint32_t object_class = 37;
inline constexpr uint32_t descriptor_size = 28;
inline constexpr uint32_t header_size = 0x48;  // the slot array follows
inline constexpr uint32_t slot_size = 8;
inline constexpr int16_t none = -1;
// Descriptor fields, as copied to +0x18.
inline constexpr RecordField<uint32_t> source{0x18}, owner{0x20};
inline constexpr RecordField<uint8_t> owner_id{0x24}, flags{0x30};
inline constexpr RecordField<float> rate{0x28};
inline constexpr RecordField<int16_t> slot_count{0x2C}, life{0x2E};
inline constexpr RecordField<float> last_x{0x34}, last_z{0x38}, accumulator{0x3C};
inline constexpr RecordField<uint32_t> slots{0x40};
inline constexpr RecordField<int16_t> used_head{0x44}, free_head{0x46};
inline constexpr uint32_t slot_child = 0, slot_next = 4;
inline constexpr uint8_t timed = 1, follow_position = 2, only_running = 4;
// The child effect's tail word naming its spawner, and its template position.
inline constexpr uint32_t child_spawner = 0xA8, child_position = 0x40;
} // namespace trail_spawner

namespace trail_spawner_data {
inline constexpr vaddr child_growth = 0x800A01C0;  // float of the child template
inline constexpr vaddr default_rate = 0x800A5E5C;  // float the character trail starts with
} // namespace trail_spawner_data

// -> the spawner, or 0 (no owner, no slots, no memory).
GAME_ROUTINE(trail_spawner_create, 0x150C0AC0, PtrOrNull(Ptr descriptor, uint8_t tag, uint32_t group));
GAME_ROUTINE(trail_spawner_message, 0x150C09B0, void(Out spawner, PtrOrNull data, uint8_t code));
// The class-37 destroy and free handlers and their shared part.
GAME_ROUTINE(trail_spawner_destroy_retire, 0x150C09F0, void(Out spawner));
GAME_ROUTINE(trail_spawner_destroy_free, 0x150C0A1C, void(Ptr spawner));
GAME_ROUTINE(trail_spawner_destroy_children, 0x150C0A48, void(Ptr spawner));
// The child's slot back from the used list to the free list.
GAME_ROUTINE(trail_child_unlink, 0x150C1198, void(Ptr child));
// The class-37 update.
GAME_ROUTINE(trail_emitter_update, 0x150C0C38, void(Out emitter));

} // namespace game
