/*
 * Checks the joint and attachment maths by planting matrices and records in emulated memory,
 * calling a game routine and reading its answer back from scratch memory. The byte
 * char_matrices_fixed selects how a character's joint matrices are read, as floats or as 16.16
 * fixed point, so tests that depend on it set it before the call. The attachment tests change one
 * record step by step, which makes the order of their stages matter. The remaining tests cover
 * finding a posed character, projecting a world point to the screen and building a matrix that
 * looks from one point to another.
 */
#include <cmath>

#include "behaviour_fixture.h"
#include "game/behaviours/common/external_routines.h"
#include "game/behaviours/common/joints.h"
#include "game/characters/character_record.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/decompose.h"
#include "game/chardraw/model_assets.h"
#include "game/gfx/view_setup.h"
#include "game/kernel/segment_library.h"
#include "game/gfx/viewports.h"
#include "game/screen_globals.h"
#include "support/joint_matrices.h"

namespace joints_test {

using namespace game;
using test::expect_vec_near;
using test::Matrix;

// Base of the joint matrix array. Each matrix takes 64 bytes, so joint 2 starts at joints + 0x80.
constexpr vaddr joints = 0x80210000;

// A joint turned a quarter about y (x onto -z) and moved to (5, 6, 7).
const Matrix turned_joint = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 5, 6, 7, 1};

// A fixed-point matrix keeps its whole halves in the first 32 bytes and its fractions in the last
// 32, so the y translation of one joint is split between +0x1A and +0x3A.
TEST_F(ObjectHelpers, FixedPointTranslationsReadAsSixteenSixteen) {
    write_u8(char_matrices_fixed, 1);
    struct Row {
        int16_t whole;
        uint16_t fraction;
        float expected;
    };
    // The fraction is unsigned and counts upwards from the whole part, also below zero: -3 with
    // 0xC000 is -3 + 0.75 = -2.25. These values are exact in a float, so they are compared for
    // equality.
    const Row rows[] = {{3, 0x8000, 3.5f}, {-1, 0x4000, -0.75f}, {10, 0xC000, 10.75f}, {-3, 0xC000, -2.25f}, {0, 0, 0}};
    for (const Row& r : rows) {
        write_u16(joints + 64 * 2 + 0x1A, static_cast<uint16_t>(r.whole));  // joint 2, y
        write_u16(joints + 64 * 2 + 0x3A, r.fraction);
        call(joint_translation, joints, 2, scratch);
        EXPECT_EQ(read_f32(scratch + 4), r.expected) << r.whole << " + " << r.fraction;
    }
    // With the byte cleared, the same joint is read as plain floats. Row 3, column 1 lies at 4 x
    // (3 x 4 + 1) = 0x34.
    write_u8(char_matrices_fixed, 0);
    write_f32(joints + 64 * 2 + 0x34, 1.25f);
    call(joint_translation, joints, 2, scratch);
    EXPECT_EQ(read_f32(scratch + 4), 1.25f);
}

TEST_F(ObjectHelpers, JointPointsAgreeInBothLayouts) {
    for (bool fixed : {false, true}) {
        const std::string layout = fixed ? "fixed" : "float";
        write_u8(char_matrices_fixed, fixed ? 1 : 0);
        // The same matrix is stored in either layout, so one set of expected points serves both
        // passes.
        test::write_joint_matrix(rdram, joints, turned_joint, fixed);
        const vaddr out = scratch + 0x40;
        // A null and a zero offset both give the translation.
        call(joint_point_to_world, 0, out, joints);
        EXPECT_EQ(vec(out), (std::array<float, 3>{5, 6, 7})) << layout;
        // Clearing the output keeps the first call's (5, 6, 7) from passing as the answer of the
        // second, whose offset includes a negative zero.
        vec(out, 0, 0, 0);
        call(joint_point_to_world, vec(scratch, 0, -0.0f, 0), out, joints);
        EXPECT_EQ(vec(out), (std::array<float, 3>{5, 6, 7})) << layout;
        EXPECT_EQ(read_u32(joint_debug_step::mark), 0u) << layout;
        // Any other offset goes through the matrix, however small.
        call(joint_point_to_world, vec(scratch, 2, 0, 0), out, joints);
        // Local x lies along world -z here, so an offset of 2 takes 2 from the translation's z: 7
        // - 2 = 5.
        EXPECT_EQ(vec(out), (std::array<float, 3>{5, 6, 5})) << layout;
        EXPECT_EQ(read_u32(joint_debug_step::mark), 0u) << layout;
        // The transform leaves the address of the matrix it used in this debug word.
        EXPECT_EQ(read_u32(joint_debug_step::matrix), joints);
        call(joint_point_to_world, vec(scratch, 0, 0, 1e-6f), out, joints);
        EXPECT_NEAR(read_f32(out), 5.0f + 1e-6f, 1e-6f) << layout;

        // The list form: null, zero and ordinary offsets side by side.
        const vaddr offsets = scratch + 0x80, outputs = scratch + 0x90, outs = scratch + 0xA0;
        // The offsets are a table of pointers, not packed vectors, which is why one entry can be
        // null. The third offset runs along local y, which this joint leaves alone, so its y
        // becomes 6 + 3 = 9.
        write_u32(offsets, 0);
        write_u32(offsets + 4, vec(scratch + 0x10, 0, 0, 0));
        write_u32(offsets + 8, vec(scratch + 0x20, 0, 3, 0));
        // The outputs are pointers as well, here aimed at three vectors packed 12 bytes apart.
        for (uint32_t i = 0; i < 3; i++) write_u32(outputs + 4 * i, outs + 12 * i);
        call(joint_points_to_world, offsets, outputs, joints, 3);
        EXPECT_EQ(vec(outs), (std::array<float, 3>{5, 6, 7})) << layout;
        EXPECT_EQ(vec(outs + 12), (std::array<float, 3>{5, 6, 7})) << layout;
        EXPECT_EQ(vec(outs + 24), (std::array<float, 3>{5, 9, 7})) << layout;
    }
}

// The stages add matrix sources to one attachment, and each new source takes over from the one
// before: first the character's joint, then the attachment's own pair, then a model instance.
// Earlier sources stay in place, so moving a stage changes what it proves.
TEST_F(ObjectHelpers, AttachmentsUseTheirOwnMatricesInFixedPoint) {
    const vaddr c = character_of_slot(1), attachment = 0x80220000, instance = 0x80221000, pair = 0x80222000;
    const vaddr offsets = scratch, outputs = scratch + 0x10, out = scratch + 0x20;
    store(rdram, c, character_record::class_word, 4);
    store(rdram, c, character_record::joints, joints);
    write_u32(offsets, vec(scratch + 0x40, 1, 0, 0));
    write_u32(outputs, out);
    auto positions = [&](uint32_t model_joint) {
        // The 7s are a sentinel: a call that answers 0 must leave them in the output.
        vec(out, 7, 7, 7);
        return call(char_attachment_world_positions, c, attachment, model_joint, offsets, outputs, 1);
    };
    // Hanging from character joint 3 (the characters' layout: floats now).
    write_u8(char_matrices_fixed, 0);
    write_u8(attachment + char_attachment::joint.offset, 3);
    // The joint comes from the attachment's own field, not from the argument, which is 0 in this
    // stage. The offset (1, 0, 0) added to (1, 2, 3) gives (2, 2, 3).
    test::write_float_matrix(rdram, joints + 64 * 3, test::translation_matrix(1, 2, 3));
    EXPECT_EQ(positions(0), 1u);
    EXPECT_EQ(vec(out), (std::array<float, 3>{2, 2, 3}));

    // Its own matrix pair, by frame parity, always fixed point.
    write_u32(attachment + char_attachment::matrix_buffer.offset, pair);
    test::write_fixed_matrix(rdram, pair, test::translation_matrix(10, 0, 0));
    test::write_fixed_matrix(rdram, pair + 64, test::translation_matrix(20, 0, 0));
    // Parity 1 picks the second matrix, 64 bytes on, and x becomes 20 + 1 = 21. The first matrix
    // would give 11. The pair is read as fixed point although char_matrices_fixed is still 0.
    write_u8(frame_parity, 1);
    EXPECT_EQ(positions(0), 1u);
    EXPECT_EQ(vec(out), (std::array<float, 3>{21, 0, 0}));

    // A model instance: nothing until it is posed, then joint n of the
    // parity's array.
    write_u32(attachment + char_attachment::instance.offset, instance);
    write_u32(instance + model_instance::joint_matrices[1], 0x80223000);
    test::write_fixed_matrix(rdram, 0x80223000 + 64 * 2, test::translation_matrix(0, 30, 0));
    // The matrix pair is still set, so the 0 also shows that an unposed instance does not fall
    // back to the pair.
    EXPECT_EQ(positions(2), 0u);
    EXPECT_EQ(vec(out), (std::array<float, 3>{7, 7, 7}));
    write_u8(instance + model_instance::pose_ready, 1);
    EXPECT_EQ(positions(2), 1u);
    EXPECT_EQ(vec(out), (std::array<float, 3>{1, 30, 0}));
    // A posed instance without a matrix array answers 0 instead of reading
    // at address 0.
    write_u32(instance + model_instance::joint_matrices[1], 0);
    EXPECT_EQ(positions(2), 0u);
    EXPECT_EQ(vec(out), (std::array<float, 3>{7, 7, 7}));

    // A character without joint matrices, or no attachment.
    store(rdram, c, character_record::joints, 0);
    EXPECT_EQ(positions(2), 0u);
    EXPECT_EQ(call(char_attachment_world_positions, c, 0, 0, offsets, outputs, 1), 0u);
}

// With a parent set given, the position comes from another attachment: char_find_attachment finds
// the parent and attachment_world_matrix supplies its matrix. Both are faked, so each way of
// failing can be tried separately.
TEST_F(ObjectHelpers, AttachmentsHangingFromAParent) {
    const vaddr c = character_of_slot(1), attachment = 0x80220000, parent = 0x80224000, parent_matrices = 0x80225000;
    const vaddr offsets = scratch, outputs = scratch + 0x10, out = scratch + 0x20;
    store(rdram, c, character_record::joints, joints);
    write_u32(offsets, vec(scratch + 0x40, 0, 0, 1));
    write_u32(outputs, out);
    write_u16(attachment + char_attachment::parent_set.offset, 9);
    write_u16(attachment + char_attachment::parent_joint.offset, 1);
    test::write_fixed_matrix(rdram, parent_matrices, test::translation_matrix(100, 0, 0));
    test::write_fixed_matrix(rdram, parent_matrices + 64, test::translation_matrix(200, 0, 0));
    // The fakes capture these three by reference, so assigning to them later changes what the next
    // call sees without installing the fakes again.
    vaddr found = 0, parent_matrix = parent_matrices;
    gpr matrix_result = 1;
    neighbours.fake(game::fn::char_find_attachment, [&](uint8_t*, recomp_context* x) { x->r2 = reg_of(found); });
    neighbours.fake(game::fn::attachment_world_matrix, [&](uint8_t* r, recomp_context* x) {
        // The matrix address goes back through the pointer argument while r2 carries success or
        // failure, so the caller has two results to check.
        game::write_u32(r, neighbours.last(game::fn::attachment_world_matrix).address("frame"), parent_matrix);
        x->r2 = matrix_result;
    });
    EXPECT_EQ(call(char_attachment_world_positions, c, attachment, 0, offsets, outputs, 1), 0u) << "no parent";
    const auto finds = neighbours.calls_to(game::fn::char_find_attachment);
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_EQ(finds[0].u32("set"), 9u);
    EXPECT_EQ(finds[0].u32("n"), 0u);
    found = parent;
    EXPECT_EQ(call(char_attachment_world_positions, c, attachment, 0, offsets, outputs, 1), 1u);
    EXPECT_EQ(vec(out), (std::array<float, 3>{100, 0, 1})) << "the parent's matrix itself";
    // Giving the parent a model makes parent_joint count: joint 1 lies 64 bytes past the returned
    // address, where x is 200 instead of 100.
    write_u32(parent + char_attachment::instance.offset, 0x80226000);
    EXPECT_EQ(call(char_attachment_world_positions, c, attachment, 0, offsets, outputs, 1), 1u);
    EXPECT_EQ(vec(out), (std::array<float, 3>{200, 0, 1})) << "joint +0x20 of the parent's model";
    matrix_result = 0;
    EXPECT_EQ(call(char_attachment_world_positions, c, attachment, 0, offsets, outputs, 1), 0u);
    matrix_result = 1;
    // The call reports success again here, so the zero address alone has to make the position
    // fail.
    parent_matrix = 0;
    write_u32(parent + char_attachment::instance.offset, 0);
    EXPECT_EQ(call(char_attachment_world_positions, c, attachment, 0, offsets, outputs, 1), 0u) << "no matrix";
}

// The lookup tries the hint first and then the character table, and the character it finds must
// have a joint matrix pointer. A zero result can therefore mean unknown or not posed.
TEST_F(ObjectHelpers, PosedLookupFallsBackToTheCharacterTable) {
    const vaddr hint = character_of_slot(2), other = character_of_slot(5);
    store(rdram, hint, character_record::class_word, 4);
    store(rdram, hint, character_record::id, 7);
    store(rdram, hint, character_record::joints, joints);
    store(rdram, other, character_record::class_word, 4);
    store(rdram, other, character_record::id, 9);
    store(rdram, other, character_record::joints, joints + 0x400);
    EXPECT_EQ(call(char_posed_lookup, 0xFF, 0), 0u);
    // The id is taken as a byte, so 0x1FF acts as 0xFF, which accepts the hint whatever its id.
    // Without a hint the same id gives 0.
    EXPECT_EQ(call(char_posed_lookup, 0x1FF, hint), reg_of(hint));
    EXPECT_EQ(call(char_posed_lookup, 7, hint), reg_of(hint));
    EXPECT_EQ(call(char_posed_lookup, 9, hint), reg_of(other)) << "the hint holds another id";
    EXPECT_EQ(call(char_posed_lookup, 9, 0), reg_of(other));
    store(rdram, other, character_record::joints, 0);
    EXPECT_EQ(call(char_posed_lookup, 9, hint), 0u) << "found, but not posed";
    store(rdram, hint, character_record::joints, 0);
    // The hint's id matches, yet without joints it is refused too.
    EXPECT_EQ(call(char_posed_lookup, 7, hint), 0u);
}

TEST_F(ObjectHelpers, WorldToScreenWithinTheDepthRange) {
    // View 1 sees (x, y) with w = z: the identity with w taken from z.
    const vaddr records = 0x80230000;
    write_u32(viewports, records);
    const vaddr view1 = records + viewport_record::size;
    write_f32(view1 + viewport_record::half_width, 155.0f);
    write_f32(view1 + viewport_record::half_height, 115.0f);
    write_f32(view1 + viewport_record::centre_x, 160.0f);
    write_f32(view1 + viewport_record::centre_y, 120.0f);
    // This is the second matrix of the array, belonging to view 1. The 1 at the end of the third
    // row copies z into w, so each row's z is directly the depth being tested.
    test::write_float_matrix(rdram, view_proj_matrices + 64, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0});
    write_f32(near_plane, 10.0f);
    const vaddr point = scratch, screen = scratch + 0x10, inverse_w = scratch + 0x20;
    struct Row {
        float z;
        uint32_t projects;
    };
    // Both limits are exclusive: a depth equal to the near plane, 10, or equal to 5000 is refused.
    const Row rows[] = {{10.0f, 0}, {10.5f, 1}, {4999.0f, 1}, {5000.0f, 0}, {-20.0f, 0}};
    for (const Row& r : rows) {
        vec(point, 20, -10, r.z);
        // The 99 shows whether the reciprocal was written. The depth and w outputs are passed as
        // null in this loop, so they are optional.
        write_f32(inverse_w, 99.0f);
        EXPECT_EQ(call(world_to_screen, point, screen, 0, 0, inverse_w, 1), r.projects) << r.z;
        if (r.projects == 0) {
            EXPECT_EQ(read_f32(screen), 20.0f) << "before the divide";
            EXPECT_EQ(read_f32(inverse_w), 99.0f);
        }
    }
    vec(point, 20, -10, 40);
    const vaddr z_out = scratch + 0x30, w_out = scratch + 0x34;
    EXPECT_EQ(call(world_to_screen, point, screen, z_out, w_out, inverse_w, 0x101), 1u) << "the view is a byte";
    // One over 40 is 0.025, so x is 20 x 160 x 0.025 + 160 = 240. The scale is the centre, 160,
    // not the half width, 155, which would give 237.5. Screen y grows downwards, so world y -10
    // lands at 150.
    EXPECT_EQ(read_f32(screen), 20 * 160.0f * 0.025f + 160.0f);
    EXPECT_EQ(read_f32(screen + 4), 120.0f + 10 * 120.0f * 0.025f);
    EXPECT_EQ(read_f32(z_out), 40.0f);
    EXPECT_EQ(read_f32(w_out), 40.0f);
    EXPECT_EQ(read_f32(inverse_w), 0.025f);
}

TEST_F(ObjectHelpers, LookAlongFramesRunFromAToB) {
    const vaddr out = scratch, floats = scratch + 0x80;
    auto look = [&](std::array<float, 3> a, std::array<float, 3> b, float k, float t,
                    std::array<float, 3> scale = {1, 1, 1}) {
        call(mtx_fixed_look_along, out, float_bits(k), float_bits(t), float_bits(scale[0]), float_bits(scale[1]),
             float_bits(scale[2]), float_bits(a[0]), float_bits(a[1]), float_bits(a[2]), float_bits(b[0]),
             float_bits(b[1]), float_bits(b[2]));
        // The result is turned back into floats for comparison. One fixed-point step is about
        // 0.000015, well inside the 1e-4 tolerance.
        call(util_mtx_fixed_to_float, floats, out);
    };
    auto row = [&](uint32_t r) { return vec(floats + 16 * r); };
    look({1, 2, 3}, {1, 2, 13}, 2.0f, 3.0f);
    expect_vec_near(row(2), {0, 0, 2}, 1e-4f, "local z towards B, scaled by k");
    expect_vec_near(row(0), {2, 0, 0}, 1e-4f, "local x horizontal");
    expect_vec_near(row(1), {0, 3, 0}, 1e-4f, "up, scaled by t");
    expect_vec_near(row(3), {1, 2, 3}, 1e-4f, "origin at A");
    // Each axis scale goes to its own column: x and z with k, y with t.
    look({1, 2, 3}, {1, 2, 13}, 2.0f, 3.0f, {2, 5, 7});
    expect_vec_near(row(2), {0, 0, 14}, 1e-4f, "forward times scale z and k");
    expect_vec_near(row(0), {4, 0, 0}, 1e-4f, "side times scale x and k");
    expect_vec_near(row(1), {0, 15, 0}, 1e-4f, "up times scale y and t");
    // A slanting direction (3, 4, 12), |d| = 13: the side is divided by its
    // own horizontal length, not by 1, and the up row follows from u x s.
    look({1, 2, 3}, {4, 6, 15}, 2.0f, 3.0f);
    // The direction's horizontal part is (3, 12), whose squared length is 9 + 144 = 153.
    const float h = std::sqrt(153.0f);
    expect_vec_near(row(2), {2 * 3 / 13.0f, 2 * 4 / 13.0f, 2 * 12 / 13.0f}, 1e-4f, "unit forward times k");
    expect_vec_near(row(0), {2 * 12 / h, 0, 2 * -3 / h}, 1e-4f, "unit horizontal side times k");
    expect_vec_near(row(1), {3 * -12 / (13 * h), 3 * 153 / (13 * h), 3 * -48 / (13 * h)}, 1e-4f, "unit up times t");
    // A equal to B: non-numbers, converted as the processor converts them.
    look({1, 2, 3}, {1, 2, 3}, 1.0f, 1.0f);
    // The whole half is at the start and its fraction 32 bytes on, so 0x8000 with 0 is the
    // fixed-point word 0x80000000.
    EXPECT_EQ(read_u16(out), 0x8000u);
    EXPECT_EQ(read_u16(out + 32), 0u);
}

} // namespace joints_test
