// The movement animations of a player who rides, holds a context kind or is
// in a special mode: the walk or run of the held kind at a rate following
// the ground speed; the rider's animation kept in step with its carrier.
#include <algorithm>
#include <array>

#include "game/characters/character_frame.h"
#include "game/host_hooks.h"
#include "game/player/context_actions.h"
#include "game/player/frame_pass.h"
#include "game/player/player_control.h"
#include "game/player/player_moves.h"
#include "game/kit.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/gfx/leaf_maths.h"
#include "../characters/motion_calls.h"
#include "context_kinds.h"

namespace game {

namespace {

namespace cr = character_record;
namespace ps = player_state;

// Rate constants of the game's read-only data: 0x800997E8 + 4 x index.
constexpr vaddr rate_constant(uint32_t index) { return 0x800997E8 + 4 * index; }

// Zero means that no branch chose anything: player_move_anim_select then leaves the playing
// animation alone and returns 0.
constexpr uint16_t anim_none = 0;
// held_kind compares a row's run with this id to decide whether the host hook gets a say, so the
// row of kind 59 and that test must keep using the same constant.
constexpr uint16_t anim_main_gun_run = 548;

// The walk and run of a held kind. The walk rate is s x walk_scale plus the
// walk constant (1.0 without one); the run rate s / run_divisor plus the run
// constant (none: nothing added).
struct HeldGait {
    uint8_t kind;
    uint16_t walk;
    // Stored through Choice::movement before the run is considered, so a running player gets the
    // value too.
    int16_t movement;  // +0xAA while walking; -1 leaves it
    float walk_scale;
    // With -1 the walk_scale of the row is not used at all and the rate keeps Choice's default of
    // 1.0.
    int8_t walk_rate;  // index of the walk constant; -1 none
    uint16_t run;      // 0: no run
    float run_divisor;
    int8_t run_rate;
    // A zero first entry turns the test off. A row with one such animation repeats it, because a
    // zero left in the second place would match a playing id of 0.
    std::array<uint16_t, 2> busy;  // 999 while one of these plays
};

// Each kind has one row, and the order of the rows does not matter. Kinds 9, 22, 25, 33, 59 and 64
// have further exceptions written out in held_kind, so changing their rows alone may not be
// enough.
constexpr HeldGait held_gaits[] = {
    {22, 232, 30, 0.0625f, 7, 0, 22.0f, -1, {}},
    {9, 126, 55, 0.0625f, 8, 556, 22.0f, 9, {}},
    {56, 481, -1, 0.0f, -1, 482, 22.0f, 10, {}},
    {57, 492, -1, 0.0f, -1, 493, 22.0f, 11, {491, 491}},
    {55, 501, -1, 0.0f, -1, 502, 22.0f, 12, {500, 500}},
    {59, 547, 55, 0.0f, -1, anim_main_gun_run, 22.0f, 13, {546, 566}},
    {18, 236, 80, 0.0625f, 14, 248, 22.0f, 15, {}},
    {24, 236, 80, 0.0625f, 14, 248, 22.0f, 15, {}},
    {65, 236, 80, 0.0625f, 14, 248, 22.0f, 15, {}},
    {36, 344, 80, 0.0625f, 16, 345, 22.0f, 17, {}},
    {34, 347, 80, 0.0625f, 18, 348, 22.0f, 19, {}},
    {33, 291, 110, 0.0625f, 20, 292, 27.0f, -1, {}},
    {38, 376, 80, 0.0625f, 21, 377, 22.0f, 22, {}},
    {58, 507, 80, 0.0625f, 23, 0, 22.0f, -1, {}},
    {37, 215, 80, 0.0625f, 24, 215, 22.0f, 25, {}},
    {45, 432, -1, 0.0625f, 26, 433, 22.0f, 27, {}},
    {46, 432, -1, 0.0625f, 26, 433, 22.0f, 27, {}},
    {35, 353, 80, 0.0625f, 28, 354, 22.0f, 29, {}},
    {21, 237, 80, 0.0625f, 30, 237, 22.0f, 31, {}},
    {25, 274, -1, 0.125f, 32, 273, 20.0f, 32, {}},
    {64, 274, -1, 0.125f, 32, 273, 20.0f, 32, {}},
};

// Returns null for a kind without a row, kind 0 included, which sends player_move_anim_select on
// to other_modes. The pointer leads into the constant table and stays valid.
const HeldGait* held_gait(uint8_t kind) {
    const auto row = std::find_if(std::begin(held_gaits), std::end(held_gaits), [&](const HeldGait& g) { return g.kind == kind; });
    return row == std::end(held_gaits) ? nullptr : row;
}

// Gathers the decision of one call. The branch functions fill in anim, rate and blend, and
// player_move_anim_select applies them once at the end; side effects such as the movement value
// are written to the records at once.
struct Choice {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr r, p;
    float s, t;
    // A branch that sets only anim plays it at rate 1.0 with blend 4.0. The first six members are
    // filled by position in player_move_anim_select, so their order matters.
    uint16_t anim = anim_none;
    float rate = 1.0f, blend = 4.0f;

    // A negative index yields 0, which lets a table row add nothing. Index 7 reads address
    // 0x80099804.
    float constant(int32_t index) const { return index < 0 ? 0.0f : read_f32(rdram, rate_constant(index)); }
    void movement(int32_t value) const {
        if (value >= 0) store(rdram, r, cr::hover_mark, value);
    }
    // Only the id is replaced; a blend or rate set earlier by the branch stays in force, such as
    // the blend of 5.0 in swing_mode.
    void still() { anim = U32(fn::player_still_pose(rdram, ctx)) & 0xFFFF; }
    // The two speeds come from different fields and are not interchangeable: this one reads
    // speed_target, forward_speed reads speed. The value s that drives most rates is a third one,
    // passed in by the caller.
    float ground_speed() const { return load(rdram, r, cr::speed_target); }
    float forward_speed() const { return load(rdram, r, cr::speed); }
    bool walks() const { return ground_speed() >= 1.0f; }
};

void ridden(Choice& c) {
    uint8_t* rdram = c.rdram;
    const float v = c.forward_speed();
    if (v < 1.0f) return c.still();
    const vaddr current = read_u32(rdram, character_data::current_character);
    // A link of 103 means slot 3. The subtraction is unsigned, so a link below 100 wraps to a huge
    // number and the single comparison on the next line rejects both ends of the range.
    const uint32_t slot = load(rdram, current, cr::link) - 100u;
    const uint8_t type = slot < character_data::slot_count ? load(rdram, character_of_slot(slot), cr::type) : 0;
    // The forward speed picks the gait while s sets its rate. At exactly 14.0 the slow gait still
    // applies.
    const bool fast = v > 14.0f;
    switch (type) {
    case 19: c.anim = 332, c.rate = c.s / 6.0f; break;
    case 137: c.anim = 507, c.rate = c.s / 6.0f; break;
    case 87:
    case 140:
        c.movement(90);
        // For s = 26 the rate is 26 / 26 + 0.5 = 1.5. Types 87 and 140 share the formula and
        // differ only in the animation id.
        if (fast) c.anim = type == 87 ? 279 : 423, c.rate = c.s / 26.0f + 0.5f;
        else c.anim = type == 87 ? 278 : 422, c.rate = c.s / 6.0f + c.constant(type == 87 ? 1 : 0);
        break;
    case 168:
    case 169:
        if (fast) c.anim = 433, c.rate = c.s / 22.0f + c.constant(2);
        else c.anim = 432, c.rate = c.s * 0.0625f + c.constant(3);
        break;
    // Type 0, used above when the slot is out of range, also ends up here.
    default:
        if (fast) c.anim = 740, c.rate = c.s * 0.0625f + 0.5f;
        else c.anim = 215, c.rate = c.s / 6.0f + c.constant(4);
        break;
    }
}

// Works in stages: keep a busy animation, stand still below speed 1.0, choose the walk, then
// replace it by the run if the row and the speed allow. The early returns depend on this order.
void held_kind(Choice& c, const HeldGait& g) {
    uint8_t* rdram = c.rdram;
    const uint16_t playing = load(rdram, c.r, cr::anim_id);
    // keep_anim makes the caller skip set_animation, so the busy animation plays on undisturbed,
    // but the caller still returns that id.
    if (g.busy[0] != 0 && (playing == g.busy[0] || playing == g.busy[1])) {
        c.anim = context::keep_anim;
        return;
    }
    const bool backed = g.kind == 25 || g.kind == 64;  // these rows test the forward speed
    const float v = backed ? c.forward_speed() : c.ground_speed();
    // The run starts at this speed or above: 18 for kinds 25 and 64, 15 for kind 33 and 20 for the
    // others.
    const float run_from = backed ? 18.0f : g.kind == 33 ? 15.0f : 20.0f;
    const bool multiplayer = read_u8(rdram, character_frame::multiplayer_active) != 0;
    if (v < 1.0f) {
        // A standing player normally leaves the movement value untouched; kind 59 writes it while
        // the stun timer runs.
        if (g.kind == 59 && load(rdram, c.p, ps::stun_timer) > 0) c.movement(g.movement);
        return c.still();
    }
    c.anim = g.kind == 22 && load(rdram, c.p, ps::alt_anim_set) != 0 ? 710 : g.walk;
    // In multiplayer kind 9 takes neither branch: its walk keeps rate 1.0 and no movement value is
    // written. Other rows without a walk constant still get their movement value from the second
    // branch.
    if (g.walk_rate >= 0 && !(g.kind == 9 && multiplayer)) {
        c.rate = c.s * g.walk_scale + c.constant(g.walk_rate);
        c.movement(g.movement);
    } else if (g.kind != 9) {
        c.movement(g.movement);
    }
    if (backed) c.blend = 8.0f;
    // Kind 9 can run only in multiplayer. For kind 34 a speed of 19.9 stays with walk 347, while
    // 20 gives run 348, at rate 20 / 22 plus constant 19 when s is also 20.
    if (g.run == 0 || v < run_from || (g.kind == 9 && !multiplayer)) return;
    c.anim = g.run;
    c.rate = c.s / g.run_divisor + c.constant(g.run_rate);
    if (g.run == anim_main_gun_run) {
        // The host may swap the run for the aiming walk; it reads and
        // rewrites v1.
        c.ctx->r3 = c.anim;
        hooks::aim_anim_swap(rdram, c.ctx);
        // Only the id is taken back from the hook. The rate computed for the run stays, whichever
        // animation comes out.
        c.anim = U32(c.ctx->r3) & 0xFFFF;
    }
}

void swing_mode(Choice& c) {
    uint8_t* rdram = c.rdram;
    constexpr uint16_t anim_swing = 643;
    constexpr uint32_t swing_cue = 0xFF010604;
    const auto cue = [&] {
        write_u32(rdram, character_frame::current_command_word, swing_cue);
        fn::char_voice_cue_300_1800(rdram, c.ctx, 0);
    };
    c.blend = 5.0f;
    // Read before this call's choice is applied, so it tells what was playing until now. Both the
    // start and the end of the swing are detected from it.
    const bool swinging = load(rdram, c.r, cr::anim_id) == anim_swing;
    if (read_u16(rdram, read_u32(rdram, frame_pass_data::current_pad)) & context::button_z) {
        // The speed is scaled and the cue sounded only on the first call with Z held; otherwise
        // the factor would be applied again on each call.
        if (!swinging) {
            store(rdram, c.r, cr::speed, c.forward_speed() * c.constant(35));
            cue();
        }
        c.anim = anim_swing;
        store(rdram, c.r, cr::landing_marker, 3);
        store(rdram, c.r, cr::jump_lock, 3);
        return;
    }
    // Z is no longer held but the swing is still the recorded animation, so this is its end and
    // the cue sounds once more.
    if (swinging) cue();
    // The swing stored 3 in landing_marker, so after a release the walk waits until that field
    // reads 0 and the still pose fills the gap.
    if (c.walks() && load(rdram, c.r, cr::landing_marker) == 0) {
        c.movement(45);
        c.anim = 78;
        c.rate = c.forward_speed() / 9.0f;
    } else {
        c.still();
    }
}

void idle_walk(Choice& c, float idle_rate) {
    uint8_t* rdram = c.rdram;
    store(rdram, c.p, ps::turn_boost, 28);
    c.movement(15);
    c.blend = 8.0f;
    c.rate = idle_rate / 5.0f + c.constant(36);
    c.anim = 100;
    // Twelve of the thousand remainders, 988 to 999, replace the walk by a variation. The lowest
    // bit of the same draw picks it: 988 gives 101 and 989 gives 102.
    if (const uint32_t draw = U32(fn::rand_u32(rdram, c.ctx)); draw % 1000 >= 988) {
        c.anim = 101 + (draw & 1);
        c.rate = c.constant(37);
        store(rdram, c.r, cr::landing_marker, context::lock_held);
        store(rdram, c.r, cr::landing_stance, context::lock_held);
    }
}

// The tests are in order of priority. A special state with t at 1.0 or less does not end the
// search but falls through to the next tests; if none applies, anim stays anim_none.
void other_modes(Choice& c, float idle_rate) {
    uint8_t* rdram = c.rdram;
    if (load(rdram, c.p, ps::special_state) != 0 && c.t > 1.0f) {
        c.anim = 109;
        c.rate = c.s / 6.5f + c.constant(33);
        c.movement(40);
        c.blend = 8.0f;
    } else if (load(rdram, c.p, ps::wobble_timer) > 0) {
        if (c.t < 1.0f) return c.still();
        c.anim = load(rdram, c.p, ps::wobble_anim);
        c.rate = c.s / 6.0f + c.constant(34);
        c.blend = 16.0f;
    } else if (load(rdram, c.p, ps::slide_state) != 0) {
        swing_mode(c);
    } else if ((load(rdram, c.p, ps::locomotion_flags) & 2) && c.walks()) {
        idle_walk(c, idle_rate);
    }
}

} // namespace

// Takes the record in r4, s and t as float bits in r5 and r6, an override id in r7 and the idle
// rate as the fifth argument, and returns the chosen id in r2. The first matching condition wins,
// so moving a branch changes which state hides another.
void player_move_anim_select(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    Choice c{rdram, ctx, r, load(rdram, r, cr::player_state), bits_float(ctx->r5), bits_float(ctx->r6)};
    const uint16_t override_anim = U32(ctx->r7) & 0xFFFF;
    const float idle_rate = arg_float(rdram, ctx, 4);
    ctx->r2 = 0;
    // The player state address is checked before any of its fields is read; on failure the result
    // is the 0 stored just above.
    if (!in_ram(c.p, ps::size)) return;
    const uint8_t kind = load(rdram, c.p, ps::action_kind);
    if (load(rdram, c.p, ps::stagger_timer) > 0) {
        c.anim = 76;
        c.rate = c.s / 24.0f;
    } else if (load(rdram, c.p, ps::movement_mode) == 2) {
        c.anim = load(rdram, c.p, ps::boost_timer) > 0 ? 84 : 5;
        c.blend = 2.0f;
    } else if (load(rdram, r, cr::link) >= 100) {
        ridden(c);
    } else if (override_anim != 0 && kind == 0) {
        c.anim = override_anim;
        c.rate = c.s / 15.0f + c.constant(5);
    } else if (c.ground_speed() > c.constant(6) && (load(rdram, c.p, ps::locomotion_flags) & 1)) {
        c.blend = 5.0f;
        c.movement(40);
        c.rate = c.ground_speed() / 15.0f + 0.5f;
        c.anim = U32(fn::player_sneak_anim_id(rdram, ctx)) & 0xFFFF;
    } else if (const HeldGait* g = held_gait(kind)) {
        held_kind(c, *g);
    } else {
        other_modes(c, idle_rate);
    }
    // Both special ids must be kept away from set_animation, as neither stands for an animation to
    // start.
    if (c.anim != anim_none && c.anim != context::keep_anim) motion::set_animation(rdram, ctx, r, c.anim, c.rate, c.blend);
    ctx->r2 = c.anim;
}

// Copies the playback position between two character slots. Nothing is written if a slot is out of
// range or an animation state lies outside memory.
void char_anim_frame_copy(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t from = U32(ctx->r4) & 0xFF, to = U32(ctx->r5) & 0xFF;
    if (from >= character_data::slot_count || to >= character_data::slot_count) return;
    const vaddr source = load(rdram, character_of_slot(from), cr::anim_state);
    const vaddr target = load(rdram, character_of_slot(to), cr::anim_state);
    // The size 0x1C covers the last value read, the four bytes at +0x18.
    if (!in_ram(source, 0x1C) || !in_ram(target, 0x1C)) return;
    float frame = read_f32(rdram, source + 8);
    // The target may have a shorter animation: with 20 frames, a source position of 24.5 becomes
    // 19.
    if (const float count = read_f32(rdram, target + 0x18); frame >= count) frame = count - 1.0f;
    write_f32(rdram, target + 8, frame);
}

void player_rider_anim(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const uint8_t owner = load(rdram, r, cr::owner);
    // Owner holds the slot plus one, so 0 means no carrier and an owner of 3 means slot 2.
    if (owner == 0 || owner > character_data::slot_count) return;
    const vaddr carrier = character_of_slot(owner - 1u);
    const uint16_t playing = load(rdram, carrier, cr::anim_id);
    const vaddr p = load(rdram, r, cr::player_state);
    uint16_t anim = 15;
    switch (load(rdram, carrier, cr::type)) {
    case 12: anim = playing == 12 ? 91 : playing == 13 ? 92 : 90; break;
    case 83: anim = playing == 11 ? 162 : playing == 13 ? 163 : 140; break;
    case 33: anim = 361; break;
    case 138: {
        // The player state is checked here because this case alone reads it; the other carriers
        // work without one.
        const bool alternative = in_ram(p, ps::size) && load(rdram, p, ps::alt_anim_set) != 0;
        const bool fourth = load(rdram, carrier, cr::default_key) == 4;
        anim = alternative ? (fourth ? 848 : 847) : (fourth ? 420 : 417);
        break;
    }
    default: break;
    }
    motion::set_animation(rdram, ctx, r, anim, 1.0f, 6.0f);
    // The position is copied after the change of animation, so the carrier's frame is what
    // remains. The copy goes to the current slot while the animation is set on r, so r is expected
    // to be the current character's record.
    fn::char_anim_frame_copy(rdram, ctx, owner - 1u, uint32_t{read_u8(rdram, character_data::current_slot)});
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_anim_frame_copy, 0x150649A0, 0),
    GAME_FUNC(player_rider_anim, 0x15064A14, 0),
    GAME_FUNC(player_move_anim_select, 0x15064B94, 0),
};
} // namespace
extern const FunctionTable held_kind_anim_functions{functions};

} // namespace game
