// Attacks: the attack tables, the reaction rules that turn an attack into
// something else, the reach search, area attacks and object hits through
// the scratch attacker, knock-back, and the target searches.
#include <algorithm>
#include <cmath>
#include <optional>

#include "game/behaviours/common/vectors.h"
#include "game/characters/anim_state.h"
#include "game/characters/attacks.h"
#include "game/characters/motion.h"
#include "motion_calls.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/character_services.h"
#include "game/characters/character_sounds.h"
#include "game/gfx/leaf_maths.h"
#include "game/collision/segment_test.h"

namespace game {

using namespace attack_data;
using namespace motion;
namespace ae = attack_entry;
namespace ps = player_state;

namespace {

constexpr uint32_t throw_sound = 0xFF0102E2;
constexpr uint16_t throw_anim = 0x283;

// Shifting a 32-bit value by 32 or more is undefined in C++, so such slots give an empty mask. A
// slot1 of 0 in char_apply_attack wraps round in slot1 - 1 and ends here too.
uint32_t slot_bit(uint32_t slot) { return slot < 32 ? 1u << slot : 0u; }

vaddr attack_table_of(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    return fn::char_attack_table(rdram, ctx, ptr(c));
}

void voice_cue(uint8_t* rdram, recomp_context* ctx, uint32_t word) {
    // The word reaches the voice routine through memory, not as an argument. It is stored even
    // when it is zero; only the call is skipped then.
    write_u32(rdram, motion_data::sound_word, word);
    if (word != 0) fn::char_voice_cue_300_1800(rdram, ctx, 0);
}

// The bearing from t to a and t's facing, as the reaction rules compare them.
uint16_t bearing_from(uint8_t* rdram, recomp_context* ctx, vaddr t, vaddr a) {
    // The z difference is taken the other way round from x. char_delta_to_slot uses the same
    // convention, so the angles from both can be compared with a stored yaw or heading.
    const Vec3 pa = position(rdram, a), pt = position(rdram, t);
    return yaw_from_delta(rdram, ctx, pa.x - pt.x, pt.z - pa.z);
}

// The distance from e along d to the first wall, none when nothing is hit.
// d goes to the segment test as it is: the test makes its own unit vector.
std::optional<float> world_hit(uint8_t* rdram, recomp_context* ctx, const Vec3& e, const Vec3& d) {
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr distance = frame.at(0x48);
    write_f32(rdram, distance, 0.0f);
    const uint32_t hit = fn::col_segment_test(rdram, ctx, e.x, e.y, e.z, d.x, d.y, d.z, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, into(distance), nullptr, nullptr, 0.0f);
    // The distance is read only after a reported hit, so a miss is not mistaken for a wall at
    // distance 0.
    if (hit == 0) return std::nullopt;
    return read_f32(rdram, distance);
}

// Whether a wall stands between the attacker's eye and the aim point: a hit
// nearer than the sight line's length (vec3_length of the line).
bool sight_blocked(uint8_t* rdram, recomp_context* ctx, const Vec3& eye, const Vec3& line) {
    const std::optional<float> at = world_hit(rdram, ctx, eye, line);
    if (!at) return false;
    StackFrame frame(rdram, ctx, 0x20);
    write_vec3(rdram, frame.at(0x10), line);
    return *at < fn::vec3_length(rdram, ctx, ptr(frame.at(0x10)));
}

} // namespace

// Returns in r2 the attack table for the character in r4. The pointer to a type's own table is the
// word 12 bytes before its animation table; when there is no type, no animation table or a zero
// word, default_attacks is used.
RECOMP_FUNC void char_attack_table(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t type = load(rdram, c, cr::type);
    vaddr table = 0;
    // The scratch attacker stands for no real character, so its type is not looked up and it uses
    // default_attacks.
    if (type != cr::no_type && c != character_data::scratch_record) {
        if (const vaddr anims = char_anim_table_of(rdram, type)) table = read_u32(rdram, anims - 12);
    }
    ctx->r2 = table != 0 ? table : default_attacks;
}

// Applies attack number (zero-based) of attacker a to target t and returns the mask of slots hit
// so far, with t's bit added if the hit counts. The target's reaction rules are tried in order,
// and the first one that applies may change the attack, cancel it or replace the damage with a
// catch, a throw or a handler call. slot1 is the target's slot plus one.
RECOMP_FUNC void char_apply_attack(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), t = U32(ctx->r5), table = U32(ctx->r6);
    uint32_t number = U32(ctx->r7) & 0xFF;
    const uint32_t slot1 = arg_word(rdram, ctx, 4) & 0xFF;
    uint32_t mask = arg_word(rdram, ctx, 5);
    uint32_t damage_mask = arg_word(rdram, ctx, 6) & 0xFF;
    StackFrame frame(rdram, ctx, 0x40);
    const uint32_t bit = slot_bit(slot1 - 1);
    const vaddr entry = table + ae::size * number;
    // The kind is read once, from the attack as it came in. Rules match against this value, while
    // number may be changed by the rule that applies.
    const uint32_t kind = load(rdram, entry, ae::kind) & 0x7F;
    vaddr replacement = table;
    enum class Outcome { damage, absorbed, catch_hit, throw_hit, handler_hit } outcome = Outcome::damage;
    uint32_t parameter = 0;
    // Set 0 means the target has no rules, and the attack goes straight to plain damage.
    const uint32_t set = load(rdram, t, cr::reaction_set) & 0x7F;
    const vaddr rules = set != 0 ? read_u32(rdram, reaction_rule_sets + 4 * set) : 0;
    const uint32_t count = set != 0 ? read_u8(rdram, reaction_rule_counts + set) : 0;
    for (uint32_t i = 0; rules != 0 && i < count; i++) {
        // A rule is four bytes: a condition, the attack kind it is about, a code whose top bit
        // inverts the kind match, and a parameter.
        const vaddr rule = rules + 4 * i;
        const uint8_t condition = read_u8(rdram, rule), about = read_u8(rdram, rule + 1), code_byte = read_u8(rdram, rule + 2);
        parameter = read_u8(rdram, rule + 3);
        // With the top bit set, the rule covers each kind except the one named. A rule about kind
        // 5 with code 0x83 lets kind 5 pass and absorbs kind 2.
        if ((code_byte & 0x80) ? about == kind : about != kind) continue;
        // The angle runs from 0, attacker straight ahead of the target, to 0x8000, directly
        // behind. Condition 1 wants the attacker in the front half, 2 in the rear half, 3 a busy
        // target and 4 an idle one; other values add no test. Exactly 0x4000 satisfies both 1 and
        // 2.
        const uint32_t off = fn::char_angle_from_facing(rdram, ctx, ptr(a), ptr(t)) & 0xFFFF;
        const bool busy = load(rdram, t, cr::action_hold) != 0;
        if ((condition == 1 && off > 0x4000) || (condition == 2 && off < 0x4000) || (condition == 3 && !busy) ||
            (condition == 4 && busy)) {
            continue;
        }
        // Set when a matching rule declines, so that the search goes on to later rules. Otherwise
        // the first matching rule ends the search, even if it changed nothing.
        bool next = false;
        switch (code_byte & 0x7F) {
        case 0:
        case 1: {
            // Adding a quarter turn leaves the top bit clear for the front half and set for the
            // rear half. An attacker straight ahead gives 0x4000, so code 0 swaps the attack; one
            // directly behind gives 0xC000, so code 1 does. In the other half the attack stays as
            // it was.
            const uint16_t sector_angle = bearing_from(rdram, ctx, t, a) - load(rdram, t, cr::yaw) + 0x4000;
            if ((sector_angle >> 15) == (code_byte & 0x7F)) number = parameter;
            break;
        }
        case 2: number = parameter; break;
        case 3: outcome = Outcome::absorbed; break;
        case 4:
            // A parameter of 255 keeps the attack number. The damage mask is cleared either way,
            // so the masked damage is zero.
            if (parameter != 255) number = parameter;
            damage_mask = 0;
            break;
        // The base is shifted back by number entries, because number is passed on along with it.
        // With number 3 and parameter 10, indexing the shifted base by 3 lands on reaction entry
        // 10. The base itself may lie outside the table.
        case 5: replacement = reaction_attacks + ae::size * parameter - ae::size * number; break;
        case 6:
            replacement = reaction_attacks + ae::size * parameter - ae::size * number;
            damage_mask = 0;
            break;
        case 7:
            // This rule applies only to a blow that would use up the target's life; a weaker one
            // goes on to the next rule. The damage is masked first: with mask 15, damage 0x23
            // counts as 3, which is enough for a life of 3 but not of 4.
            if ((load(rdram, entry, ae::damage) & damage_mask) < load(rdram, t, cr::life)) {
                next = true;
            } else {
                replacement = reaction_attacks + ae::size * parameter - ae::size * number;
                store(rdram, t, cr::life, 0);
            }
            break;
        case 8: outcome = Outcome::catch_hit; break;
        // Ends the rule search and leaves the attack as it is, which shields it from later rules.
        case 9: break;
        case 10:
            // In a different animation the rule still ends the search, and the hit becomes plain
            // damage.
            if (load(rdram, t, cr::anim_id) == throw_anim) outcome = Outcome::throw_hit;
            break;
        case 11:
            if (load(rdram, t, cr::floor_dist) > 8.0f) outcome = Outcome::absorbed;
            break;
        case 12:
            // The attacker changes only if the target stands exactly on the floor, but the attack
            // is absorbed in both cases. Clearing attack_no also makes char_attack_reach stop
            // looking for further targets.
            if (load(rdram, t, cr::floor_dist) == 0.0f) {
                store(rdram, a, cr::type_word, 100);
                store(rdram, a, cr::attack_no, 0);
            }
            outcome = Outcome::absorbed;
            break;
        case 13: outcome = Outcome::handler_hit; break;
        default: next = true; break;
        }
        if (!next) break;
    }
    // Sounds and handlers come from the attacker's own table at the final number, not from the
    // replacement entry.
    const vaddr own = table + ae::size * number;
    switch (outcome) {
    // The target's bit is left out, so the caller does not count this as a hit.
    case Outcome::absorbed: ctx->r2 = mask; return;
    case Outcome::catch_hit: {
        store(rdram, t, cr::state_flags, load(rdram, t, cr::state_flags) & ~0x40040u);
        mask |= bit;
        // The top bit marks a recorded slot. char_attack_reach takes 128 off again: slot 2 is
        // stored as 130 and read back as 2.
        store(rdram, a, cr::last_target, (slot1 - 1) | 0x80);
        store(rdram, a, cr::catch_timer, 60);
        store(rdram, t, cr::anim_events, 0);
        store(rdram, t, cr::move_script, 0);
        store(rdram, t, cr::landing_marker, 1);
        store(rdram, t, cr::attack_no, 0);
        // parameter still holds the value from the rule that ended the search, here the key the
        // caught target goes to.
        store(rdram, t, cr::default_key, parameter);
        voice_cue(rdram, ctx, load(rdram, own, ae::sound));
        const vaddr state = load(rdram, t, cr::player_state);
        if (load(rdram, t, cr::class_word) == 1 && state != 0 && load(rdram, state, ps::movement_mode) == 2 &&
            load(rdram, state, ps::scripted_control) == 0) {
            store(rdram, state, ps::boost_timer, 30);
            store(rdram, t, cr::motion_state, 0);
            store(rdram, t, cr::speed_y, 50.0f);
            store(rdram, t, cr::gravity, 2.0f);
        }
        ctx->r2 = mask;
        return;
    }
    case Outcome::throw_hit:
        // The target is sent off along the attacker's yaw, while the attacker ends its attack and
        // moves to key 13. The mask comes back without the target's bit.
        store(rdram, t, cr::heading, load(rdram, a, cr::yaw));
        store(rdram, t, cr::speed, 25.0f);
        voice_cue(rdram, ctx, throw_sound);
        store(rdram, a, cr::attack_no, 0);
        store(rdram, a, cr::default_key, 13);
        store(rdram, a, cr::move_script, 0);
        ctx->r2 = mask;
        return;
    case Outcome::handler_hit: {
        voice_cue(rdram, ctx, load(rdram, own, ae::sound));
        const vaddr scratch = frame.at(0x30);
        // The handler gets the address of this word, so it is cleared first to give it a known
        // starting value.
        write_u32(rdram, scratch, 0);
        const vaddr handler = read_u32(rdram, attack_hit_handlers + 4 * load(rdram, own, ae::handler));
        if (handler != 0) call_address(rdram, ctx, handler, a, t, scratch);
        if (const uint32_t word = load(rdram, t, cr::hit_sound)) {
            const vaddr resolved = frame.at(0x34);
            write_u32(rdram, resolved, word);
            // The sound word is passed by address and read back after the call, so what plays is
            // the word as the resolver left it.
            if (fn::char_sound_resolve(rdram, ctx, into(a), into(resolved), 1u) != 0) {
                fn::char_sound_once_volume(rdram, ctx, read_u32(rdram, resolved), into(t), 24000u);
            }
        }
        ctx->r2 = mask | bit;
        return;
    }
    case Outcome::damage: break;
    }
    // replacement equals table unless a rule with code 5, 6 or 7 applied. The target's bit is set
    // whatever the damage routine does with the hit.
    fn::char_take_damage(rdram, ctx, into(a), into(t), ptr(table), ptr(replacement), number, slot1, damage_mask);
    ctx->r2 = mask | bit;
}

// Runs an attack at a point in the world by dressing up the scratch record as an attacker there
// and handing it to char_attack_reach. Returns that search's mask of slots hit.
RECOMP_FUNC void area_attack_at(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = bits_float(ctx->r6);
    const uint32_t number = U32(ctx->r7) & 0xFF;
    const uint32_t launcher = arg_word(rdram, ctx, 4) & 0xFF, heading = arg_word(rdram, ctx, 5) & 0xFFFF;
    const uint32_t link = arg_word(rdram, ctx, 6) & 0xFF, source = arg_word(rdram, ctx, 7);
    StackFrame frame(rdram, ctx, 0x20);
    // The scratch slot is the current one only during the search. The old value has to be put back
    // afterwards, or later code would take the scratch record for the current character.
    const uint8_t saved = read_u8(rdram, character_data::current_slot);
    const vaddr x_rec = character_data::scratch_record;
    // char_hit_from_object uses the same record, so the reset comes before the fields are filled
    // in.
    fn::char_record_reset(rdram, ctx, into(x_rec));
    set_position(rdram, x_rec, {x, y, z});
    // Stored as slot plus one. The reach search skips this slot unless the attack has the
    // hits_owner flag, which keeps launchers out of their own blasts.
    store(rdram, x_rec, cr::target, launcher + 1);
    store(rdram, x_rec, cr::link_back, link);
    store(rdram, x_rec, cr::heading, heading);
    // If nonzero, the sight test starts from the position stored at this address instead of from
    // the scratch record.
    store(rdram, x_rec, cr::effect_list, source);
    // The search takes a frame's step off any timer below 254 and drops the attack if the result
    // is negative, so the timer must start above zero.
    store(rdram, x_rec, cr::attack_timer, 100.0f);
    // attack_no is one-based because 0 means no attack. Number 4 is stored as 5, and the search
    // turns it back into 4.
    store(rdram, x_rec, cr::attack_no, number + 1);
    // The scale halves the reach: a reach_radius of 10 becomes 10 * 4 * 0.5 = 20 units.
    store(rdram, x_rec, cr::scale_x, 0.5f);
    store(rdram, x_rec, cr::scale_y, 0.5f);
    write_u8(rdram, character_data::current_slot, character_data::scratch_slot);
    const uint32_t mask = fn::char_attack_reach(rdram, ctx, into(x_rec), character_data::scratch_slot);
    write_u8(rdram, character_data::current_slot, saved);
    ctx->r2 = mask;
}

// Launches c with the speeds and gravity of a reaction entry, without damage or a reach test. r5
// is the zero-based entry number.
RECOMP_FUNC void char_start_knockback(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr entry = reaction_attacks + ae::size * (U32(ctx->r5) & 0xFF);
    StackFrame frame(rdram, ctx, 0x20);
    store(rdram, c, cr::speed_y, load(rdram, entry, ae::knock_speed_y));
    store(rdram, c, cr::speed, load(rdram, entry, ae::knock_speed));
    store(rdram, c, cr::gravity, load(rdram, entry, ae::knock_gravity));
    store(rdram, c, cr::action_hold, 0xFE);
    store(rdram, c, cr::action_step, 0);
    // The action index is worked out from pending_action, so this must happen before that field is
    // overwritten with 0xFF.
    store(rdram, c, cr::action_index,
          fn::char_action_index(rdram, ctx, uint32_t{load(rdram, c, cr::pending_action) & 0x7Fu}, ptr(c)));
    store(rdram, c, cr::pending_action, 0xFF);
    fn::func_1505E874(rdram, ctx, uint32_t{read_u8(rdram, character_data::current_slot)}, into(c));
}

// Returns the first player slot, in slot order and not by distance, that lies in range and inside
// an angle window centred on c's heading, or -1 if there is none.
RECOMP_FUNC void char_find_player_ahead(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t window = U32(ctx->r6) & 0xFFFF;
    const float factor = bits_float(ctx->r7);
    StackFrame frame(rdram, ctx, 0x30);
    // The range grows with speed: speed 20 and factor 30 give 300 units. Distances come back
    // squared, so the range is squared in the test.
    const float range = load(rdram, c, cr::speed) * factor * 0.5f;
    const vaddr yaw = frame.at(0x20), h2 = frame.at(0x24), dy = frame.at(0x28);
    // The stored index is the last valid one, not a count, hence the inclusive loop. It is capped
    // at the end of the slot array.
    const int32_t last = std::min<int32_t>(read_s32(rdram, last_view_index), character_data::slot_count - 1);
    for (int32_t s = 0; s <= last; s++) {
        if (!in_use(rdram, character_of_slot(s))) continue;
        fn::char_delta_to_slot(rdram, ctx, ptr(c), static_cast<uint32_t>(s), into(yaw), into(h2), into(dy));
        const float d2 = ctx->f0.fl;
        // Adding half the window turns a two-sided test into one unsigned comparison. With heading
        // 0x1000 and window 0x2000, bearing 0x0800 gives 0x1800 and passes; bearing 0x3000 wraps
        // to 0xF000 and fails.
        const uint16_t offset = load(rdram, c, cr::heading) - read_u16(rdram, yaw) + window / 2;
        if (d2 < range * range && offset < window) {
            ctx->r2 = s;
            return;
        }
    }
    ctx->r2 = reg_of(0xFFFFFFFF);
}

// Tests the current attack of the character in r4 against the searched slots and applies it to
// each one it touches. Returns a mask of the slots hit, or 0. attack_no must be nonzero on entry,
// since it is reduced by one to index the table.
RECOMP_FUNC void char_attack_reach(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4);
    const uint32_t slot = U32(ctx->r5);
    ctx->r2 = 0;
    float time = load(rdram, a, cr::attack_timer);
    // Timers of 254 and up do not run down. Lower ones lose a frame's step per call, and the
    // attack ends once the timer is below zero; at exactly zero it can still hit.
    if (time < 254.0f) {
        time -= frame_factor(rdram);
        store(rdram, a, cr::attack_timer, time);
        if (time < 0.0f) {
            store(rdram, a, cr::attack_no, 0);
            return;
        }
    }
    // This check follows the countdown, so attacks still expire during a cutscene although they
    // hit nobody.
    if (read_u8(rdram, cutscene_flag) == 1) return;
    StackFrame frame(rdram, ctx, 0x40);
    const uint32_t excluded = (slot & 0x7F) + 1;
    uint32_t k = load(rdram, a, cr::attack_no) - 1u;
    const vaddr table = attack_table_of(rdram, ctx, a);
    const vaddr r = table + ae::size * k;
    // The entry's flags and the reach volume are fixed here for the whole search, even if a hit
    // changes the attack number below.
    const uint16_t flags = load(rdram, r, ae::flags);
    const bool box = flags & ae::box;
    const float sx = load(rdram, a, cr::scale_x), sy = load(rdram, a, cr::scale_y);
    Vec3 point = position(rdram, a);
    float radius = 0.0f;
    if (!box) {
        // reach_dir is the high byte of an angle added to the attacker's yaw, so 64 means a
        // quarter turn. A reach_dist of 10 at scale 1 puts the sphere's centre 80 units away.
        const Vec3 off = yaw_vector(rdram, ctx, load(rdram, a, cr::yaw) + (load(rdram, r, ae::reach_dir) << 8),
                                    load(rdram, r, ae::reach_dist) * 8.0f * sx, 0.0f);
        point = {point.x + off.x, point.y + off.y, point.z + off.z};
        radius = load(rdram, r, ae::reach_radius) * 4.0f * sx;
    }
    // A box attack's point keeps the attacker's own x and z.
    point.y += load(rdram, r, ae::reach_height) * 4.0f * sy;
    float box_c = 1.0f, box_s = 0.0f;
    if (box) {
        // Facing 90 gives theta 0, which makes forward the +x axis. The sine and cosine turn world
        // offsets into the attacker's forward and side axes.
        const float theta = -(load(rdram, a, cr::facing) - 90.0f) * read_f32(rdram, reach_radians_per_degree);
        box_c = fn::fast_cosf(rdram, ctx, theta);
        box_s = fn::fast_sinf(rdram, ctx, theta);
    }
    const uint32_t last = (load(rdram, a, cr::flags) & 0x100) ? 3 : character_data::searched_slots;
    uint32_t mask = 0;
    for (uint32_t s = 0; s < last; s++) {
        const vaddr o = character_of_slot(s);
        // Empty slots, the attacker's own slot, characters without life and those still immune are
        // skipped.
        if (!in_use(rdram, o) || s + 1 == excluded || load(rdram, o, cr::life) == 0 || load(rdram, o, cr::hit_immunity) != 0) continue;
        if (load(rdram, a, cr::target) == s + 1 && !(flags & ae::hits_owner)) continue;
        float ox = 0.0f, oz = 0.0f;
        const int16_t along = load(rdram, o, cr::hit_offset[0]), across = load(rdram, o, cr::hit_offset[1]);
        // The target's hit volume may sit off its position. The offset turns with the target's
        // facing; its x comes back in f0 and its z through the pointer.
        if (along != 0 || across != 0) {
            const vaddr second = frame.at(0x30);
            fn::offset_rotate_deg(rdram, ctx, load(rdram, o, cr::facing), static_cast<float>(across),
                                  static_cast<float>(along), 1.0f, into(second));
            ox = ctx->f0.fl;
            oz = read_f32(rdram, second);
        }
        const Vec3 q = position(rdram, o);
        const float rh = load(rdram, o, cr::bounds_b_radius), rv = load(rdram, o, cr::bounds_b_height);
        const float dy = point.y - (q.y + load(rdram, o, cr::bounds_b_centre));
        bool hit;
        if (box) {
            const float dx = q.x + ox - point.x, dz = q.z + oz - point.z;
            // For a box the reach fields mean something else: reach_radius is a signed forward
            // shift of the centre, reach_dir half the length and reach_dist half the width, in
            // steps of 5 units. A radius byte of 0xFC is -4 and moves the centre 20 units back at
            // scale 1.
            const float forward = dx * box_c + dz * box_s - static_cast<int8_t>(load(rdram, r, ae::reach_radius)) * 5.0f * sx;
            const float side = -dx * box_s + dz * box_c;
            const float half_forward = load(rdram, r, ae::reach_dir) * 5.0f * sx + rh;
            const float half_side = load(rdram, r, ae::reach_dist) * 5.0f * sx + rh;
            const float half_up = rv + 25.0f;
            hit = std::fabs(forward) < half_forward && std::fabs(side) < half_side && std::fabs(dy) < half_up;
        } else {
            const float dx = point.x - q.x - ox, dz = point.z - q.z - oz;
            // Scaling dy lets one sphere test handle a target taller than it is wide. With rh 30,
            // rv 60 and radius 20, a dy of 80 scales to 80 * 50 / 80 = 50, equal to the combined
            // radius, so it just misses. A zero rv means no hit.
            const float scaled_dy = rv != 0.0f ? dy * (rh + radius) / (rv + radius) : 0.0f;
            hit = rv != 0.0f && dx * dx + scaled_dy * scaled_dy + dz * dz < (rh + radius) * (rh + radius);
        }
        if (!hit) continue;
        // Sight is checked only after the volumes overlap. The slot in link_back, stored plus one,
        // is exempt.
        if ((flags & ae::needs_sight) && load(rdram, a, cr::link_back) != s + 1) {
            Vec3 eye = position(rdram, a);
            if (const vaddr source = load(rdram, a, cr::effect_list)) {
                eye = read_vec3(rdram, source);
            } else {
                const vaddr height = frame.at(0x38);
                write_u16(rdram, height, 0);
                fn::func_1507C3E0(rdram, ctx, ptr(a), into(height), nullptr, nullptr);
                // The size routine's height is a signed halfword.
                eye.y += static_cast<float>(read_s16(rdram, height)) / 2.0f;
            }
            const vaddr o_state = load(rdram, o, cr::player_state);
            // The line ends at half a player's aim height, or 20 units above any other target's
            // position.
            const float aim = load(rdram, o, cr::class_word) == 1 && o_state != 0 ? load(rdram, o_state, ps::aim_height) * 0.5f : 20.0f;
            const Vec3 d{q.x - eye.x, q.y + aim - eye.y, q.z - eye.z};
            if (sight_blocked(rdram, ctx, eye, d)) continue;
        }
        // Set before the attack is applied, so code run by that call can read where the hit
        // happened.
        write_vec3(rdram, attack_hit_point, point);
        // The running mask goes in and comes back with this target's bit if the hit counted. s + 1
        // matches the one-based slot1 parameter.
        mask = fn::char_apply_attack(rdram, ctx, into(a), into(o), ptr(table), k, s + 1, mask, 15u);
        // The attack may have changed or ended.
        const uint8_t now = load(rdram, a, cr::attack_no);
        // A cleared number ends the search. A changed one is used for the remaining slots, which
        // are still tested against the first attack's volume.
        if (now == 0) break;
        k = now - 1u;
    }
    if (mask != 0) {
        // If the top bit was not set, the subtraction wraps to a huge unsigned value and fails the
        // range check, so an unmarked last_target is ignored.
        const uint32_t last_hit = load(rdram, a, cr::last_target) - 128u;
        if (last_hit < character_data::slot_count && load(rdram, character_of_slot(last_hit), cr::class_word) == 1) {
            if (const uint8_t key = load(rdram, a, cr::hit_player_key)) {
                store(rdram, a, cr::default_key, key);
                store(rdram, a, cr::move_script, 0);
            }
        }
        // Only a counted hit gets this far. By default it clears the move timer and ends the
        // attack, so the attack cannot strike again next frame; the two flags switch off each
        // step.
        if (!(flags & ae::keeps_move_timer)) store(rdram, a, cr::move_timer, 0);
        if (!(flags & ae::stays_active)) store(rdram, a, cr::attack_no, 0);
    }
    ctx->r2 = mask;
}

// Hits t with an attack that has no character behind it, using the scratch record as attacker. The
// low byte of f is the zero-based attack number and the bits above choose the table, the
// exemptions and the route. Returns the mask of the slot hit, or 0.
RECOMP_FUNC void char_hit_from_object(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4);
    const uint32_t f = U32(ctx->r5), yaw = U32(ctx->r6) & 0xFFFF;
    const int32_t owner = S32(ctx->r7);
    ctx->r2 = 0;
    if (read_u8(rdram, cutscene_flag) == 1) return;
    // 0x20000 spares immune targets and 0x40000 busy ones, while 0x100000 lets the hit land on a
    // target with no life left.
    if ((f & 0x20000) && load(rdram, t, cr::hit_immunity) != 0) return;
    if ((f & 0x40000) && load(rdram, t, cr::action_hold) != 0) return;
    if (!(f & 0x100000) && load(rdram, t, cr::life) == 0) return;
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr x = character_data::scratch_record;
    // An owner of -1 becomes 0, meaning none; real slots are stored plus one.
    store(rdram, x, cr::target, owner == -1 ? 0 : owner + 1);
    store(rdram, x, cr::heading, yaw);
    store(rdram, x, cr::yaw, yaw);
    const vaddr table = (f & 0x10000) ? attack_table_of(rdram, ctx, read_u32(rdram, character_data::current_character)) : default_attacks;
    const uint32_t n = slot_of_character(t);
    // With 0x80000 the hit goes through the reaction rules, so it can be absorbed and return 0.
    // Otherwise the damage is dealt directly and the target's bit is returned regardless.
    if (f & 0x80000) {
        ctx->r2 = reg_of(fn::char_apply_attack(rdram, ctx, into(x), into(t), ptr(table), f & 0xFF, n + 1, 0u, 7u));
        return;
    }
    fn::char_take_damage(rdram, ctx, into(x), into(t), ptr(table), ptr(table), f & 0xFF, n + 1, 7u);
    ctx->r2 = slot_bit(n);
}

// Looks for the nearest suitable character in front of the seeker and returns its slot, or 0xFF.
// yaw_out is written only when a candidate is accepted, so on 0xFF it keeps its old content.
RECOMP_FUNC void char_find_target(uint8_t* rdram, recomp_context* ctx) {
    const vaddr seeker = U32(ctx->r4), yaw_out = U32(ctx->r5);
    const uint32_t elevation = U32(ctx->r6) & 0xFF, excluded = U32(ctx->r7) & 0xFF;
    const uint32_t window = arg_word(rdram, ctx, 4) & 0xFF;
    StackFrame frame(rdram, ctx, 0x40);
    // best is compared with squared distances, so both reach values are squares. An excluded value
    // of 0xFE also selects the long reach.
    float best = read_f32(rdram, excluded == 0xFE ? target_reach_long : target_reach);
    uint32_t found = 0xFF;
    uint8_t found_busy = 0;
    const vaddr yaw = frame.at(0x20), h2 = frame.at(0x24), dy = frame.at(0x28);
    const Vec3 sp = position(rdram, seeker);
    for (uint32_t s = 0; s < character_data::searched_slots; s++) {
        const vaddr o = character_of_slot(s);
        if (!in_use(rdram, o) || load(rdram, o, cr::life) == 0 || o == seeker || !(load(rdram, o, cr::flags) & 0x40) || s == excluded ||
            load(rdram, o, cr::active) == 0) {
            continue;
        }
        fn::char_delta_to_slot(rdram, ctx, ptr(seeker), s, into(yaw), into(h2), into(dy));
        const float d2 = ctx->f0.fl;
        // A farther candidate only replaces a busy one, and only when idle itself.
        if (d2 >= best && !(found_busy != 0 && load(rdram, o, cr::action_hold) == 0)) continue;
        const uint16_t y = read_u16(rdram, yaw);
        const int32_t difference = static_cast<int32_t>(y) - load(rdram, seeker, cr::yaw);
        // The window is a half-width in 256ths of a turn. With window 16, a high-byte difference
        // of 15 gives 31 and passes, while 16 gives 32 and fails; -16 gives 0 and passes. From 128
        // up, each direction passes.
        if (static_cast<uint32_t>(((difference >> 8) + static_cast<int32_t>(window)) & 0xFF) >= 2 * window) continue;
        // The bearing routine is reused for the vertical angle, with horizontal distance and
        // height as its two sides. dy is seeker minus target, so it is negated to make higher
        // targets positive.
        const uint32_t e = yaw_from_delta(rdram, ctx, std::sqrt(read_f32(rdram, h2)), -read_f32(rdram, dy)) >> 8;
        // Accepts elevations from 16 steps below the wanted one to 15 above, about 22 degrees each
        // way.
        if (((e - elevation + 16) & 0xFF) >= 32) continue;
        const Vec3 q = position(rdram, o);
        // The ray starts 80 units above the seeker and runs parallel to the line between the two
        // positions. A wall rules the candidate out only if it is nearer than the target.
        const std::optional<float> wall = world_hit(rdram, ctx, {sp.x, sp.y + 80.0f, sp.z}, {q.x - sp.x, q.y - sp.y, q.z - sp.z});
        if (wall && *wall * *wall < d2) continue;
        write_u16(rdram, yaw_out, y);
        found_busy = load(rdram, o, cr::action_hold);
        found = s;
        best = d2;
    }
    ctx->r2 = found;
}

// Returns how far a lies from b's facing, as a magnitude from 0 to 0x8000.
RECOMP_FUNC void char_angle_from_facing(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), b = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x20);
    // The signed 16-bit cast picks the shorter way round: bearing 0xF000 against yaw 0x1000 gives
    // -0x2000, so 0x2000. The wider d lets -0x8000 be negated without overflow.
    const int32_t d = static_cast<int16_t>(bearing_from(rdram, ctx, b, a) - load(rdram, b, cr::yaw));
    ctx->r2 = d < 0 ? -d : d;
}

// Measures from character c to a slot. Each output pointer may be zero to leave that value out,
// and the squared distance comes back in f0, so callers compare it with squared ranges.
RECOMP_FUNC void char_delta_to_slot(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t slot = U32(ctx->r5) & 0xFF;
    const vaddr yaw_out = U32(ctx->r6), h2_out = U32(ctx->r7), dy_out = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 0x20);
    const Vec3 p = position(rdram, c), q = position(rdram, character_of_slot(slot));
    // dy is positive when c is above the slot's character, while dx and dz follow the sign
    // convention of the bearing routine.
    const float dy = p.y - q.y, dx = q.x - p.x, dz = p.z - q.z;
    if (dy_out != 0) write_f32(rdram, dy_out, dy);
    const uint16_t yaw = yaw_from_delta(rdram, ctx, dx, dz);
    if (yaw_out != 0) write_u16(rdram, yaw_out, yaw);
    if (h2_out != 0) write_f32(rdram, h2_out, dx * dx + dz * dz);
    ctx->f0.fl = dx * dx + dy * dy + dz * dz;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_angle_from_facing, 0x1505C140, 0),
    GAME_FUNC(char_attack_table, 0x1505C1A4, 0),
    GAME_FUNC(char_apply_attack, 0x1505C1E4, 0),
    GAME_FUNC(char_attack_reach, 0x1505C7D8, 0),
    GAME_FUNC(char_hit_from_object, 0x1505D024, 0),
    GAME_FUNC(area_attack_at, 0x1505D1C4, 0),
    GAME_FUNC(char_start_knockback, 0x1505D2B8, 0),
    GAME_FUNC(char_find_target, 0x1505DADC, 0),
    GAME_FUNC(char_find_player_ahead, 0x1505DDA8, 0),
    GAME_FUNC(char_delta_to_slot, 0x1505DF10, 0),
};
} // namespace

// A const object at namespace scope has internal linkage by default; extern makes this table
// visible to other source files.
extern const FunctionTable attack_functions = functions;

} // namespace game
