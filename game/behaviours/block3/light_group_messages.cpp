/*
 * Sends message 34 to the light controllers and halos of a light group, turning the group number
 * into a controller and a halo class through two game tables; a second function does this for
 * groups 0 to 3. The other two functions stand apart: one acts on the lights of a fixed owner
 * behind a latch, the other runs a weather step and clears its timer.
 */
#include "game/behaviours/block3/room_scenery.h"
#include "game/tables.h"
#include "game/effects/asset_effects.h"
#include "game/effects/halos.h"
#include "game/framework/weather.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"

namespace game {

namespace {

namespace sd = block3_scenery_data;

constexpr uint32_t switch_message = 34, group_count = 4;
constexpr uint32_t toggled_owner = 6;

} // namespace

RECOMP_FUNC void light_controllers_message34(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4) & 0xFF;
    // Both table entries are words of which only the low byte is used.
    const uint32_t controller = read_u32(rdram, sd::light_group_controllers + 4 * n) & 0xFF;
    const uint32_t classes = read_u32(rdram, sd::light_group_classes + 4 * n) & 0xFF;
    fn::light_controllers_message(rdram, ctx, controller, switch_message, 0);
    fn::halo_broadcast_byte(rdram, ctx, classes, switch_message);
}

RECOMP_FUNC void light_groups_message34_all(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t n = 0; n < group_count; n++) fn::light_controllers_message34(rdram, ctx, n, 1u);
}

RECOMP_FUNC void light_group_toggle_b(uint8_t* rdram, recomp_context* ctx) {
    if (read_u8(rdram, sd::toggle_latch) != 0) return;  // once per room visit
    fn::light_set_by_owner(rdram, ctx, toggled_owner, 0);
    fn::projected_mesh_create(rdram, ctx);
    // Later calls return at the check above for as long as this byte is set.
    write_u8(rdram, sd::toggle_latch, 1);
}

RECOMP_FUNC void weather_step_hold(uint8_t* rdram, recomp_context* ctx) {
    fn::func_15179008(rdram, ctx, 0);
    // The timer never builds up, so the weather's timed changes stay away.
    write_u16(rdram, sd::weather_timer, 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(light_groups_message34_all, 0x150DEBE0, 0),
    GAME_FUNC(light_controllers_message34, 0x150DEC28, 0),
    GAME_FUNC(weather_step_hold, 0x150DEC90, 0),
    GAME_FUNC(light_group_toggle_b, 0x150E0300, 0),
};
} // namespace

extern const FunctionTable light_group_message_functions = functions;

} // namespace game
