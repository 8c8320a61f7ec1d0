// The shot road over the real character ray cast and a wall across +x: where
// a traced shot ends (carried on to the wall behind a character), misses and
// re-aims, the surface hit sound's levels and listeners, the ray filters,
// and the flying tracer: head start, time-outs and impact calls, character
// hits, the fly-by sound, the impact table's bounds and the streak quad.
#include <cmath>

#include "fire_fixture.h"
#include "game/fire_effects/shot_trace.h"
#include "game/sections.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/collision/height_queries.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/audio/listeners.h"
#include "game/audio/music_handlers.h"
#include "game/audio/sound_channels.h"
#include "game/collision/segment_test.h"
#include "game/debris_effects/hit_reactions.h"
#include "game/fire_effects/gun_fire.h"
#include "game/fire_effects/impact_effects.h"
#include "game/hud/trig.h"
#include "game/modes/object_lists.h"
#include "support/library_copies.h"
#include "game/behaviours/common/vectors.h"
#include "support/length_spy.h"
#include "support/vertex_gap.h"

namespace {

using game::float_bits;
using game::vaddr;
using game::Vec3;
namespace rh = game::ray_hit;
namespace tr = game::shot_tracer;
namespace cr = game::character_record;
namespace sd = game::shot_data;

// Drives ray_trace_segment and the routines beside it directly. Results come back through memory,
// so the fixture keeps fixed places for the output record, the earlier record used for a re-aim,
// the flight time and the flag byte.
class ShotRayTrace : public test::FireFixture {
protected:
    static constexpr vaddr out = scratch + 0x400, prev = scratch + 0x500, out_time = scratch + 0x600,
                           flags = scratch + 0x604;

    // The arguments that vary between tests. An address left at 0 means that input is absent: no
    // earlier record, no direction, no aim line, no shooter.
    struct Trace {
        vaddr prev = 0;
        vaddr dir = 0;
        bool trace = true;
        vaddr aim_origin = 0, aim_dir = 0;
        vaddr shooter = 0;
        bool test_chars = true;
        bool recheck = false;
    };
    uint32_t run(const Trace& t, vaddr start) {
        // The outputs are seeded with values the routine would not leave by accident. From 0xFF a
        // miss clears the two bits passed as 3 and leaves 0xFC, while a hit leaves 0xFF; the time
        // must change from -7.
        write_u8(flags, 0xFF);
        write_f32(out_time, -7.0f);
        // Two constants here explain the times expected below: distances are multiplied by 2.0, so
        // 300 units give 600, and a miss reports 55.0 instead.
        return U32(call(game::ray_trace_segment, t.prev, out, start, t.dir, out_time, float_bits(2.0f), uint32_t{t.trace},
                        t.aim_origin, t.aim_dir, flags, 3u, float_bits(55.0f), t.shooter, 0xFFu, uint32_t{t.test_chars},
                        0u, 0u, uint32_t{t.recheck}));
    }
    float distance() { return game::load(rdram, out, rh::distance); }
};

// A hit on a character is followed by a second look for the world behind it. The record then mixes
// the two: character and kind stay those of the body, while point, distance, surface and triangle
// come from the wall.
TEST_F(ShotRayTrace, CharacterBeforeAWallEndsOnTheWall) {
    struct Case {
        const char* name;
        bool aimed;
    };
    for (const Case& c : {Case{"from the muzzle", false}, Case{"from the aiming eye", true}}) {
        SCOPED_TRACE(c.name);
        // The line runs 5 off the x axis: the start's z apart from the direction's y.
        const vaddr hit = target(4, {100, 0, 5});
        wall_x = 300.0f;
        const vaddr s = vec(0, {0, 0, 5}), d = vec(1, {1, 0, 0}), e = vec(2, {-100, 0, 5});
        Trace t;
        t.dir = d;
        if (c.aimed) {
            t.aim_origin = e;
            t.aim_dir = d;
        }
        ASSERT_EQ(run(t, s), 1u);
        EXPECT_EQ(game::load(rdram, out, rh::character), hit) << "the record still names the character";
        EXPECT_EQ(game::load(rdram, out, rh::kind), rh::body);
        const Vec3 point = vec_at(out + rh::point);
        EXPECT_EQ((std::vector<float>{point.x, point.y, point.z}), (std::vector<float>{300, 0, 5}));
        EXPECT_FLOAT_EQ(distance(), 300.0f) << "measured from the muzzle";
        // 300 x 2 in both cases, even when the aim line starts at x = -100. Compare the aimed hit
        // on a bare wall further down, whose time is taken from the eye.
        EXPECT_FLOAT_EQ(read_f32(out_time), 600.0f);
        EXPECT_EQ(game::load(rdram, out, rh::surface), wall_surface);
        EXPECT_EQ(read_u16(out + rh::triangle), 300u);
        EXPECT_EQ(game::load(rdram, out, rh::object), 0u);
        const Vec3 start = vec_at(out + rh::start);
        EXPECT_EQ(start.x, 0.0f) << "the start is the muzzle";
        EXPECT_EQ(read_u8(flags), 0xFF) << "a hit clears no flag bit";
    }
}

// No wall is set, so the character at 100 has nothing behind it and the whole trace counts as a
// miss. With a direction the routine still returns 1, because the shot can be flown for the miss
// time.
TEST_F(ShotRayTrace, NothingBehindIsAMiss) {
    target(4, {100, 0, 0});
    const vaddr s = vec(0, {0, 0, 0}), d = vec(1, {1, 0, 0});
    Trace t;
    t.dir = d;
    EXPECT_EQ(run(t, s), 1u);
    EXPECT_EQ(read_f32(out_time), 55.0f);
    EXPECT_EQ(read_u8(flags), 0xFC);
    EXPECT_EQ(count(game::fn::sound_post_request) + count(game::fn::sound_point_to_listener), 0u);
    // Without a direction the miss has nothing to report.
    t.dir = 0;
    t.trace = false;
    // The return value alone changes: time and flags are written as for the first miss, so a
    // caller must look at the result before using them.
    EXPECT_EQ(run(t, s), 0u);
    EXPECT_EQ(read_f32(out_time), 55.0f);
    EXPECT_EQ(read_u8(flags), 0xFC);
}

TEST_F(ShotRayTrace, ReaimKeepsASameStartAndRemeasuresAnother) {
    const vaddr s = vec(0, {0, 0, 0});
    for (uint32_t i = 0; i < rh::size; i += 4) write_u32(prev + i, 0);
    game::write_vec3(rdram, prev + rh::start, {0, 0, 0});
    game::write_vec3(rdram, prev + rh::direction, {0, 1, 0});  // not the line to the point: kept as it is
    game::write_vec3(rdram, prev + rh::point, {30, 40, 0});
    // The distance is planted wrong on purpose, since (30, 40, 0) is 50 from the origin. Getting 9
    // back, and 9 x 2 = 18 as the time, proves that the same start copies the record without
    // measuring.
    game::store(rdram, prev, rh::distance, 9.0f);
    game::store(rdram, prev, rh::kind, rh::world);
    Trace t;
    t.prev = prev;
    ASSERT_EQ(run(t, s), 1u);
    EXPECT_EQ(vec_at(out + rh::direction).y, 1.0f);
    EXPECT_EQ(distance(), 9.0f);
    EXPECT_EQ(read_f32(out_time), 18.0f);
    // From another start the direction points at the point and the length is re-measured.
    const vaddr s2 = vec(3, {30, 0, 0});
    // Now the line runs from (30, 0, 0) to (30, 40, 0): direction (0, 1, 0), distance 40, time 80.
    // The planted 9 must be gone.
    ASSERT_EQ(run(t, s2), 1u);
    EXPECT_FLOAT_EQ(vec_at(out + rh::direction).y, 1.0f);
    EXPECT_FLOAT_EQ(distance(), 40.0f);
    EXPECT_FLOAT_EQ(read_f32(out_time), 80.0f);
    // Re-aimed exactly at the point: a zero vector gives no ray.
    const vaddr s3 = vec(4, {30, 40, 0});
    EXPECT_EQ(run(t, s3), 0u);
    EXPECT_EQ(count(game::fn::sound_post_request) + count(game::fn::sound_point_to_listener), 0u)
        << "a re-aim plays no sound";
}

// Aimed from the eye at a wall with no character between: the caller's time
// is the eye's distance, the record is then re-measured from the muzzle.
TEST_F(ShotRayTrace, AnAimedWallHitTimesFromTheEyeAndMeasuresFromTheMuzzle) {
    wall_x = 300.0f;
    const vaddr s = vec(0, {0, 0, 0}), d = vec(1, {1, 0, 0}), e = vec(2, {-100, 0, 0});
    Trace t;
    t.dir = d;
    t.aim_origin = e;
    t.aim_dir = d;
    ASSERT_EQ(run(t, s), 1u);
    EXPECT_EQ(game::load(rdram, out, rh::kind), rh::world);
    EXPECT_FLOAT_EQ(read_f32(out_time), 800.0f) << "400 from the eye, times 2";
    // The time above was fixed from the eye before this: 400 x 2 = 800. The record's distance is
    // then counted from the muzzle at 0, so time and distance deliberately disagree by the 100
    // between the two.
    EXPECT_FLOAT_EQ(distance(), 300.0f);
    EXPECT_EQ(vec_at(out + rh::start).x, 0.0f);
    EXPECT_FLOAT_EQ(vec_at(out + rh::direction).x, 1.0f);
}

// A re-aimed character hit looks again along the new line for the world
// only when asked to.
TEST_F(ShotRayTrace, AReaimedCharacterHitIsCheckedAgainstTheWorldOnRequest) {
    const vaddr hit = target(4, {100, 0, 0});
    wall_x = 300.0f;
    const vaddr s = vec(0, {0, 0, 0});
    for (bool recheck : {false, true}) {
        SCOPED_TRACE(recheck);
        // The earlier record is built afresh for each round, so the second does not depend on what
        // the first left in it.
        for (uint32_t i = 0; i < rh::size; i += 4) write_u32(prev + i, 0);
        game::write_vec3(rdram, prev + rh::start, {0, 0, 0});
        game::write_vec3(rdram, prev + rh::direction, {1, 0, 0});
        game::write_vec3(rdram, prev + rh::point, {90, 0, 0});
        game::store(rdram, prev, rh::distance, 90.0f);
        game::store(rdram, prev, rh::kind, rh::body);
        game::store(rdram, prev, rh::character, hit);
        Trace t;
        t.prev = prev;
        t.recheck = recheck;
        ASSERT_EQ(run(t, s), 1u);
        // Without the recheck the earlier hit is kept: 90 units, time 180. With it the trace goes
        // on past the body to the wall at 300, and the kind changes to world, unlike a first
        // trace, which keeps the body.
        EXPECT_EQ(game::load(rdram, out, rh::kind), recheck ? rh::world : rh::body);
        EXPECT_FLOAT_EQ(distance(), recheck ? 300.0f : 90.0f) << "the character is skipped on the new look";
        EXPECT_FLOAT_EQ(read_f32(out_time), recheck ? 600.0f : 180.0f);
    }
}

// The sound has two routes. In single player with a camera on the shooter the volume falls with
// distance and the pan comes from the direction; in multiplayer, or without a camera,
// sound_point_to_listener supplies both. Each route has its own set of levels in which it plays.
TEST_F(ShotRayTrace, SurfaceHitSoundLevelsAndListeners) {
    const vaddr header = scratch + 0x700, camera = scratch + 0x1000;
    write_u32(sd::level_info_header, header);
    write_f32(sd::distance_volume, 1.0f);
    write_f32(sd::yaw_factor, 10.0f);
    neighbours.fake(game::fn::sound_pan_from_direction, [](uint8_t*, recomp_context* c) { c->r2 = 0x21; });
    // Cuts the surface word to its low five bits, so 0x43 becomes 3, and the posted sound is that
    // plus one.
    neighbours.fake(game::fn::col_surface_kind, [this](uint8_t*, recomp_context* c) {
        c->r2 = neighbours.last(game::fn::col_surface_kind).u32("surface") & 0x1F;
    });
    uint32_t heard = 0;
    // heard is captured by reference, so each case can set the volume this fake reports without
    // installing it again.
    neighbours.fake(game::fn::sound_point_to_listener, [&heard, this](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::sound_point_to_listener);
        game::write_u32(r, received.address("pan"), 0x33);
        game::write_u32(r, received.address("volume_out"), heard);
    });
    const vaddr shooter = target(0, {0, 0, 0});
    write_f32(camera + sd::camera_yaw, 2.75f);  // 27.5 by the yaw factor, 27 once truncated
    // Fractions on both sides of zero show how positions are cut: 10.5 becomes 10 and -3.9 becomes
    // -3, where rounding down would give -4.
    const vaddr point = vec(0, {10.5f, -3.9f, 7}), direction = vec(1, {0.6f, 0, 0.8f});
    struct Case {
        const char* name;
        int16_t level;
        bool multiplayer, camera;
        float distance;
        uint32_t heard;
        uint32_t posted;  // 0: nothing
    };
    // The posted word holds the sound from bit 0, the volume from bit 8 and the pan from bit 16.
    // In the first case the volume is 255 - 100 = 155, giving 0x219B04; at distance 239 it would
    // be 16, which is silent. On the listener route 0x8000 is posted as 0x100, whose bit falls on
    // one the pan 0x33 already has, so the word is 0x330004.
    const Case cases[] = {
        {"own view, loud", 36, false, true, 100.0f, 0, (3 + 1) | (155u << 8) | (0x21u << 16)},
        {"own view, level 77 is not one", 77, false, true, 100.0f, 0, 0},
        {"own view, at 16 is silent", 19, false, true, 239.0f, 0, 0},
        {"listener, loud", 133, true, true, 0.0f, 0x8000, (3 + 1) | (0x100u << 8) | (0x33u << 16)},
        {"listener, 4096 is silent", 147, false, false, 0.0f, 4096, 0},
        {"listener, level 5 is not one", 5, true, false, 0.0f, 0x8000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        write_u16(header + 0x2C, static_cast<uint16_t>(c.level));
        write_u8(multiplayer, c.multiplayer ? 1 : 0);
        game::store(rdram, shooter, cr::camera, c.camera ? camera : 0);
        heard = c.heard;
        call(game::surface_hit_sound, shooter, point, direction, 0x43u, float_bits(c.distance));
        const auto posts = calls_to(game::fn::sound_post_request);
        ASSERT_EQ(posts.size(), c.posted ? 1u : 0u);
        if (c.posted) { EXPECT_EQ(posts[0].u32("value"), c.posted); }
        // Follows the same choice of route as the routine under test, so each case checks the
        // arguments of the call it should have made.
        if (c.multiplayer || !c.camera) {
            const auto near = calls_to(game::fn::sound_point_to_listener);
            // May be empty: a level outside the route's set can end the routine before the
            // listener is asked, and the post count above has already covered that.
            if (!near.empty()) {
                EXPECT_EQ(near[0].words({"x", "y", "z", "volume", "far", "near"}),
                          (std::vector<uint32_t>{10, static_cast<uint32_t>(-3), 7, 32767, 1000, 100}))
                    << "positions go to the sound truncated";
            }
        } else {
            const auto pans = calls_to(game::fn::sound_pan_from_direction);
            if (!pans.empty()) {
                EXPECT_EQ((std::vector<float>{pans[0].f32("x"), pans[0].f32("z")}), (std::vector<float>{0.6f, 0.8f}))
                    << "the direction's x and z";
                EXPECT_EQ(pans[0].u32("offset"), 27u) << "the camera's yaw times the yaw factor, truncated";
            }
        }
    }
    neighbours.clear_calls();
    call(game::surface_hit_sound, 0u, point, direction, 0x43u, float_bits(0.0f));
    EXPECT_TRUE(neighbours.calls().empty()) << "no shooter, no sound";

    // A traced segment's wall hit sounds at the hit point, not its direction.
    write_u16(header + 0x2C, 133);
    // Level 133, multiplayer and a loud listener make the wall hit audible. The hit point has x =
    // 300 and the direction x = 1, so the last check tells them apart.
    write_u8(multiplayer, 1);
    heard = 0x8000;
    wall_x = 300.0f;
    Trace t;
    t.dir = vec(3, {1, 0, 0});
    t.shooter = shooter;
    ASSERT_EQ(run(t, vec(2, {0, 0, 0})), 1u);
    EXPECT_EQ(calls_to(game::fn::sound_point_to_listener).at(0).u32("x"), 300u);
}

// Both filters turn down the shooter, a record with class word 0 and one with type 255. They
// differ on a player number of 255, which the first accepts and the second refuses.
TEST_F(ShotRayTrace, FiltersRejectShooterFreeUntypedAndNonPlayers) {
    const vaddr shooter = target(0, {0, 0, 0}), other = target(1, {0, 0, 0});
    struct Case {
        const char* name;
        vaddr candidate;
        uint32_t class_word;
        uint8_t type, player;
        uint32_t any, players;
    };
    const Case cases[] = {
        {"another player", other, 2, 10, 1, 1, 1},     {"a non-player", other, 2, 10, 255, 1, 0},
        {"the shooter", shooter, 2, 10, 1, 0, 0},     {"a free slot", other, 0, 10, 1, 0, 0},
        {"no type", other, 2, 255, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::store(rdram, c.candidate, cr::class_word, c.class_word);
        game::store(rdram, c.candidate, cr::type, c.type);
        game::store(rdram, c.candidate, cr::player, c.player);
        EXPECT_EQ(U32(call(game::ray_filter_other_char, c.candidate, shooter, 0u)), c.any);
        EXPECT_EQ(U32(call(game::ray_filter_other_player, c.candidate, shooter, 0u)), c.players);
        // Puts the record back to a live, typed character, so a rejected case does not carry over
        // into whatever uses the record next.
        game::store(rdram, c.candidate, cr::class_word, 2);
        game::store(rdram, c.candidate, cr::type, 10);
    }
}

// Fires tracers through the real ray_hit_trace and steps them with the real update. The impact
// handler and the object hook are fake routines at their own addresses, planted in the game's
// tables, so a call through a table can be counted by address.
class ShotTracerFlight : public test::FireFixture {
protected:
    static constexpr vaddr handler_address = 0x15F00000, hook_address = 0x15F00100;

    void SetUp() override {
        FireFixture::SetUp();
        neighbours.fake(handler_address, 0);
        neighbours.fake(hook_address, 0);
        write_u32(sd::impact_handlers, handler_address);
        write_u32(sd::object_impact_hook, hook_address);
        for (uint32_t i = 0; i < 8; i++) {
            write_u16(sd::flyby_sounds + 4 * i, static_cast<uint16_t>(600 + i));
            write_u16(sd::flyby_sounds + 4 * i + 2, 20);
        }
        write_f32(sd::flyby_cone, 0.5f);
        write_u32(sd::camera_records, cameras);
        write_u32(last_view_index, 0);
        // 5000 away along z, so the fly-by sound stays out of the tests that do not move the
        // camera.
        game::write_vec3(rdram, cameras + sd::camera_eye, {0, 0, 5000});  // far from every flight
    }

    // Speed and time scale go together: at 10 units a frame and 0.1 frames a unit, a wall at 300
    // gives 30 frames, just enough to fly there. The direction is 2 long on purpose, so a velocity
    // of 10 shows that it was made a unit vector first.
    struct Fire {
        float speed = 10.0f, time_scale = 0.1f, miss = 50.0f, head_start = 0.0f;
        bool trace = true, chars = false, object_hook = true, handler = true;
        uint32_t flyby = 0;
        int32_t handler_index = 0;
        vaddr shooter = 0;
        Vec3 direction{2, 0, 0};
    };
    // Returns the tracer, or 0 when it was spent during creation; in that case its address is
    // still the last entry of sprites. The half width is 30, the trail length 400, the tag 7 and
    // the group 3, and later checks rely on these.
    vaddr fire(const Fire& f) {
        const vaddr s = vec(0, {0, 0, 0}), d = vec(1, f.direction);
        return U32(call(game::ray_hit_trace, s, d, 0u, 0u, 0u, 0u, float_bits(f.speed), float_bits(f.time_scale),
                        float_bits(30.0f), float_bits(400.0f), float_bits(f.miss), 180u, f.shooter, uint32_t{f.trace},
                        uint32_t{f.chars}, 0u, f.flyby, uint32_t{f.object_hook}, uint32_t{f.handler},
                        static_cast<uint32_t>(f.handler_index), 26u, float_bits(f.head_start), 255u, 0xFFu, 0u, 7u, 3u));
    }
    vaddr payload(vaddr tracer) { return tracer + tr::object_offset; }
    // 1 while the tracer flies on, 0 once it is finished.
    uint32_t update(vaddr tracer) { return U32(call(game::shot_tracer_update, tracer)); }
    Vec3 position(vaddr tracer) { return vec_at(tracer + tr::position); }
    // frame_scratch_get hands out the block at `at`, its fresh flag clear.
    void hand_out_scratch(vaddr at) {
        neighbours.fake(game::fn::frame_scratch_get, [this, at](uint8_t* r, recomp_context*) {
            const test::DeclaredCall received = neighbours.last(game::fn::frame_scratch_get);
            game::write_u32(r, received.address("result"), at);
            game::write_u8(r, received.address("fresh"), 0);
        });
    }

    static constexpr vaddr cameras = 0x80700000;
};

// The head start is counted in frames and is run as one step at creation. At 1.0 the tracer moves
// 10 units, its time goes from 30 to 29, and its trail grows from 0 to half of the full 400.
TEST_F(ShotTracerFlight, HeadStartOfZeroMovesNothing) {
    wall_x = 300.0f;
    const vaddr t = fire({});
    ASSERT_NE(t, 0u);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(position(t).x, 0.0f);
    EXPECT_EQ(vec_at(payload(t) + tr::trail).x, 0.0f) << "no trail grown";
    EXPECT_FLOAT_EQ(game::load(rdram, payload(t), tr::time_left), 30.0f) << "300 units at 0.1 a unit";
    EXPECT_EQ(vec_at(payload(t) + tr::velocity).x, 10.0f) << "the unit direction times the speed";
    EXPECT_EQ(count(game::fn::object_destroy), 0u);
    EXPECT_EQ(read_u8(t + 0x0C), 7u);
    EXPECT_EQ(read_u8(payload(t) + tr::shooter_id.offset), 99u) << "no shooter";
    // A head start moves it, grows the trail once and shortens the flight.
    const vaddr t2 = fire({.head_start = 1.0f});
    ASSERT_NE(t2, 0u);
    EXPECT_EQ(position(t2).x, 10.0f);
    EXPECT_EQ(vec_at(payload(t2) + tr::trail).x, 200.0f);
    EXPECT_FLOAT_EQ(game::load(rdram, payload(t2), tr::time_left), 29.0f);
    // Each tick grows the trail by half of what it still lacks: 300, then 350.
    call(game::shot_tracer_trail_grow, t2, payload(t2), 2u);
    EXPECT_EQ(vec_at(payload(t2) + tr::trail).x, 350.0f);
}

// The tracer's sprite: its template from the shot's own half width, trail
// length, head alpha and template byte (all distinct here), and the handler
// indices and tail it is made with.
TEST_F(ShotTracerFlight, TheStreakSpriteIsMadeFromTheShotsArguments) {
    wall_x = 300.0f;
    test::watch_library_copies(neighbours);
    const vaddr s = vec(0, {5, 6, 7}), d = vec(1, {2, 0, 0});
    // Called directly rather than through fire(), which fixes the template byte at 255 and the
    // extra tail at 0; here they are 0x21 and 12.
    const vaddr t = U32(call(game::ray_hit_trace, s, d, 0u, 0u, 0u, 0u, float_bits(10.0f), float_bits(0.1f),
                             float_bits(30.0f), float_bits(400.0f), float_bits(50.0f), 180u, 0u, 1u, 0u, 0u, 0u, 1u,
                             1u, 0u, 26u, float_bits(0.0f), 0x21u, 0xFFu, 12u, 7u, 3u));
    ASSERT_NE(t, 0u);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(t + tr::object_offset, test::on_stack, tr::size)})
        << "the payload built in the frame goes in with memcpy";
    const vaddr templ = t + 0x18;
    EXPECT_EQ((std::vector<uint32_t>{read_u8(templ), read_u8(templ + 1), read_u16(templ + 2), read_u16(templ + 4),
                                     read_u32(templ + 0x10), read_u32(templ + 0x40), read_u8(templ + 0x44),
                                     read_u8(templ + 0x45), read_u16(templ + 0x46), read_u8(templ + 0x4C)}),
              (std::vector<uint32_t>{65, 4, 0x4503, 300, 0x000000FF, 0xC04C0008, 180, 255, 0, 0x21}));
    EXPECT_EQ(read_f32(templ + 0x14), 30.0f) << "half width";
    EXPECT_EQ(read_f32(templ + 0x18), 400.0f) << "trail length";
    EXPECT_EQ(vec_at(templ + 0x1C).z, 7.0f) << "the muzzle";
    const auto made = calls_to(game::fn::sprite_effect_create).at(0);
    EXPECT_EQ(made.address("colours"), 0x800A4AA0u);
    // The tail asked for is 176 bytes plus the 12 passed in, so extra room requested by a caller
    // comes on top of the tracer's own.
    EXPECT_EQ(made.words({"motion", "motion2", "end", "builder", "flip", "lights", "light_parameter", "tail", "tag", "group"}),
              (std::vector<uint32_t>{22, 0, 0, 20, 0, 0, 0, 176 + 12, 7, 3}));
}

// The trace is asked with the shot's own words, each apart from its
// neighbours of one kind: the shot line formed from D alone, or the aim line
// E, DE taken as a unit vector.
TEST_F(ShotTracerFlight, TheTraceTakesTheShotsOwnWords) {
    wall_x = 300.0f;
    skip_mask = 0x00F0;
    const vaddr shooter = target(0, {-50, 0, 0});
    const vaddr s = vec(0, {0, 0, 0}), d = vec(1, {2, 0, 0}), e = vec(2, {0, 5, 0}), de = vec(3, {1, 0, 0});
    Vec3 dir{};
    // The direction is read while the call runs, then the real trace is run so the tracer is made
    // as usual. The recorded address alone would not do, because the vector behind it may be gone
    // once ray_hit_trace returns.
    neighbours.fake(game::fn::ray_trace_segment, [&, this](uint8_t* r, recomp_context* c) {
        const vaddr at = neighbours.last(game::fn::ray_trace_segment).address("dir");
        if (at != 0) dir = game::read_vec3(r, at);
        game::ray_trace_segment(r, c);
    });
    struct Case {
        const char* name;
        vaddr e, de;
    };
    for (const Case& k : {Case{"the shot line", 0, 0}, Case{"the aim line", e, de}}) {
        SCOPED_TRACE(k.name);
        neighbours.clear_calls();
        // The words next to each other differ, so a shifted argument shows: 1, 2 and 4 for the
        // trace, character and part tests, and 6 for the filter beside 0x21.
        const vaddr t = U32(call(game::ray_hit_trace, s, d, k.e, k.de, 1u, 0u, float_bits(10.0f), float_bits(0.1f),
                                 float_bits(30.0f), float_bits(400.0f), float_bits(50.0f), 180u, shooter, 1u, 2u, 4u, 0u,
                                 1u, 1u, 0u, 26u, float_bits(0.0f), 0x21u, 6u, 0u, 7u, 3u));
        ASSERT_NE(t, 0u);
        const auto traced = calls_to(game::fn::ray_trace_segment).at(0);
        EXPECT_EQ(traced.words({"prev", "start", "aim_origin", "aim_dir", "shooter"}),
                  (std::vector<uint32_t>{0, s, k.e, k.de, shooter}));
        if (k.e == 0) {
            EXPECT_NE(traced.address("dir"), 0u);
            EXPECT_EQ((std::vector<float>{dir.x, dir.y, dir.z}), (std::vector<float>{1, 0, 0})) << "D made a unit vector";
        } else {
            EXPECT_EQ(traced.address("dir"), 0u) << "D unformed beside an aim line";
        }
        // The trace, its flight time and the flags it clears are the payload's own.
        const vaddr out = traced.address("out");
        // Taking tr::trace off the output address gives the start of the payload, so both
        // comparisons hold for any place the payload is built in, without knowing that address.
        EXPECT_EQ(traced.address("out_time"), out - tr::trace + tr::time_left.offset);
        EXPECT_EQ(traced.address("flags"), out - tr::trace + tr::flags.offset);
        EXPECT_EQ((std::vector<float>{traced.f32("scale"), traced.f32("miss_value")}), (std::vector<float>{0.1f, 50.0f}));
        EXPECT_EQ(traced.words({"trace", "clear_bits", "filter", "test_chars", "part_test", "skip_mask", "recheck"}),
                  (std::vector<uint32_t>{1, 3, 6, 2, 4, 0x00F0, 0}));
    }
}

// A time scale of 0 makes the flight time 0, so the tracer is over before ray_hit_trace returns:
// the result is 0 and the object is destroyed once. The four cases switch hook and handler
// separately to show that neither depends on the other.
TEST_F(ShotTracerFlight, SpentAtCreationRunsTheImpactCallsItsFlagsAllow) {
    struct Case {
        const char* name;
        bool hook, handler;
    };
    for (const Case& c : {Case{"both", true, true}, Case{"hook only", true, false}, Case{"handler only", false, true},
                          Case{"neither", false, false}}) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        wall_x = 300.0f;
        // The world hit is a dynamic object: the hook gets its index.
        const uint32_t dbobjs = 0x80200000;
        write_u32(sd::dbobjs, dbobjs);
        // Runs the usual wall test first, then overwrites the object it reports with 3, which
        // turns the wall into dynamic object 3 and gives the hook an index to receive.
        neighbours.fake(game::fn::col_segment_test, [this](uint8_t* r, recomp_context* ctx) {
            wall_test(r, ctx);
            game::write_u32(r, neighbours.last(game::fn::col_segment_test).address("out_object"), 3);
        });
        const vaddr t = fire({.time_scale = 0.0f, .object_hook = c.hook, .handler = c.handler});
        EXPECT_EQ(t, 0u);
        ASSERT_EQ(count(game::fn::object_destroy), 1u);
        // The tracer's address was not returned, so it is taken from the sprite made last.
        EXPECT_EQ(calls_to(game::fn::object_destroy)[0].address("object"), sprites.back());
        const auto hooks = neighbours.calls_to(hook_address);
        ASSERT_EQ(hooks.size(), c.hook ? 1u : 0u);
        if (c.hook) {
            EXPECT_EQ(hooks[0].args[1], 3u);
            EXPECT_EQ(hooks[0].args[0], payload(sprites.back()) + tr::trace + rh::point);
        }
        const auto handled = neighbours.calls_to(handler_address);
        ASSERT_EQ(handled.size(), c.handler ? 1u : 0u);
        if (c.handler) {
            EXPECT_EQ(handled[0].args[0], sprites.back());
            EXPECT_EQ(handled[0].args[2], payload(sprites.back()));
        }
    }
}

// No wall is set, so the miss time of 3 frames decides the flight: 10, 20 and 30 units, with the
// third update reporting the end. The end alone must not count as an impact, because the flags
// that allow one were cleared by the trace.
TEST_F(ShotTracerFlight, AMissCallsNoImpactHookOrHandler) {
    const vaddr t = fire({.miss = 3.0f});
    ASSERT_NE(t, 0u);
    EXPECT_EQ(read_u8(payload(t)) & 3, 0u) << "the trace cleared flags 1 and 2";
    EXPECT_EQ(update(t), 1u);
    EXPECT_EQ(update(t), 1u);
    EXPECT_EQ(update(t), 0u);
    EXPECT_EQ(position(t).x, 30.0f) << "it flew the miss time";
    EXPECT_EQ(neighbours.count(handler_address) + neighbours.count(hook_address), 0u);
}

TEST_F(ShotTracerFlight, TheFirstCharacterMetTakesOneHitAndEndsIt) {
    wall_x = 300.0f;
    const vaddr shooter = target(0, {-50, 0, 0});
    // Characters are met 10 units before their position, as the hit at x = 25 shows. The second
    // one, further along the line, is there to catch a tracer that goes on after its first hit.
    const vaddr first = target(3, {35, 0, 0}), second = target(5, {65, 0, 0});
    // The shot is traced past the characters, so the trace ends on the wall.
    skip_mask = 0xFFFFFFFF;
    Vec3 met{};
    neighbours.fake(game::fn::char_take_hit_effects, [&met, this](uint8_t* r, recomp_context* c) {
        met = game::read_vec3(r, neighbours.last(game::fn::char_take_hit_effects).address("point"));
    });
    const vaddr t = fire({.chars = true, .shooter = shooter});
    ASSERT_NE(t, 0u);
    EXPECT_EQ(read_f32(payload(t) + tr::trace + rh::point), 300.0f);
    // Both masks are opened again, the fixture's and the copy kept in the payload. With the
    // payload's left at all ones the flight would skip the characters just as the trace did.
    skip_mask = 0;
    game::store(rdram, payload(t), tr::skip_mask, 0u);
    EXPECT_EQ(update(t), 1u);
    EXPECT_EQ(update(t), 1u);
    EXPECT_EQ(count(game::fn::char_take_hit_effects), 0u);
    EXPECT_EQ(update(t), 0u) << "the step from 20 to 30 meets the first character at 25";
    const auto hits = calls_to(game::fn::char_take_hit_effects);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].address("character"), first);
    EXPECT_EQ(hits[0].address("attacker"), shooter);
    EXPECT_FLOAT_EQ(met.x, 25.0f);
    EXPECT_EQ(hits[0].u32("flags"), 26u) << "hit flags";
    EXPECT_EQ(hits[0].address("direction"), payload(t) + tr::trace + rh::direction);
    EXPECT_EQ(hits[0].u32("tag"), 7u);
    EXPECT_EQ(hits[0].u32("group"), 3u);
    (void)second;
    // Without flag 4 a tracer passes through.
    neighbours.clear_calls();
    const vaddr t2 = fire({.chars = false, .shooter = shooter});
    game::store(rdram, payload(t2), tr::skip_mask, 0u);  // only the flag keeps it from testing
    // Ten updates carry it 100 units, past both characters at 35 and 65.
    for (int i = 0; i < 10; i++) update(t2);
    EXPECT_EQ(count(game::fn::char_take_hit_effects), 0u);
    // A last step shorter than the frame tests only what is left of the
    // flight: 4 units from 20, short of the first character met at 25.
    neighbours.clear_calls();
    skip_mask = 0xFFFFFFFF;
    const vaddr t3 = fire({.chars = true, .shooter = shooter});
    skip_mask = 0;
    game::store(rdram, payload(t3), tr::skip_mask, 0u);
    EXPECT_EQ(update(t3), 1u);
    EXPECT_EQ(update(t3), 1u);
    // The step is cut to the time left: 0.4 x 10 = 4 units takes it from 20 to 24, short of 25. A
    // full step would reach 30 and hit.
    game::store(rdram, payload(t3), tr::time_left, 0.4f);
    EXPECT_EQ(update(t3), 0u) << "its flight time is up";
    EXPECT_EQ(count(game::fn::char_take_hit_effects), 0u);
    // A head start of 5 steps 50 at creation, past the first character at 35.
    neighbours.clear_calls();
    // The whole head start is tested as one segment from 0 to 50, so a character inside it is not
    // jumped over.
    fire({.head_start = 5.0f, .chars = true, .shooter = shooter});
    const auto early = calls_to(game::fn::char_take_hit_effects);
    ASSERT_EQ(early.size(), 1u) << "met within the head start";
    EXPECT_EQ(early[0].address("character"), first);
}

TEST_F(ShotTracerFlight, AHitAndATimeOutInOneStepStillCallTheImpact) {
    wall_x = 300.0f;
    const vaddr t = fire({.chars = true});
    ASSERT_NE(t, 0u);
    // Placed after the shot is fired, so the trace at creation has not seen this character and the
    // flight is the first to meet it.
    target(3, {35, 0, 0});
    // Three frames make both ends fall in one update: the step from 20 to 30 meets the character
    // at 25 and also uses up the time. Both the character's hit and the impact handler must then
    // be called.
    game::store(rdram, payload(t), tr::time_left, 3.0f);
    EXPECT_EQ(update(t), 1u);
    EXPECT_EQ(update(t), 1u);
    EXPECT_EQ(update(t), 0u);
    EXPECT_EQ(count(game::fn::char_take_hit_effects), 1u);
    EXPECT_EQ(neighbours.count(handler_address), 1u);
}

TEST_F(ShotTracerFlight, TheFlybySoundStartsAtMostOnce) {
    wall_x = 3000.0f;
    // A camera ahead of the flight, 150 units: inside 10 to 20 frames at speed 10.
    game::write_vec3(rdram, cameras + sd::camera_eye, {150, -20, 35});
    // The listener hears it behind, panned 0x25: the pan's low seven bits
    // and its rear bit go to the sound apart.
    neighbours.fake(game::fn::sound_listener_relative, [this](uint8_t* r, recomp_context*) {
        game::write_u32(r, neighbours.last(game::fn::sound_listener_relative).address("pan"), 0xA5);
    });
    draws->script_u32({0, 0});
    const vaddr t = fire({.flyby = 255});
    ASSERT_NE(t, 0u);
    ASSERT_EQ(read_u8(payload(t) + tr::flyby_wanted.offset), 1u) << "a chance of 255 wants it below 255";
    EXPECT_EQ(calls_to(game::fn::sprite_effect_create).at(0).words(
                  {"motion", "motion2", "end", "builder", "flip", "lights", "light_parameter"}),
              (std::vector<uint32_t>{22, 0, 0, 20, 0, 0, 0}))
        << "the tracer's own motion and streak builder";
    {
        // The way to the eye is tested (not 0, within the flight left, in
        // the cone), so vec3_length measures it.
        const test::LengthSpy lengths(neighbours, game::fn::vec3_length, game::vec3_length);
        EXPECT_EQ(update(t), 1u);
        // Read after the update because the fly-by test uses the moved position: from x = 10 the
        // eye is (140, -20, 35) away, about 146 units.
        const Vec3 at = position(t);
        ASSERT_EQ(lengths.seen().size(), 1u);
        EXPECT_EQ(std::vector<float>({lengths.seen()[0].x, lengths.seen()[0].y, lengths.seen()[0].z}),
                  std::vector<float>({150.0f - at.x, -20.0f - at.y, 35.0f - at.z}));
    }
    ASSERT_EQ(count(game::fn::sound_play), 1u);
    EXPECT_EQ(game::load(rdram, payload(t), tr::flyby_handle), 0x55u);
    // The tracer on the x axis as seen from the eye, the same offset for the eye and the ear.
    const auto heard = calls_to(game::fn::sound_listener_relative).at(0);
    EXPECT_EQ(heard.u32("eye_dx"), heard.u32("hear_dx"));
    EXPECT_EQ(heard.words({"not_read_a", "eye_dz", "hear_dy", "hear_dz", "far", "near"}),
              (std::vector<uint32_t>{20, static_cast<uint32_t>(-35), 20, static_cast<uint32_t>(-35), 10000, 9999}));
    const auto play = calls_to(game::fn::sound_play)[0];
    EXPECT_GE(play.u32("id"), 600u);
    // The pan 0xA5 splits into 0xA5 & 0x7F = 0x25 for the pan and 0xA5 & 0x80 = 0x80 for the
    // effect value.
    EXPECT_EQ((std::vector<uint32_t>{play.u32("volume"), play.u32("pan"), play.u32("pitch"), play.u32("fx")}),
              (std::vector<uint32_t>{26000, 0x25, 0, 0x80}));
    for (int i = 0; i < 3; i++) update(t);
    EXPECT_EQ(count(game::fn::sound_play), 1u);
    const auto follow = calls_to(game::fn::sound_set_param);
    // Two parameters on each of three updates, the pan under selector 4 and the rear bit under
    // 256.
    ASSERT_EQ(follow.size(), 6u) << "the sound follows the tracer";
    EXPECT_EQ((std::vector<uint32_t>{follow[0].u32("handle"), follow[0].u32("selector"), follow[0].u32("value"),
                                     follow[1].u32("selector"), follow[1].u32("value")}),
              (std::vector<uint32_t>{0x55, 4, 0x25, 256, 0x80}));
    // From here the sound system reports the handle as ended. The tracer must drop its interest
    // instead of starting the sound again, although it is still flying.
    handle_valid = false;
    for (int i = 0; i < 3; i++) update(t);
    EXPECT_EQ(count(game::fn::sound_play), 1u) << "no second sound after the first ends";
    EXPECT_EQ(read_u8(payload(t) + tr::flyby_wanted.offset), 0u);
}

// Each term of the fly-by test decides alone: a camera in the band of
// lead frames but outside the cone, or farther than the flight left, hears
// nothing (the tracer at x 10 after its first frame, lead 20 at speed 10).
TEST_F(ShotTracerFlight, TheFlybyNeedsTheCameraInsideTheConeAndTheFlightLeft) {
    wall_x = 3000.0f;
    struct Case {
        const char* name;
        Vec3 eye;
        float time_left;  // before the frame's 1.0
        bool heard;
    };
    // The times lose one frame before the test: 20 leaves 19 frames or 190 units, enough for 146,
    // while 14 leaves 130. In the third case there is plenty of flight, but 140 / 331 is about
    // 0.42, under the cone's 0.5; the first has 140 / 146, about 0.96.
    const Case cases[] = {
        {"146 away, 190 of flight left", {150, -20, 35}, 20.0f, true},
        {"146 away, 130 of flight left", {150, -20, 35}, 14.0f, false},
        {"140 along 331 away: outside the cone", {150, 0, 300}, 100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        game::write_vec3(rdram, cameras + sd::camera_eye, c.eye);
        draws->script_u32({0, 0});
        const vaddr t = fire({.flyby = 255});
        ASSERT_NE(t, 0u);
        // The wall at 3000 would give 300 frames, so the time is overwritten to make the flight
        // left the deciding term.
        game::store(rdram, payload(t), tr::time_left, c.time_left);
        EXPECT_EQ(update(t), 1u);
        EXPECT_EQ(count(game::fn::sound_play), c.heard ? 1u : 0u);
    }
}

TEST_F(ShotTracerFlight, AnImpactIndexOutsideItsTableCallsNothing) {
    wall_x = 300.0f;
    // 6 is the first index past the table, 100 lies far beyond it and -5 lies before it.
    for (int32_t index : {6, 100, -5}) {
        SCOPED_TRACE(index);
        neighbours.clear_calls();
        // Planting the fake's address in the slot after the table makes a missing bounds check
        // visible: the call would land in the fake and be counted.
        write_u32(sd::impact_handlers + 4 * 6, handler_address);  // what lies after the table is not a handler
        EXPECT_EQ(fire({.time_scale = 0.0f, .handler_index = index}), 0u);
        EXPECT_EQ(neighbours.count(handler_address), 0u);
    }
}

TEST_F(ShotTracerFlight, TheStreakFacesTheCameraAndDegeneratesToAZeroWidth) {
    wall_x = 300.0f;
    const vaddr t = fire({.head_start = 1.0f});
    ASSERT_NE(t, 0u);
    const vaddr block = 0x80680000;
    // The block is a double buffer of two 64-byte halves, four vertices of 16 bytes in each.
    // Handing out the second half shows that the draw writes to and returns the address it was
    // given.
    hand_out_scratch(block + 64);
    const vaddr eye = vec(5, {0, 0, 0});
    // The fake returns an address, so each case can move the camera by rewriting the vector there.
    neighbours.fake(game::fn::camera_eye_position, [eye](uint8_t*, recomp_context* c) { c->r2 = eye; });
    struct Case {
        const char* name;
        Vec3 eye;
        int16_t half_y;
    };
    // Head at x 10, tail at x -190; half width 30 along y for a camera on z.
    for (const Case& c : {Case{"from the side", {0, 0, 500}, 30}, Case{"along the streak", {1000, 0, 0}, 0}}) {
        SCOPED_TRACE(c.name);
        game::write_vec3(rdram, eye, c.eye);
        ASSERT_EQ(U32(call(game::shot_tracer_draw, t, 0u)), block + 64);
        const vaddr v = block + 64;
        EXPECT_EQ(static_cast<int16_t>(read_u16(v + 0)), 10);
        // Taken without its sign, because which of the two head corners comes first is not what is
        // tested here.
        EXPECT_EQ(std::abs(static_cast<int16_t>(read_u16(v + 2))), c.half_y);
        EXPECT_EQ(static_cast<int16_t>(read_u16(v + 16)), -190);
        EXPECT_EQ(read_u8(v + 15), 180u) << "the head is opaque";
        EXPECT_EQ(read_u8(v + 16 + 15), 0u) << "the tail transparent";
        // Vertices 0 and 3 are the head corners and 1 and 2 the tail corners, so the fourth has
        // the head's alpha again.
        EXPECT_EQ(read_u8(v + 48 + 15), 180u);
    }
}

// A slanted streak seen from off every axis: its side is its half width
// long, measured across all three axes.
TEST_F(ShotTracerFlight, TheSideOfASlantedStreakIsItsHalfWidthLong) {
    wall_x = 300.0f;
    const vaddr t = fire({.head_start = 1.0f, .direction = {1.2f, 0.8f, -1.0f}});
    ASSERT_NE(t, 0u);
    const vaddr block = 0x80680000;
    hand_out_scratch(block + 64);
    const vaddr eye = vec(5, {40, -70, 300});
    neighbours.fake(game::fn::camera_eye_position, [eye](uint8_t*, recomp_context* c) { c->r2 = eye; });
    // The sprite was made with 30; changing it to 40 shows that the draw reads the sprite's own
    // field each time.
    write_f32(t + tr::half_width, 40.0f);
    const vaddr v = block + 64;
    ASSERT_EQ(U32(call(game::shot_tracer_draw, t, 0u)), v);
    // Vertex coordinates are whole numbers, so the corners are off by their rounding, hence the
    // tolerance of 1.
    EXPECT_NEAR(test::half_gap(rdram, v, v + 48), 40.0f, 1.0f) << "at the head";
    EXPECT_NEAR(test::half_gap(rdram, v + 16, v + 32), 40.0f, 1.0f) << "at the tail";
}

// A block the view has just been given takes the sprite's vertex template in
// both halves of its double buffer, each through memcpy; the half handed back
// then has its corners written over the template's colours and coordinates.
TEST_F(ShotTracerFlight, AFreshBlockTakesTheVertexTemplateInBothHalves) {
    wall_x = 300.0f;
    const vaddr t = fire({.head_start = 1.0f});
    ASSERT_NE(t, 0u);
    const vaddr whole = 0x80690000;
    // A different pattern in each word, so a copy shifted by one word would not compare equal.
    for (uint32_t i = 0; i < 64; i += 4) write_u32(t + tr::vertex_template + i, 0x5A3C1E00u + 0x01010101u * i);
    // The slot of view 2 holds the start of the whole block. The draw is called for the same view,
    // and takes from here where the first half lies.
    write_u32(t + tr::scratch_slots + 4 * 2, whole);
    neighbours.fake(game::fn::frame_scratch_get, [this](uint8_t* r, recomp_context*) {
        const test::DeclaredCall received = neighbours.last(game::fn::frame_scratch_get);
        game::write_u32(r, received.address("result"), whole + 64);
        game::write_u8(r, received.address("fresh"), 1);
    });
    neighbours.fake(game::fn::camera_eye_position, vec(5, {0, 0, 500}));
    test::watch_library_copies(neighbours);
    ASSERT_EQ(U32(call(game::shot_tracer_draw, t, 2u)), whole + 64);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_copy(whole, t + tr::vertex_template, 64),
                                        test::library_copy(whole + 64, t + tr::vertex_template, 64)}));
    // The half that was not handed back must still be the bare template; corners written there
    // would change its position words.
    for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(read_u32(whole + i), 0x5A3C1E00u + 0x01010101u * i) << i;
    EXPECT_EQ(read_u32(whole + 64 + 8), read_u32(t + tr::vertex_template + 8)) << "texture coordinates kept";
    EXPECT_EQ(static_cast<int16_t>(read_u16(whole + 64)), 10) << "the head corner written over";
}

// The message holds two characters, and then an id byte for each at 8 and 9. A tracer whose
// shooter is one of them takes the other and its id. Message 44 must leave it alone, and sending
// 45 a second time swaps it back.
TEST_F(ShotTracerFlight, ASwapMessageFollowsTheShooter) {
    wall_x = 300.0f;
    const vaddr a = target(1, {-50, 0, 0}), b = target(2, {-50, 0, 50});
    const vaddr t = fire({.shooter = a});
    ASSERT_NE(t, 0u);
    const vaddr message = scratch + 0x800;
    write_u32(message, a);
    write_u32(message + 4, b);
    write_u8(message + 8, 0x11);
    write_u8(message + 9, 0x22);
    call(game::shot_tracer_message, t, message, 44u);
    EXPECT_EQ(game::load(rdram, payload(t), tr::shooter), a);
    call(game::shot_tracer_message, t, message, 45u);
    EXPECT_EQ(game::load(rdram, payload(t), tr::shooter), b);
    EXPECT_EQ(read_u8(payload(t) + tr::shooter_id.offset), 0x22u);
    call(game::shot_tracer_message, t, message, 45u);
    EXPECT_EQ(game::load(rdram, payload(t), tr::shooter), a);
    EXPECT_EQ(read_u8(payload(t) + tr::shooter_id.offset), 0x11u);
}

} // namespace

namespace {

// Both updates under test read their data from 0x28 of one object, laid out differently for the
// burst and for the generator. The object's tag 4 and group 6 must be passed on to whatever it
// makes, and a spawned burst goes to object + 0x200.
class TracerBursts : public test::FireFixture {
protected:
    static constexpr vaddr object = 0x80580000, origin = 0x80590000;

    void SetUp() override {
        FireFixture::SetUp();
        // Fields a test does not set stay 0, and some rely on it: amplitudes of 0 mean there is no
        // sweep.
        for (uint32_t i = 0; i < 0x100; i += 4) write_u32(object + i, 0);
        write_u8(object + 0x0C, 4);
        write_u8(object + 0x01, 6);
        neighbours.fake(game::fn::spawn_simple_object, object + 0x200);
        // Yaw 0 and pitch 0 point along +z; the sweep is checked through the angles handed over.
        neighbours.fake(game::fn::dir_from_angles_rad, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::dir_from_angles_rad);
            // Kept in call order, one pair for each tracer, so a test can follow the sweep from
            // tracer to tracer.
            angles.push_back({received.f32("yaw"), received.f32("pitch")});
            game::write_vec3(r, received.address("out"), {0, 0, received.f32("length")});
        });
    }
    std::vector<std::pair<float, float>> angles;
    vaddr burst = object + 0x28;
    uint32_t tracers() { return static_cast<uint32_t>(sprites.size()); }
};

TEST_F(TracerBursts, EmitsAsItsAccumulatorPassesOne) {
    write_f32(burst + 0x38, 50.0f);   // speed
    write_f32(burst + 0x3C, 0.1f);    // time per distance
    write_f32(burst + 0x40, 20.0f);   // flight
    write_f32(burst + 0x00, 0.25f);   // base yaw
    write_f32(burst + 0x04, -0.5f);   // base pitch
    struct Case {
        const char* name;
        float rate, accumulator;
        uint32_t made;
        float left;
    };
    // The rate is added first, then a tracer is made for as long as the sum is above 1.0. 0.5 +
    // 0.5 stays at 1.0 and waits; 0.6 + 0.5 = 1.1 makes one and leaves 0.1; 3.5 runs down through
    // 2.5 and 1.5 to 0.5, which makes three.
    const Case cases[] = {{"exactly one emits nothing", 0.5f, 0.5f, 0, 1.0f},
                          {"a rate of 0 never", 0.0f, 0.9f, 0, 0.9f},
                          {"past one", 0.5f, 0.6f, 1, 0.1f},
                          {"three in a frame", 3.0f, 0.5f, 3, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case so that tracers() counts that case alone. After the loop it still
        // holds the three tracers of the last case, which the checks below go through.
        sprites.clear();
        write_f32(burst + 0x24, c.rate);
        write_f32(burst + 0x28, c.accumulator);
        call(game::tracer_burst_update, object);
        EXPECT_EQ(tracers(), c.made);
        EXPECT_FLOAT_EQ(read_f32(burst + 0x28), c.left);
    }
    // With no sweep every tracer leaves along the base direction, untraced.
    ASSERT_EQ(tracers(), 3u);
    for (vaddr t : sprites) {
        const vaddr p = t + tr::object_offset;
        EXPECT_FLOAT_EQ(vec_at(p + tr::trace + rh::direction).z, 1.0f);
        EXPECT_EQ(read_u8(p), 0u) << "no tests, no impact calls";
        EXPECT_EQ(read_u8(t + 0x0C), 4u);
    }
    EXPECT_EQ(world_tests, 0) << "distant gunfire is not traced";
    // angles is not cleared in the loop, so this covers the tracers of all the cases.
    for (const auto& [yaw, pitch] : angles) EXPECT_EQ(std::make_pair(yaw, pitch), std::make_pair(0.25f, -0.5f));
}

// Two tracers in one frame (rate 4, accumulator 0.5, frame time 0.5, a
// carry of 0.3): each takes its width, trail and alpha from its own three
// draws, the sweep moves on by a share of the frame between them, and their
// head starts run down from the carry plus the frame's time.
TEST_F(TracerBursts, EachTracerOfAFrameTakesItsOwnDrawsSweepAndHeadStart) {
    write_f32(burst + 0x00, 0.1f);   // base yaw
    write_f32(burst + 0x04, 0.2f);   // base pitch
    write_f32(burst + 0x08, 2.0f);   // yaw amplitude
    write_f32(burst + 0x0C, 3.0f);   // pitch amplitude
    write_f32(burst + 0x10, 0.5f);   // yaw phase
    write_f32(burst + 0x14, 0.0f);   // pitch phase
    write_f32(burst + 0x18, 1.0f);   // yaw phase rate
    write_f32(burst + 0x1C, 0.5f);   // pitch phase rate
    write_f32(burst + 0x20, 0.3f);   // time carry
    write_f32(burst + 0x24, 4.0f);   // rate
    write_f32(burst + 0x28, 0.5f);   // accumulator
    write_f32(sd::frame_time, 0.5f);
    write_f32(burst + 0x38, 50.0f);  // speed
    write_f32(burst + 0x3C, 0.1f);
    write_f32(burst + 0x40, 20.0f);  // flight
    // Two draws for each tracer, width before trail. The expected figures fit 55 + 40u and 250 +
    // 300u: 0.5 and 0.25 give 75 and 325, 0 and 0.75 give 55 and 475. The alphas fit 200 + n % 56:
    // 10 gives 210, and 300 leaves 20, so 220.
    draws->script_unit({0.5f, 0.25f, 0.0f, 0.75f});
    draws->script_u32({10, 0, 300, 0});  // each tracer's alpha draw, then the tracer's own fly-by draw
    call(game::tracer_burst_update, object);
    // The accumulator reaches 0.5 + 4 x 0.5 = 2.5, enough for two.
    ASSERT_EQ(tracers(), 2u);
    const struct {
        float half_width, trail;
        uint32_t alpha;
        // The first head start is 0.3 + 0.5 = 0.8, and each tracer takes 0.8 / 2.5 = 0.32 off it.
        // So the flights are 20 - 0.8 = 19.2 and 20 - 0.48 = 19.52, and 0.16 is left to carry
        // over.
        float time_left;
    } expect[2] = {{75.0f, 325.0f, 210, 19.2f}, {55.0f, 475.0f, 220, 19.52f}};
    for (uint32_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const vaddr t = sprites[i];
        EXPECT_FLOAT_EQ(read_f32(t + 0x18 + 0x14), expect[i].half_width);
        EXPECT_FLOAT_EQ(read_f32(t + 0x18 + 0x18), expect[i].trail);
        EXPECT_EQ(read_u8(t + 0x18 + 0x44), expect[i].alpha);
        EXPECT_FLOAT_EQ(game::load(rdram, t + tr::object_offset, tr::time_left), expect[i].time_left)
            << "the flight less the head start";
    }
    // The sweep through the game's own sine; the phases step by their rate
    // times the frame time over the accumulator: 0.2 and 0.1.
    const auto sine = [&](float a) { return game::fn::sinf(rdram, &ctx, a); };
    ASSERT_EQ(angles.size(), 2u);
    EXPECT_NEAR(angles[0].first, 0.1f + sine(0.5f) * 2.0f, 1e-5);
    EXPECT_NEAR(angles[0].second, 0.2f + sine(0.0f) * 3.0f, 1e-5);
    EXPECT_NEAR(angles[1].first, 0.1f + sine(0.7f) * 2.0f, 1e-5);
    EXPECT_NEAR(angles[1].second, 0.2f + sine(0.1f) * 3.0f, 1e-5);
    EXPECT_NE(angles[0].first, angles[1].first);
    // Each phase has moved on twice, once for each tracer: 0.5 + 2 x 0.2 = 0.9, and 0 + 2 x 0.1 =
    // 0.2 for the pitch.
    EXPECT_NEAR(read_f32(burst + 0x10), 0.9f, 1e-5);
    EXPECT_NEAR(read_f32(burst + 0x14), 0.2f, 1e-5);
    EXPECT_NEAR(read_f32(burst + 0x20), 0.16f, 1e-5) << "the time carried into the next frame";
}

TEST_F(TracerBursts, TheGeneratorWaitsTillItsCountdownGoesBelowZero) {
    const vaddr q = object + 0x28;
    write_u32(q + 0x00, origin);
    // The origin is stored as signed halfwords, while the burst holds floats, so -100 must arrive
    // as -100.0 and not as 65436.
    write_u16(origin, static_cast<uint16_t>(-100));
    write_u32(q + 0x04, 1);  // one tick left
    write_u32(q + 0x08, 30);
    write_u32(q + 0x0C, 7);
    write_u16(q + 0x10, 60);
    write_u16(q + 0x12, 25);
    write_f32(q + 0x2C, 77.0f);
    write_f32(q + 0x14, 1.0f);   // rate minimum
    write_f32(q + 0x18, 2.0f);   // rate range
    write_f32(q + 0x24, 4.0f);   // largest sweep
    write_f32(sd::phase_span_yaw, 10.0f);
    write_f32(sd::phase_span_pitch, 20.0f);
    // Yaw and pitch amplitude, yaw and pitch phase, then the rate.
    draws->script_unit({0.5f, 0.25f, 0.1f, 0.2f, 0.75f});
    // The lifetime's draw, then the count-down's: each modulo its range + 1.
    draws->script_u32({1000, 50});
    test::watch_library_copies(neighbours);
    call(game::tracer_burst_generator_update, object);
    EXPECT_EQ(count(game::fn::spawn_simple_object), 0u) << "0 after the tick: one more frame";
    // The countdown goes from 0 to -1 here, and that starts the burst. Firing at 0 would make
    // every wait one frame too short.
    call(game::tracer_burst_generator_update, object);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(object + 0x200 + 0x28, test::on_stack, 68)})
        << "the burst built in the frame goes in with memcpy";
    const auto made = calls_to(game::fn::spawn_simple_object);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].words({"timer", "update", "flags", "kind", "payload_size", "tag", "group"}),
              (std::vector<uint32_t>{60 + 1000 % 26, 43, 1, 0, 68, 4, 6}));
    // The wait is drawn anew with each burst: 50 % 8 = 2, so 32 ticks.
    EXPECT_EQ(read_u32(q + 0x04), 30u + 50 % 8);
    // Also guards the count of draws, since one that was skipped would leave a scripted value
    // behind.
    EXPECT_EQ(draws->unused(), 0u);
    EXPECT_EQ(read_f32(object + 0x200 + 0x28 + 0x2C), -100.0f);
    EXPECT_EQ(read_f32(object + 0x200 + 0x28 + 0x38), 77.0f);
    const vaddr b = object + 0x200 + 0x28;
    EXPECT_EQ((std::vector<float>{read_f32(b + 0x08), read_f32(b + 0x0C), read_f32(b + 0x10), read_f32(b + 0x14),
                                  read_f32(b + 0x24)}),
              (std::vector<float>{2.0f, 1.0f, 1.0f, 4.0f, 2.5f}));
}

} // namespace

namespace {

// Needs no fixture, because it just reads the game's function tables. A missing entry, or the same
// address entered twice in one or two tables, gives a count other than 1 and fails.
TEST(ShotRoadTables, TheShotRoadIsEnteredAtItsConsoleAddresses) {
    struct Entry {
        uint32_t vram;
        const char* name;
    };
    const Entry expected[] = {{game::fn::ray_hit_trace.address, "ray_hit_trace"},     {game::fn::ray_trace_segment.address, "ray_trace_segment"},
                              {game::fn::char_gun_fire.address, "char_gun_fire"},     {game::fn::func_151C6A28.address, "func_151C6A28"},
                              {game::fn::char_weapon_effects.address, "char_weapon_effects"}, {game::fn::impact_burst_surface.address, "impact_burst_surface"}};
    for (const Entry& e : expected) {
        int found = 0;
        for (const game::FunctionTable& table : game::game_function_tables())
            for (const game::GameFunction& f : table)
                if (f.vram == e.vram) {
                    found++;
                    // Compares the text of the names, since equal names may be stored at different
                    // addresses.
                    EXPECT_STREQ(f.name, e.name);
                }
        EXPECT_EQ(found, 1) << e.name;
    }
}

} // namespace
