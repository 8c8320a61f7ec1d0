// Falling streams on the real heap and object lists: the listener and its
// events, emission, the fall onto the floor, the fade ramp, the camera-facing
// strip with its texture wraps, the search by channel and the contact hit.
#include <cmath>

#include "ribbon_objects_fixture.h"
#include "support/guarded_scratch.h"
#include "game/attach_effects/char_bounds.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/characters/attacks.h"
#include "game/hud/trig.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/kernel/standard_library.h"
#include "support/library_copies.h"
#include "support/random_draws.h"

namespace ribbon_objects_test::streams {

namespace se = game::stream_column_entity;
namespace sl = game::stream_column_listener;
namespace sc = game::stream_column;
namespace sp = game::stream_column_payload;
namespace pt = game::stream_column_point;
namespace sdd = game::stream_column_data;

// A block of emulated memory that SetUp fills by hand as the emitter's record; its first 0x20
// bytes are cleared before the named fields are written over them.
constexpr vaddr entity = 0x80620000;
constexpr vaddr wrap_span = 0x800A56A4;
// Bytes in one half of the strip's scratch: 35 points at 32 bytes (a pair of 16-byte vertices)
// plus 160 bytes for five more pairs, so 1280 bytes or 40 pairs. The extra pairs hold the copies
// made at texture wraps.
constexpr uint32_t half = 35 * 32 + 160;

// Base for the stream tests. SetUp plants an emitter record for channel 2 and creates the listener
// that watches it, but makes no stream; a test gets one by broadcasting event 23 for channel 2.
// Tests then either let the emit, fall and fade steps work on the ring, or overwrite the ring with
// plant() and call one step alone, so that the expected numbers depend on a single step.
class FallingStream : public RibbonObjects {
protected:
    // The base SetUp runs first because it prepares the memory and object lists that the writes
    // and the creating call below rely on. The listener comes last, since the tests expect it to
    // hold the channel and selector already stored in the record.
    void SetUp() override {
        RibbonObjects::SetUp();
        write_f32(wrap_span, 360.0f);
        for (uint32_t i = 0; i < 0x20; i += 4) write_u32(entity + i, 0);
        write_u16(entity + se::x.offset, 100);
        // The field is a halfword, so -20 is stored as 0xFFEC and has to be read back signed. It
        // becomes the stream's floor of -20.0, and with the height of 200 it puts the stream's
        // start at y = 180.
        write_u16(entity + se::y.offset, static_cast<uint16_t>(-20));
        write_u16(entity + se::z.offset, 300);
        write_u16(entity + se::size.offset, 16);
        write_u16(entity + se::height.offset, 200);
        // 7 is a marker. A start writes 0 here and a stream's end writes 1, so a 7 still in place
        // shows that an ignored event left the record alone.
        write_u8(entity + se::state.offset, 7);
        write_u32(entity + se::channel.offset, 2);
        write_u8(entity + se::selector.offset, 3);
        // With zero phase speeds the wobble stands still, so positions and widths can be worked
        // out by hand. A test that wants the wobble writes speeds into the stream's payload
        // itself.
        for (uint32_t i = 0; i < 12; i++) write_f32(sdd::phase_speeds + 4 * i, 0.0f);
        // The tag 0x1FF does not fit in a byte, so the 0xFF read back at +0x0C shows that the
        // value is cut to its low eight bits.
        listener = U32(call(game::handler_object_30, entity, 0x1FFu, 1u));
        ASSERT_NE(listener, 0u);
    }
    // Read from the listener anew on each call, because the link changes: it is 0 before a start
    // and again after the stream has ended. Tests that need the object after that keep the address
    // in a local.
    vaddr stream() { return read_u32(listener + sl::stream.offset); }
    // Takes a ring slot, not an age. The two agree after plant(), which starts at slot 0, but not
    // once older points have been dropped, when the oldest sits at a higher slot.
    vaddr at(int i) { return point(stream(), i, sc::point_size); }
    // Points at these heights, oldest first, straight into the ring.
    void plant(const std::vector<float>& heights) {
        // Restarts the ring at slot 0, so count and end both become the number of heights; an
        // empty list leaves a stream without points. The list must stay below the ring's 35 slots.
        // Points stand at the emitter's x and z with no fall speed, half width 10 and full alpha.
        // The texture coordinate is not touched, so a test that draws the strip has to set it.
        int i = 0;
        for (float y : heights) {
            game::write_vec3(rdram, at(i), {100.0f, y, 300.0f});
            write_f32(at(i) + pt::fall_speed.offset, 0.0f);
            write_f32(at(i) + pt::half_width.offset, 10.0f);
            write_u16(at(i) + pt::alpha.offset, 255);
            i++;
        }
        write_u8(stream() + lo::live.offset, static_cast<uint8_t>(i));
        write_u8(stream() + lo::first_part.offset, 0);
        write_u8(stream() + lo::end_part.offset, static_cast<uint8_t>(i));
    }
    vaddr listener = 0;
};

// Follows one stream through its whole life: ignored starts, the real start, a repeated start, a
// stop for the wrong channel, the real stop, the draining end and a fresh start. The listener's
// link and the record's state byte must change together at the start and at the end.
TEST_F(FallingStream, EventsStartOneStreamPerChannelAndItsEndReachesTheListener) {
    EXPECT_EQ(read_u32(listener + sl::entity.offset), entity);
    EXPECT_EQ(read_u32(listener + sl::channel.offset), 2u);
    EXPECT_EQ(read_u8(listener + sl::selector.offset), 3u);
    EXPECT_EQ(read_u8(listener + 0x0C), 0xFFu) << "the tag's low byte";
    // -1 and 4 lie outside the channel range, while 1 is a valid channel that this listener does
    // not serve. They are refused for different reasons, so both kinds are tried.
    for (int32_t channel : {-1, 4, 1}) call(game::broadcast_event_code23, static_cast<uint32_t>(channel));
    EXPECT_EQ(stream(), 0u) << "out of range or another channel";
    EXPECT_EQ(read_u8(entity + se::state.offset), 7u);

    // The watch has to be in place before the start event, because the copy looked for below is
    // the one made while the stream is created.
    test::watch_library_copies(neighbours);
    // The payload is built on the stack before it is copied into the object. Filling the stack
    // with a pattern makes any byte that the code forgets to set show up as 0xA5 instead of a
    // lucky zero.
    for (vaddr a = stack_top - 0x1000; a < stack_top; a += 4) write_u32(a, 0xA5A5A5A5);  // stale stack
    call(game::broadcast_event_code23, 2u);
    const vaddr s = stream();
    ASSERT_NE(s, 0u);
    EXPECT_EQ(test::library_copies(neighbours, stack_top).back(),
              test::library_copy(payload(s), test::on_stack, sc::payload_size))
        << "the payload goes in with memcpy";
    call(game::broadcast_event_code23, 2u);
    EXPECT_EQ(stream(), s) << "a second start while one runs makes nothing";
    EXPECT_EQ(read_u8(entity + se::state.offset), 0u);
    // x and z come from the record unchanged, and y is its y plus its height: -20 + 200 = 180.
    EXPECT_EQ(vec(s + lo::position), (std::vector<float>{100.0f, 180.0f, 300.0f}));
    EXPECT_EQ(s16(s + lo::timer.offset), 300);
    EXPECT_EQ(read_u16(s + lo::flags.offset), 0x34u);
    EXPECT_EQ(read_u32(s + lo::kind.offset), 11u);
    EXPECT_EQ(read_u8(s + lo::part_count.offset), 35u);
    EXPECT_EQ((std::vector<uint32_t>{read_u8(s + 0x2F), read_u8(s + 0x30), read_u8(s + 0x24), read_u8(s + 0x31),
                                     read_u16(s + 0x26)}),
              (std::vector<uint32_t>{9, 9, 7, 9, 0}))
        << "the descriptor's pad at +0x26 cleared";
    // The last width starts equal to the base width, 14, so the first emission has no width step
    // to make unless a test alters one of them. The scroll begins a full period below zero, at
    // -16384, and the floor is the record's y.
    const vaddr p = payload(s);
    EXPECT_EQ((std::vector<float>{read_f32(p + sp::amplitude_x.offset), read_f32(p + sp::base_width.offset),
                                  read_f32(p + sp::width_amplitude.offset), read_f32(p + sp::last_width.offset),
                                  read_f32(p + sp::scroll.offset), read_f32(p + sp::floor.offset)}),
              (std::vector<float>{2.0f, 14.0f, 1.0f, 14.0f, -16384.0f, -20.0f}));
    EXPECT_EQ(read_u32(p + sp::channel.offset), 2u);
    EXPECT_EQ(read_u8(p + sp::selector.offset), 3u);
    EXPECT_EQ(U32(call(game::stream_find_by_channel, 2u)), s);

    // Stop: it drains to one point and ends, its end tells the listener.
    plant({0.0f, 10.0f});
    // Channel 1 is valid but belongs to no stream here, so the byte at +0x30 must keep its running
    // value of 9; the matching stop on channel 2 sets it to 0.
    call(game::broadcast_event_code24, 1u);
    EXPECT_EQ(read_u8(s + 0x30), 9u) << "another channel leaves it running";
    call(game::broadcast_event_code24, 2u);
    EXPECT_EQ(read_u8(s + 0x30), 0u);
    // The mask looks at bits 0x08 and 0x02. The flags started as 0x34 with both clear, so the
    // result means that the stop set 0x08 and did not set 0x02.
    EXPECT_EQ(read_u16(s + lo::flags.offset) & 0x0A, 0x08);
    call(game::lit_object_update, s);
    EXPECT_TRUE(listed(s, lo::object_class)) << "two points left";
    // The count is lowered by hand instead of waiting for points to reach the floor. A stopped
    // stream with two points survives an update, and one with a single point is destroyed by the
    // next.
    write_u8(s + lo::live.offset, 1);
    call(game::lit_object_update, s);
    EXPECT_FALSE(listed(s, lo::object_class));
    // Ending must clear the listener's link as well as set the state to 1. With the link left in
    // place, the later start event would find a stream still recorded and make nothing.
    EXPECT_EQ(stream(), 0u);
    EXPECT_EQ(read_u8(entity + se::state.offset), 1u);
    call(game::broadcast_event_code23, 2u);
    EXPECT_NE(stream(), 0u) << "idle again: the next start makes a new stream";
}

// With the sine terms at zero each term is plain arithmetic. A rate of 2.5 owes two whole points
// and leaves 0.5 for the next step. The x change of 10 is divided by the 2.5 owed, not by the two
// points laid, so x goes 100, 104 and the stored last x is 108, short of the target 110.
TEST_F(FallingStream, EmissionLaysEvenStepsTowardTheTargetAndKeepsTheRest) {
    call(game::broadcast_event_code23, 2u);
    const vaddr s = stream(), p = payload(s);
    write_f32(sdd::rate, 2.5f);
    write_f32(sdd::scroll_speeds, 100.0f);
    write_f32(sdd::scroll_speeds + 8, 1.0f);
    write_f32(sdd::new_speed, -3.0f);
    write_f32(sdd::new_accel, -1.0f);
    write_f32(sdd::new_square, -0.5f);
    write_f32(s + lo::position + 0, 110.0f);
    // Makes the last width differ from the base so that the step is visible: (14 - 9) / 2.5 = 2,
    // giving 9, 11 and a stored 13.
    write_f32(p + sp::last_width.offset, 9.0f);
    EXPECT_EQ(call(game::stream_emit_step, s), 1);
    ASSERT_EQ(count(s), 2);
    EXPECT_FLOAT_EQ(read_f32(p + sp::owed.offset), 0.5f);
    EXPECT_EQ(read_f32(at(0)), 100.0f) << "the first on the old position";
    EXPECT_EQ(read_f32(at(1)), 104.0f);
    EXPECT_EQ(read_f32(p + sp::last_x.offset), 108.0f);
    // A new point is moved in the step that makes it: -3 from its speed and -0.5 from the
    // squared-time term. Its speed then becomes -3 - 1 = -4.
    EXPECT_EQ(read_f32(at(0) + pt::y.offset), 180.0f - 3.5f) << "one frame of fall";
    EXPECT_EQ(read_f32(at(0) + pt::fall_speed.offset), -4.0f);
    // The scroll advances by 100 first, from -16384 to -16284, and the first new point takes that
    // value. The next follows 100 / 2.5 = 40 further on, at -16244, and the stored last value is
    // another 40 on.
    EXPECT_EQ(read_f32(at(0) + pt::texel.offset), -16284.0f) << "negative early";
    EXPECT_EQ(read_f32(at(1) + pt::texel.offset), -16244.0f);
    EXPECT_EQ(read_f32(p + sp::last_texel.offset), -16204.0f);
    EXPECT_EQ(read_u16(at(0) + pt::alpha.offset), 255u);
    EXPECT_EQ((std::vector<float>{read_f32(at(0) + pt::half_width.offset), read_f32(at(1) + pt::half_width.offset),
                                  read_f32(p + sp::last_width.offset)}),
              (std::vector<float>{9.0f, 11.0f, 13.0f}))
        << "the width steps from the last toward the base";

    // Exactly 1.0 owed emits nothing.
    write_f32(sdd::rate, 0.5f);
    // 0.5 is left from the first step and the rate adds 0.5, which makes exactly 1.0. The debt
    // must exceed one before a point is laid, so the whole amount carries over.
    call(game::stream_emit_step, s);
    EXPECT_EQ(count(s), 2);
    EXPECT_EQ(read_f32(p + sp::owed.offset), 1.0f);
    // The scroll value wraps only once it reaches the span.
    write_f32(p + sp::scroll.offset, 16300.0f);
    // The debt is now 1.5, so one point is laid. The scroll goes 16300 + 100 = 16400, which is
    // past 16384, and comes back as 16.
    call(game::stream_emit_step, s);
    EXPECT_EQ(count(s), 3);
    EXPECT_EQ(read_f32(p + sp::scroll.offset), 16.0f);
}

// A frame of half a time unit, moving phases, a drawn scroll speed and a
// sine that answers what it is handed: each term of the deltas, the scroll
// and the new points' fall shows its own factor and grouping.
TEST_F(FallingStream, EmissionFollowsTheWobbleTheDrawnScrollAndTheFrameTime) {
    // The time unit of 0.5 separates terms that a unit of 1 would make equal, such as speed x dt
    // against speed alone, or dt squared against dt.
    call(game::broadcast_event_code23, 2u);
    const vaddr s = stream(), p = payload(s);
    test::RandomDraws draws(neighbours);
    draws.script_unit({0.25f});
    neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = c->f12.fl / 10.0f; });
    write_f32(frame_time, 0.5f);
    write_f32(p + sp::speed_x.offset, 40.0f);
    write_f32(p + sp::speed_z.offset, 100.0f);
    write_f32(p + sp::width_speed.offset, 60.0f);
    // 5 points per time unit for half a unit owes 2.5, the same debt as in the test before, so
    // again two points are laid and 0.5 stays owed.
    write_f32(sdd::rate, 5.0f);
    write_f32(sdd::scroll_speeds, 100.0f);
    write_f32(sdd::scroll_speeds + 4, 40.0f);
    write_f32(sdd::scroll_speeds + 8, 3.0f);
    write_f32(sdd::new_speed, -3.0f);
    write_f32(sdd::new_accel, -1.0f);
    write_f32(sdd::new_square, -0.5f);
    write_f32(s + lo::position + 0, 110.0f);
    write_f32(s + lo::position + 8, 296.0f);
    EXPECT_EQ(call(game::stream_emit_step, s), 1);
    // One random draw per step is expected, the one that picks the scroll speed. An extra or
    // missing draw would shift the random sequence for code that draws later.
    EXPECT_EQ(draws.order(), "R");
    std::vector<float> asked;
    for (const auto& c : neighbours.calls_to(game::fn::sinf)) asked.push_back(c.f32("x"));
    EXPECT_EQ(asked, (std::vector<float>{20.0f, 50.0f, 30.0f})) << "each phase moved by its speed x dt";
    // Scroll (100 + 0.25 x 40) x 3 x 0.5 = 165; two points owed (2.5).
    EXPECT_EQ(read_f32(p + sp::scroll.offset), -16384.0f + 165.0f);
    ASSERT_EQ(count(s), 2);
    EXPECT_FLOAT_EQ(read_f32(p + sp::owed.offset), 0.5f);
    // dx = 2 x 2 + 110 - 100, dz = 5 x 2 + 296 - 300, dw = 3 x 1 + 14 - 14,
    // dV = 165, each over 2.5.
    EXPECT_EQ(read_f32(at(0)), 100.0f);
    EXPECT_EQ(read_f32(at(0) + 8), 300.0f);
    EXPECT_FLOAT_EQ(read_f32(at(1)), 105.6f);
    EXPECT_FLOAT_EQ(read_f32(at(1) + 8), 302.4f);
    EXPECT_EQ(read_f32(at(0) + pt::half_width.offset), 14.0f);
    EXPECT_FLOAT_EQ(read_f32(at(1) + pt::half_width.offset), 15.2f);
    EXPECT_EQ(read_f32(at(0) + pt::texel.offset), -16219.0f);
    EXPECT_EQ(read_f32(at(1) + pt::texel.offset), -16153.0f);
    // The stored last values sit one step beyond the second point, not on it: x 105.6 + 5.6, z
    // 302.4 + 2.4 and width 15.2 + 1.2. The next emission puts its first point there, which keeps
    // the spacing even across frames.
    EXPECT_FLOAT_EQ(read_f32(p + sp::last_x.offset), 111.2f);
    EXPECT_FLOAT_EQ(read_f32(p + sp::last_z.offset), 304.8f);
    EXPECT_FLOAT_EQ(read_f32(p + sp::last_width.offset), 16.4f);
    EXPECT_EQ(read_f32(p + sp::last_texel.offset), -16087.0f);
    // One frame of fall: 180 + (-3 x 0.5 + -0.5 x 0.5 x 0.5); speed -3 + -1 x 0.5.
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(read_f32(at(i) + pt::y.offset), 178.375f);
        EXPECT_EQ(read_f32(at(i) + pt::fall_speed.offset), -3.5f);
    }
}

// The planted heights put the oldest point above the floor, while the next one, moving at -40,
// crosses it in this step. The search for the floor therefore has to look past the oldest point.
TEST_F(FallingStream, APointReachingTheFloorDropsTheOlderOnesAndStaysOnIt) {
    call(game::broadcast_event_code23, 2u);
    const vaddr s = stream();
    // Half a time unit: speed x dt and the squared-time term differ from
    // speed and the term times dt alone.
    write_f32(frame_time, 0.5f);
    write_f32(sdd::fall_accel, -2.0f);
    write_f32(sdd::fall_square, -4.0f);
    plant({-10.0f, 0.0f, 50.0f, 60.0f});
    write_f32(at(1) + pt::fall_speed.offset, -40.0f);
    // Worked for slot 1: 0 + (-40 x 0.5) + (-4 x 0.25) = -21, held at the floor of -20; its speed
    // becomes -40 + (-2 x 0.5) = -41. Slot 0 would reach just -11, but it is older than a point on
    // the floor and so is dropped.
    EXPECT_EQ(call(game::stream_fall_step, s), 1);
    EXPECT_EQ(count(s), 3);
    EXPECT_EQ(oldest(s), 1);
    EXPECT_EQ(read_f32(at(1) + pt::y.offset), -20.0f) << "clamped to the floor (0 - 20 - 1)";
    EXPECT_EQ(read_f32(at(1) + pt::fall_speed.offset), -41.0f);
    // The younger points had no speed, so just the squared-time term moves them, by -1.
    EXPECT_EQ(read_f32(at(2) + pt::y.offset), 49.0f);
    EXPECT_EQ(read_f32(at(3) + pt::y.offset), 59.0f);
    EXPECT_EQ(read_f32(at(3) + pt::fall_speed.offset), -1.0f);
    EXPECT_EQ(vec(s + lo::light_position), vec(s + lo::position));
}

// Alpha depends on where a point stands between the lowest and highest points, here 0 and 100.
// Both extremes become 0 and the middle keeps 255. The ramps differ in steepness: 10 above the
// bottom gives 25, while 5 below the top already gives 127.
TEST_F(FallingStream, TheFadeRampsBothEndsOfTheHeightSpan) {
    call(game::broadcast_event_code23, 2u);
    const vaddr s = stream();
    write_f32(sdd::fade_floats, 0.25f);
    write_f32(sdd::fade_floats + 4, 0.25f);
    write_f32(sdd::fade_floats + 8, 1.0f);
    plant({0.0f, 10.0f, 50.0f, 95.0f, 100.0f});
    EXPECT_EQ(call(game::column_fade_ramp, s), 1);
    std::vector<uint32_t> alphas;
    for (int i = 0; i < 5; i++) alphas.push_back(read_u16(at(i) + pt::alpha.offset));
    EXPECT_EQ(alphas, (std::vector<uint32_t>{0, 25, 255, 127, 0}));
    // One height only: nothing changes.
    plant({40.0f, 40.0f});
    // Equal heights leave a span of zero, which could not be divided by. plant() has set alpha to
    // 255 again, so reading 255 shows the step left the points as they were.
    call(game::column_fade_ramp, s);
    EXPECT_EQ(read_u16(at(0) + pt::alpha.offset), 255u);
}

// Checks the display list and the vertices behind it together. View 1 is used throughout: it
// selects the scratch slot and the yaw entries at +4, so an index mix-up would read values this
// test did not plant.
TEST_F(FallingStream, TheStripFacesTheViewYawAndRestartsWhereTheTextureWraps) {
    call(game::broadcast_event_code23, 2u);
    const vaddr s = stream();
    test::GuardedScratch scratch(rdram, s + lo::scratch_slots, 1, scratch_block, half, 1);
    // Sine 0 and cosine 1 turn the strip's width fully along x. A point at x = 100 with half width
    // 10 gives edges at 110 and 90, both keeping z = 300.
    write_f32(sdd::view_yaw_sin + 4, 0.0f);
    write_f32(sdd::view_yaw_cos + 4, 1.0f);
    // Entry 3 matches the selector stored in the record by SetUp. It leads to texture number 6,
    // and so to the 12-byte texture record at index 6.
    write_u32(sdd::texture_numbers + 4 * 3, 6);
    write_u32(sdd::texture_lookup_mode, 0x8000);
    write_u32(sdd::othermode_words, 0x00400000);
    write_u32(sdd::othermode_words + 4, 0x0000004A);
    plant({0.0f, 10.0f, 20.0f});
    // Oldest to newest: 16000, 16300 and, past the wrap, 100.
    const float texels[] = {16000.0f, 16300.0f, 100.0f};
    for (int i = 0; i < 3; i++) write_f32(at(i) + pt::texel.offset, texels[i]);
    // Alpha is a halfword in the point but a byte in the vertex. 0x1C8 has a bit above the low
    // byte, so 0xC8 in the colour word shows the cut.
    write_u16(at(2) + pt::alpha.offset, 0x1C8);
    // Drops the calls made while the stream was created, so that index 0 in the checks below means
    // the drawing's own first call.
    neighbours.clear_calls();
    const vaddr end = U32(call(game::func_151CDE20, s, list, 1u));
    const vaddr v = scratch.current();
    const std::vector<uint32_t> w = words(end);
    ASSERT_EQ(w.size(), 12u) << "two segments of a load and two single triangles";
    EXPECT_EQ((std::vector<uint32_t>{w[0], w[1], w[2], w[3], w[4], w[5]}),
              (std::vector<uint32_t>{0x01004008, v, 0x05000204, 0, 0x05020604, 0}));
    EXPECT_EQ(w[7], v + 64) << "the second segment starts on the copy of the wrapped pair";
    // Newest first: its edges across the yaw, s 0 and 0x7FF, white, its alpha's low byte.
    EXPECT_EQ((std::vector<int>{s16(v), s16(v + 2), s16(v + 4), s16(v + 8), s16(v + 10)}),
              (std::vector<int>{110, 20, 300, 0, 100}));
    EXPECT_EQ((std::vector<int>{s16(v + 16), s16(v + 24)}), (std::vector<int>{90, 0x7FF}));
    EXPECT_EQ(read_u32(v + 12), 0xFFFFFFC8u);
    // The segment runs from 100 back to 16300, which would stretch the texture backwards across
    // nearly a whole period. Taking 0x4000 from the older pair gives -84, so the segment covers
    // 184 units. The next segment needs 16300 again, next to 16000, hence the copy.
    EXPECT_EQ(s16(v + 32 + 10), 16300 - 0x4000) << "the wrapped pair the first load takes";
    EXPECT_EQ(s16(v + 64 + 10), 16300) << "its copy keeps the coordinate";
    EXPECT_EQ(s16(v + 96 + 10), 16000);
    EXPECT_TRUE(scratch.intact());

    const auto texture = neighbours.calls_to(game::fn::rs_set_texture).at(0);
    EXPECT_EQ(
        (std::vector<uint32_t>{texture.address("sprite_header"), texture.u32("selector"), texture.u32("retention")}),
        (std::vector<uint32_t>{sdd::texture_records + 12 * 6, 6, 3}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine).at(0).u32("mode"), 78u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0).u32("set"), 0x00200005u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0).u32("clear"), 0x001F0600u);
    const auto mode = neighbours.calls_to(game::fn::rs_set_othermode).at(0);
    // Each half of the mode word mixes a planted value with something else: the lookup mode 0x8000
    // is joined to fixed bits in the high half, and the two planted words combine to 0x0040004A in
    // the low half.
    EXPECT_EQ((std::vector<uint32_t>{mode.u32("high"), mode.u32("low")}), (std::vector<uint32_t>{0x8000 | 0x00082CA0, 0x0040004A}));
    EXPECT_EQ(texture.address("flag"), mode.address("flag")) << "one pipe-sync byte";
    std::vector<vaddr> order;
    for (const auto& c : neighbours.calls()) order.push_back(c.vram);
    EXPECT_EQ(order, (std::vector<vaddr>{game::fn::rs_set_texture.address, game::fn::rs_set_combine.address, game::fn::rs_set_geometry_mode.address, game::fn::rs_set_othermode.address}));
}

// The pair that starts the next segment after a wrap is copied by the copy
// routine alone, before the wrapped pair takes off its period.
TEST_F(FallingStream, TheWrappedPairIsCopiedByTheCopyRoutine) {
    call(game::broadcast_event_code23, 2u);
    const vaddr s = stream();
    test::GuardedScratch scratch(rdram, s + lo::scratch_slots, 1, scratch_block, half, 1);
    write_f32(sdd::view_yaw_cos + 4, 1.0f);
    plant({0.0f, 10.0f, 20.0f});
    const float texels[] = {16000.0f, 16300.0f, 100.0f};
    for (int i = 0; i < 3; i++) write_f32(at(i) + pt::texel.offset, texels[i]);
    const vaddr v = scratch.current();
    // Marks the destination pair. Since the replaced routine leaves it alone, the pattern can
    // survive the drawing only if no other store reaches these 32 bytes.
    for (uint32_t i = 0; i < 32; i++) write_u8(v + 64 + i, 0x5A);
    int16_t copied_coordinate = 0;
    neighbours.fake(game::fn::memcpy, [&](uint8_t* r, recomp_context*) {
        // Offset 10 is the second texture coordinate of the pair's first vertex. It has to be read
        // during the call, because the drawing changes it afterwards.
        copied_coordinate = static_cast<int16_t>(game::read_u16(r, neighbours.last(game::fn::memcpy).address("source") + 10));
    });
    call(game::func_151CDE20, s, list, 1u);
    ASSERT_EQ(neighbours.count(game::fn::memcpy), 1u);
    const test::DeclaredCall copy = neighbours.calls_to(game::fn::memcpy)[0];
    EXPECT_EQ((std::vector<uint32_t>{copy.address("destination"), copy.address("source"), copy.u32("length")}),
              (std::vector<uint32_t>{v + 64, v + 32, 32}));
    EXPECT_EQ(copied_coordinate, 16300) << "copied before the period is taken off";
    EXPECT_EQ(s16(v + 32 + 10), 16300 - 0x4000);
    for (uint32_t i = 0; i < 32; i++) ASSERT_EQ(read_u8(v + 64 + i), 0x5A) << "written by the copy routine alone, byte " << i;
    EXPECT_TRUE(scratch.intact());
}

// A full strip with a wrap in each inner segment would need 1 + 32 x 2 + 1 = 66 pairs, far more
// than the 40 that fit. The drawing has to stop by itself and still return a complete list.
TEST_F(FallingStream, AStripWithMoreWrapsThanItsScratchStopsAtTheLastPairThatFits) {
    call(game::broadcast_event_code23, 2u);
    const vaddr s = stream();
    test::GuardedScratch scratch(rdram, s + lo::scratch_slots, 0, scratch_block, half, 1);
    write_f32(sdd::view_yaw_cos, 1.0f);
    // 34 points whose coordinate falls toward the newest: every segment wraps.
    for (int i = 0; i < 34; i++) {
        game::write_vec3(rdram, at(i), {0.0f, static_cast<float>(i), 0.0f});
        write_f32(at(i) + pt::half_width.offset, 4.0f);
        // The coordinate runs from 3300 at the oldest point to 0 at the newest, the opposite of
        // what emission lays, so each segment seen from the newest end looks like a wrap.
        write_f32(at(i) + pt::texel.offset, static_cast<float>(33 - i) * 100.0f);
    }
    write_u8(s + lo::live.offset, 34);
    write_u8(s + lo::end_part.offset, 34);
    const vaddr end = U32(call(game::func_151CDE20, s, list, 0u));
    // 40 pairs fit: the first, then a pair and its copy for 19 points, then one more.
    EXPECT_EQ(words(end).size(), 20u * 6);
    EXPECT_TRUE(scratch.intact());
}

// In both refusals the list pointer must come back unchanged, since the caller goes on writing
// from the returned address. No render state may be set either, because nothing would use it.
TEST_F(FallingStream, NothingIsDrawnBelowTwoPointsOrWithoutScratch) {
    call(game::broadcast_event_code23, 2u);
    const vaddr s = stream();
    plant({5.0f});
    EXPECT_EQ(U32(call(game::func_151CDE20, s, list, 0u)), list);
    plant({5.0f, 6.0f});
    // Imitates a refused allocation by writing 0 through the result pointer. The strip has two
    // points at this moment, so the missing scratch is the sole reason not to draw.
    neighbours.fake(game::fn::frame_scratch_get, [this](uint8_t* rd, recomp_context* cx) {
        game::write_u32(rd, neighbours.last(game::fn::frame_scratch_get).address("result"), 0);
    });
    EXPECT_EQ(U32(call(game::func_151CDE20, s, list, 0u)), list);
    EXPECT_EQ(neighbours.count(game::fn::rs_set_texture), 0u);
}

// The search walks objects whose payloads differ by type, so a matching word at the channel's
// offset proves nothing unless the object's type is checked too.
TEST_F(FallingStream, TheSearchByChannelSkipsOtherLitTypes) {
    call(game::broadcast_event_code23, 2u);
    // A wavy ribbon whose payload word +0x48 happens to read 2.
    const vaddr other = U32(call(game::streak_create, character, 0u, 0u, 255u, 0u));
    ASSERT_NE(other, 0u);
    write_u32(payload(other) + sp::channel.offset, 2);
    EXPECT_EQ(U32(call(game::stream_find_by_channel, 2u)), stream());
    EXPECT_EQ(U32(call(game::stream_find_by_channel, 3u)), 0u);
}

// The hit compares heights only: a running stream from its oldest point, a
// stopped one from its newest.
TEST_F(FallingStream, TheContactHitReachesCharactersByHeight) {
    // The bounds put the character far from the stream in x and z, at 9999 and -9999, so a hit
    // shows that these axes are not compared. Centre 50 with height 10 gives a vertical reach from
    // 40 to 60.
    neighbours.fake(game::fn::char_bounds_b, [this](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::char_bounds_b);
        game::write_vec3(rd, received.address("centre"), {9999.0f, 50.0f, -9999.0f});
        game::write_f32(rd, received.address("height"), 10.0f);
    });
    call(game::column_hit_test, character, entity);
    EXPECT_EQ(neighbours.count(game::fn::char_hit_from_object), 0u) << "no stream";
    call(game::broadcast_event_code23, 2u);
    const vaddr s = stream();
    struct Case {
        std::vector<float> heights;
        bool stopped, hits;
    };
    // The pairs sit on both sides of each limit. A running stream hits when its oldest point is at
    // 60 or lower, a stopped one when its newest is at 40 or higher: the column has then not yet
    // fallen past the character. Both limits count as hits, and a stream without points never
    // hits.
    const Case cases[] = {{{}, false, false},           {{60.0f, 200.0f}, false, true}, {{61.0f, 200.0f}, false, false},
                          {{0.0f, 40.0f}, true, true},  {{0.0f, 39.0f}, true, false}};
    for (const Case& c : cases) {
        neighbours.clear_calls();
        plant(c.heights);
        // 0x3C is the running value 0x34 with the stop bit 0x08 added. The flag is written
        // directly so that the stop event's other effects do not enter the case.
        write_u16(s + lo::flags.offset, c.stopped ? 0x3C : 0x34);
        call(game::column_hit_test, character, entity);
        const auto hits = neighbours.calls_to(game::fn::char_hit_from_object);
        ASSERT_EQ(hits.size(), c.hits ? 1u : 0u) << c.heights.size() << " points, stopped " << c.stopped;
        if (c.hits) {
            EXPECT_EQ((std::vector<uint32_t>{hits[0].address("target"), hits[0].u32("flags"), hits[0].u32("yaw"), hits[0].u32("owner")}),
                      (std::vector<uint32_t>{character, 0x60019, 0, 0xFFFFFFFF}));
        }
    }
}

} // namespace ribbon_objects_test::streams
