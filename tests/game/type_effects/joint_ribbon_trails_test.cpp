// Joint ribbon trails on the real heap, object lists, lit and simple objects
// and joint maths: creation and the wait for joints, sampling by distance,
// the ring and its ageing, the release and the waiter that re-creates a
// trail, the messages, the band's decoded vertices in a guarded scratch
// block, and the character trail set with its ring emitter.
#include <cmath>
#include <optional>
#include <vector>

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/spray_effects/joint_ribbon_trails.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/guarded_scratch.h"
#include "support/joint_matrices.h"
#include "support/random_draws.h"
#include "support/cursor_fakes.h"
#include "support/descriptor_fields.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/effects/emitters.h"
#include "game/effects/template_effects.h"
#include "game/lights/light_controllers.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/vectors.h"

namespace joint_ribbon_trails_test {

using game::vaddr;
namespace cr = game::character_record;
namespace jp = game::joint_trail_params;
namespace js = game::joint_trail_state;
namespace pt = game::joint_trail_point;
namespace jt = game::joint_trail;
namespace jd = game::joint_trail_data;
namespace re = game::ring_emitter;
namespace lo = game::lit_object;
namespace so = game::simple_object;

// Addresses in the emulated memory that the tests write straight to. The tick count drives delay,
// life and scroll, while the frame time in seconds-like fractions drives growth and the emitter's
// budget, so a test sets whichever clock its case depends on.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4, frame_parity = 0x800BE9C0;
// Two slots of one character table with a stride of 812 bytes, numbers 2 and 3. Both are real
// slots, so an owner swap moves between addresses that look alike and the id byte has to tell the
// occupants apart.
constexpr vaddr character = 0x800CC2D0 + 812 * 2, other = 0x800CC2D0 + 812 * 3;
// Work areas placed by hand outside the character table. They must not overlap: two 64-byte joint
// matrices, one parameter block, the display list and the guarded vertex block.
constexpr vaddr joints = 0x80680000, params = 0x80681000, list = 0x80700000, scratch_block = 0x80690000;
constexpr vaddr cameras = 0x80682000, message = 0x80683000;
// The id is stored both in the character record and in the parameters, and a trail counts as owned
// while the two match. The tag is an arbitrary byte that should come out unchanged on whatever the
// routines create.
constexpr uint8_t id = 5, tag = 0x33;

// Shared ground for the trail, draw and emitter tests: one live character with a visible joint 1
// and a filled parameter block. Each test then moves the joint, the clocks or the owner's fields
// and calls one routine at a time, so a result can be traced to a single step.
class RibbonFixture : public test::GameFixture {
protected:
    // The heap has to be running before a test calls create(), since trails, points and waiters
    // are allocated from it. The clocks start at 1 tick and 0.5 of frame time, and many expected
    // numbers below rest on these two values.
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        draws.emplace(neighbours);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 0.5f);
        write_f32(jd::threshold, 1.0f);
        write_f32(jd::density, 0.1f);
        write_f32(jd::growth, 4.0f);
        write_f32(jd::burst_rate, 2.7f);
        write_f32(jd::joint_effect_scale, 0.25f);
        // Both slots are cleared whole, so a field that a test doesn't set reads as zero instead
        // of as leftover data. The other slot stays at class word 0; it serves as an address for
        // owner swaps and needs no live record.
        for (vaddr c : {character, other}) {
            for (uint32_t i = 0; i < 812; i += 4) write_u32(c + i, 0);
        }
        // A nonzero class word together with the matching id makes the slot a valid owner. The
        // tests later break one of the two at a time.
        write_u32(character + cr::class_word, 7);
        write_u8(character + cr::id, id);
        show_joint({0.0f, 0.0f, 0.0f});
        params_for(params);
    }

    // Joint 1 of the character at p (joint 0 elsewhere, so the index counts).
    void show_joint(const game::Vec3& p) {
        // Matrices are 64 bytes each, so joint 1 begins at +64. Calling this again simply moves
        // the joint, which is how a test plays the next frame of motion.
        write_u32(character + cr::joints, joints);
        test::write_float_matrix(rdram, joints, test::translation_matrix(-999.0f, -999.0f, -999.0f));
        test::write_float_matrix(rdram, joints + 64, test::translation_matrix(p.x, p.y, p.z));
    }
    // A null joint pointer is how a character without a posed model looks to the sampler. The
    // owner itself stays valid, so this gives the "joint away" case and not the "owner gone" case.
    void hide_joints() { write_u32(character + cr::joints, 0); }

    // Clears the block first, so a field not named here is zero. With these values a 50 unit move
    // owes 5 points, a point stays fresh for 2 ticks and then loses 10 life a tick, and the newest
    // two points are faded by 0 and 128.
    void params_for(vaddr p) {
        for (uint32_t i = 0; i < jp::size; i += 4) write_u32(p + i, 0);
        write_u32(p + jp::owner, character);
        write_u8(p + jp::owner_id, id);
        write_u8(p + jp::joint, 1);
        write_f32(p + jp::density, 0.1f);  // a point per 10 units
        write_u16(p + jp::life, 100);
        write_u16(p + jp::delay, 2);
        write_u16(p + jp::life_loss, 10);
        write_f32(p + jp::half_width, 20.0f);
        write_f32(p + jp::growth, 4.0f);
        write_u8(p + jp::advance, 2);
        write_u8(p + jp::advance_extra, 4);
        write_u8(p + jp::scroll, 1);
        write_u8(p + jp::old_fade_length, 1);
        write_u8(p + jp::old_fade_step, 255);
        write_u8(p + jp::new_fade_length, 2);
        write_u8(p + jp::new_fade_step, 128);
    }

    // Builds a trail from the block at params and returns its address, or 0 if the block names no
    // owner. The trail keeps its own copy in its tail, so a test that wants to change a trail
    // already made has to write there.
    vaddr create() { return U32(call(game::func_151A3504, params, uint32_t{tag})); }
    vaddr tail(vaddr trail) { return read_u32(trail + lo::tail); }
    // The live count and both ring indices are signed bytes in the object, hence the cast before
    // widening.
    int count(vaddr trail) { return static_cast<int8_t>(read_u8(trail + lo::live)); }
    int oldest(vaddr trail) { return static_cast<int8_t>(read_u8(trail + lo::first_part)); }
    // Index of the slot the next point will be written to, one past the newest. The newest point
    // is therefore at this index minus one, modulo the capacity of 50.
    int next(vaddr trail) { return static_cast<int8_t>(read_u8(trail + lo::end_part)); }
    // Takes a physical slot number, not an age. The two agree only while the oldest point sits in
    // slot 0, as it does after fill().
    vaddr point(vaddr trail, int i) { return read_u32(trail + lo::parts) + pt::size * static_cast<uint32_t>(i); }
    game::Vec3 vec(vaddr a) { return game::read_vec3(rdram, a); }
    int16_t s16(vaddr a) { return static_cast<int16_t>(read_u16(a)); }
    // Walks the linked list of group 0 for one object class. Tests use it to tell an object that
    // has ended from one that has merely been released, since an ended one must not be touched
    // again.
    bool listed(vaddr o, uint8_t cls) {
        for (vaddr e = read_u32(game::object_list_head(0, cls)); e != 0; e = read_u32(e + game::listed_object::next)) {
            if (e == o) return true;
        }
        return false;
    }

    // Points at x = 10, 20, ... (oldest first) with the given lives.
    void fill(vaddr trail, std::initializer_list<int16_t> lives) {
        // Replaces the ring's contents without running the sampler. Slot 0 becomes the oldest
        // point and texture coordinates climb by 4, so three lives give x = 10, 20, 30 and
        // coordinates 0, 4, 8. The tail's flags, budget and scroll are left alone, and an empty
        // list just resets the ring to no points.
        int i = 0;
        for (int16_t life : lives) {
            const vaddr p = point(trail, i);
            game::write_vec3(rdram, p + pt::position, {10.0f * static_cast<float>(i + 1), 0.0f, 0.0f});
            write_f32(p + pt::half_width, 5.0f);
            write_u16(p + pt::life, static_cast<uint16_t>(life));
            write_u16(p + pt::delay, 0);
            write_u8(p + pt::alpha, 255);
            write_u8(p + pt::coordinate, static_cast<uint8_t>(4 * i));
            i++;
        }
        write_u8(trail + lo::live, static_cast<uint8_t>(i));
        write_u8(trail + lo::first_part, 0);
        write_u8(trail + lo::end_part, static_cast<uint8_t>(i));
    }

    // Held as optional because it can be built only once the fixture's neighbours and heap are set
    // up. Tests script it where a drawn value shows up in a result.
    std::optional<test::RandomDraws> draws;
};

using JointRibbonTrail = RibbonFixture;

TEST_F(JointRibbonTrail, CreationNeedsAnOwnerAndWaitsForItsJoint) {
    // The owner is the one field spoiled here, so the refusal can't come from another parameter.
    // The block is rebuilt right after for the cases that follow.
    write_u32(params + jp::owner, 0);
    EXPECT_EQ(create(), 0u) << "owner 0 gives no trail";
    params_for(params);

    // With the joint visible, creation itself takes the first position, so the first_point flag is
    // already set and js::last holds the joint. The trail has no ring points yet: that position is
    // where the first segment will start.
    show_joint({30.0f, 40.0f, 50.0f});
    const vaddr placed = create();
    ASSERT_NE(placed, 0u);
    EXPECT_TRUE(listed(placed, lo::object_class));
    EXPECT_EQ(read_u16(placed + lo::flags), jt::attached | jt::first_point);
    EXPECT_EQ(s16(placed + lo::timer), 1000);
    EXPECT_EQ(read_u32(placed + lo::kind), 8u);
    EXPECT_EQ(read_u8(placed + lo::part_count), 50u);
    EXPECT_EQ(read_u8(placed + 0x0C), tag);
    // All three handler slots hold index 6, the table entry that the object pass test fills in
    // further down.
    for (auto h : {lo::first, lo::second, lo::draw}) EXPECT_EQ(read_u8(placed + h), 6u);
    EXPECT_EQ(vec(tail(placed) + js::last).y, 40.0f) << "joint 1 of the owner, not joint 0";
    // 6 is both end fades switched on with the released bit clear; ageing later drops the old-end
    // fade and leaves the other.
    EXPECT_EQ(read_u8(tail(placed) + js::flags), 6u);
    EXPECT_EQ(read_u32(tail(placed) + jp::owner), character);

    // Created with no joints, the trail is still made and attached, but lacks first_point.
    // Sampling must answer 1 so the object is kept, and must not record a position until a real
    // one can be read.
    hide_joints();
    const vaddr waiting = create();
    ASSERT_NE(waiting, 0u);
    EXPECT_EQ(read_u16(waiting + lo::flags), jt::attached);
    EXPECT_EQ(call(game::joint_trail_sample, waiting), 1u);
    EXPECT_EQ(read_u16(waiting + lo::flags), jt::attached) << "still waiting";
    // The joints are shown while the low nibble is 15, which proves that a valid matrix pointer
    // alone is not enough. 0x10 then keeps the high nibble and clears the low one, so the test
    // also fails if the whole byte is compared.
    write_u8(character + cr::idle_bits, 0x1F);
    show_joint({7.0f, 8.0f, 9.0f});
    EXPECT_EQ(call(game::joint_trail_sample, waiting), 1u);
    EXPECT_EQ(read_u16(waiting + lo::flags), jt::attached) << "an idle model (low nibble 15) hides its joints";
    write_u8(character + cr::idle_bits, 0x10);
    EXPECT_EQ(call(game::joint_trail_sample, waiting), 1u);
    EXPECT_EQ(read_u16(waiting + lo::flags), jt::attached | jt::first_point);
    EXPECT_EQ(vec(tail(waiting) + js::last).z, 9.0f);
    EXPECT_EQ(count(waiting), 0) << "the first point only marks where the band starts";
}

TEST_F(JointRibbonTrail, PointsAreLaidEvenlyByDistance) {
    const vaddr trail = create();
    ASSERT_NE(trail, 0u);
    // Each axis stays under the threshold of 1.0, though the move is about 1.37 units long. The
    // check is per axis and comes before any distance is added, so a joint that trembles in place
    // builds up no budget.
    show_joint({0.9f, -0.9f, 0.5f});
    call(game::joint_trail_sample, trail);
    EXPECT_EQ(read_f32(tail(trail) + js::budget), 0.0f) << "within the threshold on every axis: nothing";
    // 5 units at 0.1 points per unit give 0.5, too little for a point. js::last stays at 0 because
    // nothing was laid, which matters for the next move.
    show_joint({5.0f, 0.0f, 0.0f});
    call(game::joint_trail_sample, trail);
    EXPECT_FLOAT_EQ(read_f32(tail(trail) + js::budget), 0.5f);
    EXPECT_EQ(count(trail), 0);
    // The distance is measured from js::last, still 0, so 15 units add 1.5 to the 0.5 kept. Points
    // are laid while the budget is above 1, so 2.0 lays one and stops at exactly 1.0. The spacing
    // is the distance over the starting budget, 15 / 2 = 7.5.
    show_joint({15.0f, 0.0f, 0.0f});
    call(game::joint_trail_sample, trail);
    EXPECT_FLOAT_EQ(read_f32(tail(trail) + js::budget), 1.0f) << "the whole distance on top: 0.5 + 1.5 spends one";
    EXPECT_EQ(count(trail), 1);
    EXPECT_FLOAT_EQ(vec(tail(trail) + js::last).x, 7.5f) << "15 units over a budget of 2";
    // t0 = 0 + 0.5: the point starts at 20 + 4 x 0.5 and a quarter of the
    // frame's time is left for the next one.
    EXPECT_FLOAT_EQ(read_f32(point(trail, 0) + pt::half_width), 22.0f);
    // One point out of a budget of 2 spends half of 0.5. The two earlier frames laid nothing and
    // added nothing to the carried time; if they had, the half-width above would have started
    // beyond 22.
    EXPECT_FLOAT_EQ(read_f32(tail(trail) + js::carried_time), 0.25f);

    // A fast frame: 40 units on top of 1.0 is a budget of 5: four points 8 apart.
    draws->script_u32({0, 1, 2, 3, 4});
    // A point takes the current coordinate and the advance comes after it. Starting at 254, steps
    // of 2 + 0, 2 + 1 and 2 + 2 give 254, 0, 3, 7; the byte wraps at 256, and the draw code has to
    // cope with that.
    write_u8(tail(trail) + js::next_coordinate, 254);
    const game::Vec3 from = vec(tail(trail) + js::last);
    // The joint is placed relative to js::last, not to the joint's former position, because
    // distance is measured from there.
    show_joint({from.x + 40.0f, 0.0f, 0.0f});
    call(game::joint_trail_sample, trail);
    ASSERT_EQ(count(trail), 5);
    const uint8_t coordinates[] = {254, 0, 3, 7};  // 2 + 0..4 drawn each, wrapping at 256
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const vaddr p = point(trail, 1 + i);
        // The first point goes exactly on the old marker and the rest follow at 40 / 5 = 8 units,
        // so the new stretch joins the previous one without a gap.
        EXPECT_FLOAT_EQ(vec(p).x, from.x + 8.0f * static_cast<float>(i));
        EXPECT_EQ(s16(p + pt::life), 100);
        EXPECT_EQ(s16(p + pt::delay), 2);
        EXPECT_EQ(read_u8(p + pt::coordinate), coordinates[i]);
    }
    // With the carried 0.25, t0 = 0.75: the half-width starts at
    // 20 + 4 x 0.75 and steps (20 - 23) / 5 towards the base; each point
    // spends a fifth of t0.
    const float widths[] = {23.0f, 22.4f, 21.8f, 21.2f};
    for (int i = 0; i < 4; i++) EXPECT_NEAR(read_f32(point(trail, 1 + i) + pt::half_width), widths[i], 1e-5f) << i;
    // Four points at 0.75 / 5 = 0.15 each spend 0.6 of the 0.75, leaving the time that belongs to
    // the stretch not yet covered.
    EXPECT_NEAR(read_f32(tail(trail) + js::carried_time), 0.15f, 1e-6f);
    EXPECT_FLOAT_EQ(read_f32(tail(trail) + js::budget), 1.0f);
    EXPECT_FLOAT_EQ(vec(tail(trail) + js::last).x, from.x + 32.0f) << "the remainder waits for the next frame";

    // A move off every axis is measured whole: (6, 8, -24) is 26 units, 2.6
    // points owed on top of the 1 left over, three laid and 0.6 kept.
    const game::Vec3 last = vec(tail(trail) + js::last);
    // 36 + 64 + 576 = 676, the square of 26. Starting from 1.0 the budget is 3.6, and laying while
    // it is above 1 gives three points: 2.6, 1.6, 0.6.
    show_joint({last.x + 6.0f, last.y + 8.0f, last.z - 24.0f});
    call(game::joint_trail_sample, trail);
    EXPECT_NEAR(read_f32(tail(trail) + js::budget), 0.6f, 1e-5f);
}

TEST_F(JointRibbonTrail, AFullRingPushesOutItsOldestPoint) {
    const vaddr trail = create();
    write_f32(params + jp::density, 1.0f);
    // The existing trail has its own copy of the parameters, so the density is raised there as
    // well as in the source block.
    write_f32(tail(trail) + jp::density, 1.0f);
    float x = 0.0f;
    // Each frame covers at least 6 units at one point per unit, so it lays at least five points.
    // Twelve frames make 60 or more, enough to go past the 50 slots and wrap both indices.
    for (int frame = 0; frame < 12; frame++) {
        x += 6.0f;
        show_joint({x, 0.0f, 0.0f});
        call(game::joint_trail_sample, trail);
    }
    EXPECT_EQ(count(trail), 49) << "capacity 50 keeps 49 live points";
    // With 49 live points one slot is free, and it is the one the next point goes to. Laying
    // another point must move the oldest index on as well, or the two would drift apart.
    EXPECT_EQ(next(trail), (oldest(trail) + 49) % 50);
    // The newest point is the last one laid; the oldest has been overwritten.
    const vaddr newest = point(trail, (next(trail) + 49) % 50);
    // Adding 49 before the remainder steps back one slot without going negative, so 0 becomes 49.
    // The newest point lies strictly behind js::last, because the marker moves one spacing on
    // after each point.
    EXPECT_LT(vec(newest).x, vec(tail(trail) + js::last).x);
    EXPECT_GT(vec(point(trail, oldest(trail))).x, 10.0f) << "the first points laid were pushed out";
}

TEST_F(JointRibbonTrail, AgeingCountsDelayThenLifeAndANegativeLifeTakesTheOlderPoints) {
    const vaddr trail = create();
    // Four points that should each show a different outcome in a single pass: slot 0 runs out of
    // life, slot 1 is plain, slot 2 starts with alpha 0 so that a rewritten alpha is visible, and
    // slot 3 is still in its delay.
    fill(trail, {5, 100, 100, 100});
    write_u16(point(trail, 3) + pt::delay, 3);
    write_u8(point(trail, 2) + pt::alpha, 0);
    // Two ticks keep the tick-driven changes (life down 20, delay down 2, scroll up 2) apart from
    // growth, which follows the frame time of 0.5.
    write_u32(frame_ticks, 2);
    EXPECT_EQ(call(game::func_151A361C, trail), 1u);
    EXPECT_EQ(s16(point(trail, 3) + pt::delay), 1) << "the delay runs first";
    EXPECT_EQ(s16(point(trail, 3) + pt::life), 100);
    EXPECT_EQ(s16(point(trail, 2) + pt::life), 80) << "2 ticks x 10";
    EXPECT_EQ(read_u8(point(trail, 2) + pt::alpha), 255u);
    EXPECT_FLOAT_EQ(read_f32(point(trail, 2) + pt::half_width), 7.0f) << "5 + 0.5 x 4";
    EXPECT_EQ(read_u8(tail(trail) + js::scroll_offset), 2u);
    // The oldest point went below 0: it stays, at life 0, and the old-end fade gives way.
    EXPECT_EQ(count(trail), 4);
    // 5 - 20 is below zero and is stored as 0, so the drawn alpha of that end reaches zero by
    // itself. Keeping the point, and dropping the extra fade, lets the end of the band stay in
    // place instead of jumping to the next point.
    EXPECT_EQ(s16(point(trail, 0) + pt::life), 0);
    EXPECT_EQ(read_u8(tail(trail) + js::flags), js::new_fade);
    EXPECT_EQ(vec(trail + lo::light_position).x, 10.0f) << "the object sits on the oldest point";

    // Slot 2 has less life than the older slots 0 and 1. 3 - 20 spends it, so the oldest index
    // jumps to 2 and the count falls from 4 to 2, although the skipped points still had life left.
    // The spent point remains as the band's transparent end.
    fill(trail, {100, 100, 3, 100});
    EXPECT_EQ(call(game::func_151A361C, trail), 1u);
    EXPECT_EQ(count(trail), 2) << "points older than the spent one go with it";
    EXPECT_EQ(oldest(trail), 2);
    EXPECT_EQ(s16(point(trail, 2) + pt::life), 0);
    EXPECT_EQ(vec(trail + lo::light_position).x, 30.0f);

    // While attached, an empty ring is normal, as the joint may yet move; the object's position
    // falls back to zero here. Only after a release is a short ring final.
    fill(trail, {});
    EXPECT_EQ(call(game::func_151A361C, trail), 1u) << "an attached empty trail goes on";
    EXPECT_EQ(vec(trail + lo::light_position).x, 0.0f);
    call(game::joint_trail_release, trail);
    // The ring is refilled after the release, which works because fill() doesn't touch the release
    // state. One point can't form a segment, so the 0 result tells the caller that the object is
    // finished.
    fill(trail, {100});
    EXPECT_EQ(call(game::func_151A361C, trail), 0u) << "released with fewer than two points: spent";
}

TEST_F(JointRibbonTrail, ALostJointReleasesTheTrailAndAWaiterMakesANewOne) {
    const vaddr trail = create();
    // A move of 50 units is a budget of 5, which lays four points and keeps 1.0. The trail needs
    // at least two so that it survives the release below.
    show_joint({50.0f, 0.0f, 0.0f});
    call(game::joint_trail_sample, trail);
    ASSERT_EQ(count(trail), 4);
    hide_joints();
    // The result is 1 even though sampling ends here, because the object must live on while its
    // points fade. The zeroed second handler keeps the sampler from being called again and making
    // another waiter.
    EXPECT_EQ(call(game::joint_trail_sample, trail), 1u);
    EXPECT_EQ(read_u8(trail + lo::second), 0u) << "sampling stops";
    EXPECT_EQ(read_u16(trail + lo::flags) & jt::attached, 0u);
    EXPECT_EQ(read_u8(tail(trail) + js::flags), js::released | js::old_fade | js::new_fade);
    EXPECT_EQ(call(game::func_151A361C, trail), 1u) << "the released points fade on";

    // Gathers the simple objects in list order. The size is checked before an element is used, so
    // a missing waiter fails the test cleanly.
    const auto made = [&] {
        std::vector<vaddr> out;
        for (vaddr o = read_u32(game::object_list_head(0, so::object_class)); o != 0; o = read_u32(o + game::listed_object::next)) {
            out.push_back(o);
        }
        return out;
    };
    // One lost joint makes one waiter. It carries a full copy of the parameters and the tag, so it
    // can make the new trail without the old one, which may have faded out and ended by then.
    const std::vector<vaddr> waiters = made();
    ASSERT_EQ(waiters.size(), 1u);
    const vaddr w = waiters[0];
    EXPECT_EQ(read_u8(w + so::update), 10u);
    EXPECT_EQ(read_u8(w + so::kind), 5u);
    EXPECT_EQ(read_u8(w + 0x0C), tag);
    EXPECT_EQ(read_u32(w + so::payload + jp::owner), character);
    EXPECT_EQ(read_u16(w + so::payload + jp::life), 100u);

    // The update is called directly and not through the object pass, so an unchanged 300 shows
    // that waiting does not itself spend the timer.
    call(game::joint_trail_waiter_update, w);
    EXPECT_EQ(s16(w + so::timer), 300) << "waits while the joint is away";
    show_joint({1.0f, 2.0f, 3.0f});
    call(game::joint_trail_waiter_update, w);
    // The waiter is marked as finished through its timer and flag and is not unlinked on the spot.
    // That is why it is still found in the list further down.
    EXPECT_EQ(s16(w + so::timer), -1);
    EXPECT_EQ(read_u8(w + so::flags) & so::counts_down, so::counts_down);

    // A fresh trail: the newest lit object, empty, at the joint.
    vaddr fresh = 0;
    // Picks the trail that is not the first one. The old trail is still listed because it is
    // fading, and the new one begins with an empty ring, so the two bands are not joined across
    // the gap.
    for (vaddr o = read_u32(game::object_list_head(0, lo::object_class)); o != 0; o = read_u32(o + game::listed_object::next)) {
        if (o != trail) fresh = o;
    }
    ASSERT_NE(fresh, 0u);
    EXPECT_EQ(count(fresh), 0);
    EXPECT_EQ(read_u16(fresh + lo::flags), jt::attached | jt::first_point);
    EXPECT_EQ(vec(tail(fresh) + js::last).z, 3.0f);

    // A waiter whose owner was removed ends without making anything.
    hide_joints();
    // Losing the joint on the second trail leaves a second waiter, which is needed because the
    // first has already done its work.
    call(game::joint_trail_sample, fresh);
    const std::vector<vaddr> second = made();
    ASSERT_EQ(second.size(), 2u);
    // The finished waiter is still among the two, and the test takes the other one without relying
    // on which end of the list new objects go to.
    const vaddr w2 = second[0] == w ? second[1] : second[0];
    // The joints are shown again with the class word at 0, so the waiter is stopped by the owner
    // check and not by a missing joint.
    write_u32(character + cr::class_word, 0);
    show_joint({0.0f, 0.0f, 0.0f});
    call(game::joint_trail_waiter_update, w2);
    EXPECT_EQ(s16(w2 + so::timer), -1);
    size_t trails = 0;
    for (vaddr o = read_u32(game::object_list_head(0, lo::object_class)); o != 0; o = read_u32(o + game::listed_object::next)) trails++;
    // The two are the fading trail and the one made by the first waiter. A third would mean a
    // trail was made for an empty slot.
    EXPECT_EQ(trails, 2u);
}

TEST_F(JointRibbonTrail, AnOwnerGoneOrReplacedEndsSamplingAtOnce) {
    const vaddr trail = create();
    // The joints stay visible throughout, so the 0 comes from the owner check alone. Unlike a lost
    // joint, which returns 1 and fades, this ends the object at once. The id is put back before
    // the class word is cleared, so each condition is tested by itself.
    write_u8(character + cr::id, id + 1);
    EXPECT_EQ(call(game::joint_trail_sample, trail), 0u) << "the slot holds another character";
    write_u8(character + cr::id, id);
    write_u32(character + cr::class_word, 0);
    EXPECT_EQ(call(game::joint_trail_sample, trail), 0u) << "the slot is empty";
}

TEST_F(JointRibbonTrail, MessagesReleaseOrRebindTheOwner) {
    const vaddr trail = create();
    // Writes both message layouts at one address. Code 45 carries two addresses at +0 and +4 with
    // their ids in bytes 8 and 9; code 0 carries an address at +0 and an id byte at +4. The byte
    // at +4 must be written after the word, which would otherwise overwrite it.
    const auto send = [&](vaddr object, recomp_func_t* routine, uint32_t code, vaddr a, uint8_t a_id, vaddr b = 0, uint8_t b_id = 0) {
        write_u32(message, a);
        write_u32(message + 4, code == 45 ? b : a_id);
        if (code == 0) write_u8(message + 4, a_id);
        write_u8(message + 8, a_id);
        write_u8(message + 9, b_id);
        call(routine, object, message, code);
    };
    // The owner is the first of the pair, so the trail moves to the second and takes its id too.
    // Without the id, the next sample would see a mismatch and end the trail.
    send(trail, game::func_151A4CE0, 45, character, id, other, 9);
    EXPECT_EQ(read_u32(tail(trail) + jp::owner), other);
    EXPECT_EQ(read_u8(tail(trail) + jp::owner_id), 9u);
    // The trail now belongs to (other, 9), the second of the pair, and so takes the first. The
    // address it receives is never read as a character here, which is why a made-up one will do.
    send(trail, game::func_151A4CE0, 45, 0x80001234, 1, other, 9);
    EXPECT_EQ(read_u32(tail(trail) + jp::owner), 0x80001234u) << "as the second of the pair, it takes the first";
    send(trail, game::func_151A4CE0, 45, 0x80001234, 1, character, id);
    EXPECT_EQ(read_u32(tail(trail) + jp::owner), character);
    EXPECT_EQ(read_u8(tail(trail) + jp::owner_id), id);
    // The message names the true owner by address and id, so it can only be the code that makes
    // the trail ignore it.
    send(trail, game::func_151A4CE0, 7, character, id);
    EXPECT_EQ(read_u8(trail + lo::second), 6u) << "other codes do nothing";
    // The address is wrong on purpose and the id is right, which shows that an id match is enough
    // for code 0.
    send(trail, game::func_151A4CE0, 0, 0x80005678, id);
    EXPECT_EQ(read_u8(trail + lo::second), 0u) << "named by its id: released";
    EXPECT_TRUE(listed(trail, lo::object_class)) << "released, not ended: it fades";
    EXPECT_EQ(read_u8(tail(trail) + js::flags) & js::released, js::released);

    // The owner-bound simple objects: one ends on code 0 only, the other also follows a swap.
    const auto make = [&] {
        // The owner fields are written after the spawn, as the object exists only then. Each call
        // gives a separate object, so ending one leaves the other to be tested.
        const vaddr o = U32(call(game::spawn_simple_object_nq, 300u, 0xFFFFFFFFu, 5u, 0u, 1u, 32u, 255u, 0u));
        write_u32(o + re::owner, character);
        write_u8(o + re::owner_id, id);
        return o;
    };
    const vaddr plain = make(), follow = make();
    send(plain, game::owner_message_destroy, 45, character, id, other, 9);
    EXPECT_EQ(read_u32(plain + re::owner), character);
    send(follow, game::owner_message_destroy_follow, 45, character, id, other, 9);
    EXPECT_EQ(read_u32(follow + re::owner), other);
    EXPECT_EQ(read_u8(follow + re::owner_id), 9u);
    // After the swap the same message that would have ended the object must miss it, by address
    // and by id. The next line then proves that the new owner's message does reach it.
    send(follow, game::owner_message_destroy_follow, 0, character, id);
    EXPECT_TRUE(listed(follow, so::object_class)) << "no longer its owner";
    send(follow, game::owner_message_destroy_follow, 0, other, 9);
    EXPECT_FALSE(listed(follow, so::object_class));
    // Ended by id alone with a foreign address, as for the trail. Its owner fields are still the
    // first ones, since it ignored code 45.
    send(plain, game::owner_message_destroy, 0, 0x80005678, id);
    EXPECT_FALSE(listed(plain, so::object_class));
}

TEST_F(JointRibbonTrail, TheLitObjectPassesRunTheTrailThroughItsTables) {
    // The lit-object update reaches the trail's handlers by index; the
    // message goes by its kind.
    write_u32(game::lit_object_data::update_a + 4 * 6, game::fn::func_151A361C.address);
    // Table entries are 4-byte routine addresses, hence the factor. The index 6 matches the
    // handler bytes and the 8 matches the kind byte that creation stored; if either differed, the
    // object passes would call some other routine.
    write_u32(game::lit_object_data::update_b + 4 * 6, game::fn::joint_trail_sample.address);
    write_u32(game::lit_object_data::kind_message + 4 * 8, game::fn::func_151A4CE0.address);
    const vaddr trail = create();
    // 40 units are a budget of 4, so three points are laid and 1.0 is kept. This single update
    // proves that the sampler is reached through the second table.
    show_joint({40.0f, 0.0f, 0.0f});
    call(game::lit_object_update, trail);
    EXPECT_EQ(count(trail), 3);
    write_u32(message, character);
    write_u8(message + 4, id);
    call(game::lit_object_message, trail, message, 0u);
    // At 6 ticks a pass takes 60 from a life of 100 once the delay is spent, so twenty passes are
    // ample. The list is checked before each pass because an ended object's memory may no longer
    // be used.
    write_u32(frame_ticks, 6);
    for (int frame = 0; frame < 20 && listed(trail, lo::object_class); frame++) call(game::lit_object_update, trail);
    EXPECT_FALSE(listed(trail, lo::object_class)) << "released, faded below two points and ended";
}

// The band: decoded vertices in a guarded scratch half.
class JointRibbonTrailDraw : public RibbonFixture {
protected:
    void SetUp() override {
        RibbonFixture::SetUp();
        // The faked state routines hand the display list cursor back unmoved, so the list holds
        // nothing but the band's own commands and its length can be turned into a segment count.
        test::fake_cursor_hand_back(neighbours, game::fn::rs_set_texture, game::fn::rs_set_geometry_mode,
                                    game::fn::rs_set_env_color, game::fn::rs_set_prim_color, game::fn::rs_set_combine,
                                    game::fn::rs_set_othermode);
        write_u32(jd::camera_records, cameras);
        // The same parity is given to each GuardedScratch, because the vertex buffer is split by
        // frame as well as by view. A mismatch would put the vertices outside the half being
        // watched.
        write_u8(frame_parity, 1);
        trail = create();
        ASSERT_NE(trail, 0u);
        // Creation turns both fades on. With them off, a vertex's alpha depends only on the
        // point's alpha and life.
        write_u8(tail(trail) + js::flags, 0);  // fades off unless a case wants them
    }
    // The fields the tests compare out of a 16-byte vertex. Positions and texture coordinates are
    // signed 16-bit values, so a lowered s can come out negative.
    struct Vertex {
        int16_t x, y, z, s, t;
        uint8_t alpha;
    };
    Vertex vertex(vaddr v) {
        return {s16(v), s16(v + 2), s16(v + 4), s16(v + 8), s16(v + 10), read_u8(v + 15)};
    }
    // Each view has a camera record of 2464 bytes. Drawing view 1 with only its own eye set
    // therefore shows that the view number picks the record.
    void eye(uint32_t view, const game::Vec3& e) { game::write_vec3(rdram, cameras + 2464 * view + 0x2F8, e); }
    // Segments emitted: one vertex load and two triangles each.
    uint32_t segments(vaddr end) { return (end - list) / 24; }

    vaddr trail = 0;
};

TEST_F(JointRibbonTrailDraw, FewerThanTwoPointsWriteNothing) {
    test::GuardedScratch scratch(rdram, trail + lo::scratch_slots, 0, scratch_block, 50 * 32 + 160, 1);
    // The trail is still attached, so the joint and the one stored point could have made a
    // segment. The minimum of two stored points applies all the same, and the cursor comes back
    // unchanged.
    fill(trail, {100});
    EXPECT_EQ(U32(call(game::joint_trail_draw, trail, list, 0u)), list);
    EXPECT_EQ(neighbours.count(game::fn::rs_set_texture), 0u) << "not even state commands";
    EXPECT_TRUE(scratch.intact());
}

TEST_F(JointRibbonTrailDraw, AnAttachedBandReachesTheJointAndFacesTheEye) {
    eye(1, {0.0f, 0.0f, 1000.0f});
    test::GuardedScratch scratch(rdram, trail + lo::scratch_slots, 1, scratch_block, 50 * 32 + 160, 1);
    fill(trail, {256, 128, 256});
    write_u8(tail(trail) + js::scroll_offset, 1);
    // Stands in for the joint as the live end of the band. It lies past the newest point at 30, so
    // the pairs run 60, 30, 20, 10 from the start of the buffer.
    game::write_vec3(rdram, trail + lo::position, {60.0f, 0.0f, 0.0f});
    const vaddr end = U32(call(game::joint_trail_draw, trail, list, 1u));
    ASSERT_EQ(segments(end), 3u) << "live point to newest, then two more";
    EXPECT_EQ(read_u32(list), 0x01004008u);
    EXPECT_EQ(read_u32(list + 8), 0x05000204u);
    EXPECT_EQ(read_u32(list + 16), 0x05020604u);
    const vaddr v = scratch.current();
    EXPECT_EQ(read_u32(list + 4), v) << "the first load takes the first two pairs";
    // One pair further on, not two: neighbouring segments share a pair, so n segments need n + 1
    // pairs of 32 bytes.
    EXPECT_EQ(read_u32(list + 24 + 4), v + 32);
    // Seen from +z, a band along x widens along y.
    const Vertex first_plus = vertex(v), first_minus = vertex(v + 16);
    EXPECT_EQ(first_plus.x, 60) << "the live point";
    // Which side is plus depends on the cross product's direction, and the test after this one
    // checks it. Here it is enough that the pair is symmetric about the band.
    EXPECT_EQ(std::abs(first_plus.y), 5);
    EXPECT_EQ(first_minus.y, -first_plus.y);
    EXPECT_EQ(first_plus.z, 0);
    EXPECT_EQ(first_plus.t, 0x7C0);
    EXPECT_EQ(first_minus.t, 0);
    EXPECT_EQ(first_plus.s, (8 + 1) * 64) << "the newest point's coordinate, scrolled";
    EXPECT_EQ(first_plus.alpha, 255u) << "255 x 256 >> 8";
    // Two pairs in, the point at x = 20. Its life is used as a fraction of 256, so 255 x 128 =
    // 32640 and the shift gives 127. The scroll offset is added before scaling by 64, which moves
    // the texture along the band without changing any point.
    const Vertex middle = vertex(v + 64);
    EXPECT_EQ(middle.x, 20);
    EXPECT_EQ(middle.s, (4 + 1) * 64);
    EXPECT_EQ(middle.alpha, 127u) << "255 x 128 >> 8";
    EXPECT_EQ(read_u32(v + 12) >> 8, 0xFFFFFFu) << "white";
    EXPECT_TRUE(scratch.intact());

    const auto rs = neighbours.calls_to(game::fn::rs_set_texture);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].address("sprite_header"), jd::texture);
    const auto geometry = neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0);
    EXPECT_EQ((std::vector<uint32_t>{geometry.u32("set"), geometry.u32("clear")}), (std::vector<uint32_t>{1, 0x00160600}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine)[0].u32("mode"), 6u) << "combiner mode 6";
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode)[0].u32("low"), 0x005049D8u);

    call(game::joint_trail_release, trail);
    // The release switches the fades on, so they are cleared again. That also wipes js::released,
    // yet the band still loses its live end, so the drawing does not depend on that bit for it.
    write_u8(tail(trail) + js::flags, 0);
    const vaddr released = U32(call(game::joint_trail_draw, trail, list, 1u));
    EXPECT_EQ(segments(released), 2u) << "a released band starts at its newest point";
    EXPECT_EQ(vertex(v).x, 30);
}

// Off every axis and with a half-width of its own at each point: each pair
// straddles its point by (N - O) x (Q - eye) scaled to the older end's
// half-width, the plus vertex on the side the cross product points to.
TEST_F(JointRibbonTrailDraw, EachPairLiesAlongTheCrossProductAtTheOlderEndsHalfWidth) {
    // An eye off every axis makes all three parts of the cross product count, so a swapped axis or
    // a wrong sign can't hide behind a zero.
    const game::Vec3 e{-300.0f, 500.0f, 800.0f};
    eye(0, e);
    test::GuardedScratch scratch(rdram, trail + lo::scratch_slots, 0, scratch_block, 50 * 32 + 160, 1);
    fill(trail, {256, 256, 256});
    const game::Vec3 at[3] = {{10.0f, 20.0f, -30.0f}, {40.0f, -10.0f, 15.0f}, {75.0f, 30.0f, 5.0f}};
    const float half[3] = {4.0f, 7.0f, 11.0f};
    for (int i = 0; i < 3; i++) {
        game::write_vec3(rdram, point(trail, i) + pt::position, at[i]);
        write_f32(point(trail, i) + pt::half_width, half[i]);
    }
    // Releasing leaves the band with its stored points alone, so the three pairs match the three
    // positions above.
    call(game::joint_trail_release, trail);
    write_u8(tail(trail) + js::flags, 0);
    ASSERT_EQ(segments(U32(call(game::joint_trail_draw, trail, list, 0u))), 2u);
    // Pairs: the newest on its segment to the middle point, then the middle
    // and the oldest, each on the segment from the point before it.
    struct Pair {
        // q is the point the pair straddles; newer and older are the ends of the segment that
        // gives its direction. They are indices into at and half, where 0 is the oldest point.
        int q, newer, older;
    };
    // The first two pairs share the segment 2 to 1 and so both take half-width 7, and the last
    // takes 4. The newest point's own 11 is not used, which would expose a draw that read the
    // width from the point itself.
    const Pair pairs[] = {{2, 2, 1}, {1, 2, 1}, {0, 1, 0}};
    const vaddr v = scratch.current();
    for (uint32_t n = 0; n < 3; n++) {
        SCOPED_TRACE(n);
        const Pair& pr = pairs[n];
        const game::Vec3 q = at[pr.q];
        const double sx = at[pr.newer].x - at[pr.older].x, sy = at[pr.newer].y - at[pr.older].y,
                     sz = at[pr.newer].z - at[pr.older].z;
        const double vx = q.x - e.x, vy = q.y - e.y, vz = q.z - e.z;
        const double px = sy * vz - vy * sz, py = sz * vx - vz * sx, pz = sx * vy - vx * sy;
        // Scales the cross product to the wanted half-width. The sum is done in double and
        // compared within 1, because vertices are whole numbers and single-precision arithmetic
        // can land on the other side of a truncation.
        const double k = half[pr.older] / std::sqrt(px * px + py * py + pz * pz);
        const Vertex plus = vertex(v + 32 * n), minus = vertex(v + 32 * n + 16);
        EXPECT_NEAR(plus.x, std::trunc(q.x + px * k), 1.0);
        EXPECT_NEAR(plus.y, std::trunc(q.y + py * k), 1.0);
        EXPECT_NEAR(plus.z, std::trunc(q.z + pz * k), 1.0);
        EXPECT_NEAR(minus.x, std::trunc(q.x - px * k), 1.0);
        EXPECT_NEAR(minus.y, std::trunc(q.y - py * k), 1.0);
        EXPECT_NEAR(minus.z, std::trunc(q.z - pz * k), 1.0);
    }
    EXPECT_TRUE(scratch.intact());
}

TEST_F(JointRibbonTrailDraw, ASegmentAimedAtTheEyeHasNoWidth) {
    // The eye lies on the band's own line, so the segment and the line of sight are parallel and
    // the cross product is exactly zero. A normalising step would divide by zero here; the
    // expected result is a pair folded onto its point.
    eye(0, {100.0f, 0.0f, 0.0f});
    test::GuardedScratch scratch(rdram, trail + lo::scratch_slots, 0, scratch_block, 50 * 32 + 160, 1);
    fill(trail, {256, 256});
    call(game::joint_trail_release, trail);
    write_u8(tail(trail) + js::flags, 0);
    ASSERT_EQ(segments(U32(call(game::joint_trail_draw, trail, list, 0u))), 1u);
    const vaddr v = scratch.current();
    for (uint32_t i = 0; i < 4; i++) {
        const Vertex q = vertex(v + 16 * i);
        EXPECT_EQ(q.y, 0);
        EXPECT_EQ(q.z, 0);
    }
    EXPECT_EQ(vertex(v).x, 20);
    EXPECT_EQ(vertex(v + 16).x, 20);
}

TEST_F(JointRibbonTrailDraw, ATextureWrapAddsOnePairAndTheEndsFade) {
    eye(0, {0.0f, 0.0f, 1000.0f});
    test::GuardedScratch scratch(rdram, trail + lo::scratch_slots, 0, scratch_block, 50 * 32 + 160, 1);
    fill(trail, {256, 256, 256, 256});
    // Drawn from the newest, the coordinates run 6, 2, 254, 250, so the wrap falls between the
    // second and the third point and the band passes below 0 once.
    write_u8(point(trail, 0) + pt::coordinate, 250);
    write_u8(point(trail, 1) + pt::coordinate, 254);
    write_u8(point(trail, 2) + pt::coordinate, 2);
    write_u8(point(trail, 3) + pt::coordinate, 6);
    call(game::joint_trail_release, trail);
    write_u8(tail(trail) + js::flags, js::released | js::old_fade | js::new_fade);
    const vaddr end = U32(call(game::joint_trail_draw, trail, list, 0u));
    ASSERT_EQ(segments(end), 3u);
    const vaddr v = scratch.current();
    // Pairs: newest (6), then 2, then 254 with s lowered by a turn, its copy, then 250.
    EXPECT_EQ(vertex(v).s, 6 * 64);
    EXPECT_EQ(vertex(v + 32).s, 2 * 64);
    // 254 x 64 = 16256, less one turn of 256 x 64 = 16384, is -128. That continues evenly from 6 x
    // 64 = 384 and 128; without it the texture would run through almost a whole turn within one
    // segment.
    EXPECT_EQ(vertex(v + 64).s, 254 * 64 - 16384);
    EXPECT_EQ(vertex(v + 64 + 16).s, 254 * 64 - 16384);
    EXPECT_EQ(vertex(v + 96).s, 254 * 64) << "the copy carries the band on";
    EXPECT_EQ(vertex(v + 128).s, 250 * 64);
    // No segment runs from the lowered pair to its copy, which is why five pairs still give three
    // segments. The copy has the same place on the band but the unlowered s, so the last segment
    // goes from 16256 to 16000.
    EXPECT_EQ(read_u32(list + 48 + 4), v + 96) << "the last segment starts at the copy";
    // Old end: the oldest point alpha 0 (length 1). New end: the newest x 0,
    // the next x 128 (length 2).
    EXPECT_EQ(vertex(v + 128).alpha, 0u);
    EXPECT_EQ(vertex(v).alpha, 0u);
    // 255 x 128 >> 8 = 127. The pair after it lies beyond the fade length of 2 and keeps its full
    // 255.
    EXPECT_EQ(vertex(v + 32).alpha, 127u);
    EXPECT_EQ(vertex(v + 64).alpha, 255u);
    EXPECT_TRUE(scratch.intact());
}

TEST_F(JointRibbonTrailDraw, AFullRingWithManyWrapsStaysInItsHalf) {
    eye(0, {0.0f, 0.0f, 1000.0f});
    test::GuardedScratch scratch(rdram, trail + lo::scratch_slots, 0, scratch_block, 50 * 32 + 160, 1);
    // Resets the ring to slot 0 first; the count and the end index are then set by hand once all
    // 49 points are written.
    fill(trail, {});
    for (int i = 0; i < 49; i++) {
        const vaddr p = point(trail, i);
        game::write_vec3(rdram, p + pt::position, {10.0f * static_cast<float>(i), 0.0f, 0.0f});
        write_f32(p + pt::half_width, 5.0f);
        write_u16(p + pt::life, 256);
        write_u8(p + pt::alpha, 255);
        // The coordinates climb from 0 to 4800 and pass a multiple of 256 eighteen times. With a
        // copy for each, 49 points would need at least 67 pairs, or 2144 bytes, against the 1760
        // of the guarded block.
        write_u8(p + pt::coordinate, static_cast<uint8_t>(i * 100));  // wraps most steps
    }
    write_u8(trail + lo::live, 49);
    write_u8(trail + lo::end_part, 49);
    const vaddr end = U32(call(game::joint_trail_draw, trail, list, 0u));
    EXPECT_GT(segments(end), 5u);
    EXPECT_LT(segments(end), 50u) << "stops when the buffer is full";
    // Cutting the band short is acceptable, writing past the block is not: what follows it would
    // be overwritten on a real frame.
    EXPECT_TRUE(scratch.intact());
}

// The character trail set and its ring emitter.
class CharacterTrailSet : public RibbonFixture {
protected:
    void SetUp() override {
        RibbonFixture::SetUp();
        // The neighbours of the trail set are replaced by recorders, while the trail, the emitter
        // and the ring burst stay real. An emitter update can thus be followed down to each
        // effect_from_template call.
        neighbours.fake(game::fn::joint_effect_create);
        neighbours.fake(game::fn::sound_play_character_voice);
        neighbours.fake(game::fn::light_at_character);
        // Stores the 16-bit value at +0x0A of each template, which the test treats as the effect's
        // life, and returns 0 so the caller is told that no effect was made.
        neighbours.fake(game::fn::effect_from_template, [this](uint8_t* r, recomp_context* c) {
            timers.push_back(static_cast<int16_t>(
                game::read_u16(r, neighbours.last(game::fn::effect_from_template).address("source") + 0x0A)));
            c->r2 = 0;
        });
    }
    // Searches by kind, since other simple objects such as waiters share the list. Returns 0 if
    // there is none, so callers check it before use.
    vaddr emitter() {
        vaddr found = 0;
        for (vaddr o = read_u32(game::object_list_head(0, so::object_class)); o != 0; o = read_u32(o + game::listed_object::next)) {
            if (read_u8(o + so::kind) == re::kind) found = o;
        }
        return found;
    }
    // One entry for each effect requested, so its size is the number of effects a burst fired.
    std::vector<int16_t> timers;
};

TEST_F(CharacterTrailSet, OneCallDressesTheCharacter) {
    write_u16(character + cr::heading, 0x4000);
    call(game::char_sound_effect_group4, character, uint32_t{tag});
    // The heap is fresh and the call makes one trail, so the head of the list is that trail.
    vaddr trail = read_u32(game::object_list_head(0, lo::object_class));
    ASSERT_NE(trail, 0u);
    const vaddr t = tail(trail);
    EXPECT_EQ(read_u8(t + jp::joint), 1u);
    EXPECT_EQ(s16(t + jp::life), 170);
    EXPECT_EQ(s16(t + jp::delay), 40);
    EXPECT_EQ(s16(t + jp::life_loss), 7);
    EXPECT_EQ(read_f32(t + jp::half_width), 30.0f);
    EXPECT_EQ(read_f32(t + jp::density), 0.1f);
    EXPECT_EQ(read_f32(t + jp::growth), 4.0f);
    // Eight points at steps of 31 bring the fade from 0 up to 7 x 31 = 217 before full strength, a
    // much longer run than the two-point fade of the fixture.
    EXPECT_EQ(read_u8(t + jp::new_fade_length), 8u);
    EXPECT_EQ(read_u8(t + jp::new_fade_step), 31u);
    EXPECT_EQ(read_u8(trail + 0x0C), tag);

    const auto effect = neighbours.calls_to(game::fn::joint_effect_create);
    ASSERT_EQ(effect.size(), 1u);
    EXPECT_EQ(effect[0].u32("tag"), tag);
    const auto voice = neighbours.calls_to(game::fn::sound_play_character_voice);
    ASSERT_EQ(voice.size(), 1u);
    EXPECT_EQ(voice[0].u32("id"), 426u);
    EXPECT_EQ(voice[0].u32("far"), 4000u);
    const auto light = neighbours.calls_to(game::fn::light_at_character);
    ASSERT_EQ(light.size(), 1u);
    const test::DeclaredCall& l = light[0];
    EXPECT_EQ((std::vector<uint32_t>{l.u32("joint"), l.u32("flags"), l.u32("lifetime"), l.u32("strength"), l.u32("red"),
                                     l.u32("green"), l.u32("blue"), l.u32("extra"), l.u32("sub_type"), l.u32("tag"),
                                     l.u32("group")}),
              (std::vector<uint32_t>{1, 2, 300, 80, 255, 255, 117, 0, 0, tag, 1}))
        << "joint 1, controller kind 2 for 300 ticks, range 80, colour 255, 255, 117, the tag, group 1";
    // The argument is recorded as an unsigned word, so it is narrowed to a signed byte before
    // comparing with -1.
    EXPECT_EQ(static_cast<int8_t>(l.u32("chain")), -1) << "no follow";

    const vaddr e = emitter();
    ASSERT_NE(e, 0u);
    EXPECT_EQ(read_u8(e + so::update), re::update);
    EXPECT_EQ(read_u32(e + re::owner), character);
    EXPECT_EQ(read_f32(e + re::rate), 2.7f);

    // A budget of 2.7 fires one burst of two and keeps 0.7 (rate 2.7, time 1).
    write_f32(frame_time, 1.0f);
    call(game::joint_ring_emitter_update, e);
    EXPECT_EQ(timers.size(), 2u);
    for (int16_t life : timers) {
        // The bounds are the burst's base life of 23 and that base plus its spread of 13. The
        // draws are not scripted here, so a range is tested and not a value.
        EXPECT_GE(life, 23);
        EXPECT_LE(life, 36);
    }
    EXPECT_NEAR(read_f32(e + re::budget), 0.7f, 1e-5f);
}

// The joint effect on the same joint: owner and id where the emitter keeps
// them, a timed follow of joint 1 at the game's spread.
TEST_F(CharacterTrailSet, TheJointEffectFollowsJointOneOfTheCharacter) {
    using F = test::DescriptorField;
    std::vector<uint8_t> e;
    // Copies the 48 bytes while the call is still running, since the caller need not keep its
    // descriptor intact afterwards.
    neighbours.fake(game::fn::joint_effect_create, [&](uint8_t* r, recomp_context*) {
        e = test::bytes_at(r, neighbours.last(game::fn::joint_effect_create).address("source"), 48);
    });
    call(game::char_joint_effect_spawn, character, uint32_t{tag});
    // If the routine was never called, the copy is empty and the test stops here instead of
    // reading fields out of nothing.
    ASSERT_EQ(e.size(), 48u);
    const auto made = neighbours.calls_to(game::fn::joint_effect_create).at(0);
    EXPECT_EQ((std::vector<uint32_t>{made.u32("payload"), made.u32("tag"), made.u32("group")}),
              (std::vector<uint32_t>{0, tag, 0}));
    // The 0.25 at +0x20 is the joint effect scale that the fixture wrote to memory, so the
    // descriptor is seen to read that setting. The id and the owner come from the character passed
    // in.
    test::expect_fields(e, {{0x00, F::u32, 0},       {0x04, F::u32, 0},      {0x08, F::u8, id},
                            {0x0C, F::u32, character}, {0x10, F::u8, 1},      {0x14, F::f32, 0.0f},
                            {0x18, F::f32, 0.0f},    {0x1C, F::f32, 0.0f},   {0x20, F::f32, 0.25f},
                            {0x24, F::f32, 3.0f},    {0x28, F::s16, 100},    {0x2A, F::u8, 10},
                            {0x2B, F::u8, 1},        {0x2C, F::u8, 0xFF},    {0x2D, F::u8, 0}});
    // Drops the earlier call, so the count after the null character starts from zero.
    neighbours.clear_calls();
    call(game::char_joint_effect_spawn, 0u, uint32_t{tag});
    EXPECT_EQ(neighbours.count(game::fn::joint_effect_create), 0u) << "no character, no effect";
}

// Each burst leaves the joint point in a fan turned by the owner's heading;
// the rest of the descriptor is fixed.
TEST_F(CharacterTrailSet, TheEmitterBurstFansOutFromTheJointAlongTheOwnersHeading) {
    using F = test::DescriptorField;
    write_u16(character + cr::heading, 0x6B21);  // byte angle 0x6B; the low byte does not count
    // Three different coordinates with one negative, so that the position fields of the descriptor
    // show a swapped axis or a lost sign.
    show_joint({12.0f, 34.0f, -56.0f});
    std::vector<uint8_t> d;
    // Replaces the real burst for this test, so the descriptor can be read whole and no effects
    // are made from it.
    neighbours.fake(game::fn::ring_effect_burst, [&](uint8_t* r, recomp_context*) {
        d = test::bytes_at(r, neighbours.last(game::fn::ring_effect_burst).address("burst"), 0x68);
    });
    call(game::joint_ring_emitter_create, character, uint32_t{tag});
    const vaddr e = emitter();
    ASSERT_NE(e, 0u);
    // Scripted after the emitter exists, so creating it can't use up a value. An odd draw sets its
    // bit and an even one doesn't, which makes the flags word 7 | 0x40.
    draws->script_u32({1, 2});  // the first coin sets 0x40, the second leaves 0x80 clear
    write_f32(frame_time, 1.0f);
    call(game::joint_ring_emitter_update, e);
    ASSERT_EQ(neighbours.count(game::fn::ring_effect_burst), 1u);
    const auto burst = neighbours.calls_to(game::fn::ring_effect_burst)[0];
    EXPECT_EQ((std::vector<uint32_t>{burst.u32("template_byte"), burst.u32("tag"), burst.u32("group")}),
              (std::vector<uint32_t>{255, tag, 0})) << "the emitter's own tag and group";
    // The count at +0x00 is the whole part of the 2.7 budget. The angle at +0x44 is the heading's
    // high byte less 89, so 0x6B = 107 gives 18, and the joint's position appears at +0x38 to
    // +0x40.
    test::expect_fields(d, {{0x00, F::s16, 2},           {0x02, F::s16, 0},           {0x04, F::u8, 40},
                            {0x06, F::u16, 0x0C01},      {0x08, F::u32, 0x00200005},  {0x0C, F::u32, 0},
                            {0x10, F::s16, 23},          {0x12, F::s16, 13},          {0x14, F::u32, 0},
                            {0x18, F::u32, 0},           {0x1C, F::u8, 0},            {0x1D, F::u8, 0},
                            {0x1E, F::u8, 0},            {0x1F, F::u8, 255},          {0x20, F::u8, 0},
                            {0x21, F::u8, 0},            {0x22, F::u8, 0},            {0x23, F::u8, 255},
                            {0x24, F::u8, 0},            {0x25, F::u8, 255},          {0x26, F::s16, 1},
                            {0x28, F::s16, 0},           {0x2A, F::s16, 1},           {0x2C, F::f32, 1.0f},
                            {0x30, F::f32, 300.0f},      {0x34, F::f32, 400.0f},      {0x38, F::f32, 12.0f},
                            {0x3C, F::f32, 34.0f},       {0x40, F::f32, -56.0f},      {0x44, F::s16, 0x6B - 89},
                            {0x46, F::s16, -44},         {0x48, F::s16, 50},          {0x4A, F::s16, 50},
                            {0x4C, F::f32, 0.0f},        {0x50, F::f32, 15.0f},       {0x54, F::f32, -0.5f},
                            {0x58, F::f32, -0.5f},       {0x5C, F::u32, 7 | 0x40},    {0x60, F::s8, -1},
                            {0x61, F::s8, -1},           {0x62, F::u8, 1},            {0x63, F::u8, 0},
                            {0x64, F::u8, 0}});
    EXPECT_NEAR(read_f32(e + re::budget), 0.7f, 1e-5f) << "two effects out of a budget of 2.7";
}

TEST_F(CharacterTrailSet, TheEmitterWaitsForJointsAndEndsWithItsOwner) {
    call(game::joint_ring_emitter_create, character, uint32_t{tag});
    const vaddr e = emitter();
    ASSERT_NE(e, 0u);
    // The owner is still valid, so the emitter should idle and not end. Its budget must stay at 0,
    // or all the bursts missed during the wait would fire at once when the joint returns.
    hide_joints();
    write_f32(frame_time, 1.0f);
    call(game::joint_ring_emitter_update, e);
    EXPECT_EQ(read_f32(e + re::budget), 0.0f) << "no budget while the joint is away";
    EXPECT_EQ(s16(e + so::timer), 300);
    show_joint({0.0f, 0.0f, 0.0f});
    write_f32(e + re::budget, 0.0f);
    // 2.7 x 0.25 = 0.675 is below one whole effect, so the update gets past the joint check and
    // still requests nothing.
    write_f32(frame_time, 0.25f);
    call(game::joint_ring_emitter_update, e);
    EXPECT_TRUE(timers.empty()) << "0.675 fires nothing";

    // One way for an owner to be lost, with the class word and id byte to write into its slot.
    // Only one of the two is wrong in each case.
    struct Case {
        const char* what;
        uint32_t class_word;
        uint8_t id_byte;
    };
    for (const Case& c : {Case{"empty slot", 0, id}, Case{"class 8", 8, id}, Case{"slot reused", 7, id + 1}}) {
        SCOPED_TRACE(c.what);
        // The timer and flags are put back before each case, because the previous one left them in
        // the very state this one is meant to produce.
        write_u16(e + so::timer, 300);
        write_u8(e + so::flags, 0);
        write_u32(character + cr::class_word, c.class_word);
        write_u8(character + cr::id, c.id_byte);
        call(game::joint_ring_emitter_update, e);
        // As with the waiter, the end is marked on the object and not carried out at once, so the
        // same emitter can be used again for the next case.
        EXPECT_EQ(s16(e + so::timer), -1);
        EXPECT_EQ(read_u8(e + so::flags) & so::counts_down, so::counts_down);
    }
}

} // namespace joint_ribbon_trails_test
