// Stray-shot ambience: bursts of bolts that cross the view on roughly
// opposite sides of the camera and impacts that strike the ground ahead of
// it, swelling to a limit and dying away until the ambience turns itself off.
#include "game/behaviours/block3/gunfire.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/collision/height_queries.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/trig.h"
#include "game/kernel/segment_library.h"

namespace game {

namespace {

namespace ss = stray_shot_data;

constexpr vaddr frame_ticks = 0x800BE9E4, camera_records = 0x800DBFF0;
constexpr vaddr active_triangles = 0x800DBE3C, active_triangle_count = 0x800DBE4C, surface_words = 0x800DBE5C;
// Byte offsets into the camera record that the first word at camera_records points to; eye is the
// first of three consecutive floats.
constexpr uint32_t eye = 0x2F8, pitch_angle = 0x398, yaw_angle = 0x3A0;

int32_t random_int(uint8_t* rdram, recomp_context* ctx) { return S32(fn::util_random(rdram, ctx)); }
float sine(uint8_t* rdram, recomp_context* ctx, float a) { return fn::sinf(rdram, ctx, a); }
float cosine(uint8_t* rdram, recomp_context* ctx, float a) { return fn::cosf(rdram, ctx, a); }
float f(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// One bolt across the view; the angles are whole degrees.
void streak_pass(uint8_t* rdram, recomp_context* ctx, int32_t centre, int32_t spread) {
    // For a non-negative draw the angle runs from centre - spread to centre + spread - 2 in steps
    // of two: with centre 90 and spread 20 a draw of 27 leaves 7, giving 90 + 14 - 20 = 84. The
    // spread is the divisor, so the caller must not pass zero.
    const auto angle = [&] {
        return low32(int64_t{centre} + 2 * int64_t{random_int(rdram, ctx) % spread} - spread);
    };
    int32_t a = angle(), b = angle();
    const int32_t r1 = random_int(rdram, ctx) % 200, r2 = random_int(rdram, ctx) % 200;
    int32_t hs = r1 + r2 - 100, ht = r1;
    // Directions under 5 degrees apart become nearly opposite once one end is turned below, which
    // takes the path close over the camera; raising both ends carries it higher. 84 and 88
    // qualify, 83 and 88 do not.
    if (int64_t{b} - 5 < a && a < int64_t{b} + 5) {
        hs += 150;
        ht += 150;
    }
    // Turning just one end by half a circle puts the ends on opposite sides, and the coin toss
    // decides which one is turned.
    if (random_int(rdram, ctx) % 2 != 0) a = low32(int64_t{a} + 180);
    else b = low32(int64_t{b} + 180);
    const vaddr camera = read_u32(rdram, camera_records);
    const float ex = f(rdram, camera + eye), ey = f(rdram, camera + eye + 4), ez = f(rdram, camera + eye + 8);
    const float fa = static_cast<float>(a) * f(rdram, ss::angle_scales), fb = static_cast<float>(b) * f(rdram, ss::angle_scales + 12);
    const float sx = ex + sine(rdram, ctx, fa) * f(rdram, ss::angle_scales + 4), sy = ey + static_cast<float>(hs),
                sz = ez + cosine(rdram, ctx, fa) * f(rdram, ss::angle_scales + 8);
    const float tx = ex + sine(rdram, ctx, fb) * f(rdram, ss::angle_scales + 16), ty = ey + static_cast<float>(ht),
                tz = ez + cosine(rdram, ctx, fb) * f(rdram, ss::angle_scales + 20);
    const float zero = 0.0f;
    fn::class11_spawn_facing(rdram, ctx, 0u, sx, sy, sz, tx, ty, tz, 160.0f, 10.0f, 4.0f, 360.0f, 15, 67u, 0, 0, 0,
                             nullptr, 0u, 0u, -1, 0u, 0u, zero, zero, zero, zero, zero, zero);
}

} // namespace

RECOMP_FUNC void stray_shot_ambience(uint8_t* rdram, recomp_context* ctx) {
    if (read_u32(rdram, ss::enable) != 1) return;
    const int32_t ticks = read_s32(rdram, frame_ticks);
    int32_t timer = low32(int64_t{read_s32(rdram, ss::timer)} + ticks);
    // A draw of 47 restarts the timer at -17, so 48 ticks of decay pass before growth resumes at
    // 31.
    if (timer >= 131) timer = -(random_int(rdram, ctx) % 30);
    write_u32(rdram, ss::timer, U32(timer));
    int32_t intensity = read_s32(rdram, ss::intensity);
    if (timer >= 31) {
        // The limit is tested before the step, so the intensity can overshoot: 99 with a limit of
        // 100 and 2 ticks becomes 103.
        if (intensity < read_s32(rdram, ss::limit)) intensity = low32(int64_t{intensity} + 2 * int64_t{ticks});
    } else if (ticks < intensity) {
        intensity -= ticks;
    } else {
        // Clearing the word makes later calls return at the top, but this call still finishes with
        // intensity 0 and can draw one last bolt.
        write_u32(rdram, ss::enable, 0);
        intensity = 0;
    }
    write_u32(rdram, ss::intensity, U32(intensity));
    // Intensity 25 gives three passes with 26, 16 and 6 remaining: the first two fire outright,
    // and the last fires when its draw modulo 11 equals 6.
    const int32_t count = low32(int64_t{intensity} + 10) / 10;
    int64_t remaining = int64_t{intensity} + 1;
    fn::stray_shot_ground_step(rdram, ctx, U32(intensity));
    // The angle draws take a remainder by the spread: with no spread there
    // is nothing to draw from, and no bolts.
    const int32_t spread = read_s32(rdram, ss::spread), centre = read_s32(rdram, ss::centre);
    for (int32_t pass = 0; pass < count && spread != 0; pass++, remaining -= 10) {
        if (remaining < 10 && random_int(rdram, ctx) % 11 != remaining) continue;
        streak_pass(rdram, ctx, centre, spread);
    }
}

RECOMP_FUNC void stray_shot_ground_step(uint8_t* rdram, recomp_context* ctx) {
    const int32_t intensity = S32(ctx->r4);
    // The aim point goes to shared data that the hits read, so it must be computed first. The
    // intensity was taken from r4 beforehand because calls share the register context.
    fn::stray_shot_aim_point(rdram, ctx);
    fn::stray_shot_ground_hits(rdram, ctx, U32(intensity / 30));
}

RECOMP_FUNC void stray_shot_aim_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = read_u32(rdram, camera_records);
    float e[3];
    for (uint32_t k = 0; k < 3; k++) e[k] = static_cast<float>(trunc_w_s(f(rdram, camera + eye + 4 * k)));
    const float alpha = f(rdram, camera + pitch_angle), beta = f(rdram, camera + yaw_angle);
    const float ca = cosine(rdram, ctx, alpha), sb = sine(rdram, ctx, beta), sa = sine(rdram, ctx, alpha),
                cb = cosine(rdram, ctx, beta);
    // The point lies 500 units from the eye along the view; with both angles zero it is (x, y, z -
    // 500).
    const float p[3] = {e[0] - 500.0f * ca * sb, e[1] + 500.0f * sa, e[2] - 500.0f * ca * cb};
    for (uint32_t k = 0; k < 3; k++) write_u16(rdram, ss::point + 2 * k, static_cast<uint16_t>(trunc_w_s(p[k])));
}

RECOMP_FUNC void stray_shot_ground_hits(uint8_t* rdram, recomp_context* ctx) {
    const int32_t n = S32(ctx->r4);
    StackFrame frame(rdram, ctx, 8);
    const vaddr tri = frame.at(0);
    for (int32_t k = 0; k < n; k++) {
        const int32_t x = read_s16(rdram, ss::point) + S32(fn::rand_u32(rdram, ctx)) % 500;
        const int32_t z = read_s16(rdram, ss::point + 4) + S32(fn::rand_u32(rdram, ctx)) % 500;
        // Cleared before the query so that a triangle from the previous pass cannot be mistaken
        // for this one's.
        write_u32(rdram, tri, 0);
        const int32_t h = S32(fn::col_height_nearest(rdram, ctx, U32(x), 10000u, U32(z), into(tri)));
        const vaddr t = read_u32(rdram, tri);
        if (static_cast<float>(h) == f(rdram, ss::no_floor) || t == 0) continue;
        // Triangle records are 12 bytes, so a pointer 36 bytes past the base is index 3. The
        // 64-bit subtraction keeps a pointer below the base from wrapping to a huge index.
        const int64_t index = (int64_t{t} - int64_t{read_u32(rdram, active_triangles)}) / 12;
        const vaddr words = read_u32(rdram, surface_words);
        if (index < 0 || index >= int64_t{read_u32(rdram, active_triangle_count)} || words == 0) continue;
        const uint32_t kind = U32(fn::col_surface_kind(rdram, ctx, read_u32(rdram, words + 4 * U32(index))));
        if (kind == 0) continue;
        // Mode 0 rules out a flash, and player 255 stands for no player, so no player's aim record
        // is touched.
        fn::surface_impact_effect(rdram, ctx, static_cast<float>(x), static_cast<float>(h), static_cast<float>(z), 0u,
                                  kind, ptr(t), 255u);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(stray_shot_aim_point, 0x150E41C0, 0),
    GAME_FUNC(stray_shot_ground_hits, 0x150E42F8, 0),
    GAME_FUNC(stray_shot_ground_step, 0x150E4514, 0),
    GAME_FUNC(stray_shot_ambience, 0x150E5AE0, 0),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern lets other source files link
// to the table.
extern const FunctionTable stray_shot_functions = functions;

} // namespace game
