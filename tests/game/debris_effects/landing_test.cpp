// Landing reactions over recording fakes of the floor search, the decal
// makers and the marks: when an effect lands, bounces or leaves the world,
// which mark it leaves and with which size; the decal template of a splat.
#include <optional>
#include <vector>

#include "game/debris_effects/landing.h"
#include "game/frame.h"
#include "game/behaviours/common/entities.h"
#include "game/debris_effects/random_effects.h"
#include "game/effects/decals.h"
#include "game/hud/floor_contact.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"

namespace {

using game::vaddr;
namespace ld = game::landing_data;
namespace le = game::landing_effect;

// Plants one effect that lands by default: it sits at y 9, below the reference's 12, the floor
// search answers with height 10 and the world check passes. Each test changes only what it is
// about, runs the real routine and reads the recorded calls of the routines below it.
class LandingTest : public test::GameFixture {
protected:
    // The records lie far enough apart that the offsets written in these tests do not overlap. The
    // triangle is only handed on and compared as an address; no test writes corners there.
    static constexpr vaddr effect = 0x80600000, reference = 0x80600200, chunk = 0x80600300;
    static constexpr vaddr triangle = 0x80600500, position = 0x80600600;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // Built here and not as a plain member because it hooks into neighbours, after the base
        // SetUp has run.
        draws.emplace(neighbours);
        // These record the calls made from inside a routine under test. Some of the same routines,
        // such as splat_with_sprite, are also run for real further down, through game:: instead of
        // game::fn.
        neighbours.fake_all(game::fn::splat_on_surface, game::fn::sprite_burst_random, game::fn::splat_with_sprite,
                            game::fn::splat_sprite_create, game::fn::splat_scatter, game::fn::decal_create_flat,
                            game::fn::decal_on_surface_at);
        // Inside the world unless a test fakes this again with 0.
        neighbours.fake(game::fn::pos_in_world_bounds, 1);
        // The search fills the contact as its record says: the height, then
        // the floor's triangle held in place (nine corner halves).
        neighbours.fake(game::fn::floor_find_cached, [this](uint8_t*, recomp_context* c) {
            // The contact's address comes from the recorded call, so the floor is written wherever
            // the routine asked for it. It is filled even on a miss; only the result in r2 tells
            // the two apart.
            const vaddr contact = neighbours.last(game::fn::floor_find_cached).address("contact");
            write_f32(contact, 10.0f);
            const int16_t corners[9] = {-120, 7, 340, 95, 8, -260, 410, 6, 75};
            // The cast keeps the two's-complement bits, so -120 is stored as 0xFF88.
            for (uint32_t i = 0; i < 9; i++)
                write_u16(contact + game::floor_contact::triangle.offset + 2 * i, static_cast<uint16_t>(corners[i]));
            // Read through the captured fixture at each call, so a test can change floor_found
            // after SetUp.
            c->r2 = floor_found;
        });
        // Width and height differ, so a size taken from one of them instead of their mean, 4,
        // would show.
        write_f32(effect + le::width, 6.0f);
        write_f32(effect + le::height, 2.0f);
        write_f32(effect + le::x, 1.0f);
        write_f32(effect + le::y, 9.0f);
        write_f32(effect + le::z, 3.0f);
        write_f32(effect + le::factor_a, 2.0f);
        write_f32(effect + le::factor_b, 3.0f);
        write_u8(effect + le::material, 7);
        write_u8(effect + le::shade, 0x99);
        // Offsets 0x0C and 0x01 hold the bytes that must come out as the mark's tag and group.
        write_u8(effect + 0x0C, 0x44);
        write_u8(effect + 0x01, 6);
        write_f32(reference + 4, 12.0f);
        // The two factors differ so that a splat and a burst of the same effect get different
        // sizes, 4 and 2.
        write_f32(ld::splat_size_factor, 0.5f);
        write_f32(ld::burst_size_factor, 0.25f);
    }

    // The result is 1 while the effect stays alive and 0 once it is to be removed, with or without
    // a mark.
    gpr land() { return call(game::effect_land_step, effect, reference); }

    // Counts the three makers a landing can choose from. The decal makers and splat_scatter below
    // them are not included.
    size_t marks() {
        return neighbours.count(game::fn::splat_on_surface) + neighbours.count(game::fn::sprite_burst_random) +
               neighbours.count(game::fn::splat_with_sprite);
    }

    std::optional<test::RandomDraws> draws;
    bool floor_found = true;
};

// Goes through the early exits in the order the routine reaches them: the height against the
// reference, the floor search, then the world bounds.
TEST_F(LandingTest, EffectsThatDoNotLandStayOrLeave) {
    // Equal heights do not count as below. The routine must return before either the search or the
    // bounds check, which the zero call count proves.
    write_f32(effect + le::y, 12.0f);
    EXPECT_EQ(land(), 1u) << "level with the reference";
    EXPECT_EQ(neighbours.count(game::fn::floor_find_cached) + neighbours.count(game::fn::pos_in_world_bounds), 0u);

    write_f32(effect + le::y, 9.0f);
    floor_found = false;
    EXPECT_EQ(land(), 1u) << "no floor yet";
    // The search is limited by the effect's own y, 9, and writes its contact straight into the
    // effect record, where the landing code later finds the triangle.
    const auto search = neighbours.calls_to(game::fn::floor_find_cached).at(0);
    EXPECT_EQ(search.f32("limit"), 9.0f);
    EXPECT_EQ(search.address("contact"), effect + le::floor);

    // The floor is still missing here, so this covers an effect that has fallen out of the world:
    // it is removed, but leaves nothing behind.
    neighbours.fake(game::fn::pos_in_world_bounds, 0);
    EXPECT_EQ(land(), 0u) << "outside the world";
    EXPECT_EQ(marks(), 0u);
}

// The floor's source is looked at first: a sinking floor gets the splat with a sprite and takes no
// draw. On other floors the lowest bit of one draw decides, odd for a splat and even for a burst.
TEST_F(LandingTest, LandedEffectsLeaveTheMarkOfTheirFloorAndDraw) {
    struct Case {
        const char* name;
        uint8_t source;
        uint32_t draw;
        // The shape lets one table hold routines with different parameters; it supplies both the
        // address to look up and the names to read the call by.
        const game::RoutineShape* maker;
        // The sizes come to 4, 2 and 12. The first two use factor_a with their own size factor,
        // the last only factor_b.
        float size;  // mean size 4
    };
    const Case cases[] = {
        {"odd draw", 0, 1, &game::fn::splat_on_surface.shape, 4 * 0.5f * 2.0f},
        {"even draw", 0, 2, &game::fn::sprite_burst_random.shape, 4 * 0.25f * 2.0f},
        // draws nothing: last
        {"sinking floor", ld::sinking_floor, 0, &game::fn::splat_with_sprite.shape, 4 * 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls are dropped between cases so that the count of one and the lookup at 0 refer to
        // this case.
        neighbours.clear_calls();
        draws->clear();
        draws->script_u32({c.draw});
        write_u8(effect + le::floor_source, c.source);
        EXPECT_EQ(land(), 0u);
        ASSERT_EQ(marks(), 1u);
        const test::DeclaredCall mark(*c.maker, neighbours.calls_to(c.maker->address).at(0));
        // Sizes are compared by their bits, so the product must be exact and not merely close.
        EXPECT_EQ(test::declared_words(mark, 0, 3), (std::vector<uint32_t>{7, game::float_bits(c.size), 0x99}))
            << "kind, size, shade";
        // The number of draws matters as much as the mark, since an extra one would shift the
        // values that later draws receive.
        EXPECT_EQ(draws->u32_draws(), c.source == ld::sinking_floor ? 0u : 1u);
        // The floor lies at 10 and the mark two units above it. The height is read through the
        // pointer the maker was given.
        EXPECT_EQ(read_f32(mark.address("position") + 4), 12.0f) << "floor + 2";
        EXPECT_EQ(mark.u32("tag"), 0x44u);
        EXPECT_EQ(mark.u32("group"), 6u);
        if (c.maker != &game::fn::sprite_burst_random.shape) {
            EXPECT_EQ(mark.address("triangle"), effect + le::floor_triangle)
                << "the contact's own triangle, not a word read out of it";
        }
        if (c.maker == &game::fn::splat_on_surface.shape) {
            EXPECT_EQ(mark.words({"lifetime", "render", "lit", "drip"}), (std::vector<uint32_t>{100, 0, 1, 0}));
        }
    }
}

// A bounce mirrors and damps the velocity, then compares the new upward speed with the rest speed
// of 1. From -8 it becomes 4 and the effect goes on; from -1.5 it becomes 0.75, so everything
// stops.
TEST_F(LandingTest, BouncingEffectsStayAndComeToRest) {
    // Value 2 in these flags turns the landing into a bounce, so the effect is kept and no mark is
    // made.
    write_u8(effect + le::tail_flags, 2);
    write_f32(ld::bounce_lift, 0.5f);
    write_f32(ld::bounce_velocity_xz, 0.5f);
    write_f32(ld::bounce_velocity_y, -0.5f);
    write_f32(ld::bounce_rest_speed, 1.0f);
    write_u32(effect + le::flags, 0xFF);
    write_f32(effect + le::scalar_q, 9.0f);
    const vaddr v = effect + le::velocity;
    // The resting case has to come last: it clears flag bits and scalar_q, which are planted only
    // once, before the loop.
    for (auto [vy, resting] : {std::pair{-8.0f, false}, {-1.5f, true}}) {
        write_f32(v, 4.0f);
        write_f32(v + 4, vy);
        write_f32(v + 8, 2.0f);
        EXPECT_EQ(land(), 1u);
        // The sum is 10 + 2 + 2 x 0.5 = 13.
        EXPECT_EQ(read_f32(effect + le::y), 13.0f) << "floor + 2 + height x lift";
        // The bounce has lifted the effect above the reference at 12. Without this reset the
        // second pass would count as not landed.
        write_f32(effect + le::y, 9.0f);
        EXPECT_EQ(read_f32(v + 4), resting ? 0.0f : 4.0f);
        EXPECT_EQ(read_f32(v), resting ? 0.0f : 2.0f);
        // Coming to rest clears bits 0x02 and 0x04 and leaves the others alone.
        EXPECT_EQ(read_u32(effect + le::flags), resting ? 0xF9u : 0xFFu);
        EXPECT_EQ(read_f32(effect + le::scalar_q), resting ? 0.0f : 9.0f);
    }
    EXPECT_EQ(marks(), 0u);
}

// A null triangle gives a free, flat decal, any other address one fitted to that surface. Both
// calls pass a shade and a tag wider than a byte, of which only the low byte may survive.
TEST_F(LandingTest, SplatDecalOnASurfaceOrFree) {
    // Entry 3 belongs to material 4, which the calls below use: the table starts at material 1 and
    // has four bytes per entry.
    write_bytes(ld::material_colours + 3 * 4, {11, 22, 33});
    write_f32(position, 1.0f);
    write_f32(position + 4, 2.0f);
    write_f32(position + 8, 3.0f);
    std::vector<uint8_t> decal_template;
    // Copies the 40 template bytes during the call, because the memory behind the pointer may be
    // reused once the maker has returned.
    const auto maker = [&](const auto& routine) {
        neighbours.fake(routine, [&](uint8_t*, recomp_context*) {
            decal_template.assign(40, 0);
            game::read_bytes(rdram, neighbours.last(routine).address("source"), decal_template.data(), 40);
        });
    };
    maker(game::fn::decal_create_flat);
    maker(game::fn::decal_on_surface_at);
    call(game::splat_scatter, 4u, game::float_bits(5.0f), 0x1AAu, 0u, position, 0x1FEu, 3u);
    EXPECT_EQ(draws->order(), "") << "a free decal draws nothing";
    const auto flat = neighbours.calls_to(game::fn::decal_create_flat).at(0);
    // The size 5 serves as both half extents, and the tag 0x1FE arrives as 0xFE.
    EXPECT_EQ(test::declared_words(flat, 4, 14),
              (std::vector<uint32_t>{game::float_bits(1.0f), game::float_bits(2.0f), game::float_bits(3.0f),
                                     game::float_bits(5.0f), game::float_bits(5.0f), 0, 0, 0, 0xFE, 3}));
    // Bytes 4 and 5 hold 300 in big-endian order, byte 16 the shade 0x1AA cut to 0xAA, and bytes
    // 18 to 20 the material's colour.
    const std::vector<uint8_t> expected = {0, 6, 0x7B, 2, 1, 0x2C, 56, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0xAA, 255, 11, 22,
                                           33, 255, 0, 6, 0, 0x44, 0, 1, 0, 0, 0, 0, 255, 0, 0, 1, 0, 255, 0, 0};
    EXPECT_EQ(decal_template, expected);

    // The first draw gives the rotation from its low byte, 0x34; the other two give one mirror bit
    // each, here 1 and 0.
    draws->script_u32({0x1234, 1, 0});
    call(game::splat_scatter, 4u, game::float_bits(5.0f), 0x1AAu, triangle, position, 0x1FEu, 3u);
    const auto fitted = neighbours.calls_to(game::fn::decal_on_surface_at).at(0);
    EXPECT_EQ(fitted.address("packed"), triangle);
    EXPECT_EQ(std::vector<float>({fitted.f32("x"), fitted.f32("y"), fitted.f32("z"), fitted.f32("half_width"),
                                  fitted.f32("half_length")}),
              (std::vector<float>{1.0f, 2.0f, 3.0f, 5.0f, 5.0f}));
    EXPECT_EQ(fitted.u32("angle"), 0x34u) << "rotation";
    EXPECT_EQ(fitted.u32("flip"), 1u) << "mirror bits";
}

// The decal is made for every material tried, at half the size given. Materials 2 and 5 stop
// there, while 7 also gets a sprite at size times the planted factor, 8 x 2 = 16.
TEST_F(LandingTest, SplatWithSpriteSkipsTheSpriteForTwoMaterials) {
    write_f32(ld::sprite_size_factor, 2.0f);
    for (auto [material, sprite] : {std::pair{uint32_t{2}, false}, {uint32_t{5}, false}, {uint32_t{7}, true}}) {
        neighbours.clear_calls();
        call(game::splat_with_sprite, material, game::float_bits(8.0f), 0x55u, triangle, position, 1u, 2u);
        const auto scatter = neighbours.calls_to(game::fn::splat_scatter).at(0);
        EXPECT_EQ(game::float_bits(scatter.f32("size")), game::float_bits(4.0f));
        EXPECT_EQ(scatter.words({"material", "shade", "tag", "group"}), (std::vector<uint32_t>{material, 0x55, 1, 2}));
        ASSERT_EQ(neighbours.count(game::fn::splat_sprite_create), sprite ? 1u : 0u) << material;
        if (sprite) {
            const auto s = neighbours.calls_to(game::fn::splat_sprite_create).at(0);
            EXPECT_EQ(s.f32("size"), 16.0f);
            // The bits of 1.01 as a float, compared exactly.
            EXPECT_EQ(game::float_bits(s.f32("growth")), 0x3F8147AEu);
            EXPECT_EQ(s.u32("lifetime"), 100u);
            EXPECT_EQ(s.words({"material", "shade"}), (std::vector<uint32_t>{7, 0x55}));
        }
    }
}

// Runs both chunk landings on one payload. Each reads its kind, size and alpha from there and
// marks the payload as landed through the byte at 0x20.
TEST_F(LandingTest, ChunksLandAboveTheirNewestRecord) {
    constexpr vaddr payload = 0x80600400, history = 0x80600700;
    write_u32(chunk + 0x98, payload);
    write_u32(chunk + 0x94, history);
    write_u8(chunk + 0x2D, 2);
    write_u8(chunk + 0x0C, 0x21);
    write_u8(chunk + 0x01, 1);
    write_f32(history + 40, 7.0f);
    write_f32(history + 48, -7.0f);
    write_f32(payload, 2.0f);
    write_u8(payload + 0x1B, 0x66);
    write_f32(payload + 0x48, 1.5f);
    write_f32(payload + 0x4C, 0.5f);
    write_u8(payload + 0x50, 9);

    draws->script_u32({3});
    EXPECT_EQ(call(game::chunk_land_splat_or_sprite, chunk, 0u, 0u, 0u, game::float_bits(20.0f), triangle), 1u);
    const auto splat = neighbours.calls_to(game::fn::splat_on_surface).at(0);
    EXPECT_EQ(splat.u32("kind"), 9u);
    // The payload's 2.0 and its 1.5 at 0x48 both take part, which gives 9. The second landing
    // below uses the 0.5 at 0x4C instead and gives 11.
    EXPECT_EQ(splat.f32("size"), 2.0f * 3.0f * 1.5f);
    EXPECT_EQ(splat.u32("alpha"), 0x66u);
    EXPECT_EQ(splat.address("triangle"), triangle);
    EXPECT_EQ(read_u8(payload + 0x20), ld::landed_motion);

    // Overwrites the mark of the first landing, so the check at the end can pass only if the
    // second one writes it too.
    write_u8(payload + 0x20, 1);
    call(game::chunk_land_splat_scatter, chunk, 0u, 0u, 0u, game::float_bits(20.0f), triangle);
    const auto scatter = neighbours.calls_to(game::fn::splat_with_sprite).at(0);
    EXPECT_EQ(scatter.f32("size"), 2.0f * 11.0f * 0.5f);
    EXPECT_EQ(read_u8(payload + 0x20), ld::landed_motion);
}

// A unit draw of 0 gives the size 10, and the draws 55 and 150 give alpha 255 and lifetime 300.
// The tag 0x1F0 is cut to 0xF0.
TEST_F(LandingTest, RandomFloorSplatRanges) {
    constexpr vaddr contact = 0x80600800, material = 0x80600900;
    const int16_t corners[9] = {10, 20, 30, -40, 50, 60, 70, 80, -90};  // the contact holds its triangle
    for (uint32_t i = 0; i < 9; i++) write_u16(contact + 4 + 2 * i, static_cast<uint16_t>(corners[i]));
    write_u8(material, 3);
    write_f32(position + 4, 1.0f);
    draws->script_unit({0.0f});
    draws->script_u32({55, 150});
    call(game::splat_random_on_floor, position, contact, material, 0x1F0u, 4u);
    const auto splat = neighbours.calls_to(game::fn::splat_on_surface).at(0);
    EXPECT_EQ(splat.u32("kind"), 3u);
    EXPECT_EQ(splat.f32("size"), 10.0f);
    EXPECT_EQ(splat.u32("alpha"), 255u);
    EXPECT_EQ(splat.address("triangle"), contact + 4) << "the contact's own triangle, not a word read out of it";
    // The splat sits five units above the given position, 1 + 5.
    EXPECT_EQ(read_f32(splat.address("position") + 4), 6.0f);
    EXPECT_EQ(test::declared_words(splat, 5, 11), (std::vector<uint32_t>{300, 0, 1, 0, 0xF0, 4}));
}

} // namespace
