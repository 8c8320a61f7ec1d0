// Animation-event setters of the current character's motion, flags, timers
// and move script, and the turn towards the player.
#include "game/char_behaviours/motion_setters.h"

#include <cstdlib>

#include "game/characters/motion.h"
#include "game/kit.h"
#include "game/char_behaviours/move_motion.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/emitters/afterimages.h"
#include "game/kernel/segment_library.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;
using namespace motion_setters;

GAME_MOTION_FIELD_WRITERS(GAME_FIELD_WRITER_DEFINE)

namespace {

constexpr float standing_band = 5.0f;
constexpr float jump_speed_unit = 40.0f;
constexpr uint32_t placed_flags = 0x18;  // in the RoomPlacement
constexpr uint8_t held_look_mode = 5;
constexpr uint16_t look_without_end = 0xFFFF;
constexpr uint16_t wait_for_animation_end = 0x4E20;
constexpr uint32_t look_offset_pairs = 2;

float word_float(uint8_t* rdram) { return static_cast<float>(static_cast<int32_t>(word(rdram))); }

} // namespace

RECOMP_FUNC void event_set_vel_y_low(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    if (load(rdram, c, cr::pos[1]) < read_f32(rdram, low_height_limit)) store(rdram, c, chr::vel_y, word_float(rdram));
}

RECOMP_FUNC void event_ground_jump(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const int32_t w = static_cast<int32_t>(word(rdram));
    const float y = load(rdram, c, cr::pos[1]), floor = load(rdram, c, cr::floor_y);
    if (load(rdram, c, chr::class_word) != jumping_class) {
        const float above = y - floor;
        if (above > -standing_band && above < standing_band) store(rdram, c, chr::vel_y, static_cast<float>(w));
        return;
    }
    if (floor != y) return;
    const int32_t spread = S32(fn::util_random(rdram, ctx)) % 8;
    const float speed = load(rdram, c, cr::speed);
    const float v = static_cast<float>(low32(int64_t{w} + spread));
    store(rdram, c, chr::vel_y, speed != 0.0f ? v * (speed / jump_speed_unit) : 0.0f);
}

RECOMP_FUNC void event_set_gravity_scaled(uint8_t* rdram, recomp_context*) {
    store(rdram, current(rdram), cr::gravity, word_float(rdram) * read_f32(rdram, gravity_factor));
}

RECOMP_FUNC void event_char_flags_set(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const uint32_t w = word(rdram);
    if (w != 0) {
        store(rdram, c, chr::char_flags, load(rdram, c, chr::char_flags) | w);
        return;
    }
    const vaddr placement = load(rdram, c, cr::placement_rec);
    if (in_ram(placement + placed_flags, 4)) store(rdram, c, chr::char_flags, read_u32(rdram, placement + placed_flags));
}

RECOMP_FUNC void event_look_offset_hold(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const uint32_t w = word(rdram), k = (w >> 16) & 0xFF;
    store(rdram, c, cr::look_time, look_without_end);
    store(rdram, c, cr::look_texture_mode, held_look_mode);
    // Only the two pairs of offsets exist; a larger k would write into the fields after them.
    if (k >= look_offset_pairs) return;
    store(rdram, c, cr::look_offsets[2 * k], static_cast<int8_t>(w >> 8));
    store(rdram, c, cr::look_offsets[2 * k + 1], static_cast<int8_t>(w));
}

RECOMP_FUNC void event_afterimage(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const int32_t w = static_cast<int32_t>(word(rdram));
    if (w == 0) {
        fn::afterimage_reset(rdram, ctx, c);
        return;
    }
    fn::char_afterimage_start(rdram, ctx, ptr(c), U32(w) & 0xFFFF, U32(w >> 16));
}

RECOMP_FUNC void event_afterimage_param(uint8_t* rdram, recomp_context* ctx) {
    fn::afterimage_set_draw_word(rdram, ctx, current(rdram), word(rdram));
}

RECOMP_FUNC void event_set_operand0(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, behaviour_frame::move_operand, static_cast<uint8_t>(word(rdram)));
    fn::move_op_nothing_b(rdram, ctx);
}

RECOMP_FUNC void event_owned_meets_player(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const vaddr owned = U32(fn::char_first_owned(rdram, ctx, ptr(c)));
    if (owned == 0) return;
    const uint8_t dealt_with = load(rdram, character_of_slot(0), cr::stood_char);
    if (slot_of_character(owned) + 1 != dealt_with) return;
    store(rdram, c, chr::move_pos, 0u);
    store(rdram, c, chr::move_key, player_key);
}

RECOMP_FUNC void turn_to_player(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram), p = character_of_slot(0);
    const uint16_t y = yaw_from_delta(rdram, ctx, load(rdram, p, cr::pos[0]) - load(rdram, c, cr::pos[0]),
                                      load(rdram, c, cr::pos[2]) - load(rdram, p, cr::pos[2]));
    const int16_t d = static_cast<int16_t>(load(rdram, c, chr::yaw_base) + (load(rdram, c, cr::loop_turn_step) << 8) - y);
    const uint8_t a = static_cast<uint8_t>(std::abs(d >> 8));
    const auto t = [rdram](uint32_t i) { return read_u8(rdram, motion_data::turn_move_table + i); };
    uint32_t k = a < t(0) ? 1 : a > t(7) ? 5 : a > t(2) ? 2 : 0;
    if (k != 1) k += d >= 0 ? 3 : 4;
    store(rdram, c, chr::event_index, 0);
    store(rdram, c, chr::step_anim, t(k));
    store(rdram, c, cr::move_timer, wait_for_animation_end);
}

RECOMP_FUNC void event_turn_to_player(uint8_t* rdram, recomp_context* ctx) { fn::turn_to_player(rdram, ctx, 0u); }

namespace {
const GameFunction functions[] = {
    GAME_MOTION_FIELD_WRITERS(GAME_FIELD_WRITER_ROW)
    GAME_FUNC(event_set_vel_y_low, 0x1506BDE8, 0),
    GAME_FUNC(event_ground_jump, 0x1506BCC8, 0),
    GAME_FUNC(event_set_gravity_scaled, 0x1506BE54, 0),
    GAME_FUNC(event_char_flags_set, 0x1506DD00, 0),
    GAME_FUNC(event_look_offset_hold, 0x1506EF5C, 0),
    GAME_FUNC(event_afterimage, 0x1506EE60, 0),
    GAME_FUNC(event_afterimage_param, 0x1506EEAC, 0),
    GAME_FUNC(event_set_operand0, 0x1506DB30, 0),
    GAME_FUNC(event_owned_meets_player, 0x1506B2BC, 0),
    GAME_FUNC(turn_to_player, 0x1506B3B8, 0),
    GAME_FUNC(event_turn_to_player, 0x1506B4EC, 0),
};
} // namespace

extern const FunctionTable motion_setter_functions = functions;

} // namespace game
