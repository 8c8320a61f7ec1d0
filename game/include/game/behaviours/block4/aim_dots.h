#pragma once
// A script's aim dot on a character: each frame a ray along the character's
// aim, and at its end one of two dots, blue on the level (or on a character
// not fully visible), red on a fully visible character, which is tinted red.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

namespace aim_dot {
inline constexpr uint8_t kind = 55;
inline constexpr int8_t update_index = 67;
inline constexpr uint32_t payload_size = 120;
inline constexpr uint32_t attachment_kind = 27;
// Payload fields.
inline constexpr RecordField<uint32_t> owner{0x00};
inline constexpr RecordField<uint8_t> owner_id{0x04};
inline constexpr RecordField<uint32_t> world_dot{0x08}, character_dot{0x0C};
inline constexpr uint32_t hit = 0x10;  // the last aim ray's RayHit
inline constexpr RecordField<uint8_t> flags{0x74};
inline constexpr uint8_t ray_cast = 0x01;
inline constexpr uint8_t remove_message = 62;
// Game data.
inline constexpr vaddr dot_size = 0x800A1BB0, aim_scale = 0x800A1BB4, aim_reach = 0x800A1BB8;
inline constexpr vaddr aim_vector = 0x800D9A50;  // shared with the camera's rail hook
inline constexpr int8_t hidden = 3, shown = -1;   // draw-check entries
} // namespace aim_dot

// -> the aim-dot object or 0.
GAME_ROUTINE(aim_dot_create_command, 0x150F6DE4, PtrOrNull(Ptr character));
// Message 62 naming the character.
GAME_ROUTINE(aim_dot_remove_command, 0x150F6DB0, void(Ptr character));
GAME_ROUTINE(aim_dot_update, 0x150F706C, void(Out object));
GAME_ROUTINE(aim_dot_message, 0x150F7310, void(Out object, Ptr data, uint8_t code));
GAME_ROUTINE(aim_dot_release, 0x150F739C, void(Ptr object));
GAME_ROUTINE(aim_dot_destroy_retire, 0x150F740C, void(Out object));
GAME_ROUTINE(aim_dot_destroy_free, 0x150F7438, void(Out object));

} // namespace game
