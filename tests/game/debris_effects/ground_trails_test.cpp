// Ground trails on the real heap, object lists and lit and handler objects:
// the follower and its getters, the stop conditions, the ring of 25 with
// side vectors and mitres, the shape and the fade after release, the links
// on every destroy path, and the flat strip.
#include <algorithm>
#include <cmath>

#include "ribbon_objects_fixture.h"
#include "support/guarded_scratch.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/collision/height_queries.h"
#include "game/debris_effects/ground_trails.h"
#include "support/library_copies.h"

namespace ribbon_objects_test::trails {

namespace gf = game::ground_trail_follower;
namespace gt = game::ground_trail;
namespace gp = game::ground_trail_payload;
namespace pt = game::ground_trail_point;
namespace gd = game::ground_trail_data;
// Bytes in one half of the trail's scratch: 25 points at 32 bytes for a vertex pair, plus 160
// bytes for five extra pairs that wraps can use, 960 bytes in all.
constexpr uint32_t half = 25 * 32 + 160;

// Fixture for a pair of linked objects. The follower samples a point on the character and owns the
// link to its trail; the trail keeps a link back and appends the sampled points to its ring. Tests
// move the character with walk_to(), then run tick(), which updates the two in that order. The
// follower creates the trail on its first good sample, so there is none until then.
class GroundTrail : public RibbonObjects {
protected:
    void SetUp() override {
        RibbonObjects::SetUp();
        // The table is indexed by the getter number given at creation: 0 reads the floor point and
        // needs no joints, 1 and 2 go through the joint matrices and fail without them.
        write_u32(gd::getters, game::fn::anchor_point_floor.address);
        write_u32(gd::getters + 4, game::fn::body_point_0.address);
        write_u32(gd::getters + 8, game::fn::anchor_point_root_joint_1.address);
        write_f32(gd::texel_per_length, 0.5f);
        write_f32(gd::min_mitre, 0.001f);
        // The fake reads surface_kind through the fixture at the time of each call, so a test
        // changes the ground by assigning the member, without installing the fake again.
        neighbours.fake(game::fn::col_surface_kind, [this](uint8_t*, recomp_context* cx) { cx->r2 = surface_kind; });
        walk_to(0.0f, 0.0f);
    }
    // The character, its floor and its root joint move together.
    void walk_to(game::Vec3 p) {
        // Position, floor height and root joint have to agree, because different getters read
        // different ones. The character stands on its floor after each move.
        game::write_vec3(rdram, character + cr::pos.offset, p);
        write_f32(character + cr::floor_y.offset, p.y);
        test::write_float_matrix(rdram, joints, test::translation_matrix(p.x, p.y, p.z));
    }
    void walk_to(float x, float z) { walk_to(game::Vec3{x, 0.0f, z}); }
    std::vector<vaddr> followers() {
        std::vector<vaddr> all;
        // Walks the handler-object list from its head through the link at +8 until it is 0.
        for (vaddr o = read_u32(game::object_list_head(1, so::object_class)); o != 0; o = read_u32(o + 8)) all.push_back(o);
        return all;
    }
    // The follower the creator left in the handler-object list.
    vaddr make_follower(uint32_t getter) {
        // Compares the list before and after the call and returns the object that is new. Tests
        // with several followers alive thus still get the right one.
        const std::vector<vaddr> before = followers();
        call(game::ground_trail_follower_create, character, getter, 255u, 1u);
        for (vaddr o : followers()) {
            if (std::find(before.begin(), before.end(), o) == before.end()) return o;
        }
        ADD_FAILURE() << "no follower made";
        return 0;
    }
    vaddr trail_of(vaddr f) { return read_u32(f + gf::trail.offset); }
    vaddr at(vaddr t, int i) { return point(t, i, gt::point_size); }
    // One tick: the follower samples, then its trail appends.
    void tick() {
        // The follower goes first because the trail reads the move that the follower has just
        // worked out. On the first good sample the trail is created here and receives its first
        // point in the same tick. The null check covers a sample that starts no trail or ends the
        // one there was.
        call(game::ground_trail_controller_update, follower);
        if (trail_of(follower) != 0) call(game::ground_trail_update, trail_of(follower));
    }
    vaddr follower = 0;
    uint32_t surface_kind = 1;
};

TEST_F(GroundTrail, TheFollowerStartsFromItsGetterOrTheZeroVector) {
    walk_to({10.0f, 5.0f, 20.0f});
    test::watch_library_copies(neighbours);
    neighbours.clear_calls();
    follower = make_follower(0);
    EXPECT_EQ(test::library_copies(neighbours, stack_top).back(),
              test::library_copy(follower + so::payload, test::on_stack, gf::payload_size))
        << "the payload goes in with memcpy";
    EXPECT_EQ(read_u8(follower + so::kind.offset), 72u);
    EXPECT_EQ(read_u8(follower + so::update.offset), 95u);
    EXPECT_EQ(s16(follower + so::timer.offset), 300);
    EXPECT_EQ(read_u8(follower + so::flags.offset), 0u);
    EXPECT_EQ(vec(follower + gf::current), (std::vector<float>{10.0f, 13.0f, 20.0f})) << "the floor getter: 8 above";
    // Starting with equal points means that the first sample measures its move from the place of
    // creation, not from zero.
    EXPECT_EQ(vec(follower + gf::previous), vec(follower + gf::current));
    EXPECT_EQ(read_u32(follower + gf::character.offset), character);
    EXPECT_EQ(read_u8(follower + gf::character_id.offset), 9u);
    EXPECT_EQ(read_u8(follower + gf::getter.offset), 0u);
    EXPECT_EQ(trail_of(follower), 0u);

    // The joint getters: offset n through joint 0, nothing without joints.
    game::write_vec3(rdram, gd::joint_offsets + 12, {1.0f, 2.0f, 3.0f});
    test::write_float_matrix(rdram, joints, test::translation_matrix(100, 0, 0));
    game::write_vec3(rdram, list, {7.0f, 7.0f, 7.0f});
    EXPECT_EQ(call(game::anchor_point_root_joint_1, character, list), 1);
    EXPECT_EQ(vec(list), (std::vector<float>{101.0f, 2.0f, 3.0f}));
    write_u32(character + cr::joints.offset, 0);
    game::write_vec3(rdram, list, {7.0f, 7.0f, 7.0f});
    EXPECT_EQ(call(game::body_point_0, character, list), 0);
    EXPECT_EQ(vec(list), (std::vector<float>{7.0f, 7.0f, 7.0f})) << "left alone";
    // The fallback vector is overwritten with values other than zero, so that a follower whose
    // getter fails can be seen to take its point and its move from this vector.
    game::write_vec3(rdram, gd::zero_vector, {4.0f, 5.0f, 6.0f});
    const vaddr failed = make_follower(1);
    EXPECT_EQ(vec(failed + gf::current), (std::vector<float>{4.0f, 5.0f, 6.0f}));
    EXPECT_EQ(vec(failed + gf::move), (std::vector<float>{4.0f, 5.0f, 6.0f}));
}

// Each case first builds a running trail with a good step, then spoils one condition and runs the
// follower alone. All stops must have the same effect: the follower's link is cleared, and the
// trail is freed from it and starts to fade.
TEST_F(GroundTrail, TheControllerDetachesOnEveryStopCondition) {
    struct Case {
        const char* name;
        float step = 10.0f, floor_dist = 0.0f;
        uint8_t water = 0;
        uint32_t kind = 1;
        bool joints = true;
        uint32_t getter = 0;
        bool stops = true;
    };
    // The entries set step, floor distance and water by position. The plain walk is the control
    // case. The failing getter uses getter 1 with the joints removed before the second sample, so
    // that the first sample still works and starts a trail.
    std::vector<Case> cases = {{"a steady walk"}, {"standing still", 0.0f}, {"a jump of 301", 301.0f},
                               {"in the air", 10.0f, 1.0f}, {"in water", 10.0f, 0.0f, 1}, {"a failing getter"}};
    cases[0].stops = false;
    cases[5].joints = false;
    cases[5].getter = 1;
    // Kind 4 is the neighbour that must let the trail run on; the other listed kinds end it.
    for (uint32_t kind : {4u, 5u, 6u, 9u, 13u, 14u}) {
        Case c{"surface kind"};
        c.kind = kind;
        c.stops = kind != 4;
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        surface_kind = 1;
        // A previous case may have removed the joints, raised the character or put it in water, so
        // everything is set back before a new follower is made.
        write_u32(character + cr::joints.offset, joints);
        write_f32(character + cr::floor_dist.offset, 0.0f);
        write_u8(character + cr::water.offset, 0);
        walk_to(0.0f, 0.0f);
        follower = make_follower(c.getter);
        walk_to(10.0f, 0.0f);
        test::watch_library_copies(neighbours);
        neighbours.clear_calls();
        tick();
        const vaddr t = trail_of(follower);
        ASSERT_NE(t, 0u) << c.name << ": a good sample starts a trail";
        EXPECT_EQ(test::library_copies(neighbours, stack_top).back(),
                  test::library_copy(payload(t), test::on_stack, gt::payload_size))
            << "the payload goes in with memcpy";
        EXPECT_EQ(read_u32(payload(t) + gp::follower.offset), follower);
        walk_to(10.0f + c.step, 0.0f);
        write_f32(character + cr::floor_dist.offset, c.floor_dist);
        write_u8(character + cr::water.offset, c.water);
        if (!c.joints) write_u32(character + cr::joints.offset, 0);
        surface_kind = c.kind;
        call(game::ground_trail_controller_update, follower);
        EXPECT_EQ(trail_of(follower) == 0, c.stops) << c.name << " " << c.kind;
        if (!c.stops) continue;
        EXPECT_EQ(read_u8(t + 0x30), 0u) << c.name;
        // The starting value 0x36 has 0x02 set. A released trail has lost that bit and carries
        // 0x08 and 0x01.
        EXPECT_EQ(read_u16(t + lo::flags.offset) & 0x0B, 0x09) << c.name;
        EXPECT_EQ(s16(t + lo::timer.offset), 40);
        EXPECT_EQ(read_u32(payload(t) + gp::follower.offset), 0u);
        if (!c.joints) { EXPECT_EQ(vec(follower + gf::current), vec(follower + gf::previous)) << "the point is kept"; }
        // The next good sample starts a new trail beside the fading one.
        write_u32(character + cr::joints.offset, joints);
        write_f32(character + cr::floor_dist.offset, 0.0f);
        write_u8(character + cr::water.offset, 0);
        surface_kind = 1;
        // Puts the character 40 units past its last place. For the failing getter, whose kept
        // point is still at x = 10, the move is 50. Both are well under the jump that ends a
        // trail.
        walk_to(50.0f + c.step, 0.0f);
        call(game::ground_trail_controller_update, follower);
        EXPECT_NE(trail_of(follower), 0u) << c.name;
        EXPECT_NE(trail_of(follower), t);
    }
}

TEST_F(GroundTrail, ACharacterGoneEndsTheFollowerAndReleasesItsTrail) {
    follower = make_follower(0);
    walk_to(10.0f, 0.0f);
    tick();
    const vaddr t = trail_of(follower);
    // The follower was created for id 9 and keeps its own copy of it. A different id in the same
    // memory means that its character is gone, although the pointer still leads to readable data.
    write_u8(character + cr::id.offset, 10);
    call(game::simple_object_update, follower);
    EXPECT_FALSE(listed(follower, so::object_class));
    EXPECT_TRUE(listed(t, lo::object_class)) << "it fades on its own";
    EXPECT_EQ(read_u32(payload(t) + gp::follower.offset), 0u);
    EXPECT_EQ(s16(t + lo::timer.offset), 40);
}

// Walks in steps of 10 so that the stored values are round. The ring has 25 slots but holds 24
// points at most, which leaves one slot free between the newest and the oldest.
TEST_F(GroundTrail, TheRingHoldsTwentyFourPointsWithSidesMitresAndWrappedCoordinates) {
    follower = make_follower(0);
    float x = 0.0f;
    for (int i = 0; i < 24; i++) {
        x += 10.0f;
        walk_to(x, 0.0f);
        tick();
    }
    const vaddr t = trail_of(follower);
    ASSERT_NE(t, 0u);
    EXPECT_EQ((std::vector<int>{count(t), oldest(t), next(t)}), (std::vector<int>{24, 0, 24}));
    EXPECT_EQ(read_f32(at(t, 0) + pt::texel.offset), 0.0f);
    EXPECT_EQ(read_f32(at(t, 1) + pt::texel.offset), 5.0f) << "length x 0.5 per point";
    EXPECT_EQ(read_f32(at(t, 5) + pt::half_width.offset), 100.0f);
    EXPECT_EQ(read_u8(at(t, 5) + pt::alpha.offset), 255u);
    EXPECT_EQ(read_f32(at(t, 5) + pt::inverse.offset), 0.1f);
    EXPECT_EQ((std::vector<float>{read_f32(at(t, 22) + pt::unit_x.offset), read_f32(at(t, 22) + pt::unit_z.offset)}),
              (std::vector<float>{0.0f, 1.0f})) << "the mitre of a straight line is its side";
    x += 10.0f;
    walk_to(x, 0.0f);
    tick();
    // The 25th point goes into slot 24, the slot after it wraps to 0, and the oldest moves from 0
    // to 1 while the count stays at 24.
    EXPECT_EQ((std::vector<int>{count(t), oldest(t), next(t)}), (std::vector<int>{24, 1, 0})) << "the oldest goes";

    // A turn: the middle point's side bends; straight up has no side.
    walk_to({x, 0.0f, 10.0f});
    tick();
    const float k = 1.0f / std::sqrt(2.0f);
    // A point's side is settled when the next one arrives. Slot 24 lies between a segment along x,
    // with side (0, 1), and one along z, with side (-1, 0), so its side points halfway between
    // them, at (-0.707, 0.707).
    EXPECT_NEAR(read_f32(at(t, 24) + pt::unit_x.offset), -k, 1e-6f);
    EXPECT_NEAR(read_f32(at(t, 24) + pt::unit_z.offset), k, 1e-6f);
    EXPECT_EQ((std::vector<float>{read_f32(at(t, 0) + pt::unit_x.offset), read_f32(at(t, 0) + pt::unit_z.offset)}),
              (std::vector<float>{-1.0f, 0.0f}));
    // The move is written into the follower directly and the trail is updated alone, because the
    // controller would overwrite it with a new sample. A vertical move has no length on the
    // ground, so the inverse falls back to 1 and the side to zero.
    game::write_vec3(rdram, follower + gf::move, {0.0f, 10.0f, 0.0f});
    write_f32(follower + gf::move_length.offset, 10.0f);
    call(game::ground_trail_update, t);
    EXPECT_EQ(read_f32(at(t, 1) + pt::inverse.offset), 1.0f);
    EXPECT_EQ((std::vector<float>{read_f32(at(t, 1) + pt::unit_x.offset), read_f32(at(t, 1) + pt::unit_z.offset)}),
              (std::vector<float>{0.0f, 0.0f}));

    // The coordinate wraps into [0, 8192); a tick without time appends nothing.
    write_f32(payload(t) + gp::texel.offset, 8190.0f);
    call(game::ground_trail_update, t);
    // The planted move length is still 10, so 10 x 0.5 = 5 is added: 8190 + 5 = 8195, less 8192
    // gives 3.
    EXPECT_EQ(read_f32(payload(t) + gp::texel.offset), 3.0f);
    write_u32(frame_ticks, 0);
    call(game::ground_trail_update, t);
    // The two updates before this one filled slots 1 and 2. The tick without time leaves the next
    // slot at 3.
    EXPECT_EQ(next(t), 3);
}

// A bend's side vector is s / |s|, divided: along these paths s times the
// reciprocal of |s| gives another float in the last bit.
TEST_F(GroundTrail, ABendsSideIsItsMitreDividedByItsLength) {
    // Each path bends at its second point, and both bends are chosen so that dividing and
    // multiplying by the reciprocal round differently.
    const game::Vec3 paths[][3] = {{{10, 0, 0}, {11, 0, 1}, {16, 0, 14}}, {{10, 0, 0}, {11, 0, 2}, {22, 0, 15}}};
    for (const auto& path : paths) {
        SCOPED_TRACE(path[2].x);
        walk_to(0.0f, 0.0f);
        follower = make_follower(0);
        for (const game::Vec3& p : path) {
            walk_to(p);
            tick();
        }
        const vaddr t = trail_of(follower);
        ASSERT_NE(t, 0u);
        ASSERT_EQ(count(t), 3);
        const auto v = [&](int i) { return game::read_vec3(rdram, at(t, i)); };
        const game::Vec3 o = v(0), m = v(1), n = v(2);
        // A point's inverse belongs to the segment that leads to it, so the newest point scales
        // the segment after the bend and the middle point scales the one before it.
        const float ni = read_f32(at(t, 2) + pt::inverse.offset), mi = read_f32(at(t, 1) + pt::inverse.offset);
        const float ax = (n.x - m.x) * ni, az = (n.z - m.z) * ni, bx = (o.x - m.x) * mi, bz = (o.z - m.z) * mi;
        // Subtracting the backward direction from the forward one adds up the two walking
        // directions. Turning that sum a quarter turn on the ground gives the side at the bend.
        const float sx = -(az - bz), sz = ax - bx, l = std::sqrt(sx * sx + sz * sz);
        // Guards the test itself: if both forms gave the same float, the checks below could not
        // tell which one the code uses.
        ASSERT_TRUE(sx / l != sx * (1.0f / l) && sz / l != sz * (1.0f / l)) << "the values tell the two forms apart";
        EXPECT_EQ(read_f32(at(t, 1) + pt::unit_x.offset), sx / l);
        EXPECT_EQ(read_f32(at(t, 1) + pt::unit_z.offset), sz / l);
        // Lets this path's trail go, so the next path begins with its own follower and a trail of
        // three points.
        call(game::ground_trail_release, follower);
    }
}

TEST_F(GroundTrail, TheShapeWidensTowardTheCharacterAndAReleasedTrailFadesOut) {
    write_f32(character + cr::scale_x.offset, 2.0f);
    follower = make_follower(0);
    walk_to(10.0f, 0.0f);
    // As the trail is created during the next tick, a stack filled with a pattern shows up any
    // descriptor byte that is not set, such as the pad checked below.
    for (vaddr a = stack_top - 0x1000; a < stack_top; a += 4) write_u32(a, 0xA5A5A5A5);  // stale stack
    tick();
    const vaddr t = trail_of(follower), p = payload(t);
    EXPECT_EQ((std::vector<float>{read_f32(p + gp::max_length.offset), read_f32(p + gp::far_width.offset),
                                  read_f32(p + gp::growth.offset), read_f32(p + gp::alpha_factor.offset),
                                  read_f32(p + gp::scale.offset)}),
              (std::vector<float>{500.0f, 40.0f, 40.0f, 180.0f, 2.0f}));
    EXPECT_EQ(read_u16(t + lo::flags.offset), 0x36u | gt::sampled);
    EXPECT_EQ((std::vector<uint32_t>{read_u8(t + 0x24), read_u8(t + 0x25), read_u8(t + 0x2F), read_u8(t + 0x30),
                                     read_u8(t + 0x31), read_u32(t + lo::kind.offset), read_u16(t + 0x26)}),
              (std::vector<uint32_t>{6, 25, 0, 17, 18, 19, 0}))
        << "the descriptor's pad at +0x26 cleared";
    walk_to(110.0f, 0.0f);
    tick();
    walk_to(210.0f, 0.0f);
    tick();
    ASSERT_EQ(count(t), 3);
    // The first point carries a length of 10 from the walk that started the trail. Without it the
    // trail measures exactly 200, so its points lie at 0, a half and the whole of the way back
    // from the character.
    write_f32(at(t, 0) + pt::length.offset, 0.0f);
    EXPECT_EQ(call(game::ground_trail_shape_step, t), 1);
    std::vector<float> widths;
    std::vector<uint32_t> alphas;
    for (int i = 2; i >= 0; i--) {
        widths.push_back(read_f32(at(t, i) + pt::half_width.offset));
        alphas.push_back(read_u8(at(t, i) + pt::alpha.offset));
    }
    // Half width falls from (40 + 40) x 2 at the character to 40 x 2 at the far end, where 2 is
    // the scale: 160, 120 in the middle, 80. Alpha falls from 180 to 0 over the same distance.
    EXPECT_EQ(widths, (std::vector<float>{160.0f, 120.0f, 80.0f}));
    EXPECT_EQ(alphas, (std::vector<uint32_t>{180, 90, 0}));

    call(game::ground_trail_release, follower);
    EXPECT_EQ(trail_of(follower), 0u);
    int ticks = 0;
    // The limit of 60 ends the loop if the trail were never destroyed, and the count below then
    // fails the test.
    while (listed(t, lo::object_class) && ticks < 60) {
        call(game::lit_object_update, t);
        ticks++;
        if (listed(t, lo::object_class)) {
            // The common alpha is the timer times 6, so with the timer starting at 40 it stays
            // within a byte: 234 after the first tick, 0 at the fortieth.
            EXPECT_EQ(read_u8(p + gp::alpha.offset), static_cast<uint8_t>(s16(t + lo::timer.offset) * 6));
        }
    }
    EXPECT_EQ(ticks, 41) << "40 ticks of fading, destroyed below 0";
}

// A last view index of 1 shortens the trail from 500 to 260. Character type 37 has its own set of
// values, and its length of 800 holds although the split view is still on.
TEST_F(GroundTrail, WideCharactersAndSplitViewsGetTheirLengths) {
    write_u32(gd::last_view_index, 1);
    follower = make_follower(0);
    walk_to(10.0f, 0.0f);
    tick();
    EXPECT_EQ(read_f32(payload(trail_of(follower)) + gp::max_length.offset), 260.0f);
    write_u8(character + cr::type.offset, 37);
    const vaddr wide = make_follower(0);
    walk_to(20.0f, 0.0f);
    // Runs the new follower alone. The first follower keeps its trail, made before the type was
    // changed.
    call(game::ground_trail_controller_update, wide);
    const vaddr p = payload(trail_of(wide));
    EXPECT_EQ((std::vector<float>{read_f32(p + gp::max_length.offset), read_f32(p + gp::far_width.offset),
                                  read_f32(p + gp::growth.offset), read_f32(p + gp::alpha_factor.offset)}),
              (std::vector<float>{800.0f, 36.0f, 50.0f, 200.0f}));
}

TEST_F(GroundTrail, FollowerAndTrailLinksClearTogetherOnEveryDestroyPath) {
    // Steps 10 on from wherever the character stands, so it can be called repeatedly and each new
    // follower gets a good sample and a trail.
    const auto running = [&] {
        follower = make_follower(0);
        walk_to(read_f32(character + cr::pos.offset) + 10.0f, 0.0f);
        tick();
        return trail_of(follower);
    };
    // The follower destroyed: its trail is let go.
    vaddr t = running();
    call(game::object_destroy, follower);
    EXPECT_EQ(read_u32(payload(t) + gp::follower.offset), 0u);
    EXPECT_EQ(read_u16(t + lo::flags.offset) & 0x08, 0x08);
    t = running();
    const vaddr f = follower;
    // The second way for a follower to go. It has to cut the link from the trail's side too, or
    // the trail would later write through a pointer to freed memory.
    call(game::ground_trail_controller_destroy_free, f);
    EXPECT_EQ(read_u32(payload(t) + gp::follower.offset), 0u);
    EXPECT_FALSE(listed(f, so::object_class));
    // The trail destroyed: the follower forgets it.
    t = running();
    // The opposite direction: the trail goes first and the follower stays listed, so the
    // follower's link has to be cleared for its next sample to start a new trail.
    call(game::object_destroy, t);
    EXPECT_EQ(trail_of(follower), 0u);
    // A follower that holds another trail keeps it.
    t = running();
    const vaddr stale = U32(call(game::streak_create, character, 0u, 0u, 255u, 1u));
    // Unlinking compares the follower's link with the trail being removed and clears it only on a
    // match. Without the comparison, an old trail that ends late would cut off the one that
    // replaced it.
    write_u32(follower + gf::trail.offset, stale);
    call(game::ground_trail_unlink_follower, t);
    EXPECT_EQ(trail_of(follower), stale);
}

// The walk runs along x, so the sides point along z and the flat strip keeps the points' own x.
// Three points give two segments, of which the newer one crosses the texture's wrap.
TEST_F(GroundTrail, TheStripLiesFlatAlongTheSidesAndWrapsAt8192) {
    follower = make_follower(0);
    walk_to(10.0f, 0.0f);
    tick();
    const vaddr t = trail_of(follower);
    walk_to(20.0f, 0.0f);
    tick();
    walk_to(30.0f, 0.0f);
    tick();
    test::GuardedScratch scratch(rdram, t + lo::scratch_slots, 0, scratch_block, half, 1);
    const vaddr v = scratch.current();
    // Fills the last word of each 16-byte vertex, its colour and alpha. Afterwards 0x112233 must
    // remain and just the alpha byte may have changed, because this strip does not write the
    // colour.
    for (uint32_t i = 0; i < half; i += 16) write_u32(v + i + 12, 0x11223344);
    write_u8(payload(t) + gp::alpha.offset, 128);
    const float texels[] = {8000.0f, 8150.0f, 40.0f};
    for (int i = 0; i < 3; i++) {
        write_f32(at(t, i) + pt::half_width.offset, 10.0f);
        write_f32(at(t, i) + pt::texel.offset, texels[i]);
        write_u8(at(t, i) + pt::alpha.offset, 200);
    }
    write_u32(gd::othermode_words, 0x00400000);
    write_u32(gd::othermode_words + 4, 0x00000AB0);
    neighbours.clear_calls();
    const vaddr end = U32(call(game::ground_trail_draw, t, list, 0u));
    // Each segment takes four words, a load of four vertices and one command that draws both
    // triangles. The second load starts at v + 64, on the copy of the wrapped pair.
    EXPECT_EQ(words(end), (std::vector<uint32_t>{0x01004008, v, 0x06000204, 0x00020604, 0x01004008, v + 64, 0x06000204,
                                                 0x00020604}));
    // The newest point comes first: x = 30 with half width 10 along the side (0, 1), so the two
    // edges lie at z = 10 and z = -10.
    EXPECT_EQ((std::vector<int>{s16(v), s16(v + 4), s16(v + 8), s16(v + 10), s16(v + 16 + 4), s16(v + 16 + 8)}),
              (std::vector<int>{30, 10, 0x7FF, 40, -10, 0}));
    EXPECT_EQ(read_u32(v + 12), 0x11223364u) << "colour left, alpha 200 x 128 >> 8";
    // Going back from 40, the older pair's 8150 is lowered by one period of 8192 to -42. The copy
    // at v + 64 keeps 8150 to match the oldest point's 8000.
    EXPECT_EQ(s16(v + 32 + 10), 8150 - 0x2000);
    EXPECT_EQ(s16(v + 64 + 10), 8150);
    EXPECT_TRUE(scratch.intact());
    const auto texture = neighbours.calls_to(game::fn::rs_set_texture).at(0);
    EXPECT_EQ((std::vector<uint32_t>{texture.address("sprite_header"), texture.u32("selector")}),
              (std::vector<uint32_t>{gd::texture_record, 188}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0).u32("set"), 0x00220005u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0).u32("clear"), 0x001D0600u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine).at(0).u32("mode"), 76u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode).at(0).u32("low"), 0x00400AB0u);
}

} // namespace ribbon_objects_test::trails
