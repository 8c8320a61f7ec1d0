/*
 * Poses small hand-built skeletons with the console's matrix routine and compares the matrices it
 * writes with references computed here. The fixture fills console memory with the sine table,
 * joint records, animation blocks and a root matrix; a pose call then rewinds the output cursor,
 * so matrices are read from the start of the buffer by slot. Exact comparisons use the game's own
 * order of float operations, while tolerant ones use double precision. Some later tests enter the
 * routine at inner points with registers set by hand, and they need a complete pose first because
 * it leaves the scratch data and the saved registers below the stack pointer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/frame.h"
#include "game/gfx/anim_keys.h"
#include "game/gfx/skeletal_pose.h"
#include "platform/memory.h"
#include "support/game_fixture.h"

namespace skeletal_pose_test {

using game::vaddr;
namespace as = game::anim_state;
namespace ab = game::anim_block;
namespace sj = game::skel_joint;

constexpr vaddr state = 0x80200000, joints = 0x80220000, buffer = 0x80230000, cursor = 0x80240000,
                root = 0x80240100, list = 0x80240200, callback_bytes = 0x80240300;

// The game's sine table as stored: six decimals, twelve stored otherwise.
float stored_sine(uint32_t i) {
    // The few entries that do not follow the rounding rule are listed by index, so the exact
    // comparisons further down use the same floats as the game.
    struct Odd { uint32_t i; float v; };
    static const Odd odd[] = {{158, 0.465977f}, {167, 0.490227f}, {186, 0.540172f}, {220, 0.624860f},
                              {291, 0.778816f}, {314, 0.821102f}, {355, 0.886222f}, {402, 0.943594f},
                              {419, 0.959571f}, {428, 0.966977f}, {435, 0.972227f}, {455, 0.984748f}};
    for (const Odd& o : odd) if (o.i == i) return o.v;
    // The step is pi/1024, so index 512 is a quarter turn. Index 256 gives sin(pi/4) rounded to
    // 0.707107.
    return static_cast<float>(std::round(std::sin(i * M_PI / 1024.0) * 1e6) / 1e6);
}

// The test-side form of a joint record. The slot selects which 64-byte matrix in the buffer
// receives the result, and the group selects which angles and scales of the animation turn the
// joint, so several joints may share one group.
struct Joint { uint8_t parent, slot, group; float x, y, z; };
// Angles count 65536 to a full turn and scales count 0x4000 as 1.0. A scale of 0 means that the
// axis has none, not that it collapses to nothing.
struct Group { uint16_t x, y, z, sx = 0, sy = 0, sz = 0; };

class SkeletalPose : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // A failed assertion here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs against pages it cannot write.
        ASSERT_TRUE(platform::protect_memory(rdram + 0x80000000u + 0x150A9000u, 0x2000, platform::Protection::read_write));
        // The table has 513 entries, not 512: a cosine is read at 512 - i, which is the last entry
        // when i is 0.
        for (uint32_t i = 0; i <= 512; i++) write_f32(game::sine_quarter_table + 4 * i, stored_sine(i));
        write_u32(cursor, buffer);
        // The list begins with its end value, so no adjustment entry precedes it and the poses
        // come from the animation alone.
        write_u16(list, game::pose_adjust_end);
        const float m[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 20, 30, 1};  // a quarter turn about Y, moved
        for (uint32_t i = 0; i < 16; i++) write_f32(root + 4 * i, m[i]);
    }

    void skeleton(const std::vector<Joint>& js) {
        // The count is kept for pose(), which passes it on. Records of a longer skeleton written
        // earlier stay in memory beyond it.
        joint_count = static_cast<uint32_t>(js.size());
        for (uint32_t i = 0; i < joint_count; i++) {
            const vaddr j = joints + sj::bytes * i;
            write_u8(j + sj::parent, js[i].parent);
            write_u8(j + sj::slot, js[i].slot);
            write_u8(j + sj::group, js[i].group);
            write_f32(j + 4, js[i].x), write_f32(j + 8, js[i].y), write_f32(j + 12, js[i].z);
        }
    }
    // A keyless animation at `block`: its pose is the descriptors' bases.
    void animation(vaddr block, const std::vector<Group>& groups) {
        // The count is one more than the number of groups: a single group writes 2, as do the
        // blocks that other tests build by hand.
        write_u8(block + ab::channel_count, static_cast<uint8_t>(groups.size() + 1));
        vaddr d = block + ab::cycle_motion;
        for (const Group& g : groups) {
            const uint16_t a[3] = {g.x, g.y, g.z}, s[3] = {g.sx, g.sy, g.sz};
            for (uint32_t k = 0; k < 3; k++) {
                // Bit 4 of a base announces that a scale halfword follows, so descriptors vary in
                // length and d advances by one or two halfwords. Angle 0x1234 with scale 0x5000 is
                // written as 0x1230, 0x5000; without a scale it is just 0x1220.
                const uint16_t base = static_cast<uint16_t>((a[k] & 0xFFE0) | (s[k] != 0 ? 0x10 : 0));
                write_u16(d, base), d += 2;
                if (s[k] != 0) write_u16(d, s[k]), d += 2;
            }
        }
        // The second float belongs to the previous animation. Both are set on each call, so a
        // block can be written for either animation without further set-up.
        write_f32(state + as::frame_count, 1.0f);
        write_f32(state + as::frame_count + 4, 1.0f);
    }
    void pose(vaddr anim = state, vaddr callbacks = 0, int32_t height = 0) {
        // The routine advances the cursor past the matrices it writes. Rewinding it first lets a
        // test pose repeatedly and still find slot 0 at the start of the buffer.
        write_u32(cursor, buffer);
        call(game::skel_pose_matrices, cursor, root, anim, joints, joint_count, list, callbacks,
             static_cast<uint32_t>(height));
    }
    // Takes three columns per row and fills in the fourth as 0, 0, 0, 1, with the translation in
    // the last row as row vectors need it.
    void root_matrix(const float (&rows)[4][3]) {
        for (uint32_t r = 0; r < 4; r++)
            for (uint32_t c = 0; c < 4; c++) write_f32(root + 16 * r + 4 * c, c < 3 ? rows[r][c] : r == 3 ? 1.0f : 0.0f);
    }
    // Element e is 4 * row + column, so 5 is the middle of the rotation and 12 to 14 are the
    // translation.
    float at(uint32_t slot, uint32_t e) { return read_f32(buffer + 64 * slot + 4 * e); }

    uint32_t joint_count = 0;
};

// Independent single-precision Euler pose of one joint in the game's order of operations.
struct SC { float s, c; };
SC lookup(uint16_t t) {
    // The low five bits fall below the table's step and are dropped; the next nine index a quarter
    // turn and the top two choose the quadrant. For 0xC000 the index is 0 and the quadrant 3,
    // which gives sine -1 and cosine 0.
    const uint32_t i = t >> 5 & 0x1FF;
    const float u = stored_sine(i), v = stored_sine(512 - i);
    switch (t >> 14) {
    case 0: return {u, v};
    case 1: return {v, 0.0f - u};
    // Subtracting from 0.0f yields +0 for a zero entry, where a plain negation would yield -0.
    case 2: return {0.0f - u, 0.0f - v};
    default: return {0.0f - v, u};
    }
}

void euler_reference(const Group& g, float m[3][3]) {
    // The scale flag in bit 4 is included as in the stored descriptor, but lookup() shifts it out,
    // so it cannot change the angle.
    const SC a = lookup((g.x & 0xFFE0) | (g.sx ? 0x10 : 0)), b = lookup((g.y & 0xFFE0) | (g.sy ? 0x10 : 0)),
             c = lookup((g.z & 0xFFE0) | (g.sz ? 0x10 : 0));
    const float sasc = a.s * c.s, casc = a.c * c.s, sacc = a.s * c.c, cacc = a.c * c.c;
    const float r[3][3] = {{b.c * c.c, b.c * c.s, 0.0f - b.s},
                           {sacc * b.s - casc, sasc * b.s + cacc, a.s * b.c},
                           {cacc * b.s + sasc, casc * b.s - sacc, a.c * b.c}};
    const uint16_t s[3] = {g.sx, g.sy, g.sz};
    // Each scale multiplies a whole row, in steps of 1/16384: 0x5000 gives 1.25 and 0x3000 gives
    // 0.75. A row without a scale is not multiplied at all, so it keeps its exact bits.
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++) m[i][k] = s[i] ? r[i][k] * (static_cast<float>(s[i]) * 6.103515625e-05f) : r[i][k];
}

TEST_F(SkeletalPose, WithoutAnimStateOneCopyOfTheRoot) {
    skeleton({{0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}});
    // Address 0 stands for no animation state. The comparison is on raw words, so even the sign of
    // a zero must match the root.
    pose(0);
    for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(read_u32(buffer + 4 * i), read_u32(root + 4 * i)) << i;
    EXPECT_EQ(read_u32(cursor), buffer + 64) << "one matrix whatever the joint count";
}

TEST_F(SkeletalPose, EulerChainMatchesSingleAndDoubleReferences) {
    const Group g0{0x1234, 0x9870, 0x4450, 0x5000, 0, 0x3000}, g1{0xF0A0, 0x2000, 0x7FE0};
    animation(state + as::block, {g0, g1});
    // Joint 0 names parent 9, which does not exist in this skeleton; the result must still hang
    // from the root, as the first joint does.
    skeleton({{9, 0, 0, 1, 2, 3}, {0, 1, 1, 4, -5, 6}});
    pose();
    EXPECT_EQ(read_u32(cursor), buffer + 128);
    // Joint 0 under the root (root translation 0); joint 1 under joint 0.
    float l0[3][3], l1[3][3];
    euler_reference(g0, l0);
    euler_reference(g1, l1);
    float p[4][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {10, 20, 30}};
    float w0[4][3];
    const float t0[3] = {1, 2, 3}, t1[3] = {4, -5, 6};
    // Float addition is not associative, so the brackets and the order of terms are part of the
    // reference: column 1 starts with the third term, unlike the other two. Tidying them could
    // change last bits and break the exact comparisons. For t0 = (1, 2, 3) under p the translation
    // is (13, 22, 29).
    auto product = [](const float l[3][3], const float t[3], const float pm[4][3], float out[4][3]) {
        for (int i = 0; i < 3; i++) {
            out[i][0] = (l[i][0] * pm[0][0] + l[i][1] * pm[1][0]) + l[i][2] * pm[2][0];
            out[i][1] = (l[i][2] * pm[2][1] + l[i][0] * pm[0][1]) + l[i][1] * pm[1][1];
            out[i][2] = (l[i][0] * pm[0][2] + l[i][1] * pm[1][2]) + l[i][2] * pm[2][2];
        }
        for (int c = 0; c < 3; c++) out[3][c] = ((t[0] * pm[0][c] + pm[3][c]) + t[1] * pm[1][c]) + t[2] * pm[2][c];
    };
    float w1[4][3];
    product(l0, t0, p, w0);
    // The second joint takes w0, the finished world matrix of the first, so an error in joint 0
    // would show in both slots.
    product(l1, t1, w0, w1);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(at(0, 4 * r + c), w0[r][c]) << r << c;
            EXPECT_EQ(at(1, 4 * r + c), w1[r][c]) << r << c;
        }

    // Double precision with exact sines: Rx·Ry·Rz (row vectors), scaled
    // rows; the table's step leaves out the angle's low five bits.
    auto rot = [](const Group& g, double m[3][3]) {
        const double k = M_PI / 32768.0;
        const double a = (g.x & 0xFFE0) * k, b = (g.y & 0xFFE0) * k, c = (g.z & 0xFFE0) * k;
        const double r[3][3] = {{cos(b) * cos(c), cos(b) * sin(c), -sin(b)},
                                {sin(a) * sin(b) * cos(c) - cos(a) * sin(c), sin(a) * sin(b) * sin(c) + cos(a) * cos(c), sin(a) * cos(b)},
                                {cos(a) * sin(b) * cos(c) + sin(a) * sin(c), cos(a) * sin(b) * sin(c) - sin(a) * cos(c), cos(a) * cos(b)}};
        const uint16_t s[3] = {g.sx, g.sy, g.sz};
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) m[i][j] = r[i][j] * (s[i] ? s[i] / 16384.0 : 1.0);
    };
    double d0[3][3], d1[3][3], w0d[3][3];
    rot(g0, d0);
    rot(g1, d1);
    const double pd[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            w0d[i][j] = d0[i][0] * pd[0][j] + d0[i][1] * pd[1][j] + d0[i][2] * pd[2][j];
            // The tolerance leaves room for the table's six decimals and for float rounding, while
            // a wrong rotation order or sign would be far outside it.
            EXPECT_NEAR(at(0, 4 * i + j), w0d[i][j], 1e-5);
        }
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(at(1, 4 * i + j), d1[i][0] * w0d[0][j] + d1[i][1] * w0d[1][j] + d1[i][2] * w0d[2][j], 1e-5);
}

TEST_F(SkeletalPose, BlendWeightsAndShortWay) {
    skeleton({{0, 0, 0, 0, 0, 0}});
    const Group current{0x7000, 0x0000, 0x0000, 0, 0x2000, 0}, previous{0x9000, 0x0000, 0x0000, 0x2000, 0, 0};
    animation(state + as::block, {current});
    animation(state + as::previous_block, {previous});
    std::vector<float> alone_current, alone_previous;
    pose();
    for (uint32_t e = 0; e < 16; e++) alone_current.push_back(at(0, e));
    // The previous pose is placed in the current block for a moment to record what it looks like
    // alone. The current one must be put back before blending.
    animation(state + as::block, {previous});
    pose();
    for (uint32_t e = 0; e < 16; e++) alone_previous.push_back(at(0, e));
    animation(state + as::block, {current});

    // The weight is signed: -5 is stored as 0xFFFB, and reading it as unsigned would make it a
    // very large weight instead of none.
    write_u16(state + as::blend_weight, static_cast<uint16_t>(-5));  // no blend: the current pose bit for bit
    pose();
    for (uint32_t e = 0; e < 15; e++) EXPECT_EQ(at(0, e), alone_current[e]) << e;

    // 1024 is the full weight. The tolerance is needed here because the result passes through the
    // blend, whereas the pose recorded alone did not.
    write_u16(state + as::blend_weight, 1024);  // the previous animation alone
    pose();
    for (uint32_t e = 0; e < 15; e++) EXPECT_NEAR(at(0, e), alone_previous[e], 2e-6) << e;

    // Halfway: X angles 0x7000 and 0x9000 meet at half a turn, not at 0;
    // scales 0x2000 against none blend from 0x4000 to 0x3000.
    write_u16(state + as::blend_weight, 512);
    pose();
    // Row 1 of Rx(pi) is (0, -1, 0) under the root's quarter turn about Y.
    EXPECT_NEAR(at(0, 4), 0.0f, 1e-5);
    // 0x7000 and 0x9000 are 157.5 and 202.5 degrees, so they meet at 180. Averaging a scale of 0.5
    // with an absent one, which counts as 1, gives 0.75.
    EXPECT_NEAR(at(0, 5), -0.75f, 1e-5) << "the short way, scaled by 0x3000";
    EXPECT_NEAR(at(0, 6), 0.0f, 1e-5);
    // The squared length of a row does not depend on the rotation, so this checks the scale by
    // itself: 0.75 x 0.75 = 0.5625.
    EXPECT_NEAR(at(0, 0) * at(0, 0) + at(0, 1) * at(0, 1) + at(0, 2) * at(0, 2), 0.5625f, 1e-5) << "row 0 scaled 0.75";
}

TEST_F(SkeletalPose, BlendedTranslationOffsetsByWhichPoseHasThem) {
    // One joint at the origin; each animation's group 0 either carries the
    // translation offsets of its key or none. Halfway between the two.
    skeleton({{0, 0, 0, 0, 0, 0}});
    constexpr vaddr key_current = 0x80250000, key_previous = 0x80250100;
    // In world units these are (1, 2, 3) and (3, 4, 5). At half weight they give (2, 3, 4)
    // together, and half of one of them when the other animation has none.
    const int16_t o1[3] = {16, 32, 48}, o2[3] = {48, 64, 80};  // 1/16 world units
    for (uint32_t k = 0; k < 3; k++) {
        write_u16(key_current + 2 * k, static_cast<uint16_t>(o1[k]));
        write_u16(key_previous + 2 * k, static_cast<uint16_t>(o2[k]));
    }
    auto block = [&](vaddr b, bool offsets) {
        // The first 24 bytes are cleared on each call because the rows reuse both blocks, and a
        // mask bit or flag left from the row before would change the pose.
        for (uint32_t i = 0; i < 24; i += 4) write_u32(b + i, 0);
        write_u8(b + ab::channel_count, 2);
        write_u8(b + ab::flags, offsets ? ab::has_offsets : 0);
        // With offsets present the halfword at this position is a mask with group 0 in its top
        // bit; the zeros after it serve as unturned, unscaled descriptors.
        if (offsets) write_u16(b + ab::cycle_motion, 0x8000);  // group 0's mask bit
    };
    write_u32(state + as::key_address, key_current);
    write_u32(state + as::key_address + 4, key_previous);
    write_f32(state + as::frame_count, 1.0f);
    write_f32(state + as::frame_count + 4, 1.0f);
    write_u16(state + as::blend_weight, 512);
    struct Row {
        const char* what;
        bool current, previous;
        float t[3];  // the joint's local translation
    };
    const Row rows[] = {
        {"both: halfway from o1 to o2", true, true, {2.0f, 3.0f, 4.0f}},
        {"current only: halfway from o1 to none", true, false, {0.5f, 1.0f, 1.5f}},
        {"previous only: halfway from none to o2", false, true, {1.5f, 2.0f, 2.5f}},
        {"neither: the record's translation", false, false, {0.0f, 0.0f, 0.0f}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        block(state + as::block, r.current);
        block(state + as::previous_block, r.previous);
        pose();
        // Under the root's quarter turn about Y and its move by (10, 20, 30).
        EXPECT_FLOAT_EQ(at(0, 12), r.t[2] + 10.0f);
        EXPECT_FLOAT_EQ(at(0, 13), r.t[1] + 20.0f);
        EXPECT_FLOAT_EQ(at(0, 14), 30.0f - r.t[0]);
    }
}

TEST_F(SkeletalPose, TheRootTranslationMovesTheFirstJointsParent) {
    // One unturned joint at the origin: its world translation is the root's
    // translation moved by the decoded root translation r turned by the
    // root's rows, T + ((r0·R0 + r1·R1) + r2·R2), at values where another
    // grouping, the root's columns or a missing 1/1024 give other floats.
    const float rows[4][3] = {{-0.341f, -0.554f, 0.623f}, {0.97f, 0.705f, 0.612f}, {0.637f, 0.48f, -0.547f},
                              {3.53f, -28.89f, -94.2f}};
    root_matrix(rows);
    skeleton({{0, 0, 0, 0, 0, 0}});
    // Both blocks are written because the second case blends; with equal, unturned angles only the
    // root translation can differ between the two poses.
    animation(state + as::block, {{0, 0, 0}});
    animation(state + as::previous_block, {{0, 0, 0}});
    // The bases are signed bytes, so -5 is stored as 0xFB and must come back negative.
    auto root_bases = [&](vaddr block, int8_t x, int8_t y, int8_t z) {
        write_u8(block + ab::root_x, static_cast<uint8_t>(x));
        write_u8(block + ab::root_y, static_cast<uint8_t>(y));
        write_u8(block + ab::root_z, static_cast<uint8_t>(z));
    };
    root_bases(state + as::block, 3, -2, 5);
    root_bases(state + as::previous_block, -5, 4, -3);
    // The brackets repeat the grouping given above, since the result is compared exactly.
    auto moved = [&](const float r[3], uint32_t c) {
        return rows[3][c] + ((r[0] * rows[0][c] + r[1] * rows[1][c]) + r[2] * rows[2][c]);
    };
    struct Row {
        const char* what;
        int16_t weight;
        float r[3];  // the root translation in world units
    };
    // This is the share of the current pose, 0.70703125, because the weight counts toward the
    // previous one.
    const float keep = 1.0f - 300.0f / 1024.0f;
    const Row cases[] = {
        // Bases in units of 4, the height of 7 added to y: (3, -2 + 7, 5) x 4.
        {"one pose", 0, {12.0f, 20.0f, 20.0f}},
        // The previous pose's (-5, 4 + 7, -3) x 4096 plus (current - previous) x (1 - W).
        {"blended at 300", 300,
         {(-20480.0f + (12288.0f - -20480.0f) * keep) * 0.0009765625f,
          (45056.0f + (20480.0f - 45056.0f) * keep) * 0.0009765625f,
          (-12288.0f + (20480.0f - -12288.0f) * keep) * 0.0009765625f}},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.what);
        write_u16(state + as::blend_weight, static_cast<uint16_t>(row.weight));
        pose(state, 0, 7);
        for (uint32_t c = 0; c < 3; c++) EXPECT_EQ(at(0, 12 + c), moved(row.r, c)) << c;
        for (uint32_t r = 0; r < 3; r++)
            for (uint32_t c = 0; c < 3; c++) EXPECT_EQ(at(0, 4 * r + c), rows[r][c]) << "the root's rows unchanged";
    }
}

// The rotation a unit quaternion q = (w, x, y, z) gives a row vector v.
void rotate(const double q[4], const double v[3], double out[3]) {
    // Uses v + w t + u x t with t = 2 (u x v), which needs q to have unit length. A quarter turn
    // about Z, q = (0.7071, 0, 0, 0.7071), takes (1, 0, 0) to (0, 1, 0).
    const double u[3] = {q[1], q[2], q[3]};
    auto cross = [](const double a[3], const double b[3], double o[3]) {
        o[0] = a[1] * b[2] - a[2] * b[1], o[1] = a[2] * b[0] - a[0] * b[2], o[2] = a[0] * b[1] - a[1] * b[0];
    };
    double t[3], c[3];
    cross(u, v, t);
    for (double& e : t) e *= 2;
    cross(u, t, c);
    for (int i = 0; i < 3; i++) out[i] = v[i] + q[0] * t[i] + c[i];
}

// Hamilton product p q.
void qmul(const double p[4], const double q[4], double out[4]) {
    out[0] = p[0] * q[0] - p[1] * q[1] - p[2] * q[2] - p[3] * q[3];
    out[1] = p[0] * q[1] + p[1] * q[0] + p[2] * q[3] - p[3] * q[2];
    out[2] = p[0] * q[2] - p[1] * q[3] + p[2] * q[0] + p[3] * q[1];
    out[3] = p[0] * q[3] + p[1] * q[2] - p[2] * q[1] + p[3] * q[0];
}

TEST_F(SkeletalPose, BlendsOfTurnsAboutEveryAxis) {
    // Two poses turning about X, Y and Z (one angle of each negative) mixed at
    // weight 300, against the exact rotations: each pose's quaternion is
    // qz·qy·qx of its half angles (the table's step leaves out the angles'
    // low six bits), the mix takes the short way and is normalised.
    const float identity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    root_matrix(identity);
    skeleton({{0, 0, 0, 0, 0, 0}});
    const Group current{0x1240, 0xE4C0, 0x3080}, previous{0x2A00, 0x1380, 0xF140};
    animation(state + as::block, {current});
    animation(state + as::previous_block, {previous});
    write_u16(state + as::blend_weight, 300);
    pose();
    auto pose_quaternion = [](const Group& g, double q[4]) {
        double axis[3][4];
        const uint16_t angles[3] = {g.x, g.y, g.z};
        for (int k = 0; k < 3; k++) {
            // Dividing by 65536 instead of 32768 halves the angle. The halved angle moves through
            // the table at half speed, so one table step spans 64 angle units and six bits are
            // lost, not five. 0xE4C0 is read as -6976, about -19.2 degrees after halving.
            const double half = ((static_cast<int16_t>(angles[k] & 0xFFE0) >> 6) << 6) * M_PI / 65536.0;
            for (int j = 0; j < 4; j++) axis[k][j] = 0;
            axis[k][0] = std::cos(half), axis[k][1 + k] = std::sin(half);
        }
        double zy[4];
        // The order of the products matters: the rightmost factor acts first, so this turns about
        // X, then Y, then Z, the same sequence as Rx·Ry·Rz on row vectors.
        qmul(axis[2], axis[1], zy);
        qmul(zy, axis[0], q);
    };
    double q1[4], q2[4], q[4];
    pose_quaternion(current, q1);
    pose_quaternion(previous, q2);
    const double w = 300.0 / 1024.0;
    // q and -q are the same rotation, but mixing them gives different results. A negative dot
    // product means the two lie on opposite sides, and flipping one selects the shorter path.
    const double sign = q1[0] * q2[0] + q1[1] * q2[1] + q1[2] * q2[2] + q1[3] * q2[3] < 0 ? -1.0 : 1.0;
    double n = 0;
    // The weight belongs to the previous pose, and n gathers the squared length in the same pass
    // for the normalisation below.
    for (int j = 0; j < 4; j++) q[j] = q1[j] * (1 - w) + sign * q2[j] * w, n += q[j] * q[j];
    for (double& e : q) e /= std::sqrt(n);
    for (int i = 0; i < 3; i++) {
        // Rotating the basis vector of axis i gives row i of the matrix, since the pose uses row
        // vectors.
        const double basis[3] = {i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0};
        double row[3];
        rotate(q, basis, row);
        for (int j = 0; j < 3; j++) EXPECT_NEAR(at(0, 4 * i + j), row[j], 1e-5) << i << j;
    }
}

TEST_F(SkeletalPose, BlendsLookTheirQuaternionsUpThroughTheSubroutine) {
    // A replacement of the quaternion-terms subroutine decides the blend: it
    // plants q1 = (0.6, 0.8, 0, 0) for the first triple and q2 = (0.8, 0, 0.6,
    // 0) for the second; halfway the joint turns by (0.7, 0.4, 0.3, 0).
    const float identity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    root_matrix(identity);
    skeleton({{0, 0, 0, 0, 0, 0}});
    animation(state + as::block, {{0x1000, 0x2000, 0x3000}});
    animation(state + as::previous_block, {{0x4000, 0x5000, 0x6000}});
    write_u16(state + as::blend_weight, 512);
    struct Seen { uint32_t s0, s2, t3, s6; };
    std::vector<Seen> seen;
    neighbours.fake(game::fn::euler_to_quat_terms, [&](uint8_t*, recomp_context* c) {
        // Registers are recorded on entry, before the fake changes s0, so the checks below see
        // what the caller passed in.
        seen.push_back({U32(c->r16), U32(c->r18), U32(c->r11), U32(c->r22)});
        // The terms are cleared first so that the products the fake does not set add nothing to
        // the quaternion.
        for (fpr* f : {&c->f6, &c->f7, &c->f8, &c->f9, &c->f10, &c->f11, &c->f12, &c->f13, &c->f18, &c->f19}) f->fl = 0;
        // The entry has already been pushed, so an odd size means the first call, for the current
        // pose.
        if (seen.size() % 2 == 1) {
            c->f10.fl = 0.6f, c->f12.fl = 0.8f;               // qw = f10 + f11, qx = f12 - f13
        } else {
            c->f10.fl = 0.8f, c->f7.fl = 0.6f, c->f18.fl = 1;  // qy = f7·f18 + f8·f19
        }
        // Moving s0 on is part of the routine's contract: the caller does not set it again, and
        // the second call finds its triple only where this leaves it.
        c->r16 = game::reg_of(U32(c->r17) + U32(c->r12));  // s0 = s1 + t4
    });
    pose();
    // The address is read after posing because the routine chooses where its scratch area lies and
    // stores it there.
    const vaddr angles = read_u32(game::skel::scratch_angles);
    ASSERT_EQ(seen.size(), 2u) << "one call for each pose's triple";
    EXPECT_EQ(seen[0].s0, angles) << "the current pose's triple";
    EXPECT_EQ(seen[1].s0, angles + 6) << "then the previous pose's, where the first call left s0";
    for (const Seen& s : seen) {
        EXPECT_EQ(s.s2, game::sine_quarter_table);
        EXPECT_EQ(s.t3, 0x7FCu);
        EXPECT_EQ(s.s6, 0x800u);
    }
    // Halfway between the planted quaternions is (0.7, 0.4, 0.3, 0), whose squared length is 0.49
    // + 0.16 + 0.09 = 0.74. Their dot product is positive, so neither sign is flipped.
    const double q[4] = {0.7 / std::sqrt(0.74), 0.4 / std::sqrt(0.74), 0.3 / std::sqrt(0.74), 0};
    for (int i = 0; i < 3; i++) {
        const double basis[3] = {i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0};
        double row[3];
        rotate(q, basis, row);
        for (int j = 0; j < 3; j++) EXPECT_NEAR(at(0, 4 * i + j), row[j], 1e-6) << i << j;
    }
}

TEST_F(SkeletalPose, KeyToKeyRootMotionAndReportedYaw) {
    // Stepped keys with a root-motion Z field and a reported yaw; group 0
    // has an 8-bit Y angle. Key K: Z 10, Y 4; key K+1: Z 30, Y 8.
    const vaddr block = state + as::block, keys = 0x80260000;
    write_u8(block + ab::channel_count, 2);
    write_u8(block + ab::flags, ab::stepped | ab::root_motion | ab::reports_yaw | 8);
    write_u8(block + ab::spacing, 3);
    write_u16(block + ab::cycle_motion, 500);
    write_u16(block + 14, 0), write_u16(block + 16, 0x0008), write_u16(block + 18, 0);
    // Each key is one halfword with Z in the high byte and Y in the low one, and the next key lies
    // 0x20 bytes on, as the key distance below states.
    write_u16(keys, 10 << 8 | 4);
    write_u16(keys + 0x20, 30 << 8 | 8);
    write_u32(state + as::key_address, keys);
    write_u8(state + as::key_distance, 0x20);
    write_f32(state + as::frame_count, 60.0f);
    skeleton({{0, 0, 0, 0, 0, 0}});

    struct Case { float time; int32_t motion; };
    // Motion is in 1/1024 units. At time 5 the pose lies 256/1024 of the way between the keys:
    // 10240 + 5120 = 15360, which is Z 15. At 59.5 of 60 frames there is no key to move toward, so
    // it stays at 10240.
    for (const Case& c : {Case{5.0f, 10 * 1024 + (20 * 1024 * 256 >> 10)}, Case{59.5f, 10 * 1024}}) {
        write_f32(state + as::time, c.time);
        pose();
        EXPECT_EQ(static_cast<int32_t>(read_u32(game::skel::root_motion)), c.motion) << c.time << ": past the end, key K's value";
        EXPECT_EQ(static_cast<int32_t>(read_u32(game::skel::root_motion_total)), 500);
        // The 8-bit key value is scaled by 32 to the 16-bit angle range, so 8 is reported as 256.
        EXPECT_EQ(read_u32(game::skel::reported_yaw), 8u * 32) << "key K+1's Y angle";
    }
    write_u8(block + ab::flags, ab::stepped | ab::root_motion | 8);
    pose();
    // The yaw was 256 after the loop, so reading 0 shows that the routine writes it even when the
    // flag is absent.
    EXPECT_EQ(read_u32(game::skel::reported_yaw), 0u);
}

TEST_F(SkeletalPose, EulerPathEntryContinuesFromItsRegisters) {
    skeleton({{0, 0, 0, 1, 2, 3}, {0, 1, 1, 4, 5, 6}});
    animation(state + as::block, {{0x1000, 0x2000, 0x3000, 0x5000}, {0x4000, 0x5000, 0x6000}});
    pose();
    std::vector<uint32_t> whole;
    // The buffer is zeroed while it is copied, so the comparison can pass only if the second run
    // writes the matrices again.
    for (uint32_t i = 0; i < 32; i++) whole.push_back(read_u32(buffer + 4 * i)), write_u32(buffer + 4 * i, 0);

    // The decoded pose is still in the scratch buffers below the frame.
    const recomp_context before = ctx;
    // The inner entry expects the frame to be open already, so the stack pointer is lowered by
    // hand. Nothing may overwrite the memory below it after pose(), because the exit restores
    // registers from there.
    ctx.r29 = game::reg_of(U32(ctx.r29) - game::skel::pose_frame_size);
    ctx.r6 = game::reg_of(state);
    ctx.r17 = game::reg_of(joints);
    // This is the number of joints still to be posed, matching the two records of the skeleton.
    ctx.r18 = 2;
    ctx.r20 = game::reg_of(root);
    ctx.r2 = 0;
    ctx.f22.fl = ctx.f23.fl = ctx.f24.fl = 0.0f;
    write_u32(cursor, buffer);
    game::skel_pose_euler_path(rdram, &ctx);
    for (uint32_t i = 0; i < 32; i++) EXPECT_EQ(read_u32(buffer + 4 * i), whole[i]) << i;
    EXPECT_EQ(read_u32(cursor), buffer + 128);
    EXPECT_EQ(ctx.r29, before.r29) << "the frame closes";
    // r16 and f20 are reloaded from the frame that the complete pose left behind, so they must
    // equal the values the caller held then.
    EXPECT_EQ(ctx.r16, before.r16);
    EXPECT_EQ(ctx.f20.u64, before.f20.u64);
}

TEST_F(SkeletalPose, QuaternionLoopEntryContinuesFromItsRegisters) {
    skeleton({{0, 0, 0, 1, 2, 3}, {0, 1, 1, 4, 5, 6}});
    animation(state + as::block, {{0x1000, 0x2000, 0x3000, 0x5000}, {0x4000, 0x5000, 0x6000}});
    animation(state + as::previous_block, {{0x9000, 0x1000, 0x0000}, {0x2000, 0x3000, 0x4000, 0, 0x3000}});
    write_u16(state + as::blend_weight, 300);
    pose();
    std::vector<uint32_t> whole;
    for (uint32_t i = 0; i < 32; i++) whole.push_back(read_u32(buffer + 4 * i)), write_u32(buffer + 4 * i, 0);

    // Scales are blended in place by now: the joint loop only rebuilds.
    const recomp_context before = ctx;
    // As with the Euler entry, the frame is opened by hand over the one left by pose(), so the
    // scratch angles and saved registers are still in place.
    ctx.r29 = game::reg_of(U32(ctx.r29) - game::skel::pose_frame_size);
    ctx.r6 = game::reg_of(state);
    ctx.r17 = game::reg_of(joints), ctx.r8 = game::reg_of(joints);
    ctx.r18 = 2, ctx.r9 = 2;
    ctx.r20 = game::reg_of(root);
    ctx.r2 = 0, ctx.r23 = 0, ctx.r14 = 300;
    // The address travels as raw bits in a float register. The previous pose's angles follow the
    // current ones: two groups of three halfwords take 12 bytes.
    ctx.f13.u32l = read_u32(game::skel::scratch_angles) + 12;
    ctx.f22.fl = ctx.f23.fl = ctx.f24.fl = 0.0f;
    write_u32(cursor, buffer);
    game::skel_pose_quaternion_loop(rdram, &ctx);
    for (uint32_t i = 0; i < 32; i++) EXPECT_EQ(read_u32(buffer + 4 * i), whole[i]) << i;
    EXPECT_EQ(ctx.r29, before.r29);
}

TEST_F(SkeletalPose, ProductEntryTakesTheParentFromRegisters) {
    skeleton({{0, 0, 0, 0, 0, 0}, {0, 1, 0, 1, 2, 3}});
    animation(state + as::block, {{0, 0, 0}});
    // The exit of the inner entry reloads registers from the frame, so a complete pose has to run
    // before it. The matrices it writes are not used.
    pose();  // leaves a frame's saved registers below sp
    const vaddr local = buffer + 64;
    const float l[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 2, 3};  // a quarter turn about Z, moved
    const float parent[12] = {2, 0, 0, 0, 2, 0, 0, 0, 2, 10, 20, 30};  // scaled by 2, moved
    // Twelve packed values are spread over rows of four floats, leaving the fourth column alone: k
    // = 5 goes to byte offset 16 + 8.
    for (uint32_t k = 0; k < 12; k++) write_f32(local + 16 * (k / 3) + 4 * (k % 3), l[k]);
    // The parent arrives in f0 to f11, three registers to a row, with the translation in the last
    // three.
    fpr* const f[] = {&ctx.f0, &ctx.f1, &ctx.f2, &ctx.f3, &ctx.f4, &ctx.f5, &ctx.f6, &ctx.f7, &ctx.f8, &ctx.f9, &ctx.f10, &ctx.f11};
    for (uint32_t k = 0; k < 12; k++) f[k]->fl = parent[k];
    const gpr sp = ctx.r29;
    ctx.r29 = game::reg_of(U32(sp) - game::skel::pose_frame_size);
    // r23 names the local matrix, which is replaced by the product in place. With r18 at 0 no
    // joint remains, so the routine closes its frame after this one.
    ctx.r23 = game::reg_of(local), ctx.r16 = game::reg_of(joints + 16), ctx.r18 = 0, ctx.r21 = game::reg_of(buffer), ctx.r2 = 0;
    game::skel_pose_compose_product(rdram, &ctx);
    // The rows double, and the translation is (1, 2, 3) x 2 + (10, 20, 30) = (12, 24, 36).
    const float expected[12] = {0, 2, 0, -2, 0, 0, 0, 0, 2, 12, 24, 36};
    for (uint32_t k = 0; k < 12; k++) EXPECT_EQ(read_f32(local + 16 * (k / 3) + 4 * (k % 3)), expected[k]) << k;
    EXPECT_EQ(ctx.r29, sp);
}

// Callback routines the tests enter at console addresses.
constexpr vaddr keeping_callback = 0x80400000, handing_callback = 0x80400010, moving_callback = 0x80400020;

TEST_F(SkeletalPose, CallbacksKeepRegistersOrTakeThePassOver) {
    // This routine is used with mode 1, in which posing must protect its own registers, including
    // the stack pointer, from whatever the callback does to them.
    enter(keeping_callback, [](uint8_t*, recomp_context* c) {
        for (gpr* r : {&c->r2, &c->r8, &c->r16, &c->r17, &c->r18, &c->r21, &c->r29}) *r = 0x1234;  // wrecks everything
        c->f20.u64 = c->f30.u64 = 7;
    });
    // In mode 0 the callback does not simply return: it continues the pass itself by calling the
    // routine at this address.
    enter(handing_callback, [](uint8_t* r, recomp_context* c) { LOOKUP_FUNC(0x150A96DC)(r, c); });
    enter(moving_callback, [](uint8_t* r, recomp_context* c) {
        // Offset 48 is element 12 of the matrix. The change is made before the pass goes on, so
        // joints posed later under this one start from the moved matrix.
        game::write_f32(r, U32(c->r23) + 48, 1000.0f);  // the joint's world translation X
        LOOKUP_FUNC(0x150A96DC)(r, c);
    });
    skeleton({{0, 0, 0, 0, 0, 0}, {0, 1, 0, 1, 0, 0}, {1, 2, 0, 0, 1, 0}});
    animation(state + as::block, {{0, 0, 0}});
    pose();
    std::vector<float> plain;
    for (uint32_t e = 0; e < 192 / 4; e++) plain.push_back(read_f32(buffer + 4 * e));

    // Caller's frame above sp marked: posing must not touch it.
    const vaddr sp = U32(ctx.r29);
    for (uint32_t i = 0; i < 64; i += 4) write_u32(sp + i, 0xA5A5A5A5);
    // Distinct marks in registers that the caller expects to keep, so a swapped or missing restore
    // shows up as the wrong value.
    ctx.r16 = 0x16, ctx.r23 = 0x23, ctx.r30 = 0x30, ctx.r31 = 0x31;
    ctx.f20.u64 = 0x2020, ctx.f30.u64 = 0x3030;

    struct Case { vaddr routine; uint32_t mode; bool moved; };
    for (const Case& cs : {Case{keeping_callback, 1, false}, Case{handing_callback, 0, false}, Case{moving_callback, 0, true}}) {
        // Table entries take eight bytes, the routine first and the mode after it. The callback
        // byte for the joint is an index into this table, so 2 selects the entry written here.
        write_u32(game::skel_joint_callbacks + 8 * 2, cs.routine);
        write_u32(game::skel_joint_callbacks + 8 * 2 + 4, cs.mode);
        write_u8(callback_bytes + 1, 2);  // joint in slot 1
        pose(state, callback_bytes);
        EXPECT_EQ(read_u32(cursor), buffer + 192);
        EXPECT_EQ(at(0, 12), plain[12]);
        EXPECT_EQ(at(1, 12), cs.moved ? 1000.0f : plain[16 + 12]) << cs.routine;
        // Joint 2 is offset from joint 1 only along Y, so its X equals its parent's, 1000 when
        // moved, while its Y must not change.
        EXPECT_EQ(at(2, 12), cs.moved ? 1000.0f : plain[32 + 12]) << "children inherit the change";
        EXPECT_EQ(at(2, 13), plain[32 + 13]);
        EXPECT_EQ(U32(ctx.r29), sp);
        EXPECT_EQ(ctx.r16, 0x16u);
        EXPECT_EQ(ctx.r23, 0x23u);
        EXPECT_EQ(ctx.r30, 0x30u);
        EXPECT_EQ(ctx.r31, 0x31u);
        EXPECT_EQ(ctx.f20.u64, 0x2020u);
        EXPECT_EQ(ctx.f30.u64, 0x3030u);
        for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(read_u32(sp + i), 0xA5A5A5A5u) << i;
        const vaddr angles = read_u32(game::skel::scratch_angles);
        // Scratch data must lie below the open frame with a margin, or writing angles would
        // overwrite the saved registers.
        EXPECT_LT(angles, sp - game::skel::pose_frame_size - 255) << "scratch below the frame and its gap";
    }
}

TEST_F(SkeletalPose, EulerToQuatTermsHalfAngles) {
    // X a quarter turn, Y minus a quarter turn, Z 0.
    const vaddr angles = 0x80250000;
    write_u16(angles, 0x4000), write_u16(angles + 2, 0xC000), write_u16(angles + 4, 0);
    ctx.r16 = game::reg_of(angles);
    // On exit s0 becomes s1 + t4, whatever it was before, hence the expected angles + 0x106.
    ctx.r17 = game::reg_of(angles + 0x100), ctx.r12 = 6;
    ctx.r18 = game::reg_of(game::sine_quarter_table);
    game::euler_to_quat_terms(rdram, &ctx);
    // Half of a quarter turn is 45 degrees, table index 256, where sine and cosine are equal; only
    // the sign of the Y sine tells the two apart.
    const float h = stored_sine(256);
    EXPECT_EQ(ctx.f0.fl, h);
    EXPECT_EQ(ctx.f1.fl, h);
    EXPECT_EQ(ctx.f2.fl, -h) << "negative angles take the other sign";
    EXPECT_EQ(ctx.f3.fl, h);
    EXPECT_EQ(ctx.f18.fl, 1.0f);
    EXPECT_EQ(ctx.f19.fl, 0.0f);
    EXPECT_EQ(ctx.f6.fl, h * -h);
    EXPECT_EQ(ctx.f10.fl, (h * -h) * 1.0f);
    EXPECT_EQ(U32(ctx.r16), angles + 0x106);

    // The table is the one s2 names.
    const vaddr other = 0x80260000;
    // With each entry at 0.25 the expected terms do not depend on the index, so any other value
    // means that a different table was read.
    for (uint32_t i = 0; i <= 512; i++) write_f32(other + 4 * i, 0.25f);
    // The first call moved s0 on, so it has to point at the angles again.
    ctx.r16 = game::reg_of(angles), ctx.r18 = game::reg_of(other);
    game::euler_to_quat_terms(rdram, &ctx);
    EXPECT_EQ(ctx.f1.fl, 0.25f);
    EXPECT_EQ(ctx.f18.fl, 0.25f);
}

} // namespace skeletal_pose_test
