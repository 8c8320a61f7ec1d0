#pragma once
// Console addresses of the routines the camera calls through the function
// registry: the camera steps the frame step reaches by address (aiming, the
// first-person view, the command processor, shots, occlusion, recoil and
// shake), and the services of the collision, character, scripting, effect
// and front-end subsystems.
#include "game/kit.h"

namespace game::camera_at {

// Services of other subsystems.
inline constexpr vaddr sound_play_at_position = 0x1000FA64;
inline constexpr vaddr char_look_reset = 0x150627D4;
inline constexpr vaddr view_set_angles_saved = 0x1510B32C;
inline constexpr vaddr joint_point_to_world = 0x15143134;
// The scope overlays of the aim kind in a1 start; every overlay ends.
inline constexpr vaddr camera_mode_overlays_start = 0x151C9BA0;
inline constexpr vaddr broadcast_event33_all = 0x151C9ED4;

} // namespace game::camera_at
