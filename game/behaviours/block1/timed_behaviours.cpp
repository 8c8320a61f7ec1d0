/*
 * Drives characters whose behaviour depends on a timer word. The carried one follows its carrier's
 * animation, counts down by the frame ticks and ends in timer_ended, which spawns its successor
 * and removes it. The charge uses the same word differently, as a switch between flashes and
 * afterimages, and keeps its own update counter for launch and landing. Both spawn what replaces
 * them before removing the character, because the spawn call still needs its record. The gauge
 * reads the timer against its starting value and remembers a row between calls.
 */
#include "game/audio/character_sounds.h"
#include "game/behaviours/block1/burst_set_piece.h"
#include "game/behaviours/block1/character_behaviours.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/motion.h"
#include "game/emitters/afterimages.h"
#include "game/player/context_actions.h"
#include "game/spray_effects/splash_emitters.h"
#include "game/scripting/bot_board.h"
#include "game/attach_effects/spawn_patterns.h"
// Timed characters: one a carrier holds while its timer runs, which hands
// over to a spawn routine when the timer ends; a launched charge that
// flashes, spins, whistles as it falls and explodes on landing or a hit;
// the charge's launch ring; and the gauge that shows a timer's remaining part.
#include "character_kit.h"

namespace game {

using namespace block1_chars;

namespace {

inline constexpr uint32_t carried_flag = 0x04000000;
// The launch flags include the no-landing bit, which the charge clears again from its 11th update.
inline constexpr uint32_t launch_flags = 0x01008000, no_landing_flag = 0x8000;
inline constexpr uint32_t ending_carrier_class = 5, flashing_charge_class = 20;
inline constexpr float sphere_radius2 = 900.0f;

// The timer words of a timed character, the charge's update counter and its
// falling-sound mark.
inline constexpr RecordField<uint32_t> timer{0x2E4}, timer_start{0x2E8}, gauge_row{0x2EC};
inline constexpr RecordField<uint8_t> charge_updates{0x083}, fall_sound_played{0x136};

// The spawn routine's argument record.
namespace spawn_args {
inline constexpr uint32_t size = 20;
inline constexpr RecordField<uint32_t> owner{0x00};
inline constexpr RecordField<float> pos{0x04};
inline constexpr RecordField<uint32_t> carrier{0x10};
} // namespace spawn_args

// The animation depends on what the carrier is playing: 0 without a carrier, 2 or 3 for two
// particular ids and 1 for the rest.
uint32_t animation_for(uint8_t* rdram, vaddr carrier) {
    if (carrier == 0) return 0;
    const uint16_t id = load(rdram, carrier, cr::anim_id);
    return id == 0x1F9 ? 2 : id == 0x1FB ? 3 : 1;
}

// Hands over to the spawn routine and removes the character.
void timer_ended(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr carrier) {
    StackFrame frame(rdram, ctx, 0x10 + spawn_args::size);
    // The arguments start at 0x10, and the frame is sized to hold that gap plus the 20-byte
    // record.
    const vaddr args = frame.at(0x10);
    // A slot number of 0 names no character: the record then names none.
    store(rdram, args, spawn_args::owner, record_of_slot_number(load(rdram, c, cr::target)));
    for (uint32_t i = 0; i < 3; i++) store(rdram, args, spawn_args::pos[i], load(rdram, c, cr::pos[i]));
    // This is the carrier's slot number, not its address. It is 0 if the behaviour has just
    // cleared the owner, even though the carrier pointer may still be set.
    store(rdram, args, spawn_args::carrier, uint32_t{load(rdram, c, cr::owner)});
    if (carrier != 0) {
        store(rdram, carrier, cr::action_hold, 0);
        store(rdram, carrier, cr::hit_immunity, 0);
        // A carrier with life left drops to 1, while one already at 0 stays there.
        if (load(rdram, carrier, cr::life) != 0) store(rdram, carrier, cr::life, 1);
    }
    const uint32_t kind = read_u8(rdram, multiplayer_room) != 0 ? 11 : 14;
    fn::spawn_kind_at(rdram, ctx, ptr(c), kind, ptr(args));
    fn::char_remove(rdram, ctx, into(c), 1u);
}

// The flash is centred 30 above the character's position, and the coordinates are cut to whole
// numbers.
void class7_flash(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t a, uint32_t b, uint32_t d, uint32_t e, uint32_t life) {
    const int32_t x = trunc_w_s(load(rdram, c, cr::pos[0]));
    const int32_t y = trunc_w_s(load(rdram, c, cr::pos[1]) + 30.0f);
    const int32_t z = trunc_w_s(load(rdram, c, cr::pos[2]));
    fn::effect_class7_create(rdram, ctx, 47u, 1u, x, y, z, a, b, d, e, 3072u, 3072u, life, 1u, nullptr, 255u, 0u);
}

void play_once(uint8_t* rdram, recomp_context* ctx, uint32_t sound, vaddr c) {
    fn::sound_play_character_once(rdram, ctx, sound, ptr(c), 32000u, 200u, 2500u);
}

} // namespace

RECOMP_FUNC void linked_timer_char_behaviour(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    store(rdram, c, cr::flags, load(rdram, c, cr::flags) | carried_flag);
    // Catches the first update after release: target_slot is set below while a carrier exists and
    // cleared here once the owner is 0, so the previous position is replaced once per release.
    if (load(rdram, c, cr::target_slot) != 0 && load(rdram, c, cr::owner) == 0) {
        if (const vaddr owner = record_of_slot_number(load(rdram, c, cr::target))) {
            for (uint32_t i = 0; i < 3; i++) store(rdram, c, cr::prev_pos[i], load(rdram, owner, cr::pos[i]));
        }
        store(rdram, c, cr::target_slot, 0);
    }
    fn::char_ground_align(rdram, ctx, into(c));
    fn::char_apply_gravity(rdram, ctx, into(c));
    fn::char_ground_probe(rdram, ctx, into(c), load(rdram, c, cr::prev_pos[1]));
    fn::char_landing(rdram, ctx, into(c), load(rdram, c, cr::floor_y));
    // On the floor the speed halves with every update: 8, 4, 2.
    if (load(rdram, c, cr::floor_dist) == 0.0f) store(rdram, c, cr::speed, load(rdram, c, cr::speed) * 0.5f);

    const uint8_t carrier_no = load(rdram, c, cr::owner);
    vaddr carrier = record_of_slot_number(carrier_no);
    if (carrier_no != 0) store(rdram, c, cr::target_slot, carrier_no);
    set_animation(rdram, ctx, c, animation_for(rdram, carrier), 0.0f);
    if (carrier != 0) fn::char_sync_animation(rdram, ctx, ptr(c), ptr(carrier));

    // A timer of 0 means no countdown is running, so the character just moves and animates.
    if (load(rdram, c, timer) == 0) return;
    if (carrier != 0 && load(rdram, carrier, cr::class_word) == ending_carrier_class) {
        store(rdram, c, cr::owner, 0);
        // Zeroing the timer makes the comparison below fail at once, so the handover happens in
        // this same update.
        store(rdram, c, timer, 0);
    }
    const bool multiplayer = read_u8(rdram, multiplayer_room) != 0;
    // Outside multiplayer and cutscenes, being without a carrier ends the timer too. The owner is
    // read again here because the branch above may have cleared it.
    if (!multiplayer && read_u8(rdram, cutscene_flag) == 0 && load(rdram, c, cr::owner) == 0) store(rdram, c, timer, 0);
    const uint32_t ticks = read_u32(rdram, frame_ticks), left = load(rdram, c, timer);
    // The comparison keeps the unsigned subtraction from wrapping: 2 ticks against 2 left ends the
    // timer, 2 against 3 leaves 1.
    if (ticks < left) {
        store(rdram, c, timer, left - ticks);
        if (multiplayer) {
            fn::danger_sphere_add(rdram, ctx, load(rdram, c, cr::pos[0]), load(rdram, c, cr::pos[1]),
                                  load(rdram, c, cr::pos[2]), sphere_radius2);
        }
        return;
    }
    timer_ended(rdram, ctx, c, carrier);
}

RECOMP_FUNC void falling_charge_behaviour(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // For the charge the timer is not counted down; a nonzero value selects afterimages in place
    // of flashes.
    const bool after_image = load(rdram, c, timer) != 0;
    if (load(rdram, c, cr::class_word) == flashing_charge_class) {
        if (!after_image) class7_flash(rdram, ctx, c, 2000, 1000, 400, 200, 1);
        else fn::char_afterimage_start(rdram, ctx, ptr(c), 100u, 0u);
    }
    const float vy = load(rdram, c, cr::speed_y), h = load(rdram, c, cr::floor_dist);
    // The sound starts once the fall is near its end: at a vertical speed of -30, when the floor
    // is more than 20 but less than 600 away. The mark stops it from repeating.
    if (vy < 0.0f && h > 20.0f && load(rdram, c, fall_sound_played) == 0 && h < -20.0f * vy) {
        play_once(rdram, ctx, 146, c);
        store(rdram, c, fall_sound_played, 1);
    }
    // A counter of 0 marks the launch. It is raised further down, so this setup precedes the
    // charge's first step.
    if (load(rdram, c, charge_updates) == 0) {
        store(rdram, c, spin_rate, 70.0f);
        if (!after_image) {
            class7_flash(rdram, ctx, c, 2200, 1280, 800, 700, 20);
            fn::launch_ring_points(rdram, ctx, load(rdram, c, cr::pos[0]), load(rdram, c, cr::pos[1]) + 30.0f,
                                   load(rdram, c, cr::pos[2]), 255u);
            fn::spawn_kind_at(rdram, ctx, ptr(c), 6u, nullptr);
        } else {
            fn::char_afterimage_start(rdram, ctx, ptr(c), 100u, 0u);
        }
        fn::sound_play_character_effect(rdram, ctx, 425u, into(c), 32767u, 1000u, 2000u);
        store(rdram, c, cr::flags, load(rdram, c, cr::flags) | launch_flags);
        store(rdram, c, cr::attack_no, 1);
        store(rdram, c, cr::attack_timer, 500.0f);
    }
    const uint8_t count = static_cast<uint8_t>(load(rdram, c, charge_updates) + 1);
    store(rdram, c, charge_updates, count);
    store(rdram, c, cr::hit_immunity, 255);
    // For the first 10 updates the no-landing bit stays on.
    if (count >= 11) store(rdram, c, cr::flags, load(rdram, c, cr::flags) & ~no_landing_flag);
    store(rdram, c, cr::facing, angle::facing_degrees(load(rdram, c, cr::yaw)));
    fn::char_step(rdram, ctx, into(c));
    // The pitch takes the current rate before the decay, so the launch update turns by the full 70
    // and later ones by less.
    store(rdram, c, cr::pitch, load(rdram, c, cr::pitch) + load(rdram, c, spin_rate));
    store(rdram, c, spin_rate, load(rdram, c, spin_rate) * read_f32(rdram, charge_spin_decay));

    // Touching the floor counts from the 21st update, so the charge cannot go off at the spot it
    // was launched from.
    const bool landed = load(rdram, c, cr::floor_dist) == 0.0f && count >= 21 && load(rdram, c, cr::draw_offset) == 0;
    // A running catch timer or a life of 0 sets it off at any time, without a landing.
    if (!landed && load(rdram, c, cr::catch_timer) == 0 && load(rdram, c, cr::life) != 0) return;
    fn::spawn_burst_set_piece(rdram, ctx, ptr(c));
    play_once(rdram, ctx, 147, c);
    fn::char_remove(rdram, ctx, into(c), 1u);
}

RECOMP_FUNC void launch_ring_points(uint8_t* rdram, recomp_context* ctx) {
    // The first two floats arrive in floating-point registers and the third as raw bits in r6, as
    // the MIPS calling convention has it for a fourth-word mix of this kind.
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = bits_float(ctx->r6);
    const uint32_t tag = U32(ctx->r7) & 0xFF;
    fn::ring_step_spawn_callback(rdram, ctx, x, y, z, 80.0f, 0u, 3u, 25u, 2u, 0u, 0.0f, 0u, tag);
}

RECOMP_FUNC void char_timer_gauge_scroll(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dl = U32(ctx->r4), c = U32(ctx->r5);
    const int32_t total = static_cast<int32_t>(load(rdram, c, timer_start));
    // Without a starting value the gauge counts as full, which also avoids dividing by zero.
    const float r = total != 0 ? static_cast<float>(static_cast<int32_t>(load(rdram, c, timer))) / static_cast<float>(total) : 1.0f;
    const int32_t s = trunc_w_s(500.0f * (1.0f - r) + 2.0f);
    // The row comes from the previous call, and the new one is stored for the next. Half the time
    // left gives s = 252 and stores 84; the next call then starts at 2 - 84 = -82, which the loop
    // raises to 46.
    int32_t t = 2 - static_cast<int32_t>(load(rdram, c, gauge_row));
    store(rdram, c, gauge_row, static_cast<uint32_t>(s / 3));
    while (t < 0) t += 64;
    // s goes into bits 12 to 23 and t into the low 12 bits; 252 and 46 give 0xF20FC02E.
    write_u32(rdram, dl, 0xF2000000u | (static_cast<uint32_t>(s) & 0xFFF) << 12 | (static_cast<uint32_t>(t) & 0xFFF));
    write_u32(rdram, dl + 4, 0x041FE03E);
    // Returns the address just past the 8 bytes written, where the next command goes.
    ctx->r2 = reg_of(dl + 8);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(launch_ring_points, 0x150C1660, 96),
    GAME_FUNC(char_timer_gauge_scroll, 0x150C3160, 208),
    GAME_FUNC(linked_timer_char_behaviour, 0x150C3230, 836),
    GAME_FUNC(falling_charge_behaviour, 0x150C3994, 948),
};
} // namespace

extern const FunctionTable timed_behaviour_functions = functions;

} // namespace game
