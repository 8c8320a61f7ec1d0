#pragma once
// The 812-byte CharacterRecord: 26 of them in console memory, the first the
// player's, the last a scratch attacker. Byte offsets of the fields the
// routines use; the record's owners give the rest.
#include "game/kit.h"

namespace game {

inline constexpr vaddr character_records = 0x800CC2D0;

namespace character_record {
inline constexpr uint32_t size = 812;
inline constexpr uint32_t count = 26;
inline constexpr uint32_t class_ = 0x000;        // 0: a free slot
inline constexpr uint32_t pos = 0x014;           // 3 floats
inline constexpr uint32_t heading = 0x076;       // u16, 65,536 a turn
inline constexpr uint32_t yaw = 0x07A;           // u16, 65,536 a turn
inline constexpr uint32_t bounce_flag = 0x102;   // byte; the camera keeps close while set
inline constexpr uint32_t player = 0x127;        // byte; 255: not a player
inline constexpr uint32_t ledge_state = 0x137;   // byte; non-zero while riding or hanging
inline constexpr uint32_t camera = 0x318;        // CameraRecord of a player with a view
inline constexpr uint32_t player_state = 0x31C;  // PlayerState block
} // namespace character_record

inline constexpr vaddr character_record_at(uint32_t slot) {
    return character_records + character_record::size * slot;
}

} // namespace game
