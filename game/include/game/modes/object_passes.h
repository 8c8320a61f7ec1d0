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

GAME_ROUTINE(objects_update_all, 0x151670C0, void());
GAME_ROUTINE(objects_update_late, 0x151671E8, void());
GAME_ROUTINE(objects_view_pass, 0x15167310, void());
GAME_ROUTINE(objects_draw_pass, 0x151674F8, Ptr(Out dl, int32_t layer, int16_t view, int32_t group));
// The classes [first, last) of a layer.
GAME_ROUTINE(objects_draw_layer_range, 0x15168F84, void(int32_t layer, OutTo<uint32_t> first, OutTo<uint32_t> last));
GAME_ROUTINE(object_classes_frame_hooks, 0x15167010, void());
GAME_ROUTINE(object_global_frame_hooks, 0x1516706C, void());
// A pre_draw handler: gives the list back unchanged; locks the tint.
GAME_ROUTINE(sprite_tint_lock_hook, 0x15169668, Ptr(Ptr dl, uint32_t cls, uint32_t group, int16_t view));

} // namespace game
