// Extras on top of a character's animation: joint channel offsets for the
// pose (a player's aim pitch and lean, per-type turns, the two motion
// joints' state machines) and per-type corrections of the finished joint
// matrices.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/chardraw/looks.h"
#include "game/chardraw/pose.h"
#include "game/chardraw/type_assets.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/behaviours/block3/room_scenery.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/block1/script_callbacks.h"
#include "game/behaviours/block2/type_callbacks.h"

namespace game {

using namespace look_data;
namespace cr = character_record;
namespace ps = player_state;

namespace {

// These are addresses in console memory, not values. The floats are read at each use, so what game
// data holds there at that moment applies.
inline constexpr vaddr player_pitch_factor = 0x80097D14;  // floats, game data
inline constexpr vaddr split_factor = 0x80097D18;
inline constexpr vaddr turn_factor = 0x80097D1C;
inline constexpr vaddr motion_a_default = 0x80097D40;
inline constexpr vaddr motion_a_scale_factor = 0x80097D44;
inline constexpr vaddr motion_a_level_factor = 0x80097D48;
inline constexpr vaddr motion_a_offset_factors = 0x80097D4C;  // two floats
inline constexpr vaddr motion_b_default = 0x80097D54;
inline constexpr vaddr motion_b_scale_factor = 0x80097D58;
inline constexpr vaddr motion_b_level_factor = 0x80097D5C;
inline constexpr vaddr lowering_factor = 0x80097D60;
inline constexpr uint16_t suppress_pitch = 0x80;  // look_mode
// A joint number of 255 makes char_joint_motion_offsets skip that motion machine, so its level,
// rate and timer stand still too.
inline constexpr uint8_t no_joint = 255;

// Appends (key, value) pairs to a list in console memory.
struct OffsetList {
    uint8_t* rdram;
    // Address of the next free entry. A producer takes it in r4 and returns the moved one in r2,
    // so the next producer appends right behind it. The list has no end mark until func_15033FE0
    // writes one.
    vaddr end;
    // An entry is 4 bytes, key at +0 and value at +2. The motion machines build the key as joint *
    // 6 + channel, so key 10 is channel 4 of joint 1.
    void add(uint32_t key, int32_t value) {
        write_u16(rdram, end, static_cast<uint16_t>(key));
        write_u16(rdram, end + 2, static_cast<uint16_t>(value));
        end += 4;
    }
};

// Rounds towards zero, then keeps the low 16 bits: -2.9 gives -2, while 40000.0 wraps to -25536.
int16_t cut16(float v) { return static_cast<int16_t>(trunc_w_s(v)); }

void lean_entry(uint8_t* rdram, OffsetList& list, vaddr c) {
    if (const int8_t lean = load(rdram, c, cr::lean); lean != 0) list.add(6, lean * 200);
}

vaddr list_character(recomp_context* ctx) { return character_of_slot((U32(ctx->r5) & 0xFF) % character_data::slot_count); }

uint32_t random(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }

// The lean producers: the lean entry alone.
void lean_producer(uint8_t* rdram, recomp_context* ctx) {
    OffsetList list{rdram, U32(ctx->r4)};
    lean_entry(rdram, list, list_character(ctx));
    ctx->r2 = reg_of(list.end);
}

} // namespace

RECOMP_FUNC void player_pose_offsets(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = list_character(ctx);
    OffsetList list{rdram, U32(ctx->r4)};
    const vaddr p = load(rdram, c, cr::player_state);
    if (p != 0 && (load(rdram, c, cr::idle_flags) & suppress_pitch) == 0) {
        const int16_t pitch = cut16(load(rdram, c, cr::aim_pitch) * read_f32(rdram, player_pitch_factor));
        const uint16_t anim = load(rdram, c, cr::anim_id);
        // These three animations give key 10 the full pitch and key 4 its negative. Other
        // animations get a single entry.
        if (anim == 66 || anim == 20 || anim == 118) {
            list.add(10, pitch);
            list.add(4, -pitch);
        } else {
            // With action_kind 10 the pitch uses key 6, as lean_entry does, so the list can then
            // hold two entries for that key.
            list.add(load(rdram, p, ps::action_kind) == 10 ? 6 : 10, pitch);
        }
    }
    lean_entry(rdram, list, c);
    // The turn is read from the character in current_slot, not from the slot in r5, so
    // current_slot must be set before this runs.
    const vaddr current = character_of_slot(read_u8(rdram, character_data::current_slot) % character_data::slot_count);
    if (const vaddr cp = load(rdram, current, cr::player_state)) {
        if (const int16_t turn = load(rdram, cp, ps::aim_turn); turn != 0) list.add(8, -turn);
    }
    ctx->r2 = reg_of(list.end);
}

RECOMP_FUNC void char_pose_offset_lean(uint8_t* rdram, recomp_context* ctx) { lean_producer(rdram, ctx); }

// The same code as char_pose_offset_lean at its own address, so a replaced
// first producer does not change this one.
RECOMP_FUNC void char_pose_offset_lean_2(uint8_t* rdram, recomp_context* ctx) { lean_producer(rdram, ctx); }

RECOMP_FUNC void char_pose_offset_split(uint8_t* rdram, recomp_context* ctx) {
    OffsetList list{rdram, U32(ctx->r4)};
    const int32_t held = static_cast<int32_t>(load(rdram, list_character(ctx), cr::held));
    const int16_t v = cut16(static_cast<float>(held) * read_f32(rdram, split_factor));
    // The second entry takes what the shift leaves, so no unit of v is lost to rounding: 1000
    // gives 62 and 938, -1000 gives -63 and -937.
    list.add(0, v >> 4);
    list.add(24, v - (v >> 4));
    ctx->r2 = reg_of(list.end);
}

RECOMP_FUNC void char_pose_offset_turn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = list_character(ctx);
    OffsetList list{rdram, U32(ctx->r4)};
    const float f = read_f32(rdram, turn_factor);
    // char_pose_offset_split reads held as one number; here the same field is two signed 16-bit
    // halves, each with its own entry.
    list.add(18, cut16(static_cast<float>(read_s16(rdram, c + cr::held + 2)) * f));
    list.add(14, cut16(static_cast<float>(-read_s16(rdram, c + cr::held)) * f));
    ctx->r2 = reg_of(list.end);
}

namespace {

// Mode 3 counts its timer down by ticks and falls back to mode 0.
void run_timer(uint8_t* rdram, vaddr c, RecordField<uint8_t> mode, RecordField<uint8_t> timer) {
    if (load(rdram, c, mode) != 3) return;
    const uint32_t ticks = read_u32(rdram, character_frame::frame_ticks);
    // Comparing before subtracting keeps the unsigned timer from wrapping. With 2 ticks a call, a
    // timer of 5 goes 3, 1, then 0 with mode 0. A timer equal to the ticks reaches 0 but stays in
    // mode 3 until a later call.
    if (load(rdram, c, timer) < ticks) {
        store(rdram, c, timer, 0);
        store(rdram, c, mode, 0);
    } else {
        store(rdram, c, timer, load(rdram, c, timer) - ticks);
    }
}

// Writes entries from the level as it stands on entry, then works out rate and level for the next
// call, so a change of mode shows in the pose one call later.
void machine_a(uint8_t* rdram, recomp_context* ctx, OffsetList& list, vaddr c, uint32_t joint) {
    const uint8_t type = load(rdram, c, cr::type);
    const uint32_t c1 = type == 124 ? 4 : 0, c2 = type == 124 ? 0 : 2;
    // With a range of 0 no new offset is drawn below, where the remainder would otherwise divide
    // by zero.
    const int32_t range = type == 105 || type == 124 || type == 135 ? 0 : 10;
    const uint8_t level = load(rdram, c, cr::motion_a_level), scale = load(rdram, c, cr::motion_a_scale);
    const float s = scale == 0 ? read_f32(rdram, motion_a_default) : scale * read_f32(rdram, motion_a_scale_factor);
    const int16_t v = cut16(level * s * read_f32(rdram, motion_a_level_factor));
    // The offset grows with the level, in whole numbers cut towards zero: offset 7 at level 128
    // gives 896 / 255 = 3.
    const int32_t offset = load(rdram, c, cr::motion_a_offset) * level / 255;
    const int16_t w = cut16(static_cast<float>(offset) * read_f32(rdram, motion_a_offset_factors) *
                            read_f32(rdram, motion_a_offset_factors + 4));
    // Type 112 gets no entries here. Its joints are moved after the pose by char_joints_lower,
    // which reads v back from motion_a_value.
    if (type != 112) {
        list.add(joint * 6 + c1, v);
        list.add(joint * 6 + c2, w);
    }
    // One cell shared by all characters and overwritten at each run, so char_joints_lower must run
    // for a character before this machine runs for another.
    write_u16(rdram, motion_a_value, static_cast<uint16_t>(v));
    const int32_t fast = type == 66 ? 120 : 60, slow = type == 66 ? 80 : 40;
    int32_t rate = load(rdram, c, cr::motion_a_rate);
    switch (load(rdram, c, cr::mouth_open)) {
    case 0: rate = -fast; break;
    case 2:
        rate = fast;
        store(rdram, c, cr::motion_a_offset, 0);
        break;
    case 1:
    case 3:
        // Modes 1 and 3 swing between the ends. A new speed is drawn at either end or when the
        // rate is 0: 40 to 59, or 80 to 119 for type 66, negative from 255. The tests rely on the
        // clamp below storing exactly 0 and 255.
        if (rate == 0 || level == 0 || level == 255) {
            rate = slow + static_cast<int32_t>(random(rdram, ctx) % U32(fast - slow));
            if (level == 255) rate = -rate;
            if (level == 0 && range != 0) {
                // A range of 10 gives -10 to 9. The draw happens at level 0, where the offset adds
                // nothing to the pose, so the change causes no jump.
                store(rdram, c, cr::motion_a_offset, static_cast<int32_t>(random(rdram, ctx) % U32(2 * range)) - range);
            }
        }
        break;
    default: break;
    }
    store(rdram, c, cr::motion_a_rate, rate);
    store(rdram, c, cr::motion_a_level, std::clamp(level + rate, 0, 255));
    run_timer(rdram, c, cr::mouth_open, cr::motion_a_timer);
}

void machine_b(uint8_t* rdram, recomp_context* ctx, OffsetList& list, vaddr c, uint32_t joint) {
    const uint32_t c1 = load(rdram, c, cr::type) == 124 ? 4 : 0;
    const int8_t scale = load(rdram, c, cr::motion_b_scale);
    const float s = scale == 0 ? read_f32(rdram, motion_b_default) : scale * read_f32(rdram, motion_b_scale_factor);
    // The sign of the scale sets the direction: the level works between 0 and 255, or between 0
    // and -255 for a negative scale. With a stored scale of 0 the default's sign decides.
    const int32_t d = s < 0.0f ? -1 : 1;
    const int32_t level = load(rdram, c, cr::motion_b_level);
    // The level already carries the direction, so the scale enters by its size alone; its sign
    // would cancel the level's.
    list.add(joint * 6 + c1, -cut16(static_cast<float>(level) * std::fabs(s) * read_f32(rdram, motion_b_level_factor)));
    int32_t rate = load(rdram, c, cr::motion_b_rate);
    switch (load(rdram, c, cr::motion_b_mode)) {
    case 0: rate = -60 * d; break;
    case 2: rate = 60 * d; break;
    case 1:
    case 3: {
        // Seen in the direction d: restart at the low end or without a
        // rate, turn back at the high end or below the low one.
        const int32_t l = level * d, r = rate * d;
        // At the high end both conditions hold: a fresh speed is drawn, then turned round. With d
        // = 1, level 255 and a draw of 47, the rate becomes -47 and the next level 208.
        const bool restart = r == 0 || (l == 0 && r < 0) || l == 255;
        const bool reverse = (l < 0 && r < 0) || l == 255;
        if (restart) rate = (40 + static_cast<int32_t>(random(rdram, ctx) % 20)) * d;
        if (reverse) rate = -rate;
        break;
    }
    default: break;
    }
    int32_t next = level + rate;
    if (d > 0) {
        // The low end stops only a level moving down. One left on the other side by a change of
        // the scale's sign can climb back in steps: -100 at rate 60 goes to -40, then 20.
        if (next < 0 && rate < 0) next = 0;
        if (next > 255) next = 255;
    } else {
        if (next > 0 && rate > 0) next = 0;
        if (next < -255) next = -255;
    }
    store(rdram, c, cr::motion_b_rate, rate);
    store(rdram, c, cr::motion_b_level, next);
    run_timer(rdram, c, cr::motion_b_mode, cr::motion_b_timer);
}

} // namespace

RECOMP_FUNC void char_joint_motion_offsets(uint8_t* rdram, recomp_context* ctx) {
    OffsetList list{rdram, U32(ctx->r4)};
    // Here r5 is the address of the character record, not a slot number as for the producers.
    const vaddr c = U32(ctx->r5);
    const uint32_t a = U32(ctx->r6) & 0xFF, b = U32(ctx->r7) & 0xFF;
    if (a != no_joint) machine_a(rdram, ctx, list, c, a);
    if (b != no_joint) machine_b(rdram, ctx, list, c, b);
    ctx->r2 = reg_of(list.end);
}

RECOMP_FUNC void func_15033FE0(uint8_t* rdram, recomp_context* ctx) {
    const vaddr buffer = U32(ctx->r4);
    const uint32_t slot = U32(ctx->r5) & 0xFF;
    const vaddr c = character_of_slot(slot % character_data::slot_count);
    if (load(rdram, c, cr::joints) == 0) {
        write_u16(rdram, buffer, pose_data::offsets_end);
        return;
    }
    vaddr end = buffer;
    const uint8_t type = load(rdram, c, cr::type);
    // Class 1 is tested before the type, so such a character gets the player entries even if its
    // type has a case below.
    if (load(rdram, c, cr::class_word) == 1) {
        end = U32(fn::player_pose_offsets(rdram, ctx, into(end), slot));
    } else {
        switch (type) {
        case 33: end = U32(fn::type33_pose_entries(rdram, ctx, into(end), slot)); break;
        case 40: case 119: end = U32(fn::char_pose_offset_turn(rdram, ctx, into(end), slot)); break;
        case 43: end = U32(fn::pose_override_type43(rdram, ctx, into(end), slot)); break;
        case 75: end = U32(fn::type75_pose_joint26(rdram, ctx, into(end), slot)); break;
        case 90: case 116: case 122: case 141: end = U32(fn::char_pose_offset_lean_2(rdram, ctx, into(end), slot)); break;
        case 123: end = U32(fn::pose_fold_angle_pairs(rdram, ctx, into(end), slot)); break;
        case 138: end = U32(fn::char_pose_offset_split(rdram, ctx, into(end), slot)); break;
        case 152: end = U32(fn::char_pose_offset_lean(rdram, ctx, into(end), slot)); break;
        default: break;
        }
    }
    // Runs for every type, behind the entries of its own producer. The last two arguments are the
    // joints of the two motion machines.
    end = U32(fn::char_joint_motion_offsets(rdram, ctx, into(end), into(c),
                                            U32(fn::char_type_joint_byte(rdram, ctx, U32(type), 0u)),
                                            U32(fn::char_type_joint_byte(rdram, ctx, U32(type), 1u))));
    // The end mark stands in place of a key and has no value behind it, so the buffer needs 2
    // bytes beyond the last entry.
    write_u16(rdram, end, pose_data::offsets_end);
}

RECOMP_FUNC void func_1503453C(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    const uint8_t type = load(rdram, character_of_slot(slot % character_data::slot_count), cr::type);
    if (type <= 4 || type == 128 || type == 176) fn::char_chain_update(rdram, ctx, slot);
}

RECOMP_FUNC void char_pose_post_adjust(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4) & 0xFF;
    const vaddr c = character_of_slot(slot % character_data::slot_count);
    if (load(rdram, c, cr::joints) == 0) return;
    const uint32_t kind = load(rdram, c, cr::class_word);
    if (kind == 1 || load(rdram, c, cr::sub_kind) == 7) fn::func_1503453C(rdram, ctx, slot);
    if (kind == 34) fn::func_1503453C(rdram, ctx, slot);
    switch (load(rdram, c, cr::type)) {
    case 4:
        if (read_u8(rdram, character_frame::multiplayer_active) == 0) {
            fn::char_joint_face_camera(rdram, ctx, slot, 9u);
            fn::char_joint_face_camera(rdram, ctx, slot, 4u);
        }
        break;
    case 96: fn::char96_draw_pin(rdram, ctx, ptr(c)); break;
    // Pairs with the type 112 test in machine_a: if the two named different types, a type would
    // get the motion twice or not at all.
    case 112: fn::char_joints_lower(rdram, ctx, ptr(c), 10u, 11u); break;
    case 123: fn::char_joint_pulse_scale(rdram, ctx, ptr(c)); break;
    default: break;
    }
}

RECOMP_FUNC void char_joints_lower(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const int32_t j = static_cast<int32_t>(ctx->r5), k = static_cast<int32_t>(ctx->r6);
    const int16_t value = read_s16(rdram, motion_a_value);
    const vaddr joints = load(rdram, c, cr::joints);
    if (value == 0 || joints == 0) return;
    const float d = static_cast<float>(value) * read_f32(rdram, lowering_factor) * load(rdram, c, cr::scale_x);
    for (const int32_t joint : {j, k}) {
        if (joint < 0) continue;
        // Matrices are 64 bytes apart and hold the position from byte 48, so 52 is its y: joint 10
        // gives 640 + 52 = 692. Both joints move by the same d, and no other matrix follows them.
        const vaddr y = joints + 64 * U32(joint) + 52;
        write_f32(rdram, y, read_f32(rdram, y) - d);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_15033FE0, 0x15033FE0, 0),
    GAME_FUNC(player_pose_offsets, 0x150341BC, 0),
    GAME_FUNC(char_pose_offset_lean, 0x15034340, 0),
    GAME_FUNC(char_pose_offset_lean_2, 0x150343B0, 0),
    GAME_FUNC(char_pose_offset_split, 0x15034420, 0),
    GAME_FUNC(char_pose_offset_turn, 0x150344A0, 0),
    GAME_FUNC(func_1503453C, 0x1503453C, 0),
    GAME_FUNC(char_pose_post_adjust, 0x150345E4, 0),
    GAME_FUNC(char_joint_motion_offsets, 0x15034860, 0),
    GAME_FUNC(char_joints_lower, 0x15034EB4, 0),
};
} // namespace

extern const FunctionTable joint_offset_functions = functions;

} // namespace game
