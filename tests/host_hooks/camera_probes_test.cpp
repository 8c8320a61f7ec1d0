// The camera's collision, clearance and ground probes against stand-ins of
// the game's probe and floor query.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "camera_world.h"
#include "host/hooks/camera_probes.h"
#include "support/game_fixture.h"

namespace {

using game::Vec3;

constexpr uint32_t camera = 0x80200000;
constexpr uint32_t stack_top = 0x807FFF00;

class CameraProbes : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        world.install(neighbours);
        ctx.r29 = game::reg_of(stack_top);
        // Registers and game words the interrupted camera routine holds.
        gpr* gprs = &ctx.r0;
        for (int i = 1; i < 29; i++) gprs[i] = 0x0101010101010101ull * i;
        fpr* fprs = &ctx.f0;
        for (int i = 0; i < 32; i++) fprs[i].u64 = 0x4000000000000000ull + i;
        for (uint32_t i = 0; i < 16; i++) write_u32(test::CameraWorld::scratch_words + 4 * i, 0x5000 + i);
        write_u32(test::CameraWorld::set_enables, 0x01000100);
        write_f32(camera + 0x95C, 17.0f);
        write_f32(camera + 0x354, 12.0f);
        write_u32(camera + 0x37C, 0x42340000);
        write_u32(camera + 0x644, 0x644);
    }

    // Every register, the kept game words and the camera's radius are as
    // they were before the probe.
    void expect_restored(const recomp_context& before) {
        EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);
        for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(read_u32(test::CameraWorld::scratch_words + 4 * i), 0x5000 + i);
        EXPECT_EQ(read_u32(test::CameraWorld::set_enables), 0x01000100u);
        EXPECT_EQ(read_f32(camera + 0x95C), 17.0f);
    }

    test::CameraWorld world;
};

TEST_F(CameraProbes, CollisionProbeHandsTheGameACameraBodyAndRestoresEverything) {
    world.wall_x = 30.0f;
    // Stale bytes where the body record goes.
    for (uint32_t a = stack_top - 1024 + 64; a < stack_top - 1024 + 64 + 832; a += 4) write_u32(a, 0xEEEEEEEE);
    const recomp_context before = ctx;

    EXPECT_TRUE(fennik::camera_collision_probe(rdram, &ctx, camera, {0, 50, 0}, {10, 51, 0}, 36.0f));
    ASSERT_EQ(world.probes.size(), 1u);
    const test::CameraWorld::Probe& p = world.probes[0];
    EXPECT_EQ(p.start.x, 0.0f);
    EXPECT_EQ(p.start.y, 50.0f);
    EXPECT_EQ(p.end.x, 10.0f);
    EXPECT_EQ(p.radius, 36.0f);
    const test::CameraWorld::Seen& s = world.probe_seen;
    // The call of the probe opens its frame, of its six words, below the
    // scratch frame the body record lies in.
    const uint32_t scratch = stack_top - 1024;
    EXPECT_EQ(s.sp, scratch - game::call_frame_bytes(6));
    EXPECT_EQ(s.record, scratch + 64);
    EXPECT_EQ(s.enables, 0x01010101u);
    EXPECT_EQ(s.option_half, 0u);
    EXPECT_EQ(s.option_byte, 0u);
    EXPECT_EQ(s.stack[0], 0u);
    EXPECT_EQ(s.stack[1], 0u);
    expect_restored(before);

    // The record as the probe left it is still in the scratch frame.
    const uint32_t record = s.record;
    EXPECT_EQ(read_u32(record), 45u);
    EXPECT_EQ(read_f32(record + 40), 51.0f - 12.0f);
    EXPECT_EQ(read_u32(record + 64), 0x42340000u);
    EXPECT_EQ(read_f32(record + 384), 12.0f);
    EXPECT_EQ(read_u32(record + 392), 0x644u);
    EXPECT_EQ(read_u32(record + 792), camera);
    for (uint32_t offset : {4u, 44u, 100u, 380u, 796u, 828u}) EXPECT_EQ(read_u32(record + offset), 0u) << offset;

    // Each coordinate reaches the game where it belongs.
    world.probes.clear();
    EXPECT_TRUE(fennik::camera_collision_probe(rdram, &ctx, camera, {3, 50, -4}, {10, 51, 7}, 20.0f));
    ASSERT_EQ(world.probes.size(), 1u);
    const Vec3 start = world.probes[0].start, end = world.probes[0].end;
    EXPECT_EQ(start.x, 3.0f);
    EXPECT_EQ(start.y, 50.0f);
    EXPECT_EQ(start.z, -4.0f);
    EXPECT_EQ(end.x, 10.0f);
    EXPECT_EQ(end.y, 51.0f);
    EXPECT_EQ(end.z, 7.0f);

    // Pushed back more than 2 units: blocked; by 2 exactly: free.
    EXPECT_FALSE(fennik::camera_collision_probe(rdram, &ctx, camera, {0, 50, 0}, {32.5f, 50, 0}, 8.0f));
    EXPECT_TRUE(fennik::camera_collision_probe(rdram, &ctx, camera, {0, 50, 0}, {32.0f, 50, 0}, 8.0f));
    expect_restored(before);
}

TEST_F(CameraProbes, GroundProbeAsksForTheFloorBelowAndRestoresEverything) {
    world.floor_y = -20.0f;
    const recomp_context before = ctx;

    EXPECT_EQ(fennik::camera_ground_probe(rdram, &ctx, 5.0f, 60.0f, -7.0f), -20.0f);
    const test::CameraWorld::Seen& s = world.floor_seen;
    // The query's frame of fifteen words lies below the scratch frame.
    const uint32_t scratch = stack_top - 256;
    EXPECT_EQ(s.sp, scratch - game::call_frame_bytes(15));
    EXPECT_EQ(s.a0, 0u);
    EXPECT_EQ(s.a1, 0u);
    EXPECT_EQ(s.a2, scratch + 96);
    EXPECT_EQ(s.a3, 0u);
    const float words[] = {0, 0, 5, 60, -7, 60, 0, 0, -10000, 60};
    for (uint32_t i = 0; i < std::size(words); i++) EXPECT_EQ(__builtin_bit_cast(float, s.stack[i]), words[i]) << i;
    EXPECT_EQ(s.stack[10], 1u);
    expect_restored(before);

    world.floor = false;
    EXPECT_EQ(fennik::camera_ground_probe(rdram, &ctx, 5.0f, 60.0f, -7.0f), fennik::no_floor);
    expect_restored(before);
}

TEST_F(CameraProbes, ClearanceSearchKeepsTheThickProbeWhileItGetsThroughAndBisectsWhereItStops) {
    struct Step {
        float from, to, radius;
    };
    struct Case {
        const char* name;
        float wall, maximum, answer;
        std::vector<Step> steps;
        Vec3 origin{0, 50, 0}, direction{1, 0, 0};
    };
    const Case cases[] = {
        {"clear", test::CameraWorld::none, 100, 100, {{0, 36, 36}, {36, 72, 36}, {72, 100, 36}}},
        // Off the axes, each part of the origin and of the direction its own:
        // every probe point is the origin moved along the direction.
        {"clear off the axes",
         test::CameraWorld::none,
         100,
         100,
         {{0, 36, 36}, {36, 72, 36}, {72, 100, 36}},
         {3, 50, -4},
         {0.6f, 0.48f, 0.64f}},
        {"nothing to search", 9, 0, 0, {}},
        // Blocked at the first step: four bisections of 0..36 leave 9..11.25;
        // below 60 the thinner passes go on from there.
        {"blocked at once",
         9,
         100,
         11,
         {{0, 36, 36},     {0, 18, 36},     {0, 9, 36},      {9, 13.5, 36},   {9, 11.25, 36},
          {9, 29, 20},     {9, 19, 20},     {9, 14, 20},     {9, 11.5, 20},   {9, 10.25, 20},
          {10.25, 22.25, 8}, {10.25, 16.25, 8}, {10.25, 13.25, 8}, {10.25, 11.75, 8}, {10.25, 11, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.wall_x = c.wall;
        world.probes.clear();
        const recomp_context before = ctx;
        EXPECT_EQ(fennik::camera_clearance_search(rdram, &ctx, camera, c.origin, c.direction, c.maximum), c.answer);
        ASSERT_EQ(world.probes.size(), c.steps.size());
        const Vec3 o = c.origin, u = c.direction;
        const auto along = [&](float b) { return Vec3{o.x + u.x * b, o.y + u.y * b, o.z + u.z * b}; };
        for (size_t i = 0; i < c.steps.size(); i++) {
            const Vec3 from = along(c.steps[i].from), to = along(c.steps[i].to);
            const test::CameraWorld::Probe& p = world.probes[i];
            EXPECT_EQ(p.start.x, from.x) << i;
            EXPECT_EQ(p.start.y, from.y) << i;
            EXPECT_EQ(p.start.z, from.z) << i;
            EXPECT_EQ(p.end.x, to.x) << i;
            EXPECT_EQ(p.end.y, to.y) << i;
            EXPECT_EQ(p.end.z, to.z) << i;
            EXPECT_EQ(p.radius, c.steps[i].radius) << i;
        }
        expect_restored(before);
    }
}

TEST_F(CameraProbes, AStackTooLowForTheScratchFrameSkipsTheGame) {
    for (const uint32_t sp : {0x80000200u, 0x80000000u, 0u}) {
        SCOPED_TRACE(sp);
        ctx.r29 = game::reg_of(sp);
        const recomp_context before = ctx;
        EXPECT_FALSE(fennik::camera_collision_probe(rdram, &ctx, camera, {0, 50, 0}, {1, 50, 0}, 8.0f));
        if (sp != 0x80000200u) {
            EXPECT_EQ(fennik::camera_ground_probe(rdram, &ctx, 0, 50, 0), fennik::no_floor);
        }
        EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);
    }
    ctx.r29 = game::reg_of(stack_top);
    EXPECT_FALSE(fennik::camera_collision_probe(rdram, &ctx, 0x807FFF00, {0, 50, 0}, {1, 50, 0}, 8.0f))
        << "a camera record running past the end of RAM";
    EXPECT_TRUE(world.probes.empty());
    EXPECT_EQ(world.floor_queries, 0);
}

} // namespace
