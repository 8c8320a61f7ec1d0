// Floor decals: the flat square, the fitted square on a planted floor
// triangle with the probe point by angle, the update's timer and animation
// through to destruction, and the draw as exact display-list words through
// the real render-state cache.
#include <cmath>
#include <vector>

#include "game/behaviours/common/render_state_cache.h"
#include "game/hud/sprites.h"
#include "game/sprite_particles/floor_decals.h"
#include "game/collision/probe.h"
#include "game/gfx/shadows.h"
#include "game/modes/object_lists.h"
#include "sprite_particle_fixture.h"

namespace {

using game::vaddr;
using game::float_bits;
namespace fd = game::floor_decal;
namespace fdd = game::floor_decal_data;
namespace df = game::decal_flags;
using Words = std::vector<uint32_t>;
using Ints = std::vector<int>;

// Places one decal record, one sprite header and one triangle at fixed addresses. The faked
// object_create hands back that same record each time, so the tests can look there for what a
// create wrote, and the record stays readable after the faked destroy.
class FloorDecals : public test::SpriteParticleFixture {
protected:
    static constexpr vaddr decal = 0x80640000, header = 0x80630000, triangle = 0x80631000;

    void SetUp() override {
        SpriteParticleFixture::SetUp();
        for (uint32_t i = 0; i < fd::size; i += 4) write_u32(decal + i, 0);
        neighbours.fake(game::fn::object_create, decal);
        neighbours.fake(game::fn::object_destroy);
        // Entry 6 of the sprite table leads to the planted header, which is why the tests use
        // sprite number 6 throughout.
        write_u32(game::emitter_particle_data::sprite_table + 4 * 6, header);
        plant_sprite(0x1234, 8, 16, 8, 0);
        write_f32(fdd::probe_angle_factor, static_cast<float>(M_PI / 180));
        write_f32(fdd::texture_angle_factor, static_cast<float>(M_PI / 180));
        // These caps lie far above the squared axis lengths of the ordinary cases, so they take no
        // part unless a test plants others.
        write_f32(fdd::first_axis_cap, 1e6f);
        write_f32(fdd::second_axis_cap, 1e6f);
        write_f32(fdd::probe_no_floor, -10000.0f);
        for (vaddr table : {fdd::corner_st_16, fdd::corner_st_32, fdd::corner_st_64}) {
            // Each halfword is made from its table's distance to corner_st_64 plus its index, so
            // the value read tells both the table and the place it came from.
            for (uint32_t i = 0; i < 8; i++) write_u16(table + 2 * i, static_cast<uint16_t>(table - fdd::corner_st_64 + i));
        }
    }

    // The image word takes two forms in these tests: a plain image such as 0x1234, or the address
    // of a frame table such as 0x80632000.
    void plant_sprite(uint32_t image, uint8_t frames, uint16_t width, uint16_t height, uint8_t format) {
        write_u32(header + game::sprite_header::image, image);
        write_u8(header + game::sprite_header::anim, frames);
        write_u16(header + game::sprite_header::width, width);
        write_u16(header + game::sprite_header::height, height);
        write_u8(header + game::sprite_header::format, format);
    }
    // The plane tri_plane_gradients reports for the triangle, or none.
    void plant_plane(bool found, float gx, float gz) {
        // The plane is captured by value because the fake runs long after this method has
        // returned. It answers through the two output addresses of the call it has just received,
        // and puts the result in r2, the MIPS return register.
        neighbours.fake(game::fn::tri_plane_gradients, [=, this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::tri_plane_gradients);
            game::write_f32(r, received.address("gx"), found ? gx : 0.0f);
            game::write_f32(r, received.address("gz"), found ? gz : 0.0f);
            c->r2 = found ? 1 : 0;
        });
    }
    // Reads x, y and z of vertex i as signed 16-bit values; without the casts a corner at -70
    // would read as 65466.
    Ints corner(uint32_t i) {
        const vaddr v = decal + fd::vertices + game::dl_vertex::size * i;
        return {static_cast<int16_t>(read_u16(v)), static_cast<int16_t>(read_u16(v + 2)),
                static_cast<int16_t>(read_u16(v + 4))};
    }
    Ints st(uint32_t i) {
        const vaddr v = decal + fd::vertices + game::dl_vertex::size * i;
        return {static_cast<int16_t>(read_u16(v + fd::vs)), static_cast<int16_t>(read_u16(v + fd::vt))};
    }
    // floor_decal_create(x, y, z, timer 30, colour, sprite 6, angle, offset, size, flags, speed, class, tag, group)
    void create(float x, float y, float z, float angle, uint32_t offset, uint32_t size, uint32_t flags) {
        // The first two arguments are floats, which the MIPS calling convention passes in f12 and
        // f14, so they are set there as well as in the argument words.
        ctx.f12.fl = x;
        ctx.f14.fl = y;
        const uint32_t args[] = {float_bits(x), float_bits(y), float_bits(z), 30, 0x1234, 6, float_bits(angle),
                                 offset, size, flags, 0x100, 0, 0x44, 1};
        game::call_function(rdram, &ctx, game::floor_decal_create, args, 14);
    }
};

TEST_F(FloorDecals, FlatSquare) {
    // The fractions show that the half size is added before truncation: z runs from -70.9 to 29.1
    // and gives -70 and 29. Truncating the centre first would give 30 for the far edge, and
    // rounding down would give -71 for the near one.
    create(100.7f, 10.2f, -20.9f, 0, 0, 50, df::flat);
    // Using at() makes a missing create fail with an exception instead of reading past an empty
    // list.
    const auto made = neighbours.calls_to(game::fn::object_create).at(0);
    EXPECT_EQ((Words{made.u32("cls"), made.u32("group"), made.u32("size"), made.u32("alignment"), made.u32("tag"),
                     made.u32("request")}),
              (Words{15, 1, 96, 1, 0x44, 1}));
    EXPECT_EQ((std::vector<Ints>{corner(0), corner(1), corner(2), corner(3)}),
              (std::vector<Ints>{{50, 10, -70}, {150, 10, -70}, {150, 10, 29}, {50, 10, 29}}));
    // The coordinates start at 8192 and span the sprite at 32 units a texel: 16 texels wide gives
    // 512, and 8 texels high gives 256.
    EXPECT_EQ((std::vector<Ints>{st(0), st(1), st(2), st(3)}),
              (std::vector<Ints>{{8192, 8192}, {8704, 8192}, {8704, 8448}, {8192, 8448}}));
    EXPECT_EQ((Ints{game::load(rdram, decal, fd::timer), game::load(rdram, decal, fd::colour),
                    game::load(rdram, decal, fd::sprite), game::load(rdram, decal, fd::flags),
                    game::load(rdram, decal, fd::frame_speed), game::load(rdram, decal, fd::frame_position)}),
              (Ints{30, 0x1234, 6, df::flat, 0x100, 0}));
}

TEST_F(FloorDecals, FittedToAFlatFloorAtTheProbePoint) {
    plant_plane(true, 0, 0);
    struct Case {
        float angle;
        int px, pz;
    };
    // The probe point lies at x + offset * sin(angle) and z - offset * cos(angle). With offset 40
    // from (100, 200), 90 degrees gives (140, 200), 0 gives (100, 160) and 180 gives (100, 240).
    const Case cases[] = {{90, 140, 200}, {0, 100, 160}, {180, 100, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        neighbours.fake(game::fn::col_probe_floor_b, [this](uint8_t* r, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::col_probe_floor_b);
            game::write_u32(r, received.address("tri_out"), triangle);
            // The answered floor height 50 differs from the 70 the decal is created at, so the
            // corners show which of the two heights was used.
            game::write_f32(r, received.address("floor_out"), 50.0f);
        });
        // The checks below take the call at index 0, which has to be the one from this case.
        neighbours.clear_calls();
        create(100, 70, 200, c.angle, 40, 64, 0);
        const auto probe = neighbours.calls_to(game::fn::col_probe_floor_b).at(0);
        // The comparison allows a small error because the point comes from a single-precision sine
        // and cosine.
        EXPECT_NEAR(probe.f32("x"), c.px, 1e-3);
        EXPECT_NEAR(probe.f32("z"), c.pz, 1e-3);
        EXPECT_EQ(probe.f32("y"), 70.0f);
        EXPECT_EQ(probe.f32("y_ref"), 70.0f);
        EXPECT_EQ(neighbours.calls_to(game::fn::tri_plane_gradients).at(0).address("vertices"), triangle);
        // h = 4, both axes of length 4: the half-diagonal is the size.
        EXPECT_EQ((std::vector<Ints>{corner(0), corner(1), corner(2), corner(3)}),
                  (std::vector<Ints>{{c.px, 50, c.pz - 64}, {c.px - 64, 50, c.pz}, {c.px, 50, c.pz + 64},
                                     {c.px + 64, 50, c.pz}}));
        EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);
    }
}

// Size 64 (h = 4) at (100, 50, 200) on planted planes: corner 0 along the
// floor's z direction, corner 1 along its x direction, each at the size
// from the centre, truncated toward zero; the caps shorten an axis's
// divisor, and a cap below h² is raised back to it.
TEST_F(FloorDecals, FittedToASlopedFloor) {
    // h is 4 here, the size 64 over 16, and each axis is scaled to the size by the square root of
    // its divisor.
    struct Case {
        const char* name;
        float gx, gz, first_cap, second_cap;
        std::vector<Ints> corners;
    };
    // In the first row V has length 5, so corner 1 is offset by 64 * 4 / 5 = 51.2 in x and 64 * 3
    // / 5 = 38.4 in y. The offsets are truncated before the centre is added: 100 - 51 = 49 and 50
    // - 38 = 12. With the first cap at 20.25 the divisor is 4.5 instead of 5, so corner 0 drops by
    // 42 instead of 38.
    const Case cases[] = {
        // V = (-4, -3, 0), U = (0, 0, -4).
        {"rising along x", 0.75f, 0, 1e6f, 2e6f, {{100, 50, 136}, {49, 12, 200}, {100, 50, 264}, {151, 88, 200}}},
        // U = (0, -3, -4), V = (-4, 0, 0).
        {"rising along z", 0, 0.75f, 1e6f, 2e6f, {{100, 12, 149}, {36, 50, 200}, {100, 88, 251}, {164, 50, 200}}},
        // U = (0, -1, -4); V = (-4, -32/17, 8/17) lies in the plane, square to U.
        {"rising along both", 0.5f, 0.25f, 1e6f, 2e6f, {{100, 35, 138}, {43, 23, 206}, {100, 65, 262}, {157, 77, 194}}},
        {"falling along both", -0.5f, -0.25f, 1e6f, 2e6f, {{100, 65, 138}, {43, 77, 206}, {100, 35, 262}, {157, 23, 194}}},
        {"steep, uncapped", 0.75f, 0.75f, 1e6f, 2e6f, {{100, 12, 149}, {46, 24, 219}, {100, 88, 251}, {154, 76, 181}}},
        // Lu² 25 capped at 20.25: the first axis reaches past the size.
        {"first axis capped", 0.75f, 0.75f, 20.25f, 2e6f, {{100, 8, 144}, {46, 24, 219}, {100, 92, 256}, {154, 76, 181}}},
        // Lv² 21.76 capped at 20.25.
        {"second axis capped", 0.75f, 0.75f, 1e6f, 20.25f, {{100, 12, 149}, {44, 23, 220}, {100, 88, 251}, {156, 77, 180}}},
        // Caps of 9 and 12 are raised to h² = 16.
        {"caps below h squared", 0.75f, 0.75f, 9.0f, 12.0f, {{100, 2, 136}, {36, 20, 223}, {100, 98, 264}, {164, 80, 177}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plant_plane(true, c.gx, c.gz);
        // Both caps are planted for each row, since a row would otherwise inherit those of the row
        // before.
        write_f32(fdd::first_axis_cap, c.first_cap);
        write_f32(fdd::second_axis_cap, c.second_cap);
        // The first argument is an address, so the MIPS convention passes the floats after it as
        // plain words, and f12 and f14 need no setting. The angle 225 leaves the texture unturned.
        const uint32_t args[] = {decal + fd::vertices, triangle, float_bits(100), float_bits(50), float_bits(200),
                                 float_bits(225), 64, 16};
        ASSERT_EQ(game::call_function(rdram, &ctx, game::floor_decal_fit_triangle, args, 8), 1u);
        EXPECT_EQ((std::vector<Ints>{corner(0), corner(1), corner(2), corner(3)}), c.corners);
    }
}

// The second axis's divisor 4H + 4H x gz² squares gz first: 4H x gz
// first moves the divisor an ulp, and this large decal's corner 1 a unit in z.
TEST_F(FloorDecals, TheSecondAxisDivisorSquaresTheSlopeFirst) {
    // These slopes put corner 1's z offset at about 1882.999 when worked out in full precision,
    // just under a whole unit. Truncation gives 1882, and a minimal change of the divisor is
    // enough to carry it to 1883.
    plant_plane(true, -1.073f, 0.346f);
    write_f32(fdd::first_axis_cap, 2e6f);
    write_f32(fdd::second_axis_cap, 2e6f);
    const uint32_t args[] = {decal + fd::vertices, triangle, float_bits(100), float_bits(50), float_bits(200),
                             float_bits(225), 8088, 16};
    ASSERT_EQ(game::call_function(rdram, &ctx, game::floor_decal_fit_triangle, args, 8), 1u);
    EXPECT_EQ(corner(1), (Ints{100 - 5679, 50 + 5442, 200 - 1882}));
}

// The texture turns about the centre m by angle - 225 degrees. The tables'
// s and t differ, and the angles 255 and 200 turn part way, so the sine's
// terms (their signs, which coordinate each takes) count.
TEST_F(FloorDecals, TextureTurnsByAngleAndWidth) {
    plant_plane(true, 0, 0);
    const vaddr tables[] = {fdd::corner_st_16, fdd::corner_st_32, fdd::corner_st_64};
    for (uint32_t n = 0; n < 3; n++) {
        for (uint32_t i = 0; i < 4; i++) {
            // s rises by 130 a corner while t falls by 110, and each table adds its own shift, so
            // swapped coordinates or a wrong table cannot give the same numbers.
            write_u16(tables[n] + 4 * i, static_cast<uint16_t>(40 + 130 * i + 7 * n));
            write_u16(tables[n] + 4 * i + 2, static_cast<uint16_t>(520 - 110 * i + 3 * n));
        }
    }
    struct Case {
        uint16_t width;
        float angle;
        vaddr table;
        int m;
    };
    // m is half the texture's width at 32 units a texel: 256 for 16 and 512 for 32. Width 128
    // takes the 64 table and its centre 1024, so m stops growing there.
    const Case cases[] = {{16, 225, fdd::corner_st_16, 256},  {32, 225, fdd::corner_st_32, 512},
                          {128, 225, fdd::corner_st_64, 1024}, {16, 45, fdd::corner_st_16, 256},
                          {16, 255, fdd::corner_st_16, 256},  {32, 200, fdd::corner_st_32, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " at " << c.angle);
        const uint32_t args[] = {decal + fd::vertices, triangle, float_bits(0), float_bits(0), float_bits(0),
                                 float_bits(c.angle), 64, c.width};
        ASSERT_EQ(game::call_function(rdram, &ctx, game::floor_decal_fit_triangle, args, 8), 1u);
        // At 225 degrees the turn is 0 and the table comes through unchanged. At 45 it is half a
        // turn, which mirrors each corner through m: for corner 0 of the 16 table, s 40 becomes
        // 472 and t 520 becomes -8, stored as 8664 and 8184.
        const double b = (c.angle - 225.0) * M_PI / 180, cb = std::cos(b), sb = std::sin(b);
        for (uint32_t i = 0; i < 4; i++) {
            const double si = static_cast<int16_t>(read_u16(c.table + 4 * i)) - c.m;
            const double ti = static_cast<int16_t>(read_u16(c.table + 4 * i + 2)) - c.m;
            // The expected value is kept in double precision and the stored one is a whole number,
            // so a difference of one unit is allowed.
            EXPECT_NEAR(st(i)[0], si * cb - ti * sb + c.m + 8192, 1) << i;
            EXPECT_NEAR(st(i)[1], ti * cb + si * sb + c.m + 8192, 1) << i;
        }
    }
}

TEST_F(FloorDecals, NoFloorOrNoPlaneDestroysTheDecal) {
    struct Case {
        const char* name;
        vaddr tri;
        float floor;
        bool plane;
    };
    // Each row spoils one of the three conditions and leaves the other two good, so each check has
    // to destroy the decal by itself.
    const Case cases[] = {
        {"no triangle", 0, 50, true},
        {"the probe's no-floor height", triangle, -10000, true},
        {"a triangle without a plane", triangle, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plant_plane(c.plane, 0, 0);
        // The row is captured by value because the fake remains installed after the loop has moved
        // on, and after its last row has gone.
        neighbours.fake(game::fn::col_probe_floor_b, [c, this](uint8_t* r, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::col_probe_floor_b);
            game::write_u32(r, received.address("tri_out"), c.tri);
            game::write_f32(r, received.address("floor_out"), c.floor);
        });
        neighbours.clear_calls();
        // A marker in corner 0's x shows whether a failed fit has written to the vertices.
        write_u16(decal + fd::vertices, 0x5555);
        create(100, 70, 200, 90, 0, 64, 0);
        EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u);
        EXPECT_EQ(read_u16(decal + fd::vertices), 0x5555) << "the vertices are left alone";
    }
    // Fitting onto a given triangle, with a size below 16 (h = 1).
    plant_plane(true, 0, 0);
    // At x 5, z -3, tag 0x44 and no flags: each word in its own place.
    const uint32_t args[] = {float_bits(5), float_bits(0), float_bits(-3), triangle, 30, 0, 6, 10, 0, 0, 0, 0x44, 0};
    ctx.f12.fl = 5;
    ctx.f14.fl = 0;
    neighbours.clear_calls();
    game::call_function(rdram, &ctx, game::floor_decal_create_b, args, 13);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);
    EXPECT_EQ(corner(1), (Ints{-5, 0, -3}));
    EXPECT_EQ(neighbours.calls_to(game::fn::object_create).at(0).u32("tag"), 0x44u);
    EXPECT_EQ(game::load(rdram, decal, fd::flags), 0u);
}

// The frame position counts in 256ths of a frame. At speed 85 on 8 frames, 24 updates reach 2040,
// still frame 7, and the 25th reaches 2125, frame 8, which ends a one-shot. A one-shot's timer
// stands still until then. After the end the timer goes through -3 and -2 and the decal is
// destroyed on reaching -1, one step an update whatever the ticks. A timer planted at -1 is
// different: it is kept, and its frames do not advance either.
TEST_F(FloorDecals, UpdateLifecycle) {
    struct Case {
        const char* name;
        int16_t timer;
        uint8_t flags;
        int16_t speed;
        uint32_t image;
        uint8_t frames;
        int updates;
        int16_t timer_after, frame_after;
        size_t destroyed;
        int32_t ticks = 1;
    };
    const Case cases[] = {
        {"timer 30 runs out: 0, -3, -2, destroyed", 30, 0, 0, 0x1234, 8, 33, -1, 0, 1},
        {"one-shot at 85 on 8 frames ends on update 25", 30, df::one_shot, 85, 0x1234, 8, 25, -3, 8, 0},
        {"and is destroyed two updates later", 30, df::one_shot, 85, 0x1234, 8, 27, -1, 8, 1},
        {"without one-shot it holds the last frame", 1000, 0, 85, 0x1234, 8, 40, 960, 7, 0},
        {"one-shot at speed 0 never ends", 30, df::one_shot, 0, 0x1234, 8, 100, 30, 0, 0},
        {"-1 is kept for ever", -1, 0, 85, 0x1234, 8, 10, -1, 0, 0},
        {"a frame table counted 0 holds frame 0", 1000, 0, 85, 0x80632000, 0, 3, 997, 0, 0},
        {"3 ticks a frame: 10, 7, 4, 1", 10, 0, 0, 0x1234, 8, 3, 1, 0, 0, 3},
        {"a timer not above the ticks ends at 0", 10, 0, 0, 0x1234, 8, 4, 0, 0, 0, 3},
        {"then -3, -2 and destroyed", 10, 0, 0, 0x1234, 8, 7, -1, 0, 1, 3},
        {"the frames advance by the update, not the tick", 1000, df::one_shot, 85, 0x1234, 8, 24, 1000, 7, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plant_sprite(c.image, c.frames, 16, 16, 0);
        // All the fields the update works on are planted again for each row, because the same
        // record still holds the previous row's end state.
        game::store(rdram, decal, fd::sprite, 6);
        game::store(rdram, decal, fd::timer, c.timer);
        game::store(rdram, decal, fd::flags, c.flags);
        game::store(rdram, decal, fd::frame_speed, c.speed);
        game::store(rdram, decal, fd::frame_position, 0);
        set_ticks(c.ticks);
        neighbours.clear_calls();
        // The loop ends at the first destroy, so a destroyed decal gets no further update and its
        // timer can be checked as it stood then.
        for (int i = 0; i < c.updates && neighbours.count(game::fn::object_destroy) == 0; i++) {
            call(game::floor_decal_update, decal);
        }
        EXPECT_EQ(game::load(rdram, decal, fd::timer), c.timer_after);
        EXPECT_EQ(game::load(rdram, decal, fd::frame_position) / 256, c.frame_after);
        EXPECT_EQ(neighbours.count(game::fn::object_destroy), c.destroyed);
    }
}

// Adds a faked sprite_draw that leaves a recognisable pair of words in the display list, so the
// tests can see when the decal loads its texture and compare the words around it exactly.
class FloorDecalDraw : public FloorDecals {
protected:
    static constexpr vaddr list = 0x80680000, loaded = 0x0A0A0A0A;

    void SetUp() override {
        FloorDecals::SetUp();
        // Starting from an empty cache makes the first draw send its whole state.
        game::render_state_cache_reset(rdram);
        neighbours.fake(game::fn::sprite_draw, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::sprite_draw);
            // The sprite's record in the drawer's frame is written as its owner says, whole.
            if (received.address("instance") != 0) received.fill(r, "instance");
            game::write_u32(r, received.address("dl"), loaded);
            // The second word records whether the drawer passed an instance, so that shows in the
            // compared list too.
            game::write_u32(r, received.address("dl") + 4, received.address("instance") != 0 ? 1 : 0);
            // The drawer goes on writing from the returned address, so it has to lie just after
            // the two words above.
            c->r2 = received.address("dl") + 8;
        });
        game::store(rdram, decal, fd::sprite, 6);
        game::store(rdram, decal, fd::timer, 30);
        // In 5-5-5-1 form this is 22 for red, green and blue with the last bit set. Times 8 that
        // gives 176, the 0xB0 seen in the primitive colour.
        game::store(rdram, decal, fd::colour, 0xB5AD);
    }
    // The drawer returns the end of what it wrote, so the words from the list's start up to there
    // are the whole output, and an equal end means that nothing was drawn.
    Words draw() {
        const vaddr end = U32(call(game::func_151720C4, list, decal, 0));
        Words words;
        for (vaddr a = list; a < end; a += 4) words.push_back(read_u32(a));
        return words;
    }
};

TEST_F(FloorDecalDraw, WordsAndWhatTheCacheSpares) {
    game::store(rdram, decal, fd::frame_position, 0x0005);  // frame 0, a little way in
    // One command loads four vertices from the record, and two draw the triangles 0-1-2 and 0-2-3.
    // The F3DEX2 microcode stores the indices doubled, hence 2, 4 and 6.
    const Words geometry = {0x01004008, decal + 0x10, 0x05000204, 0, 0x05000406, 0};
    // The order counts as much as the words: texture load, pipe sync, the render modes, the
    // combiner, then the primitive colour, with the geometry last.
    Words first = {loaded, 1, 0xE7000000, 0, 0xE2001E01, 0, 0xD9EEFFFF, 0, 0xEF082CBF, 0x00504DD8,
                   0xFC30B261, 0xFF67FFFF, 0xFA000100, 0xB0B0B0FF};
    first.insert(first.end(), geometry.begin(), geometry.end());
    EXPECT_EQ(draw(), first);
    EXPECT_EQ(neighbours.calls_to(game::fn::sprite_draw).at(0).words({"frame", "tmem", "tile", "s_offset", "clamp", "tag"}),
              (Words{5, 0, 0, 0, 2, 3}))
        << "the frame position whole, the tile 0";
    // Nothing has changed since the first draw, so even the texture load is left out.
    EXPECT_EQ(draw(), geometry) << "a like decal sends only its vertices and triangles";

    // Fading below timer 26: the colour changes, after the sync the draw
    // still has pending.
    game::store(rdram, decal, fd::timer, 20);
    // The alpha below 26 is ten times the timer: 20 gives 200, which is 0xC8. The colour part
    // stays 0xB0.
    Words fading = {0xE7000000, 0, 0xFA000100, 0xB0B0B0C8};
    fading.insert(fading.end(), geometry.begin(), geometry.end());
    EXPECT_EQ(draw(), fading);

    // Colour 0 on a colour sprite takes the texture's own colours; the
    // combiner and the colour each pay the pending sync, which stays pending.
    game::store(rdram, decal, fd::colour, 0);
    Words own = {0xE7000000, 0, 0xFCFFB3FF, 0xFF64FE7F, 0xE7000000, 0, 0xFA000100, 0x000000C8};
    own.insert(own.end(), geometry.begin(), geometry.end());
    EXPECT_EQ(draw(), own);

    // Below timer 2 nothing is drawn.
    game::store(rdram, decal, fd::timer, 1);
    // The timer is the sole change from the draw before, which did produce words.
    EXPECT_TRUE(draw().empty());
}

TEST_F(FloorDecalDraw, RenderAndCombineKinds) {
    struct Case {
        const char* name;
        uint8_t flags, format;
        uint16_t colour;
        Words othermode, combine;
    };
    // 0x8000 stands in as a colour that is not 0, so the overlay row keeps its colour while the
    // row with 0 takes the texture's own. Format 5 switches to the two-cycle modes, and
    // texture_only picks its own combiner even though the colour is not 0.
    const Case cases[] = {
        {"overlay", df::overlay, 0, 0x8000, {0xEF082CBF, 0x00504B50}, {0xFC30B261, 0xFF67FFFF}},
        {"two-cycle decal", 0, 5, 0x8000, {0xEF182CBF, 0x0C184DD8}, {0xFC30B5FF, 0xFFFFFE38}},
        {"two-cycle overlay, own colours", df::overlay, 5, 0, {0xEF182CBF, 0x0C184B50}, {0xFCFFB5FF, 0xFFFCFE38}},
        {"intensity", 0, 3, 0x8000, {0xEF082CBF, 0x00504DD8}, {0xFCFF97FF, 0xFF2DFEFF}},
        {"texture only", df::texture_only, 5, 0x8000, {0xEF182CBF, 0x0C184DD8}, {0xFCFFFFFF, 0xFFFCF279}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the cache kept, a row sharing a mode with the one before would leave those words
        // out and move the positions read below.
        game::render_state_cache_reset(rdram);
        plant_sprite(0x1234, 8, 16, 16, c.format);
        game::store(rdram, decal, fd::flags, c.flags);
        game::store(rdram, decal, fd::colour, c.colour);
        const Words words = draw();
        ASSERT_GE(words.size(), 14u);
        // After a reset the first eight words are the texture load, the sync and two mode
        // commands, so the other-mode pair sits at 8 and the combiner pair at 10.
        EXPECT_EQ(Words(words.begin() + 8, words.begin() + 10), c.othermode);
        EXPECT_EQ(Words(words.begin() + 10, words.begin() + 12), c.combine);
    }
    // A frame table: the frame's image keys the cache, not the frame.
    game::render_state_cache_reset(rdram);
    plant_sprite(0x80632000, 4, 16, 16, 0);
    // Position 0x200 is frame 2, and the table holds one 4-byte image address a frame, so its
    // entry lies 8 bytes in.
    write_u32(0x80632000 + 8, 0x0600AAAA);
    game::store(rdram, decal, fd::frame_position, 0x200);
    draw();
    EXPECT_EQ(game::load(rdram, game::render_state_cache::base, game::render_state_cache::sprite_image), 0x0600AAAAu);
    EXPECT_EQ(game::load(rdram, game::render_state_cache::base, game::render_state_cache::sprite_frame), 0u);
}

} // namespace
