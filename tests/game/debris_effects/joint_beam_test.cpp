// The joint beam on the real heap and object lists: its payload and object,
// and its band of six segments between two joints, turned toward the eye
// and swelling with its length.
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "behaviours/object_family_fixture.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/screen_globals.h"
#include "support/guarded_scratch.h"
#include "support/cursor_fakes.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/behaviours/common/vectors.h"
#include "game/debris_effects/bound_groups.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/trig.h"

namespace joint_beam_test {

using game::vaddr;
namespace jb = game::joint_beam;
namespace bd = game::joint_beam_data;

// Fixed spots in emulated memory. No test here writes to the joints buffer, and the expected
// coordinates hold with its matrices adding nothing to the offsets.
constexpr vaddr joints = 0x80530000, eye = 0x80531000, list = 0x80580000, scratch = 0x80590000;

class JointBeams : public HandlerObjects {
protected:
    void SetUp() override {
        HandlerObjects::SetUp();
        write_u32(char_a, 1);
        write_u8(char_a + 0x04, 3);
        write_u32(char_a + 0x1D4, joints);
        write_u16(char_a + 0x84, 77);
        // Together with the 1.5 below, this gives the beam its width of 1.0, which the draw
        // multiplies by 35 to get the half width.
        write_f32(char_a + 0x14C, 0.5f);
        write_f32(char_a + 0x150, 1.5f);
        // Replaces the matrix transform: out is the offset with the matrix's first float added on
        // all three axes, so a test places a joint just by writing its offset.
        neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::joint_point_to_world);
            const float shift = game::read_f32(rd, received.address("matrix"));
            for (uint32_t i = 0; i < 3; i++) {
                game::write_f32(rd, received.address("out") + 4 * i,
                                game::read_f32(rd, received.address("offset") + 4 * i) + shift);
            }
        });
        // Answers with the address of the eye vector, so what layout stores there is what the draw
        // sees.
        neighbours.fake(game::fn::camera_eye_position, game::reg_of(eye));
        neighbours.fake(game::fn::sinf, [this](uint8_t*, recomp_context* cx) {
            cx->f0.fl = std::sin(neighbours.last(game::fn::sinf).f32("x"));
        });
        neighbours.fake(game::fn::rand_u32, 60);
        // The state setters hand the list cursor back without adding commands, so the list holds
        // nothing but the band's own segments and its length can be checked exactly.
        test::fake_cursor_hand_back(neighbours, game::fn::rs_set_texture, game::fn::rs_set_geometry_mode,
                                    game::fn::rs_set_combine, game::fn::rs_set_env_color, game::fn::rs_set_othermode);
        write_u8(game::frame_parity, 0);
        write_u8(bd::start_joints, 3);
        // One sixth of the beam per segment: a beam of 12 rises 2 units at a time.
        write_f32(bd::step, 1.0f / 6);
        write_f32(bd::slope_a, 0.1f);
        write_f32(bd::slope_b, 0.1f);
        write_f32(bd::full_swell, 0.5f);
        // A quarter turn per segment puts the second segment's start at sine 1, where the length
        // has its full effect on the width.
        write_f32(bd::phase_step, std::numbers::pi_v<float> / 2);
        write_f32(bd::t_step, 100.0f);
    }
    // Returns the head of the object list, so it relies on a new object going in at the front; a
    // second call gives the newer beam.
    vaddr beam() {
        call(game::char_joint_beam_spawn, char_a, 0u, 0x21u, 0u);
        return read_u32(game::object_list_head(0, game::simple_object::object_class));
    }
    // The beam from the origin up the y axis, seen from `from`.
    void layout(float length, game::Vec3 from) {
        // Just the start joint moves. The other end stays at the origin, so the segments climb
        // from y 0 and the last one arrives at the start joint.
        game::write_vec3(rdram, bd::start_offset, {0.0f, length, 0.0f});
        game::write_vec3(rdram, eye, from);
    }
    // Vertex coordinates are signed: -35 read as a plain halfword would come out as 65501.
    int16_t s16(vaddr a) { return static_cast<int16_t>(read_u16(a)); }
};

TEST_F(JointBeams, TheSpawnKeepsTheCharactersIdAnimationWidthAndAlpha) {
    const vaddr b = beam();
    ASSERT_NE(b, 0u);
    EXPECT_EQ(read_u8(b + 0x13), jb::object_kind);
    EXPECT_EQ(read_u8(b + 0x11), jb::update_handler);
    EXPECT_EQ(read_u8(b + 0x12), jb::draw_handler);
    EXPECT_EQ(read_u8(b + 0x0D), 0u);
    EXPECT_EQ(timer(b), 300);
    EXPECT_EQ(game::load(rdram, b, jb::owner), char_a);
    EXPECT_EQ(game::load(rdram, b, jb::owner_id), 7u);
    EXPECT_EQ(game::load(rdram, b, jb::animation), 77u);
    EXPECT_EQ(game::load(rdram, b, jb::width), 1.0f);
    EXPECT_EQ(game::load(rdram, b, jb::alpha), 204u) << "200 + 60 mod 56";
    // Its update ends it once the animation changes.
    write_u16(char_a + 0x84, 78);
    // The beam stored animation 77 at its spawn and the character now plays 78; the mismatch sets
    // the timer to -1, which is how an object is ended.
    call_address(game::fn::anim_watch_update.address, b);
    EXPECT_EQ(timer(b), -1);
}

TEST_F(JointBeams, SixSegmentsOfFourVerticesFacingTheEye) {
    const vaddr b = beam();
    // The guard watches the memory around the vertex block, so a draw that writes past
    // vertex_bytes fails at intact().
    test::GuardedScratch guard(rdram, b + 0x14, 0, scratch, jb::vertex_bytes, 0);
    // The eye is level with the middle of the beam and straight in front of it, which puts the
    // whole width on x and leaves z at 0.
    layout(12.0f, {0.0f, 6.0f, 100.0f});
    const vaddr end = U32(call(game::char_joint_beam_draw, list, b, 0u));
    // Each segment takes three commands of 8 bytes: a vertex load and two triangles.
    ASSERT_EQ(end, list + 6 * 24);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0).words({"set", "clear"}),
              (std::vector<uint32_t>{0x00200005, 0x00060600}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_env_color).at(0).words({"r", "g", "b", "a"}),
              (std::vector<uint32_t>{255, 255, 255, 204})) << "white at the beam's alpha";
    const vaddr v = guard.current();
    for (uint32_t k = 0; k < 6; k++) {
        EXPECT_EQ(read_u32(list + 24 * k), 0x01004008u);
        // Four vertices of 16 bytes make 64 bytes a segment; neighbouring segments do not share
        // vertices.
        EXPECT_EQ(read_u32(list + 24 * k + 4), v + 64 * k);
        EXPECT_EQ(read_u32(list + 24 * k + 8), 0x05000204u);
        EXPECT_EQ(read_u32(list + 24 * k + 16), 0x05000406u);
    }
    // Half width 35 x 1.0 across the sight line (along x), 2 units a segment up y.
    const int16_t want[4][5] = {{-35, 0, 0, 0, 0}, {35, 0, 0, 0x7C0, 0}, {35, 2, 0, 0x7C0, 100}, {-35, 2, 0, 0, 100}};
    // The columns of want are x, y, z, s and t, found at bytes 0, 2, 4, 8 and 10 of a vertex.
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr at = v + 16 * i;
        EXPECT_EQ(s16(at), want[i][0]) << "vertex " << i;
        EXPECT_EQ(s16(at + 2), want[i][1]) << "vertex " << i;
        EXPECT_EQ(s16(at + 4), want[i][2]) << "vertex " << i;
        EXPECT_EQ(s16(at + 8), want[i][3]) << "vertex " << i;
        EXPECT_EQ(s16(at + 10), want[i][4]) << "vertex " << i;
        // The vertices are plain opaque white, since the beam's alpha of 204 travels in the
        // environment colour.
        EXPECT_EQ(read_u32(at + 12), 0xFFFFFFFFu);
    }
    EXPECT_EQ(s16(v + 16 * 23 + 2), 12) << "the last vertex reaches the start joint";
    EXPECT_EQ(s16(v + 16 * 23 + 10), 600);
    EXPECT_TRUE(guard.intact());
}

TEST_F(JointBeams, TheBandSwellsWithItsLengthAndCollapsesAlongTheSightLine) {
    struct Case {
        float length;
        int16_t second_x;  // V0 of the second segment, where sin(phase) = 1
    };
    // At length 45 the half width is 35 x (1 - 0.25) = 26.25, stored as 26; at 90 it is 35 x 0.5 =
    // 17.5, stored as 17. Fractions are cut off, not rounded.
    const Case cases[] = {{12.0f, -35}, {45.0f, -26}, {90.0f, -17}};  // q = 0, 25 x 0.01, 0.5
    for (const Case& c : cases) {
        const vaddr b = beam();
        test::GuardedScratch guard(rdram, b + 0x14, 0, scratch, jb::vertex_bytes, 0);
        layout(c.length, {0.0f, c.length / 2, 100.0f});
        call(game::char_joint_beam_draw, list, b, 0u);
        EXPECT_EQ(s16(guard.current() + 64), c.second_x) << "length " << c.length;
    }
    // Looking straight down the beam: no side at all, and no NaN in it.
    const vaddr b = beam();
    test::GuardedScratch guard(rdram, b + 0x14, 0, scratch, jb::vertex_bytes, 0);
    layout(12.0f, {0.0f, 100.0f, 0.0f});
    call(game::char_joint_beam_draw, list, b, 0u);
    // With the sight line parallel to the beam their cross product is zero, so there is no
    // direction to scale. Every vertex must then lie on the beam itself, at x and z 0.
    for (uint32_t i = 0; i < 24; i++) {
        EXPECT_EQ(s16(guard.current() + 16 * i), 0) << "vertex " << i;
        EXPECT_EQ(s16(guard.current() + 16 * i + 4), 0) << "vertex " << i;
    }
}

// The beam's length, which the swell tests, is vec3_length's, taken across
// all three axes; its side's only divides and is worked out in place: a
// slanted beam (3, 4, 12) seen from off every axis has a side c = d x v of
// (-360, -30, 100), scaled to the half width 35.
TEST_F(JointBeams, TheBeamAndItsSideAreMeasuredInThreeDimensions) {
    const vaddr b = beam();
    test::GuardedScratch guard(rdram, b + 0x14, 0, scratch, jb::vertex_bytes, 0);
    game::write_vec3(rdram, bd::start_offset, {3.0f, 4.0f, 12.0f});
    game::write_vec3(rdram, eye, {10.0f, -20.0f, 30.0f});
    std::vector<std::array<float, 3>> measured;
    // Notes each vector and then runs the real routine, so the draw still gets a true length.
    neighbours.fake(game::fn::vec3_length, [&](uint8_t* rd, recomp_context* cx) {
        const game::Vec3 v = game::read_vec3(rd, neighbours.last(game::fn::vec3_length).address("v"));
        measured.push_back({v.x, v.y, v.z});
        game::vec3_length(rd, cx);
    });
    call(game::char_joint_beam_draw, list, b, 0u);
    // Exactly one entry: a side measured through vec3_length as well would add a second.
    EXPECT_EQ(measured, (std::vector<std::array<float, 3>>{{3.0f, 4.0f, 12.0f}}));
    const vaddr v = guard.current();
    // From vertex 0 to vertex 1 of the first segment. The half side is about (33.6, 2.8, 9.3) in
    // size, cut to (33, 2, 9), so the distance is about 68.5 and needs the tolerance of 2.
    const float across[3] = {float(s16(v + 16) - s16(v)), float(s16(v + 18) - s16(v + 2)), float(s16(v + 20) - s16(v + 4))};
    EXPECT_NEAR(std::hypot(across[0], across[1], across[2]), 70.0f, 2.0f) << "twice the half width across the band";
}

TEST_F(JointBeams, NothingIsDrawnForAGoneOrUnposedCharacterOrWithoutScratch) {
    const vaddr b = beam();
    test::refuse_frame_scratch(neighbours);
    EXPECT_EQ(U32(call(game::char_joint_beam_draw, list, b, 0u)), list) << "a refused scratch request";
    // A character without joints is skipped for the frame, but the beam lives on with its timer
    // untouched.
    write_u32(char_a + 0x1D4, 0);
    EXPECT_EQ(U32(call(game::char_joint_beam_draw, list, b, 0u)), list);
    EXPECT_EQ(timer(b), 300);
    // A changed id byte means the slot now holds another character. The joints are still missing
    // here, so the beam must check identity before pose to end itself.
    write_u8(char_a + 0x3B, 8);
    EXPECT_EQ(U32(call(game::char_joint_beam_draw, list, b, 0u)), list);
    EXPECT_EQ(timer(b), -1);
}

} // namespace joint_beam_test
