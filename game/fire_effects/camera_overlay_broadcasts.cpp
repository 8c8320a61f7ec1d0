/*
 * Sends camera overlay messages whose data is one word taken from r4. One routine sends the
 * switch-off code through four broadcasts in turn and then turns the radar off; the other sends
 * the meter flash code through the event table alone.
 */
#include "game/fire_effects/camera_overlay_broadcasts.h"

#include "game/frame.h"
#include "game/hud/hud_draw.h"
#include "game/kit.h"
#include "game/attach_effects/screen_template.h"
#include "game/lights/light_controllers.h"
#include "game/spray_effects/screen_filter.h"
#include "game/behaviours/common/handler_objects.h"

namespace game {

RECOMP_FUNC void broadcast_event33_all(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 8);
    const vaddr block = frame.at(0);
    // Receivers are handed the address of this stack word and not its value, so the frame must
    // stay open until the last broadcast has returned.
    write_u32(rdram, block, U32(ctx->r4));
    fn::broadcast_event33_lights(rdram, ctx, ptr(block), camera_overlay::overlays_off);
    fn::broadcast_event_table(rdram, ctx, ptr(block), camera_overlay::overlays_off);
    fn::broadcast_event33_group4(rdram, ctx, ptr(block), camera_overlay::overlays_off);
    fn::broadcast_event(rdram, ctx, ptr(block), camera_overlay::overlays_off);
    write_u8(rdram, hud_draw_state::radar_enabled, 0);
}

RECOMP_FUNC void broadcast_event_code70(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 8);
    write_u32(rdram, frame.at(0), U32(ctx->r4));
    fn::broadcast_event_table(rdram, ctx, ptr(frame.at(0)), camera_overlay::meter_flash);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(broadcast_event33_all, 0x151C9ED4, 100),
    GAME_FUNC(broadcast_event_code70, 0x151CC290, 44),
};
} // namespace

extern const FunctionTable camera_overlay_broadcast_functions = functions;

} // namespace game
