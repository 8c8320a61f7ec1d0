/*
 * Runs the game's screen overlay routines against planted memory and checks what they return,
 * write and pass on. The first group builds a linked list of flares, runs the pass and compares
 * the recorded draw calls; fakes decide whether a point is in front and which depth lies under it,
 * so those answers are set before the pass runs. The second group checks the projection of a sun
 * direction through a simple known matrix. The last one fills a depth buffer and checks which
 * pixel each flare receives. Flare records and the list head live in emulated memory and are what
 * the routines and tests share.
 */
#include <gtest/gtest.h>

#include <vector>

#include "depth_table.h"
#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/framework/lens_flares.h"
#include "game/framework/scene_effect_routines.h"
#include "game/framework/screen_overlays.h"
#include "game/framework/state_resets.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/viewports.h"
#include "game/hud/projection.h"
#include "game/kernel/scheduler.h"
#include "support/game_fixture.h"

namespace screen_overlays_test {

using game::vaddr;
namespace fl = game::flare;
namespace sd = game::state_data;
namespace od = game::overlay_data;

constexpr vaddr list = 0x80400000, flares = 0x80300000, sun_direction = 0x80310000, level_info = 0x80320000;
constexpr uint32_t sun_set = 5;

// The overlay pass over flares planted in a list, with the single-flare draw
// faked: it records its arguments and appends one command.
class ScreenOverlays : public test::GameFixture {
protected:
    // One recorded call of the single-flare draw. The defaulted comparison lets a whole vector of
    // draws be checked at once, so an extra, missing or reordered draw fails as surely as a wrong
    // argument.
    struct Draw {
        vaddr flare;
        uint32_t row, count, factor;
        int32_t brightness;
        vaddr flash;
        bool operator==(const Draw&) const = default;
    };

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        framework_test::plant_depth_table(rdram);
        // The sun's direction is reached in two steps: the level's header names a set, here 5, and
        // that set picks a four-byte entry of the direction table. A zero entry there means that
        // the level has no sun direction.
        write_u32(sd::level_info_header, level_info);
        write_u8(level_info + od::level_sun_set, sun_set);
        write_u32(sd::sun_direction_table + 4 * sun_set, sun_direction);
        write_u8(sd::room_sun_flag, 1);
        // The three tables get different values for each kind, so a draw that read the wrong table
        // or the wrong kind could not match: kind 1 must arrive as row 11, count 21 and factor 31.
        for (uint32_t kind = 0; kind < 2; kind++) {
            write_u8(od::kind_rows + kind, static_cast<uint8_t>(10 + kind));
            write_u8(od::kind_counts + kind, static_cast<uint8_t>(20 + kind));
            write_u8(od::kind_flash_factors + kind, static_cast<uint8_t>(30 + kind));
        }
        neighbours.fake(game::fn::flare_draw, [this](uint8_t* mem, recomp_context* c) {
            const test::DeclaredCall d = neighbours.last(game::fn::flare_draw);
            draws.push_back({d.address("flare"), d.u32("row"), d.u32("ghosts"), d.u32("factor"),
                             static_cast<int32_t>(d.u32("brightness")), d.address("flash")});
            // Only the command's first word is written. Returning eight bytes further on makes the
            // end of the pass count the draws: two flares end at list + 16.
            game::write_u32(mem, d.address("list"), 0xE7000000);
            c->r2 = game::reg_of(d.address("list") + 8);
        });
        neighbours.fake(game::fn::sun_screen_position, [this](uint8_t* mem, recomp_context* c) {
            game::write_f32(mem, neighbours.last(game::fn::sun_screen_position).address("screen_x"), 50.0f);
            // The fake reads the member when it is called, so a test can change the answer between
            // two passes without installing the fake again.
            c->r2 = sun_in_front;
        });
        neighbours.fake(game::fn::flare_project, [this](uint8_t* mem, recomp_context* c) {
            game::write_u32(mem, neighbours.last(game::fn::flare_project).address("sampled"), sampled_depth);
            c->r2 = point_in_front;
        });
    }

    // Writes flare i and links it at the tail. Flares must be made in order from 0, since flare i
    // is hooked onto the record 0x40 before it; making flare 0 again resets the head and its zero
    // next field, which leaves a list of one.
    vaddr flare(uint32_t i, uint8_t flags, uint8_t kind = 0, uint8_t strength = 255) {
        const vaddr f = flares + 0x40 * i;
        write_u8(f + fl::flags, flags);
        write_u8(f + fl::kind, kind);
        write_u8(f + fl::strength, strength);
        write_u32(f + fl::next, 0);
        if (i == 0) write_u32(sd::flare_list, f);
        else write_u32(f - 0x40 + fl::next, f);
        return f;
    }

    vaddr pass() { return static_cast<vaddr>(call(game::screen_overlays_draw, list, 0u)); }

    std::vector<Draw> draws;
    int sun_in_front = 1, point_in_front = 1;
    uint32_t sampled_depth = 0;
};

TEST_F(ScreenOverlays, TheSunShowsWhereNothingCoversTheSky) {
    struct Case {
        const char* what;
        uint8_t sun_flag;
        vaddr direction;
        int in_front;
        uint16_t sample;
        bool drawn;
        int32_t brightness;
    };
    // Being covered and being hidden are different results. A sample other than the cleared one
    // still gives a draw, only with the covered brightness, while a sun behind the camera, a room
    // without the flag or a zero direction gives no draw at all.
    const Case cases[] = {
        {"nothing drawn over it", 1, sun_direction, 1, game::depth_sample::cleared, true, fl::sun_visible},
        {"anything drawn over it", 1, sun_direction, 1, 0xFFF8, true, fl::covered},
        {"behind the camera", 1, sun_direction, 0, game::depth_sample::cleared, false, 0},
        {"a room without a sun", 0, sun_direction, 1, game::depth_sample::cleared, false, 0},
        {"a level without a sun direction", 1, 0, 1, game::depth_sample::cleared, false, 0},
    };
    for (const Case& c : cases) {
        draws.clear();
        // Recorded calls pile up across cases, so they are dropped together with the draws before
        // each pass.
        neighbours.clear_calls();
        write_u8(sd::room_sun_flag, c.sun_flag);
        write_u32(sd::sun_direction_table + 4 * sun_set, c.direction);
        sun_in_front = c.in_front;
        const vaddr f = flare(0, fl::sun | fl::drives_flash, 1);
        write_u16(f + fl::sampled_depth, c.sample);
        // A nonzero level is planted because the two outcomes differ: a hidden flare that drives
        // the flash must clear it to 0, and a drawn one must leave it alone and hand its address
        // to the draw, which is faked here and so changes nothing.
        write_u8(sd::screen_flash_level, 77);
        const vaddr end = pass();
        if (c.drawn) {
            EXPECT_EQ(draws, (std::vector<Draw>{{f, 11, 21, 31, c.brightness, sd::screen_flash_level}})) << c.what;
            EXPECT_EQ(end, list + 8) << c.what;
            EXPECT_EQ(read_u8(sd::screen_flash_level), 77) << c.what;
        } else {
            EXPECT_TRUE(draws.empty()) << c.what;
            EXPECT_EQ(end, list) << c.what;
            EXPECT_EQ(read_u8(sd::screen_flash_level), 0) << c.what << ": a hidden flash source puts the flash out";
        }
    }
    // The last case left the table entry at zero, which would keep the sun from being projected at
    // all, so the entry is put back before the arguments are checked.
    write_u8(sd::room_sun_flag, 1);
    write_u32(sd::sun_direction_table + 4 * sun_set, sun_direction);
    for (uint32_t i = 0; i < 3; i++) write_f32(sun_direction + 4 * i, 0.5f * static_cast<float>(i + 1));
    draws.clear();
    neighbours.clear_calls();
    const vaddr f = flare(0, fl::sun);
    pass();
    const auto asked = neighbours.calls_to(game::fn::sun_screen_position);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].words({"x", "y", "z"}),
              (std::vector<uint32_t>{game::float_bits(0.5f), game::float_bits(1.0f), game::float_bits(1.5f)}))
        << "z as its bit pattern";
    // The projection writes straight into the flare's own screen fields, where the depth sampling
    // later finds the position.
    EXPECT_EQ(asked[0].address("screen_x"), f + fl::screen_x);
    EXPECT_EQ(asked[0].address("screen_y"), f + fl::screen_y);
}

TEST_F(ScreenOverlays, APointFlareShowsWhenNothingNearerIsDrawnThere) {
    struct Case {
        int in_front;
        uint16_t expected;
        uint32_t sampled;
        bool drawn;
        int32_t brightness;
    };
    // The allowance is just under 30 depth units: expected 1029 over a sample of 1000 differs by
    // 29 and is visible, 1030 differs by 30 and is covered. With 10 against 2000 the difference is
    // negative, so it has to be compared as signed; wrapped to unsigned it would look huge and
    // cover the flare.
    const Case cases[] = {
        {1, 1000, 1000, true, fl::point_visible}, {1, 1029, 1000, true, fl::point_visible},
        {1, 1030, 1000, true, fl::covered},       {1, 10, 2000, true, fl::point_visible},
        {0, 1000, 1000, false, 0},
    };
    for (const Case& c : cases) {
        draws.clear();
        point_in_front = c.in_front;
        sampled_depth = c.sampled;
        const vaddr f = flare(0, 0);
        write_u16(f + fl::expected_depth, c.expected);
        write_u8(sd::screen_flash_level, 77);
        pass();
        if (c.drawn) {
            // The flash address is 0 because the flare has no flag for driving the flash.
            EXPECT_EQ(draws, (std::vector<Draw>{{f, 10, 20, 30, c.brightness, 0}})) << c.expected;
        } else {
            EXPECT_TRUE(draws.empty());
        }
        EXPECT_EQ(read_u8(sd::screen_flash_level), 77) << "a flare without the flash flag leaves it";
    }
}

TEST_F(ScreenOverlays, EveryEnabledFlareIsDrawnInListOrder) {
    write_u8(game::flare_data::texture_loaded, 1);
    // The middle flare has a strength of 0, which is what disables it. It sits between two drawn
    // ones to show that skipping it neither ends the walk nor leaves a gap in the command list.
    const vaddr a = flare(0, 0), off = flare(1, 0, 0, 0), b = flare(2, fl::sun, 1);
    write_u16(b + fl::sampled_depth, game::depth_sample::cleared);
    const vaddr end = pass();
    EXPECT_EQ(end, list + 16);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].flare, a);
    EXPECT_EQ(draws[1].flare, b);
    EXPECT_EQ(neighbours.calls_to(game::fn::flare_draw)[1].address("list"), list + 8) << "the list runs on from one flare to the next";
    // The count is one because only the first flare takes the point path; the sun flare gets its
    // position from the other projection.
    EXPECT_EQ(neighbours.count(game::fn::flare_project), 1u) << "the disabled flare is not even projected";
    EXPECT_NE(off, 0u);
    EXPECT_EQ(read_u8(game::flare_data::texture_loaded), 0) << "each pass sets the texture up afresh";
}

TEST_F(ScreenOverlays, TheConeOfADirectionalFlareMakesItVisibleWhateverTheStaleSample) {
    // The fixture's fake projection gives way to the game's own, so that the direction and cone
    // fields are really used. Only the point projection beneath it stays faked, answering in front
    // with a w of 1.
    neighbours.fake(game::fn::flare_project, [](uint8_t* mem, recomp_context* c) { game::flare_project(mem, c); });
    neighbours.fake(game::fn::viewport_project_point, [this](uint8_t* mem, recomp_context* c) {
        game::write_f32(mem, neighbours.last(game::fn::viewport_project_point).address("w"), 1.0f);
        c->r2 = 1;
    });
    const vaddr views = 0x80330000;
    write_u32(game::viewports, views);
    write_u16(views + game::viewport_record::rsp_viewports + 12, 0x3FF);  // every point's depth 0x7FE0
    write_u32(game::camera_records, 0x80340000);
    const vaddr f = flare(0, fl::directional);
    write_f32(f + fl::point + 8, 100.0f);
    write_f32(f + fl::direction, 1.0f);  // looking across the eye's line to the point
    write_f32(f + fl::cone, 0.5f);
    write_u16(f + fl::sampled_depth, framework_test::depth_of(5));  // an old sample, far nearer than the point
    write_u16(f + fl::expected_depth, 0x1234);
    pass();
    ASSERT_EQ(draws.size(), 1u);
    // Judged by the planted sample alone the flare would count as covered, so this brightness can
    // only come from the cone.
    EXPECT_EQ(draws[0].brightness, fl::point_visible);
}

// The direction's projection with a faked rotation that answers a matrix
// taking (x, y, z) to (x, y, z) with w = z.
class SunScreenPosition : public test::GameFixture {
protected:
    static constexpr vaddr views = 0x80330000, cameras = 0x80340000, out = 0x80350000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        write_u32(game::viewports, views);
        write_u32(game::camera_records, cameras);
        // View 1 is current, and only the second viewport and camera records are filled in, so a
        // routine that read record 0 would miss these sizes and angles.
        write_u32(game::current_viewport, 1);
        const vaddr v1 = views + game::viewport_record::size;
        write_f32(v1 + game::viewport_record::half_width, 73.0f);
        write_f32(v1 + game::viewport_record::half_height, 54.0f);
        const vaddr c1 = cameras + game::camera_record::size;
        game::store(rdram, c1, game::camera_record::pitch, 10.0f);
        game::store(rdram, c1, game::camera_record::view_yaw, 20.0f);
        game::store(rdram, c1, game::camera_record::roll, 30.0f);
        neighbours.fake(game::fn::viewport_rotation_matrix, [this](uint8_t* mem, recomp_context*) {
            const vaddr m = neighbours.last(game::fn::viewport_rotation_matrix).address("m");
            // Elements 0, 5 and 10 are the diagonal. Element 11 copies z into w and element 15
            // stays 0, so the tests choose w simply by choosing z.
            for (uint32_t i = 0; i < 16; i++) game::write_f32(mem, m + 4 * i, i == 0 || i == 5 || i == 10 || i == 11 ? 1.0f : 0.0f);
        });
        // The outputs start at a value no test expects, which shows that the routine really writes
        // them.
        write_f32(out, 99.0f);
        write_f32(out + 4, 99.0f);
    }

    // x and y travel as floats but z as its bit pattern in an integer argument, followed by the
    // two output addresses.
    uint32_t project(float x, float y, float z) {
        return static_cast<uint32_t>(
            game::call_with_float_pair(rdram, &ctx, game::sun_screen_position, x, y, game::float_bits(z), out, out + 4));
    }
};

// At (18, 10) over w = 18.5 the screen point is (18 x 73) / 18.5 from the
// centre, a float that 18 x (73 / 18.5) or (18 / 18.5) x 73 misses; y alike.
TEST_F(SunScreenPosition, ADirectionInFrontLandsAboutTheViewCentre) {
    EXPECT_EQ(project(18.0f, 10.0f, 18.5f), 1u);
    EXPECT_EQ(read_f32(out), 73.0f + (18.0f * 73.0f) / 18.5f);
    // The vertical offset is subtracted because screen y grows downwards: 54 - 540 / 18.5 is about
    // 24.8, above the centre.
    EXPECT_EQ(read_f32(out + 4), 54.0f - (10.0f * 54.0f) / 18.5f);
    const auto turn = neighbours.calls_to(game::fn::viewport_rotation_matrix);
    ASSERT_EQ(turn.size(), 1u);
    EXPECT_EQ(turn[0].u32("view"), 1u) << "the current view";
    // Pitch and yaw are negated on their way to the rotation and roll is not; three different
    // angles keep a swap from passing unnoticed.
    EXPECT_EQ(turn[0].f32("rx"), -10.0f);
    EXPECT_EQ(turn[0].f32("ry"), -20.0f);
    EXPECT_EQ(turn[0].f32("rz"), 30.0f);
}

TEST_F(SunScreenPosition, WOfTenOrLessIsBehindTheCamera) {
    // The limit is inclusive: a w of exactly 10 is refused and 10.001 is accepted. A refusal also
    // sets both outputs to 0, hence the refill on each turn.
    for (const float z : {10.0f, 0.0f, -50.0f}) {
        write_f32(out, 99.0f);
        write_f32(out + 4, 99.0f);
        EXPECT_EQ(project(20.0f, 10.0f, z), 0u) << z;
        EXPECT_EQ(read_f32(out), 0.0f);
        EXPECT_EQ(read_f32(out + 4), 0.0f);
    }
    EXPECT_EQ(project(20.0f, 10.0f, 10.001f), 1u);
}

using OverlayDepthSample = test::GameFixture;

TEST_F(OverlayDepthSample, FlaresOnTheScreenTakeThePixelUnderThem) {
    constexpr vaddr zbuffer = 0x80500000;
    write_u32(game::zbuffer_address, zbuffer);
    write_u32(game::screen_width, 292);
    write_u32(game::screen_height, 216);
    // Each pixel gets a value worked out from its column and row, cut to 16 bits, so a wrong row
    // width or swapped axes would read a different number.
    for (uint32_t y = 0; y < 216; y++)
        for (uint32_t x = 0; x < 292; x++) write_u16(zbuffer + 2 * (x + 292 * y), static_cast<uint16_t>(x * 7 + y * 1000));
    struct Case {
        float x, y;
        bool sampled;
        uint16_t pixel;
    };
    // Positions are truncated to whole pixels, so (10.5, 3.99) reads column 10 of row 3, which
    // holds 3070. The range check has to come before that: -0.5 would truncate to column 0, yet it
    // is off the screen. The width and height themselves are already outside.
    const Case cases[] = {
        {0.0f, 0.0f, true, 0},          {291.9f, 215.9f, true, 291 * 7 + 215000 % 65536},
        {10.5f, 3.99f, true, 70 + 3000}, {292.0f, 5.0f, false, 0},
        {-0.5f, 5.0f, false, 0},        {5.0f, 216.0f, false, 0},
        {5.0f, -1.0f, false, 0},
    };
    // Holds the address where the next flare's address must go: first the list head, then the next
    // field of the flare just made. The zero written after the loop ends the list.
    vaddr link = game::state_data::flare_list;
    for (size_t i = 0; i < std::size(cases); i++) {
        const vaddr f = 0x80300000 + 0x40 * static_cast<vaddr>(i);
        write_u32(link, f);
        link = f + fl::next;
        write_f32(f + fl::screen_x, cases[i].x);
        write_f32(f + fl::screen_y, cases[i].y);
        // This marker must survive in flares off the screen, which keep their old sample.
        write_u16(f + fl::sampled_depth, 0xABCD);
    }
    write_u32(link, 0);
    call(game::overlay_depth_sample);
    for (size_t i = 0; i < std::size(cases); i++) {
        const vaddr f = 0x80300000 + 0x40 * static_cast<vaddr>(i);
        EXPECT_EQ(read_u16(f + fl::sampled_depth), cases[i].sampled ? cases[i].pixel : 0xABCD)
            << cases[i].x << ", " << cases[i].y;
    }
}

} // namespace screen_overlays_test
