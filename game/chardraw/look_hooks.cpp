// The look hooks the skeleton pass runs at marked joints: the simple head
// look, the per-type look with its table of rows, a look with a swelling
// joint, a pinned joint 1, and the camera-facing joint of the corrections.
#include <cmath>
#include <initializer_list>

#include "game/camera/camera_record.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/chardraw/looks.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/hud/matrices.h"
#include "game/kit.h"

namespace game {

using namespace look_data;
namespace cr = character_record;
namespace ls = look_state;

namespace {

constexpr uint32_t no_type = 256;  // a preferred type no character has

// The hooks get no slot as an argument, so current_slot must name the character being posed before
// they run.
uint32_t posed_slot(uint8_t* rdram) { return read_u8(rdram, character_data::current_slot) % character_data::slot_count; }
uint8_t counter(uint8_t* rdram) { return read_u8(rdram, look_hook_counter); }
// The counter tells successive hook calls apart: it picks the settings and is passed on as the
// look channel. A path that returns without counting leaves the next call at the same number.
void count_hook(uint8_t* rdram) { write_u8(rdram, look_hook_counter, static_cast<uint8_t>(counter(rdram) + 1)); }

// literal is the address of a float, not the float itself; that number in all three components
// marks "no target".
void write_none(uint8_t* rdram, vaddr out, vaddr literal) {
    const float none = read_f32(rdram, literal);
    write_vec3(rdram, out, {none, none, none});
}

struct Look {
    uint8_t a, b;
    // limits counts from 1 where func_15036F34 indexes look_limits, so a row must not set it to 0.
    uint8_t limits = 2, speed = 1, mask = 3, axis = 0;
    // players_only and fixed_range, like y_offset and preferred below, matter just when a target
    // is chosen; a later joint without choose_again does not use them.
    bool players_only = false, fixed_range = false, unlimited = false, additive = false, choose_again = false,
         no_target = false;
    float y_offset = 0.0f;
    uint32_t preferred = no_type;
};

void apply(uint8_t* rdram, recomp_context* ctx, uint32_t slot, const Look& l, uint32_t channel) {
    fn::char_look_apply(rdram, ctx, U32(l.a), U32(l.b), into(look_target), slot, U32(l.limits), U32(l.speed), channel,
                        U32(l.mask), l.unlimited ? 1u : 0u, l.additive ? 1u : 0u, U32(l.axis));
}

bool is_one_of(uint32_t v, std::initializer_list<uint32_t> set) {
    for (uint32_t s : set) {
        if (s == v) return true;
    }
    return false;
}

// The per-type row's settings for this call; false for a type without a row.
bool row_for(uint8_t* rdram, vaddr c, uint32_t type, uint8_t n, Look& out) {
    const bool first = n == 0;
    const auto pick = [&](Look f, Look later) { out = first ? f : later; };
    const auto same = [&](Look l) { out = l; };
    // Members that a row does not name keep the defaults of Look. The first matching test wins, so
    // a type listed twice would use the earlier row.
    if (is_one_of(type, {5, 173, 174, 175})) {
        pick({.a = 1, .b = 0, .speed = 2}, {.a = 16, .b = 1});
    } else if (is_one_of(type, {12, 22, 34, 52, 88, 91, 94, 105, 118, 125, 135, 151, 162, 164, 179, 181})) {
        same({.a = 4, .b = 3});
    } else if (is_one_of(type, {17, 20, 134, 153})) {
        pick({.a = 4, .b = 3, .speed = 10}, {.a = 5, .b = 4});
    } else if (type == 18) {
        // The joint follows the count: n = 0 gives 1, n = 1 gives 3, and any later n gives 5.
        out = {.a = static_cast<uint8_t>(first ? 1 : n == 1 ? 3 : 5), .b = 0, .limits = 8, .mask = 2, .players_only = true,
               .fixed_range = true};
    } else if (is_one_of(type, {32, 41, 140, 147})) {
        same({.a = 2, .b = 1});
    } else if (type == 33) {
        same({.a = 25, .b = 24});
    } else if (type == 40) {
        pick({.a = 2, .b = 0, .speed = 4, .mask = 1, .unlimited = true, .additive = true},
             {.a = 3, .b = 2, .speed = 4, .mask = 2, .unlimited = true, .additive = true});
    } else if (type == 43) {
        same({.a = 1, .b = 0, .limits = 3, .speed = 3, .mask = 1, .players_only = true, .unlimited = true});
    } else if (type == 45) {
        same({.a = 5, .b = 4, .players_only = true});
    } else if (type == 49) {
        same({.a = 5, .b = 4});
    } else if (type == 54) {
        same({.a = 4, .b = 3, .limits = 4});
    } else if (type == 58 || type == 61) {
        same({.a = 5, .b = 4, .limits = 5});
    } else if (type == 68) {
        same({.a = 3, .b = 3});
    } else if (type == 71 || type == 74) {
        same({.a = 1, .b = 0, .mask = 1, .unlimited = true});
    } else if (type == 75) {
        pick({.a = 43, .b = 4, .speed = 6, .players_only = true, .fixed_range = true}, {.a = 44, .b = 4});
    } else if (is_one_of(type, {80, 154, 155})) {
        same({.a = 13, .b = 2});
    } else if (type == 83 || type == 165) {
        same({.a = 5, .b = 0, .limits = 7});
    } else if (type == 84) {
        same({.a = 29, .b = 28, .players_only = true});
    } else if (is_one_of(type, {90, 95, 116, 122, 141})) {
        same({.a = 3, .b = 2});
    } else if (type == 108) {
        same({.a = 17, .b = 16});
    } else if (type == 121) {
        same({.a = 27, .b = 26});
    } else if (type == 123) {
        if (first) {
            out = {.a = 3, .b = 2, .fixed_range = true};
        } else {
            // The second call chooses a target of its own. Later calls reuse it, with its y_offset
            // already added, because choose_again is set for n = 1 alone.
            out = {.a = static_cast<uint8_t>(n == 1 ? 22 : 26), .b = static_cast<uint8_t>(n == 1 ? 22 : 26), .limits = 10,
                   .speed = 7, .axis = static_cast<uint8_t>(n == 1 ? 2 : 1), .fixed_range = true, .choose_again = n == 1};
            const uint16_t anim = load(rdram, c, cr::anim_id);
            if (anim == 7 || anim == 9) {
                out.y_offset = -165.0f;
                out.players_only = true;
            } else if (anim == 20) {
                out.limits = 11;
                out.speed = 9;
                out.preferred = 126;
            } else {
                // Outside those animations the later joints get the "no target" mark instead of a
                // choice.
                out.no_target = true;
            }
        }
    } else if (type == 124) {
        same({.a = 1, .b = 0, .axis = 3, .players_only = true});
    } else if (type == 130) {
        same({.a = 12, .b = 1});
    } else if (type == 138) {
        same({.a = 4, .b = 0, .limits = 12, .mask = 2, .y_offset = -100.0f});
    } else if (type == 139) {
        same({.a = 33, .b = 32});
    } else {
        return false;
    }
    return true;
}

} // namespace

RECOMP_FUNC void func_15036CE8(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = posed_slot(rdram);
    const vaddr c = character_of_slot(slot);
    const vaddr s = load(rdram, c, cr::look_state);
    if (s == 0) return;
    const bool first = counter(rdram) == 0;
    const uint8_t type = load(rdram, c, cr::type);
    // These types skip the first look, but the call is still counted, so the next marked joint
    // takes the later settings with joint 12.
    const bool counts_only = is_one_of(type, {59, 117, 128, 136, 144, 150, 152, 156, 157, 159, 160, 176, 177, 178, 180});
    if (first && (counts_only || read_u8(rdram, character_frame::scene_running) == 1)) {
        write_u8(rdram, look_hook_counter, 1);
        return;
    }
    uint32_t joint = 12, limits = 0;
    bool choose = true;
    if (first) {
        joint = 7;
        limits = 1;
        // The bit of the character being posed, whose type and LookState
        // this hook uses.
        if ((load(rdram, c, cr::idle_flags) & head_look_on) != 0) {
            store(rdram, s, ls::yaw_offset[0], 45);
            store(rdram, s, ls::pitch_offset[0], 64);
        } else if (load(rdram, s, ls::yaw[0]) == read_f32(rdram, none_hook_simple)) {
            // No look is running on channel 0, so there is nothing to fade; the call is counted
            // all the same.
            write_u8(rdram, look_hook_counter, 1);
            return;
        } else {
            write_none(rdram, look_target, none_hook_simple);  // the running look fades out
            // Keeps look_target_choose from overwriting the mark just written.
            choose = false;
        }
    }
    if (choose) {
        fn::look_target_choose(rdram, ctx, into(look_target), joint, 0u, slot, 90.0f, 255u, 0u);
    }
    // The channel is the counter before count_hook raises it, so these two calls must stay in this
    // order.
    fn::char_look_apply(rdram, ctx, joint, 0u, into(look_target), slot, limits, 0u, U32(counter(rdram)), 3u, 0u, 0u, 0u);
    count_hook(rdram);
}

RECOMP_FUNC void func_15036F34(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = posed_slot(rdram);
    const vaddr c = character_of_slot(slot);
    const uint8_t type = load(rdram, c, cr::type);
    const uint8_t n = counter(rdram);
    Look row{.a = 0, .b = 0};
    // A type without a row leaves both the counter and look_target as they were.
    if (type < 5 || type > 181 || !row_for(rdram, c, type, n, row)) return;
    if (type == 138 && (read_u8(rdram, character_frame::multiplayer_active) != 0 || load(rdram, c, cr::tether) == 1)) return;
    if (row.no_target) {
        write_none(rdram, look_target, none_hook_type);
    } else if (n == 0 || row.choose_again) {
        StackFrame frame(rdram, ctx, 0x40);
        const vaddr best = frame.at(0x30);
        // The search takes this value by address, so it needs a cell in console memory, filled
        // before the call.
        write_f32(rdram, best, read_f32(rdram, look_type_best));
        // Entries are 24 bytes apart and counted from 1: limits 2 reads the floats at +24 and +40,
        // and their sum is the limit for the search.
        const vaddr l = look_limits + 24 * (row.limits - 1u);
        const float limit = read_f32(rdram, l) + read_f32(rdram, l + 16);
        fn::look_target_choose_char(rdram, ctx, into(look_target), U32(row.a), U32(row.b), slot, limit, row.preferred, into(best),
                                    row.unlimited ? 1u : 0u, row.players_only ? 1u : 0u, row.fixed_range ? 1u : 0u,
                                    U32(row.axis));
        // The shift is written into the shared target, so later joints that reuse it aim at the
        // shifted point without adding it again.
        write_f32(rdram, look_target + 4, read_f32(rdram, look_target + 4) + row.y_offset);
    }
    apply(rdram, ctx, slot, row, n);
    count_hook(rdram);
}

RECOMP_FUNC void joint_hook_look_swell(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t kept = counter(rdram);
    // The look runs as if this were the first hook. Restoring the counter afterwards drops the
    // count made by func_15036F34, so joint_swell picks its joint by the true number and does the
    // one count for this call.
    write_u8(rdram, look_hook_counter, 0);
    fn::func_15036F34(rdram, ctx);
    write_u8(rdram, look_hook_counter, kept);
    fn::joint_swell(rdram, ctx);
}

RECOMP_FUNC void joint_swell(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_of_slot(posed_slot(rdram));
    const vaddr joints = load(rdram, c, cr::joints);
    if (load(rdram, c, cr::type) != 34 || joints == 0) return;
    // A swell of 16 gives 1.25, and 0 leaves the size alone.
    const float s = 1.0f + static_cast<float>(load(rdram, c, cr::swell)) / 64.0f;
    const uint8_t n = counter(rdram);
    const vaddr m = joints + 64 * read_u8(rdram, swell_joints + n);
    StackFrame frame(rdram, ctx, 0x50);
    const vaddr scale = frame.at(0x10);
    // The position is set aside and put back after the multiplication, so the axes take the scale
    // but the joint does not move.
    const Vec3 kept = read_vec3(rdram, m + 48);
    for (uint32_t row = 0; row < 3; row++) write_f32(rdram, m + 16 * row + 12, 0.0f);
    write_f32(rdram, m + 60, 1.0f);
    // Later joints get the inverse of the first: 1.25 and 0.8 multiply to 1. The middle factor
    // stays 1 for both.
    const float k = n == 0 ? s : 1.0f / s;
    fn::mtx_scale(rdram, ctx, into(scale), k, 1.0f, k);
    fn::mtx_mul(rdram, ctx, ptr(m), ptr(scale), into(m));
    write_vec3(rdram, m + 48, kept);
    count_hook(rdram);
}

RECOMP_FUNC void joint_hook_pin_joint1(uint8_t* rdram, recomp_context*) {
    const vaddr c = character_of_slot(posed_slot(rdram));
    const vaddr joints = load(rdram, c, cr::joints);
    if (joints == 0) return;
    // The steer_vel fields serve here as x and z of the joint's position, with y from the
    // character; the rotation is not touched. The counter is not raised, so later look hooks keep
    // their numbers.
    write_vec3(rdram, joints + 64 + 48, {load(rdram, c, cr::steer_vel[0]), load(rdram, c, cr::pos[1]), load(rdram, c, cr::steer_vel[1])});
}

RECOMP_FUNC void char_joint_face_camera(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_of_slot((U32(ctx->r4) & 0xFF) % character_data::slot_count);
    const vaddr joints = load(rdram, c, cr::joints);
    // This is the first pointer in camera_records, whichever view is being drawn.
    const vaddr camera = read_u32(rdram, camera_records);
    if (joints == 0 || camera == 0) return;
    const vaddr m = joints + 64 * (U32(ctx->r5) & 0xFF);
    const Vec3 p = read_vec3(rdram, m + 48);
    const Vec3 eye = read_vec3(rdram, camera + camera_record::eye);
    const Vec3 d{eye.x - p.x, eye.y - p.y, eye.z - p.z};
    // a is level and at right angles to d, since -d.z * d.x + d.x * d.z = 0. b is the cross
    // product of d and a, at right angles to both: d = (3, 0, 4) gives a = (-4, 0, 3) and b = (0,
    // -25, 0).
    const Vec3 a{-d.z, 0.0f, d.x};
    const Vec3 b{d.y * a.z - d.z * a.y, d.z * a.x - d.x * a.z, d.x * a.y - d.y * a.x};
    // The point looked at is p - d, on the far side of the joint from the camera. p was read
    // beforehand because this call writes over the matrix it came from.
    fn::mtx_look_at_unguarded(rdram, ctx, into(m), p.x, p.y, p.z, p.x - d.x, p.y - d.y, p.z - d.z, b.x, b.y, b.z);
    const float sx = load(rdram, c, cr::scale_x), sy = load(rdram, c, cr::scale_y);
    for (uint32_t row = 0; row < 3; row++) {
        if (sx != 1.0f) {
            // The rebuilt axes no longer hold the character's scale, so it is applied again:
            // scale_x to the first and third columns, scale_y to the second. The loop stops before
            // the position row.
            write_f32(rdram, m + 16 * row, read_f32(rdram, m + 16 * row) * sx);
            write_f32(rdram, m + 16 * row + 8, read_f32(rdram, m + 16 * row + 8) * sx);
        }
        if (sy != 1.0f) write_f32(rdram, m + 16 * row + 4, read_f32(rdram, m + 16 * row + 4) * sy);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_joint_face_camera, 0x15036310, 0),
    GAME_FUNC(func_15036CE8, 0x15036CE8, 0),
    GAME_FUNC(func_15036F34, 0x15036F34, 0),
    GAME_FUNC(joint_hook_pin_joint1, 0x1503A60C, 0),
    GAME_FUNC(joint_swell, 0x1503A678, 0),
    GAME_FUNC(joint_hook_look_swell, 0x1503A7F0, 0),
};
} // namespace

extern const FunctionTable look_hook_functions = functions;

} // namespace game
