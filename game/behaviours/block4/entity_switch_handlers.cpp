/*
 * Passes level-entity messages, ticks and sprite destruction on to the routines that do the work;
 * the two destroy handlers share an empty release step and differ only in the sprite routine they
 * end with.
 */
#include "game/behaviours/block4/level_entity_handlers.h"
#include "game/tables.h"
#include "game/effects/halos.h"
#include "game/fire_effects/wall_beams.h"
#include "game/framework/weather.h"
#include "game/lights/lights.h"
#include "game/emitters/wobble_strips.h"

namespace game {

namespace {
namespace ed = level_entity_handler_data;
constexpr uint32_t dimmed_owner = 9;
} // namespace

// Sends message 1 to each listed entity, then calls light_set_by_owner for owner 9. The list is
// copied before the first broadcast, so what the receivers do cannot change which entities are
// reached.
RECOMP_FUNC void light_group_message(uint8_t* rdram, recomp_context* ctx) {
    uint32_t indices[ed::message_entity_count];
    for (uint32_t i = 0; i < ed::message_entity_count; i++) indices[i] = read_u32(rdram, ed::message_entities + 4 * i);
    const vaddr records = read_u32(rdram, ed::level_entities);
    // Records are 52 bytes apart, so index 3 lies 156 bytes past the base.
    for (uint32_t index : indices) fn::broadcast_message4_wrap(rdram, ctx, 1, records + 52 * index);
    fn::light_set_by_owner(rdram, ctx, dimmed_owner, 1);
}

// Whatever its name suggests, this runs the wobble strip update, with the registers handed on as
// they came.
RECOMP_FUNC void positional_sound_pair_tick(uint8_t* rdram, recomp_context* ctx) {
    fn::wobble_strip_update(rdram, ctx);
}

RECOMP_FUNC void weather_system_tick(uint8_t* rdram, recomp_context* ctx) {
    fn::func_15179008(rdram, ctx, 0);
}

RECOMP_FUNC void release_nothing(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void plain_sprite_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    // Held in a local because the first call uses the argument registers too.
    const vaddr s = U32(ctx->r4);
    fn::release_nothing(rdram, ctx, s);
    fn::sprite_destroy_retire_wrap(rdram, ctx, into(s));
}

RECOMP_FUNC void plain_sprite_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    fn::release_nothing(rdram, ctx, s);
    fn::sprite_destroy_free_wrap(rdram, ctx, into(s));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(positional_sound_pair_tick, 0x150F5310, 48),
    GAME_FUNC(light_group_message, 0x150F5340, 224),
    GAME_FUNC(weather_system_tick, 0x150F568C, 36),
    GAME_FUNC(release_nothing, 0x150F6478, 12),
    GAME_FUNC(plain_sprite_destroy_retire, 0x150F6484, 44),
    GAME_FUNC(plain_sprite_destroy_free, 0x150F64B0, 44),
};
} // namespace

extern const FunctionTable entity_switch_handler_functions = functions;

} // namespace game
