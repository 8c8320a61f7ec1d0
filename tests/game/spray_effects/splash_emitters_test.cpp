// Splash emitters: the class-7 emitter over a recording object creator, its
// batches of droplets through the real droplet spawner into a recording
// template creator, and the droplets' shrink, wobble, fade and landing; a
// landing's mark through the real floor decal creator on the heap.
#include <cmath>

#include <unistd.h>

#include "game/gfx/matrix.h"
#include "game/hud/sprites.h"
#include "game/modes/object_lists.h"
#include "game/modes/sprite_objects.h"
#include "game/sprite_particles/emitter_particles.h"
#include "game/sprite_particles/floor_decals.h"
#include "game/spray_effects/splash_emitters.h"
#include "lamp_splash_fixture.h"
#include "support/game_heap.h"
#include "game/audio/positioned_sounds.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"

namespace splash_emitters_test {

using game::vaddr;
namespace se = game::splash_emitter;
namespace sp = game::splash_droplet;
namespace so = game::sprite_object;
namespace sd = game::splash_data;
// The three addresses lie 0x10000 bytes apart, so the blocks written at them cannot overlap. The
// faked object creator hands back `emitter`, `plant_droplet` builds its object at `droplet`, and
// `followed` holds a plain position vector that the emitter is told to track.
constexpr vaddr emitter = 0x80540000, droplet = 0x80550000, followed = 0x80560000;

// Two creators are replaced so that a batch can be inspected without real objects. `object_create`
// hands back one planted emitter, and the droplet creator copies the template it receives and then
// refuses. The tests therefore judge droplets by their templates, and the droplet update is run on
// an object planted by hand.
class SplashEmitter : public test::LampSplashFixture {
protected:
    void SetUp() override {
        LampSplashFixture::SetUp();
        // Degrees to radians. `TheDropletTemplate` multiplies by the same expression when it works
        // out its angle, so the two must stay equal to the last bit for the truncated positions
        // and speeds to agree.
        write_f32(sd::degree_factor, 3.14159265f / 180.0f);
        // Not powers of two, so a regrouped product rounds otherwise.
        write_f32(sd::wobble_decay, 0.55f);
        // The two scales differ so that a width computed with the height's scale, or the reverse,
        // gives another number.
        write_f32(sd::wobble_scale_a, 0.3f);
        write_f32(sd::wobble_scale_b, 0.7f);
        // Entry i holds 0x80400000 + 0x10 * i, so the word found in a template tells which entry
        // was read: preset 3 gives 0x80400030.
        for (uint32_t i = 0; i < 64; i++) write_u32(sd::sprite_entries + 4 * i, 0x80400000 + 0x10 * i);
        neighbours.fake(game::fn::object_create, [this](uint8_t* rd, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::object_create);
            // A zero in r2 is the refusal. The emitter creator has to pass it on as its own result
            // and write no fields through it.
            if (refuse_emitter) {
                c->r2 = 0;
                return;
            }
            // The block is cleared first because repeated creations in one test get the same
            // address; otherwise fields of the previous emitter would still be there. Class, group
            // and tag then go where the object header keeps them, the last two taken from the
            // received arguments.
            for (uint32_t i = 0; i < 0x40; i += 4) game::write_u32(rd, emitter + i, 0);
            game::write_u8(rd, emitter, 7);
            game::write_u8(rd, emitter + 1, static_cast<uint8_t>(received.u32("group")));
            game::write_u8(rd, emitter + 0x0C, static_cast<uint8_t>(received.u32("tag")));
            c->r2 = game::reg_of(emitter);
        });
        neighbours.fake(game::fn::object_create_from_template56, [this](uint8_t* rd, recomp_context* c) {
            // The template is copied while the call is running, since its source belongs to the
            // caller and may be reused for the next droplet of the batch.
            droplets.push_back(block(rd, neighbours.last(game::fn::object_create_from_template56).address("source"),
                                     so::template_size));
            c->r2 = 0;  // refused: the emitter goes on with the next
        });
        neighbours.fake(game::fn::floor_decal_create);
        neighbours.fake(game::fn::sound_play_3d);
    }

    vaddr create(uint32_t per_frame, uint32_t lifetime, vaddr follow = 0) {
        // Preset 3, variant 3, point (10, -20, 30), then the speeds, ranges and sizes, with tag 5
        // and group 1 at the end. The odd vertical speed 801 is chosen so that its half as much
        // again, 1201.5, shows the integer truncation to 1201.
        return U32(call(game::effect_class7_create, 3u, 3u, 10u, U32(-20), 30u, 801u, 1200u, 400u, 200u, 102u, 455u,
                        per_frame, lifetime, follow, 5u, 1u));
    }
    // The expected values use the game's own sine and cosine, so a difference in the last bit from
    // the host's library cannot move a truncated result.
    float game_sin(float a) { return game::fn::sinf(rdram, &ctx, a); }
    float game_cos(float a) { return game::fn::cosf(rdram, &ctx, a); }
    // The result is read from f0, the register that carries a float result. The default routine is
    // the sine; the wobble test passes the cosine's address for the height.
    float byte_sin(uint32_t a, vaddr at = game::fn::byte_angle_sinf.address) {
        call(LOOKUP_FUNC(at), a);
        return ctx.f0.fl;
    }
    // A droplet takes four integer draws, so callers pass four times the number of droplets they
    // expect.
    void zeros(size_t n) {
        for (size_t i = 0; i < n; i++) draws->script_u32({0});
    }
    // A droplet at height y over ground g, falling at vy.
    void plant_droplet(uint32_t variant, int16_t y, int16_t g, int16_t vy) {
        // Fields that are not set below start at 0, whatever an earlier case in the same test left
        // there.
        for (uint32_t i = 0; i < 0x60; i += 4) write_u32(droplet + i, 0);
        write_u8(droplet + 0x0C, 5);
        write_u8(droplet + 1, 1);
        write_u32(droplet + sp::variant.offset, variant);
        write_u16(droplet + so::pos.offset, 40);
        write_u16(droplet + so::pos.offset + 2, static_cast<uint16_t>(y));
        write_u16(droplet + so::pos.offset + 4, static_cast<uint16_t>(-60));
        write_u16(droplet + sp::ground.offset, static_cast<uint16_t>(g));
        write_u16(droplet + so::speed_y.offset, static_cast<uint16_t>(vy));
        // A lifetime well above 0 lets the tests tell a droplet that is still falling (400) from
        // one that landed (0).
        write_u16(droplet + so::lifetime.offset, 400);
        write_u8(droplet + sp::alpha.offset, 255);
        write_u16(droplet + sp::end_size.offset, 102);
        write_u16(droplet + so::width.offset, 200);
        write_u16(droplet + so::height.offset, 200);
    }

    std::vector<Bytes> droplets;
    bool refuse_emitter = false;
};

// The checks cover both what the creator asks for and where it stores its arguments.
TEST_F(SplashEmitter, TheCreatorFillsTheEmitterOrGivesNone) {
    const vaddr e = create(2, 30, followed);
    ASSERT_EQ(e, emitter);
    const auto made = neighbours.calls_to(game::fn::object_create).at(0);
    EXPECT_EQ((std::vector<uint32_t>{made.u32("cls"), made.u32("group"), made.u32("size"), made.u32("alignment"), made.u32("tag"), made.u32("request")}),
              (std::vector<uint32_t>{7, 1, 44, 0, 5, 1}));
    EXPECT_EQ(read_u32(e + se::followed.offset), followed);
    EXPECT_EQ(read_u8(e + se::preset.offset), 3u);
    EXPECT_EQ(read_u8(e + se::variant.offset), 3u);
    // The eleven halfwords start at 0x16 and take 22 bytes, so they end at byte 44, exactly the
    // size requested above. An added field would need a larger request.
    const int16_t expected[] = {10, -20, 30, 801, 1200, 400, 200, 102, 455, 2, 30};
    for (uint32_t i = 0; i < 11; i++) EXPECT_EQ(read_s16(e + 0x16 + 2 * i), expected[i]) << i;
    refuse_emitter = true;
    EXPECT_EQ(create(2, 30), 0u);
}

// The four fast droplets come on top of the requested number, so a request of 0 still throws four.
// They follow the ordinary ones, which is why the index alone tells them apart.
TEST_F(SplashEmitter, EachBatchThrowsTheAskedDropletsAndFourFastOnes) {
    for (uint32_t per_frame : {0u, 3u}) {
        droplets.clear();
        const vaddr e = create(per_frame, 30);
        zeros(4 * (per_frame + 4));
        call(game::splash_emitter_update, e);
        ASSERT_EQ(droplets.size(), per_frame + 4) << per_frame;
        for (uint32_t i = 0; i < droplets.size(); i++) {
            // Draws of 0: speeds are the bases less half their ranges.
            const bool fast = i >= per_frame;
            // An ordinary droplet gets 801 - 1200 / 2 = 201. A fast one has the base 801 * 3 / 2 =
            // 1201 and loses 1200, half of a doubled range, which leaves 1.
            EXPECT_EQ(be16(droplets[i], 0x20), fast ? 801 * 3 / 2 - 1200 : 801 - 600) << per_frame << " " << i;
            EXPECT_EQ(be16(droplets[i], 0x06), -20) << "ground: the emission point's height";
            EXPECT_EQ(be16(droplets[i], 0x12), -19) << "one unit above it";
        }
        EXPECT_EQ(read_s16(e + se::lifetime.offset), 29);
    }
}

// The lifetime is tested before it runs out for good: with 2, the updates find 2, 1 and 0, and the
// one that finds 0 still throws its batch before the emitter is destroyed.
TEST_F(SplashEmitter, LifetimeLGivesLPlusOneBatches) {
    const vaddr e = create(1, 2);
    int batches = 0;
    // The limit of 10 ends the loop if the emitter is not destroyed, so such a failure shows as a
    // wrong count and not as a hang.
    while (neighbours.count(game::fn::object_destroy) == 0 && batches < 10) {
        call(game::splash_emitter_update, e);
        batches++;
    }
    EXPECT_EQ(batches, 3);
    EXPECT_EQ(droplets.size(), 3u * 5u);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_destroy).at(0).address("object"), e);
}

TEST_F(SplashEmitter, AFollowedPointIsReadAnewEachFrame) {
    const vaddr e = create(1, 30, followed);
    // Both signs are used because the conversion truncates towards zero: 100.7 becomes 100 and
    // -250.2 becomes -250, where rounding down would give -251.
    for (float x : {100.7f, -250.2f}) {
        droplets.clear();
        game::write_vec3(rdram, followed, {x, 40.9f, 7.0f});
        draws->script_u32({180});  // straight along +z
        call(game::splash_emitter_update, e);
        EXPECT_EQ(be16(droplets.at(0), 0x10), static_cast<int16_t>(std::trunc(x))) << x;
        EXPECT_EQ(be16(droplets.at(0), 0x06), 40);
        // The scripted 180 adds 180 % 360 - 180 = 0 to the half turn, so the cosine is -1 and the
        // droplet starts 15 units back along z, at -8.
        EXPECT_EQ(be16(droplets.at(0), 0x14), 7 - 15) << "a half turn from the base direction";
    }
}

TEST_F(SplashEmitter, TheDropletTemplate) {
    // Direction draw 225 of 360: 45 degrees past the half turn from a base
    // of 0.3 degrees.
    draws->script_u32({225, 150, 700, 0x1234});
    call(game::splash_droplet_spawn, 3u, 2u, 100u, 50u, U32(-20), U32(-80), f(0.3f), 360u, 800u, 1200u, 400u, 200u,
         15u, 102u, 455u, 5u, 1u);
    ASSERT_EQ(droplets.size(), 1u);
    const Bytes& t = droplets[0];
    const float theta = (0.3f + 180.0f + 45.0f) * (3.14159265f / 180.0f), s = game_sin(theta), c = game_cos(theta);
    const float h = 400.0f + 150.0f - 100.0f;
    EXPECT_EQ(be32(t, 0x00), 0x80400030u) << "preset 3's sprite entry";
    EXPECT_EQ(be16(t, 0x04), 102);
    EXPECT_EQ(be16(t, 0x06), 50);
    EXPECT_EQ(be32(t, 0x08), 2u);
    EXPECT_EQ(be16(t, 0x0C), 0);
    EXPECT_EQ(be16(t, 0x0E), 256);
    // The angle is 225.3 degrees, with sine about -0.711 and cosine about -0.703. The start is
    // therefore 89 in x and -30 in z after truncation, and the horizontal speed of 450 splits into
    // -319 and -316.
    EXPECT_EQ(be16(t, 0x10), static_cast<int16_t>(std::trunc(100.0f + 15.0f * s)));
    EXPECT_EQ(be16(t, 0x12), 51);
    EXPECT_EQ(be16(t, 0x14), static_cast<int16_t>(std::trunc(-20.0f + 15.0f * c)));
    EXPECT_EQ(be16(t, 0x16), static_cast<int16_t>(std::trunc(h * s)));
    EXPECT_EQ(be16(t, 0x18), static_cast<int16_t>(std::trunc(h * c)));
    EXPECT_EQ(be16(t, 0x1A), 455);
    EXPECT_EQ(t.at(0x1F), 0);
    EXPECT_EQ(be16(t, 0x20), 800 + 700 - 600);
    EXPECT_EQ(be16(t, 0x22), -160);
    EXPECT_EQ(be16(t, 0x24), 455);
    EXPECT_EQ(be16(t, 0x26), 455);
    EXPECT_EQ(be16(t, 0x28), 400);
    EXPECT_EQ(t.at(0x2A), 0);
    EXPECT_EQ(t.at(0x2B), 0x34);
    EXPECT_EQ((Bytes(t.begin() + 0x2C, t.begin() + 0x30)), (Bytes{104, 56, 16, 255})) << "variant 2 is brown";
    EXPECT_EQ(be16(t, 0x34), 0);
    const auto made = neighbours.calls_to(game::fn::object_create_from_template56).at(0);
    EXPECT_EQ((std::vector<uint32_t>{made.u32("use_alt_class"), made.u32("extra"), made.u32("end_hook"), made.u32("tag"), made.u32("group")}),
              (std::vector<uint32_t>{0, 0, 0xFFFFFFFF, 5, 1}));
    EXPECT_EQ(draws->order(), "UUUU");
}

// The horizontal range is used as a divisor, so 0 is replaced by 1. Then 9 % 1 is 0 and half of 1
// is 0 in integers, which leaves the base speed of 400.
TEST_F(SplashEmitter, AZeroHorizontalRangeCountsAsOne) {
    draws->script_u32({7, 9, 11, 0});
    call(game::splash_droplet_spawn, 3u, 3u, 0u, 0u, 0u, 0u, f(0.0f), 360u, 800u, 1000u, 400u, 0u, 15u, 102u, 455u, 5u, 1u);
    ASSERT_EQ(droplets.size(), 1u);
    EXPECT_EQ(be16(droplets[0], 0x20), 800 + 11 - 500);
    EXPECT_EQ((Bytes(droplets[0].begin() + 0x2C, droplets[0].begin() + 0x2F)), (Bytes{255, 255, 255}));
    const float s = game_sin(7.0f * (3.14159265f / 180.0f));  // 180 + (7 % 360 - 180)
    EXPECT_EQ(be16(droplets[0], 0x16), static_cast<int16_t>(std::trunc(400.0f * s))) << "9 % 1 - 0: the base speed";
}

// The direction and vertical ranges are never 0 in the emitters' data; one
// that is divides the draw by 0, and the game stops at the division's break.
TEST_F(SplashEmitter, AZeroDirectionOrVerticalRangeReachesTheBreak) {
    struct Case {
        const char* what;
        uint32_t direction_range, vertical_range;
    };
    const Case cases[] = {{"direction range 0", 0, 1000}, {"vertical range 0", 360, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        draws->script_u32({7, 9, 11, 0});
        // The call runs in a child process, so the exit does not end the test run. Inside it
        // standard output is sent to standard error, the stream that the death test matches its
        // message against.
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                call(game::splash_droplet_spawn, 3u, 3u, 0u, 0u, 0u, 0u, f(0.0f), c.direction_range, 800u,
                     c.vertical_range, 400u, 200u, 15u, 102u, 455u, 5u, 1u);
            },
            ::testing::ExitedWithCode(1), "Encountered break at original vram 0x151B9690");
    }
}

TEST_F(SplashEmitter, PlainDropletsShrinkToTheirEndSize) {
    plant_droplet(3, 500, 0, 10);
    set_frame(2, 1.0f);
    call(game::splash_droplet_update, droplet);
    // One update with this frame setting takes 8 off both sizes, from 200 to 192.
    EXPECT_EQ(read_s16(droplet + so::width.offset), 192);
    EXPECT_EQ(read_s16(droplet + so::height.offset), 192);
    // From 104 a full step would reach 96, below the end size, so the width stops at 102.
    write_u16(droplet + so::width.offset, 104);
    call(game::splash_droplet_update, droplet);
    EXPECT_EQ(read_s16(droplet + so::width.offset), 102);
    // The width decides for both sizes: once it is at 102, a height of 300 is left alone.
    write_u16(droplet + so::height.offset, 300);
    call(game::splash_droplet_update, droplet);
    EXPECT_EQ(read_s16(droplet + so::height.offset), 300) << "at the end size nothing changes";
}

TEST_F(SplashEmitter, WobblingDropletsDecayAndSwayWithTheirPhase) {
    plant_droplet(1, 500, 0, 10);
    write_u16(droplet + sp::wobble_size.offset, 100);
    // The phase is a single byte: 250 + 12 = 262 wraps to 6.
    write_u8(droplet + sp::wobble_phase.offset, 250);
    set_frame(2, 1.0f);
    call(game::splash_droplet_update, droplet);
    EXPECT_EQ(read_u8(droplet + sp::wobble_phase.offset), 6u) << "byte arithmetic";
    EXPECT_EQ(read_s16(droplet + sp::wobble_size.offset), 55) << "100 x 0.55, truncated";
    // Both sizes use the phase and the wobble size after this update, not before it. The sine or
    // cosine plus 3 lies between 2 and 4, so the result cannot turn negative. The product is taken
    // from the left, as the uneven scales make the rounding depend on it.
    EXPECT_EQ(read_s16(droplet + so::width.offset),
              static_cast<int16_t>(std::trunc((byte_sin(6) + 3.0f) * 55.0f * 0.3f)));
    EXPECT_EQ(read_s16(droplet + so::height.offset),
              static_cast<int16_t>(std::trunc((byte_sin(6, game::fn::byte_angle_cosf.address) + 3.0f) * 55.0f * 0.7f)));
}

TEST_F(SplashEmitter, FallingDropletsFadeOverTheirLast64Units) {
    struct Case {
        int16_t y, vy;
        uint8_t alpha;
    };
    // When the droplet falls, alpha is four times its height above the ground: 10 gives 40, 63
    // gives 252 and 1 gives 4. At 64 the product would be 256, which no longer fits the byte, so
    // alpha stays 255. A rising droplet keeps 255 at a height of 10 as well.
    const Case cases[] = {{10, 5, 255}, {10, -5, 40}, {63, -5, 252}, {64, -5, 255}, {1, -1, 4}};
    for (const Case& c : cases) {
        plant_droplet(0, c.y, 0, c.vy);
        call(game::splash_droplet_update, droplet);
        EXPECT_EQ(read_u8(droplet + sp::alpha.offset), c.alpha) << c.y << " " << c.vy;
        EXPECT_EQ(read_s16(droplet + so::lifetime.offset), 400);
    }
    EXPECT_EQ(draws->order(), "");
}

TEST_F(SplashEmitter, LandedDropletsEndAndPlainOnesMarkTheFloor) {
    struct Case {
        uint32_t variant;
        std::vector<uint32_t> scripted;
        const char* order;
        size_t decals, sounds;
    };
    // Of the two droplet kinds with a wobble or none tested here, variants 3 and 1 end without a
    // draw. For variant 0 the low byte of the first draw makes a mark below 64, and that of the
    // second makes a sound below 15, with a third draw taken just for the sound. So 0x1FF counts
    // as 255 (no mark) and 0x100 as 0 (sound).
    const std::vector<Case> cases = {{3, {}, "", 0, 0},
                                     {1, {}, "", 0, 0},
                                     {0, {63, 14, 0}, "UUU", 1, 1},
                                     {0, {64, 15}, "UU", 0, 0},
                                     {0, {0x1FF, 0x100}, "UUU", 0, 1}};
    for (const Case& c : cases) {
        neighbours.clear_calls();
        draws->clear();
        for (uint32_t v : c.scripted) draws->script_u32({v});
        // Height equal to the ground, -3 against -3, already counts as landed.
        plant_droplet(c.variant, -3, -3, -50);
        call(game::splash_droplet_update, droplet);
        EXPECT_EQ(read_s16(droplet + so::lifetime.offset), 0) << c.variant;
        EXPECT_EQ(draws->order(), c.order) << c.variant;
        EXPECT_EQ(neighbours.count(game::fn::floor_decal_create), c.decals) << c.order;
        EXPECT_EQ(neighbours.count(game::fn::sound_play_3d), c.sounds) << c.order;
    }
}

TEST_F(SplashEmitter, TheMarkAndTheSplashSoundSitOnTheGround) {
    draws->script_u32({0, 0, 0});
    // The droplet has sunk to -10, below its ground at -3, so a mark or a sound placed at the
    // droplet's own height would show.
    plant_droplet(0, -10, -3, -50);
    call(game::splash_droplet_update, droplet);
    const auto d = neighbours.calls_to(game::fn::floor_decal_create).at(0);
    EXPECT_EQ(d.f32("x"), 40.0f);
    EXPECT_EQ(d.f32("y"), -3.0f);
    EXPECT_EQ(d.f32("z"), -60.0f);
    EXPECT_EQ(d.u32("timer"), 10u);
    EXPECT_EQ((test::declared_words(d, 4, 14)), (std::vector<uint32_t>{0, 19, f(0.0f), 0, 50, 15, 256, 0, 5, 1}));
    const auto s = neighbours.calls_to(game::fn::sound_play_3d).at(0);
    EXPECT_EQ((std::vector<uint32_t>{s.u32("id"), s.u32("volume"), s.u32("pitch"), s.u32("fx")}),
              (std::vector<uint32_t>{112, 5000, 0, 0}));
    EXPECT_EQ((test::declared_words(s, 4, 10)), (std::vector<uint32_t>{0, 40, U32(-3), U32(-60), 500, 2000}));
}

} // namespace splash_emitters_test

namespace splash_emitters_test {

// A landing mark made for real: the floor decal creator's object (class 15
// on the heap), laid flat at the droplet's ground height (the splash asks
// for a flat mark, so no floor is probed). The splash sound stays a
// recording fake.
class SplashMarks : public test::LampSplashFixture {
protected:
    static constexpr vaddr header = 0x80570000;
    void SetUp() override {
        LampSplashFixture::SetUp();
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // Sprite 19: a 32 × 16 image.
        write_u32(game::emitter_particle_data::sprite_table + 4 * 19, header);
        write_u32(header + game::sprite_header::image, 0x00000123);
        write_u16(header + game::sprite_header::width, 32);
        write_u16(header + game::sprite_header::height, 16);
        neighbours.fake(game::fn::sound_play_3d);
    }
    // Droplet variant 0 landing at (40, -3, -60) with the mark's draw below 64.
    void land(uint32_t mark_draw) {
        for (uint32_t i = 0; i < 0x60; i += 4) write_u32(droplet + i, 0);
        write_u8(droplet + 0x0C, 5);
        write_u8(droplet + 1, 1);
        write_u16(droplet + so::pos.offset, 40);
        write_u16(droplet + so::pos.offset + 2, static_cast<uint16_t>(-10));
        write_u16(droplet + so::pos.offset + 4, static_cast<uint16_t>(-60));
        write_u16(droplet + sp::ground.offset, static_cast<uint16_t>(-3));
        write_u16(droplet + so::speed_y.offset, static_cast<uint16_t>(-50));
        write_u16(droplet + so::lifetime.offset, 400);
        // The second draw of 0xFF is above the sound's limit, so these landings play none and take
        // no third draw.
        draws->script_u32({mark_draw, 0xFF});
        call(game::splash_droplet_update, droplet);
    }
    std::vector<vaddr> marks() {
        std::vector<vaddr> out;
        // The list of group 1 is followed through the next pointer at offset 8 until it is 0, so
        // the result holds the marks in list order.
        for (vaddr o = read_u32(game::object_list_head(1, game::floor_decal::class_plain)); o != 0; o = read_u32(o + 8)) {
            out.push_back(o);
        }
        return out;
    }
};

TEST_F(SplashMarks, ALandedDropletLaysAFlatMarkOnItsGround) {
    namespace fd = game::floor_decal;
    // The limit is tested from both sides, 64 first, so that the list is still empty when the mark
    // of 63 is counted.
    land(64);
    EXPECT_TRUE(marks().empty()) << "a draw of 64 makes none";
    land(63);
    const auto made = marks();
    ASSERT_EQ(made.size(), 1u);
    const vaddr m = made[0];
    EXPECT_EQ(read_u8(m + 0x0C), 5);
    EXPECT_EQ(game::load(rdram, m, fd::timer), 10);
    EXPECT_EQ(game::load(rdram, m, fd::sprite), 19);
    EXPECT_EQ(game::load(rdram, m, fd::flags), 15);
    // The half size of 50 around (40, -60) gives x from -10 to 90 and z from -110 to -10. The four
    // heights are the ground's -3, not the droplet's -10.
    const int16_t corners[4][3] = {{-10, -3, -110}, {90, -3, -110}, {90, -3, -10}, {-10, -3, -10}};
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr v = m + fd::vertices.offset + game::dl_vertex::size * i;
        EXPECT_EQ((std::array<int16_t, 3>{read_s16(v + fd::vx), read_s16(v + fd::vy), read_s16(v + fd::vz)}),
                  (std::array<int16_t, 3>{corners[i][0], corners[i][1], corners[i][2]}))
            << i;
    }
}

} // namespace splash_emitters_test
