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
        neighbours.fake_all(game::fn::debris_chunk_spawn, game::fn::effect_burst_random, game::fn::drop_effect_create,
                            game::fn::splat_on_surface, game::fn::floor_contact_from_object, game::fn::dir_from_angles,
                            game::fn::polar_to_xz);
        // Both searches declare the same words; the call is read through the
        // one that ran.
        const auto floor_found_here = [this](uint8_t* r, recomp_context* c) {
            const vaddr contact = neighbours.calls().back().vram == game::fn::floor_find_cached.address
                                      ? neighbours.calls_to(game::fn::floor_find_cached).back().address("contact")
                                      : neighbours.calls_to(game::fn::floor_search_dynamic).back().address("contact");
            game::store(r, contact, fc::source, floor_source);
            game::store(r, contact, fc::height, 12.0f);
            c->r2 = floor_found;
        };
        neighbours.fake(game::fn::floor_search_dynamic, floor_found_here);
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
    const auto pieces = neighbours.calls_to(game::fn::effect_burst_random);
    ASSERT_EQ(pieces.size(), 13u);
    EXPECT_EQ(point_at(pieces[0].address("velocity")).z, 2.0f * 86.0f);
    EXPECT_EQ(pieces[0].u32("lifetime"), 100u);       // lifetime
    EXPECT_EQ(pieces[0].u32("value_f"), 100u);       // fade start
    EXPECT_EQ(pieces[0].u32("value_g"), 255u / 100);  // fade factor
    EXPECT_EQ(pieces[0].u32("tag"), 21u);
    EXPECT_EQ(pieces[0].u32("group"), 1u);
    const auto search = neighbours.calls_to(game::fn::floor_search_dynamic).at(0);
    EXPECT_EQ(game::float_bits(search.f32("limit")), game::float_bits(10.0f));  // down to A.y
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
        const auto chunk = neighbours.calls_to(game::fn::debris_chunk_spawn).at(0);
        EXPECT_EQ(chunk.u32("tag"), 21u);
        EXPECT_EQ(chunk.u32("group"), 1u);
    }
}

// Each of the burst's game-data constants in its own place, told apart: the
// search's start and empty height, the fading pieces' speed, scale rate and
// gravity, the chunks' speed, range, gravity and parameter, the pieces'
// speed and gravity. Directions come back zero, so a velocity is d x f.
TEST_F(FloorDebris, BurstFactorsEachTakeTheirOwnPlace) {
    const std::pair<vaddr, float> planted[] = {
        {fd::no_floor_height, -7.0f},      {fd::search_top, 333.0f},    {fd::fading_speed, 2.0f},
        {fd::fading_scale_rate, 3.0f},     {fd::fading_gravity, 5.0f},  {fd::chunk_speed, 2.0f},
        {fd::chunk_speed_range, 3.0f},     {fd::chunk_gravity, 5.0f},   {fd::chunk_parameter_range, 7.0f},
        {fd::chunk_parameter_base, 11.0f}, {fd::piece_speed, 13.0f},    {fd::piece_gravity_range, 17.0f},
        {fd::piece_gravity_base, 19.0f},
    };
    for (const auto& [at, value] : planted) write_f32(at, value);
    float search_y = 0, empty_height = 0;
    neighbours.fake(game::fn::floor_search_dynamic, [&, this](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall call = neighbours.last(game::fn::floor_search_dynamic);
        search_y = read_f32(call.address("point") + 4);
        empty_height = game::load(r, call.address("contact"), fc::height);
        game::store(r, call.address("contact"), fc::source, floor_source);
        c->r2 = 1;
    });
    neighbours.fake(game::fn::dir_from_angles, [this](uint8_t*, recomp_context*) {
        write_point(neighbours.last(game::fn::dir_from_angles).address("out"), {0, 0, 0});
    });
    std::vector<float> velocity_z;
    const auto keep = [&, this](vaddr v) { velocity_z.push_back(read_f32(v + 8)); };
    neighbours.fake(game::fn::effect_burst_random, [&, this](uint8_t*, recomp_context*) {
        keep(neighbours.last(game::fn::effect_burst_random).address("velocity"));
    });
    neighbours.fake(game::fn::debris_chunk_spawn, [&, this](uint8_t*, recomp_context*) {
        keep(neighbours.last(game::fn::debris_chunk_spawn).address("velocity"));
    });
    neighbours.fake(game::fn::drop_effect_create, [&, this](uint8_t*, recomp_context*) {
        keep(neighbours.last(game::fn::drop_effect_create).address("velocity"));
    });

    // Over movable scenery: ten fading pieces; the first draws r 0 for its
    // velocity, life 100, r 0.5 for its size, the scale's unused r, r 0.5
    // for its gravity and alpha 100.
    floor_source = fc::objects_b;
    draws().script_u32({0, 1, 0});
    draws().script_unit({0.0f, 0.5f, 0.25f, 0.5f});
    burst();
    EXPECT_EQ(search_y, 333.0f);
    EXPECT_EQ(empty_height, -7.0f);
    const auto fading = neighbours.calls_to(game::fn::effect_burst_random);
    ASSERT_EQ(fading.size(), 10u);
    EXPECT_EQ(velocity_z.at(0), 2.0f * 86.0f * 2.0f);
    EXPECT_EQ(fading[0].f32("size"), 55.0f);  // size
    EXPECT_EQ(fading[0].f32("scalar_d"), 3.0f);   // scale rate
    EXPECT_EQ(fading[0].f32("scalar_e"), 2.5f);   // gravity
    EXPECT_EQ(fading[0].words({"colour_set", "alpha", "wobble"}), (std::vector<uint32_t>{0, 100, 1}));

    // On the world's floor: three chunks, then ten pieces; each chunk draws
    // r 0.5 for its speed, gravity and parameter, each piece r 0.5 for its
    // speed, gravity and size.
    neighbours.clear_calls();
    velocity_z.clear();
    floor_source = fc::world;
    draws().script_u32({0, 0, 63, 0, 0, 0, 0, 63, 0, 0, 0, 0, 63, 0, 0, 0, 0, 0, 63, 0, 0});
    draws().script_unit({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    burst();
    const auto chunks = neighbours.calls_to(game::fn::debris_chunk_spawn);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(velocity_z.at(0), 2.0f * (0.5f * 3.0f + 201.0f) * 2.0f);
    EXPECT_EQ(chunks[0].f32("scalar_b"), 2.5f);   // gravity
    EXPECT_EQ(chunks[0].f32("scale"), 14.5f);  // parameter
    EXPECT_EQ(chunks[0].words({"shade", "history", "second_motion", "lit", "material", "header_1c", "header_1e"}),
              (std::vector<uint32_t>{100, 3, 0, 0, 0, 16, 15}));
    const auto pieces = neighbours.calls_to(game::fn::drop_effect_create);
    ASSERT_EQ(pieces.size(), 10u);
    EXPECT_EQ(velocity_z.at(3), 2.0f * 200.0f * 0.5f * 13.0f);
    EXPECT_EQ(pieces[0].f32("acceleration"), 27.5f);  // gravity
    EXPECT_EQ(pieces[0].f32("size"), 75.0f);  // size
    for (const test::DeclaredCall& drop : neighbours.calls_to(game::fn::drop_effect_create)) {
        EXPECT_EQ(drop.words({"kind", "callback", "lit", "contact", "wobble", "bounce", "tag", "group"}), (std::vector<uint32_t>{0, 0, 0, 0, 1, 0, 21, 1}));
        EXPECT_EQ((std::vector<float>{drop.f32("splat_scale"), drop.f32("splash_scale")}), (std::vector<float>{1, 1}));
    }
}

// The words each draw gives, told apart: a chunk's yaw, pitch (63 below the
// drawn 7 bits), speed, lifetime, alpha and part count; a piece's yaw,
// pitch, lifetime and alpha.
TEST_F(FloorDebris, DrawsGiveEachPieceItsWords) {
    draws().script_u32({0,                         // three chunks
                        0x1F3, 100, 27, 250, 7,    // yaw 0xF3, pitch 37, timer 26, alpha 148, 4 parts
                        0, 63, 0, 0, 0, 0, 63, 0, 0, 0,
                        0,                         // ten pieces
                        0x105, 3, 60, 300});       // yaw 5, pitch -60, lifetime 39, alpha 253
    draws().script_unit({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    burst();
    const auto directions = neighbours.calls_to(game::fn::dir_from_angles);
    ASSERT_EQ(directions.size(), 13u);
    EXPECT_EQ((std::vector<uint32_t>{directions[0].u32("yaw"), directions[0].u32("pitch") & 0xFF}),
              (std::vector<uint32_t>{0xF3, 37}));
    EXPECT_EQ(directions[0].f32("length"), 3.0f);  // the burst's speed
    EXPECT_EQ((std::vector<uint32_t>{directions[3].u32("yaw"), directions[3].u32("pitch") & 0xFF}),
              (std::vector<uint32_t>{5, 196}));
    const auto chunk = neighbours.calls_to(game::fn::debris_chunk_spawn).at(0);
    EXPECT_EQ(chunk.words({"lifetime", "shade", "history"}), (std::vector<uint32_t>{26, 148, 4}));
    const auto piece = neighbours.calls_to(game::fn::drop_effect_create).at(0);
    EXPECT_EQ(piece.words({"lifetime", "alpha"}), (std::vector<uint32_t>{39, 253}));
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
        const auto marks = neighbours.calls_to(game::fn::splat_on_surface);
        EXPECT_EQ(marks.size(), c.marks);
        if (!marks.empty()) {
            EXPECT_EQ(read_f32(marks[0].address("position") + 4), 12.0f);  // on the floor found
            EXPECT_EQ(marks[0].u32("tag"), 21u);
            EXPECT_EQ(marks[0].u32("group"), 1u);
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
    const auto piece = neighbours.calls_to(game::fn::drop_effect_create).at(0);
    EXPECT_EQ(point_at(piece.address("position")).z, 3.0f);
    EXPECT_EQ(point_at(piece.address("velocity")).x, 247.0f);  // along the travel
    EXPECT_EQ(piece.u32("lifetime"), 25u + 3);
    EXPECT_EQ(piece.u32("tag"), 44u);
    EXPECT_EQ(piece.u32("group"), 1u);
    EXPECT_EQ(piece.words({"kind", "callback", "lit", "contact", "wobble", "bounce"}),
              (std::vector<uint32_t>{0, 0, 1, 0, 1, 0}));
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
    // The contact the character's floor starts: the searches keep it as their cache.
    std::vector<uint8_t> started;
    neighbours.fake(game::fn::floor_contact_from_object, [&](uint8_t* r, recomp_context*) {
        started = neighbours.last(game::fn::floor_contact_from_object).fill(r, "contact");
    });
    neighbours.fake(game::fn::polar_to_xz, [this](uint8_t*, recomp_context*) {
        const test::DeclaredCall polar = neighbours.last(game::fn::polar_to_xz);
        write_f32(polar.address("x"), 3.0f);
        write_f32(polar.address("z"), -4.0f);
    });
    // The count's fraction, then the first try: angle 0xC7 at 0.75 of the
    // radius, size 15, alpha 149, lifetime 449.
    draws().script_unit({0.5f, 0.75f, 0.25f});
    draws().script_u32({0x1C7, 150, 250});
    // (0.5 × 40 + 108) / 64 × 0.5 × 2² = 4: marks while more than one remains.
    call(game::type_spawn_floor_splats, character, game::float_bits(2.0f), 21u, 1u);
    EXPECT_EQ(neighbours.count(game::fn::splat_on_surface), 3u);
    const auto searches = neighbours.calls_to(game::fn::floor_find_cached);
    ASSERT_EQ(searches.size(), 3u);
    EXPECT_EQ(searches[0].f32("limit"), 30.0f - 250.0f);
    EXPECT_EQ(searches[0].held<uint8_t>("contact", fc::size), started) << "the polar offsets kept out of the contact";
    const auto polar = neighbours.calls_to(game::fn::polar_to_xz).at(0);
    EXPECT_EQ(polar.u32("angle"), 0xC7u);
    EXPECT_EQ(polar.f32("radius"), 1.5f);
    const test::DeclaredCall mark = neighbours.calls_to(game::fn::splat_on_surface).at(0);
    EXPECT_EQ((std::vector<float>{read_f32(mark.address("position")), read_f32(mark.address("position") + 8)}),
              (std::vector<float>{8.0f, -11.0f}))
        << "the polar offset's x and z";
    EXPECT_EQ(mark.words({"kind", "alpha", "lifetime", "render", "lit", "drip"}),
              (std::vector<uint32_t>{0, 149, 449, 1, 1, 0}));
    EXPECT_EQ(mark.f32("size"), 15.0f);
    EXPECT_EQ(mark.address("triangle"), searches[0].address("contact") + fc::triangle.offset)
        << "the triangle of the contact the search filled";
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
    const auto piece = neighbours.calls_to(game::fn::drop_effect_create).at(0);
    EXPECT_EQ(point_at(piece.address("velocity")).x, (112.0f * 0.5f + 247.0f) * 2.0f);
    EXPECT_EQ(game::float_bits(piece.f32("acceleration")), game::float_bits(0.25f * 8.0f - 3.0f));
}

} // namespace
