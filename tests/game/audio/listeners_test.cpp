// The listener law, the listeners' refresh and choice, path sources, the
// pan of a direction, and sounds started and updated at a point. The game's
// constants are planted so that an arcsine of 1 is a quarter turn (64) and
// a heading unit is half a byte angle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "channel_fixture.h"
#include "game/audio/listeners.h"
#include "game/gfx/matrix.h"
#include "game/hud/vectors.h"

namespace listeners_test {

using namespace audio_test;
using namespace game::audio;
using game::vaddr;
namespace at = game::audio_at;
namespace li = sound_listener;
namespace ss = sound_state;
namespace se = game::audio::sound_event;

// Checks how the sound code turns places into gain, pan and distance, by calling its routines and
// comparing the results with numbers worked out by hand. The tests build up from the law on bare
// vectors to the listener records filled from the cameras, the choice among them by the eye's
// distance, the nearest point of a path, and the sounds whose volume, pan and send come from these
// levels. The law helper fills three shared result words, which pan, gain and distance read back,
// so those readers describe the latest call that wrote there.
struct P {
    int32_t x, y, z;
};

class Listeners : public ChannelFixture {
protected:
    void SetUp() override {
        ChannelFixture::SetUp();
        // The constants must be in place before a test reaches the law, because the expected pans
        // are worked out for them: with a quarter turn of 64, a point straight to the right comes
        // out as 0xDF. Other constants would move the rows of the pan tests.
        plant_listener_law();
        out = reserve(16);
    }
    void set_listener(uint32_t i, P hear, P eye, float heading = 0) {
        const vaddr l = at::sound_listeners + li::size * i;
        // Six words in a row, the hearing point first and the eye after it. The two are kept apart
        // because the eye decides which listener is chosen, while the hearing point decides how
        // loud the sound is.
        const int32_t values[6] = {hear.x, hear.y, hear.z, eye.x, eye.y, eye.z};
        for (uint32_t k = 0; k < 6; k++) write_u32(l + 4 * k, static_cast<uint32_t>(values[k]));
        game::write_f32(rdram, l + li::heading, heading);
    }
    // The law with the eye and hearing vectors; out: pan, gain, distance.
    uint32_t law(P eye, float heading, P hear, uint32_t far, int32_t near) {
        // The marker tells a result that was left alone from one that was written as 0. Without it
        // a stale pan from the row before could pass for a fresh one.
        for (uint32_t k = 0; k < 3; k++) write_u32(out + 4 * k, 0xAAAA);
        // Far is passed before near here and to sound_point_to_listener, while sound_levels_at
        // takes near before far. Mixing them up turns the slope of the gain round without an error
        // from the compiler.
        return U32(call(game::sound_listener_relative, eye.x, eye.y, eye.z, game::float_bits(heading), hear.x, hear.y,
                        hear.z, far, near, out, out + 4, out + 8));
    }
    uint32_t pan() { return read_u32(out); }
    uint32_t gain() { return read_u32(out + 4); }
    uint32_t distance() { return read_u32(out + 8); }

    vaddr out = 0;
};

// Up to near the gain is 0x7FFF, then it falls by (d - near) * 32768 / (far - near). At 600
// between 100 and 1100 that takes off 16384 and leaves 0x3FFF. The two rows near 64,733 pin the
// cut-off: 64734 would leave 400 and counts as silence, 64732 leaves 401 and is kept.
TEST_F(Listeners, GainFallsLinearlyFromNearToFar) {
    struct Row {
        int32_t d, near;
        uint32_t far, gain;
        // The pan is worked out only for a sound that can be heard, so a row with gain 0 expects
        // the marker to survive in the pan word. The gain and the distance are stored either way.
        bool pan_written;
    } rows[] = {
        {100, 100, 1100, 0x7FFF, true},  {600, 100, 1100, 0x3FFF, true}, {1100, 100, 1100, 0, false},
        {50, 100, 1100, 0x7FFF, true},   {64734, 0, 65536, 0, false},     {64732, 0, 65536, 401, true},
        {20000, 0, 0x8000 | 4000, 0, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(law({0, 0, -1000}, 0, {0, 0, r.d}, r.far, r.near), static_cast<uint32_t>(r.d));
        EXPECT_EQ(gain(), r.gain) << r.d;
        EXPECT_EQ(distance(), static_cast<uint32_t>(r.d));
        EXPECT_EQ(pan() != 0xAAAA, r.pan_written) << r.d;
    }
}

// Bit 15 of far is a switch and not part of the distance, so 0x8000 | 600 still means a far of
// 600. The same point 500 straight up is at distance 0 with the bit and 500 without it, where the
// gain drops by 400 * 32768 / 500 = 26214 to 6553.
TEST_F(Listeners, FarWithBitFifteenMeasuresAcrossOnly) {
    EXPECT_EQ(law({0, 0, -1000}, 0, {0, 500, 0}, 0x8000 | 600, 100), 0u) << "straight above is at distance 0";
    EXPECT_EQ(gain(), 0x7FFFu);
    EXPECT_EQ(law({0, 0, -1000}, 0, {300, 500, -400}, 0x8000 | 2000, 100), 300u + 400u - 150u)
        << "across x and z, the smaller halved; y left out";
    EXPECT_EQ(law({0, 0, -1000}, 0, {0, 500, 0}, 600, 100), 500u);
    EXPECT_EQ(gain(), static_cast<uint32_t>(0x7FFF - (-400 * 32768) / -500));
}

// The rows fit an angle a, in byte angles from straight ahead, of the point's bearing plus half
// the heading. From -32 up to but not including 32 the pan is 64 + 2a, so heading 62 gives 64 + 62
// = 126. Beyond that bit 7 marks the rear, and the low bits come back toward the middle: 159 - a
// on the right (a = 64 gives 0x5F, stored as 0xDF), |a| - 31 on the left (64 gives 0x21, stored as
// 0xA1), and 64 further round.
TEST_F(Listeners, PanFollowsTheAngleFromTheHeading) {
    struct Row {
        // The rows with eyes at (10, 0, 5) and (30, 0, 0) carry a heading of 40 that would shift
        // the pan by 40, yet expect 0x40: a vector this short gives no usable direction and is
        // centred.
        P eye;
        float heading;
        uint32_t pan;
    } rows[] = {
        {{0, 0, -1000}, 0, 0x40},    {{0, 0, -1000}, 62, 126},   {{0, 0, -1000}, 64, 0xFF},
        {{0, 0, -1000}, 128, 0xDF},  {{0, 0, -1000}, -64, 0},    {{0, 0, -1000}, -66, 0x82},
        {{0, 0, -1000}, -192, 0xC1}, {{0, 0, -1000}, 192, 0xC0}, {{0, 0, -1000}, 200, 0xC0},
        {{0, 0, 1000}, 0, 0xC0},     {{1000, 0, 0}, 0, 0xDF},    {{-1000, 0, 0}, 0, 0xA1},
        {{10, 0, 5}, 40, 0x40},      {{30, 0, 0}, 40, 0x40},
        // The angle turned by the heading: 64 - 30 = 34, the rear zone.
        {{1000, 0, 0}, -60, 0xFD},
        // c = 31.9 and -32.4 are truncated toward zero (31 and -32), neither
        // rounded nor floored.
        {{0, 0, -1000}, 63.8f, 126}, {{0, 0, -1000}, -64.8f, 0},
    };
    for (const Row& r : rows) {
        law(r.eye, r.heading, {0, 0, 100}, 1100, 100);
        EXPECT_EQ(pan(), r.pan) << r.eye.x << "," << r.eye.z << " heading " << r.heading;
    }
    // The gain address is still given, so the call shows that a zero pan or distance address is
    // skipped on its own and the returned distance of 100 does not depend on either.
    EXPECT_EQ(call(game::sound_listener_relative, 0, 0, -1000, 0, 0, 0, 100, 1100, 100, 0, out + 4, 0), 100u)
        << "no pan or distance address";
    EXPECT_EQ(gain(), 0x7FFFu);
}

// With near equal to far the fall has a length of 0 to divide by, and the routine stops at its
// break. The distance of 5 lies well inside near, so being close does not avoid the division.
TEST_F(Listeners, NearEqualToFarReachesTheBreak) {
    // The matcher looks at the child's stderr, so the statement first points stdout there to catch
    // a message printed on either stream. It runs in the child process, which leaves the parent's
    // stdout as it was.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            law({0, 0, -1000}, 0, {0, 0, 5}, 700, 700);
        },
        ::testing::ExitedWithCode(1), "Encountered break at original vram 0x1000A420");
}

// The offset here is in whole byte angles, unlike the heading above: 32 already reaches the rear
// limit and gives 0xFF, where a heading of 64 was needed. A direction of length 1 is not taken for
// a point too close to place, as (1, 0) gives 0xDF.
TEST_F(Listeners, PanFromADirection) {
    struct Row {
        float x, z;
        int32_t offset;
        uint32_t pan;
    } rows[] = {{0, -1, 0, 64}, {0, -1, 32, 0xFF}, {0, -1, -32, 0}, {0, -1, 100, 0xC0}, {1, 0, 0, 0xDF}, {0, 2, 0, 0xC0}};
    for (const Row& r : rows) {
        EXPECT_EQ(game::call_with_float_pair(rdram, &ctx, game::sound_pan_from_direction, r.x, r.z, r.offset), r.pan)
            << r.x << "," << r.z << " + " << r.offset;
    }
}

// Coordinates lose their fraction toward zero, so -1.7 becomes -1 and 2.9 becomes 2; rounding down
// would give -2. The point and the eye have opposite signs, which makes it plain which of them a
// listener took for hearing.
TEST_F(Listeners, RefreshTakesTheCamerasPointsAndHeading) {
    const vaddr cameras = reserve(listener_camera::size * 2);
    write_u32(game::audio_ext::camera_records, cameras);
    for (uint32_t i = 0; i < 2; i++) {
        const vaddr c = cameras + listener_camera::size * i;
        for (uint32_t k = 0; k < 3; k++) {
            game::write_f32(rdram, c + listener_camera::point[k], -1.7f - 10.0f * k - 100.0f * i);
            game::write_f32(rdram, c + listener_camera::eye[k], 2.9f + 10.0f * k + 100.0f * i);
        }
        game::write_f32(rdram, c + listener_camera::heading, 1.25f + i);
    }
    const auto listener = [&](uint32_t i) {
        std::vector<int32_t> v;
        for (uint32_t k = 0; k < 6; k++) v.push_back(S32(read_u32(at::sound_listeners + li::size * i + 4 * k)));
        return v;
    };
    sound_listeners_refresh(rdram);
    EXPECT_EQ(listener(0), (std::vector<int32_t>{-1, -11, -21, 2, 12, 22})) << "one view hears at the camera's point";
    EXPECT_EQ(game::read_f32(rdram, at::sound_listeners + li::heading), 1.25f);
    write_u32(cameras + listener_camera::flags, listener_camera::eye_hears);
    sound_listeners_refresh(rdram);
    EXPECT_EQ(listener(0), (std::vector<int32_t>{2, 12, 22, 2, 12, 22}));
    write_u32(cameras + listener_camera::flags, 0);
    // With last_view_index at 1 there are two views, so the second record is filled as well, from
    // the second camera. The flag was cleared just before, which leaves the number of views as the
    // sole reason for hearing at the eye.
    write_u32(game::audio_ext::last_view_index, 1);
    sound_listeners_refresh(rdram);
    EXPECT_EQ(listener(0), (std::vector<int32_t>{2, 12, 22, 2, 12, 22})) << "with two views both hear at the eye";
    EXPECT_EQ(listener(1), (std::vector<int32_t>{102, 112, 122, 102, 112, 122}));
}

TEST_F(Listeners, TheNearestListenerHears) {
    // Listener 1 hears from far away, so its gain tells which one was used.
    set_listener(0, {0, 0, 0}, {0, 0, 0});
    // The eye and the hearing point are set far apart on purpose. If this listener is chosen for a
    // point near its eye, the point is still about 5,000 from where it hears, past the far of
    // 2250, and the gain of 0 gives the choice away.
    set_listener(1, {5000, 0, 0}, {0, 0, 200});
    set_listener(2, {0, 0, 0}, {0, 0, 900});
    const vaddr pan = reserve(4);
    const auto gain_at = [&](P p) {
        return U32(call(game::sound_levels_at, 0, p.x, p.y, p.z, pan, 250, 2250));
    };
    // At z = 101 listener 1's eye is 99 away and listener 0's 101, so the choice moves over, while
    // at 100 the two are equal. In the last row the eye distances are 1000, 800 and 100; listener
    // 2 wins and hears from 1000, giving 32767 - 12288 = 20479.
    struct Row {
        int32_t last_view;
        P point;
        uint32_t gain;
    } rows[] = {
        {0, {0, 0, 200}, 0x7FFF},   // one view: listener 0 whatever is nearer
        {1, {0, 0, 100}, 0x7FFF},   // a tie keeps listener 0
        {1, {0, 0, 101}, 0},        // listener 1 is nearer
        {-1, {0, 0, 200}, 0x7FFF},  // no view: listener 0, nothing scanned
        {2, {0, 0, 1000}, static_cast<uint32_t>(0x7FFF - (-750 * 32768) / -2000)},
    };
    for (const Row& r : rows) {
        write_u32(game::audio_ext::last_view_index, static_cast<uint32_t>(r.last_view));
        EXPECT_EQ(gain_at(r.point), r.gain) << r.last_view << " " << r.point.z;
    }
    // Squares are compared unsigned: listener 0's eye lies 48,000 away (a
    // square above 2^31, negative if read signed), listener 1's 1,000, so
    // listener 1 hears from 1,250 away.
    write_u32(game::audio_ext::last_view_index, 1);
    // Listener 0 hears at the very point asked about, so choosing it by mistake would give full
    // gain and not the expected 16383.
    set_listener(0, {-20000, 0, 0}, {28000, 0, 0});
    set_listener(1, {-20000, 0, 1250}, {-19000, 0, 0});
    EXPECT_EQ(gain_at({-20000, 0, 0}), static_cast<uint32_t>(0x7FFF - (-1000 * 32768) / -2000));

    set_listener(0, {0, 0, 0}, {0, 0, 0});
    write_u32(game::audio_ext::last_view_index, 0);
    const vaddr results = reserve(12);
    // The same law with a volume applied: 1100 lies halfway between 100 and 2100, so the gain is
    // 16383, and 16383 * 0x4000 >> 15 gives 8191. The plain distance is both returned and stored.
    EXPECT_EQ(call(game::sound_point_to_listener, 0, 0, 1100, 0x4000, 2100, 100, results, results + 4, results + 8),
              1100u);
    EXPECT_EQ(read_u32(results + 4), ((0x7FFFu - 16384) * 0x4000) >> 15);
    EXPECT_EQ(read_u32(results + 8), 1100u);
}

class PathSources : public Listeners {
protected:
    // One path of points along the room; index 2 of the room's tables.
    void set_path(const std::vector<P>& points) {
        // The 8 bytes beyond the points keep the reservation from being empty when a path has
        // none, so the table entry still points at reserved memory. A point takes 8 bytes, of
        // which the first three halfwords are its signed coordinates.
        const vaddr path = reserve(8 * static_cast<uint32_t>(points.size()) + 8);
        for (size_t k = 0; k < points.size(); k++) {
            write_u16(path + 8 * k, static_cast<uint16_t>(points[k].x));
            write_u16(path + 8 * k + 2, static_cast<uint16_t>(points[k].y));
            write_u16(path + 8 * k + 4, static_cast<uint16_t>(points[k].z));
        }
        const vaddr paths = reserve(16), counts = reserve(4);
        write_u32(paths + 8, path);
        write_u8(counts + 2, static_cast<uint8_t>(points.size()));
        write_u32(game::audio_ext::placement_script_ptrs, paths);
        write_u32(game::audio_ext::placement_kinds, counts);
    }
    // The distance from the hearing point to the path's source point.
    uint32_t source_distance(P hear) {
        // Only the distance word gets the marker, because the empty path test needs to see that
        // nothing was stored there.
        write_u32(out + 8, 0xAAAA);
        return U32(call(game::sound_path_to_listener, 2, 0, 0, 0, 0, hear.x, hear.y, hear.z, 30000, 10, out, out + 4,
                        out + 8));
    }
};

// The nearest vertex is found first, and within a squared distance of 28,000 it is the source as
// it stands: offsets 120, 12 and 116 give exactly 28,000. At 28,001 the segments are tried and the
// foot at 160 is used, where the vertex would have given 176. A segment of no length has to be
// passed over, as its projection would divide by 0.
TEST_F(PathSources, TheSourceIsTheNearestPointOfThePath) {
    const std::vector<P> straight = {{0, 0, 0}, {1000, 0, 0}, {2000, 0, 0}, {3000, 0, 0}};
    struct Row {
        std::vector<P> path;
        P hear;
        uint32_t distance;
        const char* what;
    } rows[] = {
        {{{500, 0, 0}}, {3500, 0, 4000}, 4000 + (3000 * 11 >> 5), "a single point is the source"},
        {straight, {1120, 12, 116}, 162, "squared distance 28,000: the vertex"},
        {straight, {1049, 0, 160}, 160, "28,001: the foot on the segment"},
        {straight, {1300, 0, 400}, 400, "the foot of the perpendicular after the vertex"},
        {straight, {1700, 0, -400}, 400, "the foot on the segment before the vertex"},
        {{{0, 0, 0}, {1000, 0, 0}}, {1300, 0, 400}, 400 + (300 * 11 >> 5), "past the last vertex: the vertex"},
        {{{0, 0, 0}, {1000, 0, 0}}, {-300, 0, 400}, 400 + (300 * 11 >> 5), "before the first vertex: the vertex"},
        {{{0, 0, 0}, {0, 0, 0}, {1000, 0, 0}}, {-300, 0, 400}, 400 + (300 * 11 >> 5), "a segment of no length"},
    };
    for (const Row& r : rows) {
        set_path(r.path);
        EXPECT_EQ(source_distance(r.hear), r.distance) << r.what;
        EXPECT_EQ(distance(), r.distance) << r.what;
    }
}

// The return value of 0 alone would look like a source at the hearing point, so the surviving
// marker is what tells an empty path apart.
TEST_F(PathSources, AnEmptyPathStoresNothing) {
    set_path({});
    EXPECT_EQ(source_distance({1, 2, 3}), 0u);
    EXPECT_EQ(distance(), 0xAAAAu);
}

// On a bent path off every axis the projection goes through the game's
// vector services: the dot product of the segment d and the way e from its
// start to the hearing point, the length of d (on the first segment only
// when that product is not negative), and d scaled onto the foot of the
// perpendicular (left whole when the foot lies past the segment's end).
TEST_F(PathSources, TheProjectionGoesThroughTheVectorServices) {
    set_path({{0, 0, 0}, {1000, 200, -300}, {1700, 600, -200}, {2600, 600, -1000}});
    std::vector<std::string> seen;
    const auto vector = [](const test::DeclaredCall& call, const char* word) {
        const std::vector<float> v = call.held<float>(word, 3);
        return testing::PrintToString(v);
    };
    // The fakes note their arguments and then run the real service, so the projection still gets
    // true results. For the scale the noting must come first, because it works in place and the
    // vector is overwritten afterwards.
    neighbours.fake(game::fn::fast_vec3_dot, [&](uint8_t* r, recomp_context* c) {
        const auto call = neighbours.last(game::fn::fast_vec3_dot);
        seen.push_back("dot " + vector(call, "a") + " " + vector(call, "b"));
        game::fast_vec3_dot(r, c);
    });
    neighbours.fake(game::fn::fast_vec3_length, [&](uint8_t* r, recomp_context* c) {
        seen.push_back("length " + vector(neighbours.last(game::fn::fast_vec3_length), "v"));
        game::fast_vec3_length(r, c);
    });
    neighbours.fake(game::fn::vec3_scale, [&](uint8_t* r, recomp_context* c) {
        const auto call = neighbours.last(game::fn::vec3_scale);
        EXPECT_EQ(call.address("out"), call.address("v")) << "d itself is scaled";
        seen.push_back("scale " + vector(call, "v"));
        game::vec3_scale(r, c);
    });
    const auto v = [](float x, float y, float z) { return testing::PrintToString(std::vector<float>{x, y, z}); };
    const std::string after = v(900, 0, -800), middle = v(700, 400, 100), start = v(1000, 200, -300);
    // The law's distance from the hearing point to the source point.
    const auto approx = [](P d) {
        std::array<int32_t, 3> a = {std::abs(d.x), std::abs(d.y), std::abs(d.z)};
        std::sort(a.begin(), a.end());
        return static_cast<uint32_t>(a[2] + (a[1] * 11 >> 5) + (a[0] >> 2));
    };
    // In these rows the segment tried first leads to the nearer of the nearest vertex's two
    // neighbours. The source coordinates are cut toward zero: in the first row the share is 254500
    // / 1450000, or 0.1755, which moves (1700, 600, -200) along (900, 0, -800) to about (1857.97,
    // 600, -340.4).
    struct Row {
        P hear, source;
        std::vector<std::string> calls;
        const char* what;
    } rows[] = {
        {{2757, 914, 671}, {1857, 600, -340}, {"dot " + after + " " + v(1057, 314, 871), "length " + after, "scale " + after},
         "the foot on the segment after the nearest vertex"},
        {{2051, 23, -32},
         {1812, 600, -300},
         {"dot " + middle + " " + v(1051, -177, 268), "length " + middle, "dot " + after + " " + v(351, -577, 168),
          "length " + after, "scale " + after},
         "past the end of the segment before it: the one after"},
        {{1064, -279, -165},
         {936, 187, -280},
         {"dot " + middle + " " + v(64, -479, 135), "dot " + start + " " + v(1064, -279, -165), "length " + start,
          "scale " + start},
         "behind the segment after it: no length, the one before"},
        {{1069, 111, -1412},
         {1000, 200, -300},
         {"dot " + middle + " " + v(69, -89, -1112), "dot " + start + " " + v(1069, 111, -1412), "length " + start},
         "past the end of the second segment: its end point"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        seen.clear();
        const uint32_t want = approx({r.source.x - r.hear.x, r.source.y - r.hear.y, r.source.z - r.hear.z});
        EXPECT_EQ(source_distance(r.hear), want);
        EXPECT_EQ(distance(), want);
        EXPECT_EQ(seen, r.calls);
    }
}

// At 1000 the gain is 32767 - 14745 = 18022, and 0x6000 scaled by it gives 13516. The pan 0xDF is
// split, with its low seven bits going to the pan and bit 7 to the send. A sound past far is
// refused before it takes a channel, so the next channel stays free.
TEST_F(Listeners, AOneShotAtAPointStartsWithItsLevels) {
    set_listener(0, {0, 0, 0}, {0, 0, 0});
    const uint16_t h = static_cast<uint16_t>(call(game::sound_play_3d_impl, 0, 9, 0x6000, 0, 0x11, 0, 1000, 0, 0, 100, 2100));
    ASSERT_NE(h, 0);
    const vaddr s = state_of(h);
    const uint32_t g = 0x7FFF - (-900 * 32768) / -2000;
    EXPECT_EQ(read_u16(s + ss::volume), (0x6000u * g) >> 15);
    EXPECT_EQ(read_u8(s + ss::pan), 0x5F) << "a point to the right, without the rear flag bit";
    EXPECT_EQ(read_u8(s + ss::fx_mix), 0x11 | 0x80) << "the rear flag travels in the send";
    EXPECT_EQ(call(game::sound_play_3d_impl, 0, 9, 0x6000, 0, 0, 0, 3000, 0, 0, 100, 2100), 0u) << "beyond far";
    EXPECT_EQ(read_u16(channel(1) + sound_channel::handle), 0);
}

TEST_F(Listeners, UpdatesSendEveryParameterForThePoint) {
    set_listener(0, {0, 0, 0}, {0, 0, 0});
    const uint16_t h = play();
    const vaddr s = state_of(h);
    call(game::cents_to_ratio, 100);
    // The ratio has to be read right after the call, as later calls share the same context. Taking
    // it from the game's own routine lets the pitch be compared bit for bit.
    const uint32_t semitone = game::float_bits(ctx.f0.fl);
    call(game::sound_update_position, h, 0x4000, 100, 0x21, 0, 0, 0, -1100, 100, 2100);
    const uint32_t g = 0x7FFF - (-1000 * 32768) / -2000;
    EXPECT_EQ(events_for(s), (std::vector<std::pair<uint16_t, uint32_t>>{
                                 {se::volume, (0x4000 * g) >> 15}, {se::pan, 0x40}, {se::fx_send, 0x21},
                                 {se::pitch, semitone}, {se::prepare, 0}}))
        << "posted at once, ahead of the start a frame later";

    const uint16_t quiet = play();
    // Unlike a one-shot, which is not started when it is out of reach, a sound that already runs
    // still gets the full set of events. Its volume goes to 0, and 0 cents is sent as a ratio of
    // 1.0.
    call(game::sound_update_position, quiet, 0x4000, 0, 0x21, 0, 5000, 0, 0, 100, 2100);
    EXPECT_EQ(events_for(state_of(quiet)),
              (std::vector<std::pair<uint16_t, uint32_t>>{{se::volume, 0}, {se::pan, 0x40}, {se::fx_send, 0x21},
                                                          {se::pitch, game::float_bits(1.0f)}, {se::prepare, 0}}))
        << "too faint for a pan: sent centred";

    // A re-pan sends no volume. The point at 20,000 still gets its rear flag because this caller
    // asks with a near of 32760, which keeps such distances at full gain and so lets the pan be
    // worked out.
    struct Row {
        P point;
        uint32_t pan, send;
    } rows[] = {{{0, 0, -1000}, 0x40, 0}, {{0, 0, 1000}, 0x40, 0x80}, {{-1000, 0, 0}, 0x21, 0x80}, {{0, 0, 20000}, 0x40, 0x80}};
    for (const Row& r : rows) {
        const uint16_t other = play();
        call(game::sound_update_pan, other, r.point.x, r.point.y, r.point.z);
        EXPECT_EQ(events_for(state_of(other)), (std::vector<std::pair<uint16_t, uint32_t>>{
                                                   {se::pan, r.pan}, {se::fx_send, r.send}, {se::prepare, 0}}))
            << r.point.x << "," << r.point.z;
    }
}

// The word the three callers do not read themselves reaches the level
// computation as it came (all ones from the re-pan), with the point and
// distances in their places, for a replacement that reads it.
TEST_F(Listeners, TheUnreadWordReachesTheLevelComputation) {
    neighbours.fake(game::fn::sound_levels_at, [](uint8_t* r, recomp_context* c) {
        game::write_u32(r, game::arg_word(r, c, 4), 0x45);
        // The level must not be 0, or the one-shot would be given up as too faint. The fake also
        // fills the pan word, since its callers read it after the call.
        c->r2 = 0x6000;
    });
    const uint16_t h = play();
    struct Row {
        const char* caller;
        std::function<void()> run;
        std::string levels;
    } rows[] = {
        {"one-shot",
         [&] { call(game::sound_play_3d_impl, 0, 9, 0x6000, 0, 0x11, 0xC0FFEE, 310, -47, 1200, 150, 2600); },
         "sound_levels_at not_read_a=0xC0FFEE x=310 y=-47 z=1200 near=150 far=2600"},
        {"move", [&] { call(game::sound_update_position, h, 0x4000, 100, 0x21, 0xBADF00D, -820, 33, 415, 90, 1700); },
         "sound_levels_at not_read_a=0xBADF00D x=-820 y=33 z=415 near=90 far=1700"},
        {"re-pan", [&] { call(game::sound_update_pan, h, 77, -5, -640); },
         "sound_levels_at not_read_a=0xFFFFFFFF x=77 y=-5 z=-640 near=32760 far=32765"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caller);
        neighbours.clear_calls();
        row.run();
        ASSERT_EQ(neighbours.count(game::fn::sound_levels_at), 1u);
        EXPECT_EQ(neighbours.last(game::fn::sound_levels_at).describe(), row.levels);
    }
}

// The bus changes on the way out of override 3 and not for just any change: setting 5 first leaves
// it at 0. The second override has a word of its own, so setting it to 5 is checked separately.
TEST_F(Listeners, LeavingOverrideThreeGivesGameSoundsBusOneAgain) {
    write_u8(at::sound_default_bus, 0);
    call(game::sound_listener_set_override, 5);
    EXPECT_EQ(read_u8(at::sound_default_bus), 0);
    call(game::sound_listener_set_override, 3);
    call(game::sound_listener_set_override, 0);
    EXPECT_EQ(read_u8(at::sound_default_bus), 1);
    EXPECT_EQ(read_u32(at::sound_env_override1), 0u);
    call(game::sound_listener_set_override2, 5);
    EXPECT_EQ(read_u32(at::sound_env_override2), 5u);
}

} // namespace listeners_test
