#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "collision/collision_fixture.h"
#include "game/characters/character_record.h"
#include "game/collision/char_meshes.h"
#include "game/collision/character_passes.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/dynamic_gather.h"
#include "game/gfx/matrix.h"
#include "game/hud/collision_probe.h"
#include "game/hud/vectors.h"
#include "game/host_hooks.h"
#include "support/hook_recorder.h"

namespace {

using game::float_bits;
using game::vaddr;
using game::Vec3;
using test::ColTriangle;
using test::TreeSpec;
namespace cr = game::character_record;
namespace d = game::dbobj;

class CharacterPasses : public test::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        write_f32(game::probe_body_height, 180.0f);
        write_f32(game::probe_data::probe_centre_height, 90.0f);
        mover = world->character(2, 20, {0, 0, 0});
    }

    void place(const Vec3& p) {
        game::store(rdram, mover, cr::pos[0], p.x);
        game::store(rdram, mover, cr::pos[1], p.y);
        game::store(rdram, mover, cr::pos[2], p.z);
    }
    Vec3 pos() {
        return {game::load(rdram, mover, cr::pos[0]), game::load(rdram, mover, cr::pos[1]),
                game::load(rdram, mover, cr::pos[2])};
    }
    // A pass from old to wanted.
    int32_t run(recomp_func_t* pass, const Vec3& old, const Vec3& wanted, uint32_t fifth = 0) {
        place(wanted);
        ctx.f12.fl = old.x;
        ctx.f14.fl = old.y;
        return static_cast<int32_t>(
            game::call(rdram, &ctx, pass, float_bits(old.x), float_bits(old.y), float_bits(old.z), mover, fifth));
    }
    int32_t sweep(const Vec3& old, const Vec3& wanted, uint32_t mark = 0) {
        return run(game::col_sweep_dynamic, old, wanted, mark);
    }
    void static_world(const std::vector<ColTriangle>& triangles, uint32_t set = 0) {
        world->static_set(set, triangles);
        world->finish();
        select(set);
    }

    vaddr mover = 0;
};

void expect_near(const Vec3& got, const Vec3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3) << what;
}

using WallPass = CharacterPasses;

// Moving +x from the origin with radius 30 (walls in the plane x = X).
TEST_F(WallPass, StepsIntoWallsAreCutToSixtyAndPushedOutByTheRadius) {
    struct Row {
        const char* what;
        std::vector<ColTriangle> walls;
        bool no_clamp;
        Vec3 wanted;
        int32_t contact;
        Vec3 result;
    } rows[] = {
        {"nothing near: the wanted position stays", test::wall_x(500, -200, 200, -100, 300, true), false, {50, 0, 0}, 0, {50, 0, 0}},
        // q2 from the cut step's midpoint (30) against the wall framed at the uncut one (50).
        {"a 100 step into a wall at 80: cut to 60, pushed to 30", test::wall_x(80, -200, 200, -100, 300, true), false, {100, 0, 0}, 1, {30, 0, 0}},
        {"a wall at 100: cut to 60, and q2 from the cut midpoint is pushed back to 50", test::wall_x(100, -200, 200, -100, 300, true), false, {100, 0, 0}, 1, {50, 0, 0}},
        {"no clamp: pushed back from 100 to 70", test::wall_x(100, -200, 200, -100, 300, true), true, {100, 0, 0}, 1, {70, 0, 0}},
        {"a wall's back side is ignored", test::wall_x(80, -200, 200, -100, 300, false), false, {100, 0, 0}, 0, {100, 0, 0}},
        {"a short step stays unclamped", test::wall_x(80, -200, 200, -100, 300, true), false, {55, 0, 0}, 1, {50, 0, 0}},
    };
    for (const Row& r : rows) {
        static_world(r.walls);
        write_u8(game::col_wall_no_clamp, r.no_clamp);
        EXPECT_EQ(sweep({0, 0, 0}, r.wanted), r.contact) << r.what;
        expect_near(pos(), r.result, r.what);
    }
}

// The box the wall pass searches spans the body's width and height, and in
// depth the body twice over plus the whole step: a step of 50 off both axes
// from a start off the origin. A wall only the step's length brings into the
// box is still met: from -25 to 25 the box reaches 55 ahead of the midpoint.
TEST_F(WallPass, TheSearchBoxReachesOverTheWholeStep) {
    static_world(test::wall_x(500, -200, 200, -100, 300, true));
    sweep({-25, 0, -15}, {15, 0, 15});
    EXPECT_EQ(read_f32(game::probe_box + 0), 60.0f) << "width: twice the radius";
    EXPECT_EQ(read_f32(game::probe_box + 4), 180.0f) << "the body's height";
    EXPECT_EQ(read_f32(game::probe_box + 8), 60.0f + 50.0f) << "depth: twice the radius and the step";

    static_world(test::wall_x(50, -200, 200, -100, 300, true));
    EXPECT_EQ(sweep({-25, 0, 0}, {25, 0, 0}), 1);
    expect_near(pos(), {20, 0, 0}, "pushed back from the wall at 50 by the radius");
}

// One triangle met by one step, pushed as the pass's formulas give it: the
// heading (c, s) towards the wanted position, the step cut to 60, q2 from the
// cut step's own midpoint, the plane the triangle test left in col_plane.
// Each push also comes in the other grouping, so that a row shows its values
// tell the two apart.
class OneWallStep {
public:
    OneWallStep(const Vec3& old, const Vec3& wanted) {
        const float dx = wanted.x - old.x, dz = wanted.z - old.z;
        const float length = std::sqrt(dx * dx + dz * dz);
        s_ = dx / length;
        c_ = -dz / length;
        centre_ = mid(old, wanted);
        centre_.y += 90.0f;
        const Vec3 step{wanted.x - old.x, wanted.y - old.y, wanted.z - old.z};
        const float l = std::sqrt(dot(step, step));
        cut_ = l > 60.0f ? Vec3{old.x + step.x * 60.0f / l, old.y + step.y * 60.0f / l, old.z + step.z * 60.0f / l} : wanted;
        q2_ = into(minus(cut_, mid(old, cut_)));
    }
    struct Groupings {
        Vec3 written, other;
    };
    // pos += (g / nn) x (Nx c - Nz s, Ny, Nx s + Nz c).
    Groupings plane(const Vec3& n, float d, float radius) const {
        float nn = dot(n, n);
        if (nn == 0.0f) nn = 1.0f;
        const float k = ((d + radius * std::sqrt(nn)) - dot(n, q2_)) / nn;
        return {plus(cut_, {k * (n.x * c_ - n.z * s_), k * n.y, k * (n.x * s_ + n.z * c_)}),
                plus(cut_, out({n.x * k, n.y * k, n.z * k}))};
    }
    // pos += w turned out of the box frame, w = ((q2 - X) x (r - e)) / e for
    // the nearest edge point X at e.
    Groupings edge(const ColTriangle& t, float radius) const {
        const Vec3 v[3] = {framed(t.a), framed(t.b), framed(t.c)};
        const Vec3 edges[3][2] = {{v[1], v[0]}, {v[2], v[1]}, {v[0], v[2]}};
        float best = 65536.0f;
        Vec3 point{};
        for (const auto& [a, b] : edges) {
            const Vec3 e = minus(b, a);
            const float t = std::clamp(dot(e, minus(q2_, a)) / dot(e, e), 0.0f, 1.0f);
            const Vec3 x = plus(a, {e.x * t, e.y * t, e.z * t});
            const float distance = std::sqrt(dot(minus(x, q2_), minus(x, q2_)));
            if (distance < best) best = distance, point = x;
        }
        const Vec3 away = minus(q2_, point);
        const float r = radius - best, f = (radius - best) / best;
        return {plus(cut_, out({away.x * r / best, away.y * r / best, away.z * r / best})),
                plus(cut_, out({away.x * f, away.y * f, away.z * f}))};
    }

private:
    static float dot(const Vec3& a, const Vec3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
    static Vec3 plus(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    static Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    static Vec3 mid(const Vec3& a, const Vec3& b) { return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.z + b.z) / 2.0f}; }
    Vec3 into(const Vec3& d) const { return {d.x * c_ + d.z * s_, d.y, d.z * c_ - d.x * s_}; }
    Vec3 out(const Vec3& l) const { return {l.x * c_ - l.z * s_, l.y, l.x * s_ + l.z * c_}; }
    Vec3 framed(const test::ColVertex& v) const {
        return into(minus({static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])}, centre_));
    }

    float c_ = 0.0f, s_ = 0.0f;
    Vec3 centre_{}, cut_{}, q2_{};
};

std::vector<float> xyz(const Vec3& v) { return {v.x, v.y, v.z}; }

// Walls across the diagonal: a plane 4x + 3z = 350 facing the origin, met by
// a short step and by one cut to 60, and the vertical edge at (60, 10) of a
// wall turned the other way, passed 28 from the body's centre.
TEST_F(WallPass, PushesOffDiagonalWallsComeOutInTheFormulasOwnOrder) {
    const ColTriangle plane_wall{{230, -400, -190}, {-130, -400, 290}, {50, 500, 50}};
    const ColTriangle edge_wall{{60, -400, 10}, {60, 500, 10}, {300, -400, -170}};
    struct Row {
        const char* what;
        ColTriangle wall;
        bool edge;
        Vec3 wanted;
    } const rows[] = {
        {"a short step into the plane", plane_wall, false, {41, 0, 27}},
        {"a step cut to 60 into the plane", plane_wall, false, {74, 0, 46}},
        {"a short step past the edge", edge_wall, true, {35.25f, 0, 23}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        static_world({r.wall});
        write_u8(game::col_wall_no_clamp, 0);
        ASSERT_EQ(sweep({0, 0, 0}, r.wanted), 1);
        const OneWallStep step({0, 0, 0}, r.wanted);
        const OneWallStep::Groupings want =
            r.edge ? step.edge(r.wall, 30.0f)
                   : step.plane(game::read_vec3(rdram, game::col_plane), read_f32(game::col_plane + 12), 30.0f);
        ASSERT_NE(xyz(want.written), xyz(want.other)) << "the values do not tell the groupings apart";
        EXPECT_EQ(xyz(pos()), xyz(want.written));
    }
}

// A ramp rising to +x in front of the mover, whose body centre ends 22 in
// front of it (the steep one 4.5); flatter than Ny/n 0.5 it is the floor
// probes' business unless it is flagged as a wall.
TEST_F(WallPass, OnlyStepSlopesCountUnlessFlaggedOrAllSlopesAreAsked) {
    const ColTriangle flat_ramp{{60, 0, -100}, {60, 0, 100}, {120, 80, 0}};    // Ny/n 0.6
    const ColTriangle steep_ramp{{60, 0, -100}, {60, 0, 100}, {100, 80, 0}};   // Ny/n 0.447
    struct Row {
        const char* what;
        ColTriangle ramp;
        uint32_t surface;
        uint8_t all_slopes;
        int32_t contact;
    } rows[] = {
        {"Ny/n 0.6 ignored", flat_ramp, 0, 0, 0},
        {"Ny/n 0.6 flagged as a wall", flat_ramp, game::wall_surface_flag, 0, 1},
        {"Ny/n 0.6 with every slope asked", flat_ramp, 0, 1, 1},
        {"Ny/n 0.447 counts", steep_ramp, 0, 0, 1},
    };
    for (const Row& r : rows) {
        ColTriangle ramp = r.ramp;
        ramp.surface = r.surface;
        static_world({ramp});
        write_u8(game::col_wall_all_slopes, r.all_slopes);
        EXPECT_EQ(sweep({40, 0, 0}, {100, 0, 0}), r.contact) << r.what;
        if (r.contact) {
            EXPECT_GT(std::fabs(pos().x - 100.0f) + std::fabs(pos().y), 1.0f) << r.what;
        } else {
            expect_near(pos(), {100, 0, 0}, r.what);
        }
    }
}

// A ceiling 20 above the body centre, met without horizontal motion (the
// heading keeps its start): pushed down to a radius; a rising speed is
// cleared, a falling one kept.
TEST_F(WallPass, ACeilingMetWhileRisingClearsTheVerticalSpeed) {
    static_world(test::ceiling_square(-200, -200, 200, 200, 110));
    struct Row {
        const char* what;
        float old_y, speed;
        float speed_after;
    } rows[] = {{"rising", -10, 5.0f, 0.0f}, {"falling", 10, -5.0f, -5.0f}};
    for (const Row& r : rows) {
        game::store(rdram, mover, cr::speed_y, r.speed);
        EXPECT_EQ(sweep({30, r.old_y, -60}, {30, 0, -60}), 1) << r.what;
        expect_near(pos(), {30, -10, -60}, r.what);
        EXPECT_EQ(game::load(rdram, mover, cr::speed_y), r.speed_after) << r.what;
    }
}

// The body centre's projection misses the wall; its nearest edge point is
// 0.5 away, so the centre goes 29.5 straight away from it.
TEST_F(WallPass, NearAnEdgeTheBodyIsPushedStraightAwayFromTheEdgePoint) {
    static_world({{{0, -500, 0}, {0, 500, 0}, {200, 0, 0}}});
    const Vec3 at{-0.4f, 0, -0.3f};
    EXPECT_EQ(sweep(at, at), 1);
    expect_near(pos(), {-24.0f, 0, -18.0f}, "29.5 along (-0.4, -0.3) / 0.5");
}

// With a tall box centred on the feet, the height window alone decides: a
// triangle whose bounds end exactly 200 below is no candidate.
TEST_F(WallPass, TheHeightWindowEndsStrictly200AroundTheFeet) {
    write_f32(game::probe_body_height, 600.0f);
    write_f32(game::probe_data::probe_centre_height, 0.0f);
    write_u8(game::col_wall_slope_push, 1);
    for (int16_t top : {-200, -199}) {
        static_world(test::wall_x(20, -200, 200, -400, top, true));
        EXPECT_EQ(sweep({0, 0, 0}, {0, 0, 0}), top == -199 ? 1 : 0) << top;
        expect_near(pos(), {top == -199 ? -10.0f : 0.0f, 0, 0}, "top");
    }
}

TEST_F(WallPass, TouchedObjectsAreMarkedWhenAsked) {
    test::DbObjectSpec wall;
    wall.vertices = {{20, -100, -200}, {20, -100, 200}, {20, 300, 200}, {20, 300, -200}};
    wall.triangles = {{0, 1, 2}, {0, 2, 3}};
    world->add_object(test::DbObjectSpec{});
    world->add_object(wall);
    world->dynamic_set();
    world->finish();
    std::vector<uint16_t> gathered;
    neighbours.fake(game::fn::col_gather_dynamic, [&](uint8_t* rdram, recomp_context* ctx) {
        for (uint32_t k = 0; k < gathered.size(); k++) game::write_u16(rdram, game::dynamic_ids_a + 2 * k, gathered[k]);
        game::write_u32(rdram, U32(ctx->r6), 0);
        ctx->r2 = gathered.size();
    });
    select(2);
    const vaddr masks = read_u32(game::dbobj_contact_masks);
    EXPECT_EQ(sweep({0, 0, 0}, {10, 0, 0}, 1), 0) << "nothing gathered";
    expect_near(pos(), {10, 0, 0}, "nothing gathered");
    gathered = {1};
    EXPECT_EQ(sweep({0, 0, 0}, {10, 0, 0}, 0), 1);
    EXPECT_EQ(read_u8(world->object(1) + d::collision_flags), 0) << "not asked to mark";
    EXPECT_EQ(sweep({0, 0, 0}, {10, 0, 0}, 1), 1);
    expect_near(pos(), {-10, 0, 0}, "pushed");
    EXPECT_EQ(read_u8(world->object(1) + d::collision_flags), d::contact_valid);
    EXPECT_EQ(read_u32(masks + 4), 1u << 2);
    const auto calls = neighbours.calls_to(game::fn::col_gather_dynamic);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().u32("y"), 180u) << "y rounded plus the height";
    // The gather is around the start of the motion, x and z each in its own word.
    sweep({4, 0, -7}, {5, 0, -7}, 0);
    const auto off_axis = neighbours.calls_to(game::fn::col_gather_dynamic);
    EXPECT_EQ(static_cast<int32_t>(off_axis.back().u32("x")), 4);
    EXPECT_EQ(static_cast<int32_t>(off_axis.back().u32("z")), -7);
}

// Set 3: other characters' meshes, never the mover's own or slot 25's.
TEST_F(WallPass, CharacterMeshesOfOthersOnlyAndNeverSlot25) {
    world->char_mesh_type(61, {{{{{20, -100, -200}, {20, -100, 200}, {20, 300, 200}, {20, 300, -200}}, 0}},
                               {{0, 1, 2}, {0, 2, 3}}});
    world->finish();
    struct Row {
        const char* what;
        uint32_t carrier;
        int32_t contact;
    } rows[] = {{"the mover's own mesh", 2, 0}, {"slot 25", 25, 0}, {"slot 10", 10, 1}};
    for (const Row& r : rows) {
        for (uint32_t s : {2u, 7u, 10u, 25u}) {
            game::store(rdram, game::character_of_slot(s), cr::class_word, 0u);
            game::store(rdram, game::character_of_slot(s), cr::flags, 0u);
        }
        mover = world->character(2, 20, {0, 0, 0});
        world->character(7, 20, {0, 0, 0});  // someone near every carrier
        const vaddr carrier = world->character(r.carrier, 61, {0, 0, 0});
        game::store(rdram, carrier, cr::flags, game::char_carries_mesh);
        game::store(rdram, carrier, cr::mesh_radius, 100.0f);
        world->joints(carrier, {{0, 0, 0}});
        call(game::col_update_char_mesh, carrier);
        ASSERT_NE(game::load(rdram, carrier, cr::mesh_vertices), 0u) << r.what;
        game::store(rdram, mover, cr::wall_char, 0);
        select(3);
        EXPECT_EQ(sweep({0, 0, 0}, {10, 0, 0}), r.contact) << r.what;
        EXPECT_EQ(game::load(rdram, mover, cr::wall_char), r.contact ? r.carrier + 1 : 0) << r.what;
    }
    EXPECT_EQ(read_u32(game::col_triangles), read_u32(game::char_mesh_triangles + 4 * 61))
        << "the scan leaves the last carrier's table active";
}

class LedgeSearch : public CharacterPasses {
protected:
    void SetUp() override {
        CharacterPasses::SetUp();
        for (vaddr a : {game::ledge_height_front, game::ledge_height_back, game::ledge_hang_x, game::ledge_hang_z,
                        game::ledge_angle_front, game::ledge_angle_back}) {
            write_f32(a, unset);
        }
        write_u16(found(), 7);
    }
    static constexpr float unset = -32768.0f;
    static vaddr found() { return game::ledge_found + 2 * 2; }

    // A flat top at height y whose edge nearest the mover runs along x at
    // z = edge_z; the platform lies beyond it, away from the mover.
    static ColTriangle top(int16_t y, int16_t edge_z, uint32_t surface = game::ledge_surface_flags) {
        const int16_t far = edge_z > 0 ? 300 : -300;
        ColTriangle t{{-100, y, edge_z}, {0, y, far}, {100, y, edge_z}, surface};
        if (edge_z < 0) std::swap(t.b, t.c);
        return t;
    }
    int32_t search(const Vec3& old, const Vec3& now) { return run(game::ledge_search, old, now); }
};

// Facing +z (facing 0): a top 100 high whose edge is 30 ahead of the mover.
TEST_F(LedgeSearch, AnEdgeInFrontPublishesTheHangPointHeightAndHeading) {
    static_world({top(100, 30)});
    EXPECT_EQ(search({0, 36, 0}, {0, 35.5f, 0}), 0);
    EXPECT_EQ(read_u16(found()), 1u);
    EXPECT_EQ(read_f32(game::ledge_height_front), 46.0f);
    EXPECT_EQ(read_f32(game::ledge_height_back), unset);
    EXPECT_NEAR(read_f32(game::ledge_hang_x), 0.0f, 1e-4);
    EXPECT_NEAR(read_f32(game::ledge_hang_z), 10.0f, 1e-4) << "the hang distance (20) short of the edge";
    EXPECT_NEAR(read_f32(game::ledge_angle_front), 0.0f, 1e-3);
    EXPECT_EQ(read_f32(game::ledge_angle_back), unset);
}

TEST_F(LedgeSearch, AnEdgeBehindGoesToTheBackSlot) {
    static_world({top(100, -30)});
    search({0, 36, 0}, {0, 35.5f, 0});
    EXPECT_EQ(read_u16(found()), 1u);
    EXPECT_EQ(read_f32(game::ledge_height_front), unset);
    EXPECT_EQ(read_f32(game::ledge_height_back), 46.0f);
    EXPECT_NEAR(read_f32(game::ledge_hang_z), -10.0f, 1e-4);
}

// Away from the origin, facing 30 degrees, an edge 30 ahead along the facing
// line and slanted 20 degrees across it: the hang point lies on the
// perpendicular from the mover to the edge, the hang distance (20) short of
// it, and the heading is the edge's slant, taken negative.
TEST_F(LedgeSearch, ASlantedEdgeAheadOfATurnedMoverHangsOnItsPerpendicular) {
    const double theta = 30 * std::numbers::pi / 180, slant = std::tan(20 * std::numbers::pi / 180);
    const double px = 200, pz = -150;
    // (u, w): right and ahead of the mover; w = 30 + u tan 20 is the edge.
    const auto world_at = [&](double u, double w) {
        return std::array<int16_t, 2>{static_cast<int16_t>(std::lround(px + u * std::cos(theta) + w * std::sin(theta))),
                                      static_cast<int16_t>(std::lround(pz - u * std::sin(theta) + w * std::cos(theta)))};
    };
    const auto a = world_at(-100, 30 - 100 * slant), b = world_at(0, 300), c = world_at(100, 30 + 100 * slant);
    static_world({{{a[0], 100, a[1]}, {b[0], 100, b[1]}, {c[0], 100, c[1]}, game::ledge_surface_flags}});
    game::store(rdram, mover, cr::facing, 30.0f);
    search({float(px), 36, float(pz)}, {float(px), 35.5f, float(pz)});
    ASSERT_EQ(read_u16(found()), 1u);
    EXPECT_EQ(read_f32(game::ledge_height_front), 46.0f);
    EXPECT_EQ(read_f32(game::ledge_height_back), unset);

    // The foot of the perpendicular from the mover to the edge's line (the
    // integer corners a and c), then the hang distance back towards the mover.
    const double ex = c[0] - a[0], ez = c[1] - a[1];
    const double t = ((px - a[0]) * ex + (pz - a[1]) * ez) / (ex * ex + ez * ez);
    const double fx = a[0] + t * ex, fz = a[1] + t * ez;
    const double away = std::hypot(px - fx, pz - fz);
    ASSERT_GT(away, 20.0);
    EXPECT_NEAR(read_f32(game::ledge_hang_x), fx + 20 * (px - fx) / away, 2e-2);
    EXPECT_NEAR(read_f32(game::ledge_hang_z), fz + 20 * (pz - fz) / away, 2e-2);
    // The edge's slant across the facing: its angle from the mover's right
    // towards ahead (20 degrees, short of the corners' rounding to whole units).
    const double across = std::atan2(ex * std::sin(theta) + ez * std::cos(theta), ex * std::cos(theta) - ez * std::sin(theta));
    EXPECT_NEAR(read_f32(game::ledge_angle_front), -across * 180 / std::numbers::pi, 1e-3);
    EXPECT_EQ(read_f32(game::ledge_angle_back), unset);
}

// The top must lie more than 64 above the new feet and less than 65 above
// the old ones.
TEST_F(LedgeSearch, TheHandsWindowIsStrictOnBothEnds) {
    static_world({top(100, 30)});
    struct Row {
        float old_y, new_y;
        bool found;
    } rows[] = {{36, 35.5f, true}, {36.5f, 36, false}, {35, 34, false}, {35.25f, 35, true}};
    for (const Row& r : rows) {
        write_f32(game::ledge_height_front, unset);
        search({0, r.old_y, 0}, {0, r.new_y, 0});
        EXPECT_EQ(read_u16(found()), r.found ? 1u : 0u) << r.old_y << " -> " << r.new_y;
        EXPECT_EQ(read_f32(game::ledge_height_front) != unset, r.found) << r.old_y << " -> " << r.new_y;
    }
}

TEST_F(LedgeSearch, ARisingCharacterGetsNoSearch) {
    static_world({top(100, 30)});
    test::HookRecorder search_hook(game::hooks::ledge_grab_search);
    game::store(rdram, mover, cr::speed_y, 0.5f);
    search({0, 36, 0}, {0, 35.5f, 0});
    EXPECT_EQ(read_u16(found()), 7u) << "the old value stays";
    EXPECT_EQ(read_f32(game::ledge_height_front), unset);
    EXPECT_EQ(search_hook.count(), 0u);
    game::store(rdram, mover, cr::speed_y, -0.0f);  // the sign bit alone is no rise
    search({0, 36, 0}, {0, 35.5f, 0});
    EXPECT_EQ(read_u16(found()), 1u);
}

TEST_F(LedgeSearch, EdgesMustCrossTheFacingLineAcrossIt) {
    struct Row {
        const char* what;
        ColTriangle tri;
    } rows[] = {
        // The nearest edge wholly to one side of the facing line.
        {"to one side", {{20, 100, 30}, {60, 100, 300}, {120, 100, 30}, game::ledge_surface_flags}},
        // The nearest edge runs along the facing (slope 20 in the box frame).
        {"along the facing", {{5, 100, 100}, {100, 100, 0}, {-5, 100, -100}, game::ledge_surface_flags}},
        // Without the ledge flags.
        {"no ledge flags", top(100, 30, 0x0C000000)},
    };
    for (const Row& r : rows) {
        static_world({r.tri});
        search({0, 36, 0}, {0, 35.5f, 0});
        EXPECT_EQ(read_u16(found()), 0u) << r.what;
        EXPECT_EQ(read_f32(game::ledge_height_front), unset) << r.what;
        EXPECT_EQ(read_f32(game::ledge_height_back), unset) << r.what;
    }
}

// What the host leaves in t0 (the surface flags) and f2 (the flatness
// threshold) is what the search uses.
TEST_F(LedgeSearch, TheHooksDecideTheFlagsAndTheFlatness) {
    // A top without flags, and a tilted one with them (Ny/n about 0.98).
    static_world({top(100, 30, 0)});
    test::HookRecorder any_surface(game::hooks::ledge_grab_search, [](uint8_t*, recomp_context* ctx) { ctx->r8 = 0; });
    search({0, 36, 0}, {0, 35.5f, 0});
    ASSERT_EQ(any_surface.count(), 1u);
    EXPECT_EQ(U32(any_surface.calls()[0].r7), mover);
    EXPECT_EQ(U32(any_surface.calls()[0].r8), game::ledge_surface_flags);
    EXPECT_EQ(read_u16(found()), 1u);

    static_world({{{-100, 106, 30}, {0, 160, 300}, {100, 106, 30}, game::ledge_surface_flags}});
    search({0, 36, 0}, {0, 35.5f, 0});
    EXPECT_EQ(read_u16(found()), 1u) << "a threshold of 0.7 takes it";
    test::HookRecorder level_only(game::hooks::ledge_grab_min_factor,
                                  [](uint8_t*, recomp_context* ctx) { ctx->f2.fl = std::fmax(ctx->f2.fl, 0.99f); });
    search({0, 36, 0}, {0, 35.5f, 0});
    EXPECT_EQ(read_u16(found()), 0u);
    ASSERT_EQ(level_only.count(), 1u);
    EXPECT_EQ(level_only.calls()[0].f2.fl, test::col_constants::ledge_flatness);
}

// The triangle test sees each static triangle once, however many leaves of
// the walk list it.
TEST_F(LedgeSearch, ATriangleInSeveralLeavesIsTestedOnce) {
    TreeSpec tree;
    tree.children = {TreeSpec{-100, 0, 100, {}, {0, 1}}, TreeSpec{100, 0, 100, {}, {0, 1}}};
    world->static_set(0, {top(100, 30), {{-100, 0, -50}, {0, 0, 50}, {100, 0, -50}}}, tree);
    world->finish();
    select(0);
    test::HookRecorder tested(game::hooks::ledge_grab_min_factor);
    search({0, 36, 0}, {0, 35.5f, 0});
    EXPECT_EQ(tested.count(), 1u);
    EXPECT_EQ(read_u16(found()), 1u);
}

} // namespace
