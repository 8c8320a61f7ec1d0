/*
 * Handlers that record a level entity, whose address arrives in r4, in shared game memory. Two
 * store the address in a table slot picked by a parameter word of the entity; the third wraps it
 * in a node, pushes that on a list and adds the node's weight to a total. All three report 1 in r2
 * whether or not anything was recorded.
 */
#include "game/behaviours/common/entity_setup.h"

#include "entity_setup_kit.h"
#include "game/lights/entity_actions.h"

namespace game {

namespace {
namespace er = entity_registries;
namespace ent = level_entity;
using namespace entity_setup_kit;
} // namespace

RECOMP_FUNC void entity_register_slot6(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    if (const uint32_t slot = load(rdram, entity, ent::param_b); slot < er::slot6_count) {
        write_u32(rdram, er::slot6_entities + 4 * slot, entity);
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void entity_register_pair(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    mark_set_up(rdram, entity);
    if (const uint32_t which = load(rdram, entity, ent::param_a); which < 2) {
        write_u32(rdram, er::pair_entities + 4 * which, entity);
    }
    ctx->r2 = 1;
}

// New nodes go to the head, so the list runs against the table's order.
RECOMP_FUNC void entity_area_list_add(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    const vaddr node = U32(fn::spawn_region_node_create(rdram, ctx, ptr(entity)));
    ctx->r2 = 1;
    if (node == 0) return;
    fn::spawn_region_node_push(rdram, ctx, into(spawn_regions::list), into(node));
    // Reached only after a push, so a failed create leaves the list and the total unchanged.
    write_f32(rdram, spawn_regions::total,
              read_f32(rdram, spawn_regions::total) + load(rdram, node, spawn_region_node::weight));
    // The push ran on the same context and may have changed r2, so the result is set again.
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(entity_register_slot6, 0x15014004, 60),
    GAME_FUNC(entity_register_pair, 0x15014040, 60),
    GAME_FUNC(entity_area_list_add, 0x150150A4, 96),
};
} // namespace

extern const FunctionTable entity_registry_functions = functions;

} // namespace game
