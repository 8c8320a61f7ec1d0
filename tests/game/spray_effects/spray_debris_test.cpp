// Spray bursts, the spray particle and trail callbacks, the death burst,
// the debris bursts by class, ground splashes, joint and foot debris, the
// random mark and the routines without effect. The particle, trail, decal
// and burst creators are recording fakes that hand back planted objects;
// the angle table, joints, floor contacts and the generator are the game's
// own. The last suite runs the landed callers into the real routines.
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/spray_effects/spray_debris.h"
#include "game/type_effects/quiet_routines.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/random_draws.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/characters/player_life.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/image_passes.h"
#include "game/debris_effects/landing.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/random_effects.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/debris_class.h"
#include "game/effects/decals.h"
#include "game/effects/emitters.h"
#include "game/effects/floor_debris.h"
#include "game/effects/particles.h"
#include "game/hud/floor_contact.h"
#include "game/modes/scene_player.h"
#include "game/player/context_actions.h"
#include "game/spray_effects/char_spray_emitter.h"
#include "game/type_effects/ranged_sprays.h"

namespace spray_bursts_test {

using game::vaddr;
using Bytes = std::vector<uint8_t>;
namespace cr = game::character_record;
namespace sp = game::spray_params;
namespace spp = game::spray_particle;
namespace sd = game::spray_burst_data;
// Fixed addresses the game's routines read: the cosine table and the two frame timing words.
// `SetUp` fills them, because the real angle and speed code runs in these tests.
constexpr vaddr cos_table = 0x8009A220, frame_time_inverse = 0x800BE9A8, frame_ticks = 0x800BE9E4;

// With a stride of 0x200 there is room for 512 particles before the trail pieces begin, far more
// than a test makes.
constexpr vaddr record = 0x80540000, particles = 0x80600000, pieces = 0x80640000;
// Character records are 812 bytes long and sit in one array. The tests use entries 2 and 3, so a
// routine that reads entry 0 by mistake finds other data.
constexpr vaddr character = 0x800CC2D0 + 812 * 2, second = 0x800CC2D0 + 812 * 3, joints = 0x80580000;
constexpr uint32_t particle_stride = 0x200, piece_stride = 0x80;

// The copied blocks keep the console's big-endian order, so the bytes are joined by hand. `at`
// throws when an offset lies past the copied block, which turns a wrong offset into a test failure
// and not a stray read.
uint32_t be32(const Bytes& b, uint32_t at) {
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}
// The cast gives the halfword its sign back, which the negative angles and heights in these tests
// need.
int16_t be16(const Bytes& b, uint32_t at) { return static_cast<int16_t>(b.at(at) << 8 | b.at(at + 1)); }
float bef(const Bytes& b, uint32_t at) { return game::bits_float(be32(b, at)); }
// Recorded arguments are plain words, so floats are compared there by their bits.
uint32_t f(float v) { return game::float_bits(v); }
// A full turn is 256 steps and the argument wraps by the mask. `table(a)` is the cosine, and
// `table(a - 64)`, a quarter turn earlier, is the sine of a; the unsigned wrap below 0 is harmless
// because of the mask.
float table(uint32_t a) {
    // The game's byte-angle table routine reads a quarter-wave cosine.
    return static_cast<float>(std::cos((a & 0xFF) * 3.14159265358979 / 128.0));
}

// The creators are replaced by fakes that keep a copy of what they were given and return planted
// memory, so that the code after a creation, which writes through the returned pointer, can be
// checked as well. `templates` and `trails` hold the copies in call order. `refuse` and
// `no_pieces` make the creators fail.
class SprayFixture : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        draws.emplace(neighbours);
        // The table holds a quarter wave in 65 entries, both ends included. The last one is
        // written as an exact 0, since the host's cosine of a rounded quarter turn gives a tiny
        // number instead.
        for (uint32_t i = 0; i <= 64; i++) {
            write_f32(cos_table + 4 * i, i == 64 ? 0.0f : static_cast<float>(std::cos(i * 3.14159265358979 / 128.0)));
        }
        // One tick a frame and an inverse frame time of 30, which is the factor that turns a
        // movement per frame into one per second in the droplet test.
        write_u32(frame_ticks, 1);
        write_f32(frame_time_inverse, 30.0f);
        write_f32(sd::bounce, 0.5f);
        write_f32(sd::trail_rate, 0.25f);
        neighbours.fake(game::fn::particle_spawn_simple, [this](uint8_t* rd, recomp_context* cx) {
            // The 124 bytes are copied before the refusal is decided, so `templates` counts
            // attempts and not just the particles made.
            templates.push_back(block(rd, neighbours.last(game::fn::particle_spawn_simple).address("source"), 124));
            const size_t n = templates.size() - 1;
            if (refuse && refuse(n)) {
                cx->r2 = 0;
                return;
            }
            // `made` advances only for accepted particles, so after a refusal `particle(1)` is the
            // second one made and not the second one asked for.
            const vaddr p = particles + particle_stride * made++;
            // The 0xAA fill makes a field that the spray forgot to write show up as 0xAAAA and not
            // as a believable 0.
            for (uint32_t i = 0; i < particle_stride; i++) game::write_u8(rd, p + i, 0xAA);
            // The template lands 0x10 bytes into the object. An offset in a template is therefore
            // 0x10 lower than in the particle: velocity at 0x34 becomes 0x44, and life at 0x54
            // becomes 0x64.
            for (uint32_t i = 0; i < 124; i++) game::write_u8(rd, p + 0x10 + i, templates[n][i]);
            cx->r2 = game::reg_of(p);
        });
        neighbours.fake(game::fn::effect_class42_create, [this](uint8_t* rd, recomp_context* cx) {
            // The 28 bytes are recorded before `no_pieces` is looked at, so a failed request still
            // counts in `trails`.
            trails.push_back(block(rd, neighbours.last(game::fn::effect_class42_create).address("source"), 28));
            if (no_pieces) {
                cx->r2 = 0;
                return;
            }
            // Pieces are numbered by request and cleared, unlike the particles, so their unwritten
            // fields read as 0.
            const vaddr piece = pieces + piece_stride * (trails.size() - 1);
            for (uint32_t i = 0; i < piece_stride; i++) game::write_u8(rd, piece + i, 0);
            cx->r2 = game::reg_of(piece);
        });
        // These are recorded and do nothing more. A test that needs an argument block read at call
        // time puts its own fake in place of one of them.
        neighbours.fake_all(game::fn::object_destroy, game::fn::ground_sprite_ring, game::fn::effect_spray_random,
                            game::fn::view_shake_at_position, game::fn::light_flash_random,
                            game::fn::burst_preset_spawn, game::fn::particle_ring_spawn, game::fn::rumble_at_position,
                            game::fn::splat_on_surface, game::fn::sprite_burst_random, game::fn::scatter_sprites_random,
                            game::fn::debris_burst_on_floor, game::fn::splat_scatter);
        neighbours.fake(game::fn::room_effect_variant, 2);
        // Both records are 812 bytes long and are cleared in step, so fields that a test does not
        // set read as 0.
        for (uint32_t i = 0; i < 812; i += 4) write_u32(character + i, 0), write_u32(second + i, 0);
        // A non-zero class word stands for a character that exists; the emitter test clears it to
        // have the character count as removed.
        write_u32(character + cr::class_word.offset, 7);
        write_u8(character + cr::id.offset, 9);
        game::write_vec3(rdram, character + cr::pos.offset, {100.0f, 50.0f, -20.0f});
    }

    Bytes block(uint8_t* rd, vaddr at, uint32_t n) {
        // Bytes are read one at a time through the game's accessor, which takes care of how the
        // host stores console memory.
        Bytes b(n);
        for (uint32_t i = 0; i < n; i++) b[i] = game::read_u8(rd, at + i);
        return b;
    }
    vaddr particle(size_t n) const { return particles + particle_stride * static_cast<uint32_t>(n); }
    // A joint matrix n at `joints`: identity turned by nothing, moved to t.
    void plant_joint(uint32_t n, game::Vec3 t) {
        const vaddr m = joints + 64 * n;
        // In a 4 x 4 matrix the entries 0, 5, 10 and 15 are the diagonal, hence the test on i % 5.
        // The translation goes into the last row, at byte 48.
        for (uint32_t i = 0; i < 16; i++) write_f32(m + 4 * i, (i % 5) == 0 ? 1.0f : 0.0f);
        game::write_vec3(rdram, m + 48, t);
        // Planting a joint also gives the character its pose. A test of a missing pose has to
        // clear this pointer again afterwards.
        write_u32(character + cr::joints.offset, joints);
    }
    // Calls to other routines are dropped and the rest keep their order, so a sequence can be
    // checked without naming everything called in between.
    std::vector<uint32_t> order_of(std::initializer_list<vaddr> among) const {
        std::vector<uint32_t> out;
        for (const auto& c : neighbours.calls())
            for (vaddr a : among)
                if (c.vram == a) out.push_back(a);
        return out;
    }

    std::optional<test::RandomDraws> draws;
    std::vector<Bytes> templates, trails;
    // The predicate gets the index of the attempt, starting at 0, refused ones included.
    std::function<bool(size_t)> refuse;
    bool no_pieces = false;
    uint32_t made = 0;
};

// The spray parameter record.
class SprayBurst : public SprayFixture {
protected:
    // The record describes one particle with a size of 2, a speed of 10 and a life of 90. The
    // fields left at 0 mean no start radius, no gravity, no ring and no spread of speed or size,
    // and the tests change just what they need.
    void SetUp() override {
        SprayFixture::SetUp();
        for (uint32_t i = 0; i < 0x5C; i += 4) write_u32(record + i, 0);
        write_u16(record + sp::count.offset, 1);
        game::write_vec3(rdram, record + sp::centre, {10.0f, 20.0f, 30.0f});
        write_u16(record + sp::life.offset, 90);
        write_u16(record + sp::yaw_range.offset, 255);
        write_u16(record + sp::pitch_range.offset, 40);
        write_f32(record + sp::speed.offset, 10.0f);
        write_f32(record + sp::size_base.offset, 2.0f);
        write_u16(record + sp::ring_life.offset, 50);
        write_u16(record + sp::ring_life_range.offset, 25);
    }
    void spray(uint32_t mode, uint32_t tag = 7, uint32_t group = 1) {
        call(game::spray_burst_spawn, record, mode, tag, group);
    }
};

// Neither a creator call nor a draw is allowed here; a stray draw would shift the random sequence
// for whatever runs next.
TEST_F(SprayBurst, CountZeroMakesAndDrawsNothing) {
    write_u16(record + sp::count.offset, 0);
    spray(0);
    EXPECT_TRUE(neighbours.calls().empty());
    EXPECT_EQ(draws->order(), "");
}

// A particle takes two integer draws for its angles, then its float draws: seven in mode 0, five
// in mode 2 and six in the other two. With a count of 2 the string must appear twice in a row,
// which shows that one particle's draws are finished before the next one's begin.
TEST_F(SprayBurst, EachModeDrawsItsOwnCountPerParticle) {
    const struct {
        uint32_t mode;
        const char* one;
    } cases[] = {{0, "UURRRRRRR"}, {1, "UURRRRRR"}, {2, "UURRRRR"}, {3, "UURRRRRR"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        draws->clear();
        write_u16(record + sp::count.offset, 2);
        spray(c.mode);
        EXPECT_EQ(draws->order(), std::string(c.one) + c.one);
    }
}

TEST_F(SprayBurst, FixedAnglesWrapAndSetTheDirectionAndStart) {
    // Ranges 0 fix the angles at their bases; yaw 300 wraps to 44.
    write_u16(record + sp::yaw.offset, 300);
    write_u16(record + sp::yaw_range.offset, 0);
    write_u16(record + sp::pitch.offset, 10);
    write_u16(record + sp::pitch_range.offset, 0);
    // The scripted 0.5 takes half of the radius, which puts the start 4 units from the centre
    // along the direction of flight.
    write_f32(record + sp::radius.offset, 8.0f);
    write_f32(record + sp::speed_range.offset, 0.0f);
    // With both ranges at 0 the draws are still taken but have no effect: whatever their value,
    // the angles stay at 44 and 10.
    draws->script_u32({0x12345, 0x777});
    draws->script_unit({0.5f});
    spray(1);
    ASSERT_EQ(templates.size(), 1u);
    // `sy` is the cosine of yaw 44, about 0.471, and `cy` the negative sine, about -0.882. For
    // pitch 10, `s` is about 0.970 and `cp` about -0.243. The direction comes to about (0.856,
    // -0.243, 0.457), which has length 1, and a positive pitch points downwards.
    const float sy = table(44), cy = -table(44 - 64), s = table(10), cp = -table(10 - 64);
    const game::Vec3 u{-s * cy, cp, s * sy};
    const Bytes& t = templates[0];
    EXPECT_FLOAT_EQ(bef(t, 0x28), 10.0f + 4.0f * u.x);
    EXPECT_FLOAT_EQ(bef(t, 0x2C), 20.0f + 4.0f * u.y);
    EXPECT_FLOAT_EQ(bef(t, 0x30), 30.0f + 4.0f * u.z);
    EXPECT_FLOAT_EQ(bef(t, 0x34), 10.0f * u.x);
    EXPECT_FLOAT_EQ(bef(t, 0x38), 10.0f * u.y);
    EXPECT_FLOAT_EQ(bef(t, 0x3C), 10.0f * u.z);
}

TEST_F(SprayBurst, ModesZeroTwoAndThreeMakeTheirVelocities) {
    // Yaw 44: both sines non-zero and unequal, so a swapped sine or sign in
    // mode 0's horizontal speed shows.
    write_u16(record + sp::yaw.offset, 44);
    write_u16(record + sp::yaw_range.offset, 0);
    write_u16(record + sp::pitch_range.offset, 0);
    write_f32(record + sp::speed_range.offset, 0.0f);
    write_f32(record + sp::rise.offset, 7.0f);
    // The three components differ in size and one is negative, so a swapped axis or a lost sign
    // shows.
    game::write_vec3(rdram, record + sp::vector, {1.0f, -2.0f, 3.0f});
    spray(0);
    spray(2);
    spray(3);
    ASSERT_EQ(templates.size(), 3u);
    const float sy = table(44), cy = -table(44 - 64);
    // This guards the test itself: if the two factors were nearly equal, the exact comparisons
    // below could not tell them apart.
    ASSERT_GT(std::abs(std::abs(sy) - std::abs(cy)), 0.1f);
    // Mode 0 does not scale its horizontal speed by the pitch, so it is 10 times the yaw factors,
    // about 8.82 and 4.71, and the rise comes from its own field.
    EXPECT_EQ(bef(templates[0], 0x34), -10.0f * cy);
    EXPECT_FLOAT_EQ(bef(templates[0], 0x38), 7.0f) << "mode 0 draws its own rise";
    EXPECT_EQ(bef(templates[0], 0x3C), 10.0f * sy);
    EXPECT_EQ(bef(templates[1], 0x34), 1.0f);
    // Mode 2 takes the vector as it stands and leaves out the speed of 10; mode 3 multiplies by
    // it, so the same z of 3 becomes 30.
    EXPECT_EQ(bef(templates[1], 0x38), -2.0f) << "mode 2: the record's vector";
    EXPECT_EQ(bef(templates[2], 0x3C), 30.0f) << "mode 3: the vector times the speed";
}

// One particle is followed through three places: the template, the payload written into the
// returned object, and the trail piece tied to it. Group 2 differs from the usual 1, so a fixed
// group in place of the argument would be noticed.
TEST_F(SprayBurst, TemplatePayloadAndTrailAsTheParticleNeedsThem) {
    write_f32(record + sp::size_range.offset, 0.0f);
    write_f32(record + sp::gravity.offset, -3.0f);
    write_u8(record + sp::ring.offset, 1);
    write_u8(record + sp::ring_option.offset, 5);
    spray(0, 7, 2);
    ASSERT_EQ(templates.size(), 1u);
    const Bytes& t = templates[0];
    EXPECT_EQ(bef(t, 0x00), 60.0f) << "radius 30 x size";
    EXPECT_EQ(bef(t, 0x04), 0.5f);
    EXPECT_EQ(bef(t, 0x08), 2.0f);
    EXPECT_EQ(bef(t, 0x0C), 2.0f);
    EXPECT_EQ(bef(t, 0x1C), 1.0f);
    EXPECT_EQ(bef(t, 0x4C), -3.0f);
    EXPECT_EQ(be32(t, 0x50), 0x21E9u);
    EXPECT_EQ(be16(t, 0x54), 90);
    EXPECT_EQ(be16(t, 0x56), 27);
    EXPECT_EQ(t[0x60], 255);
    EXPECT_EQ((Bytes{t[0x61], t[0x62], t[0x63], t[0x64], t[0x65], t[0x66]}), (Bytes{1, 5, 4, 0, 0, 1}));
    EXPECT_EQ(be16(t, 0x72), 32);
    EXPECT_EQ(be16(t, 0x74), 7);
    // The rest of the 124 bytes must be cleared explicitly, because the template is copied whole
    // into the new particle.
    for (uint32_t i = 0x76; i < 124; i++) EXPECT_EQ(t[i], 0u) << "unwritten byte " << i;
    const auto spawn = neighbours.calls_to(game::fn::particle_spawn_simple).at(0);
    EXPECT_EQ(spawn.u32("payload"), 16u);
    EXPECT_EQ(spawn.u32("tag"), 7u);
    EXPECT_EQ(spawn.u32("group"), 2u);

    const vaddr p = particle(0);
    // The callback tests run with a gravity of 0 and find the same limit of -18, so it does not
    // follow from the gravity of -3 set here.
    EXPECT_EQ(read_f32(p + spp::rest_threshold.offset), -18.0f);
    EXPECT_EQ(read_u8(p + spp::ring.offset), 1u);
    EXPECT_EQ(read_u8(p + spp::ring_option.offset), 5u);
    EXPECT_EQ(read_u16(p + spp::ring_life.offset), 50u);
    EXPECT_EQ(read_u16(p + spp::ring_life_range.offset), 25u);
    // Without the clearing this would read 0xAAAA from the fake's fill.
    EXPECT_EQ(read_u16(p + 0x17E), 0u) << "the payload's last bytes are cleared";

    ASSERT_EQ(trails.size(), 1u);
    const Bytes& b = trails[0];
    // The trail is given the addresses of the particle's x, y and z words, not their values, so it
    // follows the particle by itself. It must therefore be ended before the particle's memory
    // goes, which the removal callback takes care of.
    EXPECT_EQ((std::vector<uint32_t>{be32(b, 0), be32(b, 4), be32(b, 8)}), (std::vector<uint32_t>{p + 0x38, p + 0x3C, p + 0x40}));
    EXPECT_EQ(bef(b, 0x0C), 30.0f);
    EXPECT_EQ(bef(b, 0x10), 0.25f);
    EXPECT_EQ(be16(b, 0x14), 300);
    EXPECT_EQ(b[0x16], 0u);
    EXPECT_EQ(b[0x17], 1u);
    const auto piece_call = neighbours.calls_to(game::fn::effect_class42_create).at(0);
    EXPECT_EQ(piece_call.u32("payload"), 4u);
    // The particle keeps the piece's address so that landing, fading or removal can end the trail
    // later.
    EXPECT_EQ(read_u32(p + spp::trail.offset), pieces);
    EXPECT_EQ(read_f32(pieces + 0x40), 2.0f) << "the piece keeps the size";
}

TEST_F(SprayBurst, RefusedParticlesAreSkippedAndMissingPiecesLeaveNoTrail) {
    write_u16(record + sp::count.offset, 3);
    // The refusal falls in the middle of three, so both stopping at it and writing through its
    // null result would show.
    refuse = [](size_t n) { return n == 1; };
    no_pieces = true;
    spray(1);
    EXPECT_EQ(templates.size(), 3u) << "it goes on after a refusal";
    EXPECT_EQ(trails.size(), 2u) << "no trail for the refused one";
    // The field must be written as 0 when no piece was made. Left alone it would hold 0xAAAAAAAA,
    // and the later callbacks would try to destroy an object at that address.
    EXPECT_EQ(read_u32(particle(0) + spp::trail.offset), 0u);
    EXPECT_EQ(read_u32(particle(1) + spp::trail.offset), 0u);
}

TEST_F(SprayBurst, RangeMinusOneNeverTraps) {
    // 0xFFFF is -1 as a signed halfword. A draw reduced modulo the range plus 1 would then divide
    // by 0, so this range needs a case of its own.
    write_u16(record + sp::yaw_range.offset, 0xFFFF);
    write_u16(record + sp::pitch_range.offset, 0xFFFF);
    write_u16(record + sp::yaw.offset, 5);
    spray(2);
    EXPECT_EQ(templates.size(), 1u);
}

// The callbacks, on a particle the spray made.
class SprayCallbacks : public SprayBurst {
protected:
    // The particle comes from the real spray, so its payload and trail are filled as in play.
    // Velocity and spin are then overwritten with known numbers, and the recorded calls and draws
    // are dropped so that the tests count just what the callback does.
    void SetUp() override {
        SprayBurst::SetUp();
        write_f32(record + sp::size_range.offset, 0.0f);
        spray(0, 7, 2);
        p = particle(0);
        game::write_vec3(rdram, p + 0x44, {4.0f, -18.0f, -6.0f});
        game::write_vec3(rdram, p + 0x50, {2.0f, 8.0f, -4.0f});
        neighbours.clear_calls();
        draws->clear();
    }
    void land(float floor = 5.0f) {
        // The contact gets x 11, y 99 and z -3 with a separate floor height. The unlikely 99 makes
        // it visible if the height of the contact is used where the floor's belongs.
        EXPECT_EQ(call(game::spray_particle_floor_contact, p, f(11.0f), f(99.0f), f(-3.0f), f(floor), 0x80123456u), 1);
    }
    vaddr p = 0;
};

TEST_F(SprayCallbacks, LandingAtTheThresholdBouncesJustAboveItRests) {
    const struct {
        float vy;
        int16_t life, kept;
        bool rests;
    } cases[] = {{-18.0f, 90, 90, false}, {-17.9f, 90, 32, true}, {-17.9f, 20, 20, true}, {-30.0f, 10, 10, false}};
    // The limit of -18 belongs to the bounce, and -17.9 is already too slow. Coming to rest cuts
    // the life to 32 when more is left, 90 to 32, but does not lengthen a shorter one: 20 stays
    // 20. A bounce leaves even a life of 10 unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vy);
        write_f32(p + 0x48, c.vy);
        game::write_vec3(rdram, p + 0x44, {4.0f, c.vy, -6.0f});
        // Landing changes the flags, the life and the trail, so they are put back before each
        // case.
        write_u32(p + 0x60, 0x21E9);
        write_u16(p + 0x64, static_cast<uint16_t>(c.life));
        write_u32(p + spp::trail.offset, pieces);
        neighbours.clear_calls();
        land();
        // Size 2 gives a collision radius of 60, so a particle on a floor at 5 has its centre at
        // 65.
        EXPECT_EQ(read_f32(p + 0x3C), 5.0f + 60.0f) << "floor plus the collision radius";
        EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u) << "every landing ends the streak";
        EXPECT_EQ(read_u32(p + spp::trail.offset), 0u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(p + 0x64)), c.kept);
        if (c.rests) {
            // Rest clears the bits of 0x6F, which leaves 0x2180 of 0x21E9. The other bits must
            // survive.
            EXPECT_EQ(read_u32(p + 0x60), 0x21E9u & ~0x6Fu);
            EXPECT_EQ(read_f32(p + 0x44), 0.0f);
            EXPECT_EQ(read_f32(p + 0x48), 0.0f);
        } else {
            EXPECT_EQ(read_u32(p + 0x60), 0x21E9u);
            // A bounce turns the vertical speed round, and the planted factor of 0.5 halves all
            // three parts: -18 becomes 9, 4 becomes 2 and -6 becomes -3.
            EXPECT_EQ(read_f32(p + 0x44), 2.0f);
            EXPECT_FLOAT_EQ(read_f32(p + 0x48), -c.vy * 0.5f);
            EXPECT_EQ(read_f32(p + 0x4C), -3.0f);
        }
        EXPECT_EQ(neighbours.count(game::fn::ground_sprite_ring), 0u) << "the ring flag is clear";
        write_f32(p + 0x50, 2.0f);
    }
    // The y spin is not reset in the loop. Of the four landings just the two bounces halve it,
    // from 8 to 4 to 2, so a landing that ends in rest leaves it alone.
    EXPECT_EQ(read_f32(p + 0x54), 8.0f * 0.5f * 0.5f) << "two bounces halve the spin twice";
}

// The ring depends on both the flag in the payload and coming to rest; the speed of -1 is far
// above the limit of -18.
TEST_F(SprayCallbacks, ARestingParticleWithTheRingFlagThrowsAGroundRing) {
    write_u8(p + spp::ring.offset, 1);
    write_u8(p + spp::ring_option.offset, 9);
    write_f32(p + 0x48, -1.0f);
    draws->script_u32({4});
    land(-2.0f);
    ASSERT_EQ(neighbours.count(game::fn::ground_sprite_ring), 1u);
    const auto r = neighbours.calls_to(game::fn::ground_sprite_ring)[0];
    EXPECT_EQ(r.f32("x"), 11.0f);
    EXPECT_EQ(r.f32("y"), -2.0f) << "at the floor";
    EXPECT_EQ(r.f32("z"), -3.0f);
    EXPECT_EQ(r.f32("radius"), 70.0f) << "35 x size";
    EXPECT_EQ(r.u32("count"), 3u) << "2 + 4 % 3";
    EXPECT_EQ((test::declared_words(r, 5, 12)), (std::vector<uint32_t>{f(2.0f), f(1.0f), f(2.0f), f(1.0f), 50, 25, 1}));
}

// The fade begins when fewer than 32 frames of life are left, so 32 keeps the trail and 31 ends
// it. The pointer is cleared with the trail, and this is what keeps the next tick or the removal
// from destroying the same piece a second time.
TEST_F(SprayCallbacks, TheTrailEndsWhenTheFadeBeginsAndAtRemoval) {
    write_u16(p + 0x64, 32);
    EXPECT_EQ(call(game::spray_particle_tick, p), 1);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);
    write_u16(p + 0x64, 31);
    call(game::spray_particle_tick, p);
    ASSERT_EQ(neighbours.count(game::fn::object_destroy), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_destroy)[0].address("object"), pieces);
    call(game::spray_particle_tick, p);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u) << "once only";
    // A different address is planted for the removal, so the recorded call cannot be mistaken for
    // the one made by the tick.
    write_u32(p + spp::trail.offset, pieces + 0x80);
    call(game::spray_particle_removed, p);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_destroy).at(1).address("object"), pieces + 0x80);
    call(game::spray_particle_removed, p);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 2u);
}

TEST_F(SprayCallbacks, TheTrailDropletFliesOnInTheDirectionOfTravel) {
    const vaddr piece = pieces;
    // Tag and group are read from the piece and handed on to the droplet; 33 and 1 come back as
    // the last two words below.
    write_u8(piece + 0x0C, 33);
    write_u8(piece + 0x01, 1);
    write_f32(sd::droplet_speed, 0.01f);
    write_f32(sd::droplet_lift, 100.0f);
    write_f32(sd::droplet_lift + 4, 0.5f);
    // The floats are used for speed, gravity and size in that order, and the integers for the two
    // whole numbers after them. Swapping two draws would change the expected values.
    draws->script_unit({0.5f, 0.25f, 0.5f});
    draws->script_u32({25, 205});
    std::vector<game::Vec3> velocity;
    neighbours.fake(game::fn::effect_spray_random, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::effect_spray_random);
        // The vectors are read during the call, because the arguments are addresses of the
        // caller's own storage, which need not hold after it returns.
        velocity = {game::read_vec3(rd, received.address("origin")), game::read_vec3(rd, received.address("offset")),
                    game::read_vec3(rd, received.address("velocity"))};
    });
    // In the console's calling convention the first two arguments, being floats, travel in f12 and
    // f14, so they are set there in addition to the argument list.
    ctx.f12.fl = 1.0f;
    ctx.f14.fl = 2.0f;
    call(game::spray_trail_droplet, f(1.0f), f(2.0f), f(3.0f), f(1.3f), f(3.1f), f(-2.0f), piece);
    EXPECT_EQ(draws->order(), "RRRUU");
    ASSERT_EQ(velocity.size(), 3u);
    EXPECT_EQ(velocity[0].z, 3.0f);
    EXPECT_EQ(velocity[1].x, 0.0f);
    // (-d x T) x k, from the left; -d x (T x k) differs in x and y here.
    const float k = (0.5f * 166.0f + 160.0f) * 0.01f, t = 30.0f;
    ASSERT_NE(-1.3f * t * k, -1.3f * (t * k));
    ASSERT_NE(-3.1f * t * k, -3.1f * (t * k));
    EXPECT_EQ((std::vector<float>{velocity[2].x, velocity[2].y, velocity[2].z}),
              (std::vector<float>{-1.3f * t * k, -3.1f * t * k, 2.0f * t * k}));
    const auto c = neighbours.calls_to(game::fn::effect_spray_random).at(0);
    EXPECT_EQ(c.f32("damping"), 1.0f);
    // (25 - 600) * 0.5 gives -287.5.
    EXPECT_FLOAT_EQ(c.f32("gravity"), (0.25f * 100.0f - 600.0f) * 0.5f);
    EXPECT_FLOAT_EQ(c.f32("size"), (0.5f * 500.0f + 400.0f) * 2.0f);
    // The first two words are 15 + 25 % 21 = 19 and 100 + 205 % 101 = 103.
    EXPECT_EQ((test::declared_words(c, 6, 17)),
              (std::vector<uint32_t>{15 + 25 % 21, 100 + 205 % 101, 15, 20, 0, 0xFFFFFFFF, 86, 39, 0, 33, 1}));
}

class DeathBurst : public SprayFixture {};

TEST_F(DeathBurst, ANullCharacterMakesAndReadsNothing) {
    call(game::type_death_spray_explosion, 0u, 255u, 1u);
    // This address is not 0, but it lies below 0x80000000, outside the console's memory. It is
    // turned away like a null one, before the record is read.
    call(game::type_death_spray_explosion, 0x12345678u, 255u, 1u);
    EXPECT_TRUE(neighbours.calls().empty());
    EXPECT_EQ(draws->order(), "");
}

// The order matters as well as the numbers: the five effects that follow the spray share its
// random generator, so moving one would change the draws of the others.
TEST_F(DeathBurst, SixToNineParticlesThenShakeLightBurstRingAndRumble) {
    write_f32(sd::death_size, 3.0f);
    // The two low bits of the draw are added to 6: 0 gives 6, 3 gives 9, and 0xFFFFFFF5 ends in
    // binary 01 and gives 7. The last value also shows that a draw with its top bit set is not
    // treated as negative.
    for (uint32_t low : {0u, 3u, 0xFFFFFFF5u}) {
        SCOPED_TRACE(low);
        neighbours.clear_calls();
        templates.clear();
        draws->script_u32({low});
        call(game::type_death_spray_explosion, character, 255u, 1u);
        EXPECT_EQ(templates.size(), 6u + (low & 3));
    }
    const Bytes& t = templates.back();
    EXPECT_EQ(be16(t, 0x54), 80);
    // The size is not scripted, so it is checked against its limits: the planted 3, plus up to
    // 0.5.
    EXPECT_GE(bef(t, 0x08), 3.0f);
    EXPECT_LE(bef(t, 0x08), 3.5f);
    const std::vector<uint32_t> after{game::fn::view_shake_at_position.address, game::fn::light_flash_random.address, game::fn::burst_preset_spawn.address, game::fn::particle_ring_spawn.address,
                                      game::fn::rumble_at_position.address};
    const auto order = order_of({game::fn::particle_spawn_simple.address, game::fn::view_shake_at_position.address, game::fn::light_flash_random.address, game::fn::burst_preset_spawn.address,
                                 game::fn::particle_ring_spawn.address, game::fn::rumble_at_position.address});
    ASSERT_EQ(order.size(), templates.size() + 5);
    EXPECT_EQ(std::vector<uint32_t>(order.end() - 5, order.end()), after) << "the spray first, then in this order";
    const vaddr pos = character + cr::pos.offset;
    const auto shake = neighbours.calls_to(game::fn::view_shake_at_position).at(0);
    EXPECT_EQ((std::vector<uint32_t>{shake.address("position"), game::float_bits(shake.f32("near")),
                                     game::float_bits(shake.f32("span")), game::float_bits(shake.f32("slope")), shake.u32("kind"),
                                     shake.u32("tag"), shake.u32("group")}),
              (std::vector<uint32_t>{pos, f(506.0f), f(1013.0f), 0x3A8163D3, 5, 255, 1}));
    const auto rumble = neighbours.calls_to(game::fn::rumble_at_position).at(0);
    EXPECT_EQ((std::vector<uint32_t>{rumble.address("position"), game::float_bits(rumble.f32("near")), game::float_bits(rumble.f32("span")), game::float_bits(rumble.f32("slope")), rumble.u32("minimum"), rumble.u32("range"), rumble.u32("not_read_a"), rumble.u32("not_read_b")}),
              (std::vector<uint32_t>{pos, f(1502.0f), f(3000.0f), 0x39AEC33E, 12, 15, 255, 0}))
        << "the two words after the range are 255 and 0 whatever the tag and group";
    const auto ring = neighbours.calls_to(game::fn::particle_ring_spawn).at(0);
    EXPECT_EQ(game::float_bits(ring.f32("growth")), 0x3FD20C49u);
    // These draws come from the generator unscripted, so the lifetime and the alpha are held to
    // their ranges.
    EXPECT_GE(ring.f32("lifetime"), 12.0f);
    EXPECT_LE(ring.f32("lifetime"), 16.0f);
    EXPECT_GE(ring.f32("alpha"), 200.0f);
    EXPECT_LE(ring.f32("alpha"), 255.0f);
    EXPECT_EQ(neighbours.calls_to(game::fn::light_flash_random).at(0).address("position"), pos);
}

TEST_F(DeathBurst, TheSprayRecordThrowsTumblingPiecesAllRoundWithoutRings) {
    write_f32(sd::death_size, 3.0f);
    Bytes r;
    // The spray itself is replaced here, so that the parameter record can be copied while the
    // explosion is still running and checked field by field.
    neighbours.fake(game::fn::spray_burst_spawn, [&](uint8_t* rd, recomp_context*) {
        r = block(rd, neighbours.last(game::fn::spray_burst_spawn).address("record"), sp::size);
    });
    draws->script_u32({2});
    call(game::type_death_spray_explosion, character, 7u, 3u);
    ASSERT_EQ(r.size(), sp::size);
    const auto burst = neighbours.calls_to(game::fn::spray_burst_spawn).at(0);
    EXPECT_EQ((std::vector<uint32_t>{burst.u32("mode"), burst.u32("tag"), burst.u32("group")}), (std::vector<uint32_t>{0, 7, 3}));
    // The scripted 2 gives 6 + 2 particles.
    EXPECT_EQ(be16(r, 0x00), 8);
    const game::Vec3 p = game::read_vec3(rdram, character + cr::pos.offset);
    EXPECT_EQ((std::vector<float>{bef(r, 0x04), bef(r, 0x08), bef(r, 0x0C)}), (std::vector<float>{p.x, p.y, p.z}));
    EXPECT_EQ(be16(r, 0x10), 80);
    // A yaw from 0 over 255 covers the full turn. The pitch starts at -63, almost straight up, and
    // its range of 80 reaches 17, a little below the horizontal.
    EXPECT_EQ((std::vector<int16_t>{be16(r, 0x18), be16(r, 0x1A), be16(r, 0x1C), be16(r, 0x1E)}),
              (std::vector<int16_t>{0, 255, -63, 80}));
    std::vector<float> floats;
    // The words at 0x18 and 0x1C are left out because they hold the four halfword angles checked
    // above. That leaves 14 floats.
    for (uint32_t at = 0x14; at <= 0x50; at += 4) {
        if (at != 0x18 && at != 0x1C) floats.push_back(bef(r, at));
    }
    EXPECT_EQ(floats, (std::vector<float>{60.0f, 0.0f, 35.0f, 10.0f, 40.0f, 0.0f, 0.0f, 0.0f, 3.0f, 0.5f, -1.0f, -1.0f,
                                          -2.0f, 4.0f}));
    EXPECT_EQ((std::vector<int32_t>{r[0x54], r[0x55], be16(r, 0x56), be16(r, 0x58)}), (std::vector<int32_t>{0, 0, 50, 25}));
}

// Debris bursts out of a posed character.
class DebrisBursts : public SprayFixture {
protected:
    // The joint is planted without a turn, so the burst's offset is simply added to its position.
    // The five floats run 0.5, 1.5, 2.5 and so on, which makes the place a value came from
    // readable in the result.
    void SetUp() override {
        SprayFixture::SetUp();
        plant_joint(6, {100.0f, 80.0f, -20.0f});
        game::write_vec3(rdram, sd::burst_offset, {1.0f, 2.0f, 3.0f});
        for (uint32_t i = 0; i < 5; i++) write_f32(sd::burst_floats + 4 * i, 0.5f + static_cast<float>(i));
        write_u16(character + cr::yaw.offset, 0x2000);
        neighbours.fake(game::fn::func_15134070, [this](uint8_t*, recomp_context* cx) { cx->r2 = debris_class; });
        // Both blocks belong to the caller, so they are copied at the time of the call. `angles`
        // and `ranges` grow together, one entry for a burst.
        neighbours.fake(game::fn::debris_burst_from_ranges, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::debris_burst_from_ranges);
            angles.push_back(block(rd, received.address("angles"), 8));
            ranges.push_back(block(rd, received.address("ranges"), 76));
        });
        // The rows are 16 bytes apart and the first byte of a row decides the look. Twenty rows
        // are cleared so that a test can set just the ones it needs.
        for (uint32_t c = 0; c < 20; c++) write_u8(sd::class_bytes + 16 * c, 0);
    }
    std::vector<Bytes> angles, ranges;
    uint32_t debris_class = 7;
};

// With no second character, or with one of type 83 or 165, the look is 1 and the class is not
// looked up at all. Otherwise the class picks a row: 7 has byte 0 and gives look 0, while a byte
// of 2 and the class 99 give no burst.
TEST_F(DebrisBursts, TheLookFollowsTheSecondCharactersClass) {
    write_u8(sd::class_bytes + 16 * 4, 1);
    write_u8(sd::class_bytes + 16 * 8, 2);
    const struct {
        const char* what;
        vaddr s;
        uint8_t type;
        uint32_t cls;
        int kind;  // -1: no burst
        bool asked;
    } cases[] = {
        {"no second character", 0, 0, 7, 1, false},
        {"type 83", second, 83, 7, 1, false},
        {"type 165", second, 165, 7, 1, false},
        {"class 7", second, 10, 7, 0, true},
        {"class 99", second, 10, 99, -1, true},
        {"class byte 2", second, 10, 8, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ranges.clear();
        neighbours.clear_calls();
        write_u8(second + cr::type.offset, c.type);
        debris_class = c.cls;
        call(game::char_burst_by_class, character, c.s);
        // The lookup itself is counted, because a result of 1 alone would not show whether the
        // exceptions skipped it.
        EXPECT_EQ(neighbours.count(game::fn::func_15134070), c.asked ? 1u : 0u);
        ASSERT_EQ(ranges.size(), c.kind < 0 ? 0u : 1u);
        if (c.kind >= 0) {
            EXPECT_EQ(ranges[0][0x34], c.kind);
        }
    }
}

TEST_F(DebrisBursts, TheFanCentresOnTheFacingAndTheDescriptorIsFilled) {
    call(game::char_burst_by_class, character, 0u);
    ASSERT_EQ(angles.size(), 1u);
    // Yaw 0x2000 >> 8 = 32, plus 64: 96; the fan starts 104 before it.
    EXPECT_EQ((std::vector<int16_t>{be16(angles[0], 0), be16(angles[0], 2), be16(angles[0], 4), be16(angles[0], 6)}),
              (std::vector<int16_t>{96 - 104, 208, -27, 54}));
    const Bytes& r = ranges[0];
    EXPECT_EQ((std::vector<float>{bef(r, 0), bef(r, 4), bef(r, 8)}), (std::vector<float>{101.0f, 82.0f, -17.0f}));
    // The fifth value, 6, is a constant of this burst that sits between the table's fourth and
    // fifth floats. The ground splash puts 18 in the same place.
    EXPECT_EQ((std::vector<float>{bef(r, 0x0C), bef(r, 0x10), bef(r, 0x14), bef(r, 0x18), bef(r, 0x1C), bef(r, 0x20)}),
              (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f, 6.0f, 4.5f}));
    std::vector<int16_t> halves;
    for (uint32_t i = 0x24; i < 0x34; i += 2) halves.push_back(be16(r, i));
    EXPECT_EQ(halves, (std::vector<int16_t>{10, 20, 3, 2, 30, 40, 155, 100}));
    EXPECT_EQ(bef(r, 0x38), 0.5f);
    EXPECT_EQ(be16(r, 0x3C), 16);
    EXPECT_EQ(be16(r, 0x3E), 15);
    EXPECT_EQ(be32(r, 0x40), 0u);
    const auto burst = neighbours.calls_to(game::fn::debris_burst_from_ranges).at(0);
    EXPECT_EQ(burst.u32("tag"), 255u);
    EXPECT_EQ(burst.u32("group"), 1u);
}

// Three reasons to do nothing are tried one after another: the idle bits at 0x1F with the pose
// still planted, then a null joints pointer, then a null character. No neighbour may be called in
// any of them, the floor search included.
TEST_F(DebrisBursts, NoModelOrNoPoseMakesNothing) {
    write_u8(character + cr::idle_bits.offset, 0x1F);
    call(game::char_burst_by_class, character, 0u);
    call(game::type_spawn_joint_debris, character, 0u, 3u, 0u);
    write_u8(character + cr::idle_bits.offset, 0x0E);
    write_u32(character + cr::joints.offset, 0);
    call(game::char_burst_by_class, character, 0u);
    call(game::type_spawn_joint_debris, character, 0u, 3u, 0u);
    call(game::char_ground_debris, character, 0u);
    call(game::char_burst_by_class, 0u, 0u);
    call(game::type_spawn_joint_debris, 0u, 0u, 3u, 0u);
    call(game::char_ground_debris, 0u, 0u);
    call(game::char_ground_splash_burst, 0u, 255u, 1u);
    call(game::char_ground_splash_burst_wide, 0u, 255u, 1u);
    EXPECT_TRUE(neighbours.calls().empty());
}

// A row names a joint and two points in that joint's space, and the burst runs between the two
// after they are moved by the joint.
TEST_F(DebrisBursts, JointDebrisBetweenTheRowsTwoPoints) {
    plant_joint(3, {10.0f, 20.0f, 30.0f});
    for (uint32_t row : {0u, 5u}) {
        // A row is 28 bytes long: the joint's byte at 0, padding, and two vectors of 12 bytes at 4
        // and 16.
        const vaddr r = sd::joint_debris + 28 * row;
        write_u8(r, 3);
        game::write_vec3(rdram, r + 4, {1.0f, 0.0f, 0.0f});
        game::write_vec3(rdram, r + 16, {0.0f, static_cast<float>(row), 0.0f});
    }
    write_f32(sd::joint_debris_size, 0.5f);
    std::vector<game::Vec3> points;
    neighbours.fake(game::fn::debris_burst_on_floor, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::debris_burst_on_floor);
        // Two points are stored for a call, so entries 0 and 1 belong to row 5 and entries 2 and 3
        // to the second call.
        points.push_back(game::read_vec3(rd, received.address("a")));
        points.push_back(game::read_vec3(rd, received.address("b")));
    });
    draws->script_unit({0.5f, 0.5f});
    call(game::type_spawn_joint_debris, character, 5u, 3u, 4u);
    // Row 27 is outside the table and falls back to row 0, whose second point has y 0, so the
    // height stays at the joint's 20.
    call(game::type_spawn_joint_debris, character, 27u, 3u, 4u);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0].x, 11.0f);
    EXPECT_EQ(points[1].y, 25.0f) << "row 5";
    EXPECT_EQ(points[3].y, 20.0f) << "past the table: row 0";
    const auto c = neighbours.calls_to(game::fn::debris_burst_on_floor).at(0);
    // The scripted 0.5 gives 71 + 85 = 156, and the planted size factor halves it to 78.
    EXPECT_EQ(game::float_bits(c.f32("speed")), f((71.0f + 85.0f) * 0.5f));
    EXPECT_EQ(c.u32("tag"), 3u);
    EXPECT_EQ(c.u32("group"), 4u);
}

// The ground splashes and the foot debris over a scripted floor.
class GroundSplash : public DebrisBursts {
protected:
    // The floats are numbered, the splash's from 1 and the wide one's from 20, so that an expected
    // value shows which entry was used.
    void SetUp() override {
        DebrisBursts::SetUp();
        for (uint32_t i = 0; i < 9; i++) write_f32(sd::splash_floats + 4 * i, 1.0f + static_cast<float>(i));
        for (uint32_t i = 0; i < 11; i++) write_f32(sd::wide_floats + 4 * i, 20.0f + static_cast<float>(i));
        // The two searches share a declaration's words: (point, exclude, limit, contact).
        const auto search = [this](const auto& routine) {
            // Capturing `routine` by reference is sound: it refers to the declared routine itself,
            // which outlives the lambda that installs the fake.
            neighbours.fake(routine, [this, &routine](uint8_t* rd, recomp_context* cx) {
                const test::DeclaredCall received = neighbours.last(routine);
                // The contact is both input and output. The height it holds on entry is noted
                // before the fake overwrites it, which lets a test see whether the caller started
                // from a fresh contact or from the last result.
                const vaddr contact = received.address("contact");
                searched.push_back({routine.address, contact, game::read_f32(rd, contact), received.f32("limit"),
                                    game::read_vec3(rd, received.address("point"))});
                const size_t n = searched.size() - 1;
                // Searches beyond the scripted list find a floor, so an empty list means floors
                // everywhere.
                const int answer = n < floors.size() ? floors[n] : 1;
                cx->r2 = answer != 0 ? 1 : 0;
                game::write_f32(rd, contact, -5.0f);
                // The byte at 0x1D tells a moving mesh (3) from ordinary ground; the splash treats
                // the first like no floor.
                game::write_u8(rd, contact + 0x1D, answer == 3 ? 3 : 1);
            });
        };
        search(game::fn::floor_find_cached);
        search(game::fn::floor_find);
    }
    struct Search {
        vaddr routine, contact;
        float height_before, lowest;
        game::Vec3 point;
    };
    std::vector<Search> searched;
    std::vector<int> floors;  // per search: 0 none, 1 a floor, 3 a moving mesh
};

// The spots are tried in turn and the first one without a usable floor ends the whole effect, the
// scatter included. The eighth search is the one under the character for the scatter, so seven
// marks can be made and the scatter still be missing.
TEST_F(GroundSplash, WhereTheFloorEndsTheSpotsAndTheScatterStop) {
    const struct {
        const char* what;
        std::vector<int> floors;
        size_t searches, marks;
        bool scatter;
    } cases[] = {
        {"no floor under the first spot", {0}, 1, 0, false},
        {"a moving mesh under the first spot", {3}, 1, 0, false},
        {"none under the third", {1, 1, 0}, 3, 2, false},
        {"floors everywhere", {}, 8, 7, true},
        {"none under the character", {1, 1, 1, 1, 1, 1, 1, 0}, 8, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        neighbours.clear_calls();
        searched.clear();
        floors = c.floors;
        draws->script_u32({0});  // seven spots
        call(game::char_ground_splash_burst, character, 6u, 2u);
        EXPECT_EQ(neighbours.count(game::fn::debris_burst_from_ranges), 1u) << "the debris burst comes first, always";
        EXPECT_EQ(searched.size(), c.searches);
        // A spot gets either a splat or a sprite burst by a draw, so the two are counted together.
        EXPECT_EQ(neighbours.count(game::fn::splat_on_surface) + neighbours.count(game::fn::sprite_burst_random), c.marks);
        EXPECT_EQ(neighbours.count(game::fn::scatter_sprites_random), c.scatter ? 1u : 0u);
    }
    // The loop checks the searches of the last case. Sharing one contact lets a search start from
    // what the previous one found, and the limit lies 500 below the character's height of 50.
    const vaddr cache = searched[0].contact;
    for (const auto& s : searched) {
        EXPECT_EQ(s.routine, game::fn::floor_find_cached.address);
        EXPECT_EQ(s.contact, cache) << "one cache from the character";
        EXPECT_EQ(s.lowest, 50.0f - 500.0f);
    }
}

TEST_F(GroundSplash, MarksAndScatterArguments) {
    draws->script_u32({0, 0, 1});       // seven spots; the first: angle 0, a splat
    draws->script_unit({0.0f, 0.5f, 0.5f});  // radius 90, size, shade
    call(game::char_ground_splash_burst, character, 6u, 2u);
    // Angle 0 puts the first spot 90 along z from the character at (100, 50, -20), searched from 100 above.
    const game::Vec3 spot = searched.at(0).point;
    // The spot is 90 along z, from -20 to 70, and the search starts 100 above the character, at
    // 150.
    EXPECT_EQ((std::vector<float>{spot.x, spot.y, spot.z}), (std::vector<float>{100.0f, 150.0f, 70.0f}));
    const auto splat = neighbours.calls_to(game::fn::splat_on_surface).at(0);
    // 15 + 2.25 = 17.25.
    EXPECT_EQ(splat.f32("size"), 15.0f + 4.5f * 0.5f);
    EXPECT_EQ(splat.u32("alpha"), 205u);
    // The splat is given the triangle inside the shared contact, so it has to be made before the
    // next search overwrites it.
    EXPECT_EQ(splat.address("triangle"), searched[0].contact + 4);
    EXPECT_EQ((test::declared_words(splat, 5, 11)), (std::vector<uint32_t>{100, 0, 1, 0, 6, 2}));
    // The other spots draw bright sprites of a shade from 155 on.
    const auto sprites = neighbours.calls_to(game::fn::sprite_burst_random);
    ASSERT_FALSE(sprites.empty());
    EXPECT_EQ(sprites[0].words({"material", "bright", "tag", "group"}), (std::vector<uint32_t>{0, 1, 6, 2}));
    EXPECT_GE(sprites[0].u32("shade"), 155u);
    const auto burst = neighbours.calls_to(game::fn::debris_burst_from_ranges).at(0);
    const Bytes& r = ranges[0];
    EXPECT_EQ(bef(r, 0x1C), 18.0f);
    EXPECT_EQ(bef(r, 0x20), 5.0f);
    EXPECT_EQ(be16(r, 0x24), 10);
    EXPECT_EQ(be16(r, 0x26), 0);
    EXPECT_EQ(be16(angles[0], 4), -63);
    EXPECT_EQ(burst.u32("tag"), 255u);
    const auto sc = neighbours.calls_to(game::fn::scatter_sprites_random).at(0);
    // The factors 8 and 9 are the eighth and ninth of the numbered splash floats. The draws behind
    // them are not scripted, so the results are held to their ranges.
    EXPECT_GE(sc.f32("size"), 90.0f * 8.0f);
    EXPECT_LE(sc.f32("size"), 120.0f * 8.0f);
    EXPECT_GE(sc.f32("growth"), 103.0f * 9.0f);
    EXPECT_LE(sc.f32("growth"), 206.0f * 9.0f);
    EXPECT_GE(sc.u32("lifetime"), 70u);
    EXPECT_LE(sc.u32("lifetime"), 125u);
    // The fake floor lies at -5, so the scatter sits at 5.
    EXPECT_EQ(game::read_f32(rdram, sc.address("position") + 4), -5.0f + 10.0f) << "ten above the floor";
    EXPECT_EQ((test::declared_words(sc, 7, 11)), (std::vector<uint32_t>{0, 1, 6, 2}));
}

// The wide burst makes twelve spots where the plain one makes seven for the same draw of 0, and it
// searches for the scatter through the other routine with a contact of its own.
TEST_F(GroundSplash, TheWideBurstSearchesFromFreshContacts) {
    draws->script_u32({0});
    call(game::char_ground_splash_burst_wide, character, 6u, 2u);
    ASSERT_EQ(searched.size(), 13u) << "twelve spots and the scatter";
    for (size_t i = 0; i < 12; i++) {
        EXPECT_EQ(searched[i].routine, game::fn::floor_find_cached.address);
        EXPECT_EQ(searched[i].contact, searched[0].contact);
    }
    // 25 and 28 are the sixth and ninth of the floats numbered from 20. They show that both
    // contacts were given their starting heights before use.
    EXPECT_EQ(searched[0].height_before, 25.0f) << "the spots' contact starts at its game-data height";
    EXPECT_EQ(searched[12].routine, game::fn::floor_find.address);
    EXPECT_NE(searched[12].contact, searched[0].contact);
    EXPECT_EQ(searched[12].height_before, 28.0f);
    // The first byte of the float 20.0, whose bits are 0x41A00000.
    EXPECT_EQ(ranges.at(0)[0x0C], 0x41) << "its own descriptor floats (20.0)";
    EXPECT_EQ(bef(ranges[0], 0x20), 24.0f);
}

TEST_F(GroundSplash, FootDebrisOnlyWithinFiftyOfTheJoint) {
    // The entry for foot 2 names joint 6, which stands at a height of 80.
    write_u8(sd::foot_joints + 2, 6);
    for (uint32_t i = 0; i < 5; i++) write_f32(sd::foot_floats + 4 * i, 40.0f + static_cast<float>(i));
    // The list is not cleared between the two calls, so the first search fails and the second
    // finds the floor.
    floors = {0, 1};
    // Just the low byte chooses the foot: 0x102 searches under the same joint as 2 does.
    call(game::char_ground_debris, character, 0x102u);
    EXPECT_EQ(neighbours.count(game::fn::splat_scatter), 0u);
    EXPECT_EQ(neighbours.count(game::fn::debris_burst_from_ranges), 0u);
    ASSERT_EQ(searched.size(), 1u);
    EXPECT_EQ(searched[0].routine, game::fn::floor_find.address);
    // The search goes down to 30, and without a floor in that distance neither the splat nor the
    // burst is made.
    EXPECT_EQ(searched[0].lowest, 80.0f - 50.0f);
    call(game::char_ground_debris, character, 2u);
    const auto s = neighbours.calls_to(game::fn::splat_scatter).at(0);
    EXPECT_EQ((std::vector<uint32_t>{s.u32("material"), game::float_bits(s.f32("size")), s.u32("shade"), s.u32("tag"),
                                     s.u32("group")}),
              (std::vector<uint32_t>{2, f(40.0f), 150, 255, 1}));
    EXPECT_EQ(game::read_vec3(rdram, s.address("position")).y, -5.0f);
    const Bytes& r = ranges.at(0);
    // The burst stands at the joint's x and z but at the floor's height of -5. The remaining
    // floats are the numbered ones from 40 on, apart from the fixed 2.5.
    EXPECT_EQ((std::vector<float>{bef(r, 0), bef(r, 4), bef(r, 8), bef(r, 0x0C), bef(r, 0x10), bef(r, 0x20)}),
              (std::vector<float>{100.0f, -5.0f, -20.0f, 2.5f, 40.0f, 44.0f}));
    EXPECT_EQ(be16(r, 0x24), 3);
    EXPECT_EQ(be16(r, 0x26), 3);
    EXPECT_EQ(r[0x34], 2u) << "the room's effect variant";
    EXPECT_EQ(bef(r, 0x38), 0.0f);
    EXPECT_EQ((std::vector<int16_t>{be16(angles[0], 4), be16(angles[0], 6)}), (std::vector<int16_t>{-64, 26}));
    // Every other field of the block, each its own value.
    EXPECT_EQ((std::vector<int16_t>{be16(angles[0], 0), be16(angles[0], 2)}), (std::vector<int16_t>{0, 255}));
    EXPECT_EQ((std::vector<float>{bef(r, 0x14), bef(r, 0x18), bef(r, 0x1C)}), (std::vector<float>{41.0f, 42.0f, 43.0f}));
    EXPECT_EQ((std::vector<int16_t>{be16(r, 0x28), be16(r, 0x2A), be16(r, 0x2C), be16(r, 0x2E), be16(r, 0x30), be16(r, 0x32),
                                    be16(r, 0x3C), be16(r, 0x3E)}),
              (std::vector<int16_t>{3, 1, 30, 20, 155, 100, 16, 15}));
    EXPECT_EQ(be32(r, 0x40), 0u);
}

class RandomMark : public SprayFixture {
protected:
    // The lifetime is narrowed to a halfword before it is passed, so -5 arrives as 0xFFFB and the
    // routine has to give it its sign back itself. The size goes into f12 as well as into the
    // argument list, as the first float argument.
    gpr mark(int16_t life, uint32_t alternate, uint32_t mode) {
        game::write_vec3(rdram, record, {1.0f, 2.0f, 3.0f});
        ctx.f12.fl = 200.0f;
        return call(game::random_decal_b, f(200.0f), 170u, 0x80123400u, record, static_cast<uint32_t>(static_cast<uint16_t>(life)),
                    alternate, mode, 4u, 1u);
    }
};

// A lifetime of 0 or less ends the routine before its first draw, so the random sequence is not
// moved by a mark that is not made.
TEST_F(RandomMark, NoLifetimeGivesZeroWithoutDraws) {
    for (int16_t life : {0, -5}) {
        EXPECT_EQ(mark(life, 0, 1), 0);
    }
    EXPECT_EQ(draws->order(), "");
    EXPECT_TRUE(neighbours.calls().empty());
}

TEST_F(RandomMark, TheTemplateAndTheDecalsArguments) {
    Bytes t;
    neighbours.fake(game::fn::decal_on_surface, [&](uint8_t* rd, recomp_context* cx) {
        t = block(rd, neighbours.last(game::fn::decal_on_surface).address("source"), 40);
        cx->r2 = game::reg_of(0x80555000);
    });
    // The low byte of the first draw, 0x34, is passed to the decal. The next two draws count by
    // their lowest bit and make up the mirror value.
    draws->script_u32({0x1234, 1, 0});  // r2 odd, r3 even: mirror bit 0 only
    EXPECT_EQ(U32(mark(60, 0, 1)), 0x80555000u);
    ASSERT_EQ(t.size(), 40u);
    EXPECT_EQ(be32(t, 0x00), 0x0002B301u);
    EXPECT_EQ(be16(t, 0x04), 80);
    EXPECT_EQ(be32(t, 0x0C), 16384u);
    EXPECT_EQ((Bytes(t.begin() + 0x10, t.begin() + 0x18)), (Bytes{170, 255, 255, 131, 30, 255, 0, 6}));
    EXPECT_EQ(be32(t, 0x18), 0x00440002u);
    EXPECT_EQ(t[0x20], 255u);
    EXPECT_EQ(be16(t, 0x22), 20);
    EXPECT_EQ(be16(t, 0x24), 12);
    const auto d = neighbours.calls_to(game::fn::decal_on_surface).at(0);
    EXPECT_EQ(d.address("packed"), 0x80123400u);
    EXPECT_EQ((test::declared_words(d, 4, 16)),
              (std::vector<uint32_t>{f(1.0f), f(2.0f), f(3.0f), f(200.0f), f(200.0f), 0x34, 1, 0, 0, 0, 4, 1}));

    // The alternate flag adds 0x400 and its 3 and 255; the mode clear takes
    // the other texture word. r3 odd alone: mirror bit 1.
    neighbours.fake(game::fn::decal_on_surface, [&](uint8_t* rd, recomp_context* cx) {
        t = block(rd, neighbours.last(game::fn::decal_on_surface).address("source"), 40);
        cx->r2 = 0;
    });
    // 2 is even and leaves bit 0 clear, and 3 is odd and sets bit 1, so the mirror value is 2.
    // Together with the first case this shows which draw belongs to which bit.
    draws->script_u32({0, 2, 3});
    // The decal creator's 0 is handed back as it is, so a caller can tell that there is no mark.
    EXPECT_EQ(mark(60, 1, 0), 0) << "no surface under the point";
    EXPECT_EQ(be32(t, 0x00), 0x0002B701u);
    EXPECT_EQ(be32(t, 0x18), 0x00440003u);
    const auto e = neighbours.calls_to(game::fn::decal_on_surface).back();
    EXPECT_EQ((test::declared_words(e, 10, 13)), (std::vector<uint32_t>{2, 3, 255}));
}

class QuietRoutines : public SprayFixture {};

// The routines may change nothing that a caller could see, so memory is hashed before and after,
// and the recorded calls and draws must stay empty.
TEST_F(QuietRoutines, LeaveConsoleMemoryAndTheObjectListsAlone) {
    // The arguments are in place before the hash: only the routines run after
    // it. The words below sp are the frames of calls, free for any call.
    const uint32_t below_sp = U32(ctx.r29) - 0x80000000u - 0x100;
    const auto hash = [&] {
        // The two pieces cover the 8 MB of memory around that gap. The second hash is multiplied
        // by 3 so that equal changes in both do not cancel in the exclusive or.
        const char* ram = reinterpret_cast<char*>(rdram);
        return std::hash<std::string_view>{}(std::string_view(ram, below_sp)) ^
               std::hash<std::string_view>{}(std::string_view(ram + below_sp + 0x100, 0x800000 - below_sp - 0x100)) * 3;
    };
    ctx.f12.fl = 1.5f;
    ctx.f14.fl = -2.0f;
    ctx.r4 = game::reg_of(character);
    ctx.r5 = 0;
    ctx.r6 = 3;
    ctx.r7 = 4;
    const vaddr sp_ = U32(ctx.r29);
    // The first four words at the stack pointer are kept for the register arguments, so the fifth
    // argument starts at 0x10. Marked values there give the routines something to read or spoil.
    for (uint32_t i = 0; i < 4; i++) write_u32(sp_ + 0x10 + 4 * i, 0x40000000u + i);
    const size_t before = hash();
    // The routines are entered directly with the registers already set; anything that `call` might
    // write while placing arguments would change the hash.
    for (recomp_func_t* routine : {game::empty_callback_b, game::empty_callback_c, game::effect_params_unused}) {
        routine(rdram, &ctx);
        EXPECT_EQ(hash(), before);
    }
    EXPECT_TRUE(neighbours.calls().empty());
    EXPECT_EQ(draws->order(), "");
}

// The landed callers, entered for real, into the real routines.
class SprayEffectsWiring : public SprayFixture {};

// The real caller leads to the real spray, and just the creators below it are fakes. Three
// templates and three trails show that its record passed through intact.
TEST_F(SprayEffectsWiring, TheCarriedObjectsSprayMakesThreeParticlesOfLife90) {
    call(LOOKUP_FUNC(game::fn::spawn_spray_burst.address), character);
    ASSERT_EQ(templates.size(), 3u);
    for (const Bytes& t : templates) {
        EXPECT_EQ(be16(t, 0x54), 90);
        EXPECT_EQ(bef(t, 0x28 + 0), 100.0f) << "from the object's position";
    }
    EXPECT_EQ(trails.size(), 3u);
    for (const auto& made : neighbours.calls_to(game::fn::particle_spawn_simple))
        EXPECT_EQ(made.words({"tag", "group"}), (std::vector<uint32_t>{255, 1})) << "in group 1's list, untagged";
}

// The kill routine picks the explosion by the character's type, so 79 must end in 6 to 9 particles
// and in the rumble, which is the last of the explosion's effects.
TEST_F(SprayEffectsWiring, TheKillByTypeBurstsType79IntoSixToNine) {
    write_u8(character + cr::type.offset, 79);
    call(LOOKUP_FUNC(game::fn::func_1507D754.address), character);
    EXPECT_GE(templates.size(), 6u);
    EXPECT_LE(templates.size(), 9u);
    EXPECT_EQ(neighbours.count(game::fn::rumble_at_position), 1u);
}

TEST_F(SprayEffectsWiring, TheFootForwarderDropsDebrisUnderSideZero) {
    constexpr vaddr current_character = 0x800D154C;
    // The forwarder takes no arguments and finds its character through this pointer.
    write_u32(current_character, character);
    write_u8(sd::foot_joints, 4);
    plant_joint(4, {30.0f, 60.0f, 40.0f});
    neighbours.fake(game::fn::floor_find, [this](uint8_t* rd, recomp_context* cx) {
        // A floor at 40 lies 20 below the joint at 60, inside the 50 that the search allows.
        game::write_f32(rd, neighbours.last(game::fn::floor_find).address("contact"), 40.0f);
        cx->r2 = 1;
    });
    std::vector<Bytes> ranges;
    neighbours.fake(game::fn::debris_burst_from_ranges, [&](uint8_t* rd, recomp_context* cx) {
        ranges.push_back(block(rd, neighbours.last(game::fn::debris_burst_from_ranges).address("ranges"), 76));
    });
    call(LOOKUP_FUNC(0x1506FDF0));
    ASSERT_EQ(ranges.size(), 1u);
    // The height is the floor's 40 and not the joint's 60, while x and z come from the joint.
    EXPECT_EQ((std::vector<float>{bef(ranges[0], 0), bef(ranges[0], 4), bef(ranges[0], 8)}), (std::vector<float>{30.0f, 40.0f, 40.0f}));
    EXPECT_EQ(neighbours.count(game::fn::splat_scatter), 1u);
}

TEST_F(SprayEffectsWiring, SceneCommand77ThrowsTwelveDropsUpOnAFortyDegreeCone) {
    // A command record (type 5, command 77) offered to the scene's effect
    // commands at a subject position.
    constexpr vaddr command = 0x80530000, position = 0x80530100;
    for (uint32_t i = 0; i < 16; i += 4) write_u32(command + i, 0);
    write_u8(command, 5);
    write_u16(command + 2, 77);
    game::write_vec3(rdram, position, {5.0f, 6.0f, 7.0f});
    const gpr taken = call(LOOKUP_FUNC(game::fn::func_150265CC.address), command, 0u, 0u, 0u, 0u, 0u, 0u, position, 3u, 0u);
    EXPECT_EQ(taken, 1);
    ASSERT_EQ(templates.size(), 12u);
    // 28 of 256 steps is 39.4 degrees. A velocity lies within the cone when the vertical share of
    // its speed is at least this cosine, about 0.773.
    const double cone = std::cos(28.0 * 3.14159265358979 / 128.0);
    for (const Bytes& t : templates) {
        const float vx = bef(t, 0x34), vy = bef(t, 0x38), vz = bef(t, 0x3C);
        const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
        // The small tolerance covers the rounding of the angle table and the square root; the
        // speeds themselves run from 15 to 30.
        EXPECT_GE(speed, 15.0f - 1e-3f);
        EXPECT_LE(speed, 30.0f + 1e-3f);
        EXPECT_GE(vy / speed, cone - 1e-4) << "within 40 degrees of straight up";
        EXPECT_EQ(bef(t, 0x28), 5.0f) << "from the subject's position";
        EXPECT_EQ(be16(t, 0x54), 60);
    }
    const auto spawn = neighbours.calls_to(game::fn::particle_spawn_simple).at(0);
    EXPECT_EQ(spawn.u32("tag"), 3u) << "the scene's tag";
    EXPECT_EQ(spawn.u32("group"), 1u);
}

TEST_F(SprayEffectsWiring, TheSprayForwarderStartsAnEmitterThatEndsWithItsCharacter) {
    // The forwarder reaches the emitter's creator, which makes a real handler
    // object; the object's update and message run through the handler
    // object's own class routines and the handler tables planted below.
    constexpr vaddr current_character = 0x800D154C, data = 0x80530000;
    constexpr vaddr update_handlers = 0x8008A4E8, kind_message = 0x8008A8D8;
    test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
    write_u8(game::object_data::object_cursor_count, 0xFF);
    // The object stores small numbers and not addresses: update handler 14 and kind 9 are looked
    // up in these tables. The entries must be planted before the object's update and message
    // routines run.
    write_u32(update_handlers + 4 * 14, game::fn::char_spray_emitter_update.address);
    write_u32(kind_message + 4 * 9, game::fn::char_spray_emitter_message.address);
    write_f32(0x800A9014, 2.5f);
    write_f32(0x800A9018, 100.0f);
    write_f32(0x800A901C, 1.0f);
    write_f32(0x800BE9A4, 1.0f);
    write_u32(current_character, character);
    // Both are faked so that a sprayed drop is counted and not built, and no real floor is needed.
    neighbours.fake(game::fn::floor_contact_from_object);
    neighbours.fake(game::fn::drop_effect_create);
    call(LOOKUP_FUNC(0x1506FF50));
    // The object is found through the list for group 0 and class 35, since the forwarder does not
    // hand it back to the test.
    const vaddr o = read_u32(game::object_list_head(0, 35));
    ASSERT_NE(o, 0u);
    EXPECT_EQ(read_u8(o + 0x13), 9u) << "kind";
    EXPECT_EQ(read_u8(o + 0x11), 14u) << "update handler";
    EXPECT_EQ(read_u16(o + 0x0E), 60u);
    EXPECT_EQ(read_u32(o + 0x28), character);
    EXPECT_EQ(read_u8(o + 0x40), 2u) << "the room's variant";

    call(LOOKUP_FUNC(game::fn::simple_object_update.address), o);
    EXPECT_GE(neighbours.count(game::fn::drop_effect_create), 2u) << "a rate of 2.5 to 5.5 a frame sprays at once";
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);

    // The message's data names a character other than the emitter's own, so the emitter must
    // outlive it.
    write_u32(data, 0);
    write_u32(data + 4, 0x01000000);
    call(LOOKUP_FUNC(game::fn::simple_object_message.address), o, data, 0u);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u) << "message 0 about someone else";

    // The count is taken first because the earlier update already sprayed, and the comparison has
    // to show that nothing is added.
    const size_t sprays = neighbours.count(game::fn::drop_effect_create);
    // A class word of 0 marks the character as gone. The emitter checks this before it sprays, and
    // ends itself in the same update. The destroy call is a recording fake, so the object can
    // still be named afterwards.
    write_u32(character + cr::class_word.offset, 0);
    call(LOOKUP_FUNC(game::fn::simple_object_update.address), o);
    EXPECT_EQ(neighbours.count(game::fn::drop_effect_create), sprays) << "no spray for a removed character";
    ASSERT_EQ(neighbours.count(game::fn::object_destroy), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_destroy).at(0).address("object"), o);
}

} // namespace spray_bursts_test
