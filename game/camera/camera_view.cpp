// The view build: the side and height offsets, the committed eye and
// look-at, the view direction handed to the followed player, the look-at
// matrix, and on it the recoil kick, the roll, the view-shake and camera
// shake, and the sway.
#include "camera_kit.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/hud/matrices.h"
#include "game/kernel/segment_library.h"
#include "game/screen_globals.h"
#include "game/host_hooks.h"
#include "game/kit.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/vectors.h"
#include "game/camera/camera.h"

namespace game {

using namespace camera_kit;

namespace {

// The view build's console frame: the hook free_camera_place finds the view
// eye at +0xEC and the view look-at at +0xE0.
namespace view_frame {
inline constexpr uint32_t size = 0x198;
// The frame is packed without gaps: a matrix takes 64 bytes and a vector 12, so 0x20, 0x60 and
// 0xA0 lead straight to 0xE0. Enlarging an entry moves the eye and look-at away from the offsets
// the hook reads.
inline constexpr uint32_t rotation = 0x20;     // fixed matrix
inline constexpr uint32_t translation = 0x60;  // fixed matrix
inline constexpr uint32_t float_matrix = 0xA0;
inline constexpr uint32_t lookat = 0xE0;
inline constexpr uint32_t eye = 0xEC;
inline constexpr uint32_t direction = 0xF8;
inline constexpr uint32_t aim_out = 0x104;
} // namespace view_frame

// Frame parity picks one of two array pointers and the camera index picks a 64-byte matrix in it.
// With parity 1 and index 2 the result is the second pointer plus 128. The sway recomputes this
// address, so parity and index must not change between building the matrix and swaying it.
vaddr view_matrix_of(uint8_t* rdram, vaddr c) {
    return read_u32(rdram, camera_view_matrices + 4 * read_u8(rdram, frame_parity)) + 64 * get(rdram, c, cam::camera_index);
}

// M = M x X.
void multiply(uint8_t* rdram, recomp_context* ctx, vaddr m, vaddr x) { fn::util_mtx_fixed_concat(rdram, ctx, ptr(m),
                                                                                                 ptr(x), into(m)); }

void rotation(uint8_t* rdram, recomp_context* ctx, vaddr out, float a, float b, float c) {
    fn::mtx_from_angles_fixed(rdram, ctx, into(out), a, b, c);
}
void translation(uint8_t* rdram, recomp_context* ctx, vaddr out, float x, float y, float z) {
    fn::mtx_translate_fixed(rdram, ctx, into(out), x, y, z);
}

// Runs a hook that reads the camera in s0; s0 is the caller's again after.
void run_with_s0(uint8_t* rdram, recomp_context* ctx, const HostHook& hook, vaddr c) {
    const gpr saved = ctx->r16;
    // Going through int32_t sign-extends the address as it widens into the register.
    ctx->r16 = static_cast<int32_t>(c);
    hook(rdram, ctx);
    ctx->r16 = saved;
}

// Moves the side and height offsets towards their targets. A reset snaps both and clears their
// velocities, so that the next spring step does not start with speed left over from before the
// cut.
void offset_springs(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    if (resetting(rdram, c)) {
        put(rdram, c, cam::side_offset_velocity, 0.0f);
        put(rdram, c, cam::height_offset_velocity, 0.0f);
        put(rdram, c, cam::side_offset, get(rdram, c, cam::side_offset_target));
        put(rdram, c, cam::height_offset, get(rdram, c, cam::height_offset_target));
        return;
    }
    // The flag word is compared as a whole, so 0x100 together with another bit does not count as
    // stiff unless an aim kind is set.
    const bool stiff = flags(rdram, c) == 0x100 || get(rdram, c, cam::aim_kind) != 0;
    const float step_dt = dt(rdram, c);
    spring(rdram, ctx, c + cam::side_offset, get(rdram, c, cam::side_offset_target), c + cam::side_offset_velocity,
           stiff ? 4.0f : 0.75f, stiff ? 6.0f : rodata(rdram, side_damping), step_dt);
    spring(rdram, ctx, c + cam::height_offset, get(rdram, c, cam::height_offset_target), c + cam::height_offset_velocity,
           stiff ? 4.0f : 0.75f, stiff ? 6.0f : rodata(rdram, height_damping), step_dt);
}

// Updates the three recoil angles. In first person with state 2 they gather table entries; in
// other cases they shrink by a fixed share per call, with no time step involved. The caller reads
// the angles afterwards, so this has to run before the kick matrix is built.
void recoil_step(uint8_t* rdram, recomp_context* ctx, vaddr c, bool first_person) {
    const RecordField<float> angles[3] = {cam::recoil_roll, cam::recoil_pitch, cam::recoil_yaw};
    if (first_person && get(rdram, c, cam::recoil_state) == 2) {
        const uint32_t kind = get(rdram, c, cam::recoil_kind) & 3, index = get(rdram, c, cam::recoil_frame);
        // The count guards the table read. Once the frame index reaches it, the angles keep their
        // values for this call, neither growing nor decaying.
        if (index < read_u32(rdram, recoil_counts + 4 * kind)) {
            const vaddr entry = read_u32(rdram, recoil_tables + 4 * kind) + recoil_entry_size * index;
            // Three floats from +0xC on are added in the order of the angles array: roll, pitch,
            // yaw. Reordering that array would send the entries to the wrong axes.
            for (uint32_t i = 0; i < 3; i++) put(rdram, c, angles[i], get(rdram, c, angles[i]) + read_f32(rdram, entry + 0xC + 4 * i));
        }
    } else {
        const float decay = rodata(rdram, first_person ? recoil_decay_aim : recoil_decay);
        for (auto f : angles) put(rdram, c, f, get(rdram, c, f) - get(rdram, c, f) * decay);
    }
    // A kick plays out whether or not its entries are added: one started
    // outside the aim view ends there, not at the next aim.
    fn::camera_recoil_advance(rdram, ctx, into(c));
}

// The followed player's aim direction follows the kick.
void aim_follows_kick(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr s, const StackFrame& frame, float k) {
    // Splits the stored direction into yaw and pitch, takes the scaled kick off both, and turns a
    // forward unit vector by the result. Any length the old direction had is dropped. The
    // direction is written afresh earlier in the same view build, so kicks do not pile up in it
    // from call to call.
    const vaddr dir = s + ps::aim_direction;
    const float yaw = yaw_of_vec(rdram, ctx, dir) - 180.0f;
    const Vec3 d = read_vec3(rdram, dir);
    // Pitch is measured against the horizontal length: for (3, 0, 4) that length is 5 and the
    // height 0, which gives level aim.
    const float p = atan2_positive(rdram, ctx, d.y, std::sqrt(d.x * d.x + d.z * d.z));
    const vaddr r = frame.at(view_frame::float_matrix), out = frame.at(view_frame::aim_out);
    fn::mtx_from_angles(rdram, ctx, into(r), -p * rodata(rdram, aim_pitch_scale) - get(rdram, c, cam::recoil_pitch) * k,
                        yaw - get(rdram, c, cam::recoil_yaw) * k, 0.0f);
    fn::util_mtx_float_transform_point(rdram, ctx, ptr(r), 0.0f, 0.0f, 1.0f, into(out), into(out + 4), into(out + 8));
    write_vec3(rdram, dir, read_vec3(rdram, out));
}

} // namespace

// Works in a fixed order: offsets, final eye and look-at, look-at matrix, then rotations and
// translations multiplied onto that matrix in place. Matrix products depend on order, so swapping
// two steps changes the picture even where the inputs stay the same. Three modes of view leave
// early with a shorter chain.
RECOMP_FUNC void camera_compute_view(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, view_frame::size);
    const uint32_t index = get(rdram, c, cam::camera_index);
    const float zoom = read_f32(rdram, read_u32(rdram, viewports) + index * viewport_record::size + 0x84);
    // Halfway between the zoom value and 1, so the kick shrinks half as much as the zoom does: 0.5
    // gives 0.75, and 1 gives 1.
    const float k = (1.0f - zoom) * 0.5f + zoom;
    const vaddr s = state_of(rdram, c);
    // Must come before the springs so that they head for zero in this same call. The two aim side
    // values have no spring and drop out at once.
    if (s != 0 && load(rdram, s, ps::death_phase) != 0) {
        for (auto f : {cam::side_offset_target, cam::height_offset_target, cam::aim_side_x, cam::aim_side_z}) put(rdram, c, f, 0.0f);
    }
    offset_springs(rdram, ctx, c);

    // Copied before the side and height offsets are written into the look-at, so the saved point
    // is free of this call's offsets.
    set_vec(rdram, c, cam::saved_lookat, vec(rdram, c, cam::lookat));
    put(rdram, c, cam::saved_eye[0], get(rdram, c, cam::eye[0]));
    put(rdram, c, cam::saved_eye[1], get(rdram, c, cam::eye[1]));
    run_with_s0(rdram, ctx, hooks::aim_place_camera_behind, c);
    put(rdram, c, cam::saved_eye[2], get(rdram, c, cam::eye[2]));

    const uint32_t mode = flags(rdram, c);
    const bool first_person = s != 0 && load(rdram, s, ps::aim_requested) != 0;
    Vec3 eye = vec(rdram, c, cam::eye), at;
    // With either bit set the camera looks at its target point, and the offsets and the pitch and
    // angle updates are skipped.
    if (mode & (0x40000 | 0x20)) {
        at = vec(rdram, c, cam::target_point);
    } else {
        at = vec(rdram, c, cam::lookat);
        if (!first_person) {
            const float side = get(rdram, c, cam::side_offset), view_yaw = get(rdram, c, cam::view_yaw_radians);
            const float sx = side * sin_of(rdram, ctx, view_yaw - rodata(rdram, view_side_a));
            const float sz = side * cos_of(rdram, ctx, view_yaw - rodata(rdram, view_side_b));
            const float ox = get(rdram, c, cam::aim_side_x), oz = get(rdram, c, cam::aim_side_z);
            const float oy = get(rdram, c, cam::height_offset);
            // Eye and look-at move by the same vector, so the camera slides sideways and up
            // without turning.
            eye = {eye.x + ox + sx, eye.y + oy, eye.z + oz + sz};
            at = {at.x + ox + sx, at.y + oy, at.z + oz + sz};
            // The two calls below receive just the camera, so the shifted points have to be in its
            // record first.
            set_vec(rdram, c, cam::eye, eye);
            set_vec(rdram, c, cam::lookat, at);
        }
        fn::camera_pitch_to_target(rdram, ctx, into(c));
        fn::camera_angles_update(rdram, ctx, into(c));
    }
    // The hook may replace either vector in the frame, so both are written out, then read back.
    // From here on the locals hold the final view, while the camera record keeps the values from
    // before the hook.
    write_vec3(rdram, frame.at(view_frame::eye), eye);
    write_vec3(rdram, frame.at(view_frame::lookat), at);
    run_with_s0(rdram, ctx, hooks::free_camera_place, c);
    eye = read_vec3(rdram, frame.at(view_frame::eye));
    at = read_vec3(rdram, frame.at(view_frame::lookat));
    fn::vec3_direction(rdram, ctx, ptr(frame.at(view_frame::eye)), ptr(frame.at(view_frame::lookat)), into(frame.at(view_frame::direction)));
    if (s != 0) {
        // The player gets the view as it stands before recoil; the kick is worked into the
        // direction further down.
        write_vec3(rdram, s + ps::aim_lookat, at);
        write_vec3(rdram, s + ps::aim_eye, eye);
        write_vec3(rdram, s + ps::aim_direction, read_vec3(rdram, frame.at(view_frame::direction)));
    }
    const vaddr m = view_matrix_of(rdram, c);
    const vaddr look_record = look_at_records + 32 * read_u8(rdram, frame_parity);
    fn::mtx_look_at_reflect(rdram, ctx, into(m), into(look_record), eye.x, eye.y, eye.z, at.x, at.y, at.z, 0.0f, 1.0f,
                            0.0f);

    const vaddr rot = frame.at(view_frame::rotation), trans = frame.at(view_frame::translation);
    // This mode ends with the look-at matrix and the sway: no recoil, roll or shake.
    if (mode & 0x80000) {
        fn::camera_sway_apply(rdram, ctx, into(c));
        fn::camera_view_stub(rdram, ctx, ptr(c));
        return;
    }
    // An exact match, unlike the bit tests further down. A word holding 0x40000 plus other bits
    // carries on, which is why the roll spring and the final translation test that bit again.
    if (mode == 0x40000) {
        rotation(rdram, ctx, rot, 0.0f, 0.0f, get(rdram, c, cam::roll));
        multiply(rdram, ctx, m, rot);
        fn::camera_sway_apply(rdram, ctx, into(c));
        return;
    }
    recoil_step(rdram, ctx, c, first_person);
    const float roll_kick = get(rdram, c, cam::recoil_roll) * k;
    // The roll kick also goes into the stored roll, so outside first person the spring below
    // starts from the kicked value and brings it back.
    put(rdram, c, cam::roll, get(rdram, c, cam::roll) + roll_kick);
    rotation(rdram, ctx, rot, -get(rdram, c, cam::recoil_pitch) * k, get(rdram, c, cam::recoil_yaw) * k, roll_kick);
    multiply(rdram, ctx, m, rot);
    // Relies on the aim direction stored above; run earlier, its result would be overwritten.
    if (s != 0) aim_follows_kick(rdram, ctx, c, s, frame, k);

    // Each camera has 24 bytes here: three floats of translation, then three angles.
    const vaddr shake_view = view_shake_offsets + 24 * index;
    const float tx = read_f32(rdram, shake_view), ty = read_f32(rdram, shake_view + 4), tz = read_f32(rdram, shake_view + 8);
    const float ta = read_f32(rdram, shake_view + 12), tb = read_f32(rdram, shake_view + 16), tc = read_f32(rdram, shake_view + 20);
    // First person folds shake rotation and translation into one matrix and stops, so lean, camera
    // shake and sway do not reach the aim view.
    if (first_person) {
        rotation(rdram, ctx, rot, ta, tb, tc);
        translation(rdram, ctx, trans, tx, ty, tz);
        multiply(rdram, ctx, rot, trans);
        multiply(rdram, ctx, m, rot);
        return;
    }
    const vaddr ch = followed(rdram, c);
    const bool close = load(rdram, ch, chr::bounce_flag) != 0;
    const uint32_t cond = conditions(rdram, c);
    const float lean = load(rdram, ch, chr::lean_angle);
    float roll_target = 0.0f;
    // A lean of 20 gives a roll target of 5 in the first case and 10 in the second. If the first
    // case fails because the target stands still, the second is still tried; if neither holds, the
    // roll returns to zero.
    if (((mode & 0x80) || close) && get(rdram, c, cam::target_moving) != 0) roll_target = 0.25f * lean;
    else if ((cond & 0x80) && mode != 0x40) roll_target = 0.5f * lean;
    if (!(mode & 0x40000)) {
        // Soft halves both spring constants, so the roll follows more gently.
        const bool soft = (cond & 0x80) || close;
        spring(rdram, ctx, c + cam::roll, roll_target, c + cam::roll_velocity, soft ? 2.0f : 4.0f, soft ? 4.0f : 8.0f,
               dt(rdram, c));
    }
    fn::camera_view_stub(rdram, ctx, ptr(c));
    const vaddr shake = camera_shakes + shake_record_size * index;
    // The word 0x8000 builds no rotation here: the matrix last built, the
    // kick's, is multiplied on once more, as the game does.
    if (mode != 0x8000) {
        if (mode == 1) {
            // The offset comes off the stored pitch and the radians copy is renewed with it,
            // keeping the two in step. The view still receives the offset through the rotation
            // below.
            const float pitch = get(rdram, c, cam::pitch) - get(rdram, c, cam::view_pitch_offset);
            put(rdram, c, cam::pitch, pitch);
            put(rdram, c, cam::pitch_radians, pitch * rodata(rdram, mode1_radians));
        }
        rotation(rdram, ctx, rot,
                 ta + ((get(rdram, c, cam::view_pitch_offset) + get(rdram, c, cam::auto_pitch_offset)) + get(rdram, c, cam::pitch_offset)),
                 tb + get(rdram, c, cam::auto_yaw_offset),
                 tc + (get(rdram, c, cam::roll) + 0.5f * read_f32(rdram, shake + shake_roll)));
    }
    multiply(rdram, ctx, m, rot);
    fn::camera_sway_apply(rdram, ctx, into(c));
    // Goes on after the sway, so the sway's scale sits between the rotation and this shift. View
    // shake and camera shake are summed into one translation.
    if (!(mode & 0x40000)) {
        translation(rdram, ctx, trans, tx + read_f32(rdram, shake + shake_offset), ty + read_f32(rdram, shake + shake_offset + 4),
                    tz + read_f32(rdram, shake + shake_offset + 8));
        multiply(rdram, ctx, m, trans);
    }
}

// Stretches the current view matrix by a slow oscillation. It multiplies in place, so the view
// matrix must already be built, and a second call in one frame would sway it twice.
RECOMP_FUNC void camera_sway_apply(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    ctx->r4 = static_cast<int32_t>(c);
    hooks::camera_flags_test(rdram, ctx);
    // Read after the flags hook, so a change the hook makes is seen here.
    const uint32_t mode = flags(rdram, c), cond = conditions(rdram, c);
    float amplitude = rodata(rdram, (mode & 0x80000) ? sway_flythrough : get(rdram, c, cam::target_moving) != 0 ? sway_moving : sway_still);
    if ((mode & 0x80000) || (cond & 0x1) || (mode != 0x40000 && (cond & 0x8))) {
        // Scaling by the frame's ticks keeps the sway speed the same at different frame rates. The
        // wrap subtracts once, which is enough while one step is shorter than the wrap length.
        float phase = get(rdram, c, cam::sway_phase) + rodata(rdram, sway_speed) * static_cast<float>(read_s32(rdram, frame_ticks));
        if (phase > rodata(rdram, sway_wrap_at)) phase -= rodata(rdram, sway_wrap_by);
        put(rdram, c, cam::sway_phase, phase);
    } else {
        // The phase stands still and the target becomes zero, so the sway fades out through the
        // spring instead of stopping dead.
        amplitude = 0.0f;
    }
    const gpr saved_s0 = ctx->r16;
    ctx->r16 = static_cast<int32_t>(c);
    // The hook works on registers: camera in s0, reset count in r8, amplitude in f2. The amplitude
    // is taken back from f2 because the hook may change it.
    ctx->r8 = get(rdram, c, cam::reset_count);
    ctx->f2.fl = amplitude;
    hooks::reduce_motion_no_sway(rdram, ctx);
    amplitude = ctx->f2.fl;
    ctx->r16 = saved_s0;
    if (resetting(rdram, c) || (conditions(rdram, c) & 0x4)) {
        put(rdram, c, cam::sway_amplitude, amplitude);
    } else {
        spring(rdram, ctx, c + cam::sway_amplitude, amplitude, c + cam::sway_velocity, 0.2f, rodata(rdram, sway_damping),
               dt(rdram, c));
    }
    const float a = get(rdram, c, cam::sway_amplitude), phase = get(rdram, c, cam::sway_phase);
    StackFrame frame(rdram, ctx, 0xA0);
    const vaddr w = frame.at(0x18), w_fixed = frame.at(0x58);
    fn::mtx_identity(rdram, ctx, into(w));
    // Elements 0 and 5 are the x and y scales. With amplitude 0.01 and sine and cosine at 1, x
    // becomes 1.04 and y 1.02. For a non-negative amplitude neither falls below 1, and zero leaves
    // the identity.
    write_f32(rdram, w, 2.0f * (a * fn::fast_sinf(rdram, ctx, phase)) + 2.0f * a + 1.0f);
    write_f32(rdram, w + 4 * 5, a * fn::fast_cosf(rdram, ctx, phase) + a + 1.0f);
    fn::mtx_to_fixed(rdram, ctx, ptr(w), into(w_fixed));
    multiply(rdram, ctx, view_matrix_of(rdram, c), w_fixed);
}

RECOMP_FUNC void camera_view_stub(uint8_t*, recomp_context*) {}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_compute_view, 0x1512C490, 0),
    GAME_FUNC(camera_sway_apply, 0x1512D070, 0),
    GAME_FUNC(camera_view_stub, 0x1512D368, 0),
};
} // namespace

extern const FunctionTable camera_view_functions = functions;

} // namespace game
