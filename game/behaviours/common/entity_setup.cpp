/*
 * Set-up handlers for level entities: each takes the entity's address in r4 and returns 1 in r2.
 * Two look up a second handler in a table in game memory, by sub-kind or by parameter, and call it
 * by address; the others pass the entity or its fields to one create routine. Three of them first
 * set the entity's set-up bit through mark_set_up.
 */
#include "game/behaviours/common/entity_setup.h"

#include "entity_setup_kit.h"
#include "game/attach_effects/trailed_pieces.h"
#include "game/spray_effects/area_emitters.h"
#include "game/fire_effects/stat_pickup.h"

namespace game {

namespace {
namespace les = level_entity_setup;
namespace ent = level_entity;
using namespace entity_setup_kit;

constexpr uint32_t cutscene_entries_first = 15, cutscene_entries_last = 17;  // no set-up for them

bool cutscene_entry(uint8_t* rdram) {
    const uint8_t entry = read_u8(rdram, les::cutscene_mode);
    return read_u8(rdram, les::cutscene_flag) == 1 && entry >= cutscene_entries_first && entry <= cutscene_entries_last;
}

// Bits 0x01, 0x04, 0x08 and 0x10 pass as they are; 0x02 is inverted.
uint8_t lit_prop_flags(uint32_t word) { return static_cast<uint8_t>((word & 0x1D) | (~word & 0x02)); }
} // namespace

RECOMP_FUNC void entity_setup_handler_17(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    mark_set_up(rdram, entity);
    fn::entity_piece_emitter_create(rdram, ctx, ptr(entity));
    ctx->r2 = 1;
}

RECOMP_FUNC void entity_setup_by_subkind(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    const uint32_t sub_kind = load(rdram, entity, ent::sub_kind);
    // An index past the table and a zero table entry both mean there is nothing to run; the result
    // is 1 all the same.
    if (sub_kind < les::subkind_count) {
        if (const vaddr handler = read_u32(rdram, les::subkind_handlers + 4 * sub_kind)) {
            call_address(rdram, ctx, handler, entity);
        }
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void entity_setup_by_param(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    ctx->r2 = 1;
    mark_set_up(rdram, entity);
    const uint32_t index = load(rdram, entity, ent::param_a);
    // The mark is already set here, so an entity stopped by one of these gates stays marked
    // although its handler did not run.
    if (finale_reached(rdram) || cutscene_entry(rdram) || index >= les::param_count) return;
    const vaddr handler = read_u32(rdram, les::param_handlers + 4 * index);
    if (handler == 0) return;
    const float rate = static_cast<float>(load(rdram, entity, ent::param_b)) * read_f32(rdram, les::param_rate_scale);
    // The rate travels in an integer argument, so its bit pattern is passed rather than a rounded
    // value.
    call_address(rdram, ctx, handler, entity, float_bits(rate));
    ctx->r2 = 1;
}

RECOMP_FUNC void entity_setup_region_lit_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    mark_set_up(rdram, entity);
    StackFrame frame(rdram, ctx, 16);
    write_vec3(rdram, frame.at(0), position_of(rdram, entity));
    const uint32_t word = load(rdram, entity, ent::param_a);
    // Only a wholly zero word falls back to kind 1: 0x100 is not zero, and its low byte gives kind
    // 0.
    const uint32_t kind = word == 0 ? 1 : word & 0xFF;
    fn::stat_pickup_create(rdram, ctx, ptr(frame.at(0)), load(rdram, entity, ent::yaw), kind,
                           uint32_t{read_u8(rdram, entity + ent::param_b + 3)}, 1u, 255u, 1u);
    ctx->r2 = 1;
}

RECOMP_FUNC void entity_setup_lit_prop(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    // A parameter word of 0 gives flags 0x02 and 0x1F gives 0x1D; the next argument is the low
    // byte of param_b, at offset 3 of a big-endian word.
    fn::lit_prop_with_light(rdram, ctx, uint32_t{lit_prop_flags(load(rdram, entity, ent::param_a))},
                            uint32_t{read_u8(rdram, entity + ent::param_b + 3)}, ptr(entity), nullptr,
                            read_f32(rdram, les::lit_prop_scale), 100.0f, 0xFFFFFFFFu, 255u, 1u);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(entity_setup_handler_17, 0x1501374C, 44),
    GAME_FUNC(entity_setup_by_subkind, 0x1501396C, 64),
    GAME_FUNC(entity_setup_by_param, 0x15013C38, 256),
    GAME_FUNC(entity_setup_region_lit_effect, 0x15013D38, 176),
    GAME_FUNC(entity_setup_lit_prop, 0x15014144, 220),
};
} // namespace

extern const FunctionTable level_entity_setup_functions = functions;

} // namespace game
