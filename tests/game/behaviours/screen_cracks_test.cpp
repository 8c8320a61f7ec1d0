// Screen cracks (free, at the edges with the wide-screen hook slots bound to
// recorders, and along the crack line), tremors with their timer and
// region sources, and the fixed-point burst, the overlay and effect
// services recording and the generator scripted.
#include <gtest/gtest.h>

#include "explosion_fixture.h"
#include "game/host_hooks.h"
#include "support/hook_recorder.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/screen_template.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/camera/camera.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/lights/view_shake.h"
#include "game/modes/object_messages.h"

using game::float_bits;

// Fixture for the crack and tremor tests. It plants image numbers in the tables the crack code
// reads, with different values for the side edges, the top and bottom edges and the free crack, so
// the image in a captured template shows which source was used.
class ScreenCracks : public test::ExplosionFixture {
protected:
    static constexpr vaddr side_images = 0x80088A68, top_images = 0x80088A74, crack_image = 0x80088A64;

    void SetUp() override {
        ExplosionFixture::SetUp();
        for (uint32_t i = 0; i < 3; i++) {
            // Each table has three word entries, and the template stores the image as one byte.
            // The extra 0x100 must therefore vanish: entry 1 of the side table, 0x10B, arrives as
            // 11.
            write_u32(side_images + 4 * i, 0x100 + 10 + i);
            write_u32(top_images + 4 * i, 0x100 + 20 + i);
        }
        write_u8(crack_image, 7);
    }
    // An edge crack of half size `size` with the caller's flag byte 0xFF.
    void edge_crack(float size) {
        // The size is supplied twice, in f12 and as raw bits in the first integer argument, so the
        // routine finds it in whichever register it reads.
        ctx.f12.fl = size;
        call(game::screen_crack_at_edge, float_bits(size), 500u, 0xFFu, 100u, 255u, 64u, 3u, 0u, 0u, 9u, 1u);
    }
};

namespace {

TEST_F(ScreenCracks, QuakeWhoseFirstChanceFailsMakesNothing) {
    write_f32(0x800A1340, 0.5f);
    // A draw equal to the chance counts as a failure, so 0.5 against 0.5 stops the quake. The log
    // must show that single draw and nothing after it.
    draws->script_unit({0.5f});
    call(game::scripted_quake_effect, 2u, 255u, 0u);
    EXPECT_TRUE(neighbours.calls_to(game::fn::effect_template_create).empty());
    EXPECT_EQ(draws->order(), "R");
    for (vaddr a : {game::fn::sound_play.address, game::fn::func_15164F0C.address, game::fn::rumble_start.address}) EXPECT_EQ(neighbours.count(a), 0u);
}

TEST_F(ScreenCracks, QuakeFreeCrackWithSoundShakeAndRumble) {
    write_f32(0x800A1340, 1.0f);
    write_f32(0x800A1344, 1.0f);
    write_f32(0x800A1348, 0.5f);
    // x and y off the centre, the size unit inside its span.
    draws->script_unit({0.1f, 0.2f, 0.2f, 0.25f, 0.5f});
    // The leading 100 is added to a base life of 500, giving the 600 read at 0x12. The next two
    // draws decide mirroring: 1 mirrors in x, 0 leaves y alone.
    draws->script_u32({100, 1, 0, 5, 0, 1});
    call(game::scripted_quake_effect, 2u, 9u, 0u);
    const auto& t = captured(game::fn::effect_template_create).at(0);
    EXPECT_EQ(t.real(0x00), 0.2f * 300.0f - 150.0f);
    EXPECT_EQ(t.real(0x04), -50.0f);
    EXPECT_EQ(t.real(0x08), (0.5f * 150.0f + 200.0f) * 0.5f);
    EXPECT_EQ(t.real(0x0C), (0.5f * 150.0f + 200.0f) * 0.5f);
    EXPECT_EQ(t.byte(0x10), 7u);
    EXPECT_EQ(t.half(0x12), 600u);
    EXPECT_EQ(t.half(0x14), 0x4Bu) << "9, mirrored in x, hidden in cutscenes";
    // From here on fields are packed without alignment, so a word read at 0x16 or 0x1B spans
    // several smaller fields.
    EXPECT_EQ(t.word(0x16), 0x00400003u);
    EXPECT_EQ(t.byte(0x1A), 4u);
    EXPECT_EQ(t.word(0x1B), 0xFFE6BE69u);
    EXPECT_EQ(t.word(0x1F), 0xFFFFFFFFu);
    EXPECT_EQ(t.byte(0x23), 255u);
    const uint32_t words[] = {1, 0, 0, 7, 60, 128, 32};
    for (uint32_t i = 0; i < 7; i++) EXPECT_EQ(t.word(0x24 + 4 * i), words[i]) << i;
    EXPECT_EQ(t.half(0x40), 0x000Au);
    // The rest of the 0x58 byte template must be zero, since no value is set there for this crack.
    for (uint32_t i = 0x42; i < 0x58; i++) EXPECT_EQ(t.byte(i), 0u) << "unwritten byte " << i;
    // The last two of these are the tag 9 and group 0 that were given to the quake itself.
    EXPECT_EQ(std::vector<uint32_t>(t.args.begin() + 3, t.args.begin() + 7), (std::vector<uint32_t>{2, 0, 9, 0}));

    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::sound_play).at(0).args.begin(),
                                    captured(game::fn::sound_play).at(0).args.begin() + 5),
              (std::vector<uint32_t>{864, 0x7FFF, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::func_15164F0C).at(0).args.begin(),
                                    captured(game::fn::func_15164F0C).at(0).args.begin() + 5),
              (std::vector<uint32_t>{1, 2, 0, 9, 0}));
    const auto& rumble = captured(game::fn::rumble_start).at(0);
    EXPECT_EQ(rumble.word(0), 0x01000019u);
    EXPECT_EQ(rumble.word(4), 0x0401FF00u);
    EXPECT_EQ(std::vector<uint32_t>(rumble.args.begin() + 1, rumble.args.begin() + 4), (std::vector<uint32_t>{0, 255, 0}));
    EXPECT_EQ(draws->unused(), 0u);
}

// A quake whose free chance fails cracks an edge instead, sized by the edge
// scale, with the same sound, shake and rumble.
TEST_F(ScreenCracks, QuakeEdgeCrackWhenTheFreeChanceFails) {
    write_f32(0x800A1340, 1.0f);
    write_f32(0x800A1344, 0.5f);
    write_f32(0x800A134C, 0.1f);
    // 0.1 is below the first chance and lets the quake happen; 0.9 is not below 0.5, so the free
    // crack is refused. The remaining two draws give the size and the place along the edge.
    draws->script_unit({0.1f, 0.9f, 0.5f, 0.5f});
    draws->script_u32({250, 3, 0, 4, 0, 1});
    call(game::scripted_quake_effect, 2u, 9u, 0u);
    const auto& t = captured(game::fn::effect_template_create).at(0);
    // The size is (0.5 x 100 + 150) x 0.1 = 20, so the crack's centre sits at 145 - 20 = 125 and
    // its outer side touches the edge. The middle draw puts y at 0.
    EXPECT_EQ(t.real(0x00), 145.0f - (0.5f * 100.0f + 150.0f) * 0.1f) << "the right edge, in by the size";
    EXPECT_EQ(t.real(0x04), 0.0f);
    EXPECT_EQ(t.half(0x12), 549u) << "500 + 250 mod 201";
    EXPECT_EQ(neighbours.count(game::fn::sound_play), 1u);
    EXPECT_EQ(neighbours.count(game::fn::func_15164F0C), 1u);
    EXPECT_EQ(neighbours.count(game::fn::rumble_start), 1u);
    EXPECT_EQ(draws->unused(), 0u);
}

TEST_F(ScreenCracks, EdgeCracksAndTheWideScreenSlots) {
    // A wide factor of 2 on a 320 wide screen: half the extra width is 160.
    test::HookRecorder right(game::hooks::widescreen_shift_item_right,
                             [](uint8_t*, recomp_context* c) { c->f18.fl += 160.0f; });
    test::HookRecorder left(game::hooks::widescreen_shift_item_left, [](uint8_t* r, recomp_context* c) {
        const vaddr x = U32(c->r29) + 84;
        game::write_f32(r, x, game::read_f32(r, x) - 160.0f);
    });
    const struct {
        uint32_t edge;
        float x, y;
        uint16_t flags;
        uint8_t image;
        size_t rights, lefts;
    } rows[] = {
        {0, 285.0f, 0.0f, 0xFB, 11, 1, 0},
        {1, -285.0f, 0.0f, 0xF9, 11, 1, 1},
        {2, 0.0f, 90.0f, 0xFD, 21, 1, 1},
        {3, 0.0f, -90.0f, 0xF9, 21, 1, 1},
    };
    // The counts are running totals over the rows, which is why they stay at 1 after the edge that
    // used the slot; the top and bottom edges use neither. For the right edge x is 145 - 20 + 160
    // = 285. The image draw of 4 wraps to entry 1 of three.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.edge);
        draws->script_u32({row.edge, 4});
        draws->script_unit({0.5f});
        edge_crack(20.0f);
        const auto& t = captured(game::fn::effect_template_create).back();
        EXPECT_EQ(t.real(0x00), row.x);
        EXPECT_EQ(t.real(0x04), row.y);
        // The caller passes 0xFF, and the edge clears bits of it: the right edge drops 0x04, the
        // top edge 0x02, the other two both.
        EXPECT_EQ(t.half(0x14), row.flags);
        EXPECT_EQ(t.byte(0x10), row.image);
        EXPECT_EQ(t.byte(0x1A), 5u);
        EXPECT_EQ(t.words({"behaviour", "count", "tail", "tag", "group"}), (std::vector<uint32_t>{0, 0, 0, 9, 1}));
        EXPECT_EQ(right.count(), row.rights);
        EXPECT_EQ(left.count(), row.lefts);
    }
    EXPECT_EQ(right.calls().at(0).f18.fl, 125.0f) << "x is in f18 before it is stored";
}

TEST_F(ScreenCracks, EdgeCracksInAFourByThreeView) {
    // Recorders without an action leave x alone, so the unshifted places can be checked: 145 - 30
    // = 115 and its negative on the left.
    test::HookRecorder right(game::hooks::widescreen_shift_item_right);
    test::HookRecorder left(game::hooks::widescreen_shift_item_left);
    for (uint32_t edge : {0u, 1u}) {
        draws->script_u32({edge, 0});
        draws->script_unit({0.0f});
        edge_crack(30.0f);
        EXPECT_EQ(captured(game::fn::effect_template_create).back().real(0x00), edge == 0 ? 115.0f : -115.0f);
        // A draw of 0 gives the lowest place, 110 - 30 = 80 below the centre, so the crack still
        // ends at the screen's border.
        EXPECT_EQ(captured(game::fn::effect_template_create).back().real(0x04), -80.0f);
    }
}

TEST_F(ScreenCracks, CrackLinePassesThroughItsInnerControlPoints) {
    const vaddr cameras = 0x80380000;
    write_u32(xd::camera_records, cameras);
    write_u32(xd::shake_viewport, 1);
    // The spawn has to answer with a usable object, because the routine fills in the line's points
    // through the returned address.
    capture_answers(game::fn::spawn_simple_object_nq, 0, 0, {object});
    draws->script_u32({3});
    // One draw per control point sets its y as draw x 160 - 80, so 0.25 gives -40 and 0.875 gives
    // 60.
    draws->script_unit({0.5f, 0.25f, 0.75f, 0.875f});
    EXPECT_EQ(U32(call(game::kill_shake_rumble, 4u, float_bits(1.5f), 9u, 0u)), object);
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::camera_shake_start).at(0).args.begin(),
                                    captured(game::fn::camera_shake_start).at(0).args.begin() + 3),
              (std::vector<uint32_t>{cameras + 2464, 0, 1}));
    EXPECT_EQ(captured(game::fn::rumble_start).at(0).word(0), 0x01000021u);
    EXPECT_EQ(captured(game::fn::rumble_start).at(0).word(4), 0x0801FF00u);
    // The payload of 48 bytes is a 16 byte header followed by four points of two floats each; its
    // size must grow with the number of points.
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::spawn_simple_object_nq).at(0).args.begin(),
                                    captured(game::fn::spawn_simple_object_nq).at(0).args.begin() + 8),
              (std::vector<uint32_t>{300, 0xFFFFFFFF, 16, 1, 12, 48, 9, 0}));
    const vaddr p = object + 0x28;
    EXPECT_EQ(read_f32(p), 1.5f);
    EXPECT_EQ(read_f32(p + 4), 0.0f);
    // Two halfwords: the number of points, 4, and the number of cracks already made, 0.
    EXPECT_EQ(read_u32(p + 8), 0x00040000u);
    const float want[4][2] = {{-146.0f, 0.0f}, {-50.0f, -40.0f}, {50.0f, 40.0f}, {146.0f, 60.0f}};
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_NEAR(read_f32(p + 0x10 + 8 * i), want[i][0], 1e-4) << i;
        EXPECT_NEAR(read_f32(p + 0x14 + 8 * i), want[i][1], 1e-4) << i;
    }
    // The inner points are compared exactly because the curve passes through them; the tolerance
    // above is for interpolated rounding.
    EXPECT_EQ(read_f32(p + 0x18), -50.0f) << "t = 0 is exactly the second control point";
    EXPECT_EQ(read_f32(p + 0x24), 40.0f);

    // A line needs at least two points. With fewer, the routine must return 0 before it starts a
    // shake, a rumble or a spawn.
    for (uint32_t n : {0u, 1u}) {
        neighbours.clear_calls();
        EXPECT_EQ(U32(call(game::kill_shake_rumble, n, float_bits(1.5f), 9u, 0u)), 0u);
        EXPECT_TRUE(neighbours.calls().empty()) << n;
    }
}

TEST_F(ScreenCracks, CrackLineEmitsOneCrackPerWholeCreditUntilItsLastPoint) {
    // The state is built by hand in the layout the line's creator leaves: size at 0, credit at 4,
    // point count at 8, cracks made at 0x0A, and the points from 0x10.
    const vaddr p = object + 0x28;
    write_f32(p, 1.0f);
    write_u16(p + 8, 3);
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(p + 0x10 + 8 * i, -100.0f + 100.0f * i);
        write_f32(p + 0x14 + 8 * i, 10.0f * i);
    }
    // The object's tag and group, 33 and 1, have to be handed on to each crack.
    write_u8(object + 0x0C, 33);
    write_u8(object + 0x01, 1);
    write_u16(object + 0x0E, 200);
    write_f32(0x800A1350, 0.25f);
    // Each update adds 2.5 to the credit, and each crack takes 1 from it. Two cracks are made in
    // the first update and 0.5 is carried over.
    write_f32(xd::frame_time, 2.5f);
    draws->script_unit({0.5f, 0.5f});
    draws->script_u32({1, 0});
    call(game::screen_crack_line_update, object);
    const auto& first = captured(game::fn::effect_template_create);
    ASSERT_EQ(first.size(), 2u) << "2.5 credit: two cracks";
    EXPECT_EQ(first[0].real(0x00), -100.0f);
    EXPECT_EQ(first[0].real(0x08), 36.0f);
    EXPECT_EQ(first[0].half(0x12), 300u);
    EXPECT_EQ(first[0].half(0x14), 0x44u);
    EXPECT_EQ(first[0].word(0x16), 0x000100FFu);
    EXPECT_EQ(first[0].byte(0x1E), 112u) << "100 + trunc(0.5 x 25)";
    EXPECT_EQ(first[0].address("kinds"), 0u) << "no overlap list";
    EXPECT_EQ(std::vector<uint32_t>(first[0].args.begin() + 5, first[0].args.begin() + 7), (std::vector<uint32_t>{33, 1}));
    EXPECT_EQ(captured(game::fn::sound_play).at(0).u32("pan"), 39u) << "pan from the crack's x";
    EXPECT_EQ(captured(game::fn::sound_play).at(1).u32("pan"), 64u);
    EXPECT_EQ(read_f32(p + 4), 0.5f);
    EXPECT_EQ(read_u16(p + 0x0A), 2u);
    EXPECT_EQ(read_u16(object + 0x0E), 200u);

    // The credit is now 0.5 + 2.5 = 3, enough for three cracks, but one point is left. One crack
    // is made, the credit stays at 2, and the object's timer drops to -1 because the line is
    // finished.
    call(game::screen_crack_line_update, object);
    EXPECT_EQ(captured(game::fn::effect_template_create).size(), 3u) << "never more cracks than points";
    EXPECT_EQ(static_cast<int16_t>(read_u16(object + 0x0E)), -1);
    EXPECT_EQ(read_f32(p + 4), 2.0f);
}

TEST_F(ScreenCracks, TremorTimerFiresOnceTheSummedTimePassesTen) {
    // The countdown goes 10, 7, 4, 1 over three frames. The fourth frame's 3 exceeds what is left,
    // so the tremor fires.
    write_f32(object + 0x28, 10.0f);
    write_f32(xd::frame_time, 3.0f);
    write_f32(0x800A1378, 100.0f);
    for (int frame = 1; frame <= 3; frame++) call(game::tremor_timer_update, object);
    EXPECT_EQ(calls(game::fn::object_broadcast_classes), 0u);
    EXPECT_EQ(read_f32(object + 0x28), 1.0f);
    draws->script_unit({0.5f});
    call(game::tremor_timer_update, object);
    EXPECT_EQ(calls(game::fn::object_broadcast_classes), 1u);
    // Firing also sets the next countdown, here 251 with a draw of 0.5, so the following call must
    // not broadcast again.
    EXPECT_EQ(read_f32(object + 0x28), 251.0f);
    call(game::tremor_timer_update, object);
    EXPECT_EQ(calls(game::fn::object_broadcast_classes), 1u);
}

TEST_F(ScreenCracks, TremorShakesRumblesSoundsAndStartsRegionSources) {
    write_u32(0x80088A80, 17);
    write_u32(0x80088A84, 18);
    // Only the low byte is the view number, so 0x103 has to reach the shake call as 3.
    write_u32(xd::shake_viewport, 0x103);
    // The first eight bytes behind the first argument are recorded during the call, so both class
    // numbers can still be read afterwards.
    capture(game::fn::object_broadcast_classes, 0, 8);
    draws->script_u32({5, 2, 0, 0x400});
    call(game::tremor_event);
    const auto& broadcast = captured(game::fn::object_broadcast_classes).at(0);
    EXPECT_EQ(broadcast.word(0), 17u);
    EXPECT_EQ(broadcast.word(4), 18u);
    EXPECT_EQ(std::vector<uint32_t>(broadcast.args.begin() + 1, broadcast.args.begin() + 4), (std::vector<uint32_t>{2, 0, 27}));
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::func_15164F0C).at(0).args.begin(),
                                    captured(game::fn::func_15164F0C).at(0).args.begin() + 5),
              (std::vector<uint32_t>{0, 3, 0, 255, 1}));
    EXPECT_EQ(captured(game::fn::rumble_start).at(0).word(0), 0x01000019u);
    EXPECT_EQ(captured(game::fn::rumble_start).at(0).word(4), 0x0501FF00u);
    EXPECT_EQ(captured(game::fn::rumble_start).at(0).u32("group"), 1u) << "a tremor rumbles in group 1";
    // The region pointer is still unset in this first call; the shake, the rumble and the sounds
    // do not depend on it.
    EXPECT_EQ(calls(game::fn::spawn_simple_object), 0u) << "no emitter regions, no sources";
    const auto& sounds = captured(game::fn::sound_play);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(std::vector<uint32_t>(sounds[0].args.begin(), sounds[0].args.begin() + 5),
              (std::vector<uint32_t>{1224, 0x7FFF, 0x40, 512, 0}));
    EXPECT_EQ(std::vector<uint32_t>(sounds[1].args.begin(), sounds[1].args.begin() + 5),
              (std::vector<uint32_t>{1229, 24000, 0x40, static_cast<uint32_t>(-512), 0}));

    // From here on a region is available, and the second tremor must start two sources.
    write_u32(0x800DCDC4, region);
    write_f32(0x800A137C, 1.5f);
    write_f32(0x800A13B4, 2.5f);
    // Each spawn gets its own object, 0x100 apart, so the values stored in one source cannot hide
    // those of the other.
    capture_answers(game::fn::spawn_simple_object, 0, 0, {object, object + 0x100});
    draws->script_u32({0, 0, 40, 25});
    call(game::tremor_event);
    const auto& sources = captured(game::fn::spawn_simple_object);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(std::vector<uint32_t>(sources[0].args.begin(), sources[0].args.begin() + 9),
              (std::vector<uint32_t>{70, 0xFFFFFFFF, 51, 0xFFFFFFFF, 1, 0, 12, 255, 1}));
    EXPECT_EQ(sources[1].u32("timer"), 30u);
    EXPECT_EQ(sources[1].u32("update"), 54u);
    // The first source keeps its float at 0x28, while the second keeps its own at 0x2C and zeroes
    // 0x30. The two have different payload layouts, matching their different update numbers, 51
    // and 54.
    EXPECT_EQ(read_f32(object + 0x28), 1.5f);
    EXPECT_EQ(read_f32(object + 0x100 + 0x2C), 2.5f);
    EXPECT_EQ(read_f32(object + 0x100 + 0x30), 0.0f);
}

TEST_F(ScreenCracks, FixedPointBurstReactsToKindsFourToSeven) {
    // Kinds just outside 4..7 and the largest byte value must leave without calling any neighbour.
    for (uint32_t kind : {0u, 3u, 8u, 255u}) {
        call(game::fixed_point_burst, kind, 255u, 1u);
        EXPECT_TRUE(neighbours.calls().empty()) << kind;
    }
    // The positions are indexed by the kind itself, 12 bytes apart, so kind 4 reads 48 bytes past
    // the base address. The x values 40 to 70 show which entry was used.
    for (uint32_t kind = 4; kind <= 7; kind++) vec(0x800A1290 + 12 * kind, 10.0f * kind, 1.0f, -2.0f);
    const float spans[] = {0.5f, 0.75f, 1.5f, 2.5f, 3.5f};  // 0x800A1354 .. 0x800A1364
    for (uint32_t i = 0; i < 5; i++) write_f32(0x800A1354 + 4 * i, spans[i]);
    capture(game::fn::light_flash_random, 0, 12);
    for (uint32_t kind = 4; kind <= 7; kind++) {
        SCOPED_TRACE(kind);
        draws->script_u32({10});
        // The added 0x100 must be ignored: the kind is taken as a byte, so 0x104 behaves as 4.
        call(game::fixed_point_burst, kind | 0x100, 9u, 1u);
        const auto& d = captured(game::fn::burst_spawn_ranged).back();
        // The burst is raised by 200 above the table position, from y 1 to 201, while x and z are
        // unchanged.
        test::expect_vec_near(floats3(d, 0x10), {10.0f * kind, 201.0f, -2.0f}, 0.0f);
        EXPECT_EQ(d.word(0x00), 0x000000FFu);
        EXPECT_EQ(d.word(0x04), 0xFFC0004Du);
        EXPECT_EQ(d.word(0x08), 10u);
        EXPECT_EQ(d.word(0x0C), 5u);
        // The last two values are the first two planted spans; the other three spans appear
        // together as a vector at 0x40.
        const float ranges[] = {252.0f, 117.0f, 308.0f, 256.0f, 0.5f, 0.75f};
        for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(d.real(0x1C + 4 * i), ranges[i]) << "range float " << i;
        EXPECT_EQ(d.word(0x34), 4u);
        EXPECT_EQ(d.word(0x38), 7u);
        EXPECT_EQ(d.real(0x3C), 27.0f);
        test::expect_vec_near(floats3(d, 0x40), {1.5f, 2.5f, 3.5f}, 0.0f);
        EXPECT_EQ((std::vector<uint32_t>{d.word(0x4C), d.word(0x50), d.word(0x54)}),
                  (std::vector<uint32_t>{0x0019000Fu, 0x00640064u, 0x000C0014u}));
        EXPECT_EQ(d.byte(0x58), 0u);
        // The flash light at the raised point too, with the burst's tag and group.
        const auto& light = captured(game::fn::light_flash_random).back();
        test::expect_vec_near(floats3(light, 0), {10.0f * kind, 201.0f, -2.0f}, 0.0f);
        EXPECT_EQ(std::vector<uint32_t>(light.args.begin() + 1, light.args.begin() + 3), (std::vector<uint32_t>{9, 1}));
        EXPECT_EQ(std::vector<uint32_t>(d.args.begin() + 1, d.args.begin() + 3), (std::vector<uint32_t>{9, 1}));
        const auto& rumble = captured(game::fn::rumble_start).back();
        EXPECT_EQ(rumble.word(0), 0x01000028u);
        // The rumble does not follow the caller's group: the burst and the light get 1, the rumble
        // 0.
        EXPECT_EQ(rumble.u32("group"), 0u) << "group 0";
    }
    // One light for each accepted kind and none from the refused ones.
    EXPECT_EQ(calls(game::fn::light_flash_random), 4u);
}

} // namespace
