/*
 * Sets up a level's entities by dispatching through tables of guest routine addresses.
 * level_entities_init resets the spawn region list, then calls the routine chosen by each entity's
 * kind. Three further routines dispatch again, by sub-kind, by the low byte of param_a or by
 * param_b, and the rest do one small job themselves. All the table lookups go through run_entry,
 * which passes over an index outside the table and an empty entry.
 */
#include "game/behaviours/common/level_entity_pass.h"

#include "game/behaviours/common/external_routines.h"
#include "game/framework/room_data.h"
#include "game/lights/entity_actions.h"
#include "game/scripting/level_entity.h"
#include "game/debris_effects/falling_streams.h"

namespace game {

namespace ent = level_entity;
namespace tables = level_entity_tables;
namespace regs = level_entity_registers;

namespace {

// Entry `index` of a routine table, when the index lies inside it.
void run_entry(uint8_t* rdram, recomp_context* ctx, vaddr table, uint32_t count, uint32_t index, vaddr entity) {
    if (index >= count) return;
    const vaddr routine = read_u32(rdram, table + 4 * index);
    if (routine != 0) call_address(rdram, ctx, routine, entity);
}

// Keeps the low eight bits: a param_a of 0x0103 gives 3.
uint8_t param_a_low(uint8_t* rdram, vaddr entity) { return static_cast<uint8_t>(load(rdram, entity, ent::param_a)); }

} // namespace

RECOMP_FUNC void level_entities_init(uint8_t* rdram, recomp_context* ctx) {
    // The old nodes went with the previous level's blocks.
    write_u32(rdram, spawn_regions::list, 0);
    // The reset has to come before the loop, or it would discard whatever the init routines had
    // added.
    write_f32(rdram, spawn_regions::total, 0.0f);
    for (int32_t i = 0; i < read_s32(rdram, room_data::entity_count); i++) {
        const vaddr entity = level_entity_at(rdram, U32(i));
        // The kind sits above two low bits, so a kind_shape of 0x0D gives kind 3.
        run_entry(rdram, ctx, tables::kind_init, tables::kinds, load(rdram, entity, ent::kind_shape) >> 2, entity);
    }
}

RECOMP_FUNC void entity_init_by_subkind(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    run_entry(rdram, ctx, tables::subkind_init, tables::subkinds, load(rdram, entity, ent::sub_kind), entity);
    // The answer is 1 whether or not a routine was run.
    ctx->r2 = 1;
}

RECOMP_FUNC void entity_init_by_param_byte(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    run_entry(rdram, ctx, tables::param_init, tables::params, param_a_low(rdram, entity), entity);
    ctx->r2 = 1;
}

RECOMP_FUNC void entity_init_by_param_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    run_entry(rdram, ctx, tables::param_b_init, tables::params_b, load(rdram, entity, ent::param_b), entity);
    ctx->r2 = 1;
}

// Handed the entity as every init routine is; it does not read it.
// contract: 1 word -> v0
RECOMP_FUNC void entity_init_byte_clear(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, regs::init_byte, 0);
    ctx->r2 = 1;
}

RECOMP_FUNC void entity_slot_register(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    store(rdram, entity, ent::flags, load(rdram, entity, ent::flags) | regs::served_by_object);
    const uint32_t slot = param_a_low(rdram, entity);
    // The flag above is set for any slot number, but only one inside the table is recorded. A
    // later entity with the same slot replaces the earlier one.
    if (slot < regs::slots) write_u32(rdram, regs::site_entities + 4 * slot, entity);
    ctx->r2 = 1;
}

RECOMP_FUNC void entity_handler_object_30(uint8_t* rdram, recomp_context* ctx) {
    fn::handler_object_30(rdram, ctx, ptr(U32(ctx->r4)), 0xFFu, 1u);
    // Set after the call, so it replaces anything the call left in r2.
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(level_entities_init, 0x15013000, 0),
    GAME_FUNC(entity_init_by_subkind, 0x1501370C, 0),
    GAME_FUNC(entity_handler_object_30, 0x15013F9C, 0),
    GAME_FUNC(entity_init_by_param_byte, 0x15013FC4, 0),
    GAME_FUNC(entity_init_byte_clear, 0x1501407C, 0),
    GAME_FUNC(entity_slot_register, 0x150142AC, 0),
    GAME_FUNC(entity_init_by_param_b, 0x15015300, 0),
};
} // namespace

extern const FunctionTable level_entity_pass_functions = functions;

} // namespace game
