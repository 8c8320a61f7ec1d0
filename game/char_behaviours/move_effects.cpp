// Move-script settings, sounds and effects.
#include "game/char_behaviours/move_effects.h"

#include <algorithm>

#include "game/audio/names.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/character_frame.h"
#include "game/hud/floor_contact.h"
#include "game/kit.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/character_sounds.h"
#include "game/characters/character_services.h"
#include "game/characters/character_sounds.h"
#include "game/characters/expressions.h"
#include "game/characters/visibility.h"
#include "game/lights/quad_effects.h"
#include "game/type_effects/joint_effects.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/attach_effects/attach_list.h"
#include "game/camera/camera.h"
#include "game/characters/character_life.h"
#include "game/chardraw/model_parts.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;
using namespace move_effects;

// Carries out the script instructions that change the current character's settings or start its
// sounds and effects. The macro lists produce the plain field writers, the forwarders and the
// sound cues, and the same lists fill the function table at the end, so one list entry yields both
// a definition and its row. A sound cue stores its operands as the current command word and plays
// only if char_sound_resolve answers nonzero. The handwritten handlers decode operand bytes, then
// write to the character's record or pass the character to a sound, tint or effect function.
GAME_MOVE_SETTING_WRITERS(GAME_FIELD_WRITER_DEFINE)
GAME_MOVE_FORWARDERS(GAME_MOVE_FORWARDER_DEFINE)

#define GAME_MOVE_SOUND_CUE_DEFINE(name, address, channel, player, near, far)                                 \
    RECOMP_FUNC void name(uint8_t* rdram, recomp_context* ctx) {                                              \
        set_word(rdram, U32(fn::move_operand_word(rdram, ctx)));                                              \
        StackFrame frame(rdram, ctx, 0x18);                                                                          \
        const vaddr word = behaviour_frame::current_command_word;                                             \
        if (fn::char_sound_resolve(rdram, ctx, into(current(rdram)), into(word), sound_cues::channel) != 0) { \
            fn::player(rdram, ctx, int16_t{near}, int32_t{far});                                              \
        }                                                                                                     \
    }
GAME_MOVE_SOUND_CUES(GAME_MOVE_SOUND_CUE_DEFINE)
#undef GAME_MOVE_SOUND_CUE_DEFINE

namespace {

constexpr uint16_t alert_key_given = 0x80;
constexpr uint8_t ramp_running = 0x80;
// The level's whole part takes five bits of its byte, which leaves bit 7 for ramp_running.
constexpr uint8_t ramp_whole = 0x1F;
constexpr uint32_t character_volume = 500, character_far = 2500;
constexpr float effect13_rise = 100.0f;
constexpr float effect13_size = 0.45f;
constexpr uint16_t expression_hold = 0xFFFF;
// The wobble shares its bytes with move_anim_flags and move_rate_low, so a write through either
// name changes the other.
constexpr RecordField<uint8_t> wobble_a = cr::move_anim_flags;
constexpr RecordField<uint8_t> wobble_frac = cr::move_rate_low;

// An id plus a draw below `count` when count is not 0.
uint32_t random_id(uint8_t* rdram, recomp_context* ctx, uint32_t id, uint8_t count) {
    // The test keeps a count of 0 away from the remainder, where it would divide by zero, and
    // draws no random number then. Id 40 with count 3 gives 40 to 42.
    return count != 0 ? id + fn::rand_u32(rdram, ctx) % count : id;
}

} // namespace

RECOMP_FUNC void move_op_param_233(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    // Only ever sets the flag; an operand 3 of 0 leaves it as it was, while the key is stored in
    // both cases.
    if (op(rdram, 3) != 0) store(rdram, c, cr::move_flags, static_cast<uint16_t>(load(rdram, c, cr::move_flags) | alert_key_given));
    store(rdram, c, cr::alert_key, op(rdram, 0));
}

RECOMP_FUNC void move_op_misc_flag(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const uint8_t f = load(rdram, c, chr::misc_flags);
    store(rdram, c, chr::misc_flags, static_cast<uint8_t>(op(rdram, 0) != 0 ? f | 1 : f & ~1));
}

RECOMP_FUNC void move_op_set_reaction(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    // The source byte holds slot + 1, as every writer stores it; 0 is none.
    const vaddr k = op(rdram, 1) != 0 ? record_of_slot_plus_one(load(rdram, c, chr::hit_source_slot)) : c;
    // When the hit has no source k is 0, and nothing is written.
    if (k != 0) store(rdram, k, chr::reaction_timer, op(rdram, 0));
}

RECOMP_FUNC void move_op_health(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const uint8_t health = load(rdram, c, chr::health);
    switch (op(rdram, 1)) {
    case 0: store(rdram, c, chr::health, op(rdram, 0)); break;
    // The subtraction is done in int, so health 0 gives -1 and is held at 0; in a byte it would
    // wrap to 255.
    case 1: store(rdram, c, chr::health, static_cast<uint8_t>(std::max(health - 1, 0))); break;  // never past dead
    default: break;
    }
}

RECOMP_FUNC void move_op_set_scale(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const float unit = read_f32(rdram, scale_unit);
    // Both scales are signed 16-bit numbers in steps of scale_unit: horizontal from operands 0 and
    // 1, vertical from 2 and 3.
    const float sx = static_cast<float>(static_cast<int16_t>(op_pair(rdram, 1, 0))) * unit;
    const float sy = static_cast<float>(static_cast<int16_t>(op_pair(rdram, 3, 2))) * unit;
    store(rdram, c, cr::scale_x, sx);
    store(rdram, c, cr::scale_y, sy);
    // The targets get the same values as the current scales, so no difference remains between them
    // to be worked off.
    store(rdram, c, chr::scale_x_target, sx);
    store(rdram, c, chr::scale_y_target, sy);
    fn::char_set_scale(rdram, ctx, into(c), sx, sy);
}

RECOMP_FUNC void move_op_ramp_set(uint8_t* rdram, recomp_context* ctx) {
    // The drawn value goes back into operand 0, which is read again below, and is cut to a byte:
    // 250 plus a draw of 10 becomes 4.
    if (op(rdram, 3) != 0) set_op(rdram, 0, static_cast<uint8_t>(random_id(rdram, ctx, op(rdram, 0), op(rdram, 3))));
    const vaddr c = current(rdram);
    store(rdram, c, wobble_a, op(rdram, 0));
    store(rdram, c, wobble_frac, 0);
    store(rdram, c, chr::wobble_b, op(rdram, 1));
    store(rdram, c, chr::wobble_c, op(rdram, 2));
}

RECOMP_FUNC void move_op_ramp_step(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    // With operand 3 at 0 the byte is set outright; the fraction is not touched.
    if (op(rdram, 3) == 0) {
        store(rdram, c, wobble_a, op(rdram, 0));
        return;
    }
    const int32_t rate = static_cast<int16_t>(op_pair(rdram, 1, 2));
    // The level is fixed point in 256ths. Whole 2 and fraction 128 make 640; a rate of 64 over 4
    // ticks adds 256, and 896 is stored as whole 3 with the running bit (0x83) and fraction 128.
    const int32_t level = (load(rdram, c, wobble_a) & ramp_whole) * 256 + load(rdram, c, wobble_frac) +
                          low32(int64_t{rate} * read_s32(rdram, character_frame::frame_ticks));
    // A falling ramp stops at 0 and does not wrap round to a high level.
    const int32_t v = std::max<int32_t>(static_cast<int16_t>(level), 0);
    store(rdram, c, wobble_a, static_cast<uint8_t>((v / 256) | ramp_running));
    store(rdram, c, wobble_frac, static_cast<uint8_t>(v & 0xFF));
}

RECOMP_FUNC void move_op_sound_once(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t id = op_pair(rdram, 0, 1);
    // Id 0 means no sound.
    if (id == 0) return;
    fn::sound_play_character_once(rdram, ctx, uint32_t{id}, ptr(current(rdram)), op(rdram, 2) * 128u, character_volume,
                                  character_far);
}

RECOMP_FUNC void move_op_effect13(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    StackFrame frame(rdram, ctx, 0x28);
    // The position is passed as whole numbers, cut towards zero, with the height raised by 100
    // units first.
    fn::effect_class13_create(rdram, ctx, U32(trunc_w_s(load(rdram, c, cr::pos[0]))),
                              U32(trunc_w_s(load(rdram, c, cr::pos[1]) + effect13_rise)),
                              U32(trunc_w_s(load(rdram, c, cr::pos[2]))), effect13_size, 255u, 0u);
}

RECOMP_FUNC void move_op_burst_or_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    switch (op(rdram, 0)) {
    case 0: fn::msg_send_type2_code8(rdram, ctx, ptr(c)); break;
    case 1: {
        // The extra 12 bytes hold the three floats of the burst point, placed directly behind the
        // contact record.
        StackFrame frame(rdram, ctx, 0x18 + floor_contact::size + 12);
        const vaddr contact = frame.at(0x18), point = contact + floor_contact::size;
        fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
        // Only x and z follow the character; the height is a fixed value.
        write_vec3(rdram, point, {load(rdram, c, cr::pos[0]), burst_height, load(rdram, c, cr::pos[2])});
        fn::complex_burst_effect(rdram, ctx, ptr(point), into(contact), 255u, 0u);
        break;
    }
    default: break;
    }
}

RECOMP_FUNC void move_op_fade_or_tint(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    StackFrame frame(rdram, ctx, 0x18);
    // Operand 3 chooses between fading and tinting, and operand 2 then picks the variant: fade 1
    // or 2, tint mode 3 or 2, the first of each pair when it is nonzero.
    if (op(rdram, 3) == 0) {
        fn::char_fade(rdram, ctx, into(c), op(rdram, 2) != 0 ? 1u : 2u, uint32_t{op(rdram, 0)}, uint32_t{op(rdram, 1)},
                      0u);
        return;
    }
    if (op(rdram, 2) == 0) {
        fn::char_tint_set_mode2(rdram, ctx, into(c), uint32_t{op(rdram, 0)});
    } else {
        fn::char_tint_set_mode3(rdram, ctx, into(c), uint32_t{op(rdram, 0)});
    }
}

RECOMP_FUNC void move_op_effect_sound_random(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t id = random_id(rdram, ctx, op_pair(rdram, 0, 1), op(rdram, 2));
    fn::char_effect_sound(rdram, ctx, id, into(current(rdram)));
}

RECOMP_FUNC void move_op_sound_once_random(uint8_t* rdram, recomp_context* ctx) {
    // Laid out differently from move_op_effect_sound_random: the id is in operands 2 and 3 and the
    // count in operand 0. The mask keeps the sum within 16 bits.
    const uint32_t id = random_id(rdram, ctx, op_pair(rdram, 2, 3), op(rdram, 0)) & 0xFFFF;
    fn::char_sound_once(rdram, ctx, id, into(current(rdram)));
}

RECOMP_FUNC void move_op_expression(uint8_t* rdram, recomp_context* ctx) {
    // A time of 0 would end at once, so it stands for the longest hold, 0xFFFF.
    const uint32_t time = op(rdram, 2) != 0 ? op(rdram, 2) : expression_hold;
    StackFrame frame(rdram, ctx, 0x18);
    fn::char_set_expression(rdram, ctx, into(current(rdram)), uint32_t{op(rdram, 0)}, uint32_t{op(rdram, 3)}, time, 0u);
}

RECOMP_FUNC void move_op_call_routine(uint8_t* rdram, recomp_context* ctx) {
    const vaddr routine = read_u32(rdram, routine_table + 4u * op(rdram, 0));
    // An empty table entry is skipped, since its address could not be called.
    if (routine == 0) return;
    // Named so that it lives until the function ends; an unnamed temporary would be gone before
    // the call.
    AsCurrent keep(rdram, current(rdram));  // the routine may change the current character
    // The routine receives its own index, so several table entries can share one routine.
    call_address(rdram, ctx, routine, uint32_t{op(rdram, 0)});
}

namespace {
const GameFunction functions[] = {
    GAME_MOVE_SETTING_WRITERS(GAME_FIELD_WRITER_ROW)
    GAME_MOVE_FORWARDERS(GAME_MOVE_OP_ROW)
    GAME_MOVE_SOUND_CUES(GAME_MOVE_OP_ROW)
    GAME_MOVE_EFFECTS(GAME_MOVE_OP_ROW)
};
} // namespace

extern const FunctionTable move_effect_functions = functions;

} // namespace game
