/*
 * Runs the action a level entity holds for a character, and builds the nodes of a linked list of
 * spawn regions. The dispatchers pick a routine from a table by a number stored in the entity and
 * call it with the character in r4 and the entity in r5. The hit actions differ in flags, amount
 * and attacker but all end in hit(), while the kill action adds debris and a finish mark after its
 * hit. Spawn nodes are made by one routine and linked by another, so the caller has to check the
 * first result before using the second.
 */
#include "game/lights/entity_actions.h"

#include "game/characters/character_record.h"
#include "game/kernel/heap.h"
#include "game/lights/external_routines.h"
#include "game/lights/routine_table.h"
#include "game/player/player_state.h"
#include "game/scripting/level_entity.h"
#include "game/behaviours/block4/power_emitters.h"
#include "game/behaviours/common/entities.h"
#include "game/characters/attacks.h"
#include "game/characters/player_life.h"
#include "game/effects/debris_class.h"
#include "game/gfx/leaf_maths.h"

namespace game {

namespace ea = entity_actions;
namespace cr = character_record;
namespace le = level_entity;
namespace srn = spawn_region_node;

namespace {

RoutineTable action_routines("level-entity action table", ea::action_table, ea::actions);
RoutineTable player_routines("player action table", ea::player_action_table, ea::player_actions);

constexpr uint32_t no_attacker = 0xFFFFFFFF;

// A zero address from the table means there is no routine for n, and nothing is called.
void run(uint8_t* rdram, recomp_context* ctx, RoutineTable& table, int32_t n, vaddr character, vaddr entity) {
    if (const vaddr action = table.routine(rdram, n)) call_address(rdram, ctx, action, character, entity);
}

void hit(uint8_t* rdram, recomp_context* ctx, vaddr character, uint32_t flags, uint32_t amount, uint32_t attacker) {
    fn::char_hit_from_object(rdram, ctx, into(character), flags, amount, attacker);
}

// The amount comes from the yaw field of the character being hit, so it is read afresh for each
// hit. entity_action_hit_c and entity_action_kill_outside_core pass constants instead.
uint32_t hit_amount(uint8_t* rdram, vaddr character) { return load(rdram, character, cr::yaw); }

// The index in the character array of the character bound to the entity's
// object, or -1 when there is none.
uint32_t credited_attacker(uint8_t* rdram, recomp_context* ctx, vaddr entity) {
    const vaddr object = U32(fn::rect_arc_emitter_find(rdram, ctx, ptr(entity)));
    if (object == 0) return no_attacker;
    const vaddr character = read_u32(rdram, object + 0x98);
    if (character == 0) return no_attacker;
    // The byte distance from the start of the array divided by the record size gives the index: a
    // character two records in yields 2. The pointer must be the start of a record of that array,
    // as nothing here checks it.
    return static_cast<uint32_t>(static_cast<int32_t>(character - character_data::character_records) / static_cast<int32_t>(cr::size));
}

} // namespace

RECOMP_FUNC void entity_action_dispatch(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4), entity = U32(ctx->r5);
    run(rdram, ctx, action_routines, static_cast<int32_t>(load(rdram, entity, le::param_a)), character, entity);
}

RECOMP_FUNC void entity_action_player_dispatch(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4), entity = U32(ctx->r5);
    // Other characters leave without any action, so the routines in the player table can count on
    // getting the player's record.
    if (load(rdram, character, cr::id) != ea::player_id) return;
    run(rdram, ctx, player_routines, static_cast<int32_t>(load(rdram, entity, le::param_b)), character, entity);
}

RECOMP_FUNC void entity_action_hit_a(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    hit(rdram, ctx, character, 0x6001D, hit_amount(rdram, character), no_attacker);
}

RECOMP_FUNC void entity_action_hit_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    hit(rdram, ctx, character, 0x6002D, hit_amount(rdram, character), no_attacker);
}

RECOMP_FUNC void entity_action_hit_credited(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4), entity = U32(ctx->r5);
    // A failed lookup still leads to a hit, only with no attacker credited.
    const uint32_t attacker = credited_attacker(rdram, ctx, entity);
    hit(rdram, ctx, character, 0x6002E, hit_amount(rdram, character), attacker);
}

RECOMP_FUNC void entity_action_hit_c(uint8_t* rdram, recomp_context* ctx) {
    hit(rdram, ctx, U32(ctx->r4), 0x33, 0xC000, no_attacker);
}

RECOMP_FUNC void entity_action_kill_outside_core(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4), entity = U32(ctx->r5);
    const vaddr state = load(rdram, character, cr::player_state);
    // Characters without a player state are left alone, and so is one whose death phase is already
    // under way, which keeps the kill from being repeated during a death.
    if (state == 0 || load(rdram, state, player_state::death_phase) != 0) return;
    // A factor of 0 means there is no core, and the character is killed wherever it stands.
    // Otherwise the core is the scaled extent less the character's radius: extent 400, f 0.5 and
    // radius 30 give 170, so distance 169 is spared and 170 is not. Taking off the radius means
    // the whole body has to be inside, not just its centre.
    if (const uint32_t factor = load(rdram, entity, le::param_b); factor != 0) {
        const float f = static_cast<float>(factor) * read_f32(rdram, ea::core_scale);
        // Only the first and third coordinates are compared, so height plays no part. The
        // character's float position is truncated to whole units to match the entity's integers.
        const int32_t d = static_cast<int32_t>(U32(fn::dist2d_approx(rdram, ctx,
                                                                     U32(int32_t{load(rdram, entity, le::pos[0])}),
                                                                     U32(int32_t{load(rdram, entity, le::pos[2])}),
                                                                     U32(trunc_w_s(load(rdram, character, cr::pos[0]))),
                                                                     U32(trunc_w_s(load(rdram, character, cr::pos[2]))))));
        const float core = static_cast<float>(load(rdram, entity, le::extent[0])) * f -
                           static_cast<float>(load(rdram, character, cr::bounds_radius));
        if (static_cast<float>(d) < core) return;
    }
    hit(rdram, ctx, character, 0x2F, 0, no_attacker);
    fn::char_debris_effects(rdram, ctx, ptr(character), 1u, 1u, 1u, 1u, 0u, 255u, 1u);
    fn::char_mark_finished(rdram, ctx, into(character));
    fn::func_1507CD64(rdram, ctx, into(character), 6u);
}

RECOMP_FUNC void entity_action_none(uint8_t*, recomp_context*) {}

RECOMP_FUNC void spawn_region_node_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    // A node is refused while the heap runs low: the level plays on with
    // one spawn region fewer. The node is asked of the block routine itself.
    const vaddr node = heap::alloc_block(rdram, ctx, {srn::size, heap::Owner::level, heap::Align::mode2,
                                                      heap::Direction::lowest, heap::Policy::refuse_when_low});
    // A refused allocation skips the setup and returns 0 in r2. That 0 must not reach
    // spawn_region_node_push, which writes through the node without testing it.
    if (node != 0) {
        store(rdram, node, srn::entity, entity);
        // An entity of 0 is accepted and gives a node with no volume and no weight, without
        // calling either shape routine.
        store(rdram, node, srn::volume, entity ? fn::entity_shape_volume(rdram, ctx, ptr(entity)) : 0.0f);
        store(rdram, node, srn::weight, entity ? fn::object_scale_by_mode(rdram, ctx, ptr(entity)) : 0.0f);
        store(rdram, node, srn::next, 0u);
    }
    ctx->r2 = reg_of(node);
}

RECOMP_FUNC void spawn_region_node_push(uint8_t* rdram, recomp_context* ctx) {
    const vaddr head = U32(ctx->r4), node = U32(ctx->r5);
    // The old head goes into the node before the head is overwritten; the other way round the rest
    // of the list would be lost. Pushing N onto A, B gives N, A, B, so the newest node comes
    // first. Pushing a node that is already in the list would break the chain.
    store(rdram, node, srn::next, read_u32(rdram, head));
    write_u32(rdram, head, node);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(spawn_region_node_create, 0x1515F1B0, 172),
    GAME_FUNC(spawn_region_node_push, 0x1515F25C, 20),
    GAME_FUNC(entity_action_dispatch, 0x1515F270, 72),
    GAME_FUNC(entity_action_hit_a, 0x1515F2B8, 48),
    GAME_FUNC(entity_action_player_dispatch, 0x1515F2E8, 80),
    GAME_FUNC(entity_action_none, 0x1515FB70, 36),
    GAME_FUNC(entity_action_hit_b, 0x1515FB94, 48),
    GAME_FUNC(entity_action_hit_credited, 0x1515FBC4, 112),
    GAME_FUNC(entity_action_hit_c, 0x1515FC34, 44),
    GAME_FUNC(entity_action_kill_outside_core, 0x1515FC60, 320),
};
} // namespace

extern const FunctionTable entity_action_functions = functions;

} // namespace game
