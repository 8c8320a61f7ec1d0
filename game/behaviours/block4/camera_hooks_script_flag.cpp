// A camera hook that asks script question 0x4025 and sets flag 0x80 with a
// raised view (+0x190 at 85) or flag 0x08 with a level one from the answer.
#include "game/behaviours/block4/camera_hooks.h"
#include "game/behaviours/common/camera_hooks.h"

namespace game {

using namespace camera_hooks;

RECOMP_FUNC void camera_script_flag_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const bool on = holds(rdram, ctx, 0x4025, 0x2000);
    set_bits(rdram, c, cam::behaviour_flags, 0x80, on);
    set_bits(rdram, c, cam::behaviour_flags, 0x08, !on);
    put(rdram, c, cam::height_offset_target, on ? 85.0f : 0.0f);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_script_flag_hook, 0x150F9A20, 144),
};
} // namespace

extern const FunctionTable block4_script_flag_camera_hook_functions = functions;

} // namespace game
