// Catching and throwing characters: a catcher takes hold of the character
// in its target slot, a thrower sends it flying, a holder lets go, and an
// owner reacts to a player standing on its platform.
#include "game/characters/character_frame.h"
#include "game/characters/character_kinds.h"
#include "game/characters/character_record.h"
#include "game/characters/motion.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/audio/character_sounds.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/character_life.h"
#include "game/characters/visibility.h"
#include "game/chardraw/attachments.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/matrices.h"
#include "motion_calls.h"

namespace game {

namespace cr = character_record;
namespace ps = player_state;
namespace cf = character_frame;

namespace {

inline constexpr uint32_t carrier_class = 32;
inline constexpr uint8_t attaching_catcher = 72, becomes_attachment = 122;
inline constexpr uint32_t caught_set = 0x79;
inline constexpr uint8_t hidden_while_held = 0x40;
inline constexpr uint8_t thrown_carry_state = 70;

// Adds bits and keeps those already set, so hold flags and the hidden flag can build up on one
// character.
void add_catch_flags(uint8_t* rdram, vaddr c, uint32_t bits) {
    store(rdram, c, cr::catch_flags, load(rdram, c, cr::catch_flags) | bits);
}

} // namespace

// Makes c take hold of the character in its target slot. A carrier takes it along, possibly as an
// attachment, while other classes become its owner. Here target is a plain slot number, unlike the
// slot plus one that the attack code keeps in the same field.
void char_catch_target(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float reach = bits_float(ctx->r5);
    const uint32_t hold_word = U32(ctx->r6), bits = U32(ctx->r7);
    const uint32_t hide = arg_word(rdram, ctx, 4), move = arg_word(rdram, ctx, 5), cooldown = arg_word(rdram, ctx, 6);
    const uint32_t hold = arg_word(rdram, ctx, 7), no_height_test = arg_word(rdram, ctx, 8), voice = arg_word(rdram, ctx, 9);
    const uint8_t target_slot = load(rdram, c, cr::target);
    const vaddr t = character_of_slot(target_slot);
    const vaddr tp = load(rdram, t, cr::player_state);
    const uint8_t type = load(rdram, c, cr::type);

    // Stays -1 when the catcher is of another type or has nothing attached, so it cannot match
    // becomes_attachment.
    int32_t attachment_kind = -1;
    if (type == attaching_catcher) {
        if (const uint32_t first = U32(fn::char_first_attachment(rdram, ctx, ptr(c))))
            attachment_kind = read_u8(rdram, first + 6);
    }
    // Unless the test is switched off, the target must be falling and below the catcher's reach.
    // With the catcher at 100, reach 40 and scale 1.5, it must be under 160. Nothing has been
    // written yet, so a failed test leaves both characters as they were.
    if (no_height_test == 0 &&
        !(load(rdram, t, cr::pos[1]) < load(rdram, c, cr::pos[1]) + reach * load(rdram, c, cr::scale_y) &&
          load(rdram, t, cr::speed_y) < 0.0f))
        return;

    // The offset of 100 keeps the link nonzero even for slot 0; char_set_link_state writes 0 to
    // clear it.
    store(rdram, c, cr::link, target_slot + 100);
    if (voice != 0) {
        write_u32(rdram, cf::current_command_word, voice);
        fn::char_voice_cue_300_1800(rdram, ctx, 0);
    }
    const uint16_t yaw = load(rdram, c, cr::yaw);
    store(rdram, t, cr::fall_start_y, load(rdram, t, cr::pos[1]));
    store(rdram, t, cr::heading, yaw);
    // The target is meant to be a player: without a PlayerState the writes
    // into it are left out (a null block is console address 0).
    if (tp) store(rdram, tp, ps::drift_time, 0);

    // The removal is put off to the end because c is still written to after the attachment step.
    bool catcher_goes = false;
    if (load(rdram, c, cr::class_word) == carrier_class) {
        store(rdram, t, cr::speed_y, 0.0f);
        store(rdram, c, cr::speed_y, 0.0f);
        uint8_t mode = 2;
        if (type == attaching_catcher) {
            // Any other attachment kind carries the target at the catcher's own scale.
            if (attachment_kind == becomes_attachment) {
                // Here the catcher is the one being held: it gets the owner, link argument and
                // flags, and the target wears it from now on. In the other class branch these go
                // to the target.
                store(rdram, c, cr::owner, target_slot + 1);
                store(rdram, c, cr::link_arg, hold_word);
                add_catch_flags(rdram, c, bits);
                motion::set_animation(rdram, ctx, t, 5, 1.0f, 0.0f);
                fn::char_attach(rdram, ctx, into(t), caught_set, 1.0f, 0u);
                catcher_goes = true;
            }
        } else {
            // The catcher is squashed to three quarters of its height. This comes after the height
            // test, which reads the same scale.
            store(rdram, c, cr::scale_y, 0.75f);
            store(rdram, t, cr::pos[1], load(rdram, c, cr::pos[1]));
            mode = read_u32(rdram, motion_data::current_room) == 6 ? 0x81 : 1;
        }
        // facing is in degrees and the other three in 16-bit angle units. They are set together so
        // that the target does not turn back to an old direction.
        store(rdram, t, cr::facing, angle::facing_degrees_signed(yaw));
        store(rdram, t, cr::heading, yaw);
        store(rdram, t, cr::heading_target, yaw);
        store(rdram, t, cr::yaw, yaw);
        if (tp) store(rdram, tp, ps::movement_mode, mode);
        store(rdram, t, cr::landing_stance, 0);
        store(rdram, t, cr::landing_marker, 0);
    } else {
        // The owner is the current slot plus one, taken from the global and not from c, so c is
        // expected to be the character being updated.
        store(rdram, t, cr::owner, read_u8(rdram, character_data::current_slot) + 1);
        store(rdram, t, cr::link_arg, hold_word);
        store(rdram, t, cr::landing_marker, 0);
        add_catch_flags(rdram, t, bits);
    }

    // While this is nonzero, char_attack_reach passes the target over. The reaction set below
    // picks the rules char_apply_attack uses on the held target.
    store(rdram, t, cr::hit_immunity, cooldown);
    store(rdram, t, cr::reaction_set, hold);
    if (tp) store(rdram, tp, ps::thrown, 0);
    store(rdram, c, cr::move_script, 0);
    store(rdram, c, cr::default_key, move);
    if (hide != 0) {
        fn::char_fade(rdram, ctx, into(t), 1u, 0u, 0u, 0u);
        add_catch_flags(rdram, t, hidden_while_held);
    }
    // Must stay last, since the steps above still use the catcher's record.
    if (catcher_goes) fn::char_remove(rdram, ctx, into(c), 0u);
}

// Throws the target upwards with speed vy and gravity g and puts c on a new key. It does nothing
// if the target is already marked, busy or diving.
void char_owner_react(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float vy = bits_float(ctx->r5), g = bits_float(ctx->r6);
    const uint32_t move = U32(ctx->r7);
    const int32_t joint = static_cast<int32_t>(arg_word(rdram, ctx, 4));
    const vaddr t = character_of_slot(load(rdram, c, cr::target));
    const vaddr tp = load(rdram, t, cr::player_state);
    if (load(rdram, t, cr::landing_marker) != 0 || load(rdram, t, cr::action_hold) != 0) return;
    if (tp && load(rdram, tp, ps::dive_state) != 0) return;

    store(rdram, t, cr::hit_immunity, 255);
    store(rdram, t, cr::speed_y, vy);
    store(rdram, t, cr::gravity, g);
    store(rdram, t, cr::landing_stance, 255);
    // The nonzero marker makes further calls return at the first check, so the throw is not
    // restarted each frame.
    store(rdram, t, cr::landing_marker, 255);
    store(rdram, t, cr::heading, load(rdram, c, cr::yaw));
    store(rdram, c, cr::move_script, 0);
    store(rdram, c, cr::default_key, move);
    motion::set_animation(rdram, ctx, t, 50, 1.3f, 4.0f);
    // Without a player state the launch still happens, but there is nowhere to store the drift.
    if (tp == 0) return;

    store(rdram, tp, ps::drift_time, thrown_carry_state);
    // The target drifts towards the owner's own position unless a joint is given; a joint of -1 or
    // a missing joint array keeps this default.
    float x = load(rdram, c, cr::pos[0]), z = load(rdram, c, cr::pos[2]);
    if (const vaddr joints = load(rdram, c, cr::joints); joints != 0 && joint != -1) {
        StackFrame frame(rdram, ctx, 0x20);
        const vaddr out = frame.at(0x10);
        fn::pos_from_fixed16(rdram, ctx, into(out), ptr(joints + character_record::joint_matrix_size * static_cast<uint32_t>(joint)));
        x = read_f32(rdram, out);
        // The joint position is written as three floats, so z is at offset 8. The height at offset
        // 4 is not used.
        z = read_f32(rdram, out + 8);
    }
    store(rdram, tp, ps::drift_target[0], x);
    store(rdram, tp, ps::drift_target[1], z);
    store(rdram, tp, ps::thrown, 1);
}

// Takes a slot number, not a record address, and lets go of the link that char_catch_target set.
void char_set_link_state(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_of_slot(U32(ctx->r4));
    store(rdram, c, cr::link, 0);
    store(rdram, c, cr::move_script, 0);
    store(rdram, c, cr::default_key, U32(ctx->r5));
}

// Makes the owner of platform c react when a player stands on it. Owner and stood_char both hold a
// slot plus one, with an owner of 0 meaning none.
void char_update_platform_owner(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t owner = load(rdram, c, cr::owner);
    if (owner == 0) return;
    const vaddr o = character_of_slot(owner - 1u);
    const uint32_t stood_value = slot_of_character(c) + 1;
    const int32_t players = read_s8(rdram, character_data::player_count);
    // The key is checked again on each pass. The first player found standing on c moves it to 2 or
    // 3, so the loop stops and the owner reacts once even with several players aboard.
    for (int32_t i = 0; i < players && load(rdram, o, cr::default_key) == 1; i++) {
        if (load(rdram, character_of_slot(static_cast<uint32_t>(i)), cr::stood_char) != stood_value) continue;
        store(rdram, o, cr::move_script, 0);
        // One random bit picks both the key and its sound, so the two stay matched.
        const bool first = fn::rand_u32(rdram, ctx) & 1;
        store(rdram, o, cr::default_key, first ? 2 : 3);
        fn::sound_play_character_effect(rdram, ctx, first ? 0x1DBu : 0x1DCu, into(o), 32000u, 500u, 2500u);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_set_link_state, 0x15052F58, 0),
    GAME_FUNC(char_catch_target, 0x15052F9C, 0),
    GAME_FUNC(char_owner_react, 0x1505327C, 0),
    GAME_FUNC(char_update_platform_owner, 0x150548E4, 0),
};
} // namespace
extern const FunctionTable catch_throw_functions{functions};

} // namespace game
