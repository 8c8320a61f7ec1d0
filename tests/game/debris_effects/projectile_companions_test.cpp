// A projectile's companions over recording creators: the flash and tracer
// templates byte for byte, the tracer's two phases, its quad, the trail
// piece's block and each droplet's draws and arguments.
#include <bit>
#include <map>
#include <optional>
#include <vector>

#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/spray_effects/projectile_companions.h"
#include "game/behaviours/common/angles.h"
#include "game/effects/emitters.h"
#include "game/type_effects/ranged_sprays.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/modes/object_lists.h"

namespace projectile_companions_tests {

using game::bits_float;
using game::float_bits;
using game::Vec3;
using game::vaddr;
using Bytes = std::vector<uint8_t>;
namespace cd = game::projectile_companion_data;
namespace pp = game::projectile_particle;
namespace ts = game::tracer_sprite;

using debris_effect_test::Record;

// Flattens the vector so a single EXPECT_EQ compares x, y and z exactly, with no tolerance, and
// prints the three values on a mismatch.
std::vector<float> v3(const Vec3& v) { return {v.x, v.y, v.z}; }

// Runs the companion routines against fakes. The three creators save the raw template they are
// handed, the direction and spray routines are faked too, and SetUp plants the particle fields and
// game data that the expected bytes are worked out from.
class ProjectileCompanionTest : public test::GameFixture {
protected:
    static constexpr vaddr particle = 0x80650000, sprite = 0x80660000, piece = 0x80670000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        draws.emplace(neighbours);
        // Installs a creator that copies its template while the call is running, so later reuse of
        // that memory cannot change what a test compares. The template address is the first
        // argument, in r4. One block is kept per routine, so a second call replaces the first
        // one's bytes.
        const auto capture = [this](vaddr routine, uint32_t size, gpr result) {
            neighbours.fake(routine, [this, routine, size, result](uint8_t* r, recomp_context* x) {
                Bytes bytes(size);
                game::read_bytes(r, U32(x->r4), bytes.data(), size);
                blocks[routine] = bytes;
                // The flag is read on each call through the captured fixture, so a test can turn
                // refusal on after SetUp and after earlier successful spawns.
                x->r2 = refuse ? 0 : result;
            });
        };
        capture(game::fn::effect_from_template.address, 112, 0x80680000);
        capture(game::fn::sprite_effect_create.address, 88, sprite);
        capture(game::fn::effect_class42_create.address, 28, piece);
        neighbours.fake(game::fn::sprite_quad_beam_turned, 0x80690000);
        // Answers with a fixed direction of 1, 2, 3 whatever the angles, so the droplet's velocity
        // sum has a known first term. The angles themselves are checked from the recorded call.
        neighbours.fake(game::fn::dir_from_angles, [this](uint8_t* r, recomp_context* x) {
            game::write_vec3(r, neighbours.last(game::fn::dir_from_angles).address("out"), {1.0f, 2.0f, 3.0f});
        });
        // Velocity and offset are passed by address, so they are read here during the call; the
        // recorded arguments alone would hold just the pointers.
        neighbours.fake(game::fn::effect_spray_random, [this](uint8_t* r, recomp_context* x) {
            const test::DeclaredCall received = neighbours.last(game::fn::effect_spray_random);
            droplet_velocity = game::read_vec3(r, received.address("velocity"));
            droplet_offset = game::read_vec3(r, received.address("offset"));
        });
        write_u8(particle + 0x01, 6);  // group
        write_u8(particle + 0x0C, 0x41);  // tag
        game::write_vec3(rdram, particle + pp::position, {10.0f, 20.0f, 30.0f});
        // Chosen so that a quarter of it is exact in floating point: the tracer's tail is expected
        // to move at 100, 0, -200.
        game::write_vec3(rdram, particle + pp::velocity, {400.0f, 0.0f, -800.0f});
        // Entries are words 0x1128 to 0x112B, whose low bytes are 40 to 43. The nonzero upper byte
        // shows that the template's one-byte field takes just the low part.
        for (uint32_t i = 0; i < 4; i++) write_u32(cd::flash_sprites + 4 * i, 0x1100 + 40 + i);
        // Three different nonzero components, so the copies expected in the flash template at 0x3C
        // and 0x48 cannot pass as fields left at zero or filled from another component.
        game::write_vec3(rdram, cd::still_vector, {0.5f, 0.25f, 0.125f});
    }

    std::optional<test::RandomDraws> draws;
    std::map<vaddr, Bytes> blocks;
    bool refuse = false;
    // The offset starts at 1, 1, 1 so that reading zeros later proves the spray call delivered
    // them.
    Vec3 droplet_velocity{}, droplet_offset{1, 1, 1};
};

TEST_F(ProjectileCompanionTest, FlashTemplateByteForByte) {
    // The first draw, 2, selects the third table entry, 0x112A, whose low byte 42 is the value
    // expected at 0x1D.
    draws->script_u32({2, 3, 4});
    draws->script_unit({0.5f});
    EXPECT_EQ(U32(call(game::projectile_flash_spawn, particle)), 0x80680000u);
    EXPECT_EQ(draws->order(), "URUU");
    Record t(112);
    t.u32(0x00, 0x00200005).u16(0x08, 0x1303).u16(0x0A, 300);
    for (uint32_t i = 0; i < 9; i++) t.u8(0x14 + i, 255);
    t.u8(0x1D, 42).u16(0x1E, 1).u16(0x20, 255).u16(0x22, 1).f32(0x24, 1.0f).f32(0x28, 1150.0f).f32(0x2C, 1150.0f);
    t.v3(0x30, {10, 20, 30}).v3(0x3C, {0.5f, 0.25f, 0.125f}).v3(0x48, {0.5f, 0.25f, 0.125f});
    t.u32(0x58, 0x0084C040);
    // Fills 0x60 to 0x66. The leading 6 is the group byte that SetUp wrote at particle + 0x01.
    for (uint8_t i = 0; i < 7; i++) t.u8(0x60 + i, Bytes{6, 5, 0xFF, 0xFF, 0xFF, 0, 0xFF}[i]);
    EXPECT_EQ(blocks[game::fn::effect_from_template.address], t.bytes);
    const auto made = neighbours.calls_to(game::fn::effect_from_template)[0];
    // The range is half open: positions 1 to 3 here, then 4 and 5 for the tag and group. Position
    // 0 is the template, already compared through its captured bytes.
    EXPECT_EQ(test::declared_words(made, 1, 4), (std::vector<uint32_t>{1, 0, 0}));
    EXPECT_EQ(test::declared_words(made, 4, 6), (std::vector<uint32_t>{0x41, 6}));
}

TEST_F(ProjectileCompanionTest, TracerTemplateAndItsTailWord) {
    EXPECT_EQ(U32(call(game::tracer_sprite_spawn, particle)), sprite);
    Record t(88);
    t.u8(0x00, 255).u16(0x02, 0x5901).u16(0x04, 50).u32(0x10, 0xFFE6B6FF).f32(0x14, 9.0f).f32(0x18, 1.0f);
    // Head and tail both start at the projectile's position, so the streak has no length when it
    // is made; its length comes from the follow step moving the two ends apart.
    t.v3(0x1C, {10, 20, 30}).v3(0x28, {10, 20, 30}).v3(0x34, {100, 0, -200}).u32(0x40, 0x0CCC0000);
    t.u8(0x44, 200).u8(0x45, 255).u8(0x47, 6).u8(0x4C, 255).u16(0x54, 50).u16(0x56, 5);
    EXPECT_EQ(blocks[game::fn::sprite_effect_create.address], t.bytes);
    const auto made = neighbours.calls_to(game::fn::sprite_effect_create)[0];
    EXPECT_EQ(test::declared_words(made, 1, 4), (std::vector<uint32_t>{cd::tracer_animation, 27, 0}));
    EXPECT_EQ(test::declared_words(made, 4, 12), (std::vector<uint32_t>{0, 25, 0, 0, 0, 4, 0x41, 6}));
    EXPECT_EQ(game::load(rdram, sprite, ts::projectile), particle);

    // From here the creator returns 0 and the spawn has to pass that 0 on. The marker replaces
    // whatever the first spawn left in that word, so a write there would show.
    refuse = true;
    write_u32(sprite + 0x110, 0xAAAA5555);
    EXPECT_EQ(U32(call(game::tracer_sprite_spawn, particle)), 0u);
    EXPECT_EQ(read_u32(sprite + 0x110), 0xAAAA5555u) << "no sprite, no tail word written";
}

TEST_F(ProjectileCompanionTest, TracerFollowsThenFades) {
    // With half a unit of frame time the tail moves by 100 x 0.5 and -200 x 0.5, from 1, 1, 1 to
    // 51, 1, -99, while the head jumps straight to the projectile's position.
    write_f32(cd::frame_time, 0.5f);
    game::store(rdram, sprite, ts::flags, 0x0CCC0000u);
    game::write_vec3(rdram, sprite + ts::head, {1, 1, 1});
    game::write_vec3(rdram, sprite + ts::tail, {1, 1, 1});
    game::write_vec3(rdram, sprite + ts::tail_velocity, {100, 0, -200});
    game::store(rdram, sprite, ts::projectile, particle);
    EXPECT_EQ(call(game::tracer_sprite_follow, sprite), 1u);
    EXPECT_EQ(v3(game::read_vec3(rdram, sprite + ts::head)), (std::vector<float>{10, 20, 30}));
    EXPECT_EQ(v3(game::read_vec3(rdram, sprite + ts::tail)), (std::vector<float>{51, 1, -99}));
    EXPECT_EQ(game::load(rdram, sprite, ts::flags), 0x0CCC0000u) << "no life count while following";

    // The projectile ended: the streak stays where it was and starts counting down.
    game::store(rdram, sprite, ts::projectile, 0u);
    EXPECT_EQ(call(game::tracer_sprite_follow, sprite), 1u);
    EXPECT_EQ(v3(game::read_vec3(rdram, sprite + ts::head)), (std::vector<float>{10, 20, 30}));
    // The tail velocity is still 100, 0, -200 at this point, so an unchanged tail shows that the
    // cleared projectile word stops the movement.
    EXPECT_EQ(v3(game::read_vec3(rdram, sprite + ts::tail)), (std::vector<float>{51, 1, -99}));
    EXPECT_EQ(game::load(rdram, sprite, ts::flags), 0x0CCC0001u);
}

TEST_F(ProjectileCompanionTest, TracerQuadIsTheUnitBeamForTheViewport) {
    EXPECT_EQ(U32(call(game::tracer_sprite_quad, sprite, 0xFFFFu)), 0x80690000u);
    const auto beams = neighbours.calls_to(game::fn::sprite_quad_beam_turned);
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(beams[0].address("sprite"), sprite);
    // Narrowed to 16 bits before the comparison, so the check holds whether the argument word
    // carries 0xFFFF or its sign-extended form.
    EXPECT_EQ(static_cast<int16_t>(beams[0].u32("view")), -1);  // 0xFFFF, the viewport
}

TEST_F(ProjectileCompanionTest, TrailPieceFollowsTheParticleAtAScaledRate) {
    write_f32(cd::trail_rate, 0.2f);
    // Both scales are exercised because the rate in the block is a product: 0.2 at full detail and
    // 0.1 at half.
    for (float scale : {1.0f, 0.5f}) {
        write_f32(cd::effect_detail_scale, scale);
        EXPECT_EQ(U32(call(game::projectile_trail_piece, particle, 0x1F3u, 9u)), piece);
        Record b(28);
        // The block holds the addresses of three particle fields, not their values, which is what
        // lets the piece go on reading the particle after it is made.
        b.u32(0x00, particle + 0x38).u32(0x04, particle + 0x3C).u32(0x08, particle + 0x40);
        b.f32(0x0C, 10.0f).f32(0x10, 0.2f * scale).u16(0x14, 300).u8(0x17, 3);
        EXPECT_EQ(blocks[game::fn::effect_class42_create.address], b.bytes);
        // Recorded calls pile up over the two passes, so the latest one is taken. The 0x1F3
        // argument is expected as 0xF3, its low byte.
        const auto made = neighbours.calls_to(game::fn::effect_class42_create).back();
        EXPECT_EQ(test::declared_words(made, 1, 4), (std::vector<uint32_t>{0, 0xF3, 9}));
    }
}

TEST_F(ProjectileCompanionTest, DropletCarriesThePiecesTravel) {
    // The four droplet factors, each at its own game-data address and each
    // of a value of its own, so a factor read from a neighbour's word fails;
    // draws, factors and travel off 0 and 1 so every term and grouping shows.
    constexpr vaddr k1_at = 0x800AA4CC, k2_at = 0x800AA4D0, k3_at = 0x800AA4D4, k4_at = 0x800AA4D8;
    constexpr float k1 = 2.0f, k2 = 3.0f, k3 = 0.3f, k4 = 0.7f, g = 10.3f;
    write_f32(k1_at, k1);
    write_f32(k2_at, k2);
    write_f32(k3_at, k3);
    write_f32(k4_at, k4);
    write_f32(cd::frame_time_inverse, g);
    // Group and tag are set on the piece to values other than the particle's 6 and 0x41, so the
    // last two spray arguments, 0x55 and 3, must come from the piece.
    write_u8(piece + 0x01, 3);
    write_u8(piece + 0x0C, 0x55);
    constexpr float u1 = 0.25f, u2 = 0.375f, u3 = 0.75f, u4 = 0.625f;
    // In order these give the yaw byte 0xF0, the pitch, then 25 + 25 % 26 = 50 and 100 + 200 % 101
    // = 199 among the spray arguments.
    draws->script_u32({0x1F0, 70, 25, 200});
    draws->script_unit({u1, u2, u3, u4});
    game::fn::projectile_trail_droplet(rdram, &ctx, 1.0f, 2.0f, 3.0f, 0.5f, 0.3f, -1.1f, game::ptr(piece));
    EXPECT_EQ(draws->order(), "UURRRRUU");
    const auto dir = neighbours.calls_to(game::fn::dir_from_angles)[0];
    EXPECT_EQ(dir.u32("yaw"), 0xF0u);
    EXPECT_EQ(dir.u32("pitch"), 0xE5u) << "70 % 65 - 32 = -27, the remainder first";
    EXPECT_EQ(dir.f32("length"), u1 * k1 * k2);
    const auto spray = neighbours.calls_to(game::fn::effect_spray_random);
    ASSERT_EQ(spray.size(), 1u);
    EXPECT_EQ(v3(game::read_vec3(rdram, spray[0].address("origin"))), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(spray[0].f32("damping"), 1.0f) << "the scale";
    // Worked through: 0.75 x 157 - 151 = -33.25, then times 0.7, about -23.3. The size below is
    // 0.625 x 55 + 75 = 109.375.
    EXPECT_EQ(spray[0].f32("gravity"), (u3 * 157.0f - 151.0f) * k4) << "the vertical acceleration";
    EXPECT_EQ(spray[0].f32("size"), u4 * 55.0f + 75.0f) << "the size";
    EXPECT_EQ(test::declared_words(spray[0], 6, 17),
              (std::vector<uint32_t>{25 + 25 % 26, 100 + 200 % 101, 10, 25, 0, 0xFFFFFFFF, 0, 0, 0, 0x55, 3}));
    // velocity = direction (1, 2, 3 from the fake) + (-dx, -dy, -dz) x g x k.
    const float k = (u2 * 157.0f + 604.0f) * k3;
    // The comparison is exact, so the order of the multiplications matters: another grouping of
    // travel, g and k could round differently in the last bit.
    EXPECT_EQ(v3(droplet_velocity),
              (std::vector<float>{1.0f + -0.5f * g * k, 2.0f + -0.3f * g * k, 3.0f + 1.1f * g * k}));
    EXPECT_EQ(v3(droplet_offset), (std::vector<float>{0, 0, 0}));
}

} // namespace projectile_companions_tests

#include "effects/sprite_fixture.h"
#include "record_bytes.h"

namespace projectile_companions_tests {

// The tracer on the real sprite creator and update, its behaviour reached
// through the behaviour table by the index the creator stores.
class TracerOnRealSprite : public test::SpriteFixture {
protected:
    static constexpr vaddr particle = 0x80650000;

    void SetUp() override {
        SpriteFixture::SetUp();
        // Table entries are four-byte routine addresses. This one must be planted before an
        // update, since the update finds the follow step through it.
        write_u32(game::sprite_data::motion_handlers + 4 * cd::tracer_behaviour, game::fn::tracer_sprite_follow.address);
        game::write_vec3(rdram, particle + pp::position, {10.0f, 20.0f, 30.0f});
        game::write_vec3(rdram, particle + pp::velocity, {400.0f, 0.0f, -800.0f});
        set_frame(1, 1.0f);
    }

    void update() { call(game::sprite_effect_update, sprite); }
};

TEST_F(TracerOnRealSprite, StreakFollowsItsProjectileThenRunsOutItsLife) {
    ASSERT_EQ(U32(call(game::tracer_sprite_spawn, particle)), sprite);
    EXPECT_EQ(game::load(rdram, sprite, ts::projectile), particle);
    update();
    // One frame of time 1 carries the tail from 10, 20, 30 by 100, 0, -200.
    EXPECT_EQ(v3(game::read_vec3(rdram, sprite + ts::tail)), (std::vector<float>{110, 20, -170}));
    game::write_vec3(rdram, particle + pp::position, {50.0f, 20.0f, -50.0f});
    update();
    EXPECT_EQ(v3(game::read_vec3(rdram, sprite + ts::head)), (std::vector<float>{50, 20, -50}));
    EXPECT_EQ(game::load(rdram, sprite, game::sprite_effect::life), 50) << "no count while following";
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);
}

TEST_F(TracerOnRealSprite, EndedBeforeItsFirstFrameKeepsAZeroLengthStreakFor50Ticks) {
    ASSERT_EQ(U32(call(game::tracer_sprite_spawn, particle)), sprite);
    // Cleared before any update, so neither end has moved yet and head and tail still coincide.
    game::store(rdram, sprite, ts::projectile, 0u);  // the projectile's end routine ran
    // The first update only turns the count on: the life is counted before
    // the behaviour runs.
    update();
    EXPECT_EQ(game::load(rdram, sprite, ts::flags) & ts::counts_down, ts::counts_down);
    // A life of 50 lasts 50 ticks and runs out on the next.
    for (int tick = 1; tick <= 51; tick++) {
        update();
        EXPECT_EQ(v3(game::read_vec3(rdram, sprite + ts::head)), v3(game::read_vec3(rdram, sprite + ts::tail)));
        // The last pass is exempt because the sprite is due to go on tick 51; the count after the
        // loop confirms that it went exactly once.
        if (tick <= 50) { ASSERT_EQ(neighbours.count(game::fn::object_destroy), 0u) << tick; }
    }
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u);
}

} // namespace projectile_companions_tests
