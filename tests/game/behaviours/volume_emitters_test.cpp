/*
 * Checks six emitter routines that fill a level region with particles or sprites. A test writes a
 * routine's constants into game memory, scripts the generator's words, runs the routine and
 * compares the template it hands to the effect creator with values worked out from the same draws.
 * Templates collect in made, and several runs in one test are kept apart by clearing made or the
 * recorded calls. Draws are told apart by their position, so their order is part of what is
 * tested. Where a draw reads the clock, the generator's word is multiplied by it.
 */
#include "game/behaviours/common/volume_emitters.h"
#include "game/effects/particles.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/scripting/level_entity.h"
#include "level_entity_fixture.h"
#include "support/library_copies.h"

namespace volume_emitters_test {

using namespace game;
using namespace volume_emitter_data;
namespace pt = particle_template;
namespace et = effect_template;
using test::float_at;
using test::half_at;
using test::word_at;

// count_factor is the address of the routine's constant block. Its first word scales the number of
// elements, and the tests reach the other constants as offsets from the same address.
struct Emitter {
    recomp_func_t* routine;
    vaddr count_factor;
    const char* name;
};
const Emitter all_emitters[] = {
    {volume_particles_mixed, mixed_particles, "mixed"},     {volume_particles_single, single_particles, "single"},
    {entity_fill_lit_particles, fill_particles, "fill"},    {volume_sprites_lit, lit_sprites, "lit"},
    {volume_sprites_red, red_sprites, "red"},               {entity_fill_lit_sprites, fill_sprites, "fill sprites"},
};

// volume × rate × count factor: one element per whole unit above 1.0.
TEST_F(LevelEntities, ElementsByBudget) {
    place_elements();
    const std::pair<float, size_t> budgets[] = {{0.0f, 0}, {1.0f, 0}, {1.5f, 1}, {2.0f, 1}, {2.5f, 2}, {4.0f, 3}};
    for (const Emitter& e : all_emitters) {
        // With a factor of 0.5 and a rate of budget × 2 the product is the budget itself. A budget
        // of 2.5 goes to 1.5 and 0.5 and gives two elements, while 2.0 stops at 1.0 and gives one.
        write_f32(e.count_factor, 0.5f);
        for (const auto& [budget, elements] : budgets) {
            made.clear();
            run(e.routine, budget * 2.0f);
            EXPECT_EQ(made.size(), elements) << e.name << " budget " << budget;
        }
    }
}

// The draws of one particle, in order: F values k/16 from the generator's
// words k × 4096 with the clock at 1 and a random scale of 1/65536.
TEST_F(LevelEntities, MixedParticleDrawsInOrder) {
    place_elements();
    // A factor of 2.0 at rate 1.0 passes the limit once, so one particle is made and the eleven
    // scripted words are all its own.
    write_f32(mixed_particles, 2.0f);
    write_f32(mixed_particles + 4, 1.0f / 65536);
    // The five factors differ, so one used in another's place changes an expected value.
    const float c[5] = {3.0f, 5.0f, 7.0f, 11.0f, 13.0f};
    for (uint32_t i = 0; i < 5; i++) write_f32(mixed_particles + 8 + 4 * i, c[i]);
    for (uint32_t i = 0; i < 9; i++) write_u16(mixed_sprite_ids + 2 * i, static_cast<uint16_t>(70 + i));
    // k × 4096 / 65536 is k/16, which makes the kth draw recognisable in the result. The tenth
    // word is a sprite pick instead of a fraction: 4 + 9 × 1000 leaves 4 modulo the nine ids.
    draws->script_u32({1 * 4096, 2 * 4096, 3 * 4096, 4 * 4096, 5 * 4096, 6 * 4096, 7 * 4096, 8 * 4096, 9 * 4096,
                       4 + 9 * 1000, 11 * 4096});
    run(volume_particles_mixed, 1.0f);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(draws->order(), std::string(11, 'U'));
    EXPECT_EQ(clock_reads, 11u);
    const auto& t = made[0];
    const auto f = [](float k) { return k / 16.0f; };
    // The height falls in the middle half of the region's 0 to 100: 25 + 1/16 × 50 = 28.125. d is
    // the distance to the nearer end, here 28.125 to the bottom, and it scales the gravity: (0.75
    // × 2/16 + 0.25) × 28.125 = 9.66796875.
    const float y = 0.0f + 100.0f * 0.25f + f(1) * 100.0f * 0.5f;
    const float d = std::fmin(std::fabs(y - 100.0f), std::fabs(y));
    EXPECT_EQ(float_at(t, pt::position), 10.0f);
    EXPECT_EQ(float_at(t, pt::position + 4), y);
    EXPECT_EQ(float_at(t, pt::position + 8), 20.0f);
    EXPECT_EQ(float_at(t, pt::gravity), (0.75f * f(2) + 0.25f) * d);
    EXPECT_EQ(float_at(t, pt::velocity), 2.0f * f(3) * c[0]);
    // The y slot of the velocity holds the starting height, the same value as the y of the
    // position.
    EXPECT_EQ(float_at(t, pt::velocity + 4), y);
    EXPECT_EQ(float_at(t, pt::velocity + 8), f(4) * c[1] + c[2]);
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(float_at(t, pt::angles + 4 * i), f(5 + i) * 360.0f) << i;
    EXPECT_EQ(float_at(t, pt::spin), f(8) * c[3]);
    EXPECT_EQ(float_at(t, pt::spin + 4), 0.0f);
    EXPECT_EQ(float_at(t, pt::spin + 8), f(9) * c[4]);
    // 9004 % 9 = 4: sprite 74, not one of the small ones.
    EXPECT_EQ(half_at(t, pt::sprite), 74u);
    // One draw serves both sides, so the particle is square: 11/16 × 0.25 + 1.0 = 1.171875.
    EXPECT_EQ(float_at(t, pt::width), f(11) * 0.25f + 1.0f);
    EXPECT_EQ(float_at(t, pt::height), f(11) * 0.25f + 1.0f);
    EXPECT_EQ(word_at(t, pt::view_owner), region);
    // The constant fields.
    EXPECT_EQ(word_at(t, pt::flags), 0x5D40u);
    EXPECT_EQ(half_at(t, pt::life), 300u);
    EXPECT_EQ((std::array<uint8_t, 3>{t[pt::alpha], t[pt::motion], t[pt::matrix]}), (std::array<uint8_t, 3>{255, 14, 2}));
    EXPECT_EQ(float_at(t, pt::radius), 1.0f);
    EXPECT_EQ(float_at(t, pt::scale + 8), 1.0f);
    EXPECT_EQ(half_at(t, pt::fade_start), 1u);
    EXPECT_EQ(half_at(t, pt::fade_factor), 255u);
    const auto spawn = neighbours.calls_to(game::fn::particle_spawn_simple)[0];
    EXPECT_EQ((std::array<uint32_t, 4>{spawn.u32("light_sets"), spawn.u32("light_word"), spawn.u32("payload"), spawn.u32("tag")}),
              (std::array<uint32_t, 4>{3, 255, 0, 255}));
    EXPECT_EQ(spawn.u32("group"), 1u);
}

// Small sprite ids of the mixed set are half size; sprite 57 of the lit
// fill is scaled; the single emitter always has sprite 83.
TEST_F(LevelEntities, ParticleSizesBySprite) {
    place_elements();
    struct Case {
        recomp_func_t* routine;
        vaddr constants, ids;
        uint16_t sprite;
        float size;
    };
    const Case cases[] = {
        {volume_particles_mixed, mixed_particles, mixed_sprite_ids, 72, 0.5f},
        {volume_particles_mixed, mixed_particles, mixed_sprite_ids, 81, 0.5f},
        {volume_particles_mixed, mixed_particles, mixed_sprite_ids, 73, 1.0f},
        {entity_fill_lit_particles, fill_particles, fill_sprite_ids, 57, 0.5f * 3.0f},
        {entity_fill_lit_particles, fill_particles, fill_sprite_ids, 72, 0.5f},
        {volume_particles_single, single_particles, 0, 83, 1.0f},
    };
    for (const Case& c : cases) {
        made.clear();
        write_f32(c.constants, 2.0f);
        write_f32(c.constants + 4, 0.0f);  // every F is 0
        // The factor for sprite 57 of the lit fill: its base of 0.5 becomes 1.5, while sprite 72
        // in the same routine keeps 0.5.
        write_f32(fill_particles + 0x1C, 3.0f);
        if (c.ids != 0) {
            // All entries get the case's sprite, so the result does not depend on which one the
            // draw picks.
            for (uint32_t i = 0; i < 14; i++) write_u16(c.ids + 2 * i, c.sprite);
        }
        run(c.routine, 1.0f);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(half_at(made[0], pt::sprite), c.sprite);
        EXPECT_EQ(float_at(made[0], pt::width), c.size) << c.sprite;
        // The mixed emitter's flags differ from those of the other two by the bit 0x1000.
        EXPECT_EQ(word_at(made[0], pt::flags), c.routine == volume_particles_mixed ? 0x5D40u : 0x4D40u);
    }
}

// The lit fill's particle with the clock at 3: its own factors G1..G5 in
// their fields and one of its fourteen sprite numbers, (3 U) mod 14.
TEST_F(LevelEntities, LitFillParticleDrawsItsFactorsAndSpriteWithTheClock) {
    place_elements();
    // A clock other than 1 exposes a draw that leaves it out: the word 1000 has to count as 3000
    // and give 3000/65536.
    clock = 3;
    write_f32(fill_particles, 2.0f);
    write_f32(fill_particles + 4, 1.0f / 65536);
    const float g[5] = {3.0f, 5.0f, 7.0f, 11.0f, 13.0f};
    for (uint32_t i = 0; i < 5; i++) write_f32(fill_particles + 8 + 4 * i, g[i]);
    for (uint32_t i = 0; i < 14; i++) write_u16(fill_sprite_ids + 2 * i, static_cast<uint16_t>(40 + i));
    // The place, gravity, two velocities, three turns, two spins, the
    // sprite (3 x 11 = 33: 33 mod 14 = 5, where mod 9 or no clock differ),
    // the size.
    const uint32_t u[11] = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 11, 10000};
    draws->script_u32({u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10]});
    run(entity_fill_lit_particles, 1.0f);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(draws->unused(), 0u);
    EXPECT_EQ(clock_reads, 11u);
    // A fraction uses the low 16 bits of clock × word. The largest product here is 3 × 10000 =
    // 30000, so the mask cuts nothing off in this test.
    const auto f = [&](uint32_t i) { return static_cast<float>((3 * u[i]) & 0xFFFF) / 65536.0f; };
    const auto& t = made[0];
    const float y = 25.0f + f(0) * 100.0f * 0.5f;
    const float d = std::fmin(std::fabs(y - 100.0f), std::fabs(y));
    EXPECT_EQ((std::array<float, 3>{float_at(t, pt::position), float_at(t, pt::position + 4), float_at(t, pt::position + 8)}),
              (std::array<float, 3>{10.0f, y, 20.0f}));
    EXPECT_EQ(float_at(t, pt::gravity), (0.75f * f(1) + 0.25f) * d);
    EXPECT_EQ((std::array<float, 3>{float_at(t, pt::velocity), float_at(t, pt::velocity + 4), float_at(t, pt::velocity + 8)}),
              (std::array<float, 3>{2.0f * f(2) * g[0], y, f(3) * g[1] + g[2]}));
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(float_at(t, pt::angles + 4 * i), f(4 + i) * 360.0f) << i;
    EXPECT_EQ((std::array<float, 3>{float_at(t, pt::spin), float_at(t, pt::spin + 4), float_at(t, pt::spin + 8)}),
              (std::array<float, 3>{f(7) * g[3], 0.0f, f(8) * g[4]}));
    // Remainder 5 picks the sixth id, 40 + 5.
    EXPECT_EQ(half_at(t, pt::sprite), 45u);
    EXPECT_EQ((std::array<float, 2>{float_at(t, pt::width), float_at(t, pt::height)}),
              (std::array<float, 2>{f(10) * 0.25f + 0.5f, f(10) * 0.25f + 0.5f}));
    EXPECT_EQ(word_at(t, pt::view_owner), region);
    EXPECT_EQ(word_at(t, pt::flags), 0x4D40u);
}

// The lit sprites: plain generator bits choose the sprite and the mirror
// bits without reading the clock; the payload is sized by the sprite's size
// (scaled for sprite 64) and copied into the effect with memcpy.
TEST_F(LevelEntities, LitSpriteDrawsInOrder) {
    place_elements();
    constexpr vaddr effect = 0x80490000;
    // Keeps the first argument, the template, in made and gives back effect as the new object's
    // address, so the payload copied after the call can be read at a known place.
    keep_first_argument(game::fn::effect_from_template.address, et::size, made, effect);
    test::watch_library_copies(neighbours);
    write_f32(lit_sprites, 2.0f);
    write_f32(lit_sprites + 4, 0.5f);           // payload base
    write_f32(lit_sprites + 8, 1.0f / 65536);   // random scale
    write_f32(lit_sprites + 12, 0.25f);         // size factor of sprite 64
    // These are 2.0, 3.0 and 4.0: the first scales the x velocity, the other two are the factor
    // and the base of the z velocity.
    for (uint32_t i = 0; i < 3; i++) write_f32(lit_sprites + 16 + 4 * i, 2.0f + static_cast<float>(i));
    // s, bit (0: sprite 64), alpha, two bytes, two floats, two bits, then
    // the place (y), gravity and velocities.
    draws->script_u32({4 * 4096, 0, 150, 6, 1, 5 * 4096, 6 * 4096, 1, 0, 8 * 4096, 9 * 4096, 10 * 4096, 11 * 4096});
    run(volume_sprites_lit, 1.0f);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(draws->u32_draws(), 13u);
    // Thirteen words but ten clock reads: the sprite bit and the two mirror bits take the
    // generator's word directly.
    EXPECT_EQ(clock_reads, 10u);
    const auto& t = made[0];
    const auto f = [](float k) { return k / 16.0f; };
    // The size is (50 + 4/16 × 350) × 0.25 = 137.5 × 0.25 = 34.375. The quarter is the factor of
    // sprite 64, which the second draw, 0, selects.
    const float s = (50.0f + f(4) * 350.0f) * 0.25f;
    EXPECT_EQ(t[et::animation], 64u);
    EXPECT_EQ(float_at(t, et::width), s);
    // 150 % 101 is 49, so the alpha is 99.
    EXPECT_EQ(t[et::colour_b_alpha], 50u + 150 % 101);
    // The mirror bits are drawn as 1 and 0, which sets mirror_x and leaves mirror_y out.
    EXPECT_EQ(word_at(t, et::flags), 0x3C000u | effect_flags::mirror_x);
    const float y = 25.0f + f(8) * 100.0f * 0.5f;
    EXPECT_EQ(float_at(t, et::position + 4), y);
    EXPECT_EQ(float_at(t, et::vertical_acceleration), (0.75f * f(9) + 0.25f) * std::fmin(std::fabs(y - 100.0f), y));
    EXPECT_EQ(float_at(t, et::velocity), 2.0f * f(10) * 2.0f);
    EXPECT_EQ(float_at(t, et::velocity + 8), f(11) * 3.0f + 4.0f);
    EXPECT_EQ((std::array<uint8_t, 4>{t[et::combiner], t[et::colour_mode_a], t[et::colour_mode_b], t[et::colour_a_alpha]}),
              (std::array<uint8_t, 4>{0x44, 6, 8, 255}));
    EXPECT_EQ(word_at(t, et::linked_record), region);
    EXPECT_EQ(static_cast<int8_t>(t[et::update_callback]), 23);
    EXPECT_EQ(static_cast<int8_t>(t[et::expire_callback]), -1);
    const auto create = neighbours.calls_to(game::fn::effect_from_template)[0];
    EXPECT_EQ((std::array<uint32_t, 3>{create.u32("kind"), create.address("contact"), create.u32("payload")}),
              (std::array<uint32_t, 3>{2, 0, 28}));
    const vaddr p = effect + template_effect::payload;
    // Exactly one copy is expected, from the stack into the payload, and its 28 bytes match the
    // payload size passed to the creator. A second copy or another length would fail the
    // comparison.
    EXPECT_EQ(test::library_copies(neighbours, stack_top), std::vector<std::string>{test::library_copy(p, test::on_stack, 28)});
    EXPECT_EQ(read_f32(p), s);
    // 2 + (M & 3) of the draws 6 and 1.
    EXPECT_EQ((std::array<uint8_t, 4>{read_u8(p + 4), read_u8(p + 5), read_u8(p + 6), read_u8(p + 7)}),
              (std::array<uint8_t, 4>{0, 0, 4, 3}));
    // The payload floats are fractions of s after the sprite factor has been applied: (5/16 × 0.25
    // + 0.5) × 34.375, not × 137.5.
    EXPECT_EQ(read_f32(p + 8), (f(5) * 0.25f + 0.5f) * s);
    EXPECT_EQ(read_f32(p + 12), (f(6) * 0.25f + 0.5f) * s);
    EXPECT_EQ((std::array<float, 2>{read_f32(p + 16), read_f32(p + 20)}), (std::array<float, 2>{1.0f, 1.0f}));
}

// The lit fill sprites: the size before the place, then the payload, three
// turns and the alpha level; the payload lands in the sprite's tail.
TEST_F(LevelEntities, FillSpritePayloadInOrder) {
    place_elements();
    write_f32(fill_sprites, 2.0f);
    write_f32(fill_sprites + 4, 1.0f / 65536);
    for (uint32_t i = 0; i < 3; i++) write_f32(fill_sprites + 8 + 4 * i, 2.0f + static_cast<float>(i));
    constexpr vaddr sprite = 0x80480000;
    // The sprite's address is fixed in advance because its tail is checked in game memory, apart
    // from the template kept in made.
    keep_first_argument(game::fn::sprite_effect_create.address, sprite_template::size, made, sprite);
    draws->script_u32({1 * 4096, 2 * 4096, 3 * 4096, 4 * 4096, 5 * 4096, 6 * 4096, 7 * 4096, 8 * 4096, 9 * 4096,
                       10 * 4096, 155});
    run(entity_fill_lit_sprites, 1.0f);
    EXPECT_EQ(draws->unused(), 0u);
    ASSERT_EQ(made.size(), 1u);
    const auto f = [](float k) { return k / 16.0f; };
    const auto& t = made[0];
    // Draw 1 gives the size, 1/16 × 12 + 10 = 10.75, and draw 2 the height, 25 + 2/16 × 50 =
    // 31.25.
    const float size = f(1) * 12.0f + 10.0f, y = 25.0f + f(2) * 50.0f;
    EXPECT_EQ(float_at(t, 0x14), size);
    EXPECT_EQ(float_at(t, 0x20), y);
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(float_at(t, 0x28 + 4 * i), f(8 + i) * 360.0f);
    // 155 is the largest remainder 156 can leave, so the level reaches its top of 255 and still
    // fits the byte.
    EXPECT_EQ(t[0x44], 100u + 155 % 156);
    EXPECT_EQ((std::array<uint32_t, 3>{t[0], half_at(t, 2), word_at(t, 0x40)}), (std::array<uint32_t, 3>{87, 0x3B03, 0x037C0000}));
    const vaddr tail = sprite + sprite_effect::tail;
    EXPECT_EQ(read_f32(tail), y);
    // At y 31.25 the bottom is the nearer end: (3/16 × 0.75 + 0.25) × 31.25 = 12.20703125.
    EXPECT_EQ(read_f32(tail + 4), (f(3) * 0.75f + 0.25f) * std::fmin(std::fabs(y - 100.0f), y));
    EXPECT_EQ(read_f32(tail + 8), 2.0f * f(4) * 2.0f);
    EXPECT_EQ(read_f32(tail + 12), f(5) * 3.0f + 4.0f);
    // Draws 6 and 7 go in as plain fractions, with a zero between them.
    EXPECT_EQ(read_f32(tail + 16), f(6));
    EXPECT_EQ(read_f32(tail + 20), 0.0f);
    EXPECT_EQ(read_f32(tail + 24), f(7));
    const auto create = neighbours.calls_to(game::fn::sprite_effect_create)[0];
    EXPECT_EQ(create.address("colours"), fill_sprite_colours);
    const std::array<uint32_t, 8> rest{0, 30, 0, 3, 255, 28, 255, 1};
    EXPECT_EQ(test::declared_words(create, 4, 12), std::vector<uint32_t>(rest.begin(), rest.end()));
}

} // namespace volume_emitters_test

namespace volume_emitters_test {

// The red sprites with the clock at 3: every M is 3 × the generator's word,
// colour 2 is drawn before colour 1, and the mirror bits are plain bits.
TEST_F(LevelEntities, RedSpriteDrawsInOrderWithTheClock) {
    place_elements();
    clock = 3;
    write_f32(red_sprites, 2.0f);
    write_f32(red_sprites + 4, 0.5f);          // payload base
    write_f32(red_sprites + 8, 0.25f);         // payload factor
    // In this block the random scale comes fourth, after two payload constants; in the lit block
    // it is third.
    write_f32(red_sprites + 12, 1.0f / 65536); // random scale
    for (uint32_t i = 0; i < 3; i++) write_f32(red_sprites + 16 + 4 * i, 2.0f + static_cast<float>(i));
    const uint32_t u[14] = {1000, 30, 7, 8, 2000, 3000, 0, 1, 20, 40, 4000, 5000, 6000, 7000};
    draws->script_u32({u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13]});
    run(volume_sprites_red, 1.0f);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(draws->u32_draws(), 14u);
    // Fourteen words and twelve clock reads: words 6 and 7, the mirror bits, are used as they are.
    // They are 0 and 1, so mirror_y is the flag set below.
    EXPECT_EQ(clock_reads, 12u);
    const auto m = [&](uint32_t i) { return 3 * u[i]; };
    const auto f = [&](uint32_t i) { return static_cast<float>(m(i) & 0xFFFF) / 65536.0f; };
    const auto& t = made[0];
    const float s = 200.0f + f(0) * 600.0f;
    EXPECT_EQ(float_at(t, et::width), s);
    EXPECT_EQ(float_at(t, et::height), s);
    // 3 × 30 = 90 and 90 % 71 = 19, which gives 69.
    EXPECT_EQ(t[et::colour_b_alpha], 50u + m(1) % 71);
    EXPECT_EQ(word_at(t, et::flags), 0x82C000u | effect_flags::mirror_y);
    // Word 8 belongs to colour b and word 9 to colour a: 80 + 60 % 56 = 84 and 180 + 120 % 46 =
    // 208. Drawn the other way round they would be 88 and 194.
    EXPECT_EQ((std::array<uint8_t, 4>{t[et::colour_b], t[et::colour_b + 1], t[et::colour_b + 2], t[et::colour_a]}),
              (std::array<uint8_t, 4>{static_cast<uint8_t>(80 + m(8) % 56), 0, 0, static_cast<uint8_t>(180 + m(9) % 46)}));
    EXPECT_EQ(t[et::colour_a_alpha], 255u);
    const float y = 25.0f + f(10) * 100.0f * 0.5f;
    EXPECT_EQ(float_at(t, et::position + 4), y);
    EXPECT_EQ(float_at(t, et::vertical_acceleration), (0.75f * f(11) + 0.25f) * std::fmin(std::fabs(y - 100.0f), y));
    EXPECT_EQ(float_at(t, et::velocity), 2.0f * f(12) * 2.0f);
    EXPECT_EQ(float_at(t, et::velocity + 8), f(13) * 3.0f + 4.0f);
    EXPECT_EQ((std::array<uint8_t, 4>{t[et::combiner], t[et::animation], t[et::colour_mode_a], t[et::colour_mode_b]}),
              (std::array<uint8_t, 4>{0x51, 108, 8, 6}));
    // The payload the effect takes along: size, the two bytes, two floats,
    // copied in with memcpy.
    constexpr vaddr effect = 0x80490000;
    // The run above checked the template; this second one gives the creator a known return address
    // so that the payload can be found. The same fourteen words are scripted again, which keeps s,
    // m and f valid for it.
    keep_first_argument(game::fn::effect_from_template.address, et::size, made, effect);
    test::watch_library_copies(neighbours);
    // Drops the calls of the first run, so the copies listed below belong to the second.
    neighbours.clear_calls();
    draws->script_u32({u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13]});
    run(volume_sprites_red, 1.0f);
    const vaddr p = effect + template_effect::payload;
    EXPECT_EQ(test::library_copies(neighbours, stack_top), std::vector<std::string>{test::library_copy(p, test::on_stack, 28)});
    EXPECT_EQ(read_f32(p), s);
    // Both bytes are remainders of 3, and 21 % 3 and 24 % 3 are 0.
    EXPECT_EQ((std::array<uint8_t, 4>{read_u8(p + 4), read_u8(p + 5), read_u8(p + 6), read_u8(p + 7)}),
              (std::array<uint8_t, 4>{0, 0, static_cast<uint8_t>(m(2) % 3), static_cast<uint8_t>(m(3) % 3)}));
    // Words 4 and 5 give the two floats separate shares of s, each from 0.5 up to just below 0.75.
    EXPECT_EQ(read_f32(p + 8), (f(4) * 0.25f + 0.5f) * s);
    EXPECT_EQ(read_f32(p + 12), (f(5) * 0.25f + 0.5f) * s);
    EXPECT_EQ(read_f32(p + 16), 1.0f);
    EXPECT_EQ(read_f32(p + 20), 1.0f);
}

} // namespace volume_emitters_test
