// Class-45 bolts and the joint-anchored bolt on the real heap, object lists,
// maths and strip writer: creation, midpoint displacement order and depth,
// the update's life, conditions and world points, the ribbon decoded from a
// guarded scratch block, removal hooks with the scratch handed back, and the
// joint bolt's search through a real collision world (segment test and
// scenery flag test), lock, hand-over and end. The camera eye and the
// scratch release are recording fakes.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/characters/character_record.h"
#include "game/collision/segment_test.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/spray_effects/bolts.h"
#include "support/collision_world.h"
#include "support/cursor_fakes.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/guarded_scratch.h"
#include "support/joint_matrices.h"
#include "support/random_draws.h"
#include "game/behaviours/common/vectors.h"
#include "support/vertex_gap.h"

namespace bolts_test {

using game::vaddr;
using game::Vec3;
namespace bo = game::bolt;
namespace bd = game::bolt_data;
namespace jb = game::joint_bolt_tail;
namespace cr = game::character_record;

// The fixture sets one tick and a frame time of 1. Draw tests set the parity byte to match the
// last argument they give GuardedScratch, so the draw and the guard agree on which block is
// current.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4, frame_parity = 0x800BE9C0;
// Each hook name is the first of three fake routine addresses, four bytes apart, one for each
// kind. The conditions start at 0x130, past the last message hook at 0x128.
constexpr vaddr removal_hook = 0x15FF0100, release_hook = 0x15FF0110, message_hook = 0x15FF0120,
                second_condition = 0x15FF0130, refusing_condition = 0x15FF0140;
constexpr vaddr block = 0x80680000, eye = 0x80680100, list = 0x80700000, scratch = 0x80690000;
// The owner is record 3 of an array with 812-byte records. Later tests use records 0 and 5 of the
// same array as other characters.
constexpr vaddr character = 0x800CC2D0 + 812 * 3, joints = 0x80681000, message = 0x80681800;
constexpr uint8_t tag = 0x2A, owner_id = 6;

// Float arguments are passed to the routines as raw bits in integer arguments, so they are
// converted by bit pattern and not by value.
uint32_t f(float v) { return game::float_bits(v); }
// Turns a vector into an array, so that one EXPECT_EQ compares the three components exactly.
std::array<float, 3> xyz(const Vec3& v) { return {v.x, v.y, v.z}; }

// Shared ground for the bolt tests: the game's own heap, lists and maths run, while random draws,
// hooks, the camera eye and the scratch release are replaced so a test can steer or count them.
class BoltFixture : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        // The class descriptor must name the bolt's own destroy and free routines, so that a
        // removal that goes through the object lists ends up in them.
        const vaddr desc = game::object_class_descriptor_of(bo::object_class);
        write_u32(desc + game::object_class_descriptor::destroy, game::fn::bolt_destroy.address);
        write_u32(desc + game::object_class_descriptor::free, game::fn::bolt_free.address);
        // A different address for each kind lets a test tell from the call counts which kind's
        // hook ran.
        for (uint32_t k = 0; k < 3; k++) {
            write_u32(bd::removal_hooks + 4 * k, removal_hook + 4 * k);
            write_u32(bd::release_hooks + 4 * k, release_hook + 4 * k);
            write_u32(bd::message_hooks + 4 * k, message_hook + 4 * k);
            neighbours.fake(removal_hook + 4 * k);
            neighbours.fake(release_hook + 4 * k);
            neighbours.fake(message_hook + 4 * k);
        }
        // First table: index 0 refuses and index 1 is the joint bolt's aim. The second table's
        // index 0 agrees. Blocks pick their conditions by these indices, with -1 for none.
        write_u32(bd::first_conditions, refusing_condition);
        write_u32(bd::first_conditions + 4, game::fn::joint_bolt_aim.address);
        write_u32(bd::second_conditions, second_condition);
        neighbours.fake(refusing_condition, gpr{0});
        neighbours.fake(second_condition, gpr{1});
        neighbours.fake(game::fn::frame_scratch_release);
        // The fake hands back the address of a vector in memory, so a test moves the camera by
        // writing to eye before it draws.
        neighbours.fake(game::fn::camera_eye_position, game::reg_of(eye));
        game::write_vec3(rdram, eye, {0.0f, 0.0f, 500.0f});
        // A joint bolt takes its amplitude from this data word and not from its caller; the spawn
        // test looks for the 12 again.
        write_f32(bd::joint_amplitude, 12.0f);
        // The ribbon's sprite: one frame, an asset id.
        write_u32(bd::sprite, 0x80683000);
        write_u32(0x80683000, 0x00000123);
    }

    // An 80-byte block: untimed, visible, no conditions, kind 1.
    void plain_block(int16_t n, uint8_t flags = bo::visible) {
        for (uint32_t i = 0; i < bo::block_size; i += 4) write_u32(block + i, 0);
        // Field offsets count from the start of the bolt object, but this block holds only the
        // part from block_at on. Basing the store at block - block_at makes the same field names
        // land correctly in the block.
        auto put = [&](auto field, auto v) { game::store(rdram, block - bo::block_at, field, v); };
        put(bo::life, int16_t{-1});
        put(bo::point_count, n);
        put(bo::interval_base, 5.0f);
        put(bo::flags, flags);
        put(bo::amplitude, 10.0f);
        put(bo::half_width, 4.0f);
        put(bo::first_condition, int8_t{-1});
        put(bo::second_condition, int8_t{-1});
        put(bo::side_scale, 1.0f);
        put(bo::kind, uint8_t{1});
        // Four different colour bytes, 200 to 203, so that swapped channels show up.
        for (uint32_t i = 0; i < 4; i++) write_u8(block + bo::colour.offset - bo::block_at + i, uint8_t(200 + i));
    }
    // Returns the new bolt's address, or 0 when creation refuses the block. The tail argument is
    // the number of extra bytes wanted behind the points.
    vaddr create(uint32_t tail = 0) { return U32(call(game::class45_effect_create, block, tail, uint32_t{tag}, 1u)); }
    // The array's address is read from the bolt on each call, so the helper follows whatever
    // layout creation chose.
    vaddr point(vaddr b, uint32_t i) { return read_u32(b + bo::points.offset) + bo::point_size * i; }
    Vec3 local(vaddr b, uint32_t i) { return game::read_vec3(rdram, point(b, i) + bo::local); }
    Vec3 world(vaddr b, uint32_t i) { return game::read_vec3(rdram, point(b, i) + bo::world); }
    // Follows the links at offset 8 from the list's head until the bolt or a zero link turns up.
    // It only compares addresses, so it can be asked about a bolt that has already been removed.
    bool listed(vaddr b) {
        for (vaddr o = read_u32(game::object_list_head(1, bo::object_class)); o != 0; o = read_u32(o + 8)) {
            if (o == b) return true;
        }
        return false;
    }

    // Optional because the draws need the neighbours, which are ready only once SetUp runs. A
    // repeated SetUp puts a fresh set in place.
    std::optional<test::RandomDraws> draws;
};

// ---- creation and subdivision ----

class BoltCreate : public BoltFixture {};

TEST_F(BoltCreate, LaysOutPointsTailAndScratchSize) {
    plain_block(9);
    const vaddr b = create(12);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(read_u8(b), bo::object_class);
    EXPECT_EQ(read_u8(b + 0x0C), tag);
    EXPECT_EQ(read_u32(b + bo::points.offset), b + 0x80);
    // Nine points of 24 bytes take 216 bytes, so the tail starts at 0x80 + 0xD8 = 0x158 from the
    // bolt.
    EXPECT_EQ(read_u32(b + bo::tail.offset), b + 0x80 + 24 * 9);
    // For nine points this is 576 + 320 = 896 bytes. The eight quads themselves fill 512 of them,
    // at four 16-byte vertices each.
    EXPECT_EQ(read_u32(b + bo::scratch_size.offset), 64u * 9 + 320);
    // A timer of zero makes the first update build a shape at once, which the update tests below
    // rely on.
    EXPECT_EQ(read_f32(b + bo::timer.offset), 0.0f);
    EXPECT_EQ(xyz(local(b, 0)), xyz(Vec3{0.0f, 0.0f, 0.0f}));
    // Local z is the fraction of the way along the bolt, from 0 at the first point to 1 at the
    // last. Local x and y hold the throws.
    EXPECT_EQ(xyz(local(b, 8)), xyz(Vec3{0.0f, 0.0f, 1.0f}));
    for (uint32_t i = 0; i < 16; i += 4) EXPECT_EQ(read_u32(b + bo::scratch_slots.offset + i), 0u);
    EXPECT_EQ(read_u8(b + bo::colour.offset + 3), 203);
    EXPECT_EQ(game::read_s16(rdram, b + bo::point_count.offset), 9);
}

TEST_F(BoltCreate, FewerThanTwoPointsMakeNoBolt) {
    for (int16_t n : {int16_t{1}, int16_t{0}, int16_t{-3}}) {
        plain_block(n);
        EXPECT_EQ(create(), 0u) << n;
    }
    // Refusing must also leave nothing behind in the object list.
    EXPECT_EQ(read_u32(game::object_list_head(1, bo::object_class)), 0u);
}

class BoltSubdivide : public BoltFixture {};

// Each midpoint takes two draws (across, then up) and is written after
// them: a point that has moved by the next draw (or by the end) was placed
// in that turn.
TEST_F(BoltSubdivide, PlacesMidpointsLowerHalfFirstWithinTheDepth) {
    // With nine points the indices run 0 to 8: the middle, 4, comes first, then the whole lower
    // half (2, 1, 3), then the upper (6, 5, 7). Depth counts levels, so 1 stops after 4, 2 adds
    // only 2 and 6, and 0 places nothing.
    const struct {
        int16_t n, depth;
        std::vector<uint32_t> order;
    } cases[] = {
        {2, 100, {}},
        {3, 100, {1}},
        {9, 100, {4, 2, 1, 3, 6, 5, 7}},
        {9, 1, {4}},
        {9, 2, {4, 2, 6}},
        {9, 0, {}},
    };
    vaddr b = 0;
    uint32_t n = 0, draw_count = 0;
    std::vector<uint32_t> placed;
    // Notes each inner point whose x has left zero and is not yet in the list. Run before each
    // draw, it catches the point placed since the previous one.
    auto look = [&] {
        for (uint32_t i = 1; i + 1 < n; i++) {
            if (local(b, i).x != 0.0f && std::find(placed.begin(), placed.end(), i) == placed.end()) placed.push_back(i);
        }
    };
    neighbours.fake(game::fn::rand_unit, [&](uint8_t*, recomp_context* c) {
        look();
        draw_count++;
        // The unit draw is spread over minus to plus the amplitude: (2 x 0.75 - 1) x 10 = 5. As
        // each throw is positive, no placed point can land back on x = 0 and be missed.
        c->f0.fl = 0.75f;  // a throw of +5 at amplitude 10
    });
    for (const auto& c : cases) {
        plain_block(c.n);
        b = create();
        ASSERT_NE(b, 0u);
        n = uint32_t(c.n);
        // Inner points start at zero, because a nonzero x is what look takes as the sign of a
        // placed point.
        for (uint32_t i = 1; i + 1 < n; i++) game::write_vec3(rdram, point(b, i) + bo::local, {0.0f, 0.0f, 0.0f});
        placed.clear();
        draw_count = 0;
        call(game::bolt_subdivide, b, 0u, uint32_t(c.n - 1), f(10.0f), uint32_t(c.depth));
        // No draw follows the last midpoint, so it needs one more look after the call.
        look();
        EXPECT_EQ(placed, c.order) << c.n << " depth " << c.depth;
        EXPECT_EQ(draw_count, 2 * c.order.size());
        // Halving the index range also halves z, so point i ends at i / (n - 1); for nine points,
        // point 2 sits at 0.25.
        for (uint32_t i : c.order) EXPECT_NEAR(local(b, i).z, static_cast<float>(i) / static_cast<float>(c.n - 1), 1e-6f);
        EXPECT_EQ(xyz(local(b, 0)), xyz(Vec3{0.0f, 0.0f, 0.0f}));
        EXPECT_EQ(xyz(local(b, n - 1)), xyz(Vec3{0.0f, 0.0f, 1.0f}));
        call(game::bolt_destroy, b);
    }
}

TEST_F(BoltSubdivide, ThrowsAroundTheMidpointByTheFullAmplitudeAtEveryLevel) {
    plain_block(5);
    const vaddr b = create();
    // Point 2 is thrown across by +9.98 (unit 0.999) and up by -10 (unit 0);
    // points 1 and 3 across by -10 and up by +9.98.
    draws->script_unit({0.999f, 0.0f, 0.0f, 0.999f, 0.0f, 0.999f});
    // The six scripted draws are used in the order the points are placed: two for point 2, two for
    // point 1, two for point 3.
    call(game::bolt_subdivide, b, 0u, 4u, f(10.0f), 100u);
    EXPECT_NEAR(local(b, 2).x, 9.98f, 1e-3f);
    EXPECT_NEAR(local(b, 2).y, -10.0f, 1e-4f);
    EXPECT_NEAR(local(b, 2).z, 0.5f, 1e-6f);
    // Point 1 sits between point 0 (0, 0) and point 2, thrown -10 / +9.98.
    EXPECT_NEAR(local(b, 1).x, 9.98f / 2 - 10.0f, 1e-3f);
    // Halfway between 0 and -10 is -5, plus 9.98 gives 4.98. With the amplitude halved at the
    // second level it would come to about -0.01 instead.
    EXPECT_NEAR(local(b, 1).y, -5.0f + 9.98f, 1e-3f);
    EXPECT_NEAR(local(b, 1).z, 0.25f, 1e-6f);
    EXPECT_NEAR(local(b, 3).z, 0.75f, 1e-6f);
}

TEST_F(BoltSubdivide, IndicesOutsideTheChainWriteNothing) {
    plain_block(3);
    const vaddr b = create(0);
    draws->clear();
    call(game::bolt_subdivide, b, 0u, 7u, f(10.0f), 100u);
    // The cast carries index -2 as a full register word, which the routine has to read as signed
    // to see that it lies before the first point.
    call(game::bolt_subdivide, b, uint32_t(-2), 2u, f(10.0f), 100u);
    // Each placed midpoint takes two draws, so an empty record of draws means no midpoint was
    // reached.
    EXPECT_EQ(draws->order(), "");
}

// ---- update ----

class BoltUpdate : public BoltFixture {};

TEST_F(BoltUpdate, LifeCountsDownOnlyWithItsFlag) {
    plain_block(2, bo::visible);
    const vaddr endless = create();
    call(game::bolt_update, endless);
    // Without the flag the life field is left as it was, so even -1 doesn't end the bolt.
    EXPECT_EQ(game::read_s16(rdram, endless + bo::life.offset), -1);
    EXPECT_TRUE(listed(endless));

    plain_block(2, bo::visible | bo::counts_down);
    // The life goes from 1 to 0 on the first update and below zero on the second, and only the
    // second removes the bolt.
    game::store(rdram, block - bo::block_at, bo::life, int16_t{1});
    const vaddr timed = create();
    call(game::bolt_update, timed);
    EXPECT_TRUE(listed(timed));  // life 0 still lives
    call(game::bolt_update, timed);
    EXPECT_FALSE(listed(timed));
    // Its kind's removal hook ran and the scratch went back.
    ASSERT_EQ(neighbours.count(removal_hook + 4), 1u);
    // One release in total: the endless bolt from the first half has kept its scratch.
    ASSERT_EQ(neighbours.count(game::fn::frame_scratch_release), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::frame_scratch_release)[0].address("slots"), timed + bo::scratch_slots.offset);
}

TEST_F(BoltUpdate, AConditionReturningZeroEndsItAndSkipsTheNext) {
    plain_block(2);
    // Index 0 is the refusing entry of the first table. The second condition would have agreed, so
    // the removal can only come from the first.
    game::store(rdram, block - bo::block_at, bo::first_condition, int8_t{0});
    game::store(rdram, block - bo::block_at, bo::second_condition, int8_t{0});
    const vaddr b = create();
    call(game::bolt_update, b);
    EXPECT_FALSE(listed(b));
    EXPECT_EQ(neighbours.count(refusing_condition), 1u);
    EXPECT_EQ(neighbours.count(second_condition), 0u);
}

TEST_F(BoltUpdate, ConditionIndicesPastTheirTablesAreNone) {
    plain_block(2);
    game::store(rdram, block - bo::block_at, bo::first_condition, int8_t{2});  // would be the second table
    game::store(rdram, block - bo::block_at, bo::second_condition, int8_t{5});
    const vaddr b = create();
    call(game::bolt_update, b);
    // An index outside its table counts as no condition, the same as -1, so the bolt carries on.
    EXPECT_TRUE(listed(b));
    EXPECT_EQ(neighbours.count(second_condition), 0u);
}

TEST_F(BoltUpdate, WorldPointsFollowStartEndUpAndSideScale) {
    plain_block(3);
    const vaddr o = block - bo::block_at;
    game::write_vec3(rdram, o + bo::start.offset, {10.0f, 0.0f, 0.0f});
    game::write_vec3(rdram, o + bo::end.offset, {10.0f, 0.0f, 100.0f});
    game::write_vec3(rdram, o + bo::up.offset, {0.0f, 1.0f, 0.0f});
    // 0.01 is one over the bolt's length of 100. The cross product below carries that length, and
    // the scale brings it back to a unit vector.
    game::store(rdram, o, bo::side_scale, 0.01f);
    const vaddr b = create();
    // Regeneration first: point 1 thrown across +5, up -5.
    draws->script_unit({0.75f, 0.25f, 0.0f});
    call(game::bolt_update, b);
    EXPECT_EQ(xyz(world(b, 0)), xyz(Vec3{10.0f, 0.0f, 0.0f}));
    EXPECT_EQ(xyz(world(b, 2)), xyz(Vec3{10.0f, 0.0f, 100.0f}));
    // d × up = (0,0,100) × (0,1,0) = (-100, 0, 0), scaled 0.01: across is -x.
    const Vec3 p = world(b, 1);
    // Halfway along at x = 10, the +5 throw is taken along the across vector (-1, 0, 0) and gives
    // 5. The -5 throw follows up directly, so y is -5.
    EXPECT_NEAR(p.x, 10.0f - 5.0f, 1e-4f);
    EXPECT_NEAR(p.y, -5.0f, 1e-4f);
    EXPECT_NEAR(p.z, 50.0f, 1e-4f);
    // The next shape waits base + unit × range.
    EXPECT_EQ(read_f32(b + bo::timer.offset), 5.0f);
}

TEST_F(BoltUpdate, HiddenBoltsRegenerateButLeaveTheirWorldPoints) {
    plain_block(3, 0);
    const vaddr b = create();
    // A marker that no shape would produce, so any rewrite of the world point shows.
    game::write_vec3(rdram, point(b, 1) + bo::world, {7.0f, 7.0f, 7.0f});
    draws->clear();
    call(game::bolt_update, b);
    EXPECT_EQ(draws->order(), "RRR");  // two throws and the next interval
    EXPECT_EQ(xyz(world(b, 1)), xyz(Vec3{7.0f, 7.0f, 7.0f}));
    draws->clear();
    call(game::bolt_update, b);  // timer 5 - 1: no new shape
    EXPECT_EQ(draws->order(), "");
}

// ---- draw ----

class BoltDraw : public BoltFixture {
protected:
    // One 16-byte vertex as it lies in the scratch block: six 16-bit fields, then the colour word
    // at offset 12.
    struct Vertex {
        int16_t x, y, z, flag, s, t;
        uint32_t colour;
    };
    Vertex vertex(vaddr at) {
        auto h = [&](uint32_t o) { return game::read_s16(rdram, at + o); };
        return {h(0), h(2), h(4), h(6), h(8), h(10), read_u32(at + 12)};
    }
    // A visible bolt along x from (0,0,0) to (100,0,0) with its points in a line.
    vaddr straight(int16_t n) {
        // World points are written by hand and no update runs, so no throw bends the line and the
        // expected vertices can be worked out. Nine points lie 12.5 apart.
        plain_block(n);
        const vaddr b = create();
        for (int16_t i = 0; i < n; i++) {
            game::write_vec3(rdram, point(b, uint32_t(i)) + bo::world, {100.0f * i / (n - 1), 0.0f, 0.0f});
        }
        return b;
    }
    // The words after the render state: the first vertex load on.
    std::vector<uint32_t> segment_words(vaddr end) {
        // Steps over the 8-byte render state commands until the first one whose top byte is 0x01,
        // then collects words up to the end cursor. If there is no vertex load the result is
        // empty.
        std::vector<uint32_t> w;
        vaddr at = list;
        while (at < end && read_u32(at) >> 24 != 0x01) at += 8;
        for (; at < end; at += 4) w.push_back(read_u32(at));
        return w;
    }
};

// A slanted bolt seen from off every axis: its side is its half width long,
// measured across all three axes.
TEST_F(BoltDraw, TheSideOfASlantedBoltIsItsHalfWidthLong) {
    write_u8(frame_parity, 0);
    const vaddr b = straight(2);
    game::write_vec3(rdram, point(b, 0) + bo::world, {0.0f, 10.0f, -20.0f});
    game::write_vec3(rdram, point(b, 1) + bo::world, {100.0f, 40.0f, 30.0f});
    // The guard plants its block in the bolt's scratch slots, so it has to come after the bolt is
    // created and before the draw asks for scratch.
    test::GuardedScratch guard(rdram, b + bo::scratch_slots.offset, 0, scratch, bo::scratch_bytes(2), 0);
    // Written to the finished bolt, since the draw reads the width from there. At 40 the cutting
    // of vertices to whole numbers stays within the tolerance of 1, where it would weigh heavily
    // on a width of 4.
    write_f32(b + bo::half_width.offset, 40.0f);
    call(game::bolt_draw, list, b, 0u);
    const vaddr v = guard.current();
    EXPECT_NEAR(test::half_gap(rdram, v, v + 16), 40.0f, 1.0f);
    EXPECT_NEAR(test::half_gap(rdram, v + 32, v + 48), 40.0f, 1.0f);
}

TEST_F(BoltDraw, TwoPointsDrawOneCameraFacingQuad) {
    write_u8(frame_parity, 0);
    const vaddr b = straight(2);
    test::GuardedScratch guard(rdram, b + bo::scratch_slots.offset, 0, scratch, bo::scratch_bytes(2), 0);
    const vaddr end = U32(call(game::bolt_draw, list, b, 0u));
    // Checked before any vertex is read: a draw that wrote past the size for two points would have
    // damaged the guarded edges.
    ASSERT_TRUE(guard.intact());
    const vaddr v = guard.current();
    // The eye at (0, 0, 500) sees the bolt from +z: the side lies along y.
    const Vertex want[4] = {{0, 4, 0, 0, 0, 0, 0xFFFFFFFF}, {0, -4, 0, 0, 960, 0, 0xFFFFFFFF},
                            {100, -4, 0, 0, 960, 960, 0xFFFFFFFF}, {100, 4, 0, 0, 0, 960, 0xFFFFFFFF}};
    for (uint32_t i = 0; i < 4; i++) {
        const Vertex got = vertex(v + 16 * i);
        EXPECT_EQ(got.x, want[i].x) << i;
        // Only the distance from the line is tested here. Which side each vertex takes is settled
        // by the comparisons after the loop.
        EXPECT_EQ(std::abs(got.y), 4) << i;
        EXPECT_EQ(got.z, want[i].z) << i;
        EXPECT_EQ(got.s, want[i].s) << i;
        EXPECT_EQ(got.t, want[i].t) << i;
        EXPECT_EQ(got.colour, want[i].colour) << i;
        EXPECT_EQ(got.flag, 0);
    }
    // Both ends share one side: vertices 0 and 3 lie on the same side.
    EXPECT_EQ(vertex(v).y, vertex(v + 48).y);
    // Vertices 0 and 1 are the two sides of the same end, so they mirror each other across the
    // line y = 0.
    EXPECT_EQ(vertex(v).y, -vertex(v + 16).y);
    // Six words for each segment: a load of four vertices from v, then two triangles. Triangle
    // words hold doubled indices, so 0, 2, 4 means vertices 0, 1, 2 and 0, 4, 6 means 0, 2, 3.
    EXPECT_EQ(segment_words(end), (std::vector<uint32_t>{0x01004008, v, 0x05000204, 0, 0x05000406, 0}));
}

TEST_F(BoltDraw, NinePointsDrawEightQuads) {
    write_u8(frame_parity, 1);
    const vaddr b = straight(9);
    // The third argument matches the 2 given to bolt_draw and the last one matches the parity
    // byte. Both differ from the two-point test, so a draw that always took the first slot would
    // fail.
    test::GuardedScratch guard(rdram, b + bo::scratch_slots.offset, 2, scratch, bo::scratch_bytes(9), 1);
    const vaddr end = U32(call(game::bolt_draw, list, b, 2u));
    ASSERT_TRUE(guard.intact());
    const auto w = segment_words(end);
    ASSERT_EQ(w.size(), 8u * 6);
    for (uint32_t i = 0; i < 8; i++) {
        EXPECT_EQ(w[6 * i + 1], guard.current() + 64 * i);
        // Quads are 64 bytes apart and each starts at its own segment's first point. Coordinates
        // are cut to whole numbers: segment 1 starts at 12.5, stored as 12.
        EXPECT_EQ(vertex(guard.current() + 64 * i).x, int16_t(12.5f * i));
    }
}

TEST_F(BoltDraw, ACameraOnTheBoltsLineGivesNoWidth) {
    // The eye is on the bolt's own line beyond its far end, so the view direction and the bolt are
    // parallel and their cross product is zero. There is no side to scale to the half width.
    game::write_vec3(rdram, eye, {300.0f, 0.0f, 0.0f});
    const vaddr b = straight(3);
    test::GuardedScratch guard(rdram, b + bo::scratch_slots.offset, 0, scratch, bo::scratch_bytes(3), 0);
    write_u8(frame_parity, 0);
    call(game::bolt_draw, list, b, 0u);
    // Three points make two quads, hence eight vertices. They must collapse onto the line instead
    // of taking values from a division by zero.
    for (uint32_t i = 0; i < 8; i++) {
        const Vertex v = vertex(guard.current() + 16 * i);
        EXPECT_EQ(v.y, 0) << i;
        EXPECT_EQ(v.z, 0) << i;
    }
}

// The side is square to the line from the bolt's nearest point to the eye:
// beyond the first end that point is the first end itself, and an eye
// low beside it turns the ribbon nearly upright.
TEST_F(BoltDraw, TheSideIsSquareToTheLineFromTheNearestPointOfTheBolt) {
    write_u8(frame_parity, 0);
    plain_block(2);
    const vaddr b = create();
    game::write_vec3(rdram, point(b, 0) + bo::world, {0.0f, 100.0f, 0.0f});
    game::write_vec3(rdram, point(b, 1) + bo::world, {100.0f, 100.0f, 0.0f});
    // From the end (0, 100, 0) the eye lies at (-50, -50, 60). Crossing that with the bolt's
    // direction along x gives (0, 60, 50), which is the 6 to 5 side worked out below.
    game::write_vec3(rdram, eye, {-50.0f, 50.0f, 60.0f});
    test::GuardedScratch guard(rdram, b + bo::scratch_slots.offset, 0, scratch, bo::scratch_bytes(2), 0);
    call(game::bolt_draw, list, b, 0u);
    ASSERT_TRUE(guard.intact());
    // The nearest point is the bolt's end (0, 100, 0): the side (0, 6, 5)
    // scaled to the half width 4 is y +-3.07, z +-2.56 (cut towards zero).
    std::vector<std::array<int32_t, 2>> sides;
    for (uint32_t i = 0; i < 4; i++) {
        const Vertex v = vertex(guard.current() + 16 * i);
        sides.push_back({v.y, v.z});
    }
    // Cutting to whole numbers makes y look uneven around 100: 103.07 becomes 103 and 96.93
    // becomes 96. Vertices 0 and 3 share one side, 1 and 2 the other.
    EXPECT_EQ(sides, (std::vector<std::array<int32_t, 2>>{{103, 2}, {96, -2}, {96, -2}, {103, 2}}));
    EXPECT_EQ(vertex(guard.current()).z, -vertex(guard.current() + 16).z);
}

TEST_F(BoltDraw, RenderStateGoesThroughTheCacheInOrderWithOneSyncFlag) {
    // These fakes record their arguments and hand the list cursor back, so the draw can carry on
    // from one state call to the next.
    test::fake_cursor_hand_back(neighbours, game::fn::rs_set_texture, game::fn::rs_set_geometry_mode,
                                game::fn::rs_set_env_color, game::fn::rs_set_combine, game::fn::rs_set_othermode);
    // The planted words have separate bits, so the result shows which of them went in: the low
    // word must join 0x10 and 0x00500000 into 0x00500010.
    write_u32(bd::othermode_high, 0x00100000);
    write_u32(bd::othermode_low_a, 0x00000010);
    write_u32(bd::othermode_low_b, 0x00500000);
    const vaddr b = straight(2);
    test::GuardedScratch guard(rdram, b + bo::scratch_slots.offset, 0, scratch, bo::scratch_bytes(2), 0);
    call(game::bolt_draw, list, b, 0u);
    std::vector<uint32_t> order;
    for (const auto& c : neighbours.calls()) {
        // Other routines are recorded as well, so the list is cut down to the five state calls
        // before their order is compared.
        if (c.vram == game::fn::rs_set_texture.address || c.vram == game::fn::rs_set_geometry_mode.address || c.vram == game::fn::rs_set_env_color.address || c.vram == game::fn::rs_set_combine.address || c.vram == game::fn::rs_set_othermode.address) {
            order.push_back(c.vram);
        }
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{game::fn::rs_set_texture.address, game::fn::rs_set_geometry_mode.address, game::fn::rs_set_env_color.address, game::fn::rs_set_combine.address, game::fn::rs_set_othermode.address}));
    const auto tex = neighbours.calls_to(game::fn::rs_set_texture).at(0);
    EXPECT_EQ(tex.address("sprite_header"), bd::sprite);
    EXPECT_EQ(tex.u32("selector"), 44u);
    EXPECT_EQ(tex.u32("retention"), 3u);
    // The flag address from the texture call is the reference. The colour, combine and other-mode
    // calls must be given the same address, so they work on one shared flag.
    const vaddr sync = tex.address("flag");
    const auto geo = neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0);
    EXPECT_EQ(geo.u32("set"), 0x00200005u);
    EXPECT_EQ(geo.u32("clear"), 0x001F0600u);
    const auto env = neighbours.calls_to(game::fn::rs_set_env_color).at(0);
    EXPECT_EQ((std::vector<uint32_t>{env.u32("r"), env.u32("g"), env.u32("b"), env.u32("a")}),
              (std::vector<uint32_t>{200, 201, 202, 203}));
    EXPECT_EQ(env.address("flag"), sync);
    const auto combine = neighbours.calls_to(game::fn::rs_set_combine).at(0);
    EXPECT_EQ(combine.u32("mode"), 25u);
    EXPECT_EQ(combine.address("flag"), sync);
    const auto mode = neighbours.calls_to(game::fn::rs_set_othermode).at(0);
    EXPECT_EQ(mode.u32("high"), 0x00182CA0u);
    EXPECT_EQ(mode.u32("low"), 0x00500010u);
    EXPECT_EQ(mode.address("flag"), sync);
}

TEST_F(BoltDraw, HiddenOrWithoutScratchItDrawsNothing) {
    const vaddr b = straight(2);
    game::store(rdram, b, bo::flags, uint8_t{0});
    // Getting the starting cursor back means no command was added to the list.
    EXPECT_EQ(U32(call(game::bolt_draw, list, b, 0u)), list);
    // Made visible again, so that the missing scratch is the only thing left to stop the draw.
    game::store(rdram, b, bo::flags, bo::visible);
    // Stores a zero block address through the call's result pointer, which is how the draw learns
    // that it has no scratch to write vertices to.
    neighbours.fake(game::fn::frame_scratch_get, [this](uint8_t* rd, recomp_context* c) {
        game::write_u32(rd, neighbours.last(game::fn::frame_scratch_get).address("result"), 0);
    });
    EXPECT_EQ(U32(call(game::bolt_draw, list, b, 0u)), list);
}

// ---- removal and messages ----

class BoltRemoval : public BoltFixture {};

TEST_F(BoltRemoval, DestroyAndFreeRunTheirKindsHookAndHandTheScratchBack) {
    plain_block(2);
    // Kind 2 selects the last entry of each table, at offset 8.
    game::store(rdram, block - bo::block_at, bo::kind, uint8_t{2});
    const vaddr destroyed = create();
    call(game::bolt_destroy, destroyed);
    EXPECT_EQ(neighbours.count(removal_hook + 8), 1u);
    // Destroy and free have separate hook tables, and destroying a bolt must not touch the release
    // one.
    EXPECT_EQ(neighbours.count(release_hook + 8), 0u);
    EXPECT_FALSE(listed(destroyed));

    const vaddr freed = create();
    call(game::bolt_free, freed);
    EXPECT_EQ(neighbours.count(release_hook + 8), 1u);
    EXPECT_FALSE(listed(freed));
    const auto releases = neighbours.calls_to(game::fn::frame_scratch_release);
    // One release for each bolt, with its own slots. Handing the same slots back twice would raise
    // the count.
    ASSERT_EQ(releases.size(), 2u);
    EXPECT_EQ(releases[0].address("slots"), destroyed + bo::scratch_slots.offset);
    EXPECT_EQ(releases[1].address("slots"), freed + bo::scratch_slots.offset);
}

TEST_F(BoltRemoval, KindsPastTheTableRemoveWithoutAHook) {
    plain_block(2);
    game::store(rdram, block - bo::block_at, bo::kind, uint8_t{5});
    const vaddr b = create();
    call(game::bolt_destroy, b);
    // The counts are added up so that a call to any of the three hooks fails. The scratch must
    // still go back, as that doesn't depend on the kind.
    EXPECT_EQ(neighbours.count(removal_hook) + neighbours.count(removal_hook + 4) + neighbours.count(removal_hook + 8), 0u);
    EXPECT_EQ(neighbours.count(game::fn::frame_scratch_release), 1u);
}

TEST_F(BoltRemoval, MessagesGoToTheKindsHookKindsThreeAndUpToKindZero) {
    const struct {
        uint8_t kind;
        vaddr hook;
    } cases[] = {{0, message_hook}, {1, message_hook + 4}, {2, message_hook + 8}, {3, message_hook}, {200, message_hook}};
    // One bolt serves all the cases: its kind is changed in place and the recorded calls are
    // cleared between them.
    plain_block(2);
    const vaddr b = create();
    for (const auto& c : cases) {
        neighbours.clear_calls();
        game::store(rdram, b, bo::kind, c.kind);
        call(game::bolt_message, b, message, 0x1234u);
        ASSERT_EQ(neighbours.count(c.hook), 1u) << int(c.kind);
        const auto got = neighbours.calls_to(c.hook)[0];
        EXPECT_EQ(got.args[0], b);
        EXPECT_EQ(got.args[1], message);
        // Only the low byte of the message number is passed on, so 0x1234 arrives as 0x34.
        EXPECT_EQ(got.args[2], 0x34u);
    }
}

// ---- joint-anchored bolts ----

class JointBolt : public BoltFixture {
protected:
    // Adds an owner with a joint on top of the bolt fixture. The joint matrix puts the origin at
    // (0, 50, 0) and the offset adds 1 in x, so the bolt starts from (1, 50, 0).
    void SetUp() override {
        BoltFixture::SetUp();
        test::plant_collision_constants(rdram);
        // The record is cleared first, so that running SetUp again within a test undoes what an
        // earlier case changed.
        for (uint32_t i = 0; i < 812; i += 4) write_u32(character + i, 0);
        write_u32(character + cr::class_word.offset, 7);
        write_u8(character + cr::type.offset, 3);
        write_u8(character + cr::id.offset, owner_id);
        // The owner stands behind the joint: the search runs along +z.
        game::write_vec3(rdram, character + cr::pos.offset, {1.0f, 50.0f, -100.0f});
        move_joint({0.0f, 50.0f, 0.0f});
        write_u32(character + cr::joints.offset, joints);
        write_bytes(0x80682000, {10, 20, 30, 40});  // colour
        game::write_vec3(rdram, 0x80682010, {1.0f, 0.0f, 0.0f});  // joint offset
    }
    // The world the search runs in: a floor far below, a static wall across
    // z = static_z (when given) and a scenery object's wall across z = 200,
    // both facing the joint; the object flagged for bolts or not.
    void build_world(bool flagged, std::optional<int16_t> static_z = std::nullopt) {
        // The builder stays in the fixture, because flag_wall later needs the address of the
        // object it placed.
        world.emplace(rdram, 0x80300000, 0x100000);
        std::vector<test::ColTriangle> statics = test::floor_square(-2000, -2000, 2000, 2000, -1000);
        if (static_z) {
            for (const auto& t : test::wall_z(*static_z, -100, 100, -100, 300, true)) statics.push_back(t);
        }
        world->static_set(0, statics);
        test::DbObjectSpec wall;
        wall.pos = {0, 0, 200};
        wall.vertices = {{-100, -100, 0}, {-100, 300, 0}, {100, 300, 0}, {100, -100, 0}};
        wall.triangles = {{0, 1, 2}, {0, 2, 3}};
        wall.state = flagged ? 0x80 : 0;
        wall_id = world->add_object(wall);
        world->dynamic_set();
        world->finish();
    }
    // Changes the state byte of the wall already in the world, so a test can switch the flag
    // between two aims without building the world again.
    void flag_wall(bool flagged) { write_u8(world->object(wall_id) + game::dbobj::state, flagged ? 0x80 : 0); }
    // Matrices are 64 bytes each, and 4 is the joint number that spawn passes.
    void move_joint(const Vec3& at) { test::write_float_matrix(rdram, joints + 64 * 4, test::translation_matrix(at.x, at.y, at.z)); }
    // The casts through int32_t sign-extend a life or condition of -1 to the full register word.
    // Life -1 asks for an endless bolt, and the 8 is the number of extra tail bytes.
    vaddr spawn(int16_t life = -1, vaddr owner = character, int8_t second = -1, vaddr reference = 0) {
        return U32(call(game::joint_bolt_spawn, owner, 0x80682010u, 4u, uint32_t(int32_t{life}), f(3.0f), f(2.0f),
                        0x80682000u, f(6.0f), reference, 0xEEu, 0x77u, uint32_t(int32_t{second}), 8u, uint32_t{tag}, 1u));
    }
    bool shown(vaddr b) { return (read_u8(b + bo::flags.offset) & bo::visible) != 0; }
    vaddr tail(vaddr b) { return read_u32(b + bo::tail.offset); }
    Vec3 end_of(vaddr b) { return game::read_vec3(rdram, b + bo::end.offset); }

    std::optional<test::CollisionWorldBuilder> world;
    uint32_t wall_id = 0;
};

TEST_F(JointBolt, SpawnBuildsTheBlockAndTail) {
    // Without an owner there is nothing to anchor to, and the spawn returns 0.
    EXPECT_EQ(spawn(-1, 0), 0u);
    const vaddr endless = spawn(-1);
    ASSERT_NE(endless, 0u);
    // An endless request is stored as life 300 without the countdown flag, so the number is never
    // used up.
    EXPECT_EQ(game::read_s16(rdram, endless + bo::life.offset), 300);
    EXPECT_EQ(read_u8(endless + bo::flags.offset), 0);  // hidden, no countdown
    const vaddr timed = spawn(40, character, 0);
    EXPECT_EQ(game::read_s16(rdram, timed + bo::life.offset), 40);
    // A given life sets the countdown flag. The visible flag is clear for both bolts: a joint bolt
    // stays hidden until its aim has found an end.
    EXPECT_EQ(read_u8(timed + bo::flags.offset), bo::counts_down);
    EXPECT_EQ(game::read_s8(rdram, timed + bo::second_condition.offset), 0);
    for (vaddr b : {endless, timed}) {
        EXPECT_EQ(game::read_s16(rdram, b + bo::point_count.offset), 9);
        EXPECT_EQ(read_f32(b + bo::interval_base.offset), 3.0f);
        EXPECT_EQ(read_f32(b + bo::interval_range.offset), 2.0f);
        EXPECT_EQ(read_f32(b + bo::amplitude.offset), 12.0f);
        // The caller's colour bytes 10, 20, 30, 40 read as one word.
        EXPECT_EQ(read_u32(b + bo::colour.offset), 0x0A141E28u);
        EXPECT_EQ(read_f32(b + bo::half_width.offset), 6.0f);
        // Index 1 of the first table is joint_bolt_aim, so each bolt_update aims the bolt again
        // and ends it when the aim returns 0.
        EXPECT_EQ(game::read_s8(rdram, b + bo::first_condition.offset), 1);
        EXPECT_EQ(read_f32(b + bo::side_scale.offset), 1.0f);
        EXPECT_EQ(read_u8(b + bo::kind.offset), 2);
        EXPECT_EQ(read_u32(tail(b)), character);
        EXPECT_EQ(read_u8(tail(b) + jb::owner_id.offset), owner_id);
        EXPECT_EQ(xyz(game::read_vec3(rdram, tail(b) + jb::offset.offset)), xyz(Vec3{1.0f, 0.0f, 0.0f}));
        EXPECT_EQ(read_u8(tail(b) + jb::joint.offset), 4);
        // Spawned with a null reference pointer, which has to give a zero offset.
        EXPECT_EQ(xyz(game::read_vec3(rdram, tail(b) + jb::reference.offset)), xyz(Vec3{0.0f, 0.0f, 0.0f}));
        EXPECT_EQ(read_u8(tail(b) + jb::caller_byte.offset), 0x77);
        EXPECT_EQ(read_u8(tail(b) + jb::state.offset), 0);
    }
    // The tail and its 8 extra bytes fit before the block ends.
    EXPECT_EQ(tail(timed), timed + 0x80 + 24 * 9);
}

TEST_F(JointBolt, AnOwnerGoneEndsTheBolt) {
    const struct {
        const char* what;
        uint32_t offset, value;
        bool byte;
    } cases[] = {{"empty record", cr::class_word.offset, 0, false},
                 {"other id", cr::id.offset, owner_id + 1, true},
                 {"free record", cr::type.offset, 255, true}};
    for (const auto& c : cases) {
        const vaddr b = spawn();
        // Each case damages one field and leaves the rest valid. The byte flag picks the width, as
        // a word written over the id or type would spoil the bytes beside it.
        if (c.byte) write_u8(character + c.offset, uint8_t(c.value));
        else write_u32(character + c.offset, c.value);
        // The aim only reports the lost owner by returning 0. The removal happens in bolt_update,
        // which calls it as the first condition.
        EXPECT_EQ(U32(call(game::joint_bolt_aim, b)), 0u) << c.what;
        call(game::bolt_update, b);
        EXPECT_FALSE(listed(b)) << c.what;
        // Restores the owner's record and starts a new heap, so the next case again begins with a
        // valid owner.
        SetUp();
    }
}

// The search runs the real segment test through the world and the real
// scenery flag test on what it met.
TEST_F(JointBolt, AnUnflaggedObjectHidesItAndRetriesThenTheEndLocks) {
    build_world(false);
    // The owner off to one side: the search runs along (25, 0, 100).
    game::write_vec3(rdram, character + cr::pos.offset, {-24.0f, 50.0f, -100.0f});
    const vaddr b = spawn();
    EXPECT_EQ(U32(call(game::joint_bolt_aim, b)), 1u);
    EXPECT_FALSE(shown(b));
    // State 0 means still searching, so an object without the flag costs the bolt this one aim and
    // doesn't end it.
    EXPECT_EQ(read_u8(tail(b) + jb::state.offset), 0);
    EXPECT_EQ(U32(call(game::joint_bolt_aim, b)), 1u);
    EXPECT_FALSE(shown(b)) << "still unflagged: searched again, hidden again";
    EXPECT_EQ(read_u8(tail(b) + jb::state.offset), 0);

    flag_wall(true);
    EXPECT_EQ(U32(call(game::joint_bolt_aim, b)), 1u);
    EXPECT_TRUE(shown(b));
    EXPECT_EQ(read_u8(tail(b) + jb::state.offset), jb::locked);
    // The end is where the ray from the joint point (1, 50, 0) meets the
    // object's wall.
    EXPECT_EQ(xyz(end_of(b)), xyz(Vec3{51.0f, 50.0f, 200.0f}));
    const float length = std::sqrt(50.0f * 50.0f + 200.0f * 200.0f);
    EXPECT_NEAR(read_f32(b + bo::length.offset), length, 1e-3f);
    // The bolt is about 206.16 long, giving a scale near 0.00485. It cancels the length that the
    // bolt's direction brings into the across vector when the world points are made.
    EXPECT_NEAR(read_f32(b + bo::side_scale.offset), 1.0f / length, 1e-7f);
    // Up is the second vector of the bolt's perpendicular basis.
    game::write_vec3(rdram, 0x80683000, {50.0f, 0.0f, 200.0f});
    call(game::vec3_perpendicular_basis, 0x80683000u, 0x80683010u, 0x80683020u);
    EXPECT_EQ(xyz(game::read_vec3(rdram, b + bo::up.offset)), xyz(game::read_vec3(rdram, 0x80683020)));

    // Locked: only the start follows the joint; the end stays even with the
    // wall's flag gone and the joint moved.
    flag_wall(false);
    // The joint rises by 30, so the start becomes (1, 80, 0). A new search would have moved the
    // end as well, or hidden the bolt because the flag is gone.
    move_joint({0.0f, 80.0f, 0.0f});
    call(game::joint_bolt_aim, b);
    EXPECT_TRUE(shown(b));
    EXPECT_EQ(xyz(game::read_vec3(rdram, b + bo::start.offset)), xyz(Vec3{1.0f, 80.0f, 0.0f}));
    EXPECT_EQ(xyz(end_of(b)), xyz(Vec3{51.0f, 50.0f, 200.0f}));
}

// The search runs away from the owner's position moved by the reference
// offset: with the owner straight behind the joint and the reference off to
// one side, only their sum aims the ray at (51, 50, 200); their difference
// would strike at (-49, 50, 200), the owner alone at (1, 50, 200).
TEST_F(JointBolt, TheReferenceOffsetMovesTheOwnersPointTheSearchRunsFrom) {
    build_world(true);
    const vaddr reference = 0x80682020;
    // The search point becomes (1 - 25, 50, -100) = (-24, 50, -100), and from there through the
    // joint point the ray has the direction (25, 0, 100).
    game::write_vec3(rdram, reference, {-25.0f, 0.0f, 0.0f});
    const vaddr b = spawn(-1, character, -1, reference);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(xyz(game::read_vec3(rdram, tail(b) + jb::reference.offset)), xyz(Vec3{-25.0f, 0.0f, 0.0f}));
    EXPECT_EQ(U32(call(game::joint_bolt_aim, b)), 1u);
    EXPECT_TRUE(shown(b));
    EXPECT_EQ(xyz(end_of(b)), xyz(Vec3{51.0f, 50.0f, 200.0f}));
}

TEST_F(JointBolt, TheStaticWorldNeedsNoFlag) {
    // The static wall at z = 150 stands in front of the unflagged object at 200. The ray has to
    // stop at the nearer one, and static geometry is accepted without looking at a flag.
    build_world(false, int16_t{150});
    const vaddr b = spawn();
    call(game::joint_bolt_aim, b);
    EXPECT_TRUE(shown(b));
    EXPECT_EQ(read_u8(tail(b) + jb::state.offset), jb::locked);
    EXPECT_EQ(xyz(end_of(b)), xyz(Vec3{1.0f, 50.0f, 150.0f}));
}

TEST_F(JointBolt, NoHitOrNoJointsHideWithoutEnding) {
    build_world(true);
    // The owner is now in front of the joint, which turns the search round and leaves the wall at
    // z = 200 behind it.
    game::write_vec3(rdram, character + cr::pos.offset, {1.0f, 50.0f, 100.0f});  // searching along -z: nothing there
    const vaddr b = spawn();
    EXPECT_EQ(U32(call(game::joint_bolt_aim, b)), 1u);
    EXPECT_FALSE(shown(b));
    EXPECT_EQ(read_u8(tail(b) + jb::state.offset), 0);
    write_u32(character + cr::joints.offset, 0);
    // The failed search has already hidden the bolt, so it is shown again by hand. Otherwise the
    // check below would pass even if missing joints left the flag alone.
    game::store(rdram, b, bo::flags, bo::visible);
    EXPECT_EQ(U32(call(game::joint_bolt_aim, b)), 1u);
    EXPECT_FALSE(shown(b));
    call(game::bolt_update, b);
    EXPECT_TRUE(listed(b));
}

// A hit exactly at the joint point is a geometry no triangle gives
// reliably: the segment test's answer is written by hand here.
TEST_F(JointBolt, AZeroLengthHidesWithoutEnding) {
    neighbours.fake(game::fn::col_segment_test, [](uint8_t* rd, recomp_context* c) {
        // The first four arguments travel in registers and the rest on the stack. The words at
        // 0x20, 0x24 and 0x28 are pointers through which the routine returns the hit's x, y and z.
        const vaddr sp = U32(c->r29);
        game::write_f32(rd, game::read_u32(rd, sp + 0x20), 1.0f);
        game::write_f32(rd, game::read_u32(rd, sp + 0x24), 50.0f);
        game::write_f32(rd, game::read_u32(rd, sp + 0x28), 0.0f);
        game::write_u32(rd, game::read_u32(rd, sp + 0x30), 0xFFFFFFFFu);
        // A result of 1 reports a hit, here at (1, 50, 0), which is the joint point itself.
        c->r2 = 1;
    });
    const vaddr b = spawn();
    EXPECT_EQ(U32(call(game::joint_bolt_aim, b)), 1u);
    EXPECT_FALSE(shown(b));
    // The length is stored even though it is zero. Its reciprocal would be no usable side scale,
    // so the bolt hides and can search again later.
    EXPECT_EQ(read_f32(b + bo::length.offset), 0.0f);
    call(game::bolt_update, b);
    EXPECT_TRUE(listed(b));
}

TEST_F(JointBolt, AnEndlessBoltLivesThroughItsUpdatesWithTheAimInItsTable) {
    build_world(true);
    const vaddr b = spawn(-1);
    // 400 updates are more than the stored life of 300, so a bolt that did count down would be
    // gone by now.
    for (int i = 0; i < 400; i++) call(game::bolt_update, b);
    EXPECT_TRUE(listed(b));
    EXPECT_TRUE(shown(b));
    EXPECT_EQ(game::read_s16(rdram, b + bo::life.offset), 300);
}

TEST_F(JointBolt, MessageZeroMatchesByAddressOrIdAlone) {
    const struct {
        const char* what;
        vaddr who;
        uint8_t id;
        bool ends;
    } cases[] = {{"address", character, 99, true}, {"id", 0x800CC2D0, owner_id, true}, {"neither", 0x800CC2D0, 99, false}};
    // The message holds the character's address in its first word and the id in the byte at 4. The
    // first two cases each get one of them right and the other wrong, which shows that one match
    // is enough.
    for (const auto& c : cases) {
        const vaddr b = spawn();
        write_u32(message, c.who);
        write_u8(message + 4, c.id);
        call(game::joint_bolt_message, b, message, 0u);
        EXPECT_EQ(listed(b), !c.ends) << c.what;
    }
}

TEST_F(JointBolt, MessageFortyFiveHandsTheOwnerOverEitherWay) {
    const vaddr other = 0x800CC2D0 + 812 * 5;
    const vaddr b = spawn();
    // The message names two characters: their addresses in words 0 and 4, their ids in bytes 8 and
    // 9. Whichever of them owns the bolt is replaced by the other.
    write_u32(message, character);
    write_u32(message + 4, other);
    write_u8(message + 8, owner_id);
    write_u8(message + 9, 11);
    call(game::joint_bolt_message, b, message, 45u);
    EXPECT_EQ(read_u32(tail(b)), other);
    EXPECT_EQ(read_u8(tail(b) + jb::owner_id.offset), 11);
    // The same message sent again swaps the owner back, address and id together, so the id stays
    // in step for the aim's owner check.
    call(game::joint_bolt_message, b, message, 45u);  // now B is the owner
    EXPECT_EQ(read_u32(tail(b)), character);
    EXPECT_EQ(read_u8(tail(b) + jb::owner_id.offset), owner_id);
    // A neighbouring message number with the same contents must change nothing; if it were taken
    // as a hand-over, the owner would be the other character again.
    call(game::joint_bolt_message, b, message, 44u);
    EXPECT_EQ(read_u32(tail(b)), character);
}

} // namespace bolts_test
