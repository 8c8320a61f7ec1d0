// Putting a gun in the player's hands, or taking it away, at once: for room
// starts and scripts, without the draw animation.
#include <span>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/player/context_actions.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"

namespace game {

namespace {

namespace cr = character_record;
namespace ps = player_state;

constexpr uint32_t kind9_sets[] = {29, 30};

// The held kind, its held state and its sets; the weapon hold byte 20 and
// free locks; then the gun's idle animation.
void equip(uint8_t* rdram, recomp_context* ctx, uint8_t kind, std::span<const uint32_t> sets, uint32_t anim) {
    const vaddr r = U32(ctx->r4);
    const vaddr p = load(rdram, r, cr::player_state);
    if (!in_ram(p, ps::size)) return;
    store(rdram, p, ps::action_kind, kind);
    store(rdram, p, ps::action_phase, 2);
    for (const uint32_t set : sets) fn::char_attach(rdram, ctx, into(r), set, 1.0f, 0u);
    store(rdram, r, cr::jump_lock, 20);
    store(rdram, r, cr::landing_marker, 0);
    store(rdram, r, cr::landing_stance, 0);
    if (kind == 9) store(rdram, p, ps::kind_timer, 60);
    fn::char_set_animation(rdram, ctx, into(r), anim, 1.0f, 0.0f, 0.0f, 0.0f, 0u);
}

} // namespace

void player_equip_kind9(uint8_t* rdram, recomp_context* ctx) { equip(rdram, ctx, 9, kind9_sets, 127); }

void player_equip_kind59(uint8_t* rdram, recomp_context* ctx) {
    constexpr uint32_t set[] = {137};
    equip(rdram, ctx, 59, set, 545);
}

void player_unequip(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const vaddr p = load(rdram, r, cr::player_state);
    if (!in_ram(p, ps::size)) return;
    store(rdram, p, ps::action_kind, 0);
    store(rdram, p, ps::action_phase, 0);
    for (const uint32_t set : kind9_sets) fn::char_detach(rdram, ctx, ptr(r), set);
    store(rdram, r, cr::jump_lock, 0);
    store(rdram, r, cr::landing_marker, 0);
    store(rdram, r, cr::landing_stance, 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(player_equip_kind9, 0x15063404, 0),
    GAME_FUNC(player_unequip, 0x150634E4, 0),
    GAME_FUNC(player_equip_kind59, 0x15063570, 0),
};
} // namespace
extern const FunctionTable held_weapon_functions{functions};

} // namespace game
