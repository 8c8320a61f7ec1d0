// Floor, water and walls under a character after it moved, its landing
// (fall damage, bounces), the player's own landing rules, and the step that
// replaces the move while an action holds the character.
#include <algorithm>
#include <cmath>

#include "game/characters/motion.h"
#include "motion_calls.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/behaviours/block1/wall_marks.h"
#include "game/char_behaviours/anim_cues.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/attacks.h"
#include "game/characters/character_sounds.h"
#include "game/characters/player_life.h"
#include "game/characters/turning.h"
#include "game/effects/break_pieces.h"
#include "game/framework/particle_clusters.h"
#include "game/modes/scene_player.h"
#include "game/collision/probe.h"
#include "game/player/character_death.h"
#include "game/collision/dynamic_meshes.h"
#include "game/collision/height_queries.h"
#include "game/hud/collision_probe.h"

namespace game {

using namespace motion_data;
using namespace motion;
namespace ps = player_state;

namespace {

// Applies in char_landing, where a drop of more than this costs one life point however deep it
// was. A drop of exactly 450 costs nothing.
constexpr float fall_damage_height = 450.0f;
// Applies in player_landing, where a longer drop takes the hard landing branch and skips the
// ordinary landing poses.
constexpr float hard_landing_height = 600.0f;
constexpr float lethal_height = 1800.0f;
constexpr float lethal_height_room43 = 1000.0f;

uint8_t current_slot(uint8_t* rdram) { return read_u8(rdram, character_data::current_slot); }

// The sound word reaches the game through sound_word in its memory and is not an argument of the
// call, so the store must come first.
void voice_cue(uint8_t* rdram, recomp_context* ctx, uint32_t word) {
    write_u32(rdram, sound_word, word);
    fn::char_voice_cue_300_1800(rdram, ctx, 0);
}

// The callers vary only the base value: char_landing derives it from the level's divisor, and a
// player's hard landing passes 0x1F.
void puff(uint8_t* rdram, recomp_context* ctx, uint32_t base) {
    fn::char_spawn_puff_ahead(rdram, ctx, uint32_t{current_slot(rdram)}, 0u, base, 0u, 0x199u, 4u, 0xAAu, 0xFFu, 0u);
}

void play(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t anim, float rate, float start) {
    fn::char_set_animation(rdram, ctx, into(c), anim, rate, 2.0f, start, 0.0f, 0u);
}

// The floor under (x, z): the remembered triangle when the rule allows and
// the point lies in it, else the world's probe. The water height is written
// only when water_out is given.
float find_floor(uint8_t* rdram, recomp_context* ctx, vaddr c, float prev_y, bool remembered, vaddr water_out,
                 bool remembered_water) {
    // The collision calls take addresses in game memory, so the result needs a slot on the game's
    // stack instead of a C++ local.
    StackFrame frame(rdram, ctx, 0x50);
    const vaddr floor = frame.at(0x40);
    write_f32(rdram, floor, 0.0f);
    const Vec3 p = position(rdram, c);
    // A nonzero result means the point lies in the remembered triangle, and the full search below
    // is skipped. The && keeps the triangle from being tested at all when the caller rules it out.
    if (remembered && fn::col_tri_height_at(rdram, ctx, p.x, p.z, ptr(load(rdram, c, cr::floor_tri)),
                                            ptr(c + cr::floor_probe), into(floor)) != 0) {
        if (remembered_water) {
            // The height comes back in f0, so it must be stored before another call can overwrite
            // that register. This path ignores water_out and refreshes water_y by remembered_water
            // alone.
            fn::col_height_dynamic(rdram, ctx, p.x, p.y, p.z);
            store(rdram, c, cr::water_y, ctx->f0.fl);
        }
        return read_f32(rdram, floor);
    }
    // The search is handed the character's own floor_tri and floor_probe fields, the same ones the
    // quick test above works from on a later call.
    fn::col_find_floor(rdram, ctx, into(c + cr::floor_tri), into(c + cr::floor_probe), into(floor), into(water_out),
                       into(c + cr::floor_word), into(c + cr::floor_set), p.x, p.y, p.z, prev_y, 0u, into(c), 0.0f, 0.0f,
                       load(rdram, c, cr::flags) & 0x04000000);
    return read_f32(rdram, floor);
}

// Mirrors the heading about the direction in which the wall pushed the character, then damps its
// speed by class. (x0, z0) is the spot before the push, and the record already holds the spot
// after it.
void wall_bounce(uint8_t* rdram, recomp_context* ctx, vaddr c, float x0, float z0) {
    const Vec3 p = position(rdram, c);
    const uint16_t w = yaw_from_delta(rdram, ctx, p.x - x0, z0 - p.z);
    // The 16-bit angle wraps by itself. With a push yaw of 0x4000, a heading of 0xC000 becomes
    // 0x4000, straight back, and 0xD000 becomes 0x3000, the same slant on the other side.
    const uint16_t heading = static_cast<uint16_t>(2 * w - load(rdram, c, cr::heading) + 0x8000);
    store(rdram, c, cr::heading, heading);
    const uint32_t cls = load(rdram, c, cr::class_word);
    float speed = load(rdram, c, cr::speed);
    if (cls == 0x21) {
        speed *= read_f32(rdram, bounce_class21);
    } else if (cls == 0x26) {
        speed *= read_f32(rdram, bounce_class26);
    } else if (cls == 4 && load(rdram, c, cr::anim_restart) != 0) {
        // Class 4 comes here only with anim_restart set, otherwise it takes bounce_other. Both
        // cases still reach the class 4 block at the end.
        speed *= read_f32(rdram, bounce_class4);
        store(rdram, c, cr::yaw, heading);
        StackFrame frame(rdram, ctx, 0x20);
        const vaddr yaw = frame.at(0x18);
        write_u16(rdram, yaw, heading);
        // The slot handed in is target - 1 cut to a byte, so a target of 0 becomes 0xFF. A low
        // byte of 0xFF in the result means nothing was found and the mirrored heading stands.
        const uint32_t found = fn::char_find_target(rdram, ctx, ptr(c), into(yaw), 0u,
                                                    (load(rdram, c, cr::target) - 1u) & 0xFF, 20u);
        if ((found & 0xFF) != 0xFF) store(rdram, c, cr::heading, read_u16(rdram, yaw));
    } else {
        speed *= read_f32(rdram, bounce_other);
    }
    store(rdram, c, cr::speed, speed);
    // Tests the speed after damping, so a character that creeps along a wall makes no noise.
    if (const uint32_t sound = load(rdram, c, cr::bounce_sound); sound != 0 && speed > 5.0f) voice_cue(rdram, ctx, sound);
    if (cls == 4) {
        store(rdram, c, cr::bounce_flag, 0);
        store(rdram, c, cr::gravity, 3.0f);
    }
}

} // namespace

// Finds the floor and water at the new position, lets walls push the character, and leaves the
// result in floor_y. r4 is the character and r5 the earlier height as raw float bits. The stages
// depend on their order: a push moves the character, so walls come before the final floor, and the
// ledge test needs the old floor_y.
RECOMP_FUNC void char_ground_probe(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float prev_y = bits_float(ctx->r5);
    StackFrame frame(rdram, ctx, 0x28);
    // Without this reset a character that has left the water would keep the old height, because
    // the lookups below don't write water_y in every case.
    store(rdram, c, cr::water_y, read_f32(rdram, no_water));
    fn::scene_char_place(rdram, ctx, into(c), 0u, 0xFFFFFFFFu);
    const uint32_t flags = load(rdram, c, cr::flags);
    if (flags & 0x8000) {
        // char_landing returns early on this same flag, so the value set here stands: 0 counts as
        // on the ground and 1 as in the air. floor_y keeps its old value.
        store(rdram, c, cr::floor_dist, load(rdram, c, cr::sub_kind) == 7 ? 0.0f : 1.0f);
        return;
    }
    if (flags & 0x200000) {
        store(rdram, c, cr::floor_y, static_cast<float>(load(rdram, c, cr::fixed_floor)));
        return;
    }
    const uint8_t carrier = load(rdram, c, cr::link);
    // With a link of exactly 100, slot 0's character decides whether the remembered triangle may
    // be used. The water rule still comes from the character's own flags.
    const uint32_t rule_flags = carrier == 100 ? load(rdram, character_of_slot(0), cr::flags) : flags;
    float floor = find_floor(rdram, ctx, c, prev_y, rule_flags & 2, (flags & 8) ? c + cr::water_y : 0, flags & 8);

    uint32_t wall_flags = flags;
    // A link of 100 + slot names the carrier, so 103 means slot 3. The subtraction is unsigned: a
    // link of 5 wraps to a huge number and fails the range check.
    if (carrier != 0 && load(rdram, c, cr::type) != 0x9A && carrier - 100u < character_data::slot_count) {
        wall_flags = load(rdram, character_of_slot(carrier - 100), cr::flags);
    }
    if ((wall_flags & 4) && load(rdram, c, cr::link_back) == 0) {
        const Vec3 p = position(rdram, c);
        const Vec3 prev = read_vec3(rdram, c + cr::prev_pos);
        // Skips the wall probe for a non-player that stands still on an unchanged floor. The
        // comparisons are exact, so the smallest movement brings the probe back, and players are
        // probed even at rest.
        const bool resting = load(rdram, c, cr::player) == cr::not_a_player && prev.x == p.x && prev.z == p.z &&
                             load(rdram, c, cr::floor_dist) == 0.0f && floor == prev_y;
        if (!resting) {
            const uint8_t type = load(rdram, c, cr::type);
            const bool special = type == 0x1B || type == 0x7E;
            // The byte is global and must be up only during this one call. Left set, it would also
            // apply to the next character probed.
            if (special) write_u8(rdram, special_probe, 1);
            fn::char_col_probe_sets(rdram, ctx, prev.x, prev.y, prev.z, into(c), 1u, 0u);
            if (special) write_u8(rdram, special_probe, 0);
            const Vec3 q = position(rdram, c);
            // A hit is recognised by its effect: the probe moved the character in x or z. A change
            // in height alone does not count.
            if (q.x != p.x || q.z != p.z) {
                store(rdram, c, cr::state_flags, load(rdram, c, cr::state_flags) | 0x10000);
                // The key works once. It becomes the default script and is cleared, so a second
                // hit does not start it again.
                if (const uint8_t key = load(rdram, c, cr::wall_hit_key)) {
                    if (type == 0x0C) {
                        fn::char_wall_hit_marks(rdram, ctx, ptr(c), p.x, p.z, 0xFFu, 0u);
                    }
                    store(rdram, c, cr::default_key, key);
                    store(rdram, c, cr::wall_hit_key, 0);
                    store(rdram, c, cr::move_script, 0);
                    // Runs before the bounce, so the target heading and yaw take the direction of
                    // the impact, not the mirrored one.
                    store(rdram, c, cr::heading_target, load(rdram, c, cr::heading));
                    store(rdram, c, cr::yaw, load(rdram, c, cr::heading));
                }
                if (flags & 0x1000) wall_bounce(rdram, ctx, c, p.x, p.z);
                // The push put the character over another spot, which makes the first floor height
                // stale. The search is repeated with the character's own flags, not the carrier's.
                floor = find_floor(rdram, ctx, c, prev_y, flags & 2, c + cr::water_y, false);
            }
        }
    }
    const uint8_t ledge = load(rdram, c, cr::ledge_key);
    // floor_y still holds the last floor here, so this measures how far the ground fell away.
    // ledge_drop counts in units of 8: with 5 and an old floor of 200, a new floor below 160
    // triggers the script.
    if (ledge != 0 && load(rdram, c, cr::action_hold) == 0 &&
        floor < load(rdram, c, cr::floor_y) - 8.0f * load(rdram, c, cr::ledge_drop)) {
        store(rdram, c, cr::speed_y, 0.0f);
        store(rdram, c, cr::gravity, 0.0f);
        store(rdram, c, cr::speed, 0.0f);
        switch_script(rdram, ctx, c, ledge, 0);
        // Makes the ledge script run once. floor_y keeps the upper height for this step, and the
        // next probe goes on to store the lower floor.
        store(rdram, c, cr::ledge_key, 0);
    } else {
        store(rdram, c, cr::floor_y, floor);
    }
}

// Snaps a character to the floor in r5 (raw float bits), charges fall damage and chooses the
// vertical speed it goes on with, either a bounce or a rest.
RECOMP_FUNC void char_landing(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float floor = bits_float(ctx->r5);
    // The distance from the previous step, read before it is overwritten. Zero means the character
    // was already standing, which separates a touchdown from staying on the ground.
    const float h0 = load(rdram, c, cr::floor_dist);
    if (load(rdram, c, cr::flags) & 0x8000) return;
    StackFrame frame(rdram, ctx, 0x30);
    // Starts the fall action in mid-air once the drop passes fall_height in units of 8, so 20
    // means more than 160. The hold set below keeps it from starting twice in one fall.
    if (const uint8_t action = load(rdram, c, cr::fall_action);
        action != 0 && load(rdram, c, cr::fall_start_y) - load(rdram, c, cr::pos[1]) > 8.0f * load(rdram, c, cr::fall_height) &&
        load(rdram, c, cr::action_hold) == 0) {
        // 0xFE is a hold that char_hold_step does not count down, so it lasts until something else
        // changes it.
        store(rdram, c, cr::action_hold, 0xFE);
        store(rdram, c, cr::action_step, 0);
        store(rdram, c, cr::action_index, fn::char_action_index(rdram, ctx, uint32_t{action}, ptr(c)));
        store(rdram, c, cr::anim_id, 0xFFFF);
        fn::func_1505E874(rdram, ctx, uint32_t{current_slot(rdram)}, into(c));
        // Takes back this step's drop. The height is read again below, so the landing test sees
        // the restored value.
        store(rdram, c, cr::pos[1], load(rdram, c, cr::prev_pos[1]));
    }
    float y = load(rdram, c, cr::pos[1]);
    store(rdram, c, cr::floor_dist, y - floor);
    if (y > floor) return;
    store(rdram, c, cr::state_flags, load(rdram, c, cr::state_flags) | 0x8000);
    if (const vaddr info = read_u32(rdram, level_info); info != 0 && h0 != 0.0f) {
        // A divisor of 0 turns the puff off and also avoids a division by zero. A divisor of 0x10
        // gives a base of 0x100.
        if (const uint8_t divisor = read_u8(rdram, info + 0x13)) puff(rdram, ctx, 0x1000 / divisor);
    }
    y = floor;
    store(rdram, c, cr::pos[1], y);
    store(rdram, c, cr::floor_dist, 0.0f);
    const uint8_t hold = load(rdram, c, cr::action_hold);
    const uint32_t flags = load(rdram, c, cr::flags);
    // Such characters are put on the floor but keep their vertical speed and fall start, and take
    // no damage here.
    if (hold == 0 && (flags & 0x10000)) return;
    const uint32_t cls = load(rdram, c, cr::class_word);
    float vy = load(rdram, c, cr::speed_y);
    if (cls == 1) {
        // Class 1 has its downward speed limited to 6 and skips the damage and bounce below. Its
        // fall_start_y is not reset here.
        store(rdram, c, cr::speed_y, std::max(vy, -6.0f));
        return;
    }
    const vaddr placement = load(rdram, c, cr::placement_rec);
    // Must run before fall_start_y is reset. Damage needs life left and a placement record whose
    // 0x80 bit at offset 0x0E is clear.
    if (load(rdram, c, cr::fall_start_y) - y > fall_damage_height && load(rdram, c, cr::life) > 0 && placement != 0 &&
        !(read_u8(rdram, placement + 0x0E) & 0x80)) {
        store(rdram, c, cr::life, load(rdram, c, cr::life) - 1);
    }
    // Ends the fall, so the same drop is not charged again on the next step.
    store(rdram, c, cr::fall_start_y, floor);
    const float g = load(rdram, c, cr::gravity), f = frame_factor(rdram);
    const float bounce = static_cast<float>(load(rdram, c, cr::bounce));
    if (hold == 0 && g > 0.5f) {
        // Bounces only on a touchdown that is fast enough. With gravity 2 and a frame factor of 1,
        // the character must be falling faster than 8. Slower landings settle, which ends a series
        // of bounces.
        if ((flags & 0x800) && h0 != 0.0f && vy < -4.0f * g * f) {
            vy = -vy * (bounce * read_f32(rdram, landing_bounce));
            if (const uint32_t sound = load(rdram, c, cr::bounce_sound); sound != 0 && vy > 5.0f) voice_cue(rdram, ctx, sound);
        } else if (cls != 7) {
            vy = -4.0f * f;  // keeps the character on sloped floors
        }
    } else {
        // Used under an action hold or with gravity of 0.5 or less. A character that was already
        // down, or came in slowly, stops dead, while a faster one is thrown back up.
        if (load(rdram, c, cr::state_flags) & 0x80) vy = -4.0f;
        else if (h0 == 0.0f || vy > -1.5f * g * f) vy = 0.0f;
        else vy = -vy * (bounce * read_f32(rdram, hold_bounce));
        // Applied on each step that ends on the floor in this branch, so a held character's
        // sliding speed is scaled again and again.
        store(rdram, c, cr::speed, load(rdram, c, cr::speed) * read_f32(rdram, hold_landing_brake));
    }
    store(rdram, c, cr::speed_y, vy);
}

// Runs two clocks for a held character: action_hold loses one per call, and action_timer loses the
// frame step. Control returns when the hold reaches zero, and until then the character may still
// turn.
RECOMP_FUNC void char_hold_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x28);
    ctx->f12.fl = 0.0f;
    fn::char_move_speed_update(rdram, ctx, 0.0f, into(c), 1.0f,
                               load(rdram, c, cr::hold_brake) * read_f32(rdram, hold_brake_scale), 0u);
    // A value under the marker means that no fall start is recorded, so the current height becomes
    // the start.
    if (load(rdram, c, cr::fall_start_y) < read_f32(rdram, fall_start_unset)) store(rdram, c, cr::fall_start_y, load(rdram, c, cr::pos[1]));
    const uint8_t water = load(rdram, c, cr::water);
    const bool in_water = water >= 1 && water <= 9;
    if (in_water) {
        store(rdram, c, cr::gravity, 0.0f);
        // Damping applies only below 60, so a strong upward launch keeps its speed.
        if (const float vy = load(rdram, c, cr::speed_y); vy < 60.0f) store(rdram, c, cr::speed_y, vy * read_f32(rdram, hold_water_damping));
        // Less than 20 under the surface counts as out of the water. With the surface at 300, a
        // height above 280 ends the water state and restores gravity.
        if (load(rdram, c, cr::pos[1]) > load(rdram, c, cr::water_y) - 20.0f) {
            store(rdram, c, cr::motion_state, 0);
            store(rdram, c, cr::landing_stance, 0);
            store(rdram, c, cr::water, 0);
            store(rdram, c, cr::pitch, 0.0f);
            store(rdram, c, cr::gravity, 4.0f);
        }
    }
    const uint32_t cls = load(rdram, c, cr::class_word);
    if (!(read_u8(rdram, multiplayer_active) != 0 && cls == 1)) end_wait(rdram, c);
    uint8_t hold = load(rdram, c, cr::action_hold);
    // 0xFF freezes both clocks, while 0xFE stops only the countdown and lets the timer run.
    if (hold == 0xFF) return;
    // A class 1 character with no life left keeps its hold, so the countdown can't give it control
    // back.
    if (hold != 0xFE && hold != 0 && !(cls == 1 && load(rdram, c, cr::life) == 0)) store(rdram, c, cr::action_hold, --hold);
    int32_t timer = load(rdram, c, cr::action_timer) - frame_step(rdram);
    // State flag 0x100 ends the action early, as soon as the character is close enough to the
    // floor.
    if ((load(rdram, c, cr::state_flags) & 0x100) && load(rdram, c, cr::floor_dist) < read_f32(rdram, action_end_height)) timer = 0;
    store(rdram, c, cr::action_timer, timer);
    // The sign is judged on the low 16 bits. Once the timer has run out, this block runs again on
    // each call until a new time is set.
    if (static_cast<int16_t>(timer) <= 0) {
        if (const vaddr state = load(rdram, c, cr::player_state)) store(rdram, state, ps::special_mode, 0);
        store(rdram, c, cr::action_timer, 0);
        fn::func_1505E874(rdram, ctx, uint32_t{current_slot(rdram)}, into(c));
    }
    // The hold is read afresh from the record, since the call above has been handed the character
    // and the local copy may be out of date.
    if (load(rdram, c, cr::action_hold) == 0) {
        store(rdram, c, cr::speed, 0.0f);
        store(rdram, c, cr::motion_state, 0);
        // The character moves on in the direction it faces, not the one in which the action
        // carried it.
        store(rdram, c, cr::heading, load(rdram, c, cr::yaw));
        store(rdram, c, cr::heading_target, load(rdram, c, cr::yaw));
        // Read again because the surfacing step above may have cleared the water state.
        const uint8_t now_water = load(rdram, c, cr::water);
        if (now_water >= 1 && now_water <= 9) {
            store(rdram, c, cr::speed_y, 0.0f);
            if (cls == 1) fn::current_char_splash(rdram, ctx, 0);
        } else if (cls == 1) {
            // Clears the flag that makes char_ground_probe and char_landing skip the character, so
            // floor contact works again from the next step.
            store(rdram, c, cr::flags, load(rdram, c, cr::flags) & ~0x8000u);
            store(rdram, c, cr::gravity, 4.0f);
        }
        if (const uint8_t queued = load(rdram, c, cr::queued_key)) store(rdram, c, cr::pending_key, queued);
        return;
    }
    const uint8_t hold_flags = load(rdram, c, cr::hold_flags);
    if (hold_flags & 2) return;
    store(rdram, c, cr::turn_enable, 10);
    const uint16_t heading = load(rdram, c, cr::heading);
    // With bit 4 set the character turns its back to its movement: a heading of 0xA000 gives
    // 0x2000 as the goal.
    fn::char_turn_towards(rdram, ctx, into(c), 12u,
                          uint32_t{static_cast<uint16_t>((hold_flags & 4) ? heading + 0x8000 : heading)});
}

// Handles deep water first, then a player with an owner, and then the ordinary floor. Position,
// speed and pose are settled on the way, and h collects the distance that is stored in floor_dist
// at the end. Branches that return early skip that ending, so they store what they need
// themselves.
RECOMP_FUNC void player_landing(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float floor = bits_float(ctx->r5);
    StackFrame frame(rdram, ctx, 0x30);
    float y = load(rdram, c, cr::pos[1]);
    float d = y - floor;
    const float h0 = load(rdram, c, cr::floor_dist);
    const vaddr state = load(rdram, c, cr::player_state);
    // A character without a player state reads as zero in each field, and writes to it are
    // dropped.
    auto state_byte = [&](RecordField<uint8_t> f) -> uint8_t { return state != 0 ? load(rdram, state, f) : 0; };
    auto set_state_byte = [&](RecordField<uint8_t> f, uint8_t v) {
        if (state != 0) store(rdram, state, f, v);
    };
    const uint8_t water = load(rdram, c, cr::water);
    float h = 0.0f;

    if (state_byte(ps::deep_water) != 0) {
        if (d < 0.0f) {
            store(rdram, c, cr::fall_start_y, floor);
            d = 0.0f;
        }
        store(rdram, c, cr::floor_dist, d);
        const float s = y - (load(rdram, c, cr::water_y) - 34.0f);
        float v = load(rdram, c, cr::speed_y);
        if (s >= 70.0f || v >= 18.0f) return;
        if (v > -25.0f) set_state_byte(ps::deep_water, 2);
        if (s < 0.0f) {
            if (v < -12.0f) {
                store(rdram, c, cr::motion_state, 0);
                if (v < -25.0f) {
                    store(rdram, c, cr::speed, load(rdram, c, cr::speed) * read_f32(rdram, swim_deep_speed));
                    // A plunge faster than 25 is set to 30 before the damping, so very different
                    // falls enter the water at the same speed.
                    v = -30.0f;
                }
            }
            store(rdram, c, cr::speed_y, v * read_f32(rdram, swim_deep_damping));
            store(rdram, c, cr::gravity, read_f32(rdram, swim_deep_gravity));
        } else {
            // Upward speeds of 18 or more have already returned, so this caps values between 10
            // and 18.
            if (v > 10.0f && v < 25.0f) store(rdram, c, cr::speed_y, 10.0f);
            store(rdram, c, cr::gravity, read_f32(rdram, swim_surface_gravity));
        }
        return;
    }
    // A player with an owner is only kept from sinking through the floor. No damage, pose or speed
    // change follows.
    if (load(rdram, c, cr::owner) != 0) {
        if (d < 0.0f) {
            store(rdram, c, cr::fall_start_y, floor);
            d = 0.0f;
            store(rdram, c, cr::pos[1], floor);
        }
        store(rdram, c, cr::floor_dist, d);
        return;
    }
    uint8_t pgf = load(rdram, c, cr::player_ground_frames);
    // With h0 = 12 and d = 0.4 the stored distance is 1, so the step that goes below the floor
    // still sees h0 > 0 and counts as a touchdown. With h0 = 0 it stays 0.4.
    if (d >= 0.0f) {
        // A player still in the air does not touch down until it is below the floor.
        h = d < 1.0f && h0 > 0.0f ? 1.0f : d;
    } else {
        uint8_t marker = 0;
        if (water == 0) {
            store(rdram, c, cr::ledge_state, 0);
            store(rdram, c, cr::gravity, 5.0f);
            set_state_byte(ps::landing_mark, 4);
        }
        if (h0 > 0.0f) {
            set_state_byte(ps::landing_kind, 1);
            set_state_byte(ps::air_mark, 0);
        }
        store(rdram, c, cr::landing_flags, load(rdram, c, cr::landing_flags) & ~2);
        const uint32_t floor_word = load(rdram, c, cr::floor_word);
        // Bits 12 to 15 select the surface and the low five bits are used separately further down.
        // A word of 0x2013 gives surface 2 and low bits 0x13.
        const uint32_t surface = (floor_word >> 12) & 0xF;
        const uint32_t room = read_u32(rdram, current_room);
        // Surface 1 kills on contact, whatever the height of the fall. It returns before the floor
        // distance or position is updated.
        if (surface == 1) {
            if (room == 0x14) {
                fn::char_break_apart_full(rdram, ctx, into(c), 0xFFu, 1u);
                fn::func_1507CD64(rdram, ctx, into(c), 8u);
            } else {
                fn::player_die_fall(rdram, ctx, into(c));
            }
            return;
        }
        const float fall = load(rdram, c, cr::fall_start_y) - y;
        const uint8_t held = state_byte(ps::action_kind);
        // Tested before fall_start_y is reset and before the action hold is looked at, so an
        // action in progress does not prevent it, apart from action kind 1.
        if (fall > hard_landing_height && state_byte(ps::death_phase) == 0 && held != 1) {
            set_state_byte(ps::ladder, 0);
            set_state_byte(ps::landing_kind, 2);
            uint32_t anim = 0x30;
            float rate = read_f32(rdram, hard_landing_rate);
            bool dead = false;
            uint32_t protection = 0;
            if (room == 0x29) {
                // The hard landing plays, and costs nothing.
            } else if (surface == 2 || floor_word == 0x13) {
                fn::char_voice_sound(rdram, ctx, 0x1B8u, into(c));
                anim = 200;
                rate = 1.0f;
            } else {
                uint8_t life = load(rdram, c, cr::life);
                if (life != 0) {
                    // Bit 1 saves the player from the ordinary loss of one life but not from a
                    // lethal drop. Bit 2 covers both, reducing a lethal drop to one life.
                    if (held == 0x21) protection |= 1;
                    if (load(rdram, c, cr::type) == 0x75) protection |= 2;
                }
                bool survived = false;
                const float lethal = room == 0x43 ? lethal_height_room43 : lethal_height;
                // Without protection a drop of 1200 is lethal in room 0x43 and costs one life
                // elsewhere. A fall that began at or above lethal_fall_start costs one life at
                // most.
                if (load(rdram, c, cr::fall_start_y) < read_f32(rdram, lethal_fall_start) && fall > lethal) {
                    if (!(protection & 2)) {
                        life = 0;
                        // On this floor the player still dies, but the body stays whole, so dead
                        // remains false and the landing animation plays.
                        if ((floor_word & 0x1F) != 0x0E) {
                            fn::char_break_apart_full(rdram, ctx, into(c), 0xFFu, 1u);
                            dead = true;
                        }
                    } else {
                        survived = true;
                        if (life > 0) life--;
                    }
                } else if (protection == 0 && life > 0) {
                    life--;
                }
                store(rdram, c, cr::life, life);
                if (protection & 1) {
                    anim = 0x19D;
                    rate = 1.0f;
                } else if (protection & 2) {
                    anim = survived ? 0x27 : 9;
                } else {
                    anim = life != 0 ? 0x27 : 0x30;
                }
                if (anim == 0x27 && held == 0x25) anim = 0x1AA;
            }
            if (!dead) play(rdram, ctx, c, anim, rate, 6.0f);
            store(rdram, c, cr::action_hold, 0);
            store(rdram, c, cr::landing_stance, 0xFF);
            store(rdram, c, cr::landing_marker, 0xFE);
            store(rdram, c, cr::landing_recovery, protection != 0 ? 10 : 30);
            store(rdram, c, cr::floor_dist, 0.0f);
            // Clears bits 0x74, the ones that select a landing pose or hold back its animation.
            store(rdram, c, cr::landing_flags, load(rdram, c, cr::landing_flags) & 0x8B);
            store(rdram, c, cr::heading, load(rdram, c, cr::yaw));
            store(rdram, c, cr::landing_state, 0);
            store(rdram, c, cr::pos[1], floor);
            store(rdram, c, cr::speed_y, -4.0f);
            store(rdram, c, cr::fall_start_y, floor);
            if (!dead) puff(rdram, ctx, 0x1F);
            else fn::func_1507CD64(rdram, ctx, into(c), 8u);
            return;
        }
        store(rdram, c, cr::fall_start_y, floor);
        if (water != 0) {
            // In water the player just rests on the bottom. Landing poses and the ground frame
            // count are left alone.
            store(rdram, c, cr::floor_dist, 0.0f);
            store(rdram, c, cr::pos[1], floor);
            return;
        }
        bool bounce = false;
        if (load(rdram, c, cr::action_hold) == 0) {
            if (pgf == 0 && load(rdram, c, cr::speed) < 9.0f) store(rdram, c, cr::heading, load(rdram, c, cr::yaw));
            // Takes the high byte of the angle between movement and facing and folds it to
            // 0..0x80. Heading 0xF000 and yaw 0x1000 give 0xE0, folded to 0x20, or 45 degrees.
            uint32_t e = ((load(rdram, c, cr::heading) - load(rdram, c, cr::yaw)) >> 8) & 0xFF;
            if (e > 0x80) e = 256 - e;
            // A fresh landing that moves less than 112.5 degrees away from the facing starts its
            // count at 10 instead of 0.
            if (pgf == 0 && e < 0x50) pgf = 10;
            uint32_t a = 0;
            const bool slide = load(rdram, c, cr::landing_state) == 2;
            bool dive = false;
            if (slide) {
                bool sent = false;
                // stood_char is a slot number plus one, with 0 for none. If that character has a
                // slide script it is started, and the standard sound is left out.
                if (const uint8_t into = load(rdram, c, cr::stood_char); into != 0 && into <= character_data::slot_count) {
                    const vaddr o = character_of_slot(into - 1);
                    if (const uint8_t key = load(rdram, o, cr::slide_key)) {
                        store(rdram, o, cr::move_script, 0);
                        store(rdram, o, cr::default_key, key);
                        sent = true;
                    }
                }
                store(rdram, c, cr::speed, 0.0f);
                store(rdram, c, cr::landing_stance, 0xFF);
                marker = 0xFF;
                play(rdram, ctx, c, 0x4B, 1.0f, 0.0f);
                if (current_slot(rdram) < 4) set_state_byte(ps::frame_mark, 1);
                if (!sent) fn::char_sound_once(rdram, ctx, 0x19u, into(c));
            } else {
                const uint8_t f = load(rdram, c, cr::landing_flags);
                const uint8_t phase = state_byte(ps::action_phase);
                // A pose needs a previous distance of at least one whole unit, so tiny steps don't
                // trigger it. Flag 0x10 forces it, flag 8 blocks it otherwise, and without flag 4
                // the player must not be trying to move.
                if (static_cast<int32_t>(trunc_w_s(h0)) >= 1 && phase != 1 && phase != 3 && state_byte(ps::movement_mode) == 0 &&
                    ((f & 0x10) || (!(f & 8) && ((f & 4) || (load(rdram, c, cr::speed_target) == 0.0f && load(rdram, c, cr::awareness) == 0))))) {
                    if (f & 0x10) {
                        store(rdram, c, cr::landing_stance, 8);
                        if (!(f & 0x40)) {
                            store(rdram, c, cr::speed, 0.0f);
                            store(rdram, c, cr::landing_stance, 13);
                            marker = 5;
                        }
                    } else if (f & 4) {
                        store(rdram, c, cr::landing_stance, 20);
                        store(rdram, c, cr::speed, load(rdram, c, cr::speed) * read_f32(rdram, slide_landing_speed));
                    } else {
                        store(rdram, c, cr::speed, 0.0f);
                        store(rdram, c, cr::landing_stance, 16);
                    }
                    a = held == 0x21 ? 0x19D : held == 0x25 ? 0xD8 : 0x36;
                }
                // These two animations override the stance and the animation chosen just above, so
                // the check must come after them.
                if (const uint16_t current = load(rdram, c, cr::anim_id); current == 0x3B || current == 0x3C) {
                    dive = true;
                    marker = 0xFE;
                    store(rdram, c, cr::landing_stance, 0xFF);
                    const uint32_t m = load(rdram, c, cr::floor_word) & 0x1F;
                    const bool soft = m == 10 || m == 11 || m == 12 || m == 15 || m == 19;
                    const bool splash = m == 1 || m == 2 || m == 7 || m == 17;
                    fn::char_voice_sound(rdram, ctx, soft ? 0x1B8u : 0xA7u, into(c));
                    // The low floor bits pick the reaction: 10 plays sound 0x1B8 with animation
                    // 200, 1 plays 0xA7 with animation 200, and 3 plays 0xA7 with 0x27.
                    a = soft || splash ? 200 : 0x27;
                }
                if (a != 0 && !(load(rdram, c, cr::landing_flags) & 0x20)) play(rdram, ctx, c, a, 1.0f, 0.0f);
                // Bit 0x80 in this value keeps later steps on the ground from resetting the flags
                // to 1.
                if (dive) store(rdram, c, cr::landing_flags, 0x90);
                else if (!(load(rdram, c, cr::landing_flags) & 0x80)) store(rdram, c, cr::landing_flags, 1);
            }
            if (h0 > 0.0f && !(load(rdram, c, cr::landing_flags) & 8)) {
                if (read_u8(rdram, turning_data::surface_kind) != 0) {
                    store(rdram, c, cr::speed, std::min(load(rdram, c, cr::speed), 20.0f));
                } else if (load(rdram, c, cr::keep_knock) == 0) {
                    store(rdram, c, cr::knock_vel[0], 0.0f);
                    store(rdram, c, cr::knock_vel[1], 0.0f);
                }
                store(rdram, c, cr::landing_marker, marker);
                bounce = state_byte(ps::movement_mode) == 1 && load(rdram, c, cr::speed_y) < -10.0f;
            }
            store(rdram, c, cr::landing_state, 0);
        }
        // With flag 8 the player is placed on the floor but reports a hover distance.
        h = (load(rdram, c, cr::landing_flags) & 8) ? read_f32(rdram, hover_height) : 0.0f;
        y = floor;
        store(rdram, c, cr::pos[1], y);
        float vy = load(rdram, c, cr::speed_y);
        if (load(rdram, c, cr::action_hold) == 0 && !bounce) {
            vy = -4.0f;
        } else {
            if (load(rdram, c, cr::state_flags) & 0x80) vy = -20.0f;
            else if (vy > -10.0f) vy = 0.0f;
            else vy = std::min(-0.5f * vy, 28.0f);
            if (load(rdram, c, cr::hold_brake) != 0) store(rdram, c, cr::speed, load(rdram, c, cr::speed) * read_f32(rdram, bounce_damping));
        }
        store(rdram, c, cr::speed_y, vy);
        store(rdram, c, cr::motion_state, 0);
        // Stops at 250 so that the byte can't wrap to 0 and look like a fresh landing.
        if (pgf < 250) pgf++;
        store(rdram, c, cr::landing_flags, load(rdram, c, cr::landing_flags) & 0x9F);
    }
    // Gaps of up to 20 keep the count, so running over small bumps does not restart the landing
    // logic.
    if (h > 20.0f) pgf = 0;
    store(rdram, c, cr::player_ground_frames, pgf);
    // In water the fall start follows the player, so a later fall is measured from where the water
    // was left.
    if (water != 0) store(rdram, c, cr::fall_start_y, load(rdram, c, cr::pos[1]));
    store(rdram, c, cr::floor_dist, h);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_hold_step, 0x150585F0, 0),
    GAME_FUNC(char_ground_probe, 0x15058898, 0),
    GAME_FUNC(player_landing, 0x1505A9AC, 0),
    GAME_FUNC(char_landing, 0x1505B5F8, 0),
};
} // namespace

// A const at namespace scope is private to its source file by default. The extern makes the table
// visible to the rest of the program.
extern const FunctionTable ground_contact_functions = functions;

} // namespace game
