// Room camera hooks: script-side conditions mirrored into the camera's flag
// word for rooms 45, 48 and 52, and a close follow that snaps the camera
// back to a slow followed character it has fallen far behind.
#include <initializer_list>

#include "game/behaviours/block4/camera_hooks.h"
#include "game/behaviours/common/camera_hooks.h"

namespace game {

using namespace camera_hooks;
using namespace block4_camera_data;

namespace {

// The first question of the list answered non-zero; the rest are not asked.
bool any_of(uint8_t* rdram, recomp_context* ctx, std::initializer_list<uint32_t> words, uint32_t argument) {
    for (uint32_t w : words) {
        if (holds(rdram, ctx, w, argument)) return true;
    }
    return false;
}

} // namespace

RECOMP_FUNC void camera_room_script_flags(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    set_bits(rdram, c, cam::behaviour_flags, 0x01000000, load(rdram, followed(rdram, c), chr::water) == 1);
    const uint32_t view = view_reference | get(rdram, c, cam::camera_index);
    switch (room(rdram)) {
    case 52: set_bits(rdram, c, cam::behaviour_flags, 0x200, holds(rdram, ctx, 0x406D, view)); break;
    case 48: set_bits(rdram, c, cam::behaviour_flags, 0x200, any_of(rdram, ctx, {0x403C, 0x403D}, view)); break;
    case 45:
        set_bits(rdram, c, cam::behaviour_flags, 0x20000000, any_of(rdram, ctx, {0x4053, 0x4054, 0x4056, 0x4057}, view));
        set_bits(rdram, c, cam::behaviour_flags, 0x80000000, any_of(rdram, ctx, {0x4058, 0x4059}, view_reference));
        break;
    default: break;
    }
}

RECOMP_FUNC void camera_close_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (!(get(rdram, c, cam::entity_kind) == 0 && get(rdram, c, cam::shot_active) != 0)) {
        set_follow_values(rdram, c, 117.0f, 370.0f);
        put(rdram, c, cam::height_offset_target, 77.0f);
    }
    if (load(rdram, followed(rdram, c), chr::speed) < 50.0f && get(rdram, c, cam::probe_missed) == 0 &&
        far_behind(rdram, c)) {
        snap_to_followed(rdram, ctx, c);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_room_script_flags, 0x15103430, 608),
    GAME_FUNC(camera_close_follow, 0x15104520, 192),
};
} // namespace

extern const FunctionTable block4_room_camera_hook_functions = functions;

} // namespace game
