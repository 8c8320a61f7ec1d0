#pragma once
// The object lists' frame passes: two update passes, the view pass that
// caches each view's camera yaw, the draw pass that builds one layer of the
// frame's display list for one group, and the class and global frame hooks.
#include "game/kit.h"

namespace game {

namespace pass_data {
inline constexpr vaddr view_yaw_sin = 0x800DD1D8;  // 4 floats, one per view
inline constexpr vaddr view_yaw_cos = 0x800DD1E8;
inline constexpr vaddr main_view_yaw_sin = 0x800DD1D0;
inline constexpr vaddr main_view_yaw_cos = 0x800DD1D4;
inline constexpr vaddr object_frame_hooks = 0x8008CB64;  // 3 routine addresses, game data
inline constexpr vaddr sprite_tint_locked = 0x800D2DAB;  // byte
inline constexpr vaddr object_model_matrix = 0x80089470; // game data
inline constexpr uint32_t drawing_phase = 0x07000000;    // run_phase | class while a class draws
inline constexpr int32_t layer_count = 7;
} // namespace pass_data

RECOMP_FUNC void objects_update_all(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void objects_update_late(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void objects_view_pass(uint8_t* rdram, recomp_context* ctx);
// (display list, layer, view, group) -> display list
RECOMP_FUNC void objects_draw_pass(uint8_t* rdram, recomp_context* ctx);
// (layer, first out, last out): the classes [first, last) of a layer.
RECOMP_FUNC void objects_draw_layer_range(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void object_classes_frame_hooks(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void object_global_frame_hooks(uint8_t* rdram, recomp_context* ctx);
// A pre_draw handler: (list, class, group, view) -> the list; locks the tint.
RECOMP_FUNC void sprite_tint_lock_hook(uint8_t* rdram, recomp_context* ctx);

} // namespace game
