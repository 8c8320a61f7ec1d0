#include "game/characters/character_kinds.h"
#include "game/characters/motion.h"
// Hovering characters: the driven update's frame with a vertical spring
// towards a target height in its middle, and a lean with the climb.
#include "character_kit.h"

namespace game {

using namespace block1_chars;

namespace {

inline constexpr float hover_offset = 210.0f;
inline constexpr int16_t waypoint_height_param = 10000;
inline constexpr uint32_t no_height_hold = 0x40;  // +0x100
inline constexpr uint16_t no_lean = 0x08;         // +0x22C
inline constexpr uint8_t lean_off_move = 3, follow_player_move = 1, flight_move = 14;

bool absolute_height_type(uint8_t type) { return type == 80 || type == 5 || (type >= 173 && type <= 175); }
bool turning_type(uint8_t type) { return type == 5 || type == 68 || (type >= 173 && type <= 175); }

// Height of the character's room placement; its own height when the
// placement table is out of reach.
float placement_height_of(uint8_t* rdram, vaddr c) {
    const vaddr at = read_u32(rdram, room_placements) + room_placement::size * load(rdram, c, cr::placement) + block1_chars_data::placement_height;
    return in_ram(at, 2) ? static_cast<float>(read_s16(rdram, at)) : load(rdram, c, cr::pos[1]) - hover_offset;
}

// Height of the current waypoint of the character's path; its own height
// when the path is out of reach.
float waypoint_height_of(uint8_t* rdram, vaddr c) {
    const vaddr slot = read_u32(rdram, room_paths) + 4u * load(rdram, c, cr::placement);
    if (!in_ram(slot, 4)) return load(rdram, c, cr::pos[1]);
    const vaddr at = read_u32(rdram, slot) + 8u * load(rdram, c, cr::path_index) + waypoint_height;
    return in_ram(at, 2) ? static_cast<float>(read_s16(rdram, at)) : load(rdram, c, cr::pos[1]);
}

// Move kind 14: the vertical speed that brings the character to the target
// character's height plus the move's parameter as it arrives. With no
// distance or no forward speed the travel time is no usable number, and the
// previous vertical speed is kept.
void flight_to_character(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    store(rdram, c, cr::gravity, 0.0f);
    const vaddr t = record_of_slot_number(load(rdram, c, cr::target_slot) + 1u);
    if (t == 0) return;
    fn::char_distance_xz(rdram, ctx, ptr(t), ptr(c));
    const float d = ctx->f0.fl;
    const float speed = load(rdram, c, cr::speed);
    if (d == 0.0f || speed == 0.0f) return;
    const float time = d / speed;
    const float rise = load(rdram, t, cr::pos[1]) + static_cast<float>(load(rdram, c, cr::fixed_floor)) - load(rdram, c, cr::pos[1]);
    store(rdram, c, cr::speed_y, rise / time);
}

} // namespace

RECOMP_FUNC void hover_char_behaviour(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint16_t yaw_before = load(rdram, c, cr::heading);
    const uint8_t type = load(rdram, c, cr::type);
    store(rdram, c, cr::turn_enable, 10);
    if (load(rdram, c, cr::action_hold) != 0) {
        fn::char_hold_step(rdram, ctx, into(c));
    } else {
        float target = placement_height_of(rdram, c) + hover_offset;
        const uint8_t move = load(rdram, c, cr::move_mode);
        if ((load(rdram, c, cr::move_flags) & no_lean) == 0)
            store(rdram, c, cr::pitch, move == lean_off_move ? 0.0f : load(rdram, c, cr::speed_y) * -0.5f);
        if (move == flight_move) {
            flight_to_character(rdram, ctx, c);
        } else {
            if (move == follow_player_move) target = load(rdram, character_of_slot(0), cr::pos[1]) + hover_offset;
            const int16_t h = load(rdram, c, cr::fixed_floor);
            if (h == waypoint_height_param) target = waypoint_height_of(rdram, c);
            else if (h != 0 && absolute_height_type(type)) target = static_cast<float>(h * 8);
            else if (h != 0) target = static_cast<float>(h * 8) + load(rdram, c, cr::floor_y);
            if ((load(rdram, c, cr::landing_flags) & no_height_hold) == 0) {
                float g = 5.0f, v = 35.0f;
                if (type == 68) target = waypoint_height_of(rdram, c), g = 3.0f, v = 12.0f;
                fn::char_clamp_motion(rdram, ctx, into(c), target, g, target, -g, v, -v);
            }
        }
        fn::char_run_move(rdram, ctx, into(c));
    }
    set_facing_from_yaw(rdram, c);
    fn::char_step(rdram, ctx, into(c));
    if (turning_type(type)) fn::char_turn_step(rdram, ctx, into(c), uint32_t{yaw_before});
    place_unless_dead(rdram, ctx, c);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(hover_char_behaviour, 0x150B1484, 856),
};
} // namespace

extern const FunctionTable hover_behaviour_functions = functions;

} // namespace game
