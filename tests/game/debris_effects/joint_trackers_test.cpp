// Joint trackers and their light trails on the real heap, object lists and
// lit objects: the handler object's joint point and its ends, the tracker's
// attach and detach of its trail, the trail's points (append, length cap,
// scroll and alpha), its fall, its strip and the links between tracker and
// trail on every destroy path.
#include <algorithm>
#include <cmath>
#include <vector>

#include "behaviours/object_family_fixture.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/screen_globals.h"
#include "support/guarded_scratch.h"
#include "support/cursor_fakes.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/behaviours/common/vectors.h"
#include "support/length_spy.h"
#include "support/library_copies.h"

namespace joint_trackers_test {

using game::vaddr;
namespace jt = game::joint_tracker;
namespace jd = game::joint_tracker_data;
namespace tr = game::trail_ribbon;
namespace td = game::trail_ribbon_data;
namespace lo = game::lit_object;

constexpr vaddr joints = 0x80530000, player = 0x80531000;
// The tests change this float to scale whatever moves with time: points laid, fall and scroll.
constexpr vaddr frame_time = 0x800BE9A4;

class JointTrackerFixture : public HandlerObjects {
protected:
    void SetUp() override {
        HandlerObjects::SetUp();
        write_u32(char_a, 1);
        write_u8(char_a + 0x04, 3);
        // 255 counts as drawn; a value of 254 is enough to hide the joint point.
        write_u8(char_a + 0x07, 255);
        write_u32(char_a + 0x1D4, joints);
        neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::joint_point_to_world);
            // The point is the offset moved by the matrix's first float.
            const float shift = game::read_f32(rd, received.address("matrix"));
            for (uint32_t i = 0; i < 3; i++) {
                game::write_f32(rd, received.address("out") + 4 * i,
                                game::read_f32(rd, received.address("offset") + 4 * i) + shift);
            }
        });
        // The setters add no commands of their own, so a strip's list can be compared word for
        // word.
        test::fake_cursor_hand_back(neighbours, game::fn::rs_set_texture, game::fn::rs_set_geometry_mode,
                                    game::fn::rs_set_combine, game::fn::rs_set_othermode);
        write_f32(frame_time, 1.0f);
        namespace sd = game::simple_object_data;
        namespace ld = game::lit_object_data;
        // The destroy and free tables hold one 4-byte routine address per kind. Without these four
        // entries, destroying a tracker or a trail by its kind would not reach the routines that
        // keep their links in step.
        write_u32(sd::kind_destroy + 4 * jt::object_kind, game::fn::simple_object_destroy_retire.address);
        write_u32(sd::kind_free + 4 * jt::object_kind, game::fn::simple_object_destroy_free.address);
        write_u32(ld::kind_destroy + 4 * tr::kind, game::fn::light_trail_destroy.address);
        write_u32(ld::kind_free + 4 * tr::kind, game::fn::trail_ribbon_destroy_free.address);
    }
    // A hide index of -1 means no hide condition, and the cast extends its sign to the full
    // argument word. The new object is taken from the head of the list.
    vaddr tracker(uint8_t index = 1, int8_t hide = -1) {
        call(game::joint_handler_create, char_a, uint32_t{index}, static_cast<uint32_t>(hide), 0x21u, 0u);
        return read_u32(game::object_list_head(0, game::simple_object::object_class));
    }
    // A trail of the tracker with the given points, the first the oldest.
    vaddr trail_with(vaddr t, const std::vector<game::Vec3>& points) {
        call(game::trail_ribbon_create, t);
        // Creating the trail leaves its address in the tracker, and 0 there means that none was
        // made.
        const vaddr r = read_u32(t + jt::trail.offset);
        if (r == 0) return 0;
        const vaddr parts = game::load(rdram, r, lo::parts);
        for (uint32_t i = 0; i < points.size(); i++) {
            // Clears the whole point first, so that fall speed, segment length, alpha and
            // coordinate start at 0 unless a test sets them.
            for (uint32_t k = 0; k < tr::point_size; k += 4) write_u32(parts + tr::point_size * i + k, 0);
            game::write_vec3(rdram, parts + tr::point_size * i, points[i]);
        }
        // The ring's state is three bytes: the number of points, the slot of the oldest at 0x2D,
        // and the slot the next point goes into at 0x2E.
        write_u8(r + 0x2C, static_cast<uint8_t>(points.size()));
        write_u8(r + 0x2D, 0);
        write_u8(r + 0x2E, static_cast<uint8_t>(points.size()));
        return r;
    }
    // Takes a slot number, not an age: once the oldest point has been dropped, slot 0 is no longer
    // the tail.
    vaddr point(vaddr r, int i) { return game::load(rdram, r, lo::parts) + tr::point_size * static_cast<uint32_t>(i); }
};

class JointHandlers : public JointTrackerFixture {};

TEST_F(JointHandlers, TheHandlerObjectFollowsItsJointWhileTheCharacterIsShown) {
    const vaddr t = tracker(1);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(read_u8(t + 0x13), jt::object_kind);
    EXPECT_EQ(read_u8(t + 0x11), jt::update_handler);
    EXPECT_EQ(read_u8(t + 0x0D), 0u) << "the timer of 300 does not count";
    EXPECT_EQ(game::load(rdram, t, jt::threshold), 12.0f);
    EXPECT_EQ(game::load(rdram, t, jt::owner), char_a);
    EXPECT_EQ(game::load(rdram, t, jt::owner_id), 7u);
    EXPECT_EQ(game::load(rdram, t, jt::point_index), 1u);
    EXPECT_EQ(game::load(rdram, t, jt::hide), -1);
    // Offsets are 12 bytes each, so this is the y of entry 1. Entry 1 also names joint 3, whose
    // 64-byte matrix adds 100, and the point ends up at y 5 + 100 = 105.
    write_f32(jd::offsets + 12 + 4, 5.0f);
    write_u8(jd::joints + 1, 3);
    write_f32(joints + 64 * 3, 100.0f);
    EXPECT_EQ(call(game::char_handler_update, t), 1u);
    EXPECT_EQ(read_u8(t + jt::visible.offset) & 1, 1u);
    EXPECT_EQ(game::read_vec3(rdram, t + jt::point).y, 105.0f);

    struct Case {
        const char* what;
        uint32_t joint_buffer, first_person, camera;
        uint8_t shown;
    };
    // Each row breaks one condition and leaves the others fulfilled, so each is shown to hide the
    // point by itself.
    const Case hidden[] = {{"no joints", 0, 0, 0, 255},
                           {"first-person player", joints, 1, 0x80532000, 255},
                           {"not drawn", joints, 0, 0, 254}};
    for (const Case& c : hidden) {
        // Set to visible before each case, so that a 0 afterwards is the update's own doing and
        // not left over.
        write_u8(t + jt::visible.offset, 1);
        write_u32(char_a + 0x1D4, c.joint_buffer);
        write_u32(char_a + 0x31C, player);
        write_u8(player + 0x197, static_cast<uint8_t>(c.first_person));
        write_u32(char_a + 0x318, c.camera);
        write_u8(char_a + 0x07, c.shown);
        // Hiding still answers 1. A 0 would end the handler, and the point could not come back
        // when the character is shown again.
        EXPECT_EQ(call(game::char_handler_update, t), 1u) << c.what;
        EXPECT_EQ(read_u8(t + jt::visible.offset) & 1, 0u) << c.what;
    }
    // A first-person byte without a camera still shows the point.
    write_u32(char_a + 0x1D4, joints);
    write_u8(char_a + 0x07, 255);
    write_u8(player + 0x197, 1);
    write_u32(char_a + 0x318, 0);
    call(game::char_handler_update, t);
    EXPECT_EQ(read_u8(t + jt::visible.offset) & 1, 1u);
    // A slot reused by another character.
    write_u8(char_a + 0x3B, 8);
    EXPECT_EQ(call(game::char_handler_update, t), 0u);
    write_u8(char_a + 0x3B, 7);
    // The id matches again, but a first word of 0 marks the character slot as empty, which also
    // ends the handler.
    write_u32(char_a, 0);
    EXPECT_EQ(call(game::char_handler_update, t), 0u);
}

// The joint point's call leaves v0 as it ends: a shown handler is kept all
// the same (a 0 there would end it the frame its character is drawn).
TEST_F(JointHandlers, AShownHandlerIsKeptWhateverItsJointCallLeaves) {
    const vaddr t = tracker(1);
    // Replaces the fixture's version with one that computes nothing, so the update has to set its
    // own result after the call.
    neighbours.fake(game::fn::joint_point_to_world);
    EXPECT_EQ(call(game::char_handler_update, t), 1u);
}

TEST_F(JointHandlers, AHideConditionGivesTheResultAndHidesOnly) {
    const vaddr t = tracker(0, 2);
    // The tracker was made with hide index 2, and at 4 bytes an entry its routine sits at offset
    // 8.
    write_u32(jd::hide_routines + 8, game::fn::joint_glow_hide_in_water.address);
    write_u8(char_a + 0xAD, 1);
    EXPECT_EQ(call(game::char_handler_update, t), 1u);
    EXPECT_EQ(read_u8(t + jt::visible.offset) & 1, 0u);
    write_u8(char_a + 0xAD, 0);
    call(game::char_handler_update, t);
    EXPECT_EQ(read_u8(t + jt::visible.offset) & 1, 1u);
    struct Case {
        recomp_func_t* hide;
        uint32_t flags;
        uint16_t anim;
        bool hides;
    };
    // The first routine hides on flag 2 or on animation 10, either one being enough; flag 1 with
    // animation 11 passes both tests. The second hides on animation 0 alone.
    const Case cases[] = {{game::joint_glow_hide_if_flag_or_anim, 2, 1, true}, {game::joint_glow_hide_if_flag_or_anim, 1, 10, true},
                          {game::joint_glow_hide_if_flag_or_anim, 1, 11, false}, {game::joint_glow_hide_if_no_anim, 0, 0, true},
                          {game::joint_glow_hide_if_no_anim, 0, 4, false}};
    for (const Case& c : cases) {
        write_u8(t + jt::visible.offset, 1);
        write_u32(char_a + 0x94, c.flags);
        write_u16(char_a + 0x84, c.anim);
        // The routines answer 1 whether they hide or not, because the handler's update passes
        // their result on and a 0 would end it.
        EXPECT_EQ(call(c.hide, t), 1u);
        EXPECT_EQ((read_u8(t + jt::visible.offset) & 1) == 0, c.hides) << "animation " << c.anim;
    }
}

TEST_F(JointHandlers, MessageSixtyOneEndsTheCharactersHandlersByPointerOrId) {
    const vaddr a = tracker(), b = tracker();
    // The second handler gets an owner and an id that both differ from the message, so neither way
    // of matching can end it.
    write_u8(b + jt::owner_id.offset, 9);
    write_u32(b + jt::owner.offset, char_b);
    // Another character with the same id byte ends the first.
    write_u32(message_data, 0x80509000);
    // The pointer in the message belongs to neither handler, but id 7 is the first one's, and that
    // alone ends it.
    write_u8(message_data + 4, 7);
    call(game::char_handler_message, a, message_data, 61u);
    call(game::char_handler_message, b, message_data, 61u);
    EXPECT_EQ(class_of(a), retired);
    EXPECT_NE(class_of(b), retired);
    // Other codes go to the default: 45 hands over, 0 ends.
    write_u32(message_data, char_b);
    // Message 45 carries the old and new character pointers, then the old and new id bytes.
    // Handler b matches the old pair and is handed to char_a.
    write_u32(message_data + 4, char_a);
    write_u8(message_data + 8, 9);
    write_u8(message_data + 9, 7);
    call(game::char_handler_message, b, message_data, 45u);
    EXPECT_EQ(read_u32(b + jt::owner.offset), char_a);
    write_u32(message_data, char_a);
    // This ends b only because the handover worked: the message names char_a, its new owner.
    call(game::char_handler_message, b, message_data, 0u);
    EXPECT_EQ(class_of(b), retired);
}

class LightTrails : public JointTrackerFixture {};

// The point's move is measured in three dimensions, by vec3_length (it is
// held against the threshold): (3, 11.8, 3) is past the threshold of 12
// though its x and z alone are not.
TEST_F(LightTrails, ThePointsMoveIsMeasuredInThreeDimensions) {
    const vaddr t = tracker();
    // The last move is about 12.5 long, but only about 4.2 when y is left out, so a flat
    // measurement would wrongly call the point steady.
    const game::Vec3 points[] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {3.0f, 11.8f, 3.0f}};
    size_t frame = 0;
    // Takes over the step for point kind 0. It receives the object in r4, moves the point, sets
    // its visibility and answers in r2 whether the tracker lives on.
    routine_at(jd::point_steps, 0, [&](uint8_t* rd, recomp_context* c) {
        const vaddr o = U32(c->r4);
        game::write_vec3(rd, o + jt::point, points[frame]);
        game::write_u8(rd, o + jt::visible.offset, frame == 0 ? 0 : 1);
        c->r2 = 1;
    });
    call(game::joint_tracker_update, t);
    frame++;
    call(game::joint_tracker_update, t);
    frame++;
    // Installed after the first two updates, so that it records the third one's measurement alone.
    const test::LengthSpy lengths(neighbours, game::fn::vec3_length, game::vec3_length);
    call(game::joint_tracker_update, t);
    EXPECT_EQ(read_u32(t + jt::trail.offset), 0u) << "not steady: no trail";
    ASSERT_EQ(lengths.seen().size(), 1u);
    EXPECT_EQ(std::vector<float>({lengths.seen()[0].x, lengths.seen()[0].y, lengths.seen()[0].z}),
              std::vector<float>({3.0f, 11.8f, 3.0f}))
        << "the point less where it was";
}

TEST_F(LightTrails, ASteadyPointMakesTheTrailAndAMoveOfTheThresholdDetachesIt) {
    const vaddr t = tracker();
    // The moves between frames are 0, 5 and 12 against a threshold of 12, so the last one lands
    // exactly on the limit.
    std::vector<float> xs = {0.0f, 0.0f, 5.0f, 17.0f};
    size_t frame = 0;
    bool alive = true;
    routine_at(jd::point_steps, 0, [&](uint8_t* rd, recomp_context* c) {
        const vaddr o = U32(c->r4);
        game::write_f32(rd, o + jt::point, xs[std::min(frame, xs.size() - 1)]);
        game::write_u8(rd, o + jt::visible.offset, frame == 0 ? 0 : 1);
        c->r2 = alive ? 1 : 0;
    });
    call(game::joint_tracker_update, t);  // hidden
    frame++;
    // The point was hidden a frame ago, so its old position is no basis for a move; a trail has to
    // wait one more frame.
    call(game::joint_tracker_update, t);  // just shown: no trail yet
    EXPECT_EQ(read_u32(t + jt::trail.offset), 0u);
    frame++;
    test::watch_library_copies(neighbours);
    call(game::joint_tracker_update, t);  // moved 5 < 12
    const vaddr r = read_u32(t + jt::trail.offset);
    ASSERT_NE(r, 0u);
    EXPECT_EQ(test::library_copies(neighbours, stack_top).back(),
              test::library_copy(game::load(rdram, r, lo::tail), test::on_stack, tr::written_payload))
        << "the first 28 payload bytes go in with memcpy";
    EXPECT_EQ(class_of(r), lo::object_class_b);
    EXPECT_EQ(game::load(rdram, r, lo::kind), tr::kind);
    EXPECT_EQ(game::load(rdram, r, lo::flags), tr::created_flags);
    EXPECT_EQ(game::load(rdram, r, lo::part_count), tr::capacity);
    EXPECT_EQ(game::load(rdram, r, lo::first), tr::stage_a);
    EXPECT_EQ(game::load(rdram, r, lo::second), tr::stage_b);
    EXPECT_EQ(game::load(rdram, r, lo::draw), tr::draw);
    EXPECT_EQ(game::load(rdram, r, lo::third), 4);
    const vaddr payload = game::load(rdram, r, lo::tail);
    // The payload begins with the link back to the tracker, followed by the point where the trail
    // starts.
    EXPECT_EQ(read_u32(payload), t);
    EXPECT_EQ(read_f32(payload + 4), 5.0f);
    frame++;
    // The test for steady is strictly less than the threshold, so a move of exactly 12 already
    // breaks the trail off.
    call(game::joint_tracker_update, t);  // moved exactly 12: detached
    EXPECT_EQ(read_u32(t + jt::trail.offset), 0u);
    // Both directions of the link are cleared together; the trail must not follow a tracker that
    // has let it go.
    EXPECT_EQ(read_u32(payload), 0u);
    // The second stage is taken off, and the timer of 20 lets the trail fade by itself before it
    // goes.
    EXPECT_EQ(game::load(rdram, r, lo::second), 0u);
    EXPECT_EQ(game::load(rdram, r, lo::flags), (tr::created_flags & ~tr::attached) | tr::fading | tr::timed);
    EXPECT_EQ(game::load(rdram, r, lo::timer), 20);
    // Detaching again is harmless; a step answering 0 ends the tracker.
    call(game::trail_ribbon_detach, t);
    alive = false;
    call(game::joint_tracker_update, t);
    // A timer of -1 with the low flag bit set, which makes the timer count, ends the tracker.
    EXPECT_EQ(timer(t), -1);
    EXPECT_EQ(read_u8(t + 0x0D) & 1, 1u);
}

TEST_F(LightTrails, AppendingTwoAndAHalfLaysTwoPointsAndCarriesTheRest) {
    const vaddr t = tracker();
    game::write_vec3(rdram, t + jt::point, {0.0f, 0.0f, 0.0f});
    const vaddr r = trail_with(t, {});
    ASSERT_NE(r, 0u);
    write_f32(td::fall_acceleration, -1.0f);
    write_f32(td::fall_square, 0.01f);
    game::write_vec3(rdram, t + jt::point, {25.0f, 0.0f, 0.0f});
    write_u8(t + jt::visible.offset, 1);
    // The 2.5 points cover a move of 25, so they lie 10 units apart, at x 0 and 10 with the next
    // one due at 20. The half point left over is carried, not lost.
    write_f32(frame_time, 10.0f);  // 0.25 x 10 = 2.5
    EXPECT_EQ(call(game::light_trail_append_step, r), 1u);
    EXPECT_EQ(read_u8(r + 0x2C), 2u);
    EXPECT_EQ(read_u8(r + 0x2E), 2u);
    EXPECT_EQ(read_f32(point(r, 0)), 0.0f);
    EXPECT_NEAR(read_f32(point(r, 0) + 4), 1.0f, 1e-5f) << "k2 x 10 squared";
    // A point is laid as if it had already been falling since its moment within the frame. The
    // first is 10 old, with speed -1 x 10; the second is 4 younger, so its y is 0.01 x 6 x 6 =
    // 0.36.
    EXPECT_EQ(read_f32(point(r, 0) + 0x0C), -10.0f);
    EXPECT_EQ(read_f32(point(r, 1)), 10.0f);
    EXPECT_NEAR(read_f32(point(r, 1) + 4), 0.36f, 1e-5f);
    const vaddr payload = game::load(rdram, r, lo::tail);
    EXPECT_EQ(read_f32(payload + 4), 20.0f);
    // The half point still owed stands for 2 of the 4 time units that one point takes, and both
    // numbers are kept for the next frame.
    EXPECT_EQ(read_f32(payload + 0x10), 2.0f);
    EXPECT_EQ(read_f32(payload + 0x14), 0.5f);
    EXPECT_EQ(game::read_vec3(rdram, r + lo::position).x, 25.0f) << "the live front";

    // A full ring (24 points) drops its oldest.
    write_u8(r + 0x2C, 24);
    write_u8(r + 0x2D, 0);
    write_u8(r + 0x2E, 24);
    // The carried 0.5 and 0.25 x 4 give 1.5, so one point is laid in slot 24. The next slot wraps
    // to 0, and the oldest moves on to 1 to keep the count at 24.
    write_f32(frame_time, 4.0f);  // 0.5 + 1.0
    call(game::light_trail_append_step, r);
    EXPECT_EQ(read_u8(r + 0x2C), 24u);
    EXPECT_EQ(read_u8(r + 0x2D), 1u);
    EXPECT_EQ(read_u8(r + 0x2E), 0u);
    // A hidden point appends nothing and ends the trail.
    write_u8(t + jt::visible.offset, 0);
    EXPECT_EQ(call(game::light_trail_append_step, r), 0u);
    EXPECT_EQ(read_u8(r + 0x2C), 24u);
}

TEST_F(LightTrails, TheEightyUnitCapPullsTheOldestKeptPointIn) {
    const vaddr t = tracker();
    const vaddr r = trail_with(t, {{120, 0, 0}, {90, 0, 0}, {60, 0, 0}, {30, 0, 0}, {0, 0, 0}});
    call(game::trail_ribbon_detach, t);  // the walk starts at the newest stored point
    // Limits this high keep the scroll and the coordinates from wrapping, so the sums below can be
    // read directly.
    write_f32(td::scroll_top, 1e6f);
    write_f32(td::coordinate_top, 1e6f);
    // A coordinate factor, opaque share and frame time that are not 1 or a
    // half, so a dropped factor or the opaque and fading parts swapped show.
    write_f32(td::coordinate_scale, 0.5f);
    write_f32(td::opaque_share, 0.25f);
    write_f32(frame_time, 0.5f);
    EXPECT_EQ(call(game::light_trail_shape_step, r), 1u);
    // From the newest point, two segments of 30 reach 60 and a third would reach 90. The point in
    // slot 1 is therefore pulled in from 90 to 80, and its segment shrinks to 20.
    EXPECT_EQ(read_u8(r + 0x2C), 4u);
    EXPECT_EQ(read_u8(r + 0x2D), 1u) << "the point at 120 dropped";
    EXPECT_FLOAT_EQ(read_f32(point(r, 1)), 80.0f);
    EXPECT_FLOAT_EQ(read_f32(point(r, 1) + 0x10), 20.0f);
    EXPECT_EQ(read_f32(point(r, 2) + 0x10), 30.0f);
    // Scroll -41 per unit of time; coordinates add the running length x 0.5.
    const vaddr payload = game::load(rdram, r, lo::tail);
    // The scroll is -41 x 0.5 = -20.5, and the newest point takes it as it is. Older ones add half
    // their distance: -20.5 + 30 x 0.5 = -5.5, and so on to 19.5 at the tail.
    EXPECT_EQ(read_f32(payload + 0x18), -20.5f);
    EXPECT_EQ(read_f32(point(r, 4) + 0x18), -20.5f);
    EXPECT_EQ(read_f32(point(r, 3) + 0x18), -5.5f);
    EXPECT_EQ(read_f32(point(r, 2) + 0x18), 9.5f);
    EXPECT_FLOAT_EQ(read_f32(point(r, 1) + 0x18), 19.5f);
    // Opaque for the first 20 units, then fading over 60.
    const uint8_t alphas[] = {0, 20, 50, 60, 60};
    // The opaque share is 80 x 0.25 = 20 units at a full alpha of 60. Beyond that alpha falls to 0
    // at 80, so the point at 30 gets 60 x 50 / 60 = 50. Slot 0 is skipped, as its point was
    // dropped.
    for (int i = 1; i < 5; i++) EXPECT_EQ(read_u8(point(r, i) + 0x14), alphas[i]) << "point " << i;

    // All points in one place: no fading part, nothing past the opaque part.
    const vaddr s = trail_with(tracker(), {{5, 0, 0}, {5, 0, 0}, {5, 0, 0}});
    // The tracker was made in the call above without a name, so it is fetched from the head of the
    // list.
    call(game::trail_ribbon_detach, read_u32(game::object_list_head(0, game::simple_object::object_class)));
    write_f32(point(s, 2) + 0x10, 3.0f);  // the newest keeps an old length
    call(game::light_trail_shape_step, s);
    // With a total length of 0 the fading part has no extent to divide by; the newest point must
    // still get the full 60 and the others 0.
    EXPECT_EQ(read_u8(point(s, 2) + 0x14), 60u);
    EXPECT_EQ(read_u8(point(s, 1) + 0x14), 0u);
    EXPECT_EQ(read_u8(point(s, 0) + 0x14), 0u);
}

TEST_F(LightTrails, EachSegmentIsTheLengthOfTheOffsetToItsNewerPoint) {
    const vaddr t = tracker();
    const vaddr r = trail_with(t, {{40, -7, 13}, {21, 5, -3}, {2, 1, 1}});
    call(game::trail_ribbon_detach, t);  // the walk starts at the newest stored point
    write_f32(td::scroll_top, 1e6f);
    write_f32(td::coordinate_top, 1e6f);
    std::vector<game::Vec3> offsets;
    neighbours.fake(game::fn::vec3_length, [&](uint8_t* rd, recomp_context* c) {
        offsets.push_back(game::read_vec3(rd, neighbours.last(game::fn::vec3_length).address("v")));
        // Answers 11 and then 12, lengths that do not match the offsets, so the stored values can
        // only have come from these calls, in this order.
        c->f0.fl = 10.0f + static_cast<float>(offsets.size());
    });
    call(game::light_trail_shape_step, r);
    ASSERT_EQ(offsets.size(), 2u);
    // The walk runs from newest to oldest and measures the older point less the newer one: 21 - 2,
    // 5 - 1, -3 - 1.
    EXPECT_EQ(offsets[0].x, 19.0f);
    EXPECT_EQ(offsets[0].y, 4.0f);
    EXPECT_EQ(offsets[0].z, -4.0f);
    EXPECT_EQ(offsets[1].x, 19.0f);
    EXPECT_EQ(offsets[1].y, -12.0f);
    EXPECT_EQ(offsets[1].z, 16.0f);
    // A segment's length is kept on its older point.
    EXPECT_EQ(read_f32(point(r, 1) + 0x10), 11.0f);
    EXPECT_EQ(read_f32(point(r, 0) + 0x10), 12.0f);
}

TEST_F(LightTrails, PointsFallAndAFadedTrailWithOnePointEnds) {
    const vaddr t = tracker();
    const vaddr r = trail_with(t, {{1, 10, 0}, {2, 20, 0}});
    write_f32(td::fall_acceleration, -2.0f);
    write_f32(td::fall_square, 4.0f);
    // Only the older point is already moving, so the two points show the fall with and without a
    // speed term.
    write_f32(point(r, 0) + 0x0C, 3.0f);
    write_f32(frame_time, 0.5f);
    EXPECT_EQ(call(game::trail_ribbon_update, r), 1u);
    EXPECT_EQ(read_f32(point(r, 0) + 4), 12.5f) << "10 + (3 x 0.5 + 4 x 0.5 x 0.5)";
    EXPECT_EQ(read_f32(point(r, 0) + 0x0C), 2.0f) << "3 - 2 x 0.5";
    EXPECT_EQ(read_f32(point(r, 1) + 4), 21.0f) << "at rest, the square term alone";
    EXPECT_EQ(game::read_vec3(rdram, r + lo::light_position).x, 1.0f) << "the tail point";
    // Leaves a single point, in slot 1, which is too few for a segment. An attached trail may
    // still grow and is kept; a detached one cannot and ends.
    write_u8(r + 0x2C, 1);
    write_u8(r + 0x2D, 1);
    EXPECT_EQ(call(game::trail_ribbon_update, r), 1u) << "attached, one point";
    call(game::trail_ribbon_detach, t);
    EXPECT_EQ(call(game::trail_ribbon_update, r), 0u);
}

TEST_F(LightTrails, EveryDestroyPathKeepsTheTwoLinksTogether) {
    const vaddr t = tracker();
    const vaddr r = trail_with(t, {});
    // A trail that is not the tracker's any more leaves the tracker's link alone.
    write_u32(t + jt::trail.offset, 0x80600000);
    // The trail still points at the tracker, but the tracker names another trail. The unlink must
    // compare before clearing, or it would cut off a newer trail.
    call(game::trail_ribbon_unlink, r);
    EXPECT_EQ(read_u32(t + jt::trail.offset), 0x80600000u);
    write_u32(t + jt::trail.offset, r);
    call(game::light_trail_destroy, r);
    EXPECT_EQ(read_u32(t + jt::trail.offset), 0u);
    EXPECT_EQ(class_of(r), retired);
    // The tracker's own end detaches its trail first.
    const vaddr u = tracker();
    const vaddr s = trail_with(u, {});
    call(game::trail_owner_destroy_retire, u);
    EXPECT_EQ(class_of(u), retired);
    // The trail outlives its tracker: its back link is cleared so it never reads the retired
    // object, and it has 20 ticks left to fade.
    EXPECT_EQ(read_u32(game::load(rdram, s, lo::tail)), 0u);
    EXPECT_EQ(game::load(rdram, s, lo::timer), 20);
    // Frees the trail with its link already 0, the case where there is no tracker left to update.
    call(game::trail_ribbon_destroy_free, s);
}

class TrailRibbonStrips : public JointTrackerFixture {
protected:
    static constexpr vaddr list = 0x80580000, scratch = 0x80590000;
    void SetUp() override {
        JointTrackerFixture::SetUp();
        write_u8(game::frame_parity, 0);
        // View 0's yaw sine 0.6 and cosine 0.8: the half width 5.5 lies 4.4
        // along x and 3.3 along z.
        write_f32(0x800DD1D8, 0.6f);
        write_f32(0x800DD1E8, 0.8f);
    }
    std::vector<uint32_t> words(vaddr from, vaddr to) {
        std::vector<uint32_t> out;
        for (vaddr a = from; a < to; a += 4) out.push_back(read_u32(a));
        return out;
    }
};

TEST_F(TrailRibbonStrips, AnAttachedStripStartsAtTheRibbonAndFadesWhenDetached) {
    const vaddr t = tracker();
    const vaddr r = trail_with(t, {{0, 0, 0}, {0, 10, 0}});
    test::GuardedScratch guard(rdram, r + lo::scratch_slots, 0, scratch, tr::strip_bytes, 0);
    // While attached, the strip leads from this live position, ahead of the newest stored point at
    // y 10.
    game::write_vec3(rdram, r + lo::position, {0.0f, 20.0f, 0.0f});
    // Coordinates rise toward the oldest point: no wrap.
    write_f32(game::load(rdram, r, lo::tail) + 0x18, 100.0f);
    write_u8(point(r, 1) + 0x14, 200);
    write_f32(point(r, 1) + 0x18, 200.0f);
    write_u8(point(r, 0) + 0x14, 100);
    write_f32(point(r, 0) + 0x18, 300.0f);
    write_u32(td::other_mode, 0x00100000);
    write_u32(td::render_mode, 0x00000010);
    write_u32(td::render_mode + 4, 0x0C180000);
    const vaddr end = U32(call(game::trail_ribbon_draw, r, list, 0u));
    const vaddr v = guard.current();
    // The live front and two stored points give three pairs, and so two segments of 24 bytes each.
    ASSERT_EQ(end, list + 6 * 8) << "two segments of a vertex load and two triangles";
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0).words({"set", "clear"}),
              (std::vector<uint32_t>{0x00200005, 0x001F0600}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode).at(0).words({"high", "low"}),
              (std::vector<uint32_t>{0x00182CA0, 0x0C180010}))
        << "the other mode's high word with its fixed bits, the two render words together";
    // The second load starts at v + 32, one pair further on, so neighbouring segments share the
    // pair between them, unlike the beam's.
    EXPECT_EQ(words(list, end), (std::vector<uint32_t>{0x01004008, v, 0x05000204, 0, 0x05020604, 0, 0x01004008,
                                                        v + 32, 0x05000204, 0, 0x05020604, 0}));
    // The head pair: the ribbon's own position, alpha 0, s from the payload.
    EXPECT_EQ(static_cast<int16_t>(read_u16(v)), 4) << "x + cosine x 5.5";
    EXPECT_EQ(static_cast<int16_t>(read_u16(v + 2)), 20);
    EXPECT_EQ(static_cast<int16_t>(read_u16(v + 4)), -3) << "z - sine x 5.5";
    EXPECT_EQ(read_u16(v + 8), 100u);
    // Across the strip this coordinate runs from 2048 on one edge to 0 on the other, while s is
    // the same on both.
    EXPECT_EQ(read_u16(v + 10), 2048u);
    EXPECT_EQ(read_u32(v + 12), 0xFFFFFF00u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(v + 16)), -4);
    EXPECT_EQ(static_cast<int16_t>(read_u16(v + 20)), 3);
    EXPECT_EQ(read_u16(v + 26), 0u);
    EXPECT_EQ(read_u8(v + 32 + 15), 199u) << "200 x 255 >> 8";
    EXPECT_TRUE(guard.intact());

    // Detached, 20 ticks left: the newest stored point leads, alpha x 240 / 256.
    call(game::trail_ribbon_detach, t);
    const vaddr end2 = U32(call(game::trail_ribbon_draw, r, list, 0u));
    // Without the live front there are two pairs left, hence one segment.
    EXPECT_EQ(end2, list + 3 * 8);
    EXPECT_EQ(static_cast<int16_t>(read_u16(v + 2)), 10);
    // 200 x 240 / 256 = 187.5 and, for the older pair, 100 x 240 / 256 = 93.75, both cut to whole
    // numbers.
    EXPECT_EQ(read_u8(v + 15), 187u);
    EXPECT_EQ(read_u8(v + 32 + 15), 93u);
    // One point draws nothing, and so does a refused scratch request.
    write_u8(r + 0x2C, 1);
    EXPECT_EQ(U32(call(game::trail_ribbon_draw, r, list, 0u)), list);
    // Back to two points, so that the refused request is the sole reason nothing is drawn.
    write_u8(r + 0x2C, 2);
    test::refuse_frame_scratch(neighbours);
    EXPECT_EQ(U32(call(game::trail_ribbon_draw, r, list, 0u)), list);
}

TEST_F(TrailRibbonStrips, FallingCoordinatesWrapAndTheStripStopsAtTheLastPairThatFits) {
    const vaddr t = tracker();
    std::vector<game::Vec3> points;
    for (int i = 0; i < 24; i++) points.push_back({0.0f, static_cast<float>(i), 0.0f});
    const vaddr r = trail_with(t, points);
    call(game::trail_ribbon_detach, t);
    // Every older point's s falls below the one before: a wrap at each step.
    for (int i = 0; i < 24; i++) {
        write_u8(point(r, i) + 0x14, 255);
        // Odd slots hold 1000 and even ones 100, so walking from slot 23 down the coordinate falls
        // on reaching each even slot and rises again after it.
        write_f32(point(r, i) + 0x18, (i % 2) ? 1000.0f : 100.0f);
    }
    test::GuardedScratch guard(rdram, r + lo::scratch_slots, 0, scratch, tr::strip_bytes, 0);
    const vaddr end = U32(call(game::trail_ribbon_draw, r, list, 0u));
    EXPECT_TRUE(guard.intact());
    const vaddr v = guard.current();
    // The newest (i = 23, s 1000) then i = 22 (s 100): a wrap after the first segment.
    EXPECT_EQ(read_u16(v + 32 + 8), static_cast<uint16_t>(100 - 32768));
    EXPECT_EQ(read_u16(v + 64 + 8), 100u) << "the copy keeps the coordinate";
    EXPECT_EQ(read_u32(list + 24 + 4), v + 64) << "the next segment starts at the copy";
    // Room for 30 pairs: a wrap every second point fills it at the point of
    // index 4, whose copy takes the last place; the strip ends there.
    EXPECT_EQ((end - list) / 24, 19u);
}

} // namespace joint_trackers_test
