// Camera flag and rail hooks: script question 0x401C mirrored into flag 31,
// and a rail between two fixed points of the level that holds the camera
// while a script condition does and the followed character lives. The place
// along the rail goes to a script command, and the yaw springs round to look
// against the aim dot's aim.
#include <cmath>

#include "game/behaviours/block4/camera_externals.h"
#include "game/behaviours/block4/camera_hooks.h"
#include "game/behaviours/common/camera_hooks.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/hud/vectors.h"
#include "game/scripting/script_commands.h"

namespace game {

using namespace camera_hooks;
using namespace block4_camera_data;

namespace {

constexpr uint32_t rail_flags = 0xC0001000;

// The camera's place along the rail: its projection on the rail over the
// rail's length, times 0.75, within [0, 1]. A rail of no length has no
// direction; every camera is at its start.
float rail_place(uint8_t* rdram, vaddr c) {
    const Vec3 p0 = read_vec3(rdram, rail_start), p1 = read_vec3(rdram, rail_end);
    const Vec3 at = {get(rdram, c, cam::target_point[0]), get(rdram, c, cam::target_point[1]),
                     get(rdram, c, cam::target_point[2])};
    const Vec3 d = {at.x - p0.x, at.y - p0.y, at.z - p0.z};
    const Vec3 r = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    if (!(length > 0.0f)) return 0.0f;
    const Vec3 u = {r.x / length, r.y / length, r.z / length};
    float t = (u.x * d.x + u.y * d.y + u.z * d.z) / length * 0.75f;
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    return t;
}

// A side of the rail: table A's command 0 of dispatcher 2 over four words.
bool side_holds(uint8_t* rdram, recomp_context* ctx, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
    return fn::script_command_call_a(rdram, ctx, 4u, 0x2000u, 0xACu, w0, w1, w2, w3) != 0;
}

} // namespace

RECOMP_FUNC void camera_script_bit31_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    set_bits(rdram, c, cam::behaviour_flags, 0x80000000, holds(rdram, ctx, 0x401C, 0x9000));
}

RECOMP_FUNC void camera_rail_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (!holds(rdram, ctx, 0x4003, 0x2000) || load(rdram, followed(rdram, c), chr::life) == 0) {
        set_bits(rdram, c, cam::behaviour_flags, rail_flags, false);
        return;
    }
    set_bits(rdram, c, cam::behaviour_flags, rail_flags, true);
    const float t = rail_place(rdram, c);
    int32_t side = 0;
    if (side_holds(rdram, ctx, 0x4040, 0x4041, 0x4042, 0x4043)) {
        side = -900;
        put(rdram, c, cam::follow_distance, 220.0f);
    } else if (side_holds(rdram, ctx, 0x4047, 0x4046, 0x4045, 0x4044)) {
        side = 900;
        put(rdram, c, cam::follow_distance, 220.0f);
    } else {
        put(rdram, c, cam::follow_distance, 294.0f);
    }
    const int32_t depth = TRUNC_W_S(read_f32(rdram, rail_depth_scale) * t + read_f32(rdram, rail_depth_base));
    fn::script_command_call_b(rdram, ctx, 3u, 0x4003u, 3u, side, -20, depth);

    fn::yaw_deg_of_vec(rdram, ctx, ptr(block4_camera_at::aim_dot_vector));
    const float target = ctx->f0.fl - 180.0f;
    fn::angle_spring_approach(rdram, ctx, into(c + cam::yaw), target, into(c + cam::behind_yaw_velocity), 8.0f, 10.0f,
                              get(rdram, c, cam::time_step));
    put(rdram, c, cam::yaw_radians, get(rdram, c, cam::yaw) * read_f32(rdram, rail_yaw_radians));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_script_bit31_hook, 0x150F52B0, 96),
    GAME_FUNC(camera_rail_hook, 0x150F6B00, 688),
};
} // namespace

extern const FunctionTable block4_rail_camera_hook_functions = functions;

} // namespace game
