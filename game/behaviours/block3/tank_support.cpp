// The small routines of the tracked vehicles: signed angle differences, the
// shell's ballistic aim error, the sight mark, the tread scroll and the two
// end routines.
#include <cmath>

#include "game/behaviours/block3/tank.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/camera/camera.h"
#include "game/characters/character_kinds.h"
#include "game/characters/texture_animation.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/kernel/segment_library.h"
#include "game/menus/screen_fades.h"
#include "game/behaviours/common/angles.h"
#include "game/characters/turning.h"
#include "game/behaviours/block4/small_queries.h"

namespace game {

namespace cr = character_record;
using namespace tank_data;

namespace {

constexpr uint16_t button_r = 0x0010;
constexpr uint32_t look_view = 0x197;     // PlayerState byte: first-person look on
constexpr uint32_t not_by_pad = 0x84;     // PlayerState byte
constexpr uint32_t held_weapon = 0x78;    // PlayerState byte
constexpr uint32_t camera_view = 0x23D;   // CameraRecord byte
constexpr uint32_t red_flash = 0x10A;     // byte
constexpr float gravity = 2.5f;           // the shell's gravity, units per tick squared

float wrap360(uint8_t* rdram, recomp_context* ctx, float a) {
    return fn::wrap_angle_360b(rdram, ctx, a);
}
float shell_k(uint8_t* rdram, uint32_t i) { return read_f32(rdram, shell_constants + 4 * i); }

// Views of 8 and up have no bit in the mask and give 0, so OR-ing the result in changes nothing.
// View 3 gives 0x08.
uint8_t view_bit(uint8_t view) { return view < 8 ? static_cast<uint8_t>(1u << view) : 0; }

} // namespace

// Follows a table of pad pointers held in game memory. The result is 0 when n is no player, when
// the table entry lies outside RAM, or when the 6-byte pad it points to does, so callers must test
// for 0 before reading.
vaddr tank_pad_of(uint8_t* rdram, uint32_t n) {
    if (n >= players) return 0;
    const vaddr pointers = read_u32(rdram, pad_pointers);
    if (!in_ram(pointers + 4 * n, 4)) return 0;
    const vaddr pad = read_u32(rdram, pointers + 4 * n);
    return in_ram(pad, 6) ? pad : 0;
}

// Returns b minus a by the short way round. Both inputs are wrapped before the subtraction and the
// difference once more after it: for a = 350 and b = 10, -340 wraps to 20; with the two swapped,
// 340 becomes -20. Exactly half a turn stays +180.
RECOMP_FUNC void angle_delta_signed(uint8_t* rdram, recomp_context* ctx) {
    const float a = ctx->f12.fl, b = ctx->f14.fl;
    const float wa = wrap360(rdram, ctx, a);
    const float wb = wrap360(rdram, ctx, b);
    float d = wrap360(rdram, ctx, wb - wa);
    if (d > 180.0f) d -= 360.0f;
    ctx->f0.fl = d;
}

// Gives the facing minus the bearing to the target, in degrees. The z difference is taken the
// other way round from the x difference, and the factor is 360 / 65536. A yaw of 0xF000 plus the
// quarter turn is 77824, or 427.5 degrees, which angle_delta_signed wraps to 67.5.
RECOMP_FUNC void char_facing_offset_to(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), t = U32(ctx->r5);
    const float dx = load(rdram, t, cr::pos[0]) - load(rdram, c, cr::pos[0]);
    const float dz = load(rdram, c, cr::pos[2]) - load(rdram, t, cr::pos[2]);
    const uint32_t y16 = U32(fn::yaw16_from_delta(rdram, ctx, dx, dz));
    // The quarter turn is added past 16 bits: no mask.
    const float degrees = static_cast<float>(static_cast<int32_t>(y16 + 0x4000)) * 0.0054931640625f;
    // The bearing goes in first, so a positive result means the facing angle is the larger one.
    // Swapping the arguments would flip the sign for every caller.
    ctx->f0.fl = fn::angle_delta_signed(rdram, ctx, degrees, load(rdram, c, cr::facing));
}

// Returns how far short of the target the shell would come down, so a positive value asks for more
// elevation and callers add it, scaled, to their pitch. When the height can't be reached, the
// value is an angle error times 1000 instead of a distance. The last two arguments come from the
// stack.
RECOMP_FUNC void shell_aim_error(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    float elevation = bits_float(ctx->r5);
    const float tx = bits_float(ctx->r6), ty = bits_float(ctx->r7);
    const float tz = arg_float(rdram, ctx, 4), range_offset = arg_float(rdram, ctx, 5);
    float ox = load(rdram, c, cr::pos[0]), oy = load(rdram, c, cr::pos[1]), oz = load(rdram, c, cr::pos[2]);
    StackFrame frame(rdram, ctx, 0x70);
    // With a joint array present, both the passed elevation and the record's position are replaced
    // by what the matrix at 0xC0 says. The caller's elevation therefore counts only for a
    // character without joints.
    if (const vaddr joints = load(rdram, c, cr::joints)) {
        const vaddr m = frame.at(0x20), out = frame.at(0x60);
        fn::util_mtx_fixed_to_float(rdram, ctx, into(m), ptr(joints + 0xC0));
        ox = read_f32(rdram, m + 48), oy = read_f32(rdram, m + 52), oz = read_f32(rdram, m + 56);
        // Transforming (0, 0, 1) and taking away the matrix's translation leaves the direction of
        // its z axis, from which the elevation is measured.
        fn::mtx_xform_point(rdram, ctx, ptr(m), 0.0f, 0.0f, 1.0f, into(out), into(out + 4), into(out + 8));
        const float dx = read_f32(rdram, out) - ox, dy = read_f32(rdram, out + 4) - oy,
                    dz = read_f32(rdram, out + 8) - oz;
        elevation = fn::atan2f_positive(rdram, ctx, dy, std::sqrt(dx * dx + dz * dz)) * shell_k(rdram, 0);
        // The arc tangent comes back as a positive angle, so a barrel pointing down must be
        // folded: 350 becomes -10.
        if (elevation > 180.0f) elevation -= 360.0f;
    }
    const float dy = ty - oy;
    float h = std::sqrt((tx - ox) * (tx - ox) + (tz - oz) * (tz - oz)) - range_offset;
    // Keeps the range usable when the target is very close or when range_offset is larger than the
    // distance.
    if (h < 100.0f) h = 100.0f;
    // This default survives when the discriminant is positive but the time is not, as with a
    // barrel pointing down at a target level with it or higher.
    float result = shell_k(rdram, 1);
    const float a = elevation * shell_k(rdram, 2);
    const float vh = fn::cosf(rdram, ctx, a) * shell_k(rdram, 3);
    const float vv = fn::sinf(rdram, ctx, a) * shell_k(rdram, 4);
    // The height equation is dy = vv * t - 1.25 * t * t, hence the factor 5 (4 x 1.25). The larger
    // root is the shell's later pass through that height. With vv = 50 and dy = 100, disc is 2000
    // and t is about 37.9 ticks.
    const float disc = vv * vv - 5.0f * dy;
    if (disc > 0.0f) {
        const float t = (vv + std::sqrt(disc)) / gravity;
        if (t > 0.0f) result = h - vh * t;
    } else {
        // Here 5 * dy is at least vv squared, so the root's argument can't be negative. The root
        // is the vertical speed whose peak just reaches dy, and the elevation that would give it
        // is compared with the present one.
        const float needed = fn::asinf_fixed(rdram, ctx, std::sqrt(5.0f * dy) * shell_k(rdram, 5));
        result = 1000.0f * (needed * shell_k(rdram, 6) - elevation);
    }
    ctx->f0.fl = result;
}

// Adds the driver's own view to the vehicle's hidden views while that player holds R in
// first-person look. tank_update clears the mask at the start of each frame, so the mark has to be
// made again every frame.
RECOMP_FUNC void tank_sight_mark(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr ps = load(rdram, c, cr::player_state);
    if (ps == 0 || read_u8(rdram, ps + not_by_pad) != 0) return;
    const uint32_t n = read_u8(rdram, multiplayer_flag) ? load(rdram, c, cr::player) : load(rdram, c, cr::target);
    // Only the four players have a pad and a look view.
    const vaddr pad = tank_pad_of(rdram, n);
    // A missing pad gives 0 and ends the routine here, before n is used to find a character
    // record.
    if (pad == 0 || !(read_u16(rdram, pad) & button_r)) return;
    const vaddr driver = character_of_slot(n);
    const vaddr driver_ps = load(rdram, driver, cr::player_state);
    const vaddr camera = load(rdram, driver, cr::camera);
    if (driver_ps == 0 || read_u8(rdram, driver_ps + look_view) == 0 || camera == 0) return;
    store(rdram, c, cr::hidden_views_extra, load(rdram, c, cr::hidden_views_extra) | view_bit(read_u8(rdram, camera + camera_view)));
}

// Scrolls two equal vertex groups that lie one after the other, each by -7 times its clamped
// speed: 60 is cut to 45 and scrolls by -315. Type 40 has larger groups, and they take the two
// speeds in the opposite order.
RECOMP_FUNC void tank_tread_scroll(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const int32_t p = std::clamp(S32(ctx->r5), -45, 45), q = std::clamp(S32(ctx->r6), -45, 45);
    const bool long_hull = load(rdram, c, cr::type) == 40;
    const uint32_t n = long_hull ? 124 : 28;
    const int32_t speeds[2] = {long_hull ? q : p, long_hull ? p : q};
    for (uint32_t group = 0; group < 2; group++) {
        fn::char_vertex_uv_scroll(rdram, ctx, ptr(c), group, group * n, 0x800u, 0x800u, n,
                                  static_cast<uint32_t>(-7 * speeds[group]), 0u);
    }
}

// Puts the record into its end state, then settles the camera, pad and view of the player who was
// driving. It sets sub_kind to 3, so tank_wreck_update will skip its own setup afterwards.
RECOMP_FUNC void tank_driver_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    store(rdram, c, cr::sub_kind, 3);
    store(rdram, c, cr::bounds_radius, 0);
    store(rdram, c, cr::hit_immunity, 255);
    store(rdram, c, cr::respawn_keep, 0);
    const vaddr camera = load(rdram, c, cr::camera);
    // Without a camera there is no view to derive the player from, so only the record's own fields
    // are changed.
    if (camera == 0) return;
    const uint8_t view = read_u8(rdram, camera + camera_view);
    const uint32_t n = view == 3 ? 1 : 0;
    fn::camera_follow_character(rdram, ctx, into(camera), n);
    if (const vaddr ps = load(rdram, c, cr::player_state)) write_u8(rdram, ps + held_weapon, 41);
    const vaddr pad = controller_pads + 6 * n;
    // Drops only the R bit; the other buttons and the stick bytes of the pad record are kept.
    write_u16(rdram, pad, read_u16(rdram, pad) & ~button_r);
    const vaddr driver = character_of_slot(n);
    store(rdram, driver, cr::hidden_views_extra, load(rdram, driver, cr::hidden_views_extra) | view_bit(view));
    if (read_u8(rdram, driver + red_flash) != 0) {
        fn::screen_tint_set(rdram, ctx, 255u, 0u, 0u, 180u, 20u, uint32_t{view});
        // Clearing the flag after the tint makes a single request flash once.
        write_u8(rdram, driver + red_flash, 0);
    }
}

// The first call sets the end state, with sub_kind serving as the done mark; that call and later
// ones all go on to the driven update.
RECOMP_FUNC void tank_wreck_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (load(rdram, c, cr::sub_kind) != 3) {
        fn::empty_hook_3(rdram, ctx, c, 15u, 250.0f);
        store(rdram, c, cr::sub_kind, 3);
        store(rdram, c, cr::bounds_radius, 0);
        store(rdram, c, cr::hit_immunity, 255);
    }
    fn::char_update_driven(rdram, ctx, into(c));
}

} // namespace game
