/*
 * Works out character sizes and points from records kept in emulated memory. The type's unscaled
 * dimensions are multiplied by the character's two scales, and each setter that changes a radius
 * or height then refreshes the radius-to-height ratios derived from it. Other functions read the
 * finished bounds, joints and player state to give callers a head point, a joint point, or a
 * height with two radii. The rest advance expressions and blinking by the frame's ticks, align two
 * animations, look up a type's row and forward script commands. Arguments arrive in the context's
 * registers, and results leave through r2, the record or addresses given by the caller.
 */
#include <cmath>

#include "game/camera/camera_record.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/frame.h"
#include "game/kernel/scheduler.h"
#include "game/modes/game_modes.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/behaviours/common/joints.h"
#include "game/characters/expressions.h"
#include "game/gfx/leaf_maths.h"
#include "game/scripting/script_commands.h"

namespace game {

using namespace character_data;
using namespace character_services_data;
namespace cr = character_record;
namespace ti = char_type_info;
namespace ps = player_state;

namespace {

// a / b as floats, or 0 when either size is 0.
void set_ratios(uint8_t* rdram, vaddr ch, RecordField<int16_t> radius, RecordField<int16_t> height,
                RecordField<float> ratio, RecordField<float> inverse) {
    // Radius 30 and height 120 give a ratio of 0.25 and an inverse of 4. Both results drop to 0
    // together, so neither division can meet a zero size.
    const float r = load(rdram, ch, radius), h = load(rdram, ch, height);
    const bool sized = r != 0.0f && h != 0.0f;
    store(rdram, ch, ratio, sized ? r / h : 0.0f);
    store(rdram, ch, inverse, sized ? h / r : 0.0f);
}

// Truncation is toward zero: 45 scaled by 1.5 is 67.5 and becomes 67, while -45 becomes -67. The
// product has to fit 16 bits to survive the cast.
int16_t scaled(int16_t size, float scale) { return static_cast<int16_t>(TRUNC_W_S(static_cast<float>(size) * scale)); }

// Types whose size in func_1507C3E0 follows the live player state instead of one fixed pair of
// numbers. This list is tested before the single-type cases there, so a type added here no longer
// reaches them.
constexpr uint8_t player_shaped_types[] = {0,   1,   2,   3,   4,   59,  117, 128, 130, 136, 144,
                                           150, 152, 156, 157, 159, 160, 176, 177, 178, 180};

bool player_shaped(uint8_t type) {
    for (uint8_t t : player_shaped_types) {
        if (t == type) return true;
    }
    return false;
}

} // namespace

RECOMP_FUNC void char_bounds_ratios_update(uint8_t* rdram, recomp_context* ctx) {
    set_ratios(rdram, U32(ctx->r4), cr::bounds_radius, cr::bounds_height, cr::bounds_ratio, cr::bounds_ratio_inv);
}

RECOMP_FUNC void char_bounds_b_ratios_update(uint8_t* rdram, recomp_context* ctx) {
    set_ratios(rdram, U32(ctx->r4), cr::bounds_b_radius, cr::bounds_b_height, cr::bounds_b_ratio, cr::bounds_b_ratio_inv);
}

// Sizes are computed from the type's own numbers and not from the record's current ones, so
// repeated calls do not compound: scale 2 followed by scale 1 gives the unscaled size again. The
// horizontal scale drives the radii, the vertical one the heights and centres.
RECOMP_FUNC void char_set_scale(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const float sx = bits_float(ctx->r5), sy = bits_float(ctx->r6);
    store(rdram, ch, cr::scale_x, sx);
    store(rdram, ch, cr::scale_y, sy);
    // Without a type, or before its info is loaded, the bounds stay as they are.
    const vaddr info = char_type_info_of(rdram, load(rdram, ch, cr::type));
    if (info == 0) return;
    StackFrame frame(rdram, ctx, 24);
    store(rdram, ch, cr::bounds_b_radius, scaled(load(rdram, info, ti::bounds_b_radius), sx));
    store(rdram, ch, cr::bounds_b_height, scaled(load(rdram, info, ti::bounds_b_height), sy));
    store(rdram, ch, cr::bounds_b_centre, scaled(load(rdram, info, ti::bounds_b_centre), sy));
    store(rdram, ch, cr::bounds_radius, scaled(load(rdram, info, ti::bounds_radius), sx));
    store(rdram, ch, cr::bounds_height, scaled(load(rdram, info, ti::bounds_height), sy));
    store(rdram, ch, cr::bounds_centre, scaled(load(rdram, info, ti::bounds_centre), sy));
    // Both refreshes read the sizes back from the record, so they have to follow the six stores.
    // Unequal scales change the ratio: 30 by 60 at scales 2 and 1 becomes 60 by 60, moving it from
    // 0.5 to 1.
    fn::char_bounds_ratios_update(rdram, ctx, into(ch));
    fn::char_bounds_b_ratios_update(rdram, ctx, into(ch));
}

// The argument is an unscaled height passed as float bits; 100 at a vertical scale of 1.5 stores
// 150. The centre and the second set of bounds keep their values, and a later char_set_scale
// replaces this height with the type's.
RECOMP_FUNC void char_set_height_scaled(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    store(rdram, ch, cr::bounds_height, TRUNC_W_S(load(rdram, ch, cr::scale_y) * bits_float(ctx->r5)));
    fn::char_bounds_ratios_update(rdram, ctx, into(ch));
}

// Counterpart for the radius, using the horizontal scale. The scale has to be in the record
// already, since it is applied once here and the unscaled argument is not kept.
RECOMP_FUNC void char_set_radius_scaled(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    store(rdram, ch, cr::bounds_radius, TRUNC_W_S(load(rdram, ch, cr::scale_x) * bits_float(ctx->r5)));
    fn::char_bounds_ratios_update(rdram, ctx, into(ch));
}

// Takes the head joint's position and moves it along that joint's up axis by the type's scaled
// head offset. Without type info or joints, or while the fixed-point flag is set, the record's
// position stands in and r2 returns 0 instead of 1.
RECOMP_FUNC void char_head_point_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const vaddr info = char_type_info_of(rdram, load(rdram, ch, cr::type));
    const vaddr joints = load(rdram, ch, cr::joints);
    float point[3];
    bool from_joint = info != 0 && joints != 0 && read_u8(rdram, joints_fixed_point) == 0;
    if (from_joint) {
        const float d = static_cast<float>(load(rdram, info, ti::head_offset)) * load(rdram, ch, cr::scale_y);
        // Joint matrices are 64 bytes each, so head joint 3 starts 192 bytes into the array.
        const vaddr m = joints + 64 * load(rdram, info, ti::head_joint);
        float offset[3] = {0.0f, 0.0f, 0.0f};
        if (d != 0.0f) {
            float up[3];
            // The axis is the matrix row at 0x10, and the translation is the row at 0x30. Dividing
            // by the row's length takes out any scale in the matrix: a row of (0, 2, 0) with d =
            // 10 gives an offset of (0, 10, 0). A zero-length row leaves the offset at zero and
            // avoids the division.
            for (uint32_t i = 0; i < 3; i++) up[i] = read_f32(rdram, m + 0x10 + 4 * i);
            const float length = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
            if (length != 0.0f) {
                for (uint32_t i = 0; i < 3; i++) offset[i] = up[i] * (d / length);
            }
        }
        for (uint32_t i = 0; i < 3; i++) point[i] = read_f32(rdram, m + 0x30 + 4 * i) + offset[i];
    } else {
        for (uint32_t i = 0; i < 3; i++) point[i] = load(rdram, ch, cr::pos[i]);
    }
    // The stored point is in whole units, cut toward zero, so both 12.9 and 12.0 are stored as 12.
    for (uint32_t i = 0; i < 3; i++) store(rdram, ch, cr::head_point[i], TRUNC_W_S(point[i]));
    ctx->r2 = from_joint ? 1 : 0;
}

// Reports a height and two radii. The class word decides first, then the sub-kind, and the
// character's type is consulted when neither settles it. Cases settled early leave done set and so
// bypass the type table, the rider's extra size and the final scaling.
RECOMP_FUNC void func_1507C3E0(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr outs[3] = {U32(ctx->r5), U32(ctx->r6), U32(ctx->r7)};
    const uint32_t kind = load(rdram, c, cr::class_word);
    const uint8_t type = load(rdram, c, cr::type);
    const float radius = load(rdram, c, cr::bounds_radius), height = load(rdram, c, cr::bounds_height);
    const vaddr camera = load(rdram, c, cr::camera);
    float h = 180.0f, r1 = 60.0f;
    bool scaling = true, done = true;
    if (kind == 0) {
    } else if (kind == 45) {
        // The camera's eye-probe stand-in; without a camera, the defaults.
        if (camera != 0) {
            h = load(rdram, camera, camera_record::probe_height);
            r1 = load(rdram, camera, camera_record::probe_radius);
        }
    } else if (kind == 4) {
        h = 6 * height, r1 = 3 * radius;
    } else if (kind == 44) {
        h = 160, r1 = 80;
    } else if (load(rdram, c, cr::sub_kind) == 5) {
        h = 2 * height, r1 = radius;
    } else {
        done = false;
    }
    // Gives the early cases equal radii; the type branch assigns r2 again once r1 is known.
    float r2 = r1;
    if (!done) {
        if (player_shaped(type)) {
            const vaddr state = load(rdram, c, cr::player_state);
            // The order is a priority: sneaking wins over sliding, sliding over water, and water
            // over the upright size. A character without player state can still get the water
            // size.
            if (state != 0 && load(rdram, state, ps::sneaking) != 0) {
                r1 = 60, h = 80;
            } else if (state != 0 && load(rdram, state, ps::slide_state) != 0) {
                r1 = 70, h = 300;
            } else if (load(rdram, c, cr::water) != 0) {
                r1 = 90, h = 180;
            } else {
                r1 = 60, h = 180;
                if (state != 0) {
                    // Aiming doubles the upright radius from 60 to 120. The extra height belongs
                    // to this upright case and does not reach the sneaking, sliding or water
                    // sizes.
                    const bool aiming = (camera != 0 && load(rdram, camera, camera_record::aim_look_state) != 0) ||
                                        load(rdram, state, ps::aim_requested) != 0 || load(rdram, state, ps::strafed) != 0;
                    if (aiming) r1 = 120;
                    h = 180.0f + static_cast<float>(load(rdram, state, ps::extra_height));
                }
            }
            // Runs after the posture choice and replaces whichever size it made. Just the low four
            // bits of the movement mode are compared, so the upper bits may hold anything.
            if (state != 0 && (load(rdram, state, ps::movement_mode) & 0x0F) == 1 && load(rdram, state, ps::deep_water) == 0 &&
                load(rdram, c, cr::speed) < 40.0f) {
                r1 = 110, h = 500;
            }
        } else if (type == 37 || type == 46) {
            h = 70, r1 = 90;
        } else if (type == 54) {
            h = read_f32(rdram, type54_height), r1 = 90;
        } else if (type == 83) {
            const bool multiplayer = read_u8(rdram, mode_data::multiplayer_active) != 0;
            h = multiplayer ? 300 : 250, r1 = multiplayer ? 150 : 90;
        } else if (type == 154) {
            h = 60, r1 = 45, scaling = false;
        } else if (type == 137 || type == 186) {
            h = 60, r1 = 30, scaling = false;
        } else if (type == 172) {
            h = 90, r1 = 30, scaling = false;
        } else {
            // The record's bounds already carry the scale given to char_set_scale, so scaling is
            // turned off to avoid applying it twice. Height 90 and radius 40 come out as 180 and
            // 40.
            h = 2 * height, r1 = radius, scaling = false;
        }
        r2 = r1;
        // A rider of a type-19 character is wider in its second radius.
        const uint8_t link = load(rdram, c, cr::link);
        // Links are stored as slot + 100, so 103 refers to slot 3. The range test has to come
        // before the record lookup.
        if (link > 100 && link - 100u < slot_count && load(rdram, character_of_slot(link - 100u), cr::type) == 19) {
            r2 += 120.0f * load(rdram, c, cr::scale_x);
            h += 100.0f * load(rdram, c, cr::scale_y);
        }
        if (scaling) {
            h *= load(rdram, c, cr::scale_y);
            r1 *= load(rdram, c, cr::scale_x);
            r2 *= load(rdram, c, cr::scale_x);
        }
    }
    const float values[3] = {h, r1, r2};
    // The outputs are height, first radius, second radius, in register order. A zero address means
    // the caller doesn't want that value.
    for (uint32_t i = 0; i < 3; i++) {
        if (outs[i] != 0) write_u16(rdram, outs[i], static_cast<uint16_t>(TRUNC_W_S(values[i])));
    }
}

// Transforms a point 30 scaled units along the second axis of a chosen joint into world space. All
// three output addresses are written without a zero test, unlike in func_1507C3E0.
RECOMP_FUNC void char_joint_position(uint8_t* rdram, recomp_context* ctx) {
    // Two float triples inside the stack frame: 0x18 plus 12 bytes is 0x24, so they sit side by
    // side, and the second ends at 0x30, within the 0x38 bytes reserved.
    const RecordField<float> local{0x18}, world{0x24};
    const vaddr c = U32(ctx->r4);
    const vaddr outs[3] = {U32(ctx->r5), U32(ctx->r6), U32(ctx->r7)};
    const vaddr joints = load(rdram, c, cr::joints);
    if (joints == 0) {
        for (uint32_t i = 0; i < 3; i++) write_f32(rdram, outs[i], load(rdram, c, cr::pos[i]));
        return;
    }
    const uint32_t kind = load(rdram, c, cr::class_word);
    const uint32_t joint = kind == 1 ? 12 : kind == 30 ? 3 : 0;
    StackFrame frame(rdram, ctx, 0x38);
    frame.set(rdram, local[0], 0.0f);
    frame.set(rdram, local[1], 30.0f * load(rdram, c, cr::scale_y));
    frame.set(rdram, local[2], 0.0f);
    fn::joint_point_to_world(rdram, ctx, ptr(frame.at(local)), into(frame.at(world)), ptr(joints + 64 * joint));
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, outs[i], frame.get(rdram, world[i]));
}

// Copies the second character's animation frame into the first, limited to the first one's last
// frame. With 20 frames, a source frame of 25 gives 19 and a source frame of 7 gives 7. Nothing
// changes if either has no animation state.
RECOMP_FUNC void char_sync_animation(uint8_t* rdram, recomp_context* ctx) {
    constexpr uint32_t frame_at = 0x08, frame_count_at = 0x18;  // AnimState floats
    const vaddr a = load(rdram, U32(ctx->r4), cr::anim_state);
    const vaddr b = load(rdram, U32(ctx->r5), cr::anim_state);
    if (a == 0 || b == 0) return;
    const float last = read_f32(rdram, a + frame_count_at) - 1.0f;
    const float frame = read_f32(rdram, b + frame_at);
    write_f32(rdram, a + frame_at, last <= frame ? last : frame);
}

RECOMP_FUNC void char_expression_tick(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (load(rdram, c, cr::sub_kind) == 2) return;
    const uint32_t time = load(rdram, c, cr::expression_time);
    if (time == 0xFFFE) return;  // held, blinking included
    // Zero means expired and 0xFFFF stays put without counting, so neither is reduced. For other
    // times the comparison stops the unsigned subtraction from wrapping: time 10 less 3 ticks is
    // 7, while 12 ticks give 0.
    if (time != 0 && time != 0xFFFF) {
        const uint32_t ticks = static_cast<uint32_t>(read_s32(rdram, frame_ticks));
        store(rdram, c, cr::expression_time, ticks < time ? time - ticks : 0);
    }
    StackFrame frame(rdram, ctx, 24);
    if (fn::char_expression_is_idle(rdram, ctx, ptr(c)) != 0) fn::char_blink_update(rdram, ctx, into(c));
    // The time is loaded again because the countdown above may just have reached 0, which lets the
    // expression reset in the same tick.
    if (load(rdram, c, cr::expression_time) == 0 && load(rdram, c, cr::base_expression) != load(rdram, c, cr::expression)) {
        fn::char_reset_expression(rdram, ctx, into(c));
    }
}

RECOMP_FUNC void char_blink_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (load(rdram, c, cr::type) == 43 || read_u8(rdram, cutscene_flag) == 1) return;
    const vaddr state = load(rdram, c, cr::player_state);
    if (load(rdram, c, cr::player) != cr::not_a_player && state != 0 && load(rdram, state, ps::death_phase) != 0) {
        store(rdram, c, cr::eyelid_a, 1);  // eyes shut while dying
        store(rdram, c, cr::eyelid_b, 1);
        return;
    }
    // Out-of-range lid values are reset before the timer test, so this happens on waiting ticks
    // too. It also brings 3, the result of toggling a 2, back to 0.
    for (auto lid : {cr::eyelid_a, cr::eyelid_b}) {
        if (load(rdram, c, lid) >= 3) store(rdram, c, lid, 0);
    }
    const int32_t ticks = read_s32(rdram, frame_ticks);
    const int32_t timer = load(rdram, c, cr::blink_timer);
    // An equal timer still waits. Starting at 4 with 2 ticks a call, it goes to 2, then 0, and the
    // third call toggles the lids.
    if (timer >= ticks) {
        store(rdram, c, cr::blink_timer, timer - ticks);
        return;
    }
    store(rdram, c, cr::blink_timer, 0);
    // The timer is already 0 here, so while this eye value holds, each call gets this far again
    // and blinking resumes as soon as the value changes.
    if (load(rdram, c, cr::eye_a) == 1) return;
    store(rdram, c, cr::eyelid_a, load(rdram, c, cr::eyelid_a) ^ 1);
    store(rdram, c, cr::eyelid_b, load(rdram, c, cr::eyelid_b) ^ 1);
    if (load(rdram, c, cr::eyelid_a) == 0) {
        StackFrame frame(rdram, ctx, 24);
        // Open eyes wait 10 to 149 ticks. The remainder is taken on an unsigned value, so it
        // cannot be negative.
        store(rdram, c, cr::blink_timer, 10 + U32(fn::rand_u32(rdram, ctx)) % 140);
    } else {
        store(rdram, c, cr::blink_timer, 1);  // a one-tick blink
    }
}

// Returns the first matching row, or all ones when the type has none. Rows are 4 bytes, with the
// type in the leading halfword.
RECOMP_FUNC void char_reaction_index(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t type = load(rdram, U32(ctx->r4), cr::type);
    ctx->r2 = reg_of(0xFFFFFFFF);
    for (uint32_t row = 0; row < reaction_rows; row++) {
        if (read_u16(rdram, reaction_table + 4 * row) == type) {
            ctx->r2 = row;
            return;
        }
    }
}

RECOMP_FUNC void char_script_command(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    // The last argument comes from the caller's stack, so it is fetched before this function opens
    // its own frame.
    const uint32_t args[4] = {U32(ctx->r5), U32(ctx->r6), U32(ctx->r7), arg_word(rdram, ctx, 4)};
    StackFrame frame(rdram, ctx, 32);
    // The command word combines 0x2000 with the character's placement: placement 5 gives 0x2005.
    // The slot is used as given, so the caller has to pass a valid one.
    const uint32_t command = 0x2000 | load(rdram, character_of_slot(slot), cr::placement);
    fn::script_command_call_b(rdram, ctx, 3u, command, args[0], args[1], args[2], args[3]);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_head_point_update, 0x15060BE0, 0),
    GAME_FUNC(char_bounds_ratios_update, 0x15062AC4, 0),
    GAME_FUNC(char_set_radius_scaled, 0x15062B1C, 0),
    GAME_FUNC(char_set_height_scaled, 0x15062B50, 0),
    GAME_FUNC(char_bounds_b_ratios_update, 0x15062B84, 0),
    GAME_FUNC(char_set_scale, 0x15062BDC, 0),
    GAME_FUNC(char_sync_animation, 0x1507C324, 0),
    GAME_FUNC(func_1507C3E0, 0x1507C3E0, 0),
    GAME_FUNC(char_script_command, 0x1507D158, 0),
    GAME_FUNC(char_joint_position, 0x1507E1D0, 0),
    GAME_FUNC(char_blink_update, 0x1507E2B0, 0),
    GAME_FUNC(char_expression_tick, 0x1507E73C, 0),
    GAME_FUNC(char_reaction_index, 0x1508108C, 0),
};
} // namespace

extern const FunctionTable character_size_functions = functions;

} // namespace game
