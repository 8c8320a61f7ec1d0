/*
 * Turns an animation state into a 4x4 matrix for each joint. skel_pose_matrices decodes one or two
 * poses into scratch buffers; one pose takes the Euler path, two go through scale, offset and
 * quaternion blending, and both paths end in skel_pose_compose, which multiplies local matrices by
 * their parents'. The stages hand over through registers in ctx and the skel words in game memory,
 * so a stage can also be entered by itself once those are set. A mode-0 joint callback ends the
 * pass midway, and the frame is closed only after the last joint.
 */
#include "game/gfx/skeletal_pose.h"

#include "game/frame.h"
#include "game/gfx/anim_keys.h"

namespace game {

namespace {

namespace as = anim_state;
namespace sj = skel_joint;

constexpr float scale_unit = 6.103515625e-05f;  // 1/16384
constexpr float offset_unit = 0.0625f;
// 1/1024, applied to the decoded root translation in composition.
constexpr float root_unit = 0.0009765625f;

// Subtracting from 0 gives +0 for an input of 0, where unary minus would give -0, so the two
// differ in the stored bits.
float neg(float x) { return 0.0f - x; }
// Entries 0 to 512 span a quarter turn with both ends included, since the cosine is read from
// entry 512 - i.
float table(uint8_t* rdram, uint32_t i) { return read_f32(rdram, sine_quarter_table + 4 * i); }

struct SinCos { float s, c; };

// Full angle, unsigned 16-bit, by quadrant.
SinCos full_angle(uint8_t* rdram, uint16_t theta) {
    // The low 5 bits of the angle are dropped, leaving 512 steps to a quadrant. For 0x4000 the
    // quadrant is 1 and i is 0, so the sine is entry 512 and the cosine is minus entry 0: 1 and 0.
    const uint32_t i = theta >> 5 & 0x1FF;
    const float u = table(rdram, i), v = table(rdram, 512 - i);
    switch (theta >> 14 & 3) {
    case 0: return {u, v};
    case 1: return {v, neg(u)};
    case 2: return {neg(u), neg(v)};
    default: return {neg(v), u};
    }
}

// Half of a signed 16-bit angle, from the sine table at `sines`.
SinCos half_angle(uint8_t* rdram, vaddr sines, int16_t theta) {
    // Shifting by 6 rather than 5 halves the angle: 0x4000, a quarter turn, gives entry 256, an
    // eighth. A negative angle acts as its unsigned value, so -0x4000 is halved to 135 degrees
    // instead of -45. Sine and cosine then both come out negated, which flips the sign of the
    // quaternion but not its rotation.
    const uint32_t i = static_cast<uint32_t>(theta >> 6) & 0x1FF;
    const float u = read_f32(rdram, sines + 4 * i), v = read_f32(rdram, sines + 4 * (512 - i));
    if (theta >= 0) return {u, v};
    return {v, neg(u)};
}

// euler_to_quat_terms' results, named by register.
struct QuatTerms {
    SinCos a, b, c;
    float f6, f7, f8, f9, f10, f11, f12, f13;
};

// Stops at the partial products; quat_from_terms does the final sums and still needs the sine and
// cosine of c for them.
QuatTerms quat_terms(uint8_t* rdram, vaddr angles, vaddr sines) {
    QuatTerms q;
    q.a = half_angle(rdram, sines, read_s16(rdram, angles));
    q.b = half_angle(rdram, sines, read_s16(rdram, angles + 2));
    q.c = half_angle(rdram, sines, read_s16(rdram, angles + 4));
    q.f6 = q.a.c * q.b.c;
    q.f7 = q.a.c * q.b.s;
    q.f8 = q.a.s * q.b.c;
    q.f9 = q.a.s * q.b.s;
    q.f10 = q.f6 * q.c.c;
    q.f11 = q.f9 * q.c.s;
    q.f12 = q.f8 * q.c.c;
    q.f13 = q.f7 * q.c.s;
    return q;
}

struct Quat { float w, x, y, z; };

// The quaternion of the triple euler_to_quat_terms has just looked up, from
// the terms it leaves in registers.
Quat quat_from_terms(const recomp_context* ctx) {
    // For half angles a, b, c: w = ca cb cc + sa sb sc, x = sa cb cc - ca sb sc, y = ca sb cc + sa
    // cb sc, z = ca cb sc - sa sb cc. f18 and f19 are the cosine and sine of c, so nothing may
    // change these registers between the subroutine and this step.
    return {ctx->f10.fl + ctx->f11.fl, ctx->f12.fl - ctx->f13.fl, ctx->f7.fl * ctx->f18.fl + ctx->f8.fl * ctx->f19.fl,
            ctx->f6.fl * ctx->f19.fl - ctx->f9.fl * ctx->f18.fl};
}

struct Rows { float m[3][3]; };

// Each scale multiplies a whole row. Zero means the row is left as it is, not collapsed; 0x4000
// stands for 1.0 and 0x2000 for 0.5.
void scale_rows(Rows& r, uint8_t* rdram, vaddr scales) {
    for (uint32_t k = 0; k < 3; k++) {
        const uint16_t s = read_u16(rdram, scales + 2 * k);
        if (s == 0) continue;
        const float f = static_cast<float>(s) * scale_unit;
        for (float& e : r.m[k]) e = e * f;
    }
}

// The translation goes into row 3. Column 3 is not written here or in compose, so those four words
// keep what the buffer held.
void store_local(uint8_t* rdram, vaddr m, const Rows& r, const float t[3]) {
    for (uint32_t row = 0; row < 3; row++)
        for (uint32_t col = 0; col < 3; col++) write_f32(rdram, m + 16 * row + 4 * col, r.m[row][col]);
    for (uint32_t col = 0; col < 3; col++) write_f32(rdram, m + 48 + 4 * col, t[col]);
}

// The record's translation plus the group's offsets when there are any.
void joint_translation(uint8_t* rdram, vaddr joint, vaddr offsets, float t[3]) {
    for (uint32_t k = 0; k < 3; k++) {
        t[k] = read_f32(rdram, joint + sj::translation + 4 * k);
        // Offsets count in sixteenths: 24 adds 1.5.
        if (offsets != 0) t[k] = t[k] + static_cast<float>(read_s16(rdram, offsets + 2 * k)) * offset_unit;
    }
}

// Twelve elements of a 4x4 float matrix (rows 0-3, columns 0-2).
struct M12 { float e[4][3]; };

M12 load12(uint8_t* rdram, vaddr m) {
    M12 r;
    for (uint32_t row = 0; row < 4; row++)
        for (uint32_t col = 0; col < 3; col++) r.e[row][col] = read_f32(rdram, m + 16 * row + 4 * col);
    return r;
}

// world = local · parent, in place, sums grouped as the game forms them.
void compose(uint8_t* rdram, vaddr m, const M12& p) {
    // Copied whole before any write, because the product replaces the same matrix. Float addition
    // is not associative, so regrouping the sums below can change their low bits.
    const M12 l = load12(rdram, m);
    M12 w;
    for (uint32_t i = 0; i < 3; i++) {
        w.e[i][0] = (l.e[i][0] * p.e[0][0] + l.e[i][1] * p.e[1][0]) + l.e[i][2] * p.e[2][0];
        w.e[i][1] = (l.e[i][2] * p.e[2][1] + l.e[i][0] * p.e[0][1]) + l.e[i][1] * p.e[1][1];
        w.e[i][2] = (l.e[i][0] * p.e[0][2] + l.e[i][1] * p.e[1][2]) + l.e[i][2] * p.e[2][2];
    }
    // The local row 3 has an implied 1 in column 3, which is why the parent's own translation is
    // added in.
    for (uint32_t c = 0; c < 3; c++)
        w.e[3][c] = ((l.e[3][0] * p.e[0][c] + p.e[3][c]) + l.e[3][1] * p.e[1][c]) + l.e[3][2] * p.e[2][c];
    for (uint32_t row = 0; row < 4; row++)
        for (uint32_t col = 0; col < 3; col++) write_f32(rdram, m + 16 * row + 4 * col, w.e[row][col]);
}

// The order of the frame slots, 8 bytes each: r31 at sp+0x10, r16 at sp+0x18 and so on to r23 at
// sp+0x50, with the floats from sp+0x58. open_frame and close_frame must walk it alike.
constexpr int saved_gprs[] = {31, 16, 17, 18, 19, 20, 21, 22, 23};

// Takes 31 or 16 to 23; another number would index outside regs.
gpr& gpr_ref(recomp_context* ctx, int r) {
    gpr* const regs[] = {&ctx->r16, &ctx->r17, &ctx->r18, &ctx->r19, &ctx->r20, &ctx->r21, &ctx->r22, &ctx->r23};
    return r == 31 ? ctx->r31 : *regs[r - 16];
}
fpr* saved_fprs(recomp_context* ctx, uint32_t i) {
    fpr* const regs[] = {&ctx->f20, &ctx->f21, &ctx->f22, &ctx->f23, &ctx->f24, &ctx->f25,
                         &ctx->f26, &ctx->f27, &ctx->f28, &ctx->f29, &ctx->f30, &ctx->f31};
    return regs[i];
}

void open_frame(uint8_t* rdram, recomp_context* ctx) {
    ctx->r29 = reg_of(U32(ctx->r29) - skel::pose_frame_size);
    const vaddr sp = U32(ctx->r29);
    for (uint32_t i = 0; i < 9; i++) write_u64(rdram, sp + 0x10 + 8 * i, gpr_ref(ctx, saved_gprs[i]));
    for (uint32_t i = 0; i < 12; i++) write_u64(rdram, sp + 0x58 + 8 * i, saved_fprs(ctx, i)->u64);
}

// Finds the slots from r29, which must be where open_frame left it. r29 is then raised by the
// frame size rather than reloaded.
void close_frame(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sp = U32(ctx->r29);
    for (uint32_t i = 0; i < 9; i++) gpr_ref(ctx, saved_gprs[i]) = read_u64(rdram, sp + 0x10 + 8 * i);
    for (uint32_t i = 0; i < 12; i++) saved_fprs(ctx, i)->u64 = read_u64(rdram, sp + 0x58 + 8 * i);
    ctx->r29 = reg_of(sp + skel::pose_frame_size);
}

// After the joint at s0: its callback. Returns false when a mode-0
// callback took the pass over (it finishes it by re-entering).
bool joint_callback(uint8_t* rdram, recomp_context* ctx, bool first) {
    // r2 is the address of callback numbers, one byte per matrix slot, except that the first joint
    // uses byte 0 whatever its slot is. A zero address or a zero byte means no callback.
    const vaddr bytes = U32(ctx->r2);
    if (bytes == 0) return true;
    const vaddr joint = U32(ctx->r16);
    const uint8_t index = read_u8(rdram, bytes + (first ? 0 : read_u8(rdram, joint + sj::slot)));
    if (index == 0) return true;
    const vaddr entry = skel_joint_callbacks + 8 * index;
    const vaddr matrix = U32(ctx->r21) + 64 * read_u8(rdram, joint + sj::slot);
    const uint32_t mode = read_u32(rdram, entry + 4);
    // Taken before r23, r19 and the floats are loaded for the callback. With a non-zero mode the
    // callback's register changes are undone and only its memory writes last. With mode 0 the
    // registers stay as it left them, and the caller must return at once without closing the
    // frame.
    const recomp_context saved = *ctx;
    ctx->r23 = reg_of(matrix);
    ctx->r19 = reg_of(mode);
    fpr* const f[] = {&ctx->f12, &ctx->f13, &ctx->f14, &ctx->f15, &ctx->f16, &ctx->f17,
                      &ctx->f18, &ctx->f19, &ctx->f20, &ctx->f21, &ctx->f22, &ctx->f23};
    for (uint32_t k = 0; k < 12; k++) f[k]->fl = read_f32(rdram, matrix + 16 * (k / 3) + 4 * (k % 3));
    LOOKUP_FUNC(read_u32(rdram, entry))(rdram, ctx);
    if (mode == 0) return false;
    *ctx = saved;
    return true;
}

// From the joint at s0 on: the remaining joints, then the return.
void compose_rest(uint8_t* rdram, recomp_context* ctx) {
    // r16 names the joint already finished and r18 counts those left. A parent has to come before
    // its children in the list, because its matrix is read here as a finished world matrix.
    while (U32(ctx->r18) != 0) {
        const vaddr joint = U32(ctx->r16) + sj::bytes;
        // Progress is put in r16 and r18 before the callback runs, so an entry through
        // skel_pose_compose_next can carry on after this joint.
        ctx->r16 = reg_of(joint);
        ctx->r18 = reg_of(U32(ctx->r18) - 1);
        const vaddr base = U32(ctx->r21);
        compose(rdram, base + 64 * read_u8(rdram, joint + sj::slot), load12(rdram, base + 64 * read_u8(rdram, joint + sj::parent)));
        if (!joint_callback(rdram, ctx, false)) return;
    }
    close_frame(rdram, ctx);
}

// The values the stages share. It is filled by position in from_registers and skel_pose_matrices,
// so the field order matters. count is the number of joints and n the number of animation
// channels; angles and scales are the first pose's buffers.
struct Pose {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr state, joints, root;
    uint32_t count, n;
    vaddr angles, scales;
    float rx, ry, rz;

    uint8_t flags_of(vaddr block) const { return read_u8(rdram, block + anim_block::flags); }

    // One decode into the given buffers; its root translation kept.
    void decode(uint32_t slot, vaddr block, vaddr key, uint32_t distance, float time, vaddr to_angles, vaddr to_scales) {
        // The decoder takes its arguments in registers. r20 receives the key distance, although
        // later stages expect the root matrix address there, so to_registers has to run after the
        // last decode.
        ctx->r6 = reg_of(state);
        ctx->r7 = reg_of(block);
        ctx->r8 = slot;
        ctx->r12 = reg_of(key);
        ctx->r20 = distance;
        ctx->r13 = reg_of(to_angles);
        ctx->r9 = reg_of(to_scales);
        ctx->f4.fl = time;
        fn::anim_channels_decode(rdram, ctx);
        rx = ctx->f22.fl, ry = ctx->f23.fl, rz = ctx->f24.fl;
    }

    void report_yaw(uint8_t flags, vaddr pose_angles) const {
        // Writes the middle angle of the first group, sign-extended, or 0 when the block's flag is
        // clear, so no yaw lingers from an earlier pose.
        write_u32(rdram, skel::reported_yaw,
                  (flags & anim_block::reports_yaw) ? static_cast<uint32_t>(int32_t{read_s16(rdram, pose_angles + 2)}) : 0u);
    }

    // Joint records from `joint` to `end`, one pose.
    void euler_joints(vaddr joint, vaddr end, vaddr offsets) const {
        const vaddr base = read_u32(rdram, skel::matrix_base);
        for (; joint < end; joint += sj::bytes) {
            // group picks the joint's animated values, 6 bytes to a group, while slot picks its
            // 64-byte matrix. The two are independent, so joints can share a group.
            const uint32_t g = read_u8(rdram, joint + sj::group);
            float t[3];
            joint_translation(rdram, joint, offsets == 0 ? 0 : offsets + 6 * g, t);
            const vaddr ang = angles + 6 * g;
            const SinCos a = full_angle(rdram, read_u16(rdram, ang)), c = full_angle(rdram, read_u16(rdram, ang + 4)),
                         b = full_angle(rdram, read_u16(rdram, ang + 2));
            const float sasc = a.s * c.s, casc = a.c * c.s, sacc = a.s * c.c, cacc = a.c * c.c;
            // The rotation about x by a, then y by b, then z by c, for row vectors. With all three
            // angles 0 it is the identity.
            Rows r{{{b.c * c.c, b.c * c.s, neg(b.s)},
                    {sacc * b.s - casc, sasc * b.s + cacc, a.s * b.c},
                    {cacc * b.s + sasc, casc * b.s - sacc, a.c * b.c}}};
            scale_rows(r, rdram, scales + 6 * g);
            store_local(rdram, base + 64 * read_u8(rdram, joint + sj::slot), r, t);
        }
    }

    // Scales of both poses from the given cursors, `left` of them, over the first.
    static void blend_scales(uint8_t* rdram, vaddr first, vaddr second, uint32_t left, int32_t w) {
        // A scale missing from one pose counts as 0x4000, or 1.0; missing from both it stays 0 and
        // scale_rows skips it. With s1 = 0, s2 = 0x2000 and w = 512 the result is 0x4000 - 0x1000
        // = 0x3000, or 0.75.
        for (; left != 0; left--, first += 2, second += 2) {
            int32_t s1 = read_u16(rdram, first), s2 = read_u16(rdram, second);
            if (s1 == 0 && s2 == 0) continue;
            if (s1 == 0) s1 = 0x4000;
            if (s2 == 0) s2 = 0x4000;
            write_u16(rdram, first, static_cast<uint16_t>(s1 + (low32(int64_t{s2 - s1} * w) >> 10)));
        }
    }

    // Offsets of both poses; which have them shows in the state words (the
    // cursor moves only for a current-animation decode). Returns where the
    // blended offsets are, 0 when neither pose has any.
    vaddr blend_offsets(int32_t w) const {
        const vaddr start = read_u32(rdram, skel::scratch_offsets), off2 = read_u32(rdram, skel::offsets_last);
        const vaddr off1 = read_u32(rdram, skel::offsets_cursor) != start ? start : 0;
        const vaddr offsets = off1 != 0 || off2 != 0 ? start : 0;
        for (uint32_t i = 0; offsets != 0 && i < 3 * count; i++) {
            // A pose without offsets counts as 0. The shift rounds down: 10 and 7 at w = 512 give
            // 10 + (-1536 >> 10) = 8.
            const int32_t o1 = off1 != 0 ? read_s16(rdram, off1 + 2 * i) : 0, o2 = off2 != 0 ? read_s16(rdram, off2 + 2 * i) : 0;
            write_u16(rdram, offsets + 2 * i, static_cast<uint16_t>(o1 + (low32(int64_t{o2 - o1} * w) >> 10)));
        }
        return offsets;
    }

    // The two poses' quaternions of one group through the subroutine, on its
    // register interface: s0 the first triple, s1 + t4 the second (it leaves
    // s0 there), s2 the sine table, t3 0x7FC, s6 0x800, f30 0. The loop's
    // own registers come back afterwards.
    void quats(vaddr first, vaddr second_start, uint32_t group_offset, Quat& q1, Quat& q2) const {
        const recomp_context kept = *ctx;
        ctx->r16 = reg_of(first);
        ctx->r17 = reg_of(second_start);
        ctx->r12 = reg_of(group_offset);
        ctx->r18 = reg_of(sine_quarter_table);
        ctx->r11 = 0x7FC;
        ctx->r22 = 0x800;
        ctx->f30.fl = 0.0f;
        // This call ends by moving r16 to r17 + r12, the second triple, so the next call needs no
        // setup. q1 has to be read in between, since both calls leave their terms in the same
        // registers.
        fn::euler_to_quat_terms(rdram, ctx);
        q1 = quat_from_terms(ctx);
        fn::euler_to_quat_terms(rdram, ctx);
        q2 = quat_from_terms(ctx);
        *ctx = kept;
    }

    // Joint records from `joint`, `left` of them: the two poses' rotations
    // mixed as quaternions, the first pose's scales already blended.
    void quat_joints(vaddr joint, uint32_t left, int32_t w, vaddr angles2, vaddr offsets) const {
        // The weight is in 1024ths of the second pose: w = 256 mixes 0.25 of it with 0.75 of the
        // first.
        const float big_w = static_cast<float>(w) / 1024.0f, keep = 1.0f - big_w;
        const vaddr base = read_u32(rdram, skel::matrix_base);
        for (; left != 0; left--, joint += sj::bytes) {
            const uint32_t g = read_u8(rdram, joint + sj::group);
            Quat q1, q2;
            quats(angles + 6 * g, angles2, 6 * g, q1, q2);
            const float d = ((q1.w * q2.w + q1.x * q2.x) + q1.y * q2.y) + q1.z * q2.z;
            // A quaternion and its negative are the same rotation, and half_angle can yield either
            // sign. Flipping q2 makes the mix take the shorter way round. It also keeps the mix
            // from cancelling to zero for weights from 0 to 1024, which the division below relies
            // on.
            if (d < 0.0f) q2 = {neg(q2.w), neg(q2.x), neg(q2.y), neg(q2.z)};
            const Quat q{q1.w * keep + q2.w * big_w, q1.x * keep + q2.x * big_w, q1.y * keep + q2.y * big_w,
                         q1.z * keep + q2.z * big_w};
            // The mix is generally shorter than unit length; dividing by its squared length makes
            // up for that without a square root.
            const float s = 2.0f / (((q.w * q.w + q.x * q.x) + q.y * q.y) + q.z * q.z);
            const float xs = q.x * s, ys = q.y * s, zs = q.z * s;
            const float wx = q.w * xs, wy = q.w * ys, wz = q.w * zs, xx = q.x * xs, xy = q.x * ys, xz = q.x * zs,
                        yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
            Rows r{{{1.0f - (yy + zz), xy + wz, xz - wy}, {xy - wz, 1.0f - (xx + zz), yz + wx}, {xz + wy, yz - wx, 1.0f - (xx + yy)}}};
            scale_rows(r, rdram, scales + 6 * g);
            float t[3];
            joint_translation(rdram, joint, offsets == 0 ? 0 : offsets + 6 * g, t);
            store_local(rdram, base + 64 * read_u8(rdram, joint + sj::slot), r, t);
        }
    }

    // The first joint under the moved root, then the rest.
    void composition() {
        const vaddr callbacks = U32(ctx->r2);
        const vaddr base = read_u32(rdram, skel::matrix_base);
        // A copy, so the root matrix in memory is not moved. The root translation is turned by the
        // root's own rows before it is added: rx = 2048 becomes 2.0 along row 0.
        M12 parent = load12(rdram, root);
        const float r[3] = {rx * root_unit, ry * root_unit, rz * root_unit};
        for (uint32_t c = 0; c < 3; c++)
            parent.e[3][c] = parent.e[3][c] + ((r[0] * parent.e[0][c] + r[1] * parent.e[1][c]) + r[2] * parent.e[2][c]);
        // Moves the caller's cursor past count matrices before a callback can run.
        write_u32(rdram, read_u32(rdram, skel::cursor_ptr), base + 64 * count);
        // The first joint hangs from the moved root and its parent byte is not read, so the list
        // must hold at least one joint and begin with the top one.
        compose(rdram, base + 64 * read_u8(rdram, joints + sj::slot), parent);
        ctx->r16 = reg_of(joints);
        // From here on r18 is the number of joints left and r21 the matrix base, no longer what
        // the earlier stages keep there.
        ctx->r18 = reg_of(count - 1);
        ctx->r21 = reg_of(base);
        ctx->r2 = reg_of(callbacks);
        if (joint_callback(rdram, ctx, true)) compose_rest(rdram, ctx);
    }

    // The stages' registers: see the header.
    static Pose from_registers(uint8_t* rdram, recomp_context* ctx) {
        // Good only until composition has reused r18 and r16 onwards for its own loop. The scratch
        // addresses come from the words skel_pose_matrices stored, not from registers.
        const vaddr state = U32(ctx->r6);
        return {rdram, ctx, state, U32(ctx->r17), U32(ctx->r20), U32(ctx->r18),
                read_u8(rdram, state + as::block + anim_block::channel_count), read_u32(rdram, skel::scratch_angles),
                read_u32(rdram, skel::scratch_scales), ctx->f22.fl, ctx->f23.fl, ctx->f24.fl};
    }
    void to_registers(vaddr callbacks) const {
        ctx->r17 = reg_of(joints);
        ctx->r18 = reg_of(count);
        ctx->r20 = reg_of(root);
        ctx->r2 = reg_of(callbacks);
        ctx->f22.fl = rx, ctx->f23.fl = ry, ctx->f24.fl = rz;
    }
};

} // namespace

// Copies the 64-byte root matrix into the cursor's buffer and moves the cursor past it.
RECOMP_FUNC void skel_pose_single_matrix(uint8_t* rdram, recomp_context* ctx) {
    const vaddr cursor = U32(ctx->r4), root = U32(ctx->r5), buffer = read_u32(rdram, cursor);
    for (uint32_t i = 0; i < 64; i += 4) write_u32(rdram, buffer + i, read_u32(rdram, root + i));
    write_u32(rdram, cursor, buffer + 64);
}

// The key decoding reads the extra root height (sp+0x1C) inside the routine's frame.
// contract: 8 words -> none
RECOMP_FUNC void skel_pose_matrices(uint8_t* rdram, recomp_context* ctx) {
    const vaddr cursor = U32(ctx->r4);
    write_u32(rdram, skel::cursor_ptr, cursor);
    write_u32(rdram, skel::matrix_base, read_u32(rdram, cursor));
    // Cleared ahead of the decodes, because the total and the wrap word are tested afterwards to
    // decide how root motion is mixed.
    write_u32(rdram, skel::root_motion_total, 0);
    write_u32(rdram, skel::key_blend_mode, 0);
    write_u32(rdram, skel::root_motion_wrap, 0);
    const vaddr state = U32(ctx->r6);
    // Without an animation state the root matrix is the whole result. No frame is open yet, so
    // returning here needs no close_frame.
    if (state == 0) {
        fn::skel_pose_single_matrix(rdram, ctx, into(U32(ctx->r4)), ptr(U32(ctx->r5)));
        return;
    }
    // A positive weight blends with the previous animation and rules out key blending. Otherwise
    // the block's stepped flag asks for a blend between two keys of the same animation.
    const int16_t blend = read_s16(rdram, state + as::blend_weight);
    if (blend <= 0) write_u32(rdram, skel::key_blend_mode, read_u8(rdram, state + as::block + anim_block::flags) & anim_block::stepped);

    Pose p{rdram, ctx, state, U32(ctx->r7), U32(ctx->r5), arg_word(rdram, ctx, 4), read_u8(rdram, state + as::block + anim_block::channel_count), 0, 0, 0, 0, 0};
    // Arguments past the fourth are passed on the stack, so they are read before open_frame moves
    // r29.
    const vaddr callbacks = arg_word(rdram, ctx, 6);
    open_frame(rdram, ctx);
    // Room for two poses of three 16-bit values per channel. The buffers lie below the stack
    // pointer past a 256-byte gap: with 20 channels each takes 240 bytes, putting angles at
    // sp-496, scales at sp-736 and offsets at sp-976.
    const uint32_t buffer = 12 * p.n;
    p.angles = U32(ctx->r29) - 256 - buffer;
    p.scales = p.angles - buffer;
    write_u32(rdram, skel::scratch_angles, p.angles);
    write_u32(rdram, skel::scratch_scales, p.scales);
    write_u32(rdram, skel::scratch_offsets, p.scales - buffer);
    write_u32(rdram, skel::offsets_cursor, p.scales - buffer);
    write_u32(rdram, skel::joint_table, p.joints);
    ctx->f30.fl = 0.0f;

    p.decode(0, state + as::block, read_u32(rdram, state + as::key_address), read_u8(rdram, state + as::key_distance),
             read_f32(rdram, state + as::time), p.angles, p.scales);
    // Picked up where the first decode left its output registers, so the second pose follows the
    // first in each buffer.
    const vaddr angles2 = U32(ctx->r13), scales2 = U32(ctx->r9);
    // Kept aside because a second decode overwrites p.rx, p.ry and p.rz.
    const float r1[3] = {p.rx, p.ry, p.rz};
    int32_t w = blend;
    vaddr last_block = state + as::previous_block;
    // Read back from memory after the first decode, so the value the decoder leaves is the one
    // that counts.
    if (read_u32(rdram, skel::key_blend_mode) != 0) {
        const int32_t key_motion = read_s32(rdram, skel::root_motion);
        write_u32(rdram, skel::root_motion_key, static_cast<uint32_t>(key_motion));
        w = read_s32(rdram, skel::key_fraction);
        last_block = state + as::block;
        // The second key lies key_distance bytes after the first and is decoded from the same
        // block at the same time value.
        p.decode(0, last_block, read_u32(rdram, state + as::key_address) + read_u8(rdram, state + as::key_distance), 0,
                 read_f32(rdram, state + as::time), angles2, scales2);
        if (read_u32(rdram, skel::root_motion_total) != 0 && read_u32(rdram, skel::root_motion_wrap) == 0) {
            const int32_t next = read_s32(rdram, skel::root_motion);
            // Motion of 100 at the first key and 140 at the second, with w = 256, gives 100 + (40
            // * 256 >> 10) = 110. When the wrap word is set, the first key's motion is kept
            // unmixed.
            write_u32(rdram, skel::root_motion, static_cast<uint32_t>(low32(int64_t{key_motion} + (low32((int64_t{next} - key_motion) * w) >> 10))));
        } else if (read_u32(rdram, skel::root_motion_total) != 0) {
            write_u32(rdram, skel::root_motion, static_cast<uint32_t>(key_motion));
        }
    } else if (blend > 0) {
        p.decode(4, last_block, read_u32(rdram, state + as::key_address + 4), read_u8(rdram, state + as::key_distance + 1),
                 read_f32(rdram, state + as::time + 4), angles2, scales2);
    } else {
        // Only one pose was decoded, so the quaternion stages are passed over.
        p.to_registers(callbacks);
        fn::skel_pose_euler_path(rdram, ctx);
        return;
    }
    p.to_registers(callbacks);
    ctx->r14 = reg_of(static_cast<uint32_t>(w));
    // The first pose's root travels in f10 to f12, while to_registers has put the second's in f22
    // to f24. f13 and f14 carry buffer addresses as raw bits, not as float values.
    ctx->f10.fl = r1[0], ctx->f11.fl = r1[1], ctx->f12.fl = r1[2];
    ctx->f13.u32l = angles2;
    ctx->f14.u32l = scales2;
    ctx->r7 = reg_of(last_block);
    fn::skel_pose_blend_path(rdram, ctx);
}

// The blend path's registers at its loops: see the header.
namespace {

// Expects the current joint in r8, the joints left in r9, the weight in r14, the second pose's
// angles in f13 and the blended offsets, or 0, in r23.
void quaternion_loop(uint8_t* rdram, recomp_context* ctx) {
    const Pose p = Pose::from_registers(rdram, ctx);
    p.quat_joints(U32(ctx->r8), U32(ctx->r9), S32(ctx->r14), ctx->f13.u32l, U32(ctx->r23));
    fn::skel_pose_compose(rdram, ctx);
}

void offsets_blend(uint8_t* rdram, recomp_context* ctx) {
    const Pose p = Pose::from_registers(rdram, ctx);
    ctx->r23 = reg_of(p.blend_offsets(S32(ctx->r14)));
    ctx->r8 = reg_of(p.joints);
    ctx->r9 = reg_of(p.count);
    quaternion_loop(rdram, ctx);
}

// Each stage calls the next, so entering at one also runs all those after it: scales, offsets,
// quaternions, composition.
void scale_loop(uint8_t* rdram, recomp_context* ctx) {
    Pose::blend_scales(rdram, U32(ctx->r11), U32(ctx->r12), U32(ctx->r13), S32(ctx->r14));
    offsets_blend(rdram, ctx);
}

// r8 is the current joint, r21 the address just past the last one, and r23 the offsets or 0.
void euler_loop(uint8_t* rdram, recomp_context* ctx) {
    Pose::from_registers(rdram, ctx).euler_joints(U32(ctx->r8), U32(ctx->r21), U32(ctx->r23));
    fn::skel_pose_compose(rdram, ctx);
}

} // namespace

RECOMP_FUNC void skel_pose_blend_path(uint8_t* rdram, recomp_context* ctx) {
    Pose p = Pose::from_registers(rdram, ctx);
    const int32_t w = S32(ctx->r14);
    const float keep = 1.0f - static_cast<float>(w) / 1024.0f;
    // The yaw comes from the second pose, whose block is in r7 and whose angles are in f13, not
    // from the blended rotation.
    p.report_yaw(p.flags_of(U32(ctx->r7)), ctx->f13.u32l);
    // p.rx starts as the second pose's value and is drawn towards the first's: w = 0 gives the
    // first, w = 1024 leaves the second.
    p.rx = p.rx + (ctx->f10.fl - p.rx) * keep;
    p.ry = p.ry + (ctx->f11.fl - p.ry) * keep;
    p.rz = p.rz + (ctx->f12.fl - p.rz) * keep;
    p.to_registers(U32(ctx->r2));
    ctx->r11 = reg_of(p.scales);
    ctx->r12 = reg_of(ctx->f14.u32l);
    ctx->r13 = reg_of(3 * p.count);
    scale_loop(rdram, ctx);
}

RECOMP_FUNC void skel_pose_scale_loop(uint8_t* rdram, recomp_context* ctx) { scale_loop(rdram, ctx); }
RECOMP_FUNC void skel_pose_scale_step(uint8_t* rdram, recomp_context* ctx) { scale_loop(rdram, ctx); }
RECOMP_FUNC void skel_pose_offsets_blend(uint8_t* rdram, recomp_context* ctx) { offsets_blend(rdram, ctx); }
// Resets the joint cursor and count from r17 and r18, but r23 must already hold the blended
// offsets' address.
RECOMP_FUNC void skel_pose_offsets_present(uint8_t* rdram, recomp_context* ctx) {
    ctx->r8 = reg_of(U32(ctx->r17));
    ctx->r9 = reg_of(U32(ctx->r18));
    quaternion_loop(rdram, ctx);
}
RECOMP_FUNC void skel_pose_quaternion_loop(uint8_t* rdram, recomp_context* ctx) { quaternion_loop(rdram, ctx); }
// This entry and the two after it begin the joint at r8 again from its angles, so half-finished
// rows in registers are not used.
RECOMP_FUNC void skel_pose_quaternion_row1(uint8_t* rdram, recomp_context* ctx) { quaternion_loop(rdram, ctx); }
RECOMP_FUNC void skel_pose_quaternion_row2(uint8_t* rdram, recomp_context* ctx) { quaternion_loop(rdram, ctx); }
RECOMP_FUNC void skel_pose_quaternion_tail(uint8_t* rdram, recomp_context* ctx) { quaternion_loop(rdram, ctx); }

RECOMP_FUNC void skel_pose_euler_path(uint8_t* rdram, recomp_context* ctx) {
    const Pose p = Pose::from_registers(rdram, ctx);
    p.report_yaw(p.flags_of(p.state + as::block), p.angles);
    ctx->r8 = reg_of(p.joints);
    ctx->r21 = reg_of(p.joints + sj::bytes * p.count);
    // r21 serves as the end of the joint list only until composition makes it the matrix base.
    ctx->r23 = reg_of(read_u32(rdram, skel::offsets_last));
    euler_loop(rdram, ctx);
}

RECOMP_FUNC void skel_pose_euler_loop(uint8_t* rdram, recomp_context* ctx) { euler_loop(rdram, ctx); }
// The entries from here to skel_pose_euler_rows likewise redo the joint at r8 in full, taking
// nothing from lookups already made.
RECOMP_FUNC void skel_pose_euler_lookups(uint8_t* rdram, recomp_context* ctx) { euler_loop(rdram, ctx); }
RECOMP_FUNC void skel_pose_euler_lookup2(uint8_t* rdram, recomp_context* ctx) { euler_loop(rdram, ctx); }
RECOMP_FUNC void skel_pose_euler_lookup3(uint8_t* rdram, recomp_context* ctx) { euler_loop(rdram, ctx); }
RECOMP_FUNC void skel_pose_euler_rows(uint8_t* rdram, recomp_context* ctx) { euler_loop(rdram, ctx); }

RECOMP_FUNC void skel_pose_compose(uint8_t* rdram, recomp_context* ctx) { Pose::from_registers(rdram, ctx).composition(); }

// Composes the joint at r16 itself before going on, unlike skel_pose_compose_next, which takes
// that joint as done.
RECOMP_FUNC void skel_pose_compose_loop(uint8_t* rdram, recomp_context* ctx) {
    const vaddr joint = U32(ctx->r16), base = U32(ctx->r21);
    compose(rdram, base + 64 * read_u8(rdram, joint + sj::slot), load12(rdram, base + 64 * read_u8(rdram, joint + sj::parent)));
    if (joint_callback(rdram, ctx, false)) compose_rest(rdram, ctx);
}

// Enters with the parent's twelve elements already in f0 to f11 and the local matrix address in
// r23. Comparing r16 with the joint table's start tells whether this is the first joint, which
// reads callback byte 0.
RECOMP_FUNC void skel_pose_compose_product(uint8_t* rdram, recomp_context* ctx) {
    fpr* const f[] = {&ctx->f0, &ctx->f1, &ctx->f2, &ctx->f3, &ctx->f4, &ctx->f5,
                      &ctx->f6, &ctx->f7, &ctx->f8, &ctx->f9, &ctx->f10, &ctx->f11};
    M12 parent;
    for (uint32_t k = 0; k < 12; k++) parent.e[k / 3][k % 3] = f[k]->fl;
    compose(rdram, U32(ctx->r23), parent);
    if (joint_callback(rdram, ctx, U32(ctx->r16) == read_u32(rdram, skel::joint_table))) compose_rest(rdram, ctx);
}

// Goes on after the joint at r16; with r18 at 0 it only closes the frame.
RECOMP_FUNC void skel_pose_compose_next(uint8_t* rdram, recomp_context* ctx) { compose_rest(rdram, ctx); }

// The lookups of the three angles are one step here: entries after any of
// them give the same terms from s0.
RECOMP_FUNC void euler_to_quat_terms(uint8_t* rdram, recomp_context* ctx) {
    const QuatTerms q = quat_terms(rdram, U32(ctx->r16), U32(ctx->r18));
    ctx->f0.fl = q.a.c, ctx->f1.fl = q.a.s, ctx->f2.fl = q.b.c, ctx->f3.fl = q.b.s;
    ctx->f18.fl = q.c.c, ctx->f19.fl = q.c.s;
    ctx->f6.fl = q.f6, ctx->f7.fl = q.f7, ctx->f8.fl = q.f8, ctx->f9.fl = q.f9;
    ctx->f10.fl = q.f10, ctx->f11.fl = q.f11, ctx->f12.fl = q.f12, ctx->f13.fl = q.f13;
    // Moves on to the second pose's triple, which quats depends on for its second call.
    ctx->r16 = reg_of(U32(ctx->r17) + U32(ctx->r12));
}

RECOMP_FUNC void euler_to_quat_terms_b(uint8_t* rdram, recomp_context* ctx) { fn::euler_to_quat_terms(rdram, ctx); }
RECOMP_FUNC void euler_to_quat_terms_c(uint8_t* rdram, recomp_context* ctx) { fn::euler_to_quat_terms(rdram, ctx); }
// Also starts from the triple at r16, so sines and cosines already in registers are looked up
// again.
RECOMP_FUNC void euler_to_quat_terms_products(uint8_t* rdram, recomp_context* ctx) {
    fn::euler_to_quat_terms(rdram, ctx);
}

namespace {
// Pairs each routine, stage entries included, with its address in the game.
const GameFunction functions[] = {
    GAME_FUNC(skel_pose_single_matrix, 0x150A81A0, 0),
    GAME_FUNC(skel_pose_matrices, 0x150A81D0, 0),
    GAME_FUNC(skel_pose_blend_path, 0x150A8414, 0),
    GAME_FUNC(skel_pose_scale_loop, 0x150A84DC, 0),
    GAME_FUNC(skel_pose_scale_step, 0x150A851C, 0),
    GAME_FUNC(skel_pose_offsets_blend, 0x150A8538, 0),
    GAME_FUNC(skel_pose_offsets_present, 0x150A8620, 0),
    GAME_FUNC(skel_pose_quaternion_loop, 0x150A863C, 0),
    GAME_FUNC(skel_pose_quaternion_row1, 0x150A87E8, 0),
    GAME_FUNC(skel_pose_quaternion_row2, 0x150A87FC, 0),
    GAME_FUNC(skel_pose_quaternion_tail, 0x150A8808, 0),
    GAME_FUNC(euler_to_quat_terms, 0x150A8918, 0),
    GAME_FUNC(euler_to_quat_terms_b, 0x150A8954, 0),
    GAME_FUNC(euler_to_quat_terms_c, 0x150A8990, 0),
    GAME_FUNC(euler_to_quat_terms_products, 0x150A89DC, 0),
    GAME_FUNC(skel_pose_euler_path, 0x150A9000, 0),
    GAME_FUNC(skel_pose_euler_loop, 0x150A9074, 0),
    GAME_FUNC(skel_pose_euler_lookups, 0x150A9114, 0),
    GAME_FUNC(skel_pose_euler_lookup2, 0x150A9198, 0),
    GAME_FUNC(skel_pose_euler_lookup3, 0x150A9218, 0),
    GAME_FUNC(skel_pose_euler_rows, 0x150A92A8, 0),
    GAME_FUNC(skel_pose_compose, 0x150A9400, 0),
    GAME_FUNC(skel_pose_compose_loop, 0x150A94DC, 0),
    GAME_FUNC(skel_pose_compose_product, 0x150A956C, 0),
    GAME_FUNC(skel_pose_compose_next, 0x150A96DC, 0),
};
} // namespace

extern const FunctionTable skeletal_pose_functions = functions;

} // namespace game
