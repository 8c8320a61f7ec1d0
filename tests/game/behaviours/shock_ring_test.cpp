// The shock ring on the real heap and object lists (its maths, ground tint
// and byte angles real; the render-state setters, texture loader and the
// effect spawners fakes that keep what they were given), and the heavy
// impact, stomp and death explosion that make it or stand beside it.
#include <cmath>
#include <limits>
#include <numbers>

#include "ground_impact_fixture.h"
#include "game/behaviours/block2/composite_spawn_burst.h"
#include "game/behaviours/block2/death_explosion.h"
#include "game/behaviours/block2/ground_ring_pieces.h"
#include "game/behaviours/block2/heavy_impact.h"
#include "game/behaviours/block2/shock_ring.h"
#include "game/behaviours/block2/spawn_sprite_quads.h"
#include "game/behaviours/block2/stomp_bursts.h"
#include "game/characters/character_record.h"
#include "game/gfx/leaf_maths.h"
#include "game/modes/object_lists.h"
#include "game/modes/scene_player.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/camera/camera.h"
#include "game/characters/attacks.h"
#include "game/collision/segment_test.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/debris_class.h"
#include "game/effects/decals.h"
#include "game/effects/particles.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/fire_effects/impact_effects.h"
#include "game/gfx/asset_loader.h"
#include "game/hud/angles.h"
#include "game/menus/flash_overlays.h"
#include "game/spray_effects/spray_debris.h"
#include "game/type_effects/joint_effects.h"

namespace {

namespace srk = game::shock_ring;
namespace srt = game::shock_ring_template;
namespace srd = game::shock_ring_data;
namespace sra = game::shock_ring_at;
namespace pa = game::footprint_at;
using game::vaddr;

// Addresses in the emulated memory picked for these tests. The three routine addresses are planted
// as entries in the game's callback tables and then captured, so a ring that calls through a table
// ends up in a recorder.
constexpr vaddr ring_template = 0x803C0000, spawn_routine = 0x15FF0100, hook_routine = 0x15FF0200,
                end_routine = 0x15FF0300;

// The ring reads its constants from game memory, so SetUp must plant them before any ring is made.
// With a frame time of 1 and one tick per frame, one update moves the radius by exactly the growth
// and the life by exactly one, which lets the tests compare floats with EXPECT_EQ.
class ShockRingFixture : public GroundImpacts {
protected:
    void SetUp() override {
        GroundImpacts::SetUp();
        real(game::fn::object_destroy, game::object_destroy);  // a destroyed ring leaves its class list
        // Creation divides this turn by the segment count to get the angle step: 4 segments give
        // pi / 2.
        write_f32(srd::full_turn, 2.0f * std::numbers::pi_v<float>);
        write_f32(pa::frame_time, 1.0f);
        write_u32(pa::frame_ticks, 1);
    }
    // A template centred at (cx, 0, cz) of n segments, life 10.
    void plant(int32_t n, uint8_t flags = srt::counts_down, int8_t spawn = -1, int8_t hook = -1, int8_t end = -1,
               float cx = 0.0f, float cz = 0.0f) {
        // Filling the template with a pattern first makes the bytes that no write below touches
        // recognisable, so the word-by-word comparison in the creation test covers them too. Tests
        // that want another value overwrite a field after plant() and before make().
        for (vaddr a = ring_template; a < ring_template + srt::size; a += 4) write_u32(a, 0xEEEEEEEE);
        vec(ring_template, cx, 0.0f, cz);
        write_u8(ring_template + 0x0C, flags);
        // An index of -1 is stored as 0xFF and means no routine. The same holds for the spawn and
        // hook indices at +0x2C and +0x2D.
        write_u8(ring_template + 0x0D, static_cast<uint8_t>(end));
        // Growth of the radius per tick. The whole template is copied to +0x10 of the object, so
        // this becomes the object's +0x20, and the life at +0x18 becomes its +0x28.
        write_f32(ring_template + 0x10, 4.0f);
        write_u32(ring_template + 0x14, static_cast<uint32_t>(n));
        write_u16(ring_template + 0x18, 10);
        // The life at which the rise stops; the rate per tick is the 2.0 at +0x1C. The fade starts
        // below the 3 at +0x20 and runs at the 5.0 at +0x24. The two slopes are chosen not to meet
        // (4 high at the hold, 10 at the start of the fade), so a test can tell which one set the
        // height.
        write_u16(ring_template + 0x1A, 7);
        write_f32(ring_template + 0x1C, 2.0f);
        write_u16(ring_template + 0x20, 3);
        write_f32(ring_template + 0x24, 5.0f);
        write_f32(ring_template + 0x28, 0.0f);
        write_u8(ring_template + 0x2C, static_cast<uint8_t>(spawn));
        write_u8(ring_template + 0x2D, static_cast<uint8_t>(hook));
    }
    // Returns the address of the new ring, or 0 when creation refuses the template. The last two
    // arguments are the tag 0x21 and the group 1, which the creation test reads back from the
    // object's header.
    vaddr make() { return U32(call(game::shock_ring_create, ring_template, 0u, 0x21u, 1u)); }
    // Walks the class list of both groups until the null link. It only compares addresses and
    // reads nothing from the ring itself, so it can be asked about a ring that has already been
    // destroyed.
    bool listed(vaddr o) {
        for (uint32_t g = 0; g < 2; g++) {
            for (vaddr a = read_u32(game::object_list_head(g, srk::object_class)); a != 0;
                 a = read_u32(a + game::listed_object::next)) {
                if (a == o) return true;
            }
        }
        return false;
    }
};

// Gives the plain ring tests a suite of their own; the drawing tests derive from the same base and
// add their own SetUp.
class ShockRings : public ShockRingFixture {};

// Pins the layout of one block whose parts depend on the segment count n. The segment table starts
// at +0x368 with 8n bytes, followed by two vertex halves of 80(n + 1) bytes each. For n = 4 the
// halves start at +0x388 and +0x518, and the second ends at +0x6A8. The 80 bytes are five vertices
// of 16 bytes, the longest profile a draw accepts, and the extra column closes the ring.
TEST_F(ShockRings, CreateLaysOutTheBlockAndTheSegmentTable) {
    plant(4);
    const vaddr o = make();
    ASSERT_NE(o, 0u);
    EXPECT_TRUE(listed(o));
    EXPECT_EQ(read_u8(o + game::listed_object::group.offset), 1u);
    EXPECT_EQ(read_u8(o + game::listed_object::tag.offset), 0x21u);
    // The copy begins right after the 16-byte header, so template offset i is object offset 0x10 +
    // i.
    for (uint32_t i = 0; i < srt::size; i += 4) EXPECT_EQ(read_u32(o + 0x10 + i), read_u32(ring_template + i)) << i;
    EXPECT_EQ(read_f32(o + 0x40), 0.0f);
    EXPECT_EQ(read_f32(o + 0x44), 0.0f);
    EXPECT_FLOAT_EQ(read_f32(o + 0x48), std::numbers::pi_v<float> / 2);
    // A second copy of the starting life, beside the count at +0x28 that the updates lower. The
    // rise is measured in ticks since creation, which the running count alone cannot give.
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x4C)), 10);
    EXPECT_EQ(read_f32(o + 0x50), 0.0f);
    EXPECT_EQ(read_u32(o + 0x360), o + 0x368);
    EXPECT_EQ(read_u32(o + 0x54), o + 0x368 + 32);
    EXPECT_EQ(read_u32(o + 0x58), o + 0x3B8 + 88 * 4);
    // The address just past the second vertex half: 0x368 + 8n + 2 x 80(n + 1) equals 0x408 +
    // 168n.
    EXPECT_EQ(read_u32(o + 0x364), o + 0x408 + 168 * 4);
    // Each entry is the sine and then the cosine of i times the angle step, so segment 0 points
    // along +z and segment 1 along +x. The tolerance covers the cosine of pi / 2 not being exactly
    // zero in floats.
    const float want[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_NEAR(read_f32(o + 0x368 + 8 * i), want[i][0], 1e-5f) << i;
        EXPECT_NEAR(read_f32(o + 0x36C + 8 * i), want[i][1], 1e-5f) << i;
    }
    // Segment counts the block cannot hold are refused before any allocation.
    for (int32_t n : {0, -3, srk::max_segments + 1}) {
        // Zero, a negative count and one more than the limit. The count sizes the block, so it has
        // to be checked before it is used for that.
        plant(n);
        EXPECT_EQ(make(), 0u) << n;
    }
}

// Each listed life is a slope or an edge of one. At 8 left the height is (10 - 8) x 2 = 4, from 7
// down to 3 it holds that 4, and at 2 left it is 2 x 5 = 10 by the fade's own rate.
TEST_F(ShockRings, HeightRampsHoldsAndFadesThenTheLifeEnds) {
    plant(3);
    const vaddr o = make();
    // Ramp-in above 7 at 2 per tick since creation, fade-out below 3 at 5 per tick left.
    const std::pair<int16_t, float> ticks[] = {{9, 2}, {8, 4}, {7, 4}, {4, 4}, {3, 4}, {2, 10}, {1, 5}, {0, 0}};
    float radius = 0.0f;
    int16_t life = 10;
    for (auto [left, height] : ticks) {
        // Runs as many updates as it takes to reach the next listed life, so the list may skip
        // ticks: from 7 to 4 three updates pass. The expected radius grows by 4 in step with them
        // and reaches 40 at life 0.
        while (life > left) {
            call(game::shock_ring_update, o);
            radius += 4.0f;
            life--;
        }
        EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x28)), left);
        EXPECT_EQ(read_f32(o + 0x40), height) << left;
        EXPECT_EQ(read_f32(o + 0x44), radius) << left;
    }
    // Life 0 still counts as alive, so a life of 10 lasts through ten updates and the eleventh
    // destroys the ring.
    EXPECT_TRUE(listed(o));
    call(game::shock_ring_update, o);  // the life goes below zero
    EXPECT_FALSE(listed(o));
}

// With the flag clear the life is not lowered, which leaves the end test as the only way out. The
// test routine answers 1 to keep the ring and 0 to end it, so the third update destroys it.
TEST_F(ShockRings, WithoutTheCountdownOnlyTheEndTestEndsIt) {
    // Entry 0 of the table, matching the end index 0 given to plant() below.
    write_u32(srd::end_tests, end_routine);
    capture_answers_at(end_routine, 0, 0, {1, 1, 0});
    plant(3, 0, -1, -1, 0);
    const vaddr o = make();
    for (int i = 0; i < 2; i++) call(game::shock_ring_update, o);
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x28)), 10);  // the life stands still
    EXPECT_TRUE(listed(o));
    call(game::shock_ring_update, o);
    EXPECT_FALSE(listed(o));
    ASSERT_EQ(calls(end_routine), 3u);
    // The end test is handed the ring's own address as its first argument.
    EXPECT_EQ(captured(end_routine)[0].args[0], o);
    // No countdown and no end test: it lives on.
    plant(3, 0);
    const vaddr keeps = make();
    // Far more updates than the planted life of 10, so a countdown running in spite of the clear
    // flag would have ended this ring.
    for (int i = 0; i < 200; i++) call(game::shock_ring_update, keeps);
    EXPECT_TRUE(listed(keeps));
}

// Each update adds radius x density x rim length to the ring's credit, spends one unit per rim
// point and keeps the fraction for the next frame. A point too far from the origin still costs its
// unit, so the credit does not pile up and burst out later.
TEST_F(ShockRings, RimSpawnsByCreditSkippingPointsPastTheLimit) {
    // Entry 1 of the spawn table, while the hook goes into entry 0 of its own table; the different
    // indices show that each is looked up in the right table.
    write_u32(srd::spawn_callbacks + 4, spawn_routine);
    write_u32(srd::hooks, hook_routine);
    // Keeps the 12 bytes that argument 1 points to, the x, y and z of the rim point, because that
    // memory may be reused once the call returns.
    capture_at(spawn_routine, 1, 12);
    capture_at(hook_routine, 0, 0);
    write_f32(srd::rim_length, 1.0f);
    // The limit is compared with a squared distance: radius 10 gives 100 and passes, radius 20
    // gives 400 and does not.
    write_f32(srd::spawn_limit, 300.0f);
    // A scale of 1 makes the camera's yaw of 64.0 the byte angle 64, a quarter of the 256-step
    // turn, so the expected points can be worked out by hand.
    write_f32(srd::yaw_to_byte, 1.0f);
    write_u32(srd::current_view, 0);
    write_f32(camera0 + srd::camera_yaw, 64.0f);
    plant(3, srt::counts_down, 1, 0);
    // These writes must follow plant(), which resets both fields, and come before make(), which
    // copies the template.
    write_f32(ring_template + 0x10, 10.0f);
    write_f32(ring_template + 0x28, 0.25f);
    const vaddr o = make();
    // Radius 10: 2.5 credit gives two points and keeps 0.5.
    draws->script_u32({40, 80});
    call(game::shock_ring_update, o);
    ASSERT_EQ(calls(spawn_routine), 2u);
    // 10 x 0.25 x 1 = 2.5 units, less the two points spawned.
    EXPECT_EQ(read_f32(o + 0x50), 0.5f);
    const auto& a = captured(spawn_routine)[0];
    EXPECT_EQ(a.args[0], o);
    EXPECT_EQ(a.args[2], 64u);  // the view's yaw, drawn 40 - 40 off
    // Byte angle 64 has sine 1 and cosine 0, so the point lies at x = 10, z = 0, using the same
    // sine-then-cosine order as the segment table.
    EXPECT_EQ(a.real(0), 10.0f);
    EXPECT_EQ(a.real(4), 0.0f);
    EXPECT_NEAR(a.real(8), 0.0f, 1e-5f);
    EXPECT_EQ(a.args[3], game::float_bits(1.0f));
    EXPECT_EQ(captured(spawn_routine)[1].args[2], 104u);  // 64 + 80 - 40
    // Radius 20: every point lies past x^2 + z^2 = 300, yet each uses its unit.
    call(game::shock_ring_update, o);
    // The kept 0.5 plus 20 x 0.25 makes 5.5 units. Five points are tried and skipped, the spawn
    // count stays at 2 and the same 0.5 is left over.
    EXPECT_EQ(calls(spawn_routine), 2u);
    EXPECT_EQ(read_f32(o + 0x50), 0.5f);
    // The hook gets the radius before each frame's growth.
    ASSERT_EQ(calls(hook_routine), 2u);
    EXPECT_EQ(captured(hook_routine)[0].args[1], game::float_bits(0.0f));
    EXPECT_EQ(captured(hook_routine)[1].args[1], game::float_bits(10.0f));
    // Index -1 and an index past the table spawn nothing.
    for (int8_t index : {int8_t{-1}, int8_t{2}}) {
        plant(3, srt::counts_down, index);
        // The default growth of 4 gives a radius of 4 and so 20 units of credit, all within the
        // limit. A usable index would therefore add spawns here, and an unchanged count shows that
        // the index was refused.
        write_f32(ring_template + 0x28, 5.0f);
        const vaddr r = make();
        call(game::shock_ring_update, r);
        EXPECT_EQ(calls(spawn_routine), 2u) << int{index};
    }
    // An endless credit is cut at 1,024 spawns in a frame.
    write_f32(srd::spawn_limit, 1e9f);
    // Planting again restores the default growth and density, so both are written anew. The limit
    // raised just before lets every point through, which makes the number of calls equal to the
    // number of units spent.
    plant(3, srt::counts_down, 1);
    write_f32(ring_template + 0x10, 10.0f);
    write_f32(ring_template + 0x28, std::numeric_limits<float>::infinity());
    const vaddr endless = make();
    call(game::shock_ring_update, endless);
    EXPECT_EQ(calls(spawn_routine), 2u + 1024u);
    // What stays behind is a finite 1.0, not infinity, so the next frame does not start with an
    // endless credit again.
    EXPECT_EQ(read_f32(endless + 0x50), 1.0f);
}

// One record per reason to strike or to pass over, all tested in a single call against a rim of
// radius 500. Two are struck in different ways: slot 0 through the general hit routine, slot 2 by
// fields written straight into its record.
TEST_F(ShockRings, KnockTestStrikesWhatTheRimPasses) {
    namespace cd = game::character_data;
    capture(game::fn::char_hit_from_object, 0, 0);
    // Clears all 26 records of 812 bytes, including the scratch record at slot 25, so that nothing
    // but the rows below can be struck.
    for (vaddr a = cd::character_records; a < cd::character_records + 26 * 812; a += 4) write_u32(a, 0);
    // The differences in the rows come from the radius of 500 less d, where d is the distance in x
    // less 100. Slot 0 at 600 gives d = 500 and a difference of 0; slot 1 at 350 gives 250. Slot 2
    // at 750 would give -150, and the 150 allowed to an unlinked type 83 brings it back to 0.
    struct Who {
        uint32_t slot, word;
        uint8_t type;
        float x, height;
        uint8_t hit, linked;
        bool struck;
    } const who[] = {
        {0, 1, 5, 600, 0, 0, 0, true},     // radius - d = 0
        {1, 1, 5, 350, 0, 0, 0, false},    // 250
        {2, 2, 83, 750, 0, 0, 0, true},    // type 83 unlinked: 150 nearer
        {3, 2, 9, 600, 0, 0, 0, false},    // neither type 83 nor word 1
        {4, 1, 5, 600, 20, 0, 0, false},   // +0x28 at 20
        {5, 1, 5, 600, 0, 1, 0, false},    // already hit
        {6, 2, 83, 750, 0, 0, 1, false},   // linked: -150
        {25, 1, 5, 600, 0, 0, 0, false},   // the scratch record
    };
    for (const Who& w : who) {
        const vaddr c = game::character_of_slot(w.slot);
        write_u32(c, w.word);
        write_u8(c + 0x04, w.type);
        vec(c + 0x14, w.x, 0.0f, 0.0f);
        write_f32(c + 0x28, w.height);
        write_u8(c + 0x125, w.hit);
        write_u8(c + 0x13C, w.linked);
        // A different value for each slot, so the 0x8100 seen in the captured hit can only have
        // come from slot 0.
        write_u16(c + 0x7A, static_cast<uint16_t>(0x8100 + w.slot));
    }
    // Slot 2 names record 3 through its byte at +0x124, and the owner byte is then read from that
    // other record, not from slot 2 itself.
    write_u8(game::character_of_slot(2) + 0x124, 3);
    write_u8(game::character_of_slot(3) + 0x65, 1);  // slot 2's named record has an owner
    plant(3);
    const vaddr o = make();
    // Sets the radius directly instead of running updates, which keeps the distances in the table
    // independent of growth and life.
    write_f32(o + 0x44, 500.0f);
    call(game::shock_ring_knock_characters, o, game::float_bits(0.0f));
    // Only slot 0 arrives here. Slot 2 is struck as well but never passes through this routine;
    // its effect is read from its record below.
    ASSERT_EQ(calls(game::fn::char_hit_from_object), 1u);
    const auto& h = captured(game::fn::char_hit_from_object)[0];
    EXPECT_EQ((std::vector<uint32_t>(h.args.begin(), h.args.begin() + 4)),
              (std::vector<uint32_t>{game::character_of_slot(0), 0x0006000E, 0x8100, 0xFFFFFFFF}));
    const vaddr k = game::character_of_slot(2);
    EXPECT_EQ(read_u8(k + 0x89), 10);
    EXPECT_EQ(read_u32(k + 0x218), 0u);
    EXPECT_EQ(read_u8(k + 0x232), 20);
    // Slot 6 differs from slot 2 only in being linked, and its key byte is still the 0 it was
    // cleared to.
    EXPECT_EQ(read_u8(game::character_of_slot(6) + 0x232), 0);
    // Without an owner in the named record the key is 19.
    write_u8(game::character_of_slot(3) + 0x65, 0);
    // Slot 2 is struck a second time with the same radius and position. Only the owner byte has
    // changed in between, so the step from 20 to 19 comes from that byte.
    call(game::shock_ring_knock_characters, o, 0u);
    EXPECT_EQ(read_u8(k + 0x232), 19);
}

// Puts one ring of three segments into a state with round numbers and fakes everything the draw
// calls for render state and texture, so that the written command words and vertices can be
// compared exactly.
class ShockRingDraw : public ShockRingFixture {
protected:
    static constexpr vaddr list = 0x80480000, image = 0x80500000, pairs = 0x803D0000, reference = 0x803D0100;
    void SetUp() override {
        ShockRingFixture::SetUp();
        // The five setters return the list pointer they were given and so take up no room in the
        // display list. The command offsets in the tests therefore count only what the draw writes
        // itself.
        for (vaddr a : {game::fn::rs_set_geometry_mode.address, game::fn::rs_set_env_color.address, game::fn::rs_set_prim_color.address, game::fn::rs_set_combine.address,
                        game::fn::rs_set_othermode.address}) {
            // Each records its declared words and hands back the list it was given.
            neighbours.fake(a, [this, a](uint8_t*, recomp_context* c) {
                // The call being served is the last one logged, so it has to be read here, before
                // any further neighbour call is logged.
                const test::NeighbourCall& call = neighbours.calls().back();
                const std::vector<uint32_t> args = test::declared_words(call, game::declared_routine(a)->words);
                states_.push_back({a, args});
                // Register r2 carries the return value. Handing back anything but the first
                // argument would move all the commands that follow.
                c->r2 = game::reg_of(args[0]);
            });
        }
        neighbours.fake(game::fn::asset_load_inflate, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::asset_load_inflate);
            asset_ = received.u32("n");
            // The loader reports the size through a pointer and returns the image address. The
            // draw needs both, since it finds the palette by counting back from the end.
            game::write_u32(r, received.address("size"), 2048);
            c->r2 = image;
        });
        // The asset number sits behind a pointer: the draw reads the reference first and then the
        // 77 stored there.
        write_u32(srd::texture_reference, reference);
        write_u32(reference, 77);
        write_u32(srd::othermode_low, 0x00000010);
        write_u32(srd::othermode_low + 4, 0x00000200);
        // The profile is a count followed by a pointer to pairs. The first number of a pair moves
        // a point outwards and the second lifts it, both scaled by the ring's height: (2, 1) at
        // height 10 is 20 out and 10 up.
        write_u32(srd::profile, 2);
        write_u32(srd::profile + 4, pairs);
        // vec() writes three floats, so this covers the first pair and half of the second; the
        // next line adds the fourth float.
        vec(pairs, 0.0f, 0.0f, 2.0f);  // (0, 0), (2, 1)
        write_f32(pairs + 12, 1.0f);
        // The first column is held to its own limit and the others to 20,000, both compared with
        // x^2 + z^2. Column 1 at x = 150 gives 22,500 and falls outside; the points at (50, 100)
        // and (50, 120) give 12,500 and 16,900 and stay inside.
        write_f32(srd::first_inside, 1e9f);
        write_f32(srd::other_inside, 20000.0f);
        // Texture planes for s and then t. The first column takes s from x and t from z, the
        // others the reverse, so a column that used the wrong set would show swapped coordinates.
        const float first[] = {1, 0, 0, 0, 1, 0}, other[] = {0, 1, 0, 1, 0, 0};
        for (uint32_t i = 0; i < 6; i++) {
            write_f32(srd::first_planes[i], first[i]);
            write_f32(srd::other_planes[i], other[i]);
        }
        plant(3, srt::counts_down, -1, -1, -1, 50.0f, 0.0f);
        // The ring is made from the template first and then has its state written over, because
        // creation starts height and radius at 0.
        ring_ = make();
        write_f32(ring_ + 0x14, 5.0f);  // centre y
        write_f32(ring_ + 0x40, 10.0f);
        write_f32(ring_ + 0x44, 100.0f);
        // Replaces the directions at thirds of a turn with right angles, so that every vertex
        // lands on a whole number.
        const float table[] = {0, 1, 1, 0, 0, -1};
        for (uint32_t i = 0; i < 6; i++) write_f32(ring_ + 0x368 + 4 * i, table[i]);
    }
    // Sets the frame parity, which selects the vertex half to fill, and returns the end of the
    // written list. A return value equal to the start means that nothing was drawn.
    vaddr draw(uint8_t parity) {
        write_u8(sra::frame_parity, parity);
        return U32(call(game::shock_ring_draw, list, ring_, 3u));
    }
    struct State {
        vaddr routine;
        std::vector<uint32_t> args;
    };
    // Setter calls in the order they were made; the tests index this by position.
    std::vector<State> states_;
    uint32_t asset_ = 0;
    vaddr ring_ = 0;
};

TEST_F(ShockRingDraw, TextureStateStripAndVertices) {
    const vaddr end = draw(0);
    // 21 commands of 8 bytes set up the state, then each of the three segments takes one vertex
    // load and two triangles.
    ASSERT_EQ(end, list + 8 * (21 + 3 * 3));
    ASSERT_EQ(states_.size(), 5u);
    // Argument 0 is the list pointer, so the comparisons of setter arguments start at 1.
    EXPECT_EQ((std::vector<uint32_t>(states_[0].args.begin() + 1, states_[0].args.begin() + 3)),
              (std::vector<uint32_t>{0x00200205, 0x00070400}));
    EXPECT_EQ((std::vector<uint32_t>(states_[2].args.begin() + 1, states_[2].args.begin() + 7)),
              (std::vector<uint32_t>{0xF2, 0, 255, 255, 255, 255}));
    EXPECT_EQ(states_[3].args[1], 33u);
    EXPECT_EQ((std::vector<uint32_t>(states_[4].args.begin() + 1, states_[4].args.begin() + 3)),
              (std::vector<uint32_t>{0x001DACA0, 0x210}));
    // The second setter's last argument must turn up again as the last argument of the fifth. The
    // 0x210 checked just above is the two planted othermode words, 0x10 and 0x200, combined.
    const vaddr sync = states_[1].args[5];
    EXPECT_EQ(states_[4].args[3], sync);
    EXPECT_EQ(asset_, 77u);
    const uint32_t w[][2] = {{0xD7000002, 0xFFFFFFFF}, {0xFD500000, image}, {0xF5500000, 0x07000000}};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(read_u32(list + 8 * i), w[i][0]);
        EXPECT_EQ(read_u32(list + 8 * i + 4), w[i][1]);
    }
    // The palette is the last 32 bytes of the loaded asset, so its address follows from the size
    // of 2048 that the loader reported.
    EXPECT_EQ(read_u32(list + 8 * 16 + 4), image + 2048 - 32);  // the palette at the asset's end
    EXPECT_EQ(read_u32(list + 8 * 20), 0xD7002002u);
    // Per segment: both columns loaded as one run, two triangles per profile step.
    const vaddr buffer = read_u32(ring_ + 0x54);
    for (uint32_t s = 0; s < 3; s++) {
        // The load address moves on by 32 bytes per segment, one column of two vertices, while
        // each load takes four. Neighbouring segments thus share a column, and three segments need
        // four columns.
        const vaddr c = list + 8 * (21 + 3 * s);
        EXPECT_EQ(read_u32(c), 0x01004008u) << s;
        EXPECT_EQ(read_u32(c + 4), buffer + 32 * s) << s;
        // The triangle words hold vertex numbers doubled, so (0, 1, 3) is written as 00, 02, 06.
        EXPECT_EQ(read_u32(c + 8), 0x05000206u);  // (0, 1, 3)
        EXPECT_EQ(read_u32(c + 16), 0x05000604u);  // (0, 3, 2)
    }
    // Columns: (x, y, z, s, t, rgba); column 1 lies past the limit: flat, clear.
    struct V {
        // Texture coordinates are the position times -32: x = 50 gives -1600 and z = 100 gives
        // -3200. The last column repeats the position of the first to close the ring, but with the
        // other planes, so its s and t are exchanged. In column 1 the second point stays at y = 5
        // instead of rising to 15, and its alpha is 0.
        int16_t x, y, z, s, t;
        uint32_t rgba;
    } const want[] = {
        {50, 5, 100, -1600, -3200, 0xFFFFFFFF}, {50, 15, 120, -1600, -3840, 0xFFFFFFFF},
        {150, 5, 0, 0, -4800, 0xFFFFFF00},      {170, 5, 0, 0, -5440, 0xFFFFFF00},
        {50, 5, -100, 3200, -1600, 0},          {50, 15, -120, 3840, -1600, 0},
        {50, 5, 100, -3200, -1600, 0xFFFFFFFF}, {50, 15, 120, -3840, -1600, 0xFFFFFFFF},
    };
    for (uint32_t v = 0; v < 8; v++) {
        // A vertex is 16 bytes: the position at +0, the texture coordinates at +8 and the colour
        // at +12. The halfword at +6 is left out of the comparison because the draw does not set
        // it.
        const vaddr at = buffer + 16 * v;
        const int16_t got[] = {static_cast<int16_t>(read_u16(at)), static_cast<int16_t>(read_u16(at + 2)),
                               static_cast<int16_t>(read_u16(at + 4)), static_cast<int16_t>(read_u16(at + 8)),
                               static_cast<int16_t>(read_u16(at + 10))};
        const int16_t exp[] = {want[v].x, want[v].y, want[v].z, want[v].s, want[v].t};
        for (uint32_t i = 0; i < 5; i++) EXPECT_EQ(got[i], exp[i]) << v << "/" << i;
        // The colour of column 2 (vertices 4 and 5) is not in the table, where 0 only fills the
        // place; its channels are checked one by one below.
        if (v < 4 || v >= 6) { EXPECT_EQ(read_u32(at + 12), want[v].rgba) << v; }
    }
    // Column 2 (z -100, -120) takes the darker band's tint, opaque.
    EXPECT_EQ(read_u8(buffer + 16 * 4 + 15), 255);
    EXPECT_LT(read_u8(buffer + 16 * 4 + 12), 255);
    // The darker band browns: red fades least, blue most.
    EXPECT_GT(read_u8(buffer + 16 * 4 + 12), read_u8(buffer + 16 * 4 + 13));
    EXPECT_GT(read_u8(buffer + 16 * 4 + 13), read_u8(buffer + 16 * 4 + 14));
}

// The parity must change nothing but the half that is written and the addresses pointing into it.
// Drawing into the other half leaves the vertices of the previous list as they were.
TEST_F(ShockRingDraw, TwoDrawsOfOneStateFillAlternateHalves) {
    const vaddr even = read_u32(ring_ + 0x54), odd = read_u32(ring_ + 0x58);
    // Room for four columns of five 16-byte vertices. The two halves are adjacent, so the fill
    // below runs from the start of one to the end of the other.
    const uint32_t bytes = 4 * 80;
    for (vaddr a = even; a < odd + bytes; a += 4) write_u32(a, 0xABABABAB);
    draw(0);
    std::vector<uint32_t> first;
    for (vaddr a = list; a < list + 8 * 30; a += 4) first.push_back(read_u32(a));
    for (vaddr a = odd; a < odd + bytes; a += 4) EXPECT_EQ(read_u32(a), 0xABABABABu) << "odd half written";
    draw(1);
    for (uint32_t i = 0; i < first.size(); i++) {
        const uint32_t got = read_u32(list + 4 * i);
        // The first 21 commands are 42 words, and each segment then takes 6, the second of which
        // is the vertex address. Only words 43, 49 and 55 may therefore differ, and by exactly the
        // distance between the halves.
        const bool vertex_address = i >= 42 && (i - 42) % 6 == 1;
        EXPECT_EQ(got, vertex_address ? first[i] - even + odd : first[i]) << i;
    }
    // Four columns of two points with four words each, 128 bytes. Word 32 is the first one behind
    // them, still inside the half but unused by a profile of two points.
    for (uint32_t i = 0; i < 4 * 2 * 4; i++) EXPECT_EQ(read_u32(odd + 4 * i), read_u32(even + 4 * i)) << i;
    // The word after each vertex's position is never written.
    EXPECT_EQ(read_u16(odd + 6), 0xABABu);
    // Past the four columns the buffer is left alone.
    EXPECT_EQ(read_u32(odd + 4 * 32), 0xABABABABu);
}

// The count decides how many vertices go into each column, and a column has room for five. A
// refused profile must leave no trace: the list end is unchanged, its first word untouched and no
// setter called.
TEST_F(ShockRingDraw, ProfilesOfNoneOrOverFivePointsAreRefused) {
    for (uint32_t count : {0u, 6u}) {
        write_u32(srd::profile, count);
        write_u32(list, 0x12345678);
        EXPECT_EQ(draw(0), list) << count;
        EXPECT_EQ(read_u32(list), 0x12345678u);
        EXPECT_TRUE(states_.empty());
    }
    write_u32(srd::profile, 5);
    // Five points make four steps of two triangles, plus the vertex load: 9 commands per segment.
    EXPECT_EQ(draw(0), list + 8 * (21 + 3 * 9));
}

// Random draws are scripted, so each field can be traced to its draw, and the order string (U for
// an integer, R for a unit float) pins the sequence. Changing the order of two draws in the code
// would alter every effect that follows from the same random state.
TEST_F(ShockRings, RimPuffAndDebrisTemplates) {
    plant(3);
    write_f32(ring_template + 0x10, 2.0f);
    const vaddr o = make();
    // Overwrites the tag in the ring's header to show that spawned effects take it from the ring.
    write_u8(o + 0x0C, 0x33);
    const vaddr point = vec(scratch + 0x40, 1.0f, 2.0f, 3.0f);
    write_f32(srd::puff_gravity_range, 16.0f);
    write_f32(srd::puff_gravity_scale, 0.5f);
    write_f32(srd::puff_speed_range, 10.0f);
    write_f32(srd::puff_speed_base, 5.0f);
    capture(game::fn::effect_from_template_std, 0, 0x70);
    // Drops the draws logged so far, so the order string starts with the puff's first one.
    draws->clear();
    draws->script_u32({80, 155, 1, 0, 10});
    draws->script_unit({0.5f, 0.5f, 0.5f});
    call(game::shock_ring_spawn_puff, o, point, 64u, 0u, 0u);
    EXPECT_EQ(draws->order(), "UURRUUUR");
    ASSERT_EQ(calls(game::fn::effect_from_template_std), 1u);
    const auto& p = captured(game::fn::effect_from_template_std)[0];
    EXPECT_EQ((std::vector<uint32_t>(p.args.begin() + 1, p.args.begin() + 5)), (std::vector<uint32_t>{1, 0, 0x33, 1}));
    EXPECT_EQ(p.word(0x00), 0x00200005u);
    EXPECT_EQ(p.word(0x08), 0x0C010000u | (25 + 80));
    EXPECT_EQ(p.word(0x14), 0x000000FFu);
    // The draw of 155 is the largest remainder of 156 and gives 255, the top of a byte.
    EXPECT_EQ(p.word(0x18), uint32_t{100 + 155 % 156});
    EXPECT_EQ(p.word(0x1C), 0xFF260014u);
    EXPECT_EQ(p.word(0x20), 0x000C0000u);
    EXPECT_EQ(p.real(0x24), 1.0f);
    EXPECT_EQ(p.real(0x28), 750.0f);
    EXPECT_EQ(p.real(0x2C), 750.0f);
    EXPECT_EQ(p.real(0x34), 2.0f);
    // (0.5 x 16 - 1416) x 0.5 = -704. Range and scale are planted with different values, so
    // exchanging them would not give the same number.
    EXPECT_EQ(p.real(0x54), (0.5f * 16.0f - 1416.0f) * 0.5f);
    EXPECT_EQ(p.word(0x58), 0x247u);  // 0x40 from the first bit, not 0x80
    // The point's angle as yaw, pitch (10 % 11) - 18, growth x (0.5 x 10 + 5).
    const auto direction = [&](uint32_t yaw, int32_t pitch, float length) {
        call(game::dir_from_angles, yaw, static_cast<uint32_t>(pitch), game::float_bits(length), scratch + 0x80);
        return std::vector<float>{read_f32(scratch + 0x80), read_f32(scratch + 0x84), read_f32(scratch + 0x88)};
    };
    EXPECT_EQ((std::vector<float>{p.real(0x48), p.real(0x4C), p.real(0x50)}), direction(64, -8, 20.0f));
    EXPECT_EQ(p.word(0x60), 0x0505FFFFu);
    for (uint32_t b : {0x04u, 0x0Cu, 0x10u, 0x3Cu, 0x5Cu, 0x64u, 0x6Cu}) EXPECT_EQ(p.word(b), 0u) << b;

    capture(game::fn::particle_spawn_simple, 0, 0x7C);
    // Gives the eight floats in this range the same value of 2, so the expected numbers below need
    // only one scale.
    for (vaddr a = 0x800A0580; a < 0x800A05A0; a += 4) write_f32(a, 2.0f);
    draws->clear();
    draws->script_unit({0.5f, 0.25f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    draws->script_u32({0, 40, 100});
    call(game::shock_ring_spawn_debris, o, point, 64u, 0u, 0u);
    EXPECT_EQ(draws->order(), "RRRURRRURRU");
    ASSERT_EQ(calls(game::fn::particle_spawn_simple), 1u);
    const auto& d = captured(game::fn::particle_spawn_simple)[0];
    EXPECT_EQ((std::vector<uint32_t>(d.args.begin() + 1, d.args.begin() + 6)), (std::vector<uint32_t>{3, 255, 0, 0x33, 1}));
    EXPECT_EQ(d.real(0x04), 2.0f);
    EXPECT_EQ(d.real(0x08), (199.0f + 200.0f) * 2.0f);
    // The first three unit draws times 360 degrees: 0.5, 0.25 and 0 give 180, 90 and 0.
    EXPECT_EQ((std::vector<float>{d.real(0x10), d.real(0x14), d.real(0x18)}), (std::vector<float>{180, 90, 0}));
    EXPECT_EQ(d.real(0x28), 1.0f);
    // Pitch 0 % 26 - 45 = -45 and length 100.5 x 2 x 2 = 402, again along the byte angle 64 passed
    // in for the point.
    EXPECT_EQ((std::vector<float>{d.real(0x34), d.real(0x38), d.real(0x3C)}),
              direction(64, 0 % 26 - 45, (81.0f * 0.5f + 60.0f) * 2.0f * 2.0f));
    EXPECT_EQ(d.real(0x40), 0.0f);
    EXPECT_EQ(d.shalf(0x54), 40 + 40);
    EXPECT_EQ(d.byte(0x60), 155 + 100 % 101);
    EXPECT_EQ(d.byte(0x61), 7);
    EXPECT_EQ(d.byte(0x6A), 2);
}

// A missing floor drops the cracks and the two spawn rings, while shake, rumble and shock ring
// still happen. A null character does nothing at all.
TEST_F(GroundImpacts, HeavyImpactWithoutAFloorShakesRumblesAndRingsOnly) {
    capture(game::fn::shock_ring_create, 0, srt::size);
    capture(game::fn::decal_create_flat, 0, 0x28);
    call(game::heavy_ground_impact, 0u);
    EXPECT_EQ(calls(game::fn::camera_shake_start) + calls(game::fn::shock_ring_create), 0u);
    // One unit below the reach of 300 under the character's y of 50.
    floor_ = -251.0f;  // the character stands at 50: the search goes down to -250
    call(game::heavy_ground_impact, c_);
    ASSERT_EQ(calls(game::fn::camera_shake_start), 1u);
    EXPECT_EQ((std::vector<uint32_t>(captured(game::fn::camera_shake_start)[0].args.begin(),
                                     captured(game::fn::camera_shake_start)[0].args.begin() + 3)),
              (std::vector<uint32_t>{camera0 + 2 * 2464, 7, 1}));
    ASSERT_EQ(calls(game::fn::rumble_at_position), 1u);
    const auto& rumble = captured(game::fn::rumble_at_position)[0];
    EXPECT_EQ((std::vector<uint32_t>(rumble.args.begin() + 1, rumble.args.begin() + 6)),
              (std::vector<uint32_t>{game::float_bits(500.0f), game::float_bits(5000.0f), game::float_bits(0.0002f), 12, 15}));
    ASSERT_EQ(calls(game::fn::shock_ring_create), 1u);
    const auto& r = captured(game::fn::shock_ring_create)[0];
    EXPECT_EQ(r.real(0x04), 10.0f);  // the character's own floor height
    EXPECT_EQ(calls(game::fn::decal_create_flat) + calls(game::fn::ring_spawn_callback), 0u);
}

// Follows one impact through all its pieces with scripted draws. The unit draws go to the crack
// size, the radius of the first spawn ring and the radius of the second, in that order.
TEST_F(GroundImpacts, HeavyImpactFacingZeroLaysTheCracksInOrder) {
    namespace hd = game::heavy_impact_data;
    capture(game::fn::shock_ring_create, 0, srt::size);
    capture(game::fn::decal_create_flat, 0, 40);
    write_f32(hd::ring_height, 26.0f);
    write_f32(hd::ring_growth, 9.0f);
    write_f32(hd::ring_density, 0.5f);
    // Facing is taken from the high byte alone. The low byte of 0xFF would push a rounded result
    // up to 1, so it checks that the value is cut off.
    write_u16(c_ + 0x7A, 0x00FF);  // high byte 0
    floor_ = 0.0f;
    draws->script_unit({0.5f, 0.25f, 0.75f});
    draws->script_u32({40, 5, 30});
    call(game::heavy_ground_impact, c_);
    const auto& r = captured(game::fn::shock_ring_create).at(0);
    EXPECT_EQ((std::vector<float>{r.real(0), r.real(4), r.real(8)}), (std::vector<float>{100, 0, -200}));
    // Flags 1 (the countdown) and an end index of 0xFF, no end test.
    EXPECT_EQ(r.word(0x0C), 0x01FF0000u);
    EXPECT_EQ(r.real(0x10), 9.0f);
    EXPECT_EQ(r.word(0x14), 13u);
    // Life 101 with the rise ending at 88: 13 ticks at 2 per tick reach 26, the planted height.
    // The fade over the last 19 ticks runs at 26 / 19, so it starts from the same 26 and the
    // height does not jump.
    EXPECT_EQ(r.word(0x18), (101u << 16) | 88);
    EXPECT_EQ(r.real(0x1C), 2.0f);
    EXPECT_EQ(r.word(0x20), 19u << 16);
    EXPECT_FLOAT_EQ(r.real(0x24), 26.0f / 19.0f);
    EXPECT_EQ(r.real(0x28), 0.5f);
    // Spawn index 1 and hook index 0, where the stomp's ring has neither.
    EXPECT_EQ(r.word(0x2C), 0x01000000u);
    EXPECT_EQ((std::vector<uint32_t>(r.args.begin() + 1, r.args.begin() + 4)), (std::vector<uint32_t>{0, 255, 1}));
    // half = (96 x 0.5 + 352) / 2 = 200; facing 0 turns the square by 192.
    const auto& cracks = captured(game::fn::decal_create_flat);
    ASSERT_EQ(cracks.size(), 4u);
    // The corners are the impact point (100, -200) plus and minus the half size of 200.
    const float at[4][2] = {{300, -400}, {-100, -400}, {300, 0}, {-100, 0}};
    for (uint32_t i = 0; i < 4; i++) {
        const auto& k = cracks[i];
        EXPECT_NEAR(k.arg_float(4), at[i][0], 1e-3f) << i;
        EXPECT_EQ(k.arg_float(5), 10.0f);
        EXPECT_NEAR(k.arg_float(6), at[i][1], 1e-3f) << i;
        EXPECT_EQ((std::vector<uint32_t>{k.args[2], k.args[3], k.args[7], k.args[8], k.args[9], k.args[12], k.args[13]}),
                  (std::vector<uint32_t>{12, 0, game::float_bits(200.0f), game::float_bits(200.0f), 192, 255, 0}));
        // Template: flags, the 1,032-tick countdown, the image, one alpha for all four.
        EXPECT_EQ(k.word(0x00), 0x701u);
        EXPECT_EQ(k.word(0x04), (1032u << 16) | (0x51u + i));
        EXPECT_EQ(k.word(0x10), (220u << 24) | 0xFFFFFFu);
        EXPECT_EQ(k.word(0x14), 0xFFFF0006u);
        EXPECT_EQ(k.word(0x18), 0x00260001u);
        for (uint32_t o = 0x1C; o < 0x28; o += 4) EXPECT_EQ(k.word(o), 0u) << o;
    }
    // Tint at z -200: 255 - (83, 113, 173) x 2, truncated (the blue falls
    // below zero and converts as the game's unsigned conversion does).
    const vaddr colours = cracks[0].address("colours");
    // Red is 255 - 166 = 89 and green 255 - 226 = 29. The fifth halfword closes each of the four
    // corner records, which is why the loop compares modulo 5.
    const uint16_t corner[] = {89, 29, 255, 255, 0};
    for (uint32_t i = 0; i < 20; i++) EXPECT_EQ(read_u16(colours + 2 * i), corner[i % 5]) << i;
    // The ring burst (kind 19) then the tinted dust ring (kind 20).
    const auto& rings = captured(game::fn::ring_spawn_callback);
    ASSERT_EQ(rings.size(), 2u);
    // 170 + 14.75 = 184.75, from the second unit draw; the second ring gets 150 + 60.75 = 210.75
    // from the third.
    EXPECT_EQ(rings[0].arg_float(3), 170.0f + 59.0f * 0.25f);
    EXPECT_EQ((std::vector<uint32_t>(rings[0].args.begin() + 4, rings[0].args.begin() + 12)),
              (std::vector<uint32_t>{0, 255, 10 + 5, 19, 0, 0, 0, 255}));
    EXPECT_EQ(rings[1].arg_float(3), 150.0f + 81.0f * 0.75f);
    EXPECT_EQ(rings[1].u32("count"), 10u + 30 % 21);
    EXPECT_EQ(rings[1].u32("kind"), 20u);
    // The dust ring carries the same three tint bytes as the crack corners.
    EXPECT_EQ(rings[1].record, (std::vector<uint8_t>{89, 29, 255}));
}

// Float addition depends on grouping, so the crack centres are compared exactly, with a position
// and a facing for which the two groupings differ. Adding the pair of terms first would shift a
// centre by a rounding step.
TEST_F(GroundImpacts, HeavyImpactCrackCentresAddTheirTwoTermsToThePointInTurn) {
    capture(game::fn::decal_create_flat, 0, 40);
    write_u16(c_ + 0x7A, 0x01FF);  // high byte 1: yaw 191, where neither term is 0
    write_f32(c_ + 0x14, -2038.0f);
    write_f32(c_ + 0x1C, -2038.0f);
    floor_ = 0.0f;
    // A first draw of 0 leaves the half size at its least, 352 / 2 = 176.
    draws->script_unit({0.0f, 0.25f, 0.75f});  // half 176
    draws->script_u32({40, 5, 30});
    call(game::heavy_ground_impact, c_);
    // cos 191 and cos 127 are the table's entries 63 and 1, both negated.
    const float a = 176.0f * -read_f32(game::byte_cos_table + 4 * 63), b = 176.0f * -read_f32(game::byte_cos_table + 4);
    const float p = -2038.0f;
    // Guards the test itself: if both groupings gave the same float, the comparisons below would
    // prove nothing.
    ASSERT_NE(p + a - b, p + (a - b));  // the point tells the groupings apart
    ASSERT_NE(p + a + b, p + (a + b));
    // Each expression is evaluated from left to right, which is the order being tested; brackets
    // or reordered terms would change the expected values.
    const float at[4][2] = {{p + a - b, p + a + b}, {p + a + b, p - a + b}, {p - a - b, p + a - b}, {p - a + b, p - a - b}};
    const auto& cracks = captured(game::fn::decal_create_flat);
    ASSERT_EQ(cracks.size(), 4u);
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(cracks[i].arg_float(4), at[i][0]) << i;
        EXPECT_EQ(cracks[i].arg_float(6), at[i][1]) << i;
    }
}

// A stomp through variant 1: joint 5 (at (5, 1005, -5)), alpha 100..150,
// grow time 10..15, size 40..60, growth (2..3) x size, facing + 3.
class Stomps : public test::GroundImpactFixture {
protected:
    void SetUp() override {
        GroundImpactFixture::SetUp();
        namespace sd = game::stomp_data;
        // Variant 1 is the second record of the table. It is cleared first, so fields not planted
        // here are 0.
        const vaddr v = sd::variants + sd::variant_size;
        for (vaddr a = v; a < v + sd::variant_size; a += 4) write_u32(a, 0);
        write_u8(v + 0x00, 9);
        write_u8(v + 0x01, 5);
        // Base and range come in pairs: 100 with 50 gives an alpha from 100 to 150, and the fields
        // after it follow the same scheme.
        write_u8(v + 0x10, 100);
        write_u8(v + 0x11, 50);
        write_u16(v + 0x12, 10);
        write_u16(v + 0x14, 5);
        write_f32(v + 0x18, 40.0f);
        write_f32(v + 0x1C, 20.0f);
        write_f32(v + 0x20, 2.0f);
        write_f32(v + 0x24, 1.0f);
        write_u16(v + 0x28, 3);
        write_f32(sd::ring_height, 50.0f);
        write_f32(sd::ring_growth, 7.0f);
        capture(game::fn::shock_ring_create, 0, srt::size);
        // The joint is at y = 1005, so this floor lies 105 below it, well within the search.
        floor_ = 900.0f;
    }
    void stomp() { call(game::char_stomp_effect, c_, 1u, 0u, 0x44u); }
};

TEST_F(Stomps, NothingWithoutJointsOrAFloorInReach) {
    call(game::char_stomp_effect, 0u, 1u, 0u, 0x44u);
    // The joint pointer is taken out for one stomp and put back, so that the cases after it can
    // fail only because of the floor.
    const vaddr joints = read_u32(c_ + 0x1D4);
    write_u32(c_ + 0x1D4, 0);
    stomp();
    write_u32(c_ + 0x1D4, joints);
    // Joint height 1005 gives limits of 1205 and -995; both floors lie half a unit outside them.
    for (float floor : {1205.5f, -995.5f}) {  // the search runs from 200 above to 2000 below the joint
        floor_ = floor;
        stomp();
    }
    EXPECT_EQ(effects() + calls(game::fn::shock_ring_create), 0u);
}

// Scripted draws again, with the order string fixing which effect draws when. The draw of 20 makes
// the alpha 120, the first 0.5 makes the size 40 + 0.5 x 20 = 50, and the 3 makes the grow time
// 13.
TEST_F(Stomps, PrintRingsShockRingAndRumbleInOrder) {
    draws->clear();
    draws->script_u32({10, 20, 3, 999, 4});
    draws->script_unit({0.5f, 0.5f, 0.2f, 0.5f});
    stomp();
    EXPECT_EQ(draws->order(), "URUURURUR");
    ASSERT_EQ(prints_.size(), 1u);
    const Print& p = prints_[0];
    EXPECT_EQ(p.tmpl[0x00], 9);
    EXPECT_EQ(p.word(0x00) & 0xFFFF, 0x2601u);
    EXPECT_EQ(p.half(0x04), 142);
    EXPECT_EQ(p.word(0x10), 0xFFFFFFFFu);
    EXPECT_EQ(p.real(0x14), 50.0f);
    EXPECT_EQ(p.real(0x18), 50.0f);
    // The print lies 10 above the floor of 900, while the shock ring below is placed at the floor
    // itself.
    EXPECT_EQ((std::vector<float>{p.real(0x1C), p.real(0x20), p.real(0x24)}), (std::vector<float>{5, 910, -5}));
    EXPECT_EQ(p.real(0x34), 1.0f);
    EXPECT_EQ(p.word(0x40), 0x001C0001u);
    EXPECT_EQ(p.word(0x44), (120u << 24) | 0x00FF0006u);
    EXPECT_EQ((std::vector<uint32_t>{p.args[2], p.args[3], p.args[4], p.args[5], p.args[6]}),
              (std::vector<uint32_t>{0, 24, 0, 0, 67}));
    EXPECT_EQ((std::vector<uint32_t>(p.args.begin() + 11, p.args.end())), (std::vector<uint32_t>{1, 8, 0x44, 0}));
    // The value 142 at +0x04 of the template less the drawn grow time of 10 + 3, written into the
    // print after it was created, as is the growth of 2.5 x 50 = 125 beside it.
    EXPECT_EQ(static_cast<int16_t>(read_u16(p.at + 0x128)), 142 - 10 - 3);
    EXPECT_EQ(read_f32(p.at + 0x12C), 2.5f * 50.0f);
    // Rings 17 (41 pieces) and 18 (tinted, 15 + 4), the shock ring between them.
    const auto& rings = captured(game::fn::ring_spawn_callback);
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_FLOAT_EQ(rings[0].arg_float(3), 90.0f);
    EXPECT_EQ((std::vector<uint32_t>(rings[0].args.begin() + 4, rings[0].args.begin() + 12)),
              (std::vector<uint32_t>{0, 255, 41, 17, 0, 0, 0, 0x44}));
    EXPECT_EQ(rings[1].arg_float(3), 105.0f);
    EXPECT_EQ(rings[1].u32("count"), 19u);
    EXPECT_EQ(rings[1].u32("kind"), 18u);
    // At z -5 the tint is 255 less 5 hundredths of (83, 113, 173), cut to whole numbers: 250.85,
    // 249.35 and 246.35.
    EXPECT_EQ(rings[1].record, (std::vector<uint8_t>{250, 249, 246}));  // the tint at z -5
    const auto& r = captured(game::fn::shock_ring_create).at(0);
    EXPECT_EQ((std::vector<float>{r.real(0), r.real(4), r.real(8)}), (std::vector<float>{5, 900, -5}));
    EXPECT_EQ(r.word(0x0C), 0x01FF0000u);
    EXPECT_EQ(r.real(0x10), 7.0f);
    EXPECT_EQ(r.word(0x14), 12u);
    // The rise takes 40 - 30 = 10 ticks at 5 and reaches the planted height of 50. The fade takes
    // 25 ticks at 2 from the same 50, so the height holds between 30 and 25 left without a jump at
    // either end.
    EXPECT_EQ(r.word(0x18), (40u << 16) | 30);
    EXPECT_EQ(r.real(0x1C), 5.0f);
    EXPECT_EQ(r.word(0x20), 25u << 16);
    EXPECT_EQ(r.real(0x24), 2.0f);
    EXPECT_EQ(r.real(0x28), 0.0f);
    // Both indices are -1 and the density above is 0: this ring neither spawns along its rim nor
    // runs a hook.
    EXPECT_EQ(r.word(0x2C), 0xFFFF0000u);
    EXPECT_EQ((std::vector<uint32_t>(r.args.begin() + 1, r.args.begin() + 4)), (std::vector<uint32_t>{0, 255, 1}));
    ASSERT_EQ(calls(game::fn::rumble_at_position), 1u);
    const auto& rumble = captured(game::fn::rumble_at_position)[0];
    EXPECT_EQ(read_f32(rumble.address("position") + 4), 900.0f);
    EXPECT_EQ((std::vector<uint32_t>(rumble.args.begin() + 1, rumble.args.begin() + 6)),
              (std::vector<uint32_t>{game::float_bits(500.0f), game::float_bits(5000.0f), game::float_bits(0.0002f), 12, 15}));
    EXPECT_EQ(calls(game::fn::camera_shake_start), 0u);
}

// Restoring the random state makes the second stomp draw the same numbers. Comparing whole
// templates then also covers the bytes that the detailed test does not name.
TEST_F(Stomps, TwoStompsOfOneRandomStateLeaveIdenticalPrints) {
    const uint32_t seed = read_u32(game::rand_state);
    stomp();
    write_u32(game::rand_state, seed);
    stomp();
    ASSERT_EQ(prints_.size(), 2u);
    EXPECT_EQ(prints_[0].tmpl, prints_[1].tmpl);
    // These two fields are set on the print after its creation and so are not part of the captured
    // template.
    EXPECT_EQ(read_u32(prints_[0].at + 0x128), read_u32(prints_[1].at + 0x128));
    EXPECT_EQ(read_u32(prints_[0].at + 0x12C), read_u32(prints_[1].at + 0x12C));
    const auto& rings = captured(game::fn::ring_spawn_callback);
    ASSERT_EQ(rings.size(), 4u);
    EXPECT_EQ(rings[0].args, rings[2].args);
    EXPECT_EQ(rings[1].args, rings[3].args);
}

// The explosion of character c_ (type 3, id 7, at (100, 50, -200)) with its
// pieces' ranges planted: speed 2, no spread, so each piece flies 2000
// along the throw.
class DeathExplosion : public test::GroundImpactFixture {
protected:
    static constexpr vaddr camera = 0x80410000, list = 0x803D2000;
    void SetUp() override {
        GroundImpactFixture::SetUp();
        namespace ed = game::death_explosion_data;
        for (vaddr a : {game::fn::sound_play_character_once.address, game::fn::view_shake_at_position_wrap.address, game::fn::rumble_at_position_wrap.address,
                        game::fn::char_mark_finished.address, game::fn::splat_random_wrap.address, game::fn::random_decal_b.address, game::fn::flash_overlay_create.address,
                        game::fn::pulse_particle_spawn.address, game::fn::particle_ring_spawn.address}) {
            capture_at(a, 0, 0);
        }
        capture(game::fn::particle_spawn_simple, 0, 0x7C);
        // Class 4 is why the tables below are written at +16: they are indexed by class in 4-byte
        // steps.
        klass(4);
        for (uint32_t i = 0; i < 9; i++) {
            write_f32(ed::particle_floats + 4 * i, 1.0f);
            write_f32(ed::piece_floats + 4 * i, 1.0f);
        }
        // Overrides the first three floats of both sets: speed scale 0, speed base 2 and spread 0.
        // With no scale the random draw has no say in the speed.
        for (vaddr set : {ed::particle_floats, ed::piece_floats}) {
            write_f32(set, 0.0f);
            write_f32(set + 4, 2.0f);
            write_f32(set + 8, 0.0f);
        }
        write_f32(ed::hit_range, 100.0f);
        // The first word has its high half set too, so a particle showing 5 proves that only the
        // low half is used.
        const uint32_t sprites[] = {0x00010005, 6, 7};
        for (uint32_t i = 0; i < 3; i++) write_u32(ed::sprite_ids + 4 * i, sprites[i]);
        for (uint32_t i = 0; i < 5; i++) write_u32(list + 4 * i, 0x00010010 + i);
        write_u32(ed::class_sprite_lists + 16, list);
        pieces(0);
        write_u32(ed::last_view_index, 0);
        // A camera pointer makes the character a player's; its byte at +0x23D names the view that
        // gets the flash.
        write_u32(c_ + 0x318, camera);
        write_u8(camera + 0x23D, 2);
        write_u32(c_ + 0x184, 3);
        // The previous position equals the current one, so there is no motion to follow. Tests
        // change its z to give the character a direction.
        vec(c_ + 0x2C, 100.0f, 50.0f, -200.0f);  // standing still
        neighbours.fake(game::fn::col_segment_test, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::col_segment_test);
            // Counted before the wall is considered, so the tests can tell a ray that hit nothing
            // from no ray at all.
            segments_++;
            c->r2 = 0;
            if (!wall_) return;
            wall_triangle_ = received.address("out_vertices");
            // A triangle in the plane z = -190, with its first edge along y. The spread test
            // depends on that edge for its axes.
            const int16_t corners[] = {0, 0, -190, 0, 100, -190, 100, 0, -190};
            for (uint32_t i = 0; i < 9; i++)
                game::write_u16(r, received.address("out_vertices") + 2 * i, static_cast<uint16_t>(corners[i]));
            for (const char* hit : {"out_x", "out_y", "out_z"}) {
                // The fifth letter of the name picks the coordinate, which makes the hit point
                // (50, 50, -190).
                game::write_f32(r, received.address(hit), hit[4] == 'z' ? -190.0f : 50.0f);
            }
            game::write_f32(r, received.address("out_distance"), distance_);
            game::write_u32(r, received.address("out_word"), surface_);
            c->r2 = 1;
        });
    }
    // Sets the class the explosion will be told. Tests that blow up the character several times
    // set it again before each one.
    void klass(uint32_t k) { capture_answers(game::fn::func_15134070, 0, 0, {k}); }
    void pieces(uint32_t n) { write_u32(game::death_explosion_data::class_piece_counts + 16, n); }
    void blow() { call(game::char_death_explosion, c_, 0xFFu, 1u); }
    // Collects the velocities of particles and debris pieces alike, since both go through the same
    // spawner.
    std::vector<std::array<float, 3>> velocities() {
        std::vector<std::array<float, 3>> v;
        for (const auto& k : captured(game::fn::particle_spawn_simple)) {
            v.push_back({k.real(0x34), k.real(0x38), k.real(0x3C)});
        }
        return v;
    }
    template <vaddr A, typename S>
    size_t made(const game::Routine<A, S>& routine) {
        return calls(routine);
    }
    bool wall_ = false;
    float distance_ = 5.0f;
    uint32_t surface_ = 14;
    int segments_ = 0;
    // The address is kept so that a test can check that later effects are given this very triangle
    // and not a copy.
    vaddr wall_triangle_ = 0;  // where the wall test left the struck triangle
};

TEST_F(DeathExplosion, StandingStillThrowsStraightUpWithSoundsFlashSprayAndRing) {
    draws->script_u32({1, 2});
    blow();
    // The ray follows the motion, and without any the throw falls back to straight up.
    EXPECT_EQ(segments_, 0) << "no motion, no ray";
    const auto& sounds = captured(game::fn::sound_play_character_once);
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ((std::vector<uint32_t>(sounds[0].args.begin(), sounds[0].args.begin() + 5)),
              (std::vector<uint32_t>{1224, c_, static_cast<uint32_t>(-32000), 700, 2000}));
    EXPECT_EQ(
        (std::vector<uint32_t>{sounds[1].u32("id"), sounds[1].u32("volume"), sounds[1].u32("near"), sounds[1].u32("far")}),
        (std::vector<uint32_t>{695, 32000, 1000, 3000}));
    EXPECT_EQ(sounds[2].u32("id"), 691u);
    EXPECT_EQ(made(game::fn::view_shake_at_position_wrap) + made(game::fn::rumble_at_position_wrap) +
                  made(game::fn::char_mark_finished),
              3u);
    EXPECT_EQ(read_f32(captured(game::fn::view_shake_at_position_wrap)[0].address("position") + 4),
              100.0f);  // 50 above the feet
    const auto v = velocities();
    // One particle for each of the three sprite words; the class has no debris pieces here.
    ASSERT_EQ(v.size(), 3u);
    for (const auto& w : v) {
        EXPECT_EQ(w[0], 0.0f);
        EXPECT_EQ(w[1], 2000.0f);
        EXPECT_EQ(w[2], 0.0f);
    }
    const auto& t = captured(game::fn::particle_spawn_simple)[0];
    EXPECT_EQ(t.half(0x56), 5u);  // the low half of the sprite word
    EXPECT_EQ(captured(game::fn::particle_spawn_simple)[2].half(0x56), 7u);
    EXPECT_EQ(t.word(0x50), 0x21E8u);
    EXPECT_GE(t.shalf(0x54), 30);
    EXPECT_LE(t.shalf(0x54), 50);
    EXPECT_EQ(t.word(0x60), 0xFF080000u);
    EXPECT_EQ(t.word(0x68), 0x02000100u);
    EXPECT_EQ(t.word(0x6C), c_);
    EXPECT_EQ(t.word(0x70), 0x0700000Cu);
    EXPECT_EQ(t.word(0x74), 0x00150000u);
    // The pieces start at the point 50 above the feet that the shake is given as well.
    EXPECT_EQ((std::vector<float>{t.real(0x28), t.real(0x2C), t.real(0x30)}), (std::vector<float>{100, 100, -200}));
    EXPECT_EQ((std::vector<uint32_t>(t.args.begin() + 1, t.args.begin() + 6)), (std::vector<uint32_t>{0, 0, 0, 0xFF, 1}));
    ASSERT_EQ(made(game::fn::flash_overlay_create), 1u);
    // The view byte planted in the character's camera.
    EXPECT_EQ(captured(game::fn::flash_overlay_create)[0].u32("view"), 2u);
    EXPECT_EQ(made(game::fn::random_decal_b) + made(game::fn::splat_random_wrap), 0u);
    // The flash itself: white, alpha 200 + U % 56, for 25 + U % 6 ticks.
    draws->script_u32({10, 3});
    call(game::death_explosion_flash, 2u, 0x21u, 1u);
    EXPECT_EQ(captured(game::fn::flash_overlay_create)
                  .at(1)
                  .words({"red", "green", "blue", "alpha", "lifetime", "view", "tag", "group"}),
              (std::vector<uint32_t>{255, 255, 255, 210, 28, 2, 0x21, 1}));
    EXPECT_EQ(made(game::fn::pulse_particle_spawn), 1u);
    EXPECT_EQ(made(game::fn::particle_ring_spawn), 1u);
}

// Each row changes one thing against the first. The surface chooses between decal and splat, the
// distance decides whether the hit counts, the last view index whether the flash is made, and
// without a camera none of the three appears.
TEST_F(DeathExplosion, WhatTheStruckSurfaceAndTheViewsDecide) {
    // The last step was from z -210 to -200, so the ray heads for the wall 10 further on.
    vec(c_ + 0x2C, 100.0f, 50.0f, -210.0f);  // moving +z into the wall at z -190
    wall_ = true;
    struct Case {
        float distance;
        uint32_t surface, last_view;
        vaddr camera;
        size_t decals, splats, flashes;
    } const cases[] = {
        {5, 14, 0, camera, 1, 0, 1},
        {5, 3, 0, camera, 0, 1, 1},
        {500, 14, 0, camera, 0, 0, 1},  // too far: no hit
        {5, 14, 1, camera, 1, 0, 0},    // split screen: no flash
        {5, 14, 0, 0, 0, 0, 0},         // not a player
    };
    for (const Case& k : cases) {
        // Capturing again starts the counts afresh, so each row is judged by its own calls.
        for (vaddr a : {game::fn::random_decal_b.address, game::fn::splat_random_wrap.address,
                        game::fn::flash_overlay_create.address})
            capture_at(a, 0, 0);
        capture(game::fn::particle_spawn_simple, 0, 0x7C);
        klass(4);
        distance_ = k.distance;
        surface_ = k.surface;
        write_u32(game::death_explosion_data::last_view_index, k.last_view);
        write_u32(c_ + 0x318, k.camera);
        blow();
        EXPECT_EQ(made(game::fn::random_decal_b), k.decals) << k.distance << "/" << k.surface;
        EXPECT_EQ(made(game::fn::splat_random_wrap), k.splats) << k.surface;
        if (k.decals != 0) {
            const auto& decal = captured(game::fn::random_decal_b)[0];
            // Decal and splat are given the buffer that the collision test filled, so it has to
            // stay valid until they have been called.
            EXPECT_EQ(decal.address("surface"), wall_triangle_) << "the decal on the struck triangle";
            EXPECT_EQ(std::vector<float>({read_f32(decal.address("position")), read_f32(decal.address("position") + 8)}),
                      std::vector<float>({50.0f, -190.0f}))
                << "at the hit";
        }
        if (k.splats != 0) {
            const auto& splat = captured(game::fn::splat_random_wrap)[0];
            EXPECT_EQ((std::vector<uint32_t>{splat.u32("triangle"), splat.u32("tag")}), (std::vector<uint32_t>{wall_triangle_, 0xFF}))
                << "the struck triangle";
        }
        EXPECT_EQ(made(game::fn::flash_overlay_create), k.flashes) << k.last_view;
        // Hit or not, the pieces fly back against the motion.
        for (const auto& w : velocities()) {
            EXPECT_NEAR(w[0], 0.0f, 1e-3f);
            EXPECT_NEAR(w[1], 0.0f, 1e-3f);
            EXPECT_NEAR(w[2], -2000.0f, 1e-2f);
        }
    }
    ASSERT_GE(segments_, 1);
}

// The pieces spread in a plane across the throw: struck, the wall's, across
// along the triangle's in-plane axis (here -x) and up along its first edge
// (here -y); unstruck, the plane across the motion, from x then y. Byte
// angle 0 puts the whole spread 25 on the second axis.
TEST_F(DeathExplosion, PiecesSpreadInThePlaneAcrossTheThrow) {
    namespace ed = game::death_explosion_data;
    vec(c_ + 0x2C, 100.0f, 50.0f, -210.0f);  // moving +z into the wall at z -190
    write_f32(ed::particle_floats, 0.0f);       // speed scale
    write_f32(ed::particle_floats + 4, 2.0f);   // speed base
    // The drawn 0.5 makes the spread 25, and the speed of 2 doubles it to 50 on the second axis.
    write_f32(ed::particle_floats + 8, 50.0f);  // spread
    const struct {
        bool wall;
        // Only the sign differs between the cases, which shows which pair of axes was used.
        float y;
    } cases[] = {{true, -50.0f}, {false, 50.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.wall);
        wall_ = k.wall;
        // More rounds than one explosion uses, so every piece gets turn 0 and a unit of 0.5
        // however many draws come before it.
        for (int i = 0; i < 64; i++) {
            draws->script_u32({0});
            draws->script_unit({0.5f});
        }
        capture(game::fn::particle_spawn_simple, 0, 0x7C);
        klass(4);
        blow();
        ASSERT_FALSE(velocities().empty());
        for (const auto& w : velocities()) {
            EXPECT_NEAR(w[0], 0.0f, 1e-2f);
            EXPECT_NEAR(w[1], k.y, 1e-2f);
            EXPECT_NEAR(w[2], -2000.0f, 1e-2f);
        }
    }
}

// Standing still (thrown up the y axis, spread across x and z), each
// range of a particle and of a debris piece from its own set of floats,
// every field from its own draw: a swapped scale and base, the other set
// or a draw out of turn gives another number.
TEST_F(DeathExplosion, EachPieceTakesItsRangesAndDrawsWhereTheyBelong) {
    namespace ed = game::death_explosion_data;
    // In order: speed scale and base, spread, scale and base of the first spin, scale and base of
    // the other, scale and base of gravity. For the particle the first spin is 0.5 x 3 + 1 = 2.5
    // and gravity 0.75 x 7 + 9 = 14.25.
    const float particle_set[9] = {4, 2, 8, 3, 1, 5, 6, 7, 9};
    const float piece_set[9] = {10, 1, 4, 2, 0.5f, 6, 1, 8, 3};
    for (uint32_t i = 0; i < 9; i++) {
        write_f32(ed::particle_floats + 4 * i, particle_set[i]);
        write_f32(ed::piece_floats + 4 * i, piece_set[i]);
    }
    // A count of 3 gives one debris piece, since pieces start at list entry 2; with the three
    // particles that makes four spawns.
    pieces(3);
    draws->script_u32({1, 2, 0, 25, 0, 25, 0, 25, 0, 50});  // two sounds, then each piece's turn and life
    // One round of eight per piece: speed, spread, three starting angles and three rates. The
    // angles 0.25, 0.5 and 0.75 of a turn become 90, 180 and 270.
    for (int i = 0; i < 4; i++) draws->script_unit({0.5f, 0.25f, 0.25f, 0.5f, 0.75f, 0.5f, 0.25f, 0.75f});
    blow();
    const auto& all = captured(game::fn::particle_spawn_simple);
    ASSERT_EQ(all.size(), 4u);
    struct Want {
        float speed, across, spin1, spin3, gravity;
        // The lives come from the integer draws: 30 + 25 % 21 = 34 for a particle and 40 + 50 % 41
        // = 49 for a debris piece.
        int life;
        uint16_t sprite;
    } const wants[] = {
        {4, 2, 2.5f, 7.25f, 14.25f, 34, 5},     // f = 0.5 x 4 + 2, radius 0.25 x 8
        {6, 1, 1.5f, 2.5f, 9.0f, 49, 0x12},     // f = 0.5 x 10 + 1, radius 0.25 x 4, list entry 2
    };
    // Piece 0 is a particle and piece 3 the debris piece, one from each set of floats.
    for (uint32_t n : {0u, 3u}) {
        const Want& w = wants[n == 0 ? 0 : 1];
        const auto& t = all[n];
        SCOPED_TRACE(n);
        EXPECT_NEAR(t.real(0x34), 0.0f, 1e-3f);
        EXPECT_EQ(t.real(0x38), 1000.0f * w.speed);
        // The planted turn of 0 puts the whole spread on z; it is multiplied by the speed but not
        // by the 1000 that applies along the throw.
        EXPECT_NEAR(t.real(0x3C), w.across * w.speed, 1e-3f);
        EXPECT_EQ((std::vector<float>{t.real(0x10), t.real(0x14), t.real(0x18)}), (std::vector<float>{90, 180, 270}));
        EXPECT_EQ((std::vector<float>{t.real(0x40), t.real(0x48), t.real(0x4C)}),
                  (std::vector<float>{w.spin1, w.spin3, w.gravity}));
        EXPECT_EQ(t.shalf(0x54), w.life);
        EXPECT_EQ(t.half(0x56), w.sprite);
    }
}

TEST_F(DeathExplosion, DebrisPiecesByClassAndTheRefusals) {
    // The first two list entries are not thrown as debris, so counts up to 2 add nothing to the
    // three particles and a count of 5 adds three.
    for (auto [count, spawned] : {std::pair{0u, 3u}, {1u, 3u}, {2u, 3u}, {5u, 6u}}) {
        capture(game::fn::particle_spawn_simple, 0, 0x7C);
        klass(4);
        pieces(count);
        blow();
        EXPECT_EQ(calls(game::fn::particle_spawn_simple), spawned) << count;
    }
    const auto& all = captured(game::fn::particle_spawn_simple);
    for (uint32_t i = 3; i < 6; i++) {
        EXPECT_EQ(all[i].half(0x56), 0x10u + (i - 1)) << i;  // list entries 2, 3, 4
        EXPECT_GE(all[i].shalf(0x54), 40);
        EXPECT_LE(all[i].shalf(0x54), 80);
    }
    // No debris class: not even a sound.
    capture(game::fn::sound_play_character_once, 0, 0);
    capture(game::fn::particle_spawn_simple, 0, 0);
    // This recorder is not armed again, so the count so far is kept and must not have moved after
    // the refused explosion.
    const size_t marks = calls(game::fn::char_mark_finished);
    klass(99);
    blow();
    EXPECT_EQ(calls(game::fn::sound_play_character_once), 0u);
    EXPECT_EQ(calls(game::fn::char_mark_finished), marks);
    EXPECT_EQ(calls(game::fn::particle_spawn_simple), 0u);
    // No joints, or hidden in all four views: sounds, shake, rumble and mark only.
    for (int hidden = 0; hidden < 2; hidden++) {
        capture(game::fn::sound_play_character_once, 0, 0);
        capture(game::fn::particle_ring_spawn, 0, 0);
        klass(4);
        const vaddr joints = read_u32(c_ + 0x1D4);
        if (hidden == 0) write_u32(c_ + 0x1D4, 0);
        // The low four bits stand for the four views, and 0x2F sets all of them along with another
        // bit.
        write_u8(c_ + 0x74, hidden == 1 ? 0x2F : 0);
        blow();
        write_u32(c_ + 0x1D4, joints);
        EXPECT_EQ(calls(game::fn::sound_play_character_once), 3u);
        EXPECT_EQ(calls(game::fn::particle_spawn_simple) + calls(game::fn::particle_ring_spawn), 0u) << hidden;
    }
}

// The spawn-by-type dispatcher's types 49, 50 and 53 into the real quads
// and composite burst, nothing faked between.
class GroundImpactsRunSpawns : public test::GroundImpactFixture {
protected:
    static constexpr vaddr command = 0x80583000, position = 0x80583100, states = 0x80583200;
    // Writes one 8-byte spawn command, with the type at +2 and the argument byte at +4, and sends
    // it through the dispatcher for character c_. The type then decides which real routine runs.
    uint32_t dispatch(int16_t type, int8_t argument, uint32_t tag) {
        write_u8(command, 5);
        write_u8(command + 1, 0);
        write_u16(command + 2, static_cast<uint16_t>(type));
        write_u8(command + 4, static_cast<uint8_t>(argument));
        write_u8(command + 5, 0);
        write_u16(command + 6, 0);
        vec(position, 10.0f, 20.0f, 30.0f);
        write_u32(game::scene_data::slot_word(game::scene_data::track_states, 0), states);
        return U32(call(game::func_150265CC, command, 0u, 0u, static_cast<uint32_t>(-30), 0u, c_, 0u, position, tag, 0u));
    }
};

// Type 49 places its quad at a joint with the planted lifetime. Type 50 takes the position it was
// given and lives until the next command.
TEST_F(GroundImpactsRunSpawns, Types49And50MakeTheRealSpriteQuads) {
    namespace qd = game::spawn_quad_data;
    const vaddr sprite = 0x803A0000;
    for (vaddr a = sprite; a < sprite + 0x140; a += 4) write_u32(a, 0);
    // The last argument is the address the faked creator returns. The real code writes on into
    // that record after creation, so it has to be cleared memory that the test can read back.
    capture(game::fn::sprite_effect_create_std, 0, 0x58, sprite);
    vec(qd::offset_a, 0.0f, 0.0f, 0.0f);
    vec(qd::offset_b, 3.0f, 5.0f, 4.0f);
    write_u32(qd::joint, 7);
    write_f32(qd::velocity_scale, 2.0f);
    write_u16(qd::lifetime, 40);
    write_f32(qd::min_line, 1.0f);
    EXPECT_EQ(dispatch(49, 0, 0x12), 1u);
    ASSERT_EQ(calls(game::fn::sprite_effect_create_std), 1u);
    EXPECT_EQ(captured(game::fn::sprite_effect_create_std)[0].shalf(0x04), 40);
    EXPECT_EQ((std::vector<float>{captured(game::fn::sprite_effect_create_std)[0].real(0x1C),
                                  captured(game::fn::sprite_effect_create_std)[0].real(0x20)}),
              (std::vector<float>{7.0f, 1007.0f}));  // joint 7's point
    EXPECT_EQ(dispatch(50, 0, 0x12), 1u);
    ASSERT_EQ(calls(game::fn::sprite_effect_create_std), 2u);
    // The dispatcher was called with a time of -30, and counting from there to 0 gives 30 ticks.
    EXPECT_EQ(captured(game::fn::sprite_effect_create_std)[1].shalf(0x04), 30);  // until the (absent) next command
    // The sprite keeps the address of the position, so it can follow it as it changes; that memory
    // must outlive the sprite.
    EXPECT_EQ(read_u32(sprite + 0x110), position);
    EXPECT_EQ(read_u32(sprite + 0x114), states + 0x10);
}

TEST_F(GroundImpactsRunSpawns, Type53MakesTheRealCompositeBurst) {
    namespace cd = game::composite_burst_data;
    capture(game::fn::joint_stream_create, 0, 0);
    capture(game::fn::ring_piece_burst, 0, cd::burst_block_size);
    capture(game::fn::spawn_simple_object_nq, 0, 0);
    capture(game::fn::template56_ring, 0, cd::ring_block_size);
    // Argument 0 selects the full burst, one call to each of the four spawners.
    EXPECT_EQ(dispatch(53, 0, 0x12), 1u);
    EXPECT_EQ(calls(game::fn::joint_stream_create) + calls(game::fn::ring_piece_burst) +
                  calls(game::fn::spawn_simple_object_nq) + calls(game::fn::template56_ring),
              4u);
    EXPECT_EQ(captured(game::fn::ring_piece_burst)[0].u32("tag"), 0x12u);
    // Argument bytes of 2 or more count as variant 1: the joint piece only.
    EXPECT_EQ(dispatch(53, 5, 0x12), 1u);
    // The counts run on from the first dispatch, so 2 and 1 mean that only the joint piece was
    // made this time.
    EXPECT_EQ(calls(game::fn::joint_stream_create), 2u);
    EXPECT_EQ(calls(game::fn::ring_piece_burst), 1u);
}

} // namespace
