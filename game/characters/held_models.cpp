// Held item models: separate records that follow the character holding
// them, switch poses with the owner's animation, show an extra part during
// the owner's active animation and a flash when it aims with no shots left,
// and leave as soon as the owner no longer holds them.
#include "game/characters/anim_state.h"
#include "game/characters/character_kinds.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/behaviours/block4/aim_beams.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/emitters/afterimages.h"
#include "game/player/character_death.h"
#include "motion_calls.h"

namespace game {

namespace cr = character_record;
namespace ps = player_state;
namespace as = anim_state;

namespace {

// One row ties a model type to the two owner animations it reacts to and to the extra part shown
// during the active one.
struct HeldType {
    uint8_t type;
    uint16_t owner_idle, owner_active;
    uint32_t part_set;
};
inline constexpr HeldType held_types[] = {{29, 196, 199, 57}, {110, 251, 252, 81}, {47, 712, 713, 81}};
// This type has no row in the table and is handled by vanishing_update, which follows different
// owner animations.
inline constexpr uint8_t vanishing_model = 65;
inline constexpr uint16_t owner_special = 198, owner_empty_aim = 266;
inline constexpr uint16_t model_idle = 0, model_default = 1, model_active = 2, model_special = 3;
inline constexpr uint16_t flash_ready = 0x2000, r_button = 0x10;

// The model lasts only while its owner plays animation 72 or 75. It changes to its own animation 1
// on 75 and removes itself when that one ends.
void vanishing_update(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr o) {
    const uint16_t owner_anim = load(rdram, o, cr::anim_id);
    if (owner_anim != 72 && owner_anim != 75) {
        fn::char_remove(rdram, ctx, into(c), 0u);
        return;
    }
    const vaddr state = load(rdram, c, cr::anim_state);
    const uint16_t anim = load(rdram, c, cr::anim_id);
    if (anim == 0 && load(rdram, state, as::frame) == 0.0f)
        fn::char_afterimage_start(rdram, ctx, ptr(c), 100u, 0u);
    if (anim == 0 && owner_anim == 75) motion::set_animation(rdram, ctx, c, 1, 1.0f, 3.0f);
    // The animation is read again because the line above may just have changed it. With 20 frames
    // the model goes at frame 19, before the animation can run past its end.
    if (load(rdram, c, cr::anim_id) == 1 && load(rdram, state, as::frame) >= load(rdram, state, as::frame_count) - 1.0f)
        fn::char_remove(rdram, ctx, into(c), 0u);
}

// An owner without a player state gives kind and phase 0, which fails the test below, so the model
// is removed.
bool owner_lets_go(uint8_t* rdram, vaddr o, vaddr op, uint8_t type) {
    if (load(rdram, o, cr::owner) != 0 || load(rdram, o, cr::life) == 0) return true;
    const uint8_t kind = op ? load(rdram, op, ps::action_kind) : 0;
    const uint8_t phase = op ? load(rdram, op, ps::action_phase) : 0;
    if (kind != 18 && kind != 24 && kind != 65 && phase != 3) return true;
    if (load(rdram, o, cr::link) != 0) return true;
    return type == 29 && load(rdram, o, cr::action_hold) != 0;
}

// Maps the owner's animation to one of four model poses. The model's held field remembers whether
// the extra part is attached, so attaching and detaching happen once each.
void pose(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr o, const HeldType& held) {
    const uint16_t owner_anim = load(rdram, o, cr::anim_id);
    const float owner_time = load(rdram, load(rdram, o, cr::anim_state), as::frame);
    const bool attached = load(rdram, c, cr::held) != 0;
    auto detach = [&] {
        store(rdram, c, cr::held, 0);
        fn::char_detach(rdram, ctx, ptr(c), held.part_set);
    };
    uint16_t anim;
    bool sync = true;
    if (owner_anim == held.owner_active) {
        // The part is visible from frame 6 up to frame 11 of the active animation: absent at 5,
        // shown at 10.9, gone at 11. If the owner's time skips this window, the part is not shown.
        if (!attached && owner_time >= 6.0f && owner_time < 11.0f) {
            store(rdram, c, cr::held, 1);
            fn::char_attach(rdram, ctx, into(c), held.part_set, 1.0f, 0u);
        } else if (attached && owner_time >= 11.0f) {
            detach();
        }
        anim = model_active;
    } else {
        // The owner can be interrupted inside the window, and without this the part would stay on
        // the model.
        if (attached) detach();
        if (owner_anim == held.owner_idle) {
            anim = model_idle;
        } else if (owner_anim == owner_special) {
            anim = model_special;
        } else {
            anim = model_default;
            // The default pose answers to any other owner animation, so there is no matching time
            // to follow.
            sync = false;
        }
    }
    motion::set_animation(rdram, ctx, c, anim, 1.0f, 0.0f);
    if (sync) fn::char_sync_animation(rdram, ctx, ptr(c), ptr(o));
}

void flash(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr o, vaddr op) {
    if (op == 0) return;
    uint32_t wanted = 1;
    // Action kind 18 counts as aiming by itself. Other kinds need the aim request and, for slots 0
    // to 3 without scripted control, the R button held as well.
    if (load(rdram, op, ps::action_kind) != 18) {
        wanted = load(rdram, op, ps::aim_requested);
        const uint32_t slot = slot_of_character(o);
        if (load(rdram, op, ps::scripted_control) == 0 && slot < 4) {
            // Two reads: the first gets the table's address, the second the slot's 4-byte pointer,
            // at offset 8 for slot 2.
            const vaddr pad = read_u32(rdram, read_u32(rdram, kinds_data::pad_table) + 4 * slot);
            if (!(read_u16(rdram, pad) & r_button)) wanted = 0;
        }
    }
    // The owner's AnimState +0x3C holds the shots left of its weapon here.
    const int16_t shots = load(rdram, load(rdram, o, cr::anim_state), as::blend_weight);
    if (load(rdram, o, cr::anim_id) == owner_empty_aim && shots <= 0 && wanted != 0 &&
        (load(rdram, op, ps::buttons) & flash_ready)) {
        // tether is the latch. It lets the flash start once while the conditions hold, and the
        // branch below sends the stop message once when they end.
        if (load(rdram, c, cr::tether) == 0) {
            fn::func_151026BC(rdram, ctx, ptr(o), 0xFFFFFFFFu, 3u, 1u, 255u, 1u);
            store(rdram, c, cr::tether, 1);
        }
    } else if (load(rdram, c, cr::tether) == 1) {
        store(rdram, c, cr::tether, 0);
        fn::broadcast_message4_code26(rdram, ctx, ptr(o));
    }
}

} // namespace

// Called with the model in r4. Its owner field is a slot number plus one, and nothing happens
// without an owner or while either record lacks an animation state.
void char_update_held_model(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t owner = load(rdram, c, cr::owner);
    if (load(rdram, c, cr::anim_state) == 0 || owner == 0) return;
    const vaddr o = character_of_slot(owner - 1u);
    if (load(rdram, o, cr::anim_state) == 0) return;
    const uint8_t type = load(rdram, c, cr::type);
    if (type == vanishing_model) {
        vanishing_update(rdram, ctx, c, o);
        return;
    }
    for (const HeldType& held : held_types) {
        if (held.type != type) continue;
        const vaddr op = load(rdram, o, cr::player_state);
        // Must come before the pose and flash steps, which would otherwise work on a model that
        // has just been removed.
        if (owner_lets_go(rdram, o, op, type)) {
            fn::char_remove_with_message(rdram, ctx, into(c), ptr(o));
            return;
        }
        pose(rdram, ctx, c, o, held);
        flash(rdram, ctx, c, o, op);
        return;
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_update_held_model, 0x15054A94, 0),
};
} // namespace
extern const FunctionTable held_model_functions{functions};

} // namespace game
