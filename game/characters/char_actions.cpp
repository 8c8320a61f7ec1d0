// Character actions: short sequences of up to three animations from the
// type's action list, played one step per call, with the hand-over of a
// dead player to the death routine.
#include "game/camera/camera_record.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/characters/character_sounds.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/player_life.h"
#include "game/menus/screen_fades.h"

namespace game {

namespace cr = character_record;
namespace ca = char_action;

namespace {

// Bit 0x8, which a held step sets, is among these, so each call drops the hold of the step before
// and a new held step has to set it again.
inline constexpr uint32_t cleared_state_flags = 0x000C014E;
inline constexpr uint8_t held_ticks = 200;
// Equals 200 * 100, the timer a held step gets, so a finished action waits as long as a held one.
inline constexpr uint32_t open_timer = 20000;
inline constexpr uint32_t player_kind = 1;
inline constexpr uint32_t done_step = 3;
inline constexpr uint32_t resolved_plain_sound = 0x33;

// The stack frame of func_1505E874: the sound word resolved in place.
namespace action_frame {
inline constexpr uint32_t size = 0x28;
// The word sits in game memory, not in a C++ local, because the sound resolver is handed its
// address and may rewrite it there.
inline constexpr RecordField<uint32_t> sound_word{0x18};
} // namespace action_frame

// The type's action list and its number of entries, or 0.
vaddr action_list_of(uint8_t* rdram, vaddr ch, uint32_t* count) {
    // The list pointer and its length in bytes are stored in front of the animation table, hence
    // the subtracted offsets. On the two early returns count is left untouched, so a caller that
    // reads it has to set it beforehand.
    const uint8_t type = load(rdram, ch, cr::type);
    if (type == cr::no_type) return 0;
    const vaddr table = char_anim_table_of(rdram, type);
    if (table == 0) return 0;
    const vaddr list = read_u32(rdram, table - anim_entry::action_list);
    if (count != nullptr) *count = read_u32(rdram, table - anim_entry::action_list_bytes) / ca::size;
    return list;
}

uint16_t step_anim(uint8_t* rdram, vaddr e, uint32_t step) {
    return load(rdram, e + ca::step_stride * step, ca::step_anim);
}

// The kind of death a dead player's action hands over to.
uint32_t death_kind(uint8_t* rdram, recomp_context* ctx, vaddr ch, vaddr e) {
    // The tests run in order of priority: type, then water, then floor, and the action's code
    // last. A type 83 player in water therefore gives 10, not 4.
    const uint8_t type = load(rdram, ch, cr::type);
    if (type == 154) return 14;
    if (type == 83) return 10;
    if (load(rdram, ch, cr::water) != 0) return 4;
    const uint32_t floor = load(rdram, ch, cr::floor_word) & 0x1F;
    // Only the low five bits of the floor word are compared; room 52 is exempt and falls through
    // to the action's code.
    if ((floor == 14 || floor == 19) && read_u32(rdram, current_room) != 52) return 13;
    switch (load(rdram, e, ca::code)) {
        case 14: case 15: return 16;
        // This case does more than choose a number: it marks the player state and fires a voice
        // and an effect cue, each reading the command word written just before it. Calling
        // death_kind twice would play them twice.
        case 16: {
            const vaddr ps = load(rdram, ch, cr::player_state);
            if (ps != 0) store(rdram, ps, player_state::contact_hook, 1);
            write_u32(rdram, character_frame::current_command_word, 0xFF010434);
            fn::char_voice_cue_300_1800(rdram, ctx, 0);
            write_u32(rdram, character_frame::current_command_word, 0xFF070169);
            fn::char_effect_cue_300_1800(rdram, ctx, 0);
            return 0;
        }
        case 32: case 33: case 37: case 38: case 51: case 52: case 72: return 0;
        case 44: return 8;
        case 45: case 46: case 47: return 7;
        case 66: return 12;
        case 67: return 11;
        default: return 1;
    }
}

} // namespace

// Returns the position of the first entry with this code. The result 0 stands for the first entry,
// for an unknown code and for a type without a list alike.
RECOMP_FUNC void char_action_index(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t code = static_cast<uint8_t>(ctx->r4);
    const vaddr ch = U32(ctx->r5);
    uint32_t count = 0;
    const vaddr list = action_list_of(rdram, ch, &count);
    ctx->r2 = 0;
    if (list == 0) return;
    for (uint32_t i = 0; i < count; i++) {
        if (load(rdram, list + ca::size * i, ca::code) == code) {
            ctx->r2 = i;
            return;
        }
    }
}

// A call ends in one of three ways: it starts the step's animation and advances action_step, it
// hands a dead player over, or it reaches the clean-up at the bottom. A type without an action
// list leaves the record untouched.
RECOMP_FUNC void func_1505E874(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r5);
    const vaddr list = action_list_of(rdram, ch, nullptr);
    if (list == 0) return;
    StackFrame frame(rdram, ctx, action_frame::size);
    const vaddr e = list + ca::size * load(rdram, ch, cr::action_index);
    const uint32_t step = load(rdram, ch, cr::action_step);
    const vaddr ps = load(rdram, ch, cr::player_state);
    const bool player = load(rdram, ch, cr::player) != cr::not_a_player;
    float blend = 6.0f;

    if (step == 0) {
        store(rdram, ch, cr::jump_lock, 0);
        store(rdram, ch, cr::move_countdown, load(rdram, e, ca::countdown));
        if (ps != 0) store(rdram, ps, player_state::break_out_bits, 0);
        if (load(rdram, ch, cr::type) == 94 && load(rdram, ch, cr::link_back) != 0) blend = 0.0f;
        if (const uint32_t sound = load(rdram, e, ca::sound)) {
            frame.set(rdram, action_frame::sound_word, sound);
            if (U32(fn::char_sound_resolve(rdram, ctx, into(ch), into(frame.at(action_frame::sound_word)), 1u))) {
                // Read back after the call, since the resolver works on the word in place; a zero
                // result from it means no sound is played.
                const uint32_t word = frame.get(rdram, action_frame::sound_word);
                if (word == resolved_plain_sound) {
                    fn::char_sound_once_volume(rdram, ctx, word, into(ch), 24000u);
                } else {
                    fn::char_effect_sound(rdram, ctx, word, into(ch));
                }
            }
        }
    }
    store(rdram, ch, cr::state_flags, load(rdram, ch, cr::state_flags) & ~cleared_state_flags);

    if (step >= done_step) {
        store(rdram, ch, cr::action_timer, open_timer);
    } else {
        const vaddr v = e + ca::step_stride * step;
        const uint8_t g = load(rdram, v, ca::step_flags);
        // Bit 0 of the step's byte replaces bit 0 of hold_flags, and the remaining bits are the
        // duration. 0xC9 gives the bit set and 200 ticks, the held value.
        store(rdram, ch, cr::hold_flags, (load(rdram, ch, cr::hold_flags) & ~1) | (g & 1));
        const uint32_t ticks = g & 0xFE;

        const vaddr camera = load(rdram, ch, cr::camera);
        if (player && step == 0 && ps != 0 && camera != 0 && load(rdram, ps, player_state::aim_requested) != 0) {
            fn::screen_tint_set(rdram, ctx, 255u, 0u, 0u, 180u, 20u,
                                uint32_t{load(rdram, camera, camera_record::camera_index)});
        }

        // last is the end of the unbroken run of animations from this step, raised to at least 2.
        // Step 0 therefore never hands over (2 is not 0 + 1), while step 1 with an empty step 2
        // does: last goes from 1 to 2, which equals 1 + 1.
        if (player && load(rdram, ch, cr::life) == 0) {
            uint32_t last = step;
            if (step_anim(rdram, e, step) != 0) {
                while (last < ca::steps && step_anim(rdram, e, last + 1) != 0) last++;
            }
            if (last < 2) last = 2;
            if (last == step + 1) {
                fn::func_1507CD64(rdram, ctx, into(ch), death_kind(rdram, ctx, ch, e));
                // The next call then finds the action finished and goes straight to the clean-up.
                store(rdram, ch, cr::action_step, done_step);
                return;
            }
        }

        if (ticks == held_ticks) {
            store(rdram, ch, cr::state_flags, load(rdram, ch, cr::state_flags) | 0x8);
            store(rdram, ch, cr::hold_flags, load(rdram, ch, cr::hold_flags) | 1);
        }
        store(rdram, ch, cr::action_timer, ticks * 100);
        const uint16_t anim = step_anim(rdram, e, step);
        const uint8_t rate_byte = load(rdram, v, ca::step_rate);
        if (anim != 0) {
            store(rdram, ch, cr::action_step, step + 1);
            // The rate byte is a percentage: 150 plays at 1.5, and 0 means normal speed.
            start_animation(rdram, ctx, fn::func_1505E874.address, ch,
                            {anim, rate_byte != 0 ? rate_byte / 100.0f : 1.0f, blend});
            return;
        }
    }

    // Reached when the steps are used up or the current one has no animation. In the second case
    // action_step has not moved, so another call would end here again.
    store(rdram, ch, cr::state_flags, load(rdram, ch, cr::state_flags) & ~0x8u);
    store(rdram, ch, cr::action_hold, 0);
    store(rdram, ch, cr::hold_flags, 0);
    store(rdram, ch, cr::move_countdown, 0);
    if (load(rdram, ch, cr::class_word) == player_kind) {
        if (ps != 0) store(rdram, ps, player_state::reaction_mark, 0);
        store(rdram, ch, cr::flags, load(rdram, ch, cr::flags) & ~0x01000200u);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_action_index, 0x1505E7CC, 0),
    GAME_FUNC(func_1505E874, 0x1505E874, 0),
};
} // namespace

// A const object at namespace scope is private to its source file by default; extern makes the
// table visible to the linker.
extern const FunctionTable character_action_functions = functions;

} // namespace game
