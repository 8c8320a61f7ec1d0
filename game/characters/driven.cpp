// The driven character update most behaviour routines run, its per-type
// extras, the scale easing, and the two turning services of driven
// characters.
#include <cmath>

#include "game/characters/character_frame.h"
#include "game/characters/character_kinds.h"
#include "game/characters/motion.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/block1/char_event_effects.h"
#include "game/characters/character_services.h"
#include "game/modes/scene_player.h"
#include "game/player/character_death.h"
#include "game/player/player_moves.h"
#include "game/scripting/bot_board.h"
#include "motion_calls.h"

namespace game {

namespace cr = character_record;
namespace cf = character_frame;
using namespace kinds_data;

namespace {

// Both are bits of alert_flags. The update clears the first before it emits the flash, so one
// request gives one flash.
inline constexpr uint32_t hit_flash_pending = 0x80, throw_request = 0x400;
// Matched against the low five bits of floor_word; the higher bits play no part in the test.
inline constexpr uint32_t kill_surface = 14;
inline constexpr uint32_t no_lean = 0x8;  // +0x22C

// Handles the chased target. Owner fields hold a slot number plus one, so for slot 4 a target
// whose owner reads 5 is already this character's and nothing more is done.
void catcher_extras(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    const uint8_t slot = read_u8(rdram, character_data::current_slot);
    const vaddr t = character_of_slot(load(rdram, c, cr::target));
    if (load(rdram, t, cr::owner) == slot + 1) return;
    if (load(rdram, c, cr::default_key) == 18) {
        fn::char_catch_target(rdram, ctx, into(c), 50.0f, 0u, 4u, 0u, 12u, 0u, 8u, 0u, 0u);
        return;
    }
    // The target is dropped before the reaction runs, so char_owner_react finds it already
    // cleared.
    if ((read_u32(rdram, touch_mask) & 1) && (load(rdram, c, cr::alert_flags) & throw_request)) {
        store(rdram, c, cr::target, 0);
        fn::char_owner_react(rdram, ctx, into(c), 39.0f, 3.0f, 18u, 0u);
    }
}

// Keeps a point 500 units behind the character in type_word and turns it a third of the way to its
// aim. It runs after the shared update has set the facing, so the fixed 90 degrees stored here is
// what remains.
void watcher_extras(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    const uint16_t yaw = load(rdram, c, cr::yaw);
    // Flipping the top bit of a 16-bit angle is half a turn, which gives the direction behind.
    const Vec3 behind = motion::yaw_vector(rdram, ctx, yaw ^ 0x8000u, 500.0f, 0.0f);
    auto packed = [&](uint32_t axis, float offset) {
        const int16_t at = static_cast<int16_t>(trunc_w_s(load(rdram, c, cr::pos[axis])));
        return static_cast<uint32_t>(trunc_w_s(static_cast<float>(at) + offset)) & 0xFFFF;
    };
    // The high half holds x and the low half z. The mask to 16 bits keeps a negative z from
    // spilling into x.
    store(rdram, c, cr::type_word, (packed(0, behind.x) << 16) | packed(2, behind.z));
    int32_t aim;
    if (load(rdram, c, cr::anim_id) == 15) {
        // The aim stays 0x800 below the current yaw, so this animation turns steadily by 682 units
        // per update (2048 / 3, cut).
        aim = static_cast<int16_t>(static_cast<uint16_t>(yaw - 0x800));
    } else {
        const vaddr first = character_of_slot(0);
        aim = static_cast<int16_t>(motion::yaw_from_delta(rdram, ctx, load(rdram, first, cr::pos[0]) - load(rdram, c, cr::pos[0]),
                                                          load(rdram, c, cr::pos[2]) - load(rdram, first, cr::pos[2])));
    }
    // Wrapping the difference to 16 signed bits takes the shorter way round. From 0xF000 to an aim
    // of 0x1000 it is +0x2000, so the yaw gains 2730. The division cuts towards zero, so a
    // difference below 3 is left standing.
    store(rdram, c, cr::yaw, yaw + static_cast<int16_t>(static_cast<uint16_t>(aim - yaw)) / 3);
    store(rdram, c, cr::scale_x, 2.0f);
    store(rdram, c, cr::scale_y, 2.0f);
    store(rdram, c, cr::facing, 90.0f);
}

void fuse_extras(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    // Held serves as a countdown in ticks here, and 0 means that no fuse is burning.
    const uint32_t fuse = load(rdram, c, cr::held);
    if (fuse == 0) return;
    if (read_u8(rdram, cf::multiplayer_active)) {
        const Vec3 at = motion::position(rdram, c);
        fn::danger_sphere_add(rdram, ctx, at.x, at.y, at.z, 900.0f);
    }
    const uint32_t ticks = read_u32(rdram, cf::frame_ticks);
    if (ticks < fuse) {
        // True for the one update in which the countdown passes below 120. With 2 ticks per frame,
        // a fuse of 121 plays the sound and drops to 119, while 122 waits for the next update.
        if (fuse >= 120 && fuse < ticks + 120)
            fn::sound_play_character_voice(rdram, ctx, 0x3A1u, into(c), 32000u, 500u, 1000u);
        store(rdram, c, cr::held, fuse - ticks);
    } else {
        // The fuse has run out: the default move changes to 6 and the running script is dropped.
        store(rdram, c, cr::default_key, 6);
        store(rdram, c, cr::move_script, 0);
    }
}

// One scale value moved by step towards its target.
float eased(float value, float target, float step) {
    const float d = target - value;
    // Landing exactly on the target stops the value from swinging around it, and lets the caller's
    // inequality test end the easing. From 1.0 to 1.25 by 0.1 it goes 1.1, 1.2, 1.25.
    if (std::fabs(d) < step) return target;
    return value + step * (d >= 0.0f ? 1.0f : -1.0f);
}

} // namespace

// Runs one update for the character in r4. The order matters: the move sets the yaw that facing is
// taken from, the step comes before the floor test, and the death check comes after whatever may
// have ended the life.
void char_update_driven(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t slot = read_u8(rdram, character_data::current_slot);
    if (const uint32_t pending = load(rdram, c, cr::alert_flags); pending & hit_flash_pending) {
        store(rdram, c, cr::alert_flags, pending & ~hit_flash_pending);
        for (const uint32_t point : {3u, 2u})
            fn::char_hit_flash_emitter(rdram, ctx, slot, point, 0x3FCu, 6u, 255u, 0u);
    }
    // A running scene stops the update here, unless it allows free play and this character has no
    // part in it. The hit flash above is still served.
    if (read_u8(rdram, scene_running) == 1 &&
        (read_u8(rdram, scene_free_play) == 0 || fn::scene_has_character(rdram, ctx, ptr(c)) != 0))
        return;
    fn::char_scale_ease(rdram, ctx, into(c));
    fn::char_pending_flags_apply(rdram, ctx, into(c));
    store(rdram, c, cr::turn_enable, 10);
    // A held action replaces the move. If the character is also linked to an owner, neither runs
    // and the follow step further down places it.
    if (load(rdram, c, cr::action_hold) == 0) fn::char_run_move(rdram, ctx, into(c));
    else if (load(rdram, c, cr::link_back) == 0) fn::char_hold_step(rdram, ctx, into(c));
    store(rdram, c, cr::facing, angle::facing_degrees_signed(load(rdram, c, cr::yaw)));
    fn::char_step(rdram, ctx, into(c));
    // Counts only while standing exactly on the floor; passing above such a surface does no harm.
    if (load(rdram, c, cr::floor_dist) == 0.0f && (load(rdram, c, cr::floor_word) & 0x1F) == kill_surface)
        store(rdram, c, cr::life, 0);
    fn::char_try_link_player(rdram, ctx, into(c));
    // Read again after the link attempt, so a link made in this update is followed at once.
    if (load(rdram, c, cr::link_back) != 0) {
        fn::char_follow_owner(rdram, ctx, into(c));
    } else {
        const float tilt = load(rdram, c, cr::lean_angle);
        // The lean loses a fixed fraction per update: with a decay of 0.25, a tilt of 8 becomes 6.
        store(rdram, c, cr::lean_angle, tilt + (0.0f - tilt) * read_f32(rdram, tilt_decay));
    }
    fn::char_update_driven_extras(rdram, ctx, into(c));
    if (fn::char_check_dead(rdram, ctx, into(c)) == 0)
        fn::scene_char_place(rdram, ctx, into(c), 0u, 0xFFFFFFFFu);
}

void char_update_driven_extras(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    switch (load(rdram, c, cr::type)) {
    case 12: catcher_extras(rdram, ctx, c); break;
    case 75: watcher_extras(rdram, ctx, c); break;
    case 27:
    case 126: fuse_extras(rdram, ctx, c); break;
    default: break;
    }
}

void char_scale_ease(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float step = load(rdram, c, cr::scale_step);
    auto set_scale = [&](float first, float second) {
        fn::char_set_scale(rdram, ctx, into(c), first, second);
    };
    // char_set_scale takes both axes, so the one not being eased is passed with its present value.
    // The second block reloads scale_x to keep what this one has just set.
    if (const float first = load(rdram, c, cr::scale_x), target = load(rdram, c, cr::base_scale_x); target != first)
        set_scale(eased(first, target, step), load(rdram, c, cr::scale_y));
    if (const float second = load(rdram, c, cr::scale_y), target = load(rdram, c, cr::base_scale_y); target != second)
        set_scale(load(rdram, c, cr::scale_x), eased(second, target, step));
}

// Works out the lean for a turn towards the yaw in r5. The heading is read but not changed here.
void char_turn_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const int32_t step = motion::frame_step(rdram);
    // A frame step of 0 has no turn per step (the console would stop on
    // the division); nothing leans.
    if (step == 0) return;
    // The turn still to make, wrapped to the shorter way and scaled to hundredths per frame step.
    // A turn of 0x400 with a step of 2 gives 51200.
    int32_t v = static_cast<int16_t>(static_cast<uint16_t>(U32(ctx->r5) - load(rdram, c, cr::heading))) * 100 / step;
    const uint8_t type = load(rdram, c, cr::type);
    if (type == 8 || (load(rdram, c, cr::move_flags) & no_lean)) return;
    float k = read_f32(rdram, lean_blend);
    int32_t m = type == 10 ? 40 : 7;
    if (load(rdram, c, cr::kind_factor) == 255) {
        const uint8_t b = static_cast<uint8_t>(v >> 8);
        // When bit 15 of the turn differs from the last stored one, the lean aims at 0 for this
        // step. The byte stored below comes from the turn before it was zeroed.
        if ((load(rdram, c, cr::turn_step_state) ^ b) & 0x80) v = 0;
        k = read_f32(rdram, lean_blend_other);
        m = 4;
        store(rdram, c, cr::turn_step_state, b);
    }
    const uint8_t divisor = load(rdram, c, cr::turn_rate);
    // The rate is a divisor below, so 0 must leave here; the lean then keeps its value.
    if (divisor == 0) return;
    const float tilt = load(rdram, c, cr::lean_angle);
    // For a turn of 51200, a rate of 64 and m of 7, the target is 51200 / 448 = 114. A blend of
    // 0.5 moves a tilt of 0 to 57.
    store(rdram, c, cr::lean_angle, tilt + (static_cast<float>(v / (divisor * m)) - tilt) * k);
}

void char_steer_towards_yaw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint16_t yaw = load(rdram, c, cr::yaw);
    store(rdram, c, cr::facing, angle::facing_degrees(yaw));
    const float d = bits_float(ctx->r6) * bits_float(ctx->r7) * motion::frame_factor(rdram);
    const float pitch = load(rdram, c, cr::pitch);
    // Ahead means that the wanted yaw lies less than a quarter turn to one side, or up to a full
    // quarter on the other. A difference of 0x3000 becomes 0x7000 and passes; 0x5000 becomes
    // 0x9000 and fails.
    const bool ahead = ((U32(ctx->r5) - yaw + 0x4000) & 0x8000) == 0;
    store(rdram, c, cr::pitch, ahead ? pitch + d : pitch - d);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_steer_towards_yaw, 0x15052490, 0),
    GAME_FUNC(char_update_driven, 0x15052590, 0),
    GAME_FUNC(char_turn_step, 0x15052760, 0),
    GAME_FUNC(char_scale_ease, 0x15053750, 0),
    GAME_FUNC(char_update_driven_extras, 0x15054F74, 0),
};
} // namespace
// A const at namespace scope is private to its file by default; extern lets other files link to
// the table.
extern const FunctionTable driven_functions{functions};

} // namespace game
