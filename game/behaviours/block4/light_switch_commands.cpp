/*
 * Answers level events by switching lights and passing further events on, and sets or clears one
 * flag bit in an object on message. Both toggle handlers share one path and differ only in their
 * numbers.
 */
#include "game/behaviours/block4/level_entity_handlers.h"
#include "game/tables.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/lights/lights.h"

namespace game {

namespace {

namespace ed = level_entity_handler_data;

constexpr uint32_t sprite_flags = 0x58, raised = 0x2;

// Two owner and state pairs for the lights, then the event sent to the entity and the one sent
// with a null target.
struct Switch {
    uint32_t owner_a, state_a, owner_b, state_b, entity_event, plain_event;
};

// Both lights are set before either event goes out. The entity is found by index in an array of
// 52-byte records.
void run(uint8_t* rdram, recomp_context* ctx, const Switch& s) {
    fn::light_set_by_owner(rdram, ctx, s.owner_a, s.state_a);
    fn::light_set_by_owner(rdram, ctx, s.owner_b, s.state_b);
    const vaddr entity = read_u32(rdram, ed::level_entities) + 52 * ed::event_entity;
    fn::broadcast_event(rdram, ctx, ptr(entity), s.entity_event);
    fn::broadcast_event(rdram, ctx, ptr(0), s.plain_event);
}

} // namespace

RECOMP_FUNC void light_groups_toggle_event(uint8_t* rdram, recomp_context* ctx) {
    run(rdram, ctx, {8, 0, 11, 1, 48, 77});
}

RECOMP_FUNC void light_groups_toggle_event_b(uint8_t* rdram, recomp_context* ctx) {
    run(rdram, ctx, {8, 1, 7, 0, 49, 76});
}

// Code 83 sets the bit and 84 clears it; other codes leave the word untouched.
RECOMP_FUNC void sprite_flag_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr flags = U32(ctx->r4) + sprite_flags;
    const uint8_t code = static_cast<uint8_t>(ctx->r6);
    if (code == 83) write_u32(rdram, flags, read_u32(rdram, flags) | raised);
    if (code == 84) write_u32(rdram, flags, read_u32(rdram, flags) & ~raised);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(light_groups_toggle_event, 0x150FAD28, 80),
    GAME_FUNC(light_groups_toggle_event_b, 0x150FAD78, 80),
    GAME_FUNC(sprite_flag_message, 0x150FADC8, 80),
};
} // namespace

extern const FunctionTable light_switch_command_functions = functions;

} // namespace game
