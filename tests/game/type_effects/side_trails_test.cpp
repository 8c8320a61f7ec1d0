// Side trails (wake arms) on the real heap, object lists and lit objects:
// their start beside a moving character, the laying and ageing of the
// point ring, the ribbon's display-list words, the release, stop, destroy
// and message routines, and the watcher that waits for joints.
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/debris_effects/image_passes.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/type_effects/side_trails.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/random_draws.h"
#include "support/cursor_fakes.h"
#include "support/guarded_scratch.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/hud/floor_contact.h"

namespace side_trails_test {

using game::vaddr;
namespace cr = game::character_record;
namespace th = game::trail_holder;
namespace st = game::side_trail;
namespace sp = game::side_trail_point;
namespace sd = game::side_trail_data;
namespace lo = game::lit_object;

// The game counts a frame twice: whole ticks as an integer and elapsed time as a float. The ageing
// test sets them apart, 3 and 0.5, and sees hold, life and alpha fall by ticks while positions and
// widths grow by time.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4, cos_table = 0x8009A220;
// The third record of an array whose records are 812 bytes long, the same size that SetUp clears
// word by word.
constexpr vaddr character = 0x800CC2D0 + 812 * 2;

// Gives each test a live character, a holder bound to it and a fake floor. The trail routines
// themselves run for real on the game's heap, so tests reach the state through addresses in game
// memory. Tests change floor_found, the character's fields or the tuning values between calls to
// steer the next call.
class SideTrails : public test::GameFixture {
protected:
    // The order matters: the base fixture and the heap must stand before object_create can make
    // the holder, and the holder's fields can be written only once it exists.
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        // The random draws are put under the test's control, so that a test can script the exact
        // values a routine will get, as the one on kind 7 does with its texture steps.
        draws.emplace(neighbours);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // One tick and a time of 1.0 make each per-frame step equal its raw rate, so a drift of
        // 1.5 moves a point by 1.5 in a pass.
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        // Round tuning values that keep the expected numbers easy to work out: at a density of 0.1
        // a move of 30 units owes three points. The two dry heights of -1000 lie far below the
        // usual water at 4, so a test has to put the water at -2000 to count as out of it.
        const struct {
            vaddr at;
            float v;
        } data[] = {{sd::turn_step, 0.5f}, {sd::dry_height, -1000.0f}, {sd::density, 0.1f}, {sd::half_width, 8.0f},
                    {sd::age_bound, 10000.0f}, {sd::move_step, 0.01f}, {sd::lay_bound, 10000.0f},
                    {sd::lay_dry_height, -1000.0f}, {sd::draw_still, 0.001f}};
        for (const auto& d : data) write_f32(d.at, d.v);
        write_bytes(sd::colours, {10, 20, 30});
        // A quarter wave in 65 entries, from an angle of 0 to a right angle. The last entry is set
        // to exactly 0, because the cosine computed from a rounded pi would leave a tiny remainder
        // there.
        for (uint32_t i = 0; i <= 64; i++) {
            write_f32(cos_table + 4 * i, i == 64 ? 0.0f : static_cast<float>(std::cos(i * 3.14159265358979 / 128.0)));
        }
        // The record starts from zero, so the position is the origin and the yaw 0 until a test
        // sets them. Tests that start arms without moving the character rely on this.
        for (uint32_t i = 0; i < 812; i += 4) write_u32(character + i, 0);
        // These are the values that make the character usable to an arm: a class word that is not
        // 0, the id the holder remembers, and a joints pointer that is not null. Changing any one
        // of the three makes the laying pass end the arm.
        write_u32(character + cr::class_word, 7);
        write_u8(character + cr::id, 5);
        write_u32(character + cr::joints, 0x80500000);
        write_f32(character + cr::water_y, 4.0f);
        // The fake answers through the shared floor_found and floor_height, so a test can take the
        // floor away between two passes. It notes the start height, which is the second float of
        // the point, and the lower limit. The contact height is written only when a floor is
        // found, and the result goes back in r2.
        neighbours.fake(game::fn::floor_find_cached_dynamic, [this](uint8_t* rd, recomp_context* cx) {
            floor_queries++;
            const test::DeclaredCall asked = neighbours.last(game::fn::floor_find_cached_dynamic);
            floor_asks.emplace_back(game::read_f32(rd, asked.address("point") + 4), asked.f32("limit"));
            cx->r2 = floor_found ? 1 : 0;
            if (floor_found)
                game::write_f32(rd, neighbours.last(game::fn::floor_find_cached_dynamic).address("contact"),
                                floor_height);
        });
        holder = U32(game::call_address(rdram, &ctx, game::fn::object_create.address, th::object_class, 0u, th::slots_end, 1u, 255u, 1u));
        ASSERT_NE(holder, 0u);
        write_u32(holder + th::character, character);
        // This must match the id byte in the character record; a different byte there means that
        // the record now belongs to another character.
        write_u8(holder + th::character_id, 5);
        // With the character at z 50 and moving along x, this distance puts the two anchors at z
        // 30 and z 70.
        write_f32(holder + th::distance, 20.0f);
        // All four slots start at 0, so a value found in one later was put there by the routine
        // under test or by the test itself.
        for (uint32_t s : {th::trail_6.offset, th::watch_6.offset, th::trail_7.offset, th::watch_7.offset}) {
            write_u32(holder + s, 0);
        }
    }
    // Only x and z change; a test that cares about the character's own height writes it
    // separately.
    void move_to(float x, float z) {
        write_f32(character + cr::pos[0], x);
        write_f32(character + cr::pos[2], z);
    }
    vaddr tail(vaddr trail) { return read_u32(trail + lo::tail); }
    // The index is the slot in the ring's storage, not the age of the point. The two agree only
    // while first_part is 0, as it is after fill; once older points are dropped, slot 1 may be the
    // oldest.
    vaddr point(vaddr trail, int i) { return read_u32(trail + lo::parts) + st::point_size * i; }
    // The live count is read as a signed byte.
    int count(vaddr trail) { return static_cast<int8_t>(read_u8(trail + lo::live)); }
    bool alive(vaddr o) { return read_u8(o + game::listed_object::class_no) == lo::object_class_b; }
    // A trail with points at these x positions (oldest first), z 0, y 0.
    void fill(vaddr trail, std::initializer_list<float> xs) {
        int i = 0;
        for (float x : xs) {
            // The index has already moved on when the texture column is written below, so the
            // oldest point gets an s of 64, the next 128, and so on.
            const vaddr p = point(trail, i++);
            write_f32(p + sp::x, x);
            write_f32(p + sp::z, 0.0f);
            write_f32(p + sp::y, 0.0f);
            write_f32(p + sp::width, 2.0f);
            // Alpha 200 with no hold left means that the next ageing pass starts to fade the point
            // at once, unless the test sets a hold of its own.
            write_u16(p + sp::alpha, 200);
            write_u16(p + sp::hold, 0);
            write_u16(p + sp::fade, 255);
            write_u16(p + sp::life, 100);
            write_u16(p + sp::s, 64 * i);
        }
        // Count, first slot and end slot describe the ring together and must agree. The points lie
        // in slots 0 up to the count without wrapping, which holds for the at most four points the
        // tests lay in a ring of ten.
        write_u8(trail + lo::live, static_cast<uint8_t>(i));
        write_u8(trail + lo::first_part, 0);
        write_u8(trail + lo::end_part, static_cast<uint8_t>(i));
    }

    std::optional<test::RandomDraws> draws;
    vaddr holder = 0;
    bool floor_found = true;
    float floor_height = 6.0f;
    int floor_queries = 0;
    std::vector<std::pair<float, float>> floor_asks;  // each query's start height and lower limit
};

TEST_F(SideTrails, TheStartPlacesBothArmsBesideTheCharactersPath) {
    // The position must be set before the start, since a new trail takes the character's place at
    // that time as its reference.
    move_to(100.0f, 50.0f);
    call(game::wake_arms_start, holder);
    const vaddr t6 = read_u32(holder + th::trail_6), t7 = read_u32(holder + th::trail_7);
    ASSERT_NE(t6, 0u);
    ASSERT_NE(t7, 0u);
    EXPECT_EQ(read_u32(t6 + lo::kind), 6u);
    EXPECT_EQ(read_u32(t7 + lo::kind), 7u);
    EXPECT_EQ(read_u16(t6 + lo::flags), 0x46u) << "attached, the anchor placed";
    // Moving along +x puts side 6 at -z, side 7 at +z.
    write_f32(tail(t6) + st::ref_x, 90.0f);
    // The reference is where the character was before. Putting it 10 units back along x makes the
    // next pass see a move along +x, although the character itself has not moved since the start.
    write_f32(tail(t6) + st::ref_z, 50.0f);
    // The laying pass also moves the lit object to the new anchor, which is what the position
    // checks read.
    call(game::wake_arm_lay_points, t6);
    EXPECT_EQ(read_f32(t6 + lo::position), 100.0f);
    EXPECT_EQ(read_f32(t6 + lo::position + 4), 4.0f) << "on the water surface";
    EXPECT_EQ(read_f32(t6 + lo::position + 8), 30.0f);
    write_f32(tail(t7) + st::ref_x, 90.0f);
    write_f32(tail(t7) + st::ref_z, 50.0f);
    call(game::wake_arm_lay_points, t7);
    EXPECT_EQ(read_f32(t7 + lo::position + 8), 70.0f);
    const vaddr t = tail(t6);
    EXPECT_EQ(read_u32(t + st::holder), holder);
    EXPECT_EQ(read_u8(t + st::flags), 6u);
    EXPECT_EQ(read_u8(t + st::colour[1]), 20u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(t + st::life)), 200);
    EXPECT_EQ(static_cast<int16_t>(read_u16(t + st::t_span)), 805);
    EXPECT_EQ(read_f32(t + st::drift), 1.5f);
    // This is the size of the ring; the number of points it can hold at once is one less, as the
    // distance test finds.
    EXPECT_EQ(read_u8(t6 + lo::part_count), 10u);
}

// A new trail's tail holds every starting value, its colour the room
// variant's row; the lit object carries the holder's floor contact, tag
// 255 and group 1. Without its side position it is made unplaced.
TEST_F(SideTrails, ANewTrailStartsWithEveryTailValueAndTheHoldersFloor) {
    // Variant 1 selects the second row of the colour table. Rows are three bytes long, so the
    // colours written below sit at offset 3.
    neighbours.fake(game::fn::room_effect_variant, 1u);
    write_bytes(sd::colours + 3, {40, 50, 60});
    // These two differ from the fixture's values and are exact in binary, so the checks can
    // compare for equality and show that the tail copies the tuning data at creation.
    write_f32(sd::density, 0.375f);
    write_f32(sd::half_width, 8.5f);
    // Nine words with nine different patterns, so that a word copied from the wrong offset or left
    // out shows up in the comparison.
    for (uint32_t i = 0; i < 36; i += 4) write_u32(holder + th::contact + i, 0x01010101u * (i / 4 + 1));
    move_to(100.0f, 50.0f);
    const vaddr trail = U32(call(game::side_trail_create, holder, 7u));
    ASSERT_NE(trail, 0u);
    const vaddr t = tail(trail);
    EXPECT_EQ((std::vector<uint32_t>{read_u32(t + st::holder), read_u8(t + st::flags), read_u8(t + st::colour[0]),
                                     read_u8(t + st::colour[1]), read_u8(t + st::colour[2]), read_u16(t + st::s_next),
                                     read_u16(t + st::life), read_u16(t + st::alpha), read_u16(t + st::hold),
                                     read_u16(t + st::decay), read_u8(t + st::old_count), read_u8(t + st::old_step),
                                     read_u8(t + st::new_count), read_u8(t + st::new_step), read_u8(t + st::s_step),
                                     read_u8(t + st::s_spread), read_u16(t + st::t_offset), read_u16(t + st::t_scroll),
                                     read_u16(t + st::t_span)}),
              (std::vector<uint32_t>{holder, 6, 40, 50, 60, 0, 200, 255, 40, 25, 3, 85, 3, 85, 136, 196, 0, 6, 805}));
    // In order: density, points owed, age carry, the reference x and z, half width, growth and
    // drift. The reference is the character's own position, while the last position checked below
    // is the anchor beside it.
    EXPECT_EQ((std::vector<float>{read_f32(t + st::density), read_f32(t + st::owed), read_f32(t + st::age_carry),
                                  read_f32(t + st::ref_x), read_f32(t + st::ref_z), read_f32(t + st::half_width),
                                  read_f32(t + st::growth), read_f32(t + st::drift)}),
              (std::vector<float>{0.375f, 0.0f, 0.0f, 100.0f, 50.0f, 8.5f, 1.0f, 1.5f}));
    EXPECT_EQ((std::vector<float>{read_f32(t + st::last[0]), read_f32(t + st::last[2])}),
              (std::vector<float>{read_f32(trail + lo::position), read_f32(trail + lo::position + 8)}))
        << "the side position, in the tail and the descriptor";
    EXPECT_EQ(read_f32(trail + lo::position + 4), 4.0f);
    for (uint32_t i = 0; i < 36; i += 4) EXPECT_EQ(read_u32(trail + lo::floor_contact + i), 0x01010101u * (i / 4 + 1)) << i;
    EXPECT_EQ((std::vector<uint32_t>{read_u8(trail + game::listed_object::tag), read_u8(trail + game::listed_object::group),
                                     read_u8(trail + lo::first), read_u8(trail + lo::second), read_u8(trail + lo::draw)}),
              (std::vector<uint32_t>{255, 1, 5, 5, 5}));
    // Without joints no side position can be found, yet the trail is still made. Its last position
    // stays 0, and the flag word lacks the bit of value 4 that a placed anchor sets.
    write_u32(character + cr::joints, 0);
    const vaddr unplaced = U32(call(game::side_trail_create, holder, 6u));
    ASSERT_NE(unplaced, 0u);
    EXPECT_EQ(read_u16(unplaced + lo::flags), 0x42u) << "attached, no side position";
    EXPECT_EQ(read_f32(tail(unplaced) + st::last[0]), 0.0f);
}

// The trail is made before its anchor can be found, so the first laying pass has no earlier anchor
// to measure from. If it laid points there, the ribbon would begin with a false stretch from the
// origin.
TEST_F(SideTrails, PointsAreLaidByDistanceFromTheSecondFrame) {
    write_u32(character + cr::joints, 0);
    const vaddr trail = U32(call(game::side_trail_create, holder, 6u));
    ASSERT_NE(trail, 0u);
    EXPECT_EQ(read_u16(trail + lo::flags), 0x42u) << "made without its anchor";
    write_u32(character + cr::joints, 0x80500000);
    move_to(30.0f, 0.0f);
    EXPECT_EQ(call(game::wake_arm_lay_points, trail), 1u);
    EXPECT_EQ(count(trail), 0) << "the first frame only places the anchor";
    // From here the anchor moves as far as the character does, since the direction of motion stays
    // the same.
    move_to(60.0f, 0.0f);
    call(game::wake_arm_lay_points, trail);
    EXPECT_EQ(count(trail), 2) << "30 units at 0.1 a unit";
    EXPECT_EQ(read_f32(point(trail, 0) + sp::y), 6.0f) << "the floor found under it";
    EXPECT_EQ(read_f32(point(trail, 0) + sp::vz), -1.5f) << "drifting outward, away from side 6's -z";
    // Points are laid while more than one is owed, and the rest is carried to the next pass: 30
    // units at 0.1 owe three, two are laid and about one remains. Carrying it over keeps the
    // spacing even across frames of different length.
    const float owed = read_f32(tail(trail) + st::owed);
    EXPECT_LE(owed, 1.0f);
    EXPECT_GE(owed, 0.0f);

    // With no floor the point is given up and the count stays at 2. The pass still accepts the
    // move, so the arm goes on laying once a floor is found again.
    floor_found = false;
    move_to(90.0f, 0.0f);
    call(game::wake_arm_lay_points, trail);
    EXPECT_EQ(count(trail), 2) << "no floor: refused, the slot reused";
    floor_found = true;
    // Twenty passes of 30 units owe some sixty points, many times what the ring holds, so old
    // points have to make way for new ones and the slots are reused several times.
    for (float x = 120.0f; x < 700.0f; x += 30.0f) {
        move_to(x, 0.0f);
        call(game::wake_arm_lay_points, trail);
    }
    EXPECT_EQ(count(trail), 9) << "a ring of ten keeps nine";
}

// The anchor lies the holder's distance to one side of the character:
// across its motion while it moves, across its facing while it stands, on
// the water or, out of it, at the character's own height.
TEST_F(SideTrails, TheAnchorFollowsTheMotionOrTheFacing) {
    // The anchor routine is called directly on plain memory that stands in for a trail's tail.
    // Only the holder and the reference position are filled in, with the water level and yaw
    // coming from the character record.
    const vaddr t = 0x80710000;
    write_u32(t + st::holder, holder);
    move_to(100.0f, 50.0f);
    write_f32(character + cr::pos[1], 7.0f);
    // Facing byte angle 160: both terms of the facing's pair are nonzero, so
    // a swapped or sign-flipped term moves the anchor.
    write_u16(character + cr::yaw, 0x6000);
    // At this yaw the facing is diagonal, so a distance of 20 splits into two equal parts of about
    // 14.14 along x and z.
    const float h = 20.0f * static_cast<float>(std::sqrt(0.5));
    // The character stays at (100, 50) in every case; only its earlier position, the water and the
    // side vary. Side 6 gets one direction and any other number the opposite, which is why a side
    // of 9 behaves like 7.
    struct Case {
        const char* what;
        float ref_x, ref_z, water;
        uint8_t side;
        game::Vec3 anchor;
    };
    // A move of (6, 8) is 10 long: a sum (14) or the larger axis (8) in place
    // of the root would put the anchor elsewhere.
    const Case cases[] = {
        {"moving along +x, side 6", 90.0f, 50.0f, 4.0f, 6, {100.0f, 4.0f, 30.0f}},
        {"moving along +x, any other side", 90.0f, 50.0f, 4.0f, 9, {100.0f, 4.0f, 70.0f}},
        {"moving along +z", 100.0f, 40.0f, 4.0f, 6, {120.0f, 4.0f, 50.0f}},
        {"moving diagonally, side 6", 94.0f, 42.0f, 4.0f, 6, {116.0f, 4.0f, 38.0f}},
        {"moving diagonally, other side", 94.0f, 42.0f, 4.0f, 7, {84.0f, 4.0f, 62.0f}},
        {"a step of the threshold is standing", 99.5f, 50.0f, 4.0f, 6, {100.0f - h, 4.0f, 50.0f + h}},
        {"standing, other side", 100.0f, 50.0f, 4.0f, 7, {100.0f + h, 4.0f, 50.0f - h}},
        {"out of the water", 90.0f, 50.0f, -2000.0f, 6, {100.0f, 7.0f, 30.0f}},
    };
    const vaddr out = 0x80711000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A reference of (94, 42) is a move of (6, 8), or (0.6, 0.8) once divided by its length
        // 10. Side 6 turns that to (0.8, -0.6), and 20 times this added to (100, 50) gives (116,
        // 38).
        write_f32(t + st::ref_x, c.ref_x);
        write_f32(t + st::ref_z, c.ref_z);
        write_f32(character + cr::water_y, c.water);
        EXPECT_EQ(call(game::wake_anchor_point, t, uint32_t{c.side}, out), 1u);
        const game::Vec3 a = game::read_vec3(rdram, out);
        // x and z come from a division or from the cosine table and may be off by rounding, while
        // the height is taken over unchanged and must match exactly.
        EXPECT_NEAR(a.x, c.anchor.x, 1e-4f);
        EXPECT_EQ(a.y, c.anchor.y);
        EXPECT_NEAR(a.z, c.anchor.z, 1e-4f);
    }
    write_u32(character + cr::joints, 0);
    // Marker values, so that a routine which writes its output before it finds the joints missing
    // is caught.
    game::write_vec3(rdram, out, {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(call(game::wake_anchor_point, t, 6u, out), 0u);
    EXPECT_EQ(read_f32(out), 1.0f) << "nothing written without joints";
}

// The laying pass ends the arm at once, points and all, when its character
// is gone, replaced or without joints.
TEST_F(SideTrails, LayingEndsTheArmWithItsCharacter) {
    // The width tells how the value must be written: the id is a single byte, and a word written
    // there would spoil the fields next to it.
    struct Case {
        const char* what;
        vaddr at;
        uint32_t width, value;
    };
    const Case cases[] = {
        {"the record emptied", character + cr::class_word, 4, 0},
        {"the record reused", character + cr::id, 1, 6},
        {"no joint matrices", character + cr::joints, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils one field and ends its arm, so all three fields are restored and a new
        // pair started before the next one.
        write_u32(character + cr::class_word, 7);
        write_u8(character + cr::id, 5);
        write_u32(character + cr::joints, 0x80500000);
        call(game::wake_arms_start, holder);
        const vaddr trail = read_u32(holder + th::trail_6);
        ASSERT_NE(trail, 0u);
        if (c.width == 1) write_u8(c.at, static_cast<uint8_t>(c.value));
        else write_u32(c.at, c.value);
        // A result of 0 says that the arm ended, unlike the 1 of a pass after which the trail
        // lives on.
        EXPECT_EQ(call(game::wake_arm_lay_points, trail), 0u);
    }
}

// Kind 7 drifts its points to its own side; the second newest point takes
// the mean of its drift and the new one; each point's floor query starts 100
// above the water (or the character's height out of it) and looks 100 below;
// the texture column steps by the minimum and a draw.
TEST_F(SideTrails, Kind7LaysPointsDriftingToItsSide) {
    move_to(100.0f, 50.0f);
    write_f32(character + cr::pos[1], 7.0f);
    call(game::wake_arms_start, holder);
    const vaddr trail = read_u32(holder + th::trail_7);
    ASSERT_NE(trail, 0u);
    const vaddr t = tail(trail);
    // Two older points with known drifts, to show which of them the laying pass alters: the second
    // newest is averaged, the newest is not.
    fill(trail, {0.0f, 10.0f});
    write_f32(point(trail, 0) + sp::vx, 0.5f);
    write_f32(point(trail, 0) + sp::vz, 0.25f);
    write_f32(point(trail, 1) + sp::vx, 1.0f);
    write_f32(point(trail, 1) + sp::vz, 1.0f);
    // Moving along +x puts the anchor at (100, 4, 70); from (100, 4, 40) that
    // is 30 units along +z: three owed, two points.
    write_f32(t + st::ref_x, 90.0f);
    write_f32(t + st::ref_z, 50.0f);
    game::write_vec3(rdram, t + st::last, {100.0f, 4.0f, 40.0f});
    // The scripted draws are added to the minimum step of 136. The first point takes s 0 and moves
    // the next column to 196; the second takes 196 and moves it to 342.
    draws->script_u32({60, 10});
    // Cleared so that the list holds only the queries of the pass below.
    floor_asks.clear();
    EXPECT_EQ(call(game::wake_arm_lay_points, trail), 1u);
    ASSERT_EQ(count(trail), 4);
    EXPECT_EQ(read_f32(point(trail, 0) + sp::vx), -0.5f) << "the mean of 0.5 and -1.5";
    EXPECT_EQ(read_f32(point(trail, 0) + sp::vz), 0.125f);
    EXPECT_EQ(read_f32(point(trail, 1) + sp::vx), 1.0f) << "the newest keeps its drift";
    const vaddr p2 = point(trail, 2), p3 = point(trail, 3);
    EXPECT_EQ(read_f32(p2 + sp::vx), -1.5f);
    EXPECT_EQ(read_f32(p2 + sp::vz), 0.0f);
    // The first new point lies at the start of the move and has aged for the whole frame: 100 -
    // 1.5 in x and a width of 8 + 1.
    EXPECT_EQ(read_f32(p2 + sp::x), 98.5f) << "moved out by the drift over the frame";
    EXPECT_EQ(read_f32(p2 + sp::z), 40.0f);
    EXPECT_EQ(read_f32(p2 + sp::width), 9.0f);
    // The second point lies a third of the way along, at z 50, and has aged for the remaining two
    // thirds of the frame: 100 - 1.5 x 2/3 is 99, and its width has grown by 2/3. This keeps the
    // spacing and growth smooth within one frame.
    EXPECT_NEAR(read_f32(p3 + sp::x), 99.0f, 1e-4f);
    EXPECT_NEAR(read_f32(p3 + sp::z), 50.0f, 1e-4f);
    EXPECT_NEAR(read_f32(p3 + sp::width), 8.0f + 2.0f / 3.0f, 1e-4f);
    EXPECT_EQ(static_cast<int16_t>(read_u16(p2 + sp::hold)), 40);
    EXPECT_EQ(static_cast<int16_t>(read_u16(p2 + sp::alpha)), 255);
    EXPECT_EQ((std::vector<int>{read_u16(p2 + sp::s), read_u16(p3 + sp::s), read_u16(t + st::s_next)}),
              (std::vector<int>{0, 136 + 60, 136 + 60 + 136 + 10}));
    EXPECT_EQ(floor_asks, (std::vector<std::pair<float, float>>{{104.0f, -96.0f}, {104.0f, -96.0f}}));

    write_f32(character + cr::water_y, -2000.0f);
    // The last anchor is placed at the character's height of 7, the level used out of the water,
    // so that no climb enters the measured move.
    game::write_vec3(rdram, t + st::last, {100.0f, 7.0f, 40.0f});
    // The first pass left one point owed, which would add a third point here.
    write_f32(t + st::owed, 0.0f);
    floor_asks.clear();
    call(game::wake_arm_lay_points, trail);
    EXPECT_EQ(count(trail), 6);
    EXPECT_EQ(floor_asks, (std::vector<std::pair<float, float>>{{107.0f, -93.0f}, {107.0f, -93.0f}}))
        << "out of the water: from the character's height";
}

// The move that owes points is measured in all three dimensions: a climb of 9 over a run of (6, 18) is 21 units, two points
// at 0.1 a unit (a flat measure would owe one), and the drift divides by it.
TEST_F(SideTrails, TheMoveIsMeasuredInThreeDimensions) {
    move_to(100.0f, 50.0f);
    call(game::wake_arms_start, holder);
    const vaddr trail = read_u32(holder + th::trail_7);
    ASSERT_NE(trail, 0u);
    const vaddr t = tail(trail);
    write_f32(t + st::ref_x, 90.0f);
    write_f32(t + st::ref_z, 50.0f);
    game::write_vec3(rdram, t + st::last, {94.0f, -5.0f, 52.0f});  // the anchor lands at (100, 4, 70)
    EXPECT_EQ(call(game::wake_arm_lay_points, trail), 1u);
    ASSERT_EQ(count(trail), 2);
    // For the outer side the run (6, 18) turns to (-18, 6). Dividing by the full length of 21
    // makes the drift a little shorter than 1.5 when the path climbs.
    EXPECT_FLOAT_EQ(read_f32(point(trail, 0) + sp::vx), -18.0f / 21.0f * 1.5f);
    EXPECT_FLOAT_EQ(read_f32(point(trail, 0) + sp::vz), 6.0f / 21.0f * 1.5f);
    // 21 units owe 2.1 points; two are laid and the remaining 0.1 is kept.
    EXPECT_NEAR(read_f32(t + st::owed), 0.1f, 1e-5f);
}

// Ageing: a point is held for its delay, then loses alpha per tick; one
// whose alpha goes below 0 ends every older point and stays as the oldest.
TEST_F(SideTrails, AgeingHoldsThenFadesAndANegativeAlphaEndsTheOlder) {
    call(game::wake_arms_start, holder);
    const vaddr trail = read_u32(holder + th::trail_6);
    fill(trail, {0.0f, 10.0f, 20.0f, 30.0f});
    // The newest point has a hold of 2 against a frame of 3 ticks. The hold runs out to -1 within
    // the pass, but the tick left over is not charged to alpha; fading starts with the next pass.
    write_u16(point(trail, 3) + sp::hold, 2);
    // At a decay of 25 a tick, three ticks take 75 from this 50. The result is below 0, so the
    // point is kept with alpha 0 and becomes the oldest, and the point in slot 0 is dropped.
    write_u16(point(trail, 1) + sp::alpha, 50);
    write_f32(point(trail, 2) + sp::vx, 4.0f);
    write_f32(point(trail, 2) + sp::vz, -2.0f);
    write_u32(frame_ticks, 3);
    write_f32(frame_time, 0.5f);
    floor_asks.clear();
    EXPECT_EQ(call(game::wake_arm_age_points, trail), 1u);
    EXPECT_EQ(count(trail), 3);
    EXPECT_EQ(read_u8(trail + lo::first_part), 1u);
    const vaddr held = point(trail, 3), fading = point(trail, 2);
    EXPECT_EQ(static_cast<int16_t>(read_u16(held + sp::hold)), -1);
    EXPECT_EQ(static_cast<int16_t>(read_u16(held + sp::alpha)), 200) << "held: no alpha lost";
    EXPECT_EQ(static_cast<int16_t>(read_u16(held + sp::life)), 97);
    EXPECT_EQ(static_cast<int16_t>(read_u16(fading + sp::alpha)), 200 - 25 * 3);
    // The drift is scaled by frame time, so 4 x 0.5 moves the point from 20 to 22.
    EXPECT_EQ(read_f32(fading + sp::x), 22.0f);
    EXPECT_EQ(read_f32(fading + sp::z), -1.0f);
    EXPECT_EQ(read_f32(fading + sp::width), 2.5f);
    EXPECT_EQ(read_f32(fading + sp::y), 6.0f) << "on the floor found";
    EXPECT_EQ(static_cast<int16_t>(read_u16(point(trail, 1) + sp::alpha)), 0);
    // Three queries for four points: the dropped one is not looked up. Each query starts 30 above
    // the point's height of 0 and looks to 30 below it.
    EXPECT_EQ(floor_asks, (std::vector<std::pair<float, float>>(3, {30.0f, -30.0f})));
    EXPECT_EQ(read_f32(trail + lo::light_position), 10.0f);
}

TEST_F(SideTrails, AnExpiredMiddlePointDropsTheOlder) {
    call(game::wake_arms_start, holder);
    const vaddr trail = read_u32(holder + th::trail_6);
    fill(trail, {0.0f, 10.0f, 20.0f, 30.0f});
    // One tick takes the life below 0. The point ends like one that has faded out: it stays as the
    // oldest with alpha 0, so the ribbon still reaches its place, and all older ones go.
    write_u16(point(trail, 1) + sp::life, 0);  // expires this pass
    EXPECT_EQ(call(game::wake_arm_age_points, trail), 1u);
    EXPECT_EQ(count(trail), 3);
    EXPECT_EQ(read_u8(trail + lo::first_part), 1u);
    EXPECT_EQ(read_u16(point(trail, 1) + sp::alpha), 0u);
    EXPECT_EQ(read_u16(point(trail, 3) + sp::fade), 255u);
    EXPECT_EQ(read_f32(trail + lo::light_position), 10.0f) << "the light follows the oldest point";
    // One pass of one tick scrolls the texture from 0 by the tail's t_scroll of 6.
    EXPECT_EQ(static_cast<int16_t>(read_u16(tail(trail) + st::t_offset)), 6);

    // A point that finds no floor also cuts off everything older. Here it is the newest, so it
    // alone remains.
    floor_found = false;
    call(game::wake_arm_age_points, trail);
    EXPECT_EQ(count(trail), 1) << "the newest point found no floor";
    // While attached, a trail with a single point goes on, since the laying pass can still add to
    // it. Once released it gets no more points, and one point makes no ribbon, so the next ageing
    // pass ends it.
    call(game::side_trail_release, trail);
    EXPECT_EQ(call(game::wake_arm_age_points, trail), 0u) << "released with one point: the trail ends";
}

TEST_F(SideTrails, TheRibbonDrawsOneSegmentPerPairOfSections) {
    // The render-state routines hand the list cursor back without adding words, so the list holds
    // the ribbon's own commands alone and its length can be checked exactly.
    test::fake_cursor_hand_back(neighbours, game::fn::rs_set_combine, game::fn::rs_set_geometry_mode,
                                game::fn::rs_set_env_color, game::fn::rs_set_prim_color, game::fn::rs_set_texture,
                                game::fn::rs_set_othermode);
    call(game::wake_arms_start, holder);
    const vaddr trail = read_u32(holder + th::trail_6);
    const vaddr list = 0x80700000;
    // The lit object's position serves as the live end of an attached ribbon, a section beyond the
    // newest point.
    write_f32(trail + lo::position, 30.0f);
    write_f32(trail + lo::position + 4, 0.0f);
    write_f32(trail + lo::position + 8, 0.0f);
    // A single point draws nothing, even though the attached live end at x 30 would give a second
    // section.
    fill(trail, {0.0f});
    EXPECT_EQ(U32(call(game::side_trail_draw, trail, list, 0u)), list);
    EXPECT_EQ(neighbours.count(game::fn::rs_set_texture), 0u) << "one point: no render state";

    struct Case {
        bool attached;
        uint32_t segments;
    };
    // The attached case comes first because a release cannot be taken back. Two points and the
    // live end are three sections and so two segments; after the release the two points alone make
    // one.
    for (const Case& c : {Case{true, 2}, Case{false, 1}}) {
        SCOPED_TRACE(c.attached);
        fill(trail, {0.0f, 10.0f});
        if (!c.attached) call(game::side_trail_release, trail);
        const vaddr end = U32(call(game::side_trail_draw, trail, list, 0u));
        // A segment takes 40 bytes: one 8-byte vertex load and four 8-byte triangles, which fill
        // the two strips between neighbouring sections of three vertices.
        ASSERT_EQ(end, list + c.segments * 40);
        // The second word of the load is the address of the vertices. Drawing again in the same
        // frame must give the same address, otherwise each repeated draw would use up more scratch
        // memory.
        const uint32_t first_load = read_u32(list + 4);
        ASSERT_EQ(U32(call(game::side_trail_draw, trail, list, 0u)), end);
        EXPECT_EQ(read_u32(list + 4), first_load) << "the same frame draws into the block its scratch slot keeps";
        EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_prim_color).back().words({"min_level", "fraction", "r", "g", "b", "a"}),
                  (std::vector<uint32_t>{0, 0, 255, 255, 255, 0}))
            << "a white primitive colour without alpha";
        for (uint32_t s = 0; s < c.segments; s++) {
            const vaddr w = list + 40 * s;
            EXPECT_EQ(read_u32(w), 0x0100600Cu);
            const uint32_t tris[] = {0x05000608, 0x05000802, 0x0502080A, 0x05020A04};
            for (uint32_t i = 0; i < 4; i++) {
                EXPECT_EQ(read_u32(w + 8 + 8 * i), tris[i]);
                EXPECT_EQ(read_u32(w + 12 + 8 * i), 0u);
            }
        }
        // A section is three vertices of 16 bytes each: the plus edge at 0, the centre at 16 and
        // the minus edge at 32.
        const vaddr v = read_u32(list + 4);
        // The nearer section of the first segment: the live end when attached.
        EXPECT_EQ(static_cast<int16_t>(read_u16(v + 16)), c.attached ? 30 : 10);
        EXPECT_EQ(read_u8(v + 15), 0u) << "edges carry no alpha";
        EXPECT_EQ(read_u8(v + 16 + 15), 0u) << "the newest point's fade ramps to 0";
        const int16_t plus_t = static_cast<int16_t>(read_u16(v + 10)), minus_t = static_cast<int16_t>(read_u16(v + 32 + 10));
        EXPECT_EQ(plus_t, 0);
        EXPECT_EQ(minus_t, 805) << "kind 6: u0 on the plus edge";
        EXPECT_EQ(static_cast<int16_t>(read_u16(v + 2)), 0) << "the ribbon lies at the points' height";
        // The live end takes the tail's half width of 8, while the newest point of a released
        // ribbon has its own stored width of 2.
        EXPECT_EQ(static_cast<int16_t>(read_u16(v + 4)), c.attached ? -8 : -2) << "plus edge offset by the half width";
    }
    // 32700 plus the span of 805 is 33505, which does not fit a signed 16-bit texture coordinate.
    // The offset is reduced to its remainder by 1024, here 956, and 956 + 805 fits.
    write_u16(tail(trail) + st::t_offset, 32700);
    call(game::side_trail_draw, trail, list, 0u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(tail(trail) + st::t_offset)), 32700 % 1024) << "a wrapped span folds u0";
}

// A released kind-7 ribbon: each section at its point's stored x, height
// and z with its s, only the centre carrying the point's alpha through the
// fades both end ramps left; kind 7 puts the span's far end on its plus
// edge. A later segment of no length collapses to its centre line. The
// render state is set in its order from the tail's colour.
TEST_F(SideTrails, KindSevenSectionsCarryHeightSAndRampedAlphaMirrored) {
    // The calls are compared as one list, so both their order and their arguments are checked.
    const auto watched = test::routines(game::fn::rs_set_texture, game::fn::rs_set_geometry_mode, game::fn::rs_set_env_color,
                                        game::fn::rs_set_prim_color, game::fn::rs_set_combine, game::fn::rs_set_othermode);
    test::fake_cursor_hand_back(neighbours, game::fn::rs_set_combine, game::fn::rs_set_geometry_mode,
                                game::fn::rs_set_env_color, game::fn::rs_set_prim_color, game::fn::rs_set_texture,
                                game::fn::rs_set_othermode);
    write_u32(sd::texture_lut_mode, 0x00004000);
    call(game::wake_arms_start, holder);
    const vaddr trail = read_u32(holder + th::trail_7), list = 0x80700000;
    // The two oldest points share x and z, so the last segment has no direction from which a
    // sideways offset could be worked out; the oldest section therefore keeps all three vertices
    // at z 0.
    fill(trail, {10.0f, 10.0f, 20.0f, 30.0f});  // the oldest two at one place
    // Each point gets a height of its own, 3 to 6 from oldest to newest, so that every section in
    // the output can be traced back to its point.
    for (int i = 0; i < 4; i++) write_f32(point(trail, i) + sp::y, 3.0f + static_cast<float>(i));
    call(game::side_trail_release, trail);
    // With two points in the ramp at the old end and three at the new end, only the point in slot
    // 1 lies in both ramps and has its fade multiplied twice.
    write_u8(tail(trail) + st::old_count, 2);
    // The start and the release may call watched routines too; only the calls made by the draw
    // should be compared.
    neighbours.clear_calls();
    const vaddr end = U32(call(game::side_trail_draw, trail, list, 0u));
    ASSERT_EQ(end, list + 3 * 40);
    EXPECT_EQ(test::described_calls(neighbours, watched),
              (std::vector<std::string>{
                  "rs_set_texture sprite_header=0x80090E0C frame=0 clamp_mode=0 s_offset=0 t_offset=0 selector=57 "
                  "source_kind=0 retention=62",
                  "rs_set_geometry_mode set=1 clear=0x160600", "rs_set_env_color r=10 g=20 b=30 a=255",
                  "rs_set_prim_color min_level=0 fraction=0 r=255 g=255 b=255 a=0", "rs_set_combine mode=7",
                  "rs_set_othermode high=0x86CA0 low=0x5049D8"}));
    const vaddr v = read_u32(list + 4);
    std::vector<std::vector<int32_t>> got;
    // Four sections of three vertices lie one after another, newest first. Neighbouring segments
    // share a section, so three segments need 12 vertices rather than 18.
    for (uint32_t i = 0; i < 12; i++) {
        const vaddr q = v + 16 * i;
        got.push_back({static_cast<int16_t>(read_u16(q)), static_cast<int16_t>(read_u16(q + 2)),
                       static_cast<int16_t>(read_u16(q + 4)), static_cast<int16_t>(read_u16(q + 8)),
                       static_cast<int16_t>(read_u16(q + 10)), static_cast<int32_t>(read_u32(q + 12))});
    }
    // The low byte of the colour word is alpha. The edges keep it at 0, and the centre vertices
    // add their own value to the same white.
    const int32_t white = static_cast<int32_t>(0xFFFFFF00u);
    // The second newest has a fade of 255 x 85 >> 8 = 84, and 200 x 84 >> 8 gives 65. The next has
    // 85 x 170 >> 8 = 56, which gives 43. The centre's t of 402 is half of 805, rounded down.
    EXPECT_EQ(got, (std::vector<std::vector<int32_t>>{
                       {30, 6, -2, 256, 805, white}, {30, 6, 0, 256, 402, white | 0}, {30, 6, 2, 256, 0, white},
                       {20, 5, -2, 192, 805, white}, {20, 5, 0, 192, 402, white | 65}, {20, 5, 2, 192, 0, white},
                       {10, 4, -2, 128, 805, white}, {10, 4, 0, 128, 402, white | 43}, {10, 4, 2, 128, 0, white},
                       {10, 3, 0, 64, 805, white}, {10, 3, 0, 64, 402, white}, {10, 3, 0, 64, 0, white}}))
        << "fades: newest 0, then 255 x 85 >> 8, 85 x 170 >> 8, oldest 0; alpha 200 scaled";
}

// A refused scratch request draws nothing: the list goes on where it was.
TEST_F(SideTrails, WithoutScratchTheRibbonLeavesTheListWhereItWas) {
    call(game::wake_arms_start, holder);
    const vaddr trail = read_u32(holder + th::trail_6), list = 0x80700000;
    // Two points would normally draw, so an unchanged list can only come from the refused scratch.
    fill(trail, {0.0f, 10.0f});
    // The refusal is set up after the start, so it meets nothing but the draw.
    test::refuse_frame_scratch(neighbours);
    EXPECT_EQ(U32(call(game::side_trail_draw, trail, list, 0u)), list);
}

TEST_F(SideTrails, ReleaseStopAndDestroyOnlyClearTheirOwnSlots) {
    call(game::wake_arms_start, holder);
    const vaddr old6 = read_u32(holder + th::trail_6);
    // The second start overwrites both slots while the first pair is still alive, so the older
    // arms still point to a holder that no longer lists them. Destroying one must compare the slot
    // with itself before clearing it.
    call(game::wake_arms_start, holder);
    const vaddr new6 = read_u32(holder + th::trail_6);
    ASSERT_NE(old6, new6);
    call(game::wake_arm_destroy_free, old6);
    EXPECT_EQ(read_u32(holder + th::trail_6), new6) << "a second start no longer orphans the newer arms";

    call(game::side_trail_release, new6);
    EXPECT_EQ(read_u32(holder + th::trail_6), 0u);
    // The link is cut on both sides: the holder forgets the trail and the trail forgets the
    // holder, so neither can reach the other after one of them is gone.
    EXPECT_EQ(read_u32(tail(new6) + st::holder), 0u);
    EXPECT_EQ(read_u8(new6 + lo::second), 0u) << "emission stops";
    // A marker rather than a real object. It must survive, because the first release has already
    // removed the trail's link to the holder.
    write_u32(holder + th::trail_6, 0x1234);
    call(game::side_trail_release, new6);
    EXPECT_EQ(read_u32(holder + th::trail_6), 0x1234u) << "a second release finds no holder";
    EXPECT_EQ(read_u8(tail(new6) + st::flags) & st::released, st::released);

    // A trail of another kind never enters a slot.
    const vaddr t7 = read_u32(holder + th::trail_7);
    // The arm still knows its holder, but its kind now matches neither side. Markers in both slots
    // show that the release touches neither of them.
    write_u32(t7 + lo::kind, 8);
    write_u32(holder + th::trail_6, 0x1111);
    write_u32(holder + th::trail_7, 0x2222);
    call(game::side_trail_release, t7);
    EXPECT_EQ(read_u32(holder + th::trail_6), 0x1111u);
    EXPECT_EQ(read_u32(holder + th::trail_7), 0x2222u);

    // A holder that is no longer a live class-46 object is left alone.
    call(game::wake_arms_start, holder);
    const vaddr t = read_u32(holder + th::trail_6);
    // The holder poses as an object of another class only during the destroy call. The slot must
    // keep its value, since writing through an address whose object has been replaced would spoil
    // the new owner's memory.
    write_u8(holder + game::listed_object::class_no, 3);
    call(game::side_trail_destroy, t);
    write_u8(holder + game::listed_object::class_no, th::object_class);
    EXPECT_EQ(read_u32(holder + th::trail_6), t);
}

TEST_F(SideTrails, MessagesAndThePairStop) {
    call(game::wake_arms_start, holder);
    const vaddr t6 = read_u32(holder + th::trail_6);
    const vaddr data = 0x80710000;
    // The message data holds a character record in its first word and an id byte at offset 4. The
    // record named here is a different one throughout, so the id alone decides whether the trail
    // reacts.
    write_u32(data, 0x80123450);
    write_u8(data + 4, 9);
    call(game::side_trail_message, t6, data, 10u);
    EXPECT_EQ(read_u32(holder + th::trail_6), t6) << "another character";
    write_u8(data + 4, 5);
    // The id now matches, but the code is 11, so this separates the check of the code from that of
    // the character.
    call(game::side_trail_message, t6, data, 11u);
    EXPECT_EQ(read_u32(holder + th::trail_6), t6) << "only message 10";
    call(game::side_trail_message, t6, data, 10u);
    EXPECT_EQ(read_u32(holder + th::trail_6), 0u) << "the id byte names the holder's character";

    // The stop with only watchers ends both and leaves all four slots 0.
    write_u32(holder + th::trail_7, 0);
    std::vector<vaddr> watchers;
    for (uint8_t side : {6, 7}) {
        const vaddr w = U32(game::fn::spawn_simple_object_nq(rdram, &ctx, 300, -1, 11, 0, 6, 8, 255, 0u));
        ASSERT_NE(w, 0u);
        // A watcher keeps its holder at offset 0x28 and the side it waits for at 0x2C. The tests
        // build it by hand in the same layout that the laying pass produces.
        write_u32(w + 0x28, holder);
        write_u8(w + 0x2C, side);
        write_u32(holder + (side == 6 ? th::watch_6 : th::watch_7), w);
        watchers.push_back(w);
    }
    neighbours.clear_calls();
    call(game::side_trail_pair_stop, holder);
    for (uint32_t s : {th::trail_6.offset, th::watch_6.offset, th::trail_7.offset, th::watch_7.offset}) {
        EXPECT_EQ(read_u32(holder + s), 0u);
    }
    // A changed class number shows that the watcher object itself was ended, not merely dropped
    // from its slot.
    for (vaddr w : watchers) EXPECT_NE(read_u8(w + game::listed_object::class_no), game::simple_object::object_class);
}

// A watcher goes on message 0 about its character, named by record or by
// its current id byte; other codes and other characters leave it waiting.
TEST_F(SideTrails, AWatcherGoesWithAMessageAboutItsCharacterOnly) {
    const vaddr data = 0x80710000;
    struct Case { const char* what; uint32_t record; uint8_t id, code; bool goes; };
    // The first case has the right code but neither name, the second both names but the wrong
    // code. The last two have only one name right each, which proves that either is enough.
    for (const Case c : {Case{"another character", 0x80123450, 9, 0, false}, Case{"another code", character, 5, 10, false},
                         Case{"its record", character, 9, 0, true}, Case{"its id byte", 0x80123450, 5, 0, true}}) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh watcher, since one that went cannot be used again; putting it in
        // the slot replaces one that was left waiting.
        const vaddr w = U32(game::fn::spawn_simple_object_nq(rdram, &ctx, 300, -1, 11, 0, 6, 8, 255, 0u));
        ASSERT_NE(w, 0u);
        write_u32(w + 0x28, holder);
        write_u8(w + 0x2C, 6);
        write_u32(holder + th::watch_6, w);
        write_u32(data, c.record);
        write_u8(data + 4, c.id);
        call(game::side_trail_watch_message, w, data, uint32_t{c.code});
        EXPECT_EQ(read_u32(holder + th::watch_6), c.goes ? 0u : w);
        EXPECT_EQ(read_u8(w + game::listed_object::class_no) == game::simple_object::object_class, !c.goes);
    }
}

// An arm whose anchor cannot be placed lets go of its holder, and a watcher
// in the holder's slot of its side makes a new arm once it can.
TEST_F(SideTrails, AnArmThatLosesItsAnchorLeavesAWatcher) {
    bool lost = true;
    // The fake stands in front of the real routine and passes calls on once lost is false, so the
    // anchor can fail for a time while the character stays valid in every other way.
    neighbours.fake(game::fn::wake_anchor_point, [&](uint8_t* r, recomp_context* c) {
        if (lost) c->r2 = 0;
        else game::wake_anchor_point(r, c);
    });
    call(game::wake_arms_start, holder);
    const vaddr trail = read_u32(holder + th::trail_7), other = read_u32(holder + th::trail_6);
    ASSERT_NE(trail, 0u);
    // The pass returns 1 although the anchor failed: unlike an arm whose character is gone, this
    // one keeps its points and fades out, and only its link to the holder is cut.
    EXPECT_EQ(call(game::wake_arm_lay_points, trail), 1u) << "the released arm ages out on its own";
    EXPECT_EQ(read_u32(holder + th::trail_7), 0u);
    EXPECT_EQ(read_u32(tail(trail) + st::holder), 0u);
    EXPECT_EQ(read_u8(tail(trail) + st::flags) & st::released, st::released);
    EXPECT_EQ(read_u32(holder + th::trail_6), other) << "the other side keeps its arm";
    EXPECT_EQ(read_u32(holder + th::watch_6), 0u);
    const vaddr w = read_u32(holder + th::watch_7);
    ASSERT_NE(w, 0u);
    namespace so = game::simple_object;
    EXPECT_EQ((std::vector<uint32_t>{read_u8(w + so::flags.offset), read_u8(w + so::kind.offset),
                                     read_u8(w + so::update.offset)}),
              (std::vector<uint32_t>{0, 6, 11}))
        << "no flags, the watcher's kind and update";
    EXPECT_EQ(read_u32(w + 0x28), holder);
    EXPECT_EQ(read_u8(w + 0x2C), 7u);
    // The watcher's next update finds the anchor again, makes a new arm for its stored side and
    // empties its own slot.
    lost = false;
    call(game::side_trail_watch_update, w);
    const vaddr again = read_u32(holder + th::trail_7);
    ASSERT_NE(again, 0u);
    // The released arm still exists and is ageing, so the new one has to be a different object.
    EXPECT_NE(again, trail);
    EXPECT_EQ(read_u32(again + lo::kind), 7u);
    EXPECT_EQ(read_u32(holder + th::watch_7), 0u);
}

TEST_F(SideTrails, TheWatcherWaitsForJoints) {
    const vaddr w = U32(game::fn::spawn_simple_object_nq(rdram, &ctx, 300, -1, 11, 0, 6, 8, 255, 0u));
    ASSERT_NE(w, 0u);
    write_u32(w + 0x28, holder);
    write_u8(w + 0x2C, 7);
    write_u32(holder + th::watch_7, w);
    // Without joints the update must change nothing, so that it can simply be tried again on a
    // later frame.
    write_u32(character + cr::joints, 0);
    call(game::side_trail_watch_update, w);
    EXPECT_EQ(read_u32(holder + th::watch_7), w) << "waiting";
    EXPECT_EQ(read_u32(holder + th::trail_7), 0u);
    write_u32(character + cr::joints, 0x80500000);
    call(game::side_trail_watch_update, w);
    const vaddr trail = read_u32(holder + th::trail_7);
    ASSERT_NE(trail, 0u);
    EXPECT_EQ(read_u32(trail + lo::kind), 7u);
    EXPECT_EQ(read_u32(holder + th::watch_7), 0u);
    // Ending itself inside its own update, the watcher leaves its mark in its fields: the count at
    // 0x0E goes from 300 to -1 and the lowest bit at 0x0D is set.
    EXPECT_EQ(static_cast<int16_t>(read_u16(w + 0x0E)), -1);
    EXPECT_EQ(read_u8(w + 0x0D) & 1, 1);

    // The marks are taken back and the slot filled again, so that the same object can serve as a
    // waiting watcher once more.
    write_u8(w + 0x0D, 0);
    write_u16(w + 0x0E, 300);
    write_u32(holder + th::watch_7, w);
    // The joints are still valid, so the id of 6 against the holder's 5 is the one reason for
    // giving up. Waiting on would attach a trail to a stranger.
    write_u8(character + cr::id, 6);
    // The trail made above is taken out of the slot, so a value found there afterwards could only
    // be a new one.
    write_u32(holder + th::trail_7, 0);
    call(game::side_trail_watch_update, w);
    EXPECT_EQ(read_u32(holder + th::trail_7), 0u) << "a reused record: no trail, the watcher ends";
    EXPECT_EQ(read_u32(holder + th::watch_7), 0u);
}

} // namespace side_trails_test
