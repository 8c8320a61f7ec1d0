#include "game/behaviours/block4/external_routines.h"
#include "game/behaviours/block4/level_entity_handlers.h"
#include "game/tables.h"

namespace game {

namespace {
namespace at = block4_scenery_at;
namespace ed = level_entity_handler_data;
constexpr uint32_t dimmed_owner = 9;
} // namespace

RECOMP_FUNC void light_group_message(uint8_t* rdram, recomp_context* ctx) {
    uint32_t indices[ed::message_entity_count];
    for (uint32_t i = 0; i < ed::message_entity_count; i++) indices[i] = read_u32(rdram, ed::message_entities + 4 * i);
    const vaddr records = read_u32(rdram, ed::level_entities);
    for (uint32_t index : indices) call_address(rdram, ctx, at::broadcast_message4_wrap, 1, records + 52 * index);
    call_address(rdram, ctx, at::light_set_by_owner, dimmed_owner, 1);
}

RECOMP_FUNC void positional_sound_pair_tick(uint8_t* rdram, recomp_context* ctx) {
    call_address(rdram, ctx, at::wobble_strip_update, U32(ctx->r4));
}

RECOMP_FUNC void weather_system_tick(uint8_t* rdram, recomp_context* ctx) {
    call_address(rdram, ctx, at::func_15179008, 0);
}

RECOMP_FUNC void release_nothing(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void plain_sprite_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    call(rdram, ctx, release_nothing, s);
    call_address(rdram, ctx, at::sprite_destroy_retire_wrap, s);
}

RECOMP_FUNC void plain_sprite_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    call(rdram, ctx, release_nothing, s);
    call_address(rdram, ctx, at::sprite_destroy_free_wrap, s);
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
