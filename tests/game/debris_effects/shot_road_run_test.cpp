// The landed callers into the real shot-road routines, with nothing faked
// between them: the player's fire pass casting each hand's shot ray, the
// shot resolution striking the world, and kill-by-type's death bursts. Only
// the services past the routines under test record.
#include <optional>
#include <vector>

#include "game/characters/attacks.h"
#include "game/characters/character_record.h"
#include "game/characters/player_life.h"
#include "game/debris_effects/hit_reactions.h"
#include "game/debris_effects/shot_rays.h"
#include "game/debris_effects/world_impact.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/player/context_actions.h"
#include "game/player/player_state.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/character_sounds.h"
#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block4/shot_marks.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/chardraw/decompose.h"
#include "game/effects/particles.h"
#include "game/hud/floor_contact.h"
#include "game/spray_effects/area_emitters.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"

namespace shot_road_run_tests {

using game::bits_float;
using game::float_bits;
using game::Vec3;
using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace rh = game::ray_hit;
namespace sd = game::shot_ray_data;
namespace wd = game::world_impact_data;

constexpr vaddr records = game::character_data::character_records;

// Turns the struct into a vector so that EXPECT_EQ compares all three parts exactly and prints
// them when they differ.
std::vector<float> v3(const Vec3& v) { return {v.x, v.y, v.z}; }

// Runs the real routines on planted memory. The base SetUp comes first, then enter_game_routines,
// and draws is attached last to neighbours, which both answers the faked calls and records them. A
// test plants records and data words, calls one routine, then reads the recorded calls and the
// memory it changed.
class ShotRoadRun : public test::GameFixture {
protected:
    // The player is the first character record. Its state block lies elsewhere and is reached only
    // through the pointer a test stores in the record, and the same goes for joints.
    static constexpr vaddr player = records, state = 0x80610000, joints = 0x80640000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        draws.emplace(neighbours);
    }

    std::optional<test::RandomDraws> draws;
};

// The player stands at (200, 0, 50) and aims along -z, so the expected muzzle (200, 49, 16) is 49
// up and 34 ahead. A shot length of 300 then ends the ray at z = 16 - 300 = -284, and the range
// factor of 2 gives a cast range of 600.
TEST_F(ShotRoadRun, FirePassCastsEachHandsShotRayFromItsMuzzle) {
    game::store(rdram, player, cr::class_word, 1u);
    game::store(rdram, player, cr::player_state, state);
    game::write_vec3(rdram, player + cr::pos, {200.0f, 0.0f, 50.0f});
    game::store(rdram, state, ps::weapon_flags, 4 | 8);  // both hands' rays
    // Both hands get the same offset and joint addresses, so the two rays must agree and one set
    // of expected numbers serves both casts.
    for (uint32_t hand = 0; hand < 2; hand++) {
        write_u32(sd::hand_offsets + 4 * hand, 0x80600000);
        write_u32(sd::hand_joints + 4 * hand, 0x80600010);
    }
    write_f32(sd::fallback_threshold, 0.001f);
    write_f32(sd::shot_length, 300.0f);
    write_f32(sd::ray_range_factor, 2.0f);
    // Answers with a unit vector straight down -z, which keeps the expected sums exact. The out
    // address comes from the call in progress, since the caller chooses where the result goes.
    neighbours.fake(game::fn::aim_offset_ahead, [this](uint8_t* r, recomp_context* x) {
        game::write_vec3(r, neighbours.last(game::fn::aim_offset_ahead).address("out"), {0.0f, 0.0f, -1.0f});
    });
    std::vector<Vec3> ends;
    // The end point is read during the cast because both hands fill the same ray block in the
    // state. After the pass only the second hand's values would be left there.
    neighbours.fake(game::fn::ray_cast_world_chars, [&](uint8_t* r, recomp_context* x) {
        ends.push_back(game::read_vec3(r, state + sd::shot_ray + 8));
    });
    call(game::func_150636F0);
    const auto casts = neighbours.calls_to(game::fn::ray_cast_world_chars);
    ASSERT_EQ(casts.size(), 2u);
    for (const auto& c : casts) {
        EXPECT_EQ(c.address("caster"), player);
        EXPECT_EQ(std::vector<float>({c.f32("x"), c.f32("y"), c.f32("z")}), (std::vector<float>{200.0f, 49.0f, 16.0f}));
        EXPECT_EQ(c.f32("dz"), -1.0f);
        EXPECT_EQ(c.address("hit"), state + sd::shot_ray);
        EXPECT_EQ(c.f32("range"), 600.0f);
    }
    for (const Vec3& e : ends) EXPECT_EQ(v3(e), (std::vector<float>{200.0f, 49.0f, -284.0f}));
    // The pass sets the cast mark and uses up the request: bits 4 and 8 are both cleared, leaving
    // the flags at 0.
    EXPECT_EQ(read_u8(state + sd::shot_ray_cast), 1);
    EXPECT_EQ(game::load(rdram, state, ps::weapon_flags), 0);
}

// Plants a finished ray hit of the world kind by hand, so the resolution is tested without a cast
// before it. The shooter is the third record, apart from the player's.
TEST_F(ShotRoadRun, ShotResolutionStrikesTheWorld) {
    constexpr vaddr shooter = records + 2 * cr::size, hit = 0x80620000;
    game::store(rdram, hit, rh::kind, rh::world);
    game::write_vec3(rdram, hit + rh::point, {10.0f, 20.0f, 30.0f});
    game::write_vec3(rdram, hit + rh::direction, {1.0f, 0.0f, 0.0f});
    write_u16(hit + rh::triangle, 0x4321);
    // This is an index and not a count: 1 means views 0 and 1 exist. The test needs more than one
    // view to show that the sound is still played once, through the 3D routine.
    write_u32(wd::last_view_index, 1);
    write_f32(wd::effect_detail_scale, 1.0f);
    neighbours.fake_all(game::fn::sound_play_3d_impl, game::fn::sound_play_at_position, game::fn::lit_piece_burst,
                        game::fn::particle_spawn_simple);
    uint16_t marked = 0;
    // The triangle arrives as an address, so its value is copied while the call runs. Later reuse
    // of that memory then can't change what the test compares.
    neighbours.fake(game::fn::surface_kind_decal, [&](uint8_t* r, recomp_context* x) {
        marked = game::read_u16(r, neighbours.last(game::fn::surface_kind_decal).address("triangle"));
    });
    // The values are handed out in the order the routines draw, so a draw added or moved in the
    // routines shifts the meaning of those after it.
    draws->script_u32({1, 0, 0, 0});  // a spark, sound pick, pitch, life
    // Shot kind 2 strikes with world-impact kind 1: the ricochet.
    EXPECT_EQ(call(game::func_15081E78, shooter, hit, 2u), 1u);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d_impl), 1u);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_at_position), 0u) << "two views: one sound";
    EXPECT_EQ(neighbours.count(game::fn::lit_piece_burst), 1u);
    const auto particles = neighbours.calls_to(game::fn::particle_spawn_simple);
    // Stops the test here if the count is wrong, because the lines below index the first particle.
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(particles[0].u32("tag"), 255u);
    EXPECT_EQ(particles[0].u32("group"), 1u);
    EXPECT_EQ(marked, 0x4321) << "the mark lies on the RayHit's triangle";
}

// Each row kills the same record with another type and counts the bursts, rings and cries that
// follow. Type 37 bursts if either its word is set or the room is 59. The first two rows meet one
// condition each, and the third meets neither and expects nothing.
TEST_F(ShotRoadRun, KillByTypeRunsTheDeathBursts) {
    constexpr vaddr c = records + 5 * cr::size;
    neighbours.fake_all(game::fn::mtx_decompose_fixed, game::fn::joint_point_to_world, game::fn::particle_spawn_simple,
                        game::fn::ring_burst_sin, game::fn::splat_below_point, game::fn::floor_contact_from_object,
                        game::fn::scatter_on_floor, game::fn::sound_play_character_voice,
                        game::fn::sound_stop_character_effect, game::fn::char_bounds,
                        game::fn::particle_burst_sprite_list, game::fn::particle_burst_from_ranges);
    struct Case {
        const char* name;
        uint8_t type;
        uint32_t type_word, room;
        size_t particles, rings, voices;
    };
    const Case cases[] = {
        {"type 37 with its word", 37, 1, 0, 7, 1, 0},
        {"type 37 in room 59", 37, 0, 59, 7, 1, 0},
        {"type 37 elsewhere: none", 37, 0, 12, 0, 0, 0},
        {"type 68: the death cry", 68, 0, 0, 0, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Counts build up across calls, so they are reset to make each row's numbers its own.
        neighbours.clear_calls();
        // All the inputs are stored again for each row, so no row depends on what the call before
        // it left in the record.
        game::store(rdram, c, cr::type, k.type);
        game::store(rdram, c, cr::type_word, k.type_word);
        game::store(rdram, c, cr::joints, joints);
        write_u32(game::current_room, k.room);
        call(game::func_1507D754, c);
        EXPECT_EQ(neighbours.count(game::fn::particle_spawn_simple), k.particles);
        EXPECT_EQ(neighbours.count(game::fn::ring_burst_sin), k.rings);
        EXPECT_EQ(neighbours.count(game::fn::sound_play_character_voice), k.voices);
        // Runs no checks for the row without a ring; the count above is what covers that case.
        for (const auto& ring : neighbours.calls_to(game::fn::ring_burst_sin)) {
            EXPECT_EQ(ring.u32("tag"), 255u);
            EXPECT_EQ(ring.u32("group"), 1u);
        }
    }
}

} // namespace shot_road_run_tests
