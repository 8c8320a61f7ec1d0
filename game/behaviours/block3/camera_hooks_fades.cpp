// A camera hook with four script-driven fades: each answer springs its value
// toward 192 (true) or 255 (false), the value goes out to a script command,
// and the camera's flags follow the answers.
#include "game/behaviours/block3/camera_hooks.h"
#include "game/behaviours/common/camera_hooks.h"
#include "game/hud/angles.h"
#include "game/scripting/script_commands.h"

namespace game {

using namespace camera_hooks;
using namespace block3_camera_data;

RECOMP_FUNC void camera_fade_query_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    set_bits(rdram, c, cam::behaviour_flags, 0x10, true);
    bool any = false;
    for (uint32_t i = 0; i < fade_count; i++) {
        const vaddr value = fade_values + 4 * i, target = fade_targets + 4 * i;
        const bool on = holds(rdram, ctx, read_u32(rdram, fade_questions + 4 * i), 0x9000);
        if (on) {
            write_f32(rdram, target, 192.0f);
            set_bits(rdram, c, cam::behaviour_flags, 0x80021010, true);
            any = true;
        } else {
            write_f32(rdram, target, 255.0f);
        }
        fn::spring_approach(rdram, ctx, into(value), read_f32(rdram, target), into(fade_velocities + 4 * i), 4.0f, 6.0f,
                            get(rdram, c, cam::time_step));
        const uint32_t level = U32(TRUNC_W_S(read_f32(rdram, value))) & 0xFF;
        fn::script_command_call_b(rdram, ctx, 1u, read_u32(rdram, fade_outputs + 4 * i), 18u, level);
    }
    if (!any) put(rdram, c, cam::behaviour_flags, get(rdram, c, cam::behaviour_flags) & 0x7FFDEFFFu);
    set_bits(rdram, c, cam::behaviour_flags, 0x80000000, !holds(rdram, ctx, 0x403D, 0x2000));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_fade_query_hook, 0x150E1860, 0),
};
} // namespace

extern const FunctionTable block3_fade_camera_hook_functions = functions;

} // namespace game
