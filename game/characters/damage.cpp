// One hit on one character (knock-back, damage, hit routine, notices,
// sound and reaction), and what a traced shot does to what it met.
#include <algorithm>

#include "game/characters/attacks.h"
#include "game/characters/motion.h"
#include "motion_calls.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/block2/shot_impacts.h"
#include "game/behaviours/common/angles.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"
#include "game/characters/character_sounds.h"
#include "game/characters/player_stats.h"
#include "game/chardraw/attachments.h"
#include "game/debris_effects/world_impact.h"
#include "game/effects/break_apart.h"
#include "game/gfx/leaf_maths.h"
#include "game/menus/match.h"
#include "game/modes/object_messages.h"
#include "game/player/context_actions.h"
#include "game/spray_effects/hanging_ropes.h"
#include "game/behaviours/block3/owner_effects.h"
#include "game/behaviours/block4/small_queries.h"

namespace game {

using namespace attack_data;
using namespace motion;
namespace ae = attack_entry;
namespace rh = ray_hit;
namespace ps = player_state;

namespace {

constexpr uint32_t hit_message = 2;
constexpr uint32_t hit_volume = 28000;

// The character notice of a message: the record and its id byte.
void notify(uint8_t* rdram, recomp_context* ctx, vaddr block, vaddr c) {
    write_u32(rdram, block, c);
    write_u32(rdram, block + 4, static_cast<uint32_t>(load(rdram, c, cr::id)) << 24);
    fn::object_broadcast_range(rdram, ctx, 0u, 104u, ptr(block), hit_message);
}

// Releases a hit character from the one carrying it.
void release_from_carrier(uint8_t* rdram, vaddr t, vaddr k) {
    switch (load(rdram, k, cr::type)) {
    case 138: store(rdram, k, cr::default_key, 1); store(rdram, k, cr::move_script, 0); break;
    case 35: store(rdram, k, cr::default_key, 10); store(rdram, k, cr::move_script, 0); break;
    case 12: store(rdram, k, cr::default_key, 15); store(rdram, k, cr::move_script, 0); break;
    default: break;
    }
    store(rdram, k, cr::hidden_views_extra, 0);
    store(rdram, k, cr::link, 0);
    store(rdram, t, cr::reaction_set, 0);
    store(rdram, t, cr::owner, 0);
}

bool is_one_of(uint32_t v, std::initializer_list<uint32_t> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

} // namespace

// Here a is the attacker, t the character hit, and the two tables are read at the same attack
// index. The order matters: knock-back and life are written first, player state is unwound next,
// then the hit routine may change the reaction code, and the notices, sound and reaction follow
// from the settled code.
RECOMP_FUNC void char_take_damage(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), t = U32(ctx->r5), table = U32(ctx->r6), replacement = U32(ctx->r7);
    const uint32_t k = arg_word(rdram, ctx, 4) & 0xFF;
    // The slot arrives one-based in the low byte, so 3 becomes slot 2.
    const uint32_t slot = (arg_word(rdram, ctx, 5) & 0xFF) - 1u;
    uint32_t mask = arg_word(rdram, ctx, 6) & 0xFF;
    StackFrame frame(rdram, ctx, 0x40);
    // The two entries share the work. The table's own entry supplies the flags and the cooldown,
    // the replacement entry supplies the knock-back and the damage, and the code, handler and
    // sound each fall back from one entry to the other.
    const vaddr own = table + ae::size * k, rk = replacement + ae::size * k;
    const vaddr code_cell = frame.at(0x20);
    const uint8_t rk_kind = load(rdram, rk, ae::kind);
    // Bit 7 of the replacement's kind says whether it overrides the code: 0x85 gives code 5, while
    // 0x05 leaves the choice to the own entry. The code lives in a stack cell because the hit
    // routine is handed its address.
    write_u32(rdram, code_cell, (rk_kind & 0x80) ? rk_kind & 0x7F : load(rdram, own, ae::kind) & 0x7F);
    const uint16_t flags = load(rdram, own, ae::flags);
    uint8_t hit_flags = 0;
    // A zero mask takes the damage away but not the hit, so knock-back, notices and sound still
    // happen to a busy character.
    if ((flags & ae::no_damage_while_busy) && load(rdram, t, cr::action_hold) != 0) mask = 0;
    if (!(load(rdram, rk, ae::damage) & 0x40)) {
        // The knock direction is added to the upper byte of the attacker's heading, and the sum
        // wraps at 16 bits. With heading 0xC000 and direction 0x80 the result is 0x4000.
        uint16_t heading = load(rdram, a, cr::heading) + (load(rdram, rk, ae::knock_dir) << 8);
        if (flags & ae::knocks_away) {
            const Vec3 pa = position(rdram, a), pt = position(rdram, t);
            // The heading now comes from where the two stand instead of where the attacker faces.
            // The z difference is taken the opposite way round from x, and swapping it would
            // mirror the knock-back.
            heading = yaw_from_delta(rdram, ctx, pt.x - pa.x, pa.z - pt.z);
        }
        if (load(rdram, a, cr::type) == 68) heading = 0;
        store(rdram, t, cr::heading, heading);
    }
    if ((load(rdram, own, ae::damage) | load(rdram, rk, ae::damage)) & 0x20) hit_flags |= 2;
    // This plain store drops bits left by an earlier hit. The later steps OR their bits into the
    // field, so it has to come before them.
    store(rdram, t, cr::hold_flags, hit_flags);
    store(rdram, t, cr::hop, 0);
    store(rdram, t, cr::hold_brake, load(rdram, rk, ae::reaction_byte));
    store(rdram, t, cr::speed_y, load(rdram, rk, ae::knock_speed_y));
    store(rdram, t, cr::speed, load(rdram, rk, ae::knock_speed));
    store(rdram, t, cr::gravity, load(rdram, rk, ae::knock_gravity));
    // 0xD6 clears bits 0x01, 0x08 and 0x20 and keeps the rest.
    store(rdram, t, cr::landing_flags, load(rdram, t, cr::landing_flags) & 0xD6);
    // The damage byte also holds the 0x20 and 0x40 flags tested above, so the caller's mask
    // decides which bits count as damage. With a mask of 0x1F, a byte of 0x45 takes 5 points.
    const uint32_t damage = load(rdram, rk, ae::damage) & mask;
    const uint8_t life = load(rdram, t, cr::life);
    // Life stops at zero. Without the comparison, 7 damage on 5 life would wrap to 254 in the
    // byte.
    store(rdram, t, cr::life, damage >= life ? 0 : life - damage);

    const bool multiplayer = read_u8(rdram, motion_data::multiplayer_active) != 0;
    const bool player_kind = load(rdram, t, cr::class_word) == 1;
    if (player_kind) {
        const vaddr state = load(rdram, t, cr::player_state);
        const uint32_t saved_character = read_u32(rdram, character_data::current_character);
        const uint8_t saved_slot = read_u8(rdram, character_data::current_slot);
        // The hit character is made current for the animation event call and the previous values
        // are put back straight after. The restore must stay ahead of the last_attacker step,
        // which reads current_slot.
        write_u32(rdram, character_data::current_character, t);
        write_u8(rdram, character_data::current_slot, slot);
        // Movement mode 2 survives a hit, while the other modes fall back to 0.
        if (state != 0 && load(rdram, state, ps::movement_mode) != 2) store(rdram, state, ps::movement_mode, 0);
        fn::char_anim_events_run(rdram, ctx, into(t), 800.0f, 1u);
        write_u32(rdram, character_data::current_character, saved_character);
        write_u8(rdram, character_data::current_slot, saved_slot);
        store(rdram, t, cr::flags, load(rdram, t, cr::flags) & ~0x01008000u);
        if (state != 0) {
            store(rdram, state, ps::ladder, 0);
            store(rdram, state, ps::dive_state, 0);
            if (load(rdram, state, ps::on_pole) != 0) fn::rope_release(rdram, ctx, ptr(t));
            store(rdram, state, ps::pole_countdown, 0);
        }
        store(rdram, t, cr::ledge_state, 0);
        // The owner is a one-based slot, with 0 for nobody, so 3 means the character in slot 2.
        // The upper bound keeps a larger number from indexing past the character slots.
        if (const uint8_t carrier = load(rdram, t, cr::owner); carrier != 0 && carrier <= character_data::slot_count) {
            const vaddr k_rec = character_of_slot(carrier - 1);
            const uint8_t k_type = load(rdram, k_rec, cr::type);
            // Carrier types 138 and 35 keep hold of a victim that is still alive. In multiplayer
            // an upward speed above 30 also breaks the hold. Both tests use the life and speed
            // written earlier in this call, so they judge the result of this hit.
            const bool kept = (k_type == 138 || k_type == 35) && load(rdram, t, cr::life) != 0 &&
                              (!multiplayer || load(rdram, t, cr::speed_y) <= 30.0f);
            if (!kept) release_from_carrier(rdram, t, k_rec);
        }
    }
    // The replacement's handler wins when it is nonzero. The sound below is chosen the other way
    // round, with the own entry first.
    const uint8_t handler = load(rdram, rk, ae::handler) != 0 ? load(rdram, rk, ae::handler) : load(rdram, own, ae::handler);
    // The handler number picks a word-sized table entry, so handler 3 reads the word at offset 12.
    // A zero entry means there is nothing to call.
    if (read_u32(rdram, code_cell) != ae::no_hit_routine) {
        if (const vaddr routine = read_u32(rdram, attack_hit_handlers + 4 * handler)) call_address(rdram, ctx, routine, a, t, code_cell);
    }
    // The cell is read again because the routine received its address and may have stored another
    // code, even the one that suppresses the reaction.
    const uint32_t code = read_u32(rdram, code_cell);
    if (multiplayer) {
        // A nonzero target field on the attacker is a one-based slot, and the hit is recorded for
        // that character instead of the attacker itself.
        const uint8_t a_owner = load(rdram, a, cr::target);
        fn::mp_hit_record(rdram, ctx, ptr(a_owner != 0 ? character_of_slot(a_owner - 1) : a), ptr(t), code);
    }
    const vaddr block = frame.at(0x28);
    notify(rdram, ctx, block, a);
    notify(rdram, ctx, block, t);
    const uint32_t sound = load(rdram, own, ae::sound) != 0 ? load(rdram, own, ae::sound) : load(rdram, rk, ae::sound);
    if (sound != 0) {
        // The sound word passes through shared memory so that the resolver can work on it by
        // address. The number played is the lower half, read after the call.
        write_u32(rdram, motion_data::sound_word, sound);
        if (fn::char_sound_resolve(rdram, ctx, into(t), into(motion_data::sound_word), 0u) != 0) {
            fn::sound_play_character_once(rdram, ctx, uint32_t{read_u16(rdram, motion_data::sound_word + 2)}, ptr(t),
                                          hit_volume, 300u, 1800u);
        }
    }
    store(rdram, a, cr::catch_timer, 60);
    // A player in multiplayer keeps both the move timer and the move script through a hit,
    // whatever the attack's flags say.
    if (!(player_kind && multiplayer)) {
        store(rdram, t, cr::move_timer, 0);
        if (flags & ae::clears_move) store(rdram, t, cr::move_script, 0);
    }
    store(rdram, t, cr::attack_no, 0);
    const uint8_t a_owner = load(rdram, a, cr::target);
    // The stored value is a zero-based slot with bit 7 set. Adding 127 does both at once: owner 3
    // gives 130, which is 0x82, or slot 2. Without an owner the current slot is used.
    store(rdram, t, cr::last_attacker, a_owner != 0 ? a_owner + 127 : read_u8(rdram, character_data::current_slot) | 0x80);
    store(rdram, a, cr::last_target, slot | 0x80);
    if (code != ae::no_hit_routine) {
        const vaddr state = load(rdram, t, cr::player_state);
        // A player hit by such an attack gets just the stagger timer, and the action it was
        // performing is left alone.
        if ((flags & ae::no_player_reaction) && player_kind) {
            if (state != 0) store(rdram, state, ps::stagger_timer, 8000);
        } else {
            uint32_t reaction = code;
            // A nonzero override on the character replaces the code the attack asked for.
            if (const uint8_t override = load(rdram, t, cr::reaction_override)) reaction = override;
            // A nonzero action_hold marks the character as busy. Until it is cleared, attacks
            // flagged no_damage_while_busy take no life and func_15081E78 ignores shots at a
            // living character.
            store(rdram, t, cr::action_hold, 0xFE);
            store(rdram, t, cr::action_step, 0);
            store(rdram, t, cr::action_index, fn::char_action_index(rdram, ctx, reaction & 0xFF, ptr(t)));
            store(rdram, t, cr::anim_id, 0xFFFF);
            fn::func_1505E874(rdram, ctx, slot, into(t));
            if (flags & 0x200) {
                store(rdram, t, cr::hold_flags, load(rdram, t, cr::hold_flags) | 0x20);
                // The extra lift is added just for a hit that throws the character upward.
                if (load(rdram, t, cr::speed_y) > 0.0f) {
                    store(rdram, t, cr::floor_dist, load(rdram, t, cr::floor_dist) + read_f32(rdram, lift_on_hit));
                }
            }
            if (flags & ae::records_origin) {
                store(rdram, t, cr::hold_flags, load(rdram, t, cr::hold_flags) | 0x40);
                const Vec3 pa = position(rdram, a);
                // The origin is stored as x, z, y, so a reader must take the height from the third
                // component.
                write_vec3(rdram, hit_origin, {pa.x, pa.z, pa.y});
            }
        }
        if (flags & 2) store(rdram, t, cr::hold_flags, load(rdram, t, cr::hold_flags) | 0x80);
    }
    // Either entry can ask for this bit, and it is set even when the code suppressed the reaction.
    if ((flags | load(rdram, rk, ae::flags)) & 0x400) store(rdram, t, cr::hold_flags, load(rdram, t, cr::hold_flags) | 4);
    // Bit 7 switches the immunity on and the low six bits give its value, at most 63: 0x9E stores
    // 30. With bit 7 clear the present immunity stays as it was.
    if (const uint8_t cooldown = load(rdram, own, ae::cooldown); cooldown & 0x80) store(rdram, t, cr::hit_immunity, cooldown & 0x3F);
}

// Here s is the shooter and r the ray's result. The return value is 0 when the shot met nothing, 1
// for the world and 2 for a character, including one that ignored the shot.
RECOMP_FUNC void func_15081E78(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), r = U32(ctx->r5);
    const uint32_t k = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 0x190);
    bool effect = true;
    // Counting comes before the result is examined, so misses are included.
    if (const vaddr state = load(rdram, s, cr::player_state)) store(rdram, state, ps::shots_fired, load(rdram, state, ps::shots_fired) + 1);
    const uint8_t kind = load(rdram, r, rh::kind);
    const vaddr point = r + rh::point, direction = r + rh::direction;
    const uint32_t room = read_u32(rdram, motion_data::current_room);
    if (kind == rh::nothing) {
        ctx->r2 = 0;
        return;
    }
    if (kind == rh::world) {
        if (k == 5 || k == 9 || k == 10) {
            if (k == 5 && room == 14) {
                const Vec3 p = read_vec3(rdram, point), d = read_vec3(rdram, direction);
                const vaddr ends = frame.at(0x20);
                // The test segment runs five direction lengths to either side of the hit point.
                // With direction (0, 0, 1) and z at 100 it spans 95 to 105, so it crosses the
                // surface instead of ending on it.
                write_vec3(rdram, ends, {p.x + 5.0f * d.x, p.y + 5.0f * d.y, p.z + 5.0f * d.z});
                write_vec3(rdram, ends + 12, {p.x - 5.0f * d.x, p.y - 5.0f * d.y, p.z - 5.0f * d.z});
                fn::entity_shot_test(rdram, ctx, ptr(ends), ptr(ends + 12), into(frame.at(0x40)));
            }
            const Vec3 p = read_vec3(rdram, point);
            fn::empty_shot_hook(rdram, ctx, p.x, p.y, p.z, uint32_t{load(rdram, s, cr::target)});
            fn::spawn_kind_at(rdram, ctx, ptr(s), 2u, nullptr);
        } else if (k == 13) {
            fn::shot_impact_surface(rdram, ctx, ptr(r + rh::triangle), ptr(point), ptr(direction), 255u, 1u);
        } else {
            const uint32_t e = k == 2 ? 1 : k == 6 ? 0 : k == 11 ? 3 : k == 12 ? 2 : k == 18 ? 4 : 5;
            fn::func_151D3480(rdram, ctx, ptr(point), ptr(direction), ptr(r + rh::triangle), e, 255u, 1u);
        }
        ctx->r2 = 1;
        return;
    }
    const vaddr t = load(rdram, r, rh::character);
    // This spawn comes before the immunity test, so it happens even when the character ignores the
    // shot.
    if (k == 5 || k == 9 || k == 10) fn::spawn_kind_at(rdram, ctx, ptr(s), 3u, nullptr);
    const bool dead = load(rdram, t, cr::life) == 0;
    // Immunity and a busy action shield the living alone. A dead body carries on to the impact
    // effects, but the last step deals it no damage.
    if ((load(rdram, t, cr::hit_immunity) != 0 || load(rdram, t, cr::action_hold) != 0) && !dead) {
        ctx->r2 = 2;
        return;
    }
    uint32_t value = read_u8(rdram, shot_values + (k & 0xFF));
    if (k == 7 && room == 43) value = 39;
    const vaddr yaw = frame.at(0x10), pitch = frame.at(0x14);
    // Both angles stay in the frame because the attachment and the final hit angle read them
    // later.
    fn::angles_from_vector(rdram, ctx, ptr(direction), into(yaw), into(pitch));
    const uint8_t type = load(rdram, t, cr::type);
    const bool gifted_type = type == 159 || type == 160;
    const vaddr t_state = load(rdram, t, cr::player_state);
    if (kind == rh::body && type == 148) {
        // Body hits on type 148 have their own burst and flash, so the general impact effect
        // further down is switched off.
        effect = false;
        fn::char_lit_piece_burst(rdram, ctx, ptr(point), 255u, 1u);
        fn::shot_impact_flash(rdram, ctx, 255u, 1u);
    }
    if (kind >= rh::zone_hit) {
        const uint8_t part = load(rdram, r, rh::priority);
        // Outside multiplayer, a zone hit on type 159 or 160 from more than 1000 units away counts
        // as a gift. It bypasses the part 10 branch and reaches char_give_item with its last
        // argument set to 1.
        const bool gift = read_u8(rdram, motion_data::multiplayer_active) == 0 && gifted_type && load(rdram, r, rh::distance) > 1000.0f;
        // For a character with player state, heavy_hit bars this branch once it has been set.
        // Characters without that state can enter it again on later shots.
        if (part == 10 && (t_state == 0 || load(rdram, t_state, ps::heavy_hit) == 0) && !gift) {
            if (is_one_of(k, {2, 18, 11, 12})) {
                fn::char_effect_sound(rdram, ctx, 263u, into(t));
            } else {
                fn::char_drop_items(rdram, ctx, into(t));
                if (t_state != 0) store(rdram, t_state, ps::heavy_hit, 1);
                if (type == 128 && load(rdram, r, rh::zone) == 0 &&
                    load(rdram, r, rh::point[1]) - 5.5f > load(rdram, r, rh::zone_centre[1])) {
                    // The low three bits of the random number choose one of eight sounds, 739 to
                    // 746.
                    const uint32_t variant = fn::rand_u32(rdram, ctx) & 7;
                    fn::char_sound_once(rdram, ctx, 739u + variant, into(t));
                }
                fn::func_15138C80(rdram, ctx, ptr(t), 255u, 1u);
                value = gifted_type && load(rdram, t, cr::type_word) != 0 ? 61 : 32;
                fn::char_effect_sound(rdram, ctx, 170u, into(t));
            }
            // Life is cut to 1 so that the hit sent at the end needs to remove just one point, and
            // a dead character is not brought back. For k of 2 or 18 it also meets the life test
            // for the attachment below.
            if (k != 11 && k != 12 && load(rdram, t, cr::life) != 0) store(rdram, t, cr::life, 1);
        } else if (gifted_type) {
            fn::char_give_item(rdram, ctx, into(t), uint32_t{part}, gift ? 1u : 0u);
        }
        const uint32_t set = k == 2 ? 42 : k == 11 ? 109 : k == 12 ? 107 : k == 18 ? 34 : 0;
        if (set != 0 && load(rdram, t, cr::life) < 2) {
            // A record-shaped block whose position, facing, pitch, lean and
            // scales place the attachment.
            const vaddr tmpl = frame.at(0x30);
            write_vec3(rdram, tmpl + cr::pos, read_vec3(rdram, point));
            // Turning the shot's yaw by 180 degrees makes the attachment face back the way the
            // shot came.
            store(rdram, tmpl, cr::facing, read_f32(rdram, yaw) + 180.0f);
            store(rdram, tmpl, cr::pitch, read_f32(rdram, pitch));
            store(rdram, tmpl, cr::lean_angle, 0.0f);
            store(rdram, tmpl, cr::scale_x, load(rdram, t, cr::scale_x));
            store(rdram, tmpl, cr::scale_y, load(rdram, t, cr::scale_y));
            fn::char_attach_to_joint(rdram, ctx, ptr(tmpl), into(t), set, uint32_t{load(rdram, r, rh::joint)}, 1u, 0u);
        }
        if (part == 10) value = 32;
    }
    if (effect) fn::func_15137610(rdram, ctx, ptr(t), ptr(point), ptr(r + rh::exit_point), ptr(direction), 255u, 1u);
    if (k == 13) fn::shot_impact_burst(rdram, ctx, ptr(point), 255u, 1u);
    // This uses the life read before the zone handling changed it, so a body that was already dead
    // is not hit again.
    if (!dead) {
        const uint32_t angle = float_to_unsigned((read_f32(rdram, yaw) - 90.0f) * read_f32(rdram, shot_units_per_degree)) & 0xFFFF;
        fn::char_hit_from_object(rdram, ctx, into(t), value | 0x80000, angle, slot_of_character(s));
    }
    ctx->r2 = 2;
}

// Class 1 characters lose attachments 68 and 35 and get mask bits 12 to 15. Types 90, 116 and 122
// get bits 3 to 11, types 159 and 160 get bits 12 to 15, and other types are left unchanged. The
// bits are ORed in, so a second call adds nothing new to the mask.
RECOMP_FUNC void char_drop_items(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    if (load(rdram, c, cr::class_word) == 1) {
        fn::char_detach(rdram, ctx, ptr(c), 68u);
        fn::char_detach(rdram, ctx, ptr(c), 35u);
        store(rdram, c, cr::zone_off_mask, load(rdram, c, cr::zone_off_mask) | 0xF000);
        fn::char_detach(rdram, ctx, ptr(c), 68u);
        fn::char_detach(rdram, ctx, ptr(c), 35u);
        return;
    }
    const uint8_t type = load(rdram, c, cr::type);
    if (is_one_of(type, {90, 116, 122})) store(rdram, c, cr::zone_off_mask, load(rdram, c, cr::zone_off_mask) | 0xFF8);
    else if (is_one_of(type, {159, 160})) store(rdram, c, cr::zone_off_mask, load(rdram, c, cr::zone_off_mask) | 0xF000);
}

// A selector outside 4 to 9 returns before any store. For 6 or 7, part flags of 0x410 become
// 0x00E: the rule's bits go in and the old pair comes out. The held field is overwritten, not
// merged, so it reflects the latest call.
RECOMP_FUNC void func_1507DF10(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    struct PartRule {
        uint32_t set94, clear94, set9c, held;
    };
    PartRule rule;
    switch (U32(ctx->r5)) {
    case 4: case 5: rule = {0x80, 0x500, 0, 8}; break;
    case 6: case 7: rule = {0x0E, 0x410, 0x00EE0000, 4}; break;
    case 8: rule = {0x40, 0x200, 0xF00, 2}; break;
    case 9: rule = {0x20, 0, 0x78, 1}; break;
    default: return;
    }
    // Bits are set before they are cleared.
    store(rdram, c, cr::part_flags, (load(rdram, c, cr::part_flags) | rule.set94) & ~rule.clear94);
    store(rdram, c, cr::zone_off_mask, load(rdram, c, cr::zone_off_mask) | rule.set9c);
    store(rdram, c, cr::held, rule.held);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_take_damage, 0x1505B9C4, 0),
    GAME_FUNC(char_drop_items, 0x1507DE4C, 0),
    GAME_FUNC(func_1507DF10, 0x1507DF10, 0),
    GAME_FUNC(func_15081E78, 0x15081E78, 0),
};
} // namespace

// A const object at namespace scope is private to its source file by default, and extern is what
// lets other files link to this table.
extern const FunctionTable damage_functions = functions;

} // namespace game
