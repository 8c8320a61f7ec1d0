// Contact callbacks. The effect routines are the effect subsystems'; the
// floats and the emitter description named by address are game data.
#include "game/char_behaviours/contact_callbacks.h"

#include <cmath>

#include "game/char_behaviours/owned_characters.h"
#include "game/kit.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/common/entities.h"
#include "game/characters/player_life.h"
#include "game/chardraw/attachments.h"
#include "game/hud/floor_contact.h"
#include "game/lights/quad_effects.h"
#include "game/sprite_particles/emitter_presets.h"
#include "game/type_effects/type_handlers.h"
#include "game/emitters/attached_emitter.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;

namespace {

// Reacts to a contact between two characters, whose addresses arrive in argument registers along
// with the address of a result byte. A callback copies the registers, tests the kind, class or
// type of one side, then writes motion, health or timer fields and starts effects. Grabs go a
// longer way round: they leave a joint number in the command word, from which the take-over
// routine works on the current character. Order matters where a later step reads or replaces what
// an earlier one wrote, as with the result byte.
constexpr vaddr last_hit_point = 0x800CC2C0;
constexpr vaddr surface_angle_factor = 0x8009A104;
constexpr vaddr launch_point = 0x8009A108;  // x, then z at +4
constexpr vaddr launch_speed_factor = 0x8009A110;
constexpr uint32_t player_class = 1, surface_class = 25;
constexpr uint32_t finish_result = 39;

struct Contact {
    vaddr a, b, r;
};
// Nested calls reuse these registers for their own arguments, so a callback takes this copy before
// it calls anything.
Contact contact(const recomp_context* ctx) { return {U32(ctx->r4), U32(ctx->r5), U32(ctx->r6)}; }

bool is_player(uint8_t* rdram, vaddr b) { return load(rdram, b, chr::class_word) == player_class; }

// a holds b: the current character takes its target over at the joint in
// bits 16 and above of the word.
void grab(uint8_t* rdram, recomp_context* ctx, vaddr a, vaddr b, uint32_t w) {
    store(rdram, a, chr::reaction_timer, 255);
    store(rdram, b, chr::reaction_timer, 200);
    // The take-over gets its joint through the command word, so the word must be set first:
    // 0x00060000 means joint 6, 0x00140000 joint 20. The new word stays in place afterwards.
    set_word(rdram, w);
    fn::target_take_over_short(rdram, ctx, 0);
}

struct KindSet {
    uint16_t kind, set;
};
// Pairs a spawn kind with the number passed on when the projectile is attached. The kinds are
// distinct, so at most one row applies.
constexpr KindSet stuck_sets[] = {{2, 42}, {18, 47}, {3, 57}, {6, 81}};

} // namespace

RECOMP_FUNC void contact_cb_nop_a(uint8_t*, recomp_context*) {}
RECOMP_FUNC void contact_cb_nop_b(uint8_t*, recomp_context*) {}

RECOMP_FUNC void contact_cb_burst_if_239(uint8_t* rdram, recomp_context* ctx) {
    const Contact k = contact(ctx);
    // The top bit is ignored: 0x05 and 0x85 both pass.
    if ((load(rdram, k.b, chr::move_param_239) & 0x7F) != 5) return;
    StackFrame frame(rdram, ctx, 0x48);
    // The first call fills this block and the second reads it, so the frame has to last through
    // both.
    const vaddr floor = frame.at(0x20);
    fn::floor_contact_from_object(rdram, ctx, into(floor), ptr(k.b));
    fn::particle_burst_dir_wrap(rdram, ctx, ptr(last_hit_point), ptr(floor), 22u, 1u, 255u, 0u);
}

RECOMP_FUNC void contact_cb_projectile(uint8_t* rdram, recomp_context* ctx) {
    const Contact k = contact(ctx);
    const uint16_t kind = load(rdram, k.a, cr::spawn_kind);
    // Kind 17 has no row in stuck_sets, so it gets this burst and then goes straight to the
    // surface test.
    if (kind == 17) fn::type_burst_wrap_b(rdram, ctx, ptr(k.a), ptr(k.b), ptr(k.r));
    for (const KindSet& s : stuck_sets) {
        if (s.kind != kind) continue;
        // The projectile attaches just to a target whose health is already 0, but it loses its own
        // health either way.
        if (load(rdram, k.b, chr::health) == 0) {
            fn::char_attach_to_joint(rdram, ctx, ptr(k.a), into(k.b), uint32_t{s.set}, 12u, 1u, 0u);
        }
        store(rdram, k.a, chr::health, 0);
    }
    if (load(rdram, k.b, chr::class_word) != surface_class) return;
    // The angle of flight comes from vertical against forward speed. It is scaled and taken from
    // 256, so a scaled angle of 64 is passed as 192.
    const float e = atan2_positive(rdram, ctx, load(rdram, k.a, chr::vel_y), load(rdram, k.a, cr::speed));
    const Vec3 p = read_vec3(rdram, k.a + cr::pos);
    fn::class4_surface_effect(rdram, ctx, U32(trunc_w_s(256.0f - e * read_f32(rdram, surface_angle_factor))),
                              192u - load(rdram, k.a, chr::yaw) / 256u, U32(trunc_w_s(p.x)), U32(trunc_w_s(p.y)),
                              U32(trunc_w_s(p.z)), 16u, 20u, 0u, 255u, 0u);
}

RECOMP_FUNC void contact_cb_mark_2e8(uint8_t* rdram, recomp_context* ctx) {
    store(rdram, contact(ctx).a, chr::aux_word, 1);
}

RECOMP_FUNC void contact_cb_emitters(uint8_t* rdram, recomp_context* ctx) {
    const Contact k = contact(ctx);
    fn::char_emitter_create(rdram, ctx, slot_of_character(k.b), 180u, 255u, 0u);
    fn::func_1518D1C0(rdram, ctx, ptr(k.b), 11u, 0u, 1u, 255u);
}

RECOMP_FUNC void contact_cb_burst_grab(uint8_t* rdram, recomp_context* ctx) {
    const Contact k = contact(ctx);
    {
        // The burst is handed a result byte of this frame, never the
        // caller's own result byte.
        StackFrame frame(rdram, ctx, 0x20);
        fn::func_15194794(rdram, ctx, ptr(k.a), ptr(k.b), frame.at(0x18));
    }
    // The grab is for players, while the burst above has run for any target.
    if (is_player(rdram, k.b)) grab(rdram, ctx, k.a, k.b, 0x00060000);
}

RECOMP_FUNC void contact_cb_grab(uint8_t* rdram, recomp_context* ctx) {
    const Contact k = contact(ctx);
    if (is_player(rdram, k.b)) grab(rdram, ctx, k.a, k.b, 0x00070000);
}

RECOMP_FUNC void contact_cb_grab_hit(uint8_t* rdram, recomp_context* ctx) {
    const Contact k = contact(ctx);
    // Type 142 grabs at joint 20, other types at joint 6. The burst follows whether or not there
    // was a grab.
    if (is_player(rdram, k.b)) grab(rdram, ctx, k.a, k.b, load(rdram, k.a, cr::type) == 142 ? 0x00140000 : 0x00060000);
    fn::type_burst_wrap(rdram, ctx, ptr(k.a), ptr(k.b), ptr(k.r));
}

RECOMP_FUNC void contact_cb_set_move(uint8_t* rdram, recomp_context* ctx) {
    const Contact k = contact(ctx);
    // Clearing the position along with the new key keeps the character from going on from a place
    // in its former move.
    store(rdram, k.a, chr::move_pos, 0);
    store(rdram, k.a, chr::move_key, load(rdram, k.b, chr::hit_param_109));
}

RECOMP_FUNC void contact_cb_launch_to_point(uint8_t* rdram, recomp_context* ctx) {
    const Contact k = contact(ctx);
    const float dx = read_f32(rdram, launch_point) - load(rdram, k.a, cr::pos[0]);
    // Taken the other way round from dx, as the yaw helper gets it. The sign drops out of the
    // distance: 30 and 40 give 50, times the factor.
    const float dz = load(rdram, k.a, cr::pos[2]) - read_f32(rdram, launch_point + 4);
    // Distance and direction are measured from the first character, but the second one is
    // launched.
    store(rdram, k.b, chr::yaw, yaw_from_delta(rdram, ctx, dx, dz));
    store(rdram, k.b, cr::speed, std::sqrt(dx * dx + dz * dz) * read_f32(rdram, launch_speed_factor));
    fn::func_15194408(rdram, ctx, ptr(k.a), ptr(k.b));
}

RECOMP_FUNC void contact_cb_bounce(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = contact(ctx).a;
    // Pushes against the sign of the speed; a speed of exactly 0 takes the +5 branch.
    store(rdram, a, chr::angle_x, load(rdram, a, cr::speed) > 0.0f ? -5.0f : 5.0f);
    store(rdram, a, cr::gravity, 5.0f);
    store(rdram, a, chr::vel_y, 12.0f);
}

RECOMP_FUNC void contact_cb_gravity5(uint8_t* rdram, recomp_context* ctx) {
    store(rdram, contact(ctx).a, cr::gravity, 5.0f);
}

RECOMP_FUNC void contact_cb_finish_target(uint8_t* rdram, recomp_context* ctx) {
    const Contact k = contact(ctx);
    // Against type 136, a countdown below 55 moves the event index on by 3, say from 4 to 7; at 55
    // it stays.
    if (load(rdram, k.b, cr::type) == 136 && load(rdram, k.a, chr::hit_countdown) < 55) {
        store(rdram, k.a, chr::event_index, load(rdram, k.a, chr::event_index) + 3);
    }
    fn::func_15194794(rdram, ctx, ptr(k.a), ptr(k.b), k.r);
    // Type 83 gets the effect above but is not finished, keeps its health and leaves the result
    // byte as the effect routine left it.
    if (load(rdram, k.b, cr::type) == 83) return;
    fn::char_mark_finished(rdram, ctx, into(k.b));
    store(rdram, k.b, chr::health, 0);
    fn::func_1507CD64(rdram, ctx, into(k.b), 8u);
    // Written last, so it replaces anything the effect routine put there. An address outside RAM
    // is skipped.
    if (in_ram(k.r)) write_u8(rdram, k.r, finish_result);
}

namespace {
#define GAME_CONTACT_CALLBACK_ROW(name, address) GAME_FUNC(name, address, 0),
const GameFunction functions[] = {GAME_CONTACT_CALLBACKS(GAME_CONTACT_CALLBACK_ROW)};
#undef GAME_CONTACT_CALLBACK_ROW
} // namespace

extern const FunctionTable contact_callback_functions = functions;

} // namespace game
