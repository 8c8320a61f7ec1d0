// Ground bursts between two body points, marks around a character and the
// piece thrown along an emitter's path.
#include <gtest/gtest.h>

#include <bit>

#include "emitter_fixture.h"
#include "game/behaviours/common/angles.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/landing.h"
#include "game/debris_effects/random_effects.h"
#include "game/effects/floor_debris.h"
#include "game/hud/floor_contact.h"

namespace {

using game::vaddr;
namespace fd = game::floor_debris_data;
namespace fc = game::floor_contact;

class FloorDebris : public test::EmitterFixture {
protected:
    static constexpr vaddr points = 0x80640000;  // A, B

    void SetUp() override {
        EmitterFixture::SetUp();
        for (vaddr a : {game::fn::debris_chunk_spawn.address, game::fn::effect_burst_random.address,
                        game::fn::drop_effect_create.address, game::fn::splat_on_surface.address,
                        game::fn::floor_contact_from_object.address, game::fn::dir_from_angles.address,
                        game::fn::polar_to_xz.address}) {
            neighbours.fake(a);
        }
        const auto floor_found_here = [this](uint8_t* r, recomp_context* c) {
            game::store(r, U32(c->r7), fc::source, floor_source);
            game::store(r, U32(c->r7), fc::height, 12.0f);
            c->r2 = floor_found;
        };
        neighbours.fake(game::fn::floor_search_dynamic.address, floor_found_here);
        neighbours.fake(game::fn::floor_find_cached, floor_found_here);
        for (vaddr a = 0x800A45D8; a <= 0x800A462C; a += 4) write_f32(a, 1.0f);
        write_point(points, {0, 10, 0});
        write_point(points + 12, {0, 10, 2});
    }
    void burst() { call(game::debris_burst_on_floor, points, points + 12, game::float_bits(3.0f), 21u, 1u); }

    uint32_t floor_found = 1;
    uint8_t floor_source = fc::world;
};

TEST_F(FloorDebris, MovableSceneryGetsOnlyFadingPieces) {
    floor_source = fc::objects_b;
    draws().script_u32({3});  // 13 pieces
    draws().script_unit({0.0f});
    draws().script_u32({1});  // lifetime 100
    burst();
    EXPECT_EQ(neighbours.count(game::fn::debris_chunk_spawn), 0u);
    EXPECT_EQ(neighbours.count(game::fn::drop_effect_create), 0u);
    const auto pieces = neighbours.calls_to(game::fn::effect_burst_random.address);
    ASSERT_EQ(pieces.size(), 13u);
    EXPECT_EQ(point_at(pieces[0].args[2]).z, 2.0f * 86.0f);
    EXPECT_EQ(pieces[0].stack[3], 100u);       // lifetime
    EXPECT_EQ(pieces[0].stack[5], 100u);       // fade start
    EXPECT_EQ(pieces[0].stack[6], 255u / 100);  // fade factor
    EXPECT_EQ(pieces[0].stack[8], 21u);
    EXPECT_EQ(pieces[0].stack[9], 1u);
    const auto search = neighbours.calls_to(game::fn::floor_search_dynamic.address).at(0);
    EXPECT_EQ(search.args[2], game::float_bits(10.0f));  // down to A.y
}

TEST_F(FloorDebris, ElsewhereChunksAndPieces) {
    for (auto [found, source] : {std::pair{1u, fc::world}, std::pair{0u, fc::objects_b}}) {
        neighbours.clear_calls();
        floor_found = found;
        floor_source = source;
        draws().script_u32({4});  // 3 + 4 % 5 = 7 chunks
        burst();
        EXPECT_EQ(neighbours.count(game::fn::debris_chunk_spawn), 7u);
        EXPECT_EQ(neighbours.count(game::fn::effect_burst_random), 0u);
        const size_t pieces = neighbours.count(game::fn::drop_effect_create);
        EXPECT_GE(pieces, 10u);
        EXPECT_LE(pieces, 20u);
        const auto chunk = neighbours.calls_to(game::fn::debris_chunk_spawn.address).at(0);
        EXPECT_EQ(chunk.stack[12], 21u);
        EXPECT_EQ(chunk.stack[13], 1u);
    }
}

TEST_F(FloorDebris, SplatsAroundACharacter) {
    struct Case {
        const char* name;
        vaddr who;
        float radius;
        uint32_t found;
        uint8_t source;
        size_t marks;
    } cases[] = {
        {"no character", 0, 90, 1, fc::world, 0},
        {"small radius: n <= 1", character, 0.01f, 1, fc::world, 0},
        {"no floor in range", character, 2, 0, fc::world, 0},
        {"movable scenery", character, 2, 1, fc::objects_b, 0},
        {"floor", character, 2, 1, fc::world, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        floor_found = c.found;
        floor_source = c.source;
        // n = (0 + 108) × 1 × (1 × r²): radius 2 gives 432 tries; scale to 4.5.
        write_f32(fd::splat_count_scale, c.radius == 2 ? 4.5f / 432.0f : 1.0f);
        draws().script_unit({0.0f});
        call(game::type_spawn_floor_splats, c.who, game::float_bits(c.radius), 21u, 1u);
        const auto marks = neighbours.calls_to(game::fn::splat_on_surface.address);
        EXPECT_EQ(marks.size(), c.marks);
        if (!marks.empty()) {
            EXPECT_EQ(read_f32(marks[0].stack[0] + 4), 12.0f);  // on the floor found
            EXPECT_EQ(marks[0].stack[5], 21u);
            EXPECT_EQ(marks[0].stack[6], 1u);
        }
    }
}

TEST_F(FloorDebris, PathPieceFollowsTheEmittersTagAndGroup) {
    write_u8(emitter + 0x0C, 44);
    write_u8(emitter + 0x01, 1);
    draws().script_unit({0.0f, 0.0f});
    draws().script_u32({0x13, 0});
    ctx.f12.fl = 1.0f;
    ctx.f14.fl = 2.0f;
    call(game::path_piece_emit, game::float_bits(1.0f), game::float_bits(2.0f), game::float_bits(3.0f),
         game::float_bits(-1.0f), game::float_bits(0.0f), game::float_bits(0.0f), emitter);
    const auto piece = neighbours.calls_to(game::fn::drop_effect_create.address).at(0);
    EXPECT_EQ(point_at(piece.args[0]).z, 3.0f);
    EXPECT_EQ(point_at(piece.args[1]).x, 247.0f);  // along the travel
    EXPECT_EQ(piece.stack[0], 25u + 3);
    EXPECT_EQ(piece.stack[10], 44u);
    EXPECT_EQ(piece.stack[11], 1u);
}

// The game-data factors planted apart, so a swap of any two changes what is
// seen: the splat count (r × range + 108) × scale × area × r² and the depth
// of the floor search below the character.
TEST_F(FloorDebris, SplatFactorsEachTakeTheirOwnPlace) {
    write_f32(fd::splat_area, 0.5f);
    write_f32(fd::splat_count_range, 40.0f);
    write_f32(fd::splat_count_scale, 1.0f / 64.0f);
    write_f32(fd::splat_search_depth, 250.0f);
    set_character_position({5.0f, 30.0f, -7.0f});
    draws().script_unit({0.5f});
    // (0.5 × 40 + 108) / 64 × 0.5 × 2² = 4: marks while more than one remains.
    call(game::type_spawn_floor_splats, character, game::float_bits(2.0f), 21u, 1u);
    EXPECT_EQ(neighbours.count(game::fn::splat_on_surface), 3u);
    const auto searches = neighbours.calls_to(game::fn::floor_find_cached);
    ASSERT_EQ(searches.size(), 3u);
    EXPECT_EQ(searches[0].f32("limit"), 30.0f - 250.0f);
}

// The path piece's speed factor and its gravity range and base, apart.
TEST_F(FloorDebris, PathPieceFactorsEachTakeTheirOwnPlace) {
    write_f32(fd::path_speed, 2.0f);
    write_f32(fd::path_gravity_range, 8.0f);
    write_f32(fd::path_gravity_base, -3.0f);
    draws().script_unit({0.5f, 0.25f, 0.0f});
    draws().script_u32({0, 0});
    ctx.f12.fl = 1.0f;
    ctx.f14.fl = 2.0f;
    call(game::path_piece_emit, game::float_bits(1.0f), game::float_bits(2.0f), game::float_bits(3.0f),
         game::float_bits(-1.0f), game::float_bits(0.0f), game::float_bits(0.0f), emitter);
    const auto piece = neighbours.calls_to(game::fn::drop_effect_create.address).at(0);
    EXPECT_EQ(point_at(piece.args[1]).x, (112.0f * 0.5f + 247.0f) * 2.0f);
    EXPECT_EQ(piece.args[3], game::float_bits(0.25f * 8.0f - 3.0f));
}

} // namespace
