#pragma once
// Flip-book textures of level objects: each step points the object's
// texture (and palette) segments at the next frame image of a list chosen by
// room and object group, looping or running back and forth.
#include "game/kit.h"

namespace game {

namespace texture_frames_data {
inline constexpr vaddr table = 0x80089324;  // 24 rows of 12 bytes (game data)
inline constexpr uint32_t row_count = 24;
inline constexpr uint32_t row_size = 12;
// Row fields.
inline constexpr uint32_t frame_list = 0, frame_count = 4, group = 5, room = 6, period = 7, mode = 8;
inline constexpr uint8_t any_group = 0xFF;
inline constexpr uint16_t room_local_group = 0x8000;
// Inflated frames stay longer in the two rooms that flip many of them.
inline constexpr uint32_t long_keep = 3, normal_keep = 62;
inline constexpr int32_t long_keep_rooms[] = {6, 59};
inline constexpr uint32_t command_cap = 0x4000;
} // namespace texture_frames_data

// -> the index of the first 0xFD command (0 when none); second: that of the second.
GAME_ROUTINE(dl_find_texture_images, 0x1511A410, int32_t(Ptr list, OutTo<uint32_t> second));
GAME_ROUTINE(dbobj_texture_frames_step, 0x1511A494, void(Ptr object, Out cache, Out state));
GAME_ROUTINE(event_object_texture_update, 0x1511A6FC, void(Out object));
GAME_ROUTINE(bobbing_object_texture_update, 0x1511A738, void(Out object));

} // namespace game
