/*
 * Checks how lens flares are kept, projected and drawn by calling the game's routines on console
 * memory and reading the results back from it. The list tests run on a working game heap, so a
 * created flare is a heap block that a later create may be given again. The drawing and projection
 * tests put a hand-made record at a fixed address instead and fake the neighbouring routines,
 * which lets them see the arguments passed and choose the answers. Levels that move with time
 * follow frame_ticks, so the tick count is set before a draw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "depth_table.h"
#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/framework/lens_flares.h"
#include "game/framework/scene_effect_routines.h"
#include "game/framework/state_resets.h"
#include "game/gfx/viewports.h"
#include "game/hud/projection.h"
#include "game/hud/sprites.h"
#include "game/kernel/scheduler.h"
#include "support/display_list_decoder.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"

namespace lens_flares_test {

using game::vaddr;
using game::state_data::flare_list;
namespace fl = game::flare;

// A test calls start_heap before its first create, since the records are heap blocks. The size is
// a parameter because one test needs a heap too small to give a record out.
class LensFlares : public test::GameFixture {
protected:
    void start_heap(uint32_t bytes) { test::start_game_heap(rdram, &ctx, neighbours, bytes); }

    vaddr create(uint32_t kind, uint32_t strength) { return static_cast<vaddr>(call(game::flare_create, kind, strength)); }

    // Follows the next links from the head and stops after eight records, so a link leading back
    // into the list gives a wrong answer instead of an endless loop. The tests never hold more
    // than four records at once.
    std::vector<vaddr> list() {
        std::vector<vaddr> out;
        for (vaddr r = read_u32(flare_list); r != 0 && out.size() < 8; r = read_u32(r + game::flare::next)) out.push_back(r);
        return out;
    }
};

TEST_F(LensFlares, CreatedRecordsJoinTheListInOrderWithTheirFieldsSet) {
    start_heap(0x10000);
    // A freed block full of old bytes is taken again: they must not leak into
    // the fields the overlay pass reads.
    const vaddr used = create(0, 0);
    // The next word is spared because the record is still linked: with 0xA5A5A5A5 there, unlinking
    // it would leave the head pointing at no record. A field that create left unset would read
    // back as 0xA5 bytes below.
    for (uint32_t i = 0; i < game::flare::size; i++)
        if (i < game::flare::next || i >= game::flare::next + 4) write_u8(used + i, 0xA5);
    call(game::flare_destroy, used);
    const vaddr a = create(0, 255);
    // Both arguments are wider than the bytes they land in: 0x101 must be kept as kind 1 and 0x1FF
    // as strength 0xFF, with nothing spilling into the bytes beside them.
    const vaddr b = create(0x101, 0x1FF);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    // The zero checks below mean something only if one of the two records got the soiled block; on
    // fresh memory they could pass by luck.
    ASSERT_TRUE(a == used || b == used);
    EXPECT_EQ(list(), (std::vector<vaddr>{a, b}));
    EXPECT_EQ(read_u32(a + game::flare::next), b);
    EXPECT_EQ(read_u8(a + game::flare::flags), 0);
    EXPECT_EQ(read_u16(a + game::flare::intensity), 0);
    EXPECT_EQ(read_u8(b + game::flare::kind), 1);
    EXPECT_EQ(read_u8(b + game::flare::strength), 0xFF);
    EXPECT_EQ(read_u8(b + game::flare::flags), 0);
    EXPECT_EQ(read_u16(b + game::flare::intensity), 0);
    EXPECT_EQ(read_u32(b + game::flare::screen_x), 0u);
    EXPECT_EQ(read_u32(b + game::flare::screen_y), 0u);
}

TEST_F(LensFlares, DestroyUnlinksHeadMiddleAndTailAndIgnoresStrangers) {
    start_heap(0x10000);
    // Compared again at the very end: an equal largest free block shows that all four records went
    // back to the heap and merged, and that the repeated destroys did not change it.
    const uint32_t free_before = test::game_heap_largest_free(rdram);
    const vaddr a = create(0, 1), b = create(0, 2), c = create(1, 3), d = create(1, 4);
    call(game::flare_destroy, b);
    EXPECT_EQ(list(), (std::vector<vaddr>{a, c, d}));
    call(game::flare_destroy, b);  // no longer listed
    // An address that create never returned. Destroy has to find a record in the list before it
    // unlinks or frees it, so this call must change nothing.
    call(game::flare_destroy, 0x80012340u);
    EXPECT_EQ(list(), (std::vector<vaddr>{a, c, d}));
    call(game::flare_destroy, a);
    EXPECT_EQ(list(), (std::vector<vaddr>{c, d}));
    call(game::flare_destroy, d);
    EXPECT_EQ(list(), (std::vector<vaddr>{c}));
    call(game::flare_destroy, c);
    EXPECT_EQ(read_u32(flare_list), 0u);
    call(game::flare_destroy, c);  // an empty list
    EXPECT_EQ(test::game_heap_largest_free(rdram), free_before);
}

TEST_F(LensFlares, ARefusedAllocationGivesZeroAndKeepsTheList) {
    // The heap refuses these blocks while its largest free block is under 30,720 bytes.
    start_heap(0x7000);
    // 0x7000 is 28,672 bytes, so even the untouched heap is under the limit. The head is set to 0
    // by hand, so that the 0 read afterwards shows a list left alone by the refused create.
    write_u32(flare_list, 0);
    EXPECT_EQ(create(0, 255), 0u);
    EXPECT_EQ(read_u32(flare_list), 0u);
}

// One flare drawn over a 292 x 216 screen, with the sprite drawers faked:
// the texture set-up appends one marker command, each sprite another and
// records what it was given.
class LensFlareDraw : public test::GameFixture {
protected:
    static constexpr vaddr list = 0x80400000, record = 0x80300000, flash = 0x80310000;
    // Top bytes 0x11 and 0x22 differ from those of the commands the draw writes itself (0xE7,
    // 0xFC, 0xEF), so the finished list shows where each faked call took its turn.
    static constexpr uint32_t texture_marker = 0x11000000, sprite_marker = 0x22000000;
    static constexpr float centre_x = 146.0f, centre_y = 108.0f;

    struct Sprite {
        float x, y;
        int16_t scale_x, scale_y;
        uint8_t alpha, colour[3], tint_off;
        uint32_t desc;
    };

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        write_u32(game::screen_width, 292);
        write_u32(game::screen_height, 216);
        write_u32(game::frame_ticks, 1);
        write_f32(game::draw2d_scale_x, 1.0f);
        // The two scales differ so that a mix-up of the axes shows: a ghost of size 255 comes out
        // as 4096 across and 8192 down.
        write_f32(game::draw2d_scale_y, 2.0f);
        neighbours.fake(game::fn::sprite_desc_draw, [this](uint8_t* mem, recomp_context* c) {
            append(mem, c, neighbours.last(game::fn::sprite_desc_draw).address("dl"), texture_marker);
        });
        neighbours.fake(game::fn::sprite_draw_scaled, [this](uint8_t* mem, recomp_context* c) {
            const test::DeclaredCall d = neighbours.last(game::fn::sprite_draw_scaled);
            // The instance and the tint switch are read during the call, since the same memory may
            // be filled again for the next ghost. Reading them after the draw could show the last
            // ghost's values for all.
            const vaddr s = d.address("instance");
            namespace sp = game::sprite_params;
            sprites.push_back({d.f32("x"), d.f32("y"), game::read_s16(mem, s + sp::scale_x),
                               game::read_s16(mem, s + sp::scale_y), game::read_u8(mem, s + sp::alpha),
                               {game::read_u8(mem, s + 0x0B), game::read_u8(mem, s + 0x0C), game::read_u8(mem, s + 0x0D)},
                               game::read_u8(mem, game::sprite_tint_off), game::read_u32(mem, s + sp::desc)});
            append(mem, c, d.address("dl"), sprite_marker);
        });
        // Starts at 1, so the 0 recorded with each ghost shows that the draw cleared it before it
        // called the sprite drawer.
        write_u8(game::sprite_tint_off, 1);
        place(centre_x, centre_y);
        write_u8(record + fl::strength, 255);
    }

    // Keeps the contract of a routine that extends a display list: it writes one 8-byte command
    // and returns the address after it in r2, where the caller goes on writing. The cast to
    // int32_t sign-extends the address, as a 32-bit result is held in a wider register.
    static void append(uint8_t* mem, recomp_context* c, vaddr at, uint32_t marker) {
        game::write_u32(mem, at, marker);
        game::write_u32(mem, at + 4, 0);
        c->r2 = static_cast<int32_t>(at + 8);
    }

    void place(float x, float y) {
        write_f32(record + fl::screen_x, x);
        write_f32(record + fl::screen_y, y);
    }

    // One flare_draw; the list's end.
    vaddr draw(int32_t brightness, uint32_t factor = 1, uint32_t ghosts = 0, uint32_t row = 0, vaddr flash_at = flash) {
        // The game routine takes row and ghosts before factor and brightness, so the order here
        // differs from the parameters above. A flash_at of 0 means that there is no flash byte.
        return static_cast<vaddr>(call(game::flare_draw, list, record, row, ghosts, factor,
                                       static_cast<uint32_t>(brightness), flash_at));
    }

    int16_t intensity() { return static_cast<int16_t>(read_u16(record + fl::intensity)); }

    // Takes the first word of each 8-byte command; end is the address after the last command, so a
    // draw that wrote nothing gives an empty vector.
    std::vector<uint32_t> first_words(vaddr end) {
        std::vector<uint32_t> out;
        for (vaddr p = list; p < end; p += 8) out.push_back(read_u32(p));
        return out;
    }

    std::vector<Sprite> sprites;
};

TEST_F(LensFlareDraw, FlashAndIntensityTargetsByPlaceAndBrightness) {
    struct Case {
        const char* what;
        float x, y;
        uint32_t factor;
        int32_t brightness;
        uint8_t flash, intensity;
    };
    // The intensity target is 1,760,000 / (10,000 + D), where D is the squared distance x factor /
    // 10. At the centre that is 176, and a sun's x 255 / 256 makes it 175. Ten pixels right with
    // factor 10, D is 100 and 1,760,000 / 10,100 truncates to 174, while the flash falls off
    // faster, to 29. In the rows with factor 0 the place still matters to the intensity: off the
    // screen it goes to 0 while the flash stays at 176.
    const Case cases[] = {
        {"a sun at the centre", centre_x, centre_y, 1, fl::sun_visible, 176, 175},
        {"a point flare at the centre", centre_x, centre_y, 1, fl::point_visible, 176, 176},
        {"a covered light", centre_x, centre_y, 1, fl::covered, 0, 0},
        {"flash factor 0 is the centre anywhere", 20.0f, 30.0f, 0, fl::sun_visible, 176, 175},
        {"ten pixels right, factor 10", centre_x + 10.0f, centre_y, 10, fl::point_visible, 29, 174},
        {"x 1.5 is off the drawn strip", 1.5f, centre_y, 0, fl::point_visible, 176, 0},
        {"y at the height is off the screen", centre_x, 216.0f, 0, fl::point_visible, 176, 0},
        // D = 59² x 255 / 10 = 88,765: (1,760,000 / 98,765) x 255 / 256 = 16,
        // where the product taken first would give 17.
        {"a sun 59 pixels right, factor 255", centre_x + 59.0f, centre_y, 255, fl::sun_visible, 0, 16},
        // 3,000 pixels right with factor 255 wraps a 32-bit square round to
        // near the centre: no flash from there.
        {"far off the screen", centre_x + 3000.0f, centre_y, 255, fl::point_visible, 0, 0},
    };
    write_u32(game::frame_ticks, 100);  // steps large enough to reach any target at once
    for (const Case& c : cases) {
        place(c.x, c.y);
        // Both levels start at 90, between the targets 0 and 176, so the cases cover moves in both
        // directions.
        write_u8(flash, 90);
        write_u16(record + fl::intensity, 90);
        draw(c.brightness, c.factor);
        EXPECT_EQ(read_u8(flash), c.flash) << c.what;
        EXPECT_EQ(intensity(), c.intensity) << c.what;
    }
}

TEST_F(LensFlareDraw, FlashAndIntensityMoveAFewStepsEachTick) {
    // Per frame: the ticks, the brightness, then the flash level and the
    // intensity after it (targets 176 and 176; 0 and 0 when covered).
    struct Frame {
        uint32_t ticks;
        int32_t brightness;
        uint8_t flash;
        int16_t intensity;
    };
    // The flash moves 5 and the intensity 10 for each tick, both stopping at their target, and
    // each frame starts from the levels the last one left. The 17 ticks take the flash from 15 to
    // 100, but the intensity from 30 to 176 instead of 200. Near the end a covered light takes the
    // intensity from 6 to 0, not to -4.
    const Frame frames[] = {
        {1, fl::point_visible, 5, 10},  {2, fl::point_visible, 15, 30},   {0, fl::point_visible, 15, 30},
        {17, fl::point_visible, 100, 176}, {1, fl::point_visible, 105, 176}, {1, fl::covered, 100, 166},
        {16, fl::covered, 20, 6},       {1, fl::covered, 15, 0},          {3, fl::covered, 0, 0},
    };
    write_u8(flash, 0);
    for (size_t i = 0; i < std::size(frames); i++) {
        write_u32(game::frame_ticks, frames[i].ticks);
        draw(frames[i].brightness);
        EXPECT_EQ(read_u8(flash), frames[i].flash) << "frame " << i;
        EXPECT_EQ(intensity(), frames[i].intensity) << "frame " << i;
    }
}

TEST_F(LensFlareDraw, WithoutAFlashByteOnlyTheIntensityMoves) {
    write_u8(flash, 33);
    // The last 0 is the flash address. The byte at the usual place must keep its 33, while the
    // intensity takes its normal one-tick step from 0 to 10.
    draw(fl::point_visible, 1, 0, 0, 0);
    EXPECT_EQ(read_u8(flash), 33);
    EXPECT_EQ(intensity(), 10);
}

TEST_F(LensFlareDraw, GhostsLieOnTheLineThroughTheCentreWithTheirRowSizes) {
    const uint8_t row1[] = {64, 128, 255};
    // A row of ghost sizes is seven bytes long, so row 1 starts at offset 7.
    for (uint32_t i = 0; i < 3; i++) write_u8(game::flare_data::ghost_sizes + 7 + i, row1[i]);
    place(centre_x + 100.0f, centre_y - 50.0f);
    // With factor 0 the target is 176 wherever the flare is, so one tick lifts 128 to 138. Each
    // ghost's alpha is then 138 x 200 >> 8 = 107.
    write_u16(record + fl::intensity, 128);
    write_u8(record + fl::strength, 200);
    const vaddr end = draw(fl::point_visible, 0, 3, 1);
    ASSERT_EQ(sprites.size(), 3u);
    // Fractions of the way from the flare to the centre, where 1.0 would be the centre itself.
    // Across, the ghosts lie at centre + 60, + 20 and, past the centre, - 20. Down, size / 64 is
    // added: the first is at -50 + 20 + 1 = -29 from the centre.
    const float along[] = {0.4f, 0.8f, 1.2f};
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(sprites[i].x, centre_x + 100.0f - 100.0f * along[i], 1e-3);
        EXPECT_NEAR(sprites[i].y, centre_y - 50.0f + 50.0f * along[i] + row1[i] / 64.0f, 1e-3);
        // Size 255 stands for full scale, and the division truncates: 64 gives 1028 across and
        // 2056 down.
        EXPECT_EQ(sprites[i].scale_x, row1[i] * 4096 / 255);
        EXPECT_EQ(sprites[i].scale_y, row1[i] * 8192 / 255);
        EXPECT_EQ(sprites[i].alpha, 138 * 200 >> 8) << "the intensity after this frame's step, by the strength";
        EXPECT_EQ(sprites[i].colour[0] | sprites[i].colour[1] | sprites[i].colour[2], 0);
        EXPECT_EQ(sprites[i].tint_off, 0);
        EXPECT_EQ(sprites[i].desc, game::flare_data::texture);
    }
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(read_u8(game::sprite_tint + i), 255);
    // The set-up, three commands and the texture marker, comes once. Every ghost then brings its
    // sprite and a pipe sync (0xE7) after it, which makes ten commands for three ghosts.
    EXPECT_EQ(first_words(end), (std::vector<uint32_t>{0xE7000000, 0xFC000000 | 0xFFB3FF, 0xEF002C0F, texture_marker,
                                                        sprite_marker, 0xE7000000, sprite_marker, 0xE7000000,
                                                        sprite_marker, 0xE7000000}));
}

TEST_F(LensFlareDraw, TheTextureIsSetUpOncePerFrameEvenWithoutGhosts) {
    // Any level that is still above 0 after the step will do: a flare that has faded out would
    // skip the texture set-up as well.
    write_u16(record + fl::intensity, 50);
    const vaddr end = draw(fl::point_visible, 1, 0);
    EXPECT_EQ(test::display_list_texts(rdram, list, end),
              (std::vector<std::string>{"pipe sync", "combine 0xFFB3FF 0xFF65FEFF", "other mode 0x002C0F 0x00504344",
                                        test::describe_command(texture_marker, 0)}));
    EXPECT_EQ(read_u8(game::flare_data::texture_loaded), 1);
    const auto texture_setup = neighbours.calls_to(game::fn::sprite_desc_draw);
    ASSERT_EQ(texture_setup.size(), 1u);
    EXPECT_EQ(texture_setup[0].address("descriptor"), game::flare_data::texture);
    const test::DeclaredCall& setup = texture_setup[0];
    EXPECT_EQ((std::vector<uint32_t>{setup.u32("strip"), setup.u32("s_fraction"), setup.u32("wrap"), setup.u32("s_origin"),
                                     setup.u32("t_origin"), setup.u32("keep")}),
              (std::vector<uint32_t>{0, 0, 2, 256, 256, 3}));
    // A second flare of the same frame draws on the set-up already made.
    EXPECT_EQ(draw(fl::point_visible, 1, 0), list);
}

TEST_F(LensFlareDraw, NothingIsDrawnFarFromTheCentreOrOnceFadedOut) {
    struct Case {
        const char* what;
        float x, y;
        uint32_t factor;
        int16_t intensity;
    };
    // Each row has one reason not to draw. The intensity is signed: -10 is stored as 0xFFF6, which
    // read as unsigned would be a very bright 65,526. In the second row D is 1,000² x 2 / 10 =
    // 200,000. The last two use factor 0, which makes D 0, so only the limits on x and y can stop
    // them, and 2,000 itself is already outside.
    const Case cases[] = {
        {"faded out", centre_x, centre_y, 1, -10},
        {"distance 200,000", centre_x + 1000.0f, centre_y, 2, 100},
        {"x beyond 2,000", 2000.0f, centre_y, 0, 100},
        {"y beyond -2,000", centre_x, -2000.0f, 0, 100},
    };
    for (const Case& c : cases) {
        place(c.x, c.y);
        write_u16(record + fl::intensity, static_cast<uint16_t>(c.intensity));
        // Covered lowers the level by one tick's step, so 100 is still 90 when the draw decides:
        // the last three rows are stopped by place and not by fading. An end equal to list means
        // that no command was written.
        EXPECT_EQ(draw(fl::covered, c.factor, 3), list) << c.what;
    }
    EXPECT_TRUE(sprites.empty());
    EXPECT_EQ(neighbours.count(game::fn::sprite_desc_draw), 0u);
}

// The projection of a point flare through a faked viewport projection that
// answers a screen point, depth 300 and w 600.
class FlareProjection : public test::GameFixture {
protected:
    static constexpr vaddr record = 0x80300000, sampled = 0x80310000, views = 0x80320000, cameras = 0x80330000;

    void SetUp() override {
        GameFixture::SetUp();
        framework_test::plant_depth_table(rdram);
        write_u32(game::viewports, views);
        write_u32(game::camera_records, cameras);
        write_u8(game::frame_parity, 1);
        // Depth scale 511 and translation 300 for this parity, others for
        // the other one.
        const vaddr vp = views + game::viewport_record::rsp_viewports;
        // The first four values belong to parity 0. If they were used while frame_parity is 1, the
        // expected depth would be (200 + 0.5 x 100) x 32 = 8,000 instead of 17,776.
        write_u16(vp + 4, 100);
        write_u16(vp + 12, 200);
        write_u16(vp + 16 + 4, 511);
        write_u16(vp + 16 + 12, 300);
        // Camera 0's eye, and another view's camera elsewhere.
        for (uint32_t i = 0; i < 3; i++) {
            game::store(rdram, cameras, game::camera_record::eye[i], eye[i]);
            game::store(rdram, cameras + game::camera_record::size, game::camera_record::eye[i], -500.0f);
        }
        // A projection that picked its camera by this index would get the eye at -500 on each
        // axis, and the cone test would see a different angle.
        write_u32(game::current_viewport, 1);
        neighbours.fake(game::fn::viewport_project_point, [this](uint8_t* mem, recomp_context* c) {
            const test::DeclaredCall p = neighbours.last(game::fn::viewport_project_point);
            game::write_f32(mem, p.address("screen_x"), 120.0f);
            game::write_f32(mem, p.address("screen_y"), 80.0f);
            game::write_f32(mem, p.address("depth"), 300.0f);
            game::write_f32(mem, p.address("w"), 600.0f);
            c->r2 = in_front;
        });
        for (uint32_t i = 0; i < 3; i++) write_f32(record + fl::point + 4 * i, 100.0f * static_cast<float>(i + 1));
        // The record holds the sample in its encoded form; the planted depth table turns it back
        // into 700.
        write_u16(record + fl::sampled_depth, framework_test::depth_of(700));
        // Marker values, so that a depth which was not written can be told from one written as 0.
        write_u32(sampled, 0xDEADBEEF);
        write_u16(record + fl::expected_depth, 0xBEEF);
    }

    // A directional flare along (0.6, 0, 0.8), seen from camera 0's eye.
    void directional(float threshold) {
        write_u8(record + fl::flags, fl::directional);
        write_f32(record + fl::direction, 0.6f);
        write_f32(record + fl::direction + 8, 0.8f);
        write_f32(record + fl::cone, threshold);
    }

    static constexpr float eye[3] = {50.0f, -20.0f, 40.0f};

    uint32_t project() { return static_cast<uint32_t>(call(game::flare_project, record, sampled)); }

    int in_front = 1;
};

TEST_F(FlareProjection, APointInReachGetsItsScreenPlaceAndBothDepths) {
    EXPECT_EQ(project(), 1u);
    EXPECT_EQ(read_f32(record + fl::screen_x), 120.0f);
    EXPECT_EQ(read_f32(record + fl::screen_y), 80.0f);
    // Depth over w is 300 / 600 = 0.5, so the value is (300 + 255.5) x 32 = 17,776, in the same
    // units as the decoded sample it is compared with.
    EXPECT_EQ(read_u16(record + fl::expected_depth), static_cast<uint16_t>(trunc_w_s((300.0f + 0.5f * 511.0f) * 32.0f)));
    EXPECT_EQ(read_u32(sampled), 700u);
    const auto c = neighbours.calls_to(game::fn::viewport_project_point);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].f32("z"), 300.0f);
    EXPECT_EQ(c[0].f32("limit"), 4000.0f) << "the reach";
}

TEST_F(FlareProjection, APointOutOfReachOrBehindLeavesTheDepthsAlone) {
    // The fake still fills in the screen point when it answers 0, so only the two depths can show
    // that the projection stopped there.
    in_front = 0;
    EXPECT_EQ(project(), 0u);
    EXPECT_EQ(read_u32(sampled), 0xDEADBEEFu);
    EXPECT_EQ(read_u16(record + fl::expected_depth), 0xBEEF);
}

TEST_F(FlareProjection, ADirectionalFlareOutsideItsConeCountsAsInFront) {
    // The point (100, 200, 300) seen from the eye (50, -20, 40).
    const float d[3] = {50.0f, 220.0f, 260.0f};
    // The cosine of the angle between the flare's direction and the line from the eye to the
    // point: 238 / 344.2, about 0.691. The direction has length 1, so only d's length is divided
    // out.
    const float c = (d[0] * 0.6f + d[2] * 0.8f) / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A threshold just above the cosine puts the eye outside the cone. The call still returns 1,
    // but the sample is replaced by the expected depth.
    directional(c + 0.01f);
    EXPECT_EQ(project(), 1u);
    EXPECT_EQ(read_u32(sampled), read_u16(record + fl::expected_depth)) << "no depth difference to hide it";
    directional(c - 0.01f);
    EXPECT_EQ(project(), 1u);
    EXPECT_EQ(read_u32(sampled), 700u) << "inside the cone the sample is tested";
}

} // namespace lens_flares_test
