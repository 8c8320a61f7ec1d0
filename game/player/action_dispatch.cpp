// The player's action dispatch: the action kind of the frame (posted by a
// trigger, the default, or forced by what the player holds or rides or by
// L), then the action state machine and the context action routine.
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/player/frame_pass.h"
#include "game/player/player_moves.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/player/context_actions.h"
#include "game/characters/talk.h"

namespace game {

namespace cr = character_record;
namespace ps = player_state;
namespace cf = character_frame;

namespace {

inline constexpr uint16_t button_l = 0x20, button_b = 0x4000;
inline constexpr uint8_t kind_l_action = 26, kind_slide = 60;

uint8_t owner_kind(uint8_t type) {
    switch (type) {
    case 12: return 8;
    case 35:
    case 138: return 27;
    case 40: return 0;
    default: return 14;
    }
}

// Picks this frame's action kind in layers, each later rule overriding the earlier ones, then runs
// the state machine and the routine that follows it. forced marks the nested call made below for a
// kind the player still holds; it skips the cooldown, the owner rule and a further nested call.
void dispatch(uint8_t* rdram, recomp_context* ctx, vaddr r, uint32_t buttons, uint32_t presses, float height, bool forced) {
    if (read_u8(rdram, cf::scene_running) == 1) return;
    StackFrame frame(rdram, ctx, 0x30);  // the callees' stack words
    const vaddr p = load(rdram, r, cr::player_state);
    uint32_t expired = 0, linked = 0, suppressed = 0;
    // Counts down by the frame's ticks and stops at 0. A timer of 3 with 2 ticks stores 1; with 3
    // ticks it stores 0 and sets expired for this one call. The forced call skips this so that one
    // frame isn't counted twice.
    if (const uint16_t timer = load(rdram, p, ps::context_cooldown); timer != 0 && !forced) {
        const int32_t left = timer - read_s32(rdram, cf::frame_ticks);
        if (left <= 0) expired = 1;
        store(rdram, p, ps::context_cooldown, left <= 0 ? 0 : left);
    }
    // The top bit of the trigger byte isn't part of the kind: 0x85 gives kind 5.
    uint32_t kind = load(rdram, p, ps::trigger[1]) & 0x7F;
    if (kind == 0 && load(rdram, p, ps::second_pending_kind) != 0) kind = load(rdram, p, ps::second_pending_kind);
    const uint32_t room = read_u32(rdram, control_data::current_room);
    const uint8_t held = load(rdram, p, ps::action_kind);
    if (room != 41 && room != 46 && held == 0) {
        const vaddr pad = read_u32(rdram, frame_pass_data::current_pad);
        if ((read_u16(rdram, pad) & button_l) && fn::trigger_kind_has_text(rdram, ctx, kind) != 0)
            kind = kind_l_action;
    }
    if (held == 26 || held == 42) kind = held;
    // A linked or ledge-bound player starts no new kind, but a forced run keeps its kind and
    // passes linked on, which keeps the later routine from setting an animation.
    if (load(rdram, r, cr::link) != 0 || load(rdram, r, cr::ledge_state) != 0) {
        if (forced) linked = 1;
        else kind = 0;
    }
    // owner holds slot + 1, so 0 means no owner and 1 means slot 0.
    if (const uint8_t owner = load(rdram, r, cr::owner); owner != 0 && !forced)
        kind = owner_kind(load(rdram, character_of_slot(owner - 1u), cr::type));
    if (load(rdram, p, ps::slide_state) != 0) kind = kind_slide;
    // The held kind lost to another one, so it gets one last run. Its value stands in for the
    // posted trigger during that call, then the trigger is restored and the held kind cleared
    // before the new kind runs.
    if (!forced && held != 0 && (held & 0x7F) != kind) {
        const uint8_t posted = load(rdram, p, ps::trigger[1]);
        store(rdram, p, ps::trigger[1], held);
        // The held kind's run enters the routine again, as any other call.
        fn::player_action_dispatch(rdram, ctx, into(r), buttons, presses, height, 1u);
        store(rdram, p, ps::trigger[1], posted);
        store(rdram, p, ps::action_kind, 0);
    }
    // Input is blanked after the forced run above, which therefore still receives the real
    // buttons.
    if (load(rdram, r, cr::action_hold) != 0) {
        buttons = presses = 0;
        suppressed = 1;
    }
    uint32_t result = 0;
    if (kind != 0 && load(rdram, p, ps::movement_mode) == 0)
        result = U32(fn::func_15065A5C(rdram, ctx, into(r), buttons, presses, height, forced ? 1u : 0u, kind,
                                  suppressed, expired, linked));
    if (load(rdram, p, ps::kind_request) != 0 || (presses & button_b))
        fn::func_150642AC(rdram, ctx, into(r), presses, height, linked, result);
}

} // namespace

void player_action_dispatch(uint8_t* rdram, recomp_context* ctx) {
    dispatch(rdram, ctx, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), bits_float(ctx->r7), arg_word(rdram, ctx, 4) != 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(player_action_dispatch, 0x1506045C, 0),
};
} // namespace
extern const FunctionTable action_dispatch_functions{functions};

} // namespace game
