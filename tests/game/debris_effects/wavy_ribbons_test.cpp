// Wavy ribbons on the real heap and lit objects: creation on an owner or an
// anchor, sampling with its one-time side vector, mitred joints, the trim
// and the travelling wave, the strip, owner messages, the break-apart burst
// whose pieces carry ribbons, and the carriers' destroy forms.
#include <cmath>
#include <optional>

#include "ribbon_objects_fixture.h"
#include "support/guarded_scratch.h"
#include "support/random_draws.h"
#include "game/attach_effects/bursts.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/effects/template_effects.h"
#include "game/hud/floor_contact.h"
#include "game/hud/trig.h"
#include "support/library_copies.h"

namespace ribbon_objects_test::ribbons {

namespace wr = game::wavy_ribbon;
namespace wp = game::wavy_ribbon_payload;
namespace pt = game::wavy_ribbon_point;
namespace wd = game::wavy_ribbon_data;
namespace bd = game::body_break_data;
constexpr vaddr anchor = 0x80630000, pieces = 0x80640000;
// Bytes in one half of the strip's scratch: 25 points at two 16-byte vertices each make 800, and
// 160 more give 960. The strip tests pass it to the guard, so a wrong size would move the border
// that intact() checks.
constexpr uint32_t half = 25 * 32 + 160;

// Fixture for ribbons whose inputs are pinned down. The tuning words get round values, the owner
// starts at the origin and the random draws are scripted, so a test can work out lengths, phases
// and side vectors by hand. Tests either drive the owner and let the record step append points, or
// plant points in the ring and run a later step alone.
class WavyRibbon : public RibbonObjects {
protected:
    // The base set-up comes first because the draws hook into its neighbours. The minimum move of
    // 5 is what makes the 3-unit move in the sampling test vanish, and the turn of 3 is the last
    // factor in the starting phase of 1.5.
    void SetUp() override {
        RibbonObjects::SetUp();
        draws.emplace(neighbours);
        write_f32(wd::min_move, 5.0f);
        write_f32(wd::min_mitre, 0.001f);
        write_f32(wd::phase_turn, 3.0f);
        move_owner({0.0f, 0.0f, 0.0f});
    }
    void move_owner(const game::Vec3& p) { game::write_vec3(rdram, character + cr::pos.offset, p); }
    // Makes a ribbon owned by the character, with no anchor. Creation takes two unit draws in this
    // order: 0.5 settles the maximum length at 600 and 0.25 the starting phase at 1.5, so swapping
    // the two would change both.
    vaddr create(uint32_t mitred) {
        draws->script_unit({0.5f, 0.25f});
        const vaddr r = U32(call(game::streak_create, character, 0u, mitred, 255u, 1u));
        EXPECT_NE(r, 0u);
        return r;
    }
    // The index is a slot in the ring, not an age. The two agree while a ring filled from slot 0
    // has not wrapped or lost its oldest points.
    vaddr at(vaddr r, int i) { return point(r, i, wr::point_size); }
    // Gives x and z of the side vector, scaled to the half width, then x and z of the same
    // direction at unit length. There is no y to compare, as the side lies in the horizontal
    // plane.
    std::vector<float> side(vaddr p) {
        return {read_f32(p + pt::side_x.offset), read_f32(p + pt::side_z.offset), read_f32(p + pt::unit_x.offset),
                read_f32(p + pt::unit_z.offset)};
    }
    // Points straight into the ring, oldest first: x along the axis and the
    // length of the segment to the point before.
    void plant(vaddr r, const std::vector<std::pair<float, float>>& xs) {
        // Each slot is zeroed before its x and length go in, so side, unit and wave start at 0 and
        // a test sets just the ones it needs.
        int i = 0;
        for (auto [x, length] : xs) {
            for (uint32_t k = 0; k < wr::point_size; k += 4) write_u32(at(r, i) + k, 0);
            game::write_vec3(rdram, at(r, i), {x, 0.0f, 0.0f});
            write_f32(at(r, i) + pt::length.offset, length);
            i++;
        }
        // The counters have to agree with the slots filled: four points give a live count of 4 and
        // a span from slot 0 to slot 4. Setting the first slot back to 0 also lets a test plant
        // again after a trim has moved it.
        write_u8(r + lo::live.offset, static_cast<uint8_t>(i));
        write_u8(r + lo::first_part.offset, 0);
        write_u8(r + lo::end_part.offset, static_cast<uint8_t>(i));
    }
    // Optional because it is built in SetUp, after the base fixture has been set up.
    std::optional<test::RandomDraws> draws;
};

// Covers the three sources of a position: an owner, an anchor, or neither. The mitred flag and the
// owner's id are checked in the payload because later steps read them from there.
TEST_F(WavyRibbon, CreationTakesTheOwnerOrTheAnchorPosition) {
    move_owner({10.0f, 20.0f, 30.0f});
    test::watch_library_copies(neighbours);
    // Fills 4 KiB below the stack top, where creation builds its descriptor and payload. A field
    // nobody wrote would then carry 0xA5 bytes into the ribbon, so the zero expected at +0x26 has
    // to come from a real store.
    for (vaddr a = stack_top - 0x1000; a < stack_top; a += 4) write_u32(a, 0xA5A5A5A5);  // stale stack
    const vaddr r = create(1);
    EXPECT_EQ(test::library_copies(neighbours, stack_top).back(),
              test::library_copy(payload(r), test::on_stack, wr::payload_size))
        << "the payload goes in with memcpy";
    EXPECT_EQ(vec(r + lo::position), (std::vector<float>{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(s16(r + lo::timer.offset), 300);
    EXPECT_EQ(read_u16(r + lo::flags.offset), 0x10u);
    EXPECT_EQ(read_u32(r + lo::kind.offset), 17u);
    EXPECT_EQ((std::vector<uint32_t>{read_u8(r + 0x24), read_u8(r + 0x25), read_u8(r + 0x2F), read_u8(r + 0x30),
                                     read_u8(r + 0x31), read_u16(r + 0x26)}),
              (std::vector<uint32_t>{3, 25, 0, 15, 15, 0}))
        << "the descriptor's pad at +0x26 cleared";
    // The payload keeps the owner's address and its id of 9 as they were at creation. The record
    // step later compares them with the live character to notice that the owner has gone or been
    // replaced.
    const vaddr p = payload(r);
    EXPECT_EQ(read_u32(p + wp::owner.offset), character);
    EXPECT_EQ(read_u8(p + wp::owner_id.offset), 9u);
    EXPECT_EQ(read_u8(p + wp::bits.offset), wp::mitred);
    // The starting side and unit vectors, both (0, 1). Points appended before the first horizontal
    // move carry these values, as the sampling test sees after a move straight up.
    EXPECT_EQ((std::vector<float>{read_f32(p + 0x0C), read_f32(p + 0x10), read_f32(p + 0x14), read_f32(p + 0x18)}),
              (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(read_f32(p + wp::max_length.offset), 600.0f) << "the first draw";
    EXPECT_EQ(read_f32(p + wp::wave_phase.offset), 1.5f) << "0.25 x 2 x 3";

    // With no owner the position comes from the anchor, and the owner id and the bits stay 0. An
    // ownerless ribbon is recognised by these zeros.
    game::write_vec3(rdram, anchor + 0x40, {-5.0f, 6.0f, 7.0f});
    const vaddr followed = U32(call(game::streak_create, 0u, anchor, 0u, 255u, 1u));
    EXPECT_EQ(vec(followed + lo::position), (std::vector<float>{-5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(read_u8(payload(followed) + wp::owner_id.offset), 0u);
    EXPECT_EQ(read_u8(payload(followed) + wp::bits.offset), 0u);

    // Neither given: the point keeps what it held.
    game::write_vec3(rdram, list, {1.0f, 2.0f, 3.0f});
    // The routine still answers 1 when it has nothing to read, so the return value does not tell a
    // caller that the point was filled in.
    EXPECT_EQ(call(game::ribbon_anchor_position, list, 0u, 0u), 1);
    EXPECT_EQ(vec(list), (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

// Walks one ribbon through its life: no ticks, the start sample, a vertical move, the horizontal
// move that fixes the side, a move too short to count, a turn, and the loss of its owner. The
// order matters, since every stage builds on the points and flags left by the one before.
TEST_F(WavyRibbon, SamplingAppendsRealMovesAndSetsTheSideFromTheFirstHorizontalOne) {
    const vaddr r = create(0);
    write_u32(frame_ticks, 0);
    move_owner({0.0f, 100.0f, 0.0f});
    call(game::wavy_ribbon_record_step, r);
    EXPECT_EQ(read_u16(r + lo::flags.offset) & wr::sampled, 0) << "no ticks, no sample";
    write_u32(frame_ticks, 1);
    EXPECT_EQ(call(game::wavy_ribbon_record_step, r), 1);
    EXPECT_EQ(count(r), 0) << "the first sample only takes the start";
    EXPECT_NE(read_u16(r + lo::flags.offset) & wr::sampled, 0);

    move_owner({0.0f, 150.0f, 0.0f});
    call(game::wavy_ribbon_record_step, r);
    ASSERT_EQ(count(r), 1) << "straight up";
    EXPECT_EQ(side(at(r, 0)), (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
    // The inverse belongs to the horizontal length, not to the full one. Straight up that length
    // is 0, so 1 is stored in place of a division by zero, while the segment length is still 50.
    // The next move covers 100 horizontally and stores 0.01.
    EXPECT_EQ(read_f32(at(r, 0) + pt::inverse.offset), 1.0f);
    EXPECT_EQ(read_f32(at(r, 0) + pt::length.offset), 50.0f);

    move_owner({0.0f, 150.0f, 100.0f});
    call(game::wavy_ribbon_record_step, r);
    // The side is the horizontal direction turned a quarter: (dx, dz) gives (-dz, dx). Moving
    // along +z is (0, 1), which gives the unit (-1, 0), and the half width of 51 scales it to
    // (-51, 0).
    EXPECT_EQ(side(at(r, 1)), (std::vector<float>{-51.0f, 0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(read_f32(at(r, 1) + pt::inverse.offset), 0.01f);
    move_owner({3.0f, 150.0f, 100.0f});
    call(game::wavy_ribbon_record_step, r);
    EXPECT_EQ(count(r), 2) << "a move within the minimum appends nothing";
    // This move runs along +x, whose own side would be (0, 51). The expected (-51, 0) shows that
    // an unmitred ribbon keeps its first side through later turns.
    move_owner({103.0f, 150.0f, 100.0f});
    call(game::wavy_ribbon_record_step, r);
    EXPECT_EQ(side(at(r, 2)), (std::vector<float>{-51.0f, 0.0f, -1.0f, 0.0f})) << "the side is set once";
    EXPECT_EQ(side(at(r, 1)), (std::vector<float>{-51.0f, 0.0f, -1.0f, 0.0f})) << "no mitres asked for";

    // The ribbon ends with its owner.
    write_u8(character + cr::id.offset, 10);
    EXPECT_EQ(call(game::wavy_ribbon_record_step, r), 0);
    // The id is put back so that the next check fails for one reason alone, the owner's first word
    // being 0. Either mismatch makes the step answer 0 instead of 1.
    write_u8(character + cr::id.offset, 9);
    write_u32(character, 0);
    EXPECT_EQ(call(game::wavy_ribbon_record_step, r), 0);
}

// A joint can be settled only once the point after it is known, so each case looks at the middle
// of three points. Its side is the sum of the two neighbouring sides, brought back to unit length
// and scaled by the half width.
TEST_F(WavyRibbon, MitredJointsBendWithThePathAndPinchAtAHairpin) {
    const float k = 1.0f / std::sqrt(2.0f);
    struct Case {
        const char* name;
        game::Vec3 third;
        std::vector<float> middle;
    };
    // Arriving along +x has the side (0, 1). Going on straight adds the same side again. Turning
    // to +z adds (-1, 0), and (-1, 1) normalises to (-0.707, 0.707), or about 36 each way at a
    // half width of 51. Turning back adds (0, -1), the sum is 0, below the minimum mitre of 0.001,
    // and the strip closes to no width.
    const Case cases[] = {
        {"straight", {300.0f, 0.0f, 0.0f}, {0.0f, 51.0f, 0.0f, 1.0f}},
        {"right angle", {200.0f, 0.0f, 100.0f}, {-k * 51.0f, k * 51.0f, -k, k}},
        {"hairpin", {100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        move_owner({0.0f, 0.0f, 0.0f});
        const vaddr r = create(1);
        // Four positions give three points, because the first sample only stores the start. Slot 1
        // is therefore the joint at x = 200, the place where the path bends.
        for (game::Vec3 p : {game::Vec3{0.0f, 0.0f, 0.0f}, game::Vec3{100.0f, 0.0f, 0.0f}, game::Vec3{200.0f, 0.0f, 0.0f}, c.third}) {
            move_owner(p);
            call(game::wavy_ribbon_record_step, r);
        }
        ASSERT_EQ(count(r), 3) << c.name;
        const std::vector<float> got = side(at(r, 1));
        for (size_t i = 0; i < 4; i++) EXPECT_NEAR(got[i], c.middle[i], 1e-4f) << c.name << " value " << i;
    }
}

// The trim and the wave run in one step, walking from the newest point to the oldest. Distance
// from the newest point decides both where the ribbon is cut and how far each point swings.
TEST_F(WavyRibbon, TheTrimCutsInsideTheOldestSegmentAndTheWaveGrowsTowardTheTail) {
    const vaddr r = create(0), p = payload(r);
    write_f32(p + wp::max_length.offset, 250.0f);
    write_f32(p + wp::wave_phase.offset, 1.5707964f);
    write_f32(wd::amplitude_per_length, 0.01f);
    write_f32(wd::phase_per_length, 0.003f);
    write_f32(wd::phase_per_time, 0.25f);
    write_f32(frame_time, 2.0f);
    // The sine answers 1 at every phase: the waves are the amplitudes, and
    // the phases it is asked for move by each segment's length.
    neighbours.fake(game::fn::sinf, 1.0f);
    // Counting back from slot 3 the distances are 100, 200 and 300, so the limit of 250 falls
    // halfway along the segment between slots 0 and 1. The oldest point slides from x = 0 to 50
    // and slot 1 keeps a length of 50; no point is lost.
    plant(r, {{0.0f, 0.0f}, {100.0f, 100.0f}, {200.0f, 100.0f}, {300.0f, 100.0f}});
    EXPECT_EQ(call(game::wavy_ribbon_trim_wave_step, r), 1);
    EXPECT_EQ(count(r), 4);
    EXPECT_FLOAT_EQ(read_f32(at(r, 0)), 50.0f) << "moved onto the cut";
    EXPECT_FLOAT_EQ(read_f32(at(r, 1) + pt::length.offset), 50.0f);
    std::vector<float> waves;
    for (int i = 3; i >= 0; i--) waves.push_back(read_f32(at(r, i) + pt::wave.offset));
    // Distance from the newest point times 0.01: 0, 100, 200 and, after the cut, 250. The newest
    // point does not swing, which keeps the ribbon attached to its owner.
    const std::vector<float> expected{0.0f, 1.0f, 2.0f, 2.5f};
    for (size_t i = 0; i < 4; i++) EXPECT_NEAR(waves[i], expected[i], 1e-5f) << "newest first, " << i;
    std::vector<float> phases, asked;
    // Sums the phase in single precision, one segment at a time, as the values are compared
    // exactly. A point is asked about before its own length is added, so the newest gets the
    // stored phase, and the 50 is the length left by the trim.
    for (float phase = 1.5707964f; const float length : {100.0f, 100.0f, 50.0f, 0.0f}) {
        phases.push_back(phase);
        phase += length * 0.003f;
    }
    for (const auto& call : neighbours.calls_to(game::fn::sinf)) asked.push_back(call.f32("x"));
    EXPECT_EQ(asked, phases);
    // The stored phase moves on by time alone: 2.0 of frame time at 0.25 gives 0.5. The distances
    // added during the walk are not kept, so the wave travels at an even rate whatever the
    // ribbon's length.
    EXPECT_FLOAT_EQ(read_f32(p + wp::wave_phase.offset), 1.5707964f + 0.5f);
    // A cut at the end of a segment drops every older point.
    plant(r, {{0.0f, 0.0f}, {0.0f, 0.0f}, {100.0f, 100.0f}, {350.0f, 250.0f}});
    // The newest segment uses up the 250 exactly, leaving 0 for the one before it. Slot 1 is moved
    // from x = 0 onto slot 2 at x = 100, slot 2's length becomes 0 and slot 0 is dropped. The
    // ribbon keeps a segment of no length at its end.
    call(game::wavy_ribbon_trim_wave_step, r);
    EXPECT_EQ(count(r), 3);
    EXPECT_EQ(oldest(r), 1);
    EXPECT_EQ(read_f32(at(r, 1)), 100.0f);
    EXPECT_EQ(read_f32(at(r, 2) + pt::length.offset), 0.0f);
}

// Two points are the least that make a strip. Slot 1 is the newest and has no wave, slot 0 is the
// tail with a wave of 10, so the vertices show both the order and the shift.
TEST_F(WavyRibbon, TheStripDrawsNewestThenTailShiftedByTheWave) {
    const vaddr r = create(0);
    test::GuardedScratch scratch(rdram, r + lo::scratch_slots, 2, scratch_block, half, 1);
    plant(r, {{0.0f, 0.0f}, {100.0f, 100.0f}});
    for (int i = 0; i < 2; i++) {
        write_f32(at(r, i) + pt::side_z.offset, 51.0f);
        write_f32(at(r, i) + pt::unit_z.offset, 1.0f);
    }
    write_f32(at(r, 0) + pt::wave.offset, 10.0f);
    write_u32(wd::othermode_words, 0x00400000);
    write_u32(wd::othermode_words + 4, 0x0000000A);
    // Forgets the calls made during creation, so that entry 0 of each list below belongs to the
    // draw.
    neighbours.clear_calls();
    const vaddr end = U32(call(game::func_151CF380, r, list, 2u));
    const vaddr v = scratch.current();
    // The first pair loads four vertices from the scratch. Triangle indices are stored doubled: 00
    // 02 04 means 0, 1, 2 and 02 06 04 means 1, 3, 2, two triangles that share an edge between the
    // two points.
    EXPECT_EQ(words(end), (std::vector<uint32_t>{0x01004008, v, 0x06000204, 0x00020604}));
    EXPECT_EQ((std::vector<int>{s16(v), s16(v + 2), s16(v + 4), s16(v + 6), s16(v + 16 + 4)}),
              (std::vector<int>{100, 0, 51, 0, -51})) << "the newest first";
    EXPECT_EQ((std::vector<int>{s16(v + 32), s16(v + 32 + 4), s16(v + 48 + 4)}), (std::vector<int>{0, 61, -41}))
        << "the tail, shifted 10 along its side";
    EXPECT_TRUE(scratch.intact());
    const auto env = neighbours.calls_to(game::fn::rs_set_env_color).at(0);
    EXPECT_EQ((std::vector<uint32_t>{env.u32("r"), env.u32("g"), env.u32("b"), env.u32("a")}),
              (std::vector<uint32_t>{237, 210, 133, 200}));
    const auto geometry = neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0);
    EXPECT_EQ((std::vector<uint32_t>{geometry.u32("set"), geometry.u32("clear")}),
              (std::vector<uint32_t>{0x00200005, 0x001F0600}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine).at(0).u32("mode"), 84u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode).at(0).u32("low"), 0x0040000Au);

    // An owner not drawn yet: nothing.
    write_u32(character + cr::joints.offset, 0);
    // Getting the same list pointer back means that no command was written.
    EXPECT_EQ(U32(call(game::func_151CF380, r, list, 2u)), list);
}

// Each edge is the point moved by the half width, then shifted by the wave:
// at these values the other grouping (point plus wave, then the half width)
// rounds the tail's lower edge up to 2690.
TEST_F(WavyRibbon, TheEdgesTakeTheHalfWidthBeforeTheWave) {
    const vaddr r = create(0);
    test::GuardedScratch scratch(rdram, r + lo::scratch_slots, 2, scratch_block, half, 1);
    plant(r, {{2634.09644f, 0.0f}, {100.0f, 100.0f}});
    // Only the tail gets a side and a wave. Its unit vector (0.6, -0.8) has parts along both axes,
    // so one draw checks the shift in x and in z.
    write_f32(at(r, 0) + pt::side_x.offset, -42.3074951f);
    write_f32(at(r, 0) + pt::unit_x.offset, 0.6f);
    write_f32(at(r, 0) + pt::side_z.offset, 30.25f);
    write_f32(at(r, 0) + pt::unit_z.offset, -0.8f);
    write_f32(at(r, 0) + pt::wave.offset, 22.6598511f);
    call(game::func_151CF380, r, list, 2u);
    const vaddr tail = scratch.current() + 32;
    // Coordinates are cut toward zero: -48.38 becomes -48, and an x just short of 2690 becomes
    // 2689. That cut is what turns a last-bit difference in the sum into a whole unit.
    EXPECT_EQ((std::vector<int>{s16(tail), s16(tail + 4), s16(tail + 16), s16(tail + 16 + 4)}),
              (std::vector<int>{2605, 12, 2689, -48}))
        << "x: 2634.09644 -/+ 42.3074951 + 13.5959; z: 0 +/- 30.25 - 18.1279";
    EXPECT_TRUE(scratch.intact());
}

// The message carries the owner's address and then its id, the same pair the ribbon stored at
// creation. A ribbon without an owner holds zeros there and stays listed when it receives the same
// message.
TEST_F(WavyRibbon, OwnerMessagesEndItAndOwnerlessRibbonsIgnoreThem) {
    const vaddr r = create(0);
    const vaddr ownerless = U32(call(game::streak_create, 0u, anchor, 0u, 255u, 1u));
    const vaddr data = 0x80650000;
    write_u32(data, character);
    write_u8(data + 4, 9);
    call(game::lit_object_message, ownerless, data, 0u);
    EXPECT_TRUE(listed(ownerless, lo::object_class));
    call(game::lit_object_message, r, data, 0u);
    EXPECT_FALSE(listed(r, lo::object_class));
}

// Adds the body-break burst on top of the ribbons. The spray, the chunks and the floor contact are
// only recorded, while the ribbons are still made for real, so the pieces returned by the template
// fake can be followed to the ribbons anchored on them.
class BodyBreakBurst : public WavyRibbon {
protected:
    void SetUp() override {
        WavyRibbon::SetUp();
        neighbours.fake_all(game::fn::effect_burst_in_cone, game::fn::debris_chunk_burst_b,
                            game::fn::floor_contact_from_object);
        // Copies four template fields at the moment of the call, since the block may hold
        // something else once the burst has returned. The second call answers 0 to act out a
        // failed allocation, yet still uses up its address, so piece k sits at pieces + 0x100 * k.
        neighbours.fake(game::fn::effect_from_template, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::effect_from_template);
            templates.push_back(
                {game::read_u32(rd, received.address("source")), game::read_u16(rd, received.address("source") + 8),
                 game::read_u16(rd, received.address("source") + 0x0A), game::read_u32(rd, received.address("source") + 0x58)});
            const vaddr piece = pieces + 0x100 * static_cast<uint32_t>(made++);
            cx->r2 = game::reg_of(made == 2 ? 0 : piece);
        });
        // With joint 2 at the origin and unrotated, the two offsets are world positions as they
        // stand. They lie 20 apart in y and so give the burst an axis; making them equal takes it
        // away.
        test::write_float_matrix(rdram, joints + 64 * 2, test::translation_matrix(0, 0, 0));
        game::write_vec3(rdram, bd::offset_a, {0.0f, 10.0f, 0.0f});
        game::write_vec3(rdram, bd::offset_b, {0.0f, 30.0f, 0.0f});
        write_f32(bd::spread, 0.5f);
    }
    std::vector<std::vector<uint32_t>> templates;
    int made = 0;
};

TEST_F(BodyBreakBurst, SprayChunksAndPiecesEachWithAnOwnerlessRibbon) {
    draws->script_u32({7, 25});  // 5 + 7 % 6 = 6 pieces, timer 40 + 25 % 11 = 43
    call(game::body_break_burst, character, 255u, 1u);
    const auto spray = neighbours.calls_to(game::fn::effect_burst_in_cone);
    ASSERT_EQ(spray.size(), 1u);
    // Both blocks are read after the burst has returned, so they show the last values put in them,
    // not the ones the spray was given.
    const vaddr cone = spray[0].address("cone"), ranges = spray[0].address("ranges");
    EXPECT_EQ(spray[0].u32("tag"), 255u);
    EXPECT_EQ(spray[0].u32("group"), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::floor_contact_from_object).at(0).address("contact"), spray[0].address("collision"));
    ASSERT_EQ(neighbours.count(game::fn::debris_chunk_burst_b), 1u);
    EXPECT_EQ(read_f32(ranges + 0x0C), 10.0f) << "the chunk ranges last in the block";
    EXPECT_EQ((std::vector<uint32_t>{read_u16(ranges + 0x24), read_u16(ranges + 0x26), read_u8(ranges + 0x34)}),
              (std::vector<uint32_t>{15, 8, 2}));
    EXPECT_EQ(read_f32(cone + 0x28), 1000.0f) << "prepared: the pieces' spread";
    ASSERT_EQ(templates.size(), 6u);
    // One timer draw serves the whole burst: the six templates share 43, and the two integers
    // scripted above are the piece count and this timer.
    for (const auto& t : templates) EXPECT_EQ(t, (std::vector<uint32_t>{0x00200005, 0x2203, 43, 0xC007}));
    for (const auto& made : neighbours.calls_to(game::fn::effect_from_template))
        EXPECT_EQ(made.words({"kind", "contact", "payload", "tag", "group"}), (std::vector<uint32_t>{1, 0, 4, 255, 1}));
    // Every made piece but the failed second carries an ownerless ribbon anchored on it.
    for (int k = 0; k < 6; k++) {
        const vaddr piece = pieces + 0x100 * static_cast<uint32_t>(k);
        const vaddr ribbon = read_u32(piece + wr::carrier_ribbon);
        if (k == 1) {
            EXPECT_EQ(ribbon, 0u);
            continue;
        }
        ASSERT_NE(ribbon, 0u) << k;
        // No owner, and the piece as the anchor: the ribbon follows its piece through the air, and
        // a message about the character does not end it.
        EXPECT_EQ(read_u32(payload(ribbon) + wp::owner.offset), 0u);
        EXPECT_EQ(read_u32(payload(ribbon) + wp::anchor.offset), piece);
    }
}

TEST_F(BodyBreakBurst, NoJointsNoBurstAndAZeroAxisNoPieces) {
    write_u32(character + cr::joints.offset, 0);
    call(game::body_break_burst, character, 255u, 1u);
    EXPECT_EQ(neighbours.count(game::fn::effect_burst_in_cone), 0u);
    // The joints come back so that the second call gets past the first check. The counts add up
    // over both calls, so one chunk burst in total also shows that the first call made none.
    write_u32(character + cr::joints.offset, joints);
    game::write_vec3(rdram, bd::offset_b, {0.0f, 10.0f, 0.0f});
    call(game::body_break_burst, character, 255u, 1u);
    EXPECT_EQ(neighbours.count(game::fn::debris_chunk_burst_b), 1u) << "the chunks still fly";
    EXPECT_TRUE(templates.empty());
}

// The two destroy forms differ in the routine that finally takes the carrier. Those routines are
// faked, which keeps the carrier's memory readable afterwards.
TEST_F(BodyBreakBurst, ACarrierTakesItsRibbonWithIt) {
    neighbours.fake_all(game::fn::destroy_retire_wrap_b, game::fn::destroy_free_wrap);
    const vaddr carrier = pieces;
    write_u32(carrier + wr::carrier_ribbon, 0);
    call(game::ribbon_carrier_destroy_free, carrier);
    EXPECT_EQ(neighbours.calls_to(game::fn::destroy_free_wrap).at(0).address("object"), carrier) << "only the carrier";
    // A ribbon on the real heap, anchored on the carrier as the burst would make it, so that its
    // removal shows in the object list.
    const vaddr r = U32(call(game::streak_create, 0u, carrier, 0u, 255u, 1u));
    write_u32(carrier + wr::carrier_ribbon, r);
    call(game::ribbon_carrier_destroy_retire, carrier);
    EXPECT_FALSE(listed(r, lo::object_class));
    EXPECT_EQ(neighbours.calls_to(game::fn::destroy_retire_wrap_b).at(0).address("object"), carrier);
    // After the destroy a nonzero word here does not prove that the ribbon still exists.
    EXPECT_EQ(read_u32(carrier + wr::carrier_ribbon), r) << "the word is left";
}

} // namespace ribbon_objects_test::ribbons
