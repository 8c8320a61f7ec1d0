// The camera view of player state 9: while the followed player's stats word
// is 9 the camera holds mode word 8 (pushed once into save slot 3, after
// slot 2's mode is restored) with fixed follow values. Leaving the state
// only drops the condition bit: the pushed mode stays until other code pops
// it.
#include "game/behaviours/block4/camera_hooks.h"
#include "game/behaviours/common/camera_hooks.h"
#include "game/camera/camera.h"
#include "game/characters/player_stats.h"

namespace game {

using namespace camera_hooks;
using namespace block4_camera_data;

namespace {
constexpr uint32_t state_view_flag = 0x800;  // of the condition flags
constexpr uint32_t stats_state_field = 1;
} // namespace

RECOMP_FUNC void camera_player_state_view(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t player = load(rdram, followed(rdram, c), chr::player);
    const uint32_t state = U32(fn::func_150859AC(rdram, ctx, player, stats_state_field));
    if (state == state_view) {
        pop_mode(rdram, ctx, c, state_view_restored_slot);
        if (push_mode(rdram, ctx, c, 8, 0, get(rdram, c, cam::view_profile), state_view_slot)) {
            set_bits(rdram, c, cam::behaviour_flags, 0x01300000, true);
            put(rdram, c, cam::aim_look_state, 0);
            set_bits(rdram, c, cam::behaviour_flags, 0x4, false);
            fn::camera_yaw_behind_target(rdram, ctx, into(c));
        }
        set_bits(rdram, c, cam::condition_flags, state_view_flag, true);
        set_follow_values(rdram, c, 150.0f, 340.0f);
        put(rdram, c, cam::height_offset_target, -6.0f);
    } else {
        set_bits(rdram, c, cam::condition_flags, state_view_flag, false);
    }
    const bool on = holds(rdram, ctx, 0x401A, 0x9000) || holds(rdram, ctx, 0x401B, 0x9000);
    set_bits(rdram, c, cam::behaviour_flags, 0x00010000, on);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_player_state_view, 0x15107FE0, 320),
};
} // namespace

extern const FunctionTable block4_player_state_camera_hook_functions = functions;

} // namespace game
