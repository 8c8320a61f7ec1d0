// The straight rail of a kind-15 shot: a segment through the entity's point
// along which the eye slides level with the look-at point, kept on one side
// of it on springs that start stiff and relax. Also the view close behind a
// player, the level's own camera routine, and two routines kept at their
// addresses.
#include <cmath>

#include "camera_kit.h"
#include "game/framework/level_info.h"
#include "game/framework/state_resets.h"
#include "game/kit.h"
#include "game/gfx/matrix.h"

namespace game {

using namespace camera_kit;

namespace {

constexpr float rail_start_stiffness = 40.0f, rail_rest_stiffness = 10.0f;

// The eye's horizontal offset from the rail point by side, in units of the
// side distance: x = ux·a + uz·b, z = ux·c + uz·d. Sides 0 and 1 lie beside
// the rail, 2 and 3 ahead of and behind the point.
struct SideOffset {
    float a, b, c, d;
};
constexpr SideOffset side_offsets[] = {{0, 1, -1, 0}, {0, -1, 1, 0}, {1, 0, 0, 1}, {-1, 0, 0, -1}};

// A rail the update can follow: a side it knows and a segment of some
// length. Any other keeps the eye where it is.
bool rail_usable(uint8_t* rdram, vaddr c) {
    return get(rdram, c, cam::rail_side) < std::size(side_offsets) && get(rdram, c, cam::rail_inverse_length) != 0.0f;
}

} // namespace

RECOMP_FUNC void camera_rail_setup(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float half = get(rdram, c, cam::shot_half_length);
    const float fa = get(rdram, c, cam::shot_factors[0]), fb = get(rdram, c, cam::shot_factors[1]);
    const float fc = get(rdram, c, cam::shot_factors[2]), fd = get(rdram, c, cam::shot_factors[3]);
    const float a = fa * half, b = fb * half, cx = fc * a, ez = -a * fd;
    const Vec3 centre{static_cast<float>(get(rdram, c, cam::shot_point[0])),
                      static_cast<float>(get(rdram, c, cam::shot_point[1])),
                      static_cast<float>(get(rdram, c, cam::shot_point[2]))};
    set_vec(rdram, c, cam::rail_start, {centre.x - cx, centre.y - b, centre.z - ez});
    StackFrame frame(rdram, ctx, 0x10);
    const vaddr segment = frame.at(0);
    write_vec3(rdram, segment, {2.0f * cx, 2.0f * b, 2.0f * ez});
    fn::fast_vec3_length(rdram, ctx, ptr(segment));
    const float length = ctx->f0.fl;
    // A segment of no length has no direction: the rail keeps the eye
    // rather than dividing by zero.
    float inverse = 1.0f / length;
    if (!std::isfinite(inverse)) inverse = 0.0f;
    put(rdram, c, cam::rail_inverse_length, inverse);
    const Vec3 v = read_vec3(rdram, segment);
    set_vec(rdram, c, cam::rail_direction, {v.x * inverse, v.y * inverse, v.z * inverse});
    put(rdram, c, cam::rail_side_distance, static_cast<float>(get(rdram, c, cam::shot_p2)));
    put(rdram, c, cam::rail_height, static_cast<float>(get(rdram, c, cam::shot_p3)));
    put(rdram, c, cam::rail_eye_stiffness, 0.0f);
    put(rdram, c, cam::rail_eye_damping, 0.0f);
    put(rdram, c, cam::rail_side, static_cast<uint8_t>(get(rdram, c, cam::shot_p1)));
}

RECOMP_FUNC void camera_rail_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (!rail_usable(rdram, c)) return;
    const Vec3 start = vec(rdram, c, cam::rail_start), u = vec(rdram, c, cam::rail_direction);
    const Vec3 look = vec(rdram, c, cam::lookat);
    const float d = fast_vec3_length_of(rdram, ctx, {look.x - start.x, look.y - start.y, look.z - start.z});
    const SideOffset& s = side_offsets[get(rdram, c, cam::rail_side)];
    const float g = get(rdram, c, cam::rail_side_distance);
    const Vec3 target{start.x + u.x * d + g * (u.x * s.a + u.z * s.b), start.y + u.y * d + get(rdram, c, cam::rail_height),
                      start.z + u.z * d + g * (u.x * s.c + u.z * s.d)};
    set_vec(rdram, c, cam::rail_eye_target, target);
    if (resetting(rdram, c)) {
        set_vec(rdram, c, cam::eye, target);
        put(rdram, c, cam::rail_eye_stiffness, rail_start_stiffness);
        put(rdram, c, cam::rail_eye_damping, rail_start_stiffness);
        return;
    }
    const float step_time = dt(rdram, c);
    spring(rdram, ctx, c + cam::rail_eye_stiffness, rail_rest_stiffness, c + cam::rail_stiffness_velocity, 0.6f,
           rodata(rdram, rail_stiffness_rate), step_time);
    spring(rdram, ctx, c + cam::rail_eye_damping, rail_rest_stiffness, c + cam::rail_damping_velocity, 0.6f,
           rodata(rdram, rail_damping_rate), step_time);
    const float targets[3] = {target.x, target.y, target.z};
    for (uint32_t i = 0; i < 3; i++) {
        spring(rdram, ctx, c + cam::eye[i], targets[i], c + cam::eye_velocity[i], get(rdram, c, cam::rail_eye_stiffness),
               get(rdram, c, cam::rail_eye_damping), step_time);
    }
}

RECOMP_FUNC void camera_close_behind_view(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr ch = character_of_slot(get(rdram, c, cam::camera_index) == 3 ? 1 : 0);
    const Vec3 p = read_vec3(rdram, ch + chr::pos);
    const Vec3 look{p.x, p.y + 150.0f, p.z};
    set_vec(rdram, c, cam::lookat, look);
    const int16_t look_angle = read_s16(rdram, ch + chr::held);
    const float turned = static_cast<float>(static_cast<int16_t>(-look_angle)) + load(rdram, ch, chr::facing) * 10.0f;
    const int16_t a = static_cast<int16_t>(trunc_w_s(turned));
    const float theta = static_cast<float>(a) * rodata(rdram, close_behind_radians) / 1800.0f;
    set_vec(rdram, c, cam::eye,
            {look.x - sin_of(rdram, ctx, theta) * 60.0f, look.y, look.z - cos_of(rdram, ctx, theta) * 60.0f});
}

RECOMP_FUNC void camera_room_handler(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t room = U32(ctx->r5);
    // Before a room's level information is loaded there is no header to ask.
    const vaddr header = read_u32(rdram, state_data::level_info_header);
    if (header == 0) return;
    if (const uint8_t h = read_u8(rdram, header + level_info_field::camera_handler); h != 0) {
        call_address(rdram, ctx, read_u32(rdram, room_camera_handlers + 4 * h), c, room);
    }
}

RECOMP_FUNC void camera_mode_400000_stub(uint8_t*, recomp_context*) {}

// Its one word is not read.
// contract: 1 word -> v0
RECOMP_FUNC void camera_true_stub(uint8_t*, recomp_context* ctx) { ctx->r2 = 1; }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_true_stub, 0x1512C47C, 0),
    GAME_FUNC(camera_mode_400000_stub, 0x1512D380, 0),
    GAME_FUNC(camera_rail_setup, 0x1512DD50, 0),
    GAME_FUNC(camera_rail_update, 0x1512DEA4, 0),
    GAME_FUNC(camera_close_behind_view, 0x1512E4B0, 0),
    GAME_FUNC(camera_room_handler, 0x15130230, 0),
};
} // namespace

extern const FunctionTable camera_rail_functions = functions;

} // namespace game
