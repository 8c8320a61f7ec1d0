// Eyes that look by sliding two textures: the look target as a yaw and a
// pitch in a head joint's frame, scaled into the type's texture ranges and
// reached at a limited rate, with timed motions that behaviours start.
#include <cmath>

#include "game/characters/char_type_info.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/looks.h"
#include "game/chardraw/model_assets.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/hud/angles.h"
#include "game/hud/matrices.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/modes/scene_player.h"

namespace game {

using namespace look_data;
namespace cr = character_record;
namespace ti = char_type_info;

namespace {

// How one character type's eyes are driven: the joint whose frame measures the look, and whether
// the type searches for a target or takes the one in look_far_point. The default preferred type,
// 256, is beyond 8 bits and so matches no character.
struct EyeType {
    uint8_t type, joint;
    bool searched;
    uint32_t preferred = 256;
};
constexpr EyeType eye_types[] = {{0, 12, false}, {1, 12, false}, {2, 12, false}, {3, 12, false}, {4, 12, false},
                                 {21, 3, true},  {24, 2, true},  {30, 2, true, 34}, {69, 3, true}, {82, 0, true},
                                 {84, 29, true}, {130, 12, false}, {146, 3, true}, {150, 12, false}, {154, 13, true}};

// These numbers are stored in the character record between calls, so they can't be reordered
// freely. A stored value past 6 matches no case: the timer still runs down while the eyes ease to
// the centre.
enum Mode : uint8_t { circle = 0, roll = 1, attachment = 2, joint = 3, shake = 4, fixed = 5, held_item = 6 };
// A timer with this value isn't counted down, so the motion lasts until something else changes the
// record.
constexpr uint16_t no_end = 0xFFFF;
constexpr uint32_t eye_attach_set = 43;

// Turns an angle from 0 to 360 into one either side of zero: 350 becomes -10, and 180 stays 180.
float wrap180(float a) { return a > 180.0f ? a - 360.0f : a; }
int32_t cut(float v) { return trunc_w_s(v); }

} // namespace

// Works in stages: pick a target, advance a timed motion if one is running, turn the target into
// angles, then move the texture offsets towards them. Characters without joint matrices, or whose
// type isn't in eye_types, are left untouched.
RECOMP_FUNC void func_1503A830(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr joints = load(rdram, c, cr::joints);
    if (joints == 0) return;
    write_vec3(rdram, look_target, read_vec3(rdram, look_far_point));
    float yaw[2] = {0, 0}, pitch[2] = {0, 0};
    int32_t step = 8;
    // look derives angles from the target; own is cleared when the target comes from an
    // attachment; clamp limits the angles; mirror gives both eyes the first one's angles; direct
    // puts the motion's offsets straight into the textures.
    bool look = true, own = true, clamp = true, mirror = true, direct = false;
    const uint8_t type = load(rdram, c, cr::type);
    const EyeType* eye = nullptr;
    for (const EyeType& e : eye_types) {
        if (e.type == type) eye = &e;
    }
    if (eye == nullptr) return;
    const uint32_t slot = slot_of_character(c);
    if (eye->searched) {
        // The same joint serves as place and facing, with a limit of 90 degrees to either side. If
        // nothing qualifies, look_target holds the "none" mark.
        fn::look_target_choose(rdram, ctx, into(look_target), U32(eye->joint), U32(eye->joint), slot, 90.0f,
                               eye->preferred, 0u);
    }
    const vaddr jm = joints + 64 * eye->joint;
    for (uint32_t row = 0; row < 3; row++) write_f32(rdram, jm + 16 * row + 12, 0.0f);
    write_f32(rdram, jm + 60, 1.0f);

    int8_t b[4];
    for (uint32_t i = 0; i < 4; i++) b[i] = load(rdram, c, cr::look_offsets[i]);
    int32_t s[2] = {load(rdram, c, cr::tex_scroll_s[0]), load(rdram, c, cr::tex_scroll_s[1])};
    int32_t t[2] = {load(rdram, c, cr::tex_scroll_t[0]), load(rdram, c, cr::tex_scroll_t[1])};
    // The motion's parameter is kept in spawn_kind and its meaning depends on the mode: two packed
    // byte angles for circle, a started flag for roll, a direction for shake, a joint index for
    // joint.
    uint16_t param = load(rdram, c, cr::spawn_kind);
    uint16_t timer = load(rdram, c, cr::look_time);
    uint8_t mode = load(rdram, c, cr::look_texture_mode);
    const int32_t k = static_cast<int32_t>(read_u32(rdram, character_frame::frame_ticks));
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr outs = frame.at(0x20);

    if (timer == 0) {
        param = 0;
        for (int8_t& v : b) v = 0;
    } else {
        look = false;
        switch (mode) {
        case circle: {
            // Takes off the offset added by the previous call, so that the easing further down
            // works on the bare position. Without this the circling would pile up in the stored
            // scroll.
            s[0] -= b[0];
            t[0] -= b[1];
            s[1] -= b[2];
            t[1] -= b[3];
            // The low byte turns forwards by 3 a tick and the high byte backwards by 4, so the
            // eyes circle in opposite directions. With 0x1020 and 2 ticks, the low byte goes from
            // 32 to 38 and the high from 16 to 8, giving 0x0826.
            const int32_t a = (param & 0xFF) + 3 * k, h = (param >> 8) - 4 * k;
            param = static_cast<uint16_t>(h * 256 | a);
            // The radius shrinks over the last 30 ticks so the motion fades out: at 15 left it is
            // 5.5.
            const float r = 11.0f * (timer < 30 ? static_cast<float>(timer) / 30.0f : 1.0f);
            const auto sine = [&](int32_t v) {
                fn::byte_angle_sinf(rdram, ctx, U32(v) & 0xFF);
                return ctx->f0.fl;
            };
            const auto cosine = [&](int32_t v) {
                fn::byte_angle_cosf(rdram, ctx, U32(v) & 0xFF);
                return ctx->f0.fl;
            };
            b[0] = static_cast<int8_t>(cut(sine(a) * r));
            b[1] = static_cast<int8_t>(cut(cosine(a) * r));
            b[2] = static_cast<int8_t>(cut(sine(h) * r));
            b[3] = static_cast<int8_t>(cut(cosine(h) * r));
            break;
        }
        case roll: {
            // Runs once per motion: the second eye gets a random start of 0 to 19 so the two don't
            // roll in step.
            if (param == 0) {
                param = 1;
                b[3] = static_cast<int8_t>(b[3] + U32(fn::rand_u32(rdram, ctx)) % 20);
            }
            // The speed falls as the timer runs down: 30 a call from 174 upwards, 60 / 6 + 1 = 11
            // at 60, and 1 at the end. The sums wrap in a signed byte, so 120 + 30 becomes -106.
            const int32_t v = timer < 174 ? timer / 6 + 1 : 30;
            b[0] = 0;
            b[1] = static_cast<int8_t>(b[1] + v);
            b[3] = static_cast<int8_t>(b[3] + v);
            b[2] = 0;
            direct = true;
            yaw[0] = b[0];
            pitch[0] = b[1];
            yaw[1] = b[2];
            pitch[1] = b[3];
            break;
        }
        case attachment: {
            look = true;
            const vaddr a = U32(fn::char_find_attachment(rdram, ctx, ptr(c), eye_attach_set, 0u));
            const vaddr inst = a != 0 ? load(rdram, a, char_attachment::instance) : 0;
            const vaddr buffer = inst != 0 ? load(rdram, inst, model_instance::joint_matrices[read_u8(rdram, frame_parity) & 1]) : 0;
            if (buffer != 0) {
                // Aims at the position in the buffer's third 64-byte matrix. Clearing own means
                // the blocked flag no longer centres the eyes; without a buffer the earlier target
                // and the flag both apply.
                fn::pos_from_fixed16(rdram, ctx, into(look_target), ptr(buffer + 0x80));
                own = false;
            }
            break;
        }
        case joint:
            if (param != 0xFFFF) write_vec3(rdram, look_target, read_vec3(rdram, joints + 64 * param + 48));
            break;
        case shake:
            // The shake belongs to animation 38. Once another one plays, the timer is ended here
            // and normal looking resumes within the same call.
            if (load(rdram, c, cr::anim_id) != 38) {
                timer = 0;
                look = true;
                break;
            }
            if (param == 0) {
                // Drifts down by 1 a tick to -20, then back up by 3 a tick to 20. From -19 with 2
                // ticks the sum is -21, which is held at -20 and reverses the direction; the next
                // call gives -14.
                int32_t v = b[0] - k;
                if (v < -20) {
                    v = -20;
                    param = 1;
                }
                b[0] = static_cast<int8_t>(v);
            } else if (param == 1) {
                int32_t v = b[0] + 3 * k;
                if (v > 20) {
                    v = 20;
                    param = 0;
                }
                b[0] = static_cast<int8_t>(v);
            }
            b[1] = b[3] = 0;
            b[2] = b[0];
            direct = true;
            break;
        // The stored offsets are the input here and aren't changed: they scale into separate
        // angles for each eye, free of the clamp.
        case fixed: {
            const float sf = read_f32(rdram, texture_s_factor), tf = read_f32(rdram, texture_t_factor);
            yaw[0] = b[0] * sf;
            yaw[1] = b[2] * sf;
            pitch[0] = b[1] * tf;
            pitch[1] = b[3] * tf;
            clamp = false;
            mirror = false;
            break;
        }
        case held_item: {
            const vaddr p = load(rdram, c, cr::player_state);
            if (p != 0 && load(rdram, p, player_state::action_kind) == 42) {
                pitch[0] = 30.0f;
                yaw[0] = -6.0f;
                yaw[1] = 6.0f;
            } else {
                pitch[0] = yaw[0] = yaw[1] = 0.0f;
                // Once the first texture's vertical offset is back at zero, the remaining time is
                // spent in circle mode.
                if (t[0] == 0) mode = circle;
            }
            mirror = false;
            pitch[1] = pitch[0];
            break;
        }
        default:
            break;
        }
        // Stops at zero instead of wrapping: 3 left with 4 ticks gone gives 0.
        if (timer != no_end) timer = k > timer ? 0 : static_cast<uint16_t>(timer - k);
    }

    if (look) {
        const float none = read_f32(rdram, none_textures_test);
        const Vec3 target = read_vec3(rdram, look_target);
        // The order matters. A blocked character looks straight ahead before its target is
        // considered, and the one-shot override is used up only when there is a target and no
        // block.
        if ((load(rdram, c, cr::look_flags) & blocked) != 0 && own) {
            yaw[0] = pitch[0] = 0.0f;
        } else if (target.x == none && target.y == none && target.z == none) {
            // With no target the angles stay zero and the eyes drift back to the centre at half
            // the usual rate.
            step = 4;
        } else if (read_u8(rdram, look_override_active) != 0) {
            write_u8(rdram, look_override_active, 0);
            yaw[0] = read_f32(rdram, look_override_angles);
            pitch[0] = read_f32(rdram, look_override_angles + 4);
        } else {
            const FloatMatrix j = read_float_matrix(rdram, jm);
            // The target is measured along the joint's own axes: yaw from the sideways and forward
            // parts, pitch from height against their combined length. Parts of 3 and 4 combine to
            // 5, so a height of 5 gives a pitch of 45.
            const Vec3 d{target.x - j.at(3, 0), target.y - j.at(3, 1), target.z - j.at(3, 2)};
            const auto along = [&](int row) { return d.x * j.at(row, 0) + d.y * j.at(row, 1) + d.z * j.at(row, 2); };
            const float x = along(0), y = along(1), z = along(2);
            const float deg = read_f32(rdram, texture_degrees);
            yaw[0] = wrap180(fn::atan2f_positive(rdram, ctx, x, z) * deg);
            pitch[0] = wrap180(fn::atan2f_positive(rdram, ctx, y, std::sqrt(x * x + z * z)) * deg);
        }
    }
    // A scene may replace the angles once no motion is running, including in the call where the
    // timer has just run out. Its angles are kept separate for each eye, and they cancel direct so
    // that a finished roll or shake can't override them.
    if (timer == 0) {
        for (uint32_t i = 0; i < 2; i++) {
            write_f32(rdram, outs + 4 * i, yaw[i]);
            write_f32(rdram, outs + 8 + 4 * i, pitch[i]);
        }
        if (fn::scene_char_look_angles(rdram, ctx, into(outs), into(outs + 8), slot, 0u) != 0) {
            for (uint32_t i = 0; i < 2; i++) {
                yaw[i] = read_f32(rdram, outs + 4 * i);
                pitch[i] = read_f32(rdram, outs + 8 + 4 * i);
            }
            clamp = true;
            mirror = false;
            direct = false;
            step = 8;
        }
    }
    if (clamp) {
        for (uint32_t i = 0; i < 2; i++) {
            // These limits match the divisors used for the texture offsets below, so a clamped
            // angle can't go past the type's ranges.
            yaw[i] = std::min(std::max(yaw[i], -45.0f), 45.0f);
            pitch[i] = std::min(std::max(pitch[i], -15.0f), 30.0f);
        }
    }
    if (mirror) {
        yaw[1] = yaw[0];
        pitch[1] = pitch[0];
    }
    // The timed motion's state is kept whatever the type's record says.
    for (uint32_t i = 0; i < 4; i++) store(rdram, c, cr::look_offsets[i], b[i]);
    store(rdram, c, cr::spawn_kind, param);
    store(rdram, c, cr::look_time, timer);
    store(rdram, c, cr::look_texture_mode, mode);
    const vaddr info = char_type_info_of(rdram, type);
    if (info == 0) return;
    const float side_a = load(rdram, info, ti::eye_side_a), side_b = load(rdram, info, ti::eye_side_b);
    const float up = load(rdram, info, ti::eye_up), down = load(rdram, info, ti::eye_down);
    // Texture 0 takes the second pair of angles and texture 1 the first, with the side ranges
    // swapped and one result negated. With side_a at 16, a yaw of 22.5 gives texture 0 an offset
    // of -8. For negative angles the quotient is positive, so the direction comes from the sign of
    // the record's value.
    const int32_t want_s[2] = {-cut(yaw[1] >= 0.0f ? yaw[1] * side_a / 45.0f : yaw[1] * side_b / -45.0f),
                               cut(yaw[0] >= 0.0f ? yaw[0] * side_b / 45.0f : yaw[0] * side_a / -45.0f)};
    const int32_t want_t[2] = {cut(pitch[1] >= 0.0f ? pitch[1] * up / 30.0f : pitch[1] * down / -15.0f),
                               cut(pitch[0] >= 0.0f ? pitch[0] * up / 30.0f : pitch[0] * down / -15.0f)};
    // Snaps when closer than one step, which stops the offset from swinging around its goal. From
    // 0 to 20 by 8 it goes 8, 16, 20.
    const auto approach = [&](int32_t& v, int32_t target) {
        if (std::abs(target - v) < step) {
            v = target;
        } else {
            v += target > v ? step : -step;
        }
    };
    for (uint32_t i = 0; i < 2; i++) {
        approach(s[i], want_s[i]);
        approach(t[i], want_t[i]);
    }
    // Replaces the eased result, so a roll or shake appears at full speed.
    if (direct) {
        s[0] = b[0];
        t[0] = b[1];
        s[1] = b[2];
        t[1] = b[3];
    }
    // Adds the new circling offset after the easing, to be taken off again by the next call. When
    // the timer has just reached zero it is left out, so the bare position is what gets stored.
    if (timer != 0 && mode == circle) {
        s[0] += b[0];
        t[0] += b[1];
        s[1] += b[2];
        t[1] += b[3];
    }
    for (uint32_t i = 0; i < 2; i++) {
        store(rdram, c, cr::tex_scroll_s[i], s[i]);
        store(rdram, c, cr::tex_scroll_t[i], t[i]);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_1503A830, 0x1503A830, 0),
};
} // namespace

extern const FunctionTable look_texture_functions = functions;

} // namespace game
