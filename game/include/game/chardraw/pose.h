#pragma once
// Joint matrices: a store of float 4x4 matrices per frame parity that the
// characters take from in preparation order, the root placement and the
// animation keys that pose a character, and the frame-end conversion of the
// frame's matrices to the fixed-point form the display list reads.
#include "game/kit.h"

namespace game {

namespace pose_data {
inline constexpr vaddr char_matrix_count = 0x800C3E7A;     // u16: taken this frame
inline constexpr vaddr char_matrix_capacity = 0x800C3E7C;  // u16: matrices per buffer
inline constexpr vaddr char_matrix_buffers = 0x800C3E80;   // word per frame parity
inline constexpr vaddr char_matrix_cursor = 0x800C3E88;
inline constexpr vaddr char_matrix_base = 0x800C3E8C;
inline constexpr vaddr char_ridden_mask = 0x800C3E74;      // bit n: someone stands on slot n
inline constexpr vaddr joint_flag_lists = 0x8008422C;      // word per list: (joint, value) pairs to joint 255
inline constexpr vaddr look_hook_counter = 0x800C3FFA;     // byte: reset before a joint-flag pose
inline constexpr vaddr root_displacement = 0x80088554;     // word: the pose's root motion, 1/32768
inline constexpr vaddr root_cycle_length = 0x80088558;     // word: 1/32 units; 0 no root motion
inline constexpr vaddr root_key_value = 0x8008857C;        // word: the root key the pose leaves
inline constexpr vaddr default_scale_x = 0x80096EF8;       // float, game data
inline constexpr vaddr default_scale_y = 0x80096EFC;
inline constexpr uint32_t matrix_size = 64;
inline constexpr uint16_t offsets_end = 0x1000;            // the joint channel offset list's end
inline constexpr uint32_t min_joint_flags = 68;            // the work areas the game sets aside
inline constexpr uint32_t min_key_bytes = 804;
} // namespace pose_data

GAME_ROUTINE(char_pose_build, 0x1502DF38, void(uint32_t slot, uint32_t single));
GAME_ROUTINE(char_pose_joints, 0x1502DB84, void(Ptr root, uint32_t slot));
// The keys around the current time of each playing channel, read from the cartridge into the buffer.
GAME_ROUTINE(anim_keys_fetch, 0x1502D824, void(OutOrNull state, OutOrNull character, Out buffer));
// -> the matrices its pose writes.
GAME_ROUTINE(func_1502DB20, 0x1502DB20, uint32_t(uint8_t type));
GAME_ROUTINE(char_matrices_to_fixed, 0x1502E474, void());
GAME_ROUTINE(char_draw_buffers_swap, 0x1502C380, void());

// The bytes anim_keys_fetch may write for a state's playing channels,
// alignment and whole-line DMA rounding included.
uint32_t anim_key_bytes(uint8_t* rdram, vaddr state);

} // namespace game
