/*
 * Runs two airborne characters, one update per call. The floater moves first, then turns the
 * change in its heading into a smoothed bank before it is stepped and placed. The carrier finds
 * its partner by class, moves, and then either takes its own position from the partner or imposes
 * one on it, depending on its state byte. Both finish their angles in the record before the facing
 * is rebuilt from it.
 */
#include "game/characters/character_services.h"
#include "game/characters/motion.h"
#include "game/gfx/leaf_maths.h"
// The floater, which bobs about its room placement's height and banks into
// its turns, and the carrier, which hangs a class-10 character swinging
// below itself (or rides above it) and always faces the player.
#include <algorithm>

#include "character_kit.h"

namespace game {

using namespace block1_chars;

namespace {

inline constexpr uint32_t carried_class = 10;
inline constexpr uint8_t ride_above_state = 2;
inline constexpr float hang_depth = 170.0f, ride_height = 160.0f;
inline constexpr RecordField<uint8_t> carrier_state{0x1E5};

// Halfword +2 of the record the path table names for the character's
// placement; its own height when the table is out of reach.
float float_height_of(uint8_t* rdram, vaddr c) {
    // Placement 3 reads the pointer 12 bytes into the table. The slot is checked before that
    // pointer is read and the record before its halfword, so either one out of range falls back to
    // the character's own height.
    const vaddr slot = read_u32(rdram, room_paths) + 4u * load(rdram, c, cr::placement);
    if (!in_ram(slot, 4)) return load(rdram, c, cr::pos[1]);
    const vaddr record = read_u32(rdram, slot);
    return in_ram(record + 2, 2) ? static_cast<float>(read_s16(rdram, record + 2)) : load(rdram, c, cr::pos[1]);
}

} // namespace

RECOMP_FUNC void char_float_behaviour(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Taken before the move, since the bank depends on how far the heading changes across it.
    const uint16_t heading_before = load(rdram, c, cr::heading);
    store(rdram, c, cr::turn_enable, 10);
    const float h = float_height_of(rdram, c);
    fn::char_clamp_motion(rdram, ctx, into(c), h, 1.0f, h, read_f32(rdram, float_gravity_below), 12.0f, -16.0f);
    fn::char_run_move(rdram, ctx, into(c));
    // The cut to 16 bits keeps a turn through zero small: from 0x0010 to 0xFFF0 is a difference of
    // 32, times 6 is 192, and so 0.75 after the division by 256.
    const int16_t turn = static_cast<int16_t>(static_cast<uint16_t>((heading_before - load(rdram, c, cr::heading)) * 6));
    const float bank = load(rdram, c, cr::lean_angle);
    // The distance still to go to the wanted bank, held to 6 either way. The spin rate eases
    // towards it and is then added to the bank, so the lean builds up and dies away gradually.
    const float t = std::clamp(static_cast<float>(turn) / 256.0f - bank, -6.0f, 6.0f);
    const float rate = load(rdram, c, spin_rate);
    const float new_rate = rate + (t - rate) * read_f32(rdram, float_bank_blend);
    store(rdram, c, spin_rate, new_rate);
    store(rdram, c, cr::lean_angle, bank + new_rate);
    set_facing_from_yaw(rdram, c);
    fn::char_step(rdram, ctx, into(c));
    place_unless_dead(rdram, ctx, c);
}

RECOMP_FUNC void char_carrier_behaviour(uint8_t* rdram, recomp_context* ctx) {
    const vaddr k = U32(ctx->r4);
    vaddr p;
    {
        StackFrame frame(rdram, ctx, 0x18);
        p = U32(fn::char_find_by_class(rdram, ctx, carried_class, into(frame.at(0x10))));
    }
    fn::char_run_move(rdram, ctx, into(k));
    if (load(rdram, k, carrier_state) == ride_above_state) {
        store(rdram, k, cr::pos[0], load(rdram, p, cr::pos[0]));
        store(rdram, k, cr::pos[2], load(rdram, p, cr::pos[2]));
        // The division is done in whole numbers: a timer of 52 gives 10, which puts the carrier
        // 170 above its partner.
        const float rise = static_cast<float>(load(rdram, k, cr::move_timer) / 5);
        store(rdram, k, cr::pos[1], load(rdram, p, cr::pos[1]) + rise + ride_height);
        store(rdram, k, cr::speed_y, 0.0f);
        store(rdram, k, cr::gravity, read_f32(rdram, carrier_ride_gravity));
        // Also the swing's clock, so a later change to hanging starts at phase 0, with no pitch.
        store(rdram, k, cr::ground_frames, 0);
    } else {
        const float phase = static_cast<float>(load(rdram, k, cr::ground_frames)) * read_f32(rdram, carrier_swing_rate);
        store(rdram, p, cr::pitch, fn::fast_sinf(rdram, ctx, phase) * 6.0f);
        fn::char_apply_gravity(rdram, ctx, into(k));
        // Read after gravity has moved the carrier, so the partner hangs from this update's
        // height.
        store(rdram, p, cr::pos[1], load(rdram, k, cr::pos[1]) - hang_depth);
        store(rdram, p, cr::link, read_u8(rdram, character_data::current_slot) + 100);
        // The sideways offset is tied to the pitch just stored: at the peak pitch of 6 it is -42
        // along the partner's yaw. It uses the yaw from before the turn added below.
        const Planar swing = planar_from_yaw(rdram, ctx, load(rdram, p, cr::yaw), load(rdram, p, cr::pitch) * -7.0f, 0.0f);
        store(rdram, p, cr::pos[0], load(rdram, k, cr::pos[0]) + swing.x);
        store(rdram, p, cr::pos[2], load(rdram, k, cr::pos[2]) + swing.z);
        const uint8_t steps = read_u8(rdram, frame_steps);
        // At 256 units a step, a full turn of 65536 takes 256 steps.
        store(rdram, p, cr::yaw, load(rdram, p, cr::yaw) + steps * 256);
        store(rdram, k, cr::ground_frames, load(rdram, k, cr::ground_frames) + steps);
        store(rdram, p, cr::water, 0);
        store(rdram, p, cr::speed, 0.0f);
        store(rdram, p, cr::push_vel[0], 0.0f);
        store(rdram, p, cr::push_vel[1], 0.0f);
    }
    const vaddr player = character_of_slot(0);
    // The z difference is taken the other way round from x, so the two must not be made to match.
    // This comes after both branches, so it aims from the carrier's final position.
    const uint16_t y = yaw_from_delta(rdram, ctx, load(rdram, player, cr::pos[0]) - load(rdram, k, cr::pos[0]),
                                      load(rdram, k, cr::pos[2]) - load(rdram, player, cr::pos[2]));
    store(rdram, k, cr::yaw, y);
    set_facing_from_yaw(rdram, k);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_float_behaviour, 0x150B12FC, 0),
    GAME_FUNC(char_carrier_behaviour, 0x150B17DC, 0),
};
} // namespace

extern const FunctionTable floater_carrier_functions = functions;

} // namespace game
