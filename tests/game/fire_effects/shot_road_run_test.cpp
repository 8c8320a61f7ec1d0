// The landed weapon cues into the real firing routines, nothing faked
// between: the hand-gun cue into char_gun_fire and on into the traced shot
// and its tracer, the bolt cue into char_weapon_effects with the exclusion
// block it builds, the attachment forwarder into char_gun_fire_d, and the
// shooter's rumble.
#include "fire_fixture.h"
#include "game/char_behaviours/effect_forwarding.h"
#include "game/char_behaviours/weapon_fire.h"
#include "game/fire_effects/gun_fire.h"
#include "game/fire_effects/shot_trace.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/block4/small_queries.h"
#include "game/debris_effects/rumble.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/debris_effects/shot_rays.h"
#include "game/effects/particles.h"
#include "game/lights/light_controllers.h"

namespace {

using game::vaddr;
using game::Vec3;
namespace rh = game::ray_hit;
namespace tr = game::shot_tracer;
namespace cr = game::character_record;
namespace bp = game::bolt_payload;

// The cues are called without a character: they find the shooter through current_character, which
// SetUp points at a character standing at the origin with its flags cleared. The wall stands at x
// = 1000, so shots that reach it end there.
class ShotRoadRun : public test::FireFixture {
protected:
    static constexpr vaddr bolt = 0x80580000, camera = 0x80690000;

    void SetUp() override {
        FireFixture::SetUp();
        wall_x = 1000.0f;
        write_f32(game::gun_data::shot_time_scale, 0.01f);
        // The aim offsets faked in this class are 1000 long, so a scale of 0.001 makes unit
        // vectors of them: (1000, 0, 0) becomes (1, 0, 0).
        write_f32(game::gun_data::attached_aim_scale, 0.001f);
        write_f32(game::gun_data::attached_time_scale, 0.01f);
        write_f32(game::bolt_data::time_per_distance, 0.01f);
        write_f32(game::bolt_data::aim_scale, 0.001f);
        neighbours.fake(game::fn::player_controller_byte_7d, 0);  // the weapon mode: plain guns
        neighbours.fake(game::fn::aim_offset_ahead, [this](uint8_t* r, recomp_context* c) {
            game::write_vec3(r, neighbours.last(game::fn::aim_offset_ahead).address("out"), {1000, 0, 0});
        });
        // Particle and payload are zeroed as one block, so anything other than zero read back
        // later was written by the firing routine.
        neighbours.fake(game::fn::particle_spawn_simple, [](uint8_t* r, recomp_context* c) {
            for (uint32_t i = 0; i < 0x170 + bp::size; i += 4) game::write_u32(r, bolt + i, 0);
            c->r2 = bolt;
        });
        shooter = target(1, {0, 0, 0});
        game::store(rdram, shooter, cr::flags, 0);
        write_u32(game::character_data::current_character, shooter);
    }
    vaddr shooter = 0;
};

TEST_F(ShotRoadRun, TheHandGunCueFiresATracedShot) {
    call(game::func_1506FB60, 20u);  // hand 1
    EXPECT_EQ(count(game::fn::char_shot_count_tick), 1u);
    ASSERT_EQ(sprites.size(), 1u);
    const vaddr p = sprites[0] + tr::object_offset;
    // The sprite's template starts at 0x18 and the position lies 0x1C into it.
    const Vec3 start = vec_at(sprites[0] + 0x18 + 0x1C);
    EXPECT_EQ(start.x, -34.0f) << "hand 1 aiming along +x: 34 times -A.x / L";
    EXPECT_EQ(start.y, 49.0f);
    EXPECT_EQ(start.z, 0.0f);
    EXPECT_EQ(read_f32(p + tr::trace + rh::point), 1000.0f) << "traced to the wall";
    EXPECT_EQ(game::load(rdram, p, tr::shooter), shooter);
    EXPECT_EQ(game::load(rdram, p, tr::hit_flags), 26u);
    EXPECT_EQ(read_u8(p) & (tr::test_chars | tr::hit_parts | tr::impact_handler),
              tr::test_chars | tr::hit_parts | tr::impact_handler);
    EXPECT_EQ(read_u8(sprites[0] + 0x0C), 255u);
}

TEST_F(ShotRoadRun, TheAttachmentForwarderFiresFromAboveAndAhead) {
    // An aim with a downward part, (0.6, -0.8, 0) once scaled: the muzzle is
    // 120 ahead along it, the aim origin 82 behind.
    neighbours.fake(game::fn::aim_offset_ahead, [this](uint8_t* r, recomp_context* c) {
        game::write_vec3(r, neighbours.last(game::fn::aim_offset_ahead).address("out"), {600, -800, 0});
    });
    call(game::func_150701C4);
    ASSERT_EQ(sprites.size(), 1u);
    const Vec3 start = vec_at(sprites[0] + 0x18 + 0x1C);
    EXPECT_FLOAT_EQ(start.x, 120.0f * 0.6f);
    EXPECT_FLOAT_EQ(start.y, 106.0f - 120.0f * 0.8f);
    const vaddr p = sprites[0] + tr::object_offset;
    const Vec3 end = vec_at(p + tr::trace + rh::point);
    EXPECT_FLOAT_EQ(end.x, 1000.0f) << "on the wall";
    // With numbers: the aim origin is at (-49.2, 171.6), the wall lies 1049.2 / 0.6 = 1748.7 away
    // along the aim, and the fall over that length is 1398.9, so y ends near -1227.3. The muzzle
    // at (72, 10) lies on the same line.
    EXPECT_NEAR(end.y, (106.0f + 82.0f * 0.8f) - (1000.0f + 82.0f * 0.6f) / 0.6f * 0.8f, 1e-2)
        << "the line from the aim origin behind, along the aim";
    EXPECT_EQ(read_u8(sprites[0] + 0x01), 1u) << "group 1";
    EXPECT_EQ(game::load(rdram, p, tr::filter), 2) << "single player: filter 2";
    EXPECT_EQ(count(game::fn::light_at_position), 0u) << "no pose: no light";
}

TEST_F(ShotRoadRun, TheBoltCueFiresABoltThatSparesItsShooter) {
    // The rumble checked at the end belongs to the shooter's own view, so this test gives the
    // shooter a camera record.
    game::store(rdram, shooter, cr::camera, camera);
    write_u8(camera + 0x23D, 1);
    call(game::func_15070144);
    ASSERT_EQ(count(game::fn::particle_spawn_simple), 1u);
    const vaddr p = bolt + bp::object_offset;
    EXPECT_EQ(game::load(rdram, p, bp::owner), shooter);
    // The exclusion block opens with its count, followed by the character addresses. Here it lists
    // just the shooter, who stands at the very start of the bolt's line.
    EXPECT_EQ(read_u32(p + bp::exclusion), 1u);
    EXPECT_EQ(read_u32(p + bp::exclusion + 4), shooter);
    EXPECT_EQ(read_f32(p + rh::point), 1000.0f);
    EXPECT_FLOAT_EQ(vec_at(p + rh::start).y, 65.0f) << "no pose: 65 above the position";
    const auto hits = calls_to(game::fn::ray_char_hit_test);
    // One call and no more: the character test is made once for the whole line to the wall.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].u32("filter"), 3u);
    ASSERT_EQ(count(game::fn::rumble_start), 1u) << "rumble_random for the shooter's own view";
    EXPECT_EQ(neighbours.calls_to(game::fn::rumble_start)[0].words({"block_size", "tag", "group"}),
              (std::vector<uint32_t>{0, 255, 1}));
}

} // namespace
