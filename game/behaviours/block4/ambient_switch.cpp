// The message handler of the ambient-light switch, a handler object: four
// message codes turn its per-frame handler on or off and ask for a black or
// a white ambient light at the highest priority.
#include "game/behaviours/block4/camera_externals.h"
#include "game/behaviours/block4/camera_hooks.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/lights/lights.h"

namespace game {

namespace {
constexpr int8_t switch_update = 30;
constexpr uint32_t top_priority = 255;
} // namespace

RECOMP_FUNC void ambient_switch_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint8_t code = static_cast<uint8_t>(ctx->r6);
    switch (code) {
    case 76:
        store(rdram, object, simple_object::update, -1);
        fn::ambient_color_request(rdram, ctx, 0u, 0u, 0u, top_priority);
        break;
    case 77: store(rdram, object, simple_object::update, switch_update); break;
    case 78: store(rdram, object, simple_object::update, -1); break;
    case 79:
        store(rdram, object, simple_object::update, -1);
        fn::ambient_color_request(rdram, ctx, 255u, 255u, 255u, top_priority);
        break;
    default: break;
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(ambient_switch_message, 0x150FA468, 184),
};
} // namespace

extern const FunctionTable block4_ambient_switch_functions = functions;

} // namespace game
