#include "game/fire_effects/camera_overlay_broadcasts.h"

#include "game/frame.h"
#include "game/hud/hud_draw.h"
#include "game/kit.h"

namespace game {

namespace {

constexpr vaddr broadcast_event33_lights = 0x15160274;  // (data, code)
constexpr vaddr broadcast_event_table = 0x1515572C;     // (data, code)
constexpr vaddr broadcast_event33_group4 = 0x151A561C;  // (data, code)
constexpr vaddr broadcast_event = 0x151494E0;           // (data, code)

} // namespace

RECOMP_FUNC void broadcast_event33_all(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(ctx, 8);
    const vaddr block = frame.at(0);
    write_u32(rdram, block, U32(ctx->r4));
    for (const vaddr to : {broadcast_event33_lights, broadcast_event_table, broadcast_event33_group4, broadcast_event})
        call_address(rdram, ctx, to, block, camera_overlay::overlays_off);
    write_u8(rdram, hud_draw_state::radar_enabled, 0);
}

RECOMP_FUNC void broadcast_event_code70(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(ctx, 8);
    write_u32(rdram, frame.at(0), U32(ctx->r4));
    call_address(rdram, ctx, broadcast_event_table, frame.at(0), camera_overlay::meter_flash);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(broadcast_event33_all, 0x151C9ED4, 100),
    GAME_FUNC(broadcast_event_code70, 0x151CC290, 44),
};
} // namespace

extern const FunctionTable camera_overlay_broadcast_functions = functions;

} // namespace game
