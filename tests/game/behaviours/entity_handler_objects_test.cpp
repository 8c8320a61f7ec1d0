// Level entities that become generic handler objects: the object each
// makes on the real lists, the marks, the payloads with their derived
// geometry, the view and room gates, and the lights object's clean-up.
#include <bit>
#include <cmath>

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entity_handler_objects.h"
#include "game/behaviours/common/entity_setup.h"
#include "entity_setup_fixture.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_lists.h"
#include "game/sections/console_library.h"
#include "support/library_copies.h"

namespace {

namespace at = game::behaviours_at;
namespace od = game::entity_object_data;
namespace ent = game::level_entity;

// The handlers run one after another on the same entity slot. Each object is destroyed at the end
// of its turn, so that only_object finds a single one on the list when the next case looks.
TEST_F(LevelEntitySetup, HandlerObjectsCarryTheirUpdateKindGroupAndMarks) {
    struct Case {
        const char* name;
        recomp_func_t* handler;
        int8_t update;
        uint8_t kind;
        uint32_t payload, group;
        uint8_t flags, state;
    };
    // The two marks are independent. Kind 44 and quad 61 set the state but not the flag, box 60
    // and area 68 set both, and the others set the flag alone. An update of -1, as for kind 44,
    // means that the object has no update routine.
    const Case cases[] = {
        {"area 33", game::entity_area_object_33, 33, 0, 52, 1, set_up, 0},
        {"flag 38", game::entity_flag_object_38, 38, 36, 12, 0, set_up, 0},
        {"kind 44", game::entity_kind44_object, -1, 44, 20, 0, 0, 1},
        {"box 60", game::entity_box_object_60, 60, 45, 72, 0, set_up, 1},
        {"area 68", game::entity_area_object_68, 68, 47, 16, 0, set_up, 1},
        {"volume 41", game::entity_volume_object_41, 41, 0, 24, 0, set_up, 0},
        {"matrix 49", game::entity_matrix_object_49, 49, 42, 84, 0, set_up, 0},
        {"direction 42", game::entity_direction_object_42, 42, 0, 56, 0, set_up, 0},
        {"rect 44", game::entity_rect_object_44, 44, 0, 64, 0, set_up, 0},
        {"quad 61", game::entity_quad_object_61, 61, 46, 116, 0, 0, 1},
        {"lights 46", game::entity_lights_object_46, 46, 41, 72, 0, set_up, 0},
    };
    test::watch_library_copies(neighbours);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vaddr e = entity(0, {100, 10, -50}, {20, 30, 40});
        // For the direction object this byte is the count whose reciprocal goes into the payload;
        // 4 gives a finite 0.25.
        write_u8(e + 0x1C, 4);
        neighbours.clear_calls();
        EXPECT_EQ(call(c.handler, e), 1);
        EXPECT_EQ(flags(e), c.flags);
        EXPECT_EQ(state(e), c.state);
        const vaddr o = only_object(c.group);
        ASSERT_NE(o, 0u);
        const std::vector<std::string> copies = test::library_copies(neighbours, stack_top);
        ASSERT_FALSE(copies.empty());
        // Only the last copy is compared, since a handler may clear its stack block or the object
        // first. The payload starts 0x28 bytes into the object, and its size in the table is the
        // length of this copy.
        EXPECT_EQ(copies.back(), test::library_copy(o + 0x28, test::on_stack, c.payload)) << "the payload by memcpy";
        EXPECT_EQ(timer(o), 300);
        EXPECT_EQ(static_cast<int8_t>(read_u8(o + 0x10)), -1) << "no expire routine";
        EXPECT_EQ(static_cast<int8_t>(read_u8(o + 0x11)), c.update);
        EXPECT_EQ(static_cast<int8_t>(read_u8(o + 0x12)), -1) << "no query routine";
        EXPECT_EQ(read_u8(o + 0x0D), 0u);
        EXPECT_EQ(read_u8(o + 0x13), c.kind);
        EXPECT_EQ(read_u8(o + 0x0C), 255u);
        // The heap may round a block up, so the size is a lower bound: for a payload of 52 bytes,
        // at least 92.
        EXPECT_GE(game::heap::data_size(rdram, o), 0x28 + c.payload);
        destroy(o);
    }
}

TEST_F(LevelEntitySetup, PlainPayloadsTieTheObjectToTheEntityAndTheRegionUnderIt) {
    const vaddr e = entity(0, {100, 10, -50}, {2, 30, 3});  // a box: area 24
    write_u32(e + ent::param_b, 0x000000AB);
    write_u32(e + ent::param_c, 0x80000000);
    // This object goes on the list of group 1 and can stay there. The ones that follow share group
    // 0, so each is destroyed before the next is looked up.
    call(game::entity_area_object_33, e);
    vaddr o = only_object(1);
    EXPECT_EQ(payload_u32(o, 0x00), e);
    // The box has half sides 2 and 3, so its area is 4 x 2 x 3 = 24; the height of 30 has no part
    // in it.
    EXPECT_EQ(payload_f32(o, 0x04), 24.0f);
    EXPECT_EQ(payload_u32(o, 0x0C), leaf());

    call(game::entity_flag_object_38, e);
    o = only_object(0);
    EXPECT_EQ(payload_u32(o, 0x00), 0u);
    EXPECT_EQ(payload_u32(o, 0x04), e);
    EXPECT_EQ(read_u8(o + 0x28 + 0x08), 1u);
    destroy(o);

    call(game::entity_area_object_68, e);
    o = only_object(0);
    EXPECT_EQ(payload_f32(o, 0x04), 24.0f);
    EXPECT_EQ(payload_u32(o, 0x08), leaf());
    destroy(o);

    call(game::entity_kind44_object, e);
    o = only_object(0);
    EXPECT_EQ(read_u8(o + 0x28 + 0x04), 0xABu);
    EXPECT_EQ(payload_u32(o, 0x08), leaf());
    // The value has only its sign bit set, so a test for greater than zero on a signed word would
    // miss it.
    EXPECT_EQ(read_u8(o + 0x28 + 0x0C), 3u) << "word +0x20 = 0x80000000 counts as set";
    destroy(o);

    write_f32(od::box_float, 6.25f);
    call(game::entity_box_object_60, e);
    o = only_object(0);
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x28 + 0x08)), -1);
    // Position and the first two extents come from the entity, but the sixth float is the constant
    // 6.25 and not the entity's third extent of 3.
    EXPECT_EQ((std::array<float, 6>{payload_f32(o, 0x0C), payload_f32(o, 0x10), payload_f32(o, 0x14), payload_f32(o, 0x18),
                                    payload_f32(o, 0x1C), payload_f32(o, 0x20)}),
              (std::array<float, 6>{100, 10, -50, 2, 30, 6.25f}));
    EXPECT_EQ(payload_u32(o, 0x44), leaf());
}

TEST_F(LevelEntitySetup, MatrixObjectDrawsItsStartInLoToLoPlusRange) {
    struct Case {
        uint16_t range, lo;
        uint32_t drawn, start;
    };
    // A range of 0xFFFF divides by 65536.
    const Case cases[] = {{0, 0, 12345, 0}, {0xFFFF, 5, 65536 + 7, 12}, {0xFFFF, 0, 65535, 65535}, {9, 100, 25, 105}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const vaddr e = entity(0, {7, 8, 9});
        write_u16(e + 0x18, c.range);
        write_u16(e + 0x1A, c.lo);
        write_u32(e + ent::param_b, 3);
        write_u8(e + 0x23, 0x5A);
        draws->script_u32({c.drawn});
        call(game::entity_matrix_object_49, e);
        const vaddr o = only_object(0);
        // The entity holds the range at +0x18 and lo at +0x1A, while the payload holds them the
        // other way round, lo first.
        EXPECT_EQ(payload_u32(o, 0x04), c.lo);
        EXPECT_EQ(payload_u32(o, 0x08), c.range);
        EXPECT_EQ(payload_u32(o, 0x0C), c.start);
        EXPECT_EQ(payload_f32(o, 0x10), 1.0f) << "angles 0: the identity rotation";
        // The matrix begins at payload +0x10, so its last row, elements 12 to 15, lies at +0x40
        // and carries the position followed by 1.
        EXPECT_EQ((std::array<float, 4>{payload_f32(o, 0x40), payload_f32(o, 0x44), payload_f32(o, 0x48), payload_f32(o, 0x4C)}),
                  (std::array<float, 4>{7, 8, 9, 1}));
        EXPECT_EQ(read_u8(o + 0x28 + 0x50), 1u);
        EXPECT_EQ(read_u8(o + 0x28 + 0x51), 0x5Au);
        destroy(o);
    }
}

// A turned entity: the payload's matrix is the rotation of (angle +0x0C,
// angle +0x10, 0) with the position in its last row.
TEST_F(LevelEntitySetup, MatrixObjectTakesTheRotationOfBothAnglesInTheirOrder) {
    const vaddr e = entity(0, {7, 8, 9});
    turn(e);
    // The handler draws a start value whatever the angles are, so a draw is scripted although its
    // result is not looked at here.
    draws->script_u32({0});
    call(game::entity_matrix_object_49, e);
    const vaddr o = only_object(0);
    auto m = rotation(tilt, yaw);
    // The test would prove nothing if both orders gave the same matrix, so the chosen angles are
    // first shown to tell them apart.
    ASSERT_NE(m, rotation(yaw, tilt));
    m[12] = 7;
    m[13] = 8;
    m[14] = 9;
    std::array<float, 16> payload{};
    for (uint32_t i = 0; i < 16; i++) payload[i] = payload_f32(o, 0x10 + 4 * i);
    // All sixteen floats are compared exactly, so the expected rotation has to come out bit for
    // bit as the handler computes it.
    EXPECT_EQ(payload, m);
}

// A turned entity: d = M (0, 100, 0) is 100 times the rotation's second
// row; its yaw and pitch, as the angle routine gives them, times the
// factor; the spread byte times its own factor.
TEST_F(LevelEntitySetup, DirectionObjectTurnsItsDirectionAndKeepsItsTwoFactorsApart) {
    // The two factors differ on purpose. With 2 in place of 3 the spread checked at the end would
    // be 1.0 and not 0.5 x 3 = 1.5.
    write_f32(od::direction_scale, 2.0f);
    write_f32(od::direction_spread, 3.0f);
    // Different scales for yaw and pitch keep the two results from being exchanged unnoticed.
    write_f32(game::behaviour_angle_data::yaw_degrees, 1.25f);
    write_f32(game::behaviour_angle_data::pitch_degrees, 0.75f);
    // Tilted back, so that d leans towards -z and its yaw is not 0.
    const vaddr e = entity(0, {0, 0, 0}, {6, 8, 0});
    write_f32(e + ent::tilt, -tilt);
    write_f32(e + ent::yaw, yaw);
    write_u32(e + 0x1C, 0x04804020);
    draws->script_u32({7});
    call(game::entity_direction_object_42, e);
    const vaddr o = only_object(0);
    const auto m = rotation(-tilt, yaw);
    ASSERT_NE(m, rotation(yaw, -tilt));
    // Scratch addresses in the emulated memory: three floats of direction at the first, then yaw
    // and pitch in two words at the second.
    constexpr vaddr d = 0x8061C100, angles = 0x8061C110;
    for (uint32_t i = 0; i < 3; i++) write_f32(d + 4 * i, 100.0f * m[4 + i]);
    // The expected angles come from the same routine the handler relies on, which is why they can
    // be compared without a tolerance. This test is about the vector passed in and the factor
    // applied afterwards, not about the angle formula.
    call(game::angles_from_vector, d, angles, angles + 4);
    const float expected_yaw = read_f32(angles) * 2.0f, expected_pitch = read_f32(angles + 4) * 2.0f;
    // A yaw of 0 would stay 0 under whatever factor, so the comparison needs a nonzero one.
    ASSERT_NE(expected_yaw, 0.0f);
    EXPECT_EQ((std::array<float, 2>{payload_f32(o, 0x1C), payload_f32(o, 0x20)}),
              (std::array<float, 2>{expected_yaw, expected_pitch}));
    EXPECT_EQ(payload_f32(o, 0x28), 0x80 / 256.0f * 3.0f);
}

TEST_F(LevelEntitySetup, FourViewsOrTheFinaleMakeNoVolumeObjectButMarkTheEntity) {
    struct Case {
        const char* what;
        recomp_func_t* handler;
        uint32_t last_view, room;
        bool bit_138, makes;
    };
    // last_view is the number of views less one. The volume object is dropped at three views and
    // at four, and in room 19 once bit 138 is set; the direction object is dropped at four views
    // but is still made in room 19 with that bit.
    const Case cases[] = {
        {"volume, four views", game::entity_volume_object_41, 3, 5, false, false},
        {"volume, three views", game::entity_volume_object_41, 2, 5, false, false},
        {"volume, room 19 after bit 138", game::entity_volume_object_41, 1, 19, true, false},
        {"volume, room 19 before it", game::entity_volume_object_41, 1, 19, false, true},
        {"direction, four views", game::entity_direction_object_42, 3, 5, false, false},
        {"direction, room 19 after bit 138", game::entity_direction_object_42, 1, 19, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_u32(0x80082FA0, c.last_view);
        write_u32(0x800BE9F0, c.room);
        set_progress_bit_138(c.bit_138);
        draws->clear();
        const vaddr e = entity(0, {0, 0, 0}, {1, 1, 1});
        EXPECT_EQ(call(c.handler, e), 1);
        // The entity is marked and 1 returned even when nothing is made, so callers see no
        // difference between the two outcomes.
        EXPECT_EQ(flags(e), set_up);
        EXPECT_EQ(objects(0).size(), c.makes ? 1u : 0u);
        // A direction object takes one draw when it is made. A gate that came after the draw would
        // use up a random number for nothing and shift the later ones.
        EXPECT_EQ(draws->order(), c.makes && c.handler == game::entity_direction_object_42 ? "U" : "");
        for (vaddr o : objects(0)) destroy(o);
    }
}

TEST_F(LevelEntitySetup, VolumeObjectScalesItsRatesByTheVolume) {
    write_f32(od::volume_rate, 0.5f);
    write_f32(od::volume_scale, 4.0f);
    const vaddr e = entity(0, {0, 0, 0}, {0, 0, 0}, 3);  // no shape: volume 1.0
    // The two words hold the halfwords 3, 5, 7 and 9 at +0x1C to +0x22, all different so that each
    // can be followed into the payload.
    write_u32(e + 0x1C, 0x00030005);
    write_u32(e + 0x20, 0x00070009);
    call(game::entity_volume_object_41, e);
    const vaddr o = only_object(0);
    EXPECT_EQ(payload_u32(o, 0x00), e);
    // Within each pair the second halfword is stored first. With the volume at 1.0 the first pair
    // takes both factors, 5 x 0.5 x 4 = 10 and 3 x 0.5 x 4 = 6, and the second pair the rate
    // alone, 9 x 0.5 = 4.5 and 7 x 0.5 = 3.5.
    EXPECT_EQ((std::array<float, 5>{payload_f32(o, 4), payload_f32(o, 8), payload_f32(o, 12), payload_f32(o, 16),
                                    payload_f32(o, 20)}),
              (std::array<float, 5>{10, 6, 4.5f, 3.5f, 0}));
}

TEST_F(LevelEntitySetup, QuadAnglesZeroGiveTheCornersAndClosingEdges) {
    const vaddr e = entity(0, {500, 60, 700}, {3, 99, 5});
    call(game::entity_quad_object_61, e);
    const vaddr o = only_object(0);
    auto vec = [&](uint32_t off) {
        return std::array<float, 3>{payload_f32(o, off), payload_f32(o, off + 4), payload_f32(o, off + 8)};
    };
    using V = std::array<float, 3>;
    // The corners use the half sides 3 and 5; the height of 99 appears nowhere, as y is 0 in all
    // four.
    EXPECT_EQ(vec(0x0C), (V{3, 0, 5})) << "the position is not added";
    EXPECT_EQ(vec(0x18), (V{3, 0, -5}));
    EXPECT_EQ(vec(0x24), (V{-3, 0, -5}));
    EXPECT_EQ(vec(0x30), (V{-3, 0, 5}));
    // Each edge is the next corner less the current one, and the last leads back to the first: (3,
    // 0, -5) - (3, 0, 5) = (0, 0, -10). The four edges add up to zero, which a wrong closing edge
    // would break.
    EXPECT_EQ(vec(0x3C), (V{0, 0, -10}));
    EXPECT_EQ(vec(0x48), (V{-6, 0, 0}));
    EXPECT_EQ(vec(0x54), (V{0, 0, 10}));
    EXPECT_EQ(vec(0x60), (V{6, 0, 0}));
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x28 + 0x04)), -1);
    EXPECT_EQ(payload_u32(o, 0x6C), leaf());
    EXPECT_EQ(state(e), 1);

    // A quarter turn about y carries (a, 0, b) to (b, 0, -a).
    destroy(o);
    write_f32(e + ent::yaw, 90.0f);
    call(game::entity_quad_object_61, e);
    const vaddr turned = only_object(0);
    // Corner (3, 0, 5) becomes (5, 0, -3). The sign of z fixes the direction of the turn, as a
    // turn the other way would give (-5, 0, 3).
    EXPECT_NEAR(read_f32(turned + 0x28 + 0x0C), 5.0f, 1e-4f);
    EXPECT_NEAR(read_f32(turned + 0x28 + 0x14), -3.0f, 1e-4f);
}

TEST_F(LevelEntitySetup, RectCornersTurnWithTheYaw) {
    const vaddr e = entity(0, {100, 10, 200}, {3, 7, 5});
    // The bytes of both words are all different, which shows the order they are taken in. The
    // first word comes out with its four bytes reversed at +0x3C.
    write_u32(e + 0x18, 0x11223344);
    write_u32(e + 0x1C, 0x80402010);
    call(game::entity_rect_object_44, e);
    vaddr o = only_object(0);
    // Two corners as x and z, then two edges. From the centre (100, 200), C1 is (103, 195) and C2
    // is (97, 195), and both edges run 10 along z to the opposite side.
    EXPECT_EQ((std::array<float, 8>{payload_f32(o, 0), payload_f32(o, 4), payload_f32(o, 8), payload_f32(o, 12),
                                    payload_f32(o, 16), payload_f32(o, 20), payload_f32(o, 24), payload_f32(o, 28)}),
              (std::array<float, 8>{103, 195, 97, 195, 0, 10, 0, 10}));
    // The heights are stored top first, 10 + 7 = 17 and then 10. The bytes at +0x1C are used from
    // the last to the first: 0x10 and 0x20 as fractions of 256 times 0.5, then 0x40 and 0x80 times
    // 250, giving 62.5 and 125.
    EXPECT_EQ((std::array<float, 7>{payload_f32(o, 0x20), payload_f32(o, 0x24), payload_f32(o, 0x28), payload_f32(o, 0x2C),
                                    payload_f32(o, 0x30), payload_f32(o, 0x34), payload_f32(o, 0x38)}),
              (std::array<float, 7>{17, 10, 0x10 / 256.0f * 0.5f, 0x20 / 256.0f * 0.5f, 0, 0x40 / 256.0f * 250.0f,
                                    0x80 / 256.0f * 250.0f}));
    EXPECT_EQ(payload_u32(o, 0x3C), 0x44332211u);

    // Turned by 30 degrees (sin 1/2, cos sqrt(3)/2): corner C1 is the
    // centre plus (a cos - b sin, -(b cos + a sin)), C2 plus
    // (-(a cos + b sin), a sin - b cos), and the edges to C0 and C3 are
    // 2b (sin, cos) from each.
    destroy(o);
    const float deg = 3.14159265f / 180.0f, sn = 0.5f, cs = std::sqrt(3.0f) / 2.0f;
    // Sine and cosine read separate degree factors, so both must be set. At yaw 0 the factors made
    // no difference, because the angle was 0 under either.
    write_f32(od::rect_sin_factor, deg);
    write_f32(od::rect_cos_factor, deg);
    write_f32(e + ent::yaw, 30.0f);
    call(game::entity_rect_object_44, e);
    o = only_object(0);
    const float expected[8] = {100 + 3 * cs - 5 * sn, 200 - 5 * cs - 3 * sn, 100 - 3 * cs - 5 * sn, 200 + 3 * sn - 5 * cs,
                               10 * sn, 10 * cs, 10 * sn, 10 * cs};
    // Worked out, C1 is about (100.098, 194.170) and its edge (5, 8.660), which puts C0 near
    // (105.098, 202.830).
    for (uint32_t i = 0; i < 8; i++) EXPECT_NEAR(payload_f32(o, 4 * i), expected[i], 1e-3f) << "word " << i;
}

TEST_F(LevelEntitySetup, DirectionObjectKeepsTheConsolesInfiniteReciprocal) {
    write_f32(od::direction_scale, 2.0f);
    write_f32(od::direction_spread, 2.0f);
    struct Case {
        int16_t height;
        uint8_t count;
        uint32_t inverse, product;
    };
    // Count 0 must give infinity and not stop the handler. The product with the height then
    // follows IEEE rules: 8 gives plus infinity, -8 minus infinity, and 0 times infinity a NaN.
    // Count 4 is the ordinary case, with 1 / 4 = 0.25 and 8 x 0.25 = 2.
    const Case cases[] = {{8, 0, 0x7F800000, 0x7F800000},
                          {-8, 0, 0x7F800000, 0xFF800000},
                          {0, 0, 0x7F800000, 0x7FBFFFFF},
                          {8, 4, std::bit_cast<uint32_t>(0.25f), std::bit_cast<uint32_t>(2.0f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        const vaddr e = entity(0, {0, 0, 0}, {6, c.height, 0});
        write_u32(e + 0x18, 0x00010203);
        write_u32(e + 0x1C, uint32_t{c.count} << 24 | 0x80 << 16 | 0x40 << 8 | 0x20);
        draws->script_u32({7});
        call(game::entity_direction_object_42, e);
        const vaddr o = only_object(0);
        // These are compared as raw words because a NaN is unequal even to itself, and because its
        // exact bit pattern is part of what must match the console.
        EXPECT_EQ(payload_u32(o, 0x30), c.inverse);
        EXPECT_EQ(payload_u32(o, 0x34), c.product);
        EXPECT_EQ(payload_f32(o, 0x2C), static_cast<float>(c.count));
        // With spread 2 and base 3, the draw of 7 gives 3 + 7 % 3 = 4. The result stays between
        // the base and base plus spread, both included.
        EXPECT_EQ(payload_u32(o, 0x04), 3u + 7u % 3u) << "byte +0x1B + U % (byte +0x1A + 1)";
        EXPECT_EQ(payload_u32(o, 0x08), 3u) << "the base, byte +0x1B";
        EXPECT_EQ(payload_u32(o, 0x0C), 2u) << "the spread, byte +0x1A";
        // This angle stays in radians and takes no factor: for a height of 8 it is about 0.644,
        // and for -8 it passes a right angle to about 2.498.
        EXPECT_NEAR(payload_f32(o, 0x24), std::atan2(6.0f, static_cast<float>(c.height)), 1e-4f)
            << "the angle of (x = h, y = a)";
        EXPECT_EQ(payload_u32(o, 0x10), 0x00010000u) << "byte +0x19, then byte +0x18, as halfwords";
        EXPECT_EQ(payload_f32(o, 0x14), 0.5f);
        EXPECT_EQ(payload_f32(o, 0x18), 1.0f);
        EXPECT_EQ(payload_f32(o, 0x28), 1.0f);
        // The entity is not turned here, so the direction points along y and its pitch is -90
        // degrees; direction_scale doubles it.
        EXPECT_NEAR(payload_f32(o, 0x20), -180.0f, 1e-3f) << "straight up: the pitch of (0, 100, 0), times 2";
        destroy(o);
    }
}

TEST_F(LevelEntitySetup, LightsObjectMakesSixLightsRedInRoom64) {
    // Six lights take three bytes each, so light 0 is (10, 11, 12) and light 5 is (25, 26, 27).
    for (uint32_t i = 0; i < 18; i++) write_u8(od::light_colours + i, static_cast<uint8_t>(10 + i));
    neighbours.fake(game::fn::clock_get_count_recomp,
                    [n = 0u](uint8_t*, recomp_context* c) mutable { c->r2 = 3 + n++; });
    for (uint32_t i = 0; i < 3; i++) write_f32(od::light_angle_factors[i], 1.0f / 65536.0f);
    // Four different primes, so that each product in the payload shows which two rates went into
    // it.
    write_f32(od::light_rate_a, 2.0f);
    write_f32(od::light_rate_b, 3.0f);
    write_f32(od::light_rate_c, 5.0f);
    write_f32(od::light_rate_d, 7.0f);
    for (const uint32_t room : {5u, 64u}) {
        SCOPED_TRACE(room);
        write_u32(0x800BE9F0, room);
        neighbours.clear_calls();
        // The fixture numbers its lights from this counter; without the reset, the addresses
        // expected in the second pass would start after the first six.
        lights_made = 0;
        draws->script_u32({0x4000, 0x10000, 0x8000});
        const vaddr e = entity(0, {-30, 40, 50});
        for (uint32_t i = 0; i < 4; i++) write_u16(e + 0x18 + 2 * i, static_cast<uint16_t>(i + 1));
        call(game::entity_lights_object_46, e);
        const auto lights = neighbours.calls_to(game::fn::light_at_position);
        ASSERT_EQ(lights.size(), 6u);
        for (uint32_t i = 0; i < 6; i++) {
            const auto& l = lights[i];
            // Room 64 ignores the colour table and makes all six lights pure red.
            const uint32_t r = room == 64 ? 255 : 10 + 3 * i, g = room == 64 ? 0 : 11 + 3 * i, b = room == 64 ? 0 : 12 + 3 * i;
            EXPECT_EQ(test::declared_words(l, 2, 4), (std::vector<uint32_t>{5, r}));
            EXPECT_EQ(test::declared_words(l, 4, 11), (std::vector<uint32_t>{g, b, 255, 0, 0, 255, 0}));
        }
        const vaddr o = only_object(0);
        // The payload keeps the address of each light in the order of making, six words from +0x24
        // to +0x38.
        for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(payload_u32(o, 0x24 + 4 * i), first_light + 0x100 * i);
        // Counts 3, 4, 5, then 6, 7, 8: (U x count) mod 65536 of a turn.
        const std::array<float, 3> angles = room == 64 ? std::array<float, 3>{180, 0, 0} : std::array<float, 3>{270, 0, 180};
        EXPECT_EQ((std::array<float, 3>{payload_f32(o, 0x0C), payload_f32(o, 0x10), payload_f32(o, 0x14)}), angles);
        EXPECT_EQ((std::array<float, 3>{payload_f32(o, 0), payload_f32(o, 4), payload_f32(o, 8)}),
                  (std::array<float, 3>{-30, 40, 50}));
        // Halfwords +0x18 .. +0x1E = 1 .. 4; KA x KB = 6, KC x KD = 35.
        EXPECT_EQ((std::array<float, 4>{payload_f32(o, 0x18), payload_f32(o, 0x1C), payload_f32(o, 0x20), payload_f32(o, 0x3C)}),
                  (std::array<float, 4>{12, 6, 24, 105}));
        EXPECT_EQ(payload_u32(o, 0x40), e);
        EXPECT_EQ(read_u8(o + 0x28 + 0x44), 1u);
        destroy(o);
    }
}

TEST_F(LevelEntitySetup, RoomSixtyFourLightsWithoutTheirObjectDestroyTheirControllers) {
    write_u32(0x800BE9F0, 64);
    neighbours.fake(game::fn::clock_get_count_recomp, 1);
    // The lights are made before the object that would own them. When object_create answers 0,
    // nothing would hold their addresses any longer, so the handler has to destroy them itself.
    neighbours.fake(game::fn::object_create, 0);
    // Faked so that the destroy calls are recorded and not carried out on the fixture's made-up
    // light addresses.
    neighbours.fake(game::fn::object_destroy);
    const vaddr e = entity(0);
    EXPECT_EQ(call(game::entity_lights_object_46, e), 1);
    const auto destroyed = neighbours.calls_to(game::fn::object_destroy);
    ASSERT_EQ(destroyed.size(), 6u);
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(destroyed[i].address("object"), first_light + 0x100 * i);
    // The entity is marked as set up even though the object could not be made.
    EXPECT_EQ(flags(e), set_up);

    // Lights that were not made leave nothing to destroy.
    neighbours.clear_calls();
    // The object still cannot be made here, so the clean-up is reached again, this time with six
    // empty slots that it has to skip.
    lights_fail = true;
    call(game::entity_lights_object_46, e);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);
}

} // namespace
